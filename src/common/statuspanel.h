#pragma once
// A panel of a status bar: a one-line label that never asks for more room
// than its own width, so the panels beside it are never drawn over. A text
// longer than the panel is shown cut with "..." and offered whole as the
// panel's tool tip; otherwise the tool tip names the panel. The label's
// text() is always the whole text: the cut form exists only in the drawing.
//
// The link writes the communications panel several times a frame, so a new
// text costs only the repaint of its own panel: the panel's size never
// depends on its text (the status bar is not laid out again), setting the
// text it shows already changes nothing, and the cut text and the tool tip
// are worked out again only when the text or the width changes. The texts
// the link writes come back frame after frame, so the cut form of each is
// kept for as long as the font and the width stay.

#include <QHash>
#include <QLabel>
#include <QString>

namespace tvx {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(int width, const QString& description, QWidget* parent = nullptr);

    // Sets the text (panelText() and text() keep it whole) and the tool tip
    // that goes with it; nothing when the panel shows that text already. A
    // picture panel (setPixmap) shows no text.
    void setPanelText(const QString& text);
    const QString& panelText() const { return text_; }
    // The text as it is drawn now (cut when the panel is too narrow).
    QString shownText() const;
    bool elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateTip();
    void setLabelText(const QString& text);
    bool isPicture() const;
    QSize hint(QSize labelHint) const;

    int width_;
    QString description_;
    QString text_;
    // The text as last cut, for the text and the room it was cut for.
    mutable QString shown_;
    mutable QString shownFor_;
    mutable int shownRoom_ = -1;
    // The cut form of the texts shown lately, for the room of shownRoom_.
    mutable QHash<QString, QString> cut_;
};

} // namespace tvx
