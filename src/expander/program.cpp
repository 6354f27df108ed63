#include "expander/program.h"

#include "common/ending.h"
#include "expander/mainform.h"

#include <QCoreApplication>

namespace tvx::expander {

int runProgram()
{
    Mainform& w = mainform();
    // A closed window is unloaded, not closed (its close request is asked
    // first), so the application never sees its last window close: the
    // program ends here. Whatever is still running (a send pausing between
    // its lines) unwinds at once, shows nothing and sends nothing more.
    QObject ends;
    QObject::connect(&w, &Window::windowUnloaded, &ends, [] {
        setProgramEnding(true);
        QCoreApplication::exit(0);
    });
    w.show();
    if (!w.isLoaded())
        return 0;
    return QCoreApplication::exec();
}

} // namespace tvx::expander
