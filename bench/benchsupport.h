#pragma once
// What the benchmark programs share: a quiet program (scripted dialogs, no
// start-up windows) and the link's serial port on an emulated line.

#include "../tools/boardsim/boardsim.h"
#include "../tools/boardsim/transports.h"
#include "app/form1.h"
#include "common/dialogs.h"
#include "common/programfolder.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/serialport.h"

#include <cstdio>

namespace tvx::bench {

// The main window loaded without its start-up, in a program folder of its
// own, every dialog scripted, talking to board 1.
inline void startQuietProgram(const QString& folder)
{
    setProgramFolder(folder);
    Dialogs::setScripted(true);
    Form1::setStartupOnLoad(false);
    form1().load();
    timedate().address = 1;
}

// The link's serial port on a pseudo-terminal to the simulated board, which
// makes every exchange take as long as its bytes would at 9600 baud.
inline bool openEmulatedLine(boardsim::PtyPort& pty, boardsim::Board& board)
{
    if (!pty.open()) {
        std::printf("emulated line: no pseudo-terminal\n");
        return false;
    }
    qputenv("TOLVANEX_PORT9", pty.devicePath().toLocal8Bit());
    SerialPort& port = form6().MSComm1();
    port.setCommPort(9);
    port.setSettings(QStringLiteral("9600,N,8,1"));
    port.setPortOpen(true);
    board.setBaud(9600);
    return true;
}

} // namespace tvx::bench
