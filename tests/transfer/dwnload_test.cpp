// The bulk transfer window against the simulated board: the send and
// retrieve passes over one board file or every board file of the job, the
// retries and failure tally, a missing data-set window, the stop and the
// guards around a run.

#include "support/carrierswitch.h"
#include "support/holdstold.h"
#include "support/slowboard.h"
#include "support/setupfixture.h"

#include "app/datasetwindow.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/titles.h"
#include "boardsim/commands_alarms.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_comm.h"
#include "boardsim/commands_daily.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_locking.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_tempalarm.h"
#include "common/filelistbox.h"
#include "common/numtext.h"
#include "transfer/dwnload.h"
#include "support/specialfiles.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;
using transfer::Box;

namespace {

// A stand-in for a data-set window whose routines a test scripts: it has the
// hidden lists of its records, its pack and unpack routines, and send and
// read routines that each make one exchange (a version check).
class StandIn : public DataSetWindow {
public:
    StandIn(const QString& name, QStringList routines) : DataSetWindow(name)
    {
        if (const jobstore::Member* m = jobstore::memberForWindow(name)) {
            member = m;
            addRoutine(QString::fromLatin1(m->pack), [] {});
            for (const char* u : m->unpack)
                addRoutine(QString::fromLatin1(u), [] {});
        }
        for (const QString& r : routines)
            addRoutine(r, [this, r] {
                calls << r;
                form1().version_chk();
            });
        addIntVariable(
            "varcount", [this] { return varcount; }, [this](int v) { varcount = v; });
        addIntVariable(
            "varcalc", [this] { return varcalc; }, [this](int v) { varcalc = v; });
    }
    QAbstractButton* exitButton() override { return exit_; }
    void setRoutine(const QString& r, std::function<void()> f) { addRoutine(r, std::move(f)); }
    QStringList calls;
    int varcount = 0, varcalc = 0;

protected:
    QWidget* createForm() override
    {
        auto* w = new QWidget;
        exit_ = new QPushButton("Exit", w);
        if (member)
            for (const auto& l : member->lists)
                makeHiddenList(w, QString::fromLatin1(l.list));
        return w;
    }
    void controlsReleased() override { exit_ = nullptr; }

private:
    const jobstore::Member* member = nullptr;
    QPushButton* exit_ = nullptr;
};

class DwnloadTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        board->setFirmware(24);
        boardsim::addAlarmCommands(*board);
        boardsim::addAnalogOutCommands(*board);
        boardsim::addCommCommands(*board);
        boardsim::addHistoryCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addLightingCommands(*board);
        boardsim::addMeteringCommands(*board);
        boardsim::addSetpointCommands(*board);
        boardsim::addDailyCommands(*board);
        boardsim::addLockingCommands(*board);
        boardsim::addOverrideCommands(*board);
        boardsim::addTempAlarmCommands(*board);
        openjob().jobpath = QFileInfo(boardPath).absolutePath();
        form1().setVersion("24");
        form1().globals.tryagain = 2;
    }
    void TearDown() override
    {
        // The program's own windows go back in place of the stand-ins.
        for (auto it = replaced.begin(); it != replaced.end(); ++it) {
            if (it.value())
                registerDataSetWindow(it.key(), it.value());
            else
                unregisterDataSetWindow(it.key());
        }
        replaced.clear();
        standIns.clear();
        owned.clear();
        SetupTest::TearDown();
    }
    // Takes the program's window of that name out (until the test ends).
    void removeWindow(const QString& name)
    {
        if (!replaced.contains(name))
            replaced.insert(name, dataSetWindowMaker(name));
        unregisterDataSetWindow(name);
    }
    StandIn* useStandIn(const QString& name, const QStringList& routines)
    {
        removeWindow(name);
        owned.push_back(std::make_unique<StandIn>(name, routines));
        StandIn* w = owned.back().get();
        standIns.insert(name, w);
        registerDataSetWindow(name, [w] { return w; });
        return w;
    }
    // One run with only these boxes ticked (in this order), over the
    // current board file or over every board file of the job.
    void run(std::initializer_list<Box> boxes, bool retrieve = false, bool allBoards = false)
    {
        d.dlmode = retrieve;
        d.load();
        d.dlall()->click();
        for (Box b : boxes)
            d.box(b)->setChecked(true);
        if (allBoards)
            d.sysdl()->setChecked(true);
        d.dlapply_Click();
        d.dlmode = false;
    }
    // One run over the current board file with only that box ticked.
    void runOnly(Box box, bool retrieve) { run({box}, retrieve); }
    void runDailyOnly(bool retrieve) { runOnly(Box::Daily, retrieve); }
    // An all-boards run of the holidays.
    void runAllBoards(bool retrieve) { run({Box::Holiday}, retrieve, true); }
    QStringList logLines() const { return d.logtext().split("\r\n"); }
    int count(const QString& line) const { return int(logLines().count(line)); }

    Dwnload& d = dwnload();
    std::vector<std::unique_ptr<StandIn>> owned;
    QMap<QString, StandIn*> standIns;
    QMap<QString, DataSetWindowMaker> replaced;
};

// The bulk transfer over one carrier of the simulated board, chosen by the
// test's parameter.
template <typename Param>
class DwnloadOnCarrier : public DwnloadTest, public ::testing::WithParamInterface<Param> {
protected:
    void TearDown() override
    {
        carrier.reset();
        DwnloadTest::TearDown();
    }
    // The board answered its version when the link was made, as at a
    // Connect: the sets laid out by it may go, whatever the pass's own
    // version checks meet.
    void answeredAtConnect()
    {
        form1().version_chk();
        ASSERT_FALSE(form6().failed());
    }
    // The board alone on that carrier, whose reply wait (`wait`) the clock
    // scales to last `seconds`; serial on the serial port itself, over a
    // pseudo-terminal, when `serialLine`.
    void useCarrier(LinkKind kind, double seconds, bool serialLine = false)
    {
        wait = CarrierSwitch::replyWait(kind);
        setTimeScale(seconds / wait);
        if (kind == LinkKind::Serial && serialLine) {
            carrier.emplace(*board);
            ASSERT_TRUE(carrier->useSerialLine());
            return;
        }
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, kind));
    }

    std::optional<CarrierSwitch> carrier;
    double wait = 0;
};

// How the board times its acknowledgements of the holiday write (24).
enum class Timing {
    Jitter,     // the two sends answered 1.1 and 1.225 reply waits after each went out
    OneAtATime, // the board takes 1.25 reply waits over each holiday frame, one frame at a time
};

// "Send File Data To Controller" of the holidays and setpoints on each
// carrier, the board refusing every setpoint write (26) and answering the
// holiday write late: the retry of 24 is answered by its first try's
// acknowledgement, and the retry's own comes after that.
class LateHolidays : public DwnloadOnCarrier<std::tuple<LinkKind, Timing>> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const auto [kind, timing] = GetParam();
        // A reply wait lasts 800 ms on every carrier: the retry's own
        // acknowledgement comes more than a quarter of a reply wait before
        // the line is given to another request, ample on a busy machine.
        ASSERT_NO_FATAL_FAILURE(useCarrier(kind, 0.8));
        // Every reply takes a twentieth of a reply wait.
        board->setReplyDelay(0.05 * wait);
        boardsim::ReplyRule holiday;
        holiday.cmd = 24;
        if (timing == Timing::Jitter) {
            holiday.jitter = {1.05 * wait, 1.175 * wait}; // 4.4 s and 4.9 s in all over TCP
        } else {
            holiday.late = 1.2 * wait; // 5 s in all over TCP
            board->setOneAtATime(true);
        }
        board->addRule(holiday);
        board->addRule({26, {}, 0, false, true});
    }
};

// "Send File Data To Controller" of the holidays and setpoints on each
// carrier to a board that takes both writes and refuses (NAKs) their reads,
// as old firmware does; the first holiday write is acknowledged late, so
// that the pass reads back what it sent.
class RefusedReadBack : public DwnloadOnCarrier<LinkKind> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 300 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(GetParam(), 0.3));
        board->setReplyDelay(0.05 * wait);
        boardsim::ReplyRule holiday;
        holiday.cmd = 24;
        holiday.jitter = {1.05 * wait, 0};
        board->addRule(holiday);
        for (int read : {25, 27})
            board->addRule({read, {}, 0, false, true});
    }
};

// The bulk retrieve on each carrier, the board answering the first holiday
// read (25) only together with its retry's reply, both at once (on the
// gateway two responses in one piece).
class GluedHolidays : public DwnloadOnCarrier<LinkKind> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        setTimeScale(0.05); // a 4 s reply wait lasts 200 ms
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, GetParam()));
    }
};

// A board that handles one frame at a time, slower than the reply wait.
struct SlowBoardCase {
    const char* name;
    LinkKind kind;
    double frame; // reply waits the board takes over each frame
    int lostAck;  // the command whose first acknowledgement is lost (0: none)
};
void PrintTo(const SlowBoardCase& c, std::ostream* os)
{
    *os << c.name;
}

// "Send File Data To Controller" of the alarms, metering, pushbutton
// overrides and locking to a slow board that refuses the pushbutton
// overrides (49) on every frame.
class SlowBoardSend : public DwnloadOnCarrier<SlowBoardCase> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const SlowBoardCase& c = GetParam();
        // A reply wait lasts 300 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(c.kind, 0.3));
        ASSERT_NO_FATAL_FAILURE(answeredAtConnect());
        board->setOneAtATime(true);
        board->setReplyDelay(c.frame * wait);
        board->addRule({49, {}, 0, false, true});
        if (c.lostAck != 0) {
            boardsim::ReplyRule lost;
            lost.cmd = c.lostAck;
            lost.lose = 1;
            board->addRule(lost);
        }
    }
};

// A board that falls behind: how it times its replies.
struct BehindCase {
    std::string name;
    LinkKind kind;
    bool oneAtATime;            // it handles one frame at a time
    std::vector<double> frame;  // reply waits a frame (one after the other, starting over)
    double again;               // each reply goes out once more this many reply waits after it (<0: once)
};
void PrintTo(const BehindCase& c, std::ostream* os)
{
    *os << c.name;
}

// "Send File Data To Controller" of the holidays, setpoints and temperature
// alarms, and their retrieve, with a board whose replies fall behind the
// reply wait, come twice, or both. The board holds values of its own before
// the run, so that its memory tells a stored set from a refused one.
class BehindBoard : public DwnloadOnCarrier<BehindCase> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const BehindCase& c = GetParam();
        // A reply wait lasts 250 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(c.kind, 0.25));
        ASSERT_NO_FATAL_FAILURE(answeredAtConnect());
        makeBehind(*board, c.oneAtATime, c.frame, c.again, wait);
        board->writeMemory(boardsim::kHolidayMemory, holidayBytes({4, 5, 6}, {1, 1}));
        board->writeMemory(boardsim::kSetpointMemory, QByteArray(80, char(0x11)));
        board->writeMemory(boardsim::kTempAlarmMemory, QByteArray(34, char(0x22)));
    }
    void runThree(bool retrieve) { run({Box::Holiday, Box::Occupied, Box::Alarm}, retrieve); }
    // What the last frame of a write carried (its data bytes, `n` of them).
    QByteArray lastSent(int cmd, int n) const
    {
        const QList<QByteArray> f = framesOf(cmd);
        return f.isEmpty() ? QByteArray("<none>") : f.last().mid(4, n);
    }
};

std::vector<BehindCase> behindCases()
{
    std::vector<BehindCase> rows;
    const std::pair<const char*, LinkKind> carriers[] = {
        {"Serial", LinkKind::Serial}, {"Tcp", LinkKind::Tcp}, {"Gateway", LinkKind::Gateway}};
    for (const auto& [name, kind] : carriers) {
        const std::string n(name);
        const auto add = [&](const std::string& what, bool one, std::vector<double> frame, double again) {
            rows.push_back({n + what, kind, one, std::move(frame), again});
        };
        add("OneAtATime105", true, {1.05}, -1);
        add("OneAtATime150", true, {1.5}, -1);
        add("OneAtATime200", true, {2.0}, -1);
        add("OneAtATime250", true, {2.5}, -1);
        // One frame at a time, every reply sent twice.
        add("OneAtATime105Twice", true, {1.05}, 0.15);
        add("OneAtATime150Twice", true, {1.5}, 0.15);
        add("OneAtATime200Twice", true, {2.0}, 0.15);
        add("OneAtATime250Twice", true, {2.5}, 0.15);
        // Replies 1-3 s after each frame on serial, 2-6 s on TCP.
        const std::vector<double> jitter = {1.2, 0.5, 1.45, 0.8, 1.05, 0.6, 1.5, 0.95, 0.7, 1.3, 0.55, 1.1};
        add("Jitter", false, jitter, -1);
        add("JitterTwice", false, jitter, 0.15);
        // A fast board that sends every reply twice.
        add("FastTwice", true, {0.25}, 0.1);
    }
    return rows;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_P(GluedHolidays, TheRetryIsAnsweredByTheFirstWholeReply)
{
    const QByteArray hol = holidayBytes({1, 2, 3}, {1});
    int reads = 0;
    boardsim::GatewayServer* gateway = GetParam() == LinkKind::Gateway ? &carrier->gatewayServer() : nullptr;
    board->commands().add(25, [hol, &reads, gateway](boardsim::Board& b, const boardsim::Request& r) {
        if (reads++ == 0) {
            if (gateway)
                gateway->holdNextResponse();
            else
                b.glueNextReply();
        }
        return std::optional<QByteArray>(b.replyFrame(r, hol));
    });
    run({Box::Holiday}, true);
    EXPECT_EQ(reads, 2) << d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
    EXPECT_EQ(fileRecord(1).toInt(), 1);
    EXPECT_EQ(fileRecord(3).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(Carriers, GluedHolidays, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

TEST_P(LateHolidays, ASetpointWriteTheBoardRefusesIsCountedAndNamedFailed)
{
    run({Box::Holiday, Box::Occupied});
    // The holidays' first try timed out; the retry was answered.
    EXPECT_EQ(count("Send Data Holiday Schedules ..."), 2) << d.logtext().toStdString();
    EXPECT_EQ(framesOf(24).size(), 2);
    // Every try of the setpoints went out and was refused.
    EXPECT_EQ(count("Send Data Setpoint Occupied Schedules ..."), 3);
    EXPECT_EQ(framesOf(26).size(), 3);
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 1);
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0);
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 0);
    EXPECT_FALSE(d.tally().marked(1));
    EXPECT_TRUE(d.tally().marked(2));
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, LateHolidays,
    ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                       ::testing::Values(Timing::Jitter, Timing::OneAtATime)),
    [](const ::testing::TestParamInfo<std::tuple<LinkKind, Timing>>& i) {
        return carrierName(std::get<0>(i.param)) + (std::get<1>(i.param) == Timing::Jitter ? "Jitter" : "OneFrameAtATime");
    });

// A write the board took is stored though the board refuses the read that
// would check it: nothing is named failed, no set is sent again, and each
// read-back is asked once.
TEST_P(RefusedReadBack, AWriteTakenWhoseReadBackIsRefusedIsStored)
{
    run({Box::Holiday, Box::Occupied});
    const std::string log = d.logtext().toStdString();
    // The holidays' first try timed out and its late acknowledgement
    // answered the retry: the pass can no longer be certain of its replies.
    EXPECT_EQ(framesOf(24).size(), 2) << log;
    EXPECT_EQ(framesOf(26).size(), 1) << log;
    EXPECT_LE(framesOf(25).size(), 1) << log;
    EXPECT_LE(framesOf(27).size(), 1) << log;
    EXPECT_EQ(count("Send Data Setpoint Occupied Schedules ..."), 1) << log;
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0);
    EXPECT_EQ(boardsim::holidayBytes(*board), framesOf(24).last().mid(4, 38));
    EXPECT_EQ(boardsim::setpointBytes(*board), framesOf(26).last().mid(4, 80));
}

INSTANTIATE_TEST_SUITE_P(Carriers, RefusedReadBack,
                         ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// The same send on each carrier (serial over the serial port itself), the
// first holiday write's acknowledgement lost (so that the pass reads back
// what it sent) and the board refusing that read-back, once: the refusal
// costs the time it took to come, not a reply wait, and the set it took
// stands.
class RefusedOnceReadBack : public DwnloadOnCarrier<LinkKind> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 300 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(GetParam(), 0.3, true));
        board->setReplyDelay(0.05 * wait);
        boardsim::ReplyRule holiday;
        holiday.cmd = 24;
        holiday.lose = 1;
        board->addRule(holiday);
        const boardsim::Handler read = *board->commands().find(25);
        auto refused = std::make_shared<bool>(false);
        board->commands().add(25, [read, refused](boardsim::Board& b, const boardsim::Request& r) {
            if (*refused)
                return read(b, r);
            *refused = true;
            return std::optional<QByteArray>(boardsim::Board::nak());
        });
    }
};

TEST_P(RefusedOnceReadBack, ARefusedReadBackCostsTheRefusalAndTheSetStands)
{
    run({Box::Holiday, Box::Occupied});
    const std::string log = d.logtext().toStdString();
    // The read-back, and the frame after it.
    const QList<boardsim::LogEntry>& entries = board->log();
    qsizetype back = -1;
    for (qsizetype i = 0; i < entries.size() && back < 0; ++i)
        if (!entries[i].fromBoard && static_cast<std::uint8_t>(entries[i].bytes[2]) == 25)
            back = i;
    ASSERT_GE(back, 0) << log;
    qsizetype next = back + 1;
    while (next < entries.size() && entries[next].fromBoard)
        ++next;
    ASSERT_LT(next, entries.size()) << log;
    EXPECT_EQ(entries[back + 1].bytes, boardsim::Board::nak());
    // The refusal took a twentieth of a reply wait; a quarter more is the
    // most a busy machine adds, a reply wait the least a wait for it would.
    const double cost = (entries[next].at - entries[back].at) / wait;
    EXPECT_LT(cost, 0.3) << log;
    EXPECT_EQ(framesOf(25).size(), 1) << log;
    EXPECT_EQ(count("Reading Back Holiday Schedules ..."), 1) << log;
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0);
    EXPECT_EQ(boardsim::holidayBytes(*board), framesOf(24).last().mid(4, 38));
    EXPECT_EQ(boardsim::setpointBytes(*board), framesOf(26).last().mid(4, 80));
}

INSTANTIATE_TEST_SUITE_P(Carriers, RefusedOnceReadBack,
                         ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// Every reply is its own request's: the refused write is counted and named
// failed, and no write the board acknowledged is.
TEST_P(SlowBoardSend, ARefusedWriteIsNamedFailedAndNoStoredOneIs)
{
    run({Box::Alarm, Box::Kwh, Box::Pushbutton, Box::Lock});
    const std::string log = d.logtext().toStdString();
    // Every try of the pushbutton overrides went out and was refused.
    EXPECT_EQ(count("Send Data Pushbutton Overrides Schedules ..."), 3) << log;
    EXPECT_EQ(framesOf(49).size(), 3);
    EXPECT_EQ(count("board1.KVL  Pushbutton Override Schedules  Failed "), 1) << log;
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 0);
    EXPECT_TRUE(d.tally().marked(17));
    EXPECT_EQ(d.tally().markedCount(), 1);
    // The alarms before it and the locking after it went out.
    EXPECT_FALSE(framesOf(39).isEmpty());
    EXPECT_FALSE(framesOf(62).isEmpty());
}

// The same board refuses the first holiday frame once (its refusal comes
// after the reply wait) and every setpoint write: the holidays are sent
// again and stored, and only the setpoints are named failed.
TEST_P(SlowBoardSend, AHolidayFrameRefusedOnceLateIsSentAgainAndOnlyTheRefusedSetIsNamed)
{
    const boardsim::Handler store = *board->commands().find(24);
    int holidayFrames = 0;
    board->commands().add(24, [store, &holidayFrames](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        if (holidayFrames++ == 0)
            return boardsim::Board::nak();
        return store(b, r);
    });
    board->addRule({26, {}, 0, false, true});
    run({Box::Holiday, Box::Occupied});
    const std::string log = d.logtext().toStdString();
    EXPECT_GE(holidayFrames, 2) << log;
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 1) << log;
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1) << log;
}

INSTANTIATE_TEST_SUITE_P(
    Boards, SlowBoardSend,
    ::testing::Values(SlowBoardCase{"Serial105", LinkKind::Serial, 1.05, 0},
                      SlowBoardCase{"Tcp105", LinkKind::Tcp, 1.05, 0},
                      SlowBoardCase{"Gateway105", LinkKind::Gateway, 1.05, 0},
                      SlowBoardCase{"Serial140AfterALostAck", LinkKind::Serial, 1.4, 37},
                      SlowBoardCase{"Gateway140AfterALostAck", LinkKind::Gateway, 1.4, 37},
                      SlowBoardCase{"Tcp200AfterALostAck", LinkKind::Tcp, 2.0, 37}),
    [](const ::testing::TestParamInfo<SlowBoardCase>& i) { return std::string(i.param.name); });

// Whatever the board's timing, the tally is the board's memory: the
// setpoints it refused on every frame are named failed, and nothing else;
// the holidays and alarms it stored are what was sent.
TEST_P(BehindBoard, ASendNamesFailedExactlyTheSetsTheBoardRefused)
{
    // The board keeps its own setpoints: every write of them is refused.
    board->commands().add(26, [](boardsim::Board&, const boardsim::Request&) {
        return std::optional<QByteArray>(boardsim::Board::nak());
    });
    runThree(false);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 1) << log;
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("board1.KVL  Alarm Schedules  Failed "), 0) << log;
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 0) << log;
    EXPECT_TRUE(d.tally().marked(2));
    EXPECT_EQ(d.tally().markedCount(), 1);
    EXPECT_EQ(boardsim::holidayBytes(*board), lastSent(24, 38));
    EXPECT_EQ(board->readMemory(boardsim::kTempAlarmMemory, 34), lastSent(39, 34));
    EXPECT_EQ(boardsim::setpointBytes(*board), QByteArray(80, char(0x11)));
    // Never more tries of a set than the retry count allows.
    EXPECT_LE(framesOf(26).size(), 3);
    EXPECT_LE(framesOf(24).size(), 3);
}

// The same board stores every set: nothing is named failed.
TEST_P(BehindBoard, ASendOfSetsTheBoardStoresNamesNothingFailed)
{
    runThree(false);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(boardsim::holidayBytes(*board), lastSent(24, 38));
    EXPECT_EQ(boardsim::setpointBytes(*board), lastSent(26, 80));
    EXPECT_EQ(board->readMemory(boardsim::kTempAlarmMemory, 34), lastSent(39, 34));
}

// A retrieve names nothing failed that the board answered, and stores what
// the board holds.
TEST_P(BehindBoard, ARetrieveNamesNothingFailedThatTheBoardAnswered)
{
    runThree(true);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(fileRecord(1).toInt(), 4) << log;
    EXPECT_EQ(fileRecord(3).toInt(), 6) << log;
}

INSTANTIATE_TEST_SUITE_P(Boards, BehindBoard, ::testing::ValuesIn(behindCases()),
                         [](const ::testing::TestParamInfo<BehindCase>& i) { return i.param.name; });

// The same sets with a board one frame at a time and behind from the
// connection on: the Connect's version check too is answered late, on a
// later try, as Connect tries again. Every set the board stored is named
// stored, none "Not Sent" or "Not Read" for want of its version.
class BehindFromConnect : public BehindBoard {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const BehindCase& c = GetParam();
        ASSERT_NO_FATAL_FAILURE(useCarrier(c.kind, 0.25));
        makeBehind(*board, c.oneAtATime, c.frame, c.again, wait);
        board->writeMemory(boardsim::kHolidayMemory, holidayBytes({4, 5, 6}, {1, 1}));
        board->writeMemory(boardsim::kSetpointMemory, QByteArray(80, char(0x11)));
        board->writeMemory(boardsim::kTempAlarmMemory, QByteArray(34, char(0x22)));
        // Connect tries the version check up to seven times.
        for (int t = 0; t < 7; ++t) {
            form1().version_chk();
            if (!form6().failed())
                break;
        }
        ASSERT_FALSE(form6().failed());
    }
};

std::vector<BehindCase> behindFromConnectCases()
{
    std::vector<BehindCase> rows;
    for (const BehindCase& c : behindCases())
        if (c.oneAtATime && c.again < 0)
            rows.push_back(c);
    return rows;
}

TEST_P(BehindFromConnect, ASendNamesStoredEverySetTheBoardStored)
{
    runThree(false);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(d.logtext().count("Could Not Be Read"), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(boardsim::holidayBytes(*board), lastSent(24, 38)) << log;
    EXPECT_EQ(boardsim::setpointBytes(*board), lastSent(26, 80)) << log;
    EXPECT_EQ(board->readMemory(boardsim::kTempAlarmMemory, 34), lastSent(39, 34)) << log;
}

TEST_P(BehindFromConnect, ARetrieveNamesStoredEverySetTheBoardAnswered)
{
    runThree(true);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(d.logtext().count("Could Not Be Read"), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(fileRecord(1).toInt(), 4) << log;
    EXPECT_EQ(fileRecord(3).toInt(), 6) << log;
}

INSTANTIATE_TEST_SUITE_P(Boards, BehindFromConnect, ::testing::ValuesIn(behindFromConnectCases()),
                         [](const ::testing::TestParamInfo<BehindCase>& i) { return i.param.name; });

// A bus behind the carrier (a gateway, a device server, a serial line)
// whose one board answers every address, one frame at a time and late from
// the connection's first frame on, and a job of two board files: Connect
// checks the version of address 2 first, trying again as it does, and the
// run over board 1's file then reads address 1's. A reply still owed holds
// the line for every address until it could come, and the late first
// replies teach the line's time: every version read is answered, every set
// the board stored is named stored, and the retrieved file is the board's.
class BehindOnTheBus : public BehindBoard {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const BehindCase& c = GetParam();
        ASSERT_NO_FATAL_FAILURE(useCarrier(c.kind, 0.25));
        board->addAddress(2);
        makeBehind(*board, c.oneAtATime, c.frame, c.again, wait);
        board->writeMemory(boardsim::kHolidayMemory, holidayBytes({4, 5, 6}, {1, 1}));
        board->writeMemory(boardsim::kSetpointMemory, QByteArray(80, char(0x11)));
        board->writeMemory(boardsim::kTempAlarmMemory, QByteArray(34, char(0x22)));
        const int address = frameHeader().address;
        frameHeader().address = 2;
        for (int t = 0; t < 7; ++t) {
            form1().version_chk();
            if (!form6().failed())
                break;
        }
        ASSERT_FALSE(form6().failed());
        frameHeader().address = address;
    }
    // Frames the board took of each address.
    int framesTo(int address) const
    {
        const QList<QByteArray> all = board->requests();
        return static_cast<int>(std::count_if(all.begin(), all.end(), [address](const QByteArray& f) {
            return f.size() > 1 && static_cast<std::uint8_t>(f[1]) == address;
        }));
    }
};

std::vector<BehindCase> behindOnTheBusCases()
{
    std::vector<BehindCase> rows;
    for (const BehindCase& c : behindFromConnectCases())
        rows.push_back(c);
    return rows;
}

TEST_P(BehindOnTheBus, ASendNamesStoredEverySetTheBoardStored)
{
    runThree(false);
    const std::string log = d.logtext().toStdString();
    EXPECT_GT(framesTo(2), 0);
    EXPECT_EQ(d.logtext().count("Could Not Be Read"), 0) << log;
    EXPECT_EQ(d.logtext().count("Not Sent"), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(boardsim::holidayBytes(*board), lastSent(24, 38)) << log;
    EXPECT_EQ(boardsim::setpointBytes(*board), lastSent(26, 80)) << log;
    EXPECT_EQ(board->readMemory(boardsim::kTempAlarmMemory, 34), lastSent(39, 34)) << log;
}

TEST_P(BehindOnTheBus, ARetrieveNamesStoredEverySetAndTheFileIsTheBoards)
{
    runThree(true);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(d.logtext().count("Could Not Be Read"), 0) << log;
    EXPECT_EQ(d.logtext().count("Not Read"), 0) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    EXPECT_EQ(fileRecord(1).toInt(), 4) << log;
    EXPECT_EQ(fileRecord(3).toInt(), 6) << log;
}

INSTANTIATE_TEST_SUITE_P(Lines, BehindOnTheBus, ::testing::ValuesIn(behindOnTheBusCases()),
                         [](const ::testing::TestParamInfo<BehindCase>& i) { return i.param.name; });

// "Retrieve Controller Data To File" of the input and output titles alone
// from a board that takes one frame at a time and 2 or 2.5 reply waits over
// each (or over each title read only, its other frames answered at once, so
// its time is not learnt from them), on each carrier. Block n's reply names
// its block in its byte 5:
// every title in the board file is then the board's own title of that
// place, or, where its block's read failed, the title the file held.
struct TitlesCase {
    LinkKind kind;
    double frame;    // reply waits the board takes over each frame
    bool titlesOnly; // over each title read, every other frame answered at once
};

class SlowTitlesRetrieve : public DwnloadOnCarrier<TitlesCase> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        const TitlesCase& c = GetParam();
        for (int block = 1; block <= 8; ++block) {
            QByteArray fields;
            for (int i = 3 * block - 2; i <= 3 * block; ++i)
                fields += boardTitle(i).toLatin1().leftJustified(25, ' ');
            board->writeMemory(boardsim::kBlockMemory + 75 * (block - 1), fields);
        }
        for (int i = 1; i <= 24; ++i)
            titles::title(i) = fileTitle(i);
        ASSERT_TRUE(form1().dbsave());
        // A reply wait lasts 250 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(c.kind, 0.25));
        ASSERT_NO_FATAL_FAILURE(answeredAtConnect());
        board->setOneAtATime(true);
        if (c.titlesOnly) {
            boardsim::ReplyRule slow;
            slow.cmd = 87;
            slow.late = c.frame * wait;
            board->addRule(slow);
        } else {
            board->setReplyDelay(c.frame * wait);
        }
    }
    static QString boardTitle(int i) { return QStringLiteral("Board title %1").arg(i); }
    static QString fileTitle(int i) { return QStringLiteral("File title %1").arg(i); }
};

TEST_P(SlowTitlesRetrieve, EachTitleIsItsBlocksOwnOrTheFilesAsItWas)
{
    runOnly(Box::Titles, true);
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(framesOf(87).size() >= 8, true) << log;
    // The board file as the next open reads it.
    for (int i = 1; i <= 24; ++i)
        titles::title(i).clear();
    ASSERT_TRUE(form1().dbopen());
    int own = 0;
    for (int i = 1; i <= 24; ++i) {
        const QString t = titles::title(i).trimmed();
        EXPECT_TRUE(t == boardTitle(i) || t == fileTitle(i)) << "title " << i << ": " << t.toStdString() << "\n" << log;
        own += t == boardTitle(i) ? 1 : 0;
    }
    // Named done, it is the board's in full.
    if (count("Data Sent 100% Successful !") == 1)
        EXPECT_EQ(own, 24) << log;
}

INSTANTIATE_TEST_SUITE_P(Boards, SlowTitlesRetrieve,
                         ::testing::Values(TitlesCase{LinkKind::Serial, 2.0, false}, TitlesCase{LinkKind::Serial, 2.5, false},
                                           TitlesCase{LinkKind::Tcp, 2.0, false}, TitlesCase{LinkKind::Tcp, 2.5, false},
                                           TitlesCase{LinkKind::Gateway, 2.0, false}, TitlesCase{LinkKind::Gateway, 2.5, false},
                                           TitlesCase{LinkKind::Serial, 2.0, true}, TitlesCase{LinkKind::Serial, 2.5, true},
                                           TitlesCase{LinkKind::Tcp, 2.0, true}, TitlesCase{LinkKind::Tcp, 2.5, true},
                                           TitlesCase{LinkKind::Gateway, 2.0, true}, TitlesCase{LinkKind::Gateway, 2.5, true}),
                         [](const ::testing::TestParamInfo<TitlesCase>& i) {
                             return carrierName(i.param.kind) + (i.param.frame < 2.2 ? "Frame200" : "Frame250") +
                                    (i.param.titlesOnly ? "TitlesOnly" : "");
                         });

// "Send File Data To Controller" and its retrieve of the holidays and the
// input and output titles on each carrier (serial over the serial port
// itself), one title block's write or read lost once: the board holds titles
// of its own, the board file others.
class LostTitleBlock : public DwnloadOnCarrier<LinkKind> {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (HasFatalFailure())
            return;
        for (int block = 1; block <= 8; ++block) {
            QByteArray fields;
            for (int i = 3 * block - 2; i <= 3 * block; ++i)
                fields += boardTitle(i).toLatin1().leftJustified(25, ' ');
            board->writeMemory(boardsim::kBlockMemory + 75 * (block - 1), fields);
        }
        board->writeMemory(boardsim::kHolidayMemory, holidayBytes({4, 5, 6}, {1, 1}));
        for (int i = 1; i <= 24; ++i)
            titles::title(i) = fileTitle(i);
        ASSERT_TRUE(form1().dbsave());
        // A reply wait lasts 250 ms on every carrier.
        ASSERT_NO_FATAL_FAILURE(useCarrier(GetParam(), 0.25, true));
        ASSERT_NO_FATAL_FAILURE(answeredAtConnect());
    }
    static QString boardTitle(int i) { return QStringLiteral("Board title %1").arg(i); }
    static QString fileTitle(int i) { return QStringLiteral("File title %1").arg(i); }
    // The reply to the first frame of `cmd` for block 4 is lost.
    void loseBlockFourOnce(int cmd)
    {
        const boardsim::Handler h = *board->commands().find(cmd);
        auto lost = std::make_shared<bool>(false);
        board->commands().add(cmd, [h, lost, cmd](boardsim::Board& b, const boardsim::Request& r) {
            if (!*lost && !r.data.isEmpty() && r.data[0] == 4) {
                *lost = true;
                boardsim::ReplyRule rule;
                rule.cmd = cmd;
                rule.data = r.data;
                rule.lose = 1;
                b.addRule(rule);
            }
            return h(b, r);
        });
    }
    // A pass of the holidays and titles, clean, then with block 4 lost once:
    // the reply waits the loss cost beyond the clean pass. Nothing may be
    // held for a late reply: a hold is what a stall is made of, whatever
    // the machine's load does to the two passes' times.
    double lossCost(bool retrieve)
    {
        double from = programSeconds();
        run({Box::Holiday, Box::Titles}, retrieve);
        const double clean = programSeconds() - from;
        EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << d.logtext().toStdString();
        d.unload(); // opened again, with every box ticked
        loseBlockFourOnce(retrieve ? 87 : 86);
        board->clearLog();
        const HoldsTold holds;
        from = programSeconds();
        run({Box::Holiday, Box::Titles}, retrieve);
        const double cost = (programSeconds() - from - clean) / wait;
        EXPECT_EQ(holds.count(), 0) << d.logtext().toStdString();
        return cost;
    }
    // Block n's titles as the board holds them.
    QString boardBlock(int n) const
    {
        return QString::fromLatin1(board->readMemory(boardsim::kBlockMemory + 75 * (n - 1), 75));
    }
};

// The lost write costs its reply wait: the blocks after it and the titles'
// second try go as soon as their acknowledgements are in. Every block is
// stored, and the pass says so.
TEST_P(LostTitleBlock, ALostTitleWriteCostsItsReplyWait)
{
    const double cost = lossCost(false);
    const std::string log = d.logtext().toStdString();
    EXPECT_LT(cost, 1.75) << log;
    EXPECT_EQ(count("Sending Point Assignment Data ..."), 2) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    for (int n = 1; n <= 8; ++n) {
        QString fields;
        for (int i = 3 * n - 2; i <= 3 * n; ++i)
            fields += fileTitle(i).leftJustified(25, ' ');
        EXPECT_EQ(boardBlock(n), fields) << "block " << n;
    }
    EXPECT_EQ(boardsim::holidayBytes(*board), framesOf(24).last().mid(4, 38));
}

// The lost read costs its reply wait: the reads after it and the titles'
// second try go as soon as their replies are in. The board file holds every
// title as the board does, and the pass says so.
TEST_P(LostTitleBlock, ALostTitleReadCostsItsReplyWait)
{
    const double cost = lossCost(true);
    const std::string log = d.logtext().toStdString();
    EXPECT_LT(cost, 1.75) << log;
    EXPECT_EQ(count("Receive Point Assignment Data ..."), 2) << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1) << log;
    EXPECT_EQ(d.tally().markedCount(), 0) << log;
    for (int i = 1; i <= 24; ++i)
        titles::title(i).clear();
    ASSERT_TRUE(form1().dbopen());
    for (int i = 1; i <= 24; ++i)
        EXPECT_EQ(titles::title(i).trimmed(), boardTitle(i)) << "title " << i;
    EXPECT_EQ(fileRecord(1).toInt(), 4) << log;
    EXPECT_EQ(fileRecord(3).toInt(), 6) << log;
}

INSTANTIATE_TEST_SUITE_P(Carriers, LostTitleBlock, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

TEST_F(DwnloadTest, OpeningTicksEveryBoxButKeypadAndTheBoxesExcludeEachOther)
{
    d.load();
    EXPECT_EQ(d.form()->windowTitle(), "Restore System Data");
    EXPECT_TRUE(d.brddl()->isChecked());
    for (Box b : {Box::Holiday, Box::Occupied, Box::Unoccupied, Box::Daily, Box::Lite, Box::Alarm, Box::Kwh,
                  Box::Pushbutton, Box::Lock, Box::Sensor, Box::History, Box::Titles})
        EXPECT_TRUE(d.box(b)->isChecked()) << transfer::boxName(b).toStdString();
    EXPECT_FALSE(d.box(Box::Keypad)->isChecked());
    d.box(Box::Keypad)->setChecked(true);
    EXPECT_FALSE(d.box(Box::Unoccupied)->isChecked());
    d.box(Box::Unoccupied)->setChecked(true);
    EXPECT_FALSE(d.box(Box::Keypad)->isChecked());
    d.dlall()->click();
    EXPECT_FALSE(d.box(Box::Holiday)->isChecked());
    EXPECT_FALSE(d.box(Box::Titles)->isChecked());
    // A second opening starts over whatever was chosen.
    d.sysdl()->setChecked(true);
    ASSERT_TRUE(d.unload());
    d.load();
    EXPECT_TRUE(d.brddl()->isChecked());
    EXPECT_TRUE(d.box(Box::Holiday)->isChecked());
    EXPECT_TRUE(d.dlall()->isChecked() == false);
    d.form()->resize(520, 560);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("dwnload-window.png")));
}

TEST_F(DwnloadTest, SendOfEveryDataSetAtFirmware24)
{
    d.load();
    d.dlapply_Click();
    const QStringList expected = {
        "Send Data Holiday Schedules ...",
        "Send Data Setpoint Occupied Schedules ...",
        "Send Data Reset Control Schedules ...",
        "Send Data Daily Schedule ...",
        "Send Data Time Schedule ...",
        "Send Data Alarm Schedules ...",
        "Send Data kwh/kw load shedding Schedules ...",
        "Send Data Pushbutton Overrides Schedules ...",
        "Send Data Locking Schedule ...",
        "Send Data Sensor Setup ...",
        "Send Data History Mode ...",
        "Send Data Global Communication ...",
        "Sending Point Assignment Data ...",
        "board1.KVL Complete",
        "Data Sent 100% Successful !",
        "",
        "",
    };
    EXPECT_EQ(logLines(), expected);
    EXPECT_EQ(framesOf(24).size(), 1);          // the holidays went once
    for (int output = 1; output <= 8; ++output) // one daily frame an output
        EXPECT_EQ(framesOf(8 + 2 * (output - 1)).size(), 1) << output;
    EXPECT_EQ(d.dlcnt, 9);
    EXPECT_TRUE(d.exitButton()->isEnabled());
    EXPECT_TRUE(form1().udstop);
    EXPECT_FALSE(d.running());
}

// The log box shows the run's whole log, line by line as it grows, with the
// caret at its end; a second run shows only its own log; a canceled run
// shows the cancel text and the next run its log again.
TEST_F(DwnloadTest, TheLogBoxShowsTheWholeLogOfTheRunWithTheCaretAtItsEnd)
{
    const auto shown = [this] {
        QPlainTextEdit whole;
        whole.setPlainText(d.logtext());
        return whole.toPlainText();
    };
    d.load();
    QStringList seen;
    bool asTheLog = true;
    QObject::connect(d.dlstat()->document(), &QTextDocument::contentsChanged, d.dlstat(), [&] {
        if (!d.logtext().isEmpty())
            asTheLog = asTheLog && d.dlstat()->toPlainText() == shown();
    });
    for (int run = 1; run <= 2; ++run) {
        d.dlapply_Click();
        EXPECT_EQ(d.dlstat()->toPlainText(), shown()) << run;
        EXPECT_TRUE(d.dlstat()->textCursor().atEnd()) << run;
        EXPECT_FALSE(d.dlstat()->document()->isUndoAvailable()) << run;
        EXPECT_FALSE(d.dlstat()->document()->isModified()) << run;
        EXPECT_EQ(d.logtext().count("board1.KVL Complete"), 1) << run;
        seen << d.dlstat()->toPlainText();
    }
    EXPECT_TRUE(asTheLog);
    EXPECT_EQ(seen[0], seen[1]);
    EXPECT_TRUE(seen[0].startsWith("Send Data Holiday Schedules ...\nSend Data Setpoint Occupied Schedules ...\n"))
        << seen[0].toStdString();

    // Canceled: the cancel text; the next run shows its log again.
    board->commands().add(24, [this](boardsim::Board&, const boardsim::Request&) {
        d.dlcancel_Click();
        return std::optional<QByteArray>(boardsim::Board::ack());
    });
    d.dlapply_Click();
    EXPECT_EQ(d.dlstat()->toPlainText(), "Send Data Canceled");
    board->commands().add(24, [](boardsim::Board&, const boardsim::Request&) {
        return std::optional<QByteArray>(boardsim::Board::ack());
    });
    d.dlapply_Click();
    EXPECT_EQ(d.dlstat()->toPlainText(), shown());
    EXPECT_EQ(d.dlstat()->toPlainText(), seen[0]);
}

TEST_F(DwnloadTest, SilentHolidayIsTriedRetryCountPlusOneTimesAndCounted)
{
    board->commands().add(
        24, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
    d.load();
    d.dlall()->click(); // every box clear
    d.box(Box::Holiday)->setChecked(true);
    d.box(Box::Occupied)->setChecked(true);
    d.dlapply_Click();
    EXPECT_EQ(count("Send Data Holiday Schedules ..."), 3);
    EXPECT_EQ(count("Send Data Setpoint Occupied Schedules ..."), 1);
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 1);
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
    EXPECT_TRUE(d.tally().marked(1));
}

TEST_F(DwnloadTest, AFailureOfAnEarlierExchangeOfTheLastTryCounts)
{
    // Every try of the alarm send makes two exchanges: the first goes
    // unanswered, the second is answered.
    StandIn* alarm = useStandIn("alarm", {"alload", "alreceive"});
    boardsim::Board* b = board.get();
    alarm->setRoutine("alload", [b] {
        b->inject({boardsim::Fault::Silence, -1, 0, 1});
        // (A holiday read: a version check that fails once the board has
        // answered its version is no failure of the try.)
        Form1& f = form1();
        for (int i = 0; i < 2; ++i) {
            frameHeader().header(f.txd, 25, 0, 44);
            form6().sendit(f.txd);
            form6().receive(f.rxd);
        }
    });
    run({Box::Alarm});
    EXPECT_EQ(count("Send Data Alarm Schedules ..."), 3);
    EXPECT_EQ(count("board1.KVL  Alarm Schedules  Failed "), 1);
}

TEST_F(DwnloadTest, MissingWindowIsAFailureOfItsDataSetWithALogLine)
{
    removeWindow("pboverride");
    run({Box::Pushbutton, Box::Holiday});
    EXPECT_EQ(count("board1.KVL  Pushbutton Override Schedules  Not Available In This Program"), 1);
    EXPECT_EQ(count("board1.KVL  Pushbutton Override Schedules  Failed "), 1);
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
    EXPECT_EQ(count("board1.KVL Complete"), 1);
}

TEST_F(DwnloadTest, OfflineStartOnlyShowsTheMessage)
{
    form1().online = 0;
    d.load();
    d.dlapply_Click();
    EXPECT_EQ(d.dlstat()->toPlainText(), "System Must Be Online To Send Data");
    EXPECT_TRUE(board->requests().isEmpty());
}

TEST_F(DwnloadTest, CancelDuringHolidayEndsThePassWithTheCancelText)
{
    d.load();
    d.dlall()->click();
    d.box(Box::Holiday)->setChecked(true);
    d.box(Box::Occupied)->setChecked(true);
    board->commands().add(24, [this](boardsim::Board& b, const boardsim::Request&) {
        d.dlcancel_Click();
        return std::optional<QByteArray>(boardsim::Board::ack());
        Q_UNUSED(b);
    });
    d.dlapply_Click();
    EXPECT_EQ(d.dlstat()->toPlainText(), "Send Data Canceled");
    EXPECT_EQ(count("Send Data Setpoint Occupied Schedules ..."), 0);
    EXPECT_EQ(count("board1.KVL Complete"), 0);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
}

TEST_F(DwnloadTest, SecondStartDuringARunIsRefusedAndCloseBeeps)
{
    d.load();
    d.dlall()->click();
    d.box(Box::Holiday)->setChecked(true);
    int inner = 0;
    board->commands().add(24, [&](boardsim::Board&, const boardsim::Request&) {
        ++inner;
        d.dlapply_Click();        // refused
        EXPECT_FALSE(d.unload()); // refused with a beep
        return std::optional<QByteArray>(boardsim::Board::ack());
    });
    Dialogs::clear();
    d.dlapply_Click();
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(Dialogs::beeps(), 2);
    EXPECT_EQ(count("board1.KVL Complete"), 1);
}

TEST_F(DwnloadTest, SecdelayOfZeroReturns)
{
    d.delay = 0;
    d.secdelay();
    d.delay = -5;
    d.secdelay();
    d.delay = 1500;
    const double t0 = programSeconds();
    d.secdelay();
    EXPECT_GE(programSeconds() - t0, 1.5);
}

TEST_F(DwnloadTest, AllBoardsSkipsAFileWithoutAddressAndKeepsEachBoardsData)
{
    // Three board files; "plant.KVL" names no board.
    const QString dir = QFileInfo(boardPath).absolutePath();
    QStringList records(1695);
    records[0] = "7";
    ASSERT_TRUE(record::writeTextFile(dir + "/board2.KVL", 128, records, nullptr));
    ASSERT_TRUE(record::writeTextFile(dir + "/plant.KVL", 128, records, nullptr));
    board->addAddress(2);
    run({Box::Holiday}, false, true);
    EXPECT_EQ(d.brdcnt()->text(), "3");
    EXPECT_EQ(count("plant.KVL No Board Address In File Name, Skipped"), 1);
    EXPECT_EQ(count("board1.KVL Complete"), 1);
    EXPECT_EQ(count("board2.KVL Complete"), 1);
    // The run's last summary does not call a run that skipped a file whole.
    EXPECT_TRUE(d.logtext().endsWith("plant.KVL No Board Address In File Name, Skipped\r\n"
                                     "plant.KVL  Board File Skipped  Failed \r\nSend Data Failure Count = 1\r\n\r\n"))
        << d.logtext().toStdString();
    // One holiday frame a board, each to its own address.
    const auto frames = framesOf(24);
    ASSERT_EQ(frames.size(), 2);
    EXPECT_EQ(int(frames[0][1]), 1);
    EXPECT_EQ(int(frames[1][1]), 2);
    EXPECT_EQ(int(frames[1][4]), 7); // board 2's own holidays
}

// One board, one file: beside board1.KVL, plant_002.KVL with two
// file-manager copies (which name board 2 too and sort before it), and two
// plain names of board 3. A retrieve over all board files reads board 2
// once, into plant_002.KVL; each copy is passed over, naming plant_002.KVL,
// and board 3 is passed over with a line naming both its files. Nothing is
// asked of board 3, and no file but the boards' own is written.
TEST_F(DwnloadTest, AllBoardsPassesOverACopyAndABoardNamedByTwoFiles)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    const QStringList others = {"Copy of plant_002.KVL", "plant_002 - Copy.KVL", "board3.KVL", "site_003.KVL"};
    QStringList records(1695);
    for (const QString& name : others + QStringList{"plant_002.KVL"}) {
        records[0] = name;
        ASSERT_TRUE(record::writeTextFile(dir + "/" + name, 128, records, nullptr));
    }
    QMap<QString, QByteArray> before;
    for (const QString& name : others)
        before[name] = fileBytes(dir + "/" + name);
    const QByteArray plant2 = fileBytes(dir + "/plant_002.KVL");
    board->addAddress(2);
    board->addAddress(3);
    runAllBoards(true);
    EXPECT_EQ(d.brdcnt()->text(), "6");
    EXPECT_EQ(count("board1.KVL Complete"), 1) << d.logtext().toStdString();
    EXPECT_EQ(count("plant_002.KVL Complete"), 1) << d.logtext().toStdString();
    for (const QString copy : {"Copy of plant_002.KVL", "plant_002 - Copy.KVL"})
        EXPECT_EQ(count(copy + " Not Passed (" + copy + " Is A Copy Of plant_002.KVL, Board 2's File: A Copy Is "
                        "Only Viewed, So Nothing Of It Is Sent Or Saved. To Use What It Holds, Copy It Over "
                        "plant_002.KVL In A File Manager, Or Rename plant_002.KVL Or Remove It In Edit Job And Then "
                        "Rename The Copy plant_002.KVL; Then Open plant_002.KVL.), Skipped"),
                  1)
            << d.logtext().toStdString();
    const QString clash = "board3.KVL And site_003.KVL Both Name Board 3 And Neither Is Chosen As Its File: One Board "
                          "Has One File, So Neither Is Sent Or Saved. Open The One That Is Board 3's File And Answer "
                          "Yes When Asked, Or Rename Or Remove The Other In Edit Job.";
    for (const QString name : {"board3.KVL", "site_003.KVL"})
        EXPECT_EQ(count(name + " Not Passed (" + clash + "), Skipped"), 1) << d.logtext().toStdString();
    // Which file is board 3's is for the user to decide: both count as
    // failures. The copies beside plant_002.KVL do not.
    EXPECT_TRUE(d.logtext().endsWith("board3.KVL  Board File Skipped  Failed \r\nsite_003.KVL  Board File Skipped  "
                                     "Failed \r\n" + transfer::kCountLine + "2\r\n\r\n"))
        << d.logtext().toStdString();
    for (const QString copy : {"Copy of plant_002.KVL", "plant_002 - Copy.KVL"})
        EXPECT_EQ(count(copy + "  Board File Skipped  Failed "), 0) << d.logtext().toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    for (const QString& name : others)
        EXPECT_EQ(fileBytes(dir + "/" + name), before[name]) << name.toStdString();
    EXPECT_NE(fileBytes(dir + "/plant_002.KVL"), plant2); // retrieved into
    // Board 2 read once; board 3 never.
    int to2 = 0;
    for (const QByteArray& r : board->requests()) {
        ASSERT_GT(r.size(), 2);
        EXPECT_NE(int(r[1]), 3);
        to2 += r[1] == 2 && r[2] == 7 ? 1 : 0;
    }
    EXPECT_EQ(to2, 1);
}

// File-manager copies beside their boards' own files: "board1 - Copy.KVL"
// (its name gives no address), "Copy of plant_002.KVL" and
// "plant_002.old.KVL" (both name board 2, whose file is plant_002.KVL; the
// last sorts last). A send and a retrieve over all board files pass each
// copy over on purpose, naming it in the log, and count no failure: every
// board is served from its own file, and the run ends clean. No copy is
// written. Sending the current board file when that is a copy sends
// nothing the user asked for: that is still a failure.
TEST_F(DwnloadTest, AllBoardsRunWithCopiesBesideTheBoardsFilesEndsClean)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    const QStringList copies = {"board1 - Copy.KVL", "Copy of plant_002.KVL", "plant_002.old.KVL"};
    QStringList records(1695);
    for (const QString& name : copies + QStringList{"plant_002.KVL"}) {
        records[0] = name;
        ASSERT_TRUE(record::writeTextFile(dir + "/" + name, 128, records, nullptr));
    }
    QMap<QString, QByteArray> before;
    for (const QString& name : copies)
        before[name] = fileBytes(dir + "/" + name);
    board->addAddress(2);
    for (bool retrieve : {false, true}) {
        SCOPED_TRACE(retrieve);
        board->clearLog();
        runAllBoards(retrieve);
        const QString log = d.logtext();
        EXPECT_EQ(d.brdcnt()->text(), "5");
        EXPECT_EQ(count("board1.KVL Complete"), 1) << log.toStdString();
        EXPECT_EQ(count("plant_002.KVL Complete"), 1) << log.toStdString();
        for (const QString& copy : copies) {
            const QString why = jobstore::passedOverReason(dir, copy);
            EXPECT_FALSE(why.isEmpty());
            EXPECT_EQ(jobstore::copiedBoardFile(dir, copy), copy.contains("board1") ? "board1.KVL" : "plant_002.KVL");
            EXPECT_EQ(count(copy + " Not Passed (" + why + "), Skipped"), 1) << log.toStdString();
            EXPECT_EQ(fileBytes(dir + "/" + copy), before[copy]) << copy.toStdString();
        }
        EXPECT_FALSE(log.contains("Failed")) << log.toStdString();
        EXPECT_FALSE(log.contains(transfer::kCountLine)) << log.toStdString();
        EXPECT_TRUE(log.endsWith("plant_002.old.KVL Not Passed (" + jobstore::passedOverReason(dir, "plant_002.old.KVL") +
                                 "), Skipped\r\nData Sent 100% Successful !\r\n\r\n"))
            << log.toStdString();
        // Each board at its own address, nothing elsewhere.
        QSet<int> addressed;
        for (const QByteArray& r : board->requests()) {
            ASSERT_GT(r.size(), 2);
            addressed << int(r[1]);
        }
        EXPECT_EQ(addressed, (QSet<int>{1, 2}));
    }
    // The current board file is the copy: nothing the user asked for is sent.
    ASSERT_TRUE(jobstore::switchBoardFile(dir + "/board1 - Copy.KVL", "board1 - Copy.KVL"));
    d.brddl()->setChecked(true);
    run({Box::Holiday});
    EXPECT_EQ(count("board1 - Copy.KVL  Board File Skipped  Failed "), 1) << d.logtext().toStdString();
    EXPECT_TRUE(d.logtext().endsWith(transfer::kCountLine + "1\r\n\r\n")) << d.logtext().toStdString();
    EXPECT_EQ(fileBytes(dir + "/board1 - Copy.KVL"), before["board1 - Copy.KVL"]);
}

TEST_F(DwnloadTest, RetrieveStoresTheHolidaysAndKeepsTheZoneAddress)
{
    const QByteArray hol = holidayBytes({1, 2, 3}, {1});
    board->commands().add(25, [hol](boardsim::Board& b, const boardsim::Request& r) {
        return std::optional<QByteArray>(b.replyFrame(r, hol));
    });
    rec(1640) = "42";
    form6().zonedata = 42;
    ASSERT_TRUE(form1().dbsave());
    run({Box::Holiday, Box::Titles, Box::History}, true);
    EXPECT_EQ(count("Receive Data Global Communication ..."), 1);
    EXPECT_EQ(count("Receive Holiday Schedules ..."), 1);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
    EXPECT_EQ(fileRecord(1).toInt(), 1);
    EXPECT_EQ(fileRecord(3).toInt(), 3);
    EXPECT_EQ(fileRecord(1640), "42");
}

// A retrieve ends in saving the board file: a board file that cannot take
// it (read-only) is skipped before anything is asked of the board, and the
// log says why; a send to the board is not held back by it.
TEST_F(DwnloadTest, ARetrieveIntoABoardFileThatCannotBeWrittenAsksTheBoardNothing)
{
    ASSERT_TRUE(form1().dbsave());
    const QByteArray before = [&] {
        QFile f(boardPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_TRUE(QFile::setPermissions(boardPath, QFile::ReadOwner | QFile::ReadGroup));
    board->clearLog();
    runOnly(Box::Holiday, true);
    EXPECT_TRUE(board->requests().isEmpty());
    const QString name = QFileInfo(boardPath).fileName();
    EXPECT_EQ(count(name + " Cannot Be Written (" + name + " is read-only: permission denied), Skipped"), 1)
        << d.logtext().toStdString();
    QFile f(boardPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    f.close();
    runOnly(Box::Holiday, false);
    EXPECT_EQ(framesOf(24).size(), 1);
    ASSERT_TRUE(QFile::setPermissions(boardPath, QFile::ReadOwner | QFile::WriteOwner));
}

// A board file whose read stopped at a value it cannot hold is never saved,
// and what was not read of it is not its own: neither direction asks the
// board anything of it. The log says why and the summary counts it.
TEST_F(DwnloadTest, ABoardFileNotReadCompletelyIsSkippedBeforeAnyRequest)
{
    QStringList records(1695);
    records[0] = "5";
    records[611 - 1] = "300"; // no byte: the read stops here
    ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    ASSERT_TRUE(form1().openBoardFile(boardPath));
    ASSERT_FALSE(form1().dbopen());
    const QByteArray before = fileBytes(boardPath);
    struct Case {
        bool retrieve;
        const char* line;
    } cases[] = {
        {true, "board1.KVL Cannot Be Written (board1.KVL was not read completely), Skipped"},
        {false, "board1.KVL Cannot Be Sent (board1.KVL was not read completely), Skipped"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.retrieve ? "retrieve" : "send");
        Dialogs::clear();
        board->clearLog();
        runOnly(Box::Holiday, c.retrieve);
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_EQ(count(c.line), 1) << d.logtext().toStdString();
        EXPECT_EQ(count("board1.KVL  Board File Skipped  Failed "), 1);
        EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
        EXPECT_EQ(count("Data Sent 100% Successful !"), 0);
        EXPECT_EQ(fileBytes(boardPath), before);
        ASSERT_TRUE(d.unload());
    }
}

// In an all-boards Receive a board file not read completely is skipped
// before its first request, and the boards after it are received; the
// run's last summary names it.
TEST_F(DwnloadTest, AnAllBoardsReceiveSkipsABoardFileNotReadCompletelyAndGoesOn)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    QStringList records(1695);
    ASSERT_TRUE(record::writeTextFile(dir + "/board3.KVL", 128, records, nullptr));
    records[611 - 1] = "300";
    ASSERT_TRUE(record::writeTextFile(dir + "/board2.KVL", 128, records, nullptr));
    const QByteArray board2 = fileBytes(dir + "/board2.KVL");
    board->addAddress(2);
    board->addAddress(3);
    runAllBoards(true);
    for (const QByteArray& f : board->requests())
        EXPECT_TRUE(f.size() < 2 || f[1] != 2) << f.toHex(' ').toStdString();
    const QList<QByteArray> holidays = framesOf(25);
    ASSERT_EQ(holidays.size(), 2);
    EXPECT_EQ(int(holidays[0][1]), 1);
    EXPECT_EQ(int(holidays[1][1]), 3);
    EXPECT_EQ(count("board2.KVL Cannot Be Written (board2.KVL was not read completely), Skipped"), 1)
        << d.logtext().toStdString();
    EXPECT_EQ(count("board3.KVL Complete"), 1);
    EXPECT_TRUE(d.logtext().endsWith("board3.KVL Complete\r\nboard2.KVL  Board File Skipped  Failed \r\n"
                                     "Send Data Failure Count = 1\r\n\r\n"))
        << d.logtext().toStdString();
    EXPECT_EQ(fileBytes(dir + "/board2.KVL"), board2);
    // The switch's own report of the read, once.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 6   Overflow"});
}

// A Receive whose closing save fails has not kept what it read: every data
// set it stored is counted failed, the log says why, and no box stops the
// run (the titles' own save inside the pass included).
TEST_F(DwnloadTest, AReceiveWhoseSaveFailsCountsEveryDataSetItStored)
{
    ASSERT_TRUE(form1().dbsave());
    const QByteArray before = fileBytes(boardPath);
    Dialogs::clear();
    setWriteFailureHook([](qint64) { return false; });
    run({Box::Holiday, Box::Occupied, Box::Titles}, true);
    setWriteFailureHook(nullptr);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(count("board1.KVL Was Not Saved (board1.KVL cannot be written: no space left on device)"), 1)
        << d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 1);
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 1);
    EXPECT_EQ(count("board1.KVL  Input Output Titles  Failed "), 1);
    EXPECT_EQ(count("Send Data Failure Count = 3"), 1);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 0);
    EXPECT_EQ(fileBytes(boardPath), before);
}

// The log tells a failed closing save before the pass's end, on the current
// board file and in an all-boards run alike.
TEST_F(DwnloadTest, AReceiveTellsItsFailedSaveBeforeItsEnd)
{
    for (const bool allBoards : {false, true}) {
        SCOPED_TRACE(allBoards ? "all boards" : "current board");
        setWriteFailureHook([](qint64) { return false; });
        d.dlmode = true;
        d.load();
        d.dlall()->click();
        d.box(Box::Holiday)->setChecked(true);
        d.sysdl()->setChecked(allBoards);
        d.dlapply_Click();
        d.dlmode = false;
        setWriteFailureHook(nullptr);
        const QStringList lines = logLines();
        const qsizetype notSaved =
            lines.indexOf("board1.KVL Was Not Saved (board1.KVL cannot be written: no space left on device)");
        ASSERT_GE(notSaved, 0) << d.logtext().toStdString();
        EXPECT_EQ(lines.value(notSaved + 1), "board1.KVL Complete") << d.logtext().toStdString();
        EXPECT_EQ(count("board1.KVL Complete"), 1);
        EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 1);
        ASSERT_TRUE(d.unload());
    }
}

// A board that answers the setpoint read but not the version check before
// it: the read counts by its own exchange and stores what the board holds,
// as when the check is answered.
TEST_F(DwnloadTest, ReadAfterAFailedVersionCheckCountsAsSuccess)
{
    QByteArray mem;
    for (int i = 0; i < 80; ++i)
        mem.append(char(40 + i));
    board->writeMemory(boardsim::kSetpointMemory, mem);
    QStringList stored[2];
    for (int silent = 0; silent < 2; ++silent) {
        SCOPED_TRACE(silent ? "version check unanswered" : "version check answered");
        for (int r = 449; r <= 504; ++r)
            rec(r) = "0";
        ASSERT_TRUE(form1().dbsave());
        if (silent)
            board->commands().add(
                7, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
        runOnly(Box::Occupied, true);
        EXPECT_EQ(count("Receive Setpoint Occupied Schedules ..."), 1); // no retry
        EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 0);
        EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
        EXPECT_FALSE(d.tally().marked(2));
        EXPECT_EQ(d.tally().failcount(), "0");
        for (int r = 449; r <= 504; ++r)
            stored[silent] << fileRecord(r);
        ASSERT_TRUE(d.unload());
    }
    EXPECT_NE(stored[0], QStringList(56, "0"));
    EXPECT_EQ(stored[1], stored[0]);
}

// A hidden window of the run shows no message box: a setpoint sensor of 61,
// read from the board or kept in the board file, is named in the log.
TEST_F(DwnloadTest, StrayValueOfAHiddenWindowIsLoggedNotShown)
{
    const QString named = "board1.KVL  Setpoint Setup  Invalid Input: Output 1 sensor is 61 (allowed 0 - 8)";
    QByteArray mem(80, '\0');
    mem[1] = 61;
    board->writeMemory(boardsim::kSetpointMemory, mem);
    rec(450) = "61";
    ASSERT_TRUE(form1().dbsave());
    for (const bool retrieve : {true, false}) {
        SCOPED_TRACE(retrieve ? "retrieve" : "send");
        Dialogs::clear();
        runOnly(Box::Occupied, retrieve);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(count(named), 1) << d.logtext().toStdString();
        EXPECT_EQ(count("board1.KVL Complete"), 1);
        EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
    }
    // A hidden value the board cannot hold goes as the window's bound and is
    // named as the window's Send names it, once for every try of the run
    // (the board does not answer; the retry count is 2).
    rec(450) = "0";
    rec(489) = "70000"; // output 1's cooling setback, high byte 273
    ASSERT_TRUE(form1().dbsave());
    board->commands().add(
        26, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
    Dialogs::clear();
    board->clearLog();
    d.dlapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(count("board1.KVL  Setpoint Setup  Invalid Input: Output 1 cooling setback was 273, sent as 255"), 1)
        << d.logtext().toStdString();
    EXPECT_FALSE(d.logtext().contains("(allowed")) << d.logtext().toStdString();
    const QList<QByteArray> frames = framesOf(26);
    ASSERT_EQ(frames.size(), 3);
    for (const QByteArray& f : frames) {
        EXPECT_EQ(static_cast<std::uint8_t>(f[4 + 48]), 70000 % 256); // the low byte as stored
        EXPECT_EQ(static_cast<std::uint8_t>(f[4 + 49]), 255);
    }
    EXPECT_EQ(count("board1.KVL  Setpoint Schedules  Failed "), 1);
}

// In an all-boards run a stray is named under the board file that holds it,
// once: board 2, without one, names none after board 1, which has one.
TEST_F(DwnloadTest, AStrayIsNamedUnderTheBoardFileThatHoldsIt)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    rec(450) = "61"; // output 1's sensor
    ASSERT_TRUE(form1().dbsave());
    // The files are kept at the boards' firmware (a set kept for another
    // is not sent at all).
    QStringList records(1695);
    records[1279 - 1] = "24";
    ASSERT_TRUE(record::writeTextFile(dir + "/board2.KVL", 128, records, nullptr));
    records[450 - 1] = "61";
    ASSERT_TRUE(record::writeTextFile(dir + "/board3.KVL", 128, records, nullptr));
    board->addAddress(2);
    board->addAddress(3);
    run({Box::Occupied}, false, true);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    const QString named = "  Setpoint Setup  Invalid Input: Output 1 sensor is 61 (allowed 0 - 8)";
    EXPECT_EQ(count("board1.KVL" + named), 1) << d.logtext().toStdString();
    EXPECT_EQ(count("board3.KVL" + named), 1);
    EXPECT_FALSE(d.logtext().contains("board2.KVL  Setpoint Setup")) << d.logtext().toStdString();
    EXPECT_EQ(count("board3.KVL Complete"), 1);
}

// A keypad time out of its range: no keypad frame goes, the log says which
// value once, and the locking step after it goes once.
TEST_F(DwnloadTest, AKeypadStepRefusedForAValueOutOfRangeNamesItAndLeavesTheNextStepAlone)
{
    rec(631) = "1234"; // time level 1's hours
    ASSERT_TRUE(form1().dbsave());
    run({Box::Keypad, Box::Lock});
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_TRUE(framesOf(51).isEmpty());
    EXPECT_EQ(count("board1.KVL  Keypad Access Setup  Send Was Not Carried Out: Invalid Input: Time Level 1 hours "
                    "is 1234 (allowed 0 - 17)"),
              1)
        << d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  Keypad Schedules  Failed "), 1);
    EXPECT_EQ(count("Send Data Locking Schedule ..."), 1) << d.logtext().toStdString();
    EXPECT_EQ(framesOf(62).size(), 1);
    EXPECT_FALSE(d.logtext().contains("Locking Schedule  Failed")) << d.logtext().toStdString();
}

// A board file holding a Timed Overrides value out of range: one a byte
// holds goes to the board as held and the log names it; one no byte holds
// sends nothing of the data set, is named once, and fails the step.
TEST_F(DwnloadTest, ATimedOverrideValueOutOfRangeIsNamedInTheLog)
{
    struct Case {
        int record;
        const char* value;
        const char* line;
        bool sent;
    };
    const Case cases[] = {
        {867, "9", "board1.KVL  Timed Overrides  Invalid Input: Lead 1 is 9 (allowed 0 - 8), sent unchanged", true},
        {866, "300",
         "board1.KVL  Timed Overrides  Send Was Not Carried Out: Invalid Input: Cycle Days is 300 (allowed 0 - 255)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record);
        for (int r = 866; r <= 883; ++r)
            rec(r) = "0";
        rec(c.record) = QString::fromLatin1(c.value);
        ASSERT_TRUE(form1().dbsave());
        board->writeMemory(boardsim::kLeadLagMemory, QByteArray(18, '\0'));
        board->clearLog();
        runOnly(Box::Unoccupied, false);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(count(QString::fromLatin1(c.line)), 1) << d.logtext().toStdString();
        EXPECT_EQ(framesOf(64).size(), c.sent ? 1 : 0);
        EXPECT_EQ(static_cast<std::uint8_t>(board->readMemory(boardsim::kLeadLagMemory, 2)[1]), c.sent ? 9 : 0);
        EXPECT_EQ(d.tally().marked(4), !c.sent);
        ASSERT_TRUE(d.unload());
    }
}

TEST_F(DwnloadTest, FirmwareLeavesOutTheStepsItLacks)
{
    struct Case {
        int firmware;
        bool lighting, sensor, global, titles, analogOut;
    };
    const Case cases[] = {
        {24, true, true, true, true, true},
        {17, true, true, true, true, true},
        {8, false, false, false, false, true},
        {5, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        board->setFirmware(c.firmware);
        form1().setVersion(QString::number(c.firmware));
        board->clearLog();
        d.load();
        d.dlapply_Click();
        const std::string at = "firmware " + std::to_string(c.firmware);
        EXPECT_EQ(count("Send Data Time Schedule ..."), c.lighting ? 1 : 0) << at;
        EXPECT_EQ(count("Send Data Sensor Setup ..."), c.sensor ? 1 : 0) << at;
        EXPECT_EQ(count("Send Data Global Communication ..."), c.global ? 1 : 0) << at;
        EXPECT_EQ(count("Sending Point Assignment Data ..."), c.titles ? 1 : 0) << at;
        EXPECT_EQ(count("board1.KVL Complete"), 1) << at;
        // The analog outputs (command 66) are sent from firmware 6 on; below
        // it the step sends nothing and is not counted.
        EXPECT_EQ(framesOf(66).size(), c.analogOut ? 1 : 0) << at;
        EXPECT_FALSE(d.tally().marked(5)) << at;
        ASSERT_TRUE(d.unload());
    }
}

// A board that does not answer its version check, its board file keeping
// no version: every set laid out by the firmware is named, neither sent nor
// read, and counted; the sets the same at every firmware go. Nothing goes
// in the layout of a firmware "000", and nothing is left out unsaid.
TEST_F(DwnloadTest, ASetLaidOutByTheFirmwareWaitsForTheBoardsAnsweredVersion)
{
    board->setFirmware(18);
    form6().newConnection();
    rec(1279) = "";
    ASSERT_TRUE(form1().dbsave());
    form1().setVersion("0");
    boardsim::ReplyRule silent;
    silent.cmd = 7;
    silent.never = true;
    board->addRule(silent);
    const int byFirmware[] = {2, 3, 5, 14, 15, 19, 20, 21, 22, 23};
    for (const bool retrieve : {false, true}) {
        SCOPED_TRACE(retrieve ? "retrieve" : "send");
        board->clearLog();
        d.dlmode = retrieve;
        d.load();
        d.dlapply_Click();
        d.dlmode = false;
        const std::string log = d.logtext().toStdString();
        for (int e : byFirmware) {
            const QString why = QStringLiteral("board1.KVL  ") + transfer::failureText(e) +
                                (retrieve ? "  Not Read" : "  Not Sent") +
                                ": The Firmware Version Of Board 1 Could Not Be Read";
            EXPECT_EQ(count(why), 1) << e << log;
            EXPECT_TRUE(d.tally().marked(e)) << e;
            EXPECT_EQ(count(transfer::failureLine("board1.KVL", e).chopped(2)), 1) << e << log;
        }
        EXPECT_EQ(count("Send Data Failure Count = 10"), 1) << log;
        EXPECT_EQ(d.tally().markedCount(), 10) << log;
        // The sets laid out by the firmware: no frame of theirs.
        const int sends[] = {26, 28, 66, 104, 69, 70, 91, 93, 39, 82, 33, 68, 62, 98, 72, 78, 84, 86, 43, 94, 80, 81, 90};
        const int reads[] = {27, 29, 65, 39 + 1, 83, 34, 67, 61, 99, 87};
        for (int cmd : retrieve ? std::vector<int>(std::begin(reads), std::end(reads))
                                : std::vector<int>(std::begin(sends), std::end(sends)))
            EXPECT_TRUE(framesOf(cmd).isEmpty()) << cmd << log;
        // The others went: holidays, lead-lag, load shedding, pushbuttons.
        for (int cmd : retrieve ? std::vector<int>{25, 63, 38, 50} : std::vector<int>{24, 64, 37, 49})
            EXPECT_FALSE(framesOf(cmd).isEmpty()) << cmd << log;
        ASSERT_TRUE(d.unload());
    }
}

// A board file kept at firmware 17 holding its setpoints, for a board that
// answers 24: the setpoints mean other things in the board's layout. The
// send names them and writes nothing of them; a set the file held nothing
// of goes as before; a retrieve stores the board's in its layout.
TEST_F(DwnloadTest, ASetKeptForAnotherFirmwareIsNamedNotSent)
{
    rec(1279) = "17";
    for (int r = 449; r <= 504; ++r)
        rec(r) = "3";
    for (int r = 816; r <= 865; ++r)
        rec(r) = "";
    ASSERT_TRUE(form1().dbsave());
    form1().setVersion("17");
    board->writeMemory(boardsim::kSetpointMemory, QByteArray(80, char(0x11)));
    run({Box::Occupied, Box::Unoccupied});
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  " + transfer::failureText(2) +
                    "  Not Sent: board1.KVL Was Kept For Another Firmware Version Than Board 1 Answered (24); "
                    "Retrieve It From The Board First"),
              1)
        << log;
    EXPECT_TRUE(d.tally().marked(2)) << log;
    EXPECT_TRUE(framesOf(26).isEmpty()) << log;
    EXPECT_EQ(framesOf(28).size(), 1) << log;
    EXPECT_EQ(board->readMemory(boardsim::kSetpointMemory, 80), QByteArray(80, char(0x11)));
    ASSERT_TRUE(d.unload());

    run({Box::Occupied}, true);
    EXPECT_FALSE(d.tally().marked(2)) << d.logtext().toStdString();
    EXPECT_EQ(numval(rec(1279)), 24);
    EXPECT_NE(numval(rec(449)), 0);
}

// Records a board below some version never held (the analog-output limits
// below 24, the history set-up record up to 19) are nobody's values: a file
// kept there names its set "Not Sent" to a board that has them, never sends
// its zeros or blanks over the board's.
TEST_F(DwnloadTest, ASetOnlyNewerFirmwareHoldsIsNotSentFromAnOlderFile)
{
    struct Case {
        const char* title;
        const char* fileVersion;
        Box box;
        int entry;
        std::vector<int> commands; // none of them goes
        std::vector<std::pair<int, int>> records;
        std::function<QByteArray()> boardHolds;
    };
    boardsim::Board& b = *board;
    boardsim::historyOf(b).setup = QByteArray(50, char(0x22));
    b.writeMemory(boardsim::kAnalogOutMemory, QByteArray(40, char(0x05)));
    b.writeMemory(boardsim::kAnalogLimitMemory, QByteArray(8, char(0x40)));
    const Case cases[] = {
        {"analog-output limits", "21", Box::Unoccupied, 5, {66, 104}, {{884, 923}, {1479, 1486}},
         [&b] { return b.readMemory(boardsim::kAnalogOutMemory, 48); }},
        {"history set-up", "17", Box::History, 20, {43, 94}, {{611, 611}, {1299, 1348}},
         [&b] { return boardsim::historyOf(b).setup; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        QStringList records(1695);
        records[1279 - 1] = c.fileVersion;
        for (auto [first, last] : c.records)
            for (int r = first; r <= last; ++r)
                records[r - 1] = "0";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
        ASSERT_TRUE(form1().dbopen());
        const QByteArray before = c.boardHolds();
        board->clearLog();
        run({c.box});
        const std::string log = d.logtext().toStdString();
        EXPECT_EQ(count("board1.KVL  " + transfer::failureText(c.entry) +
                        "  Not Sent: board1.KVL Was Kept For Another Firmware Version Than Board 1 Answered (24); "
                        "Retrieve It From The Board First"),
                  1)
            << log;
        EXPECT_TRUE(d.tally().marked(c.entry)) << log;
        EXPECT_EQ(count("Data Sent 100% Successful !"), 0) << log;
        for (int cmd : c.commands)
            EXPECT_TRUE(framesOf(cmd).isEmpty()) << "command " << cmd << "\n" << log;
        EXPECT_EQ(c.boardHolds(), before);
        ASSERT_TRUE(d.unload());
    }
}

// A file kept at 17 for a board at 29: the save of a set laid out alike at
// both (the holidays) keeps the file's version and the sets the board's
// layout cannot carry, so that they are still the file's when it is opened
// again and the next bulk send names them instead of sending blanks. A save
// of a set in the board's layout asks before it drops them.
TEST_F(DwnloadTest, ASaveOfAnotherSetKeepsWhatTheFileHeldForItsOwnVersion)
{
    board->setFirmware(29);
    board->writeMemory(boardsim::kRangeMemory, QByteArray(90, char(0x11)));
    QStringList records(1695);
    records[1279 - 1] = "017";
    for (int r = 449; r <= 504; ++r)
        records[r - 1] = "3";
    for (int r = 816; r <= 865; ++r)
        records[r - 1] = "9";
    ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    ASSERT_TRUE(form1().dbopen());
    form1().version_chk();
    ASSERT_EQ(form1().versionValue(), 29);
    ASSERT_TRUE(form1().blankedForVersion().contains("reset"));

    // Holiday Schedules, Send: the holidays go into the file (the blank
    // record 1 as the window's 0), and nothing else of it changes.
    ASSERT_TRUE(form1().savehol());
    ASSERT_TRUE(form1().dbsave());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join("\n").toStdString();
    EXPECT_EQ(fileRecord(1), "0");
    EXPECT_EQ(numval(fileRecord(1279)), 17);
    for (int r : {449, 504, 816, 865})
        EXPECT_EQ(fileRecord(r), r < 816 ? "3" : "9") << "record " << r;

    // Opened again, the board's layout still cannot carry them: the bulk
    // send names them and sends nothing of them.
    ASSERT_TRUE(form1().dbopen());
    board->clearLog();
    run({Box::Unoccupied});
    const std::string log = d.logtext().toStdString();
    EXPECT_EQ(count("board1.KVL  " + transfer::failureText(3) +
                    "  Not Sent: board1.KVL Was Kept For Another Firmware Version Than Board 1 Answered (29); "
                    "Retrieve It From The Board First"),
              1)
        << log;
    EXPECT_EQ(count("Data Sent 100% Successful !"), 0) << log;
    EXPECT_TRUE(framesOf(28).isEmpty()) << log;
    EXPECT_EQ(board->readMemory(boardsim::kRangeMemory, 90), QByteArray(90, char(0x11)));
    ASSERT_TRUE(d.unload());

    // Setpoint Setup saved in the board's layout: the file can no longer
    // keep the setpoint ranges. No keeps them and saves nothing; Yes saves
    // and drops them.
    ASSERT_TRUE(form1().savesetpoint());
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::No);
    EXPECT_FALSE(form1().dbsave());
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts().front().contains("Setpoint Setup In The Board's Layout Drops What The File "
                                                       "Holds For Setpoint Range"))
        << Dialogs::shownTexts().front().toStdString();
    EXPECT_EQ(numval(fileRecord(1279)), 17);
    EXPECT_EQ(fileRecord(816), "9");
    QString why;
    EXPECT_FALSE(form1().dbsave(&why));
    EXPECT_TRUE(why.contains("retrieve Setpoint Range from the board too")) << why.toStdString();
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(form1().dbsave());
    EXPECT_EQ(numval(fileRecord(1279)), 29);
    EXPECT_EQ(fileRecord(816), "");
    EXPECT_EQ(fileRecord(1), "0");
}

TEST_F(DwnloadTest, DailyOutputThreeUnansweredIsRetriedAndCountedAlone)
{
    StandIn* daily = useStandIn("daily", {"dsload", "dsreceive"});
    std::vector<int> asked;
    boardsim::Board* b = board.get();
    daily->setRoutine("dsreceive", [&asked, b, daily] {
        const int output = dwnload().dlcnt;
        asked.push_back(output);
        EXPECT_EQ(daily->varcount, 28 * (output - 1) + 1);
        dwnload().dlcnt = 0; // the read's own clearing must not change the output tried
        if (output == 3)
            b->inject({boardsim::Fault::Silence, -1, 0, 1});
        form1().version_chk();
    });
    runDailyOnly(true);
    EXPECT_EQ(asked, (std::vector<int>{1, 2, 3, 3, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(count("Receive Daily Schedule ..."), 1);
    EXPECT_EQ(count("board1.KVL  Daily Schedules Output 3  Failed "), 1);
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
}

TEST_F(DwnloadTest, UnansweredDailyReadKeepsTheBoardFilesScheduleForTheNextSend)
{
    // The board file holds output 1's schedule, 07:30-17:45 every day; the
    // board never answers the read of output 1 and holds output 2's as
    // 06:00-18:15.
    const int output1[4] = {7, 30, 17, 45};
    for (int p = 0; p < 28; ++p)
        rec(39 + p) = QString::number(output1[p % 4]);
    ASSERT_TRUE(form1().dbsave());
    const char output2[4] = {6, 0, 18, 15};
    QByteArray board2;
    for (int p = 0; p < 28; ++p)
        board2.append(output2[p % 4]);
    board->writeMemory(boardsim::kDailyMemory + 28, board2);
    boardsim::neverAnswerDailyRead(*board, 1);

    runDailyOnly(true);
    EXPECT_EQ(framesOf(9).size(), 3); // retry count 2
    EXPECT_EQ(count("board1.KVL  Daily Schedules Output 1  Failed "), 1);
    EXPECT_EQ(count("Send Data Failure Count = 1"), 1);
    for (int p = 0; p < 28; ++p) {
        EXPECT_EQ(fileRecord(39 + p), QString::number(output1[p % 4])) << "record " << 39 + p;
        EXPECT_EQ(fileRecord(67 + p), QString::number(output2[p % 4])) << "record " << 67 + p;
    }

    // The next send gives the board output 1's schedule from the file.
    ASSERT_TRUE(d.unload());
    board->clearLog();
    runDailyOnly(false);
    EXPECT_EQ(count("Data Sent 100% Successful !"), 1);
    const QByteArray onBoard = board->readMemory(boardsim::kDailyMemory, 28);
    for (int p = 0; p < 28; ++p)
        EXPECT_EQ(int(onBoard[p]), output1[p % 4]) << "value " << p + 1;
}

TEST_F(DwnloadTest, CancelInAnAllBoardsRunEndsAfterThisBoardAndNamesIt)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    ASSERT_TRUE(record::writeTextFile(dir + "/board2.KVL", 128, QStringList(1695), nullptr));
    board->addAddress(2);
    board->commands().add(
        24, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
    StandIn* leadlag = useStandIn("leadlag", {"llload", "llreceive"});
    leadlag->setRoutine("llload", [this] {
        d.dlcancel_Click();
        form1().version_chk();
    });
    run({Box::Holiday, Box::Unoccupied}, false, true);
    // The summary names the board the pass served, not the entry the
    // Cancel moved to.
    EXPECT_EQ(count("board1.KVL  Holiday Schedules  Failed "), 1);
    EXPECT_EQ(count("board2.KVL  Holiday Schedules  Failed "), 0);
    EXPECT_EQ(count("board2.KVL"), 0);
    EXPECT_EQ(count("board1.KVL Complete"), 0);
    EXPECT_EQ(framesOf(24).size(), 3);
    EXPECT_EQ(d.dlstat()->toPlainText(), "Send Data Canceled");
}

namespace {
// A team's member A, member B who saves A's board file and then leaves the
// team, and the team's group.
constexpr unsigned kTeam = 5300;
constexpr unsigned kMemberA = 5301;
constexpr unsigned kLeaver = 5302;

// The job's folder shared by the team: A's board2.KVL there, a save of it
// by B cut short in the middle of the file, and B gone from the team since.
// Beside board2.KVL stands B's copy, which no longer counts: a stray copy.
class StrayCopyRun : public DwnloadTest {
protected:
    void SetUp() override
    {
        DwnloadTest::SetUp();
        if (::geteuid() != 0 || !knowUsers({{kMemberA, kMemberA, {kTeam}}, {kLeaver, kLeaver, {kTeam}}}))
            GTEST_SKIP() << "needs root to act as members of a team";
        const QString dir = QFileInfo(boardPath).absolutePath();
        ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), 0, kTeam), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 02775), 0);
        board2 = dir + "/board2.KVL";
        copy = dir + "/.board2.KVL.tvxcopy";
        QStringList ofA(1695), ofB(1695);
        for (int r = 0; r < 1695; ++r) {
            ofA[r] = "A's record " + QString::number(r + 1);
            ofB[r] = "B's record " + QString::number(r + 1);
        }
        {
            const AsUser a(kMemberA, kMemberA, {kTeam});
            ASSERT_TRUE(a.ok());
            const mode_t mask = ::umask(002);
            ASSERT_TRUE(record::writeTextFile(board2, 128, ofA, nullptr));
            ::umask(mask);
        }
        const qint64 size = fileBytes(board2).size();
        ASSERT_FALSE(savedUnlessKilledAt(midFileStep(size, size), kLeaver, {kTeam},
                                         [&] { return record::writeTextFile(board2, 128, ofB, nullptr); }));
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {}}}));
        mixed = fileBytes(board2);
        held = fileBytes(copy);
        ASSERT_FALSE(held.isEmpty());
        board->addAddress(2);
        Dialogs::clear();
    }
    void TearDown() override
    {
        knowUsers({{kLeaver, kLeaver, {kTeam}}});
        DwnloadTest::TearDown();
    }
    // The questions about the stray copy shown so far.
    int asked() const
    {
        return int(Dialogs::shownTexts().filter("board2.KVL may hold part of what a save by u5302").size());
    }
    // Whether a frame went to board 2 since the since-th request.
    bool framesToBoard2(qsizetype since) const
    {
        const QList<QByteArray> all = board->requests();
        for (qsizetype i = since; i < all.size(); ++i)
            if (all[i].size() > 1 && all[i][1] == 2)
                return true;
        return false;
    }

    QString board2, copy;
    QByteArray mixed, held;
};
} // namespace

// The copy answered when its board file was opened (Yes: what it held
// before, for viewing) is not asked about again by all-boards runs over
// the same file in the same run of the program: a Receive does not write
// the file viewed (an answer the run would ask for could undo the first),
// and a Send goes on unasked. The file and the copy stay as they were.
TEST_F(StrayCopyRun, ACopyAnsweredWhenItsFileOpenedIsNotAskedAgainByABulkRun)
{
    Dialogs::queueAnswer(Answer::Yes);
    ASSERT_TRUE(jobstore::switchBoardFile(board2, "board2.KVL"));
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    ASSERT_TRUE(jobstore::switchBoardFile(boardPath, "board1.KVL"));
    for (const bool retrieve : {true, false}) {
        SCOPED_TRACE(retrieve ? "receive" : "send");
        const qsizetype since = board->requests().size();
        // What a second question would take: keep the file as it stands.
        Dialogs::queueAnswer(Answer::Ignore);
        runAllBoards(retrieve);
        EXPECT_EQ(asked(), 1) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_EQ(count("board1.KVL Complete"), 1) << d.logtext().toStdString();
        if (retrieve) {
            EXPECT_TRUE(d.logtext().contains("board2.KVL Cannot Be Written (board2.KVL was opened for viewing from " +
                                             copy))
                << d.logtext().toStdString();
            EXPECT_FALSE(framesToBoard2(since));
        } else {
            EXPECT_EQ(count("board2.KVL Complete"), 1) << d.logtext().toStdString();
        }
        EXPECT_EQ(fileBytes(board2), mixed);
        EXPECT_EQ(fileBytes(copy), held);
    }
}

// Nobody has answered for the copy: the run asks before its first frame,
// and a question closed unanswered (Esc, the title bar's X) leaves the run
// to go on alone: it asks nothing more, passes over board2.KVL naming it
// and why, serves board 1, and leaves the file and the copy as they were.
TEST_F(StrayCopyRun, ABulkRunLeftAloneWaitsOnNoQuestionAndNamesTheFileItPassedOver)
{
    for (const bool retrieve : {true, false}) {
        SCOPED_TRACE(retrieve ? "receive" : "send");
        Dialogs::clear();
        const qsizetype since = board->requests().size();
        Dialogs::queueClosed();
        runAllBoards(retrieve);
        EXPECT_EQ(asked(), 1) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_EQ(Dialogs::shown().front().answer, "closed");
        EXPECT_EQ(count("board2.KVL Not Passed (a copy a save cut short left beside it waits for an answer: open "
                        "board2.KVL and choose what it is to hold first), Skipped"),
                  1)
            << d.logtext().toStdString();
        EXPECT_EQ(count("board1.KVL Complete"), 1) << d.logtext().toStdString();
        EXPECT_FALSE(framesToBoard2(since));
        EXPECT_EQ(fileBytes(board2), mixed);
        EXPECT_EQ(fileBytes(copy), held);
    }
    // Answered before the next run (No: what it held before put back), the
    // run serves board 2 with it.
    Dialogs::clear();
    const qsizetype since = board->requests().size();
    Dialogs::queueAnswer(Answer::No);
    runAllBoards(false);
    EXPECT_EQ(asked(), 1);
    EXPECT_EQ(count("board2.KVL Complete"), 1) << d.logtext().toStdString();
    EXPECT_TRUE(framesToBoard2(since));
    EXPECT_FALSE(QFileInfo::exists(copy));
}

// At firmware 8 a setback is one byte. A cooling setback of 750 goes as the
// window's bound, 255, and the log says so; beside a heating setback of 750,
// which no byte holds and which stops the send, nothing goes, and no line
// says that anything was sent.
TEST_F(DwnloadTest, ASetbackPutAtItsBoundIsLoggedSentOnlyWhenTheFrameGoes)
{
    board->setFirmware(8);
    form1().setVersion("8");
    struct Case {
        const char* heating; // output 1's heating setback
        bool sent;
    };
    for (const Case& c : {Case{"750", false}, Case{"0", true}}) {
        SCOPED_TRACE(c.heating);
        rec(489) = "750"; // output 1's cooling setback
        rec(490) = QString::fromLatin1(c.heating);
        ASSERT_TRUE(form1().dbsave());
        board->clearLog();
        runOnly(Box::Occupied, false);
        const std::string log = d.logtext().toStdString();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        const QString sentAs = "board1.KVL  Setpoint Setup  Invalid Input: Output 1 cooling setback was 750, sent as 255";
        EXPECT_EQ(count(sentAs), c.sent ? 1 : 0) << log;
        EXPECT_EQ(d.logtext().contains("sent as"), c.sent) << log;
        EXPECT_EQ(d.logtext().contains("Send Was Not Carried Out"), !c.sent) << log;
        const QList<QByteArray> frames = framesOf(26);
        ASSERT_EQ(frames.size(), c.sent ? 1 : 0) << log;
        if (c.sent) {
            EXPECT_EQ(frames[0].size(), 62 + 6);
            EXPECT_EQ(static_cast<std::uint8_t>(frames[0][4 + 40]), 255);
        }
        EXPECT_EQ(d.tally().marked(2), !c.sent);
        ASSERT_TRUE(d.unload());
    }
}
