// End to end: "&Board Status" over a line that takes one frame at a time
// and answers every frame late from its very first one (Connect's version
// checks too), on each carrier. A reply still owed holds the line until it
// could come, and the late first replies teach the line's time: the window
// falls in step with the line within three of its frames, one request owed
// at a time from then on, and shows the board's values.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_status.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "link/form6.h"
#include "status/dostat.h"
#include "support/behindroadfixture.h"
#include "support/carrierswitch.h"
#include "support/liveroadfixture.h"
#include "support/slowboard.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

// The carrier, and the reply waits the line takes over each frame.
using Row = std::tuple<LinkKind, double>;

class BehindLine : public BehindRoad<LiveRoad>, public ::testing::WithParamInterface<Row> {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        // A reply wait lasts 200 ms on every carrier.
        wait = CarrierSwitch::replyWait(kind());
        setTimeScale(0.2 / wait);
    }
    LinkKind kind() const { return std::get<0>(GetParam()); }
    double late() const { return std::get<1>(GetParam()); }
    void connectBehind() { BehindRoad::connectBehind(kind()); }

    double wait = 0; // the carrier's reply wait, program seconds
};

TEST_P(BehindLine, TheStatusWindowIsInStepWithinThreeOfItsFramesAndShowsTheBoardsValues)
{
    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({0, 0, 14}));
    boardsim::setOutputBits(*board, 0x04);
    makeBehind(*board, true, {late()}, -1, wait);
    ASSERT_NO_FATAL_FAILURE(connectBehind());
    const int beforeWindow = static_cast<int>(board->requests().size());
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    // Fifteen frames of the window.
    const bool ran = waitFor(400 * wait, [&] { return repliesSent() >= beforeWindow + 15; });
    const std::vector<int> behind = backlogs();
    std::string seen;
    for (int b : behind)
        seen += std::to_string(b) + " ";
    ASSERT_TRUE(ran) << seen;
    // From the window's third frame on, each comes to a board that has
    // answered every frame before it: no more than one request is owed.
    const std::size_t inStepFrom = 2;
    for (std::size_t i = static_cast<std::size_t>(beforeWindow) + inStepFrom; i < behind.size(); ++i)
        EXPECT_EQ(behind[i], 0) << "frame " << i << " (the window's from " << beforeWindow << "): " << seen;
    EXPECT_TRUE(waitFor(40 * wait, [&d] { return d.control<QLabel>("control3")->text() == "Clockvane"; }));
    EXPECT_EQ(d.control<QLineEdit>("oiText11")->text(), "ON");
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "PLM-100");
    board->clearRules();
    for (int press = 0; press < 4 && d.isLoaded(); ++press) {
        d.control<QPushButton>("iodone")->click();
        ASSERT_TRUE(waitFor(40 * wait, [&d] { return !d.live().ticking(); }));
    }
    EXPECT_FALSE(d.isLoaded());
}

INSTANTIATE_TEST_SUITE_P(Lines, BehindLine,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::Values(1.05, 1.5, 2.0, 2.5)),
                         [](const ::testing::TestParamInfo<Row>& i) {
                             return carrierName(std::get<0>(i.param)) + "Late" +
                                    std::to_string(static_cast<int>(std::get<1>(i.param) * 100 + 0.5));
                         });

} // namespace
