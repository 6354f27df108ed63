// The temperature-alarm window against the simulated board: frames by
// firmware, the setpoints through the scaling, the board file, the dial-out
// block, the status and the change check.

#include "support/setupfixture.h"

#include "app/openers.h"
#include "app/scaling.h"
#include "boardsim/commands_tempalarm.h"
#include "common/numtext.h"
#include "setup/alarms/alarm.h"
#include "setup/alarms/register.h"

#include <QTimer>

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class AlarmWindow : public SetupTest {
protected:
    Alarm& w = alarmWindow();

    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addTempAlarmCommands(*board);
        sensorSetup() = SensorSetup{};
        for (int n = 1; n <= 8; ++n) {
            sensorSetup().decdat[n] = "0"; // tenths
            form1().globals.alog[n - 1] = "Input " + QString::number(n);
            form1().globals.digiout[n - 1] = "Output " + QString::number(n);
        }
        sensorSetup().decdat[2] = "4"; // input 2: whole numbers
        rec(1471) = "4";                 // as the board file keeps it
        setFirmware(18);
    }
    void open()
    {
        ASSERT_TRUE(form1().openalarm());
        w.loadinputlist();
        w.aldisplay();
    }
    QLineEdit* box(const char* name) { return w.box(QString::fromLatin1(name)); }
    QRadioButton* option(const char* name) { return w.option(QString::fromLatin1(name)); }
    void chooseInput(int n)
    {
        w.inputlist()->setCurrentIndex(n == 0 ? 8 : n - 1);
        w.inputlist_Click(n == 0 ? 8 : n - 1);
    }
    QByteArray boardTable(int n) const { return board->readMemory(boardsim::kTempAlarmMemory, n); }
    QByteArray boardDialOut(int n) const { return board->readMemory(boardsim::kDialOutMemory, n); }
};

} // namespace

TEST_F(AlarmWindow, ReadsByFirmware)
{
    struct Case {
        int fw;
        int tableReply;
        int dialReply; // 0: no dial-out read
    };
    const Case cases[] = {{18, 40, 62}, {17, 32, 34}, {16, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fw);
        setFirmware(c.fw);
        board->writeMemory(boardsim::kTempAlarmMemory, bytesOf({1, 3, 4, 1, 200, 0}));
        board->writeMemory(boardsim::kDialOutMemory, bytesOf({1, 0, 1, 5}));
        open();
        board->clearLog();
        form1().setCombox("");
        w.alreceive();
        QList<int> cmds;
        for (const QByteArray& f : board->requests())
            cmds << static_cast<std::uint8_t>(f[2]);
        EXPECT_EQ(cmds, c.dialReply ? (QList<int>{7, 40, 83}) : (QList<int>{7, 40}));
        EXPECT_EQ(board->replies()[1].size(), c.tableReply);
        if (c.dialReply) {
            EXPECT_EQ(board->replies()[2].size(), c.dialReply);
            EXPECT_EQ(w.ado(4), "5");
            EXPECT_EQ(w.alarmstat()->text(), "Global Alarm");
        } else {
            EXPECT_EQ(form1().combox(), "Upgrade Firmware");
        }
        EXPECT_FALSE(failed());
        EXPECT_TRUE(option("alOption3")->isChecked()); // mode 1: local
        EXPECT_EQ(box("altext3")->text(), "3");
        EXPECT_EQ(box("altext1")->text(), "4");
        EXPECT_TRUE(option("alOption2")->isChecked()); // below
        // Tenths from 18; below, a thermistor's counts pass unchanged.
        EXPECT_EQ(box("altext2")->text(), c.fw >= 18 ? "20.0" : "200.0");
        w.unload(UnloadMode::Code);
    }
}

TEST_F(AlarmWindow, SendsByFirmwareWithZerosAfterTheTable)
{
    struct Case {
        int fw;
        int tableCount;
        int dialCount;
    };
    const Case cases[] = {{18, 40, 56}, {17, 32, 28}, {16, 32, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fw);
        setFirmware(c.fw);
        open();
        // The board file holds nothing of the set: the values are the board's, read.
        w.run(QStringLiteral("alreceive"));
        ASSERT_FALSE(failed());
        w.setDat(1, "2");
        for (int b = 1; b <= 56; ++b)
            w.setAdo(b, "9");
        w.alload(); // leaves the dial-out frame's bytes in the transfer array
        board->clearLog();
        w.alload();
        const QList<QByteArray> table = framesOf(39);
        ASSERT_EQ(table.size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(static_cast<int>(table[0][3]), c.tableCount);
        EXPECT_EQ(static_cast<int>(table[0][4]), 2);
        EXPECT_EQ(table[0].mid(4 + c.tableCount - 6, 6), QByteArray(6, '\0'));
        EXPECT_FALSE(failed());
        if (c.dialCount) {
            ASSERT_EQ(framesOf(82).size(), 1);
            EXPECT_EQ(static_cast<int>(framesOf(82)[0][3]), c.dialCount);
            EXPECT_EQ(boardDialOut(c.dialCount), QByteArray(c.dialCount, '\x09'));
        } else {
            EXPECT_TRUE(framesOf(82).isEmpty());
            EXPECT_EQ(form1().combox(), "Upgrade Firmware");
        }
        w.unload(UnloadMode::Code);
        for (int b = 1; b <= 56; ++b)
            w.setAdo(b, "0");
    }
}

TEST_F(AlarmWindow, NegativeSetpointOnATenthsInput)
{
    open();
    w.saveall()->click();
    chooseInput(1);
    option("alOption1")->click(); // above
    box("altext2")->setText("-10.0");
    board->clearLog();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    ASSERT_EQ(framesOf(39).size(), 1);
    EXPECT_EQ(boardTable(6), bytesOf({0, 0, 1, 2, 156, 255}));
    EXPECT_EQ(fileRecord(587), "1");
    EXPECT_EQ(fileRecord(588), "2");
    EXPECT_EQ(fileRecord(589), "65436");
    EXPECT_EQ(box("altext2")->text(), "-10.0");

    // Shown again from the board file.
    w.unload(UnloadMode::Code);
    open();
    EXPECT_EQ(box("altext2")->text(), "-10.0");

    // Display patterns and whole-number inputs.
    w.setDat(5, "50");
    w.setDat(6, "0");
    w.aldisplay();
    EXPECT_EQ(box("altext2")->text(), "05.0");
    w.setDat(5, "221"); // -35: 65501, low byte first
    w.setDat(6, "255");
    w.aldisplay();
    EXPECT_EQ(box("altext2")->text(), "-03.5");
    w.setDat(3, "2"); // whole numbers: -35 stays -35
    w.aldisplay();
    EXPECT_EQ(box("altext2")->text(), "-35.0");
}

// From firmware 18 a setpoint is a signed pair: 32768 would be read back
// as -32768, so it is refused; 32767 and -32768 are taken.
TEST_F(AlarmWindow, ASetpointASignedPairWouldHoldAsAnotherIsRefused)
{
    open();
    w.saveall()->click();
    chooseInput(2); // whole numbers: count = typed
    for (const char* typed : {"32768", "65535"}) {
        SCOPED_TRACE(typed);
        box("altext2")->setText(QString::fromLatin1(typed));
        Dialogs::clear();
        board->clearLog();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_TRUE(w.editflg);
    }
    for (const auto& [typed, low, high] : {std::tuple{"32767", "255", "127"}, std::tuple{"-32768", "0", "128"}}) {
        SCOPED_TRACE(typed);
        box("altext2")->setText(QString::fromLatin1(typed));
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(w.dat(5), low);
        EXPECT_EQ(w.dat(6), high);
        if (!w.editflg)
            w.saveall()->click();
    }
}

TEST_F(AlarmWindow, SetpointsTheBoardCannotHoldAreRefused)
{
    setFirmware(17);
    open();
    w.saveall()->click();
    chooseInput(2); // whole numbers below 18 too: raw = typed
    box("altext2")->setText("300");
    board->clearLog();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(w.dat(5), "0");
    EXPECT_TRUE(w.editflg);
    // Nor can the user leave the alarm with it.
    w.alarmOption(3)->click();
    EXPECT_EQ(w.steps().shown(), 1);

    // A stray value stored for another alarm is named once when its alarm
    // is shown, blocks neither Edit nor a move, is kept, and is refused
    // only at Send, named; that alarm can be reached and mended.
    setFirmware(18);
    w.unload(UnloadMode::Code);
    rec(593) = "9"; // alarm 3's input
    open();
    const QStringList named{"Invalid Input: Alarm 3 input is 9 (allowed 0 - 8)"};
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(w.editflg);
    w.alarmOption(3)->click();
    EXPECT_EQ(Dialogs::shownTexts(), named);
    EXPECT_EQ(box("altext1")->text(), "9");
    EXPECT_EQ(w.inputlist()->currentIndex(), -1);
    w.alarmOption(4)->click();
    w.alarmOption(3)->click();
    w.alarmOption(4)->click();
    EXPECT_EQ(Dialogs::shownTexts(), named);
    EXPECT_EQ(w.dat(11), "9");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), named);
    EXPECT_TRUE(w.editflg);
    EXPECT_EQ(w.dat(11), "9");
    w.alarmOption(3)->click();
    chooseInput(0);
    w.alarmOption(4)->click();
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(w.editflg);
    EXPECT_EQ(w.dat(11), "0");
}

// The scaling takes the version the link read from the board, not the one
// the board file kept: a board file that keeps none, a board of 18.
TEST_F(AlarmWindow, ScalingFollowsTheVersionReadFromTheBoard)
{
    Form1& f = form1();
    QStringList records = f.dbdata;
    records[1279 - 1] = "";
    for (int r = 1470; r <= 1477; ++r)
        records[r - 1] = "0"; // tenths
    ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    sensorSetup() = SensorSetup{};
    ASSERT_TRUE(f.dbopen());
    EXPECT_EQ(f.versionValue(), 0);
    f.version_chk();
    EXPECT_EQ(f.versionValue(), 18);
    open();
    for (auto [k, v] : {std::pair{3, "1"}, std::pair{5, "32"}, std::pair{6, "3"}}) // alarm 1: input 1, count 800
        w.setDat(k, v);
    w.aldisplay();
    EXPECT_EQ(box("altext2")->text(), "80.0");
}

TEST_F(AlarmWindow, ChangeCheckCoversEveryValue)
{
    form1().online = 0;
    // Alarm 7's setpoint (29-30) and all of alarm 8 (31-34) count too.
    for (int k : {29, 30, 31, 32, 33, 34, 2}) {
        SCOPED_TRACE(k);
        open();
        Dialogs::clear();
        w.setDat(k, "7");
        Dialogs::queueAnswer(Answer::No);
        EXPECT_TRUE(w.unload(UnloadMode::User));
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    }
    open();
    Dialogs::clear();
    EXPECT_TRUE(w.unload(UnloadMode::User));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(AlarmWindow, DialOutBlockAndBoardFiles)
{
    open();
    // The board file holds nothing of the set: the values are the board's, read.
    w.run(QStringLiteral("alreceive"));
    ASSERT_FALSE(failed());
    // The hidden boxes write the block as the user's typing would.
    box("ado1")->setText("123*#");
    EXPECT_EQ(w.ado(5), "5");
    EXPECT_EQ(w.ado(17), "49");
    EXPECT_EQ(w.ado(21), "35");
    box("ado3")->setText("9a");
    EXPECT_EQ(w.ado(7), "57");
    EXPECT_EQ(w.ado(8), "48");
    box("ado2")->setText("1");
    EXPECT_EQ(w.ado(6), "49");
    w.check("prefixenb1")->setChecked(true);
    w.check("areaenb1")->setChecked(true);
    EXPECT_EQ(w.ado(58), "3");
    w.check("adoenb")->setChecked(true);
    EXPECT_EQ(w.ado(3), "1");
    box("ado1")->setText("1234567890ABCDE"); // 15 characters: 12 kept in the file

    board->clearLog();
    w.alload();
    ASSERT_EQ(framesOf(82).size(), 1);
    const QByteArray dial = framesOf(82)[0].mid(4, 56);
    EXPECT_EQ(dial.mid(16, 15), QByteArray("1234567890ABCDE"));
    EXPECT_EQ(dial.size(), 56); // byte 58 never travels
    w.aldbload();
    ASSERT_TRUE(form1().savealarm());
    EXPECT_EQ(rec(1238), "15");
    EXPECT_EQ(rec(1261), "66"); // byte 28: the 12th character, "B"
    EXPECT_TRUE(form1().dbsave());

    w.unload(UnloadMode::Code);
    // Another board file: the pager code past byte 28 must not carry over.
    const QString other = homeFile("Site/board2.KVL");
    QStringList records(1695);
    records[1278] = "18"; // the board file's firmware version
    ASSERT_TRUE(record::writeTextFile(other, 128, records, nullptr));
    ASSERT_TRUE(form1().openBoardFile(other));
    ASSERT_TRUE(form1().dbopen());
    open();
    ASSERT_EQ(form1().versionValue(), 18);
    for (int b = 1; b <= 56; ++b)
        EXPECT_EQ(numval(w.ado(b)), 0) << b; // the new file's empty records
    EXPECT_FALSE(w.check("prefixenb1")->isChecked());
    // No save wrote the new file's records: its Send writes the board's own
    // block, read first, never the file's blanks.
    board->writeMemory(boardsim::kDialOutMemory, QByteArray(56, '\x07'));
    board->clearLog();
    w.run(QStringLiteral("alload"));
    ASSERT_EQ(framesOf(82).size(), 1);
    EXPECT_EQ(framesOf(82)[0].mid(4, 56), QByteArray(56, '\x07'));
    EXPECT_FALSE(failed());
}

TEST_F(AlarmWindow, StatusAndReset)
{
    struct Case {
        int global, local;
        const char* text;
    };
    open();
    // The board file holds nothing of the set: the values are the board's, read.
    w.run(QStringLiteral("alreceive"));
    ASSERT_FALSE(failed());
    w.alarmack_Click();
    EXPECT_EQ(w.alarmstat()->text(), "None");
    const Case cases[] = {{1, 0, "Global Alarm"}, {1, 1, "Local Alarm"}, {2, 0, "Local Alarm"}, {0, 0, "None"}};
    for (const Case& c : cases) {
        w.setAdo(1, QString::number(c.global));
        w.setAdo(2, QString::number(c.local));
        w.aldisplay();
        EXPECT_EQ(w.alarmstat()->text(), c.text) << c.global << c.local;
    }
    w.setAdo(1, "1");
    w.setAdo(2, "1");
    w.aldisplay();
    EXPECT_EQ(w.alarmstat()->palette().color(QPalette::Window), QColor(0, 255, 0));
    w.control<QPushButton>("alarmack")->click();
    EXPECT_EQ(w.alarmstat()->text(), "None");
    EXPECT_EQ(w.alarmstat()->palette().color(QPalette::Window), QColor(255, 255, 255));
    board->clearLog();
    w.alload();
    ASSERT_EQ(framesOf(82).size(), 1);
    EXPECT_EQ(framesOf(82)[0].mid(4, 2), QByteArray(2, '\0'));
}

TEST_F(AlarmWindow, PickingCopyingAndTheOutputList)
{
    form1().globals.alog[2] = "Zone";
    form1().globals.alog[6] = "Zone";
    open();
    EXPECT_EQ(w.outputlist()->currentText(), "Zero");
    EXPECT_TRUE(w.alarmOption(1)->isChecked());
    for (const char* hidden : {"aldone", "alprev", "alupdate"})
        EXPECT_TRUE(w.control<QPushButton>(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(w.control<QWidget>("Frame3")->isHidden());
    w.saveall()->click();
    EXPECT_TRUE(w.control<QWidget>("Frame1")->isEnabled());

    // Equal titles: the higher input.
    w.inputlist()->setCurrentIndex(2);
    w.inputlist_Click(2);
    EXPECT_EQ(box("altext1")->text(), "7");
    option("alOption2")->click();
    box("altext2")->setText("21.5");
    w.alarmOption(2)->click();
    EXPECT_EQ(w.dat(3), "7");
    EXPECT_EQ(w.dat(4), "1");
    EXPECT_EQ(w.dat(5), "215");
    EXPECT_EQ(box("altext2")->text(), "00.0");

    // Copy: alarm 2's screen goes into alarm 5 too.
    chooseInput(4);
    box("altext2")->setText("30");
    w.check("copyenb")->setChecked(true);
    EXPECT_EQ(w.check("copyenb")->text(), "Copy Enabled");
    w.alarmOption(5)->click();
    EXPECT_EQ(w.dat(19), "4");
    EXPECT_EQ(w.dat(21), "44");
    EXPECT_EQ(w.dat(22), "1");
    EXPECT_EQ(w.check("copyenb")->text(), "Copy Disabled");
    EXPECT_EQ(box("altext2")->text(), "30.0");

    // Output list and mode.
    w.outputlist()->setCurrentIndex(5);
    w.outputlist_Click(5);
    EXPECT_EQ(w.dat(2), "6");
    option("Option1")->click();
    EXPECT_EQ(w.dat(1), "2");
    EXPECT_FALSE(w.outputlist()->isEnabled());
    option("alOption4")->click();
    EXPECT_EQ(w.dat(1), "0");
    EXPECT_TRUE(w.outputlist()->isEnabled());

    // Next through the rest; Done after alarm 8 stores it and closes.
    form1().online = 0;
    Dialogs::queueAnswer(Answer::No);
    for (int i = 0; i < 4; ++i)
        w.aldone_Click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(rec(585), ""); // declined: the record array as it was
}

TEST_F(AlarmWindow, OpenerAndScreenshot)
{
    rec(585) = "1";
    rec(586) = "2";
    rec(587) = "1";
    rec(588) = "2";
    rec(589) = "725";
    ASSERT_TRUE(form1().dbsave());
    alarms::registerWindows();
    bool shown = false;
    QTimer::singleShot(0, [&] {
        QWidget* f = w.form();
        EXPECT_TRUE(f->isVisible());
        EXPECT_EQ(f->windowTitle(), "Temperature Alarms");
        EXPECT_EQ(box("altext2")->text(), "72.5");
        EXPECT_EQ(w.outputlist()->currentText(), "Output 2");
        w.saveall()->click();
        pumpEvents(30);
        EXPECT_TRUE(
            f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("alarm-window.png")));
        shown = true;
        w.unload(UnloadMode::Code);
    });
    EXPECT_TRUE(openers::open("alarm"));
    EXPECT_TRUE(shown);
}
