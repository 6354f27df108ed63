// Status-window benchmark against the simulated board (not a test): full
// refresh ticks of a main board at firmware 18 on an emulated 9600-baud line
// (pseudo-terminal).
//  1. the time of a tick's exchanges divided by the pure wire time of their
//     bytes (aim: at most 1.10);
//  2. the CPU used between ticks, while the window waits for its next tick
//     (aim: a few percent of a core at most).

#include "../tools/boardsim/commands_iosetup.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_status.h"
#include "benchsupport.h"
#include "common/wait.h"
#include "status/dostat.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>

using namespace tvx;
using bench::cpuSeconds;

int main(int argc, char** argv)
{
    const bench::Program program(argc, argv);
    Form1& f = form1();
    f.online = 1;
    f.btype = 1;

    boardsim::Board board(1, 18);
    boardsim::addBlockCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addStatusCommands(board);
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("status ticks: no pseudo-terminal\n");
        return 0;
    }

    Dostat& d = dostat();
    d.show();
    // "Auto - Update" off: the ticks below are driven here, one at a time.
    d.control<QCheckBox>(QStringLiteral("autorec"))->click();
    d.live().tick(); // the first tick also reads the input set-up

    constexpr int kTicks = 10;
    double took = 0, wire = 0, idleCpu = 0, idleWall = 0;
    int failures = 0, frames = 0;
    for (int i = 0; i < kTicks; ++i) {
        board.clearLog();
        QElapsedTimer t;
        t.start();
        d.live().tick();
        const double tick = t.nsecsElapsed() / 1e9;
        took += tick;
        failures += form6().failed() ? 1 : 0;
        for (const boardsim::LogEntry& e : board.log())
            wire += board.wireTime(static_cast<int>(e.bytes.size()));
        frames += static_cast<int>(board.requests().size());

        // Between ticks: the window shows the values and waits for its timer
        // (1000 ms from the start of the tick).
        const double c0 = cpuSeconds();
        QElapsedTimer idle;
        idle.start();
        Wait(std::max(0.1, 1.0 - tick));
        idleCpu += cpuSeconds() - c0;
        idleWall += idle.nsecsElapsed() / 1e9;
    }
    std::printf("status tick at firmware 18, 9600 baud: %d frames a tick, %.3f s a tick, wire time %.3f s, "
                "ratio %.3f (%d failed)\n",
                frames / kTicks, took / kTicks, wire / kTicks, took / wire, failures);
    std::printf("between ticks: %.2f s waited, %.4f s CPU: %.2f%% of a core\n", idleWall, idleCpu,
                100.0 * idleCpu / idleWall);
    d.discardControls();
    form6().MSComm1().setPortOpen(false);
    return 0;
}
