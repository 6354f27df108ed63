#include "common/statuspanel.h"

#include <QPainter>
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
    setText(text);
    updateTip();
}

QString StatusPanel::shownText() const
{
    const int room = contentsRect().width() - 2 * margin() - 2 * indent();
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, room));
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
    updateTip();
}

void StatusPanel::updateTip()
{
    setToolTip(elided() ? text() : description_);
}

} // namespace tvx
