#pragma once
// What the benchmark programs share: the process's CPU time, the program
// set up without start-up windows, and the serial link put on an emulated
// line to a simulated board.

#include "../tools/boardsim/boardsim.h"
#include "../tools/boardsim/transports.h"
#include "app/form1.h"
#include "common/dialogs.h"
#include "common/programfolder.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/serialport.h"

#include <QApplication>
#include <QString>
#include <QTemporaryDir>
#include <ctime>

namespace tvx::bench {

inline double cpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + ts.tv_nsec / 1e9;
}

// Windows are drawn off screen unless a platform is asked for (before the
// application object is made).
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main window loaded in a fresh program folder, dialogs scripted, the
// current board 1.
inline void setUpProgram(const QString& folder)
{
    setProgramFolder(folder);
    Dialogs::setScripted(true);
    Form1::setStartupOnLoad(false);
    form1().load();
    timedate().address = 1;
}

// A benchmark program's frame: the application (off screen by default) and
// the main window set up in a temporary program folder; the windows are
// released before the application ends.
class Program {
public:
    Program(int& argc, char** argv) : app_(offscreen(argc), argv) { setUpProgram(home_.path()); }
    ~Program() { WindowRegistry::instance().reset(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program folder.
    const QTemporaryDir& home() const { return home_; }

private:
    static int& offscreen(int& argc)
    {
        offscreenByDefault();
        return argc;
    }
    QApplication app_;
    QTemporaryDir home_;
};

// Opens the link's serial port on the pseudo-terminal of the board at the
// baud rate, which the board then emulates. False when there is no
// pseudo-terminal.
inline bool openEmulatedLine(boardsim::PtyPort& pty, boardsim::Board& board, int baud)
{
    if (!pty.open())
        return false;
    qputenv("TOLVANEX_PORT9", pty.devicePath().toLocal8Bit());
    SerialPort& port = form6().MSComm1();
    port.setCommPort(9);
    port.setSettings(QString::number(baud) + QStringLiteral(",N,8,1"));
    port.setPortOpen(true);
    board.setBaud(baud);
    return true;
}

// Closes the emulated line again: the link's port, then the board's baud.
inline void closeEmulatedLine(boardsim::Board& board)
{
    form6().MSComm1().setPortOpen(false);
    board.setBaud(0);
}

} // namespace tvx::bench
