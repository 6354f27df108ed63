// End to end: the program started as a user starts it (splash, main window,
// connection window), connected to the simulated board over a loopback TCP
// port with a job open, a live window polling the board, and File > Exit
// answered with "Yes" while the poll waits for the board's reply. The
// program's event loop ends with status 0 and nothing runs afterwards: no
// frame goes to the board, start-up does not run a second time and no
// window comes up.

#include "app/form1.h"
#include "app/frmsplash.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_zoneflash.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "link/form6.h"
#include "screens/graphic.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"
#include "support/roadfixture.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <ostream>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

class ExitRoad : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        writePlantScreen();
    }
    void TearDown() override
    {
        Form1::setStartupOnLoad(false);
        LiveRoad::TearDown();
    }

    // Start-up as the program runs it when the main window loads; the
    // connection window it ends with is closed. Then the link and the job.
    void start()
    {
        QObject::connect(&frmSplash(), &Window::windowLoaded, [this] { ++splashes; });
        Form1::setStartupOnLoad(true);
        closeFirstModal();
        form1().load();
        ASSERT_TRUE(form1().mainWindow()->isVisible());
        connectAndOpenJob("Plaza_001.KVL");
        form1().setAddressbox("1");
        ASSERT_EQ(splashes, 1);
    }

    // Runs the program's event loop; once ready() holds inside a poll that
    // waits for the board, exit() ends the program from there. The loop's
    // status is returned; exit() is checked to have run.
    int runUntilExit(const std::function<bool()>& ready, const std::function<void()>& exit)
    {
        QTimer poll;
        poll.setInterval(1);
        bool done = false;
        // Frames put on the line; the end comes once the board has them all.
        qsizetype sent = 0;
        QObject::connect(&form6(), &Form6::statusShown, &poll, [&sent](const QString& t) {
            if (t.startsWith("Sending Data"))
                ++sent;
        });
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (done || !ready() || !form6().busy() || board->requests().size() != sent)
                return;
            done = true;
            framesAtExit = board->requests().size();
            commAtExit = WindowRegistry::instance().isLoaded("comm");
            exit();
        });
        poll.start();
        // A loop that does not end is a failure, not a hang.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        guard.start(20000);
        board->clearLog();
        const int rc = QCoreApplication::exec();
        EXPECT_TRUE(done);
        // A frame sent at the end would reach the board meanwhile.
        pumpEvents(20);
        return rc;
    }

    // After the end: nothing ran that should not have.
    void expectEndedAtOnce()
    {
        EXPECT_TRUE(form1().ended());
        EXPECT_EQ(board->requests().size(), framesAtExit);
        EXPECT_EQ(splashes, 1);
        EXPECT_FALSE(form1().isVisible());
        EXPECT_EQ(WindowRegistry::instance().isLoaded("comm"), commAtExit);
    }

    // Opens the window of the menu item; once it polls the board (ready()
    // holds and an exchange waits for the reply), exit() ends the program.
    // The event loop ends with status 0 and nothing runs afterwards.
    void exitWhilePolling(const char* menuItem, const std::function<void()>& exit,
                          const std::function<bool()>& ready = [] { return true; })
    {
        QAction* item = menu(menuItem);
        ASSERT_NE(item, nullptr);
        QTimer::singleShot(0, item, &QAction::trigger);
        const int rc = runUntilExit([&] { return dostat().isLoaded() && dostat().live().ticking() && ready(); },
                                    exit);
        EXPECT_EQ(rc, 0);
        expectEndedAtOnce();
    }
    // File > Exit, answered "Yes".
    void fileExit()
    {
        Dialogs::queueAnswer(Answer::Yes);
        menu("mnufexit")->trigger();
    }

    QAction* menu(const char* name) { return form1().mainWindow()->findChild<QAction*>(name); }

    int splashes = 0;
    qsizetype framesAtExit = -1;
    bool commAtExit = false;
};

TEST_F(ExitRoad, FileExitWithBoardStatusPollingEndsAtOnce)
{
    start();
    exitWhilePolling("mnuIo", [this] { fileExit(); });
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
}

TEST_F(ExitRoad, FileExitWithAGraphicScreenPollingEndsAtOnce)
{
    start();
    exitWhilePolling("mnugraphic", [this] { fileExit(); });
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
    EXPECT_TRUE(graphic().isLoaded());
}

// The status window polling a zone box's page.
TEST_F(ExitRoad, FileExitWithAZoneBoxPagePollingEndsAtOnce)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.version[2] = 0x2302;
    start();
    // From here on the board answers as a zone box.
    board->commands().remove(7);
    form1().btype = 0;
    exitWhilePolling("mnuIo", [this] { fileExit(); }, [] { return form1().btype == 2; });
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
}

// The main window's close box, answered "Yes", while the status window
// waits for the board.
TEST_F(ExitRoad, TheCloseBoxWithBoardStatusPollingEndsAtOnce)
{
    start();
    exitWhilePolling("mnuIo", [] {
        Dialogs::queueAnswer(Answer::Yes);
        form1().mainWindow()->close();
    });
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
}

// Real message boxes: one is open over the polling status window when the
// main window is asked to close (as the system asks at shut-down); the exit
// question is answered "Yes" with its button. The open box goes with the
// program.
TEST_F(ExitRoad, ClosingWithAMessageBoxOpenEndsAtOnce)
{
    start();
    QTimer user;
    user.setInterval(2);
    Answer first = Answer::Yes;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->property("seen").toBool())
                continue;
            box->setProperty("seen", true);
            if (box->text() == "Exit-are you sure?")
                box->button(QMessageBox::Yes)->click();
            else
                QTimer::singleShot(0, [] { form1().mainWindow()->close(); });
        }
    });
    user.start();
    Dialogs::setScripted(false);
    exitWhilePolling("mnuIo", [&] {
        first = Dialogs::message("Supply Fan Failure", MsgButtons::YesNo);
    });
    Dialogs::setScripted(true);
    EXPECT_EQ(first, Answer::No);
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{"Exit-are you sure?", "Supply Fan Failure"}));
}

// File > Exit pressed between two ticks of a live page, with the real
// question box: the page's timer goes on firing while the box waits for the
// user. Yes is pressed once the board has had `frames` frames since the box
// came up, or when the box has been open for three and a half tick lengths.
// No frame goes out after the Yes.
struct ExitUnderTheBox {
    bool zoneBox;
    double replyDelay; // program seconds
    int frames;
};

std::ostream& operator<<(std::ostream& os, const ExitUnderTheBox& c)
{
    return os << (c.zoneBox ? "zone box" : "main board") << ", reply after " << c.replyDelay << " s, Yes after "
              << c.frames << " frames";
}

class ExitUnderTheQuestion : public ExitRoad, public ::testing::WithParamInterface<ExitUnderTheBox> {};

TEST_P(ExitUnderTheQuestion, NoFrameAfterTheYes)
{
    const ExitUnderTheBox c = GetParam();
    if (c.zoneBox)
        boardsim::addZoneFlashCommands(*board).version[2] = 0x2302;
    start();
    if (c.zoneBox) {
        board->commands().remove(7);
        form1().btype = 0;
    }
    board->setReplyDelay(c.replyDelay);
    const int page = c.zoneBox ? 2 : 1;

    qsizetype sent = 0;
    QObject::connect(&form6(), &Form6::statusShown, [&sent](const QString& t) {
        if (t.startsWith("Sending Data"))
            ++sent;
    });
    // The page has ended a tick and waits for the next: Exit is pressed.
    bool asked = false, ticked = false;
    QTimer between;
    between.setInterval(1);
    QObject::connect(&between, &QTimer::timeout, [&] {
        if (asked || !dostat().isLoaded() || form1().btype != page)
            return;
        if (dostat().live().ticking()) {
            ticked = true;
            return;
        }
        if (!ticked || form6().busy())
            return;
        asked = true;
        Dialogs::setScripted(false);
        QTimer::singleShot(0, menu("mnufexit"), &QAction::trigger);
    });
    // The user answers Yes.
    qsizetype sentAtOpen = -1, sentAtYes = -1;
    double openedAt = 0;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible() || box->text() != "Exit-are you sure?" || sentAtYes >= 0)
                continue;
            if (sentAtOpen < 0) {
                sentAtOpen = sent;
                openedAt = programSeconds();
            }
            if ((form6().busy() && sent - sentAtOpen >= c.frames) || programSeconds() - openedAt > 3.5) {
                sentAtYes = sent;
                box->button(QMessageBox::Yes)->click();
            }
        }
    });
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    between.start();
    user.start();
    guard.start(20000);
    QTimer::singleShot(0, menu("mnuIo"), &QAction::trigger);
    const int rc = QCoreApplication::exec();
    Dialogs::setScripted(true);
    pumpEvents(50);
    EXPECT_EQ(rc, 0);
    ASSERT_GE(sentAtYes, 0);
    EXPECT_TRUE(form1().ended());
    EXPECT_EQ(sent, sentAtYes);
}

std::vector<ExitUnderTheBox> underTheBoxCases()
{
    std::vector<ExitUnderTheBox> out;
    for (bool zone : {false, true})
        for (double delay : {0.0, 0.6})
            for (int frames = 1; frames <= 10; ++frames)
                out.push_back({zone, delay, frames});
    return out;
}

INSTANTIATE_TEST_SUITE_P(LivePages, ExitUnderTheQuestion, ::testing::ValuesIn(underTheBoxCases()));

} // namespace
