// End to end over a loopback TCP port: what the user presses while Board
// Status waits for a late reply keeps the moment of the press. A press whose
// board file or link has changed by the time the line is free goes nowhere
// and says so; two menu items clicked in one wait give one window; the same
// key pressed again while it waits is one command.

#include "app/form1.h"
#include "boardsim/commands_manual.h"
#include "boardsim/commands_setup.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "setup/points/manual.h"
#include "shell/menus.h"
#include "shell/toolbar.h"
#include "support/busyroadfixture.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class PressMoment : public BusyRoad {
protected:
    void SetUp() override
    {
        BusyRoad::SetUp();
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        boardsim::addManualCommands(*board);
        boardsim::addHolidayCommands(*board);
        board->addAddress(2);
    }

    // Plaza holds board1.KVL and board2.KVL, both in the main window's
    // list; board1.KVL is open and Board Status polls it, its first tick
    // over.
    void openBoardStatusOnBoard1()
    {
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
        connectAndOpenJob("board1.KVL");
        if (HasFatalFailure())
            return;
        Form1& f = form1();
        f.getpath();
        f.jobfile()->setListIndex(0);
        Dostat& d = openBoardStatus();
        ASSERT_TRUE(d.isVisible());
        ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
        Dialogs::clear();
        board->clearLog();
    }

    // The next status read of a tick answers a second late; act runs while
    // it is awaited.
    void duringALateRead(std::function<void()> act)
    {
        whenBoardGets(
            [this](const QByteArray&) {
                if (!dostat().live().ticking())
                    return false;
                board->inject({boardsim::Fault::Delay, -1, 1.0});
                return true;
            },
            std::move(act));
        ASSERT_TRUE(pumpUntil(60, [this] { return fired; }));
    }
};

// Board Status's Reset pressed during a tick (Auto - Update unticked, a new
// accumulator typed), then, while it waits, the board file or the link
// changes at once: the reset reaches no board, and the user is told why.
TEST_F(PressMoment, AWaitingResetWhoseBoardOrLinkChangedGoesNowhereAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        QString why;
    };
    const Case cases[] = {
        {"board2.KVL clicked in the list",
         [] {
             form1().jobfile()->setListIndex(1);
             toolbar::jobfile_Click();
         },
         "Another Board File Was Opened While It Waited For The Link"},
        {"Communications > Hangup", [] { menuItem("mnuhangup")->trigger(); },
         "The Link Was Hung Up, Lost Or Connected Anew While It Waited For The Link"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBoardStatusOnBoard1();
        ASSERT_FALSE(HasFatalFailure());
        Dostat& d = dostat();
        bool waited = false;
        duringALateRead([&] {
            d.control<QCheckBox>("autorec")->click();
            d.control<QLineEdit>("oiText1")->setText("300.6");
            d.control<QPushButton>("Command1")->click();
            waited = command::waiting();
            c.change();
        });
        ASSERT_TRUE(settle(60));
        EXPECT_TRUE(waited);
        EXPECT_TRUE(framesWithCommand(*board, 41).isEmpty());
        EXPECT_TRUE(Dialogs::shownTexts().contains(command::notCarriedOutText("Reset", c.why)))
            << Dialogs::shownTexts().join('|').toStdString();
        if (d.isLoaded())
            closeBoardStatus();
        form6().tcpClient().close();
        Dialogs::clear();
    }
}

// Schedules > Holiday, then Setpoint Setup, clicked during one tick: the
// holiday window opens once the tick is over; Setpoint Setup, which it now
// blocks, is dropped and said so. Nothing is written to the board.
TEST_F(PressMoment, TwoMenuItemsClickedInOneWaitGiveOneWindow)
{
    openBoardStatusOnBoard1();
    ASSERT_FALSE(HasFatalFailure());
    bool setpointOpenedOverIt = false;
    int holidayOpenings = 0;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        // A Setpoint Setup over it would be closed at once.
        Window* s = WindowRegistry::instance().find(QStringLiteral("setpoint"));
        if (s && s->isModalRunning()) {
            setpointOpenedOverIt = true;
            if (!s->unload())
                s->hide();
            return;
        }
        Window* h = WindowRegistry::instance().find(QStringLiteral("holiday"));
        if (!h || !h->isModalRunning() || form6().busy() || insideWait())
            return;
        ++holidayOpenings;
        if (!h->unload())
            h->hide();
    });
    user.start();
    duringALateRead([] {
        menuItem("mnuholsch")->trigger();
        menuItem("mnutemp")->trigger();
    });
    ASSERT_TRUE(settle(60));
    ASSERT_TRUE(pumpUntil(30, [&] { return holidayOpenings > 0; }));
    pumpUntil(2, [] { return false; });
    user.stop();
    EXPECT_EQ(holidayOpenings, 1);
    EXPECT_FALSE(setpointOpenedOverIt);
    Window* s = WindowRegistry::instance().find(QStringLiteral("setpoint"));
    EXPECT_FALSE(s && s->isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{command::notCarriedOutText("Setpoint Setup", command::kWindowOver)});
    EXPECT_TRUE(framesWithCommand(*board, 24).isEmpty());
    EXPECT_TRUE(framesWithCommand(*board, 26).isEmpty());
    closeBoardStatus();
}

// Alt+M held during a tick (five presses of the key repeat): the manual
// window opens once and reads the outputs once.
TEST_F(PressMoment, AKeyPressedAgainWhileItWaitsIsOneCommand)
{
    openBoardStatusOnBoard1();
    ASSERT_FALSE(HasFatalFailure());
    int readsAtTheOpening = -1;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!manual().isModalRunning() || form6().busy() || insideWait())
            return;
        readsAtTheOpening = int(framesWithCommand(*board, 48).size());
        user.stop();
        if (!manual().unload())
            manual().hide();
    });
    user.start();
    duringALateRead([] {
        for (int i = 0; i < 5; ++i) {
            QKeyEvent alt(QEvent::KeyPress, Qt::Key_M, Qt::AltModifier, QString(), i > 0);
            menus::hotKey(&alt);
        }
    });
    ASSERT_TRUE(settle(60));
    ASSERT_TRUE(pumpUntil(30, [&] { return readsAtTheOpening >= 0; }));
    pumpUntil(2, [] { return false; });
    EXPECT_EQ(readsAtTheOpening, 1);
    EXPECT_EQ(framesWithCommand(*board, 48).size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    closeBoardStatus();
}

// Communications > Hangup while Board Status polls: the ticks after it (and
// the one it cut) stop without a box, for the user closed the link. A link
// the board closed is still a communications error.
TEST_F(PressMoment, HangupWhileBoardStatusPollsShowsNoErrorBox)
{
    struct Case {
        const char* name;
        bool duringARead;
        bool boardCloses; // else the user hangs up
    };
    const Case cases[] = {
        {"Hangup between two ticks", false, false},
        {"Hangup while a read waits", true, false},
        // Last: the board is gone after it.
        {"the board closes the link", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openBoardStatusOnBoard1();
        ASSERT_FALSE(HasFatalFailure());
        const auto act = [this, &c] {
            if (c.boardCloses)
                server.reset();
            else
                menuItem("mnuhangup")->trigger();
        };
        if (c.duringARead)
            duringALateRead(act);
        else
            act();
        pumpUntil(8, [] { return false; });
        ASSERT_TRUE(settle(60));
        const QString told = Dialogs::shownTexts().join('|');
        EXPECT_EQ(told.contains("Communications Error"), c.boardCloses) << told.toStdString();
        EXPECT_EQ(form1().online, 0);
        closeBoardStatus();
        form6().tcpClient().close();
        Dialogs::clear();
    }
}

} // namespace
