#pragma once
// Qelnet's run: its one window, and the end of the program when that window
// is closed.

namespace tvx::expander {

// Shows the window and runs until it is closed (its close box, the
// desktop's close key or its own code); gives the program's exit status, 0.
int runProgram();

} // namespace tvx::expander
