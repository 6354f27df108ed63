// End to end over a loopback TCP port: a new job's board file (its data-set
// records blank, as New Job writes them) and a board that holds its own data
// sets, hidden values among them. A window whose read has not been answered
// is edited and sent: nothing the board file never held reaches the board.
// The Send reads the board first; while the board stays silent it asks
// whether to write what was not read; No writes nothing and names what is
// missing; once the board answers, Send again writes the board's own values
// with the one that was typed. A board that refuses the read (its firmware
// has no such set) is asked about too: Yes sends what the window holds.

#include "boardsim/commands_setup.h"
#include "boardsim/commands_tempalarm.h"
#include "common/recordfile.h"
#include "setup/alarms/alarm.h"
#include "setup/points/register.h"
#include "setup/points/tolvanex.h"
#include "setup/schedules/holiday.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include "app/openers.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

// The board's alarm table (mode local, output 2, alarm 1 on input 3 above
// a setpoint of 200 counts, the other alarms their own), its dial-out block
// (pager number, code, prefix, redial) and its holidays.
QByteArray boardTable()
{
    QByteArray t(boardsim::tempAlarmValues(18), '\0');
    t[0] = 1;
    t[1] = 2;
    for (int n = 0; n < 8; ++n) {
        t[2 + 4 * n] = char(n + 1);
        t[3 + 4 * n] = char(n % 2 + 1);
        t[4 + 4 * n] = char(200 + n);
    }
    return t;
}

QByteArray boardDialOut()
{
    QByteArray d(56, '\0');
    for (int b = 2; b < 56; ++b)
        d[b] = char(b * 3 + 1);
    d[0] = 0;
    d[1] = 0;
    return d;
}

QByteArray boardHolidays()
{
    return holidayBytes({1, 1, 7, 4, 12, 25, 12, 26, 5, 30, 9, 2}, {1, 0, 1, 1, 0, 0, 1, 1});
}

// One window of the table: how it is opened, what it reads and writes, and
// the one value the user changes (the byte it lands in, counted from the
// frame's first data byte).
struct Case {
    const char* name;
    DataSetPattern& (*win)();
    std::vector<int> reads;
    std::vector<int> sends;
    void (*change)(DataSetPattern&);
    int changedFrame; // index into sends
    int changedByte;
    int changedTo;
    const char* named;   // a value the refusal names
    const char* caption; // the window's caption
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class UnreadSend : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        points::registerWindows();
        boardsim::addTempAlarmCommands(*board);
        boardsim::addHolidayCommands(*board);
        board->writeMemory(boardsim::kTempAlarmMemory, boardTable());
        board->writeMemory(boardsim::kDialOutMemory, boardDialOut());
        board->writeMemory(boardsim::kHolidayMemory, boardHolidays());
        // A new job's board file: the board's firmware and nothing else.
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    }
    void TearDown() override
    {
        tolvanex().unload();
        RoadTest::TearDown();
    }

    void silentTo(const std::vector<int>& cmds)
    {
        for (int c : cmds) {
            boardsim::ReplyRule r;
            r.cmd = c;
            r.never = true;
            board->addRule(r);
        }
    }
    void refuses(const std::vector<int>& cmds)
    {
        for (int c : cmds) {
            boardsim::ReplyRule r;
            r.cmd = c;
            r.refuse = true;
            board->addRule(r);
        }
    }

    void startNewJob()
    {
        start();
        connect();
        openJob();
    }

    // What the board holds for send command cmd.
    static QByteArray held(const boardsim::Board& b, int cmd)
    {
        switch (cmd) {
        case 39:
            return b.readMemory(boardsim::kTempAlarmMemory, boardsim::tempAlarmValues(18));
        case 82:
            return b.readMemory(boardsim::kDialOutMemory, 56);
        case 24:
            return b.readMemory(boardsim::kHolidayMemory, 38);
        default:
            return {};
        }
    }

    // The data bytes of the last frame of that command.
    QByteArray lastSent(int cmd) const
    {
        const QList<QByteArray> f = framesWithCommand(*board, cmd);
        return f.isEmpty() ? QByteArray() : f.last().mid(4, f.last().size() - 6);
    }

    // Opens the window from its menu and, once its first read went out,
    // runs fn in it (the window is closed afterwards).
    void inWindowAfterItsRead(const Case& c, const std::function<void(DataSetPattern&)>& fn)
    {
        DataSetPattern& w = c.win();
        whenModal(QString::fromLatin1(c.name), [this, &c, &w, fn] {
            ASSERT_TRUE(waitFor(60, [this, &c] { return !framesWithCommand(*board, c.reads[0]).isEmpty(); }));
            fn(w);
        });
        openers::open(QString::fromLatin1(c.name));
        pumpEvents(5);
    }

    // Edit, the one change, Send.
    static void editChangeSend(const Case& c, DataSetPattern& w)
    {
        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        c.change(w);
        w.saveall()->click();
        settle(60);
    }

    // Every byte the board held, but the one typed.
    void expectBoardsOwnWithTheChange(const Case& c, const std::vector<QByteArray>& before)
    {
        for (size_t i = 0; i < c.sends.size(); ++i) {
            QByteArray want = before[i];
            if (static_cast<int>(i) == c.changedFrame)
                want[c.changedByte] = char(c.changedTo);
            const QByteArray sent = lastSent(c.sends[i]);
            ASSERT_FALSE(sent.isEmpty()) << c.sends[i];
            EXPECT_EQ(sent.left(want.size()).toHex(' ').toStdString(), want.toHex(' ').toStdString())
                << "command " << c.sends[i];
        }
    }
};

class UnreadWindows : public UnreadSend, public ::testing::WithParamInterface<Case> {};

const Case kCases[] = {
    {"alarm", [] () -> DataSetPattern& { return alarmWindow(); }, {40, 83}, {39, 82},
     [](DataSetPattern&) { alarmWindow().box("altext1")->setText("4"); }, 0, 2, 4, "Alarm 1 Type", "Temperature Alarms"},
    {"holiday", [] () -> DataSetPattern& { return holiday(); }, {25}, {24},
     [](DataSetPattern&) { holiday().hsText(1)->setText("3"); }, 0, 0, 3, "Holiday 1 Day", "Holiday Schedule"},
};

} // namespace

// Silent to the window's reads: Edit, one change, Send asks; No writes
// nothing and names what was not read; the edit stays open. Once the board answers,
// Send again writes the board's own values (the hidden dial-out block byte
// for byte) with the one typed, and stores them in the board file.
TEST_P(UnreadWindows, ASendBeforeTheReadWritesNothingThenTheBoardsOwnValues)
{
    const Case c = GetParam();
    std::vector<QByteArray> before;
    for (int s : c.sends)
        before.push_back(held(*board, s));
    silentTo(c.reads);
    ASSERT_NO_FATAL_FAILURE(startNewJob());
    Dialogs::clear();
    inWindowAfterItsRead(c, [&](DataSetPattern& w) {
        Dialogs::queueAnswer(Answer::No);
        editChangeSend(c, w);
        for (int s : c.sends)
            EXPECT_TRUE(framesWithCommand(*board, s).isEmpty()) << s;
        ASSERT_EQ(Dialogs::shownTexts().size(), 2) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith(QStringLiteral("Board 1 Could Not Be Read For %1: ").arg(c.caption)))
            << Dialogs::shownTexts()[0].toStdString();
        EXPECT_TRUE(Dialogs::shownTexts()[0].contains(QString::fromLatin1(c.named)));
        const QString told = Dialogs::shownTexts()[1];
        EXPECT_TRUE(told.startsWith(QString::fromLatin1(c.caption) + " Was Not Sent To Board 1: ")) << told.toStdString();
        EXPECT_TRUE(told.contains(QString::fromLatin1(c.named))) << told.toStdString();
        EXPECT_TRUE(told.contains("Press Send To Controller Again Once The Board Answers")) << told.toStdString();
        EXPECT_EQ(w.saveall()->text(), "Send To Controller");
        // Nothing of the blanks was stored either.
        EXPECT_EQ(boardFileRecord(homeFile("Plaza/board1.KVL"), c.name == std::string("alarm") ? 1234 : 2), "");

        // The board answers again: the way past.
        board->clearRules();
        Dialogs::clear();
        w.saveall()->click();
        settle(60);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        expectBoardsOwnWithTheChange(c, before);
        EXPECT_EQ(w.saveall()->text(), "Edit");
        w.exitButton()->click();
    });
}

// The control: the read answered first, then Edit, the change and Send
// write back every value the board holds but the one typed.
TEST_P(UnreadWindows, ASendAfterAnAnsweredReadReturnsTheBoardsHiddenValues)
{
    const Case c = GetParam();
    std::vector<QByteArray> before;
    for (int s : c.sends)
        before.push_back(held(*board, s));
    ASSERT_NO_FATAL_FAILURE(startNewJob());
    Dialogs::clear();
    const int readsBefore = static_cast<int>(board->requests().size());
    (void)readsBefore;
    inWindowAfterItsRead(c, [&](DataSetPattern& w) {
        ASSERT_TRUE(waitFor(60, [this, &c] {
            return !framesWithCommand(*board, c.reads.back()).isEmpty() && !form6().busy() && !form1().updone;
        }));
        pumpEvents(5);
        editChangeSend(c, w);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        expectBoardsOwnWithTheChange(c, before);
        w.exitButton()->click();
    });
}

// A board that refuses the read cannot be read: the Send asks, and Yes
// writes what the window holds. The board took the write: the Send is
// stored, not failed.
TEST_P(UnreadWindows, ABoardThatRefusesTheReadIsSentWhatTheWindowHoldsOnYes)
{
    const Case c = GetParam();
    refuses(c.reads);
    ASSERT_NO_FATAL_FAILURE(startNewJob());
    Dialogs::clear();
    inWindowAfterItsRead(c, [&](DataSetPattern& w) {
        Dialogs::queueAnswer(Answer::Yes);
        editChangeSend(c, w);
        for (int s : c.sends)
            EXPECT_FALSE(framesWithCommand(*board, s).isEmpty()) << s;
        EXPECT_EQ(static_cast<unsigned char>(lastSent(c.sends[c.changedFrame]).at(c.changedByte)), c.changedTo);
        const QStringList told = Dialogs::shownTexts();
        ASSERT_EQ(told.size(), 1) << told.join('|').toStdString();
        EXPECT_TRUE(told[0].startsWith(QStringLiteral("Board 1 Could Not Be Read For %1: ").arg(c.caption)))
            << told[0].toStdString();
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
        EXPECT_EQ(w.saveall()->text(), "Edit");
        w.exitButton()->click();
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, UnreadWindows, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Zentrova Setup, read 107 unanswered: Edit, pump 1's external temperature
// typed, Send asks; No writes nothing (pump 2 and the status bytes were
// never read) and says which; once the board answers, Send again writes the
// board's own 22 bytes with the two typed. A board that refuses 107 is
// asked about too, and Yes sends the typed values.
TEST_F(UnreadSend, ZentrovaSetupWritesNoHeaterByteItDidNotRead)
{
    const int bytes[22] = {1, 155, 255, 200, 0, 7, 0, 3, 1, 9, 128, 1, 60, 0, 250, 0, 11, 0, 5, 2, 8, 77};
    for (int k = 0; k < 22; ++k)
        board->heater()[k] = static_cast<std::uint8_t>(bytes[k]);
    silentTo({107});
    ASSERT_NO_FATAL_FAILURE(startNewJob());
    Dialogs::clear();
    form1().mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    ASSERT_TRUE(waitFor(60, [this] { return !framesWithCommand(*board, 107).isEmpty(); }));
    t.saveall()->click();
    ASSERT_EQ(t.saveall()->text(), "Send To Controller");
    type(t.box("edt(0)"), "-12.5");
    Dialogs::queueAnswer(Answer::No);
    t.saveall()->click();
    ASSERT_TRUE(waitFor(120, [] { return Dialogs::shownTexts().size() >= 2; }));
    EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());
    const QString question = Dialogs::shownTexts()[0];
    EXPECT_TRUE(question.startsWith("Board 1 Could Not Be Read For Zentrova Setup: ")) << question.toStdString();
    EXPECT_TRUE(question.contains("Pump 2 External Design Temp.")) << question.toStdString();
    const QString told = Dialogs::shownTexts()[1];
    EXPECT_TRUE(told.startsWith("Zentrova Setup Was Not Sent To Board 1: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("Pump 2 External Design Temp.")) << told.toStdString();
    EXPECT_FALSE(told.contains("Pump 1 External Design Temp.")) << told.toStdString();
    EXPECT_EQ(t.saveall()->text(), "Send To Controller");
    EXPECT_EQ(boardFileRecord(homeFile("Plaza/board1.KVL"), 1490), "");

    board->clearRules();
    Dialogs::clear();
    t.saveall()->click();
    ASSERT_TRUE(waitFor(120, [this] { return !framesWithCommand(*board, 106).isEmpty(); }));
    const QByteArray sent = framesWithCommand(*board, 106).last().mid(4, 22);
    QByteArray want;
    for (int k = 0; k < 22; ++k)
        want.append(char(bytes[k]));
    want[1] = char(130); // -12.5
    want[2] = char(255);
    EXPECT_EQ(sent.toHex(' ').toStdString(), want.toHex(' ').toStdString());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();

    // A board that refuses the heater read: the typed value goes.
    t.unload();
    board->clearLog();
    refuses({107});
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128,
                                      [] {
                                          QStringList r(1695);
                                          r[1278] = "18";
                                          return r;
                                      }(),
                                      nullptr));
    form1().dbopen();
    form1().mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
    ASSERT_TRUE(waitFor(60, [this] { return !framesWithCommand(*board, 107).isEmpty(); }));
    t.saveall()->click();
    type(t.box("edt(0)"), "-12.5");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    t.saveall()->click();
    ASSERT_TRUE(waitFor(120, [this] { return !framesWithCommand(*board, 106).isEmpty(); }));
    EXPECT_EQ(Dialogs::shownTexts().filter("Board 1 Could Not Be Read For Zentrova Setup: ").size(), 1)
        << Dialogs::shownTexts().join('|').toStdString();
    const QByteArray refusedSent = framesWithCommand(*board, 106).last().mid(4, 22);
    EXPECT_EQ(static_cast<unsigned char>(refusedSent[1]), 130);
    EXPECT_EQ(static_cast<unsigned char>(refusedSent[2]), 255);
}
