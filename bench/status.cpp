// Status-window benchmark against the simulated board (not a test), a main
// board at firmware 18:
//  1. the CPU share of a core the program takes while "System Status" is
//     open and polls the board on its own timer, connected over loopback TCP
//     to a board in a process of its own (the main window shown too);
//     aim: at most 1.5 %;
//  2. the time of a full refresh tick on an emulated 9600-baud line
//     (pseudo-terminal) divided by the pure wire time of its bytes;
//     aim: at most 1.05.
//
//   bench_status [seconds to poll, 30 by default]
// With BENCH_TRACE set, every tick's frames are printed with their times.

#include "../tools/boardsim/commands_iosetup.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_status.h"
#include "app/openers.h"
#include "benchsupport.h"
#include "shell/startup.h"
#include "status/dostat.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <cstdio>

using namespace tvx;

namespace {

void statusCommands(boardsim::Board& board)
{
    boardsim::addBlockCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addStatusCommands(board);
}

// The frames the window exchanged while polling: every completed reply shows
// "Data Transfer Complete..." in the status line, every failed one a failure
// word.
struct FrameCount {
    int good = 0, failed = 0;
    void connect()
    {
        QObject::connect(&form6(), &Form6::statusShown, &form6(), [this](const QString& t) {
            if (t.startsWith(u"Data Transfer Complete"))
                ++good;
            else if (t.startsWith(u"No Response") || t.startsWith(u"Partial Response") ||
                     t.startsWith(u"Complete Response") || t.startsWith(u"Critical Comm"))
                ++failed;
        });
    }
};

} // namespace

int main(int argc, char** argv)
{
    const double seconds = bench::pollSeconds(argc, argv);
    bench::BoardProcess sim(1, 18, statusCommands);
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir home;
    startup::install();
    bench::setUpProgram(home.path());
    bench::printBuild("bench_status");
    Form1& f = form1();

    // 1. Polling over loopback TCP.
    if (!sim.port() || !bench::connectOverTcp(sim.port())) {
        std::printf("status polling: the simulated board did not answer over TCP\n");
        return 1;
    }
    bench::openSiteJob(home.path());
    f.mainWindow()->show();
    FrameCount frames;
    frames.connect();
    openers::open(QStringLiteral("dostat"));
    Dostat& d = dostat();
    double wall = 0;
    const double cpu = bench::runEventLoop(seconds, &wall);
    std::printf("status polling over loopback TCP at firmware 18: %.1f s, %d frames (%d failed), %.3f s CPU: "
                "%.2f%% of a core (aim: at most 1.5%%)\n",
                wall, frames.good + frames.failed, frames.failed, cpu, 100.0 * cpu / wall);
    std::fflush(stdout);

    // 2. Ticks on the emulated 9600-baud line, driven here one at a time.
    d.control<QCheckBox>(QStringLiteral("autorec"))->click(); // "Auto - Update" off
    waitFor(5, [&d] { return !d.live().ticking(); });
    form6().tcpClient().close();
    form6().comm.internetflg = false;
    boardsim::Board board(1, 18);
    statusCommands(board);
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("status ticks: no pseudo-terminal\n");
        return 0;
    }
    d.ditimer_Timer(); // the first tick after a switch reads the input set-up again
    constexpr int kTicks = 10;
    double took = 0, wire = 0;
    int failures = 0, count = 0;
    for (int i = 0; i < kTicks; ++i) {
        board.clearLog();
        QElapsedTimer t;
        t.start();
        const double t0 = programSeconds();
        d.ditimer_Timer(); // the tick, its values shown at its end
        took += t.nsecsElapsed() / 1e9;
        bench::traceTick(board, t0);
        failures += form6().failed() ? 1 : 0;
        for (const boardsim::LogEntry& e : board.log())
            wire += board.wireTime(static_cast<int>(e.bytes.size()));
        count += static_cast<int>(board.requests().size());
        Wait(0.05); // the pause to the next tick
    }
    std::printf("status tick at firmware 18, 9600 baud: %d frames a tick, %.3f s a tick, wire time %.3f s, "
                "ratio %.3f (aim: at most 1.05; %d failed)\n",
                count / kTicks, took / kTicks, wire / kTicks, took / wire, failures);
    d.discardControls();
    bench::closeEmulatedLine(board);
    WindowRegistry::instance().reset();
    return 0;
}
