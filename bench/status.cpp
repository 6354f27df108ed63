// Status-window benchmark against the simulated board (not a test), a main
// board at firmware 18:
//  1. the CPU share of a core the program takes while "System Status" is
//     open and polls the board on its own timer, connected over loopback TCP
//     to a board in a process of its own (the main window shown too);
//     aim: at most 1.5 %;
//  2. the growth of the resident memory while the shown window ticks and
//     paints, a tick after the other, after its first minute (60 ticks):
//     per 1,000 ticks, for two runs of 1,000 ticks each, on the main-board
//     page and on the zone-box page (its pauses scaled to a tenth); aim:
//     under 1 MB per 1,000 ticks;
//  3. the time of a full refresh tick on an emulated 9600-baud line
//     (pseudo-terminal) divided by the pure wire time of its bytes;
//     aim: at most 1.05.
//  4. the wait from a click on a menu item (Setpoint Setup) made while a
//     tick waits for a reply that comes 1 s late, to its window: the tick
//     gives way at its next exchange; aim: the window opens within 1.5 s
//     (program time) of the arrival of the reply that was awaited at the
//     click.
//
//   bench_status [seconds to poll, 30 by default]
// With BENCH_TRACE set, every tick's frames are printed with their times.

#include "app/openers.h"
#include "benchsupport.h"
#include "../tools/boardsim/commands_zoneflash.h"
#include "shell/startup.h"
#include "status/dostat.h"
#include "setup/points/setpoint.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QLabel>
#include <algorithm>
#include <cstdio>
#include <vector>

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

// Ticks of the shown window one after the other, each painted before the
// next; prints the resident memory's growth per 1,000 ticks after the first
// minute.
void measureMemory(Dostat& d, const char* page)
{
    auto ticks = [&d](int count) {
        for (int i = 0; i < count; ++i) {
            d.ditimer_Timer();
            QCoreApplication::processEvents();
        }
    };
    constexpr int kMinute = 60, kTicks = 1000;
    ticks(kMinute);
    const QString shown = d.control<QLabel>(QStringLiteral("boardtype"))->text();
    double before = bench::residentBytes();
    QElapsedTimer t;
    t.start();
    for (int run = 1; run <= 2; ++run) {
        ticks(kTicks);
        const double after = bench::residentBytes();
        std::printf("resident memory on the %s page (%s, %s style), ticks %d-%d: %+.3f MB per 1,000 ticks "
                    "(aim: under 1 MB)\n",
                    page, qPrintable(shown), qPrintable(QApplication::style()->name()), kMinute + (run - 1) * kTicks,
                    kMinute + run * kTicks, (after - before) / 1e6 * 1000 / kTicks);
        before = after;
    }
    std::printf("  (%d ticks in %.1f s, %s failed exchange at the end)\n", 2 * kTicks, t.nsecsElapsed() / 1e9,
                form6().failed() ? "a" : "no");
    std::fflush(stdout);
}

// Clicks Setpoint Setup while a tick of the shown window waits for a reply,
// three times, and prints how long after the click, and after the arrival of
// the reply awaited at the click, the window came up.
void measureClickToWindow(Dostat& d)
{
    struct Trial {
        double clicked = -1, reply = -1, opened = -1;
    };
    std::vector<Trial> trials;
    QObject context;
    QObject::connect(&form6(), &Form6::statusShown, &context, [&trials](const QString& t) {
        if (!trials.empty() && trials.back().reply < 0 && t.startsWith(u"Data Transfer Complete"))
            trials.back().reply = programSeconds();
    });
    Setpoint& w = setpoint();
    QObject::connect(&w, &Window::windowLoaded, &context, [&trials] {
        if (!trials.empty() && trials.back().opened < 0)
            trials.back().opened = programSeconds();
    });
    QAction* item = form1().mainWindow()->findChild<QAction*>(QStringLiteral("mnutemp"));
    constexpr int kTrials = 3;
    QEventLoop loop;
    QTimer user;
    user.setInterval(10);
    QObject::connect(&user, &QTimer::timeout, &context, [&] {
        if (bench::closeIfUp(w))
            return;
        const bool waiting = !trials.empty() && trials.back().opened < 0;
        if (waiting || w.isLoaded())
            return;
        if (static_cast<int>(trials.size()) == kTrials) {
            loop.quit();
            return;
        }
        // A click while the tick waits for a reply.
        if (d.live().ticking() && form6().busy()) {
            trials.push_back({programSeconds()});
            item->trigger();
        }
    });
    QTimer::singleShot(180000, &loop, &QEventLoop::quit);
    user.start();
    loop.exec();
    user.stop();
    double worstClick = 0, worstReply = 0;
    int opened = 0;
    for (const Trial& t : trials) {
        if (t.opened < 0 || t.reply < 0)
            continue;
        ++opened;
        worstClick = std::max(worstClick, t.opened - t.clicked);
        worstReply = std::max(worstReply, t.opened - t.reply);
    }
    std::printf("menu window clicked during a status tick, replies 1 s late: %d of %d opened, at worst %.2f s after "
                "the click and %.2f s after the awaited reply came in (aim: within 1.5 s of the reply)\n",
                opened, static_cast<int>(trials.size()), worstClick, worstReply);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = bench::pollSeconds(argc, argv);
    bench::BoardProcess sim(1, 18, bench::statusCommands);
    // A variable-air-volume zone box at the same address, for the zone-box page.
    bench::BoardProcess zoneBox(1, 18, [](boardsim::Board& b) {
        boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(b);
        box.version[2] = 0x2302;
        box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
        b.commands().remove(7);
    });
    // A main board whose every reply comes 1 s late.
    bench::BoardProcess late(1, 18, [](boardsim::Board& b) {
        bench::statusCommands(b);
        b.setReplyDelay(1.0);
    });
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

    // 2. Resident memory while the shown window ticks, on the main board and
    // then on the zone box.
    d.control<QCheckBox>(QStringLiteral("autorec"))->click(); // "Auto - Update" off
    waitFor(5, [&d] { return !d.live().ticking(); });
    measureMemory(d, "main-board");
    if (zoneBox.port() && bench::connectOverTcp(zoneBox.port(), false)) {
        form1().btype = 0;
        // The zone-box cycle pauses a tenth of a second for the box: the
        // pauses (and reply waits) run at a tenth here, to keep the run short.
        setTimeScale(0.1);
        measureMemory(d, "zone-box");
        setTimeScale(1);
    } else {
        std::printf("zone-box page: the simulated zone box did not answer over TCP\n");
    }
    if (!bench::connectOverTcp(sim.port()))
        return 1;
    form1().btype = 1;

    // 3. Ticks on the emulated line, driven here one at a time, each showing
    // its values at its end.
    bench::measureTicks("status tick", 18, [&d] { d.ditimer_Timer(); });

    // 4. A menu window clicked during a tick of a board that answers late,
    // no passwords asked.
    {
        QFile pw(QDir(home.path()).filePath(QStringLiteral("Kestrix.dll")));
        if (pw.open(QIODevice::WriteOnly))
            pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n");
    }
    if (late.port() && bench::connectOverTcp(late.port())) {
        form1().btype = 1;
        d.control<QCheckBox>(QStringLiteral("autorec"))->click(); // "Auto - Update" on again
        measureClickToWindow(d);
        d.control<QCheckBox>(QStringLiteral("autorec"))->click();
        waitFor(10, [&d] { return !d.live().ticking(); });
    } else {
        std::printf("click to window: the late board did not answer over TCP\n");
    }
    d.discardControls();
    WindowRegistry::instance().reset();
    return 0;
}
