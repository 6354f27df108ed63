// The installer's road to the heater set-up: start, connect over a loopback
// TCP port, open the job, open "Zentrova Setup" from the Program menu, see
// the board's values arrive with the refresh, edit, have a value refused,
// send, and find the board and the board file changed.

#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "setup/points/register.h"
#include "setup/points/tolvanex.h"
#include "shell/toolbar.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class TolvanexRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        points::registerWindows();
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        QStringList records(1695);
        records[1487] = "100"; // the board file: pump 1 external 10.0
        records[1488] = "0";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    void TearDown() override
    {
        tolvanex().unload();
        RoadTest::TearDown();
    }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }

    QString boardPath;
};

} // namespace

TEST_F(TolvanexRoad, HeaterFromTheBoardToTheBoardAndTheBoardFile)
{
    // The board: pump 1 external -10.0, internal 20.0, level 128.
    const int bytes[22] = {1, 155, 255, 200, 0, 0, 0, 0, 0, 0, 128};
    for (int k = 0; k < 22; ++k)
        board->heater()[k] = static_cast<std::uint8_t>(bytes[k]);
    start();
    connect();
    openJob();

    QAction* item = form1().mainWindow()->findChild<QAction*>("mnutolvanex");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    EXPECT_FALSE(t.isModalRunning());
    QLineEdit* edt = t.box("edt(0)");
    // First the board file's values, then the board's with the refresh.
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-10.0"; }));
    EXPECT_EQ(t.box("idt(0)")->text(), "20.0");
    EXPECT_EQ(t.label("ao1")->text(), "50.2%");

    t.saveall()->click();
    ASSERT_EQ(t.saveall()->text(), "Send To Controller");
    type(edt, "7000");
    t.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_EQ(fileRecord(1488), "100");
    type(edt, "-12.5");
    t.saveall()->click();
    EXPECT_EQ(fileRecord(1488), "130");
    EXPECT_EQ(fileRecord(1489), "255");
    // The refresh sends and ends the edit mode.
    ASSERT_TRUE(waitFor(6, [&t] { return t.saveall()->text() == "Edit"; }));
    EXPECT_EQ(board->heater()[1], 130);
    EXPECT_EQ(board->heater()[2], 255);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-12.5"; }));
}

// A Send pressed while the refresh that makes it is paused, then board2.KVL
// clicked in the board-file list: the send, made for board 1, goes to no
// board, and the user is told why.
TEST_F(TolvanexRoad, APendingSendWhoseBoardFileChangedGoesNowhereAndSaysSo)
{
    QStringList records(1695);
    records[1487] = "50";
    records[1488] = "0";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
    board->addAddress(2);
    start();
    connect();
    openJob();
    Form1& f = form1();
    f.mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    QLineEdit* edt = t.box("edt(0)");
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-10.0" || edt->text() == "10.0"; }));
    ASSERT_TRUE(waitFor(6, [&f] { return !f.updone; }));
    f.Timer1()->stop(); // the refresh pauses, as under Board Status

    t.saveall()->click();
    type(edt, "-12.5");
    t.saveall()->click();
    ASSERT_EQ(t.tvxsendflg, true);
    f.getpath();
    f.jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    ASSERT_EQ(f.panel(4), "board2.KVL");
    board->clearLog();
    f.autoupdate();

    EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());
    EXPECT_FALSE(t.tvxsendflg);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{command::notCarriedOutText(
                  "Send To Controller", "Another Board File Was Opened While It Waited For The Link")});
}
