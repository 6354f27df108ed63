// The bulk transfer end to end, with the simulated board on a loopback TCP
// port: start the program, connect, open a job, send the holiday schedules
// of the job's board files from the menu, and find them on the board.

#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include "boardsim/commands_setup.h"
#include "common/recordfile.h"
#include "transfer/dwnload.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;
using transfer::Box;

namespace {

class TransferRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[0] = "12"; // first holiday date
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    }
};

} // namespace

TEST_F(TransferRoad, SendHolidaysFromTheMenu)
{
    start();
    connect();
    openJob();
    QString log;
    whenModal("dwnload", [&] {
        Dwnload& d = dwnload();
        EXPECT_EQ(d.form()->windowTitle(), "Send File Data To Controller");
        EXPECT_EQ(d.dlapply()->text(), "Restore System Data");
        d.dlall()->click();
        d.box(Box::Holiday)->setChecked(true);
        d.dlapply()->click();
        log = d.logtext();
    });
    QAction* a = form1().mainWindow()->findChild<QAction*>("mnudl");
    ASSERT_NE(a, nullptr);
    a->trigger();
    EXPECT_EQ(log, "Send Data Holiday Schedules ...\r\nboard1.KVL Complete\r\nData Sent 100% Successful !\r\n\r\n");
    const QList<QByteArray> frames = framesWithCommand(*board, 24);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(int(frames[0][1]), 1);
    EXPECT_EQ(int(frames[0][4]), 12);
    EXPECT_FALSE(dwnload().isLoaded());
}
