// The digital and setpoint alarm window against the simulated board: reads
// and sends by firmware, the board-file records by firmware, the alarm
// selector, collection and display of pairs, delays and setpoints.

#include "support/setupfixture.h"

#include "app/refresh.h"
#include "app/scaling.h"
#include "boardsim/commands_alarms.h"
#include "setup/alarms/didoalarms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture that adds the alarm commands to the simulated board and starts at firmware 33. Tests
// change the firmware per case.
class DidoWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addAlarmCommands(*board);
        setFirmware(33);
    }
    void choose(int alarm)
    {
        // `setCurrentIndex` does not emit `activated`, which only follows user input. The signal
        // is emitted by hand so the window switches alarms as it would on a click.
        d.almnumber()->setCurrentIndex(alarm - 1);
        emit d.almnumber()->activated(alarm - 1);
    }
    QString shown(int list) { return d.alarmdat(list)->currentText(); }
    QStringList table1(int from, int to)
    {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << d.didat(i);
        return out;
    }
    // Returns n bytes counting up from `start`, so each read-back value tells its own position.
    // Here 65 values from 101 end at 165, which still fits a byte.
    static QByteArray counting(int n, int start)
    {
        QByteArray b;
        for (int i = 0; i < n; ++i)
            b.append(char(start + i));
        return b;
    }

    Didoalarms& d = didoalarms();
};

} // namespace

// Firmware 33 reads 49 and 65 values, in 55- and 71-byte replies. Firmware 25 sends the same two
// requests but gets 39 and 43 values back. Firmware 21 stops after the version check.
TEST_F(DidoWindow, ReadsTheTablesByFirmware)
{
    struct Case {
        int firmware;
        QList<QByteArray> requests; // after the version check
        int reply1, reply2;
    } cases[] = {
        {33, {bytesOf({0x05, 0x01, 0x65, 0x00, 0x6E, 0x03}), bytesOf({0x05, 0x01, 0x67, 0x00, 0x70, 0x03})}, 55, 71},
        {25, {bytesOf({0x05, 0x01, 0x65, 0x00, 0x6E, 0x03}), bytesOf({0x05, 0x01, 0x67, 0x00, 0x70, 0x03})}, 45, 49},
        {21, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        board->writeMemory(boardsim::kDidoTable1Memory, counting(49, 1));
        board->writeMemory(boardsim::kDidoTable2Memory, counting(65, 101));
        // All 114 values (49 + 65) are cleared so that only what the read fills shows up.
        for (int i = 1; i <= 114; ++i)
            d.setDat(i, "");
        board->clearLog();
        d.didoreceive();
        const QList<QByteArray> req = board->requests();
        ASSERT_EQ(req.size(), 1 + c.requests.size());
        EXPECT_EQ(static_cast<int>(req[0][2]), 7);
        for (int i = 0; i < c.requests.size(); ++i)
            EXPECT_EQ(req[1 + i], c.requests[i]);
        if (c.firmware == 21) {
            EXPECT_EQ(d.didat(1), "");
            continue;
        }
        EXPECT_EQ(board->replies()[1].size(), c.reply1);
        EXPECT_EQ(board->replies()[2].size(), c.reply2);
        // Each reply carries 6 bytes around its values, so 55 - 6 = 49 and 45 - 6 = 39.
        const int n1 = c.reply1 - 6, n2 = c.reply2 - 6;
        EXPECT_EQ(d.didat(n1), QString::number(n1));
        if (n1 < 49) {
            EXPECT_EQ(d.didat(n1 + 1), ""); // nothing past the layout's values
        }
        // Table 2 counts from 101, so its value n reads as 100 + n.
        EXPECT_EQ(d.doaidat(n2), QString::number(100 + n2));
        EXPECT_FALSE(failed());
    }
}

TEST_F(DidoWindow, AFailedFirstReadEndsTheRead)
{
    board->writeMemory(boardsim::kDidoTable1Memory, counting(49, 1));
    d.load();
    board->clearLog();
    // The version check answers; the first table does not.
    board->commands().add(101, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
    d.didoreceive();
    EXPECT_TRUE(failed());
    // After the failed first read, the second table's command 103 is never sent and nothing is
    // filled in.
    EXPECT_TRUE(framesOf(103).isEmpty());
    EXPECT_EQ(d.didat(1), "");
}

TEST_F(DidoWindow, SendsTheTablesByFirmware)
{
    struct Case {
        int firmware;
        int bytes1, bytes2; // 0: nothing sent
    } cases[] = {{33, 49, 65}, {32, 39, 43}, {25, 39, 43}, {21, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        for (int i = 1; i <= 49; ++i)
            d.setDidat(i, QString::number(i));
        for (int i = 1; i <= 65; ++i)
            d.setDoaidat(i, QString::number(100 + i));
        board->clearLog();
        d.didoload();
        EXPECT_FALSE(failed());
        if (c.bytes1 == 0) {
            EXPECT_TRUE(board->requests().isEmpty());
            continue;
        }
        ASSERT_EQ(framesOf(100).size(), 1);
        ASSERT_EQ(framesOf(102).size(), 1);
        EXPECT_EQ(framesOf(100)[0], wire(1, 100, counting(c.bytes1, 1)));
        EXPECT_EQ(framesOf(102)[0], wire(1, 102, counting(c.bytes2, 101)));
        // Layout A keeps the values of alarms 9-12 it read (28-39).
        EXPECT_EQ(board->readMemory(boardsim::kDidoTable1Memory + 27, 1), QByteArray(1, char(28)));
    }
}

TEST_F(DidoWindow, FreshWindowShowsZerosAtTheFirstDisplay)
{
    d.load();
    EXPECT_EQ(d.form()->windowTitle(), "Alarms");
    EXPECT_EQ(d.saveall()->text(), "Edit");
    EXPECT_EQ(d.exitButton()->objectName(), "exitall");
    EXPECT_EQ(d.almnumber()->currentIndex(), -1); // nothing shown at load
    // At load the first group box is disabled while the third is enabled.
    EXPECT_FALSE(d.control<QGroupBox>("Frame1")->isEnabled());
    EXPECT_TRUE(d.control<QGroupBox>("Frame3")->isEnabled());
    d.didodisplay();
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(d.alarmdat(i)->currentIndex(), 0) << i;
    EXPECT_EQ(shown(0), "Disable Alarm");
    EXPECT_EQ(shown(5), "OFF");
    EXPECT_FALSE(d.didoenb()->isChecked());
    // An empty table shows the setpoint as "00.0" and both delays as two-digit zeros.
    EXPECT_EQ(d.doaisetpoint()->text(), "00.0");
    EXPECT_EQ(d.didodelay()->text(), "00");
    EXPECT_EQ(d.doaidelay()->text(), "00");
    EXPECT_EQ(d.almnumber()->currentText(), "Alarm 1");
}

TEST_F(DidoWindow, LayoutBAlarmThreeOnAndDialoutOnOutputTwo)
{
    ASSERT_TRUE(form1().opendidoalarm());
    d.didodisplay();
    d.saveall()->click();
    choose(3);
    // Alarms step 6 values apart in table 1 and 8 in table 2. Alarm 3 therefore starts at 2 + 2 x
    // 6 = 14 and 2 + 2 x 8 = 18.
    EXPECT_EQ(d.didopos, 14);
    EXPECT_EQ(d.doaipos, 18);
    // Lists 4 and 5 pack into one byte, list 4 in the low nibble and list 5 in the high nibble.
    // Index 2 and index 3 give 0x32 = 50, stored as value 16.
    d.alarmdat(4)->setCurrentIndex(2);
    d.alarmdat(5)->setCurrentIndex(3);
    board->clearLog();
    d.saveall()->click(); // stores and sends
    EXPECT_EQ(d.didat(16), "50");
    // With firmware 33, table 1's value 1 is record 1488, so value 16 is record 1503.
    EXPECT_EQ(rec(1503), "50");
    EXPECT_EQ(fileRecord(1503), "50");
    EXPECT_EQ(fileRecord(1380 + 15), ""); // the older records stay untouched
    ASSERT_EQ(framesOf(100).size(), 1);
    // The frame payload starts at byte 4, so value 16 is frame byte 4 + 15.
    EXPECT_EQ(static_cast<int>(framesOf(100)[0][4 + 15]), 50);
    EXPECT_EQ(d.saveall()->text(), "Edit");

    choose(1);
    EXPECT_EQ(shown(5), "OFF");
    choose(3);
    EXPECT_EQ(d.alarmdat(4)->currentIndex(), 2);
    EXPECT_EQ(shown(5), "ON and Dialout");
}

TEST_F(DidoWindow, BoardFileRecordsFollowTheFirmware)
{
    struct Case {
        int firmware;
        int first1, first2; // records of value 1 of each table
    } cases[] = {{31, 1380, 1419}, {32, 1488, 1537}, {33, 1488, 1537}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        setFirmware(c.firmware);
        for (int r = 1380; r <= 1601; ++r)
            rec(r) = "";
        for (int i = 1; i <= 49; ++i)
            d.setDidat(i, QString::number(i));
        for (int i = 1; i <= 65; ++i)
            d.setDoaidat(i, QString::number(100 + i));
        ASSERT_TRUE(form1().savedidoalarm());
        EXPECT_EQ(rec(c.first1), "1");
        // `first1` + 38 is value 39. `first2` + 42 is value 43, which holds 100 + 43.
        EXPECT_EQ(rec(c.first1 + 38), "39");
        EXPECT_EQ(rec(c.first2), "101");
        EXPECT_EQ(rec(c.first2 + 42), "143");
        // Record 1601 = 1537 + 64 holds value 65. With firmware 31 only 43 values are stored, so
        // record 1462 (1419 + 43) stays empty.
        if (c.firmware >= 32)
            EXPECT_EQ(rec(1601), "165");
        else
            EXPECT_EQ(rec(1462), "");

        // Back from the records: table 2 from its own records.
        rec(c.first2) = "7";
        // Opening the window reloads table 2 from its own records, so the edited first record
        // shows up as `doaidat(1)`.
        ASSERT_TRUE(form1().opendidoalarm());
        EXPECT_EQ(d.doaidat(1), "7");
        EXPECT_EQ(d.didat(39), "39");
    }
}

TEST_F(DidoWindow, BrowsingCollectsNothingAndUnshowableValuesClearTheLists)
{
    d.setDidat(2 + 6, "18");  // alarm 2: input 2, ON
    d.setDidat(2, "200");     // alarm 1: an input pair the lists cannot show
    d.didodisplay();
    choose(2);
    // The value 18 = 0x12 shows as index 2 in list 0 and index 1 ("ON") in list 1.
    EXPECT_EQ(d.alarmdat(0)->currentIndex(), 2);
    EXPECT_EQ(shown(1), "ON");
    d.alarmdat(0)->setCurrentIndex(3); // outside edit mode: not a change
    choose(1);
    EXPECT_EQ(d.didat(8), "18");
    // Alarm 1's pair byte 200 matches no list entry, so both lists clear to -1 and the stored
    // value is kept.
    EXPECT_EQ(d.alarmdat(0)->currentIndex(), -1);
    EXPECT_EQ(d.alarmdat(1)->currentIndex(), -1);
    EXPECT_EQ(d.didat(2), "200");

    // In edit mode the cleared lists are taken as entry 0.
    d.saveall()->click();
    choose(2);
    // Leaving alarm 1 in edit mode collects its cleared lists as entry 0, so its byte becomes 0.
    EXPECT_EQ(d.didat(2), "0");
    // "DISABLE" is stored as "Disable Alarm".
    d.alarmdat(0)->setCurrentIndex(5);
    choose(1);
    // Index 5 of list 0 is stored as 0 in the low nibble, giving 0x10 = 16 with "ON".
    EXPECT_EQ(d.didat(8), "16");
    choose(2);
    EXPECT_EQ(shown(0), "Disable Alarm");
}

TEST_F(DidoWindow, DelaysAndSetpointsRoundTrip)
{
    sensorSetup().decdat[1] = "0"; // input 1 shows one decimal
    d.load();
    d.didodisplay();
    d.saveall()->click();
    d.didodelay()->setText("300");
    d.doaidelay()->setText("5");
    d.alarmdat(9)->setCurrentIndex(1);
    d.doaisetpoint()->setText("-1.0");
    choose(2);
    // The delay 300 is stored high byte first: 1 x 256 + 44.
    EXPECT_EQ(table1(6, 7), (QStringList{"1", "44"}));
    EXPECT_EQ(d.doaidat(8), "0");
    EXPECT_EQ(d.doaidat(9), "5");
    // With one decimal the setpoint -1.0 is stored as -10, that is 0xFFF6, low byte first: 246
    // then 255.
    EXPECT_EQ(d.doaidat(4), "246");
    EXPECT_EQ(d.doaidat(5), "255");
    choose(1);
    EXPECT_EQ(d.didodelay()->text(), "300");
    // The second delay shows with a leading zero, "05".
    EXPECT_EQ(d.doaidelay()->text(), "05");
    EXPECT_EQ(d.doaisetpoint()->text(), scaling().scale(1, "-10.0"));
}

TEST_F(DidoWindow, AValueTheBoardCannotTakeIsRefused)
{
    struct Case {
        int firmware;
        const char* delay;
        bool passes;
    } cases[] = {{25, "255", true}, {25, "300", false}, {33, "65535", true}, {33, "70000", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay);
        setFirmware(c.firmware);
        for (int i = 1; i <= 114; ++i)
            d.setDat(i, "0");
        d.load();
        d.didodisplay();
        d.saveall()->click();
        d.didodelay()->setText(c.delay);
        Dialogs::clear();
        board->clearLog();
        d.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts().isEmpty(), c.passes);
        EXPECT_EQ(framesOf(100).size(), c.passes ? 1 : 0);
        // A refused value leaves the window in edit mode.
        EXPECT_EQ(d.editflg, !c.passes);
        d.unload();
    }
}

TEST_F(DidoWindow, AnUntouchedBoardDelayGoesBackAsItCame)
{
    // Alarm 1's delays read FF 00 (-256) and 80 01 (-32767) from the board.
    for (int i = 1; i <= 114; ++i)
        d.setDat(i, "0");
    d.load();
    // These preset bytes read high byte first: 0xFF00 = -256 and 0x8001 = -32767. Neither value
    // would pass if it were typed.
    d.setDidat(6, "255");
    d.setDoaidat(8, "128");
    d.setDoaidat(9, "1");
    d.didodisplay();
    ASSERT_EQ(d.didodelay()->text(), "-256");
    ASSERT_EQ(d.doaidelay()->text(), "-32767");
    d.saveall()->click();
    d.didoenb()->click(); // the user only unticks and ticks the enable
    d.didoenb()->click();
    Dialogs::clear();
    board->clearLog();
    d.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    const QList<QByteArray> t1 = framesOf(100), t2 = framesOf(102);
    ASSERT_EQ(t1.size(), 1);
    ASSERT_EQ(t2.size(), 1);
    // Values +4 and +5 of alarm 1 are values 6 and 7 of the table; value v
    // is frame byte 4 + v.
    EXPECT_EQ(static_cast<quint8>(t1[0][3 + 6]), 0xFF);
    EXPECT_EQ(static_cast<quint8>(t1[0][3 + 7]), 0x00);
    EXPECT_EQ(static_cast<quint8>(t2[0][3 + 8]), 0x80);
    EXPECT_EQ(static_cast<quint8>(t2[0][3 + 9]), 0x01);
    EXPECT_FALSE(d.editflg);

    // A typed delay is still checked.
    d.saveall()->click();
    // Setting the text to -256 and then -257 makes the box register a typed change, which is
    // checked and refused.
    d.didodelay()->setText("-256");
    d.didodelay()->setText("-257");
    Dialogs::clear();
    board->clearLog();
    d.saveall()->click();
    EXPECT_FALSE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(framesOf(100).isEmpty());
    EXPECT_TRUE(d.editflg);
}

TEST_F(DidoWindow, ClearButtonsAndEnables)
{
    for (int i = 1; i <= 65; ++i)
        d.setDoaidat(i, "17");
    d.setDidat(5, "9");
    d.didodisplay();
    d.saveall()->click();
    // The second clear button zeros only table 2. Table 1's value 5 is left as it was.
    d.control<QPushButton>("clrdoaialarms")->click();
    for (int i = 1; i <= 65; ++i)
        EXPECT_EQ(d.doaidat(i), "0") << i;
    EXPECT_EQ(d.didat(5), "9");
    d.didoenb()->click();
    // Ticking enable sets table 1's first value to 1.
    EXPECT_EQ(d.didat(1), "1");
    d.control<QPushButton>("clralarms")->click();
    // The first clear button zeros table 1 and unticks enable.
    EXPECT_EQ(d.didat(5), "0");
    EXPECT_FALSE(d.didoenb()->isChecked());
}

TEST_F(DidoWindow, ClosingRestoresTheRefreshAndTheRefreshReads)
{
    board->writeMemory(boardsim::kDidoTable1Memory, bytesOf({1, 0x12}));
    d.form()->show();
    form1().autoupdate();
    // One refresh reads table 1 once. The bytes {1, 0x12} tick enable and select index 2 in list
    // 0.
    EXPECT_EQ(framesOf(101).size(), 1);
    EXPECT_TRUE(d.didoenb()->isChecked());
    EXPECT_EQ(d.alarmdat(0)->currentIndex(), 2);
    EXPECT_EQ(d.exitButton()->text(), "&Exit");
    EXPECT_EQ(refresh::backColor(d.exitButton()), 65280);

    d.saveall()->click();
    // Entering edit mode alone leaves `udstop` unset. Exiting offline then closes with no question
    // and sets it.
    EXPECT_FALSE(form1().udstop);
    form1().online = 0;
    d.exitButton()->click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(DidoWindow, Screenshot)
{
    const char* outs[] = {"Boiler", "Chiller", "AHU-1 Fan", "Lobby Lights", "Pump P-1", "Pump P-2", "Exhaust", "Alarm Horn"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = outs[n];
    form1().globals.dilog[0] = "Flow Switch";
    form1().globals.alog[0] = "Supply Air";
    d.setDidat(1, "1");
    d.setDidat(2, "1");
    d.setDidat(3, "18");
    d.setDidat(4, "56");
    d.setDoaidat(2, "6");
    d.setDoaidat(3, "33");
    d.form()->show();
    d.didodisplay();
    pumpEvents(50);
    QWidget* w = d.form();
    const QImage shot = w->grab().toImage();
    EXPECT_GT(shot.height(), 150);
    for (int i = 0; i < 12; ++i)
        EXPECT_TRUE(w->rect().contains(QRect(d.alarmdat(i)->mapTo(w, QPoint(0, 0)), d.alarmdat(i)->size()))) << i;
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("didoalarms-window.png")));
}
