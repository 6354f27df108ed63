#pragma once
// A small event filter that hands key presses (and, when asked, mouse
// presses) to a function. The login, splash and about windows use it for the
// keys that reach the window before its controls (Enter, Esc, any key).

#include <QEvent>
#include <QKeyEvent>
#include <QObject>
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

} // namespace tvx
