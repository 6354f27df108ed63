// The setpoint window against the simulated board: its frames by firmware,
// values scaled for each output's sensor, the step-through over the eight
// outputs, its checks and the Edit presses.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "common/numtext.h"
#include "boardsim/commands_setpoint.h"
#include "setup/points/setpoint.h"
#include "setup/schedules/holiday.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include <algorithm>

using namespace tvx;
using namespace tvx::test;

namespace {

class SetpointWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addSetpointCommands(*board);
        // One decimal on every input.
        for (int n = 1; n <= 8; ++n)
            sensorSetup().decdat[n] = "0";
        setFirmware(20);
    }
    void open()
    {
        ASSERT_TRUE(form1().opensetpoint());
        w.soassignout();
        w.sodisplay();
    }
    QString text(const char* box) { return w.box(QString::fromLatin1(box))->text(); }
    void type(const char* box, const QString& t) { w.box(QString::fromLatin1(box))->setText(t); }

    Setpoint& w = setpoint();
};

TEST_F(SetpointWindow, SendFrameByFirmware)
{
    for (int fw : {20, 17}) {
        SCOPED_TRACE(fw);
        setFirmware(fw);
        for (int r = 449; r <= 504; ++r)
            rec(r) = QString::number(r - 448);
        open();
        board->clearLog();
        w.errflg = 1;
        w.soload();
        EXPECT_FALSE(failed());
        EXPECT_EQ(w.errflg, 0);
        const QList<QByteArray> frames = framesOf(26);
        ASSERT_EQ(frames.size(), 1);
        const int values = fw >= 18 ? 80 : 56;
        ASSERT_EQ(frames[0].size(), values + 12);
        EXPECT_EQ(static_cast<int>(frames[0][3]), values + 6);
        EXPECT_EQ(frames[0].mid(4 + values, 6), QByteArray(6, '\0'));
        EXPECT_EQ(boardsim::setpointBytes(*board), frames[0].mid(4, values));
        // Output 2's setpoint item 8 goes out as one byte below 18, as a
        // pair from 18.
        if (fw >= 18)
            EXPECT_EQ(frames[0].mid(4 + 8, 2), bytesOf({8, 0}));
        else
            EXPECT_EQ(static_cast<int>(frames[0][4 + 7]), 8);
        w.unload();
    }
}

TEST_F(SetpointWindow, ReadByFirmware)
{
    for (int fw : {20, 17}) {
        SCOPED_TRACE(fw);
        setFirmware(fw);
        QByteArray mem(80, '\0');
        mem[0] = 2;
        mem[1] = 0; // "Zero": raw counts
        mem[2] = char(213);
        mem[3] = 2;
        board->writeMemory(boardsim::kSetpointMemory, mem);
        open();
        board->clearLog();
        w.soreceive();
        EXPECT_FALSE(failed());
        ASSERT_EQ(board->requests().size(), 2);
        EXPECT_EQ(board->requests()[0], wire(1, 7, {}));
        EXPECT_EQ(board->requests()[1], wire(1, 27, {}));
        EXPECT_EQ(board->replies()[1].size(), fw >= 18 ? 86 : 62);
        EXPECT_EQ(text("sotext2"), fw >= 18 ? "725.0" : "213");
        EXPECT_TRUE(w.modeButton("soheat")->isChecked());
        EXPECT_TRUE(w.label("onbelow")->isVisibleTo(w.form()));
        EXPECT_FALSE(w.label("on1")->isVisibleTo(w.form()));
        w.unload();
    }
    // A failed read changes nothing.
    open();
    const QStringList before = w.dataSet();
    board->inject({boardsim::Fault::Nak});
    board->inject({boardsim::Fault::Silence});
    w.soreceive();
    EXPECT_EQ(w.dataSet(), before);
}

TEST_F(SetpointWindow, ScaledSetpointsBecomeCountsAndItems)
{
    rec(450) = "1"; // output 1 on input 1
    form1().online = 0;
    open();
    w.saveall()->click();
    ASSERT_EQ(w.saveall()->text(), "Send To Controller");
    type("sotext2", "72.5");
    w.sodone_Click();
    EXPECT_EQ(w.steps().shown(), 2);
    EXPECT_EQ(w.dat(3), "213");
    EXPECT_EQ(w.dat(4), "2");
    w.soOption_Click(1);
    EXPECT_EQ(text("sotext2"), "72.5");
    type("sotext2", "-5.0");
    type("heatsetback", "65.5");
    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_EQ(w.dat(3), "206");
    EXPECT_EQ(w.dat(4), "255");
    EXPECT_EQ(fileRecord(451), "65486");
    EXPECT_EQ(fileRecord(490), "655");
    EXPECT_EQ(text("sotext2"), "-5.0");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(SetpointWindow, SteppingKeepsEveryTypedValueWhereItWasTyped)
{
    for (int n = 1; n <= 8; ++n)
        rec(450 + 5 * (n - 1)) = "1"; // every output on input 1, one decimal
    open();
    // The first Down stores what was typed for output 1, too.
    w.saveall()->click();
    for (int n = 1; n <= 8; ++n) {
        ASSERT_EQ(w.steps().shown(), n);
        EXPECT_EQ(w.soOption(n)->isChecked(), true);
        type("sotext2", QString::number(10 * n));
        type("heatsetback", QString::number(n));
        if (n < 8)
            QTest::keyClick(w.form(), Qt::Key_Down);
    }
    for (int n = 8; n >= 1; --n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(w.steps().shown(), n);
        EXPECT_EQ(numval(text("sotext2")), 10 * n);
        EXPECT_EQ(numval(text("heatsetback")), n);
        QTest::keyClick(w.form(), Qt::Key_Up);
    }
    for (int n = 1; n <= 8; ++n) {
        const int p = 1 + 6 * (n - 1);
        EXPECT_EQ(w.dat(p + 2).toInt() + 256 * w.dat(p + 3).toInt(), 100 * n) << n;
        EXPECT_EQ(w.dat(51 + 4 * (n - 1)).toInt(), 10 * n) << n;
    }
    // A click on an output button stores the shown one first.
    w.soOption_Click(3);
    type("sotext2", "33.3");
    w.soOption_Click(2);
    EXPECT_EQ(w.dat(15), "77"); // 333 = 77 + 256
    EXPECT_EQ(text("sotext2"), "20.0");

    // Down on output 8 stores it, copies the set into the records and closes;
    // offline, the close asks about the changes.
    form1().online = 0;
    w.soOption_Click(3);
    for (int i = 0; i < 5; ++i)
        w.sodone_Click();
    ASSERT_EQ(w.steps().shown(), 8);
    type("sotext2", "88.8");
    Dialogs::queueAnswer(Answer::No);
    w.sodone_Click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(rec(449 + 35 + 2), "888");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(486), ""); // the board file is not written
}

TEST_F(SetpointWindow, ValuesThatDoNotFitAreRefusedAndNeverRewritten)
{
    rec(450) = "1";
    rec(460) = "9"; // output 3's sensor: no such input
    open();
    const QStringList before = w.dataSet();
    // A stored sensor past input 8 blocks neither stepping nor Edit, and
    // nothing is rewritten; Send refuses it, naming it.
    w.sodone_Click();
    EXPECT_EQ(w.steps().shown(), 2);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    w.soprev_Click();
    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    EXPECT_EQ(w.dataSet(), before);
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 3 sensor is 9 (allowed 0 - 8)"});
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    EXPECT_EQ(w.dat(14), "9");
    EXPECT_EQ(fileRecord(460), "");

    // Values on screen that no byte or count holds: refused where they
    // would be stored, naming them.
    rec(460) = "3";
    w.unload();
    open();
    w.saveall()->click();
    struct Case {
        const char* box;
        const char* value;
        const char* refusal;
    } cases[] = {{"sotext3", "-2.0", "Invalid Input: Output 1 offset 1 is -20 (allowed 0 - 255)"},
                 {"sotext2", "99999", "Invalid Input: Output 1 setpoint is 999990 (allowed -32768 - 32767)"},
                 {"heatsetback", "-3276.9", "Invalid Input: Output 1 heating setback is -32769 (allowed -32768 - 32767)"},
                 // The counts a signed pair would hold as negative ones.
                 {"sotext2", "3276.8", "Invalid Input: Output 1 setpoint is 32768 (allowed -32768 - 32767)"},
                 {"heatsetback", "6553.5", "Invalid Input: Output 1 heating setback is 65535 (allowed -32768 - 32767)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        const QString was = text(c.box);
        type(c.box, c.value);
        Dialogs::clear();
        w.sodone_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.refusal});
        EXPECT_EQ(w.steps().shown(), 1);
        EXPECT_EQ(w.dataSet().mid(0, 6), before.mid(0, 6)); // output 1 untouched
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.refusal});
        EXPECT_EQ(fileRecord(451), "");
        type(c.box, was);
    }
}

// Output 2's sensor byte 9, read from the board by the refresh or kept in
// the board file: the output is shown with it, named once; Edit enters edit
// mode, steps store only what was typed, and only Send refuses the 9.
TEST_F(SetpointWindow, StraySensorIsShownNamedOnceAndRefusedOnlyAtSend)
{
    const QString named = "Invalid Input: Output 2 sensor is 9 (allowed 0 - 8)";
    for (const bool fromBoard : {true, false}) {
        SCOPED_TRACE(fromBoard ? "board" : "board file");
        QByteArray mem(80, '\0');
        mem[6] = 2;        // output 2: heating,
        mem[7] = 9;        // sensor 9,
        mem[8] = char(213); // setpoint count 725
        mem[9] = 2;
        board->writeMemory(boardsim::kSetpointMemory, fromBoard ? mem : QByteArray(80, '\0'));
        for (int r = 449; r <= 504; ++r)
            rec(r) = "0";
        if (!fromBoard) {
            rec(454) = "2";
            rec(455) = "9";
            rec(456) = "725";
        }
        open();
        w.form()->show();
        if (fromBoard)
            form1().autoupdate(); // the refresh reads the board into the window
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.dat(8), "9");

        w.soOption(2)->click();
        EXPECT_EQ(w.steps().shown(), 2);
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{named});
        EXPECT_EQ(text("soText1"), "9");
        EXPECT_EQ(text("sotext2"), "725.0"); // no input: the count as it is
        Dialogs::clear();
        if (fromBoard)
            form1().autoupdate(); // reads the 9 again
        w.soOption(1)->click();
        w.soOption(2)->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

        w.saveall()->click();
        EXPECT_EQ(w.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        type("sotext2", "700");
        w.sodone_Click();
        EXPECT_EQ(w.steps().shown(), 3);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.dat(9), "188"); // 700 = 188 + 2 x 256
        EXPECT_EQ(w.dat(10), "2");
        EXPECT_EQ(w.dat(8), "9");

        board->clearLog();
        const QString filed = fileRecord(456);
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{named});
        EXPECT_EQ(w.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(framesOf(26).isEmpty());
        EXPECT_EQ(fileRecord(456), filed);

        // Corrected on screen, the set goes out; the setpoint shown keeps its
        // value on the input chosen (700.0 with one decimal: count 7000).
        Dialogs::clear();
        w.soOption(2)->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        auto* list = w.control<QComboBox>("inputlist");
        list->setCurrentIndex(0);
        emit list->activated(0);
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.saveall()->text(), "Edit");
        EXPECT_EQ(boardsim::setpointBytes(*board).mid(6, 4), bytesOf({2, 1, 88, 27}));
        EXPECT_EQ(fileRecord(455), "1");
        EXPECT_EQ(fileRecord(456), "7000");
        w.unload();
        Dialogs::clear();
    }
}

// Firmware 17, input 2 a 4-20 mA input from 32 to 212, output 2's count
// 100: shown as 32 (the bottom of the range), which converts back to 819.
// Leaving the output without an edit stores, re-packs and sends nothing;
// an edit stores only the values typed.
TEST_F(SetpointWindow, UneditedFourToTwentyOutputStoresNothing)
{
    setFirmware(17);
    sensorSetup().sensdat[2] = "2";
    sensorSetup().rangedat[3] = "32";
    sensorSetup().rangedat[4] = "212";
    rec(454) = "2";
    rec(455) = "2";
    rec(456) = "100";
    open();
    const QStringList before = w.dataSet();
    auto* soList = w.control<QListWidget>("soList");
    soList->item(7)->setText("kept"); // marks the list: a re-pack would replace it
    board->clearLog();

    w.soOption(2)->click();
    EXPECT_EQ(text("sotext2"), "32");
    w.soOption(1)->click();
    w.soOption(2)->click();
    w.sodone_Click();
    EXPECT_EQ(w.steps().shown(), 3);
    w.saveall()->click();
    w.soOption(2)->click();
    w.soprev_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(w.dataSet(), before);
    EXPECT_EQ(soList->item(7)->text(), "kept");
    EXPECT_TRUE(board->requests().isEmpty());

    // Choosing the sensor already chosen changes nothing: the 32 shown is
    // not taken back as 819.
    auto* list = w.control<QComboBox>("inputlist");
    for (int n : {1, 2}) {
        SCOPED_TRACE(n);
        w.soOption(2)->click();
        list->setCurrentIndex(1);
        emit list->activated(1);
        n == 1 ? w.soOption(1)->click() : w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.dataSet(), before);
    }
    EXPECT_EQ(w.saveall()->text(), "Edit"); // sent
    w.saveall()->click();

    // An edit of the offset stores the offset alone.
    w.soOption(2)->click();
    type("sotext3", "5");
    w.soOption(1)->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(w.dat(9), "5");
    EXPECT_EQ(w.dat(8), "100");
    // A setpoint typed is refused where it would be stored, named.
    w.soOption(2)->click();
    type("sotext2", "33");
    w.soOption(1)->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 2 setpoint is 837 (allowed 0 - 255)"});
    EXPECT_EQ(w.steps().shown(), 2);
    EXPECT_EQ(w.dat(8), "100");
}

TEST_F(SetpointWindow, SensorIsTheChosenListPositionAndModesSetTheLabels)
{
    form1().globals.alog[1] = "Space";
    form1().globals.alog[4] = "Space";
    open();
    auto* list = w.control<QComboBox>("inputlist");
    EXPECT_EQ(list->count(), 9);
    EXPECT_EQ(list->itemText(8), "Zero");
    w.saveall()->click();
    list->setCurrentIndex(1);
    emit list->activated(1);
    EXPECT_EQ(text("soText1"), "2");
    w.sodone_Click();
    EXPECT_EQ(w.dat(2), "2"); // input 2, not input 5 of the same title
    w.soprev_Click();
    EXPECT_EQ(list->currentIndex(), 1);

    struct Case {
        const char* button;
        std::vector<const char*> shown;
    } cases[] = {{"sodisable", {}},
                 {"socool", {"onabove", "offbelow"}},
                 {"soheat", {"onbelow", "offabove"}},
                 {"lighting", {"onbelow", "offabove"}},
                 {"heatcool", {"onabove", "off1"}},
                 {"soauto", {"on1", "off1"}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        w.modeButton(c.button)->click();
        for (const char* l : {"on1", "onabove", "onbelow", "off1", "offabove", "offbelow"})
            EXPECT_EQ(w.label(l)->isVisibleTo(w.form()),
                      std::find_if(c.shown.begin(), c.shown.end(), [l](const char* s) { return qstrcmp(s, l) == 0; }) !=
                          c.shown.end())
                << l;
    }
    EXPECT_EQ(w.label("off1")->text(), "Off");
    w.modeButton("sodisable")->click();
    EXPECT_EQ(text("sotext3"), "NA");
    EXPECT_EQ(text("sotext4"), "NA");
    w.sodone_Click();
    EXPECT_EQ(w.dat(1), "0");
    EXPECT_EQ(w.dat(5), "0");
    EXPECT_EQ(w.dat(6), "0");
}

TEST_F(SetpointWindow, RefusedSendKeepsEditMode)
{
    open();
    board->commands().remove(26);
    w.saveall()->click();
    type("sotext2", "70.0");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().contains("Data Transfer Failed Please Try Again"));
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    EXPECT_FALSE(form1().udstop);
    EXPECT_EQ(fileRecord(451), "70"); // written all the same; no sensor: no scaling
    boardsim::addSetpointCommands(*board);
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(w.saveall()->text(), "Edit");
    EXPECT_EQ(boardsim::setpointBytes(*board).mid(2, 2), bytesOf({70, 0}));
}

// The refresh reads the window from a board that answers late (or refuses
// the read, which keeps the link waiting its whole reply wait); `during` runs
// once, as the user, while that read waits.
class SetpointWhileBusy : public SetpointWindow {
protected:
    void refreshWithSlowRead(const boardsim::FaultSpec& slow, std::function<void()> during)
    {
        board->inject(slow);
        board->clearLog();
        Dialogs::clear();
        bool ran = false;
        board->logSink = [&](const QString& line) {
            if (!ran && line.startsWith("<- 05 01 1B")) {
                ran = true;
                QTimer::singleShot(0, during);
            }
        };
        form1().autoupdate();
        board->logSink = nullptr;
        ASSERT_TRUE(ran);
        // What the user pressed runs once the pass has unwound.
        ASSERT_TRUE(settle());
    }
    // What the board holds: all 9, or every output on `sensor`.
    void openShown(int sensor = 9)
    {
        for (int k = 0; k < 80; ++k)
            board->poke(boardsim::kSetpointMemory + k, 9);
        for (int n = 0; n < 8; ++n)
            board->poke(boardsim::kSetpointMemory + 1 + 6 * n, sensor);
        open();
        w.form()->show();
        form1().udstop = true;
    }
};

TEST_F(SetpointWhileBusy, SendPressedDuringASlowReadGoesOutWithThePressValuesAlsoWhenClosed)
{
    struct Case {
        const char* name;
        boardsim::FaultSpec slow;
        bool close;
    };
    const Case cases[] = {
        {"late reply, window left open", {boardsim::Fault::Delay, -1, 1.0}, false},
        {"late reply, window closed", {boardsim::Fault::Delay, -1, 1.0}, true},
        {"read refused, window closed", {boardsim::Fault::Nak}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every output on no input ("Zero": counts as typed). The board file
        // holds nothing of the set
        // at first: the Send reads the board's own values first, and they
        // go with the typed one.
        openShown(0);
        QString caption, panel;
        bool enabled = true, valuesEnabled = true;
        refreshWithSlowRead(c.slow, [&] {
            w.saveall()->click();
            type("sotext2", "70.0");
            w.saveall()->click();
            // The press waits for the line in view.
            caption = w.saveall()->text();
            enabled = w.saveall()->isEnabled();
            valuesEnabled = w.box("sotext2")->isEnabled();
            panel = form1().panel(2);
            if (c.close)
                w.exitButton()->click();
            else
                type("sotext2", "55.0"); // disabled: nothing changes
        });
        EXPECT_EQ(caption, "Send To Controller");
        EXPECT_FALSE(enabled);
        EXPECT_FALSE(valuesEnabled);
        EXPECT_EQ(panel, Form1::kSendWaits);
        ASSERT_EQ(framesOf(26).size(), 1);
        EXPECT_EQ(boardsim::setpointBytes(*board).mid(2, 2), bytesOf({70, 0}));
        // The board's own mode and sensor, not the window's blanks.
        EXPECT_EQ(boardsim::setpointBytes(*board).mid(0, 2), bytesOf({9, 0}));
        EXPECT_EQ(fileRecord(451), "70");
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_TRUE(form1().udstop);
        EXPECT_EQ(w.isLoaded(), !c.close);
        if (!c.close) {
            EXPECT_EQ(w.saveall()->text(), "Edit");
            EXPECT_TRUE(w.saveall()->isEnabled());
            EXPECT_FALSE(w.editflg);
            // The next pass shows what the board now holds.
            board->clearFaults();
            form1().autoupdate();
            EXPECT_EQ(text("sotext2"), "70.0");
            w.unload();
        }
    }
}

TEST_F(SetpointWhileBusy, SendThatCanNoLongerRunSendsNothingAndSaysSo)
{
    struct Case {
        const char* name;
        std::function<void()> after;
        bool panelStays;
    };
    const Case cases[] = {
        {"the link went down", [] { form1().online = 0; }, true},
        {"the read was aborted by a board-file switch", [] { form6().flush = 1; }, true},
        {"the links are closed at exit", [] { form6().closeLinks(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The set read from the board (every output on no input): the press
        // stores at once and its send waits for the line.
        openShown(0);
        form1().online = 1;
        form1().autoupdate();
        refreshWithSlowRead({boardsim::Fault::Delay, -1, 1.0}, [&] {
            w.saveall()->click();
            type("sotext2", "70.0");
            w.saveall()->click();
            c.after();
        });
        form6().flush = 0;
        EXPECT_TRUE(framesOf(26).isEmpty());
        EXPECT_EQ(boardsim::setpointBytes(*board).mid(2, 2), bytesOf({9, 9}));
        EXPECT_EQ(fileRecord(451), "70"); // the board file has the press
        EXPECT_TRUE(form1().lastSendFailed());
        if (c.panelStays) { // else the link's own texts follow
            EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
        }
        EXPECT_TRUE(Dialogs::shownTexts().contains("Nothing Was Sent To The Controller Please Try Again!"))
            << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_FALSE(w.sending());
        w.unload();
    }
}

TEST_F(SetpointWhileBusy, ReplyLandingAfterEditChangesNoBoxAndSendCarriesTheTypedValue)
{
    openShown();
    const QString before = text("heatsetback");
    refreshWithSlowRead({boardsim::Fault::Delay, -1, 1.0}, [&] {
        w.saveall()->click();
        type("sotext2", "70.0");
    });
    EXPECT_EQ(text("sotext2"), "70.0");
    EXPECT_EQ(text("heatsetback"), before); // not the board's 9
    EXPECT_TRUE(w.editflg);
    board->clearLog();
    w.saveall()->click();
    ASSERT_EQ(framesOf(26).size(), 1);
    const QByteArray sent = boardsim::setpointBytes(*board);
    EXPECT_EQ(sent.mid(2, 2), bytesOf({70, 0}));
    // The board file holds nothing of the set (no save wrote it): what was
    // not typed is the board's own, read first by the Send, never the
    // file's blanks.
    EXPECT_EQ(static_cast<int>(sent[0]), 9);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
}

// While a long operation holds the line (a history retrieval, a logic
// download) the refresh reads nothing, and a Send pressed meanwhile waits in
// view and goes out with the press values once the operation has ended.
TEST_F(SetpointWhileBusy, SendPressedWhileALongOperationHoldsTheLineGoesOutAfterIt)
{
    openShown();
    board->clearLog();
    Dialogs::clear();
    QString panel;
    bool sendingUnderTheHold = false;
    {
        const Form6::Hold hold(form6());
        EXPECT_FALSE(form6().mayPoll());
        form1().Timer1_Timer();
        EXPECT_TRUE(board->requests().isEmpty());
        w.saveall()->click();
        type("sotext2", "70.0");
        w.saveall()->click();
        panel = form1().panel(2);
        sendingUnderTheHold = w.sending();
    }
    EXPECT_EQ(panel, Form1::kSendWaits);
    EXPECT_TRUE(sendingUnderTheHold);
    // Not inside the operation's own unwinding: once it has returned.
    EXPECT_TRUE(framesOf(26).isEmpty());
    ASSERT_TRUE(settle());
    EXPECT_FALSE(w.sending());
    ASSERT_EQ(framesOf(26).size(), 1);
    EXPECT_EQ(boardsim::setpointBytes(*board).mid(2, 2), bytesOf({70, 0}));
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    // The board file holds nothing of the set: the Send read the board's
    // own first, and names the one it holds out of range (it goes back as
    // the board holds it).
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 1 sensor is 9 (allowed 0 - 8)"});
    EXPECT_TRUE(form6().mayPoll());
}

// A second Send (the holiday window's) while the first waits for the line is
// refused with its own message; the first one goes on as it was and goes out.
TEST_F(SetpointWhileBusy, SecondSendWhileOneWaitsIsRefusedAndTheFirstGoesOut)
{
    openShown(0);
    Holiday& h = holiday();
    ASSERT_TRUE(form1().openhol());
    h.hsassignout();
    h.hsdisplay();
    h.form()->show();
    QStringList boxes;
    QString panel, holidayCaption;
    bool holidayEnabled = false;
    refreshWithSlowRead({boardsim::Fault::Delay, -1, 1.0}, [&] {
        w.saveall()->click();
        type("sotext2", "70.0");
        w.saveall()->click(); // waits for the line
        h.saveall()->click();
        h.hsText(1)->setText("7");
        h.saveall()->click(); // refused
        boxes = Dialogs::shownTexts();
        panel = form1().panel(2);
        holidayCaption = h.saveall()->text();
        holidayEnabled = h.saveall()->isEnabled();
    });
    EXPECT_EQ(boxes, QStringList{Form1::kSecondSendRefused});
    EXPECT_EQ(panel, Form1::kSendWaits);
    // The refused window is usable again at once, in edit mode with what
    // was typed, so that Send can be pressed again.
    EXPECT_EQ(holidayCaption, "Send To Controller");
    EXPECT_TRUE(holidayEnabled);
    EXPECT_EQ(h.hsText(1)->text(), "7");
    ASSERT_EQ(framesOf(26).size(), 1);
    // The refused press stored nothing: the first send's send-all carries
    // the holidays as they were, not the typed 7.
    for (const QByteArray& f : framesOf(24))
        EXPECT_FALSE(f.mid(4).contains(char(7))) << f.toHex(' ').toStdString();
    EXPECT_EQ(boardsim::setpointBytes(*board).mid(2, 2), bytesOf({70, 0}));
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{Form1::kSecondSendRefused});
    EXPECT_FALSE(form1().lastSendFailed());
    h.unload();
    w.unload();
}

TEST_F(SetpointWhileBusy, StepInEditModeWhileAReadWaitsShowsTheOutputSteppedTo)
{
    rec(456) = "33"; // output 2's setpoint in the board file
    openShown();
    refreshWithSlowRead({boardsim::Fault::Delay, -1, 1.0}, [&] {
        w.saveall()->click();
        type("sotext2", "70.0");
        w.next();
    });
    EXPECT_EQ(w.steps().shown(), 2);
    EXPECT_EQ(text("sotext2"), "33.0"); // the file's, not the board's
    w.back();
    EXPECT_EQ(text("sotext2"), "70.0");
}

TEST_F(SetpointWindow, LayoutAndScreenshot)
{
    const char* names[] = {"Boiler", "Chiller", "Tower Fan", "Pump P-1", "Pump P-2", "AHU-1", "AHU-2", "Lights"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    rec(449) = "2";
    rec(450) = "1";
    rec(451) = "725";
    rec(452) = "20";
    rec(453) = "15";
    rec(490) = "650";
    open();
    QWidget* f = w.form();
    EXPECT_EQ(f->windowTitle(), "Setpoint Setup");
    EXPECT_EQ(w.soOption(1)->text(), "Boiler");
    EXPECT_EQ(w.box("sotext2")->toolTip(), "Enter Setpoint Here");
    EXPECT_TRUE(w.control<QPushButton>("sodone")->isHidden());
    EXPECT_TRUE(w.soOption(4)->isHidden());
    f->show();
    pumpEvents(50);
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("setpoint-window.png")));
}

} // namespace
