#pragma once
// A panel of a status bar: a one-line label that never asks for more room
// than its own width, so the panels beside it are never drawn over. A text
// longer than the panel is shown cut with "..." and offered whole as the
// panel's tool tip; otherwise the tool tip names the panel.

#include <QLabel>
#include <QString>

namespace tvx {

class StatusPanel : public QLabel {
    Q_OBJECT
public:
    StatusPanel(int width, const QString& description, QWidget* parent = nullptr);

    // Sets the text (text() keeps it whole) and the tool tip that goes with it.
    void setPanelText(const QString& text);
    // The text as it is drawn now (cut when the panel is too narrow).
    QString shownText() const;
    bool elided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTip();

    int width_;
    QString description_;
};

} // namespace tvx
