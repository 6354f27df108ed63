// End to end: Board Status polls a slow board over a loopback TCP port (late
// replies that come in pieces, so the line is in use most of the time), and
// the user opens a window, presses its button or steps the board file while
// a tick waits for a reply. What the user started runs once the tick has
// ended, in full: the window's own exchanges reach the board, and the board
// file changes between two ticks.

#include "app/form1.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_comm.h"
#include "boardsim/commands_manual.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/globalcomm.h"
#include "link/form6.h"
#include "setup/points/manual.h"
#include "shell/menus.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"
#include "transfer/dwnload.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>

using namespace tvx;
using namespace tvx::test;
using transfer::Box;

namespace {

// A frame's command byte and address.
int commandOf(const QByteArray& frame)
{
    return frame.size() > 2 ? static_cast<std::uint8_t>(frame[2]) : -1;
}
int addressOf(const QByteArray& frame)
{
    return frame.size() > 1 ? static_cast<std::uint8_t>(frame[1]) : -1;
}

// What the user does in a window that comes up modal.
struct InWindow {
    std::function<void()> prepare; // once the window is up
    std::function<void()> press;   // the button that talks to the board
    std::function<bool()> done;    // what the press was for has happened
};

class TickCommands : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        boardsim::addManualCommands(*board);
        boardsim::addCommCommands(*board);
        boardsim::addHolidayCommands(*board);
        // Every reply comes late and in pieces.
        server->setPieces(8, 0.05);
    }
    void TearDown() override
    {
        board->logSink = nullptr;
        if (driver)
            driver->stop();
        LiveRoad::TearDown();
    }

    // Plaza's board1.KVL open and Board Status polling it, its first tick
    // over; from here on the board is slow.
    void openBoardStatus()
    {
        connectAndOpenJob("board1.KVL");
        if (HasFatalFailure())
            return;
        board->setReplyDelay(0.3);
        form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        Dostat& d = dostat();
        ASSERT_TRUE(d.isVisible());
        ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    }

    // Runs act, as the user, while a tick of Board Status waits for the
    // reply to a frame with that command (to board 1). From here on the
    // commands of the frames the board gets during a tick are noted.
    void duringTick(int cmd, std::function<void()> act)
    {
        const QString frame =
            QStringLiteral("<- 05 01 ") + QString::number(cmd, 16).rightJustified(2, '0').toUpper();
        board->logSink = [this, frame, act, fired = false](const QString& line) mutable {
            const bool ticking = dostat().isLoaded() && dostat().live().ticking();
            if (ticking && line.startsWith("<- "))
                sentInTicks.insert(line.mid(9, 2).toInt(nullptr, 16));
            if (fired || !ticking || !line.startsWith(frame))
                return;
            fired = true;
            QTimer::singleShot(0, [this, act] {
                actedInTick = dostat().live().ticking() && form6().busy();
                act();
            });
        };
    }

    // Works in the window once it comes up modal: prepare, then the press as
    // soon as a tick of Board Status waits for a reply, then the close once
    // done() holds and the line is free. Whatever happens, the window is
    // closed after a minute of program time.
    void workIn(Window& w, InWindow steps)
    {
        driver = std::make_unique<QTimer>();
        driver->setInterval(1);
        QObject::connect(&w, &Window::windowLoaded, driver.get(), [this] {
            if (!loaded) {
                loaded = true;
                openedInsideAWait = insideWait();
            }
        });
        QObject::connect(driver.get(), &QTimer::timeout, [this, &w, steps] {
            if (inDriver || !w.isModalRunning())
                return;
            inDriver = true;
            if (deadline < 0) {
                deadline = programSeconds() + 60;
                if (steps.prepare)
                    steps.prepare();
            } else if (!pressed) {
                if ((dostat().live().ticking() && form6().busy()) || programSeconds() > deadline) {
                    pressed = true;
                    pressedInTick = dostat().live().ticking();
                    steps.press();
                }
            } else if ((steps.done() && !form6().busy() && !insideWait()) || programSeconds() > deadline) {
                driver->stop();
                if (!w.unload())
                    w.hide();
                closed = true;
            }
            inDriver = false;
        });
        driver->start();
    }

    // Opens a window with open() during a tick and works in it; true once
    // it has been closed again.
    bool openDuringTickAndWork(int cmd, const std::function<void()>& open, Window& w, InWindow steps)
    {
        workIn(w, std::move(steps));
        duringTick(cmd, open);
        return pumpUntil(120, [this] { return closed; });
    }

    // The window was opened once the tick had ended, and the press made
    // during a later tick ran once that had ended (its frames, of command
    // `write`, went out between ticks); nothing was refused.
    void expectRunAfterTheTicks(int write)
    {
        EXPECT_TRUE(actedInTick);
        EXPECT_FALSE(openedInsideAWait);
        EXPECT_TRUE(pressedInTick);
        EXPECT_FALSE(sentInTicks.contains(write));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    }

    // Exit until Board Status has gone.
    void closeBoardStatus()
    {
        Dostat& d = dostat();
        for (int press = 0; press < 4 && d.isLoaded(); ++press) {
            d.control<QPushButton>("iodone")->click();
            pumpUntil(60, [&d] { return !d.live().ticking(); });
        }
        EXPECT_FALSE(d.isLoaded());
    }

    std::unique_ptr<QTimer> driver;
    bool inDriver = false;
    bool loaded = false;
    double deadline = -1;
    bool actedInTick = false;
    bool openedInsideAWait = true;
    bool pressed = false;
    bool pressedInTick = false;
    bool closed = false;
    QSet<int> sentInTicks;
};

// Alt+M during a tick, and output 1's ON pressed during a later tick: the
// window reads the manual set once the tick has ended, and the press sends
// it with output 1 ON.
TEST_F(TickCommands, ManualOnOffFromAltMDrivesTheOutput)
{
    board->writeMemory(boardsim::kManualMemory, bytesOf({1, 3, 3, 3, 3, 3, 3, 3, 3}));
    openBoardStatus();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(openDuringTickAndWork(42,
                                      [] {
                                          QKeyEvent alt(QEvent::KeyPress, Qt::Key_M, Qt::AltModifier);
                                          menus::hotKey(&alt);
                                      },
                                      manual(),
                                      {{},
                                       [] { manual().control<QPushButton>("oneon")->click(); },
                                       [this] { return !framesWithCommand(*board, 47).isEmpty(); }}));
    expectRunAfterTheTicks(47);
    EXPECT_FALSE(framesWithCommand(*board, 48).isEmpty()); // the set, read at the opening
    EXPECT_EQ(framesWithCommand(*board, 47).size(), 1);
    EXPECT_EQ(board->readMemory(boardsim::kManualMemory, 9), bytesOf({1, 1, 3, 3, 3, 3, 3, 3, 3}));
    EXPECT_FALSE(manual().isLoaded());
    closeBoardStatus();
}

// Program > Global I/0 Setup during a tick; Edit, a new board count and the
// global enable, then Send during a later tick: the write goes out.
TEST_F(TickCommands, GlobalSetupOpenedInATickSendsItsWrite)
{
    openBoardStatus();
    ASSERT_FALSE(HasFatalFailure());
    Globalcomm& g = globalcomm();
    ASSERT_TRUE(openDuringTickAndWork(
        42, [] { form1().mainWindow()->findChild<QAction*>("mnuglobal")->trigger(); }, g,
        {[&g] {
             g.saveall()->click(); // Edit
             g.genb()->click();
             g.bcount()->setText("5");
         },
         [&g] { g.saveall()->click(); }, [this] { return !framesWithCommand(*board, 80).isEmpty(); }}));
    expectRunAfterTheTicks(80);
    const QList<QByteArray> writes = framesWithCommand(*board, 80);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].mid(4, 3), bytesOf({1, 0, 5}));
    EXPECT_EQ(board->readMemory(boardsim::kGlobalCommMemory, 3), bytesOf({1, 0, 5}));
    closeBoardStatus();
}

// Communications > Send File Data To Controller during a tick, Start during
// a later tick: the ticked data sets go out and are reported sent.
TEST_F(TickCommands, SendFileDataOpenedInATickSendsTheDataSets)
{
    openBoardStatus();
    ASSERT_FALSE(HasFatalFailure());
    Dwnload& d = dwnload();
    QString title;
    ASSERT_TRUE(openDuringTickAndWork(
        42, [] { form1().mainWindow()->findChild<QAction*>("mnudl")->trigger(); }, d,
        {[&] {
             title = d.form()->windowTitle();
             d.dlall()->click(); // every box clear
             d.box(Box::Holiday)->setChecked(true);
             d.box(Box::Sensor)->setChecked(true);
         },
         [&d] { d.dlapply()->click(); }, [&d] { return !d.running() && !d.logtext().isEmpty(); }}));
    expectRunAfterTheTicks(24);
    EXPECT_EQ(title, "Send File Data To Controller");
    EXPECT_EQ(d.logtext(), "Send Data Holiday Schedules ...\r\nSend Data Sensor Setup ...\r\nboard1.KVL "
                           "Complete\r\nData Sent 100% Successful !\r\n\r\n");
    EXPECT_EQ(framesWithCommand(*board, 24).size(), 1);
    EXPECT_FALSE(framesWithCommand(*board, 72).isEmpty());
    closeBoardStatus();
}

// Next Board File pressed while a tick waits for board 1's inputs: the tick
// ends on board 1, then the board file changes; Board Status never shows
// board 1's inputs under board2.KVL's name, and then shows board 2's.
TEST_F(TickCommands, NextBoardFileInATickSwitchesBetweenTicks)
{
    // Board 2 is of board 1's type and firmware: its file says so.
    QStringList records(1695);
    records[1278] = "20";
    records[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
    // Boards 1 and 2 answer alike but for their inputs.
    board->addAddress(2);
    const boardsim::Handler inputs = *board->commands().find(30);
    board->commands().add(30, [inputs](boardsim::Board& b, const boardsim::Request& r) {
        boardsim::setInputCount(b, 1, r.address == 1 ? 725 : 318);
        return inputs(b, r);
    });
    openBoardStatus();
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = dostat();
    auto shownInput = [&d] { return d.control<QLineEdit>("aitb1")->text(); };
    const QString board1Input = shownInput();
    ASSERT_FALSE(board1Input.isEmpty());

    // What Board Status shows, looked at on every pass of the event loop,
    // until it shows board 2's input under board2.KVL's name.
    QString mixed; // the first time it showed both
    const auto look = [&] {
        if (!d.isLoaded() || !d.form()->windowTitle().endsWith("board2.KVL"))
            return false;
        if (shownInput() == board1Input && mixed.isEmpty())
            mixed = d.form()->windowTitle() + ": " + shownInput();
        return !shownInput().isEmpty() && shownInput() != board1Input;
    };
    QTimer looking;
    looking.setInterval(0);
    QObject::connect(&looking, &QTimer::timeout, look);
    looking.start();
    board->clearLog();
    duringTick(30, [] { form1().Toolbar1()->findChild<QAction*>("nextfile")->trigger(); });
    ASSERT_TRUE(pumpUntil(120, look));
    looking.stop();
    EXPECT_TRUE(actedInTick);
    EXPECT_EQ(mixed, "");
    EXPECT_EQ(form1().panel(4), "board2.KVL");

    // The tick that was running gave way once the inputs were in: nothing
    // more of it went to board 1.
    const QList<QByteArray> frames = board->requests();
    qsizetype trigger = -1;
    for (qsizetype i = 0; i < frames.size() && trigger < 0; ++i)
        if (commandOf(frames[i]) == 30 && addressOf(frames[i]) == 1)
            trigger = i;
    ASSERT_GE(trigger, 0);
    ASSERT_GT(frames.size(), trigger + 1);
    for (qsizetype i = trigger + 1; i < frames.size(); ++i)
        EXPECT_EQ(addressOf(frames[i]), 2) << "frame " << i - trigger << " after the inputs";
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

} // namespace
