/*
 * Handlers that keep the global communication values and the override set-up packet in board
 * memory; 81 returns whatever 80 last stored.
 */
#include "commands_comm.h"

namespace boardsim {

void addCommCommands(Board& board)
{
    CommandTable& t = board.commands();
    // Any length other than 3 is refused and memory stays as it was.
    t.add(80, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (r.data.size() != 3)
            return Board::nak();
        b.writeMemory(kGlobalCommMemory, r.data);
        return Board::ack();
    });
    t.add(81, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(kGlobalCommMemory, 3));
    });
    t.add(90, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // The 33 bytes are stored whole, with no firmware check.
        if (r.data.size() != 33)
            return Board::nak();
        b.writeMemory(kOverrideSetupMemory, r.data);
        return Board::ack();
    });
}

} // namespace boardsim
