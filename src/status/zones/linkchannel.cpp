/*
 * Sends the firmware update's frames through a Form6 reservation made at construction. Each
 * exchange sends from one transfer buffer and receives into the other. The destructor turns flash
 * mode off.
 */
#include "status/zones/linkchannel.h"

#include "common/wait.h"
#include "link/frameheader.h"

namespace tvx::zones {

LinkChannel::LinkChannel() : reservation_(form6()) {}

LinkChannel::~LinkChannel()
{
    form6().flashmode = false;
}

Reply LinkChannel::exchange(int cmd, const std::vector<std::uint8_t>& data, int replyLength)
{
    frameHeader().header(txd_, cmd, static_cast<int>(data.size()), replyLength);
    // The payload starts at index 5, after the frame header.
    for (std::size_t i = 0; i < data.size(); ++i)
        txd_[5 + i] = data[i];
    reservation_.sendit(txd_);
    reservation_.receive(rxd_);
    Reply r;
    // A reply counts as failed when the link failed, or when a reply was expected and its first
    // byte is kNak.
    r.failed = form6().failed() || (replyLength > 0 && rxd_[1] == kNak);
    // Copies reply bytes 1..replyLength, masked to 8 bits and limited by the buffer size. For
    // example, replyLength 3 yields rxd_[1], rxd_[2] and rxd_[3].
    for (int n = 1; n <= replyLength && n < static_cast<int>(rxd_.size()); ++n)
        r.bytes.push_back(static_cast<std::uint8_t>(rxd_[static_cast<std::size_t>(n)] & 0xFF));
    return r;
}

void LinkChannel::setFlashMode(bool on)
{
    form6().flashmode = on;
}

void LinkChannel::wait(double seconds)
{
    tvx::Wait(seconds);
}

} // namespace tvx::zones
