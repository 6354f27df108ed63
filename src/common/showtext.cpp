#include "common/showtext.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace tvx {

bool showText(QLabel* label, const QString& text)
{
    if (!label || label->text() == text)
        return false;
    label->setText(text);
    return true;
}

bool showText(QLineEdit* box, const QString& text)
{
    if (!box || box->text() == text)
        return false;
    box->setText(text);
    return true;
}

bool showText(QAbstractButton* button, const QString& text)
{
    if (!button || button->text() == text)
        return false;
    button->setText(text);
    return true;
}

bool showText(QGroupBox* frame, const QString& text)
{
    if (!frame || frame->title() == text)
        return false;
    frame->setTitle(text);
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
    if (auto* b = qobject_cast<QAbstractButton*>(control))
        return showText(b, text);
    return false;
}

} // namespace tvx
