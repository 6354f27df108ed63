/*
 * Turns a command-7 reply's transfer array into a board clock and firmware version.
 */
#include "link/frame.h"

namespace tvx {

std::optional<BoardClock> clockFromReply(const TransferArray& rxd)
{
    if (rxd.size() < 13)
        return std::nullopt;
    auto b = [&](int i) { return rxd[i] & 0xFF; };
    if (b(11) >= 128)
        return std::nullopt;
    BoardClock c;
    c.hour = b(5);
    c.minute = b(6);
    c.day = b(7);
    c.month = b(8);
    c.year = b(9);
    c.weekday = b(10);
    // High byte 1 and low byte 2 give version 258.
    c.version = b(11) * 256 + b(12);
    return c;
}

} // namespace tvx
