// End to end: the program started as a user starts it, connected to a
// simulated zone box over a loopback TCP port, a job opened with the
// toolbar, "&Board Status" from the menu, the window's own timer detecting
// the zone box and polling its status page, and the window closed again.

#include "app/form1.h"
#include "boardsim/commands_zoneflash.h"
#include "common/recordfile.h"
#include "status/dostat.h"
#include "support/holdstold.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class ZoneRoad : public RoadTest {
protected:
    // The job Plaza with one board file, connected and opened; from here on
    // the board answers as a zone box of that CPU version: no clock-and-
    // version reply, the type not yet found.
    boardsim::ZoneFlash& zoneBoxJob(int version)
    {
        boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
        box.version[2] = version;
        EXPECT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1601] = "0";
        EXPECT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
        start();
        connect();
        openJob();
        board->commands().remove(7);
        form1().btype = 0;
        board->clearLog();
        return box;
    }
};

TEST_F(ZoneRoad, BoardStatusFromTheMenuFindsAndPollsAZoneBoxOverTcp)
{
    boardsim::ZoneFlash& box = zoneBoxJob(0x2302);
    ASSERT_FALSE(HasFailure());
    box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    Form1& f = form1();

    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(waitFor(20, [&d] {
        // Exit closes the window only once a tick has ended; until the first
        // one has, a press just stops the timer.
        return d.isLoaded() && d.form()->findChild<QLabel*>("vavaistat0")->text() == "72.5" && !d.live().ticking()
            && d.live().idleflg == 1;
    }));
    EXPECT_EQ(f.btype, 2);
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "NDX-100");
    EXPECT_EQ(d.form()->findChild<QLabel*>("vavaistat1")->text(), "65.0");
    EXPECT_EQ(framesWithCommand(*board, 108).first(), bytesOf({0x05, 0x01, 0x6C, 0x00, 0x75, 0x03}));
    EXPECT_EQ(board->replies().at(board->requests().indexOf(framesWithCommand(*board, 131).first())).size(), 10);

    QPushButton* exit = d.control<QPushButton>("iodone");
    exit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// A heat-pump box does not answer the clock-and-version read that finds main
// boards: its type is found by two of those reads and the CPU-version read.
// Each unanswered read costs its reply wait, and the link holds a frame at
// most once meanwhile, for the first read's late reply (no frame goes out
// while a reply may still come). How long the hold lasts (at most half a
// reply wait) is the bench's figure (bench_link 12); here a few reply
// waits more than the two reads' would be a stall.
TEST_F(ZoneRoad, AHeatPumpBoxIsFoundWithinItsReadsAndOneHold)
{
    zoneBoxJob(0x2205);
    ASSERT_FALSE(HasFailure());
    Form1& f = form1();
    setTimeScale(0.05); // a 4 s reply wait lasts 200 ms
    const HoldsTold holds;

    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(40, [&f] { return f.btype == 3; }));
    const QList<boardsim::LogEntry>& log = board->log();
    qsizetype firstRead = -1, versionRead = -1;
    for (qsizetype i = 0; i < log.size(); ++i) {
        if (log[i].fromBoard || log[i].bytes.size() < 3)
            continue;
        const int cmd = static_cast<std::uint8_t>(log[i].bytes[2]);
        if (cmd == 7 && firstRead < 0)
            firstRead = i;
        if (cmd == 131 && versionRead < 0)
            versionRead = i;
    }
    ASSERT_GE(firstRead, 0);
    ASSERT_GT(versionRead, firstRead);
    ASSERT_LT(versionRead + 1, log.size());
    ASSERT_TRUE(log[versionRead + 1].fromBoard);
    EXPECT_EQ(framesWithCommand(*board, 7).size(), 2);
    // The second read is its caller's retry, held for the first's late
    // reply past the first's wait; the CPU-version read follows the
    // second's wait, with no hold.
    const double wait = 4.0;
    // The board takes each frame a little after it went out: the gaps it
    // sees may be that much shorter.
    const double lag = 0.25 * wait;
    double before = log[firstRead].at;
    for (qsizetype i = firstRead + 1; i <= versionRead; ++i) {
        if (log[i].fromBoard)
            continue;
        EXPECT_GE(log[i].at - before, wait - lag) << i;
        before = log[i].at;
    }
    EXPECT_LE(holds.endedWithin(log[firstRead].at, log[versionRead].at), 1);
    qsizetype retry = firstRead + 1;
    while (log[retry].fromBoard)
        ++retry;
    EXPECT_EQ(holds.endedWithin(log[retry].at, log[versionRead].at), 0) << "a hold before the CPU-version read";
    const double took = log[versionRead + 1].at - log[firstRead].at;
    EXPECT_GE(took, 2 * wait - lag);
    EXPECT_LT(took, 2 * wait + 5 * wait); // a few reply waits more: a stall

    d.control<QPushButton>("iodone")->click();
    ASSERT_TRUE(waitFor(20, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

// A heat-pump box whose output 2 (variable 118) never answers: output 1
// (variable 117), answered before it in the same rotation step, shows on
// the page while 118 is still being tried.
TEST_F(ZoneRoad, AHeatPumpStatusBoxShowsItsValueAsItsReadIsAnswered)
{
    boardsim::ZoneFlash& box = zoneBoxJob(0x2205);
    ASSERT_FALSE(HasFailure());
    box.vars[117] = 1;
    boardsim::ReplyRule never;
    never.cmd = 141;
    never.data = QByteArray(1, char(118));
    never.never = true;
    board->addRule(never);
    setTimeScale(0.05);
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    // What the page shows as 118 is tried the second time.
    int tries118 = 0;
    QString shown;
    bool ticking = false;
    board->logSink = [&](const QString& line) {
        if (!line.startsWith(QLatin1String("<- 05 01 8D 01 76")) || ++tries118 != 2)
            return;
        QLineEdit* out1 = d.form() ? d.form()->findChild<QLineEdit*>("vavout1") : nullptr;
        shown = out1 ? out1->text() : QStringLiteral("no box");
        ticking = d.live().ticking();
    };
    ASSERT_TRUE(waitFor(120, [&] { return tries118 >= 2; }));
    EXPECT_EQ(shown, "ON");
    EXPECT_TRUE(ticking);
    board->logSink = nullptr;
    d.control<QPushButton>("iodone")->click();
    ASSERT_TRUE(waitFor(120, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

} // namespace
