// Analog-output commands of the simulated board.

#include "commands_analogout.h"

#include "commands.h"

namespace boardsim {

void addAnalogOutCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(66, memoryWrite(kAnalogOutputMemory + kAnalogValuesOffset, 40, 6));
    t.add(104, memoryWrite(kAnalogMinMaxMemory, 8, 24));
    t.add(65, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < 6)
            return std::nullopt;
        return b.replyFrame(r, b.readMemory(kAnalogOutputMemory, 48));
    });
    t.add(105, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < 24)
            return std::nullopt;
        return b.replyFrame(r, b.readMemory(kAnalogMinMaxMemory, 8));
    });
}

} // namespace boardsim
