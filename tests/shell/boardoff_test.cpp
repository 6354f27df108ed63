// A board that is off, end to end through the real windows and the
// simulated board on each carrier: Synchronize All Clocks, a window's Send
// and a bulk send cost each try its reply wait, as their callers' tries ask
// for. A board never heard on the connection may be slower than its wait:
// the first change of request after its first silent wait may be held for
// its late reply, once; a board that has answered before is held for
// nothing. The tight figures are the bench's (bench_boardoff).

#include "support/carrierswitch.h"
#include "support/holdstold.h"
#include "support/setupfixture.h"

#include "app/openjob.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_tempalarm.h"
#include "common/dialogs.h"
#include "connection/register.h"
#include "connection/timedate.h"
#include "setup/alarms/register.h"
#include "setup/points/register.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/register.h"
#include "transfer/dwnload.h"
#include "transfer/register.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

using namespace tvx;
using namespace tvx::test;
using transfer::Box;

namespace {

class BoardOff : public SetupTest, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        if (HasFatalFailure())
            return;
        points::registerWindows();
        schedules::registerWindows();
        alarms::registerWindows();
        connection::registerWindows();
        transfer::registerWindows();
        boardsim::addSetpointCommands(*board);
        boardsim::addTempAlarmCommands(*board);
        wait = CarrierSwitch::replyWait(GetParam());
        // A reply wait lasts 150 ms on every carrier.
        setTimeScale(0.15 / wait);
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, GetParam()));
        form1().setVersion("24");
        board->setFirmware(24);
        openjob().jobpath = homeFile("Site");
    }
    void TearDown() override
    {
        carrier.reset();
        SetupTest::TearDown();
    }

    // Board 1 answers its clock read: its time is learnt.
    void heard()
    {
        timedate().address = 1;
        timedate().tdreceive();
        ASSERT_FALSE(form6().failed());
    }
    // From now on board `address` answers nothing.
    void off(int address)
    {
        boardsim::ReplyRule never;
        never.never = true;
        never.address = address;
        board->addRule(never);
    }
    // When the board received each frame to `address` from `from` on.
    std::vector<double> framesTo(int address, double from) const
    {
        std::vector<double> at;
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard && e.at >= from && e.bytes.size() > 2 && static_cast<std::uint8_t>(e.bytes[1]) == address)
                at.push_back(e.at);
        return at;
    }
    // Each try to the board off costs its reply wait: the gaps from each of
    // its frames to the next (the last to `end`) are each a reply wait and
    // little more, but for at most `held` of them held for a board never
    // heard (a reply wait more). A hold for a late reply between every two
    // tries would add a reply wait to each gap. `learnt`: the longest wait,
    // in reply waits, the link has learnt for the board's commands (a
    // loaded machine reads a reply late, and the board's time is learnt
    // longer). The board's log stamps a frame when the board read it, on a
    // loaded machine tens of milliseconds after it went: one gap is only
    // told from a try that went at half its wait; their mean (of two or
    // three tries in a run) is no less than nine tenths of a wait.
    void expectEachTryCostsItsWait(const std::vector<double>& frames, double end, int held, double learnt = 1.0) const
    {
        ASSERT_GE(frames.size(), 2u);
        int longer = 0;
        double sum = 0;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const double gap = ((i + 1 < frames.size() ? frames[i + 1] : end) - frames[i]) / wait;
            sum += gap;
            EXPECT_GE(gap, 0.75) << "frame " << i;
            if (gap > learnt + 0.5) {
                ++longer;
                EXPECT_LT(gap, learnt + 1.5) << "frame " << i;
            }
        }
        EXPECT_GE(sum / static_cast<double>(frames.size()), 0.9);
        EXPECT_LE(longer, held);
    }

    // One window's Send (the holidays) to a board that is off: the reads it
    // makes first, those after the question that names what went unread,
    // and the writes after Yes each cost their reply wait, with `held` holds
    // at most. (From the question to the next frame is the machine's time
    // with the question, however long a loaded machine takes over it.)
    void sendToBoardOff(int held)
    {
        double learnt = 1.0;
        for (int cmd : {6, 7, 24, 25, 57}) // the frames of the Send
            learnt = std::max(learnt, form6().replyWaitFor(1, cmd) / wait);
        off(1);
        Holiday& h = holiday();
        ASSERT_TRUE(form1().openhol());
        h.hsassignout();
        h.hsdisplay();
        h.saveall()->click(); // Edit
        board->clearLog();
        Dialogs::clear();
        double asked = -1;
        Dialogs::queueAnswer(Answer::Yes, [&asked] { asked = programSeconds(); });
        const HoldsTold holds;
        const double start = programSeconds();
        h.saveall()->click(); // Send To Controller
        EXPECT_EQ(Dialogs::shownTexts().filter("Could Not Be Read For").size(), 1)
            << Dialogs::shownTexts().join('|').toStdString();
        ASSERT_GT(asked, start);
        std::vector<double> before, after, writes;
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard && e.at >= start)
                (static_cast<std::uint8_t>(e.bytes[2]) == 24 ? writes
                 : e.at < asked                              ? before
                                                             : after)
                    .push_back(e.at);
        ASSERT_GE(before.size(), 2u);
        ASSERT_FALSE(after.empty());
        ASSERT_FALSE(writes.empty());
        expectEachTryCostsItsWait(before, asked, 0, learnt);
        if (after.size() > 1)
            expectEachTryCostsItsWait(after, after.back() + wait, held, learnt);
        expectEachTryCostsItsWait(writes, writes.back() + wait, 0, learnt);
        EXPECT_LE(holds.count(), held);
    }

    std::optional<CarrierSwitch> carrier;
    double wait = 0;
};

// Synchronize All Clocks over three boards, board 2 off: its three tries of
// two frames each cost six reply waits, and at most one hold (its first, the
// board never heard); the Part's tries: six reply waits. Boards 1 and 3 get
// their clocks.
TEST_P(BoardOff, SynchronizeAllClocksCostsTheOffBoardsTries)
{
    ASSERT_TRUE(showJobBoards(homeFile("Site"), 3));
    board->addAddress(2);
    board->addAddress(3);
    off(2);
    timedate().load();
    for (const auto& [name, text] : {std::pair{"tdText2", "08"}, {"tdText3", "15"}, {"tdText4", "05"},
                                     {"tdText5", "06"}, {"tdText6", "24"}, {"tdText7", "4"}})
        timedate().control<QLineEdit>(QString::fromLatin1(name))->setText(QString::fromLatin1(text));
    // The daylight-saving flag read: each try is the clock frame and the
    // flag frame.
    timedate().address = 1;
    board->poke(Timedate::kDstCell, 1);
    timedate().dstrxd();
    board->clearLog();
    const double start = programSeconds();
    QStringList shown;
    const auto k = QObject::connect(&form6(), &Form6::statusShown, [&](const QString& t) { shown << t; });
    timedate().syncclk_Click();
    QObject::disconnect(k);
    // The one hold (board 2 never heard) is shown naming board 2, its
    // seconds never going down, and goes when the hold ends.
    const QString lead = Form6::holdText(2, 0).chopped(3);
    int last = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (!shown[i].startsWith(Form6::holdText(0, 0).section(QLatin1Char('0'), 0, 0)))
            continue;
        EXPECT_TRUE(shown[i].startsWith(lead)) << shown[i].toStdString();
        const int s = shown[i].mid(lead.size()).chopped(2).toInt();
        if (i > 0 && shown[i - 1].startsWith(lead)) {
            EXPECT_GE(s, last) << shown.join('|').toStdString();
        }
        last = s;
        ASSERT_LT(i + 1, shown.size());
    }
    EXPECT_FALSE(form1().combox().startsWith(lead)) << form1().combox().toStdString();
    const std::vector<double> two = framesTo(2, start);
    const std::vector<double> three = framesTo(3, start);
    ASSERT_EQ(two.size(), 6u);
    ASSERT_GE(three.size(), 2u);
    ASSERT_GE(framesTo(1, start).size(), 2u);
    expectEachTryCostsItsWait(two, three.front(), 1);
    EXPECT_LT((three.front() - two.front()) / wait, 6 * 1.25 + 0.6);
    EXPECT_EQ(board->clock().hour, 8);
}

// One window's Send to a board that is off, never heard on the connection:
// one hold at most.
TEST_P(BoardOff, AWindowsSendToABoardNeverHeardCostsItsTries)
{
    sendToBoardOff(1);
}

// The same to a board that had answered before it went off: none.
TEST_P(BoardOff, AWindowsSendToABoardThatHadAnsweredCostsItsTries)
{
    ASSERT_NO_FATAL_FAILURE(heard());
    sendToBoardOff(0);
}

// "Send File Data To Controller" of three sets to a board that is off the
// whole run: every try of every set costs its reply wait, with one hold at
// most (the board never heard), and every set is named failed (the
// setpoints, laid out by the firmware, not sent: the version went unread).
TEST_P(BoardOff, ABulkSendCostsItsTries)
{
    off(1);
    Dwnload& d = dwnload();
    form1().globals.tryagain = 2;
    d.dlmode = false;
    d.load();
    d.dlall()->click();
    for (Box b : {Box::Holiday, Box::Occupied, Box::Pushbutton})
        d.box(b)->setChecked(true);
    board->clearLog();
    const double start = programSeconds();
    d.dlapply_Click();
    const double end = programSeconds();
    const std::vector<double> frames = framesTo(1, start);
    // The holidays' and the overrides' three tries each, and two tries of
    // the version read the setpoints wait for: they go nowhere unread.
    ASSERT_GE(frames.size(), 8u);
    expectEachTryCostsItsWait(frames, end, 1);
    EXPECT_TRUE(d.logtext().contains("Setpoint Schedules  Not Sent: The Firmware Version Of Board 1 Could Not Be Read"))
        << d.logtext().toStdString();
    EXPECT_TRUE(d.logtext().contains("Send Data Failure Count = 3")) << d.logtext().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Carriers, BoardOff, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial")
                                    : i.param == LinkKind::Tcp  ? std::string("Tcp")
                                                                : std::string("Gateway");
                         });

} // namespace
