// Bulk-transfer benchmark against the simulated board (not a test): nine
// runs of a full send and a full retrieve of every data set of one main
// board at firmware 24 on an emulated 9600-baud line (pseudo-terminal).
// Prints the time of each divided by the pure wire time of its bytes, beyond
// the pauses the passes make on purpose (printed apart), as min / median /
// max of the nine runs (aim: a median of at most 1.05, with at most five
// event-loop wakes of the program a frame). Then what an
// exchange spends beyond the wire: the time a frame beyond its wire time
// and the pauses, the event-loop wakes of the program during it, and where
// that time goes: the simulated line's own lateness (the pseudo-terminal's,
// and its thread's; its replies go out at their time to a few
// microseconds), the program's turn from a reply to its next request,
// the start and the end of the pass (its first request, and what follows
// its last reply: the board file's save) and the rest (the windows' work
// between data sets, with the part of it that builds the data-set windows'
// controls for their steps); last the cost of the due-reply bookkeeping alone
// (its rule run as an exchange runs it).
//
// The board answers from a thread of its own, as a board at the far end of
// a real line does: it takes each request as it comes and answers on time
// whatever the program is doing, and its wakes are not counted as the
// program's. That thread keeps a core busy: it looks at the line at every
// turn of its loop and stays awake up to each reply's time, so that neither
// the wake of a sleeping thread nor the late end of a sleep (a tenth of a
// millisecond each on a virtual machine) is counted as the line's.
// "bench_transfer same-thread" runs the board on the program's thread
// instead, as the benchmark did before (its replies then go out on the event
// loop's millisecond timers).

#include "../tools/boardsim/commands_alarms.h"
#include "../tools/boardsim/commands_analogout.h"
#include "../tools/boardsim/commands_comm.h"
#include "../tools/boardsim/commands_daily.h"
#include "../tools/boardsim/commands_history.h"
#include "../tools/boardsim/commands_iosetup.h"
#include "../tools/boardsim/commands_lighting.h"
#include "../tools/boardsim/commands_locking.h"
#include "../tools/boardsim/commands_metering.h"
#include "../tools/boardsim/commands_overrides.h"
#include "../tools/boardsim/commands_setpoint.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_tempalarm.h"
#include "app/openjob.h"
#include "benchsupport.h"
#include "common/recordfile.h"
#include "../tools/boardsim/heldbytes.h"
#include "link/duereplies.h"
#include "shell/startup.h"
#include "transfer/dwnload.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <cstring>
#include <cstdio>
#include <functional>
#include <vector>

using namespace tvx;

namespace {
// Microseconds the due-reply rule costs an exchange that is answered at once:
// the check before the request, the drops during the wait, the note after it.
double bookkeepingMicroseconds()
{
    constexpr int kRounds = 200000;
    boardsim::HeldBytes line;
    DueReplies due;
    const QByteArray request("\x05\x01\x39\x03\x01\x2C\x08", 7);
    QByteArray reply = request.left(4);
    reply.resize(14, '\x11');
    QElapsedTimer t;
    t.start();
    int held = 0;
    for (int i = 0; i < kRounds; ++i) {
        held += due.mustWait(line, request, 14, 1, i) ? 1 : 0;
        line.comes(reply);
        due.dropOthers(line, request, 14);
        DueReplies::Ended e;
        e.request = request;
        e.length = 14;
        e.got = line.count();
        e.mark = line.received();
        e.answered = e.now = i;
        e.wait = 2;
        e.connection = 1;
        line.take(0);
        due.waitEnded(line, e);
    }
    return held == 0 ? t.nsecsElapsed() / 1e3 / kRounds : -1;
}
} // namespace

int main(int argc, char** argv)
{
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir home;
    startup::install();
    bench::setUpProgram(home.path());
    bench::printBuild("bench_transfer");
    Form1& f = form1();
    f.online = 1;

    const QString dir = QDir(home.path()).filePath(QStringLiteral("Site"));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("board1.KVL"));
    record::writeTextFile(path, 128, QStringList(1695), nullptr);
    f.openBoardFile(path);
    f.dbopen();
    openjob().jobpath = dir;
    f.setVersion(QStringLiteral("24"));

    boardsim::Board board(1, 24);
    boardsim::addHolidayCommands(board);
    boardsim::addBlockCommands(board);
    boardsim::addAlarmCommands(board);
    boardsim::addAnalogOutCommands(board);
    boardsim::addCommCommands(board);
    boardsim::addHistoryCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addLightingCommands(board);
    boardsim::addMeteringCommands(board);
    boardsim::addSetpointCommands(board);
    boardsim::addDailyCommands(board);
    boardsim::addLockingCommands(board);
    boardsim::addOverrideCommands(board);
    boardsim::addTempAlarmCommands(board);
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("bulk transfer: no pseudo-terminal\n");
        return 0;
    }

    // The board on a thread of its own (unless asked otherwise); what the
    // program reads of it is read there, between runs.
    const bool sameThread = argc > 1 && std::strcmp(argv[1], "same-thread") == 0;
    QThread lineThread;
    if (!sameThread) {
        // On its own thread the board takes each request as it comes and
        // sends each reply at its time, not up to a millisecond late as the
        // event loop's timers would, nor a thread's wake late.
        pty.setExact(true);
        board.moveToThread(&lineThread);
        pty.moveToThread(&lineThread);
        lineThread.start();
    }
    const auto onBoard = [&](const std::function<void()>& fn) {
        if (sameThread)
            fn();
        else
            QMetaObject::invokeMethod(&board, fn, Qt::BlockingQueuedConnection);
    };

    Dwnload& d = dwnload();
    d.load();
    constexpr int kRuns = 9;
    struct Figures {
        std::vector<double> ratio, beyond, wakes, late, turn, ends, rest, controls;
    } fig[2];
    int woke = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&woke] { ++woke; });
    for (int run = 1; run <= kRuns; ++run) {
        for (bool retrieve : {false, true}) {
            d.dlmode = retrieve;
            onBoard([&board] { board.clearLog(); });
            QElapsedTimer t;
            t.start();
            woke = 0;
            const double t0 = programSeconds();
            const double built0 = Window::controlBuildingSeconds();
            d.dlapply_Click();
            const double built = Window::controlBuildingSeconds() - built0;
            const double took = t.nsecsElapsed() / 1e9;
            const int wakes = woke;
            QList<boardsim::LogEntry> log;
            onBoard([&] {
                bench::traceTick(board, t0);
                log = board.log();
            });
            // Each request and its reply: the reply is due its wire time (and
            // the request's) after the request came; what it comes later is
            // the simulated line's. From a reply to the next request is the
            // program's turn.
            double wire = 0, late = 0;
            std::vector<double> turns;
            int frames = 0;
            for (qsizetype i = 0; i < log.size(); ++i) {
                const boardsim::LogEntry& e = log[i];
                wire += board.wireTime(static_cast<int>(e.bytes.size()));
                if (e.fromBoard)
                    continue;
                ++frames;
                if (i + 1 < log.size() && log[i + 1].fromBoard) {
                    const boardsim::LogEntry& r = log[i + 1];
                    late += r.at - e.at -
                            board.wireTime(static_cast<int>(e.bytes.size()) + static_cast<int>(r.bytes.size()));
                    if (i + 2 < log.size() && !log[i + 2].fromBoard)
                        turns.push_back(log[i + 2].at - r.at);
                }
            }
            frames = std::max(1, frames);
            // The meter set-up read pauses 1 s between its two reads.
            const double pauses = retrieve ? 1.0 : 0.0;
            const double ratio = wire > 0 ? (took - pauses) / wire : 0.0;
            const double beyond = took - pauses - wire;
            std::sort(turns.begin(), turns.end());
            const double turn = turns.empty() ? 0.0 : turns[turns.size() / 2];
            // Before the first request and after the last reply.
            const double ends = log.isEmpty() ? 0.0 : (log.front().at - t0) + (t0 + took - log.back().at);
            Figures& g = fig[retrieve];
            g.ratio.push_back(ratio);
            g.beyond.push_back(beyond * 1e3 / frames);
            g.wakes.push_back(double(wakes) / frames);
            g.late.push_back(late * 1e3 / frames);
            g.turn.push_back(turn * 1e3);
            g.ends.push_back(ends * 1e3 / frames);
            g.rest.push_back((beyond - late - turn * frames - ends) * 1e3 / frames);
            g.controls.push_back(built * 1e3 / frames);
            std::printf("run %d, bulk %s at firmware 24, 9600 baud: %d frames, %.3f s, wire time %.3f s, "
                        "pauses %.3f s, ratio beyond the pauses %.3f, %.1f wakes a frame, %s failed data sets\n",
                        run, retrieve ? "retrieve" : "send", frames, took, wire, pauses, ratio,
                        double(wakes) / frames, qPrintable(d.tally().failcount()));
            std::fflush(stdout);
        }
    }
    const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    };
    for (bool retrieve : {false, true}) {
        const Figures& g = fig[retrieve];
        const char* what = retrieve ? "retrieve" : "send";
        std::vector<double> r = g.ratio;
        std::sort(r.begin(), r.end());
        std::printf("bulk %s, %d runs: ratio beyond the pauses min %.3f, median %.3f, max %.3f "
                    "(aim: a median of at most 1.05)\n",
                    what, kRuns, r.front(), median(r), r.back());
        std::printf("bulk %s: %.1f event-loop wakes of the program a frame (median; aim: at most 5)\n", what,
                    median(g.wakes));
        std::printf("bulk %s: beyond the wire and the pauses %.3f ms a frame (median): the simulated line's own "
                    "lateness %.3f ms, the program's turn from a reply to the next request %.3f ms (median "
                    "turn), the start and the end of the pass %.3f ms, the rest (between data sets) %.3f ms, "
                    "of which building the data-set windows' controls %.3f ms\n",
                    what, median(g.beyond), median(g.late), median(g.turn), median(g.ends), median(g.rest),
                    median(g.controls));
    }
    std::printf("due-reply bookkeeping of an exchange answered at once: %.3f us\n", bookkeepingMicroseconds());
    d.discardControls();
    form6().MSComm1().setPortOpen(false);
    if (!sameThread) {
        // The board comes back to this thread before its own ends.
        onBoard([&] {
            pty.setExact(false);
            pty.moveToThread(app.thread());
            board.moveToThread(app.thread());
        });
        lineThread.quit();
        lineThread.wait();
    }
    WindowRegistry::instance().reset();
    return 0;
}
