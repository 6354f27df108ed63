// End to end over a loopback TCP port: a window opened from the menu while
// the line is in use opens once it is free and works in full; what was
// running goes on undisturbed meanwhile.

#include "app/openjob.h"
#include "common/command.h"
#include "boardsim/commands_history.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "history/histupload.h"
#include "screens/blogic.h"
#include "shell/toolbar.h"
#include "support/busyroadfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLabel>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

class BusyOperations : public BusyRoad {
protected:
    // The logic window by Alt+L on the connected board1.KVL, and a program
    // of six statements to compile, queued for the file dialog; the board
    // answers slowly from here on.
    Blogic* openLogicWithAProgram()
    {
        Form1& f = form1();
        f.mainWindow()->show();
        QTest::keyClick(f.mainWindow(), Qt::Key_L, Qt::AltModifier);
        Blogic& w = blogic();
        QFile prog(homeFile("boiler.txt"));
        if (!w.isVisible() || !prog.open(QIODevice::WriteOnly))
            return nullptr;
        prog.write(QByteArray("IF VAR 7 = 1 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n").repeated(6));
        prog.close();
        board->setReplyDelay(0.3);
        board->clearLog();
        Dialogs::queueFile(prog.fileName());
        return &w;
    }
    // The same on board1.KVL, picked in the main window's list, with
    // board2.KVL listed under it.
    Blogic* openLogicOnBoard1WithBoard2Listed()
    {
        QStringList records(1695);
        records[1601] = "1";
        if (!record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr))
            return nullptr;
        connectAndOpenJob("board1.KVL");
        if (HasFatalFailure())
            return nullptr;
        Form1& f = form1();
        f.getpath();
        f.jobfile()->setListIndex(0);
        return openLogicWithAProgram();
    }
    // Every frame the board received, in order, with its time.
    QList<boardsim::LogEntry> framesTheBoardGot() const
    {
        QList<boardsim::LogEntry> frames;
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard)
                frames << e;
        return frames;
    }
};

// A month other than this one, so that no end day is moved to today.
int testMonth()
{
    return QDate::currentDate().month() == 3 ? 4 : 3;
}

// "Retrieve History Data To File" chosen while a Board Status tick waits for
// a board that answers in 1.5 s: the window opens after the tick, Board
// Status goes on polling under it, and Retrieve reads the set-up and the
// blocks into the file with no poll between the run's frames.
TEST_F(BusyOperations, HistoryRetrievalChosenDuringAStatusTick)
{
    board->setFirmware(21);
    board->clock().year = 24;
    boardsim::addHistoryCommands(*board);
    // Inputs 1 and 2 at 60 minutes, two days logged.
    const int m = testMonth();
    QByteArray setup(50, '\0');
    setup[1] = 3;
    setup[2] = 60;
    setup[7] = 6;
    boardsim::historyOf(*board).setup = setup;
    QByteArray recs;
    for (int day = 1; day <= 2; ++day)
        for (int hour = 0; hour < 24; ++hour)
            recs += boardsim::historyStamp(m, day, hour * 4) + QByteArray("\xD2\x02\xF6\xFF", 4);
    boardsim::logRecords(*board, 56, 0, 6, recs);
    connectAndOpenJob("board1.KVL");
    openjob().systemname = "Plaza";
    form1().setPanel(4, "board1.KVL");
    board->setReplyDelay(1.5);

    Dostat& d = openBoardStatus();
    whenBoardGets([](const QByteArray& f) { return commandOf(f) == 42; },
                  [] { menuItem("mnudownload")->trigger(); });

    // The user, once the window is up: looks at Board Status, presses
    // Retrieve while one of its ticks reads the board, and Exit once the run
    // is over.
    struct {
        int step = 0;
        double openedAt = 0;
        qsizetype framesAtOpen = 0;
        bool statusIdleAtOpen = false;
        bool pressedDuringTick = false;
        QString result, records;
    } user;
    const auto pollSince = [this](qsizetype from) {
        const QList<QByteArray> frames = board->requests();
        for (qsizetype i = from; i < frames.size(); ++i)
            if (commandOf(frames[i]) == 42)
                return true;
        return false;
    };
    QTimer acting;
    acting.setInterval(1);
    QObject::connect(&acting, &QTimer::timeout, [&] {
        Window* w = WindowRegistry::instance().find(QString::fromLatin1(Histupload::kName));
        if (!w || !w->isModalRunning())
            return;
        Histupload& h = histupload();
        switch (user.step) {
        case 0:
            user.openedAt = programSeconds();
            user.framesAtOpen = board->requests().size();
            user.statusIdleAtOpen = !d.live().ticking() &&
                                    d.control<QPushButton>("iodone")->text() == "&Exit" &&
                                    !form1().combox().startsWith("Waiting...");
            user.step = 1;
            return;
        case 1:
            user.pressedDuringTick = pollSince(user.framesAtOpen) && d.live().ticking();
            if (!user.pressedDuringTick && programSeconds() - user.openedAt < 40)
                return;
            user.step = 2;
            h.uploadsel(9)->setChecked(true);
            h.huText(1)->setCurrentText(QString::number(m));
            h.huText(2)->setCurrentText("1");
            h.huText(3)->setCurrentText(QString::number(m));
            h.huText(4)->setCurrentText("2");
            Dialogs::queueFile(homeFile("Plaza/inputs.csv"));
            h.huCommand1()->click();
            return;
        case 2:
            if (h.running() || !h.hudone()->isEnabled() ||
                !h.uploadstatus()->text().startsWith("History Upload"))
                return;
            user.result = h.uploadstatus()->text();
            user.records = h.rcount()->text();
            user.step = 3;
            h.hudone()->click();
            return;
        default:
            return;
        }
    });
    acting.start();
    ASSERT_TRUE(waitFor(60, [this] { return fired; }));
    ASSERT_TRUE(settle(300));
    acting.stop();

    EXPECT_EQ(user.step, 3);
    EXPECT_TRUE(user.statusIdleAtOpen) << "the window opened inside a Board Status tick";
    EXPECT_TRUE(user.pressedDuringTick) << "Board Status polled no more under the window";
    EXPECT_EQ(user.result, "History Upload Complete !!!!");
    EXPECT_EQ(user.records, "48");
    QFile out(homeFile("Plaza/inputs.csv"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll().count("\r\n"), 1 + 48 + 2);
    EXPECT_FALSE(Dialogs::shownTexts().join('|').contains("failed"))
        << Dialogs::shownTexts().join('|').toStdString();

    // From the set-up read to the last block only the run's frames (the
    // inputs' request and the next-block byte) reached the board.
    const QList<QByteArray> frames = board->requests();
    qsizetype first = -1, last = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (commandOf(frames[i]) == 95 && first < 0)
            first = i;
        if (commandOf(frames[i]) == 56 || frames[i] == "\r")
            last = i;
    }
    ASSERT_GE(first, 0) << "no set-up read";
    ASSERT_GT(last, first);
    QStringList strangers;
    for (qsizetype i = first + 1; i <= last; ++i)
        if (commandOf(frames[i]) != 56 && frames[i] != "\r")
            strangers << QString::fromLatin1(frames[i].toHex(' '));
    EXPECT_TRUE(strangers.isEmpty()) << strangers.join(" | ").toStdString();
    // Board Status polls again after the run.
    EXPECT_TRUE(waitFor(30, [this, last] {
        const QList<QByteArray> now = board->requests();
        for (qsizetype i = last + 1; i < now.size(); ++i)
            if (commandOf(now[i]) == 42)
                return true;
        return false;
    }));
    board->setReplyDelay(0);
    closeBoardStatus();
}

// A window chosen from the menu while a logic program is being compiled
// into the board opens once the compile is over: the compile's frames
// follow one another with no pause and nothing between them.
TEST_F(BusyOperations, MenuWindowChosenDuringACompileOpensAfterIt)
{
    connectAndOpenJob("board1.KVL");
    Blogic* logic = openLogicWithAProgram();
    ASSERT_NE(logic, nullptr);
    Blogic& w = *logic;

    whenBoardGets([](const QByteArray& fr) { return commandOf(fr) == 60; },
                  [] { menuItem("mnuholsch")->trigger(); });
    // The user reads the holiday window for 5 s, then closes it.
    bool compiling = false;
    bool openedDuringCompile = false;
    double openedAt = -1;
    QTimer reading;
    reading.setInterval(1);
    QObject::connect(&reading, &QTimer::timeout, [&] {
        Window* h = WindowRegistry::instance().find(QStringLiteral("holiday"));
        if (!h || !h->isModalRunning())
            return;
        if (openedAt < 0) {
            openedAt = programSeconds();
            openedDuringCompile = compiling;
        }
        if (programSeconds() - openedAt < 5)
            return;
        reading.stop();
        if (!h->unload())
            h->hide();
    });
    reading.start();
    compiling = true;
    w.control<QPushButton>("compile")->click();
    compiling = false;
    EXPECT_TRUE(fired);
    ASSERT_TRUE(settle(60));
    ASSERT_TRUE(waitFor(30, [&reading] { return !reading.isActive(); }));

    EXPECT_EQ(Dialogs::shownTexts().value(0), "Download 100% Successful");
    EXPECT_GE(openedAt, 0) << "the holiday window never opened";
    EXPECT_FALSE(openedDuringCompile);
    // All the board received: the compile's writes (the enable block, then
    // a block a statement), one right after the other.
    const QList<boardsim::LogEntry> frames = framesTheBoardGot();
    ASSERT_EQ(frames.size(), 7);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(commandOf(frames[i].bytes), 60) << "frame " << i;
        if (i > 0) {
            EXPECT_LT(frames[i].at - frames[i - 1].at, 2.5) << "pause before frame " << i;
        }
    }
    EXPECT_GT(openedAt, frames.last().at);

    w.control<QPushButton>("exitall")->click();
}

// A click on board2.KVL in the board-file list while a logic program is
// being compiled into board 1 waits for the compile's end: every frame of
// the compile reaches board 1, the download succeeds, and then board2.KVL
// opens.
TEST_F(BusyOperations, ABoardFileClickDuringACompileWaitsForItsEnd)
{
    Blogic* logic = openLogicOnBoard1WithBoard2Listed();
    ASSERT_NE(logic, nullptr);
    Blogic& w = *logic;
    Form1& f = form1();

    int blocksBeforeTheClick = 0;
    int blocks = 0;
    onFrame = [&](const QByteArray& fr) {
        if (commandOf(fr) == 60 && ++blocks == 3)
            QTimer::singleShot(0, [&] {
                blocksBeforeTheClick = blocks;
                f.jobfile()->setListIndex(1);
                toolbar::jobfile_Click();
            });
    };
    w.control<QPushButton>("compile")->click();
    ASSERT_TRUE(settle(60));

    EXPECT_EQ(blocksBeforeTheClick, 3);
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Download 100% Successful");
    const QList<boardsim::LogEntry> frames = framesTheBoardGot();
    ASSERT_EQ(frames.size(), 7);
    for (qsizetype i = 0; i < frames.size(); ++i) {
        EXPECT_EQ(commandOf(frames[i].bytes), 60) << "frame " << i;
        EXPECT_EQ(static_cast<std::uint8_t>(frames[i].bytes[1]), 1) << "frame " << i;
    }
    EXPECT_EQ(f.panel(4), "board2.KVL");
    EXPECT_EQ(form6().flush, 0);
    w.control<QPushButton>("exitall")->click();
}

// A click on board2.KVL waits for a compile into board 1; the board is then
// lost and the download fails. Opening a board file needs no link: the
// click then opens board2.KVL, and the list names the file that is open.
TEST_F(BusyOperations, ABoardFileClickWaitingForAFailedDownloadOpensItsFile)
{
    Blogic* logic = openLogicOnBoard1WithBoard2Listed();
    ASSERT_NE(logic, nullptr);
    Blogic& w = *logic;
    Form1& f = form1();

    bool waited = false;
    int blocks = 0;
    onFrame = [&](const QByteArray& fr) {
        if (commandOf(fr) == 60 && ++blocks == 3)
            QTimer::singleShot(0, [&] {
                f.jobfile()->setListIndex(1);
                toolbar::jobfile_Click();
                waited = command::waiting();
                server.reset(); // the board is lost
            });
    };
    w.control<QPushButton>("compile")->click();
    ASSERT_TRUE(settle(60));

    EXPECT_TRUE(waited);
    const QStringList texts = Dialogs::shownTexts();
    EXPECT_TRUE(texts.contains("Download Failed Please Try Again")) << texts.join('|').toStdString();
    EXPECT_FALSE(texts.join('|').contains("Was Not Carried Out")) << texts.join('|').toStdString();
    EXPECT_EQ(f.panel(4), "board2.KVL");
    EXPECT_TRUE(f.boardFilePath().endsWith("/board2.KVL"));
    EXPECT_EQ(f.jobfile()->selectedFileName(), "board2.KVL");
    for (const boardsim::LogEntry& e : framesTheBoardGot())
        EXPECT_EQ(static_cast<std::uint8_t>(e.bytes[1]), 1);
    w.control<QPushButton>("exitall")->click();
}

} // namespace
