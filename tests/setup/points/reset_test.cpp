// The setpoint-range window against the simulated board: frames by
// firmware, the delay and the ranges through the board file, the modes and
// captions, stepping and refusals.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "boardsim/commands_setpoint.h"
#include "common/numtext.h"
#include "setup/points/reset.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the setpoint-range window on the simulated board, at firmware 20 unless a test
// changes it. Sensors 1-8 get a decdat of "0"; index 0 is left as it was.
class ResetWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addSetpointCommands(*board);
        for (int n = 1; n <= 8; ++n)
            sensorSetup().decdat[n] = "0";
        setFirmware(20);
    }
    // Calls rstassignout and then rstdisplay. The ASSERT leaves only this helper on failure, so
    // the calling test carries on.
    void open()
    {
        ASSERT_TRUE(form1().openreset());
        w.rstassignout();
        w.rstdisplay();
    }
    QString text(const char* box) { return w.box(QString::fromLatin1(box))->text(); }
    void type(const char* box, const QString& t) { w.box(QString::fromLatin1(box))->setText(t); }

    // This member is initialised when the fixture is constructed, which is before SetUp runs.
    Reset& w = reset();
};

TEST_F(ResetWindow, FramesByFirmware)
{
    for (int fw : {20, 17}) {
        SCOPED_TRACE(fw);
        setFirmware(fw);
        // Firmware 18 and up uses the long 90-value layout; below that, 50 values.
        const int count = fw >= 18 ? 90 : 50;
        QByteArray mem(90, '\0');
        // Byte k holds k+1, so dat(count) reads back as count. At firmware 20, dat(90) is "90".
        for (int k = 0; k < count; ++k)
            mem[k] = char(k + 1);
        board->writeMemory(boardsim::kRangeMemory, mem);
        open();
        board->clearLog();
        w.rstreceive();
        EXPECT_FALSE(failed());
        ASSERT_EQ(board->requests().size(), 2);
        EXPECT_EQ(board->requests()[1], wire(1, 29, {}));
        // Each reply is its payload plus 6 bytes: 96 at firmware 20, 56 at firmware 17.
        EXPECT_EQ(board->replies()[1].size(), count + 6);
        EXPECT_EQ(w.dat(count), QString::number(count));

        board->clearLog();
        w.rstload();
        const QList<QByteArray> frames = framesOf(28);
        ASSERT_EQ(frames.size(), 1);
        // Only the first count bytes go out. At firmware 17, bytes 50-89 of mem are never sent.
        EXPECT_EQ(frames[0], wire(1, 28, mem.left(count)));
        EXPECT_EQ(frames[0].size(), count + 6);
        EXPECT_FALSE(failed());
        w.unload();
    }
}

TEST_F(ResetWindow, DelayAndRangesThroughTheBoardFile)
{
    // rec(816 + k) is board-file item k.
    rec(816 + 40) = "1";   // item 40 is the pair 73-74: output 1 on input 1
    rec(816 + 6) = "56";   // item 6 is value 11 alone: output 2's temperature minimum, low byte
    // The pair 12-13 gets 255 + 256 * 0, so value 12 is 255 and value 13 is 0. With value 11 at
    // 56, output 2's minimum is 56 + 256 * 255, which reads signed as -200.
    rec(816 + 7) = "255";  // item 7 is the pair 12-13
    // Offline, so the second click stores to the board file instead of sending.
    form1().online = 0;
    open();
    w.saveall()->click();
    type("resetdelay", "300");
    type("tempmin", "-20.0");
    type("setpointmax", "75.5");
    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_EQ(text("resetdelay"), "0300");
    EXPECT_EQ(w.dat(89), "1");
    // 300 seconds is 1 * 256 + 44.
    EXPECT_EQ(w.dat(90), "44");
    EXPECT_EQ(fileRecord(864), "1");
    EXPECT_EQ(fileRecord(865), "44");
    // -20.0 with one decimal on input 1 is -200 counts, which is 65336 unsigned: low byte 56, high
    // byte 255.
    EXPECT_EQ(fileRecord(816 + 1), QString::number(56 + 256 * 255)); // -200 counts: 56, 255
    EXPECT_EQ(text("tempmin"), "-20.0");
    // Output 2 on "Zero": its temperature minimum shows as counts.
    w.rstOption_Click(2);
    EXPECT_EQ(text("tempmin"), "-200");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    // Below 18 the delay sits at 49 and 50.
    w.unload();
    setFirmware(17);
    // In the short layout each item is one value, so items 48 and 49 are the delay bytes 49 and
    // 50. Together they hold 300 again, shown with different padding.
    rec(816 + 48) = "1";
    rec(816 + 49) = "44";
    open();
    EXPECT_EQ(text("resetdelay"), " 00300");
}

// A sensor number the board does not have (9) shows as that number; the
// sensor list keeps what it showed, and the number is kept and sent.
TEST_F(ResetWindow, ASensorTheBoardDoesNotHaveShowsItsNumber)
{
    rec(816 + 40) = "1"; // the pair 73-74: output 1 on input 1
    rec(816 + 41) = "9"; // the pair 75-76: output 2 on sensor 9
    open();
    auto* list = w.control<QComboBox>("inputlist");
    ASSERT_EQ(text("rstText1"), "1");
    const int shown = list->currentIndex();
    ASSERT_EQ(shown, 0);
    w.rstOption_Click(2);
    EXPECT_EQ(text("rstText1"), "9");
    EXPECT_EQ(list->currentIndex(), shown);
    w.rstOption_Click(1); // output 2 is taken in
    EXPECT_EQ(w.dat(75), "9");
    board->clearLog();
    w.rstload();
    const QList<QByteArray> frames = framesOf(28);
    ASSERT_EQ(frames.size(), 1);
    // The payload starts after 4 bytes, so value 75 sits at 4 + 74.
    EXPECT_EQ(int(frames[0][4 + 74]), 9);
}

TEST_F(ResetWindow, ModesSelectButtonsAndCaptions)
{
    form1().globals.aolog[2] = "Damper";
    form1().globals.digiout[2] = "Fan";
    open();
    // Output 3's mode byte is value 19.
    w.rstOption_Click(3);
    w.saveall()->click();
    ASSERT_EQ(w.saveall()->text(), "Send To Controller");
    struct Case {
        int mode;
        const char* action;
        const char* ao;
        const char* caption;
    } cases[] = {{33, "rstdirect", "Option1_1", "Damper"},
                 {17, "rstdirect", "Option1_0", "Damper"},
                 {1, "rstdirect", "Option1_2", "Fan"},
                 {2, "rstreverse", "Option1_2", "Fan"},
                 {5, "rstreverse", "Option1_2", "Fan"},
                 {0, "rstdisable", "Option1_2", "Fan"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        w.setDat(19, QString::number(c.mode));
        w.rstdisplay();
        EXPECT_TRUE(w.button(c.action)->isChecked());
        EXPECT_TRUE(w.button(c.ao)->isChecked());
        EXPECT_EQ(w.rstOption(3)->text(), c.caption);
    }
    // The shown Direct button keeps the analog-output bits.
    w.setDat(19, "33");
    w.rstdisplay();
    w.button("rstdirect")->click();
    // The mode stays 33 because Direct was clicked again and nothing else changed.
    w.rstdone_Click();
    EXPECT_EQ(w.dat(19), "33");
    w.rstprev_Click();
    w.button("Option1_0")->click();
    // Changing only the analog-output button from Option1_1 to Option1_0 turns 33 into 17, with
    // Direct kept.
    EXPECT_EQ(w.screen().mode, "17");
}

TEST_F(ResetWindow, SteppingKeepsValuesAndNextAfterOutput8Closes)
{
    for (int n = 1; n <= 8; ++n)
        rec(816 + 40 + n - 1) = "1"; // every output on input 1
    form1().online = 0;
    open();
    w.saveall()->click();
    for (int n = 1; n <= 8; ++n) {
        // Each Down key moves one output on, so output n is shown when n is typed.
        ASSERT_EQ(w.steps().shown(), n);
        type("setpointmin", QString::number(n));
        if (n < 8)
            QTest::keyClick(w.form(), Qt::Key_Down);
    }
    for (int n = 8; n >= 1; --n) {
        EXPECT_EQ(numval(text("setpointmin")), n) << n;
        QTest::keyClick(w.form(), Qt::Key_Up);
    }
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(w.dat(1 + 9 * (n - 1) + 5), QString::number(10 * n)) << n;

    // Down on output 8: stored, the list in the record array, closed; the
    // close asks offline.
    for (int n = 1; n < 8; ++n)
        w.rstdone_Click();
    type("setpointmax", "9.9");
    Dialogs::queueAnswer(Answer::No);
    // The No answer keeps the list out of the board file, so record 855 stays empty. Item 39 in
    // the record array still gets the 99 counts.
    w.rstdone_Click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(numval(rec(816 + 39)), 99); // the pair 71-72: output 8's setpoint maximum
    EXPECT_EQ(fileRecord(855), "");
}

TEST_F(ResetWindow, ValuesThatDoNotFitAreRefused)
{
    rec(816 + 40) = "1";
    open();
    w.saveall()->click();
    for (auto [box, value, refusal] :
         {std::tuple{"tempmin", "99999", "Invalid Input: Output 1 temperature minimum is 999990 (allowed -32768 - 32767)"},
          // A signed pair would hold 32768 as -32768.
          std::tuple{"setpointmax", "3276.8", "Invalid Input: Output 1 setpoint maximum is 32768 (allowed -32768 - 32767)"},
          std::tuple{"resetdelay", "70000", "Invalid Input: Reset delay is 70000 (allowed 0 - 65535)"}}) {
        SCOPED_TRACE(box);
        const QString was = text(box);
        type(box, value);
        Dialogs::clear();
        w.rstdone_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        // A refusal at Done keeps the window on output 1.
        EXPECT_EQ(w.steps().shown(), 1);
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        // Record 864 is item 48, written only by a Send that gets through.
        EXPECT_EQ(fileRecord(864), "");
        // The previous text goes back so the next case has a single bad value.
        type(box, was);
    }
}

TEST_F(ResetWindow, LayoutAndScreenshot)
{
    const char* names[] = {"Boiler", "Chiller", "Tower Fan", "Pump P-1", "Pump P-2", "AHU-1", "AHU-2", "Lights"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    // Item 0 is output 1's mode, 1, which shows as Direct.
    rec(816) = "1";
    rec(816 + 40) = "1";
    // 400 counts on input 1, with one decimal, shows as 40.0.
    rec(816 + 1) = "400";
    rec(816 + 2) = "700";
    open();
    QWidget* f = w.form();
    EXPECT_EQ(f->windowTitle(), "Setpoint Range");
    EXPECT_TRUE(w.button("rstdirect")->isChecked());
    EXPECT_EQ(text("tempmin"), "40.0");
    EXPECT_TRUE(w.control<QPushButton>("rstupdate")->isHidden());
    EXPECT_TRUE(w.control<QPushButton>("anlogout")->isHidden());
    f->show();
    pumpEvents(50);
    // The image is saved next to the test executable.
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("reset-window.png")));
}

} // namespace
