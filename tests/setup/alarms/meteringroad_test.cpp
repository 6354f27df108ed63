// The installer's road to the kWh meter set-up: start, connect over a
// loopback TCP port, open the job, open the window by name (no menu opens
// it), see the board's values arrive with the refresh, edit, have a value
// refused, send, and find the board and the board file changed.

#include "app/openers.h"
#include "boardsim/commands_metering.h"
#include "common/recordfile.h"
#include "setup/alarms/kwhint.h"
#include "setup/alarms/register.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QDir>

#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class MeteringRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addMeteringCommands(*board);
        alarms::registerWindows();
        // The job's one board file, last written for firmware 18.
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        QStringList records(1695);
        records[1278] = "18";
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }
    static QByteArray bytes(std::initializer_list<int> v) { return bytesOf(v); }

    QString boardPath;
};

} // namespace

TEST_F(MeteringRoad, KwhMeterSetupFromTheBoardToTheBoardAndTheBoardFile)
{
    board->writeMemory(boardsim::kKwhMemory, bytes({1, 0, 30}));
    board->writeMemory(boardsim::kMeterMemory, bytes({0, 7, 0, 0, 3, 232}));
    start();
    connect();
    openJob();
    Form1& f = form1();
    f.globals.dilog[0] = "Main Service";

    bool done = false;
    whenModal("kwh_int", [&] {
        KwhInt& w = kwhInt();
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(w.meterlb(0)->text(), "Main Service");
        // The refresh brings the board's values.
        ASSERT_TRUE(waitFor(20, [&w] { return w.pulsedat(3)->text() == "1.000"; }));
        EXPECT_EQ(w.pulsedat(0)->text(), "0.256");
        EXPECT_EQ(w.pulsedat(1)->text(), "0.007");
        EXPECT_TRUE(w.kwhOption2()->isChecked());
        waitFor(5, [&w] { return w.exitButton()->text() == "&Exit"; });

        // Edit: meter 1 at 1.5 kWh a pulse ("1", then "5": the point comes
        // by itself), 15 minutes.
        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        type(w.pulsedat(0), "15");
        EXPECT_EQ(w.pulsedat(0)->text(), "1.5");
        QTest::mouseClick(w.kwhOption1(), Qt::LeftButton, {}, QPoint(8, w.kwhOption1()->height() / 2));
        EXPECT_TRUE(w.kwhOption1()->isChecked());
        board->clearLog();
        w.saveall()->click();
        const QList<QByteArray> meter1 = framesOf(33);
        ASSERT_EQ(meter1.size(), 1);
        EXPECT_EQ(meter1[0], bytes({0x05, 0x01, 0x21, 0x03, 0x05, 0xDC, 0x0F, 0x1D, 0x03}));
        ASSERT_EQ(framesOf(68).size(), 1);
        EXPECT_EQ(framesOf(68)[0].mid(4, 6), bytes({0, 7, 0, 0, 3, 232}));
        EXPECT_EQ(board->readMemory(boardsim::kKwhMemory, 3), bytes({5, 220, 15}));
        EXPECT_EQ(fileRecord(513), "5");
        EXPECT_EQ(fileRecord(514), "220");
        EXPECT_EQ(fileRecord(515), "15");
        EXPECT_EQ(fileRecord(936), "3");
        EXPECT_EQ(f.panel(2), "Data Transfer Successful!!");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

        // 70.5 kWh a pulse, pasted in, does not fit two bytes: refused.
        w.saveall()->click();
        w.pulsedat(2)->selectAll();
        w.pulsedat(2)->insert("70.5");
        EXPECT_EQ(w.pulsedat(2)->text(), "70.500");
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(framesOf(33).isEmpty());
        EXPECT_TRUE(framesOf(68).isEmpty());
        EXPECT_EQ(fileRecord(934), "0");
        type(w.pulsedat(2), "2");
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(fileRecord(934), "7");
        EXPECT_EQ(fileRecord(935), "208");
        w.exitButton()->click();
        EXPECT_FALSE(w.isLoaded());
        done = true;
    });
    ASSERT_TRUE(openers::open("kwh_int"));
    ASSERT_TRUE(done);
    EXPECT_TRUE(f.udstop);
    EXPECT_EQ(board->readMemory(boardsim::kMeterMemory, 6), bytes({0, 7, 7, 208, 3, 232}));
}
