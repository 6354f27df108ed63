// End to end over a loopback TCP port, the board answering late: Board Status
// (a main board, a zone box) and the main window's periodic refresh poll it,
// and the user starts something while a poll waits for a reply. The poll
// gives way at its next exchange: what the user started runs once the reply
// on the line is in, not once the tick or the pass is over, and nobody is
// told of it. The polls that follow still read every value, also when every
// tick is broken into. A Send that runs has no tick start in its pauses.

#include "app/datasetpattern.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "common/command.h"
#include "common/recordfile.h"
#include "connection/timedate.h"
#include "screens/graphic.h"
#include "setup/points/setpoint.h"
#include "setup/points/tolvanex.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/leadlag.h"
#include "support/busyroadfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <set>

using namespace tvx;
using namespace tvx::test;

namespace {

// A frame's address byte.
int addressOf(const QByteArray& frame)
{
    return frame.size() > 1 ? static_cast<std::uint8_t>(frame[1]) : -1;
}

// Every reply this late (within the 4 s reply wait of the TCP link).
constexpr double kLate = 2.5;

class GiveWay : public BusyRoad {
protected:
    void SetUp() override
    {
        BusyRoad::SetUp();
        // Two ticks of late replies last a few real seconds.
        setTimeScale(0.05);
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        boardsim::addHolidayCommands(*board);
        onFrame = [this](const QByteArray& f) {
            arrivals.push_back({programSeconds(), commandOf(f), polling(), addressOf(f)});
            if (late_.count({addressOf(f), commandOf(f)}))
                board->inject({boardsim::Fault::Delay, -1, kLate, 1});
        };
        QObject::connect(&form6(), &Form6::statusShown, &form6(), [this](const QString& t) {
            if (t.startsWith(u"Data Transfer Complete"))
                replies.push_back(programSeconds());
        });
    }
    void TearDown() override
    {
        QObject::disconnect(&form6(), &Form6::statusShown, nullptr, nullptr);
        watch_.reset();
        BusyRoad::TearDown();
    }

    // A poll runs: a tick of Board Status or a pass of the refresh.
    static bool polling()
    {
        return (dostat().isLoaded() && dostat().live().ticking()) || form1().refreshRunning();
    }

    // The frames the board received, when, and whether a poll ran then.
    struct Arrival {
        double at;
        int cmd;
        bool polling;
        int address = 1;
    };
    std::vector<Arrival> arrivals;
    std::vector<double> replies; // the answered exchanges, when they were in

    // Commands of the frames received from index `from` on.
    QSet<int> commandsSince(std::size_t from) const
    {
        QSet<int> s;
        for (std::size_t i = from; i < arrivals.size(); ++i)
            s.insert(arrivals[i].cmd);
        return s;
    }
    int framesBetween(double from, double to) const
    {
        int n = 0;
        for (const Arrival& a : arrivals)
            n += a.at > from && a.at < to;
        return n;
    }
    // A zone box of that type at address 4 (the board file says so), which
    // does not answer the version read; connected, no job, its file open.
    void openZoneBox(int type)
    {
        board->addAddress(4);
        connectWithoutJob();
        ASSERT_FALSE(HasFatalFailure());
        form1().setLinestat("ON LINE");
        QStringList records(1695);
        records[1601] = QString::number(type);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board4.KVL"), 128, records, nullptr));
        Form1& f = form1();
        openjob().jobpath = homeFile("Plaza");
        ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board4.KVL")));
        ASSERT_TRUE(f.dbopen());
        f.jobstat = 1;
        f.sysmode = 1;
        timedate().address = 4;
        board->commands().remove(7);
        Dialogs::clear();
    }

    // The board's address and command of each frame, once each, received
    // after `from` program seconds.
    std::set<std::pair<int, int>> readsSince(double from) const
    {
        std::set<std::pair<int, int>> s;
        for (const Arrival& a : arrivals)
            if (a.at > from)
                s.insert({a.address, a.cmd});
        return s;
    }
    // This read of that board is answered kLate seconds late, every time.
    void answerLate(int address, int cmd) { late_.insert({address, cmd}); }
    // This read of that board is never answered (until the rules are cleared).
    void neverAnswer(int address, int cmd)
    {
        boardsim::ReplyRule never;
        never.cmd = cmd;
        never.never = true;
        never.address = address;
        board->addRule(never);
    }
    // The frames of that read the board received.
    long made(int address, int cmd) const
    {
        return std::count_if(arrivals.begin(), arrivals.end(),
                             [&](const Arrival& a) { return a.address == address && a.cmd == cmd; });
    }
    // A user who starts a command every `every` program seconds while
    // `reads` go to the board: true once every one of them has gone, within
    // `within` program seconds.
    bool readWhileTheUserWorks(const std::set<std::pair<int, int>>& reads, double within, double every = 2.5)
    {
        QTimer user;
        user.setInterval(realMs(every));
        QObject::connect(&user, &QTimer::timeout, [] { command::run([] {}); });
        const double from = programSeconds();
        user.start();
        const bool all = pumpUntil(within, [&] {
            const auto seen = readsSince(from);
            return std::includes(seen.begin(), seen.end(), reads.begin(), reads.end());
        });
        user.stop();
        if (!all) {
            QStringList seen;
            for (const auto& [a, c] : readsSince(from))
                seen << QString::number(a) + ":" + QString::number(c);
            QStringList all;
            for (const Arrival& a : arrivals)
                if (a.at > from)
                    all << QString::number(a.at - from, 'f', 1) + ":" + QString::number(a.address) + ":" + QString::number(a.cmd);
            ADD_FAILURE() << "read in " << within << " s: " << seen.join(' ').toStdString()
                          << "\nframes (s:address:command): " << all.join(' ').toStdString();
        }
        return all;
    }
    double firstReplyAfter(double t) const
    {
        for (double r : replies)
            if (r > t)
                return r;
        return -1;
    }

    // The menu item pressed while a poll waits for the reply to a frame that
    // `match` takes; the window it opens is closed once it is up. Returns
    // once it has been closed.
    struct Opening {
        double pressed = -1;
        bool pressedInPoll = false;
        double opened = -1;
        bool closed = false;
    };
    Opening openDuringPoll(std::function<bool(const QByteArray&)> match, const char* item, Window& w)
    {
        Opening o;
        QObject::connect(&w, &Window::windowLoaded, watch_.get(), [&o] {
            if (o.opened < 0)
                o.opened = programSeconds();
        });
        whenBoardGets(std::move(match), [&] {
            o.pressed = programSeconds();
            o.pressedInPoll = polling() && form6().busy();
            menuItem(item)->trigger();
        });
        watch_->setInterval(1);
        QObject::connect(watch_.get(), &QTimer::timeout, [&] {
            if (!w.isModalRunning())
                return;
            watch_->stop();
            if (!w.unload())
                w.hide();
            o.closed = true;
        });
        watch_->start();
        EXPECT_TRUE(pumpUntil(120, [&o] { return o.closed; }));
        watch_ = std::make_unique<QTimer>();
        return o;
    }

    // The window came up within the exchange on the line at the press: no
    // frame went to the board between the press and the opening, and it
    // opened after that exchange's reply was in, before a second late reply
    // could have come (kLate more; at this time scale the window's own
    // opening on a loaded machine takes a good part of a second of program
    // time); nobody was told.
    void expectOpenedWithinOneExchange(const Opening& o)
    {
        EXPECT_TRUE(o.pressedInPoll);
        ASSERT_GT(o.opened, 0);
        EXPECT_EQ(framesBetween(o.pressed, o.opened), 0);
        const double reply = firstReplyAfter(o.pressed);
        ASSERT_GT(reply, 0);
        EXPECT_LT(o.opened - reply, kLate) << "opened " << o.opened - o.pressed << " s after the press";
        EXPECT_LT(o.opened - o.pressed, 2 * kLate);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(form6().noresponsecnt, 0);
        EXPECT_EQ(form1().linestat(), "ON LINE");
    }

    // The most frames of that read that went out one after another, to any
    // address, after `from` program seconds.
    int longestRun(int address, int cmd, double from) const
    {
        int run = 0, longest = 0;
        for (const Arrival& a : arrivals)
            if (a.at > from) {
                run = a.address == address && a.cmd == cmd ? run + 1 : 0;
                longest = std::max(longest, run);
            }
        return longest;
    }
    // A board's rounds after `from`, each ending with a frame of `last` to
    // it (the last read of its pass): how many whole rounds there were, and which of
    // `reads` a round went without ("round:address:command").
    struct Rounds {
        int whole = 0;
        QStringList missing;
    };
    Rounds roundsOf(int address, const std::set<int>& reads, int last, double from) const
    {
        Rounds r;
        std::set<int> made;
        bool begun = false;
        for (const Arrival& a : arrivals) {
            if (a.at <= from || a.address != address)
                continue;
            made.insert(a.cmd);
            if (a.cmd != last)
                continue;
            if (begun) {
                ++r.whole;
                for (int cmd : reads)
                    if (!made.count(cmd))
                        r.missing << QString("%1:%2:%3").arg(r.whole).arg(address).arg(cmd);
            }
            begun = true;
            made.clear();
        }
        return r;
    }
    // A user starting a command every 2.5 s for at most that many program
    // seconds, until `done`; `done` is also where a test samples what is
    // shown. True once done.
    bool userWorks(double seconds, const std::function<bool()>& done)
    {
        QTimer user;
        user.setInterval(realMs(2.5));
        QObject::connect(&user, &QTimer::timeout, [] { command::run([] {}); });
        user.start();
        const double until = programSeconds() + seconds;
        bool all = false;
        pumpUntil(seconds + 60, [&] { return (all = done()) || programSeconds() >= until; });
        user.stop();
        return all;
    }

private:
    std::set<std::pair<int, int>> late_;
    std::unique_ptr<QTimer> watch_ = std::make_unique<QTimer>();
};

// Setpoint Setup clicked while a tick waits for its output read: it opens
// once that reply is in; the ticks after it read every value.
TEST_F(GiveWay, BoardStatusTickGivesWayToAMenuWindow)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    form1().setLinestat("ON LINE");
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    board->setReplyDelay(kLate);

    const Opening o = openDuringPoll([](const QByteArray& f) { return commandOf(f) == 42; }, "mnutemp", setpoint());
    expectOpenedWithinOneExchange(o);
    EXPECT_EQ(d.control<QPushButton>("iodone")->text(), "&Exit");

    // The tick that follows takes up the reads where the cut one stopped;
    // every value is read again.
    const std::size_t after = arrivals.size();
    EXPECT_TRUE(pumpUntil(300, [&] {
        return commandsSince(after).contains({7, 57, 42, 52, 27, 30, 65}) && !d.live().ticking();
    })) << commandsSince(after).size();
    EXPECT_FALSE(d.control<QLineEdit>("aitb1")->text().isEmpty());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// A command started while every tick waits for its first reply: each runs
// once that reply is in, and the ticks still read every value in turn.
TEST_F(GiveWay, EveryTickBrokenIntoStillReadsEveryValue)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    board->setReplyDelay(0.5);

    struct Started {
        double at;
        double ran = -1;
    };
    std::vector<Started> started;
    bool firstOfTick = true;
    QTimer ends;
    ends.setInterval(0);
    QObject::connect(&ends, &QTimer::timeout, [&] {
        if (!d.live().ticking())
            firstOfTick = true;
    });
    ends.start();
    const std::size_t from = arrivals.size();
    onFrame = [&, inner = onFrame](const QByteArray& f) {
        inner(f);
        if (!d.live().ticking() || !firstOfTick)
            return;
        firstOfTick = false;
        QTimer::singleShot(0, [&] {
            started.push_back({programSeconds()});
            const std::size_t k = started.size() - 1;
            command::run([&started, k] { started[k].ran = programSeconds(); });
        });
    };
    EXPECT_TRUE(pumpUntil(600, [&] {
        return commandsSince(from).contains({7, 57, 42, 52, 27, 30, 65}) && !started.empty() &&
               started.back().ran > 0;
    })) << commandsSince(from).size();
    onFrame = [this](const QByteArray& f) { arrivals.push_back({programSeconds(), commandOf(f), polling(), addressOf(f)}); };
    ends.stop();
    // Each ran once the reply on the line was in, or once the step the tick
    // before gave way in was made (one frame more) before it.
    ASSERT_GE(started.size(), 3u);
    int atOnce = 0;
    for (const Started& s : started) {
        ASSERT_GT(s.ran, 0);
        const int frames = framesBetween(s.at, s.ran);
        EXPECT_LE(frames, 1) << "ran " << s.ran - s.at << " s after it was started";
        atOnce += frames == 0;
    }
    EXPECT_GT(atOnce, static_cast<int>(started.size()) / 2);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// The zone-box page of Board Status (a variable-air-volume box): Setpoint
// Setup clicked while its tick waits for the box's temperatures.
TEST_F(GiveWay, ZoneBoxTickGivesWayToAMenuWindow)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2301;
    box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    openZoneBox(2);
    ASSERT_FALSE(HasFatalFailure());

    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.zoneBox().text("vavaistat0") == "72.5" && !d.live().ticking(); }));
    board->setReplyDelay(kLate);

    const Opening o = openDuringPoll([](const QByteArray& fr) { return commandOf(fr) == 110; }, "mnutemp", setpoint());
    expectOpenedWithinOneExchange(o);

    const std::size_t after = arrivals.size();
    EXPECT_TRUE(pumpUntil(300, [&] {
        return commandsSince(after).contains({108, 110, 112, 123, 124, 131, 135, 130}) && !d.live().ticking();
    })) << commandsSince(after).size();
    EXPECT_EQ(d.zoneBox().text("vavaistat0"), "72.5");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// The periodic refresh reading Setpoint Setup, then the Holiday Schedule:
// Timed Overrides clicked while the setpoint read waits opens once that
// reply is in, and the next pass starts at the holiday window.
TEST_F(GiveWay, RefreshPassGivesWayToAMenuWindowAndResumesWhereItStopped)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    // The board answers the opened window's read (63) too: whenever the
    // window is closed, no exchange has timed out.
    boardsim::addOverrideCommands(*board);
    form1().setLinestat("ON LINE");
    setpoint().show();
    holiday().show();
    ASSERT_TRUE(setpoint().isVisible() && holiday().isVisible());
    board->setReplyDelay(kLate);
    form1().Timer1()->start();

    const Opening o = openDuringPoll([](const QByteArray& f) { return commandOf(f) == 27 && form1().refreshRunning(); },
                                     "mnuleadlag", leadlag());
    expectOpenedWithinOneExchange(o);
    EXPECT_EQ(setpoint().exitButton()->text(), "&Exit");
    EXPECT_EQ(holiday().exitButton()->text(), "&Exit");

    // The first read after the press is the holiday window's, then the
    // setpoint window's again.
    std::vector<int> next;
    for (const Arrival& a : arrivals)
        if (a.at > o.pressed && (a.cmd == 25 || a.cmd == 27))
            next.push_back(a.cmd);
    ASSERT_TRUE(pumpUntil(300, [&] {
        next.clear();
        for (const Arrival& a : arrivals)
            if (a.at > o.pressed && (a.cmd == 25 || a.cmd == 27))
                next.push_back(a.cmd);
        return next.size() >= 2;
    }));
    EXPECT_EQ(next[0], 25);
    EXPECT_EQ(next[1], 27);
    form1().Timer1()->stop();
    ASSERT_TRUE(pumpUntil(60, [] { return !form1().refreshRunning(); }));
    EXPECT_TRUE(setpoint().isVisible() && holiday().isVisible());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
}

// Holiday Schedule opened over Board Status, Edit, a change and Send while
// no tick runs: the send runs at once, and no tick starts inside it, not in
// its closing pause either; the window is back at "Edit" a pause after
// "Data Transfer Successful!!".
TEST_F(GiveWay, NoTickStartsInsideARunningSend)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    board->setReplyDelay(0.3);

    bool done = false;
    bool sentAtOnce = false;
    int tickFramesInSend = 0;
    double editAt = -1;
    QString panel;
    Holiday& h = holiday();
    onFrame = [&, inner = onFrame](const QByteArray& f) {
        inner(f);
        if (h.isLoaded() && h.sending() && d.live().ticking())
            ++tickFramesInSend;
    };
    QTimer user;
    user.setInterval(1);
    int step = 0;
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!h.isModalRunning() || d.live().ticking() || form6().busy() || insideWait())
            return;
        if (step == 0) {
            // Board Status ticks on under the window.
            step = 1;
            return;
        }
        user.stop();
        h.saveall()->click(); // Edit
        h.hsText(3)->setText("07");
        h.hsText(4)->setText("04");
        h.saveall()->click(); // Send, at once
        sentAtOnce = !h.sending();
        panel = form1().panel(2);
        editAt = programSeconds();
        EXPECT_EQ(h.saveall()->text(), "Edit");
        h.exitButton()->click();
        done = true;
    });
    user.start();
    menuItem("mnuholsch")->trigger();
    ASSERT_TRUE(pumpUntil(120, [&] { return done; }));
    EXPECT_TRUE(sentAtOnce);
    EXPECT_EQ(panel, "Data Transfer Successful!!");
    EXPECT_EQ(framesWithCommand(*board, 24).size(), 1);
    EXPECT_EQ(tickFramesInSend, 0);
    // Back at "Edit" the send's pause after the write's reply.
    double written = -1;
    for (const Arrival& a : arrivals)
        if (a.cmd == 24)
            written = firstReplyAfter(a.at);
    ASSERT_GT(written, 0);
    EXPECT_LT(editAt - written, 1.5);
    EXPECT_FALSE(h.isLoaded());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// A user who starts a command every 2.5 s while one read of each pass is
// answered 2.5 s late: the pass gives way in its next exchange every time,
// and still every value is read within a few passes.

// Board Status in Slow Mode (one item a tick), the outputs read late: the
// control sources, the inputs, the analog outputs and the version are read.
TEST_F(GiveWay, SlowModeReadsEveryItemWhileTheUserWorks)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    form1().setLinestat("ON LINE");
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    d.control<QCheckBox>("slowmode")->setChecked(true);
    answerLate(1, 42);
    EXPECT_TRUE(readWhileTheUserWorks({{1, 7}, {1, 42}, {1, 52}, {1, 30}, {1, 65}}, 60));
    closeBoardStatus();
}

// The heater window under the main window's refresh (its read is the
// version, then the heater data), the version answered late: the heater
// data is read.
TEST_F(GiveWay, RefreshReadsTheHeaterWhileTheUserWorks)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    form1().setLinestat("ON LINE");
    Tolvanex& heater = win<Tolvanex>();
    heater.show();
    ASSERT_TRUE(heater.isVisible());
    answerLate(1, 7);
    form1().Timer1()->start();
    EXPECT_TRUE(readWhileTheUserWorks({{1, 7}, {1, 107}}, 60));
    form1().Timer1()->stop();
    ASSERT_TRUE(pumpUntil(60, [] { return !form1().refreshRunning(); }));
    heater.unload();
}

// A graphic screen with the inputs, outputs, analog outputs, setpoints and
// a logic variable of two boards (the cycle reads one board a tick), the
// outputs of both read late: each board's reads are made.
TEST_F(GiveWay, TwoBoardGraphicScreenReadsEachBoardWhileTheUserWorks)
{
    // Both board files say the board's firmware, as the board gives it.
    QStringList records(1695);
    records[1278] = "20";
    records[1601] = "1";
    const auto writeBoardFiles = [&] {
        for (const char* name : {"Plaza/Plaza_001.KVL", "Plaza/Plaza_002.KVL"})
            ASSERT_TRUE(record::writeTextFile(homeFile(name), 128, records, nullptr));
    };
    board->addAddress(2);
    QStringList graphics(2001);
    graphics[0] = "Plant";
    int r = 101;
    for (int b : {1, 2})
        for (const char* tag : {"DIDATA", "AIDATA", "AODATA", "SETPOINTDATA", "LOGICVAR"}) {
            graphics[r] = QString("0,%1,%1%2,%2,1,%3,2000,655,255,%4,0,0000").arg(tag).arg(b).arg(1000 + 300 * (r - 101)).arg(r);
            ++r;
        }
    graphics[100] = QString::number(r);
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    connectAndOpenJob("Plaza_001.KVL");
    ASSERT_FALSE(HasFatalFailure());
    writeBoardFiles();
    form1().setAddressbox("1");
    form1().setLinestat("ON LINE");
    menuItem("mnugraphic")->trigger();
    Graphic& g = graphic();
    ASSERT_TRUE(g.isVisible());
    Dostat& d = dostat();
    const double from = programSeconds();
    ASSERT_TRUE(pumpUntil(120, [&] { return readsSince(from).count({2, 57}) && !d.live().ticking(); }));
    answerLate(1, 42);
    answerLate(2, 42);
    EXPECT_TRUE(readWhileTheUserWorks({{1, 52}, {1, 30}, {1, 65}, {1, 27}, {1, 57},
                                       {2, 52}, {2, 30}, {2, 65}, {2, 27}, {2, 57}}, 90));
    g.selector(33)->click();
    EXPECT_TRUE(pumpUntil(20, [&d] { return !d.isLoaded(); }));
}

// A read the board never answers, while the user starts a command every
// 2.5 s: each pass makes one of its tries, the next pass the next one, and
// once its tries are spent the passes go on with the reads after it.
TEST_F(GiveWay, AReadTheBoardNeverAnswersSpendsItsTriesAndThePassGoesOn)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    form1().setLinestat("ON LINE");
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    board->commands().remove(42);
    double from = programSeconds();
    EXPECT_TRUE(readWhileTheUserWorks({{1, 7}, {1, 57}, {1, 27}, {1, 30}, {1, 65}}, 30));
    EXPECT_LE(longestRun(1, 42, from), 3);
    EXPECT_TRUE(readsSince(from).count({1, 42}));

    // Slow Mode, one item a tick.
    d.control<QCheckBox>("slowmode")->setChecked(true);
    from = programSeconds();
    EXPECT_TRUE(readWhileTheUserWorks({{1, 7}, {1, 30}, {1, 65}}, 30));
    EXPECT_LE(longestRun(1, 42, from), 3);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// The same on the zone-box page: a box that never answers its temperatures.
TEST_F(GiveWay, AZoneBoxReadNeverAnsweredSpendsItsTriesAndThePassGoesOn)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2301;
    openZoneBox(2);
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&] { return readsSince(0).count({4, 130}) && !d.live().ticking(); }));
    board->commands().remove(108);
    const double from = programSeconds();
    EXPECT_TRUE(readWhileTheUserWorks({{4, 110}, {4, 112}, {4, 123}, {4, 124}, {4, 131}, {4, 135}, {4, 130}}, 30));
    EXPECT_LE(longestRun(4, 108, from), 2);
    closeBoardStatus();
}

// A main board, its type not yet known, that leaves its version read
// unanswered for a while after the connection; Board Status open, the user
// working. Detection goes on from where it was: 07, 07, then the CPU
// version's 21 tries at most, then 07 on the next tick; the board is found
// once it answers again.
TEST_F(GiveWay, AMainBoardWhoseVersionWasMissedIsFoundWhileTheUserWorks)
{
    connectAndOpenJob("board1.KVL");
    ASSERT_FALSE(HasFatalFailure());
    // A fresh board file: no type.
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, QStringList(1695), nullptr));
    Form1& f = form1();
    ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board1.KVL")));
    ASSERT_TRUE(f.dbopen());
    f.btype = 0;
    f.setLinestat("ON LINE");
    const boardsim::Handler version = *board->commands().find(7);
    board->commands().remove(7);
    const double from = programSeconds();
    openBoardStatus();
    userWorks(200, [] { return false; });
    EXPECT_EQ(f.btype, 0);
    EXPECT_LE(longestRun(1, 131, from), 21);
    // A run of the CPU version's tries is followed by the version read.
    int sevensAfter131 = 0;
    for (std::size_t i = 1; i < arrivals.size(); ++i)
        sevensAfter131 += arrivals[i].at > from && arrivals[i - 1].cmd == 131 && arrivals[i].cmd == 7;
    EXPECT_GE(sevensAfter131, 1);

    // Found within a round of detection (two version reads and the CPU
    // version's 21, 4 s each) and a tick, as when nobody works.
    board->commands().add(7, version);
    const double answered = programSeconds();
    EXPECT_TRUE(userWorks(2 * 4 + 21 * 4 + 10, [&f] { return f.btype == 1; })) << programSeconds() - answered;
    closeBoardStatus();
}

// Graphic screens of several boards. Each board's file says its type and
// firmware; `elements` are (tag, board, point) of screen 0, records 101 on;
// the files of `zoneBoxes` say a VAV box of that firmware, the others a
// main board of firmware 20.
class GiveWayScreen : public GiveWay {
protected:
    void openScreen(const std::vector<std::tuple<const char*, int, int>>& elements,
                    const std::set<int>& zoneBoxes = {4}, const char* zoneFirmware = "20")
    {
        std::set<int> boards;
        QStringList graphics(2001);
        graphics[0] = "Plant";
        int r = 101;
        for (const auto& [tag, b, point] : elements) {
            graphics[r] = QString("0,%1,%1%2,%2,%3,%4,2000,655,255,%5,0,0000")
                              .arg(tag)
                              .arg(b)
                              .arg(point)
                              .arg(1000 + 300 * (r - 101))
                              .arg(r);
            boards.insert(b);
            ++r;
        }
        graphics[100] = QString::number(r);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
        for (int b : boards)
            if (b != 1)
                board->addAddress(b);
        connectAndOpenJob("Plaza_001.KVL");
        ASSERT_FALSE(HasFatalFailure());
        for (int b : boards) {
            QStringList records(1695);
            records[1278] = zoneBoxes.count(b) ? zoneFirmware : "20";
            records[1601] = zoneBoxes.count(b) ? "2" : "1";
            ASSERT_TRUE(record::writeTextFile(homeFile(QString("Plaza/Plaza_%1.KVL").arg(b, 3, 10, QChar('0'))), 128,
                                              records, nullptr));
        }
        form1().setAddressbox("1");
        form1().setLinestat("ON LINE");
        menuItem("mnugraphic")->trigger();
        ASSERT_TRUE(graphic().isVisible());
    }
    void closeScreen()
    {
        graphic().selector(33)->click();
        EXPECT_TRUE(pumpUntil(20, [] { return !dostat().isLoaded(); }));
    }
    // Every board of the screen read once, nobody pressing anything.
    void readOnce(const std::set<int>& boards)
    {
        const double from = programSeconds();
        ASSERT_TRUE(pumpUntil(120, [&] {
            for (int b : boards)
                if (!readsSince(from).count({b, 30}) && !readsSince(from).count({b, 124}))
                    return false;
            return !dostat().live().ticking();
        })) << [&] {
            QStringList seen;
            for (const auto& [a, c] : readsSince(from))
                seen << QString::number(a) + ":" + QString::number(c);
            return seen.join(' ').toStdString();
        }();
    }
};

// Board 1's input and board 2's hold other values; the outputs of both are
// read late and the user works: board 1's box never shows board 2's value,
// nor board 2's box board 1's.
TEST_F(GiveWayScreen, ABoardsBoxShowsOnlyThatBoardsValue)
{
    const boardsim::Handler inputs = *board->commands().find(30);
    int count1 = 100;
    board->commands().add(30, [inputs, &count1](boardsim::Board& b, const boardsim::Request& r) {
        boardsim::setInputCount(b, 1, r.address == 2 ? 500 : count1);
        return inputs(b, r);
    });
    openScreen({{"AIDATA", 1, 1}, {"DIDATA", 1, 1}, {"AIDATA", 2, 1}, {"DIDATA", 2, 1}});
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphic();
    readOnce({1, 2});
    ASSERT_FALSE(HasFatalFailure());
    const QString one = g.box(101)->text(), two = g.box(103)->text();
    ASSERT_FALSE(one.isEmpty());
    ASSERT_NE(one, two);

    answerLate(1, 42);
    answerLate(2, 42);
    int wrong = 0, samples = 0;
    userWorks(90, [&] {
        ++samples;
        wrong += g.box(101)->text() == two || g.box(103)->text() == one;
        return false;
    });
    EXPECT_EQ(wrong, 0) << "of " << samples;
    EXPECT_EQ(g.box(101)->text(), one);
    EXPECT_EQ(g.box(103)->text(), two);

    // The same in Slow Mode (one item of a board a tick), board 1's input
    // changed: its box takes the new value, and never board 2's.
    dostat().control<QCheckBox>("slowmode")->setChecked(true);
    count1 = 200;
    wrong = samples = 0;
    QString shown;
    userWorks(120, [&] {
        ++samples;
        wrong += g.box(101)->text() == two || g.box(103)->text() == one;
        shown = g.box(101)->text();
        return false;
    });
    EXPECT_EQ(wrong, 0) << "of " << samples;
    EXPECT_NE(shown, one);
    EXPECT_NE(shown, two);
    EXPECT_EQ(g.box(103)->text(), two);
    dostat().control<QCheckBox>("slowmode")->setChecked(false);
    closeScreen();
}

// Two VAV boxes of the same firmware on one screen, nobody pressing
// anything: box 3 answers its temperatures; box 4 holds others but never
// answers them nor its modes (its other reads are answered). Box 4's
// elements keep their text through its passes: never box 3's temperature,
// never a blank. Once box 4 answers, they show its own values.
TEST_F(GiveWayScreen, ABoxWhoseReadIsNeverAnsweredKeepsItsElementsText)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2106;
    box.reads[124] = {7, 0, 0, 0};
    const boardsim::Handler temperatures = *board->commands().find(108);
    board->commands().add(108, [temperatures, &box](boardsim::Board& b, const boardsim::Request& r) {
        box.reads[108] = r.address == 3 ? std::array<int, 4>{0, 200, 0, 150} : std::array<int, 4>{0, 100, 0, 90};
        return temperatures(b, r);
    });
    neverAnswer(4, 108);
    neverAnswer(4, 124);
    openScreen({{"VAVDATA", 3, 1}, {"VAVDATA", 4, 1}, {"VAVAODODIDATA", 4, 9}}, {3, 4}, "2106");
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphic();
    // Box 4's first two passes (the scan polls it twice at its end), box 3
    // read after them.
    int wrong = 0, samples = 0;
    const auto sample = [&] {
        ++samples;
        wrong += g.box(102)->text() != "NA" || g.box(103)->text() != "NA";
    };
    EXPECT_TRUE(pumpUntil(600, [&] {
        sample();
        return made(4, 123) >= 2 && made(3, 108) >= 3 && !dostat().live().ticking();
    }));
    EXPECT_EQ(wrong, 0) << "of " << samples << ": " << g.box(102)->text().toStdString() << " "
                        << g.box(103)->text().toStdString();
    EXPECT_EQ(g.box(101)->text(), "20.0");
    EXPECT_EQ(g.box(102)->text(), "NA");
    EXPECT_EQ(g.box(103)->text(), "NA");

    // Box 4 answers: its own values.
    board->clearRules();
    EXPECT_TRUE(pumpUntil(300, [&] { return g.box(102)->text() == "10.0" && g.box(103)->text() == "7"; }))
        << g.box(102)->text().toStdString() << " " << g.box(103)->text().toStdString();
    EXPECT_EQ(g.box(101)->text(), "20.0");
    closeScreen();
}

// The same on main boards: board 2 answers its input set-up but never its
// inputs; its input element keeps its text, never board 1's input.
TEST_F(GiveWayScreen, AMainBoardWhoseInputsAreNeverAnsweredKeepsItsElementsText)
{
    const boardsim::Handler inputs = *board->commands().find(30);
    board->commands().add(30, [inputs](boardsim::Board& b, const boardsim::Request& r) {
        boardsim::setInputCount(b, 1, r.address == 2 ? 500 : 100);
        return inputs(b, r);
    });
    neverAnswer(2, 30);
    openScreen({{"AIDATA", 1, 1}, {"AIDATA", 2, 1}});
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphic();
    int wrong = 0, samples = 0;
    EXPECT_TRUE(pumpUntil(300, [&] {
        ++samples;
        wrong += g.box(102)->text() != "NA";
        return made(2, 71) >= 2 && made(1, 30) >= 3 && !dostat().live().ticking();
    }));
    EXPECT_EQ(wrong, 0) << "of " << samples << ": " << g.box(102)->text().toStdString();
    const QString one = g.box(101)->text();
    EXPECT_NE(one, "NA");
    EXPECT_EQ(g.box(102)->text(), "NA");

    board->clearRules();
    EXPECT_TRUE(pumpUntil(120, [&] { return g.box(102)->text() != "NA"; }));
    EXPECT_NE(g.box(102)->text(), one);
    closeScreen();
}

// Two main boards and a zone box on one screen, one read of each main board
// answered late, the user working: each board's rounds (from one end of its
// pass to the next) go on, and every read of the board is made in every one
// of them; none is left out for good. How old a value gets meanwhile is
// measured in bench/giveway.cpp.
TEST_F(GiveWayScreen, ThreeBoardsHaveEveryReadMadeInEachRoundWhileTheUserWorks)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2301;
    openScreen({{"DIDATA", 1, 1}, {"AIDATA", 1, 1}, {"AODATA", 1, 1}, {"SETPOINTDATA", 1, 1}, {"LOGICVAR", 1, 24},
                {"DIDATA", 2, 1}, {"AIDATA", 2, 1}, {"AODATA", 2, 1}, {"SETPOINTDATA", 2, 1}, {"LOGICVAR", 2, 24},
                {"VAVDATA", 4, 1}, {"VAVAODODIDATA", 4, 1}});
    ASSERT_FALSE(HasFatalFailure());
    readOnce({1, 2, 4});
    ASSERT_FALSE(HasFatalFailure());
    answerLate(1, 42);
    answerLate(2, 42);
    const double from = programSeconds();
    struct Reads {
        int address;
        std::set<int> commands;
        int last;
    };
    // A main board's pass ends with its setpoints; the logic variables of
    // the screen are read in every main board's pass.
    const Reads boards[] = {{1, {42, 52, 30, 65, 27, 57}, 27},
                            {2, {42, 52, 30, 65, 27, 57}, 27},
                            {4, {108, 110, 112, 135, 124, 123}, 123}};
    constexpr int kRounds = 3;
    const auto rounds = [&] {
        std::string text;
        for (const Reads& b : boards)
            text += std::to_string(b.address) + ": " +
                    std::to_string(roundsOf(b.address, b.commands, b.last, from).whole) + " rounds; ";
        return text;
    };
    EXPECT_TRUE(userWorks(900, [&] {
        return std::all_of(std::begin(boards), std::end(boards), [&](const Reads& b) {
            return roundsOf(b.address, b.commands, b.last, from).whole >= kRounds;
        });
    })) << rounds();
    QStringList all;
    for (const Arrival& a : arrivals)
        if (a.at > from)
            all << QString::number(a.at - from, 'f', 1) + ":" + QString::number(a.address) + ":" + QString::number(a.cmd);
    for (const Reads& b : boards)
        EXPECT_TRUE(roundsOf(b.address, b.commands, b.last, from).missing.isEmpty())
            << roundsOf(b.address, b.commands, b.last, from).missing.join(' ').toStdString()
            << "\nframes (s:address:command): " << all.join(' ').toStdString();
    closeScreen();
}

// Board Status on a heat-pump box that falls silent while the main board
// answers: Setpoint Setup, clicked again and again while the box's reads
// wait, opens each time within three reply waits and two seconds.
TEST_F(GiveWay, ASilentHeatPumpBoxHoldsNoWindowForLong)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2201;
    openZoneBox(3);
    ASSERT_FALSE(HasFatalFailure());
    Form1& f = form1();

    Dostat& d = openBoardStatus();
    const double from = programSeconds();
    ASSERT_TRUE(pumpUntil(120, [&] { return readsSince(from).count({4, 141}) && !d.live().ticking(); }));
    EXPECT_EQ(f.btype, 3);
    board->dropAddress(4);

    const double replyWait = 4;
    for (int click = 0; click < 5; ++click) {
        const Opening o = openDuringPoll(
            [](const QByteArray& fr) { return addressOf(fr) == 4 && (commandOf(fr) == 131 || commandOf(fr) == 141); },
            "mnutemp", setpoint());
        ASSERT_GT(o.opened, 0);
        EXPECT_LE(o.opened - o.pressed, 3 * replyWait + 2) << "click " << click;
    }
    closeBoardStatus();
}

} // namespace
