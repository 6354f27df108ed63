// What a refused or lost frame costs on each carrier of a simulated board:
// its own reply wait (and the caller's pause after a refusal), never the
// wait for a reply that cannot come.

#include "support/carrierlinkfixture.h"
#include "support/holdstold.h"

#include "common/numtext.h"

#include <optional>

using namespace tvx;
using namespace tvx::test;

namespace {

class RetryCost : public CarrierLinkTest {
protected:
    // When the board received its last frame.
    double lastRequestAt() const
    {
        for (auto it = board->log().rbegin(); it != board->log().rend(); ++it)
            if (!it->fromBoard)
                return it->at;
        return -1;
    }
};

// A read refused with the one byte 21 is whole: its next try goes out once
// the try's reply wait and the caller's one-second pause are over, and so
// does any other request, with no hold for a reply that cannot come. What
// it costs against a reply wait is the bench's figure (bench_link 7); a
// few reply waits more is a stall.
TEST_P(RetryCost, ARefusedReadCostsItsReplyWaitAndThePause)
{
    board->addRule({57, {}, 0, false, true});
    for (const bool retry : {true, false}) {
        SCOPED_TRACE(retry ? "the retry" : "another write");
        exchange(7, {}, 14);
        ASSERT_FALSE(failed());
        exchange(57, bytesOf({0x01, 0x2C, 4}), 10);
        ASSERT_TRUE(failed());
        const double refusedAt = lastRequestAt();
        Wait(1.0);
        const HoldsTold holds;
        if (retry)
            exchange(57, bytesOf({0x01, 0x2C, 4}), 10);
        else
            exchange(90, bytesOf({1, 2, 3}), 1);
        EXPECT_NE(failed(), !retry);
        EXPECT_EQ(holds.count(), 0);
        EXPECT_LT(lastRequestAt() - refusedAt, wait + 1.0 + 5 * wait);
    }
}

// A write whose acknowledgement is lost is tried again and acknowledged at
// once. That acknowledgement may have been the first try's, late: the next
// write waits for the retry's own as long after the answer as the answer
// came after the first try, and half a reply wait more, never longer than
// three reply waits from the first try.
TEST_P(RetryCost, AfterAnAnsweredRetryTheNextWriteGoesOnceTheRetrysOwnAckCanNoLongerCome)
{
    board->addRule({90, {}, 0, false, false, 1});
    exchange(90, bytesOf({1, 2, 3}), 1);
    ASSERT_TRUE(failed());
    const double first = lastRequestAt();
    exchange(90, bytesOf({1, 2, 3}), 1);
    ASSERT_FALSE(failed());
    exchange(41, QByteArray(15, '\x01'), 1);
    EXPECT_FALSE(failed());
    ASSERT_EQ(board->requests().size(), 3);
    EXPECT_LT(lastRequestAt() - first, 3.25 * wait);
}

INSTANTIATE_TEST_SUITE_P(Carriers, RetryCost, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial")
                                    : i.param == LinkKind::Tcp  ? std::string("Tcp")
                                                                : std::string("Gateway");
                         });

} // namespace
