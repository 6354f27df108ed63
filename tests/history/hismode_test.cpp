// The history mode window against the simulated board through the link.
#include "boardsim/commands_history.h"
#include "history/hismode.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

namespace tvx::test {

class HismodeWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addHistoryCommands(*board);
        Dialogs::setScripted(true);
    }
    void TearDown() override
    {
        if (h.isLoaded())
            h.discardControls();
        SetupTest::TearDown();
    }
    void open(int firmware)
    {
        board->setFirmware(firmware);
        form1().version_chk();
        form1().openhismode();
        h.hmdisplay();
    }
    Hismode& h = hismode();
};

// A record byte no box, slider or sizing sets (a spare byte), kept in a
// board file written elsewhere: no byte holding it, it is named at the first
// Edit and stays as held, so nothing made from it goes out, and the Send
// names it with the way past. One a byte holds goes back as held.
TEST_F(HismodeWindow, ARecordByteTheWindowDoesNotShowGoesBackAsHeldOrIsNamed)
{
    rec(1338) = "300"; // record byte 40
    open(21);
    EXPECT_EQ(h.dat(41), "300");
    const QString named = "History Set-up Byte 40 is 300 (allowed 0 - 255)";
    h.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: " + named});
    ASSERT_EQ(h.saveall()->text(), "Send To Controller");
    Dialogs::clear();
    board->clearLog();
    h.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Invalid Input: " + named + ". Exit And Open The Window Again To Read This Board"});
    EXPECT_TRUE(framesOf(94).isEmpty());
    EXPECT_EQ(h.dat(41), "300");

    h.discardControls();
    rec(1338) = "77";
    open(21);
    Dialogs::clear();
    h.saveall()->click();
    h.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_EQ(framesOf(94).size(), 1);
    EXPECT_EQ(static_cast<std::uint8_t>(framesOf(94)[0][3 + 40]), 77);
}

TEST_F(HismodeWindow, SizingEditAndSendByFirmware)
{
    open(21);
    h.saveall()->click(); // Edit
    for (int n = 0; n < 4; ++n)
        h.ai(n)->setChecked(true);
    h.Slider1(0)->setValue(1); // 30 minutes, then back to 15
    h.Slider1(0)->setValue(0);
    h.days(0)->setValue(30);
    h.Check1()->setChecked(true);
    const history::HistSetup s = h.record();
    EXPECT_EQ((std::vector<int>{s.byte(1), s.byte(2), s.byte(3), s.byte(4), s.byte(5), s.byte(6), s.byte(7), s.byte(8)}),
              (std::vector<int>{1, 15, 15, 112, 128, 120, 104, 10}));
    EXPECT_EQ(h.pcent()->text(), "30824");
    EXPECT_EQ(h.resources()->value(), 30824);
    EXPECT_EQ(h.dval(0)->text(), "30");

    board->clearLog();
    h.saveall()->click(); // Send To Controller
    const QList<QByteArray> mode = framesOf(43);
    const QList<QByteArray> rec = framesOf(94);
    ASSERT_EQ(mode.size(), 1);
    ASSERT_EQ(rec.size(), 1);
    EXPECT_EQ(mode[0], wire(1, 43, bytesOf({0})));
    QByteArray bytes;
    for (int k = 1; k <= 50; ++k)
        bytes += char(s.byte(k));
    EXPECT_EQ(rec[0], wire(1, 94, bytes));
    EXPECT_EQ(boardsim::historyOf(*board).setup, bytes);
    EXPECT_EQ(fileRecord(611), "0");
    EXPECT_EQ(fileRecord(1302), "112");
    EXPECT_EQ(fileRecord(1306), "10");

    // Firmware 19: only the mode travels; the days show 0.
    h.discardControls();
    open(19);
    EXPECT_EQ(h.days(0)->value(), 0);
    board->clearLog();
    h.hmload();
    EXPECT_EQ(framesOf(43).size(), 1);
    EXPECT_TRUE(framesOf(94).isEmpty());
}

TEST_F(HismodeWindow, ReadShowsTheBoardsRecord)
{
    QByteArray setup(50, '\0');
    setup[0] = 1;          // history enable
    setup[1] = char(0x12); // inputs 2 and 5
    setup[2] = 30;
    setup[3] = char(1000 / 256);
    setup[4] = char(1000 % 256);
    setup[7] = 6;          // R 6: 48 x 6 = 288 a day, 1000 bytes = 3 days
    setup[44] = 77;        // not interpreted: carried
    boardsim::historyOf(*board).setup = setup;
    boardsim::historyOf(*board).mode = 2;
    open(20);
    h.hmreceive();
    EXPECT_EQ(h.hmmode(), "1"); // above 19 the mode read is record byte 1
    EXPECT_TRUE(h.ai(1)->isChecked());
    EXPECT_TRUE(h.ai(4)->isChecked());
    EXPECT_FALSE(h.ai(0)->isChecked());
    EXPECT_EQ(h.Slider1(0)->value(), 1);
    EXPECT_EQ(h.days(0)->value(), 3);
    EXPECT_EQ(h.record().word16(4), 3 * 288); // resized to whole days
    EXPECT_EQ(h.record().byte(45), 77);
    EXPECT_TRUE(h.Check1()->isChecked());

    // A failed read changes nothing.
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    boardsim::historyOf(*board).mode = 5;
    h.hmreceive();
    EXPECT_EQ(h.hmmode(), "1");
    board->clearFaults();

    // "Global Enable" moves the limit only.
    history::HistSetup big = h.record();
    big.setWord16(35, 58800);
    h.setRecord(big);
    h.memcheck();
    EXPECT_EQ(h.pcent()->text(), "58800");
    h.genable()->setChecked(true);
    EXPECT_EQ(h.pcent()->text(), "out of range");
    EXPECT_EQ(h.record().word16(35), 58800);
}

// A ticked "Reset History Database" clears the board's history pointers at
// the Send without a further question, and is unticked after it: a later
// Send clears nothing.
TEST_F(HismodeWindow, ResetRunsOncePerTickWithoutAQuestion)
{
    open(21);
    h.rsthistory()->setChecked(true);
    h.saveall()->click(); // Edit
    board->clearLog();
    Dialogs::clear();
    h.saveall()->click(); // Send
    const QList<QByteArray> writes = framesOf(60);
    ASSERT_EQ(writes.size(), 5);
    EXPECT_EQ(writes[0], wire(1, 60, bytesOf({5, 0x02, 0xE0, 0, 0})));
    EXPECT_EQ(writes[4], wire(1, 60, bytesOf({5, 0xF9, 0x7D, 0, 0})));
    EXPECT_FALSE(h.rsthistory()->isChecked());
    for (const QString& t : Dialogs::shownTexts())
        EXPECT_FALSE(t.contains("history database")) << t.toStdString();

    h.saveall()->click();
    board->clearLog();
    h.saveall()->click();
    EXPECT_TRUE(framesOf(60).isEmpty());
    for (const QString& t : Dialogs::shownTexts())
        EXPECT_FALSE(t.contains("history database")) << t.toStdString();
}

TEST_F(HismodeWindow, OfflineCloseAsksOnlyForAModeChange)
{
    open(19);
    form1().online = 0;
    h.hmOption(3)->setChecked(true); // "Mode Three": 2
    EXPECT_EQ(h.hmmode(), "2");
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(h.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(611), "2");

    // Ticks and days changed, the mode as saved: no question.
    Dialogs::clear();
    open(21);
    form1().online = 0;
    h.setHmmode("0");
    h.saveall()->click();
    h.saveall()->click();
    h.ai(3)->setChecked(true);
    EXPECT_TRUE(h.unload(UnloadMode::User));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(HismodeWindow, Screenshot)
{
    open(21);
    QWidget* f = h.form();
    f->show();
    pumpEvents(50);
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("hismode-window.png")));
}

} // namespace tvx::test
