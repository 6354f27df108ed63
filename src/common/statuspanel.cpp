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
    setTextFormat(Qt::PlainText);
    setMinimumWidth(width);
    setToolTip(description);
}

bool StatusPanel::isPicture() const
{
    return text_.isEmpty() && !pixmap().isNull();
}

void StatusPanel::setPanelText(const QString& text)
{
    if (text == text_ && !isPicture())
        return;
    if (!pixmap().isNull())
        clear(); // a text replaces the picture
    text_ = text;
    setLabelText(text);
    updateTip();
}

void StatusPanel::setLabelText(const QString& text)
{
    // The label's own text is what anything reading the window sees, so it
    // is the whole text. A label asks its layout for room whenever its text
    // changes, which here would lay the status bar out again and repaint
    // every panel; the panel's size never depends on its text, so the label
    // is taken for hidden while the text is set, which keeps the request
    // from going out. Only this panel is repainted.
    const bool hidden = testAttribute(Qt::WA_WState_Hidden);
    setAttribute(Qt::WA_WState_Hidden, true);
    setText(text);
    setAttribute(Qt::WA_WState_Hidden, hidden);
}

QString StatusPanel::shownText() const
{
    const int room = std::max(0, contentsRect().width() - 2 * margin() - 2 * indent());
    if (room != shownRoom_ || text_ != shownFor_) {
        if (room != shownRoom_)
            cut_.clear();
        const auto kept = cut_.constFind(text_);
        if (kept != cut_.cend()) {
            shown_ = *kept;
        } else {
            // Cutting a text measures it glyph by glyph: the dearest step
            // of a new text.
            shown_ = fontMetrics().elidedText(text_, Qt::ElideRight, room);
            constexpr qsizetype kKept = 256;
            if (cut_.size() >= kKept)
                cut_.clear();
            cut_.insert(text_, shown_);
        }
        shownFor_ = text_;
        shownRoom_ = room;
    }
    return shown_;
}

bool StatusPanel::elided() const
{
    return !text_.isEmpty() && shownText() != text_;
}

// As high as a label of one line of text (or as its picture), as wide as
// the panel was made.
QSize StatusPanel::hint(QSize labelHint) const
{
    if (!pixmap().isNull())
        return {width_, labelHint.height()};
    const QMargins m = contentsMargins();
    return {width_, fontMetrics().height() + 2 * margin() + m.top() + m.bottom()};
}

QSize StatusPanel::sizeHint() const
{
    return hint(pixmap().isNull() ? QSize() : QLabel::sizeHint());
}

QSize StatusPanel::minimumSizeHint() const
{
    return hint(pixmap().isNull() ? QSize() : QLabel::minimumSizeHint());
}

void StatusPanel::paintEvent(QPaintEvent* event)
{
    if (text_.isEmpty()) {
        QLabel::paintEvent(event); // a picture panel, or an empty one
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
        cut_.clear();
        updateTip();
    }
}

void StatusPanel::updateTip()
{
    const QString tip = elided() ? text_ : description_;
    if (toolTip() != tip)
        setToolTip(tip);
}

} // namespace tvx
