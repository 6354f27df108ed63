// Lighting time schedules of the simulated board.

#include "commands_lighting.h"

namespace boardsim {

namespace {
constexpr int kBlockBytes = 84;
constexpr int kDutyBytes = 18;
constexpr int kDutySendBytes = 85;
constexpr int kDutyFirmware = 19;

int dataByte(const Request& r, int i)
{
    // A missing byte gives -1, which never equals a valid block number.
    return i < r.data.size() ? static_cast<std::uint8_t>(r.data[i]) : -1;
}
} // namespace

QByteArray lightingBlock(const Board& board, int block)
{
    // Any block number other than 1 or 2 gives an empty array.
    if (block != 1 && block != 2)
        return {};
    // Block 2 starts 84 bytes after block 1.
    return board.readMemory(kLightingMemory + kBlockBytes * (block - 1), kBlockBytes);
}

QByteArray lightingDuty(const Board& board)
{
    return board.readMemory(kLightingDutyMemory, kDutyBytes);
}

void addLightingCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(69, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        int block = 0;
        // No data means block 1 and one byte names the block; more data leaves block 0, which is
        // refused.
        if (r.data.isEmpty())
            block = 1;
        else if (r.data.size() == 1)
            block = dataByte(r, 0);
        if (block != 1 && block != 2)
            return Board::nak();
        return b.replyFrame(r, lightingBlock(b, block));
    });
    t.add(70, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int block = dataByte(r, 0);
        // Needs the block byte plus exactly 84 values; only the values after the block byte are
        // stored.
        if ((block != 1 && block != 2) || r.data.size() != 1 + kBlockBytes)
            return Board::nak();
        b.writeMemory(kLightingMemory + kBlockBytes * (block - 1), r.data.mid(1));
        return Board::ack();
    });
    t.add(91, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < kDutyFirmware)
            return std::nullopt;
        // The duty read accepts only the single byte 2.
        if (r.data.size() != 1 || dataByte(r, 0) != 2)
            return Board::nak();
        return b.replyFrame(r, lightingDuty(b));
    });
    t.add(93, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < kDutyFirmware)
            return std::nullopt;
        if (r.data.size() != kDutySendBytes)
            return Board::nak();
        // Only the first 18 of the 85 bytes are kept; the rest is dropped.
        b.writeMemory(kLightingDutyMemory, r.data.left(kDutyBytes));
        return Board::ack();
    });
}

} // namespace boardsim
