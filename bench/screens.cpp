// Graphic-screen benchmark against the simulated board (not a test): a
// screen with one value box (input 1 of board 1, a main board at firmware
// 18), filled by the status window's refresh tick:
//  1. the CPU share of a core the program takes while the screen is shown
//     and polls the board, connected over loopback TCP to a board in a
//     process of its own (the main window shown too); aim: at most 1.0 %;
//  2. the time of a tick of the screen on an emulated 9600-baud line
//     (pseudo-terminal) divided by the pure wire time of its bytes;
//     aim: at most 1.05.
//
//   bench_screens [seconds to poll, 30 by default]
// With BENCH_TRACE set, every tick's frames are printed with their times.

#include "../tools/boardsim/commands_iosetup.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_status.h"
#include "app/livedata.h"
#include "app/openers.h"
#include "benchsupport.h"
#include "screens/graphic.h"
#include "screens/graphics/graphicsfile.h"
#include "shell/startup.h"
#include "status/dostat.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <cstdio>

using namespace tvx;

namespace {

void statusCommands(boardsim::Board& board)
{
    boardsim::addBlockCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addStatusCommands(board);
    boardsim::setInputCount(board, 1, 712);
}

// The job's graphics file: screen 0 with one value box, input 1 of board 1.
bool writeGraphics(const QString& jobpath)
{
    screens::GraphicsFile g;
    if (!g.open(screens::GraphicsFile::pathFor(jobpath), nullptr))
        return false;
    g.setRecord(0, QStringLiteral("Plant Room"));
    g.setRecord(101, QStringLiteral("0,AIDATA,Supply Air,1,1,2000,3000,655,255,101,0,000.0"));
    g.setRecord(100, QStringLiteral("102"));
    return g.write(nullptr);
}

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
    bench::printBuild("bench_screens");
    Form1& f = form1();

    // 1. Polling over loopback TCP.
    if (!sim.port() || !bench::connectOverTcp(sim.port())) {
        std::printf("screen polling: the simulated board did not answer over TCP\n");
        return 1;
    }
    if (!writeGraphics(bench::openSiteJob(home.path()))) {
        std::printf("screen polling: the graphics file could not be written\n");
        return 1;
    }
    f.mainWindow()->show();
    openers::open(QStringLiteral("graphic"));
    Graphic& g = graphic();
    QLineEdit* box = g.box(101);
    if (!box) {
        std::printf("screen polling: the screen has no value box\n");
        return 1;
    }
    int changes = 0;
    QObject::connect(box, &QLineEdit::textChanged, box, [&changes] { ++changes; });
    double wall = 0;
    const double cpu = bench::runEventLoop(seconds, &wall);
    std::printf("screen polling over loopback TCP at firmware 18: %.1f s, the box shows \"%s\" (%d changes), "
                "%.3f s CPU: %.2f%% of a core (aim: at most 1.0%%)\n",
                wall, qPrintable(box->text()), changes, cpu, 100.0 * cpu / wall);
    std::fflush(stdout);

    // 2. Ticks on the emulated 9600-baud line, driven here one at a time.
    Dostat& d = dostat();
    livedata::liveData()->setTimerEnabled(false);
    waitFor(5, [&d] { return !d.live().ticking(); });
    form6().tcpClient().close();
    form6().comm.internetflg = false;
    boardsim::Board board(1, 18);
    statusCommands(board);
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("screen ticks: no pseudo-terminal\n");
        return 0;
    }
    d.ditimer_Timer();
    constexpr int kTicks = 10;
    double took = 0, wire = 0;
    int failures = 0, count = 0;
    for (int i = 0; i < kTicks; ++i) {
        board.clearLog();
        QElapsedTimer t;
        t.start();
        const double t0 = programSeconds();
        d.ditimer_Timer(); // the tick, the screen's boxes filled at its end
        took += t.nsecsElapsed() / 1e9;
        bench::traceTick(board, t0);
        failures += form6().failed() ? 1 : 0;
        for (const boardsim::LogEntry& e : board.log())
            wire += board.wireTime(static_cast<int>(e.bytes.size()));
        count += static_cast<int>(board.requests().size());
        Wait(0.05);
    }
    std::printf("screen tick at firmware 18, 9600 baud: %d frames a tick, %.3f s a tick, wire time %.3f s, "
                "ratio %.3f (aim: at most 1.05; %d failed)\n",
                count / kTicks, took / kTicks, wire / kTicks, wire > 0 ? took / wire : 0.0, failures);
    bench::closeEmulatedLine(board);
    WindowRegistry::instance().reset();
    return 0;
}
