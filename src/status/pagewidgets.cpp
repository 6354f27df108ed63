#include "status/pagewidgets.h"

#include "common/showtext.h"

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

void showAll(const ControlIndex& page, const std::map<QString, Shown>& shown)
{
    for (const auto& [name, s] : shown) {
        QWidget* c = page.find(name);
        if (!c)
            continue;
        showText(c, s.text);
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
