// The road an installer walks, end to end, with the simulated board on a
// loopback TCP port: start the program, connect, open a job, open a window
// from the menu, watch the refresh bring the board's data, edit, send, and
// find the board's memory and the board file changed.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/refresh.h"
#include "app/titles.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_setup.h"
#include "boardsim/transports.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/comm.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "setup/points/assignpoint.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/litecontrol.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolBar>

#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setpoint.h"
#include "setup/points/iosetup.h"
#include "setup/points/setpoint.h"
#include <QComboBox>
#include <functional>
#include <memory>
#include <ostream>

using namespace tvx;
using namespace tvx::test;

namespace {

// Builds a byte array from int literals, one char per value, so values such as 0xFC or 216 keep
// their low eight bits. The tests compare sent frames and board memory against these arrays.
QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

// Fixture for the end-to-end road. RoadTest supplies the simulated board, the program and helpers
// such as start, connect and openJob. SetUp adds the holiday and block commands that these tests
// use and writes one board file, Plaza/board1.KVL, which openJob then opens.
class InstallerRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);

        // A job with one board file: holidays, titles and the board type.
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        // Records are indexed from zero while the board file numbers them from one, so records[k]
        // is record k+1. For example, records[614 + n - 1] is record 614 + n, and the titles test
        // reads title 1 back as fileRecord(615). The later tests that rewrite this file use the
        // same 1695-record length.
        QStringList records(1695);
        records[0] = "1";
        records[1] = "1";
        records[30] = "1";
        for (int n = 1; n <= 8; ++n)
            records[614 + n - 1] = titles::defaultTitle(n);
        records[1601] = "1";
        // The ASSERT ends SetUp, and so the test, if the board file cannot be written.
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }

    // Finds the action by its object name, such as "mnuholsch", anywhere under the main window and
    // triggers it as a click would. The tests check their done flags right after this returns, so
    // a modal window's whenModal body must run inside this call.
    void menu(const char* item)
    {
        QAction* a = form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }

    // Both helpers only bind this fixture's board and board file to the shared support functions.
    // fileRecord takes the one-based record number.
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }

    QString boardPath;
};

} // namespace

TEST_F(InstallerRoad, HolidayScheduleFromTheMenuToTheBoardAndTheBoardFile)
{
    // The board starts with holidays 7/4 and 11/23 and flags 0, 1, 1, while the board file from
    // SetUp holds other values. Seeing "07" in the window therefore proves the refresh read the
    // board. Flag 0 leaves check 1 unticked and flag 1 ticks check 2.
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({7, 4, 11, 23}, {0, 1, 1}));
    start();
    connect();
    openJob();
    Form1& f = form1();
    ASSERT_EQ(f.online, 1);

    // While the refresh reads the board, the exit button says so.
    QStringList duringRead;
    // The sink sees every logged frame line. The prefix matches the frame that starts 05 01 19 00,
    // and the exit button's text is recorded only while the window is loaded. Exactly one entry
    // means that frame went out once with the window up.
    board->logSink = [&duringRead](const QString& line) {
        if (line.startsWith("<- 05 01 19 00") && holiday().isLoaded())
            duringRead << holiday().exitButton()->text();
    };

    bool firstDone = false;
    // The body runs when the "holiday" window opens modally from menu("mnuholsch") below. An
    // ASSERT that fails inside a lambda only leaves the lambda, so firstDone is what shows
    // afterwards that the body ran to its end.
    whenModal("holiday", [&] {
        Holiday& h = holiday();
        EXPECT_TRUE(h.isVisible());
        // The board's holidays replace the board file's with the refresh's
        // first read (counted in reads, not time: a busy machine can stretch
        // a refresh).
        ASSERT_TRUE(waitFor(20, [&h] { return h.hsText(1)->text() == "07"; }));
        ASSERT_EQ(duringRead.size(), 1);
        EXPECT_EQ(duringRead.first(), "&Updating");
        // The result of this wait is not asserted; the EXPECT below reports it if the button never
        // returns to "&Exit".
        waitFor(5, [&h] { return h.exitButton()->text() == "&Exit"; });
        EXPECT_EQ(h.exitButton()->text(), "&Exit");
        EXPECT_EQ(h.hsText(2)->text(), "04");
        EXPECT_EQ(h.hsText(4)->text(), "23");
        EXPECT_FALSE(h.hsCheck(1)->isChecked());
        EXPECT_TRUE(h.hsCheck(2)->isChecked());
        EXPECT_EQ(h.hsCheck(1)->text(), "     Output 1");

        // Edit, type holiday 1 = 12/25 for output 1, and a "05".
        h.saveall()->click();
        ASSERT_EQ(h.saveall()->text(), "Send To Controller");
        type(h.hsText(1), "12");
        type(h.hsText(2), "25");
        type(h.hsText(3), "05");
        // Clicks 8 pixels in from the left at mid-height, so output 1's check box is toggled by a
        // real mouse event.
        QTest::mouseClick(h.hsCheck(1), Qt::LeftButton, {}, QPoint(8, h.hsCheck(1)->height() / 2));
        EXPECT_EQ(h.hsText(1)->text(), "12");
        EXPECT_EQ(h.hsText(3)->text(), "05");
        EXPECT_TRUE(h.hsCheck(1)->isChecked());

        board->clearLog();
        h.saveall()->click();
        // The expected payload holds holiday 1 as the typed 12/25, then the typed 5 and the 23
        // read from the board. All three flags are set, because output 1 was ticked on top of the
        // 0, 1, 1 that was read.
        const QByteArray sent = holidayBytes({12, 25, 5, 23}, {1, 1, 1});
        const QList<QByteArray> frames = framesOf(24);
        ASSERT_EQ(frames.size(), 1);
        // 44 bytes are 4 header bytes, the 38-byte payload checked at mid(4, 38) and 2 trailing
        // bytes. In the header, 0x18 is 24, the command filtered on, and 0x26 is 38, the payload
        // length. 0x0C and 0x19 are the payload's first bytes, 12 and 25.
        EXPECT_EQ(frames[0].size(), 44);
        EXPECT_EQ(frames[0].left(6), bytes({0x05, 0x01, 0x18, 0x26, 0x0C, 0x19}));
        EXPECT_EQ(frames[0].mid(4, 38), sent);
        EXPECT_TRUE(board->replies().contains(bytes({0x06})));
        EXPECT_EQ(boardsim::holidayBytes(*board), sent);
        // The file stores numbers without leading zeros, so the typed "05" becomes record "5".
        // Record 5 was empty after SetUp and now reads "0", so the save also writes boxes that
        // were not edited.
        EXPECT_EQ(fileRecord(1), "12");
        EXPECT_EQ(fileRecord(2), "25");
        EXPECT_EQ(fileRecord(3), "5");
        EXPECT_EQ(fileRecord(4), "23");
        EXPECT_EQ(fileRecord(5), "0");
        EXPECT_EQ(fileRecord(31), "1");
        EXPECT_EQ(fileRecord(34), "0");
        EXPECT_EQ(h.saveall()->text(), "Edit");
        EXPECT_EQ(f.panel(2), "Data Transfer Successful!!");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

        // Month 13 or day 32: one "Invalid Input", nothing stored or sent.
        h.saveall()->click();
        // Each bad value goes into its own box while the others stay valid, and each is refused
        // with a single dialog. Typing the old text back afterwards lets the next case start again
        // from the sent 12/25.
        for (auto [box, text] : {std::pair{1, "13"}, std::pair{2, "32"}}) {
            SCOPED_TRACE(text);
            const QString before = h.hsText(box)->text();
            type(h.hsText(box), text);
            board->clearLog();
            Dialogs::clear();
            h.saveall()->click();
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
            EXPECT_TRUE(framesOf(24).isEmpty());
            EXPECT_EQ(fileRecord(1), "12");
            EXPECT_EQ(fileRecord(2), "25");
            EXPECT_EQ(h.saveall()->text(), "Send To Controller");
            type(h.hsText(box), before);
        }
        Dialogs::clear();

        // Closed online after a change: nothing asked, nothing stored.
        type(h.hsText(5), "03");
        h.exitButton()->click();
        EXPECT_FALSE(h.isLoaded());
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(fileRecord(5), "0");
        firstDone = true;
    });
    menu("mnuholsch");
    ASSERT_TRUE(firstDone);
    // udstop is true once the holiday window has closed; the time schedule, sensor and setpoint
    // tests check the same after their windows close.
    EXPECT_TRUE(f.udstop);

    // Once more: the link goes down while the window is open; closing after a
    // change asks, and Yes writes the board file.
    bool secondDone = false;
    whenModal("holiday", [&] {
        Holiday& h = holiday();
        EXPECT_EQ(h.hsText(1)->text(), "12"); // the board file as stored
        h.saveall()->click();
        type(h.hsText(5), "03");
        // Setting online to 0 while the window is open makes Exit take the offline road: it asks,
        // and the queued Yes writes record 5 as "3".
        f.online = 0;
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        h.exitButton()->click();
        EXPECT_FALSE(h.isLoaded());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
        EXPECT_EQ(fileRecord(5), "3");
        secondDone = true;
    });
    menu("mnuholsch");
    ASSERT_TRUE(secondDone);
}

TEST_F(InstallerRoad, MenuRefusesTheHolidayWindowWithoutALink)
{
    // Started without connect(), so online stays 0. The job still opens, and the holiday window
    // never loads.
    start();
    whenModal("comm", [] {}); // opened offline, the job offers the connection window
    openJob();
    menu("mnuholsch");
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !"});
    EXPECT_FALSE(holiday().isLoaded());
}

TEST_F(InstallerRoad, TitlesFromTheMenuToTheBoardAndTheBoardFile)
{
    // The board already holds titles of its own for block 1.
    const QByteArray block1 =
        (QByteArray("Boiler").leftJustified(25, ' ') + QByteArray("Chiller").leftJustified(25, ' ') +
         QByteArray("Tower Fan").leftJustified(25, ' '));
    // The block holds three titles padded to 25 bytes each. The window box and the board file show
    // them padded to 24 characters, one short of the board's slot.
    board->writeMemory(boardsim::kBlockMemory, block1);
    start();
    connect();
    openJob();

    bool done = false;
    whenModal("assignpoint", [&] {
        AssignPoint& a = assignpoint();
        // Waits on the shared title for output 1 rather than on a box; box 2 is then checked
        // against the same read.
        ASSERT_TRUE(waitFor(20, [] { return titles::digiout(1).startsWith("Boiler"); }));
        EXPECT_EQ(a.box(2)->text(), "Chiller" + QString(17, ' '));
        // The read frame has 7 bytes: 4 header bytes with 0x57 = 87 as the command, one data byte
        // and 2 trailing bytes.
        EXPECT_EQ(framesOf(87).first(), bytes({0x05, 0x01, 0x57, 0x01, 0x01, 0x62, 0x03}));

        a.saveall()->click();
        type(a.box(2), "Chiller No. 2");
        board->clearLog();
        a.saveall()->click();
        const QList<QByteArray> frames = framesOf(86);
        // Sending writes eight frames with command 86, each 81 bytes, although only box 2 changed.
        ASSERT_EQ(frames.size(), 8);
        for (const QByteArray& fr : frames)
            EXPECT_EQ(fr.size(), 81);
        // The new title lands in the second 25-byte slot of board block 1. Records 615 and 616 are
        // titles 1 and 2, as SetUp laid them out.
        EXPECT_EQ(boardsim::blockBytes(*board, 1).mid(25, 25),
                  QByteArray("Chiller No. 2").leftJustified(25, ' '));
        EXPECT_EQ(fileRecord(616), "Chiller No. 2");
        EXPECT_EQ(fileRecord(615), "Boiler" + QString(18, ' '));
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        a.exitButton()->click();
        EXPECT_FALSE(a.isLoaded());
        done = true;
    });
    menu("mnupointassign");
    ASSERT_TRUE(done);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(InstallerRoad, TimeSchedulesFromTheMenuToTheBoardAndTheBoardFile)
{
    // A board of firmware 19 with output 1 on time frame 1 (06:30-18:00)
    // on Mondays.
    board->setFirmware(19);
    boardsim::addLightingCommands(*board);
    QByteArray blocks(168, '\0');
    blocks[0] = 1;    // enabled
    blocks[1] = 0x10; // Monday of output 1: slots 1 and 0
    // Bytes 113 to 116 are 6, 30, 18 and 0, which the window shows as on at 06:30 and off at
    // 18:00.
    blocks[113] = 6;
    blocks[114] = 30;
    blocks[115] = 18;
    board->writeMemory(boardsim::kLightingMemory, blocks);
    start();
    connect();
    openJob();
    // The board file keeps the version of its last save; ask the board.
    form1().version_chk();
    ASSERT_EQ(form1().versionValue(), 19);

    bool done = false;
    whenModal("litecontrol", [&] {
        Litecontrol& l = litecontrol();
        EXPECT_TRUE(l.isVisible());
        EXPECT_EQ(l.form()->windowTitle(), "Time Schedules");
        // The refresh brings the board's schedules.
        ASSERT_TRUE(waitFor(20, [&l] { return l.ontime(0)->text() == "06:30"; }));
        EXPECT_EQ(l.schedule(0)->text(), "01");
        EXPECT_EQ(l.ontime(1)->text(), "18:00");
        EXPECT_TRUE(l.lsenb()->isChecked());
        const QList<QByteArray> reads = framesOf(91);
        ASSERT_FALSE(reads.isEmpty());
        EXPECT_EQ(reads.first(), bytes({0x05, 0x01, 0x5B, 0x01, 0x02, 0x67, 0x03}));

        // Edit output 2: Tuesday on frames 3 and 12, frame 2 from 07:15,
        // linked onto output 3.
        l.saveall()->click();
        ASSERT_EQ(l.saveall()->text(), "Send To Controller");
        QRadioButton* out2 = l.lsOption(2);
        QTest::mouseClick(out2, Qt::LeftButton, {}, QPoint(8, out2->height() / 2));
        ASSERT_TRUE(out2->isChecked());
        // Choosing output 2 reloads the schedule boxes from that output's data, so box 0 drops
        // from output 1's "01" to "00".
        EXPECT_EQ(l.schedule(0)->text(), "00");
        type(l.schedule(4), "3");
        type(l.schedule(5), "12");
        type(l.ontime(2), "07");
        // The time box adds the colon itself after two digits, so keyClicks appends "15" after
        // "07:" to make 07:15.
        EXPECT_EQ(l.ontime(2)->text(), "07:");
        QTest::keyClicks(l.ontime(2), "15");
        QTest::mouseClick(l.slink(2), Qt::LeftButton, {}, QPoint(8, l.slink(2)->height() / 2));
        EXPECT_TRUE(l.slink(2)->isChecked());

        // Slot 20 does not fit the board's nibble pair: refused, nothing goes.
        type(l.schedule(6), "20");
        board->clearLog();
        Dialogs::clear();
        l.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(framesOf(70).isEmpty());
        EXPECT_EQ(fileRecord(955), "");
        EXPECT_EQ(l.saveall()->text(), "Send To Controller");
        type(l.schedule(6), "0");
        Dialogs::clear();

        board->clearLog();
        l.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        const QList<QByteArray> blocksSent = framesOf(70);
        // Two lighting blocks go out with command 70 (0x46), each 91 bytes, along with one frame
        // each of commands 93 and 60.
        ASSERT_EQ(blocksSent.size(), 2);
        EXPECT_EQ(blocksSent[0].size(), 91);
        EXPECT_EQ(blocksSent[0].left(6), bytes({0x05, 0x01, 0x46, 0x55, 0x01, 0x01}));
        EXPECT_EQ(framesOf(93).size(), 1);
        ASSERT_EQ(framesOf(60).size(), 1);
        EXPECT_EQ(framesOf(60)[0].mid(4, 7), bytes({7, 0xFC, 0xFE}) + QByteArray("LSBK"));
        const QByteArray block1 = boardsim::lightingBlock(*board, 1);
        // 60 is 0x3C, the nibble pair 3 and 12 typed into boxes 4 and 5 for Tuesday. Output 1's
        // 0x10 holds slots 1 and 0 in the same way.
        EXPECT_EQ(static_cast<int>(block1[17]), 60);                              // output 2, Tuesday
        EXPECT_EQ(static_cast<int>(block1[31]), 60);                              // output 3 by the link
        EXPECT_EQ(static_cast<int>(block1[1]), 0x10);                             // output 1 as read
        // Frame 2's on time lands in lighting block 2 at bytes 33 and 34 as 7 and 15, the hour and
        // the minutes that were typed.
        EXPECT_EQ(boardsim::lightingBlock(*board, 2).mid(33, 2), bytes({7, 15})); // frame 2 ON
        EXPECT_EQ(board->readMemory(boardsim::kLightingBackupMemory, 4), QByteArray("LSBK"));
        // Enabled, output 1 as read, output 2's Tuesday and its copy on
        // output 3, frame 2 ON, the link mask of output 2.
        const std::pair<int, const char*> stored[] = {{938, "1"},  {939, "16"},  {955, "60"}, {969, "60"},
                                                      {1055, "7"}, {1056, "15"}, {1464, "4"}};
        // The records keep the same bytes in decimal: 939 is 16 for 0x10, and 955 and 969 are 60
        // for 0x3C.
        for (const auto& [record, text] : stored)
            EXPECT_EQ(fileRecord(record), text) << record;
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        EXPECT_EQ(l.saveall()->text(), "Edit");

        l.exitButton()->click();
        EXPECT_FALSE(l.isLoaded());
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        done = true;
    });
    menu("mnulightcntrl");
    ASSERT_TRUE(done);
    EXPECT_TRUE(form1().udstop);
}

TEST_F(InstallerRoad, SensorSetupFromTheMenuToTheBoardAndTheBoardFile)
{
    // A board of firmware 29: input 1 is a 4-20 mA sensor from -40 to 250
    // in "F", temperatures in Celsius.
    board->setFirmware(29);
    boardsim::addIosetupCommands(*board);
    board->writeMemory(boardsim::kSensorTypeMemory, bytes({2, 0, 0, 0, 0, 0, 0, 0}) + QByteArray(8, '\0'));
    QByteArray block(57, '\0');
    // The range is two little-endian 16-bit values: 216, 255 is 0xFFD8, which is -40 in two's
    // complement, and 250, 0 is 250. The unit text starts at byte 32.
    block.replace(0, 4, bytes({216, 255, 250, 0}));
    block.replace(32, 24, QByteArray("  F").leftJustified(24, ' '));
    // blockBytes(*board, 9) reads these same bytes back after the send, so block 9 starts 75 * 8 =
    // 600 bytes into block memory.
    board->writeMemory(boardsim::kBlockMemory + 75 * 8, block);
    board->poke(boardsim::kCelsiusMemory, 1);
    {
        QStringList records(1695);
        records[1601] = "1";
        // Record 1279 is set to 29, matching the firmware set on the board above.
        records[1278] = "29";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    start();
    connect();
    openJob();

    bool done = false;
    whenModal("iosetup", [&] {
        Iosetup& io = iosetup();
        // The refresh brings the board's set-up into the window.
        ASSERT_TRUE(waitFor(20, [&io] { return io.sensunit(0)->text() == "  F"; }));
        EXPECT_EQ(io.sensortype(0)->currentText(), "4-20ma");
        EXPECT_EQ(io.sensordefine(0)->text(), "-40");
        EXPECT_EQ(io.sensordefine(1)->text(), "250");
        EXPECT_TRUE(io.fc()->isChecked());
        EXPECT_FALSE(framesOf(57).isEmpty());

        io.saveall()->click();
        ASSERT_EQ(io.saveall()->text(), "Send To Controller");
        // A range the board cannot hold is refused, and nothing goes out.
        type(io.sensordefine(1), "70000");
        board->clearLog();
        Dialogs::clear();
        io.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(framesOf(72).isEmpty());
        EXPECT_EQ(io.saveall()->text(), "Send To Controller");

        type(io.sensordefine(1), "212");
        io.sensortype(1)->setCurrentIndex(1);
        type(io.sensunit(1), "psi");
        io.digit(0)->setCurrentIndex(1);
        QTest::mouseClick(io.fc(), Qt::LeftButton, {}, QPoint(8, io.fc()->height() / 2));
        EXPECT_FALSE(io.fc()->isChecked());
        board->clearLog();
        Dialogs::clear();
        io.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(io.saveall()->text(), "Edit");
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        // A good send writes exactly one frame each of commands 72, 60, 78, 84, 86 and 97.
        for (int cmd : {72, 60, 78, 84, 86, 97})
            EXPECT_EQ(framesOf(cmd).size(), 1) << cmd;
        EXPECT_EQ(framesOf(60).value(0), bytes({0x05, 0x01, 0x3C, 0x04, 0x04, 0x02, 0xD1, 0x00, 0x20, 0x03}));
        // Input 1 keeps type 2, and input 2 becomes 1 from index 1 of its combo box.
        EXPECT_EQ(board->readMemory(boardsim::kSensorTypeMemory, 2), bytes({2, 1}));
        EXPECT_EQ(boardsim::blockBytes(*board, 9).mid(0, 4), bytes({216, 255, 212, 0}));
        EXPECT_EQ(boardsim::blockBytes(*board, 9).mid(32, 6), QByteArray("  Fpsi"));
        EXPECT_EQ(board->peek(boardsim::kCelsiusMemory), 0);
        EXPECT_EQ(fileRecord(1111), "2");
        EXPECT_EQ(fileRecord(1112), "1");
        // Record 1127 keeps the minimum as an unsigned 16-bit value: -40 becomes 65536 - 40 =
        // 65496, the same bits as the board's 216, 255. The typed 212 is sent as 212, 0 and stored
        // as "212".
        EXPECT_EQ(fileRecord(1127), "65496");
        EXPECT_EQ(fileRecord(1128), "212");
        EXPECT_EQ(fileRecord(1152), "psi");
        EXPECT_EQ(fileRecord(1470), "1");
        EXPECT_EQ(fileRecord(1487), "0");
        io.exitButton()->click();
        EXPECT_FALSE(io.isLoaded());
        done = true;
    });
    menu("mnusensesetup");
    ASSERT_TRUE(done);
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(InstallerRoad, SetpointsFromTheMenuToTheBoardAndTheBoardFile)
{
    // A board of firmware 20 whose output 1 heats on input 1 (one decimal)
    // at a count of 700 with offsets 20 and 15.
    boardsim::addSetpointCommands(*board);
    board->setFirmware(20);
    QByteArray mem(80, '\0');
    // After the leading 2 and 1, the bytes 0xBC, 0x02 are the little-endian count 0x02BC = 700.
    // With one decimal, the window shows 700 as 70.0 and offset 20 as 2.0.
    mem.replace(0, 6, bytes({2, 1, 0xBC, 0x02, 20, 15}));
    board->writeMemory(boardsim::kSetpointMemory, mem);
    {
        QStringList records(1695);
        records[1601] = "1";
        records[1278] = "20";
        for (int r = 1470; r <= 1477; ++r)
            records[r - 1] = "0";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    start();
    connect();
    openJob();

    bool done = false;
    whenModal("setpoint", [&] {
        Setpoint& w = setpoint();
        auto* sp = w.box("sotext2");
        ASSERT_TRUE(waitFor(20, [sp] { return sp->text() == "70.0"; }));
        EXPECT_EQ(w.box("sotext3")->text(), "2.0");
        EXPECT_TRUE(w.modeButton("soheat")->isChecked());

        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        // An offset below zero has no count: refused, nothing sent.
        type(w.box("sotext3"), "-2");
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        // -2 with one decimal is the count -20, below the 0 to 255 an offset byte holds.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 1 offset 1 is -20 (allowed 0 - 255)"});
        EXPECT_TRUE(framesOf(26).isEmpty());
        type(w.box("sotext3"), "2.5");
        type(sp, "72.5");
        // Down to output 2, type its setpoint, then send.
        QTest::keyClick(sp, Qt::Key_Down);
        ASSERT_EQ(w.steps().shown(), 2);
        w.control<QComboBox>("inputlist")->setCurrentIndex(0);
        // setCurrentIndex alone does not emit activated, so the signal is emitted by hand for the
        // window to act on the choice.
        emit w.control<QComboBox>("inputlist")->activated(0);
        type(sp, "-5.0");
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.saveall()->text(), "Edit");
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        const QList<QByteArray> frames = framesOf(26);
        ASSERT_EQ(frames.size(), 1);
        // Of the 92 bytes, 0x1A is 26, the command, and 0x56 is 86, the number of bytes between
        // the 4 header bytes and the 2 trailing ones.
        EXPECT_EQ(frames[0].size(), 92);
        EXPECT_EQ(frames[0].left(4), bytes({0x05, 0x01, 0x1A, 0x56}));
        // Output 1's 72.5 becomes count 725 = 0x02D5, bytes 213, 2, and offset 2.5 becomes 25.
        // Output 2's bytes start at 6, and -5.0 becomes -50, stored as 0xFFCE = 206, 255. Record
        // 456 keeps that value as 65486.
        EXPECT_EQ(boardsim::setpointBytes(*board).left(10), bytes({2, 1, 213, 2, 25, 15, 0, 1, 206, 255}));
        EXPECT_EQ(fileRecord(451), "725");
        EXPECT_EQ(fileRecord(452), "25");
        EXPECT_EQ(fileRecord(455), "1");
        EXPECT_EQ(fileRecord(456), "65486");
        w.exitButton()->click();
        EXPECT_FALSE(w.isLoaded());
        done = true;
    });
    menu("mnutemp");
    ASSERT_TRUE(done);
    EXPECT_TRUE(form1().udstop);
}

// A job made with File > New Job is offered at once, in this same run, by
// Communications > Connect's site list and by File > Open Job; also after
// Open Job has been used from the menu.
TEST_F(InstallerRoad, ANewJobIsOfferedAtOnceByConnectAndOpenJob)
{
    start();
    // Reads the rows in display order, so the expected lists also check the sort.
    const auto listed = [](QListWidget* list) {
        QStringList names;
        for (int i = 0; i < list->count(); ++i)
            names << list->item(i)->text();
        return names;
    };
    // Fills in the new-job window and saves it. sysmode is then put back to 0, because mnunew
    // refuses with "Job File Already Open" while sysmode is 1, as the menu test shows.
    const auto newJob = [this](const QString& name) {
        menu("mnunew");
        QA& q = qa();
        ASSERT_TRUE(q.isVisible());
        q.ssnobut_Click();
        q.ssanswer()->setEditText(name);
        q.brdconnect()->setEditText("1");
        q.ipaddress()->setText("127.0.0.1");
        q.portbox()->setText("4765");
        ASSERT_TRUE(q.setaction());
        form1().sysmode = 0;
    };
    // The connection window comes up modeless, the Open Job window modal.
    const auto connectOffers = [&] {
        menu("mnuconnectl");
        EXPECT_TRUE(comm().isVisible());
        const QStringList names = listed(comm().syslist());
        // Unloading the modeless connection window makes the next menu call build its list afresh.
        comm().unload();
        return names;
    };
    const auto openJobOffers = [&] {
        QStringList names;
        // The Open Job window is modal, so the names are read inside whenModal while
        // menu("mnuopen") runs.
        whenModal("openjob", [&] { names = listed(openjob().jobdir()); });
        menu("mnuopen");
        return names;
    };

    newJob("Second Site");
    EXPECT_EQ(connectOffers(), (QStringList{"Plaza", "Second Site"}));
    EXPECT_EQ(openJobOffers(), (QStringList{"Plaza", "Second Site"}));

    // Open Job has now been used from the menu.
    newJob("Third Site");
    EXPECT_EQ(openJobOffers(), (QStringList{"Plaza", "Second Site", "Third Site"}));
    EXPECT_EQ(connectOffers(), (QStringList{"Plaza", "Second Site", "Third Site"}));
    newJob("Fourth Site");
    // "Fourth Site" comes first because both lists sort by name, F before P, S and T, not by the
    // order the jobs were made.
    EXPECT_EQ(connectOffers(), (QStringList{"Fourth Site", "Plaza", "Second Site", "Third Site"}));
    EXPECT_EQ(openJobOffers(), (QStringList{"Fourth Site", "Plaza", "Second Site", "Third Site"}));
}
