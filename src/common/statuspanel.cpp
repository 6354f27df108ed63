#include "common/statuspanel.h"

#include <QEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyle>

namespace tvx {

StatusPanel::StatusPanel(int width, const QString& description, QWidget* parent)
    : QLabel(parent), width_(width), description_(description)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setMinimumWidth(width);
    setToolTip(description);
}

void StatusPanel::setPanelText(const QString& text)
{
    if (text == this->text() && (!text.isEmpty() || pixmap().isNull()))
        return;
    setText(text);
    updateTip();
}

QString StatusPanel::shownText() const
{
    const int room = std::max(0, contentsRect().width() - 2 * margin() - 2 * indent());
    const QString whole = text();
    if (room != shownRoom_ || whole != shownFor_) {
        shown_ = fontMetrics().elidedText(whole, Qt::ElideRight, room);
        shownFor_ = whole;
        shownRoom_ = room;
    }
    return shown_;
}

bool StatusPanel::elided() const
{
    return !text().isEmpty() && shownText() != text();
}

QSize StatusPanel::sizeHint() const
{
    QSize s = QLabel::sizeHint();
    s.setWidth(width_);
    return s;
}

QSize StatusPanel::minimumSizeHint() const
{
    QSize s = QLabel::minimumSizeHint();
    s.setWidth(width_);
    return s;
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    if (text().isEmpty()) {
        QLabel::paintEvent(event); // a picture panel
        return;
    }
    QFrame::paintEvent(event);
    QPainter p(this);
    const QRect r = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&p, r, int(alignment()), palette(), isEnabled(), shownText(), foregroundRole());
}

void StatusPanel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (event->size().width() != event->oldSize().width())
        updateTip();
}

void StatusPanel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        shownRoom_ = -1; // cut again with the new font
        updateTip();
    }
}

void StatusPanel::updateTip()
{
    const QString tip = elided() ? text() : description_;
    if (toolTip() != tip)
        setToolTip(tip);
}

} // namespace tvx
