#pragma once
// The link's serial port on a pseudo-terminal to the simulated board, which
// makes every exchange take as long as its bytes would at 9600 baud.

#include "../tools/boardsim/boardsim.h"
#include "../tools/boardsim/transports.h"
#include "link/form6.h"
#include "link/serialport.h"

#include <cstdio>

namespace tvx::bench {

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
