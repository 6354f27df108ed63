// Analog-output commands of the simulated board.

#include "commands_analogout.h"

#include "commands.h"

namespace boardsim {

void addAnalogOutCommands(Board& board)
{
    CommandTable& t = board.commands();
    // memoryWrite stays silent below firmware 6 and refuses any length but 40, which matches the
    // firmware check of the 65 read.
    t.add(66, memoryWrite(kAnalogOutMemory, 40, 6));
    t.add(104, memoryWrite(kAnalogLimitMemory, 8, 24));
    t.add(65, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < 6)
            return std::nullopt;
        // The reply carries 48 data bytes: 4 present levels, 4 zero bytes, then the 40 stored
        // output values.
        return b.replyFrame(r, b.readMemory(kAnalogLevelMemory, 4) + QByteArray(4, '\0') +
                                   b.readMemory(kAnalogOutMemory, 40));
    });
    t.add(105, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < 24)
            return std::nullopt;
        // Returns the limits as written by 104.
        return b.replyFrame(r, b.readMemory(kAnalogLimitMemory, 8));
    });
}

} // namespace boardsim
