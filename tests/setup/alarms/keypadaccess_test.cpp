// The keypad access window: time levels and access records through the
// board file, the record list buttons, the input check and the two frames
// of command 51 against the simulated board.

#include "support/setupfixture.h"

#include "app/openers.h"
#include "app/qa.h"
#include "boardsim/commands_alarms.h"
#include "setup/alarms/keypadaccess.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Each test drives one keypad window, `a`, against the simulated board, with the alarm command
// handlers added in SetUp. open() may be called several times within a test.
class KeypadWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addAlarmCommands(*board);
    }
    void open()
    {
        ASSERT_TRUE(form1().openaccess());
        // openaccess only loads the window. dbdisplay fills the boxes from the record array, and
        // every check on box texts relies on that.
        a.dbdisplay();
    }
    // Works the window as a user would. Add prepares a slot, the three boxes take the values, and
    // Save stores them into accrec.
    void addRecord(const QString& name, const QString& code, const QString& out)
    {
        a.control<QPushButton>("accessadd")->click();
        a.cname()->setText(name);
        a.idcode()->setText(code);
        a.binout()->setText(out);
        a.control<QPushButton>("accsave")->click();
    }
    // The whole keypad block is 166 bytes: 16 for eight two-byte time levels, then 150 for fifty
    // three-byte records.
    QByteArray payloadOnBoard() const { return board->readMemory(boardsim::kKeypadMemory, 166); }

    Access& a = access();
};

} // namespace

TEST_F(KeypadWindow, NewBoardFileShowsZerosAndSendsZeros)
{
    open();
    EXPECT_EQ(a.form()->windowTitle(), "Keypad Access Setup");
    EXPECT_EQ(a.control<QLineEdit>("onehr")->text(), " 00");
    EXPECT_EQ(a.control<QLineEdit>("eightsec")->text(), " 00");
    EXPECT_EQ(a.cname()->text(), "");
    EXPECT_EQ(a.recnttext()->text(), "0");
    EXPECT_EQ(a.dbtext()->text(), "0");
    EXPECT_EQ(a.exitButton()->text(), "&Done");
    EXPECT_TRUE(a.saveall()->isHidden());
    // The board memory is marked first, so the all-zero check below shows that the send overwrote
    // it.
    board->poke(boardsim::kKeypadMemory, 0xAA);
    board->clearLog();
    a.accsnd();
    const QList<QByteArray> frames = framesOf(51);
    ASSERT_EQ(frames.size(), 2);
    // Each frame carries a frame number (2, then 3) and 83 data bytes, which is half of the
    // 166-byte block.
    EXPECT_EQ(frames[0], wire(1, 51, QByteArray(1, char(2)) + QByteArray(83, '\0')));
    EXPECT_EQ(frames[1], wire(1, 51, QByteArray(1, char(3)) + QByteArray(83, '\0')));
    EXPECT_EQ(board->replies(), (QList<QByteArray>{bytesOf({6}), bytesOf({6})}));
    EXPECT_EQ(payloadOnBoard(), QByteArray(166, '\0'));
    EXPECT_FALSE(failed());
}

TEST_F(KeypadWindow, TimesAndRecordsPackIntoTheTwoFrames)
{
    rec(631) = "1";
    rec(632) = "2";
    rec(633) = "3";
    rec(652) = "17"; // level 8: 17:59:59 is the largest
    rec(653) = "59";
    rec(654) = "59";
    // Record 1 code 9999; record 23 (split across the frames); record 50's
    // output is the last byte.
    rec(655) = "Front door";
    // Each record takes three consecutive fields (name, code, output) from 655 on. Record n starts
    // at 655 + 3*(n-1), so record 23 is at 721 and record 50's output is at 804.
    rec(656) = "9999";
    rec(657) = "1";
    rec(655 + 66) = "Back";
    rec(656 + 66) = "258";
    rec(657 + 66) = "7";
    rec(804) = "255";
    open();
    board->clearLog();
    a.accsnd();
    const QList<QByteArray> frames = framesOf(51);
    ASSERT_EQ(frames.size(), 2);
    // The header is start byte 0x05, address 1, command 0x33 = 51 and length 0x54 = 84. Then come
    // frame number 2 and level 1 as 1*3600 + 2*60 + 3 = 3723 = 0x0E8B.
    EXPECT_EQ(frames[0].left(7), bytesOf({0x05, 0x01, 0x33, 0x54, 0x02, 0x0E, 0x8B}));
    // Level 8 is the last two-byte level before data offset 17. 17*3600 + 59*60 + 59 = 64799 =
    // 0xFD1F, sent high byte first as 253, 31.
    EXPECT_EQ(frames[0].mid(4 + 15, 2), bytesOf({253, 31}));
    // Records start right after the levels. Record 1's code 9999 = 0x270F goes out as 39, 15,
    // followed by its output 1.
    EXPECT_EQ(frames[0].mid(4 + 17, 3), bytesOf({39, 15, 1}));
    // Record 23 begins at data offset 17 + 22*3 = 83, the last byte of the first frame. Its code
    // 258 = 0x0102 is therefore cut after the high byte 1.
    EXPECT_EQ(static_cast<std::uint8_t>(frames[0][4 + 83]), 1);    // record 23's code, high byte
    EXPECT_EQ(frames[1].mid(4, 3), bytesOf({3, 2, 7}));             // its low byte and output
    EXPECT_EQ(static_cast<std::uint8_t>(frames[1][4 + 83]), 255);   // record 50's output
    EXPECT_FALSE(frames[0].contains("Front"));                      // names stay in the board file
    // Level 2's fields are empty, so it follows level 1's 0x0E8B as two zero bytes.
    EXPECT_EQ(payloadOnBoard().left(4), bytesOf({0x0E, 0x8B, 0, 0}));
}

// A time level goes out as its duration with each partial sum rounded
// (halves to even), not each value: 0.5 h is 1800 s, whatever the firmware.
// The values are the board file's, as the bulk send takes them (filled, then
// sent, never shown).
TEST_F(KeypadWindow, TimeLevelsRoundTheirPartialSums)
{
    // high and low are the expected two bytes of level 1, found at frame offsets 5 and 6, right
    // after the frame number.
    struct Case {
        const char *h, *m, *s;
        int high, low;
    };
    const Case cases[] = {
        {"0.5", "1.5", "2.5", 0x07, 0x64}, // 1800 + 90 + 2.5 = 1892.5 -> 1892
        {"0.5", "0", "0", 0x07, 0x08},     // 1800
        {"0", "0.5", "0.5", 0x00, 0x1E},   // 30 + 0.5 -> 30
        {"0", "0", "1.5", 0x00, 0x02},     // 1.5 -> 2
        {"1", "2", "3", 0x0E, 0x8B},       // 3723
    };
    for (const char* firmware : {"19", "100", "8"}) {
        form1().setVersion(QString::fromLatin1(firmware));
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string("firmware ") + firmware + ": " + c.h + " h " + c.m + " min " + c.s + " s");
            rec(631) = c.h;
            rec(632) = c.m;
            rec(633) = c.s;
            // The window is reopened for each case, so it takes the new record values before the
            // send.
            ASSERT_TRUE(form1().openaccess());
            board->clearLog();
            a.accsnd();
            const QList<QByteArray> frames = framesOf(51);
            ASSERT_EQ(frames.size(), 2);
            EXPECT_EQ(frames[0].mid(5, 2), bytesOf({c.high, c.low}));
        }
    }
}

TEST_F(KeypadWindow, RecordListSaveAndDelete)
{
    open();
    addRecord("Smith", "0123", "");
    addRecord("Jones", "42", "3");
    addRecord("Brown", "7", "1");
    // dbposition counts stored fields, three per record, so three records give 9. The code "0123"
    // is kept as 123 and an empty output becomes 0.
    EXPECT_EQ(a.dbposition, 9);
    EXPECT_EQ(a.recnttext()->text(), "9");
    EXPECT_EQ(a.dbtext()->text(), "9");
    EXPECT_EQ(a.accrec.mid(0, 3), (QStringList{"Smith", "123", "0"}));

    a.exitButton()->click(); // "&Done" hands the values to the record array
    EXPECT_FALSE(a.isLoaded());
    // Record 805 holds that field count, not the number of records.
    EXPECT_EQ(rec(805), "9");
    EXPECT_EQ(rec(655), "Smith");
    EXPECT_EQ(rec(656), "123");
    EXPECT_EQ(rec(657), "0");
    board->clearLog();
    a.accsnd();
    EXPECT_EQ(framesOf(51)[0].mid(4 + 17, 3), bytesOf({0, 123, 0}));

    open();
    for (int i = 0; i < 3; ++i)
        a.control<QPushButton>("accessnext")->click();
    for (int i = 0; i < 3; ++i)
        a.control<QPushButton>("accessprev")->click();
    // Three steps forward and three back return to the first record, so the delete removes Smith.
    EXPECT_EQ(a.accpos, 0);
    a.control<QPushButton>("accessdel")->click();
    // The later records shift down one slot and the freed last slot is blanked, which leaves 6
    // fields.
    EXPECT_EQ(a.dbposition, 6);
    EXPECT_EQ(a.cname()->text(), "Jones");
    EXPECT_EQ(a.accrec.mid(3, 3), (QStringList{"Brown", "7", "1"}));
    EXPECT_EQ(a.accrec.mid(6, 3), (QStringList{"", "", ""}));
}

TEST_F(KeypadWindow, RefusalsOfTheRecordList)
{
    open();
    a.control<QPushButton>("accsave")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Press Add botton Enter record then press Save"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);

    // Delete on a free slot keeps every stored record.
    addRecord("Smith", "1", "1");
    Dialogs::clear();
    a.control<QPushButton>("accessdel")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"There is no record here to delete."});
    EXPECT_EQ(a.dbposition, 3);
    EXPECT_EQ(a.accrec[0], "Smith");

    // A full list takes no 51st record.
    for (int r = 2; r <= 50; ++r)
        addRecord("N" + QString::number(r), QString::number(r), "0");
    // Fifty records of three fields each fill all 150 fields.
    EXPECT_EQ(a.dbposition, 150);
    Dialogs::clear();
    addRecord("Extra", "5", "5");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"The list is full: 50 records are stored."});
    EXPECT_EQ(a.dbposition, 150);
    // Record 50's name sits at field 3*(50-1) = 147. Field 150 stays empty because the extra
    // record was refused.
    EXPECT_EQ(a.accrec[147], "N50");
    EXPECT_EQ(a.accrec[150], "");
}

TEST_F(KeypadWindow, InputCheckCases)
{
    struct Case {
        // Values 1 to 24 are the hour, minute and second boxes of the eight levels. Values 25 to
        // 174 are the fifty records' fields, held in record 630 + value.
        int value; // list value 1-174
        const char* text;
        bool passes;
    } cases[] = {
        {1, "17", true},   {1, "18", false},   {2, "59", true},    {2, "-1", false},   {24, "60", false},
        {26, "9999", true}, {26, "10000", false}, {27, "255", true}, {27, "256", false}, {25, "A customer name far longer than any keypad display could show", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " = " + c.text);
        // Every field is cleared first, so only the case's own value can fail the check.
        for (int r = 631; r <= 805; ++r)
            rec(r) = "";
        if (c.value > 24)
            rec(630 + c.value) = c.text;
        open();
        if (c.value <= 24) // typed into its box
            a.timeBox((c.value + 2) / 3, (c.value - 1) % 3)->setText(c.text);
        Dialogs::clear();
        a.exitButton()->click();
        EXPECT_EQ(a.isLoaded(), !c.passes);
        if (!c.passes) {
            ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::None);
            EXPECT_FALSE(a.accerr);
            // Nothing so wrong is ever sent.
            board->clearLog();
            a.accsnd();
            // accsnd sends nothing for such a value and marks the exchange failed.
            EXPECT_TRUE(framesOf(51).isEmpty());
            EXPECT_TRUE(failed());
            // A failed check leaves the window loaded, so it is unloaded before the next case
            // opens it again.
            ASSERT_TRUE(a.unload());
        }
    }
}

TEST_F(KeypadWindow, DoneWithoutAJobShowsTheJobSetupAndClosingRestoresTheRefresh)
{
    open();
    form1().udstop = false;
    // jobstat 0 is the case with no job, and udstop starts false, so the click must be what sets
    // it.
    form1().jobstat = 0;
    a.exitButton()->click();
    EXPECT_TRUE(qa().isVisible());
    EXPECT_TRUE(form1().udstop);
}

TEST_F(KeypadWindow, KeypadEmulationOpensTheEmulator)
{
    bool opened = false;
    // The opener hook stands in for the emulator window, so the click only has to request
    // "keyemul".
    openers::setOpener("keyemul", [&opened] { opened = true; });
    open();
    a.control<QPushButton>("keybut")->click();
    EXPECT_TRUE(opened);
}

TEST_F(KeypadWindow, Screenshot)
{
    rec(631) = "1";
    rec(632) = "30";
    rec(655) = "Front desk";
    rec(656) = "1234";
    rec(657) = "3";
    rec(805) = "3";
    open();
    a.form()->show();
    // Events are pumped so the shown form is laid out and painted before grab().
    pumpEvents(50);
    const QImage shot = a.form()->grab().toImage();
    EXPECT_GT(shot.height(), 200);
    EXPECT_EQ(a.cname()->text(), "Front desk");
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("keypadaccess-window.png")));
}
