#pragma once
// The windows of history logging and retrieval: the shell calls registerWindows() once at
// start-up, before any menu item, hot key or toolbar button can open one.

namespace tvx::history {

// Registers every window of the folder with the job store (data-set windows
// by name) and its opener by name.
void registerWindows();

} // namespace tvx::history
