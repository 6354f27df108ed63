// End to end: the program started as a user starts it, connected to the
// simulated board over a loopback TCP port with a job open, and the main
// window's refresh reading an open data-set window from a board that answers
// late or not at all. What the user does while that read waits: closing the
// window and opening another from the menu, opening the closed one again,
// File > Exit while a Send waits for the line; and a stray request refused
// as busy meanwhile.

#include "app/datasetwindow.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "common/command.h"
#include "common/recordfile.h"
#include "link/frameheader.h"
#include "setup/points/setpoint.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>
#include <ostream>

using namespace tvx;
using namespace tvx::test;

namespace {

// How the board answers the read the user acts during.
struct Slow {
    const char* name;
    boardsim::FaultSpec fault;
};
const Slow kLate{"late reply", {boardsim::Fault::Delay, -1, 2.0}}; // within the 4 s reply wait
const Slow kSilent{"silent board", {boardsim::Fault::Silence}};

// The refresh's first frame of a window's read: the setpoint read (27), the
// sensor set-up's firmware check (7).
const QString kSetpointRead = "<- 05 01 1B";
const QString kVersionCheck = "<- 05 01 07";

class RefreshWindows : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addSetpointCommands(*board);
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);
        boardsim::addHistoryCommands(*board);
        boardsim::addOverrideCommands(*board);
        boardsim::addIosetupCommands(*board);
        // What the board holds differs from the empty board file: output
        // 1's setpoint 77, holidays 03/17, history mode 2, digital input 2
        // held 90 s, reset delay 300.
        board->poke(boardsim::kSetpointMemory + 2, 77);
        board->writeMemory(boardsim::kHolidayMemory, holidayBytes({3, 17}, {0, 1}));
        boardsim::historyOf(*board).mode = 2;
        board->writeMemory(boardsim::kLeadLagMemory, bytesOf({7, 3, 0, 0, 0, 1, 0, 0, 0, 0, 90}));
        board->writeMemory(boardsim::kRangeMemory + 88, bytesOf({1, 44}));
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
        board->logSink = [this](const QString& line) { onFrame(line); };
    }
    void TearDown() override
    {
        user_.reset();
        RoadTest::TearDown();
    }

    // Start, the link, the job.
    void begin()
    {
        ASSERT_NO_FATAL_FAILURE(start());
        ASSERT_NO_FATAL_FAILURE(connect());
        ASSERT_NO_FATAL_FAILURE(openJob());
    }
    // A new round of a table: what the user was still set to do is dropped.
    // A round that hangs (a window that cannot be closed, a read that never
    // comes) has its modal windows hidden after a while, and fails.
    void newRound()
    {
        user_ = std::make_unique<QObject>();
        armed_ = false;
        stuck = false;
        Dialogs::clear();
        auto* guard = new QTimer(user_.get());
        guard->setSingleShot(true);
        QObject::connect(guard, &QTimer::timeout, [this] {
            stuck = true;
            for (Window* w : WindowRegistry::instance().loadedSnapshot())
                if (w->isModalRunning())
                    w->hide();
        });
        guard->start(15000);
    }

    QAction* menu(const char* item)
    {
        return form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
    }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }

    static QAbstractButton* button(const char* window, const char* name)
    {
        Window* w = WindowRegistry::instance().find(QString::fromLatin1(window));
        return w && w->isLoaded() ? w->form()->findChild<QAbstractButton*>(QString::fromLatin1(name))
                                  : nullptr;
    }
    static void pressExit(Window& w)
    {
        if (auto* d = dynamic_cast<DataSetWindow*>(&w); d && d->isLoaded())
            d->exitButton()->click();
    }
    static void pressExit(const char* window)
    {
        if (Window* w = WindowRegistry::instance().find(QString::fromLatin1(window)))
            pressExit(*w);
    }
    static bool inView(const char* window)
    {
        Window* w = WindowRegistry::instance().find(QString::fromLatin1(window));
        return w && w->isLoaded() && w->isVisible();
    }
    // The text of a box or label of a loaded window.
    static QString shown(const char* window, const char* control)
    {
        Window* w = WindowRegistry::instance().find(QString::fromLatin1(window));
        if (!w || !w->isLoaded())
            return "<closed>";
        QWidget* c = w->form()->findChild<QWidget*>(QString::fromLatin1(control));
        if (auto* e = qobject_cast<QLineEdit*>(c))
            return e->text();
        if (auto* l = qobject_cast<QLabel*>(c))
            return l->text();
        return "<no such control>";
    }

    // The next time the refresh reads `window` in view (its read's first
    // frame starts with `frame`), the board answers that frame as `slow`
    // says and `user` runs, as the user, while the read waits.
    void duringRead(const char* window, const QString& frame, const boardsim::FaultSpec& slow,
                    std::function<void()> user)
    {
        armed_ = true;
        armedWindow_ = window;
        armedFrame_ = frame;
        armedFault_ = slow;
        armedUser_ = std::move(user);
    }
    void onFrame(const QString& line)
    {
        if (!armed_ || !line.startsWith(armedFrame_) || !form1().refreshRunning() || !inView(armedWindow_))
            return;
        armed_ = false;
        ++readsCaught;
        board->inject(armedFault_);
        QTimer::singleShot(0, user_.get(), armedUser_);
    }

    // Runs fn as the user's first action in the window once it is up modal
    // and in view and `when` holds, from the top of its event loop: no
    // refresh pass reading, the line free, nothing the user started still
    // waiting (on a pass that never ends, after `patience` program seconds
    // all the same). A window fn leaves up is then hidden, so that its modal
    // wait ends (forced).
    struct Visit {
        bool ran = false;
        bool forced = false;
    };
    std::shared_ptr<Visit> inWindow(
        const char* name, std::function<void(Window&)> fn, std::function<bool()> when = [] { return true; },
        double patience = 30)
    {
        auto v = std::make_shared<Visit>();
        auto since = std::make_shared<double>(-1);
        auto* t = new QTimer(user_.get());
        t->setInterval(1);
        QObject::connect(t, &QTimer::timeout, [=] {
            Window* w = WindowRegistry::instance().find(QString::fromLatin1(name));
            if (!w || !w->isModalRunning() || !w->isVisible() || !when())
                return;
            if (*since < 0)
                *since = programSeconds();
            const bool lineInUse = form1().refreshRunning() || form6().busy() || command::waiting();
            if (lineInUse && programSeconds() - *since < patience)
                return;
            t->stop();
            t->deleteLater();
            v->ran = true;
            fn(*w);
            if (w->isLoaded() && w->isModalRunning()) {
                v->forced = true;
                w->hide();
            }
        });
        t->start();
        return v;
    }

    // Waits in the open window for a refresh pass to have read it since (a
    // new frame of its read, the pass over, its exit button back to "&Exit")
    // and for `ready` to hold; true when both came.
    bool readWhileOpen(
        Window& w, int readCmd, const std::function<bool()>& ready = [] { return true; })
    {
        const qsizetype before = framesOf(readCmd).size();
        auto* d = dynamic_cast<DataSetWindow*>(&w);
        return d && waitFor(30, [&] {
                   return framesOf(readCmd).size() > before && d->isLoaded() &&
                          d->exitButton()->text() == "&Exit" && !form1().refreshRunning() && ready();
               });
    }

    // The link goes on: no pass hangs, the line is free, nothing waits, and
    // Setpoint Setup opened from the menu is read by the next pass (its read
    // goes to the board and the board's values show) and closes on Exit.
    void expectLinkGoesOn()
    {
        EXPECT_FALSE(form1().refreshRunning());
        EXPECT_FALSE(form1().updone);
        EXPECT_FALSE(form6().busy());
        EXPECT_TRUE(form6().mayPoll());
        EXPECT_FALSE(command::waiting());
        EXPECT_TRUE(form1().Timer1()->isActive());
        EXPECT_EQ(form1().linestat(), "ON LINE");
        EXPECT_NE(form1().panel(2), Form1::kSendWaits);
        bool read = false, closed = false;
        QString seen, status;
        auto v = inWindow("setpoint", [&](Window& w) {
            read = readWhileOpen(w, 27, [] { return shown("setpoint", "sotext2") == kSetpointOnBoard; });
            seen = shown("setpoint", "sotext2");
            status = form1().panel(2);
            pressExit(w);
            closed = !w.isLoaded();
        });
        menu("mnutemp")->trigger();
        ASSERT_TRUE(settle(60));
        EXPECT_FALSE(stuck);
        EXPECT_TRUE(v->ran);
        EXPECT_FALSE(v->forced);
        EXPECT_TRUE(read) << seen.toStdString();
        EXPECT_TRUE(status.startsWith("Data Transfer Complete")) << status.toStdString();
        EXPECT_TRUE(closed);
    }

    // Output 1's setpoint as Setpoint Setup shows the board's 77.
    static inline const QString kSetpointOnBoard = "77.0";

    int readsCaught = 0;
    bool stuck = false;

private:
    std::unique_ptr<QObject> user_ = std::make_unique<QObject>();
    bool armed_ = false;
    const char* armedWindow_ = "";
    QString armedFrame_;
    boardsim::FaultSpec armedFault_;
    std::function<void()> armedUser_;
};

// Setpoint Setup is open and the refresh's read of it waits for the board.
// The user closes it and opens another data-set window from the menu: that
// window opens once the read is over, shows what the board holds (not the
// board file's zeros), closes on Exit, and the link goes on.
TEST_F(RefreshWindows, WindowOpenedWhileTheSetpointReadWaitsReadsTheBoardAndClosesOnExit)
{
    struct Case {
        const char* item;
        const char* window;
        const char* control; // a box showing the board's value
        const char* onBoard;
        int readCmd;
    };
    const Case cases[] = {
        {"mnuholsch", "holiday", "hsText1", "03", 25},
        {"mnuhismode", "hismode", "modnum", "2", 44},
        {"mnuleadlag", "leadlag", "delay2", "00090", 63},
        {"mnuspunocc", "reset", "resetdelay", "0300", 29},
    };
    ASSERT_NO_FATAL_FAILURE(begin());
    int rounds = 0;
    for (const Slow& slow : {kLate, kSilent}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.window) + ", " + slow.name);
            newRound();
            ++rounds;
            bool setpointClosed = false, openedInTheWait = true;
            duringRead("setpoint", kSetpointRead, slow.fault, [&] {
                pressExit("setpoint");
                setpointClosed = !inView("setpoint");
                menu(c.item)->trigger();
                openedInTheWait = WindowRegistry::instance().isLoaded(QString::fromLatin1(c.window));
            });
            bool read = false, closed = false;
            QString seen, status;
            auto v = inWindow(c.window, [&](Window& w) {
                read = readWhileOpen(w, c.readCmd, [&] { return shown(c.window, c.control) == c.onBoard; });
                seen = shown(c.window, c.control);
                status = form1().panel(2);
                pressExit(w);
                closed = !w.isLoaded();
            });
            menu("mnutemp")->trigger();
            ASSERT_TRUE(settle(60));
            ASSERT_FALSE(stuck);
            ASSERT_EQ(readsCaught, rounds);
            EXPECT_TRUE(setpointClosed);
            EXPECT_FALSE(openedInTheWait);
            EXPECT_FALSE(setpoint().isLoaded());
            EXPECT_TRUE(v->ran);
            EXPECT_TRUE(read);
            EXPECT_EQ(seen, c.onBoard);
            EXPECT_TRUE(status.startsWith("Data Transfer Complete")) << status.toStdString();
            EXPECT_TRUE(closed);
            EXPECT_FALSE(v->forced);
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            expectLinkGoesOn();
        }
    }
}

// A window closed while the refresh's read of it waits, and its menu item
// clicked once meanwhile: once the read is over the window is up again,
// without a second click, and the next pass reads it.
TEST_F(RefreshWindows, WindowClosedDuringItsReadOpensAgainAtTheFirstClick)
{
    struct Case {
        const char* name;
        const char* item;
        const char* window;
        QString readFrame;
        int readCmd;
        Slow slow;
    };
    const Case cases[] = {
        {"Setpoint Setup", "mnutemp", "setpoint", kSetpointRead, 27, kLate},
        {"Setpoint Setup", "mnutemp", "setpoint", kSetpointRead, 27, kSilent},
        {"Sensor Setup", "mnusensesetup", "iosetup", kVersionCheck, 71, kLate},
    };
    ASSERT_NO_FATAL_FAILURE(begin());
    int rounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + ", " + c.slow.name);
        newRound();
        ++rounds;
        bool closedAtOnce = false, upAtTheClick = true, upAgain = false, read = false, closed = false;
        std::shared_ptr<Visit> again;
        duringRead(c.window, c.readFrame, c.slow.fault, [&] {
            pressExit(c.window);
            closedAtOnce = !inView(c.window);
            again = inWindow(c.window, [&](Window& w) {
                upAgain = w.isLoaded() && w.isVisible();
                read = readWhileOpen(w, c.readCmd);
                pressExit(w);
                closed = !w.isLoaded();
            });
            menu(c.item)->trigger(); // once
            upAtTheClick = inView(c.window);
        });
        menu(c.item)->trigger();
        ASSERT_TRUE(settle(60));
        ASSERT_FALSE(stuck);
        ASSERT_EQ(readsCaught, rounds);
        ASSERT_TRUE(again);
        EXPECT_TRUE(closedAtOnce);
        EXPECT_FALSE(upAtTheClick);
        EXPECT_TRUE(again->ran);
        EXPECT_TRUE(upAgain);
        EXPECT_TRUE(read);
        EXPECT_TRUE(closed);
        EXPECT_FALSE(again->forced);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_FALSE(command::waiting());
    }
}

// A board that answers everything but one data-set window's read: Exit
// pressed while the refresh's read of that window waits is carried out once
// that read is over, before the window is read again, and nothing is told.
TEST_F(RefreshWindows, ExitDuringAReadTheBoardIgnoresClosesTheWindowOnceThatReadIsOver)
{
    struct Case {
        const char* item;
        const char* window;
        int readCmd;
    };
    const Case cases[] = {
        {"mnuholsch", "holiday", 25},
        {"mnuhismode", "hismode", 44},
        {"mnuleadlag", "leadlag", 63},
        {"mnuspunocc", "reset", 29},
    };
    // The read is ignored by the board's rule; the fault the read is caught
    // with changes nothing.
    const boardsim::FaultSpec none{boardsim::Fault::Delay, -1, 0.0};
    ASSERT_NO_FATAL_FAILURE(begin());
    int rounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        newRound();
        ++rounds;
        board->clearRules();
        boardsim::ReplyRule ignored;
        ignored.cmd = c.readCmd;
        ignored.never = true;
        board->addRule(ignored);
        const QString frame = "<- 05 01 " + QString("%1").arg(c.readCmd, 2, 16, QChar('0')).toUpper();
        double pressedAt = -1, replyWait = 0;
        qsizetype readsAtThePress = -1;
        duringRead(c.window, frame, none, [&] {
            pressedAt = programSeconds();
            replyWait = form6().tdelay;
            readsAtThePress = framesOf(c.readCmd).size();
            pressExit(c.window);
        });
        // The window opens modal: the menu item returns once it is closed.
        menu(c.item)->trigger();
        const double closedAt = programSeconds();
        ASSERT_FALSE(stuck);
        ASSERT_EQ(readsCaught, rounds);
        EXPECT_FALSE(WindowRegistry::instance().isLoaded(QString::fromLatin1(c.window)));
        // Closed as the reply wait the press came in ended, before a second
        // read of the window (the time allows for a loaded machine).
        EXPECT_EQ(framesOf(c.readCmd).size(), readsAtThePress);
        EXPECT_GT(replyWait, 0);
        EXPECT_LT(closedAt - pressedAt, 3 * replyWait);
        ASSERT_TRUE(settle(60));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    }
    board->clearRules();
    expectLinkGoesOn();
}

// A caller that asks the link for an exchange while the refresh's read of
// Setpoint Setup waits is refused without touching the line; the read goes
// on undisturbed, and once the line is free the user is told, once for a
// burst of refusals.
TEST_F(RefreshWindows, RequestRefusedAsBusyIsToldOnceTheLineIsFree)
{
    struct Case {
        const char* name;
        bool send, receive;
        int times;
    };
    const Case cases[] = {
        {"a request", true, false, 1},
        {"a reply wait", false, true, 1},
        {"a burst of requests with their reply waits", true, true, 5},
    };
    ASSERT_NO_FATAL_FAILURE(begin());
    int rounds = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        newRound();
        ++rounds;
        bool allRefused = true;
        QStringList shownInTheWait;
        duringRead("setpoint", kSetpointRead, kLate.fault, [&] {
            // The holiday read, asked for as a stray caller would.
            TransferArray txd = makeTransfer(), rxd = makeTransfer();
            for (int i = 0; i < c.times; ++i) {
                frameHeader().header(txd, 25, 0, 44);
                if (c.send)
                    form6().sendit(txd);
                if (c.receive)
                    form6().receive(rxd);
                allRefused = allRefused && form6().failed();
            }
            shownInTheWait = Dialogs::shownTexts();
        });
        QStringList shownOnceFree;
        bool read = false;
        auto v = inWindow(
            "setpoint",
            [&](Window& w) {
                shownOnceFree = Dialogs::shownTexts();
                read = shown("setpoint", "sotext2") == kSetpointOnBoard;
                pressExit(w);
            },
            [&] { return readsCaught == rounds; });
        menu("mnutemp")->trigger();
        ASSERT_TRUE(settle(60));
        ASSERT_FALSE(stuck);
        ASSERT_EQ(readsCaught, rounds);
        EXPECT_TRUE(allRefused);
        EXPECT_TRUE(shownInTheWait.isEmpty()) << shownInTheWait.join('|').toStdString();
        EXPECT_TRUE(v->ran);
        EXPECT_EQ(shownOnceFree, QStringList{Form6::kRefusedText});
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{Form6::kRefusedText});
        EXPECT_TRUE(read) << shown("setpoint", "sotext2").toStdString();
        EXPECT_TRUE(framesOf(25).isEmpty());
        EXPECT_FALSE(setpoint().isLoaded());
    }
    expectLinkGoesOn();
}

// File > Exit answered Yes while the Send the user pressed in a data-set
// window waits for the line behind the refresh's read of that window: the
// program ends with status 0 and nothing more reaches the board. With real
// message boxes, each box other than the exit question stays up for a while
// (timers go on firing under it) before the user presses its OK.
struct SendCase {
    const char* name;
    const char* item;
    const char* window;
    QString readFrame;
    bool realBoxes;
};

std::ostream& operator<<(std::ostream& os, const SendCase& c)
{
    return os << c.name;
}

class ExitWhileASendWaits : public RefreshWindows, public ::testing::WithParamInterface<SendCase> {};

TEST_P(ExitWhileASendWaits, NothingReachesTheBoardAfterTheYes)
{
    const SendCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(begin());
    qsizetype framesAtYes = -1;
    QString panel, caption;
    QStringList boxes;
    duringRead(c.window, c.readFrame, kLate.fault, [&] {
        QAbstractButton* send = button(c.window, "saveall");
        send->click(); // Edit
        send->click(); // Send To Controller: waits for the line
        if (QAbstractButton* b = button(c.window, "saveall"))
            caption = b->text();
        panel = form1().panel(2);
        if (c.realBoxes) {
            Dialogs::setScripted(false);
        } else {
            framesAtYes = board->requests().size();
            Dialogs::queueAnswer(Answer::Yes);
        }
        menu("mnufexit")->trigger();
    });
    QTimer user;
    user.setInterval(1);
    double upSince = -1;
    QObject::connect(&user, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (!box || !box->isVisible())
                continue;
            if (box->property("seen").isNull()) {
                box->setProperty("seen", true);
                boxes << box->text();
                upSince = programSeconds();
            }
            if (box->text() == "Exit-are you sure?") {
                framesAtYes = board->requests().size();
                box->button(QMessageBox::Yes)->click();
            } else if (programSeconds() - upSince > 3) {
                box->button(QMessageBox::Ok)->click();
            }
        }
    });
    user.start();
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    guard.start(20000);
    QTimer::singleShot(0, menu(c.item), &QAction::trigger);
    const int rc = QCoreApplication::exec();
    Dialogs::setScripted(true);
    // A frame sent at the end would reach the board meanwhile.
    pumpEvents(50);
    EXPECT_EQ(rc, 0);
    ASSERT_EQ(readsCaught, 1);
    EXPECT_TRUE(form1().ended());
    EXPECT_EQ(caption, "Send To Controller");
    EXPECT_EQ(panel, Form1::kSendWaits);
    ASSERT_GE(framesAtYes, 0);
    EXPECT_EQ(board->requests().size(), framesAtYes);
    const QStringList texts = c.realBoxes ? boxes : Dialogs::shownTexts();
    // Nothing to try again after the Yes: the waiting Send goes without a word.
    EXPECT_EQ(texts, QStringList{"Exit-are you sure?"});
}

INSTANTIATE_TEST_SUITE_P(
    Windows, ExitWhileASendWaits,
    ::testing::Values(SendCase{"SetpointSetup", "mnutemp", "setpoint", kSetpointRead, false},
                      SendCase{"SetpointSetupRealBoxes", "mnutemp", "setpoint", kSetpointRead, true},
                      SendCase{"SensorSetup", "mnusensesetup", "iosetup", kVersionCheck, false},
                      SendCase{"SensorSetupRealBoxes", "mnusensesetup", "iosetup", kVersionCheck, true}),
    [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

} // namespace
