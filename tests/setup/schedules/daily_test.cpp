// The daily-schedule window against the simulated board: one frame per
// output, the output channel of send-all and the bulk transfer, the input
// check, the records and the screen.

#include "support/setupfixture.h"

#include "boardsim/commands_daily.h"
#include "common/numtext.h"
#include "setup/schedules/daily.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// Fixture that adds the daily-schedule commands to the simulated board and offers helpers that
// address the window's 28 text boxes by place.
class DailyWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        // The base SetUp runs first, so the board exists before the daily commands are added to
        // it.
        boardsim::addDailyCommands(*board);
    }
    void open()
    {
        // Tests seed records before calling open, and those seeded values are what the window
        // shows.
        ASSERT_TRUE(form1().opendaily());
        w.dsassignout();
        w.dsdisplay();
    }
    // Output n's block as the board holds it: value p is base + p.
    static QByteArray block(int base)
    {
        // For example, block(10) yields 11 through 38, which RefreshReadsTheOutputOnScreen then
        // finds in places 1 and 28.
        QByteArray b;
        for (int p = 1; p <= 28; ++p)
            b.append(char(base + p));
        return b;
    }
    // Place p lives in text box p + 1, so place 1 is dsText(2) and place 28 is dsText(29).
    void type(int p, const QString& t) { w.dsText(p + 1)->setText(t); }
    // An arrow key as the user presses it: at the widget with the focus.
    void key(Qt::Key k)
    {
        QWidget* focus = QApplication::focusWidget();
        // With no focus, or with focus in another window, the key goes to the form so that it
        // still reaches this window.
        QTest::keyClick(focus && focus->window() == w.form() ? focus : w.form(), k);
    }

    Daily& w = daily();
};

} // namespace

TEST_F(DailyWindow, ReadThroughTheChannelLandsInThatOutputsRecordsOnly)
{
    // Records 39 to 262 hold 8 outputs of 28 values each, and output n starts at record 39 + 28(n
    // - 1).
    for (int r = 39; r <= 262; ++r)
        rec(r) = "7";
    open();
    // Offset 28 * 3 is output 4's block, which here is filled with 1 to 28.
    board->writeMemory(boardsim::kDailyMemory + 28 * 3, block(0));
    board->clearLog();
    w.setDlcnt(4);
    w.dsreceive();
    // 0x0F is 15, which fits the read command 9 + 2(n - 1) for output 4 seen in the other tests.
    ASSERT_EQ(board->requests(), QList<QByteArray>{bytesOf({0x05, 0x01, 0x0F, 0x00, 0x18, 0x03})});
    EXPECT_EQ(board->replies().value(0).size(), 34);
    EXPECT_EQ(w.dlcnt(), 0);
    w.dsdbload();
    ASSERT_TRUE(form1().savedaily());
    for (int r = 39; r <= 448; ++r) {
        SCOPED_TRACE(r);
        // Output 4 starts at record 39 + 84 = 123, so r - 122 gives its values 1 to 28.
        if (r >= 123 && r <= 150)
            EXPECT_EQ(rec(r), QString::number(r - 122));
        else if (r <= 262)
            EXPECT_EQ(rec(r), "7");
        else
            EXPECT_EQ(rec(r), "");
    }
    // Output 1 on screen keeps its own values.
    EXPECT_EQ(w.dsText(2)->text(), "07");
}

TEST_F(DailyWindow, FailedChannelReadKeepsTheBoardFilesValues)
{
    for (int r = 39; r <= 262; ++r)
        rec(r) = QString::number(r % 20);
    open();
    // The window's store no longer matches the file for output 2.
    for (int k = 29; k <= 56; ++k)
        w.setDat(k, "3");
    // Command 11 is output 2's read, so removing it makes that read fail.
    board->commands().remove(11);
    w.setDlcnt(2);
    w.dsreceive();
    EXPECT_TRUE(failed());
    // The failed read reloads output 2 from the records, so key 29 gets 67 % 20 = 7.
    for (int k = 29; k <= 56; ++k)
        EXPECT_EQ(w.dat(k), QString::number((k + 38) % 20)) << k;
    // A refresh read of the output on screen that fails changes nothing.
    w.setDat(1, "3");
    // Command 9 is output 1's read, and output 1 is the one on screen.
    board->commands().remove(9);
    w.dsreceive();
    EXPECT_EQ(w.dat(1), "3");
}

TEST_F(DailyWindow, RefreshReadsTheOutputOnScreen)
{
    open();
    w.dsOption(3)->click();
    board->writeMemory(boardsim::kDailyMemory + 28 * 2, block(10));
    board->clearLog();
    w.dsreceive();
    // Output 3 is read with command 13, and the frame carries no values.
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(1, 13, {})});
    EXPECT_EQ(w.dsText(2)->text(), "11");
    EXPECT_EQ(w.dsText(29)->text(), "38");
    // Output 3 covers store keys 57 to 84, that is 28 * 2 + 1 through 28 * 3.
    EXPECT_EQ(w.varcount, 57);
    EXPECT_EQ(w.varcalc, 84);
}

TEST_F(DailyWindow, SendAllSendsEightBlocksAndKeepsTheShownBlock)
{
    for (int r = 39; r <= 262; ++r)
        rec(r) = QString::number((r - 39) % 24);
    open();
    w.dsOption(2)->click();
    ASSERT_EQ(w.varcount, 29);
    board->clearLog();
    form1().savetoboard();
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    QList<QByteArray> expected;
    for (int n = 1; n <= 8; ++n) {
        QByteArray values;
        for (int k = 28 * (n - 1); k < 28 * n; ++k)
            values.append(char(k % 24));
        // Output n is sent with command 8 + 2(n - 1), and each frame carries that output's 28
        // values.
        expected << wire(1, 8 + 2 * (n - 1), values);
    }
    QList<QByteArray> sent;
    // Frames with command 7 are left out, so only the eight block sends are compared.
    for (const QByteArray& f : board->requests())
        if (f[2] != 7)
            sent << f;
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(w.varcount, 29);
    EXPECT_EQ(w.varcalc, 56);
    EXPECT_EQ(w.dlcnt(), 0);
    EXPECT_EQ(
        board->readMemory(boardsim::kDailyMemory, 224), expected[0].mid(4, 28) + [&] {
            QByteArray rest;
            for (int n = 2; n <= 8; ++n)
                rest += expected[n - 1].mid(4, 28);
            return rest;
        }());
}

TEST_F(DailyWindow, NoOutputChosenSendsNothingAndFails)
{
    open();
    board->clearLog();
    form1().commfailflg = false;
    w.setDlcnt(0);
    w.dsload();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"No Command number Error"});
}

TEST_F(DailyWindow, InputCheckByPlace)
{
    struct Case {
        int p;
        const char* text;
        const char* refusal; // none: passes
    };
    // Each day takes four places: ON hour, ON minute, OFF hour and OFF minute. Monday is places 1
    // to 4 and Sunday is 25 to 28. OFF hour allows 24, and text that is not a whole number passes.
    const Case cases[] = {
        {1, "23", nullptr},
        {1, "24", "Output 1 Mon ON hour is 24 (allowed 0 - 23)"},
        {3, "24", nullptr},
        {3, "25", "Output 1 Mon OFF hour is 25 (allowed 0 - 24)"},
        {2, "59", nullptr},
        {4, "60", "Output 1 Mon OFF minute is 60 (allowed 0 - 59)"},
        {26, "60", "Output 1 Sun ON minute is 60 (allowed 0 - 59)"},
        {5, "-1", "Output 1 Tue ON hour is -1 (allowed 0 - 23)"},
        {28, "ab", nullptr},
        {27, "23.5", nullptr},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.p) + " " + c.text);
        w.dsdisplay();
        type(c.p, c.text);
        w.dsloadvar();
        Dialogs::clear();
        EXPECT_EQ(w.idiotproof(), !c.refusal);
        EXPECT_EQ(Dialogs::shownTexts(),
                  c.refusal ? QStringList{QStringLiteral("Invalid Input: ") + QString::fromLatin1(c.refusal)}
                            : QStringList{});
        // The place is reset to a passing value so that the next case checks only its own input.
        type(c.p, "0");
        w.dsloadvar();
    }
}

TEST_F(DailyWindow, EditStoresSendsAndWritesTheFile)
{
    open();
    w.dsOption(4)->click();
    // The first click puts the window into editing and enables the frame.
    w.saveall()->click();
    EXPECT_TRUE(w.control<QWidget>("dailyframe")->isEnabled());
    type(1, "24"); // refused: nothing stored or sent
    board->clearLog();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 4 Mon ON hour is 24 (allowed 0 - 23)"});
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(w.editflg);
    type(1, "6");
    type(3, "24");
    w.saveall()->click();
    EXPECT_FALSE(w.editflg);
    // Output 4's places 1 and 3 are records 123 and 125.
    EXPECT_EQ(fileRecord(123), "6");
    EXPECT_EQ(fileRecord(125), "24");
    // Command 14 sends output 4, so exactly one frame is expected, with place 1 at byte 4 and
    // place 3 at byte 6.
    const QList<QByteArray> frames = framesOf(14);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0][4], char(6));
    EXPECT_EQ(frames[0][6], char(24));
}

TEST_F(DailyWindow, ClickStoresTheScreenIntoThePreviousOutput)
{
    open();
    w.dsOption(1)->click();
    type(2, "30");
    w.dsOption(5)->click();
    // The typed value lands in output 1's key 2, and then output 5 is shown.
    EXPECT_EQ(w.dat(2), "30");
    EXPECT_EQ(w.dsText(3)->text(), "00");
    EXPECT_EQ(w.varcount, 113);
}

TEST_F(DailyWindow, ArrowKeysStepAndNextOnOutput8StoresAndCloses)
{
    form1().online = 0;
    open();
    w.form()->show();
    pumpEvents(20);
    w.saveall()->click();
    type(1, "5");
    // Down moves to output 2 and first stores the screen into output 1.
    key(Qt::Key_Down);
    EXPECT_TRUE(w.dsOption(2)->isChecked());
    EXPECT_EQ(w.dat(1), "5");
    key(Qt::Key_Up);
    EXPECT_TRUE(w.dsOption(1)->isChecked());
    EXPECT_EQ(w.dsText(2)->text(), "05");
    w.dsOption(8)->click();
    type(28, "30");
    // The No answer goes to the question asked when Down is pressed on output 8. The records then
    // hold the edits, but file record 262 stays empty.
    Dialogs::queueAnswer(Answer::No);
    key(Qt::Key_Down);
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(rec(39), "5");
    EXPECT_EQ(rec(262), "30");
    EXPECT_EQ(fileRecord(262), "");
}

TEST_F(DailyWindow, Screenshot)
{
    // Output 1 gets, for each day, ON hour 6, OFF hour 18 and OFF minute 30, and ON minute is left
    // empty.
    for (int r = 39; r <= 66; r += 4) {
        rec(r) = "6";
        rec(r + 2) = "18";
        rec(r + 3) = "30";
    }
    open();
    QWidget* f = w.form();
    f->show();
    pumpEvents(50);
    // All 28 text boxes must lie fully inside the form before the image is saved.
    for (int p = 2; p <= 29; ++p)
        EXPECT_TRUE(f->rect().contains(QRect(w.dsText(p)->mapTo(f, QPoint(0, 0)), w.dsText(p)->size()))) << p;
    EXPECT_TRUE(
        f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("daily-window.png")));
}
