// Qelnet: sets up the network expander module of a board over a serial port.
// One window; the program ends when it is closed.

#include "common/window.h"
#include "expander/program.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qelnet"));
    const int rc = tvx::expander::runProgram();
    tvx::WindowRegistry::instance().reset();
    return rc;
}
