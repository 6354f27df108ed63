// Tolvanex: set-up, programming and monitoring of the building-control boards.

#include "app/form1.h"
#include "common/programfolder.h"
#include "common/window.h"
#include "shell/startup.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tolvanex"));
    // The program does not end when its last window closes; it ends only when the event loop is
    // told to quit.
    QApplication::setQuitOnLastWindowClosed(false);
    tvx::prepareProgramFolder();
    tvx::startup::install();

    tvx::Form1& main = tvx::form1();
    main.load(); // runs start-up
    int rc = 0;
    // Start-up may already have ended the program; then the event loop is skipped and rc stays 0.
    if (!main.ended())
        rc = app.exec();
    // The window registry is reset before the QApplication is destroyed on return.
    tvx::WindowRegistry::instance().reset();
    return rc;
}
