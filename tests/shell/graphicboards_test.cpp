// End to end over a loopback TCP port, with two main boards on the line, each
// with its own data and its own board file: what a graphic screen writes to a
// board is scaled and sized by that board's own file, whichever board file is
// open at the Send, and the screen of one job writes nothing to the boards of
// another. A window that lists one job's board files lists the next job's.
// What a screen or Board Status shows of a board is decoded with that
// board's own set-up, and a zone box's values worked out from two of its
// reads come from its own replies.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/site.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/numtext.h"
#include "common/recordfile.h"
#include "screens/graphic.h"
#include "setup/points/manual.h"
#include "shell/toolbar.h"
#include "status/dostat.h"
#include "support/carrierswitch.h"
#include "support/holdstold.h"
#include "support/liveroadfixture.h"
#include "support/roadfixture.h"
#include "support/slowboard.h"

#include <QAction>
#include <QCheckBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

using namespace tvx;
using namespace tvx::test;

namespace {

// Decimals codes of the sensor set-up: every input in tenths, or in whole
// numbers.
constexpr const char* kTenths = "0";
constexpr const char* kWhole = "4";

// The value v as a 16-bit pair, low byte first, at offset `at`.
void put16(QByteArray& bytes, int at, int v)
{
    bytes[at] = char(v & 0xFF);
    bytes[at + 1] = char((v >> 8) & 0xFF);
}

// The analog-output records (40 bytes from the first enable) with outputs
// 1-4 on inputs 1-4 and the given setpoints; the other bytes distinct per
// board.
QByteArray aoRecords(std::array<int, 4> setpoints, int seed)
{
    QByteArray b(40, '\0');
    for (int n = 0; n < 4; ++n) {
        const int r = 10 * n;
        b[r] = char(n % 2);            // enable
        b[r + 1] = char(n + 1);        // input
        put16(b, r + 2, setpoints[static_cast<std::size_t>(n)]);
        b[r + 4] = char(seed + n);
        b[r + 5] = char((n + 1) % 2);  // action
        for (int k = 6; k < 10; ++k)
            b[r + k] = char(seed + 10 * n + k);
    }
    return b;
}

// Where output n's (1-8) sensor input and occupied setpoint are in a
// setpoint set of that firmware.
int sensorAt(int firmware, int n)
{
    return (firmware >= 18 ? 6 : 5) * (n - 1) + 1;
}

// Output n's sensor input and occupied setpoint count put into a set (from
// firmware 18 the setpoint a pair, below one byte).
void putOutput(QByteArray& set, int firmware, int n, int sensor, int count)
{
    const int at = sensorAt(firmware, n);
    set[at] = char(sensor);
    if (firmware >= 18)
        put16(set, at + 1, count);
    else
        set[at + 1] = char(count);
}

// A setpoint set as a board holds it: every byte distinct per board, with
// output 1 on input 1 and its occupied setpoint given.
QByteArray setpointSet(int firmware, int seed, int output1)
{
    QByteArray b(firmware >= 18 ? 80 : 56, '\0');
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((seed + 7 * i) & 0x7F);
    putOutput(b, firmware, 1, 1, output1);
    return b;
}

class GraphicBoards : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        // Two main boards on the line, each with its own memory.
        server.reset();
        board1 = site.add(1, boardsim::BoardKind::Main, 20);
        board2 = site.add(2, boardsim::BoardKind::Main, 20);
        server = std::make_unique<boardsim::TcpServer>(site);
        ASSERT_TRUE(server->listen());
    }

    // A board file of the job: a main board at the firmware version, every
    // analog input's decimals code as given.
    // `records` sets further records (record r at r).
    void writeBoardFile(const QString& job, const QString& name, int firmware, const char* decimals,
                        const std::map<int, QString>& more = {})
    {
        QStringList records(1695);
        records[1601] = "1";
        records[1278] = QString::number(firmware);
        for (int n = 0; n < 8; ++n)
            records[1469 + n] = QString::fromLatin1(decimals);
        for (const auto& [r, text] : more)
            records[r - 1] = text;
        ASSERT_TRUE(QDir(home()).mkpath(job));
        ASSERT_TRUE(record::writeTextFile(homeFile(job + "/" + name), 128, records, nullptr));
    }

    // Plaza's graphics file: one screen "Main" with the elements given.
    void writeScreen(const QStringList& elements)
    {
        QStringList graphics(2001);
        graphics[0] = "Main";
        graphics[100] = QString::number(101 + elements.size());
        for (int i = 0; i < elements.size(); ++i)
            graphics[101 + i] = elements[i];
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    }

    void TearDown() override
    {
        carrier.reset();
        LiveRoad::TearDown();
        form6().plugCarrier(LinkKind::Serial, nullptr);
        serial.reset();
    }

    // Connected, the job Plaza open with board1.KVL clicked in the main list.
    void openPlaza()
    {
        connectWithoutJob();
        if (HasFatalFailure())
            return;
        openPlazaJob();
    }
    // The same over the carrier: the serial slot, raw TCP or the gateway.
    // Connect tries the version check up to `tries` times.
    void openPlazaOver(LinkKind kind, int tries = 1)
    {
        if (kind == LinkKind::Tcp && tries == 1) {
            openPlaza();
            return;
        }
        form1().load();
        if (kind == LinkKind::Serial) {
            serial = std::make_unique<boardsim::DirectCarrier>(site);
            form6().plugCarrier(LinkKind::Serial, serial.get());
            form6().comm.internetflg = false;
            form6().newConnection();
        } else {
            ASSERT_TRUE(CarrierSwitch::useAlone(carrier, site, kind));
        }
        ASSERT_NO_FATAL_FAILURE(handshake(tries));
        openPlazaJob();
    }
    void openPlazaJob()
    {
        Form1& f = form1();
        openjob().jobpath = homeFile("Plaza");
        f.jobstat = 1;
        f.sysmode = 1;
        f.getpath();
        clickBoardFile(0);
        ASSERT_EQ(timedate().address, 1);
        Dialogs::clear();
    }

    // Entry `index` of the main window's board-file list clicked.
    static void clickBoardFile(int index)
    {
        form1().jobfile()->setListIndex(index);
        toolbar::jobfile_Click();
        ASSERT_TRUE(settle(60));
    }

    // Graphic View from the menu, once both boxes show their boards' values
    // (within `seconds`: longer where a silent board's reads cost their
    // tries' reply waits meanwhile).
    Graphic& graphicShowing(const QString& box101, const QString& box102, int seconds = 30)
    {
        form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
        Graphic& g = graphic();
        EXPECT_TRUE(waitFor(seconds, [&] {
            return g.box(101) && g.box(101)->text() == box101 && (box102.isEmpty() || g.box(102)->text() == box102);
        })) << (g.box(101) ? g.box(101)->text().toStdString() : "no box");
        return g;
    }

    // Graphic View from the menu, once the boxes given show what was read
    // (each shows "NA" until then).
    Graphic& graphicRead(std::initializer_list<int> boxes)
    {
        form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
        Graphic& g = graphic();
        EXPECT_TRUE(waitFor(30, [&] {
            for (int b : boxes)
                if (!g.box(b) || g.box(b)->text() == "NA")
                    return false;
            return true;
        }));
        return g;
    }

    // The Edit button pressed once the refresh tick is over: the screen is
    // in "Send To Controller" mode.
    static QPushButton* pressEdit(Graphic& g)
    {
        QPushButton* edit = g.control<QPushButton>("edit");
        EXPECT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));
        edit->click();
        EXPECT_EQ(edit->text(), "Send To Controller");
        Dostat& d = dostat();
        EXPECT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
        return edit;
    }

    // Send pressed in "Send To Controller" mode, the logs and the messages
    // cleared first; the press has run to its end.
    void pressSend(QPushButton* edit)
    {
        clearLogs();
        Dialogs::clear();
        edit->click();
        ASSERT_TRUE(settle(60));
    }
    // The Send ended with no message, back in "&Edit".
    static void expectSent(QPushButton* edit)
    {
        EXPECT_EQ(edit->text(), "&Edit") << form1().combox().toStdString();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    }

    static void closeGraphic()
    {
        Graphic& g = graphic();
        if (g.isLoaded())
            g.selector(33)->click();
        Dostat& d = dostat();
        EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
    }

    // File > Open Job, the job Annex with its board1.KVL.
    void openAnnex()
    {
        pickInOpenJob("Annex", "board1.KVL");
        form1().mainWindow()->findChild<QAction*>("mnuopen")->trigger();
        ASSERT_TRUE(settle(60));
        ASSERT_EQ(openjob().jobpath, homeFile("Annex"));
    }

    // Connect pressed again after a Hangup: the TCP link to the same line.
    void connectAnew() { test::connectAnew(server->port()); }

    void clearLogs()
    {
        board1->clearLog();
        board2->clearLog();
    }

    // Board 1 (firmware 19) acts its output 1 in reverse and has a
    // thermistor on input 1, as it answers (its file says otherwise); board
    // 2 (firmware 18, not asked for its action block) acts no output in
    // reverse, as its file says, and has a 0-10 V sensor on input 1, as it
    // answers (its file says a thermistor). Both hold output 1 off and read
    // 350.0 on input 1.
    void twoSetUps()
    {
        board1->setFirmware(19);
        board2->setFirmware(18);
        writeBoardFile("Plaza", "board1.KVL", 19, kTenths, {{1111, "1"}, {1280, "0"}});
        writeBoardFile("Plaza", "board2.KVL", 18, kTenths, {{1111, "0"}, {1280, "0"}});
        for (boardsim::Board* b : {board1, board2}) {
            boardsim::setOutputBits(*b, 0);
            boardsim::setInputCount(*b, 1, 3500);
            b->writeMemory(boardsim::kSensorTypeMemory, QByteArray(16, '\0'));
        }
        board1->poke(boardsim::kBlockMemory + 75 * 8 + 56, 0x01);
        board2->poke(boardsim::kSensorTypeMemory, 1);
    }

    // Plaza's screen of a box of that tag for board 1 ("Heat", record 101)
    // and one for board 2 ("Cool", 102), both point 1, both boards at
    // firmware 20: board 1's inputs in tenths, board 2's in whole numbers.
    void writeTwoBoardScreen(const QString& tag)
    {
        writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
        writeBoardFile("Plaza", "board2.KVL", 20, kWhole);
        writeScreen({QStringLiteral("0,%1,Heat,1,1,2000,2600,655,255,101,0,0000").arg(tag),
                     QStringLiteral("0,%1,Cool,2,1,2000,3200,655,255,102,0,0000").arg(tag)});
    }

    // Graphic View with board 2 silent to the read given: once board 1's box
    // shows `shown1` (board 2's reads cost their tries' reply waits
    // meanwhile) and board 2 was asked twice, its box still "NA", Edit, and
    // `typed` in board 2's box. Board 2 stays silent to that read until its
    // rules are cleared. Nothing when a step failed.
    QPushButton* typeForUnreadBoard2(int readCommand, const QString& shown1, const QString& typed)
    {
        boardsim::ReplyRule silent;
        silent.cmd = readCommand;
        silent.never = true;
        board2->addRule(silent);
        board2->clearLog();
        Graphic& g = graphicShowing(shown1, {}, 120);
        if (!waitFor(30, [&] { return framesWithCommand(*board2, readCommand).size() >= 2; }) || !g.box(102)) {
            ADD_FAILURE() << "board 2 was not asked";
            return nullptr;
        }
        EXPECT_EQ(g.box(102)->text(), "NA");
        QPushButton* edit = pressEdit(g);
        g.box(102)->setText(typed);
        return edit;
    }

    boardsim::Site site;
    boardsim::Board* board1 = nullptr;
    boardsim::Board* board2 = nullptr;
    std::unique_ptr<boardsim::DirectCarrier> serial;
    std::optional<CarrierSwitch> carrier;
};

// Board 1's inputs are in tenths, board 2's in whole numbers. 72.0 typed
// for board 1's analog-output setpoint goes to board 1 as 720 (D0 02), and
// each board's other setpoints go back as read, with either board file open
// at the Send.
TEST_F(GraphicBoards, AnAnalogOutputSetpointIsScaledByItsOwnBoardsFile)
{
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kWhole);
    writeScreen({"0,AOSETPOINT,Heat,1,1,2000,2600,655,255,101,0,000.0",
                 "0,AOSETPOINT,Cool,2,1,2000,3200,655,255,102,0,0000"});
    const QByteArray held1 = aoRecords({700, 300, 17, -50}, 40);
    const QByteArray held2 = aoRecords({50, 640, 9, 120}, 90);
    QByteArray typed1 = held1;
    put16(typed1, 2, 720);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    for (int open : {0, 1}) {
        SCOPED_TRACE(open == 0 ? "board1.KVL open at the Send" : "board2.KVL open at the Send");
        board1->writeMemory(boardsim::kAnalogOutMemory, held1);
        board2->writeMemory(boardsim::kAnalogOutMemory, held2);
        Graphic& g = graphicShowing("70.0", "50");
        QPushButton* edit = pressEdit(g);
        g.box(101)->setText("72.0");
        clickBoardFile(open);
        ASSERT_EQ(timedate().address, open + 1);
        ASSERT_NO_FATAL_FAILURE(pressSend(edit));
        expectSent(edit);
        EXPECT_EQ(framesWithCommand(*board1, 66).size(), 1);
        EXPECT_EQ(framesWithCommand(*board2, 66).size(), 1);
        EXPECT_EQ(board1->readMemory(boardsim::kAnalogOutMemory, 40).toHex(' '), typed1.toHex(' '));
        EXPECT_EQ(board2->readMemory(boardsim::kAnalogOutMemory, 40).toHex(' '), held2.toHex(' '));
        closeGraphic();
    }
}

// A value typed into a screen's setpoint box reaches the board as the
// scaling of the box's input gives it, through the element's number format,
// and the box shows it again after the next read: a box's write is the
// inverse of what it shows.
struct TypedBox {
    const char* name;
    const char* tag;      // SETPOINTDATA or AOSETPOINT, point 1 (input 1)
    const char* decimals; // decimals code of input 1
    const char* format;   // the element's number format
    int held;             // the board's count
    const char* shown;    // what the box shows of it
    const char* typed;
    int count;            // what the board then holds
};

class TypedBoxes : public GraphicBoards, public ::testing::WithParamInterface<TypedBox> {};

TEST_P(TypedBoxes, ReachTheBoardAsTheScalingGivesAndShowAgainAfterTheRead)
{
    const TypedBox& c = GetParam();
    const bool ao = QString::fromLatin1(c.tag) == "AOSETPOINT";
    board1->setFirmware(24);
    board2->setFirmware(24);
    writeBoardFile("Plaza", "board1.KVL", 24, kTenths, {{1470, QString::fromLatin1(c.decimals)}});
    writeBoardFile("Plaza", "board2.KVL", 24, kTenths);
    writeScreen({QStringLiteral("0,%1,Heat,1,1,2000,2600,655,255,101,0,%2").arg(c.tag, c.format)});
    const QByteArray held = ao ? aoRecords({c.held, 300, 17, -50}, 40) : setpointSet(24, 3, c.held);
    QByteArray typed = held;
    put16(typed, 2, c.count);
    const int memory = ao ? boardsim::kAnalogOutMemory : boardsim::kSetpointMemory;
    const int size = ao ? 40 : 80;
    board1->writeMemory(memory, held);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphicShowing(QString::fromLatin1(c.shown), QString());
    QPushButton* edit = pressEdit(g);
    g.box(101)->setText(QString::fromLatin1(c.typed));
    ASSERT_NO_FATAL_FAILURE(pressSend(edit));
    expectSent(edit);
    EXPECT_EQ(framesWithCommand(*board1, ao ? 66 : 26).size(), 1);
    EXPECT_EQ(board1->readMemory(memory, size).toHex(' '), typed.toHex(' '));
    // The next read shows the typed value.
    board1->clearLog();
    EXPECT_TRUE(waitFor(30, [&] { return framesWithCommand(*board1, ao ? 65 : 27).size() >= 2; }));
    EXPECT_EQ(numval(g.box(101)->text()), numval(QString::fromLatin1(c.typed))) << g.box(101)->text().toStdString();
    closeGraphic();
}

INSTANTIATE_TEST_SUITE_P(
    Firmware24, TypedBoxes,
    ::testing::Values(TypedBox{"TwoDecimals", "SETPOINTDATA", "1", "0000", 7000, "70.00", "70.5", 7050},
                      TypedBox{"TwoDecimalsNegative", "SETPOINTDATA", "1", "0000", 7000, "70.00", "-5.25", -525},
                      TypedBox{"WholeNumbers", "SETPOINTDATA", "4", "0000", 700, "700.0", "725", 725},
                      TypedBox{"OneDecimal", "SETPOINTDATA", "0", "0000", 700, "70.0", "70.5", 705},
                      TypedBox{"OneDecimalInTenthsFormat", "SETPOINTDATA", "0", "000.0", 700, "7.0", "7.2", 720},
                      TypedBox{"AnalogOutputCount", "AOSETPOINT", "0", "0000", 725, "725", "730", 730},
                      TypedBox{"AnalogOutputInHundredthsFormat", "AOSETPOINT", "1", "00.00", 7250, "72.50", "70.5", 7050}),
    [](const ::testing::TestParamInfo<TypedBox>& i) { return std::string(i.param.name); });

// Output 1's sensor is input 3, output 2's input 2, each with its own
// scaling (from firmware 18 its decimals code, below a 0-10 V input with a
// range against a thermistor): both boxes of the screen and Board Status'
// first setpoint show each setpoint as its own input gives it, and a value
// typed for output 1 reaches the board as a count of input 3; output 2's
// count goes back as held.
struct OwnInput {
    const char* name;
    int firmware;
    std::map<int, QString> records; // the sensor set-up in board1.KVL
    int count1, count2;             // outputs 1 and 2 as the board holds them
    const char* shown1;
    const char* shown2;
    const char* typed1;
    int sent1;
};

class OwnInputs : public GraphicBoards, public ::testing::WithParamInterface<OwnInput> {};

TEST_P(OwnInputs, ASetpointIsShownAndTypedInItsOutputsOwnSensorInput)
{
    const OwnInput& c = GetParam();
    board1->setFirmware(c.firmware);
    board2->setFirmware(c.firmware);
    writeBoardFile("Plaza", "board1.KVL", c.firmware, kTenths, c.records);
    writeBoardFile("Plaza", "board2.KVL", c.firmware, kTenths);
    writeScreen({"0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000",
                 "0,SETPOINTDATA,Cool,1,2,2000,3200,655,255,102,0,0000"});
    QByteArray held = setpointSet(c.firmware, 3, 0);
    putOutput(held, c.firmware, 1, 3, c.count1);
    putOutput(held, c.firmware, 2, 2, c.count2);
    QByteArray typed = held;
    putOutput(typed, c.firmware, 1, 3, c.sent1);
    board1->writeMemory(boardsim::kSetpointMemory, held);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphicRead({101, 102});
    EXPECT_EQ(numval(g.box(101)->text()), numval(QString::fromLatin1(c.shown1))) << g.box(101)->text().toStdString();
    EXPECT_EQ(numval(g.box(102)->text()), numval(QString::fromLatin1(c.shown2))) << g.box(102)->text().toStdString();
    const QString status = dostat().live().shown["setpoint0"].text;
    EXPECT_EQ(numval(status), numval(QString::fromLatin1(c.shown1))) << status.toStdString();
    QPushButton* edit = pressEdit(g);
    g.box(101)->setText(QString::fromLatin1(c.typed1));
    ASSERT_NO_FATAL_FAILURE(pressSend(edit));
    expectSent(edit);
    EXPECT_EQ(framesWithCommand(*board1, 26).size(), 1);
    EXPECT_EQ(board1->readMemory(boardsim::kSetpointMemory, held.size()).toHex(' '), typed.toHex(' '));
    // The next read shows the typed value.
    EXPECT_TRUE(waitFor(30, [&] { return framesWithCommand(*board1, 27).size() >= 2; }));
    EXPECT_TRUE(waitFor(10, [&] { return numval(g.box(101)->text()) == numval(QString::fromLatin1(c.typed1)); }))
        << g.box(101)->text().toStdString();
    closeGraphic();
}

// Inputs 1, 2 and 3 with decimals codes 0, 1 and 2 (and 4, 0 and 3); below
// firmware 18, input 3 a 0-10 V sensor over 0-8190 (two a count) and input
// 2 a thermistor (the count as it stands).
const std::map<int, QString> kCodes012 = {{1470, "0"}, {1471, "1"}, {1472, "2"}};
const std::map<int, QString> kCodes403 = {{1470, "4"}, {1471, "0"}, {1472, "3"}};
const std::map<int, QString> kVoltsOnInput3 = {{1113, "1"}, {1131, "0"}, {1132, "8190"}};

INSTANTIATE_TEST_SUITE_P(
    Firmware, OwnInputs,
    ::testing::Values(OwnInput{"Firmware24", 24, kCodes012, 1234, 700, "1.234", "7.00", "1.5", 1500},
                      OwnInput{"Firmware18", 18, kCodes012, 1234, 700, "1.234", "7.00", "1.5", 1500},
                      OwnInput{"Firmware33", 33, kCodes012, -1234, 700, "-1.234", "7.00", "-0.25", -250},
                      OwnInput{"Firmware24OtherCodes", 24, kCodes403, 1234, 700, "0.1234", "70.0", "0.15", 1500},
                      OwnInput{"Firmware17", 17, kVoltsOnInput3, 100, 66, "200", "66", "150", 75}),
    [](const ::testing::TestParamInfo<OwnInput>& i) { return std::string(i.param.name); });

// A setpoint whose count the board would hold as another (from firmware 18
// a signed pair: 32768-65535 read back negative; below a byte) is refused
// with the counts allowed, and nothing goes to the board; the value in
// range then goes through on the next Send.
struct TooLarge {
    const char* name;
    const char* tag; // SETPOINTDATA or AOSETPOINT, point 1 (input 1)
    int firmware;
    const char* decimals;
    const char* refused;
    const char* refusal;
    const char* accepted;
    int count;
};

class TooLargeSetpoints : public GraphicBoards, public ::testing::WithParamInterface<TooLarge> {};

TEST_P(TooLargeSetpoints, AreRefusedWithTheRangeAndTheValueInRangeGoesThrough)
{
    const TooLarge& c = GetParam();
    const bool ao = QString::fromLatin1(c.tag) == "AOSETPOINT";
    board1->setFirmware(c.firmware);
    writeBoardFile("Plaza", "board1.KVL", c.firmware, c.decimals);
    writeBoardFile("Plaza", "board2.KVL", c.firmware, kTenths);
    writeScreen({QStringLiteral("0,%1,Heat,1,1,2000,2600,655,255,101,0,0000").arg(c.tag)});
    const QByteArray held = ao ? aoRecords({70, 300, 17, -50}, 40) : setpointSet(c.firmware, 3, 70);
    QByteArray typed = held;
    if (ao)
        put16(typed, 2, c.count);
    else
        putOutput(typed, c.firmware, 1, 1, c.count);
    const int memory = ao ? boardsim::kAnalogOutMemory : boardsim::kSetpointMemory;
    board1->writeMemory(memory, held);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphicRead({101});
    QPushButton* edit = pressEdit(g);
    g.box(101)->setText(QString::fromLatin1(c.refused));
    ASSERT_NO_FATAL_FAILURE(pressSend(edit));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.refusal)});
    EXPECT_EQ(edit->text(), "Send To Controller");
    EXPECT_TRUE(framesWithCommand(*board1, ao ? 66 : 26).isEmpty());
    EXPECT_EQ(board1->readMemory(memory, held.size()).toHex(' '), held.toHex(' '));
    // The way past: a value in range.
    g.box(101)->setText(QString::fromLatin1(c.accepted));
    ASSERT_NO_FATAL_FAILURE(pressSend(edit));
    expectSent(edit);
    EXPECT_EQ(board1->readMemory(memory, held.size()).toHex(' '), typed.toHex(' '));
    closeGraphic();
}

INSTANTIATE_TEST_SUITE_P(
    Counts, TooLargeSetpoints,
    ::testing::Values(TooLarge{"OneDecimal", "SETPOINTDATA", 24, kTenths, "3276.8",
                               "Invalid Input: Board 1 Output 1 setpoint is 32768 (allowed -32768 - 32767)", "3276.7",
                               32767},
                      TooLarge{"WholeNumbers", "SETPOINTDATA", 24, kWhole, "40000",
                               "Invalid Input: Board 1 Output 1 setpoint is 40000 (allowed -32768 - 32767)", "-32768",
                               -32768},
                      TooLarge{"TwoDecimalsFirmware18", "SETPOINTDATA", 18, "1", "655.35",
                               "Invalid Input: Board 1 Output 1 setpoint is 65535 (allowed -32768 - 32767)", "-0.01",
                               -1},
                      TooLarge{"OverTheWord", "SETPOINTDATA", 33, kTenths, "7000",
                               "Invalid Input: Board 1 Output 1 setpoint is 70000 (allowed -32768 - 32767)", "-3276.8",
                               -32768},
                      TooLarge{"OneByteFirmware17", "SETPOINTDATA", 17, kTenths, "256",
                               "Invalid Input: Board 1 Output 1 setpoint is 256 (allowed 0 - 255)", "255", 255},
                      TooLarge{"AnalogOutputCount", "AOSETPOINT", 24, kTenths, "40000",
                               "Invalid Input: Board 1 Analog Output 1 setpoint is 40000 (allowed -32768 - 32767)",
                               "32767", 32767}),
    [](const ::testing::TestParamInfo<TooLarge>& i) { return std::string(i.param.name); });

// Board 1 holds -32768 (00 80) as analog-output setpoint 1 and -257 as
// setpoint 2: the boxes show -3276.8 and -0.0257 whole, and Edit then Send
// with nothing typed writes the board's own bytes back unchanged.
TEST_F(GraphicBoards, ASetpointBoxShowsTheWholeValueAndAnUntypedSendWritesItBack)
{
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kWhole);
    writeScreen({"0,AOSETPOINT,Heat,1,1,2000,2600,655,255,101,0,000.0",
                 "0,AOSETPOINT,Cool,1,2,2000,3200,655,255,102,0,.0000"});
    const QByteArray held1 = aoRecords({-32768, -257, 17, -50}, 40);
    board1->writeMemory(boardsim::kAnalogOutMemory, held1);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    Graphic& g = graphicShowing("-3276.8", "-0.0257");
    EXPECT_EQ(g.box(101)->text(), "-3276.8");
    QPushButton* edit = pressEdit(g);
    ASSERT_NO_FATAL_FAILURE(pressSend(edit));
    expectSent(edit);
    const QList<QByteArray> writes = framesWithCommand(*board1, 66);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].mid(4 + 2, 2).toHex(' '), "00 80");
    EXPECT_EQ(board1->readMemory(boardsim::kAnalogOutMemory, 40).toHex(' '), held1.toHex(' '));
    closeGraphic();
}

// Board 1 is at firmware 20 (a set of 80), board 2 at 17 (a set of 56), as
// their files say. The setpoint typed for board 1 is kept over a click on
// the other board file and sent: each board's set is read and written in
// its own length, with the typed value and otherwise what it holds.
TEST_F(GraphicBoards, ASetpointEditIsSentInItsOwnBoardsLengthWhicheverFileIsOpen)
{
    board2->setFirmware(17);
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 17, kWhole);
    writeScreen({"0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000",
                 "0,SETPOINTDATA,Cool,2,1,2000,3200,655,255,102,0,0000"});
    const QByteArray held1 = setpointSet(20, 3, 700);
    const QByteArray held2 = setpointSet(17, 5, 66);
    QByteArray typed1 = held1;
    put16(typed1, 2, 720);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    for (int open : {1, 0}) {
        SCOPED_TRACE(open == 0 ? "board1.KVL open at the Send" : "board2.KVL open at the Send");
        board1->writeMemory(boardsim::kSetpointMemory, held1);
        board2->writeMemory(boardsim::kSetpointMemory, held2);
        Graphic& g = graphicShowing("70.0", "66.0");
        QPushButton* edit = pressEdit(g);
        g.box(101)->setText("72.0");
        clickBoardFile(open);
        ASSERT_EQ(timedate().address, open + 1);
        EXPECT_EQ(edit->text(), "Send To Controller");
        clearLogs();
        Dialogs::clear();
        edit->click();
        ASSERT_TRUE(settle(60));
        EXPECT_EQ(edit->text(), "&Edit") << form1().combox().toStdString();
        const QList<QByteArray> writes1 = framesWithCommand(*board1, 26);
        const QList<QByteArray> writes2 = framesWithCommand(*board2, 26);
        ASSERT_EQ(writes1.size(), 1);
        ASSERT_EQ(writes2.size(), 1);
        EXPECT_EQ(static_cast<unsigned char>(writes1[0][3]), 86);
        EXPECT_EQ(static_cast<unsigned char>(writes2[0][3]), 62);
        EXPECT_EQ(board1->readMemory(boardsim::kSetpointMemory, 80).toHex(' '), typed1.toHex(' '));
        EXPECT_EQ(board2->readMemory(boardsim::kSetpointMemory, 56).toHex(' '), held2.toHex(' '));
        closeGraphic();
    }
}

// A screen of boards 1 and 2 whose board 2 never answered the read of the
// set its box shows (its box shows "NA"); a value is typed for board 2. With
// board 2 back by the Send, its set is read first and the typed value
// reaches it, scaled by board 2's own file (whole numbers; board 1's are in
// tenths). With board 2 silent at the Send, nothing goes to it and the
// screen says what was not sent, staying in "Send To Controller" with the
// value typed; once board 2 answers, the next press sends it. Never a word
// dropped: for a setpoint and for an analog-output setpoint box.
struct UnreadBoard {
    const char* name;
    const char* tag;
    int readCommand, writeCommand;
    int memory, size;
    int at; // where point 1's pair is in the set
};

class UnreadBoards : public GraphicBoards, public ::testing::WithParamInterface<UnreadBoard> {};

TEST_P(UnreadBoards, ATypedBoxOfABoardNotReadYetIsReadFirstOrTold)
{
    const UnreadBoard& c = GetParam();
    const bool ao = c.writeCommand == 66;
    writeTwoBoardScreen(QString::fromLatin1(c.tag));
    const QByteArray held1 = ao ? aoRecords({700, 300, 17, -50}, 40) : setpointSet(20, 3, 700);
    const QByteArray held2 = ao ? aoRecords({66, 640, 9, 120}, 90) : setpointSet(20, 5, 66);
    QByteArray typed2 = held2;
    put16(typed2, c.at, ao ? 730 : 72);
    const QString typed = ao ? "730" : "72";
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    for (bool backBySend : {true, false}) {
        SCOPED_TRACE(backBySend ? "board 2 back by the Send" : "board 2 silent at the Send");
        board1->writeMemory(c.memory, held1);
        board2->writeMemory(c.memory, held2);
        QPushButton* edit = typeForUnreadBoard2(c.readCommand, ao ? "700" : "70.0", typed);
        ASSERT_TRUE(edit && !HasFailure());
        Graphic& g = graphic();
        if (backBySend)
            board2->clearRules();
        ASSERT_NO_FATAL_FAILURE(pressSend(edit));
        if (!backBySend) {
            EXPECT_TRUE(framesWithCommand(*board2, c.writeCommand).isEmpty());
            EXPECT_EQ(board2->readMemory(c.memory, c.size).toHex(' '), held2.toHex(' '));
            EXPECT_EQ(edit->text(), "Send To Controller");
            EXPECT_EQ(g.box(102)->text(), typed);
            EXPECT_EQ(Dialogs::shownTexts(),
                      QStringList{QStringLiteral("Typed Values Were Not Sent:\nBoard 2: Its %1 Could Not Be Read "
                                                 "(Cool = %2)\nThey Stay In Their Boxes. Press Send To Controller "
                                                 "Again Once The Board Answers: Its Values Are Read First.")
                                      .arg(ao ? "Analog Output Setpoints" : "Setpoints", typed)});
            // Board 2 answers again: the next press reads it and sends.
            board2->clearRules();
            ASSERT_NO_FATAL_FAILURE(pressSend(edit));
        }
        expectSent(edit);
        // Board 2's set is read, then written once, with the typed value in
        // its own scaling and otherwise what it holds.
        const QList<QByteArray> reads = framesWithCommand(*board2, c.readCommand);
        const QList<QByteArray> writes = framesWithCommand(*board2, c.writeCommand);
        ASSERT_FALSE(reads.isEmpty());
        ASSERT_EQ(writes.size(), 1);
        QList<int> order;
        for (const QByteArray& f : board2->requests())
            if (f.size() >= 4 && (int(quint8(f[2])) == c.readCommand || int(quint8(f[2])) == c.writeCommand))
                order << quint8(f[2]);
        const qsizetype written = order.indexOf(c.writeCommand);
        ASSERT_GE(written, 1);
        EXPECT_EQ(order[written - 1], c.readCommand);
        EXPECT_EQ(board2->readMemory(c.memory, c.size).toHex(' '), typed2.toHex(' '));
        EXPECT_EQ(board1->readMemory(c.memory, c.size).toHex(' '), held1.toHex(' '));
        closeGraphic();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, UnreadBoards,
    ::testing::Values(UnreadBoard{"Setpoint", "SETPOINTDATA", 27, 26, boardsim::kSetpointMemory, 80, 2},
                      UnreadBoard{"AnalogOutputSetpoint", "AOSETPOINT", 65, 66, boardsim::kAnalogOutMemory, 40, 2}),
    [](const ::testing::TestParamInfo<UnreadBoard>& i) { return std::string(i.param.name); });

// The same typed box for board 2, not read yet, on the roads into the Send:
// Hangup and Connect anew before it, the other board file clicked before
// it, and Exit pressed while the Send reads (board 2 answering, or silent).
// The value reaches board 2 after its read, or is told; Exit waits for the
// Send and closes the screen after it.
TEST_F(GraphicBoards, ATypedBoxOfABoardNotReadYetGoesOnEveryRoadIntoTheSend)
{
    struct Case {
        const char* name;
        std::function<void()> before;
        bool silent;      // board 2 silent at the Send
        bool exitDuring;  // Exit pressed once the Send has started
    };
    const Case cases[] = {
        {"Hangup and Connect anew", [this] {
             form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
             ASSERT_EQ(form1().online, 0);
             connectAnew();
         }, false, false},
        {"board2.KVL clicked", [] { clickBoardFile(1); }, false, false},
        {"Exit during the Send", [] {}, false, true},
        {"Exit during the Send, board 2 silent", [] {}, true, true},
    };
    writeTwoBoardScreen("SETPOINTDATA");
    const QByteArray held1 = setpointSet(20, 3, 700);
    const QByteArray held2 = setpointSet(20, 5, 66);
    QByteArray typed2 = held2;
    put16(typed2, 2, 72);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board1->writeMemory(boardsim::kSetpointMemory, held1);
        board2->writeMemory(boardsim::kSetpointMemory, held2);
        QPushButton* edit = typeForUnreadBoard2(27, "70.0", "72");
        ASSERT_TRUE(edit && !HasFailure());
        Graphic& g = graphic();
        ASSERT_NO_FATAL_FAILURE(c.before());
        ASSERT_TRUE(settle(30));
        EXPECT_EQ(edit->text(), "Send To Controller");
        EXPECT_EQ(g.box(102)->text(), "72");
        if (!c.silent)
            board2->clearRules();
        clearLogs();
        Dialogs::clear();
        if (c.exitDuring)
            QTimer::singleShot(0, g.selector(33), [&g] { g.selector(33)->click(); });
        edit->click();
        ASSERT_TRUE(settle(60));
        if (c.silent) {
            EXPECT_TRUE(framesWithCommand(*board2, 26).isEmpty());
            EXPECT_EQ(board2->readMemory(boardsim::kSetpointMemory, 80).toHex(' '), held2.toHex(' '));
            ASSERT_EQ(Dialogs::shownTexts().size(), 1);
            EXPECT_TRUE(Dialogs::shownTexts()[0].contains("Board 2: Its Setpoints Could Not Be Read (Cool = 72)"))
                << Dialogs::shownTexts()[0].toStdString();
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            ASSERT_EQ(framesWithCommand(*board2, 26).size(), 1);
            EXPECT_EQ(board2->readMemory(boardsim::kSetpointMemory, 80).toHex(' '), typed2.toHex(' '));
            EXPECT_EQ(board2->requests().value(0).mid(0, 3).toHex(' '), "05 02 1b");
        }
        EXPECT_EQ(board1->readMemory(boardsim::kSetpointMemory, 80).toHex(' '), held1.toHex(' '));
        if (c.exitDuring)
            EXPECT_FALSE(g.isLoaded());
        else
            EXPECT_EQ(edit->text(), "&Edit") << form1().combox().toStdString();
        board2->clearRules();
        closeGraphic();
        Dialogs::clear();
    }
}

// Plaza's screen in "Send To Controller" mode with 73 typed for board 1, its
// element editor open; then another job opens, or the job is closed. Both
// windows close with their job, and nothing of Plaza's screen reaches a
// board of the job now open.
TEST_F(GraphicBoards, AScreenOfOneJobWritesNothingAfterAnotherJobOpens)
{
    struct Case {
        const char* name;
        std::function<void()> change;
    };
    const Case cases[] = {
        {"File > Open Job of Annex", [this] { openAnnex(); }},
        {"File > Close Job", [] { form1().mainWindow()->findChild<QAction*>("mnuclose")->trigger(); }},
    };
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Annex", "board1.KVL", 20, kTenths);
    writeScreen({"0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000"});
    const QByteArray held = setpointSet(20, 3, 700);
    connectWithoutJob();
    ASSERT_FALSE(HasFatalFailure());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board1->writeMemory(boardsim::kSetpointMemory, held);
        openPlazaJob();
        ASSERT_FALSE(HasFatalFailure());
        Graphic& g = graphicShowing("70.0", {});
        pressEdit(g);
        g.box(101)->setText("73");
        // The element editor is open over the screen too.
        g.mnubuttons_Click();
        Window* editor = WindowRegistry::instance().find("graphicedit");
        ASSERT_TRUE(editor && editor->isLoaded());
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(settle(60));
        // Open Job hangs up first: the user connects again.
        if (form1().online == 0) {
            ASSERT_NO_FATAL_FAILURE(connectAnew());
        }
        EXPECT_FALSE(g.isLoaded());
        EXPECT_FALSE(editor->isLoaded());

        // What a user could still do with a screen left open: let it read,
        // then Edit, 73 and Send.
        clearLogs();
        if (g.isLoaded()) {
            waitFor(30, [&g] { return g.session().setpointboards[1]; });
            QPushButton* edit = g.control<QPushButton>("edit");
            if (edit->text() == "&Edit")
                pressEdit(g);
            g.box(101)->setText("73");
            edit->click();
            ASSERT_TRUE(settle(60));
        }
        EXPECT_TRUE(framesWithCommand(*board1, 26).isEmpty());
        EXPECT_EQ(board1->readMemory(boardsim::kSetpointMemory, 80).toHex(' '), held.toHex(' '));
        closeGraphic();
        Dialogs::clear();
    }
}

// Board Status open over Plaza's board1.KVL, then File > Open Job of Annex:
// the window's board-file list shows Annex's files, and its Next opens the
// next of them.
TEST_F(GraphicBoards, BoardStatusStepsThroughTheFilesOfTheJobOpenNow)
{
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    writeBoardFile("Annex", "board1.KVL", 20, kTenths);
    writeBoardFile("Annex", "board3.KVL", 20, kTenths);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    ASSERT_NO_FATAL_FAILURE(openAnnex());
    ASSERT_NO_FATAL_FAILURE(connectAnew());
    ASSERT_TRUE(d.isLoaded());
    Dialogs::clear();
    d.donext_Click();
    ASSERT_TRUE(settle(60));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(form1().boardFilePath(), homeFile("Annex/board3.KVL"));
    EXPECT_EQ(timedate().address, 3);
}

// Each board's outputs and inputs on one screen, one board after the other:
// board 2's output 1 is off and its input 1 reads 350.0 on its 0-10 V
// sensor, whatever board 1 answered before it and whatever its file says;
// board 1's show its own answered set-up (output 1 reverse acting, input 1 a
// thermistor).
TEST_F(GraphicBoards, EachBoardsOutputsAndInputsAreDecodedWithItsOwnSetUp)
{
    twoSetUps();
    writeScreen({"0,DODATA,Out1,1,1,2000,2600,655,255,101,0,0000",
                 "0,DODATA,Out2,2,1,2000,3200,655,255,102,0,0000",
                 "0,AIDATA,In1,1,1,2000,3800,655,255,103,0,000.0",
                 "0,AIDATA,In2,2,1,2000,4400,655,255,104,0,000.0"});
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    const auto inputReads = [](boardsim::Board* b) { return framesWithCommand(*b, 30).size(); };
    EXPECT_TRUE(waitFor(60, [&] {
        return g.box(104) && g.box(102)->text() != "NA" && g.box(104)->text() != "NA" && inputReads(board1) >= 2 &&
               inputReads(board2) >= 2;
    }));
    EXPECT_EQ(g.box(101)->text(), "ON");
    EXPECT_EQ(g.box(102)->text(), "OFF");
    EXPECT_EQ(g.box(103)->text(), "ON");
    EXPECT_EQ(g.box(104)->text(), "350.0");
    closeGraphic();
}

// The same on Board Status, stepped from board 1 to board 2 with Next.
TEST_F(GraphicBoards, BoardStatusDecodesTheBoardItStepsToWithThatBoardsSetUp)
{
    twoSetUps();
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    const auto text = [&d](const char* name) { return d.live().shown[QString::fromLatin1(name)].text; };
    ASSERT_TRUE(waitFor(30, [&] { return text("oiText9") == "ON" && text("aitb1") == "ON" && !d.live().ticking(); }))
        << text("oiText9").toStdString() << " " << text("aitb1").toStdString();
    board2->clearLog();
    d.donext_Click();
    ASSERT_EQ(timedate().address, 2);
    // A slow step lets ticks run inside it, and the step blanks the boxes
    // as it ends: the values show on the tick after.
    EXPECT_TRUE(waitFor(30, [&] {
        return framesWithCommand(*board2, 30).size() >= 2 && !d.live().ticking() && !text("oiText9").isEmpty() &&
               !text("aitb1").isEmpty();
    }));
    EXPECT_EQ(text("oiText9"), "OFF");
    EXPECT_EQ(text("aitb1"), "350.0");
    d.control<QPushButton>("iodone")->click();
    EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

// Board Status on board 1, which does not answer its action block: tick
// after tick its outputs show as a failed read means, with no output acting
// in reverse (output 1 off), never as its file says (output 1 acting in
// reverse would show it on). Once the board answers, output 1 shows through
// the board's own mask: on. (A board that answers it late is waited for once
// the link has learnt its pace, and then shows its own answer.)
TEST_F(GraphicBoards, BoardStatusShowsOutputsWithNoMaskUntilItsBoardAnswersIt)
{
    board1->setFirmware(19);
    boardsim::setOutputBits(*board1, 0);
    board1->poke(boardsim::kBlockMemory + 75 * 8 + 56, 0x01);
    writeBoardFile("Plaza", "board1.KVL", 19, kTenths, {{1280, "1"}});
    writeBoardFile("Plaza", "board2.KVL", 19, kTenths);
    boardsim::ReplyRule silent;
    silent.cmd = 87;
    silent.never = true;
    board1->addRule(silent);
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    const auto text = [&d] { return d.live().shown[QStringLiteral("oiText9")].text; };
    QSet<QString> seen;
    EXPECT_TRUE(waitFor(200, [&] {
        seen.insert(text());
        return framesWithCommand(*board1, 87).size() >= 3 && framesWithCommand(*board1, 42).size() >= 3;
    }));
    EXPECT_EQ(seen, QSet<QString>({QString(), "OFF"}));
    EXPECT_EQ(text(), "OFF");
    board1->clearRules();
    EXPECT_TRUE(waitFor(100, [&] { return text() == "ON"; })) << text().toStdString();
    d.control<QPushButton>("iodone")->click();
    EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

// Boards of firmware 100 tell which outputs a switch on the board holds on or
// off: board 1's output 1 is switched on there, board 2's is left to the
// board. Board Status reads board 1 first; then a screen of both boards
// shows each board's output 1 as that board tells it.
TEST_F(GraphicBoards, EachBoardsSwitchedOutputsAreItsOwn)
{
    for (boardsim::Board* b : {board1, board2}) {
        b->setFirmware(100);
        boardsim::setOutputBits(*b, 0);
    }
    QByteArray switched(16, '\0');
    switched[0] = 0x01; // output 1 switched on
    board1->writeMemory(boardsim::kExtSourceMemory, switched);
    board2->writeMemory(boardsim::kExtSourceMemory, QByteArray(16, '\0'));
    writeBoardFile("Plaza", "board1.KVL", 100, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 100, kTenths);
    writeScreen({"0,DODATA,Out1,1,1,2000,2600,655,255,101,0,0000",
                 "0,DODATA,Out2,2,1,2000,3200,655,255,102,0,0000"});
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(30, [&d] { return d.live().shown["oiText9"].text == "ON" && !d.live().ticking(); }));
    d.control<QPushButton>("iodone")->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));

    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    EXPECT_TRUE(waitFor(60, [&] {
        return g.box(102) && g.box(101)->text() != "NA" && g.box(102)->text() != "NA" &&
               framesWithCommand(*board2, 42).size() >= 2;
    }));
    EXPECT_EQ(g.box(101)->text(), "ON");
    EXPECT_EQ(g.box(102)->text(), "OFF");
    closeGraphic();
}

// Two VAV boxes on a screen: each box's point 8 (its heating control
// setpoint) is its own heating setpoint plus its own control offset, on a
// screen with and without the boxes' outputs.
TEST_F(GraphicBoards, EachBoxsPoint8IsWorkedOutFromItsOwnReplies)
{
    site.add(3, boardsim::BoardKind::Vav);
    site.add(4, boardsim::BoardKind::Vav);
    site.zoneBox(3)->reads[123] = {0x02, 0xBC, 0, 0}; // 70.0
    site.zoneBox(3)->reads[135] = {0x00, 0x0A, 0, 0}; // +1.0
    site.zoneBox(4)->reads[123] = {0x02, 0x8A, 0, 0}; // 65.0
    site.zoneBox(4)->reads[135] = {0x00, 0x14, 0, 0}; // +2.0
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    for (const char* name : {"board3.KVL", "board4.KVL"})
        writeBoardFile("Plaza", name, 2106, kTenths, {{1602, "2"}});
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    for (const bool outputs : {false, true}) {
        SCOPED_TRACE(outputs ? "with the boxes' outputs" : "point 8 alone");
        QStringList elements = {"0,VAVDATA,Heat3,3,8,2000,2600,655,255,101,0,0000",
                                "0,VAVDATA,Heat4,4,8,2000,3200,655,255,102,0,0000"};
        if (outputs)
            elements << "0,VAVAODODIDATA,Fan3,3,3,2000,3800,655,255,103,0,0000"
                     << "0,VAVAODODIDATA,Fan4,4,3,2000,4400,655,255,104,0,0000";
        writeScreen(elements);
        form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
        Graphic& g = graphic();
        EXPECT_TRUE(waitFor(30, [&] { return g.box(102) && g.box(101)->text() == "71.0" && g.box(102)->text() == "67.0"; }))
            << (g.box(102) ? (g.box(101)->text() + " " + g.box(102)->text()).toStdString() : "no box");
        closeGraphic();
    }
}

// Two main boards, a VAV box and a heat-pump box on one screen; the
// heat-pump box never answers the VAV read 123. The heating setpoint (123)
// goes with a box's VAVDATA reads only to a VAV box whose point 8 the screen
// shows; never to the heat-pump box, whatever its elements, and never to a
// box whose point 8 is not on the screen. The main boards' inputs show.
TEST_F(GraphicBoards, TheHeatingSetpointIsReadOnlyForAVavBoxsPoint8)
{
    site.add(3, boardsim::BoardKind::Vav);
    boardsim::Board* pump = site.add(4, boardsim::BoardKind::HeatPump);
    boardsim::ReplyRule silent;
    silent.cmd = 123;
    silent.never = true;
    pump->addRule(silent);
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board3.KVL", 2106, kTenths, {{1602, "2"}});
    writeBoardFile("Plaza", "board4.KVL", 2201, kTenths, {{1602, "3"}});
    openPlaza();
    ASSERT_FALSE(HasFatalFailure());
    boardsim::Board* vav = site.board(3);
    for (const int vavPoint : {1, 8}) {
        SCOPED_TRACE(vavPoint == 8 ? "the VAV box's point 8 shown" : "the VAV box's point 1 alone");
        writeScreen({"0,AIDATA,In1,1,1,2000,2600,655,255,101,0,000.0",
                     "0,AIDATA,In2,2,1,2000,3200,655,255,102,0,000.0",
                     QStringLiteral("0,VAVDATA,Vav3,3,%1,2000,3800,655,255,103,0,0000").arg(vavPoint),
                     "0,VAVDATA,Heat4,4,8,2000,4400,655,255,104,0,0000",
                     "0,QORLOGICVAR,Space4,4,103,2000,5000,655,255,105,0,0000"});
        for (boardsim::Board* b : {board1, board2, vav, pump})
            b->clearLog();
        form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
        Graphic& g = graphic();
        EXPECT_TRUE(waitFor(60, [&] {
            return g.box(102) && g.box(101)->text() != "NA" && g.box(102)->text() != "NA" &&
                   framesWithCommand(*vav, 108).size() >= 2 && framesWithCommand(*pump, 108).size() >= 2 &&
                   !dostat().live().ticking();
        })) << (g.box(102) ? (g.box(101)->text() + " " + g.box(102)->text()).toStdString() : "no box");
        EXPECT_EQ(framesWithCommand(*pump, 123).size(), 0);
        EXPECT_EQ(framesWithCommand(*vav, 123).isEmpty(), vavPoint != 8);
        closeGraphic();
    }
}

// A screen of two boards at firmware 19, on serial and on TCP: board 1
// answers its action block (87) and its sensor types (71) late, or stops
// answering them once it has, or never does. The screen steps between the
// boards every tick, so board 1 is asked for its set-up at each round. Its
// output 1 and input 1 show "NA", then what a failed read means (no output
// in reverse, input 1 a thermistor) until it has answered, then only what
// its own answers decode, never going back, round after round, and never
// what its file decodes: with a new job's board files (no set-up records)
// and with files that say otherwise.
struct LateSetUpCase {
    const char* name;
    enum Replies { Late, StopAfterAnswering, Never } replies;
    int mask; // board 1's reverse-action mask
    int type; // board 1's input-1 sensor type
    std::map<int, QString> file;
    const char* output; // board 1's output 1 as its answers decode it
    const char* input;  // its input 1
    const char* failedOutput = "OFF"; // the same while its reads fail
    const char* failedInput = "ON";
};

class LateSetUp : public GraphicBoards, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        GraphicBoards::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 200 ms on either carrier.
        wait = CarrierSwitch::replyWait(GetParam());
        setTimeScale(0.2 / wait);
    }
    // Board 1's replies to 87 and 71 by the rule given.
    void answerSetUpLate(const boardsim::ReplyRule& rule)
    {
        for (int cmd : {87, 71}) {
            boardsim::ReplyRule r = rule;
            r.cmd = cmd;
            board1->addRule(r);
        }
    }
    // Rounds of the screen until board 1 has been asked for its action
    // block `more` times more.
    bool rounds(int more)
    {
        const auto asked = [this] { return framesWithCommand(*board1, 87).size(); };
        const qsizetype until = asked() + more;
        return waitFor(400 * wait, [&] { return asked() >= until; });
    }

    double wait = 0;
};

TEST_P(LateSetUp, ABoxShowsAFailedReadsMeaningThenOnlyWhatItsBoardAnswered)
{
    const LateSetUpCase cases[] = {
        {"late, a new job's board files", LateSetUpCase::Late, 0x01, 1, {}, "ON", "350.0"},
        {"answered once, then never, files that disagree", LateSetUpCase::StopAfterAnswering, 0x00, 0,
         {{1111, "1"}, {1280, "1"}}, "OFF", "ON"},
        {"never answered, files that agree with the board", LateSetUpCase::Never, 0x01, 1, {{1111, "1"}, {1280, "1"}},
         "OFF", "ON"},
    };
    writeScreen({"0,DODATA,Out1,1,1,2000,2600,655,255,101,0,0000",
                 "0,DODATA,Out2,2,1,2000,3200,655,255,102,0,0000",
                 "0,AIDATA,In1,1,1,2000,3800,655,255,103,0,000.0",
                 "0,AIDATA,In2,2,1,2000,4400,655,255,104,0,000.0"});
    for (boardsim::Board* b : {board1, board2}) {
        b->setFirmware(19);
        boardsim::setOutputBits(*b, 0);
        boardsim::setInputCount(*b, 1, 3500);
        b->writeMemory(boardsim::kSensorTypeMemory, QByteArray(16, '\0'));
    }
    writeBoardFile("Plaza", "board2.KVL", 19, kTenths);
    bool connected = false;
    for (const LateSetUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        writeBoardFile("Plaza", "board1.KVL", 19, kTenths, c.file);
        board1->poke(boardsim::kBlockMemory + 75 * 8 + 56, static_cast<std::uint8_t>(c.mask));
        board1->poke(boardsim::kSensorTypeMemory, static_cast<std::uint8_t>(c.type));
        board1->clearRules();
        if (!connected) {
            ASSERT_NO_FATAL_FAILURE(openPlazaOver(GetParam()));
            connected = true;
        } else {
            // What board 1 answered before belongs to the connection before.
            form6().newConnection();
        }
        boardsim::ReplyRule rule;
        if (c.replies == LateSetUpCase::Late)
            rule.jitter = {1.25 * wait, 1.25 * wait, 0}; // every third reply in time
        else
            rule.never = true;
        if (c.replies != LateSetUpCase::StopAfterAnswering)
            answerSetUpLate(rule);

        form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
        Graphic& g = graphic();
        ASSERT_TRUE(waitFor(40 * wait, [&g] { return g.box(104) != nullptr; }));
        QStringList shown[2];
        for (int i : {0, 1}) {
            QLineEdit* box = g.box(101 + 2 * i);
            shown[i] << box->text();
            QObject::connect(box, &QLineEdit::textChanged, box, [&shown, i](const QString& t) {
                if (shown[i].last() != t)
                    shown[i] << t;
            });
        }
        if (c.replies == LateSetUpCase::StopAfterAnswering) {
            ASSERT_TRUE(waitFor(400 * wait, [&] { return g.box(101)->text() != "NA" && g.box(103)->text() != "NA"; }));
            answerSetUpLate(rule);
        }
        EXPECT_TRUE(rounds(6));
        if (c.replies == LateSetUpCase::Late) {
            EXPECT_TRUE(waitFor(400 * wait, [&] { return g.box(101)->text() == c.output && g.box(103)->text() == c.input; }));
        }
        EXPECT_EQ(g.box(101)->text(), c.output);
        EXPECT_EQ(g.box(103)->text(), c.input);
        // "NA", what a failed read means, the board's answer: in that order,
        // each at most once.
        const auto inOrder = [](QStringList seq, const QString& failed, const QString& answered) {
            if (!seq.isEmpty() && seq.first() == "NA")
                seq.removeFirst();
            if (!seq.isEmpty() && seq.first() == failed)
                seq.removeFirst();
            return seq.isEmpty() || seq == QStringList{answered};
        };
        EXPECT_TRUE(inOrder(shown[0], c.failedOutput, c.output)) << shown[0].join('|').toStdString();
        EXPECT_TRUE(inOrder(shown[1], c.failedInput, c.input)) << shown[1].join('|').toStdString();
        EXPECT_EQ(g.box(102)->text(), "OFF");
        EXPECT_EQ(g.box(104)->text(), "ON");
        closeGraphic();
    }
}

INSTANTIATE_TEST_SUITE_P(Carriers, LateSetUp, ::testing::Values(LinkKind::Serial, LinkKind::Tcp),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial") : std::string("Tcp");
                         });

// A set-up read the board refuses or never answers, on each window and
// screen that decodes with it: Board Status, Slow Mode, a graphic screen and
// Manual ON/OFF. Each read's failure has its meaning and the values show
// with it: a failed Celsius flag (57 at 2:209, which boards below firmware
// 29 need not hold) reads Fahrenheit, failed sensor types (71) read 0 (a
// thermistor), a failed action block (87) keeps no mask (no output in
// reverse), and failed switched states (75) switch nothing. Once the board
// answers, its answer replaces that meaning, once: the box never goes back,
// also when the read fails again afterwards.
//
// Board 1 holds outputs 1 and 3 on (0x05) and reads 150.0 on input 1 (350.0
// for the sensor-type rows, where input 1 is its 0-10 V sensor).
enum class Shows { Status, Slow, Screen, Manual };

struct FailedRead {
    int cmd;
    int firmware;
    const char* box;      // "aitb1" (input 1) or "oiText9" (output 1)
    const char* failed;   // what the box shows while the read fails
    const char* answered; // and once the board has answered it
};

class FailedSetUpRead : public GraphicBoards, public ::testing::WithParamInterface<Shows> {
protected:
    void SetUp() override
    {
        GraphicBoards::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 200 ms.
        wait = CarrierSwitch::replyWait(LinkKind::Tcp);
        setTimeScale(0.2 / wait);
    }

    // Board 1 at the firmware, with its file, its set-up as the row asks.
    void board1Holds(const FailedRead& r)
    {
        board1->setFirmware(r.firmware);
        board1->clearRules();
        boardsim::setOutputBits(*board1, 0x05);
        const bool types = r.cmd == 71;
        boardsim::setInputCount(*board1, 1, types ? 3500 : 1500);
        QByteArray typeBytes(16, '\0');
        typeBytes[0] = char(types ? 1 : 0);
        board1->writeMemory(boardsim::kSensorTypeMemory, typeBytes);
        board1->poke(boardsim::kCelsiusMemory, r.cmd == 57 ? 1 : 0);
        board1->poke(boardsim::kBlockMemory + 75 * 8 + 56, r.cmd == 87 ? 0x01 : 0x00);
        QByteArray switched(16, '\0');
        switched[0] = 0x03; // output 1 held off by its switch
        board1->writeMemory(boardsim::kExtSourceMemory, switched);
        writeBoardFile("Plaza", "board1.KVL", r.firmware, kTenths);
    }

    // The read fails on every frame, refused or unanswered.
    void fail(const FailedRead& r, bool silent)
    {
        boardsim::ReplyRule rule;
        rule.cmd = r.cmd;
        if (r.cmd == 57)
            rule.data = QByteArray("\x02\xD1\x01", 3);
        rule.never = silent;
        rule.refuse = !silent;
        board1->addRule(rule);
    }

    // Reads of the command board 1 received.
    qsizetype asked(int cmd) const { return framesWithCommand(*board1, cmd).size(); }

    double wait = 0;
};

TEST_P(FailedSetUpRead, ValuesShowWithTheFailuresMeaningUntilTheBoardAnswers)
{
    const Shows shows = GetParam();
    std::vector<FailedRead> reads;
    if (shows != Shows::Manual) {
        reads = {
            {57, 19, "aitb1", "150.0", "ON"},
            {57, 28, "aitb1", "150.0", "ON"},
            {71, 19, "aitb1", "ON", "350.0"},
            {87, 19, "oiText9", "ON", "OFF"},
            {75, 100, "oiText9", "ON", "OFF"},
        };
    } else {
        reads = {
            {87, 18, "oiText9", "ON", "OFF"},
            {87, 19, "oiText9", "ON", "OFF"},
        };
    }
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    bool connected = false;
    for (const FailedRead& r : reads)
        for (const bool silent : {false, true}) {
            SCOPED_TRACE(QStringLiteral("read %1 %2, firmware %3")
                             .arg(r.cmd)
                             .arg(silent ? "never answered" : "refused")
                             .arg(r.firmware)
                             .toStdString());
            board1Holds(r);
            const bool input = QString::fromLatin1(r.box).startsWith("aitb");
            writeScreen({input ? "0,AIDATA,In1,1,1,2000,2600,655,255,101,0,000.0"
                               : "0,DODATA,Out1,1,1,2000,2600,655,255,101,0,0000"});
            if (!connected) {
                ASSERT_NO_FATAL_FAILURE(openPlaza());
                connected = true;
            } else {
                // What board 1 answered before belongs to the connection before.
                form6().newConnection();
                clickBoardFile(0);
            }
            ASSERT_EQ(form1().versionValue(), r.firmware);
            fail(r, silent);
            board1->clearLog();

            // What the window or screen shows in the box, each change of it.
            std::function<QString()> text;
            Dostat& d = dostat();
            QTimer manualWork;
            QStringList seen;
            const auto look = [&] {
                const QString t = text ? text() : QString();
                if (seen.isEmpty() || seen.last() != t)
                    seen << t;
                return t;
            };
            // Manual ON/OFF is read by the main window's refresh, which the
            // work done inside the modal window runs itself.
            std::function<void()> refresh;
            const auto step = [&] {
                if (refresh)
                    refresh();
                return look();
            };
            const int valueCmd = input ? 30 : 42;
            // Rounds of the window until both the set-up read and the value
            // read were made `more` times more.
            const auto rounds = [&](int more) {
                const qsizetype setUp = asked(r.cmd) + more, values = asked(valueCmd) + more;
                return waitFor(400 * wait, [&] {
                    step();
                    return asked(r.cmd) >= setUp && asked(valueCmd) >= values;
                });
            };
            const auto valueRounds = [&](int more) {
                const qsizetype values = asked(valueCmd) + more;
                return waitFor(400 * wait, [&] {
                    step();
                    return asked(valueCmd) >= values;
                });
            };
            // Fails, then the board answers, then fails again.
            const auto run = [&] {
                EXPECT_TRUE(rounds(2));
                EXPECT_EQ(look(), r.failed);
                board1->clearRules();
                EXPECT_TRUE(waitFor(400 * wait, [&] { return step() == r.answered; })) << look().toStdString();
                fail(r, silent);
                EXPECT_TRUE(valueRounds(3));
                EXPECT_EQ(look(), r.answered);
                // After the text the box had before its first value: the
                // failure's meaning, then the answer's, once each.
                QStringList shown = seen;
                while (!shown.isEmpty() && shown.first() != r.failed && shown.first() != r.answered)
                    shown.removeFirst();
                EXPECT_EQ(shown, QStringList({r.failed, r.answered})) << seen.join('|').toStdString();
            };

            switch (shows) {
            case Shows::Status:
            case Shows::Slow: {
                form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
                ASSERT_TRUE(d.isVisible());
                d.control<QCheckBox>("slowmode")->setChecked(shows == Shows::Slow);
                text = [&d, &r] { return d.live().shown[QString::fromLatin1(r.box)].text; };
                look();
                run();
                d.control<QPushButton>("iodone")->click();
                EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
                break;
            }
            case Shows::Screen: {
                form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
                Graphic& g = graphic();
                ASSERT_TRUE(waitFor(40 * wait, [&g] { return g.box(101) != nullptr; }));
                text = [&g] { return g.box(101)->text(); };
                look();
                run();
                closeGraphic();
                break;
            }
            case Shows::Manual: {
                Manual& m = manual();
                bool ran = false;
                manualWork.setInterval(0);
                QObject::connect(&manualWork, &QTimer::timeout, [&] {
                    if (!m.isModalRunning() || !command::mayRunNow())
                        return;
                    manualWork.stop();
                    text = [&m] { return m.manText(1)->text(); };
                    refresh = [] { form1().autoupdate(); };
                    look();
                    run();
                    ran = true;
                    m.unload();
                });
                manualWork.start();
                QTest::keyClick(form1().mainWindow(), 'M', Qt::AltModifier);
                EXPECT_TRUE(ran);
                break;
            }
            }
            Dialogs::clear();
        }
}

INSTANTIATE_TEST_SUITE_P(Windows, FailedSetUpRead,
                         ::testing::Values(Shows::Status, Shows::Slow, Shows::Screen, Shows::Manual),
                         [](const ::testing::TestParamInfo<Shows>& i) {
                             switch (i.param) {
                             case Shows::Status:
                                 return std::string("BoardStatus");
                             case Shows::Slow:
                                 return std::string("SlowMode");
                             case Shows::Screen:
                                 return std::string("GraphicScreen");
                             case Shows::Manual:
                                 break;
                             }
                             return std::string("Manual");
                         });

// Boards that take one frame at a time and 0.9 to 1.4 reply waits over each
// (the rows of slowBoards()), one reply lost and every read of one variable
// refused, on each carrier, and a screen of logic
// variables of two main boards and of a heat-pump box: the reply to a
// variable's read (57, 141) names the board and the command but not the
// variable (57) or in a byte nothing checks (141), so only its time tells it
// from the next read's. Each box shows, at every moment, only what it showed
// before or its own variable's value, and, after rounds of the screen, its
// own value.
// Two boards whose reply wait lasts 200 ms on every carrier (the first of
// the parameters): what a board owes is held for at least half a reply wait
// more than it takes, 100 ms, ample on a busy machine.
template <class Param>
class BoardsAtAFifthOfASecond : public GraphicBoards, public ::testing::WithParamInterface<Param> {
protected:
    void SetUp() override
    {
        GraphicBoards::SetUp();
        if (HasFatalFailure())
            return;
        wait = CarrierSwitch::replyWait(std::get<0>(this->GetParam()));
        setTimeScale(0.2 / wait);
    }
    double wait = 0;
};

class SlowLogicBoards : public BoardsAtAFifthOfASecond<std::tuple<LinkKind, SlowBoard>> {};

TEST_P(SlowLogicBoards, EachBoxShowsOnlyItsOwnVariable)
{
    constexpr int kPump = 4;
    boardsim::Board* pump = site.add(kPump, boardsim::BoardKind::HeatPump);
    struct Variable {
        const char* tag;
        int board;
        int n; // the board's memory address, or the box's variable number
        QByteArray bytes;
        const char* format;
        const char* shown;
    };
    // No two bytes alike, the same addresses on both main boards.
    const Variable variables[] = {
        {"LOGICVAR", 1, 200, bytesOf({11}), "0000", "11"},
        {"LOGICVAR", 1, 201, bytesOf({47}), "0000", "47"},
        {"QORLOGICVAR", kPump, 103, bytesOf({0x02, 0xC6}), "0000", "71.0"},
        {"LOGICVAR", 1, 202, bytesOf({83}), "0000", "83"},
        {"QORLOGICVAR", kPump, 105, bytesOf({0x01, 0x2F}), "0000", "30.3"},
        {"QORLOGICVAR", kPump, 72, bytesOf({9}), "0000", "9"},
        {"LOGICVAR", 1, 24, bytesOf({0x35, 0x12}), "000.0", "466.1"},
        {"QORLOGICVAR", kPump, 111, bytesOf({0x9C, 0x41}), "0000", "40001"},
        {"LOGICVAR", 1, 203, bytesOf({119}), "0000", "119"},
        {"LOGICVAR", 2, 200, bytesOf({155}), "0000", "155"},
        {"LOGICVAR", 2, 201, bytesOf({191}), "0000", "NA"}, // refused
        {"LOGICVAR", 2, 24, bytesOf({0xE7, 0x03}), "000.0", "99.9"},
    };
    QStringList elements;
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        elements << QStringLiteral("0,%1,Var%2,%3,%4,2000,%5,655,255,%6,0,%7")
                        .arg(QString::fromLatin1(v.tag))
                        .arg(i)
                        .arg(v.board)
                        .arg(v.n)
                        .arg(2000 + 400 * i)
                        .arg(101 + i)
                        .arg(QString::fromLatin1(v.format));
        if (v.board == kPump) {
            for (int k = 0; k < v.bytes.size(); ++k)
                site.zoneBox(kPump)->vars[static_cast<std::size_t>(v.n + k)] = static_cast<std::uint8_t>(v.bytes[k]);
        } else {
            site.board(v.board)->writeMemory(v.n, v.bytes);
        }
    }
    writeScreen(elements);
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    // The box's elements are read while the screen is at its board file.
    writeBoardFile("Plaza", "board4.KVL", 2201, kTenths, {{1602, "3"}});
    const auto [kind, row] = GetParam();
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(kind));
    for (boardsim::Board* b : {board1, board2, pump})
        makeSlow(*b, row, wait);
    // The first reply to a read of board 1's 202 is lost; every read of
    // board 2's 201 is refused, so its box keeps its text.
    boardsim::ReplyRule lost;
    lost.cmd = 57;
    lost.data = bytesOf({0, 202, 4});
    lost.lose = 1;
    board1->addRule(lost);
    boardsim::ReplyRule refused;
    refused.cmd = 57;
    refused.data = bytesOf({0, 201, 4});
    refused.refuse = true;
    board2->addRule(refused);
    clearLogs();

    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    const int last = 101 + static_cast<int>(std::size(variables)) - 1;
    ASSERT_TRUE(waitFor(40 * wait, [&g, last] { return g.box(last) != nullptr; }));
    std::vector<QSet<QString>> shown(std::size(variables));
    for (int i = 0; i < std::ssize(variables); ++i) {
        QLineEdit* box = g.box(101 + i);
        shown[static_cast<std::size_t>(i)].insert(box->text());
        QObject::connect(box, &QLineEdit::textChanged, box,
                         [&shown, i](const QString& t) { shown[static_cast<std::size_t>(i)].insert(t); });
    }
    const QSet<QString> before = shown.front();
    // Three rounds of the screen: the last variable of each kind has been
    // asked for three times at least.
    const auto asked = [&](int cmd, int board, const QByteArray& data) {
        int n = 0;
        for (const QByteArray& f : framesWithCommand(*site.board(board), cmd))
            n += f.mid(4, data.size()) == data ? 1 : 0;
        return n;
    };
    const auto rounds = [&] { return asked(57, 2, bytesOf({0, 24})) >= 3 && asked(141, kPump, bytesOf({111})) >= 3; };
    EXPECT_TRUE(waitFor(600 * wait, rounds));
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        SCOPED_TRACE(QStringLiteral("board %1, variable %2").arg(v.board).arg(v.n).toStdString());
        EXPECT_EQ(g.box(101 + i)->text().toStdString(), v.shown);
        const QSet<QString> others = QSet<QString>(shown[static_cast<std::size_t>(i)]) - before - QSet<QString>{v.shown};
        EXPECT_TRUE(others.isEmpty()) << "also shown: " << QStringList(others.values()).join(" | ").toStdString();
    }
    closeGraphic();
}

INSTANTIATE_TEST_SUITE_P(Carriers, SlowLogicBoards,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::ValuesIn(onceBoards())),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, SlowBoard>>& i) {
                             return carrierName(std::get<0>(i.param)) + std::get<1>(i.param).name;
                         });

// A graphic screen of a heat-pump box's variables, the box's replies to
// variable reads (141) carrying in their first data byte the variable read,
// 0, or the high byte of the value the variable belongs to, on each carrier:
// every box shows the box's own value, and each variable is asked once a
// round of the screen, never again and again for a byte no read gives
// meaning.
class PumpScreenFirstByte
    : public BoardsAtAFifthOfASecond<std::tuple<LinkKind, boardsim::ZoneFlash::FirstByte>> {};

TEST_P(PumpScreenFirstByte, EachBoxShowsItsVariableAskedOnceARound)
{
    constexpr int kPump = 4;
    boardsim::Board* pump = site.add(kPump, boardsim::BoardKind::HeatPump);
    boardsim::ZoneFlash& box = *site.zoneBox(kPump);
    box.firstByte = std::get<1>(GetParam());
    struct Variable {
        int n;
        QByteArray bytes;
        const char* shown;
    };
    const Variable variables[] = {
        {103, bytesOf({0x02, 0xC6}), "71.0"}, {72, bytesOf({9}), "9"},          {80, bytesOf({0x02, 0xBC}), "70.0"},
        {111, bytesOf({0x9C, 0x41}), "40001"}, {98, bytesOf({0}), "0"},        {105, bytesOf({0x01, 0x2F}), "30.3"},
    };
    QStringList elements;
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        elements << QStringLiteral("0,QORLOGICVAR,Var%1,%2,%3,2000,%4,655,255,%5,0,0000")
                        .arg(i)
                        .arg(kPump)
                        .arg(v.n)
                        .arg(2000 + 400 * i)
                        .arg(101 + i);
        for (int k = 0; k < v.bytes.size(); ++k)
            box.vars[static_cast<std::size_t>(v.n + k)] = static_cast<std::uint8_t>(v.bytes[k]);
    }
    writeScreen(elements);
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board4.KVL", 2201, kTenths, {{1602, "3"}});
    pump->setReplyDelay(0.2 * wait);
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(std::get<0>(GetParam())));
    clearLogs();
    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    const int last = 101 + static_cast<int>(std::size(variables)) - 1;
    ASSERT_TRUE(waitFor(40 * wait, [&g, last] { return g.box(last) != nullptr; }));
    const auto reads = [&](int n) {
        int count = 0;
        for (const QByteArray& f : framesWithCommand(*pump, 141))
            count += f.mid(4, 1) == bytesOf({n}) ? 1 : 0;
        return count;
    };
    // Three rounds: the last variable read three times.
    EXPECT_TRUE(waitFor(200 * wait, [&] { return reads(105) >= 3; }));
    for (int i = 0; i < std::ssize(variables); ++i) {
        SCOPED_TRACE(variables[i].n);
        EXPECT_EQ(g.box(101 + i)->text().toStdString(), variables[i].shown);
    }
    closeGraphic();
    // A variable of one byte is one read a round, one of two bytes two.
    for (const Variable& v : variables) {
        EXPECT_LE(reads(v.n), reads(105) + 1) << "variable " << v.n;
        if (v.bytes.size() == 2)
            EXPECT_LE(reads(v.n + 1), reads(105) + 1) << "variable " << v.n + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, PumpScreenFirstByte,
    ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                       ::testing::Values(boardsim::ZoneFlash::FirstByte::Variable, boardsim::ZoneFlash::FirstByte::Zero,
                                         boardsim::ZoneFlash::FirstByte::HighByte)),
    [](const ::testing::TestParamInfo<std::tuple<LinkKind, boardsim::ZoneFlash::FirstByte>>& i) {
        using F = boardsim::ZoneFlash::FirstByte;
        const F f = std::get<1>(i.param);
        return carrierName(std::get<0>(i.param)) +
               (f == F::Variable ? "EchoesTheVariable" : f == F::Zero ? "Zero" : "HighByte");
    });

// A clean line: three main boards and a heat-pump box that answer at once,
// every variable of a main board the same value (their memory reads' replies
// alike byte for byte, as the version read twice over is), on a graphic
// screen opened right after Connect. No reply is held for a copy no board
// sent: every variable is read once a round from the first round on, and
// from a reply to the next request no gap reaches half a reply wait, beyond
// the screen's own tick between rounds.
class CleanLineBoards : public GraphicBoards, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        GraphicBoards::SetUp();
        if (HasFatalFailure())
            return;
        wait = CarrierSwitch::replyWait(GetParam());
        // A reply wait lasts a second on every carrier: half of one is far
        // more than a busy machine takes from a reply to the next request.
        setTimeScale(1.0 / wait);
    }
    double wait = 0;
};

TEST_P(CleanLineBoards, EveryBoardIsReadFromTheFirstRoundWithNoWaitForACopy)
{
    constexpr int kPump = 4;
    boardsim::Board* board3 = site.add(3, boardsim::BoardKind::Main, 20);
    boardsim::Board* pump = site.add(kPump, boardsim::BoardKind::HeatPump);
    struct Variable {
        const char* tag;
        int board;
        int n;
    };
    const Variable variables[] = {{"LOGICVAR", 1, 200},     {"LOGICVAR", 1, 201},     {"LOGICVAR", 2, 200},
                                  {"QORLOGICVAR", kPump, 72}, {"LOGICVAR", 2, 201},     {"QORLOGICVAR", kPump, 80},
                                  {"LOGICVAR", 3, 200},     {"LOGICVAR", 3, 201}};
    QStringList elements;
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        elements << QStringLiteral("0,%1,Var%2,%3,%4,2000,%5,655,255,%6,0,0000")
                        .arg(QString::fromLatin1(v.tag))
                        .arg(i)
                        .arg(v.board)
                        .arg(v.n)
                        .arg(2000 + 400 * i)
                        .arg(101 + i);
        if (v.board == kPump) {
            site.zoneBox(kPump)->vars[static_cast<std::size_t>(v.n)] = 0;
            site.zoneBox(kPump)->vars[static_cast<std::size_t>(v.n + 1)] = 7;
        } else {
            site.board(v.board)->writeMemory(v.n, bytesOf({7}));
        }
    }
    writeScreen(elements);
    for (const char* file : {"board1.KVL", "board2.KVL", "board3.KVL"})
        writeBoardFile("Plaza", file, 20, kTenths);
    writeBoardFile("Plaza", "board4.KVL", 2201, kTenths, {{1602, "3"}});
    // A connection's first exchange with a board takes a little longer
    // (a fifth of a reply wait); every later one is answered at once.
    for (boardsim::Board* b : {board1, board2, board3, pump})
        b->inject({boardsim::Fault::Delay, -1, 0.2 * wait});
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(GetParam()));
    const double from = programSeconds();
    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    // Reads of each variable, and the board's frames both ways, in order.
    const auto reads = [&](const Variable& v) {
        const bool box = v.board == kPump;
        int n = 0;
        for (const QByteArray& f : framesWithCommand(*site.board(v.board), box ? 141 : 57))
            n += (box ? f.mid(4, 1) == bytesOf({v.n}) : f.mid(4, 2) == bytesOf({0, v.n})) ? 1 : 0;
        return n;
    };
    const auto rounds = [&] {
        int least = 1 << 20;
        for (const Variable& v : variables)
            least = std::min(least, reads(v));
        return least;
    };
    EXPECT_TRUE(waitFor(60 * wait, [&] { return rounds() >= 3; }));
    for (int i = 0; i < std::ssize(variables); ++i) {
        if (variables[i].board != kPump)
            EXPECT_EQ(g.box(101 + i) ? g.box(101 + i)->text().toStdString() : "<no box>", "7") << "box " << 101 + i;
    }
    closeGraphic();
    // Each board's variables are read as often as each other, one round
    // apart at most: none is read twice over while another waits.
    std::map<int, std::pair<int, int>> span; // a board's least and most reads of a variable
    for (const Variable& v : variables) {
        auto [it, added] = span.try_emplace(v.board, reads(v), reads(v));
        it->second = {std::min(it->second.first, reads(v)), std::max(it->second.second, reads(v))};
    }
    for (const auto& [b, s] : span)
        EXPECT_LE(s.second - s.first, 1) << "board " << b << ": " << s.first << " to " << s.second << " reads";
    struct Frame {
        double at;
        bool fromBoard;
        QByteArray bytes;
    };
    std::vector<Frame> line;
    for (boardsim::Board* b : {board1, board2, board3, pump})
        for (const boardsim::LogEntry& e : b->log())
            if (e.at >= from)
                line.push_back({e.at, e.fromBoard, e.bytes});
    std::stable_sort(line.begin(), line.end(), [](const Frame& a, const Frame& b) { return a.at < b.at; });
    // A tick of the screen begins with a board's version read: the wait
    // before it is the screen's own. On serial the tick (a second) is half a
    // reply wait, and a round may begin with the heat-pump box's reads: a
    // gap of half a reply wait is taken for the tick once a round, and is
    // well short of the whole reply wait a hold would leave.
    const auto roundBegins = [](const QByteArray& f) {
        const int cmd = static_cast<std::uint8_t>(f[2]);
        return cmd == 7 || cmd == 131;
    };
    int gaps = 0;
    int ticks = 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        if (!line[i - 1].fromBoard || line[i].fromBoard || roundBegins(line[i].bytes))
            continue;
        ++gaps;
        const double gap = line[i].at - line[i - 1].at;
        if (gap >= 0.5 * wait && GetParam() == LinkKind::Serial && gap < 0.9 * wait) {
            ++ticks;
            continue;
        }
        EXPECT_LT(gap, 0.5 * wait) << "from the reply " << line[i - 1].bytes.toHex(' ').toStdString()
                                   << " to the request " << line[i].bytes.toHex(' ').toStdString();
    }
    EXPECT_LE(ticks, rounds() + 1);
    EXPECT_GE(gaps, 3 * (std::ssize(variables) - 1));
}

// Board Status opened right after Connect on a board that answers at once
// (its first exchange of the connection a little later): it is polled from
// its first tick, and from a reply to the next request no gap reaches half
// a reply wait.
TEST_P(CleanLineBoards, BoardStatusPollsFromItsFirstTickWithNoWaitForACopy)
{
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    board1->inject({boardsim::Fault::Delay, -1, 0.2 * wait});
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(GetParam()));
    const double from = programSeconds();
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    const auto ticks = [&] {
        int n = 0;
        for (const boardsim::LogEntry& e : board1->log())
            n += !e.fromBoard && e.at >= from && e.bytes.size() > 2 && static_cast<std::uint8_t>(e.bytes[2]) == 42;
        return n;
    };
    // Three ticks' output reads within three ticks and a little: no tick
    // waits for a copy.
    EXPECT_TRUE(waitFor(60 * wait, [&] { return ticks() >= 3; }));
    EXPECT_LT(programSeconds() - from, 8 * wait);
    for (int press = 0; press < 4 && d.isLoaded(); ++press) {
        d.control<QPushButton>("iodone")->click();
        pumpEvents(20);
    }
    std::vector<boardsim::LogEntry> line;
    for (const boardsim::LogEntry& e : board1->log())
        if (e.at >= from)
            line.push_back(e);
    // A tick begins with the board's version read: the wait before it is
    // the window's own tick (a second, half a reply wait on serial), but
    // for the first, which follows the connection's own version read.
    const auto versionRead = [](const boardsim::LogEntry& e) {
        return !e.fromBoard && e.bytes.size() > 2 && static_cast<std::uint8_t>(e.bytes[2]) == 7;
    };
    int gaps = 0;
    int versionReads = !line.empty() && versionRead(line.front()) ? 1 : 0;
    for (std::size_t i = 1; i < line.size(); ++i) {
        const bool tick = versionRead(line[i]) && ++versionReads > 1;
        if (!line[i - 1].fromBoard || line[i].fromBoard || tick)
            continue;
        ++gaps;
        EXPECT_LT(line[i].at - line[i - 1].at, 0.5 * wait)
            << "from the reply " << line[i - 1].bytes.toHex(' ').toStdString() << " to the request "
            << line[i].bytes.toHex(' ').toStdString();
    }
    EXPECT_GE(gaps, 6);
}

INSTANTIATE_TEST_SUITE_P(Carriers, CleanLineBoards, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// A screen of logic variables of two main boards, and board 2 stops
// answering its memory reads (57): after it has answered them, or from the
// first. Once it has let two reply waits go by without a byte, it owes no
// late reply: none of its reads is held for another's, each costs its
// tries' reply waits, and board 1, which answers, is read again within a
// round of them.
class SilentReads : public BoardsAtAFifthOfASecond<std::tuple<LinkKind, bool>> {};

TEST_P(SilentReads, CostTheirTriesAndStarveNoLiveBoard)
{
    const auto [kind, answeredFirst] = GetParam();
    constexpr int kSilent = 3; // board 2's variables on the screen
    constexpr int kTries = 3;  // a read's tries
    QStringList elements{"0,LOGICVAR,Live,1,24,2000,2000,655,255,101,0,0000"};
    board1->writeMemory(24, bytesOf({42}));
    for (int i = 0; i < kSilent; ++i) {
        elements << QStringLiteral("0,LOGICVAR,Var%1,2,%2,2000,%3,655,255,%4,0,0000")
                        .arg(i)
                        .arg(200 + i)
                        .arg(2400 + 400 * i)
                        .arg(102 + i);
        board2->writeMemory(200 + i, bytesOf({11 + i}));
    }
    writeScreen(elements);
    writeBoardFile("Plaza", "board1.KVL", 20, kTenths);
    writeBoardFile("Plaza", "board2.KVL", 20, kTenths);
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(kind));
    boardsim::ReplyRule never;
    never.cmd = 57;
    never.never = true;
    if (!answeredFirst)
        board2->addRule(never);
    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    ASSERT_TRUE(waitFor(40 * wait, [&g] { return g.box(101 + kSilent) != nullptr; }));
    if (answeredFirst) {
        ASSERT_TRUE(waitFor(100 * wait, [&g] {
            for (int i = 0; i < kSilent; ++i)
                if (g.box(102 + i)->text() != QString::number(11 + i))
                    return false;
            return true;
        }));
        board2->addRule(never);
    }
    const HoldsTold holds;
    const double from = programSeconds();
    // Board 2's reads from now on, and board 1's frames.
    const auto sentAfter = [from](const boardsim::Board& b, int cmd) {
        QList<double> at;
        for (const boardsim::LogEntry& e : b.log())
            if (!e.fromBoard && e.at > from && (cmd < 0 || static_cast<std::uint8_t>(e.bytes[2]) == cmd))
                at << e.at;
        return at;
    };
    // Two rounds of board 2's reads after the two that show it silent.
    const int frames = 2 + 2 * kSilent * kTries;
    EXPECT_TRUE(waitFor(200 * wait, [&] { return sentAfter(*board2, 57).size() >= frames + 1; }));
    closeGraphic();
    const QList<double> silent = sentAfter(*board2, 57);
    ASSERT_GT(silent.size(), frames);
    // Its second unanswered read's wait is over: the board has shown it.
    const double shown = silent[1] + wait;
    EXPECT_EQ(holds.since(shown, 2), 0) << "holds for a late reply of board 2 once it has shown it will not answer";
    // Each read costs its tries' reply waits: a tenth more is the most a
    // busy machine adds; half a wait more is a hold.
    const double each = (silent[frames] - silent[2]) / ((frames - 2) / kTries);
    EXPECT_LE(each, (1.1 * kTries + 0.5) * wait) << "seconds a read of board 2 costs";
    // Board 1 is read within a round of board 2's reads and a few waits.
    QList<double> live = sentAfter(*board1, -1);
    live.erase(std::remove_if(live.begin(), live.end(), [&](double at) { return at < shown || at > silent[frames]; }),
               live.end());
    ASSERT_GE(live.size(), 2);
    double longest = 0;
    for (qsizetype i = 1; i < live.size(); ++i)
        longest = std::max(longest, live[i] - live[i - 1]);
    EXPECT_LE(longest, (1.1 * kTries * kSilent + 2) * wait) << "the longest gap between board 1's frames";
}

INSTANTIATE_TEST_SUITE_P(Carriers, SilentReads,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, bool>>& i) {
                             return carrierName(std::get<0>(i.param)) +
                                    (std::get<1>(i.param) ? "AnsweredFirst" : "NeverAnswered");
                         });

// Three main boards sharing the serial line, each taking one frame at a time
// and 2 or 2.5 reply waits over each from the connection's first frame on
// (Connect's version checks too), and a screen of two logic variables of
// each: every box shows its board's value within ten frames of each board
// from the screen's opening, and from then on each request goes to a board
// that has answered every frame before it.
class BehindBoards : public BoardsAtAFifthOfASecond<std::tuple<LinkKind, double>> {};

TEST_P(BehindBoards, EveryBoxShowsItsBoardsValueWithinTenFramesOfEachBoard)
{
    boardsim::Board* board3 = site.add(3, boardsim::BoardKind::Main, 20);
    struct Variable {
        int board;
        int n;
        int value;
    };
    const Variable variables[] = {{1, 200, 11}, {2, 200, 23}, {3, 200, 35},
                                  {1, 201, 47}, {2, 201, 59}, {3, 201, 61}};
    QStringList elements;
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        elements << QStringLiteral("0,LOGICVAR,Var%1,%2,%3,2000,%4,655,255,%5,0,0000")
                        .arg(i)
                        .arg(v.board)
                        .arg(v.n)
                        .arg(2000 + 400 * i)
                        .arg(101 + i);
        site.board(v.board)->writeMemory(v.n, bytesOf({v.value}));
    }
    writeScreen(elements);
    for (const char* file : {"board1.KVL", "board2.KVL", "board3.KVL"})
        writeBoardFile("Plaza", file, 20, kTenths);
    const auto [kind, frame] = GetParam();
    const std::vector<boardsim::Board*> boards = {board1, board2, board3};
    for (boardsim::Board* b : boards)
        makeBehind(*b, true, {frame}, -1, wait);
    ASSERT_NO_FATAL_FAILURE(openPlazaOver(kind, 7));
    // Each board's frames before the screen, and the frames it took by the
    // time each of its boxes first showed its value.
    std::map<boardsim::Board*, int> before;
    for (boardsim::Board* b : boards)
        before[b] = static_cast<int>(b->requests().size());
    const auto framesSince = [&](boardsim::Board* b) { return static_cast<int>(b->requests().size()) - before[b]; };
    std::vector<int> shownAt(std::size(variables), -1);
    form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
    Graphic& g = graphic();
    ASSERT_TRUE(waitFor(40 * wait, [&g] { return g.box(106) != nullptr; }));
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        QLineEdit* box = g.box(101 + i);
        const QString value = QString::number(v.value);
        const auto seen = [&, i, value, box] {
            if (shownAt[static_cast<std::size_t>(i)] < 0 && box->text() == value)
                shownAt[static_cast<std::size_t>(i)] = framesSince(site.board(variables[i].board));
        };
        seen();
        QObject::connect(box, &QLineEdit::textChanged, box, seen);
    }
    // Twenty frames of each board.
    const bool ran = waitFor(400 * wait, [&] {
        return std::all_of(boards.begin(), boards.end(), [&](boardsim::Board* b) { return framesSince(b) >= 20; });
    });
    EXPECT_TRUE(ran);
    for (int i = 0; i < std::ssize(variables); ++i) {
        const Variable& v = variables[i];
        SCOPED_TRACE(QStringLiteral("board %1, variable %2").arg(v.board).arg(v.n).toStdString());
        EXPECT_GE(shownAt[static_cast<std::size_t>(i)], 0);
        EXPECT_LE(shownAt[static_cast<std::size_t>(i)], 10);
        EXPECT_EQ(g.box(101 + i)->text(), QString::number(v.value));
    }
    // Each board's frames from its eleventh of the screen on came to it with
    // nothing unanswered before them; never more than two were unanswered.
    for (boardsim::Board* b : boards) {
        int in = 0;
        int answered = 0;
        std::string seen;
        std::vector<int> behind;
        for (const boardsim::LogEntry& e : b->log()) {
            if (e.fromBoard) {
                ++answered;
                continue;
            }
            behind.push_back(in - answered);
            seen += std::to_string(in - answered) + " ";
            ++in;
        }
        for (std::size_t k = 0; k < behind.size(); ++k) {
            EXPECT_LE(behind[k], 2) << "board " << b->address() << ", frame " << k << ": " << seen;
            if (static_cast<int>(k) >= before[b] + 10) {
                EXPECT_EQ(behind[k], 0) << "board " << b->address() << ", frame " << k << ": " << seen;
            }
        }
    }
    for (boardsim::Board* b : boards)
        b->clearRules();
    closeGraphic();
}

INSTANTIATE_TEST_SUITE_P(SerialLine, BehindBoards,
                         ::testing::Combine(::testing::Values(LinkKind::Serial), ::testing::Values(2.0, 2.5)),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, double>>& i) {
                             return carrierName(std::get<0>(i.param)) +
                                    (std::get<1>(i.param) == 2.0 ? "Late200" : "Late250");
                         });

} // namespace
