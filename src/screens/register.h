#pragma once
// The windows of graphic screens and logic programs: the shell calls registerWindows() once at
// start-up, before any menu item, hot key or toolbar button can open one.

namespace tvx::screens {

// Registers every window of the folder with the job store (data-set windows
// by name) and its opener by name.
void registerWindows();

} // namespace tvx::screens
