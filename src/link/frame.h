#pragma once
// Controller frames: [0x05][address][cmd][N][N data bytes][checksum][0x03],
// checksum = (3 + the sum of every byte before it) mod 256, at most 100
// bytes. Windows build them in 1-based transfer arrays of 16-bit values, one
// element a byte: elements 1-4 the header, data from element 5.

#include <cstdint>
#include <optional>
#include <vector>

namespace tvx {

using TransferArray = std::vector<std::int16_t>;

// Element 0 is unused; a reply needs elements 1-110.
constexpr int kTransferSize = 111;
constexpr int kMaxRequest = 100;
constexpr int kMaxTaken = 110;   // most reply bytes ever taken from a carrier
constexpr int kMaxChecked = 104; // the reply checksum sums at most this many bytes

inline TransferArray makeTransfer(int size = kTransferSize)
{
    return TransferArray(size, 0);
}

constexpr std::uint8_t kStx = 0x05;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::uint8_t kAck = 0x06;
constexpr std::uint8_t kNak = 0x15;

// History-block commands: their replies take longer, and wait longer.
constexpr bool isHistoryBlockCommand(int cmd)
{
    return (cmd >= 53 && cmd <= 56) || cmd == 96;
}

// The board clock and firmware version of a command-7 reply.
struct BoardClock {
    int hour = 0, minute = 0, day = 0, month = 0, year = 0, weekday = 0;
    int version = 0; // high byte * 256 + low byte
};
// Reads reply bytes 5-12 of a 14-byte command-7 reply held in a transfer
// array. Nothing when the version does not fit a signed 16-bit value (a high
// byte of 128 or more is no firmware any board has: the reply is garbled).
std::optional<BoardClock> clockFromReply(const TransferArray& rxd);

} // namespace tvx
