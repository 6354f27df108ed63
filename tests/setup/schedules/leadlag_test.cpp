// The lead-lag and digital-input override window against the simulated
// board: frames byte for byte, the board file, the checks and the close.

#include "support/setupfixture.h"

#include "app/refresh.h"
#include "boardsim/commands_overrides.h"
#include "setup/schedules/leadlag.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture for the lead-lag window. Each test drives it through the simulated board and the board
// file, where records 866 to 883 map one to one onto the 18 board bytes: record 866 is byte 0.
class LeadlagWindow : public SetupTest {
protected:
    Leadlag& w = leadlag();

    void SetUp() override
    {
        SetupTest::SetUp();
        // Runs after the base SetUp, which has already set up `board`, and adds the override
        // command handlers that the tests below send to and read from.
        boardsim::addOverrideCommands(*board);
    }
    void open()
    {
        // Opens the window the way the menu opener does, then `lldisplay` copies the data set into
        // the boxes. A failed open stops the test here.
        ASSERT_TRUE(form1().openleadlag());
        w.lldisplay();
    }
    QLineEdit* box(const char* name) { return w.box(QString::fromLatin1(name)); }
    // Reads 18 bytes, the same count the send frame declares with 0x12.
    QByteArray boardBytes() const { return board->readMemory(boardsim::kLeadLagMemory, 18); }
};

} // namespace

TEST_F(LeadlagWindow, TypedTimeIsStoredAndSentHighByteFirst)
{
    // A fresh window shows times as five digits ("00000"). The fourth input's row, its output
    // boxes and the read button stay hidden.
    open();
    EXPECT_EQ(w.form()->windowTitle(), "Timed Overrides");
    EXPECT_TRUE(w.control<QWidget>("Frame2")->isHidden());
    EXPECT_TRUE(box("delay4")->isHidden());
    EXPECT_TRUE(box("bout1")->isHidden());
    EXPECT_TRUE(w.control<QPushButton>("llupdate")->isHidden());
    EXPECT_FALSE(box("delay1")->isHidden());
    EXPECT_EQ(box("delay1")->text(), "00000");

    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    // Edit mode pauses the refresh (`udstop` false) until the send or the close.
    EXPECT_FALSE(form1().udstop);
    box("delay1")->setText("300");
    board->clearLog();
    w.saveall()->click();

    const QList<QByteArray> frames = framesOf(64);
    ASSERT_EQ(frames.size(), 1);
    // Three header bytes, then the count of 18, then the data. The time 300 splits high byte first
    // into 1 and 44 (1*256 + 44 = 300). It sits after the cycle byte, the four lead/lag bytes and
    // the enable byte.
    EXPECT_EQ(frames[0], bytesOf({0x05, 0x01, 0x40, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0x88, 0x03}));
    EXPECT_EQ(box("delay1")->text(), "00300");
    // Records 872 and 873 are bytes 6 and 7, so the file keeps the same two-byte split as the
    // frame.
    EXPECT_EQ(fileRecord(872), "1");
    EXPECT_EQ(fileRecord(873), "44");
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(LeadlagWindow, TimesOutOfRange)
{
    struct Case {
        const char* typed;
        bool refused;
        const char* high;
        const char* low;
    };
    // `delay2` maps to data elements 10 and 11 (records 875 and 876). 65535 splits to 255 and 255.
    // 65536 gives a high part of 256, which no byte holds, so the send is refused. 70000 and -5
    // leave 0 and 0, which pass and go out as zero.
    const Case cases[] = {{"65535", false, "255", "255"},
                          {"65536", true, "256", "0"},
                          {"70000", false, "0", "0"},
                          {"-5", false, "0", "0"}};
    open();
    w.saveall()->click();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        Dialogs::clear();
        box("delay2")->setText(QString::fromLatin1(c.typed));
        EXPECT_EQ(w.dat(10), QString::fromLatin1(c.high));
        EXPECT_EQ(w.dat(11), QString::fromLatin1(c.low));
        board->clearLog();
        // Taken before the press, so a refused send can be shown to leave the file record as it
        // was.
        const QString recordBefore = fileRecord(875);
        w.saveall()->click();
        if (c.refused) {
            ASSERT_EQ(Dialogs::shown().size(), 1u);
            EXPECT_EQ(Dialogs::shown()[0].text, "Invalid Input");
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
            EXPECT_TRUE(framesOf(64).isEmpty());
            EXPECT_EQ(fileRecord(875), recordBefore);
            EXPECT_TRUE(w.editflg);
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
            ASSERT_EQ(framesOf(64).size(), 1);
            EXPECT_EQ(fileRecord(875), QString::fromLatin1(c.high));
            // A successful send returns the window to view mode, so the next case must press Edit
            // again.
            w.saveall()->click(); // back into edit mode
        }
    }
}

TEST_F(LeadlagWindow, ReadFillsTheHiddenValuesAndSendsThemBack)
{
    // cycle 7, leads 1 2 3 4, enable 5, times 300 / 1 / 65535 / 2 and outputs.
    const QByteArray values = bytesOf({7, 1, 2, 3, 4, 5, 1, 44, 9, 0, 1, 10, 255, 255, 11, 0, 2, 12});
    board->writeMemory(boardsim::kLeadLagMemory, values);
    open();
    form1().download = 1;
    board->clearLog();
    w.llreceive();
    // The read uses command 0x3F. The reply is 24 bytes, like the 0x40 send frame: 18 data bytes
    // plus six others.
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x3F, 0x00, 0x48, 0x03}));
    EXPECT_EQ(board->replies()[0].size(), 24);
    EXPECT_TRUE(w.dioenb()->isChecked());
    EXPECT_EQ(w.dat(6), "1"); // enable above 1 stored as 1
    EXPECT_EQ(box("delay1")->text(), "00300");
    EXPECT_EQ(box("delay3")->text(), "65535");
    EXPECT_EQ(box("delay4")->text(), "00002");
    EXPECT_EQ(box("cycle")->text(), "07");
    EXPECT_EQ(box("bout4")->text(), "012");
    // A completed read clears `download`.
    EXPECT_EQ(form1().download, 0);
    EXPECT_EQ(w.saved(1), "0"); // a read does not refresh the saved copy

    // The hidden values go back unchanged.
    board->writeMemory(boardsim::kLeadLagMemory, QByteArray(18, '\0'));
    w.llload();
    QByteArray expected = values;
    // Byte 5 was 5 on the board, but the read stored the enable as 1. The reload therefore writes
    // every other byte back unchanged, with only byte 5 as 1.
    expected[5] = 1;
    EXPECT_EQ(boardBytes(), expected);

    // A failed read changes nothing.
    const QStringList before = w.dataSet();
    board->inject({boardsim::Fault::Silence});
    // `errflg` is set beforehand so the check shows that even a failed read clears it.
    w.errflg = 1;
    w.llreceive();
    EXPECT_EQ(w.dataSet(), before);
    EXPECT_EQ(w.errflg, 0);
}

// The board holds an output number the window does not show: the first Edit
// names it and opens the boxes, and the Send carries the typed time with the
// board's own byte.
TEST_F(LeadlagWindow, TheBoardsLeadOutOfRangeIsNamedAtEditAndGoesBackWithTheTypedTime)
{
    board->writeMemory(boardsim::kLeadLagMemory, bytesOf({7, 9, 2, 3, 4, 1}));
    open();
    w.form()->show();
    w.llreceive();
    ASSERT_EQ(w.dat(2), "9");
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Lead 1 is 9 (allowed 0 - 8)"});
    EXPECT_TRUE(w.editflg);
    EXPECT_TRUE(w.control<QWidget>("Frame1")->isEnabled());
    Dialogs::clear();
    box("delay1")->setText("300");
    board->clearLog();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_EQ(framesOf(64).size(), 1);
    // The out-of-range lead byte 9 goes back as held, next to the typed time at bytes 6 and 7.
    EXPECT_EQ(boardBytes(), bytesOf({7, 9, 2, 3, 4, 1, 1, 44, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(fileRecord(867), "9");
    EXPECT_FALSE(w.editflg);
}

// Every value out of range is named at the first Edit, which opens the boxes
// whatever the board file holds. At Send a value the window does not show
// goes back as held when a byte holds it; one no byte holds is not sent and
// the message names it with the way past; a time on screen is refused until
// it is put right.
TEST_F(LeadlagWindow, AValueOutOfRangeIsNamedAtEditAndOnlyBytesTheBoardHoldsGoOut)
{
    struct Case {
        int record;
        const char* value;
        const char* atEdit;
        const char* atSend; // empty: sent
    };
    // Suffix added to messages about values that have no box, telling the user how to reload them
    // from the board.
    const char* unseen = ". Exit And Open The Window Again To Read This Board";
    const Case cases[] = {
        {867, "9", "Lead 1 is 9 (allowed 0 - 8)", ""},
        {870, "9", "Lag 2 is 9 (allowed 0 - 8)", ""},
        {866, "300", "Cycle Days is 300 (allowed 0 - 255)", "Cycle Days is 300 (allowed 0 - 255)"},
        {883, "256", "Binary output of digital input 4 is 256 (allowed 0 - 255)",
         "Binary output of digital input 4 is 256 (allowed 0 - 255)"},
        {881, "256", "Override time of digital input 4 is 65536 (allowed 0 - 65535)",
         "Override time of digital input 4 is 65536 (allowed 0 - 65535)"},
        {872, "256", "Override time of digital input 1 is 65536 (allowed 0 - 65535)", "Invalid Input"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        // All 18 records are zeroed first, so the case's record is the only value out of range.
        for (int r = 866; r <= 883; ++r)
            rec(r) = "0";
        rec(c.record) = QString::fromLatin1(c.value);
        open();
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: " + QString::fromLatin1(c.atEdit)});
        ASSERT_TRUE(w.editflg);
        box("delay2")->setText("300");
        Dialogs::clear();
        board->clearLog();
        w.saveall()->click();
        const QString atSend = QString::fromLatin1(c.atSend);
        if (atSend.isEmpty()) {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            ASSERT_EQ(framesOf(64).size(), 1);
            // Data starts at frame byte 4, so record r is at frame byte 4 + (r - 866). For
            // example, record 867 is frame byte 5.
            EXPECT_EQ(static_cast<std::uint8_t>(framesOf(64)[0][3 + c.record - 865]), 9);
            // Board bytes 9 and 10 are `delay2`, typed as 300 (1 and 44).
            EXPECT_EQ(boardBytes().mid(9, 2), bytesOf({1, 44}));
            EXPECT_FALSE(w.editflg);
            continue;
        }
        // Record 872 is the visible `delay1`, so its refusal is the plain "Invalid Input". Values
        // without a box are named and get the suffix. For record 881, a high part of 256 gives
        // 256*256 + 0 = 65536.
        const QString message = atSend == "Invalid Input" ? atSend : "Invalid Input: " + atSend + unseen;
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{message});
        EXPECT_TRUE(framesOf(64).isEmpty());
        EXPECT_NE(fileRecord(c.record), QString::fromLatin1(c.value));
        EXPECT_TRUE(w.editflg);
        // Closing lets the next case reopen the window from the reset records.
        w.exitButton()->click();
    }
}

// The way past a value no byte holds: the window opened again reads the
// board's own. Offline the Send stores the typed time and the value as held.
TEST_F(LeadlagWindow, AValueNoByteHoldsGivesWayToTheBoardsReadAndIsStoredOffline)
{
    // The board holds cycle 7 and zeros elsewhere. The file's cycle record 866 holds 300, which
    // fits no byte.
    board->writeMemory(boardsim::kLeadLagMemory, bytesOf({7}));
    rec(866) = "300";
    open();
    w.saveall()->click();
    box("delay2")->setText("300");
    w.saveall()->click();
    ASSERT_TRUE(w.editflg);
    w.exitButton()->click();

    open();
    w.form()->show();
    // The refresh reads the board and replaces the unsendable 300 with the board's own 7.
    form1().autoupdate();
    ASSERT_EQ(box("cycle")->text(), "07");
    Dialogs::clear();
    w.saveall()->click();
    box("delay2")->setText("300");
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(boardBytes().mid(0, 11), bytesOf({7, 0, 0, 0, 0, 0, 0, 0, 0, 1, 44}));
    w.exitButton()->click();

    form1().online = 0;
    rec(866) = "300";
    open();
    w.saveall()->click();
    box("delay2")->setText("600");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(fileRecord(866), "300");
    // 600 splits into 2 and 88 (2*256 + 88). Offline the whole data set, including the held 300,
    // goes to the file.
    EXPECT_EQ(fileRecord(876), "88");
    EXPECT_FALSE(w.editflg);
}

TEST_F(LeadlagWindow, CloseAsksOnlyOfflineAfterAChange)
{
    open();
    w.form()->show();
    box("delay1")->setText("300");
    // Online, a close after typing asks nothing, and it restarts the refresh.
    EXPECT_TRUE(w.unload(UnloadMode::User)); // online: no question
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(form1().udstop);

    form1().online = 0;
    open();
    box("delay1")->setText("45");
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(w.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(873), "45");

    // While a refresh runs the close is refused.
    open();
    // `updone` marks a refresh pass in progress, during which a close is refused.
    form1().updone = true;
    EXPECT_FALSE(w.unload(UnloadMode::User));
    form1().updone = false;
}

// Esc presses "&Exit", the window's cancel button, with Exit's close rules:
// offline a change is asked about, and a refresh pass holds the window.
TEST_F(LeadlagWindow, EscPressesExit)
{
    open();
    w.form()->show();
    form1().updone = true;
    // Esc on any control triggers the window's cancel button. With a refresh running, the window
    // stays loaded.
    QTest::keyClick(w.saveall(), Qt::Key_Escape);
    EXPECT_TRUE(w.isLoaded());
    form1().updone = false;
    QTest::keyClick(w.saveall(), Qt::Key_Escape);
    EXPECT_FALSE(w.isLoaded());

    form1().online = 0;
    open();
    w.form()->show();
    box("delay1")->setText("45");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    QTest::keyClick(w.saveall(), Qt::Key_Escape);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(873), "45");
}

TEST_F(LeadlagWindow, RefreshReadsAndTitlesLabelTheRows)
{
    form1().globals.dilog[0] = "Pushbutton Lobby";
    // Byte 7 is the first input's low time byte, so 60 shows as "00060".
    board->writeMemory(boardsim::kLeadLagMemory, bytesOf({0, 0, 0, 0, 0, 0, 0, 60}));
    open();
    w.diassign();
    w.form()->show();
    // Both label 1 and label 5 show the first digital input's title.
    EXPECT_EQ(w.dilb(5)->text(), "Pushbutton Lobby");
    EXPECT_EQ(w.dilb(1)->text(), "Pushbutton Lobby");
    form1().autoupdate();
    EXPECT_EQ(box("delay1")->text(), "00060");
    EXPECT_EQ(w.exitButton()->text(), "&Exit");
}

TEST_F(LeadlagWindow, Screenshot)
{
    rec(872) = "1";
    rec(873) = "44";
    rec(875) = "2";
    // 2*256 + 88 = 600 seconds for the second input, next to 1*256 + 44 = 300 for the first.
    rec(876) = "88"; // 600 s
    const char* names[] = {"Lobby Pushbutton", "Gym Pushbutton", "Hall Pushbutton", "Spare"};
    for (int n = 0; n < 4; ++n)
        form1().globals.dilog[n] = names[n];
    open();
    w.diassign();
    QWidget* f = w.form();
    f->show();
    w.saveall()->click();
    pumpEvents(30);
    EXPECT_TRUE(
        f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("leadlag-window.png")));
}
