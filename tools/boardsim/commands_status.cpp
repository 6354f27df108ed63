// Live-status commands of the simulated main board.

#include "commands_status.h"

#include "commands_analogout.h"
#include "commands_lighting.h"
#include "commands_metering.h"
#include "commands_setpoint.h"

namespace boardsim {

namespace {

using Reply = std::optional<QByteArray>;

// A read answered from memory when the firmware knows it.
void addRead(CommandTable& t, int cmd, int minFirmware, std::function<QByteArray(const Board&)> data)
{
    t.add(cmd, [minFirmware, data](Board& b, const Request& r) -> Reply {
        if (b.firmware() < minFirmware)
            return std::nullopt;
        return b.replyFrame(r, data(b));
    });
}

} // namespace

void setOutputBits(Board& board, int bits)
{
    board.poke(kOutputStatusMemory + (board.firmware() > 19 ? 38 : 14), static_cast<std::uint8_t>(bits));
}

void setInputCount(Board& board, int n, int count)
{
    if (board.firmware() >= 18) {
        const int v = count < 0 ? count + 65536 : count;
        board.poke(kInputValueMemory + 2 * (n - 1), static_cast<std::uint8_t>(v & 0xFF));
        board.poke(kInputValueMemory + 2 * (n - 1) + 1, static_cast<std::uint8_t>((v >> 8) & 0xFF));
    } else {
        board.poke(kInputValueMemory + n - 1, static_cast<std::uint8_t>(count & 0xFF));
    }
}

void addStatusCommands(Board& board)
{
    // Setpoints (26/27), analog outputs (65/66/104/105), schedules (69/70)
    // and meter readings (36) are the commands of their own data sets.
    addSetpointCommands(board);
    addAnalogOutCommands(board);
    addLightingCommands(board);
    addMeteringCommands(board);
    CommandTable& t = board.commands();
    addRead(t, 42, 0,
            [](const Board& b) { return b.readMemory(kOutputStatusMemory, b.firmware() > 19 ? 39 : 15); });
    t.add(41, [](Board& b, const Request& r) -> Reply {
        if (r.data.size() != (b.firmware() > 19 ? 38 : 15))
            return Board::nak();
        // The enable flag and the accumulators; the input and output bits are the board's own.
        b.writeMemory(kOutputStatusMemory + 1, r.data.mid(1, 13));
        return Board::ack();
    });
    addRead(t, 52, 0, [](const Board& b) { return b.readMemory(kControlSourceMemory, 10); });
    addRead(t, 75, 100, [](const Board& b) { return b.readMemory(kExtSourceMemory, 16); });
    addRead(t, 30, 0,
            [](const Board& b) { return b.readMemory(kInputValueMemory, b.firmware() >= 18 ? 16 : 8); });
}

} // namespace boardsim
