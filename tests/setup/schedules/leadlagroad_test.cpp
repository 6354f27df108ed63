// The installer's road to the timed overrides of the digital inputs: start,
// connect over a loopback TCP port, open the job, open the window from the
// menu, see the board's values arrive with the refresh, be told of the
// board's lead output out of range at Edit, have a time refused, send, and
// find the board and the board file changed, the lead output as the board
// held it.

#include "boardsim/commands_overrides.h"
#include "common/recordfile.h"
#include "setup/schedules/leadlag.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class LeadlagRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addOverrideCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        QStringList records(1695);
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }

    QString boardPath;
};

} // namespace

TEST_F(LeadlagRoad, DigitalInputOverrideTimeFromTheMenuToTheBoard)
{
    // The board: enable on, digital input 2 held 90 s, lead 1 on output 9,
    // which the window does not show and allows only 0 - 8.
    board->writeMemory(boardsim::kLeadLagMemory, bytesOf({7, 9, 0, 0, 0, 1, 0, 0, 0, 0, 90}));
    start();
    connect();
    openJob();
    Form1& f = form1();
    f.globals.dilog[1] = "Lobby Pushbutton";

    bool done = false;
    whenModal("leadlag", [&] {
        Leadlag& w = leadlag();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.dilb(6)->text(), "Lobby Pushbutton");
        QLineEdit* delay1 = w.box("delay1");
        QLineEdit* delay2 = w.box("delay2");
        // The refresh brings the board's values.
        ASSERT_TRUE(waitFor(6, [delay2] { return delay2->text() == "00090"; }));
        EXPECT_TRUE(w.dioenb()->isChecked());
        waitFor(0.5, [&w] { return w.exitButton()->text() == "&Exit"; });

        Dialogs::clear();
        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Lead 1 is 9 (allowed 0 - 8)"});
        // A time past 65535 seconds is refused.
        type(delay1, "65536");
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(framesOf(64).isEmpty());
        EXPECT_EQ(fileRecord(872), "");

        type(delay1, "300");
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        const QList<QByteArray> frames = framesOf(64);
        ASSERT_EQ(frames.size(), 1);
        EXPECT_EQ(frames[0], bytesOf({0x05, 0x01, 0x40, 0x12, 7, 9, 0, 0, 0, 1, 1, 44, 0, 0, 90, 0, 0, 0, 0, 0, 0,
                                      0, 0xF3, 0x03}));
        EXPECT_EQ(delay1->text(), "00300");
        EXPECT_EQ(fileRecord(867), "9");
        EXPECT_EQ(fileRecord(872), "1");
        EXPECT_EQ(fileRecord(873), "44");
        EXPECT_EQ(fileRecord(876), "90");
        EXPECT_EQ(f.panel(2), "Data Transfer Successful!!");
        w.exitButton()->click();
        EXPECT_FALSE(w.isLoaded());
        done = true;
    });
    QAction* item = f.mainWindow()->findChild<QAction*>("mnuleadlag");
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->text(), "Timed Overrides");
    item->trigger();
    ASSERT_TRUE(done);
    EXPECT_TRUE(f.udstop);
    EXPECT_EQ(board->readMemory(boardsim::kLeadLagMemory, 12), bytesOf({7, 9, 0, 0, 0, 1, 1, 44, 0, 0, 90, 0}));
}
