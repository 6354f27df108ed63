// The analog-output window against the simulated board: frames by
// firmware, scaled setpoints, the four outputs on screen one at a time,
// refusals and the records.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "boardsim/commands_analogout.h"
#include "common/numtext.h"
#include "setup/points/analogdata.h"
#include "setup/points/analogout.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class AnalogoutWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addAnalogOutCommands(*board);
        for (int n = 1; n <= 8; ++n)
            sensorSetup().decdat[n] = "0";
        sensorSetup().decdat[2] = "4"; // input 2: whole numbers
        rec(1471) = "4";                 // as the board file keeps it
        setFirmware(24);
    }
    void open()
    {
        ASSERT_TRUE(form1().openanalogout());
        w.aoassign();
        w.aodisplay();
    }
    QString text(const char* box) { return w.box(QString::fromLatin1(box))->text(); }
    void type(const char* box, const QString& t) { w.box(QString::fromLatin1(box))->setText(t); }
    void chooseSensor(int index)
    {
        auto* list = w.control<QComboBox>("inputlist");
        list->setCurrentIndex(index);
        emit list->activated(index);
    }

    Analogout& w = analogout();
};

struct FrameCase {
    int firmware;
    std::vector<int> sends; // send-all, after the version check
    std::vector<int> reads; // after the version check
};

class AnalogoutFrames : public AnalogoutWindow, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(AnalogoutFrames, ByFirmware)
{
    const FrameCase& c = GetParam();
    setFirmware(c.firmware);
    for (int k = 0; k < 40; ++k)
        rec(884 + k) = QString::number(k);
    for (int k = 0; k < 8; ++k)
        rec(1479 + k) = QString::number(100 + k);
    open();
    board->clearLog();
    form1().savetoboard();
    QList<QByteArray> sent;
    for (const QByteArray& f : board->requests())
        if (f[2] != 7)
            sent << f;
    QByteArray values;
    for (int k = 0; k < 40; ++k)
        values.append(char(k));
    QList<QByteArray> expected;
    for (int cmd : c.sends)
        expected << (cmd == 66 ? wire(1, 66, values) : wire(1, 104, bytesOf({100, 101, 102, 103, 104, 105, 106, 107})));
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");

    board->clearLog();
    w.aoreceive();
    QList<QByteArray> reads{wire(1, 7, {})};
    for (int cmd : c.reads)
        reads << wire(1, cmd, {});
    EXPECT_EQ(board->requests(), reads);
    if (!c.reads.empty()) {
        EXPECT_EQ(board->replies()[1].size(), 54);
    }
    if (c.reads.size() == 2) {
        EXPECT_EQ(board->replies()[2].size(), 14);
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, AnalogoutFrames,
                         ::testing::Values(FrameCase{5, {}, {}}, FrameCase{17, {66}, {65}}, FrameCase{23, {66}, {65}},
                                           FrameCase{24, {66, 104}, {65, 105}}),
                         [](const auto& info) { return "Firmware" + std::to_string(info.param.firmware); });

// Each value is named by its place in the output's ten, in the layout of
// the firmware; the sanitizer build once misread these names.
TEST(AnalogData, FieldNamesFollowTheFirmwaresLayout)
{
    struct Case {
        int k;
        double fw;
        const char* name;
        int output;
    } cases[] = {
        {1, 17, "Output 1 enable", 1},        {4, 17, "Output 1 delay", 1},
        {9, 17, "Output 1 value 9", 1},       {14, 18, "Output 2 setpoint", 2},
        {15, 18, "Output 2 delay", 2},        {40, 18, "Output 4 link", 4},
        {41, 24, "Output 1 minimum position", 1}, {48, 24, "Output 4 maximum position", 4},
        {49, 24, "Value 49", 0},
    };
    for (const Case& c : cases) {
        int output = -1;
        EXPECT_EQ(analogdata::fieldName(c.k, c.fw, &output), c.name) << c.k;
        EXPECT_EQ(output, c.output) << c.k;
    }
}

TEST_F(AnalogoutWindow, SendFailsWhenEitherFrameFails)
{
    open();
    // The board file holds nothing of the set: it is the board's, read.
    boardsim::addAnalogOutCommands(*board);
    w.aoreceive();
    ASSERT_FALSE(failed());
    for (int silent : {66, 104}) {
        SCOPED_TRACE(silent);
        boardsim::addAnalogOutCommands(*board);
        board->commands().remove(silent);
        form1().commfailflg = false;
        board->clearLog();
        w.aoload();
        EXPECT_EQ(board->requests().size(), 2);
        EXPECT_TRUE(failed());
        EXPECT_TRUE(form1().commfailflg);
    }
}

TEST_F(AnalogoutWindow, SetpointsTravelAsSignedCounts)
{
    form1().online = 0;
    open();
    w.saveall()->click();
    chooseSensor(0); // input 1, one decimal
    type("aotext2", "-5.0");
    w.aoOption_Click(2);
    chooseSensor(1); // input 2, whole numbers
    // 32768 would be read back as -32768: refused with the range.
    type("aotext2", "32768");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 2 setpoint is 32768 (allowed -32768 - 32767)"});
    EXPECT_EQ(w.saveall()->text(), "Send To Controller");
    type("aotext2", "-32768");
    w.saveall()->click();
    EXPECT_EQ(w.dat(3), "206");
    EXPECT_EQ(w.dat(4), "255");
    EXPECT_EQ(w.dat(13), "0");
    EXPECT_EQ(w.dat(14), "128");
    EXPECT_EQ(fileRecord(886), "206");
    EXPECT_EQ(fileRecord(887), "255");
    EXPECT_EQ(fileRecord(885), "1");

    form1().online = 1;
    board->clearLog();
    w.aoload();
    w.aoreceive();
    EXPECT_EQ(text("aotext2"), "-32768");
    w.aoOption_Click(1);
    EXPECT_EQ(text("aotext2"), "-5.0");
}

// Nothing of the set was read before Edit (the board file holds none of
// it): the setpoint typed was taken with no sensor. The Send reads the board
// first, and the typed setpoint goes scaled by the sensor the board answered
// (72.5 on input 1, one decimal: 725), the delay typed on output 2 as typed,
// every other value as the board held it.
TEST_F(AnalogoutWindow, ATypedSetpointGoesScaledByTheSensorTheBoardAnswered)
{
    QByteArray held(analogdata::kValues, '\0');
    for (auto [at, v] : {std::pair{0, 1}, {1, 1}, {4, 30}, {5, 1}, {6, 4}, {10, 1}, {11, 2}, {12, 88}, {14, 45}})
        held[at] = char(v);
    board->writeMemory(boardsim::kAnalogOutMemory, held);
    open();
    w.saveall()->click();
    type("aotext2", "72.5");
    w.aoOption_Click(2);
    type("aodelay", "20");
    board->clearLog();
    Dialogs::clear();
    w.saveall()->click();
    settle(60);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    QByteArray want = held;
    want[2] = char(725 & 255);
    want[3] = char(725 >> 8);
    want[14] = 20;
    EXPECT_EQ(board->readMemory(boardsim::kAnalogOutMemory, analogdata::kValues).toHex(' ').toStdString(),
              want.toHex(' ').toStdString());
}

TEST_F(AnalogoutWindow, PickingOutputsKeepsEveryTypedValue)
{
    open();
    w.saveall()->click();
    for (int n : {1, 2, 3, 4, 3, 1}) {
        w.aoOption_Click(n);
        EXPECT_EQ(w.steps().shown(), n);
        if (numval(text("aodelay")) == 0) {
            type("aodelay", QString::number(10 * n));
            type("aomin", QString::number(n));
        }
    }
    for (int n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        w.aoOption_Click(n);
        EXPECT_EQ(numval(text("aodelay")), 10 * n);
        EXPECT_EQ(w.dat(1 + 10 * (n - 1) + 4), QString::number(10 * n));
        EXPECT_EQ(w.dat(40 + 2 * n - 1), QString::number(n));
    }
}

TEST_F(AnalogoutWindow, ValuesThatDoNotFitAreRefused)
{
    form1().online = 0;
    open();
    w.saveall()->click();
    for (auto [box, value, refusal] :
         {std::tuple{"aolink", "12", "Invalid Input: Output 1 link is 12 (allowed 0 - 8)"},
          std::tuple{"aomin", "300", "Invalid Input: Output 1 minimum position is 300 (allowed 0 - 255)"},
          std::tuple{"aodelay", "-1", "Invalid Input: Output 1 delay is -1 (allowed 0 - 255)"}}) {
        SCOPED_TRACE(box);
        const QString was = text(box);
        type(box, value);
        EXPECT_EQ(text(box), value); // the box keeps what was typed
        Dialogs::clear();
        w.aoOption_Click(2);
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        EXPECT_EQ(w.steps().shown(), 1);
        EXPECT_TRUE(w.aoOption(1)->isChecked());
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        EXPECT_EQ(fileRecord(1479), "");
        type(box, was);
    }
    // A change of the position limits alone is kept, and asked about.
    type("aomax", "200");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(w.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(fileRecord(1480), "200");
    // What nobody read nor typed stays as the file held it: blank, never 0.
    EXPECT_EQ(fileRecord(923), "");
}

TEST_F(AnalogoutWindow, LayoutAndScreenshot)
{
    const char* names[] = {"Hot Water Valve", "Chilled Water Valve", "Damper", "VFD"};
    for (int n = 0; n < 4; ++n)
        form1().globals.aolog[n] = names[n];
    rec(884) = "1";
    rec(885) = "1";
    rec(886) = "213";
    rec(887) = "2";
    rec(888) = "30";
    open();
    QWidget* f = w.form();
    EXPECT_EQ(f->windowTitle(), "Analog Output Setup");
    EXPECT_EQ(w.aoOption(3)->text(), "Damper");
    EXPECT_EQ(text("aotext2"), "72.5");
    EXPECT_TRUE(w.check("aoenb")->isChecked());
    EXPECT_TRUE(w.check("aoecono")->isHidden());
    EXPECT_TRUE(w.control<QWidget>("aoupdate")->isHidden());
    f->show();
    pumpEvents(50);
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("analogout-window.png")));
}

} // namespace
