// Manual-set commands of the simulated board.

#include "commands_manual.h"

#include "commands.h"

namespace boardsim {

void addManualCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(47, memoryWrite(kManualMemory, 9));
    t.add(48, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(kManualMemory, 9));
    });
}

} // namespace boardsim
