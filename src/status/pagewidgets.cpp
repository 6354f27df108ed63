/*
 * Helpers the status pages use to name controls, size labels to their widest text, and put text
 * and back colours into the controls of a page found by name. showAll joins the last two. For each
 * shown field it finds the control, sets its text through showText and sets its colour through
 * setBackColour. setBackColour remembers the last colour in a widget property, so showing an
 * unchanged colour again costs nothing.
 */
#include "status/pagewidgets.h"

#include "common/buttonface.h"
#include "common/showtext.h"

#include <QApplication>
#include <QAbstractButton>
#include <QEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVariant>
#include <QWidget>

#include <algorithm>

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

void roomFor(QLabel* l, const QStringList& texts)
{
    const QFontMetrics fm = l->fontMetrics();
    int widest = 0;
    for (const QString& t : texts)
        widest = std::max(widest, fm.horizontalAdvance(t));
    // Room beside the text is both margins, both frame widths and 2 more pixels, so margin 1,
    // frame 1 and a widest text of 50 give 56. The minimum width only ever grows.
    const int around = 2 * l->margin() + 2 * l->frameWidth() + 2;
    l->setMinimumWidth(std::max(l->minimumWidth(), widest + around));
}

QColor rgbColour(int c)
{
    // Red comes from the low byte, green from the next and blue from the third, so 0x00FF00 gives
    // green 255; bits above the third byte are ignored.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

// Set through the palette: a style sheet would make every repaint of the
// page costly. A button's face takes the colour, drawn with the same
// palette for the same colour each time.
void setBackColour(QWidget* w, std::optional<int> c)
{
    const QVariant want = c ? QVariant(*c) : QVariant();
    // The last colour is kept in the "backColour" property, so showing the same colour again
    // returns here. An empty QVariant stands for the system colour.
    if (w->property("backColour") == want)
        return;
    w->setProperty("backColour", want);
    if (auto* b = qobject_cast<QPushButton*>(w)) {
        setButtonFace(b, c ? std::optional<QColor>(rgbColour(*c)) : std::nullopt);
        return;
    }
    // A line edit's field colour is its Base role; every other widget takes Window.
    const QPalette::ColorRole role = qobject_cast<QLineEdit*>(w) ? QPalette::Base : QPalette::Window;
    QPalette p = w->palette();
    if (c) {
        p.setColor(role, rgbColour(*c));
        w->setAutoFillBackground(true);
    } else {
        // With no colour, the application palette's colour for this widget goes back in; auto-fill
        // stays as it was.
        p.setColor(role, QApplication::palette(w).color(role));
    }
    w->setPalette(p);
}

void showAll(const ControlIndex& page, const std::map<QString, Shown>& shown)
{
    for (const auto& [name, s] : shown) {
        QWidget* c = page.find(name);
        // Fields with no control of their name on this page are skipped.
        if (!c)
            continue;
        showText(c, s.text);
        setBackColour(c, s.colour);
    }
}

bool DoubleClick::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::MouseButtonDblClick) {
        // The double-click is consumed after fn_ runs, so the watched object never sees it; all
        // other events pass on.
        fn_();
        return true;
    }
    return QObject::eventFilter(o, e);
}

} // namespace tvx::status
