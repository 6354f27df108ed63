#pragma once
// Back colours of the set-up windows' status boxes, given as the board's
// windows give them: an RGB number with red in the low byte.

#include <QColor>
#include <QLineEdit>
#include <QPalette>

namespace tvx::backcolour {

constexpr int kGreen = 65280;
constexpr int kRed = 255;
constexpr int kBlue = 0xFF0000;

inline QColor toColor(int rgb)
{
    return QColor(rgb & 0xFF, (rgb >> 8) & 0xFF, (rgb >> 16) & 0xFF);
}

// A status box showing text on that colour.
inline void showStatus(QLineEdit* box, const QString& text, int rgb)
{
    if (!box)
        return;
    box->setText(text);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, toColor(rgb));
    box->setPalette(p);
    box->setAutoFillBackground(true);
}

inline QColor of(const QLineEdit* box)
{
    return box->palette().color(QPalette::Base);
}

} // namespace tvx::backcolour
