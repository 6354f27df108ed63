// Digital alarm tables and keypad access codes of the simulated board.

#include "commands_alarms.h"

namespace boardsim {

namespace {
// Each of the two keypad blocks holds this many bytes; block 3 is stored right after block 2.
constexpr int kKeypadHalf = 83;

// Table 1 has its own memory, and every other table number uses table 2's.
int tableMemory(int table)
{
    return table == 1 ? kDidoTable1Memory : kDidoTable2Memory;
}

void addTable(CommandTable& t, int table, int sendCmd, int readCmd)
{
    // A send must carry exactly the firmware's size, and a read must carry no data. Firmware 21 or
    // lower has size 0, so both are refused.
    t.add(sendCmd, [table](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int n = didoTableSize(b.firmware(), table);
        if (n == 0 || r.data.size() != n)
            return Board::nak();
        b.writeMemory(tableMemory(table), r.data);
        return Board::ack();
    });
    t.add(readCmd, [table](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int n = didoTableSize(b.firmware(), table);
        if (n == 0 || !r.data.isEmpty())
            return Board::nak();
        return b.replyFrame(r, b.readMemory(tableMemory(table), n));
    });
}
} // namespace

// Example: firmware 24 gives 39 and 43 bytes, and firmware 33 or later gives 49 and 65.
int didoTableSize(int firmware, int table)
{
    if (firmware <= 21)
        return 0;
    if (firmware < 33)
        return table == 1 ? 39 : 43;
    return table == 1 ? 49 : 65;
}

void addAlarmCommands(Board& board)
{
    CommandTable& t = board.commands();
    addTable(t, 1, 100, 101);
    addTable(t, 2, 102, 103);
    t.add(51, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // Empty data counts as block 0 and is refused. Otherwise the block byte must be 2 or 3,
        // followed by exactly 83 bytes.
        const int block = r.data.isEmpty() ? 0 : static_cast<std::uint8_t>(r.data[0]);
        if ((block != 2 && block != 3) || r.data.size() != 1 + kKeypadHalf)
            return Board::nak();
        b.writeMemory(kKeypadMemory + (block == 2 ? 0 : kKeypadHalf), r.data.mid(1));
        return Board::ack();
    });
}

} // namespace boardsim
