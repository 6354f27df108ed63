#pragma once
// The Click of a list box: it runs whenever the user picks an entry, with
// the mouse (also the entry already picked) or with the keyboard (the arrow,
// Page, Home and End keys, Space, a typed first letter), as the list boxes
// of the desktop do. An entry the program makes current is no pick.

#include <functional>

class QListWidget;
class QObject;

namespace tvx {

// Runs click(row) on every pick in the list, for as long as context lives.
// A keyboard pick runs once the list has moved to the entry; a key that
// leaves the picked entry as it was (Down on the last one) runs nothing.
void connectListClick(QListWidget* list, QObject* context, std::function<void(int row)> click);

} // namespace tvx
