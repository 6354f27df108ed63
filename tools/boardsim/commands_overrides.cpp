// Override commands of the simulated board.

#include "commands_overrides.h"

namespace boardsim {

namespace {
// A write of exactly `size` bytes into memory, and its read.
void addPair(CommandTable& t, int write, int read, int memory, int size)
{
    t.add(write, [memory, size](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (r.data.size() != size)
            return Board::nak();
        b.writeMemory(memory, r.data);
        return Board::ack();
    });
    t.add(read, [memory, size](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(memory, size));
    });
}
} // namespace

void addOverrideCommands(Board& board)
{
    CommandTable& t = board.commands();
    addPair(t, 64, 63, kLeadLagMemory, 18);
    addPair(t, 45, 46, kTimedOverrideMemory, 9);
    addPair(t, 49, 50, kPushbuttonMemory, 17);
}

} // namespace boardsim
