#pragma once
// The link on one carrier of a simulated board (the test's parameter), a
// reply wait lasting 400 ms on every carrier: sockets move their bytes well
// within a tenth of it, also on a busy machine. The board acknowledges
// writes 41 and 90.

#include "support/carrierswitch.h"
#include "support/linkfixture.h"

#include <optional>

namespace tvx::test {

class CarrierLinkTest : public LinkTest, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        wait = CarrierSwitch::replyWait(GetParam());
        setTimeScale(0.4 / wait);
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, GetParam()));
        for (int cmd : {41, 90})
            board->commands().add(cmd, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
                return boardsim::Board::ack();
            });
    }
    void TearDown() override
    {
        carrier.reset();
        LinkTest::TearDown();
    }

    std::optional<CarrierSwitch> carrier;
    double wait = 0;
};

} // namespace tvx::test
