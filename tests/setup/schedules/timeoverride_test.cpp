// The timed-override window against the simulated board: frames byte for
// byte, the check inside the send, the reads and the Edit presses.

#include "support/setupfixture.h"

#include "app/jobstore.h"
#include "app/openers.h"
#include "boardsim/commands_overrides.h"
#include "setup/schedules/timeoverride.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the timed-override window with the override commands registered on the simulated
// board.
class TimeoverrideWindow : public SetupTest {
protected:
    Timeoverride& w = timeoverride();

    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addOverrideCommands(*board);
    }
    // Nine bytes: one enable byte, then one minutes byte for each of the eight outputs.
    QByteArray boardBytes() const { return board->readMemory(boardsim::kTimedOverrideMemory, 9); }
};

} // namespace

TEST_F(TimeoverrideWindow, EditAndSendCarriesTheMinutes)
{
    // load() opens the window directly, without the opener's online check that
    // OpenerNeedsTheLinkAndCloseNeverAsks covers.
    w.load();
    EXPECT_EQ(w.form()->windowTitle(), "Timed Overrides");
    EXPECT_EQ(w.timoText(2)->text(), ""); // no read on opening
    EXPECT_FALSE(w.timoOption(1)->isChecked());
    EXPECT_EQ(w.saveall()->objectName(), "timoCommand1");
    EXPECT_EQ(w.control<QPushButton>("timoCommand2")->text(), "&Read Contoller Data");
    EXPECT_TRUE(w.control<QPushButton>("timoCommand2")->isHidden());

    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    w.timoOption(1)->click();
    // timoText(n) is output n-1, so boxes 2 and 3 are outputs 1 and 2.
    w.timoText(2)->setText("7");
    w.timoText(3)->setText("150");
    board->clearLog();
    w.saveall()->click();
    const QList<QByteArray> frames = framesOf(45);
    ASSERT_EQ(frames.size(), 1);
    // Command 0x2D (45) with 9 data bytes: enable 1, output 1 at 7, output 2 at 0x96 (150), the
    // rest zero, then a check byte and 0x03.
    EXPECT_EQ(frames[0], bytesOf({0x05, 0x01, 0x2D, 0x09, 0x01, 0x07, 0x96, 0, 0, 0, 0, 0, 0, 0xDD, 0x03}));
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
}

// With no board file open (a switch to one that could not be opened), Send
// is refused as a data-set window's Send is: nothing goes to the board and
// the window stays in edit mode.
TEST_F(TimeoverrideWindow, SendWithoutABoardFileSendsNothing)
{
    // A folder with the board file's name cannot be opened as a file, so the switch fails and no
    // board file is left open.
    ASSERT_TRUE(QDir(home()).mkpath("Site/board2.KVL")); // a folder: it cannot open
    EXPECT_FALSE(jobstore::switchBoardFile(homeFile("Site/board2.KVL"), "board2.KVL"));
    w.saveall()->click();
    w.timoText(2)->setText("7");
    board->clearLog();
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"Bad Filename or Number", "File Error 52   Bad file name or number"}));
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
}

TEST_F(TimeoverrideWindow, RefusedMinutes)
{
    struct Case {
        const char* typed;
        bool refused;
        int sent;
    };
    // Blank and "x" go as 0, and 2.5 and 3.5 both round to the even neighbour.
    const Case cases[] = {{"256", true, 0}, {"-1", true, 0}, {"2.5", false, 2}, {"3.5", false, 4},
                          {"", false, 0},   {"x", false, 0}, {"255", false, 255}};
    w.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Dialogs::clear();
        w.timoText(4)->setText(QString::fromLatin1(c.typed));
        board->clearLog();
        // For a refused value this first press already names the value and opens edit mode; for a
        // value that passes it is only Edit.
        w.saveall()->click(); // first press
        if (c.refused) {
            // Named, and the boxes open to put it right; the Send refuses it.
            ASSERT_EQ(Dialogs::shown().size(), 1u);
            EXPECT_EQ(Dialogs::shown()[0].text,
                      "Invalid Input: Output 3 is " + QString::fromLatin1(c.typed) + " (allowed 0 - 255)");
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::None);
            ASSERT_TRUE(w.editflg);
            Dialogs::clear();
            w.saveall()->click();
            ASSERT_EQ(Dialogs::shown().size(), 1u);
            EXPECT_EQ(Dialogs::shown()[0].text, "Invalid Input");
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::None);
            EXPECT_TRUE(w.editflg);
            EXPECT_TRUE(board->requests().isEmpty());
            // Put right for the next case.
            w.timoText(4)->setText("0");
            w.saveall()->click();
            ASSERT_FALSE(w.editflg);
        } else {
            w.saveall()->click();
            ASSERT_EQ(framesOf(45).size(), 1);
            // Frame byte 7 is the fourth data byte, after a four-byte header.
            EXPECT_EQ(static_cast<std::uint8_t>(framesOf(45)[0][7]), c.sent); // value 4: output 3
        }
    }
}

TEST_F(TimeoverrideWindow, RefusedValuesInsideSendAllCountAsAFailure)
{
    w.load();
    w.timoText(2)->setText("300");
    // tryagain is set before the board save, and the refused 300 then counts as a failed transfer.
    form1().globals.tryagain = 1;
    board->clearLog();
    form1().savetoboard();
    EXPECT_TRUE(framesOf(45).isEmpty());
    EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
    EXPECT_TRUE(Dialogs::shownTexts().contains("Invalid Input"));
    EXPECT_TRUE(Dialogs::shownTexts().contains("Data Transfer Failed Please Try Again!"));
    // errflg ends at 0 after the board save.
    EXPECT_EQ(w.errflg, 0);
}

TEST_F(TimeoverrideWindow, ReadShowsMinutesWithABlank)
{
    // Enable 1, output 1 at 7, output 2 at 150, output 8 at 255.
    board->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({1, 7, 150, 0, 0, 0, 0, 0, 255}));
    w.load();
    board->clearLog();
    w.timoreceive();
    // Read command 0x2E (46).
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x2E, 0x00, 0x37, 0x03}));
    EXPECT_EQ(w.timoText(2)->text(), " 07");
    EXPECT_EQ(w.timoText(3)->text(), "150");
    EXPECT_EQ(w.timoText(9)->text(), "255");
    EXPECT_TRUE(w.timoOption(1)->isChecked());
    EXPECT_FALSE(w.timoOption(2)->isChecked());

    // Sent back unchanged.
    board->writeMemory(boardsim::kTimedOverrideMemory, QByteArray(9, '\0'));
    w.timoload();
    EXPECT_EQ(boardBytes(), bytesOf({1, 7, 150, 0, 0, 0, 0, 0, 255}));

    // An enable of 2 selects neither option and goes back as 2.
    board->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({2}));
    w.timoreceive();
    EXPECT_FALSE(w.timoOption(1)->isChecked());
    EXPECT_FALSE(w.timoOption(2)->isChecked());
    // The enable value is padded with a blank like the minutes: 2 becomes " 02".
    EXPECT_EQ(w.dat(1), " 02");
    w.timoload();
    EXPECT_EQ(boardBytes()[0], 2);

    // A pending refusal skips the next read; a failed read changes nothing.
    board->clearLog();
    // With errflg set, timoreceive sends no request and clears the flag.
    w.errflg = 1;
    w.timoreceive();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(w.errflg, 0);
    // Silence means the read gets no reply at all.
    board->inject({boardsim::Fault::Silence});
    const QStringList before = w.dataSet();
    w.timoreceive();
    EXPECT_EQ(w.dataSet(), before);
}

TEST_F(TimeoverrideWindow, OpenerNeedsTheLinkAndCloseNeverAsks)
{
    form1().online = 0;
    registerTimeoverride();
    // open() returns true even though the window is refused, so isLoaded shows that it stayed
    // closed.
    EXPECT_TRUE(openers::open("timeoverride"));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You must be Online before opening this Window"});
    EXPECT_FALSE(w.isLoaded());

    form1().online = 1;
    w.load();
    w.timoText(2)->setText("9");
    form1().online = 0;
    form1().udstop = false;
    Dialogs::clear();
    EXPECT_TRUE(w.unload(UnloadMode::User));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // The close asks nothing about the typed 9 and sets udstop.
    EXPECT_TRUE(form1().udstop);
    w.load();
    form1().updone = true;
    // While updone is set, unload refuses to close; it is reset so that later closes can go
    // through.
    EXPECT_FALSE(w.unload(UnloadMode::User));
    form1().updone = false;
}

// Esc presses "&Exit", the window's cancel button, with Exit's close rules:
// the window closes, except while a refresh pass holds it.
TEST_F(TimeoverrideWindow, EscPressesExit)
{
    form1().online = 1;
    w.load();
    w.form()->show();
    form1().updone = true;
    QTest::keyClick(w.saveall(), Qt::Key_Escape);
    EXPECT_TRUE(w.isLoaded());
    form1().updone = false;
    form1().udstop = false;
    QTest::keyClick(w.saveall(), Qt::Key_Escape);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(TimeoverrideWindow, Screenshot)
{
    const char* names[] = {"Boiler", "Chiller", "AHU-1", "Lobby Lights", "Parking", "Exhaust", "Pump", "Sign"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    // Enable 1, output 1 at 30, output 2 at 120, output 3 at 0, output 4 at 45.
    board->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({1, 30, 120, 0, 45}));
    w.load();
    w.timoreceive();
    QWidget* f = w.form();
    f->show();
    // Label 1 shows digiout[0], the first output's title.
    EXPECT_EQ(w.timoLabel(1)->text(), "Boiler");
    pumpEvents(30);
    EXPECT_TRUE(
        f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("timeoverride-window.png")));
}
