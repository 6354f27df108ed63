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

// A read refused with the one byte 21 fails as the refusal comes: nothing
// more of a refusal is to come, and its reply wait is not waited out.
TEST_P(RetryCost, ARefusedReadFailsAsTheRefusalComes)
{
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    board->addRule({57, {}, 0, false, true});
    const double from = programSeconds();
    exchange(57, bytesOf({0x01, 0x2C, 4}), 10);
    EXPECT_TRUE(failed());
    EXPECT_LT(programSeconds() - from, 0.5 * wait);
}

// A reply cut short, its rest never coming, costs its own wait: the retry
// goes at once and the reads after it go with no hold, the whole run taking
// the cut try's wait and less than a second one (its thirteen clean
// exchanges have taken a loaded machine 330 ms; what the cut costs to the
// hundredth is the bench's figure, bench_link 14).
TEST_P(RetryCost, ACutReplyCostsItsOwnWaitAndTheRetryGoesAtOnce)
{
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    const HoldsTold holds;
    const double from = programSeconds();
    board->inject({boardsim::Fault::Partial, 3});
    exchange(57, bytesOf({0x01, 0x2C, 4}), 10);
    ASSERT_TRUE(failed());
    for (int i = 0; i < 6; ++i) {
        exchange(57, bytesOf({0x01, static_cast<char>(0x2C + 2 * (i % 3)), 4}), 10);
        EXPECT_FALSE(failed()) << "read " << i;
        exchange(7, {}, 14);
        EXPECT_FALSE(failed()) << "clock " << i;
    }
    EXPECT_EQ(holds.count(), 0);
    EXPECT_LT(programSeconds() - from, 2 * wait);
}

// One lost acknowledgement in a run of writes costs that write's wait: each
// write after it is acknowledged at once and goes as soon as the one before
// is, the run taking a reply wait and less than a second one (bench_link 14
// prints the figure).
TEST_P(RetryCost, ALostAcknowledgementHoldsNoWriteAfterIt)
{
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    board->addRule({90, bytesOf({1, 2, 4}), 0, false, false, 1});
    const HoldsTold holds;
    const double from = programSeconds();
    for (int i = 1; i <= 8; ++i) {
        exchange(90, bytesOf({1, 2, static_cast<char>(i)}), 1);
        EXPECT_EQ(failed(), i == 4) << "write " << i;
    }
    exchange(90, bytesOf({1, 2, 4}), 1);
    EXPECT_FALSE(failed());
    exchange(7, {}, 14);
    EXPECT_FALSE(failed());
    EXPECT_EQ(holds.count(), 0);
    EXPECT_LT(programSeconds() - from, 2 * wait);
}

INSTANTIATE_TEST_SUITE_P(Carriers, RetryCost, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial")
                                    : i.param == LinkKind::Tcp  ? std::string("Tcp")
                                                                : std::string("Gateway");
                         });

} // namespace
