// The sensor set-up window against the simulated board: its send and read
// sequences by firmware version, byte for byte; its records through the
// board file; its checks and its close; and the scaling service, which
// works from the board file with the window closed.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "app/titles.h"
#include "boardsim/commands_iosetup.h"
#include "setup/points/iosetup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

QByteArray values(std::initializer_list<int> v)
{
    return bytesOf(v);
}

class IosetupWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addIosetupCommands(*board);
    }

    // Opens the window as the menu does, without showing it.
    void open()
    {
        ASSERT_TRUE(form1().openiosetup());
        io.aiassignin();
        io.iodisplay();
    }
    // What a board holds: types, minimum ON/OFF, averaging, Celsius and the
    // sensor block (ranges low -40 / high 250 on input 1, unit "F" on
    // input 1, reverse outputs 1 and 8).
    void fillBoard()
    {
        QByteArray types(16, '\0');
        types[0] = 1;
        types[1] = 2;
        types[8] = 77;
        board->writeMemory(boardsim::kSensorTypeMemory, types);
        QByteArray mof(17, '\0');
        mof[0] = 1;
        mof[1] = 5;
        mof[16] = 9;
        board->writeMemory(boardsim::kMinOnOffMemory, mof);
        board->writeMemory(boardsim::kAveragingMemory, values({1, 2, 3, 4, 5, 6, 7, 8, 9}));
        board->poke(boardsim::kCelsiusMemory, 1);
        QByteArray block(57, '\0');
        block.replace(0, 4, values({216, 255, 250, 0}));
        block.replace(32, 24, QByteArray("  F").leftJustified(24, ' '));
        block[56] = char(129);
        board->writeMemory(boardsim::kBlockMemory + 75 * 8, block);
    }

    Iosetup& io = iosetup();
};

// ---------------------------------------------------------------------------
// The read sequence by firmware

struct ReadCase {
    int firmware;
    std::vector<int> commands; // after the version check
};

class IosetupRead : public IosetupWindow, public ::testing::WithParamInterface<ReadCase> {};

TEST_P(IosetupRead, FramesAndWhatTheWindowShows)
{
    const ReadCase& c = GetParam();
    fillBoard();
    setFirmware(c.firmware);
    rec(1127) = "100"; // the board file's low range of input 1
    open();
    board->clearLog();
    io.errflg = 1;
    io.ioreceive();
    EXPECT_FALSE(failed());

    QList<QByteArray> expected{wire(1, 7, {})};
    for (int cmd : c.commands) {
        if (cmd == 57)
            expected << wire(1, 57, values({2, 209, 1}));
        else if (cmd == 87)
            expected << wire(1, 87, values({9}));
        else
            expected << wire(1, cmd, {});
    }
    EXPECT_EQ(board->requests(), expected);
    if (c.firmware == 29) {
        EXPECT_EQ(board->requests()[2], bytesOf({0x05, 0x01, 0x39, 0x03, 0x02, 0xD1, 0x01, 0x19, 0x03}));
    }
    if (c.firmware >= 19) {
        EXPECT_EQ(board->replies().last().size(), 64);
    }

    EXPECT_EQ(io.sensortype(0)->currentIndex(), c.firmware >= 9 ? 1 : 0);
    EXPECT_EQ(io.setup().sensdat[9], c.firmware >= 9 ? "77" : "");
    EXPECT_EQ(form1().combox() == "Upgrade Firmware", c.firmware >= 9 && c.firmware < 17);
    EXPECT_EQ(io.mof(0)->text(), c.firmware >= 17 ? "05" : "00");
    // The block is read from 19 on: before, the board file's range stays.
    EXPECT_EQ(io.sensordefine(0)->text(), c.firmware >= 19 ? "-40" : "100");
    EXPECT_EQ(io.sensunit(0)->text(), c.firmware >= 19 ? "  F" : "");
    EXPECT_EQ(io.doaction(7)->isChecked(), c.firmware >= 19);
    EXPECT_EQ(io.fc()->isChecked(), c.firmware >= 29);
    // The flag is cleared when the read ends, after its display told it once.
    EXPECT_EQ(io.errflg, 0);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
}

INSTANTIATE_TEST_SUITE_P(Firmware, IosetupRead,
                         ::testing::Values(ReadCase{8, {}}, ReadCase{16, {71}}, ReadCase{17, {71, 79, 85}},
                                           ReadCase{18, {71, 79, 85}}, ReadCase{19, {71, 79, 85, 87}},
                                           ReadCase{21, {71, 79, 85, 87}}, ReadCase{29, {71, 57, 79, 85, 87}}),
                         [](const auto& info) { return "Firmware" + std::to_string(info.param.firmware); });

TEST_F(IosetupWindow, FailedReadEndsTheSequenceButNotAtTheOptionalReads)
{
    fillBoard();
    setFirmware(29);
    open();
    // Without an answer to the averaging read, nothing after it is asked
    // and nothing is shown.
    board->commands().remove(85);
    board->clearLog();
    io.ioreceive();
    EXPECT_TRUE(failed());
    EXPECT_TRUE(framesOf(87).isEmpty());
    EXPECT_EQ(io.sensortype(0)->currentIndex(), 0); // not shown
    EXPECT_EQ(io.setup().sensdat[1], "1");          // read before the failure, kept

    // A Celsius read that fails goes on, and the read still counts as failed.
    boardsim::addIosetupCommands(*board);
    board->commands().remove(57);
    form1().commfailflg = false;
    io.ioreceive();
    EXPECT_TRUE(failed());
    EXPECT_TRUE(form1().commfailflg);
    EXPECT_EQ(framesOf(87).size(), 1);
    EXPECT_EQ(io.sensortype(0)->currentIndex(), 1);
}

// ---------------------------------------------------------------------------
// The send sequence by firmware

struct SendCase {
    int firmware;
    std::vector<int> commands;
};

class IosetupSend : public IosetupWindow, public ::testing::WithParamInterface<SendCase> {};

TEST_P(IosetupSend, FramesByteForByte)
{
    const SendCase& c = GetParam();
    setFirmware(c.firmware);
    rec(1111) = "3";
    rec(1126) = "200";
    rec(1127) = c.firmware >= 18 ? "65496" : "-40";
    rec(1128) = "250";
    rec(1209) = "7";
    rec(1233) = "4";
    rec(1151) = "F";
    // The board file holds Fahrenheit and the user ticks Celsius in edit
    // mode: a firmware below 29 cannot read the flag, so only a flag the
    // user changed goes.
    rec(1487) = "0";
    form1().globals.unitlog[0] = "F";
    form1().globals.doactiondat = 129;
    open();
    io.saveall()->click();
    io.fc()->setChecked(true);
    io.sensortype(1)->setCurrentIndex(5); // "0-400 Ohm": option bytes 157, 0
    board->clearLog();
    io.errflg = 1;
    io.ioload();
    EXPECT_FALSE(failed());
    EXPECT_EQ(io.errflg, 0);

    QByteArray types(16, '\0');
    types[0] = 3;
    types[1] = 5;
    types[15] = char(200);
    QByteArray mof(17, '\0');
    mof[1] = 7;
    QByteArray sa(9, '\0');
    sa[8] = 4;
    QByteArray block(57, '\0');
    block.replace(0, 4, values({216, 255, 250, 0}));
    block.replace(32, 24, values({32, 32, 70}) + QByteArray(21, ' '));
    block[56] = char(129);
    QByteArray options(16, '\0');
    options[2] = char(157);

    QList<QByteArray> expected;
    for (int cmd : c.commands) {
        switch (cmd) {
        case 72: expected << wire(1, 72, types); break;
        case 60: expected << wire(1, 60, values({4, 2, 209, 1})); break;
        case 78: expected << wire(1, 78, mof); break;
        case 84: expected << wire(1, 84, sa); break;
        case 86: expected << wire(1, 86, values({9}) + block); break;
        case 97: expected << wire(1, 97, options); break;
        }
    }
    EXPECT_EQ(board->requests(), expected);
    if (c.firmware >= 17) {
        EXPECT_EQ(framesOf(60).value(0), bytesOf({0x05, 0x01, 0x3C, 0x04, 0x04, 0x02, 0xD1, 0x01, 0x21, 0x03}));
    }
    EXPECT_EQ(form1().combox() == "Upgrade Firmware", c.firmware < 17);
    if (c.firmware >= 18) {
        EXPECT_EQ(boardsim::blockBytes(*board, 9), block);
        EXPECT_EQ(io.sensunit(0)->text(), "  F"); // the box shows the padded unit
    }
}

INSTANTIATE_TEST_SUITE_P(Firmware, IosetupSend,
                         ::testing::Values(SendCase{9, {72}}, SendCase{16, {72}}, SendCase{17, {72, 60, 78, 84}},
                                           SendCase{18, {72, 60, 78, 84, 86}},
                                           SendCase{21, {72, 60, 78, 84, 86, 97}},
                                           SendCase{29, {72, 60, 78, 84, 86, 97}}),
                         [](const auto& info) { return "Firmware" + std::to_string(info.param.firmware); });

TEST_F(IosetupWindow, SendFailsWhenAnyFrameFails)
{
    setFirmware(21);
    open();
    // Nothing of the new board file was read: written once the user says
    // so. The user sets the Celsius flag (which firmware 21 cannot read,
    // so that untyped it would not go).
    io.saveall()->click();
    io.fc()->setChecked(!io.fc()->isChecked());
    Dialogs::queueAnswer(Answer::Yes);
    for (int silent : {60, 78, 86}) {
        SCOPED_TRACE(silent);
        boardsim::addIosetupCommands(*board);
        boardsim::addBlockCommands(*board);
        board->commands().remove(silent);
        form1().commfailflg = false;
        board->clearLog();
        io.ioload();
        // The frames after the unanswered one went out and were answered.
        EXPECT_EQ(framesOf(97).size(), 1);
        EXPECT_TRUE(failed());
        EXPECT_TRUE(form1().commfailflg);
    }
}

TEST_F(IosetupWindow, TypeCodesNoListShowsTravelBack)
{
    fillBoard();
    board->writeMemory(boardsim::kSensorTypeMemory + 2, values({9}));
    setFirmware(21);
    rec(1113) = "4";
    open();
    EXPECT_EQ(io.sensortype(2)->currentIndex(), 4);
    io.ioreceive();
    EXPECT_EQ(io.sensortype(2)->currentIndex(), 4); // the list keeps its selection
    board->clearLog();
    io.ioload();
    EXPECT_EQ(static_cast<int>(framesOf(72).value(0).at(4 + 2)), 9);
    // Choosing "Thermistor" after "0-400 Ohm" leaves the option bytes.
    io.sensortype(1)->setCurrentIndex(5);
    io.sensortype(1)->setCurrentIndex(0);
    board->clearLog();
    io.ioload();
    EXPECT_EQ(framesOf(97).value(0).mid(4, 4), values({0, 0, 157, 0}));
}

// ---------------------------------------------------------------------------
// Records, checks and the close

TEST_F(IosetupWindow, RangesTravelThroughTheBoardFileAsUnsignedWords)
{
    setFirmware(18);
    rec(1127) = "65496";
    rec(1128) = "250";
    rec(1143) = "junk";
    rec(1472) = "2";
    rec(1478) = "junk";
    open();
    EXPECT_EQ(io.sensordefine(0)->text(), "-40");
    EXPECT_EQ(io.sensordefine(1)->text(), "250");
    EXPECT_EQ(io.digit(2)->currentIndex(), 2);
    EXPECT_EQ(io.digit(0)->currentIndex(), 0); // an empty record is code 0

    form1().online = 0;
    io.saveall()->click();
    EXPECT_EQ(io.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(io.control<QWidget>("Frame1")->isEnabled());
    EXPECT_TRUE(io.control<QWidget>("Frame2")->isEnabled());
    io.sensordefine(2)->setText("-32768");
    io.sensordefine(3)->setText("65535");
    io.sensunit(1)->setText("%");
    io.digit(7)->setCurrentIndex(4);
    io.saveall()->click();
    EXPECT_EQ(io.saveall()->text(), "Edit");
    EXPECT_TRUE(framesOf(72).isEmpty()); // offline: stored, not sent
    EXPECT_EQ(fileRecord(1127), "65496");
    EXPECT_EQ(fileRecord(1129), "32768");
    EXPECT_EQ(fileRecord(1130), "65535");
    EXPECT_EQ(io.sensordefine(3)->text(), "-1"); // shown back signed
    EXPECT_EQ(fileRecord(1143), "");
    EXPECT_EQ(fileRecord(1150), "");
    EXPECT_EQ(fileRecord(1152), "%");
    EXPECT_EQ(fileRecord(1472), "2");
    EXPECT_EQ(fileRecord(1477), "4");
    EXPECT_EQ(fileRecord(1478), "");
    // The Celsius flag nobody read, typed or saved leaves the file's record
    // as it was.
    EXPECT_EQ(fileRecord(1487), "");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    // Opened again, the range reads back as it was typed.
    io.unload();
    open();
    EXPECT_EQ(io.sensordefine(0)->text(), "-40");
    EXPECT_EQ(io.sensordefine(2)->text(), "-32768");
}

TEST_F(IosetupWindow, BelowFirmware18TheDecimalsAndCelsiusRecordsAreEmpty)
{
    setFirmware(17);
    rec(1127) = "-40.5";
    rec(1470) = "3";
    rec(1487) = "1";
    form1().online = 0;
    open();
    EXPECT_EQ(io.sensordefine(0)->text(), "-41");
    io.saveall()->click();
    io.sensordefine(1)->setText("212");
    io.saveall()->click();
    EXPECT_EQ(fileRecord(1127), "-41"); // what the box showed is what was taken
    EXPECT_EQ(fileRecord(1128), "212");
    for (int r : {1470, 1477, 1478, 1487})
        EXPECT_EQ(fileRecord(r), "") << r;
}

// A sensor type no byte holds in the board file, the board not read yet:
// the first Edit names it and opens the boxes, the Send refuses it until a
// type is chosen for the input, also the one its list shows.
TEST_F(IosetupWindow, ATypeNoByteHoldsIsNamedAtEditAndPutRightByChoosingAType)
{
    setFirmware(18);
    rec(1111) = "300";
    open();
    io.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Input 1 Sensor Type is 300 (allowed 0 - 255)"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    ASSERT_EQ(io.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(io.sensortype(0)->isEnabled());

    Dialogs::clear();
    board->clearLog();
    io.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(framesOf(72).isEmpty());
    EXPECT_EQ(io.saveall()->text(), "Send To Controller");

    ASSERT_EQ(io.sensortype(0)->currentIndex(), 0);
    emit io.sensortype(0)->activated(0); // "Thermistor", as the list shows
    io.sensortype(1)->setCurrentIndex(2);
    Dialogs::clear();
    io.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_EQ(framesOf(72).size(), 1);
    EXPECT_EQ(framesOf(72)[0].mid(4, 2), values({0, 2}));
    EXPECT_EQ(fileRecord(1111), "0");
    EXPECT_EQ(io.saveall()->text(), "Edit");
}

// A minimum ON time no byte holds, in a frame hidden as designed: named at
// the first Edit; the Send names it with the way past, a read of the board;
// offline the Send stores it back as it was. A range the block's two bytes
// cannot carry is refused.
TEST_F(IosetupWindow, AHiddenValueNoByteHoldsIsNamedAndTheBoardsReadIsTheWayPast)
{
    setFirmware(18);
    rec(1209) = "300";
    open();
    EXPECT_EQ(io.mof(0)->text(), "300");
    io.saveall()->click();
    const QString named = "Digital Output 1 Minimum ON Minutes is 300 (allowed 0 - 255)";
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: " + named});
    ASSERT_EQ(io.saveall()->text(), "Send To Controller");
    Dialogs::clear();
    board->clearLog();
    io.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Invalid Input: " + named + ". Exit And Open The Window Again To Read This Board"});
    EXPECT_TRUE(board->requests().isEmpty());
    io.exitButton()->click();

    // Opened again, the refresh reads the board's own.
    open();
    io.form()->show();
    form1().autoupdate();
    ASSERT_EQ(io.mof(0)->text(), "00");
    Dialogs::clear();
    io.saveall()->click();
    io.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(framesOf(78).size(), 1);
    io.exitButton()->click();

    form1().online = 0;
    rec(1209) = "300";
    open();
    io.saveall()->click();
    Dialogs::clear();
    io.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(fileRecord(1209), "300");
    form1().online = 1;

    // A range the block's two bytes cannot carry is refused too.
    rec(1209) = "3";
    open();
    io.errflg = 0;
    io.saveall()->click();
    io.sensordefine(5)->setText("65536");
    const QString stored = fileRecord(1132);
    Dialogs::clear();
    io.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_EQ(io.saveall()->text(), "Send To Controller");
    EXPECT_EQ(fileRecord(1132), stored);
}

struct CloseCase {
    const char* what;
    std::function<void(Iosetup&)> change;
    bool asks;
};

TEST_F(IosetupWindow, ClosingOfflineAsksForEveryKeptChange)
{
    setFirmware(18);
    const CloseCase cases[] = {
        {"nothing", [](Iosetup&) {}, false},
        {"type", [](Iosetup& w) { w.sensortype(0)->setCurrentIndex(2); }, true},
        {"range of input 8", [](Iosetup& w) { w.sensordefine(15)->setText("99"); }, true},
        {"unit", [](Iosetup& w) { w.sensunit(4)->setText("psi"); }, true},
        {"decimals", [](Iosetup& w) { w.digit(6)->setCurrentIndex(3); }, true},
        {"celsius", [](Iosetup& w) { w.fc()->setChecked(true); }, true},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.what);
        form1().online = 0;
        open();
        io.saveall()->click();
        c.change(io);
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        EXPECT_TRUE(io.unload(UnloadMode::User));
        EXPECT_EQ(Dialogs::shownTexts().size(), c.asks ? 1 : 0);
        EXPECT_TRUE(form1().udstop);
        form1().globals.unitlog[4].clear();
    }
    // Yes stores the change in the board file.
    open();
    io.saveall()->click();
    io.sensortype(3)->setCurrentIndex(6);
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(io.unload(UnloadMode::User));
    EXPECT_EQ(fileRecord(1114), "6");
    // Online, closing asks nothing.
    form1().online = 1;
    open();
    io.sensortype(3)->setCurrentIndex(1);
    Dialogs::clear();
    EXPECT_TRUE(io.unload(UnloadMode::User));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// A decimals change scales values only once it is the board's: stored or
// sent. While the window edits, and after a close that kept nothing (online,
// or offline answering No), the scaling reads the stored set-up, and the
// window opens on it again; a close answered Yes and a Send put the change
// in effect.
TEST_F(IosetupWindow, AChangeNeitherStoredNorSentScalesNothingOutsideTheWindow)
{
    setFirmware(24);
    auto editDecimals = [this](int code) {
        open();
        io.saveall()->click();
        io.digit(0)->setCurrentIndex(code);
        EXPECT_EQ(io.setup().decdat[1], QString::number(code));
    };
    const struct {
        const char* what;
        int online;
        Answer answer;
        const char* scaled;
    } closes[] = {
        {"online", 1, Answer::No, "72.5"},
        {"offline, No", 0, Answer::No, "72.5"},
        {"offline, Yes", 0, Answer::Yes, "7.25"},
    };
    for (const auto& c : closes) {
        SCOPED_TRACE(c.what);
        form1().online = c.online;
        editDecimals(1);
        EXPECT_EQ(scaling().scale(1, "725"), "72.5");
        EXPECT_EQ(scaling().unscale(1, "72.5"), "725");
        Dialogs::clear();
        Dialogs::queueAnswer(c.answer);
        EXPECT_TRUE(io.unload(UnloadMode::User));
        EXPECT_EQ(Dialogs::shownTexts().size(), c.online ? 0 : 1);
        EXPECT_EQ(scaling().scale(1, "725"), c.scaled);
        open();
        EXPECT_EQ(io.digit(0)->currentIndex(), QString::fromLatin1(c.scaled) == "72.5" ? 0 : 1);
        EXPECT_TRUE(io.unload(UnloadMode::User));
    }
    // Online, the Send stores and sends the change: it is in effect.
    form1().online = 1;
    editDecimals(0);
    io.saveall()->click();
    EXPECT_EQ(fileRecord(1470), "0");
    EXPECT_EQ(scaling().scale(1, "725"), "72.5");
    EXPECT_TRUE(io.unload(UnloadMode::User));
    EXPECT_EQ(scaling().scale(1, "725"), "72.5");
}

// ---------------------------------------------------------------------------
// The scaling service with the window closed

TEST_F(IosetupWindow, ScalingWorksFromTheBoardFileWithTheWindowClosed)
{
    struct Case {
        const char* firmware;
        const char* type;
        const char* low;
        const char* high;
        const char* decimals;
        const char* count;
        const char* scaled;
        const char* value;
        const char* unscaled;
    } cases[] = {
        {"20", "0", "", "", "0", "725", "72.5", "72.5", "725"},
        {"20", "0", "", "", "4", "123", "0123", "123", "123"},
        {"17", "1", "32", "212", "", "2100", "124.3", "120", "2002"},
        {"17", "1", "32", "212", "", "2730", "152", "212", "4095"},
        {"17", "2", "32", "212", "", "2457", "122", "122", "2457"},
        {"17", "2", "32", "212", "", "819", "32", "20", "601"},
    };
    Scaling::setFirmwareSource({});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.firmware) + " " + c.count);
        QStringList records(1695);
        records[1279 - 1] = c.firmware;
        records[1111 - 1] = c.type;
        records[1127 - 1] = c.low;
        records[1128 - 1] = c.high;
        records[1470 - 1] = c.decimals;
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
        form1().udstop = false; // another window is being edited
        ASSERT_TRUE(form1().dbopen());
        EXPECT_FALSE(io.isLoaded());
        EXPECT_FALSE(form1().udstop);
        EXPECT_EQ(scaling().scale(1, c.count), c.scaled);
        EXPECT_EQ(scaling().unscale(1, c.value), c.unscaled);
        EXPECT_FALSE(io.isLoaded());
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    }
}

// ---------------------------------------------------------------------------

TEST_F(IosetupWindow, LayoutAndScreenshot)
{
    setFirmware(18);
    const char* names[] = {"Zone 1 Space", "Zone 2 Space", "Outdoor Air", "Supply Air",
                           "Return Air",   "Mixed Air",    "Duct Static", "Humidity"};
    for (int n = 0; n < 8; ++n)
        form1().globals.alog[n] = names[n];
    const char* types[] = {"0", "0", "0", "0", "0", "0", "1", "2"};
    for (int n = 0; n < 8; ++n)
        rec(1111 + n) = types[n];
    rec(1127 + 12) = "0";
    rec(1127 + 13) = "5";
    rec(1127 + 14) = "0";
    rec(1127 + 15) = "100";
    for (int n = 0; n < 8; ++n)
        form1().globals.unitlog[n] = n < 6 ? "F" : (n == 6 ? "inW" : "%RH");
    rec(1477) = "1";
    open();
    QWidget* w = io.form();
    EXPECT_EQ(w->windowTitle(), "Sensor Setup");
    EXPECT_EQ(io.inputLabel(3)->text(), "Outdoor Air");
    EXPECT_EQ(io.sensortype(0)->count(), 7);
    EXPECT_EQ(io.sensortype(0)->itemText(6), "0-10k/0-5vdc");
    EXPECT_EQ(io.digit(0)->itemText(3), ".0000");
    EXPECT_TRUE(io.control<QPushButton>("iodwnload")->isHidden());
    EXPECT_EQ(io.exitButton()->objectName(), "ioexit");
    EXPECT_EQ(io.saveall()->toolTip(), "Save Data To The Board File");
    for (const char* hidden : {"Frame2", "Frame3", "Frame4"})
        EXPECT_TRUE(io.control<QWidget>(hidden)->isHidden()) << hidden;
    EXPECT_FALSE(io.control<QWidget>("Frame1")->isEnabled());
    w->show();
    pumpEvents(50);
    const QImage shot = w->grab().toImage();
    for (int k = 0; k < 16; ++k) {
        QRect r(io.sensordefine(k)->mapTo(w, QPoint(0, 0)), io.sensordefine(k)->size());
        EXPECT_TRUE(w->rect().contains(r)) << k;
    }
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("iosetup-window.png")));
}

} // namespace
