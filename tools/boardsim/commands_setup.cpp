// Point titles, sensor set-up block and holiday schedule of the simulated
// board.

#include "commands_setup.h"

namespace boardsim {

namespace {
// Fifteen month/day pairs and eight output flags make 2 × 15 + 8 = 38 bytes; command 24 accepts
// exactly this many data bytes.
constexpr int kHolidayBytes = 38;

// The sensor block has no reverse-action byte below firmware 18.
int blockLength(int block, int firmware)
{
    // Blocks 1-8 are title blocks of a fixed 74 bytes at every firmware.
    if (block != 9)
        return kTitleBlockBytes;
    // Block 9 loses its last byte below firmware 18: firmware 17 gives 56 bytes, firmware 18 gives
    // 57.
    return firmware >= 18 ? kSensorBlockBytes : kSensorBlockBytes - 1;
}
int blockAddress(int block)
{
    // Blocks sit 75 bytes apart, one more than a title block, so block 3 starts at 0x2000 + 150
    // and block 9 at 0x2000 + 600.
    return kBlockMemory + 75 * (block - 1);
}
} // namespace

QByteArray blockBytes(const Board& board, int block)
{
    // An out-of-range block gives an empty array, and no memory is read.
    if (block < 1 || block > 9)
        return {};
    return board.readMemory(blockAddress(block), blockLength(block, board.firmware()));
}

QByteArray holidayBytes(const Board& board)
{
    return board.readMemory(kHolidayMemory, kHolidayBytes);
}

void addHolidayCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(24, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // A frame of any other length is refused, and the stored schedule stays as it was.
        if (r.data.size() != kHolidayBytes)
            return Board::nak();
        b.writeMemory(kHolidayMemory, r.data);
        return Board::ack();
    });
    t.add(25, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, holidayBytes(b));
    });
}

void addBlockCommands(Board& board)
{
    // A fresh board's titles are blank.
    for (int block = 1; block <= 8; ++block)
        board.writeMemory(blockAddress(block), QByteArray(75, ' '));

    CommandTable& t = board.commands();
    t.add(86, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // The block number is taken as an unsigned byte, so 0xFF reads as 255 and is refused; an
        // empty frame maps to 0 and is refused too.
        const int block = r.data.isEmpty() ? 0 : static_cast<std::uint8_t>(r.data[0]);
        // The frame must hold the block number plus the block's whole length, for example 1 + 57 =
        // 58 bytes for block 9 at firmware 18.
        if (block < 1 || block > 9 || r.data.size() != 1 + blockLength(block, b.firmware()))
            return Board::nak();
        b.writeMemory(blockAddress(block), r.data.mid(1));
        return Board::ack();
    });
    t.add(87, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        // Any frame that is not exactly one byte long maps to block 0 and is refused.
        const int block = r.data.size() == 1 ? static_cast<std::uint8_t>(r.data[0]) : 0;
        if (block < 1 || block > 9)
            return Board::nak();
        // The reply repeats the block number ahead of the block's bytes.
        return b.replyFrame(r, QByteArray(1, char(block)) + blockBytes(b, block));
    });
}

} // namespace boardsim
