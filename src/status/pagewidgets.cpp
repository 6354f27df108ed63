#include "status/pagewidgets.h"

#include <QApplication>
#include <QAbstractButton>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVariant>
#include <QWidget>

namespace tvx::status {

QString n(const char* name, int i)
{
    return QString::fromLatin1(name) + QString::number(i);
}

QLabel* label(const QString& name, const QString& text)
{
    auto* l = named(new QLabel(text), name);
    l->setMinimumWidth(40);
    return l;
}

// Set through the palette: a style sheet would make every repaint of the
// page costly.
void setBackColour(QWidget* w, std::optional<int> c)
{
    const QVariant want = c ? QVariant(*c) : QVariant();
    if (w->property("backColour") == want)
        return;
    w->setProperty("backColour", want);
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(w) ? QPalette::Base : QPalette::Window;
    QPalette p = w->palette();
    if (c) {
        p.setColor(role, QColor(*c & 0xFF, (*c >> 8) & 0xFF, (*c >> 16) & 0xFF));
        w->setAutoFillBackground(true);
    } else {
        p.setColor(role, QApplication::palette(w).color(role));
    }
    w->setPalette(p);
}

void showAll(QWidget* root, const std::map<QString, Shown>& shown)
{
    for (const auto& [name, s] : shown) {
        QWidget* c = root->findChild<QWidget*>(name);
        if (!c)
            continue;
        if (auto* l = qobject_cast<QLabel*>(c)) {
            if (l->text() != s.text)
                l->setText(s.text);
        } else if (auto* e = qobject_cast<QLineEdit*>(c)) {
            if (e->text() != s.text)
                e->setText(s.text);
        } else if (auto* g = qobject_cast<QGroupBox*>(c)) {
            g->setTitle(s.text);
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            if (b->text() != s.text)
                b->setText(s.text);
        }
        setBackColour(c, s.colour);
    }
}

bool DoubleClick::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        fn_();
        return true;
    }
    return QObject::eventFilter(o, e);
}

} // namespace tvx::status
