#pragma once
// The windows of bulk transfer and diagnostics: the shell calls registerWindows() once at
// start-up, before any menu item, hot key or toolbar button can open one.

namespace tvx::transfer {

// Registers every window of the folder with the job store (data-set windows
// by name) and its opener by name.
void registerWindows();

} // namespace tvx::transfer
