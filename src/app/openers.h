#pragma once
// Window openers by name: the steps that prepare and show a window (the record
// copies, the window's own display calls, the show), registered by the
// window's subsystem under the window's name. The menus, hot keys and toolbar,
// and any window that opens another, go through them, so no subsystem needs
// another's headers.

#include <QString>
#include <functional>

namespace tvx::openers {

void setOpener(const QString& windowName, std::function<void()> open);
bool hasOpener(const QString& windowName);
// Runs the opener; false when the window has none.
bool open(const QString& windowName);

} // namespace tvx::openers
