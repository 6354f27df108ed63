// End to end: the program started, connected to the simulated board over a
// loopback TCP port, a job open, "&Board Status" from the menu, the window's
// own timer polling the board, and the window closed again.

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/transports.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "history/histupload.h"
#include "setup/points/tolvanex.h"
#include "status/dostat.h"
#include "support/behindroadfixture.h"
#include "support/carrierswitch.h"
#include "support/holdstold.h"
#include "support/liveroadfixture.h"
#include "support/slowboard.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

class StatusRoad : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
    }

    // A second board file of Plaza, of that board type, whose board answers nothing.
    void writeBoard2(int btype)
    {
        QStringList records(1695);
        records[1601] = QString::number(btype);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
    }

    // Presses Exit four times as soon as a tick reads (the Exit button shows
    // "Updating"), then runs after() there, inside the tick.
    void pressExitFourTimesInATick(const std::function<void()>& after)
    {
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Window* w = WindowRegistry::instance().find(QStringLiteral("dostat"));
            if (!w || !w->isVisible() || !dostat().live().ticking() ||
                dostat().control<QPushButton>("iodone")->text() != "Updating")
                return;
            watch.stop();
            for (int i = 0; i < 4; ++i)
                dostat().control<QPushButton>("iodone")->click();
            after();
        });
        watch.start();
        form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        ASSERT_TRUE(waitFor(30, [&watch] { return !watch.isActive() && !dostat().live().ticking(); }));
    }
};

// Every field of the window by name, as shown: its text and back colour;
// the tabs' captions as "<tabs>:<index>".
std::map<QString, QString> shownFields(Dostat& d)
{
    std::map<QString, QString> m;
    const auto colour = [](QWidget* w) {
        const QVariant c = w->property("backColour");
        return c.isValid() ? " on " + c.toString() : QString();
    };
    // Captions of the board type (the same for both boards of a test) and
    // the tick's button colours are no board values.
    static const QRegularExpression captions(QStringLiteral("^(Label\\d+|iodone|donext|doprev)$"));
    for (auto* l : d.form()->findChildren<QLabel*>())
        if (!l->objectName().isEmpty() && !captions.match(l->objectName()).hasMatch())
            m[l->objectName()] = l->text() + colour(l);
    for (auto* e : d.form()->findChildren<QLineEdit*>())
        if (!e->objectName().isEmpty())
            m[e->objectName()] = e->text() + colour(e);
    for (auto* b : d.form()->findChildren<QAbstractButton*>())
        if (!b->objectName().isEmpty() && !captions.match(b->objectName()).hasMatch())
            m[b->objectName()] = b->text() + colour(b);
    for (auto* t : d.form()->findChildren<QTabWidget*>(QStringLiteral("SSTab1")))
        for (int i = 0; i < t->count(); ++i)
            m[t->objectName() + ":" + QString::number(i)] = t->tabText(i);
    m.erase("diuptb"); // the tick counter
    return m;
}

// Exit pressed until the window closes: before its first tick has ended a
// press only stops the timer, and the fourth closes it.
void closeWithExit(Dostat& d)
{
    for (int press = 0; press < 4 && d.isLoaded(); ++press) {
        d.control<QPushButton>("iodone")->click();
        ASSERT_TRUE(waitFor(20, [&d] { return !d.live().ticking(); }));
    }
    EXPECT_FALSE(d.isLoaded());
}

// The fields that still show what the previous board filled in: a value
// that differs from what the field showed when the window was first opened.
QStringList leftovers(const std::map<QString, QString>& atOpen, const std::map<QString, QString>& filled,
                      const std::map<QString, QString>& now)
{
    QStringList out;
    for (const auto& [name, v] : filled)
        if (atOpen.at(name) != v && now.at(name) == v)
            out << name + " = " + v;
    return out;
}

TEST_F(StatusRoad, BoardStatusFromTheMenuPollsTheBoardOverTcp)
{
    // The main window with its menus (start-up's own windows are not needed),
    // connected over TCP with the job's board file open.
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();

    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({0, 0, 14}));
    boardsim::setOutputBits(*board, 0x04);
    board->clearLog();
    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(f.updatestat(), "ON");

    // The window's own timer brings the board's outputs and sources.
    ASSERT_TRUE(waitFor(20, [&d] {
        return d.isLoaded() && d.control<QLabel>("control3")->text() == "Clockvane" && !d.live().ticking();
    }));
    EXPECT_EQ(d.control<QLineEdit>("oiText11")->text(), "ON");
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "PLM-100");
    EXPECT_FALSE(framesWithCommand(*board, 42).isEmpty());
    EXPECT_EQ(framesWithCommand(*board, 42).first(), bytesOf({0x05, 0x01, 0x2A, 0x00, 0x33, 0x03}));
    EXPECT_EQ(board->replies().at(board->requests().indexOf(framesWithCommand(*board, 42).first())).size(), 45);
    EXPECT_TRUE(f.panel(3).contains("/"));

    // Exit: the first press stops the timer; once no tick runs the next
    // press closes the window and the main window's refresh goes on.
    QPushButton* exit = d.control<QPushButton>("iodone");
    exit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_EQ(f.updatestat(), "OFF");
    EXPECT_TRUE(f.udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// Online without a job, the items that only warn about the missing job open
// their windows after the online-and-job message; what needs a board file is
// refused there with a message of its own.
TEST_F(StatusRoad, WarningItemsOpenOnlineWithoutAJob)
{
    connectWithoutJob();
    Form1& f = form1();
    ASSERT_EQ(f.sysmode, 0);
    f.mainWindow()->show();
    const QString job = "You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !";
    struct Case {
        const char* way; // a menu item, or the letter of an Alt key
        const char* window;
    } cases[] = {
        {"mnuIo", "dostat"}, {"mnutolvanex", "tolvanex"}, {"mnudownload", "histupload"},
        {"M", "Manual"},     {"T", "timeoverride"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        Dialogs::clear();
        bool seen = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Window* w = WindowRegistry::instance().find(QString::fromLatin1(c.window));
            if (!w || !w->isVisible())
                return;
            seen = true;
            watch.stop();
            if (w->isModalRunning())
                w->unload();
        });
        watch.start();
        if (std::strlen(c.way) == 1)
            QTest::keyClick(f.mainWindow(), c.way[0], Qt::AltModifier);
        else
            f.mainWindow()->findChild<QAction*>(c.way)->trigger();
        ASSERT_TRUE(waitFor(10, [&seen] { return seen; }));
        EXPECT_EQ(Dialogs::shownTexts().value(0), job);
    }

    // The status window polls the board as with a job.
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(20, [&d] { return d.control<QLabel>("boardtype")->text() == "PLM-100"; }));

    // The heater set-up shows the board's values, but sends nothing without
    // a board file to store them in first.
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    Dialogs::clear();
    t.saveall()->click();
    t.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{Tolvanex::kSendNeedsJob});
    EXPECT_FALSE(t.tvxsendflg);
    t.unload();

    // The history retrieval refuses every board of a job that is not open.
    QTimer::singleShot(0, [] {
        Histupload& h = histupload();
        h.supload()->setChecked(true);
        Dialogs::clear();
        h.huCommand1_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{Histupload::kAllBoardsNeedJob});
        h.unload();
    });
    f.mainWindow()->findChild<QAction*>("mnudownload")->trigger();
    EXPECT_FALSE(histupload().isLoaded());

    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    d.control<QPushButton>("iodone")->click();
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

// A slow tick shows each part as it happens: "Negotiating" while the board
// type is found, the Exit button "Updating" on red while the cycle reads,
// and the values read so far, all painted before the tick ends.
TEST_F(StatusRoad, ASlowTickShowsEachPartAsItHappens)
{
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    f.btype = 0;
    boardsim::setOutputBits(*board, 0x04);
    board->setReplyDelay(0.5);
    f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());

    // What each control showed whenever it was painted, with the Exit
    // button's caption at that moment.
    struct Painted : QObject {
        QPushButton* exit = nullptr;
        QStringList seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                QString text;
                if (auto* l = qobject_cast<QLabel*>(o))
                    text = l->text();
                else if (auto* b = qobject_cast<QLineEdit*>(o))
                    text = b->text();
                else if (auto* b = qobject_cast<QPushButton*>(o))
                    text = b->text() + (b->property("backColour") == QVariant(255) ? " on red" : "");
                seen << o->objectName() + "=" + text + " / " + exit->text();
            }
            return false;
        }
    } painted;
    painted.exit = d.control<QPushButton>("iodone");
    for (QWidget* w : {static_cast<QWidget*>(d.control<QLabel>("boardtype")), static_cast<QWidget*>(painted.exit),
                       static_cast<QWidget*>(d.control<QLineEdit>("oiText11"))})
        w->installEventFilter(&painted);

    ASSERT_TRUE(waitFor(20, [&d] {
        return d.control<QLineEdit>("oiText11")->text() == "ON" && !d.live().ticking();
    }));
    const QStringList& seen = painted.seen;
    EXPECT_TRUE(seen.contains("boardtype=Negotiating / &Exit")) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("iodone=Updating on red / Updating")) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("oiText11=ON / Updating")) << seen.join('\n').toStdString();
    EXPECT_EQ(d.control<QPushButton>("iodone")->text(), "&Exit");

    board->setReplyDelay(0);
    d.control<QPushButton>("iodone")->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

// Board Status opened again on another board file shows none of the
// previous board's values, captions included, before its first tick ends.
TEST_F(StatusRoad, ReopenedOnAnotherBoardShowsNoValueOfThePreviousOne)
{
    board->setFirmware(350); // "JRD", "JRD Status"
    writeBoard2(1);
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    boardsim::setOutputBits(*board, 0x05);
    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    item->trigger();
    Dostat& d = dostat();
    const auto atOpen = shownFields(d);
    // The first tick reads the firmware; the second shows its captions.
    ASSERT_TRUE(waitFor(20, [&d] {
        return d.control<QLabel>("boardtype")->text() == "JRD" && d.control<QLineEdit>("oiText11")->text() == "ON" &&
               !d.live().ticking() && d.live().idleflg == 1;
    }));
    const auto filled = shownFields(d);
    ASSERT_EQ(filled.at("boardtype"), "JRD");
    ASSERT_EQ(filled.at("SSTab1:0"), "JRD Status");
    ASSERT_FALSE(filled.at("setpoint0").isEmpty());
    d.control<QPushButton>("iodone")->click();
    ASSERT_FALSE(d.isLoaded());

    ASSERT_TRUE(jobstore::switchBoardFile(homeFile("Plaza/board2.KVL"), "board2.KVL"));
    item->trigger();
    ASSERT_TRUE(d.isVisible());
    const QStringList left = leftovers(atOpen, filled, shownFields(d));
    EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();

    closeWithExit(d);
}

// The zone-box page stepped to another board file keeps none of the
// previous box's values; the status fields stay blank until read.
TEST_F(StatusRoad, SteppingTheZoneBoxPageToAnotherBoardLeavesNoValueOfThePreviousOne)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2302;
    box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    box.reads[123] = {0x02, 0x9E, 0x05, 0x01};
    box.reads[124] = {0x40, 0x05, 0x01, 0x00};
    writeBoard2(2);
    connectAndOpenJob("board1.KVL");
    // From here on the board answers as a zone box.
    board->commands().remove(7);
    Form1& f = form1();
    f.btype = 0;
    f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    const auto atOpen = shownFields(d);
    ASSERT_TRUE(waitFor(20, [&d] {
        return d.form()->findChild<QLabel*>("vavaistat0")->text() == "72.5" && !d.live().ticking() &&
               d.live().idleflg == 1;
    }));
    d.control<QCheckBox>("autorec")->click(); // "Auto - Update" off
    ASSERT_FALSE(d.timerEnabled());
    const auto filled = shownFields(d);
    ASSERT_EQ(filled.at("vavout1"), "ON on 65280");
    ASSERT_EQ(filled.at("bmode0"), "Mode = UnOccupied");

    d.donext_Click();
    ASSERT_EQ(d.live().listcnt, 1);
    QCoreApplication::processEvents();
    const QStringList left = leftovers(atOpen, filled, shownFields(d));
    EXPECT_TRUE(left.isEmpty()) << left.join('\n').toStdString();
    EXPECT_EQ(d.zoneBox().text("vavaistat0"), "");

    d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

// A fourth Exit press in a tick of slow replies: the message, and the window
// goes at once; the tick sends nothing more and the window is unloaded once
// the tick has unwound.
TEST_F(StatusRoad, TheFourthExitPressInALongTickClosesTheWindowAtOnce)
{
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    board->setReplyDelay(0.1);
    bool goneAtOnce = false;
    int sentAfter = -1;
    pressExitFourTimesInATick([&] {
        goneAtOnce = !dostat().form()->isVisible();
        board->clearLog();
        QTimer::singleShot(0, [&] { sentAfter = static_cast<int>(board->requests().size()); });
    });
    EXPECT_TRUE(goneAtOnce);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Press Auto Update then Press Exit!!!!"});
    EXPECT_FALSE(dostat().isLoaded());
    EXPECT_LE(board->requests().size(), 1);
    EXPECT_LE(sentAfter, 1);
    EXPECT_EQ(f.updatestat(), "OFF");
    EXPECT_TRUE(f.udstop);
    EXPECT_EQ(form6().flush, 0);
}

// Opened again from the menu while such a close waits for its tick: the
// window goes, then opens anew.
TEST_F(StatusRoad, OpenedAgainWhileTheCloseWaitsForItsTickOpensAnew)
{
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    board->setReplyDelay(0.1);
    pressExitFourTimesInATick([&f] {
        EXPECT_TRUE(dostat().closing());
        f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        EXPECT_FALSE(dostat().form()->isVisible());
    });
    // The menu's click runs once the tick has unwound.
    ASSERT_TRUE(settle());
    Dostat& d = dostat();
    EXPECT_TRUE(d.isVisible());
    EXPECT_FALSE(d.closing());
    EXPECT_TRUE(d.timerEnabled());
    EXPECT_EQ(f.updatestat(), "ON");

    board->setReplyDelay(0);
    closeWithExit(d);
}

// The status road over the carrier of the test's parameter, its reply wait
// lasting `realWait` seconds.
class StatusOverCarrier : public StatusRoad, public ::testing::WithParamInterface<LinkKind> {
protected:
    explicit StatusOverCarrier(double realWait) : realWait_(realWait) {}
    void SetUp() override
    {
        StatusRoad::SetUp();
        if (HasFatalFailure())
            return;
        wait = CarrierSwitch::replyWait(GetParam());
        setTimeScale(realWait_ / wait);
    }
    double wait = 0; // the carrier's reply wait, program seconds

private:
    double realWait_;
};

// A board that takes one frame at a time and 2.5 reply waits over each, from
// the connection's first frame on (Connect's version checks too), on each
// carrier; a reply wait lasts 200 ms. The status window falls in step with
// it: within ten of the board's frames each request goes to a board that has
// answered every frame before it, and the window shows the board's values.
class BehindStatus : public BehindRoad<StatusOverCarrier> {
protected:
    BehindStatus() : BehindRoad(0.2) {}
    void connectBehind() { BehindRoad::connectBehind(GetParam()); }
};

TEST_P(BehindStatus, TheWindowFallsInStepWithinTenFramesAndShowsTheBoardsValues)
{
    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({0, 0, 14}));
    boardsim::setOutputBits(*board, 0x04);
    makeBehind(*board, true, {2.5}, -1, wait);
    ASSERT_NO_FATAL_FAILURE(connectBehind());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    // Thirty frames of the board: a window one try a reply wait ahead of it
    // would have left it a dozen frames behind by then.
    const bool ran = waitFor(400 * wait, [this] { return repliesSent() >= 30; });
    const std::vector<int> behind = backlogs();
    std::string seen;
    for (int b : behind)
        seen += std::to_string(b) + " ";
    ASSERT_TRUE(ran) << seen;
    ASSERT_GE(behind.size(), 30u);
    // From its eleventh frame on, each comes to a board that has answered
    // every frame before it; none ever finds more frames unanswered than
    // the two Connect's tries leave before the board's first answer.
    for (std::size_t i = 0; i < behind.size(); ++i) {
        EXPECT_LE(behind[i], 2) << "frame " << i << ": " << seen;
        if (i >= 10) {
            EXPECT_EQ(behind[i], 0) << "frame " << i << ": " << seen;
        }
    }
    EXPECT_TRUE(waitFor(20, [&d] { return d.control<QLabel>("control3")->text() == "Clockvane"; }));
    EXPECT_EQ(d.control<QLineEdit>("oiText11")->text(), "ON");
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "PLM-100");
    board->clearRules();
    closeWithExit(d);
}

INSTANTIATE_TEST_SUITE_P(Carriers, BehindStatus, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// The status window over each carrier, the board alone on it (the serial
// port itself on a pseudo-terminal), its reply wait W lasting 400 ms: the
// window's own timer reads the board tick after tick. What a fault costs is
// told from the board's log: when each frame came in and each reply went out.
class StatusOnCarrier : public StatusOverCarrier {
protected:
    StatusOnCarrier() : StatusOverCarrier(0.4) {}
    void SetUp() override
    {
        StatusOverCarrier::SetUp();
        if (HasFatalFailure())
            return;
        form1().load();
        carrier.emplace(*board);
        ASSERT_TRUE(GetParam() == LinkKind::Serial ? carrier->useSerialLine() : carrier->use(GetParam()));
        ASSERT_NO_FATAL_FAILURE(handshake());
        ASSERT_NO_FATAL_FAILURE(openJob("board1.KVL"));
        boardsim::setOutputBits(*board, 0x04);
        QObject::connect(&form6(), &Form6::statusShown, &context, [this](const QString& t) { shown << t; });
    }
    void TearDown() override
    {
        watch.stop();
        form1().Timer1()->stop();
        carrier.reset();
        StatusRoad::TearDown();
    }

    // Board Status from the menu; returns once its first tick has read the
    // outputs.
    void openStatus()
    {
        form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        Dostat& d = dostat();
        ASSERT_TRUE(d.isVisible());
        ASSERT_TRUE(waitFor(20, [&d] { return d.control<QLineEdit>("oiText11")->text() == "ON" && !d.live().ticking(); }));
        watchTicks();
    }
    // Waits until `ticks` more ticks have ended (a tick of a board off
    // waits out some fifteen reply waits).
    void runTicks(int ticks)
    {
        const std::size_t from = tickEnds.size();
        ASSERT_TRUE(waitFor(200 * ticks, [&] { return tickEnds.size() >= from + ticks; }));
    }
    // Waits until `count` ticks that sent the board a frame have ended since
    // its log was cleared. (A tick the window's timer started inside the
    // wait for an earlier one may have run whole before the log was cleared.)
    void runTicksSeen(std::size_t count)
    {
        ASSERT_TRUE(waitFor(200.0 * count, [&] { return ticks().size() >= count; })) << seenTicks();
    }
    // Notes when each tick ends: a timer that runs within the tick's waits
    // sees it running, and sees it no longer running once it has ended.
    void watchTicks()
    {
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [this] {
            const bool now = dostat().isLoaded() && dostat().live().ticking();
            if (running && !now)
                tickEnds.push_back(programSeconds());
            running = now;
        });
        watch.start();
    }

    // The ticks that ended since the board's log was cleared, as the board
    // saw them: each one's frames and replies.
    struct Tick {
        std::vector<boardsim::LogEntry> entries;
        double end = 0; // when the window's tick was seen ended
        double length() const { return entries.back().at - entries.front().at; }
    };
    std::vector<Tick> ticks() const
    {
        std::vector<Tick> out;
        const double start = board->log().isEmpty() ? 0 : board->log().front().at;
        for (double end : tickEnds) {
            if (end < start)
                continue;
            Tick t;
            t.end = end;
            for (const boardsim::LogEntry& e : board->log())
                if (e.at <= end && (out.empty() || e.at > out.back().entries.back().at))
                    t.entries.push_back(e);
            if (!t.entries.empty())
                out.push_back(t);
        }
        return out;
    }
    // The tick ends and the board's log, program seconds, for a failure's message.
    std::string seenTicks() const
    {
        std::string out = "tick ends:";
        for (double end : tickEnds)
            out += " " + std::to_string(end);
        out += "; frames:";
        for (const boardsim::LogEntry& e : board->log())
            out += std::string(" ") + (e.fromBoard ? "<" : ">") + std::to_string(e.at);
        return out;
    }
    static int command(const boardsim::LogEntry& e) { return e.bytes.size() > 2 ? static_cast<std::uint8_t>(e.bytes[2]) : -1; }
    // Every frame of the tick after entry `from` that follows a reply goes
    // as soon as that reply is in: within three quarters of a reply wait (a
    // loaded machine's turn from the reply to the next frame, as the board
    // reads them, has taken 200 ms), where a hold for the cut try's late
    // rest lasts to the end of its wait. A hold of any length is told, and
    // the tests count them.
    void expectNoFrameHeld(const Tick& t, std::size_t from) const
    {
        for (std::size_t i = from + 1; i < t.entries.size(); ++i)
            if (!t.entries[i].fromBoard && t.entries[i - 1].fromBoard) {
                EXPECT_LT((t.entries[i].at - t.entries[i - 1].at) / wait, 0.75)
                    << "frame of command " << command(t.entries[i]) << " at " << i;
            }
    }
    bool holdShown() const
    {
        const QString lead = Form6::holdText(0, 0).section(QLatin1Char('0'), 0, 0);
        for (const QString& t : shown)
            if (t.startsWith(lead))
                return true;
        return false;
    }

    std::optional<CarrierSwitch> carrier;
    QObject context;
    QStringList shown;
    QTimer watch;
    bool running = false;
    std::vector<double> tickEnds;
};

// One reply to the outputs' read (42) cut short, its rest never coming:
// the cut try costs its own wait, its retry goes at once, every read after
// it goes as soon as the reply before it is in, and no hold is told. The
// tick costs the cut try's wait beyond a clean tick, and the next tick is
// clean. (The board's log stamps a frame when the board read it, on a
// loaded machine tens of milliseconds after it went: the retry is told
// from one that went when the cut reply came or after a second wait, the
// cut tick from one that waited twice; the bench prints the figures.)
TEST_P(StatusOnCarrier, OneCutReplyCostsItsOwnWait)
{
    ASSERT_NO_FATAL_FAILURE(openStatus());
    ASSERT_NO_FATAL_FAILURE(runTicks(2));
    const HoldsTold holds;
    shown.clear();
    board->clearLog();
    const boardsim::Handler outputs = *board->commands().find(42);
    int reads = 0;
    board->commands().add(42, [outputs, &reads](boardsim::Board& b, const boardsim::Request& r) {
        if (reads++ == 1)
            b.inject({boardsim::Fault::Partial, 20});
        return outputs(b, r);
    });
    ASSERT_NO_FATAL_FAILURE(runTicksSeen(3));
    const std::vector<Tick> all = ticks();
    ASSERT_GE(all.size(), 3u);
    const Tick& clean = all[0];
    const Tick& cut = all[1];
    // The cut try, its retry at once after its wait.
    std::vector<std::size_t> at;
    for (std::size_t i = 0; i < cut.entries.size(); ++i)
        if (!cut.entries[i].fromBoard && command(cut.entries[i]) == 42)
            at.push_back(i);
    ASSERT_EQ(at.size(), 2u);
    ASSERT_EQ(cut.entries[at[0] + 1].bytes.size(), 20);
    const double retryAfter = (cut.entries[at[1]].at - cut.entries[at[0]].at) / wait;
    EXPECT_GT(retryAfter, 0.5);
    EXPECT_LT(retryAfter, 1.75);
    expectNoFrameHeld(cut, at[1]);
    expectNoFrameHeld(all[2], 0);
    EXPECT_LT((cut.length() - clean.length()) / wait, 1.75);
    EXPECT_EQ(holds.count(), 0);
    EXPECT_FALSE(holdShown()) << shown.join('|').toStdString();
    EXPECT_EQ(dostat().control<QLineEdit>("oiText11")->text(), "ON");
    closeWithExit(dostat());
}

// The board goes off after a clean tick: every try of every tick after it
// costs its reply wait and no more, the ticks following each other at the
// window's interval. No hold is told or shown (a hold for a late reply would
// add half a wait or more to a try). A try's wait is the carrier's reply
// wait W, or longer where the board's replies have taught the link it takes
// longer (RFC 6298's timer: on a loaded machine the clean tick's replies are
// read late, and waits of 1.8 W have been learnt): the test asks the link.
// The board's log stamps each frame when the board read it, a loaded
// machine's tens of milliseconds after it went: a single try's cost, the gap
// to the next frame, is only told apart from a try that went without its
// wait or waited twice; over all the tries of the ticks (some thirty) the
// mean is no less than nineteen twentieths of W (the first frame's lateness
// spread over the tries), and under 1.4 of the learnt waits, where a wait
// taken twice or backed off makes 1.5 and more.
TEST_P(StatusOnCarrier, ABoardOffCostsItsWaitATry)
{
    // A reply wait lasts 150 ms here: a board off waits out every one.
    setTimeScale(0.15 / wait);
    ASSERT_NO_FATAL_FAILURE(openStatus());
    ASSERT_NO_FATAL_FAILURE(runTicks(1));
    // The longest wait the link holds for each command of board 1, in
    // reply waits, before the board goes off and after.
    std::vector<double> learnt(256, 1.0);
    const auto learn = [&learnt, this] {
        for (int c = 0; c < 256; ++c)
            learnt[c] = std::max(learnt[c], form6().replyWaitFor(1, c) / wait);
    };
    learn();
    const HoldsTold holds;
    shown.clear();
    board->clearLog();
    boardsim::ReplyRule never;
    never.never = true;
    board->addRule(never);
    ASSERT_NO_FATAL_FAILURE(runTicksSeen(2));
    learn();
    const std::vector<Tick> all = ticks();
    ASSERT_GE(all.size(), 2u);
    double waited = 0;
    double waits = 0;
    int tries = 0;
    for (std::size_t k = 0; k < all.size(); ++k) {
        SCOPED_TRACE(k);
        const std::vector<boardsim::LogEntry>& e = all[k].entries;
        ASSERT_GE(e.size(), 3u);
        for (std::size_t i = 0; i < e.size(); ++i) {
            EXPECT_FALSE(e[i].fromBoard);
            const double end = i + 1 < e.size() ? e[i + 1].at : all[k].end;
            const double cost = (end - e[i].at) / wait;
            const int c = command(e[i]);
            const double its = c >= 0 ? learnt[c] : 1.0;
            EXPECT_GT(cost, 0.25) << "try " << i << " of command " << c;
            EXPECT_LT(cost, its + 1) << "try " << i << " of command " << c << ", its wait " << its;
            waited += cost;
            waits += its;
            ++tries;
        }
    }
    EXPECT_GT(waited / tries, 0.95) << tries << " tries";
    EXPECT_LT(waited / waits, 1.4) << tries << " tries, " << waits << " reply waits learnt";
    EXPECT_EQ(holds.count(), 0);
    EXPECT_FALSE(holdShown()) << shown.join('|').toStdString();
    closeWithExit(dostat());
}

INSTANTIATE_TEST_SUITE_P(Carriers, StatusOnCarrier, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

} // namespace
