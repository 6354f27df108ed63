#include "link/frameheader.h"

namespace tvx {

void FrameHeader::header(TransferArray& txd, int command, int count, int replyLength)
{
    reccount = static_cast<std::int16_t>(replyLength);
    stx = kStx;
    cmd = static_cast<std::uint8_t>(command);
    cnt = static_cast<std::uint8_t>(count);
    txd[1] = stx;
    txd[2] = address;
    txd[3] = cmd;
    txd[4] = cnt;
}

FrameHeader& frameHeader()
{
    static FrameHeader h;
    return h;
}

} // namespace tvx
