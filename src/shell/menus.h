#pragma once
// The main window's menu tree, its hot keys, and the way each item reaches
// the window it opens.

#include "app/openers.h"

#include <QString>
#include <functional>

class QKeyEvent;
class QMainWindow;

namespace tvx::menus {

// Builds the menu bar of the main window.
void build(QMainWindow* window);

// The window openers by name (registered by each window's subsystem). A menu
// item whose window has no opener runs its checks and stops.
using openers::hasOpener;
using openers::open;
using openers::setOpener;

// The Alt hot keys of the main window and its board-file list; true when the
// key was one of them.
bool hotKey(const QKeyEvent* event);

// Item handlers, by the item's name (mnunew_Click and so on).
void click(const QString& itemName);

} // namespace tvx::menus
