/*
 * Chooses which blocks of a zone-box firmware image to send, from the CPU and its installed
 * version. It also marks blocks for sending and compares two images block by block for an Optimum
 * update. blockRange gives the range, then markAll or compareImages fills the flags the sender
 * reads.
 */
#include "status/zones/blocktable.h"

namespace tvx::zones {

bool isVersionText(const QString& version)
{
    // Exactly four characters, each '0' to '9': "2106" passes, while "216" and "21a6" fail.
    if (version.size() != 4)
        return false;
    for (QChar c : version)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

BlockRange blockRange(int cpunum, const QString& installedVersion)
{
    // Text that is not four digits falls through to the empty range: block 0 only, with fixed
    // block -1.
    if (!isVersionText(installedVersion))
        return {};
    const int v = installedVersion.toInt();
    if (cpunum == 1) {
        if (v >= 1100 && v <= 1299)
            return {0, 223, 0, 223, 223, false};
        if (v >= 1300 && v <= 1301)
            return {51, 255, 51, 255, 88, false};
        if (v >= 1302 && v <= 1399)
            return {52, 255, 52, 255, 88, true};
    } else if (cpunum == 2) {
        if (v >= 2100 && v <= 2299)
            return {0, 175, 0, 175, 175, false};
        if (v >= 2300 && v <= 2499)
            return {119, 255, 119, 254, 128, false};
    }
    return {};
}

void markAll(BlockFlags& flags)
{
    flags.fill(false);
    // Entry 256 stays false.
    for (int b = 0; b < kBlocks; ++b)
        flags[static_cast<std::size_t>(b)] = true;
}

void clearAll(BlockFlags& flags)
{
    flags.fill(false);
}

int compareImages(const FlashImage& image1, const FlashImage& image2, const BlockRange& range,
                  BlockFlags& flags)
{
    clearAll(flags);
    // With range 52-255, block 88 lies inside the compare range, so it is marked and counted even
    // when its bytes agree.
    if (range.premark88)
        flags[88] = true;
    int count = 0;
    for (int b = range.compareFirst; b <= range.compareLast; ++b) {
        const std::size_t first = static_cast<std::size_t>(b) * kBlockBytes;
        for (std::size_t i = first; i < first + kBlockBytes; ++i)
            if (image1[i] != image2[i]) {
                flags[static_cast<std::size_t>(b)] = true;
                // One differing byte is enough; the rest of the block is not read.
                break;
            }
        if (flags[static_cast<std::size_t>(b)])
            ++count;
    }
    return count;
}

long long rangeSum(const FlashImage& image, const BlockRange& range)
{
    long long sum = 0;
    // From byte 64 × sendFirst up to but not including 64 × (sendLast + 1); for blocks 119-254
    // that is bytes 7616 to 16319.
    for (int i = range.sendFirst * kBlockBytes; i < range.bytesNeeded(); ++i)
        sum += image[static_cast<std::size_t>(i)];
    return sum;
}

} // namespace tvx::zones
