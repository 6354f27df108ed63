// End to end over a slow serial line: Board Status polls the simulated board,
// and the user opens a set-up window from the menu while a tick waits for a
// reply. The window comes up once the tick has unwound, Board Status goes on
// ticking under it, what the user presses in it goes out while it is open,
// and Board Status ticks on after it closes.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/transports.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "setup/points/iosetup.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/leadlag.h"
#include "status/dostat.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <map>

using namespace tvx;
using namespace tvx::test;

namespace {

// A whole frame: header, data, checksum and the end byte.
QByteArray wire(int cmd, const QByteArray& data)
{
    QByteArray f = bytesOf({0x05, 0x01, cmd, static_cast<int>(data.size())}) + data;
    int sum = 3;
    for (char c : f)
        sum += static_cast<std::uint8_t>(c);
    return f + bytesOf({sum % 256, 0x03});
}

class TickWindows : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A 2 s reply wait lasts 100 ms: time enough on a loaded machine.
        setTimeScale(0.05);
        board = std::make_unique<boardsim::Board>(1, 20);
        boardsim::addBlockCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        boardsim::addOverrideCommands(*board);
        boardsim::addHolidayCommands(*board);
        carrier = std::make_unique<boardsim::DirectCarrier>(*board);

        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));

        Form1& f = form1();
        f.load();
        Form6& f6 = form6();
        f6.plugCarrier(LinkKind::Serial, carrier.get());
        f6.comm.internetflg = false;
        timedate().address = 1;
        f.version_chk();
        ASSERT_FALSE(f6.failed());
        openjob().jobpath = homeFile("Plaza");
        ASSERT_TRUE(showJobBoards(homeFile("Plaza"), 1));
        ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board1.KVL")));
        ASSERT_TRUE(f.dbopen());
        f.online = 1;
        f.udstop = true;
        f.jobstat = 1;
        f.sysmode = 1;
        Dialogs::clear();

        // From here on the board is behind a 1200-baud line: it answers a
        // tenth of a second late, its replies take their wire time and come
        // in pieces of 8 bytes; a status tick spends most of its time
        // waiting for replies.
        board->setBaud(1200);
        board->setReplyDelay(0.1);
        carrier->line().setPieces(8, 0.06);
        board->logSink = [this](const QString& line) { seen(line); };
        f.Timer1()->start();
    }
    void TearDown() override
    {
        board->logSink = nullptr;
        form1().Timer1()->stop();
        form6().plugCarrier(LinkKind::Serial, nullptr);
        WindowTest::TearDown();
        carrier.reset();
        board.reset();
    }

    // Board Status from the menu, its first tick done.
    void openBoardStatus()
    {
        form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        Dostat& d = dostat();
        ASSERT_TRUE(d.isVisible());
        ASSERT_TRUE(waitFor(300, [&d] {
            return d.control<QLabel>("boardtype")->text() == "PLM-100" && !d.live().ticking();
        }));
    }

    // Status reads (command 42) the board has had: one a tick.
    int statusReads() const { return static_cast<int>(framesWithCommand(*board, 42).size()); }

    // Runs fn once, as the user, while the next tick waits for the reply to
    // its status read.
    void duringNextTick(std::function<void()> fn) { inTick_ = std::move(fn); }

    // Opens the window from the menu while a tick waits for its status
    // reply; user() runs in it once it is up with nothing running below it
    // (no tick, no exchange, no refresh), and the window is closed
    // afterwards if user() left it open. False when it never came up so.
    bool openDuringTick(const char* item, const QString& window, const std::function<void()>& user)
    {
        watched_ = window;
        bool triggered = false;
        bool returned = false; // the menu's trigger has returned
        duringNextTick([&] {
            triggered = true;
            form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item))->trigger();
            returned = true;
        });
        bool nested = false;
        bool ran = false;
        QElapsedTimer up;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Window* w = WindowRegistry::instance().find(window);
            if (!w || !w->isModalRunning())
                return;
            if (!up.isValid()) {
                up.start();
                nested = !returned;
            }
            // A window that came up inside the tick never sees it end: it is
            // closed after a while all the same, so that the test ends.
            const bool below = dostat().live().ticking() || form6().busy() || form1().refreshRunning();
            if (below && up.elapsed() < 5000)
                return;
            watch.stop();
            if (!below) {
                ran = true;
                user();
            }
            if (w->isLoaded() && w->isModalRunning() && !w->unload())
                w->hide();
        });
        watch.start();
        EXPECT_TRUE(waitFor(300, [&] { return triggered; }));
        EXPECT_TRUE(settle(1200));
        watch.stop();
        EXPECT_FALSE(nested) << "the window came up inside the tick's reply wait";
        return ran;
    }

    // The frames the board received with that command, and for each whether
    // the watched window was open and whether a tick was running then.
    struct Arrival {
        QByteArray frame;
        bool windowOpen = false;
        bool ticking = false;
    };
    QList<Arrival> arrivals(int cmd) const
    {
        QList<Arrival> out;
        for (const Arrival& a : arrivals_)
            if (a.frame.size() > 3 && static_cast<std::uint8_t>(a.frame[2]) == cmd)
                out << a;
        return out;
    }

    // Board Status ticks on: two more ticks, each ending with its Exit
    // button back at "&Exit".
    void expectTicksGoOn()
    {
        Dostat& d = dostat();
        const int before = statusReads();
        EXPECT_TRUE(pumpUntil(300, [&] { return statusReads() >= before + 2 && !d.live().ticking(); }));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.control<QPushButton>("iodone")->text(), "&Exit");
        EXPECT_FALSE(form1().combox().startsWith("Waiting")) << form1().combox().toStdString();
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::DirectCarrier> carrier;

private:
    void seen(const QString& line)
    {
        if (!line.startsWith("<- "))
            return;
        const QByteArray frame = QByteArray::fromHex(line.mid(3).toLatin1());
        Window* w = WindowRegistry::instance().find(watched_);
        arrivals_ << Arrival{frame, w && w->isVisible(), dostat().isLoaded() && dostat().live().ticking()};
        if (inTick_ && frame.size() > 3 && frame[2] == char(42)) {
            QTimer::singleShot(0, inTick_);
            inTick_ = nullptr;
        }
    }

    QString watched_;
    QList<Arrival> arrivals_;
    std::function<void()> inTick_;
};

// A data-set window opened from the menu during a tick: Edit, a change, and
// Send pressed while the next tick waits for its reply. Board Status keeps
// the periodic refresh paused while it is loaded, so the window shows what
// the board file holds; here that is what the board holds, as after a
// retrieve.
struct DataSetCase {
    const char* name;
    const char* item;
    const char* window;
    std::function<void(boardsim::Board&)> prepare; // what the board and its board file hold
    std::function<void()> change;                  // after Edit, before Send
    std::map<int, QByteArray> writes;              // the data each write command carries
};

void PrintTo(const DataSetCase& c, std::ostream* os)
{
    *os << c.name;
}

QByteArray bytesAt(int size, std::map<int, int> values)
{
    QByteArray b(size, '\0');
    for (const auto& [i, v] : values)
        b[i] = char(v);
    return b;
}

const DataSetCase kDataSetCases[] = {
    {"TimedOverrides",
     "mnuleadlag",
     "leadlag",
     [](boardsim::Board& b) {
         // The lead-lag cycle, outputs and enable; input 1 held 90 s, input 2
         // 300 s, their binary outputs 2 and 3.
         const QByteArray set = bytesOf({7, 3, 4, 5, 6, 1, 0, 90, 2, 1, 44, 3, 0, 0, 0, 0, 0, 0});
         b.writeMemory(boardsim::kLeadLagMemory, set);
         for (int k = 0; k < 18; ++k)
             form1().dbdata[865 + k] = QString::number(static_cast<std::uint8_t>(set[k]));
     },
     [] { leadlag().box("delay2")->setText("600"); },
     {{64, bytesOf({7, 3, 4, 5, 6, 1, 0, 90, 2, 2, 88, 3, 0, 0, 0, 0, 0, 0})}}},
    {"HolidaySchedule",
     "mnuholsch",
     "holiday",
     [](boardsim::Board& b) {
         b.writeMemory(boardsim::kHolidayMemory, holidayBytes({12, 25}, {1}));
         form1().dbdata[0] = "12";
         form1().dbdata[1] = "25";
         form1().dbdata[30] = "1";
     },
     [] {
         holiday().hsText(3)->setText("07");
         holiday().hsText(4)->setText("04");
     },
     {{24, holidayBytes({12, 25, 7, 4}, {1})}}},
    {"SensorSetup",
     "mnusensesetup",
     "iosetup",
     [](boardsim::Board& b) {
         b.writeMemory(boardsim::kSensorTypeMemory, bytesAt(16, {{0, 3}}));
         b.writeMemory(boardsim::kMinOnOffMemory, bytesAt(17, {{1, 7}}));
         b.writeMemory(boardsim::kAveragingMemory, bytesAt(9, {{8, 4}}));
         form1().dbdata[1110] = "3"; // type of input 1
         form1().dbdata[1208] = "7"; // minimum ON/OFF
         form1().dbdata[1232] = "4"; // averaging
     },
     [] { iosetup().fc()->setChecked(true); },
     {{72, bytesAt(16, {{0, 3}})},
      {78, bytesAt(17, {{1, 7}})},
      {84, bytesAt(9, {{8, 4}})},
      {60, bytesOf({4, 2, 209, 1})}}},
};

class DataSetWindowDuringTick : public TickWindows, public ::testing::WithParamInterface<DataSetCase> {};

} // namespace

TEST_P(DataSetWindowDuringTick, ComesUpAfterTheTickAndSendsWhileOpen)
{
    const DataSetCase& c = GetParam();
    c.prepare(*board);
    openBoardStatus();
    const bool ran = openDuringTick(c.item, c.window, [&] {
        auto& w = *dynamic_cast<DataSetPattern*>(WindowRegistry::instance().find(c.window));
        // Board Status goes on ticking under the window.
        const int before = statusReads();
        ASSERT_TRUE(pumpUntil(300, [&] { return statusReads() >= before + 2; }));

        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        c.change();
        QString panel;
        duringNextTick([&] {
            w.saveall()->click();
            panel = form1().panel(2);
        });
        ASSERT_TRUE(pumpUntil(300, [&] { return !panel.isEmpty() && !w.sending(); }));
        // The press waited for the tick, then went out.
        EXPECT_EQ(panel, Form1::kSendWaits);
        EXPECT_EQ(w.saveall()->text(), "Edit");
        EXPECT_TRUE(w.isVisible());
        w.exitButton()->click();
        EXPECT_FALSE(w.isLoaded());
    });
    ASSERT_TRUE(ran) << "the window came up inside a tick";
    for (const auto& [cmd, data] : c.writes) {
        SCOPED_TRACE(cmd);
        const QList<Arrival> writes = arrivals(cmd);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes[0].frame, wire(cmd, data));
        EXPECT_TRUE(writes[0].windowOpen);
        EXPECT_FALSE(writes[0].ticking);
    }
    expectTicksGoOn();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, DataSetWindowDuringTick, ::testing::ValuesIn(kDataSetCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TickWindows, ClockWindowOpenedDuringATickReadsSendsAndSynchronizes)
{
    board->clock() = {9, 41, 24, 12, 25, 3};
    openBoardStatus();
    const bool ran = openDuringTick("mnuprogtimdat", "timedate", [&] {
        Timedate& t = timedate();
        auto box = [&t](const char* name) { return t.control<QLineEdit>(QString::fromLatin1(name)); };
        auto button = [&t](const char* name) { return t.control<QPushButton>(QString::fromLatin1(name)); };
        const int before = statusReads();
        ASSERT_TRUE(pumpUntil(300, [&] { return statusReads() >= before + 2; }));

        // "Read Controller Data" pressed while a tick waits: the board's clock.
        duringNextTick([&] { button("Command2")->click(); });
        ASSERT_TRUE(pumpUntil(300, [&] { return box("tdText2")->text() == "09"; }));
        EXPECT_EQ(box("tdText3")->text(), "41");
        EXPECT_EQ(box("tdText4")->text(), "12");
        EXPECT_EQ(box("tdText5")->text(), "24");
        EXPECT_EQ(box("tdText6")->text(), "25");
        EXPECT_EQ(box("tdText7")->text(), "03");

        // Edit, a new time, Send while a tick waits.
        button("saveall")->click();
        ASSERT_EQ(button("saveall")->text(), "Send To Controller");
        box("tdText2")->setText("10");
        box("tdText3")->setText("05");
        duringNextTick([&] { button("saveall")->click(); });
        ASSERT_TRUE(
            pumpUntil(300, [&] { return arrivals(6).size() == 1 && button("saveall")->text() == "Edit"; }));
        EXPECT_EQ(board->clock().hour, 10);
        EXPECT_EQ(board->clock().minute, 5);

        // "Synchronize All Clocks" while a tick waits: the clock of the
        // job's one board is set again.
        duringNextTick([&] { button("syncclk")->click(); });
        ASSERT_TRUE(
            pumpUntil(300, [&] { return arrivals(6).size() == 2 && button("syncclk")->isEnabled(); }));
        EXPECT_TRUE(t.isVisible());
        button("tddone")->click();
        EXPECT_FALSE(t.isLoaded());
    });
    ASSERT_TRUE(ran) << "the window came up inside a tick";
    for (const Arrival& a : arrivals(6)) {
        EXPECT_EQ(a.frame, wire(6, bytesOf({1, 0, 0, 5, 1, 2, 2, 4, 2, 5, 3})));
        EXPECT_TRUE(a.windowOpen);
        EXPECT_FALSE(a.ticking);
    }
    expectTicksGoOn();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
}
