#pragma once
// The main window's menu tree, its hot keys, and the way each item reaches
// the window it opens.

#include <QString>
#include <functional>

class QKeyEvent;
class QMainWindow;

namespace tvx::menus {

// Builds the menu bar of the main window.
void build(QMainWindow* window);

// The steps that prepare and show a window (the record copies, the window's
// own display calls, the show), registered by the window's code under its
// name. A menu item whose window has no opener runs its checks and stops.
void setOpener(const QString& windowName, std::function<void()> open);
bool hasOpener(const QString& windowName);
bool open(const QString& windowName);

// The Alt hot keys of the main window and its board-file list; true when the
// key was one of them.
bool hotKey(const QKeyEvent* event);

// Item handlers, by the item's name (mnunew_Click and so on).
void click(const QString& itemName);

} // namespace tvx::menus
