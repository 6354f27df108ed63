// The installer's road to the digital and setpoint alarms: start, connect
// over a loopback TCP port, open the job, open the window by name (no menu
// opens it), see the board's alarms arrive with the refresh, edit, have a
// value refused, send, and find the board and the board file changed.

#include "app/openers.h"
#include "boardsim/commands_alarms.h"
#include "common/recordfile.h"
#include "setup/alarms/didoalarms.h"
#include "setup/alarms/register.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class DidoRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        board->setFirmware(33);
        boardsim::addAlarmCommands(*board);
        alarms::registerWindows();
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }

    QString boardPath;
};

} // namespace

TEST_F(DidoRoad, DigitalAlarmsFromTheBoardToTheBoardAndTheBoardFile)
{
    // Table 1 enabled; alarm 1: input 2 ON, output 3 OFF, output 1 ON.
    board->writeMemory(boardsim::kDidoTable1Memory, bytesOf({1, 0x12, 0x03, 0x11, 0, 0, 30}));
    start();
    connect();
    openJob();
    Form1& f = form1();
    f.globals.dilog[1] = "Flow Switch";

    bool done = false;
    whenModal("didoalarms", [&] {
        Didoalarms& d = didoalarms();
        EXPECT_TRUE(d.isVisible());
        // The board file knew no firmware version; the refresh learns it
        // from the board and shows the newer layout.
        ASSERT_TRUE(waitFor(20, [&d] { return d.alarmdat(0)->currentText() == "Flow Switch"; }));
        EXPECT_EQ(d.didopos, 2);
        EXPECT_EQ(d.alarmdat(1)->currentText(), "ON");
        EXPECT_EQ(d.alarmdat(2)->currentIndex(), 3);
        EXPECT_EQ(d.alarmdat(5)->currentText(), "ON");
        EXPECT_EQ(d.didodelay()->text(), "30");
        EXPECT_TRUE(d.didoenb()->isChecked());
        waitFor(5, [&d] { return d.exitButton()->text() == "&Exit"; });

        // Edit alarm 3: "ON and Dialout" on output 2.
        d.saveall()->click();
        ASSERT_EQ(d.saveall()->text(), "Send To Controller");
        d.almnumber()->setCurrentIndex(2);
        emit d.almnumber()->activated(2);
        d.alarmdat(4)->setCurrentIndex(2);
        d.alarmdat(5)->setCurrentIndex(3);
        board->clearLog();
        d.saveall()->click();
        ASSERT_EQ(framesOf(100).size(), 1);
        ASSERT_EQ(framesOf(102).size(), 1);
        EXPECT_EQ(framesOf(100)[0].size(), 55);
        EXPECT_EQ(framesOf(102)[0].size(), 71);
        EXPECT_EQ(framesOf(100)[0].left(11), bytesOf({0x05, 0x01, 0x64, 0x31, 1, 0x12, 0x03, 0x11, 0, 0, 30}));
        EXPECT_EQ(board->readMemory(boardsim::kDidoTable1Memory + 15, 1), bytesOf({50}));
        EXPECT_EQ(fileRecord(1503), "50");
        EXPECT_EQ(fileRecord(1489), "18");
        EXPECT_EQ(f.panel(2), "Data Transfer Successful!!");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

        // A delay the board's two bytes cannot hold is refused.
        d.saveall()->click();
        type(d.didodelay(), "70000");
        board->clearLog();
        Dialogs::clear();
        d.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(framesOf(100).isEmpty());
        EXPECT_EQ(fileRecord(1505), "0");
        type(d.didodelay(), "300");
        Dialogs::clear();
        d.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(fileRecord(1505), "1"); // alarm 3's delay, high byte first
        EXPECT_EQ(fileRecord(1506), "44");
        d.exitButton()->click();
        EXPECT_FALSE(d.isLoaded());
        done = true;
    });
    ASSERT_TRUE(openers::open("didoalarms"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(f.udstop);
    EXPECT_EQ(board->readMemory(boardsim::kDidoTable1Memory + 17, 2), bytesOf({1, 44}));
}
