// End to end over a loopback TCP port: the board answers its firmware
// version at Connect, then a job is opened whose board file was laid out for
// another version (a new job's blank "000", a file kept at 17 for a board at
// 24, one kept at 24 for a board at 17). The board's version lays out every
// window: a value typed into the window reaches the board in its own field,
// and the board's other values go back as the board answered them, never the
// file's values of another layout.

#include "app/datasetpattern.h"
#include "app/form1.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_tempalarm.h"
#include "common/numtext.h"
#include "history/histsetup.h"
#include "link/form6.h"
#include "common/recordfile.h"
#include "support/datasetroad.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>

#include <ostream>

using namespace tvx;
using namespace tvx::test;

namespace {

// A window, the box a value is typed into and where the board keeps it.
struct Win {
    const char* name;
    const char* box;
    int readCommand; // the window's read
    int memory;      // board memory of the set
    int length;      // bytes of the set compared
    int wideAt;      // offset of the typed value's low byte from firmware 18
    int narrowAt;    // offset of its byte below 18 (-1: kept in the board file only)
    // The board's own values (offset, byte), from 18 and below 18: output
    // or alarm 1 on input 1 and a second one with values of its own.
    std::vector<std::pair<int, int>> wide;
    std::vector<std::pair<int, int>> narrow;
    // Whether the typed value is scaled by input 1 (one decimal from 18),
    // else a count as typed.
    bool scaled = true;
};

const Win kSetpoint{"setpoint", "sotext2", 27, boardsim::kSetpointMemory, 80, 2, 2,
                    {{0, 2}, {1, 1}, {4, 5}, {6, 2}, {7, 1}, {8, 0x34}, {9, 1}},
                    {{0, 2}, {1, 1}, {3, 5}, {5, 2}, {6, 1}, {7, 44}}};
const Win kRange{"reset", "tempmax", 29, boardsim::kRangeMemory, 90, 3, 2,
                 {{0, 1}, {1, 15}, {72, 1}, {9, 1}, {10, 20}, {74, 1}},
                 {{0, 1}, {1, 15}, {40, 1}, {5, 1}, {6, 20}, {41, 1}}};
// Alarm 1 on no input ("Zero"): its limit is a count as typed.
const Win kAlarm{"alarm", "altext2", 40, boardsim::kTempAlarmMemory, 34, 4, 4,
                 {{3, 1}, {4, 0x20}, {5, 3}, {6, 1}, {7, 2}, {8, 0x10}},
                 {{3, 1}, {4, 80}, {5, 1}, {6, 2}, {7, 16}}, false};
// Sensor Setup: input 1's ranges in the sensor block (block 9) from 18; below
// 18 they are the board file's only. Input 2's ranges and every unit are
// the board's.
constexpr int kSensorBlock = boardsim::kBlockMemory + 75 * 8;
const Win kSensorHigh{"iosetup", "sensordefine1", 71, kSensorBlock, 57, 2, -1,
                      {{0, 5}, {2, 100}, {4, 7}, {6, 200}}, {}, false};
const Win kSensorLow{"iosetup", "sensordefine0", 71, kSensorBlock, 57, 0, -1,
                     {{0, 5}, {2, 100}, {4, 7}, {6, 200}}, {}, false};

// The board file the job opens.
enum class File { NewJob, At17, At24 };

struct Case {
    const char* title;
    const Win* w;
    File file;
    int board; // the board's firmware
    const char* typed;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.title;
}

const Case kCases[] = {
    {"SensorHighNewJob", &kSensorHigh, File::NewJob, 24, "250"},
    {"SensorLowNewJob", &kSensorLow, File::NewJob, 24, "-40"},
    {"SensorHighFile17", &kSensorHigh, File::At17, 24, "250"},
    {"SensorLowFile17", &kSensorLow, File::At17, 24, "-40"},
    {"SensorLowFile24Board17", &kSensorLow, File::At24, 17, "-30"},
    {"SetpointNewJob", &kSetpoint, File::NewJob, 24, "72.5"},
    {"SetpointNegativeFile17", &kSetpoint, File::At17, 24, "-20.5"},
    {"SetpointFile24Board17", &kSetpoint, File::At24, 17, "72"},
    {"RangeNewJob", &kRange, File::NewJob, 24, "-20.5"},
    {"RangeFile17", &kRange, File::At17, 24, "80"},
    {"RangeFile24Board17", &kRange, File::At24, 17, "80"},
    {"AlarmNewJob", &kAlarm, File::NewJob, 24, "-20"},
    {"AlarmFile17", &kAlarm, File::At17, 24, "72"},
    {"AlarmFile24Board17", &kAlarm, File::At24, 17, "72"},
};

// The board file: a new job's blanks, or one kept at 17 or 24 whose sets
// hold values of their own (each record 8, a value every field takes) and
// input 1's ranges -40 and 250
// as its version keeps them.
QStringList boardFile(File f)
{
    QStringList r(1695);
    if (f == File::NewJob)
        return r;
    const bool at24 = f == File::At24;
    r[1279 - 1] = at24 ? "24" : "17";
    for (auto [first, last] : {std::pair{449, 504}, {816, 865}, {585, 610}})
        for (int k = first; k <= last; ++k)
            r[k - 1] = "8";
    // The dial-out block as a save of the alarms wrote it.
    for (int k = 1234; k <= 1261; ++k)
        r[k - 1] = "0";
    for (int k = 1111; k <= 1126; ++k)
        r[k - 1] = "0";
    for (int k = 1127; k <= 1142; ++k)
        r[k - 1] = "0";
    r[1127 - 1] = at24 ? "65496" : "-40";
    r[1128 - 1] = "250";
    if (at24)
        for (int k = 1470; k <= 1477; ++k)
            r[k - 1] = "0";
    return r;
}

class LayoutRoad : public DataSetRoad<Win> {
protected:
    void writeBoardFile(File f)
    {
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, boardFile(f), nullptr));
    }
    // The board's set before the Send.
    static QByteArray boardSet(const Win& w, int firmware)
    {
        QByteArray m(w.length, '\0');
        if (w.memory == kSensorBlock)
            for (int n = 0; n < 8; ++n) {
                m[32 + 3 * n] = ' ';
                m[33 + 3 * n] = ' ';
                m[34 + 3 * n] = 'F';
            }
        for (auto [at, v] : firmware >= 18 ? w.wide : w.narrow)
            m[at] = char(v);
        return m;
    }
    // The board's set once the typed value reached its field: one decimal
    // on input 1 from 18, the value itself below.
    static QByteArray withTyped(const Win& w, int firmware, const char* typed)
    {
        QByteArray m = boardSet(w, firmware);
        const double v = numval(QString::fromLatin1(typed));
        const auto count = static_cast<long long>(roundEven(w.scaled && firmware >= 18 ? v / 0.1 : v));
        if (firmware >= 18) {
            const long long word = count < 0 ? count + 65536 : count;
            m[w.wideAt] = char(word & 255);
            m[w.wideAt + 1] = char(word >> 8);
        } else if (w.narrowAt >= 0) {
            m[w.narrowAt] = char(count);
        }
        return m;
    }
    std::string boardHolds(const Win& w) const
    {
        return board->readMemory(w.memory, w.length).toHex(' ').toStdString();
    }

    // Opens the window before any refresh read the board, and runs fn in it.
    void inLayoutWindow(const Win& w, const std::function<void(DataSetPattern&, QLineEdit*)>& fn)
    {
        form1().Timer1()->stop();
        board->clearLog();
        bool ran = false;
        whenModal(QString::fromLatin1(w.name), [&] {
            auto* d = dynamic_cast<DataSetPattern*>(WindowRegistry::instance().find(w.name));
            ASSERT_NE(d, nullptr);
            ASSERT_TRUE(framesWithCommand(*board, w.readCommand).isEmpty());
            auto* box = d->form()->findChild<QLineEdit*>(w.box);
            if (w.memory >= 0) {
                ASSERT_NE(box, nullptr);
            }
            ran = true;
            fn(*d, box);
            d->exitButton()->click();
        });
        openers::open(QString::fromLatin1(w.name));
        pumpEvents(5);
        ASSERT_TRUE(ran);
    }
    // Edit (when the window is not in edit mode), the value typed, Send.
    void typeAndSend(DataSetPattern& d, QLineEdit* box, const char* typed)
    {
        if (d.saveall()->text().remove(u'&') == "Edit") {
            d.saveall()->click();
            pumpEvents(5);
        }
        QTest::mouseClick(box, Qt::LeftButton);
        pumpEvents(5);
        box->selectAll();
        QTest::keyClicks(box, QString::fromLatin1(typed));
        board->clearLog();
        Dialogs::clear();
        d.saveall()->click();
        settle(60);
    }
};

// Where a value came from, on every road into a Send: each window of a set
// laid out by the firmware, on a new job against boards at 17 and 24 and on
// files kept at 17 and 24 against boards at 24 and 17; with no fault, with
// the window's refresh read unanswered before Edit, and with the version
// answered only at the Send (the value typed again as the refusal tells).
// The board's whole set afterwards: the typed value in its field scaled by
// its input as the board holds it, every other value as the board held it.

// Alarm 1 on input 1 (one decimal from 18): 85.5 goes as 855.
const Win kAlarmScaled{"alarm", "altext2", 40, boardsim::kTempAlarmMemory, 34, 4, 4,
                       {{2, 1}, {3, 1}, {4, 0x20}, {5, 3}, {6, 1}, {7, 2}, {8, 0x10}},
                       {{2, 1}, {3, 1}, {4, 80}, {5, 1}, {6, 2}, {7, 16}}};
// Setpoint Range: output 1's maximum on input 1.
const Win kRangeMax{"reset", "tempmax", 29, boardsim::kRangeMemory, 90, 3, 2,
                    {{0, 1}, {1, 15}, {72, 1}, {9, 1}, {10, 20}, {74, 1}},
                    {{0, 1}, {1, 15}, {40, 1}, {5, 1}, {6, 20}, {41, 1}}};
// History Mode Setup: "History Enable" ticked; the board's mode and set-up
// record stand for the set (the record travels above firmware 19).
const Win kHistory{"hismode", "Check1", 44, -1, 51, 0, -1, {}, {}, false};

// LostRefresh: every try of the window's refresh read loses its reply
// before Edit. EditWhileRefreshWaits: the first reply of the window's first
// refresh read is lost, and the user presses Edit, types and presses Send
// while that read still waits for it.
enum class Fault { None, LostRefresh, VersionAtSend, EditWhileRefreshWaits };

struct RoadCase {
    const Win* w;
    const char* typed;
    File file;
    int board;
    Fault fault;
};

std::string roadTitle(const RoadCase& c)
{
    const char* w = c.w == &kSetpoint ? "Setpoint" : c.w == &kRangeMax ? "Range" : c.w == &kAlarmScaled ? "Alarm" : "History";
    const char* f = c.file == File::NewJob ? "NewJob" : c.file == File::At17 ? "File17" : "File24";
    const char* x = c.fault == Fault::None                    ? ""
                    : c.fault == Fault::LostRefresh           ? "LostRefresh"
                    : c.fault == Fault::EditWhileRefreshWaits ? "EditWhileRefreshWaits"
                                                              : "VersionAtSend";
    return std::string(w) + f + "Board" + std::to_string(c.board) + x;
}

void PrintTo(const RoadCase& c, std::ostream* os)
{
    *os << roadTitle(c);
}

std::vector<RoadCase> roadCases()
{
    std::vector<RoadCase> all;
    const std::pair<const Win*, const char*> wins[] = {
        {&kSetpoint, "72.5"}, {&kRangeMax, "76.0"}, {&kAlarmScaled, "85.5"}, {&kHistory, ""}};
    for (auto [w, typed] : wins)
        // (A file kept at the board's own version holds the user's values:
        // they go as saved, see AnsweredLayout.)
        for (auto [f, b] : {std::pair{File::NewJob, 17}, {File::NewJob, 24}, {File::At17, 24}, {File::At24, 17}})
            for (Fault x : {Fault::None, Fault::LostRefresh, Fault::VersionAtSend, Fault::EditWhileRefreshWaits})
                all.push_back({w, typed, f, b, x});
    return all;
}

// The board's history mode and set-up record.
constexpr int kBoardMode = 2;
// Inputs 1 and 3 every 30 minutes for 7 days, DI 1 for 3 days; history not
// enabled.
QByteArray boardHistorySetup()
{
    history::HistSetup h;
    h.setChannel(0, true);
    h.setChannel(2, true);
    h.setChannel(20, true);
    h.setByte(3, history::intervalOfPosition(1));
    h.setByte(10, history::intervalOfPosition(0));
    h.setByte(32, history::intervalOfPosition(2));
    history::size(h, {7, 0, 0, 0, 3});
    QByteArray s(50, '\0');
    for (int k = 1; k <= 50; ++k)
        s[k - 1] = char(h.byte(k));
    return s;
}

class OriginRoads : public LayoutRoad, public ::testing::WithParamInterface<RoadCase> {
protected:
    std::string boardWhole(const Win& w)
    {
        if (w.memory >= 0)
            return boardHolds(w);
        const boardsim::HistoryLog& h = boardsim::historyOf(*board);
        return (QByteArray(1, char(h.mode)) + h.setup).toHex(' ').toStdString();
    }
    static std::string expected(const RoadCase& c)
    {
        if (c.w->memory >= 0)
            return withTyped(*c.w, c.board, c.typed).toHex(' ').toStdString();
        QByteArray s = boardHistorySetup();
        const char mode = c.board > 19 ? s.at(0) : char(kBoardMode);
        if (c.board > 19)
            s[0] = 1;
        return (QByteArray(1, mode) + s).toHex(' ').toStdString();
    }
    // Edit (when not in edit mode), the value typed or the box ticked, Send.
    void enterAndSend(const RoadCase& c, DataSetPattern& d)
    {
        if (c.w->memory >= 0) {
            auto* box = d.form()->findChild<QLineEdit*>(c.w->box);
            ASSERT_NE(box, nullptr);
            typeAndSend(d, box, c.typed);
            return;
        }
        if (d.saveall()->text().remove(u'&') == "Edit") {
            d.saveall()->click();
            pumpEvents(5);
        }
        auto* tick = d.form()->findChild<QCheckBox*>(c.w->box);
        ASSERT_NE(tick, nullptr);
        if (tick->isChecked())
            tick->click();
        tick->click();
        pumpEvents(5);
        board->clearLog();
        Dialogs::clear();
        d.saveall()->click();
        settle(60);
    }
};

} // namespace

TEST_P(OriginRoads, TheBoardKeepsEveryValueButTheTypedOne)
{
    const RoadCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(c.file));
    board->setFirmware(c.board);
    if (c.w->memory >= 0) {
        board->writeMemory(c.w->memory, boardSet(*c.w, c.board));
    } else {
        // Above 19 the mode the window reads is the record's first byte.
        boardsim::historyOf(*board).mode = c.board > 19 ? boardHistorySetup().at(0) : kBoardMode;
        boardsim::historyOf(*board).setup = boardHistorySetup();
    }
    if (c.fault == Fault::VersionAtSend) {
        boardsim::ReplyRule silent;
        silent.cmd = 7;
        silent.never = true;
        board->addRule(silent);
    }
    start();
    if (c.fault == Fault::VersionAtSend)
        ASSERT_NO_FATAL_FAILURE(connectUnanswered());
    else
        ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(openJob());
    board->clearRules();

    inLayoutWindow(*c.w, [&](DataSetPattern& d, QLineEdit*) {
        if (c.fault == Fault::LostRefresh) {
            // Every try of the refresh's read loses its reply.
            boardsim::ReplyRule lost;
            lost.cmd = c.w->readCommand;
            lost.never = true;
            board->addRule(lost);
            form1().autoupdate();
            settle(60);
            // The read went out and its reply was lost.
            ASSERT_FALSE(framesWithCommand(*board, c.w->readCommand).isEmpty());
            board->clearRules();
        }
        if (c.fault == Fault::EditWhileRefreshWaits) {
            // The first reply of the window's read is lost; the user's
            // Edit, value and Send come while the read waits for it.
            boardsim::ReplyRule lost;
            lost.cmd = c.w->readCommand;
            lost.lose = 1;
            board->addRule(lost);
            bool pressed = false;
            QTimer poll;
            poll.setInterval(1);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                if (pressed || framesWithCommand(*board, c.w->readCommand).isEmpty())
                    return;
                pressed = true;
                poll.stop();
                EXPECT_TRUE(d.reading() && form6().busy());
                enterAndSend(c, d);
            });
            poll.start();
            form1().autoupdate();
            settle(60);
            ASSERT_TRUE(pressed);
            board->clearRules();
        } else {
            ASSERT_NO_FATAL_FAILURE(enterAndSend(c, d));
        }
        QStringList told = Dialogs::shownTexts();
        // A set laid out for another version than the board answers at the
        // Send is refused; the value is typed again as told.
        if (!told.filter("Nothing Was Written").isEmpty()) {
            EXPECT_EQ(d.saveall()->text().remove(u'&'), "Send To Controller");
            ASSERT_NO_FATAL_FAILURE(enterAndSend(c, d));
            told = Dialogs::shownTexts();
        }
        // A file kept for the other layout holds sets that layout cannot
        // carry: the save of this one in the board's layout asks before it
        // drops them (the board is set whatever the answer).
        const QStringList drops = told.filter("In The Board's Layout Drops What The File Holds For");
        EXPECT_LE(drops.size(), c.file == File::NewJob ? 0 : 1) << told.join('|').toStdString();
        for (const QString& t : drops)
            told.removeAll(t);
        EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
        EXPECT_EQ(d.saveall()->text().remove(u'&'), "Edit") << told.join('|').toStdString();
    });
    EXPECT_EQ(boardWhole(*c.w), expected(c));
}

INSTANTIATE_TEST_SUITE_P(Roads, OriginRoads, ::testing::ValuesIn(roadCases()),
                         [](const ::testing::TestParamInfo<RoadCase>& i) { return roadTitle(i.param); });

namespace {

class AnsweredLayout : public LayoutRoad, public ::testing::WithParamInterface<Case> {};
class LayoutAnsweredAtTheSend : public LayoutRoad {};

} // namespace

TEST_P(AnsweredLayout, ATypedValueReachesItsOwnFieldAndTheRestIsTheBoards)
{
    const Case& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(c.file));
    board->setFirmware(c.board);
    board->writeMemory(c.w->memory, boardSet(*c.w, c.board));
    start();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(openJob());
    // The board's version lays out the job's windows.
    EXPECT_EQ(form1().versionValue(), c.board);

    // A file kept for the other layout holds sets that layout cannot carry
    // (the others of this test): saving this one in the board's asks before
    // it drops them, and Yes lets the save go.
    const bool kept = c.file != File::NewJob;
    if (kept)
        Dialogs::queueAnswer(Answer::Yes);
    inLayoutWindow(*c.w, [&](DataSetPattern& d, QLineEdit* box) {
        typeAndSend(d, box, c.typed);
        const QStringList shown = Dialogs::shownTexts();
        const std::string told = shown.join('|').toStdString();
        if (kept) {
            ASSERT_EQ(shown.size(), 1) << told;
            EXPECT_TRUE(shown.front().contains("In The Board's Layout Drops What The File Holds For")) << told;
        } else {
            EXPECT_TRUE(shown.isEmpty()) << told;
        }
        EXPECT_EQ(d.saveall()->text().remove(u'&'), "Edit") << told;
    });
    EXPECT_EQ(boardHolds(*c.w), withTyped(*c.w, c.board, c.typed).toHex(' ').toStdString());
    // Below 18 the sensor ranges are the board file's alone: the typed one
    // is kept there as the value itself.
    if (c.w->memory == kSensorBlock && c.board < 18) {
        QStringList kept;
        ASSERT_TRUE(record::readTextFile(homeFile("Plaza/board1.KVL"), 128, 1695, kept, nullptr));
        EXPECT_EQ(numval(kept.value(1127 - 1 + c.w->wideAt / 2)), numval(QString::fromLatin1(c.typed)));
    }
}

// The board answers its version only from the Send on (busy at Connect): a
// range typed into the new job's layout is not sent in the board's, the Send
// says so and the window is filled again in the board's layout; typed again,
// the range reaches its field, and the board's other values stay.
TEST_F(LayoutAnsweredAtTheSend, ARangeTypedInAnotherLayoutIsTypedAgainInTheBoards)
{
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(File::NewJob));
    board->setFirmware(24);
    board->writeMemory(kSensorBlock, boardSet(kSensorHigh, 24));
    boardsim::ReplyRule silent;
    silent.cmd = 7;
    silent.never = true;
    board->addRule(silent);
    start();
    ASSERT_NO_FATAL_FAILURE(connectUnanswered());
    ASSERT_NO_FATAL_FAILURE(openJob());
    EXPECT_EQ(form1().version(), "000");
    board->clearRules();
    inLayoutWindow(kSensorHigh, [&](DataSetPattern& d, QLineEdit* box) {
        typeAndSend(d, box, "250");
        const QStringList told = Dialogs::shownTexts();
        EXPECT_EQ(told.filter("Sensor Setup Was Not Sent To Board 1: The Board Answered Firmware Version 24, And "
                              "The Values Were Laid Out For Version 0")
                      .size(),
                  1)
            << told.join('|').toStdString();
        EXPECT_TRUE(framesWithCommand(*board, 86).isEmpty());
        EXPECT_EQ(d.saveall()->text().remove(u'&'), "Send To Controller");
        typeAndSend(d, box, "250");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    });
    EXPECT_EQ(boardHolds(kSensorHigh), withTyped(kSensorHigh, 24, "250").toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Windows, AnsweredLayout, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.title); });

namespace {

// A save made while values are unread: a new job's Setpoint Setup stored
// offline with one value typed, then sent to the board once online (in the
// same window, or in the window opened again from the file).
class UnreadThroughASave : public LayoutRoad, public ::testing::WithParamInterface<bool> {
protected:
    QStringList fileRecords() const
    {
        QStringList r;
        EXPECT_TRUE(record::readTextFile(homeFile("Plaza/board1.KVL"), 128, 1695, r, nullptr));
        return r;
    }
    // Edit (when not in edit mode) and Send with nothing typed.
    static void sendAsShown(DataSetPattern& d)
    {
        if (d.saveall()->text().remove(u'&') == "Edit") {
            d.saveall()->click();
            pumpEvents(5);
        }
        Dialogs::clear();
        d.saveall()->click();
        settle(60);
    }
};

} // namespace

// The save keeps what the file held for every value nobody read nor typed
// (a new job's blanks stay blank), and the values stay unread: the Send
// once online reads the board for them first, and the board keeps its own.
TEST_P(UnreadThroughASave, TheSaveLeavesUnreadValuesAsTheFileHeldThem)
{
    const bool reopened = GetParam();
    ASSERT_NO_FATAL_FAILURE(writeBoardFile(File::NewJob));
    board->setFirmware(17);
    board->writeMemory(kSetpoint.memory, boardSet(kSetpoint, 17));
    start();
    ASSERT_NO_FATAL_FAILURE(connect());
    ASSERT_NO_FATAL_FAILURE(openJob());
    // Offline the Send stores only.
    QAction* hangup = form1().mainWindow()->findChild<QAction*>(QStringLiteral("mnuhangup"));
    ASSERT_NE(hangup, nullptr);
    hangup->trigger();
    pumpEvents(5);
    ASSERT_EQ(form1().online, 0);
    inLayoutWindow(kSetpoint, [&](DataSetPattern& d, QLineEdit* box) {
        typeAndSend(d, box, "72");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        const QStringList r = fileRecords();
        QStringList written;
        for (int k = 449; k <= 504; ++k)
            if (!r.value(k - 1).trimmed().isEmpty())
                written << QString::number(k) + "=" + r.value(k - 1).trimmed();
        // Output 1's setpoint alone is the file's now.
        EXPECT_EQ(written, QStringList{"451=72"});
        if (reopened)
            return;
        ASSERT_NO_FATAL_FAILURE(connectAnew(server->port()));
        sendAsShown(d);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    });
    if (reopened) {
        ASSERT_NO_FATAL_FAILURE(connectAnew(server->port()));
        inLayoutWindow(kSetpoint, [&](DataSetPattern& d, QLineEdit*) {
            sendAsShown(d);
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        });
    }
    // The board was read first, and keeps every value but the typed one.
    const QList<QByteArray> reads = framesWithCommand(*board, kSetpoint.readCommand);
    EXPECT_FALSE(reads.isEmpty());
    EXPECT_EQ(boardHolds(kSetpoint), withTyped(kSetpoint, 17, "72").toHex(' ').toStdString());
}

INSTANTIATE_TEST_SUITE_P(Roads, UnreadThroughASave, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "WindowOpenedAgain" : "SameWindow");
                         });
