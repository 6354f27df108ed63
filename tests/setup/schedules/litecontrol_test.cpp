// The lighting schedule window against the simulated board: reads and sends
// by firmware, the schedule backup, the schedule grid, time and link boxes,
// the wizard with its keys, the Edit presses and the close.

#include "support/setupfixture.h"

#include "app/openjob.h"
#include "common/filelistbox.h"
#include "app/refresh.h"
#include "boardsim/commands_lighting.h"
#include "setup/schedules/litecontrol.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;
using tvx::lighting::firstValueOf;

namespace {

// Record of lsvals i, lsduty i and lslink n.
constexpr int valueRecord(int i) { return 937 + i; }
// Values 1–173, duty 1–18 and links 1–8 sit in consecutive runs of board-file records: value 18 is
// record 955, link 2 is 1464 and link 8 is 1470.
constexpr int dutyRecord(int i) { return 1280 + i; }
constexpr int linkRecord(int n) { return 1462 + n; }

// The guard marker's frame as the board receives it.
const QByteArray kBackupData = bytesOf({7, 0xFC, 0xFE}) + QByteArray("LSBK");

// Each test starts with the simulated board answering the lighting commands at firmware 18, so the
// read and send lists are the short set unless a test raises it.
class LitecontrolWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addLightingCommands(*board);
        setFirmware(18);
    }
    void setFirmware(int v)
    {
        // The board's firmware changes first, then version_chk asks for it so the window chooses
        // its frames by the new value. The log is cleared so the version exchange never counts in
        // later request checks.
        board->setFirmware(v);
        form1().version_chk();
        ASSERT_FALSE(failed());
        board->clearLog();
    }
    // Opens the window as the menu does, without showing it.
    void open()
    {
        ASSERT_TRUE(form1().openlitecontrol());
        l.lsassignout();
    }
    // The schedule box of weekday d (1 = Monday), slot s.
    QLineEdit* slot(int d, int s) { return l.schedule(4 * (d - 1) + (s - 1)); }
    QStringList grid()
    {
        QStringList out;
        // The 28 boxes run four per weekday, covering two packed values a day: Monday's four boxes
        // show values 2 and 3 of the output on screen.
        for (int i = 0; i < 28; ++i)
            out << l.schedule(i)->text();
        return out;
    }
    QList<int> commands() const
    {
        QList<int> out;
        // Byte 1 of a request frame is the board address and byte 2 is the command, so 0x45 reads
        // as 69.
        for (const QByteArray& f : board->requests())
            out << static_cast<std::uint8_t>(f[2]);
        return out;
    }
    // The board's memory holding block values 1..168 = i mod 256 and duty
    // values 100 + i.
    void fillBoard()
    {
        QByteArray blocks, duty;
        // There are only 168 block values, so i % 256 is i itself; value 163 is 163, as the
        // hidden-value test reads back.
        for (int i = 1; i <= 168; ++i)
            blocks.append(char(i % 256));
        for (int i = 1; i <= 18; ++i)
            duty.append(char(100 + i));
        board->writeMemory(boardsim::kLightingMemory, blocks);
        board->writeMemory(boardsim::kLightingDutyMemory, duty);
    }

    // An empty schedule a save wrote: every record holds 0 (a file no save
    // wrote holds nothing of the board's: a Send reads the board first).
    void saveEmptySchedule()
    {
        for (int i = 1; i <= 168; ++i)
            rec(valueRecord(i)) = "0";
        for (int i = 1; i <= 18; ++i)
            rec(dutyRecord(i)) = "0";
    }

    Litecontrol& l = litecontrol();
};

} // namespace

TEST_F(LitecontrolWindow, OpensOnOutputOneWithTheDesignedControls)
{
    rec(valueRecord(2)) = "18";      // Monday of output 1: slots 1 and 2
    rec(valueRecord(114)) = "6";     // frame 1 ON 06:30
    rec(valueRecord(115)) = "30";
    // 18 = 0x12 shows Monday's slots 01 and 02. Duty 5 ticks dc 0 and 2 (bits 0 and 2), and link 6
    // ticks slink 1 and 2 (bits 1 and 2).
    rec(dutyRecord(3)) = "5";
    rec(linkRecord(1)) = "6";
    form1().globals.digiout[1] = "Chiller";
    open();
    EXPECT_EQ(l.form()->windowTitle(), "Time Schedules");
    EXPECT_EQ(l.lscnt, 1);
    EXPECT_TRUE(l.lsOption(1)->isChecked());
    EXPECT_EQ(l.lsOption(2)->text(), "Chiller");
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(l.lsOption(n)->isHidden(), n > 3) << n;
    for (const char* hidden : {"lsdone", "lsprev", "lsupdate", "copyenb", "systemsave"})
        EXPECT_TRUE(l.control<QWidget>(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(l.dc(0)->isHidden());
    EXPECT_EQ(l.lsdone()->text(), "&Next");
    EXPECT_EQ(l.saveall()->text(), "Edit");
    EXPECT_EQ(l.exitButton()->objectName(), "exitall");
    EXPECT_EQ(l.exitButton()->toolTip(), "Exit ");
    for (const char* frame : {"Frame2", "Frame3", "Frame4"})
        EXPECT_FALSE(l.control<QWidget>(frame)->isEnabled()) << frame;
    EXPECT_TRUE(l.control<QWidget>("Frame1")->isEnabled());

    EXPECT_EQ(grid().mid(0, 4), (QStringList{"01", "02", "00", "00"}));
    EXPECT_EQ(l.ontime(0)->text(), "06:30");
    EXPECT_EQ(l.ontime(1)->text(), "00:00");
    EXPECT_TRUE(l.dc(0)->isChecked());
    EXPECT_FALSE(l.dc(1)->isChecked());
    EXPECT_TRUE(l.dc(2)->isChecked());
    EXPECT_TRUE(l.slink(1)->isChecked());
    EXPECT_TRUE(l.slink(2)->isChecked());
    EXPECT_FALSE(l.slink(0)->isChecked());
    EXPECT_FALSE(l.lsenb()->isChecked());
}

TEST_F(LitecontrolWindow, ReadMakesTwoOrThreeExchangesByFirmware)
{
    fillBoard();
    struct Case {
        int firmware;
        int exchanges;
    } cases[] = {{18, 2}, {19, 3}, {100, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        // Firmware 18 reads only the two value blocks. Firmware 19 and later add the duty read,
        // command 91, whose 24-byte reply fills lsduty 1–18 with 101–118.
        setFirmware(c.firmware);
        open();
        l.lsreceive();
        EXPECT_FALSE(failed());
        const QList<QByteArray> req = board->requests();
        ASSERT_EQ(req.size(), c.exchanges);
        EXPECT_EQ(req[0], bytesOf({0x05, 0x01, 0x45, 0x00, 0x4E, 0x03}));
        // The second read carries the block number 2 as its one data byte; the first read carries
        // no data.
        EXPECT_EQ(req[1], bytesOf({0x05, 0x01, 0x45, 0x01, 0x02, 0x51, 0x03}));
        EXPECT_EQ(board->replies()[0].size(), 90);
        EXPECT_EQ(board->replies()[1].size(), 90);
        if (c.exchanges == 3) {
            EXPECT_EQ(req[2], bytesOf({0x05, 0x01, 0x5B, 0x01, 0x02, 0x67, 0x03}));
            EXPECT_EQ(board->replies()[2].size(), 24);
            EXPECT_EQ(l.lsduty(1), 101);
            EXPECT_EQ(l.lsduty(18), 118);
        } else {
            EXPECT_EQ(l.lsduty(1), 0); // untouched
        }
        EXPECT_EQ(l.lsvals(84), "84");
        EXPECT_EQ(l.lsvals(168), "168");
        EXPECT_EQ(l.lsvals(169), "");
        // Output 1's Monday: value 2 = slots 0 and 2.
        EXPECT_EQ(grid().mid(0, 2), (QStringList{"00", "02"}));
        EXPECT_EQ(rec(valueRecord(2)), ""); // nothing stored
        // Unloading between cases lets open() start afresh at the next firmware, and the cleared
        // log keeps each case's request count its own.
        l.unload();
        board->clearLog();
    }
}

TEST_F(LitecontrolWindow, AFailedReadFrameEndsTheReadAndShowsNothing)
{
    fillBoard();
    setFirmware(19);
    for (int failing = 0; failing < 3; ++failing) {
        SCOPED_TRACE(failing);
        rec(valueRecord(2)) = "7";
        open();
        // Each earlier exchange is answered in time and the one numbered failing goes silent. So
        // failing + 1 requests go out, and the read stops at the silence.
        for (int i = 0; i < failing; ++i)
            board->inject({boardsim::Fault::Delay, -1, 0, 1}); // answered in time
        board->inject({boardsim::Fault::Silence});
        l.lsreceive();
        EXPECT_TRUE(failed());
        EXPECT_EQ(board->requests().size(), failing + 1);
        // Block 1's values replace the opened 7 only if its exchange succeeded, and block 2's only
        // if the second did. Yet the grid stays as opened (7 = 0x07 shows 00 and 07) in every
        // case.
        EXPECT_EQ(l.lsvals(2), failing >= 1 ? "2" : "7");
        EXPECT_EQ(l.lsvals(85), failing >= 2 ? "85" : "");
        EXPECT_EQ(grid().mid(0, 2), (QStringList{"00", "07"})); // the screen as opened
        board->clearFaults();
        board->clearLog();
        // The failure flag is reset by hand so the next case's failed() reflects only its own
        // read.
        form1().commfailflg = false;
        l.unload();
    }
}

TEST_F(LitecontrolWindow, SendFromAnEmptyBoardFileByFirmware)
{
    struct Case {
        int firmware;
        QList<int> commands;
    } cases[] = {{18, {70, 70, 60}}, {19, {70, 70, 93, 60}}, {99, {70, 70, 93, 60}}, {100, {70, 70, 93}}};
    saveEmptySchedule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        open();
        l.litecontorlload();
        EXPECT_FALSE(failed());
        EXPECT_FALSE(form1().commfailflg);
        EXPECT_EQ(commands(), c.commands);
        const QList<QByteArray> req = board->requests();
        QByteArray block1(85, '\0'), block2(85, '\0');
        // Each block frame holds 85 data bytes behind 6 framing bytes, 91 in all: the block
        // number, then the values. The send sets the enable value 1 to 1 in block 1.
        block1[0] = 1;
        block1[1] = 1; // the enable value
        block2[0] = 2;
        EXPECT_EQ(req[0], wire(1, 70, block1));
        EXPECT_EQ(req[0].size(), 91);
        EXPECT_EQ(req[1], wire(1, 70, block2));
        if (c.firmware >= 19) {
            QByteArray duty(85, '\0');
            duty[0] = 1;
            EXPECT_EQ(req[2], wire(1, 93, duty));
            EXPECT_EQ(req[2].size(), 91);
            EXPECT_EQ(l.lsduty(1), 1);
        }
        if (c.firmware < 100) {
            EXPECT_EQ(req.last(), wire(1, 60, kBackupData));
        }
        // The backup frame writes its four letters at address 0xFCFE, so that memory holds them
        // below firmware 100 and stays zero at 100.
        EXPECT_EQ(board->readMemory(0xFCFE, 4), c.firmware < 100 ? QByteArray("LSBK") : QByteArray(4, '\0'));
        EXPECT_EQ(l.lsvals(1), "1");
        // The board's stored block 1 begins with the enable 1 and then Monday's 0; index i of
        // lightingBlock is value i + 1.
        EXPECT_EQ(boardsim::lightingBlock(*board, 1).left(2), bytesOf({1, 0}));
        l.unload();
        // The backup memory is zeroed between cases so the firmware 100 case shows that no backup
        // was written.
        board->writeMemory(0xFCFE, QByteArray(4, '\0'));
        board->clearLog();
    }
}

TEST_F(LitecontrolWindow, AnyFailedFrameFailsTheSendWhichGoesOn)
{
    setFirmware(19);
    struct Case {
        const char* what;
        std::vector<boardsim::FaultSpec> faults; // in reply order
        int frames;
        bool failed;
    };
    const boardsim::FaultSpec ok{boardsim::Fault::Delay, -1, 0, 1};
    const boardsim::FaultSpec nak{boardsim::Fault::Nak};
    // Faults apply in reply order, and ok is a delay that still answers in time. A lost or refused
    // block fails the send, but the remaining frames still go out, four in all. The backup is
    // tried up to five times: four refusals and then an answer succeed, five refusals fail, and
    // both take 3 + 5 frames.
    const Case cases[] = {
        {"first block lost", {{boardsim::Fault::Silence}}, 4, true},
        {"duty block refused", {ok, ok, nak}, 4, true},
        {"backup refused four times", {ok, ok, ok, nak, nak, nak, nak}, 8, false},
        {"backup refused five times", {ok, ok, ok, nak, nak, nak, nak, nak}, 8, true},
    };
    saveEmptySchedule();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open();
        for (const auto& f : c.faults)
            board->inject(f);
        // The flag is cleared before each send so it shows the result of this case alone.
        form1().commfailflg = false;
        l.litecontorlload();
        EXPECT_EQ(board->requests().size(), c.frames);
        EXPECT_EQ(failed(), c.failed);
        if (c.failed) {
            EXPECT_TRUE(form1().commfailflg);
        }
        // Only the backup is repeated, so every frame past the three data frames is a command 60.
        EXPECT_EQ(framesOf(60).size(), c.frames - 3);
        board->clearFaults();
        board->clearLog();
        l.unload();
    }
}

TEST_F(LitecontrolWindow, EditStoreAndSendOutputTwo)
{
    setFirmware(19);
    open();
    l.form()->show();
    // Edit turns the button into the Send, unlocks the frames and clears udstop.
    l.saveall()->click();
    EXPECT_EQ(l.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(l.control<QWidget>("Frame2")->isEnabled());
    EXPECT_FALSE(form1().udstop);

    l.lsOption(2)->click(); // stores output 1, shows output 2
    EXPECT_EQ(l.lsout, 2);
    // Tuesday's first value is 3 × 16 + 12 = 60. It is output 2's value firstValueOf(2) + 2, held
    // in record 955.
    slot(2, 1)->setText("3");
    slot(2, 2)->setText("12");
    l.slink(2)->setChecked(true); // outputs 3 and 5
    l.slink(4)->setChecked(true);
    // dc 0 and 2 give duty 5, stored at duty 4 for output 2 and copied to duties 5 and 7 for
    // outputs 3 and 5. Box 2's 18:45 goes to values 118 and 119.
    l.dc(0)->setChecked(true);
    l.dc(2)->setChecked(true);
    l.ontime(2)->setText("18:45");
    l.lsenb()->setChecked(true);
    board->clearLog();
    l.saveall()->click();

    EXPECT_EQ(fileRecord(955), "60");
    EXPECT_EQ(fileRecord(linkRecord(2)), "20");
    EXPECT_EQ(fileRecord(1464), "20");
    EXPECT_EQ(fileRecord(valueRecord(firstValueOf(3) + 2)), "60");
    EXPECT_EQ(fileRecord(valueRecord(firstValueOf(5) + 2)), "60");
    EXPECT_EQ(fileRecord(valueRecord(firstValueOf(4) + 2)), "0");
    EXPECT_EQ(fileRecord(dutyRecord(4)), "5");
    EXPECT_EQ(fileRecord(dutyRecord(5)), "5");
    EXPECT_EQ(fileRecord(dutyRecord(7)), "5");
    EXPECT_EQ(fileRecord(valueRecord(118)), "18");
    EXPECT_EQ(fileRecord(valueRecord(119)), "45");
    EXPECT_EQ(fileRecord(valueRecord(1)), "1");
    // No save wrote the board file: the Send reads the board first.
    EXPECT_EQ(commands(), (QList<int>{69, 69, 91, 7, 70, 70, 93, 60}));
    // lightingBlock index 17 is value 18, output 2's Tuesday value.
    EXPECT_EQ(static_cast<std::uint8_t>(boardsim::lightingBlock(*board, 1)[17]), 60);
    // The board's duty bytes 3 to 5 are duties 4 and 5, holding the copied 5s, and duty 6 for
    // output 4, which no link reached.
    EXPECT_EQ(boardsim::lightingDuty(*board).mid(3, 3), bytesOf({5, 5, 0}));
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    // After a successful send, the window returns to Edit, locks the frames and sets udstop.
    EXPECT_EQ(l.saveall()->text(), "Edit");
    EXPECT_FALSE(l.control<QWidget>("Frame2")->isEnabled());
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(LitecontrolWindow, AValueTheByteCannotHoldIsRefusedAndNeverSent)
{
    rec(1470) = "1234";      // the sensor set-up's text in the shared record: never sent
    rec(valueRecord(170)) = "999"; // kept in the board file only
    open();
    l.saveall()->click();
    slot(1, 1)->setText("20"); // 20 x 16 does not fit a byte
    board->clearLog();
    // The Send checks the packed 20 × 16 + 0 = 320 against a byte and shows Invalid Input. It
    // stays in Edit without writing the file or sending.
    l.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(fileRecord(valueRecord(2)), "");
    EXPECT_EQ(l.saveall()->text(), "Send To Controller");

    // A send made all the same (send-all from the record array) sends nothing.
    l.litecontorlload();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());

    // 15 × 16 = 240 fits, so the store writes it, and value 170 keeps its 999 in the file.
    slot(1, 1)->setText("15");
    Dialogs::clear();
    l.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(fileRecord(valueRecord(2)), "240");
    EXPECT_EQ(fileRecord(valueRecord(170)), "999");
}

// The board file's enable value holds 300 and the board is silent to the
// schedule read: the enable is the send's own to set, so the first Edit opens
// the boxes naming nothing, and the Send carries the typed slot with the
// enable 1.
TEST_F(LitecontrolWindow, ABoardFileEnableNoByteHoldsLeavesEditAndSendToTheTypedValues)
{
    setFirmware(19);
    rec(valueRecord(1)) = "300";
    open();
    l.form()->show();
    board->inject({boardsim::Fault::Silence});
    l.lsreceive();
    ASSERT_TRUE(failed());
    // The failure flag is reset after the failed read so the later Send is judged on its own.
    form1().commfailflg = false;
    l.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_TRUE(l.editflg);
    EXPECT_TRUE(l.control<QWidget>("Frame2")->isEnabled());
    slot(1, 1)->setText("2");
    board->clearLog();
    l.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    // No schedule read precedes this send: the list starts with command 7, then the two blocks,
    // the duty and the backup.
    EXPECT_EQ(commands(), (QList<int>{7, 70, 70, 93, 60}));
    const QByteArray block1 = boardsim::lightingBlock(*board, 1);
    EXPECT_EQ(static_cast<std::uint8_t>(block1[0]), 1);
    // The typed slot 2 packs as 2 × 16 = 32, and the enable byte goes out as 1 rather than the
    // file's 300.
    EXPECT_EQ(static_cast<std::uint8_t>(block1[1]), 32);
    EXPECT_EQ(fileRecord(valueRecord(2)), "32");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
}

// A value the window cannot put right (the second block's tail, the duty
// block's own values and masks) is named at the first Edit. No byte holding
// it, the Send names it with the way past, and the window opened again reads
// the board's own and sends.
TEST_F(LitecontrolWindow, AHiddenValueNoByteHoldsIsNamedAndTheBoardsReadIsTheWayPast)
{
    struct Case {
        int record;
        const char* name;
    };
    const Case cases[] = {{valueRecord(163), "Schedule Value 163"},
                          {dutyRecord(2), "Duty Value 2"},
                          {dutyRecord(5), "Output 3 Duty Cycle"}};
    fillBoard();
    setFirmware(19);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case raises one value to 300, which no byte holds: value 163 of the second block,
        // duty 2, or duty 5. The window names duty 5 as output 3's duty cycle because output n's
        // duty sits at n + 2.
        rec(c.record) = "300";
        const QString named = QString::fromLatin1(c.name) + " is 300 (allowed 0 - 255)";
        open();
        l.form()->show();
        Dialogs::clear();
        l.saveall()->click();
        // The first Edit names the value with its number and range but still enters Edit.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: " + named});
        ASSERT_TRUE(l.editflg);
        slot(1, 1)->setText("2");
        Dialogs::clear();
        board->clearLog();
        l.saveall()->click();
        // At the Send, the same value is named again with the hint to reopen. Nothing is sent, and
        // the window stays in Edit.
        EXPECT_EQ(Dialogs::shownTexts(),
                  QStringList{"Invalid Input: " + named + ". Exit And Open The Window Again To Read This Board"});
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_TRUE(l.editflg);
        l.exitButton()->click();

        open();
        l.form()->show();
        // The refresh on the reopened window reads the board, whose value 163 is 163 after
        // fillBoard, in place of the record's 300.
        form1().autoupdate();
        ASSERT_EQ(l.lsvals(163), "163");
        Dialogs::clear();
        l.saveall()->click();
        slot(1, 1)->setText("2");
        board->clearLog();
        l.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(commands(), (QList<int>{7, 70, 70, 93, 60}));
        EXPECT_EQ(static_cast<std::uint8_t>(boardsim::lightingBlock(*board, 1)[1]), 2 * 16 + 2); // slot 2 read
        l.exitButton()->click();
        // The record goes back to 0 so the next case raises only its own value.
        rec(c.record) = "0";
    }
}

TEST_F(LitecontrolWindow, TimeBoxCompletesTwoDigitsWithAColon)
{
    open();
    l.form()->show();
    l.saveall()->click();
    QLineEdit* box = l.ontime(0);
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, "07");
    EXPECT_EQ(box->text(), "07:");
    // Typing two digits completes 07 with a colon and leaves the cursor after it at 3, so the next
    // digits fill the minutes.
    EXPECT_EQ(box->cursorPosition(), 3);
    QTest::keyClicks(box, "30");
    EXPECT_EQ(box->text(), "07:30");
    // schsave stores the box as hour 7 and minute 30 into values 114 and 115.
    l.schsave();
    EXPECT_EQ(l.lsvals(114), "7");
    EXPECT_EQ(l.lsvals(115), "30");
}

TEST_F(LitecontrolWindow, WizardWalksTheOutputsAndDoneStoresIntoTheRecords)
{
    open();
    l.form()->show();
    slot(1, 1)->setText("1"); // output 1 on screen
    // The first Next stores output 1 (slot 1 = 1 gives 16) but stays on it, only raising lscnt to
    // 2.
    l.lsdone()->click();
    EXPECT_EQ(l.lsvals(2), "16");
    EXPECT_EQ(l.lsout, 1);
    EXPECT_EQ(l.lscnt, 2);
    for (int n = 2; n <= 8; ++n) {
        // Each pass types slot 2 on the output on screen, so output 1 ends with 1 × 16 + 2 = 18
        // and output n − 1 ends with slot 2 = n.
        slot(1, 2)->setText(QString::number(n));
        l.lsdone()->click();
        EXPECT_EQ(l.lsout, n);
        EXPECT_TRUE(l.lsOption(n)->isChecked());
        EXPECT_EQ(l.lsdone()->text(), n == 8 ? "&Done" : "&Next");
    }
    // Each Next stored the output on display (the one before n) first.
    EXPECT_EQ(l.lsvals(2), "18");
    EXPECT_EQ(l.lsvals(firstValueOf(2)), "3");
    EXPECT_EQ(l.lsvals(firstValueOf(7)), "8");
    slot(1, 2)->setText("9");
    board->clearLog();
    // Done on output 8 stores its 9 into the records and closes the window.
    l.lsdone()->click();
    EXPECT_FALSE(l.isLoaded());
    EXPECT_EQ(rec(valueRecord(firstValueOf(8))), "9");
    EXPECT_EQ(rec(valueRecord(2)), "18");
    EXPECT_EQ(fileRecord(valueRecord(2)), ""); // the file is not written
    EXPECT_TRUE(board->requests().isEmpty());  // and nothing is sent
}

TEST_F(LitecontrolWindow, BackAndTheArrowKeys)
{
    open();
    l.form()->show();
    l.form()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(l.form()));
    l.saveall()->click(); // the grid takes the focus only once enabled
    l.lsdone()->click();  // stays on output 1, counter 2
    // Back after that Next leaves the window on output 1 with counter 2.
    l.lsprev()->click();
    EXPECT_EQ(l.lsout, 1);
    EXPECT_EQ(l.lscnt, 2);
    EXPECT_TRUE(l.lsOption(1)->isChecked());

    // Output 3 chosen with its button, then the Down key walks on to 8.
    l.lsOption(3)->click();
    EXPECT_EQ(l.lsout, 3);
    for (int n = 4; n <= 8; ++n) {
        // Sunday's second value, firstValueOf(n − 1) + 13, is box 27 (slot(7, 4)). The Down key
        // stores it before stepping to output n.
        slot(7, 4)->setText(QString::number(n - 1));
        QTest::keyClick(l.schedule(0), Qt::Key_Down);
        EXPECT_EQ(l.lsout, n);
        EXPECT_EQ(l.lsvals(firstValueOf(n - 1) + 13), QString::number(n - 1)); // stored before moving
    }
    EXPECT_EQ(l.lsdone()->text(), "&Done");
    // Up from output 8 steps back to 7, restores the Next label and puts the focus on the first
    // box. Box 27 shows the 7 stored for output 7.
    QTest::keyClick(l.schedule(5), Qt::Key_Up);
    EXPECT_EQ(l.lsout, 7);
    EXPECT_EQ(l.lsdone()->text(), "&Next");
    EXPECT_EQ(l.form()->focusWidget(), l.schedule(0));
    EXPECT_EQ(l.schedule(27)->text(), "07"); // output 7 as stored
}

TEST_F(LitecontrolWindow, TheOutputChosenAfterANextIsTheOneShown)
{
    rec(valueRecord(firstValueOf(2))) = "33";
    open();
    // The Next only redisplays output 1 and raises the counter. The button chosen afterwards shows
    // output 2's stored 33 = 0x21 as 02 and 01.
    l.lsdone()->click(); // shows output 1 again
    l.lsOption(2)->click();
    EXPECT_EQ(l.lsout, 2);
    EXPECT_EQ(grid().mid(0, 2), (QStringList{"02", "01"}));
}

TEST_F(LitecontrolWindow, AutoUpdateWalksWithoutStoring)
{
    open();
    // With autorxd set, the walk moves between outputs but stores nothing. Two Nexts reach output
    // 2 with value 2 still empty, and Back leaves output 2's first value empty too.
    form6().comm.autorxd = 1;
    slot(1, 1)->setText("5");
    l.lsdone()->click();
    l.lsdone()->click();
    EXPECT_EQ(l.lsout, 2);
    EXPECT_EQ(l.lsvals(2), "");
    slot(1, 1)->setText("6");
    l.lsprev()->click();
    EXPECT_EQ(l.lsout, 1);
    EXPECT_EQ(l.lsvals(firstValueOf(2)), "");
    // autorxd is reset so later tests walk with storing.
    form6().comm.autorxd = 0;
}

TEST_F(LitecontrolWindow, CopyEnabledCarriesTheScreenToTheNextOutputClicked)
{
    open();
    l.lsOption(3)->click();
    slot(1, 1)->setText("4");
    l.dc(1)->setChecked(true);
    l.copyenb()->setChecked(true);
    // With copy ticked, clicking output 6 stores output 3 (4 × 16 = 64), marks button 6 and keeps
    // output 3's screen, then unticks copy.
    l.lsOption(6)->click();
    EXPECT_EQ(l.lsvals(firstValueOf(3)), "64"); // output 3 stored
    EXPECT_TRUE(l.lsOption(6)->isChecked());
    EXPECT_EQ(l.lsout, 3); // the screen keeps output 3
    EXPECT_EQ(slot(1, 1)->text(), "04");
    EXPECT_FALSE(l.copyenb()->isChecked());
    EXPECT_EQ(l.lscnt, 7);
    // The Next stores the kept screen into output 6, puts its dc 1 as duty 2 at duty(8), and steps
    // on to output 7.
    l.lsdone()->click();
    EXPECT_EQ(l.lsvals(firstValueOf(6)), "64");
    EXPECT_EQ(l.lsduty(8), 2);
    EXPECT_EQ(l.lsout, 7);
}

TEST_F(LitecontrolWindow, DutyBoxesAndTheEnabledBox)
{
    open();
    l.lsOption(2)->click();
    l.lsOption(3)->click();
    // Buttons 2 and then 3 put output 3 on screen, so one Down reaches output 4, whose duty lives
    // at duty(6).
    QTest::keyClick(l.schedule(0), Qt::Key_Down); // on to output 4
    ASSERT_EQ(l.lsout, 4);
    l.dc(0)->setChecked(true);
    l.dc(2)->setChecked(true);
    // lsloadvar stores the ticked dc 0 and 2 as 1 + 4 = 5.
    l.lsloadvar();
    EXPECT_EQ(l.lsduty(6), 5);

    l.setDat(1, "1");
    // lsdisplay ticks the enabled box because setDat 1 holds 1.
    l.lsdisplay();
    ASSERT_TRUE(l.lsenb()->isChecked());
    l.setDat(1, "0");
    l.lsenb()->setChecked(false);
    EXPECT_EQ(l.lsvals(1), "1");
}

TEST_F(LitecontrolWindow, ReadButtonOfflineAndExitAbortsWithoutAsking)
{
    open();
    // Going offline and reopening disables the Read button, and a click on it sends nothing.
    form1().online = 0;
    l.unload();
    open();
    auto* read = l.control<QPushButton>("lsupdate");
    EXPECT_FALSE(read->isEnabled());
    read->click();
    EXPECT_TRUE(board->requests().isEmpty());

    l.saveall()->click();
    slot(1, 1)->setText("2"); // a change, offline: still nothing is asked
    form1().udstop = false;
    form6().flush = 0;
    // Exit while offline closes even with a change pending, asks nothing, and sets flush and
    // udstop.
    l.exitButton()->click();
    EXPECT_FALSE(l.isLoaded());
    EXPECT_EQ(form6().flush, 1);
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // flush is reset so later tests start from 0.
    form6().flush = 0;
}

TEST_F(LitecontrolWindow, RefreshReadsTheWindowWithEditLocked)
{
    fillBoard();
    open();
    l.form()->show();
    QStringList seen;
    // The sink sees each command 69 request (05 01 45) as it goes out. It notes the Exit label and
    // whether Edit can be pressed then; during both block reads Edit is locked under the Updating
    // label.
    board->logSink = [&](const QString& line) {
        if (line.startsWith("<- 05 01 45"))
            seen << l.exitButton()->text() + (l.saveall()->isEnabled() ? " edit" : " locked");
    };
    form1().autoupdate();
    EXPECT_EQ(seen, (QStringList{"&Updating locked", "&Updating locked"}));
    // After the refresh both are restored, and the grid shows the board's value 2 as 00 and 02.
    EXPECT_TRUE(l.saveall()->isEnabled());
    EXPECT_EQ(l.exitButton()->text(), "&Exit");
    EXPECT_EQ(grid().mid(0, 2), (QStringList{"00", "02"}));
    board->logSink = nullptr;
}

TEST_F(LitecontrolWindow, SendAllSendsTheSetAndRetriesABackupFailure)
{
    rec(valueRecord(2)) = "18";
    setFirmware(19);
    open();
    form1().globals.tryagain = 2;
    // Every backup of the first send is refused; the second send goes through.
    int refusals = 5;
    // The stored backup handler is wrapped so the first five backup requests get a NAK and later
    // ones go to it; five refusals use up the first send's backup tries.
    const boardsim::Handler write = *board->commands().find(60);
    board->commands().add(60, [&refusals, write](boardsim::Board& b, const boardsim::Request& r) {
        return refusals-- > 0 ? std::optional<QByteArray>(boardsim::Board::nak()) : write(b, r);
    });
    form1().savetoboard();
    // Two blocks per send over two sends give four 70 frames. The five refused backups plus one
    // accepted give six 60 frames.
    EXPECT_EQ(framesOf(70).size(), 4);
    EXPECT_EQ(framesOf(60).size(), 6);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_EQ(static_cast<std::uint8_t>(boardsim::lightingBlock(*board, 1)[1]), 18);
}

TEST_F(LitecontrolWindow, Screenshot)
{
    const char* names[] = {"Lobby Lights", "Parking Lights", "Signage", "Corridor",
                           "Stairwell",    "Exterior",       "Office",  "Store"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    rec(valueRecord(2)) = "18";
    rec(valueRecord(3)) = "48";
    // Each of the 12 time frames takes four values from 114: ON hour, ON minute, OFF hour and OFF
    // minute. Frame f turns ON at 6 + f and OFF at 18 + f % 6 with minute 30.
    for (int f = 0; f < 12; ++f) {
        rec(valueRecord(114 + 4 * f)) = QString::number(6 + f);
        rec(valueRecord(116 + 4 * f)) = QString::number(18 + f % 6);
        rec(valueRecord(117 + 4 * f)) = "30";
    }
    open();
    QWidget* w = l.form();
    w->show();
    pumpEvents(50);
    // The boxes sit inside the window and do not overlap one another.
    QList<QWidget*> boxes;
    for (int i = 0; i < 28; ++i)
        boxes << l.schedule(i);
    for (int j = 0; j < 24; ++j)
        boxes << l.ontime(j);
    // Every pair of the 52 boxes is compared by its rectangle in window coordinates.
    for (int a = 0; a < boxes.size(); ++a) {
        const QRect r(boxes[a]->mapTo(w, QPoint(0, 0)), boxes[a]->size());
        EXPECT_TRUE(w->rect().contains(r)) << a;
        for (int b = a + 1; b < boxes.size(); ++b)
            EXPECT_FALSE(r.intersects(QRect(boxes[b]->mapTo(w, QPoint(0, 0)), boxes[b]->size()))) << a << b;
    }
    // The picture is saved beside the test binary.
    EXPECT_TRUE(w->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("litecontrol-window.png")));
}

TEST_F(LitecontrolWindow, SendToAllControllersWalksFromTheCurrentBoardUp)
{
    setFirmware(19);
    for (int a : {2, 3, 4, 5})
        board->addAddress(a);
    // Board 4 refuses every schedule block.
    const boardsim::Handler take = *board->commands().find(70);
    // Board 4 NAKs every command 70, while the other addresses take blocks through the stored
    // handler.
    board->commands().add(70, [take](boardsim::Board& b, const boardsim::Request& r) {
        return r.address == 4 ? std::optional<QByteArray>(boardsim::Board::nak()) : take(b, r);
    });
    ASSERT_TRUE(showJobBoards(homeFile("Job"), 5));
    // The walk starts at the current address 3, so boards 1 and 2 get nothing.
    timedate().address = 3;
    saveEmptySchedule();
    open();
    l.systemsave()->setChecked(true);
    l.savesytem();
    QMap<int, int> framesTo;
    for (const QByteArray& f : board->requests()) {
        framesTo[static_cast<std::uint8_t>(f[1])]++;
        if (static_cast<std::uint8_t>(f[2]) == 60) {
            // Each backup frame carries the marker data right after the 4-byte header.
            EXPECT_EQ(f.mid(4, 7), kBackupData);
        }
    }
    // Four frames a send; board 4 gets three sends.
    EXPECT_EQ(framesTo, (QMap<int, int>{{3, 4}, {4, 12}, {5, 4}}));
    // After the loop, the tick is cleared, lssysadr is back to 0 and the current address is
    // restored.
    EXPECT_FALSE(l.systemsave()->isChecked());
    EXPECT_EQ(l.lssysadr, 0);
    EXPECT_EQ(timedate().address, 3);
}

// The loop walks the boards the job lists from the current one up, each at
// its own address: a job of board1, board2, board5 and board7 (board3
// deleted, say) sent from board 2 reaches 2, 5 and 7 and no address between.
TEST_F(LitecontrolWindow, SendToAllControllersReachesTheListedBoardsAtTheirOwnAddresses)
{
    setFirmware(19);
    for (int a = 2; a <= 7; ++a)
        board->addAddress(a);
    const QString job = homeFile("Gaps");
    ASSERT_TRUE(QDir(job).mkpath("."));
    // Only these four board files exist, so the job list holds four entries with gaps in their
    // numbers.
    for (int b : {1, 2, 5, 7})
        ASSERT_TRUE(QFile(QDir(job).filePath(QStringLiteral("board%1.KVL").arg(b))).open(QIODevice::WriteOnly));
    openjob().jobpath = job;
    form1().getpath();
    ASSERT_EQ(form1().jobfile()->listCount(), 4);
    // Starting from board 2, the walk skips the absent 3, 4 and 6 and never touches board 1.
    timedate().address = 2;
    saveEmptySchedule();
    open();
    l.systemsave()->setChecked(true);
    l.savesytem();
    QMap<int, int> framesTo;
    for (const QByteArray& f : board->requests())
        framesTo[static_cast<std::uint8_t>(f[1])]++;
    EXPECT_EQ(framesTo, (QMap<int, int>{{2, 4}, {5, 4}, {7, 4}}));
    EXPECT_EQ(timedate().address, 2);
}

TEST_F(LitecontrolWindow, BoardAnswersTheScheduleCommandsByFirmware)
{
    struct Case {
        const char* what;
        int firmware;
        int cmd;
        QByteArray data;
        int replyLength; // 0: no reply at all
        bool accepted;
    };
    // Below firmware 19 the board gives no reply at all to the duty commands. A block read past 2
    // and a short block get a one-byte refusal, as does a short duty send at 19.
    const Case cases[] = {
        {"block 2 read", 18, 69, bytesOf({2}), 90, true},
        {"block 3 read", 18, 69, bytesOf({3}), 1, false},
        {"short block", 18, 70, bytesOf({1, 0, 0}), 1, false},
        {"duty read below 19", 18, 91, bytesOf({2}), 0, false},
        {"duty send below 19", 18, 93, QByteArray(85, '\0'), 0, false},
        {"duty read", 19, 91, bytesOf({2}), 24, true},
        {"short duty send", 19, 93, QByteArray(18, '\0'), 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->setFirmware(c.firmware);
        board->clearLog();
        // When no reply comes, the exchange still waits for one byte, so the silence counts as a
        // failure.
        exchange(c.cmd, c.data, c.replyLength > 0 ? c.replyLength : 1);
        EXPECT_EQ(failed(), !c.accepted);
        if (c.replyLength == 0)
            EXPECT_TRUE(board->replies().isEmpty());
        else
            EXPECT_EQ(board->replies().value(0).size(), c.replyLength);
        // The flag is cleared so each case's failed() judges only its own exchange.
        form1().commfailflg = false;
    }
}

// A schedule no save wrote (a new job's board file), one slot typed and
// "Send To All Controllers" ticked: the Send reads what nobody read from the
// current board first, as a Send to that board alone does, and every listed
// board gets the schedule, the untyped values as the current board held them.
TEST_F(LitecontrolWindow, SendToAllOfASetNoSaveWroteReadsTheCurrentBoardFirst)
{
    setFirmware(19);
    fillBoard();
    for (int a : {2, 3})
        board->addAddress(a);
    ASSERT_TRUE(showJobBoards(homeFile("Job"), 3));
    timedate().address = 2;
    open();
    l.form()->show();
    l.saveall()->click();
    slot(1, 1)->setText("3");
    l.systemsave()->setChecked(true);
    board->clearLog();
    Dialogs::clear();
    // The Send with the tick set runs the send-to-all path from the current board.
    l.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    QMap<int, int> writesTo;
    int firstWrite = -1;
    int firstRead = -1;
    const QList<QByteArray> frames = board->requests();
    for (int i = 0; i < frames.size(); ++i) {
        const int cmd = static_cast<std::uint8_t>(frames[i][2]);
        if (cmd == 70) {
            writesTo[static_cast<std::uint8_t>(frames[i][1])]++;
            if (firstWrite < 0)
                firstWrite = i;
        }
        if (cmd == 69 && firstRead < 0) {
            firstRead = i;
            EXPECT_EQ(static_cast<std::uint8_t>(frames[i][1]), 2);
        }
    }
    // The first block read goes to the current address 2 and comes before any block write, and
    // each board then gets both blocks.
    EXPECT_GE(firstRead, 0);
    EXPECT_LT(firstRead, firstWrite);
    EXPECT_EQ(writesTo, (QMap<int, int>{{2, 2}, {3, 2}}));
    // Monday of output 1 as typed; Tuesday as the current board held it.
    EXPECT_EQ(static_cast<std::uint8_t>(boardsim::lightingBlock(*board, 1)[1]), 48);
    // Block index 1 is 3 × 16 + 0 = 48, with both Monday boxes taken from the screen. Index 3,
    // value 4, keeps the board's 4 from fillBoard.
    EXPECT_EQ(static_cast<std::uint8_t>(boardsim::lightingBlock(*board, 1)[3]), 4);
}
