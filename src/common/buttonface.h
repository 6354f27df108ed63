#pragma once
// The back colour of a command button, shown on its face under any style.
// The live windows colour their Exit and stepping buttons red while a tick
// reads and green after it, every second for days: the face is drawn with
// one palette per colour, made once and used again, so the style finds the
// pictures it drew before instead of drawing and keeping new ones each time.

#include <QColor>
#include <optional>

class QAbstractButton;

namespace tvx {

// Paints the button's face in the colour (none: the system colour). Only a
// change of colour repaints it.
void setButtonFace(QAbstractButton* button, std::optional<QColor> colour);

// The colour on the button's face, if any.
std::optional<QColor> buttonFace(const QAbstractButton* button);

} // namespace tvx
