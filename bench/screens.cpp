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

#include "app/livedata.h"
#include "app/openers.h"
#include "benchsupport.h"
#include "screens/graphic.h"
#include "screens/graphics/graphicsfile.h"
#include "shell/startup.h"
#include "status/dostat.h"

#include <QLineEdit>
#include <cstdio>

using namespace tvx;

namespace {

void boardCommands(boardsim::Board& board)
{
    bench::statusCommands(board);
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
    bench::BoardProcess sim(1, 18, boardCommands);
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir home;
    startup::install();
    bench::setUpProgram(home.path());
    bench::printBuild("bench_screens");

    // 1. Polling over loopback TCP, on the status window's timer.
    const QString job = bench::startOnline(sim, home.path(), "screen polling");
    if (job.isEmpty())
        return 1;
    if (!writeGraphics(job)) {
        std::printf("screen polling: the graphics file could not be written\n");
        return 1;
    }
    openers::open(QStringLiteral("graphic"));
    QLineEdit* box = graphic().box(101);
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

    // 2. Ticks on the emulated line, driven here one at a time, each filling
    // the screen's box at its end.
    Dostat& d = dostat();
    livedata::liveData()->setTimerEnabled(false);
    waitFor(5, [&d] { return !d.live().ticking(); });
    bench::measureTicks("screen tick", 18, [&d] { d.ditimer_Timer(); });
    WindowRegistry::instance().reset();
    return 0;
}
