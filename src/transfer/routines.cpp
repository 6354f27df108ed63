/*
 * Runs a window's routine by name, turning a missing routine or a run failure into a failed link
 * outcome, and unloads the status windows by name.
 */
#include "transfer/routines.h"

#include "app/datasetpattern.h"
#include "app/datasetwindow.h"
#include "link/form6.h"

namespace tvx::transfer {

bool runRoutine(DataSetWindow* w, const QString& routine)
{
    bool ok = w && w->hasRoutine(routine);
    if (ok) {
        try {
            w->run(routine);
        } catch (const RunFailure&) {
            ok = false;
        }
    }
    // A null window counts as failed too, with the same marks.
    if (!ok) {
        DataSetPattern::markFailed();
        form6().gfail = true;
    }
    return ok;
}

void unloadStatusWindows()
{
    for (const char* name : {"dostat", "kwstat"})
        if (Window* w = WindowRegistry::instance().find(QString::fromLatin1(name)))
            w->unload(UnloadMode::Code);
}

} // namespace tvx::transfer
