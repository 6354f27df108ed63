// End to end over a loopback TCP port: every window that writes a data set,
// on each road a user meets. A Send writes only what the board answered on
// this connection or the user typed; what is neither is read first. Where
// the board cannot be read (silent, or refusing the read as old firmware
// does) the Send asks once, naming the board, the set and the values not
// read: No writes nothing and says so, Yes writes what the window shows.
// Board files: a new job's (blank), one whose only filled records are those
// Sensor Setup shares with Time Schedules and Zentrova Setup (no save of
// those sets), and one whose every data-set record is filled (saved: it goes
// as the file holds it, but for the sets with no records of their own).

#include "app/datasetwindow.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "boardsim/commands_comm.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_tempalarm.h"
#include "common/recordfile.h"
#include "setup/points/tolvanex.h"
#include "support/datasetroad.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

using namespace tvx;
using namespace tvx::test;

namespace {

enum class File { NewJob, SharedRecords, Filled };
enum class Board { Silent, Refusing, Short };

// A window: its name, its caption in the question, the commands its Send
// writes (the first always goes).
struct Win {
    const char* name;
    const char* caption;
    std::vector<int> sends;
};

const Win kWindows[] = {
    {"alarm", "Temperature Alarms", {39, 82}},
    {"holiday", "Holiday Schedule", {24}},
    {"leadlag", "Timed Overrides", {64}},
    {"litecontrol", "Time Schedules", {70}},
    {"hismode", "History Mode Setup", {43}},
    {"setpoint", "Setpoint Setup", {26}},
    {"timeoverride", "Timed Overrides", {45}},
    {"iosetup", "Sensor Setup", {72, 78, 84, 86}},
    {"assignpoint", "Input / Output Titles", {86}},
    {"globalcomm", "Global I/0 Setup", {80}},
    {"reset", "Setpoint Range", {28}},
    {"pboverride", "Pushbutton Override", {49}},
    {"demand", "Load Shedding", {37, 60}},
    {"kwh_int", "Kwh/Meter Setup", {33, 68}},
};

class SendRoad : public DataSetRoad<Win> {
protected:
    void SetUp() override
    {
        DataSetRoad::SetUp();
        boardsim::addOverrideCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    }

    void writeBoardFile(File kind)
    {
        QStringList records(1695);
        if (kind == File::Filled)
            for (const jobstore::Member& m : jobstore::recordMap())
                for (const jobstore::ListMap& l : jobstore::listsAt(m, 18))
                    for (const jobstore::Segment& s : l.segments)
                        for (int r = s.first; r <= s.last; ++r)
                            records[r - 1] = "1";
        if (kind == File::SharedRecords) {
            // As a Sensor Setup Send stores them: the decimals codes and the
            // Celsius flag.
            for (int r = 1470; r <= 1478; ++r)
                records[r - 1] = "0";
            records[1487 - 1] = "1";
        }
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    }

    // Every command but the version check and the window's writes goes
    // unanswered, is refused, or answers short (six bytes of its reply).
    void readsFail(Board how, const Win& w)
    {
        for (int c = 0; c < 256; ++c) {
            if (c == 7 || std::find(w.sends.begin(), w.sends.end(), c) != w.sends.end())
                continue;
            boardsim::ReplyRule r;
            r.cmd = c;
            if (how == Board::Short)
                r.cut = 6;
            else
                (how == Board::Silent ? r.never : r.refuse) = true;
            board->addRule(r);
        }
    }
};

class CannotReadRoad : public SendRoad, public ::testing::WithParamInterface<std::tuple<Win, Board, File>> {};

} // namespace

// The board cannot be read for the set: Edit and Send (nothing typed) ask
// once; No writes nothing and says so; Send again and Yes writes.
TEST_P(CannotReadRoad, TheSendAsksOnceNoWritesNothingYesWrites)
{
    const auto [w, how, file] = GetParam();
    // A saved set goes as its board file holds it; Timed Overrides keeps no
    // records, the titles the filled file leaves are the defaults, and a
    // board file keeps only the first 28 bytes of the alarm pager code. The
    // records Sensor Setup shares are its own save's.
    const std::string name = w.name;
    const bool saved = (file == File::Filled && name != "timeoverride" && name != "assignpoint" && name != "alarm") ||
                       (file == File::SharedRecords && name == "iosetup");
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(file));
    readsFail(how, w);
    start();
    connect();
    openJob();
    inWindow(w, [&] {
        Dialogs::clear();
        if (saved) {
            ASSERT_NO_FATAL_FAILURE(send(w));
            EXPECT_TRUE(Dialogs::shownTexts().filter("Could Not Be Read For").isEmpty())
                << Dialogs::shownTexts().join('|').toStdString();
            EXPECT_FALSE(framesWithCommand(*board, w.sends[0]).isEmpty()) << w.name;
            return;
        }
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send(w));
        const QStringList told = Dialogs::shownTexts();
        const QString question = QStringLiteral("Board 1 Could Not Be Read For %1: ").arg(w.caption);
        ASSERT_FALSE(told.isEmpty()) << w.name;
        EXPECT_TRUE(told[0].startsWith(question)) << told.join('|').toStdString();
        // It says what Yes writes and where from, and that Yes writes it.
        EXPECT_TRUE(told[0].contains(QRegularExpression(" Yes Writes (It|Them) To Board 1 From ")))
            << told[0].toStdString();
        EXPECT_TRUE(told[0].endsWith(" To Board 1?")) << told[0].toStdString();
        // Each value by the caption the window shows it by, never by its
        // place alone ("Value 7").
        EXPECT_FALSE(told[0].contains(QRegularExpression("(: |, )Value \\d"))) << told[0].toStdString();
        EXPECT_EQ(Dialogs::shown().front().defaultButton, "No");
        EXPECT_EQ(told.filter("Could Not Be Read For").size(), 1) << told.join('|').toStdString();
        EXPECT_EQ(sent(w), 0) << w.name;
        EXPECT_TRUE(told.join('|').contains(QStringLiteral("%1 Was Not Sent To Board 1: ").arg(w.caption)))
            << told.join('|').toStdString();

        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        ASSERT_NO_FATAL_FAILURE(send(w));
        EXPECT_EQ(Dialogs::shownTexts().filter("Could Not Be Read For").size(), 1)
            << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_FALSE(framesWithCommand(*board, w.sends[0]).isEmpty()) << w.name;
    });
}

namespace {
std::string caseName(const ::testing::TestParamInfo<std::tuple<Win, Board, File>>& info)
{
    static const char* const files[] = {"NewJob", "Shared", "Filled"};
    return std::string(std::get<0>(info.param).name) +
           (std::get<1>(info.param) == Board::Silent     ? "_Silent_"
            : std::get<1>(info.param) == Board::Refusing ? "_Refusing_"
                                                         : "_Short_") +
           files[static_cast<int>(std::get<2>(info.param))];
}
} // namespace

INSTANTIATE_TEST_SUITE_P(Windows, CannotReadRoad,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values(Board::Silent, Board::Refusing, Board::Short),
                                            ::testing::Values(File::NewJob, File::SharedRecords, File::Filled)),
                         caseName);

namespace {

// A window whose first read the board left unanswered until Edit was
// pressed: the board's own bytes for the set, a command the Send writes
// them with, what the user types (may be nothing) and the bytes that the
// typing changes.
struct Own {
    Win win;
    void (*fill)(boardsim::Board&);
    int cmd;        // the write checked
    int firstByte;  // of its data: a block number, when it has one
    int address;    // board memory of the set's bytes
    int count;
    void (*typeIn)(DataSetWindow&);
    std::vector<std::pair<int, int>> typed; // byte index (in the set) -> value
    File file = File::NewJob;
};

void PrintTo(const Own& o, std::ostream* os)
{
    *os << o.win.name;
}

void setpointBoard(boardsim::Board& b)
{
    QByteArray m(80, '\0');
    for (int n = 0; n < 8; ++n) {
        m[6 * n] = 1;             // heating
        m[6 * n + 1] = char(n + 1); // its input
        m[6 * n + 2] = char(188); // 700
        m[6 * n + 3] = 2;
        m[6 * n + 4] = 5;
        m[6 * n + 5] = 6;
    }
    b.writeMemory(boardsim::kSetpointMemory, m);
}

const Own kOwn[] = {
    {{"timeoverride", "Timed Overrides", {45}},
     [](boardsim::Board& b) { b.writeMemory(boardsim::kTimedOverrideMemory, QByteArray("\x01\x0a\x14\x1e\x28\x32\x3c\x46\x50", 9)); },
     45, -1, boardsim::kTimedOverrideMemory, 9, nullptr, {}},
    {{"globalcomm", "Global I/0 Setup", {80}},
     [](boardsim::Board& b) { b.writeMemory(boardsim::kGlobalCommMemory, QByteArray("\x01\x15\x04", 3)); },
     80, -1, boardsim::kGlobalCommMemory, 3, nullptr, {}},
    {{"iosetup", "Sensor Setup", {72, 78, 84, 86}},
     [](boardsim::Board& b) {
         b.writeMemory(boardsim::kSensorTypeMemory, QByteArray("\x01\x02\x03\x00\x01\x02\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 16));
     },
     72, -1, boardsim::kSensorTypeMemory, 16, nullptr, {}},
    {{"assignpoint", "Input / Output Titles", {86}},
     [](boardsim::Board& b) {
         QByteArray t;
         for (const char* title : {"Boiler Pump", "Chiller", "Tower Fan"})
             t += QByteArray(title).leftJustified(25, ' ');
         b.writeMemory(boardsim::kBlockMemory, t.left(boardsim::kTitleBlockBytes));
     },
     86, 1, boardsim::kBlockMemory, boardsim::kTitleBlockBytes, nullptr, {}},
    // Output 1's setpoint typed as 72.5 before the board's mode, input and
    // offsets were read: scaled by input 1 (one decimal), 725.
    {{"setpoint", "Setpoint Setup", {26}}, setpointBoard, 26, -1, boardsim::kSetpointMemory, 48,
     [](DataSetWindow& w) {
         auto* box = w.control<QLineEdit>("sotext2");
         box->setFocus();
         box->selectAll();
         QTest::keyClicks(box, "72.5");
     },
     {{2, 213}, {3, 2}}},
    // The same for a setpoint range (output 1's temperature minimum),
    // scaled by the sensor the board answered for its output.
    {{"reset", "Setpoint Range", {28}},
     [](boardsim::Board& b) {
         QByteArray m(90, '\0');
         for (int n = 0; n < 8; ++n) {
             m[9 * n] = 1; // direct
             for (int k = 0; k < 4; ++k)
                 m[9 * n + 1 + 2 * k] = char(100 + 10 * k);
             m[72 + 2 * n] = char(n + 1);
         }
         m[89] = 30;
         b.writeMemory(boardsim::kRangeMemory, m);
     },
     28, -1, boardsim::kRangeMemory, 90,
     [](DataSetWindow& w) {
         auto* box = w.control<QLineEdit>("tempmin");
         box->setFocus();
         box->selectAll();
         QTest::keyClicks(box, "72.5");
     },
     {{1, 213}, {2, 2}}},
    // Sensor Setup's save filled record 1470, which Time Schedules shares:
    // the schedule is read first all the same. Its first value is the
    // schedule enable, which the Send sets itself.
    {{"litecontrol", "Time Schedules", {70}},
     [](boardsim::Board& b) {
         QByteArray m(168, '\0');
         for (int i = 0; i < m.size(); ++i)
             m[i] = char(i % 2);
         b.writeMemory(boardsim::kLightingMemory, m);
     },
     70, 1, boardsim::kLightingMemory, 84, nullptr, {{0, 1}}, File::SharedRecords},
};

class BoardsOwnRoad : public SendRoad, public ::testing::WithParamInterface<Own> {};

} // namespace

// The window's first read is not answered before Edit (a slow board, a line
// held by another exchange); then the board answers. Send (after what is
// typed, if anything) reads first and writes the board's own values with
// the typed ones, asking nothing: never the board file's blanks.
TEST_P(BoardsOwnRoad, ASendBeforeTheFirstReadWritesTheBoardsOwnValues)
{
    const Own o = GetParam();
    o.fill(*board);
    const QByteArray before = board->readMemory(o.address, o.count);
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(o.file));
    readsFail(Board::Silent, o.win);
    start();
    connect();
    openJob();
    inWindow(o.win, [&] {
        Dialogs::clear();
        saveall(o.win)->click();
        pumpEvents(5);
        ASSERT_EQ(label(o.win), "Send To Controller");
        board->clearRules();
        if (o.typeIn)
            o.typeIn(window(o.win));
        ASSERT_NO_FATAL_FAILURE(send(o.win));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        QByteArray want = before;
        for (const auto& [at, v] : o.typed)
            want[at] = char(v);
        QByteArray got;
        for (const QByteArray& f : framesWithCommand(*board, o.cmd)) {
            const QByteArray data = f.mid(4, f.size() - 6);
            if (o.firstByte < 0)
                got = data.left(o.count);
            else if (!data.isEmpty() && data[0] == char(o.firstByte))
                got = data.mid(1, o.count);
        }
        EXPECT_EQ(got.toHex(' ').toStdString(), want.toHex(' ').toStdString()) << o.win.name;
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, BoardsOwnRoad, ::testing::ValuesIn(kOwn),
                         [](const auto& info) { return std::string(info.param.win.name); });

// Sensor Setup's save filled record 1487, which Zentrova Setup shares: the
// heater data are not the board's for it. A Send before the heater read is
// answered asks, and No writes nothing; once the board answers, the Send
// writes the board's own 22 bytes.
TEST_F(SendRoad, ZentrovaSetupOnRecordsSensorSetupSharesReadsFirst)
{
    const int bytes[22] = {1, 155, 255, 200, 0, 7, 0, 3, 1, 9, 128, 1, 60, 0, 250, 0, 11, 0, 5, 2, 8, 77};
    for (int k = 0; k < 22; ++k)
        board->heater()[k] = static_cast<std::uint8_t>(bytes[k]);
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(File::SharedRecords));
    boardsim::ReplyRule silent;
    silent.cmd = 107;
    silent.never = true;
    board->addRule(silent);
    start();
    connect();
    openJob();
    form1().mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    ASSERT_TRUE(waitFor(60, [this] { return !framesWithCommand(*board, 107).isEmpty(); }));
    t.saveall()->click();
    Dialogs::queueAnswer(Answer::No);
    t.saveall()->click();
    ASSERT_TRUE(waitFor(120, [] { return Dialogs::shownTexts().size() >= 2; }));
    EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith("Board 1 Could Not Be Read For Zentrova Setup: "))
        << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());

    board->clearRules();
    Dialogs::clear();
    t.saveall()->click();
    ASSERT_TRUE(waitFor(120, [this] { return !framesWithCommand(*board, 106).isEmpty(); }));
    QByteArray want;
    for (int k = 0; k < 22; ++k)
        want.append(char(bytes[k]));
    EXPECT_EQ(framesWithCommand(*board, 106).last().mid(4, 22).toHex(' ').toStdString(), want.toHex(' ').toStdString());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    t.unload();
}

namespace {
class OfflineRoad : public SendRoad, public ::testing::WithParamInterface<Win> {};
} // namespace

// Offline: Timed Overrides refuses to open, as its opener does; every other
// window's Send stores only: nothing goes to a board and nothing is asked.
TEST_P(OfflineRoad, TheSendStoresOnlyAndAsksNothing)
{
    const Win w = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(File::NewJob));
    start();
    whenModal("comm", [] {}); // opened offline, the job offers the connection window
    openJob();
    board->clearLog();
    Dialogs::clear();
    if (w.name == std::string("timeoverride")) {
        openers::open(QString::fromLatin1(w.name));
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You must be Online before opening this Window"});
        EXPECT_FALSE(window(w).isVisible());
        return;
    }
    inWindow(w, [&] {
        ASSERT_NO_FATAL_FAILURE(send(w));
        EXPECT_EQ(label(w), "Edit") << w.name;
    });
    EXPECT_TRUE(board->requests().isEmpty()) << w.name;
    EXPECT_TRUE(Dialogs::shownTexts().filter("Could Not Be Read").isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Windows, OfflineRoad, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });
