#pragma once
// How the rest of the program reaches the connection window and the link
// windows: the menu openers, the global-communication data set, and the
// connection window's values and procedures that the job store uses.

namespace tvx {
class Window;
}

namespace tvx::connection {

// Menu openers of "comm" (modeless, after the site lookup), "globalcomm"
// (modal, from the board file), "debugform" (modeless, level 4 when
// passwords are enabled), "keyemul" and "timedate"; the "globalcomm"
// data-set window; the clock window's refresh and send-all steps.
void registerWindows();
// Hands the job store the connection window's values and procedures.
void installLinks();
// The connection window, modal over owner (start-up, login).
void showModal(Window* owner);

} // namespace tvx::connection
