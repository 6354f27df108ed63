// Locking and linking commands of the simulated board.

#include "commands_locking.h"

#include "commands.h"

namespace boardsim {

namespace {
int lockingLength(const Board& b)
{
    // Write and read both call this, so the read length follows the firmware at the time of the
    // read, not at the time of the write.
    return b.firmware() >= 18 ? 13 : 10;
}
} // namespace

void addLockingCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(62, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (r.data.size() != lockingLength(b))
            return Board::nak();
        b.writeMemory(kLockingMemory, r.data);
        return Board::ack();
    });
    t.add(61, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(kLockingMemory, lockingLength(b)));
    });
    // memoryWrite stays silent below firmware 21 and refuses any length other than 31; the 99 read
    // repeats the firmware check.
    t.add(98, memoryWrite(kLinkingMemory, 31, 21));
    t.add(99, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < 21)
            return std::nullopt;
        return b.replyFrame(r, b.readMemory(kLinkingMemory, 31));
    });
}

} // namespace boardsim
