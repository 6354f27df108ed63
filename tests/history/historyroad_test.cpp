// End to end: the simulated board on a loopback TCP port logs history; the
// program starts, connects, opens the job, opens "Retrieve History Data To
// File" from the menu and retrieves the inputs into a file.
#include "app/form1.h"
#include "app/openjob.h"
#include "common/command.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "history/histupload.h"
#include "link/form6.h"
#include "shell/toolbar.h"
#include "status/dostat.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

// Acts on the first window that comes up modal, then closes it: as a
// user's first action, at a moment when a press runs at once (not while the
// window's opening or a poll waits below it, when the press would wait).
void onModal(std::function<void(Window&)> fn)
{
    auto* t = new QTimer;
    t->setInterval(1);
    QObject::connect(t, &QTimer::timeout, [t, fn] {
        for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
            if (!w->isModalRunning() || form6().busy() || !command::mayRunNow())
                continue;
            t->stop();
            t->deleteLater();
            fn(*w);
            if (w->isLoaded() && w->isModalRunning() && !w->unload())
                w->hide();
            return;
        }
    });
    t->start();
}

} // namespace

class HistoryRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        board->setFirmware(21);
        board->clock().year = 24;
        boardsim::addHistoryCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    }

    // Inputs 1 and 2 at 60 minutes; two days logged in month m.
    void logTwoDays()
    {
        QByteArray setup(50, '\0');
        setup[1] = 3;
        setup[2] = 60;
        setup[7] = 6;
        boardsim::historyOf(*board).setup = setup;
        QByteArray recs;
        for (int d = 1; d <= 2; ++d)
            for (int hour = 0; hour < 24; ++hour)
                recs += boardsim::historyStamp(m, d, hour * 4) + QByteArray("\xD2\x02\xF6\xFF", 4);
        boardsim::logRecords(*board, 56, 0, 6, recs);
    }

    // Started, connected, with Plaza/board1.KVL open.
    void startWithTheJob()
    {
        start();
        connect();
        Form1& f = form1();
        openjob().jobpath = homeFile("Plaza");
        openjob().systemname = "Plaza";
        ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board1.KVL")));
        ASSERT_TRUE(f.dbopen());
        f.setPanel(4, "board1.KVL");
        f.version_chk();
        f.online = 1;
        f.jobstat = 1;
        f.sysmode = 1;
        f.udstop = true;
        Dialogs::clear();
    }

    // Retrieves the two days of inputs from the menu into Plaza/inputs.csv
    // and returns the file.
    QByteArray retrieveInputs()
    {
        bool ran = false;
        onModal([&](Window& w) {
            ASSERT_EQ(w.name(), "histupload");
            Histupload& h = histupload();
            h.uploadsel(9)->setChecked(true);
            h.huText(1)->setCurrentText(QString::number(m));
            h.huText(2)->setCurrentText("1");
            h.huText(3)->setCurrentText(QString::number(m));
            h.huText(4)->setCurrentText("2");
            Dialogs::queueFile(homeFile("Plaza/inputs.csv"));
            h.huCommand1()->click();
            EXPECT_EQ(h.uploadstatus()->text(), "History Upload Complete !!!!");
            EXPECT_EQ(h.rcount()->text(), "48");
            ran = true;
            h.hudone()->click();
        });
        QAction* a = form1().mainWindow()->findChild<QAction*>("mnudownload");
        EXPECT_NE(a, nullptr);
        if (a)
            a->trigger();
        EXPECT_TRUE(ran);
        QFile out(homeFile("Plaza/inputs.csv"));
        if (!out.open(QIODevice::ReadOnly))
            return {};
        return out.readAll();
    }

    void expectTwoDays(const QByteArray& csv)
    {
        EXPECT_TRUE(csv.contains("Plaza,board1.KVL," + QByteArray::number(m) + "/2/24 23:0,              72.2 ,-1 ,\r\n"))
            << csv.left(300).toStdString();
        EXPECT_EQ(csv.count("\r\n"), 1 + 48 + 2);
    }

    const int m = QDate::currentDate().month() == 3 ? 4 : 3;
};

TEST_F(HistoryRoad, InputsFromTheMenuOverTcpIntoAFile)
{
    logTwoDays();
    startWithTheJob();
    expectTwoDays(retrieveInputs());
}

// A click in the board-file list stops whatever polls the board and then
// leaves the link usable: the retrieval started right after it reads the
// board's set-up and writes the file.
TEST_F(HistoryRoad, RightAfterAClickInTheBoardFileList)
{
    logTwoDays();
    startWithTheJob();
    Form1& f = form1();
    // The retrieval starts before the next pass of the periodic refresh.
    f.Timer1()->stop();
    f.getpath();
    f.jobfile()->setListIndex(0);
    toolbar::jobfile_Click();
    ASSERT_EQ(f.panel(4), "board1.KVL");
    expectTwoDays(retrieveInputs());
    EXPECT_FALSE(Dialogs::shownTexts().join("|").contains("failed")) << Dialogs::shownTexts().join("|").toStdString();
}

// Board Status polls the board all the while: none of its frames comes
// between the retrieval's frames, and it polls again after the run.
TEST_F(HistoryRoad, BoardStatusPollsNothingBetweenTheRetrievalsFrames)
{
    boardsim::addBlockCommands(*board);
    boardsim::addIosetupCommands(*board);
    boardsim::addStatusCommands(*board);
    board->setFirmware(21);
    logTwoDays();
    startWithTheJob();
    form1().Timer1()->stop();
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(waitFor(20, [this] { return !framesWithCommand(*board, 42).isEmpty(); }));
    // From the run's set-up read on, the status timer is due at every turn
    // of the event loop, and only the run's frames (set-up, inputs, the
    // next-block byte) may reach the board. A stranger breaks the block
    // train: the ticks stop there, so that the run ends with its retries.
    QTimer due;
    due.setInterval(0);
    QObject::connect(&due, &QTimer::timeout, [&d] { d.ditimer_Timer(); });
    bool inRun = false;
    QString stranger;
    board->logSink = [&](const QString& line) {
        if (!line.startsWith("<- ") || !stranger.isEmpty())
            return;
        if (line.startsWith("<- 05 01 5F")) {
            inRun = true;
            due.start();
        } else if (inRun && !line.startsWith("<- 05 01 38") && line != "<- 0D") {
            stranger = line;
            due.stop();
        }
    };
    expectTwoDays(retrieveInputs());
    board->logSink = nullptr;
    EXPECT_TRUE(inRun);
    EXPECT_EQ(stranger, QString()) << "a frame between the retrieval's frames";
    // The page polls again once the run has ended.
    board->clearLog();
    EXPECT_TRUE(waitFor(20, [this] { return !framesWithCommand(*board, 42).isEmpty(); }));
    due.stop();
    d.unload();
}
