#pragma once
// What the bulk transfer and the status report share when they drive other
// windows by name.

#include <QString>

namespace tvx {
class DataSetWindow;
}

namespace tvx::transfer {

// Runs a window's routine by name. A routine the window lacks, or one that
// stops at a run-time error, leaves the link's outcome failed, as a refused
// exchange does; false then.
bool runRoutine(DataSetWindow* w, const QString& routine);

// Unloads the status and meter windows that a run loaded hidden.
void unloadStatusWindows();

} // namespace tvx::transfer
