#pragma once
// Behaviour of the one-line entry boxes shared by the windows.

class QLineEdit;

namespace tvx {

// Selects a box's whole text whenever it gets the focus.
void selectAllOnFocus(QLineEdit* box);
// Lets the user type at most n characters into a box. Text the program puts
// there is shown whole, so a value too wide for the box is seen (and refused
// by the input check) rather than silently cut.
void limitTyping(QLineEdit* box, int n);

} // namespace tvx
