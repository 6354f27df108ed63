// A window's Send to a board that falls behind the reply wait (one frame at
// a time, slower than the wait) or sends every acknowledgement twice: the
// window says "stored" or "failed" as the board's memory has it, never as a
// guess about which reply answered which frame.

#include "support/carrierswitch.h"
#include "support/slowboard.h"
#include "support/setupfixture.h"

#include "app/datasetpattern.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_daily.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"

#include <QPushButton>

#include <optional>
#include <string>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

// A data-set window as the test drives it: how the menu opens it, the
// command of its write and where the board keeps the set.
struct SendWindow {
    const char* name;
    bool (Form1::*open)(FileError*);
    int writeCmd;
    int readCmd;
    int memory;
    int bytes; // of the set in board memory
};

const SendWindow kHoliday{"holiday", &Form1::openhol, 24, 25, boardsim::kHolidayMemory, 38};
const SendWindow kSetpoint{"setpoint", &Form1::opensetpoint, 26, 27, boardsim::kSetpointMemory, 80};
const SendWindow kPushbutton{"pboverride", &Form1::openpboverride, 49, 50, boardsim::kPushbuttonMemory, 17};
// Output 1's block of the eight the daily schedule sends, one frame each.
const SendWindow kAnalog{"analogout", &Form1::openanalogout, 66, 65, boardsim::kAnalogOutMemory, 40};
const SendWindow kRange{"reset", &Form1::openreset, 28, 29, boardsim::kRangeMemory, 90};
const SendWindow kDaily{"daily", &Form1::opendaily, 8, 9, boardsim::kDailyMemory, 28};

struct BehindSend {
    std::string name;
    SendWindow window;
    LinkKind kind;
    bool oneAtATime;           // the board handles one frame at a time
    std::vector<double> frame; // reply waits a frame (one after the other, starting over)
    double again;              // each reply goes out once more this many reply waits after it (<0: once)
};
void PrintTo(const BehindSend& c, std::ostream* os)
{
    *os << c.name;
}

// Each window on each carrier, each board on each carrier. `farBehind`: a
// one-frame-at-a-time board 1.5 reply waits a frame that also sends each
// reply twice, on the carriers the other rows leave it (its refusals).
std::vector<BehindSend> behindSends(bool farBehind)
{
    const SendWindow windows[] = {kHoliday, kSetpoint, kPushbutton, kDaily, kAnalog, kRange};
    const std::pair<const char*, LinkKind> carriers[] = {
        {"Serial", LinkKind::Serial}, {"Tcp", LinkKind::Tcp}, {"Gateway", LinkKind::Gateway}};
    struct Board {
        const char* name;
        bool oneAtATime;
        std::vector<double> frame;
        double again;
    };
    // Replies 1-3 s after each frame on serial, 2-6 s on TCP.
    const std::vector<double> jitter = {1.2, 0.5, 1.45, 0.8, 1.05, 0.6, 1.5, 0.95, 0.7, 1.3, 0.55, 1.1};
    const std::vector<Board> near = {{"Clean", false, {0.05}, -1},
                                     {"OneAtATime105", true, {1.05}, -1},
                                     {"OneAtATime150", true, {1.5}, -1},
                                     {"OneAtATime200", true, {2.0}, -1},
                                     {"OneAtATime250", true, {2.5}, -1},
                                     {"OneAtATime150Twice", true, {1.5}, 0.15},
                                     {"OneAtATime250Twice", true, {2.5}, 0.15},
                                     {"JitterTwice", false, jitter, 0.15},
                                     {"FastTwice", true, {0.25}, 0.1}};
    const std::vector<Board> far = {{"OneAtATime150Twice", true, {1.5}, 0.15}};
    const std::vector<Board>& boards = farBehind ? far : near;
    std::vector<BehindSend> rows;
    for (size_t w = 0; w < std::size(windows); ++w)
        for (size_t b = 0; b < boards.size(); ++b) {
            // Eight frames a send: the daily schedule is not tried on a
            // board slower than the reply wait over each frame.
            if (windows[w].writeCmd == kDaily.writeCmd && boards[b].oneAtATime && boards[b].frame[0] > 1)
                continue;
            const auto& [carrier, kind] = carriers[(w + b) % 3];
            rows.push_back({std::string(windows[w].name) + carrier + boards[b].name, windows[w], kind,
                            boards[b].oneAtATime, boards[b].frame, boards[b].again});
        }
    return rows;
}

class WindowSendBehind : public SetupTest, public ::testing::WithParamInterface<BehindSend> {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        if (HasFatalFailure())
            return;
        setFirmware(24);
        boardsim::addSetpointCommands(*board);
        boardsim::addOverrideCommands(*board);
        boardsim::addDailyCommands(*board);
        boardsim::addAnalogOutCommands(*board);
        form1().globals.tryagain = 2;
        const BehindSend& c = GetParam();
        const double wait = CarrierSwitch::replyWait(c.kind);
        // A reply wait lasts 250 ms on every carrier.
        setTimeScale(0.25 / wait);
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, c.kind));
        // The board answered its version when the link was made, as at a
        // Connect: the sets laid out by it may go.
        form1().version_chk();
        ASSERT_FALSE(form6().failed());
        makeBehind(*board, c.oneAtATime, c.frame, c.again, wait);
        // The board holds values of its own, so that its memory tells a
        // stored set from a refused one.
        board->writeMemory(c.window.memory, own());
    }
    void TearDown() override
    {
        carrier.reset();
        SetupTest::TearDown();
    }
    static QByteArray own() { return QByteArray(GetParam().window.bytes, char(3)); }
    static QByteArray sent() { return QByteArray(GetParam().window.bytes, char(1)); }

    // Another window is open before it, every value of it typed 2: the
    // press's send-all sends it first, and the board stores it.
    static const SendWindow& other()
    {
        return GetParam().window.writeCmd == kPushbutton.writeCmd ? kSetpoint : kPushbutton;
    }
    void openOther()
    {
        const SendWindow& sw = other();
        EXPECT_TRUE((form1().*sw.open)(nullptr));
        auto* w = dynamic_cast<DataSetPattern*>(dataSetWindow(QString::fromLatin1(sw.name)));
        ASSERT_NE(w, nullptr);
        w->load();
        w->display();
        for (int k = 1; k <= w->elementCount(); ++k)
            w->setDat(k, QStringLiteral("2"));
        w->display();
    }
    QByteArray otherHeld() const { return board->readMemory(other().memory, other().bytes); }

    // Opens the window as its menu does, presses Edit, types 1 into every
    // value and presses Send.
    DataSetPattern* send()
    {
        openOther();
        const SendWindow& sw = GetParam().window;
        Form1& f = form1();
        EXPECT_TRUE((f.*sw.open)(nullptr));
        auto* w = dynamic_cast<DataSetPattern*>(dataSetWindow(QString::fromLatin1(sw.name)));
        if (!w)
            return nullptr;
        w->load();
        w->display();
        w->saveall()->click();
        EXPECT_TRUE(w->editflg);
        for (int k = 1; k <= w->elementCount(); ++k)
            w->setDat(k, QStringLiteral("1"));
        w->display();
        board->clearLog();
        w->saveall()->click();
        return w;
    }
    QByteArray held() const { return board->readMemory(GetParam().window.memory, GetParam().window.bytes); }
    QString told() const { return Dialogs::shownTexts().join('|'); }
    void expectARefusedSetReportedFailed();

    std::optional<CarrierSwitch> carrier;
};

class WindowSendFarBehind : public WindowSendBehind {};

} // namespace

// The board refuses every write of the set: the window's Send says it
// failed, and never sends it more often than its tries allow. The other
// window's set, which the board stores, is there as sent.
void WindowSendBehind::expectARefusedSetReportedFailed()
{
    board->commands().add(GetParam().window.writeCmd, [](boardsim::Board&, const boardsim::Request&) {
        return std::optional<QByteArray>(boardsim::Board::nak());
    });
    DataSetPattern* w = send();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!") << told().toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().contains("Data Transfer Failed Please Try Again!")) << told().toStdString();
    EXPECT_EQ(held(), own());
    EXPECT_EQ(otherHeld(), QByteArray(other().bytes, char(2)));
    EXPECT_LE(framesOf(GetParam().window.writeCmd).size(), 3);
    // The read-back changed nothing the window holds: the values sent stay.
    EXPECT_EQ(w->dataSet(), QStringList(w->elementCount(), "1"));
    EXPECT_FALSE(w->sending());
}

TEST_P(WindowSendBehind, ASetTheBoardRefusesIsReportedFailed)
{
    expectARefusedSetReportedFailed();
}

TEST_P(WindowSendFarBehind, ASetTheBoardRefusesIsReportedFailed)
{
    expectARefusedSetReportedFailed();
}

// The same board stores the set: the window's Send says so, and the window
// is in view mode with nothing left to save.
TEST_P(WindowSendBehind, ASetTheBoardStoresIsReportedStored)
{
    DataSetPattern* w = send();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!") << told().toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << told().toStdString();
    EXPECT_EQ(held(), sent());
    EXPECT_EQ(otherHeld(), QByteArray(other().bytes, char(2)));
    EXPECT_EQ(w->dataSet(), QStringList(w->elementCount(), "1"));
    EXPECT_FALSE(w->editflg);
    w->changed();
    EXPECT_FALSE(w->dirtyflg);
    // On a clean line each set goes once and nothing is read back.
    if (GetParam().name.find("Clean") != std::string::npos) {
        EXPECT_EQ(framesOf(GetParam().window.writeCmd).size(), 1);
        EXPECT_EQ(framesOf(other().writeCmd).size(), 1);
        EXPECT_TRUE(framesOf(GetParam().window.readCmd).isEmpty());
        EXPECT_TRUE(framesOf(other().readCmd).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Boards, WindowSendBehind, ::testing::ValuesIn(behindSends(false)),
                         [](const ::testing::TestParamInfo<BehindSend>& i) { return i.param.name; });
INSTANTIATE_TEST_SUITE_P(Boards, WindowSendFarBehind, ::testing::ValuesIn(behindSends(true)),
                         [](const ::testing::TestParamInfo<BehindSend>& i) { return i.param.name; });
