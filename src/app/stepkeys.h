#pragma once
// The Down and Up keys of a window that steps through its outputs: the
// window sees them before its controls (which still get them afterwards).

#include <functional>

class QWidget;

namespace tvx {

// Runs down() on the Down key and up() on the Up key pressed anywhere in
// the form, for as long as the form exists.
void installStepKeys(QWidget* form, std::function<void()> down, std::function<void()> up);

} // namespace tvx
