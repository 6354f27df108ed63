/*
 * Works out the request parameter and block shapes, and gathers a request's block data into one
 * vector, counting blocks past the wrap of the 8-bit block number and noting the end marker.
 */
#include "history/blockstore.h"

namespace tvx::history {

int requestParameter(int rec)
{
    if (rec <= 0)
        return 0;
    // Example: R = 7 fits 13 whole records, 91 bytes, so P = 96.
    return rec * (96 / rec) + 5;
}

BlockShape blockShape(bool newLayout, int cmd, int p)
{
    if (newLayout)
        return {p + 2, p - 5};
    if (cmd == kCmdInputs)
        return {97, 90};
    return {103, 96};
}

void BlockStore::clear()
{
    data_.clear();
    blockstat_ = 0;
    lastNumber_ = 0;
    wraps_ = 0;
    ended_ = false;
}

bool BlockStore::add(const QByteArray& reply, int dataBytes)
{
    if (dataBytes < 0 || reply.size() < 5 + dataBytes)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(reply.constData());
    const int number = p[4];
    const int first = dataBytes > 0 ? p[5] : 0;
    data_.insert(data_.end(), p + 5, p + 5 + dataBytes);
    lastNumber_ = number;
    if (number == 0 && first == 0) {
        ended_ = true;
        return true;
    }
    // Every pass of the block number from 255 to 0 adds 256, so a long
    // request keeps counting instead of repeating 256-511.
    if (number == 0)
        ++wraps_;
    // Example: after block 255 comes 0, wraps_ becomes 1 and blockstat 256; block 1 then gives
    // 257.
    blockstat_ = number + 256 * wraps_;
    return true;
}

} // namespace tvx::history
