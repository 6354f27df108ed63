#pragma once
// The data bytes of one history request, gathered block by block.
//
// A board answers a history request with numbered blocks: [05][addr][cmd]
// [cnt][block number][B data bytes][checksum][03]. Block numbers run 1..255,
// then 0, 1, ... The block whose number and first data byte are both 0 ends
// the request; its data are kept like any block's but it is not counted.
#include <QByteArray>
#include <cstdint>
#include <vector>

namespace tvx::history {

// Commands of the history requests.
constexpr int kCmdKwh = 53;
constexpr int kCmdKw = 54;
constexpr int kCmdKwPeak = 55;
constexpr int kCmdInputs = 56;
constexpr int kCmdRuntimes = 96;
constexpr std::uint8_t kNextBlock = 0x0D;

// Boards above firmware 19 use the new record layouts.
inline bool newLayout(int firmware)
{
    return firmware > 19;
}

// Request parameter P of the new layout for a record size R: the bytes of
// the whole records that fit into 96 bytes, plus 5; 0 when R is 0.
int requestParameter(int rec);

// Reply length L and data bytes B of a block.
struct BlockShape {
    int replyLength = 0;
    int dataBytes = 0;
};
BlockShape blockShape(bool newLayout, int cmd, int p);

class BlockStore {
public:
    // Starts a request: nothing stored, no block counted.
    void clear();
    // Takes one block (the whole reply, header first). False when the block
    // is shorter than its shape says; nothing is stored then.
    bool add(const QByteArray& reply, int dataBytes);
    // The end marker was the last block taken.
    bool ended() const { return ended_; }
    // Data blocks received (the end marker not counted; past 255 the count
    // goes on).
    int blockstat() const { return blockstat_; }
    // Block number of the last block taken.
    int lastNumber() const { return lastNumber_; }
    int size() const { return static_cast<int>(data_.size()); }
    // Data byte i (0-based); 0 past the end.
    int at(int i) const { return i >= 0 && i < size() ? data_[static_cast<size_t>(i)] : 0; }
    bool has(int first, int count) const { return first >= 0 && count >= 0 && first + count <= size(); }
    const std::vector<std::uint8_t>& data() const { return data_; }
    // A reply that is the end marker (bytes 5 and 6 both 0).
    static bool isEndMarker(const QByteArray& reply) { return reply.size() > 5 && reply[4] == 0 && reply[5] == 0; }

private:
    std::vector<std::uint8_t> data_;
    int blockstat_ = 0;
    int lastNumber_ = 0;
    int wraps_ = 0;
    bool ended_ = false;
};

} // namespace tvx::history
