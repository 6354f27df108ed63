/*
 * Sets a control's text only when it differs and reports whether it changed. Each overload goes
 * through one template that takes the widget's getter and setter, and the QWidget overload picks
 * an overload by the control's runtime type.
 */
#include "common/showtext.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>

namespace tvx {

namespace {
// A null widget or unchanged text returns false without calling the setter.
template <class W>
bool change(W* w, const QString& text, QString (W::*get)() const, void (W::*set)(const QString&))
{
    if (!w || (w->*get)() == text)
        return false;
    (w->*set)(text);
    return true;
}
} // namespace

bool showText(QLabel* label, const QString& text) { return change(label, text, &QLabel::text, &QLabel::setText); }
bool showText(QLineEdit* box, const QString& text) { return change(box, text, &QLineEdit::text, &QLineEdit::setText); }
bool showText(QAbstractButton* button, const QString& text)
{
    return change(button, text, &QAbstractButton::text, &QAbstractButton::setText);
}
bool showText(QGroupBox* frame, const QString& text)
{
    return change(frame, text, &QGroupBox::title, &QGroupBox::setTitle);
}

// A tab caption needs the page index, so it cannot share the template.
bool showTabText(QTabWidget* tabs, int i, const QString& text)
{
    if (!tabs || tabs->tabText(i) == text)
        return false;
    tabs->setTabText(i, text);
    return true;
}

bool showText(QWidget* control, const QString& text)
{
    if (auto* l = qobject_cast<QLabel*>(control))
        return showText(l, text);
    if (auto* e = qobject_cast<QLineEdit*>(control))
        return showText(e, text);
    if (auto* g = qobject_cast<QGroupBox*>(control))
        return showText(g, text);
    // Checked after QLabel, QLineEdit and QGroupBox, and covers every QAbstractButton subclass.
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        return showText(b, text);
    return false;
}

} // namespace tvx
