#pragma once
// Which blocks of a firmware image go to the zone box.
//
// The ranges depend on the CPU and the firmware version installed on it:
//
//   CPU  installed    compare    send       fixed block
//   1    1100-1299    0-223      0-223      223
//   1    1300-1301    51-255     51-255     88
//   1    1302-1399    52-255     52-255     88   (88 marked before comparing)
//   2    2100-2299    0-175      0-175      175
//   2    2300-2499    119-255    119-254    128
//   any other version: block 0 only, no fixed block
//
// A version names a range only as exactly four decimal digits. The fixed
// block is always sent; the Optimum compare marks the blocks of the compare
// range that differ from the installed version's image.

#include "status/zones/flashimage.h"

#include <QString>
#include <array>

namespace tvx::zones {

struct BlockRange {
    int compareFirst = 0, compareLast = 0;
    int sendFirst = 0, sendLast = 0;
    int fixedBlock = -1; // -1: none
    bool premark88 = false;

    // Bytes the image must hold for the send range.
    int bytesNeeded() const { return (sendLast + 1) * kBlockBytes; }
    bool operator==(const BlockRange&) const = default;
};

// True for exactly four decimal digits ("2106").
bool isVersionText(const QString& version);

BlockRange blockRange(int cpunum, const QString& installedVersion);

// Entry b (0-255) is true when block b is to be sent; entry 256 is spare.
using BlockFlags = std::array<bool, kBlocks + 1>;

void markAll(BlockFlags& flags);  // every block 0-255
void clearAll(BlockFlags& flags); // none

// The Optimum compare: clears the flags, marks block 88 first where the range
// says so, then marks each block of the compare range whose bytes differ
// between the two images. Returns the number of marked blocks in the compare
// range (the pre-marked block 88 counting).
int compareImages(const FlashImage& image1, const FlashImage& image2, const BlockRange& range,
                  BlockFlags& flags);

// The plain sum of the image bytes of the send range, marked or not.
long long rangeSum(const FlashImage& image, const BlockRange& range);

} // namespace tvx::zones
