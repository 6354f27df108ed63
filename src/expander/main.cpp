// Qelnet: sets up the network expander module of a board over a serial port.
// One window; the program ends when it is closed.

#include "common/window.h"
#include "expander/mainform.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Qelnet"));
    tvx::expander::mainform().show();
    const int rc = app.exec();
    tvx::WindowRegistry::instance().reset();
    return rc;
}
