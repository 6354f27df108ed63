// Bulk-transfer benchmark against the simulated board (not a test): five
// runs of a full send and a full retrieve of every data set of one main
// board at firmware 24 on an emulated 9600-baud line (pseudo-terminal).
// Prints the time of each divided by the pure wire time of its bytes, beyond
// the pauses the passes make on purpose (printed apart), as min / median /
// max of the five runs (aim: a median of at most 1.05). Then what an
// exchange spends beyond the wire: the time a frame beyond its wire time
// and the pauses, the event-loop wakes during it, and the cost of the
// due-reply bookkeeping alone (its rule run as an exchange runs it).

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
#include <algorithm>
#include <cstdio>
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

    Dwnload& d = dwnload();
    d.load();
    constexpr int kRuns = 5;
    std::vector<double> ratios[2];
    std::vector<double> beyond[2], wakes[2];
    int woke = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&woke] { ++woke; });
    for (int run = 1; run <= kRuns; ++run) {
        for (bool retrieve : {false, true}) {
            d.dlmode = retrieve;
            board.clearLog();
            QElapsedTimer t;
            t.start();
            woke = 0;
            const double t0 = programSeconds();
            d.dlapply_Click();
            const double took = t.nsecsElapsed() / 1e9;
            bench::traceTick(board, t0);
            double wire = 0;
            for (const boardsim::LogEntry& e : board.log())
                wire += board.wireTime(static_cast<int>(e.bytes.size()));
            // The meter set-up read pauses 1 s between its two reads.
            const double pauses = retrieve ? 1.0 : 0.0;
            const double ratio = wire > 0 ? (took - pauses) / wire : 0.0;
            ratios[retrieve].push_back(ratio);
            const int frames = std::max<int>(1, static_cast<int>(board.requests().size()));
            beyond[retrieve].push_back((took - pauses - wire) * 1e3 / frames);
            wakes[retrieve].push_back(double(woke) / frames);
            std::printf("run %d, bulk %s at firmware 24, 9600 baud: %d frames, %.3f s, wire time %.3f s, "
                        "pauses %.3f s, ratio beyond the pauses %.3f, %s failed data sets\n",
                        run, retrieve ? "retrieve" : "send", static_cast<int>(board.requests().size()), took, wire,
                        pauses, ratio, qPrintable(d.tally().failcount()));
            std::fflush(stdout);
        }
    }
    for (bool retrieve : {false, true}) {
        std::vector<double>& r = ratios[retrieve];
        std::sort(r.begin(), r.end());
        std::printf("bulk %s, %d runs: ratio beyond the pauses min %.3f, median %.3f, max %.3f "
                    "(aim: a median of at most 1.05)\n",
                    retrieve ? "retrieve" : "send", kRuns, r.front(), r[r.size() / 2], r.back());
        std::sort(beyond[retrieve].begin(), beyond[retrieve].end());
        std::sort(wakes[retrieve].begin(), wakes[retrieve].end());
        std::printf("bulk %s: beyond the wire and the pauses %.3f ms a frame (median), %.1f event-loop wakes a "
                    "frame (median)\n",
                    retrieve ? "retrieve" : "send", beyond[retrieve][kRuns / 2], wakes[retrieve][kRuns / 2]);
    }
    std::printf("due-reply bookkeeping of an exchange answered at once: %.3f us\n", bookkeepingMicroseconds());
    d.discardControls();
    form6().MSComm1().setPortOpen(false);
    WindowRegistry::instance().reset();
    return 0;
}
