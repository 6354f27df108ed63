// Setpoint and setpoint-range commands of the simulated board.

#include "commands_setpoint.h"

namespace boardsim {

namespace {
int values(const Board& b)
{
    // Firmware 18 on stores 80 setpoint bytes, older firmware 56.
    return b.firmware() >= 18 ? 80 : 56;
}
// The send frame carries 6 bytes after the values, and these are not stored.
constexpr int kPadding = 6;
int ranges(const Board& b)
{
    // The range send must be exactly this long (90 from firmware 18, else 50), and it is stored
    // whole.
    return b.firmware() >= 18 ? 90 : 50;
}
} // namespace

QByteArray rangeBytes(const Board& board)
{
    return board.readMemory(kRangeMemory, ranges(board));
}

QByteArray setpointBytes(const Board& board)
{
    return board.readMemory(kSetpointMemory, values(board));
}

void addSetpointCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(26, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // Example: firmware 18 needs exactly 86 data bytes, of which the first 80 are kept.
        if (r.data.size() != values(b) + kPadding)
            return Board::nak();
        b.writeMemory(kSetpointMemory, r.data.left(values(b)));
        return Board::ack();
    });
    t.add(27, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // The length read back follows the board's present firmware.
        return b.replyFrame(r, setpointBytes(b));
    });
    t.add(28, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (r.data.size() != ranges(b))
            return Board::nak();
        b.writeMemory(kRangeMemory, r.data);
        return Board::ack();
    });
    t.add(29, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, rangeBytes(b));
    });
}

} // namespace boardsim
