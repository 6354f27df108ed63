// The load-shedding window: the table's edit rules, its frames, the peak
// setpoints in board memory with their tries, the checks and the close.

#include "meteringfixture.h"

#include "link/frameheader.h"
#include "setup/alarms/demand.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the load-shedding window. `w` is bound once to the metering fixture's Demand window,
// so every step of a test acts on the same object. `open()` must run before any control is read.
class LoadShedding : public MeteringTest {
protected:
    Demand& w = demand();

    void open()
    {
        // ASSERT_TRUE inside a void helper returns only from `open()`, not from the test. A failed
        // open therefore still lets the calling test go on to its later checks.
        ASSERT_TRUE(form1().opendemand());
        w.lsassignout();
        w.lsdisplay();
    }
    // The table as the board holds it.
    QByteArray boardTable() const { return board->readMemory(boardsim::kLoadShedMemory, 52); }
    // Peak setpoints take 4 bytes each in this 16-byte area. A value fills the low three bytes,
    // low byte first.
    QByteArray boardPeaks() const { return board->readMemory(boardsim::kPeakMemory, 16); }
    void edit()
    {
        // The window is shown before the click, and the caption change to "Send To Controller" is
        // the proof that edit mode was entered. The next saveall click then sends.
        w.form()->show();
        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
    }
};

} // namespace

TEST_F(LoadShedding, EditSendsTheTableAndThePeaks)
{
    open();
    EXPECT_EQ(w.form()->windowTitle(), "Load Shedding");
    EXPECT_EQ(w.saveall()->text(), "&Edit");
    EXPECT_EQ(w.lsCheck(3)->text(), "Level 3");
    EXPECT_EQ(w.control<QLabel>("sohint")->text(), "Hint: Load Shedding works with Meter 1 Only!");
    auto* read = w.control<QPushButton>("lsupdate");
    EXPECT_TRUE(read->isHidden());
    EXPECT_EQ(read->text(), "&Read Controller Data ");
    edit();
    w.lstext(1)->setText("9999");
    w.lsCheck(1)->setChecked(true);
    w.lsCheck(4)->setChecked(true);
    w.lstext(2)->setText("3");
    w.lstext(10)->setText("300");
    w.onoffpeak(1)->setText("5000");
    // The shed point is split low byte first: 9999 = 15 + 256 x 39. The two unused values stay 0.
    EXPECT_EQ((QStringList{w.dat(1), w.dat(2), w.dat(3), w.dat(4)}), (QStringList{"15", "39", "0", "0"}));
    board->clearLog();
    w.saveall()->click();

    // The expected table, worked from the edits above. Bytes 0-1 hold 9999. Byte 4 is the flag
    // byte, with bit 0 set by Level 1. Byte 7 holds Level 4's box. Byte 12 holds priority 3. Bytes
    // 20-21 hold 300 = 44 + 256 x 1.
    QByteArray table(52, '\0');
    table[0] = char(15);
    table[1] = char(39);
    table[4] = char(1);
    table[7] = char(1);
    table[12] = char(3);
    table[20] = char(44);
    table[21] = char(1);
    ASSERT_EQ(framesOf(37).size(), 1);
    // The table goes out whole, in one command-37 frame to address 1, and the board's memory then
    // matches it byte for byte.
    EXPECT_EQ(framesOf(37)[0], wire(1, 37, table));
    EXPECT_EQ(boardTable(), table);
    QByteArray peaks(16, '\0');
    // The second peak sits at offset 4: 5000 = 0x1388, written low byte first.
    peaks[4] = char(0x88);
    peaks[5] = char(0x13);
    ASSERT_EQ(framesOf(60).size(), 1);
    // The command-60 payload is the three bytes 19, 253, 24 followed by the 16 peak bytes.
    EXPECT_EQ(framesOf(60)[0], wire(1, 60, bytesOf({19, 253, 24}) + peaks));
    EXPECT_EQ(boardPeaks(), peaks);
    // The peaks go before the board file is written and send-all runs.
    EXPECT_LT(board->requests().indexOf(framesOf(60)[0]), board->requests().indexOf(framesOf(37)[0]));
    // Records 533 and up mirror the table bytes as decimal text.
    EXPECT_EQ(fileRecord(533), "15");
    EXPECT_EQ(fileRecord(534), "39");
    // Records 1641 and up mirror the peak bytes, so record 1645 is peak byte 4, 0x88 = 136.
    EXPECT_EQ(fileRecord(1645), "136");
    EXPECT_EQ(fileRecord(1646), "19");
    EXPECT_EQ(fileRecord(1657), "");
    EXPECT_EQ(w.lstext(1)->text(), "9999");
    // After a send the caption drops back to "Edit", without the ampersand it had at open.
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// The flag byte (`dat(5)`) holds bit 0 for the Level 1 box and bit 5 (32) for the global box. Case
// 33 = 32 + 1 ticks both boxes. In case 3, unticking Level 1 clears bit 1 as well, giving 0, not
// 2.
TEST_F(LoadShedding, FlagByteAndLevelBoxes)
{
    struct Step {
        const char* box; // "level1", "global", or nullptr for the display
        bool on;
        int flag;
        bool level1, global;
    };
    struct Case {
        int stored;
        std::vector<Step> steps;
    } cases[] = {
        {33, {{nullptr, false, 33, true, true}, {"level1", false, 32, false, true}, {"global", false, 0, false, false},
              {"level1", true, 1, true, false}}},
        {3, {{nullptr, false, 3, true, false}, {"level1", false, 0, false, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        rec(537) = QString::number(c.stored);
        // A level value of 2 does not tick Level 2's box, and it is still sent unchanged as table
        // byte 5.
        rec(538) = "2"; // level 2: neither 0 nor 1
        open();
        EXPECT_FALSE(w.lsCheck(2)->isChecked());
        board->clearLog();
        w.lsload();
        // The frame payload starts at byte 4, so frame byte 4 + 4 is table byte 4. The stored flag
        // goes out before any box is touched.
        EXPECT_EQ(static_cast<int>(framesOf(37)[0][4 + 4]), c.stored); // sent as it stands
        EXPECT_EQ(static_cast<int>(framesOf(37)[0][4 + 5]), 2);
        for (const Step& s : c.steps) {
            if (s.box)
                (QString(s.box) == "level1" ? w.lsCheck(1) : w.gshed())->setChecked(s.on);
            EXPECT_EQ(w.dat(5), QString::number(s.flag));
            EXPECT_EQ(w.lsCheck(1)->isChecked(), s.level1);
            EXPECT_EQ(w.gshed()->isChecked(), s.global);
        }
        // The window is unloaded between cases so the next `open()` loads from the records again.
        w.unload();
    }
}

// Each case first reads the table with a version check. Global shedding is enabled only with
// firmware 18 at address 2. Firmware 17, or address 1, leaves the box disabled but still ticked.
TEST_F(LoadShedding, ReadChecksTheVersionThenReadsTheTableAndPeaks)
{
    QByteArray table(52, '\0');
    table[0] = char(0x0F);
    table[1] = char(0x27);
    table[4] = char(33);
    table[24] = char(5); // priority row 2 offset
    board->writeMemory(boardsim::kLoadShedMemory, table);
    board->writeMemory(boardsim::kPeakMemory, bytesOf({160, 134, 1, 9, 1, 0, 0, 0}));
    struct Case {
        int firmware;
        int address;
        bool globalEnabled;
    } cases[] = {{18, 2, true}, {17, 2, false}, {18, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware) + "/" + std::to_string(c.address));
        board->setFirmware(c.firmware);
        board->setAddress(c.address);
        // The fixture's frame header must carry the address the board answers to, or no reply
        // would match.
        frameHeader().address = static_cast<std::uint8_t>(c.address);
        open();
        board->clearLog();
        w.lsreceive();
        ASSERT_EQ(board->requests().size(), 2);
        // Exactly two requests are made: command 7, the version check, then the table read. The
        // second reply is the 52 table bytes plus 6 bytes of framing.
        EXPECT_EQ(static_cast<int>(board->requests()[0][2]), 7);
        EXPECT_EQ(board->replies()[1].size(), 58);
        EXPECT_EQ(w.lstext(1)->text(), "9999");
        EXPECT_TRUE(w.gshed()->isChecked()); // bit 5 shows whether or not the box can be used
        EXPECT_EQ(w.gshed()->isEnabledTo(w.control<QWidget>("Frame1")), c.globalEnabled);
        EXPECT_EQ(w.lstext(11)->text(), "5");

        board->clearLog();
        EXPECT_TRUE(w.peaksprxd());
        ASSERT_EQ(board->requests().size(), 1);
        EXPECT_EQ(board->requests()[0],
                  bytesOf({0x05, c.address, 0x39, 0x03, 0xFD, 0x18, 0x10, (0x6A + c.address - 1) & 0xFF, 0x03}));
        // The 22-byte reply is the 16 peak bytes plus the same 6 bytes of framing.
        EXPECT_EQ(board->replies()[0].size(), 22);
        EXPECT_EQ(w.onoffpeak(0)->text(), "100000"); // 160 + 256 x 134 + 65536 x 1
        EXPECT_EQ(w.onoffpeak(1)->text(), "1");
        // Byte 3 of the first peak slot, which lies outside the three value bytes, is kept in
        // `dat(56)`.
        EXPECT_EQ(w.dat(56), "9");
        w.unload();
    }
}

// Peak reads and writes make at most five tries. With four silent replies the fifth try succeeds.
// With five silent replies all five frames go unanswered and the call fails.
TEST_F(LoadShedding, PeakTriesReadAndWrite)
{
    rec(1641) = "7";
    rec(1644) = "9";
    open();
    struct Case {
        int failures;
        bool read; // else write
        int frames;
        bool good;
    } cases[] = {{4, true, 5, true}, {5, true, 5, false}, {4, false, 5, true}, {5, false, 5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.failures) + (c.read ? " read" : " write"));
        board->writeMemory(boardsim::kPeakMemory, bytesOf({200, 0, 0, 1}));
        board->inject({boardsim::Fault::Silence, -1, 0, c.failures});
        board->clearLog();
        // `dat(53)` is preset to 7. A failed read leaves it at 7, while a good read replaces it
        // with the board's first peak byte, 200.
        w.setDat(53, "7");
        const bool good = c.read ? w.peaksprxd() : w.peakspload();
        board->clearFaults();
        EXPECT_EQ(good, c.good);
        EXPECT_EQ(board->requests().size(), c.frames);
        EXPECT_EQ(failed(), !c.good);
        if (c.read) {
            EXPECT_EQ(w.dat(53), c.good ? "200" : "7");
        }
        // The main form's failure flag is cleared so each case's `failed()` check starts from
        // false.
        form1().commfailflg = false;
    }
}

// When every command-60 frame is answered with a NAK, the five peak tries all go out and the
// failure message shows. The table frame is still sent once afterwards.
TEST_F(LoadShedding, FailedPeakWriteOnSendIsReported)
{
    open();
    edit();
    w.onoffpeak(0)->setText("12");
    board->commands().add(60, [](boardsim::Board&, const boardsim::Request&) {
        return std::optional<QByteArray>(boardsim::Board::nak());
    });
    board->clearLog();
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(framesOf(60).size(), 5);
    ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts()[0], "Data Transfer Failed Please Try Again!");
    EXPECT_EQ(fileRecord(1641), "12"); // the board file keeps the new setpoint
    EXPECT_EQ(framesOf(37).size(), 1);
}

TEST_F(LoadShedding, ValuesThatDoNotFitAreRefused)
{
    struct Case {
        const char* what;
        const char* box;
        const char* text;
    } cases[] = {
        {"negative offset", "lstext10", "-5"},
        {"priority above a byte", "lstext2", "x"}, // a letter counts as 0: passes
        {"peak above three bytes", "onoffpeak(2)", "99999999"},
        {"negative peak", "onoffpeak(3)", "-1"},
        {"shed point above two bytes", "lstext1", "99999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the letter case is expected to pass. Every other entry exceeds its field: 99999 >
        // 65535, 99999999 > 16777215, or it is negative.
        const bool passes = QString(c.text) == "x";
        open();
        edit();
        // Each text box is found by its object name, including the names with parentheses.
        w.control<QLineEdit>(c.box)->setText(c.text);
        board->clearLog();
        Dialogs::clear();
        w.saveall()->click();
        if (passes) {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
            EXPECT_EQ(framesOf(37).size(), 1);
        } else {
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
            // A refused value stops the send before any frame goes out, and the window stays in
            // edit mode.
            EXPECT_TRUE(board->requests().isEmpty());
            EXPECT_EQ(w.saveall()->text(), "Send To Controller");
        }
        // Unloading offline, with the close question answered No, drops the typed value so the
        // next case opens clean. Going back online afterwards readies that next case.
        form1().online = 0;
        Dialogs::queueAnswer(Answer::No);
        w.unload(UnloadMode::User);
        form1().online = 1;
    }

    // A value from the board file that does not fit a byte is refused, not
    // shown and never sent cut to its low byte.
    rec(533) = "300";
    // Record 537 holds 33, which would tick the global box. The box stays unticked because the
    // out-of-range record is refused.
    rec(537) = "33";
    Dialogs::clear();
    open(); // loading shows the table, and so does the opener
    ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
    // The table may be shown more than once during the open, so several dialogs can appear. Every
    // one of them must be "Invalid Input".
    EXPECT_EQ(Dialogs::shownTexts().filter("Invalid Input").size(), Dialogs::shownTexts().size());
    EXPECT_FALSE(w.gshed()->isChecked());
    board->clearLog();
    // Sending after the refusal emits no frame and marks the failure instead.
    w.lsload();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
}

TEST_F(LoadShedding, EmptyRangeOfflineSendAndTheCloseQuestion)
{
    rec(1657) = "left over";
    open();
    // A board file with no table values shows zeros in every box.
    EXPECT_EQ(w.lstext(1)->text(), "0");
    EXPECT_EQ(w.onoffpeak(3)->text(), "0");
    form1().online = 0;
    edit();
    w.lstext(17)->setText("12");
    w.onoffpeak(0)->setText("70000");
    board->clearLog();
    w.saveall()->click();
    EXPECT_TRUE(board->requests().isEmpty()); // offline: only the board file
    // Record 581 holds the `lstext(17)` value. Record 1657's leftover text is written back as
    // empty.
    EXPECT_EQ(fileRecord(581), "12");
    EXPECT_EQ(fileRecord(1641), "112"); // 70000 = 112 + 256 x 17 + 65536 x 1
    EXPECT_EQ(fileRecord(1642), "17");
    EXPECT_EQ(fileRecord(1643), "1");
    EXPECT_EQ(fileRecord(1657), "");
    // Record 584 keeps the value 0 that was shown at open.
    EXPECT_EQ(fileRecord(584), "0");

    // A change after the send is asked about when the window closes.
    w.lsCheck(8)->setChecked(true);
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    // The closing question is answered Yes, which saves the change: Level 8's box lands in record
    // 544. The close also sets `udstop`.
    w.form()->close();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(544), "1");
    EXPECT_TRUE(form1().udstop);
}

TEST_F(LoadShedding, RefreshReadsTableAndPeaks)
{
    board->writeMemory(boardsim::kPeakMemory, bytesOf({44, 1}));
    board->writeMemory(boardsim::kLoadShedMemory, bytesOf({100}));
    open();
    w.form()->show();
    board->clearLog();
    // A refresh sends the version check (7), then a table read (38), then a peak read (57), in
    // that order.
    form1().autoupdate();
    QList<int> cmds;
    for (const QByteArray& f : board->requests())
        cmds << static_cast<std::uint8_t>(f[2]);
    EXPECT_EQ(cmds, (QList<int>{7, 38, 57}));
    EXPECT_EQ(w.lstext(1)->text(), "100");
    // The peak bytes {44, 1} read back as 300 = 44 + 256 x 1.
    EXPECT_EQ(w.onoffpeak(0)->text(), "300");
    EXPECT_EQ(w.exitButton()->text(), "&Exit");
}

TEST_F(LoadShedding, Screenshot)
{
    // These 20 values fill records 533-552. The first two make a shed point of 9999.
    const int table[] = {0x0F, 0x27, 0, 0, 33, 1, 1, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    for (int i = 0; i < 20; ++i)
        rec(533 + i) = QString::number(table[i]);
    rec(553) = "100";
    rec(1641) = "160";
    rec(1642) = "15";
    frameHeader().address = 2;
    open();
    screenshot(w.form(), "demand-window.png");
}
