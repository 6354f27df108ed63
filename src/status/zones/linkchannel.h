#pragma once
// The firmware update's way to the zone box: the link, held for the update
// alone. While a LinkChannel lives no other frame reaches the line, so no
// poll, timer or screen can put one between the update's blocks.

#include "link/form6.h"
#include "link/frame.h"
#include "status/zones/flashupdate.h"

namespace tvx::zones {

class LinkChannel : public FlashChannel {
public:
    LinkChannel();
    ~LinkChannel() override;
    Reply exchange(int cmd, const std::vector<std::uint8_t>& data, int replyLength) override;
    void setFlashMode(bool on) override;
    void wait(double seconds) override;

private:
    Form6::Reservation reservation_;
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

} // namespace tvx::zones
