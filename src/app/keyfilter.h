#pragma once
// A small event filter that hands key presses (and, when asked, mouse
// presses) to a function. The login, splash and about windows use it for the
// keys that reach the window before its controls (Enter, Esc, any key).

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QObject>
#include <QWidget>
#include <functional>

namespace tvx {

class KeyFilter : public QObject {
public:
    // Return true from the handler to swallow the event.
    using KeyHandler = std::function<bool(QObject* target, QKeyEvent* event)>;
    using ClickHandler = std::function<bool(QObject* target)>;

    KeyFilter(QObject* parent, KeyHandler onKey, ClickHandler onClick = {})
        : QObject(parent), onKey_(std::move(onKey)), onClick_(std::move(onClick))
    {
    }

protected:
    bool eventFilter(QObject* target, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress && onKey_)
            return onKey_(target, static_cast<QKeyEvent*>(event));
        if (event->type() == QEvent::MouseButtonPress && onClick_)
            return onClick_(target);
        return false;
    }

private:
    KeyHandler onKey_;
    ClickHandler onClick_;
};

inline bool isEnterKey(const QKeyEvent* e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Makes the button of that name the window's cancel button: Esc pressed
// anywhere in the window (and not taken by the control that has the focus)
// presses it, as a click does; a disabled or hidden button does nothing.
inline void installCancelButton(QWidget* form, const QString& buttonName)
{
    form->installEventFilter(new KeyFilter(form, [form, buttonName](QObject* target, QKeyEvent* e) {
        if (target != form || e->key() != Qt::Key_Escape || e->modifiers() != Qt::NoModifier)
            return false;
        auto* b = form->findChild<QAbstractButton*>(buttonName);
        if (b && b->isEnabled() && b->isVisibleTo(form))
            b->click();
        return true;
    }));
}

} // namespace tvx
