// Sensor set-up commands of the simulated board.

#include "commands_iosetup.h"

#include "commands.h"

namespace boardsim {

namespace {
// A write of `length` bytes and, when readCmd is not 0, its read, both known
// from firmware `from` on.
void addPair(Board& board, int sendCmd, int readCmd, int memAddr, int length, int from)
{
    CommandTable& t = board.commands();
    t.add(sendCmd, memoryWrite(memAddr, length, from));
    if (readCmd == 0)
        return;
    t.add(readCmd, [=](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < from)
            return std::nullopt;
        return b.replyFrame(r, b.readMemory(memAddr, length));
    });
}
} // namespace

void addIosetupCommands(Board& board)
{
    addPair(board, 72, 71, kSensorTypeMemory, 16, 9);
    addPair(board, 78, 79, kMinOnOffMemory, 17, 17);
    addPair(board, 84, 85, kAveragingMemory, 9, 17);
    addPair(board, 97, 0, kTypeOptionMemory, 16, 21);
}

} // namespace boardsim
