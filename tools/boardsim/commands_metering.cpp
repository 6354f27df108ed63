// kWh meters, meter readings and reset, load shedding of the simulated board.

#include "commands_metering.h"

namespace boardsim {

namespace {
// A write of exactly `size` bytes kept at `addr`, acknowledged.
void addWrite(Board& board, int cmd, int addr, int size, int firmwareFrom = 0)
{
    board.commands().add(cmd, [=](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < firmwareFrom)
            return std::nullopt;
        if (r.data.size() != size)
            return Board::nak();
        b.writeMemory(addr, r.data);
        return Board::ack();
    });
}
// A read without data answered with `size` bytes from `addr`.
void addRead(Board& board, int cmd, int addr, int size, int firmwareFrom = 0)
{
    board.commands().add(cmd, [=](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < firmwareFrom)
            return std::nullopt;
        if (!r.data.isEmpty())
            return Board::nak();
        return b.replyFrame(r, b.readMemory(addr, size));
    });
}
} // namespace

void addMeteringCommands(Board& board)
{
    addWrite(board, 33, kKwhMemory, 3);
    addRead(board, 34, kKwhMemory, 3);
    addWrite(board, 68, kMeterMemory, 6, 9);
    addRead(board, 67, kMeterMemory, 14, 9);
    addRead(board, 36, kReadingMemory, 56);
    addWrite(board, 31, kPulseCounterMemory, 8);
    addWrite(board, 35, kReadingMemory, 56);
    addWrite(board, 37, kLoadShedMemory, 52);
    addRead(board, 38, kLoadShedMemory, 52);
}

} // namespace boardsim
