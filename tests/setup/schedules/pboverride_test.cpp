// The pushbutton-override window against the simulated board: frames byte
// for byte, the output picking, the sensor list, the checks and the close.

#include "support/setupfixture.h"

#include "boardsim/commands_overrides.h"
#include "setup/schedules/pboverride.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the pushbutton-override window: the board simulator answers the override commands,
// and the eight inputs are titled "Input 1" to "Input 8" so the sensor list has named entries for
// chooseSensor to find.
class PboverrideWindow : public SetupTest {
protected:
    Pboverride& w = pboverride();

    void SetUp() override
    {
        SetupTest::SetUp();
        // Without these commands registered, the window's reads and sends would get no answer from
        // the simulated board.
        boardsim::addOverrideCommands(*board);
        // Set in SetUp so the titles are in place before any test opens the window; a test may
        // overwrite some of them before calling open().
        for (int n = 0; n < 8; ++n)
            form1().globals.alog[n] = "Input " + QString::number(n + 1);
    }
    void open()
    {
        // This ASSERT only leaves this helper, not the calling test; pbassignout is then run once,
        // and the tests read output 1's screen right after open().
        ASSERT_TRUE(form1().openpboverride());
        w.pbassignout();
    }
    // 17 bytes means one enable byte, then a sensor byte and a minutes byte for each of the eight
    // outputs (1 + 8 × 2), so index 2 is output 1's minutes.
    QByteArray boardBytes() const { return board->readMemory(boardsim::kPushbuttonMemory, 17); }
    // Chooses the sensor list's entry of that text, as the user does.
    void chooseSensor(const QString& text)
    {
        // findText gives -1 when no entry has that text, and the ASSERT then stops the helper.
        const int i = w.inputlist()->findText(text);
        ASSERT_GE(i, 0);
        w.inputlist()->setCurrentIndex(i);
        // The click handler is called with the same index so that the sensor number is taken, as
        // it would be for a user's click.
        w.inputlist_Click(i);
    }
};

} // namespace

TEST_F(PboverrideWindow, OutputOneSensorThreeFiveMinutes)
{
    open();
    EXPECT_EQ(w.form()->windowTitle(), "Pushbutton Override");
    EXPECT_TRUE(w.pbOption(1)->isChecked());
    for (const char* hidden : {"pbupdate", "pbprev", "pbdone"})
        EXPECT_TRUE(w.control<QPushButton>(hidden)->isHidden()) << hidden;
    EXPECT_TRUE(w.copyenb()->isHidden());
    EXPECT_EQ(w.inputlist()->currentText(), "Zero");

    // The first press only enters edit mode; the second press, after the log is cleared, is the
    // Send.
    w.saveall()->click();
    w.pbenable()->click();
    chooseSensor("Input 3");
    EXPECT_EQ(w.pbText2()->text(), "3");
    w.pbtext3()->setText("5");
    // Clearing the log means framesOf(49) sees only this Send's frame.
    board->clearLog();
    w.saveall()->click();
    const QList<QByteArray> frames = framesOf(49);
    ASSERT_EQ(frames.size(), 1);
    // Command 0x31 (49) with 0x11 (17) data bytes: enable 1, output 1 sensor 3 and minutes 5, the
    // other outputs zero, then a check byte and the closing 0x03.
    EXPECT_EQ(frames[0], bytesOf({0x05, 0x01, 0x31, 0x11, 0x01, 0x03, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0x54, 0x03}));
    // After the Send the minutes are shown again through minutesText: 5 becomes " 05".
    EXPECT_EQ(w.pbtext3()->text(), " 05");
    // Records 516, 517 and 518 hold the enable, output 1's sensor and output 1's minutes.
    EXPECT_EQ(fileRecord(516), "1");
    EXPECT_EQ(fileRecord(517), "3");
    EXPECT_EQ(fileRecord(518), "5");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
}

TEST_F(PboverrideWindow, MinutesAboveTheByteAreRefusedBeforeTheyAreStored)
{
    open();
    w.saveall()->click();
    // 256 and 300 do not fit in one byte, and -1 is below zero.
    for (const char* typed : {"256", "300", "-1"}) {
        SCOPED_TRACE(typed);
        Dialogs::clear();
        board->clearLog();
        w.pbtext3()->setText(QString::fromLatin1(typed));
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_TRUE(board->requests().isEmpty());
        // dat(3) is output 1's minutes; the refused value is neither stored there nor written to
        // record 518.
        EXPECT_EQ(w.dat(3), "0");
        EXPECT_EQ(rec(518), "");
        EXPECT_TRUE(w.editflg);
        // Choosing another output keeps the refused screen in place.
        w.pbOption(2)->click();
        EXPECT_EQ(w.steps().shown(), 1);
        EXPECT_TRUE(w.pbOption(1)->isChecked());
    }
    // Values that pass: 2.5 is sent as 2, 3.5 as 4, 255 as it is.
    for (auto [typed, sent] : {std::pair{"2.5", 2}, {"3.5", 4}, {"255", 255}}) {
        Dialogs::clear();
        w.pbtext3()->setText(QString::fromLatin1(typed));
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << typed;
        // Byte 2 of the board memory is output 1's minutes.
        EXPECT_EQ(static_cast<std::uint8_t>(boardBytes()[2]), sent) << typed;
        // The Send turns the button back into Edit, so this press puts the window into edit mode
        // for the next value.
        w.saveall()->click();
    }
}

TEST_F(PboverrideWindow, PickingStoresTheShownOutputAndCopies)
{
    rec(516) = "1";
    // Records 519 and 520 are output 2's sensor and minutes, following output 1's 517 and 518.
    rec(519) = "9"; // output 2: a sensor the list cannot show
    rec(520) = "120";
    open();
    w.pbtext3()->setText("7");
    w.pbOption(2)->click();
    // Leaving output 1 stores its shown "7" in dat(3) before output 2's screen is shown.
    EXPECT_EQ(w.dat(3), "7");
    EXPECT_EQ(w.pbtext3()->text(), "120");
    // The stray sensor shows as it is, named once, and is kept.
    const QStringList named{"Invalid Input: Output 2 sensor input is 9 (allowed 0 - 8)"};
    EXPECT_EQ(Dialogs::shownTexts(), named);
    // Sensor 9 has no entry in the list, so no entry is current.
    EXPECT_EQ(w.inputlist()->currentText(), "");
    EXPECT_EQ(w.pbText2()->text(), "9");
    w.pbOption(3)->click();
    w.pbOption(2)->click();
    // The list of shown dialogs is unchanged, so returning to output 2 does not name the stray
    // sensor a second time.
    EXPECT_EQ(Dialogs::shownTexts(), named);
    w.pbOption(3)->click();
    EXPECT_EQ(w.dat(4), "9");
    // Edit goes on; Send refuses it, named.
    Dialogs::clear();
    // Here the press is Edit; the refusal comes only with the following Send.
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(w.editflg);
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 2 sensor input is 9 (allowed 0 - 8)"});
    EXPECT_TRUE(w.editflg);
    EXPECT_EQ(w.dat(4), "9");
    Dialogs::clear();

    // Copy: output 3's screen goes into output 6 as well, once.
    chooseSensor("Input 4");
    w.pbtext3()->setText("45");
    w.copyenb()->setChecked(true);
    w.pbOption(6)->click();
    EXPECT_EQ(w.dat(6), "4");
    EXPECT_EQ(w.dat(7), "45");
    EXPECT_EQ(w.dat(12), "4");
    EXPECT_EQ(w.dat(13), "45");
    EXPECT_FALSE(w.copyenb()->isChecked());
    EXPECT_EQ(w.pbtext3()->text(), " 45");
    // Item 12 of the hidden list is dat(13), and it holds the stored "45" without the display
    // blank.
    EXPECT_EQ(listItem(w.hiddenList("pbList"), 12), "45");
}

TEST_F(PboverrideWindow, EqualTitlesGiveTheHigherInput)
{
    form1().globals.alog[1] = "Zone";
    form1().globals.alog[5] = "Zone";
    form1().globals.alog[7] = "Zero"; // an input titled "Zero" reads as none
    open();
    chooseSensor("Zone");
    // Inputs 2 and 6 are both titled "Zone", and the choice gives the higher one, 6.
    EXPECT_EQ(w.pbText2()->text(), "6");
    chooseSensor("Zero");
    EXPECT_EQ(w.pbText2()->text(), "0");
}

TEST_F(PboverrideWindow, ReadShowsTheBoardAndFailedReadChangesNothing)
{
    // Enable 1, output 1 sensor 2 with 5 minutes, output 2 sensor 8 with 150 minutes.
    board->writeMemory(boardsim::kPushbuttonMemory, bytesOf({1, 2, 5, 8, 150}));
    open();
    board->clearLog();
    w.pbreceive();
    // Read command 0x32 (50) with no data bytes.
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x32, 0x00, 0x3B, 0x03}));
    // 23 bytes is the same size as the Send's frame: 17 data bytes plus six bytes around them.
    EXPECT_EQ(board->replies()[0].size(), 23);
    EXPECT_EQ(w.pbtext3()->text(), " 05");
    EXPECT_EQ(w.pbText2()->text(), "2");
    EXPECT_TRUE(w.pbenable()->isChecked());
    EXPECT_EQ(w.saved(2), "0");
    w.pbOption(2)->click();
    EXPECT_EQ(w.pbtext3()->text(), "150");
    EXPECT_EQ(w.inputlist()->currentText(), "Input 8");

    board->inject({boardsim::Fault::BadChecksum});
    const QStringList before = w.dataSet();
    w.pbreceive();
    // After a reply with a bad checksum, the whole data set compares equal to what it was before
    // the read.
    EXPECT_EQ(w.dataSet(), before);
}

TEST_F(PboverrideWindow, DeclinedSaveLeavesTheRecordArrayAlone)
{
    // With online at 0, a save can go to the record array and the file only.
    form1().online = 0;
    rec(518) = "10";
    open();
    w.form()->show();
    w.pbtext3()->setText("20");
    Dialogs::queueAnswer(Answer::No);
    // Next through the eight outputs; Done on the last one finishes.
    for (int n = 1; n <= 8; ++n)
        w.control<QPushButton>("pbdone")->click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    // Answering No leaves record 518 at its old value and writes nothing to the file.
    EXPECT_EQ(rec(518), "10");
    EXPECT_EQ(fileRecord(518), "");

    open();
    EXPECT_EQ(w.pbtext3()->text(), " 10");
    w.pbtext3()->setText("20");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    // Answering Yes lets the close go on and writes the typed value to both the record and the
    // file.
    EXPECT_TRUE(w.unload(UnloadMode::User));
    EXPECT_EQ(rec(518), "20");
    EXPECT_EQ(fileRecord(518), "20");
}

TEST_F(PboverrideWindow, Screenshot)
{
    const char* names[] = {"Boiler", "Chiller", "AHU-1", "Lobby Lights", "Parking", "Exhaust", "Pump", "Sign"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    rec(516) = "1";
    rec(517) = "3";
    rec(518) = "30";
    open();
    QWidget* f = w.form();
    f->show();
    w.saveall()->click();
    // Events are pumped so the shown window is painted before it is grabbed.
    pumpEvents(30);
    EXPECT_TRUE(
        f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("pboverride-window.png")));
}
