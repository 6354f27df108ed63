#pragma once
// A panel of a status bar: a one-line label that never asks for more room
// than its own width, so the panels beside it are never drawn over. A text
// longer than the panel is shown cut with "..." and offered whole as the
// panel's tool tip; otherwise the tool tip names the panel. Setting the text
// it already shows changes nothing; the cut text and the tool tip are worked
// out again only when the text or the width changes.

#include <QLabel>
#include <QString>

namespace tvx {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(int width, const QString& description, QWidget* parent = nullptr);

    // Sets the text (text() keeps it whole) and the tool tip that goes with
    // it; nothing when the panel shows that text already.
    void setPanelText(const QString& text);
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

    int width_;
    QString description_;
    // The text as last cut, for the text and the room it was cut for.
    mutable QString shown_;
    mutable QString shownFor_;
    mutable int shownRoom_ = -1;
};

} // namespace tvx
