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

#include "app/openers.h"
#include "benchsupport.h"
#include "shell/startup.h"
#include "status/dostat.h"

#include <QCheckBox>
#include <cstdio>

using namespace tvx;

namespace {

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
    bench::BoardProcess sim(1, 18, bench::statusCommands);
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir home;
    startup::install();
    bench::setUpProgram(home.path());
    bench::printBuild("bench_status");

    // 1. Polling over loopback TCP, on the window's own timer.
    if (bench::startOnline(sim, home.path(), "status polling").isEmpty())
        return 1;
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

    // 2. Ticks on the emulated line, driven here one at a time, each showing
    // its values at its end.
    d.control<QCheckBox>(QStringLiteral("autorec"))->click(); // "Auto - Update" off
    waitFor(5, [&d] { return !d.live().ticking(); });
    bench::measureTicks("status tick", 18, [&d] { d.ditimer_Timer(); });
    d.discardControls();
    WindowRegistry::instance().reset();
    return 0;
}
