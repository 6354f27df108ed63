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

class LeadlagWindow : public SetupTest {
protected:
    Leadlag& w = leadlag();

    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addOverrideCommands(*board);
    }
    void open()
    {
        ASSERT_TRUE(form1().openleadlag());
        w.lldisplay();
    }
    QLineEdit* box(const char* name) { return w.box(QString::fromLatin1(name)); }
    QByteArray boardBytes() const { return board->readMemory(boardsim::kLeadLagMemory, 18); }
};

} // namespace

TEST_F(LeadlagWindow, TypedTimeIsStoredAndSentHighByteFirst)
{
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
    EXPECT_FALSE(form1().udstop);
    box("delay1")->setText("300");
    board->clearLog();
    w.saveall()->click();

    const QList<QByteArray> frames = framesOf(64);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0], bytesOf({0x05, 0x01, 0x40, 0x12, 0, 0, 0, 0, 0, 0, 0x01, 0x2C, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                  0, 0x88, 0x03}));
    EXPECT_EQ(box("delay1")->text(), "00300");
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
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x3F, 0x00, 0x48, 0x03}));
    EXPECT_EQ(board->replies()[0].size(), 24);
    EXPECT_TRUE(w.dioenb()->isChecked());
    EXPECT_EQ(w.dat(6), "1"); // enable above 1 stored as 1
    EXPECT_EQ(box("delay1")->text(), "00300");
    EXPECT_EQ(box("delay3")->text(), "65535");
    EXPECT_EQ(box("delay4")->text(), "00002");
    EXPECT_EQ(box("cycle")->text(), "07");
    EXPECT_EQ(box("bout4")->text(), "012");
    EXPECT_EQ(form1().download, 0);
    EXPECT_EQ(w.saved(1), "0"); // a read does not refresh the saved copy

    // The hidden values go back unchanged.
    board->writeMemory(boardsim::kLeadLagMemory, QByteArray(18, '\0'));
    w.llload();
    QByteArray expected = values;
    expected[5] = 1;
    EXPECT_EQ(boardBytes(), expected);

    // A failed read changes nothing.
    const QStringList before = w.dataSet();
    board->inject({boardsim::Fault::Silence});
    w.errflg = 1;
    w.llreceive();
    EXPECT_EQ(w.dataSet(), before);
    EXPECT_EQ(w.errflg, 0);
}

TEST_F(LeadlagWindow, HiddenValueOutOfRangeIsNamed)
{
    struct Case {
        int record;
        const char* value;
        const char* message;
    };
    const Case cases[] = {
        {867, "9", "Invalid Input: Lead 1 is 9 (allowed 0 - 8)"},
        {870, "9", "Invalid Input: Lag 2 is 9 (allowed 0 - 8)"},
        {866, "300", "Invalid Input: Cycle Days is 300 (allowed 0 - 255)"},
        {883, "256", "Invalid Input: Binary output of digital input 4 is 256 (allowed 0 - 255)"},
        {872, "256", "Invalid Input"}, // a visible time of 65536: the plain message
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        for (int r = 866; r <= 883; ++r)
            rec(r) = "0";
        rec(c.record) = QString::fromLatin1(c.value);
        open();
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_FALSE(w.editflg);
    }
}

TEST_F(LeadlagWindow, CloseAsksOnlyOfflineAfterAChange)
{
    open();
    w.form()->show();
    box("delay1")->setText("300");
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
    board->writeMemory(boardsim::kLeadLagMemory, bytesOf({0, 0, 0, 0, 0, 0, 0, 60}));
    open();
    w.diassign();
    w.form()->show();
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
