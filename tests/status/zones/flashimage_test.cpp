// The HEX reader, the image and the block table, without a window.

#include "status/zones/blocktable.h"
#include "status/zones/flashimage.h"
#include "status/zones/hexfiles.h"
#include "support/testsupport.h"

#include <random>

using namespace tvx;
using namespace tvx::zones;
using namespace tvx::test;

namespace {

// One HEX text and what readHex must report for it: the fault, the line where reading stopped, and
// the format code.
struct ReadCase {
    const char* what;
    QByteArray text;
    HexFault fault;
    int line;
    int code;
};

// Each case reads into its own blank image. Going by the table, line counts from 1 and is 0 when
// no end record was found. formatCode is 1 for a missing record mark, 2 for an extended linear
// address, 3 for the other address records, and 0 for every other fault.
TEST(HexReader, ChecksEveryRecord)
{
    const QByteArray d1 = hexRecord(0, 0, "\x01\x02\x03\x04");
    const QByteArray d2 = hexRecord(4, 0, "\xAA\xBB");
    const QByteArray eof = ":00000001FF";
    QByteArray badSum = hexRecord(4, 0, "\xAA\xBB");
    // Setting the last checksum digit to '1' when it was '0', and to '0' otherwise, always makes
    // it differ from the right checksum.
    badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
    const ReadCase cases[] = {
        {"good", d1 + "\r\n" + d2 + "\r\n" + eof + "\r\n", HexFault::None, 3, 0},
        {"LF only, no final line end", d1 + "\n" + eof, HexFault::None, 2, 0},
        {"lines after the end record are not read", d1 + "\n" + eof + "\nrubbish\n", HexFault::None, 2, 0},
        {"no record mark", d1 + "\n" + d2.mid(1) + "\n" + eof, HexFault::NoRecordMark, 2, 1},
        {"empty line", d1 + "\n\n" + eof, HexFault::NoRecordMark, 2, 1},
        {"extended linear address", hexRecord(0, 4, "\x00\x01") + "\n" + eof, HexFault::ExtendedFormat, 1, 2},
        {"extended segment address", d1 + "\n" + hexRecord(0, 2, "\x10\x00") + "\n" + eof,
         HexFault::UnknownFormat, 2, 3},
        {"start segment address", hexRecord(0, 3, "\x00\x00\x00\x00") + "\n" + eof, HexFault::UnknownFormat,
         1, 3},
        {"record checksum", d1 + "\n" + badSum + "\n" + eof, HexFault::BadChecksum, 2, 0},
        {"not hexadecimal", d1 + "\n:02000400XY12\n" + eof, HexFault::BadRecord, 2, 0},
        {"odd length", d1 + "\n" + d2 + "0\n" + eof, HexFault::BadRecord, 2, 0},
        {"count longer than the record", ":05000000010203F5\n" + eof, HexFault::BadRecord, 1, 0},
        {"too short to be a record", ":0000\n" + eof, HexFault::BadRecord, 1, 0},
        {"address gap", d1 + "\n" + hexRecord(8, 0, "\xAA\xBB") + "\n" + eof, HexFault::None, 3, 0},
        {"not from address 0", hexRecord(0x10, 0, "\x01") + "\n" + eof, HexFault::None, 2, 0},
        {"no end record", d1 + "\n" + d2 + "\n", HexFault::NoEndRecord, 0, 0},
        {"empty file", "", HexFault::NoEndRecord, 0, 0},
    };
    for (const ReadCase& c : cases) {
        FlashImage image = blankImage();
        const HexResult r = readHex(c.text, image);
        EXPECT_EQ(r.fault, c.fault) << c.what;
        EXPECT_EQ(r.line, c.line) << c.what;
        EXPECT_EQ(r.formatCode(), c.code) << c.what;
        // Any refused read must give the user a non-empty refusal text.
        if (c.fault != HexFault::None) {
            EXPECT_FALSE(refusalText("C:/fw/2106.hex", r).isEmpty()) << c.what;
        }
    }
}

TEST(HexReader, FillsTheImageInFileOrder)
{
    // The 1000 bytes are spread over several data records, so the image must join them back in
    // order.
    const QByteArray fw = firmwareBytes(1000, 3);
    FlashImage image = blankImage();
    const HexResult r = readHex(hexText(fw, 32), image);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.bytes, 1000);
    // The image keeps its full kImageSize whatever was read, and bytes no record wrote stay 0xFF,
    // as the checks at index 1000 and at the last index show.
    ASSERT_EQ(image.size(), std::size_t(kImageSize));
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(image[std::size_t(i)], std::uint8_t(fw[i])) << i;
    EXPECT_EQ(image[1000], 0xFF);
    EXPECT_EQ(image[kImageSize - 1], 0xFF);
    // The records' addresses are not used: gaps close up, any order packs
    // as the file has it.
    const QByteArray scattered = hexRecord(0x4000, 0, "\x01\x02") + "\n" + hexRecord(0x0010, 0, "\x03") + "\n" +
                                 hexRecord(0x9000, 0, "\x04\x05") + "\n:00000001FF\n";
    // The image is blanked again so bytes from the first file cannot show through the packed one.
    image = blankImage();
    const HexResult packed = readHex(scattered, image);
    ASSERT_TRUE(packed.ok());
    EXPECT_EQ(packed.bytes, 5);
    // The three records give 2 + 1 + 2 = 5 bytes at indexes 0-4, and index 5 is still the blank
    // 0xFF.
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(image.data()), 6), QByteArray("\x01\x02\x03\x04\x05\xFF"));
    // The refusal names only the file, without its folder, together with the line of the fault.
    EXPECT_EQ(refusalText("/fw/2106.hex", {HexFault::BadChecksum, 12, 0}),
              "Firmware file 2106.hex refused: record checksum wrong in line 12");
}

TEST(HexReader, DataMustFitTheImage)
{
    // Exactly 64001 bytes fit (the address wraps at 64 KiB no sooner).
    FlashImage image = blankImage();
    // The same image is read twice, and the second text, one byte longer than kImageSize, must be
    // refused as TooLong.
    EXPECT_TRUE(readHex(hexText(firmwareBytes(kImageSize, 1), 255), image).ok());
    const HexResult r = readHex(hexText(firmwareBytes(kImageSize + 1, 1), 255), image);
    EXPECT_EQ(r.fault, HexFault::TooLong);
}

TEST(HexReader, DamagedFilesGiveAClearFaultNeverACrash)
{
    const QByteArray good = hexText(firmwareBytes(600, 5), 16);
    // A fixed seed makes every run read the same damaged texts, so a failure can be repeated.
    std::mt19937 rng(21);
    int refused = 0;
    const auto check = [&](const QByteArray& text) {
        FlashImage image = blankImage();
        const HexResult r = readHex(text, image);
        // Whatever the fault, the image keeps its size and the byte count never passes it.
        ASSERT_EQ(image.size(), std::size_t(kImageSize));
        ASSERT_LE(r.bytes, kImageSize);
        if (!r.ok()) {
            ++refused;
            ASSERT_FALSE(refusalText("x.hex", r).isEmpty());
        }
    };
    // Prefixes of a good file are taken every 7 bytes, starting from the empty text.
    for (int n = 0; n < good.size(); n += 7)
        check(good.left(n));
    for (int k = 0; k < 1500; ++k) {
        QByteArray b(int(rng() % 400), '\0');
        for (char& c : b)
            c = char(rng() % 3 == 0 ? ":0123456789ABCDEF\r\n"[rng() % 19] : char(rng()));
        check(b);
    }
    for (int k = 0; k < 2000; ++k) {
        QByteArray b = good;
        // One to three bytes of the good file are overwritten at random places.
        for (int m = 1 + int(rng() % 3); m > 0; --m)
            b[int(rng() % b.size())] = char(rng());
        check(b);
    }
    // Truncations before the end record and random bytes can never pass.
    EXPECT_GT(refused, 2000);
}

// ---------------------------------------------------------------------------

struct RangeCase {
    // A CPU number, an installed version text, and the range blockRange must return for them.
    int cpu;
    const char* version;
    BlockRange range;
};

// Going by the table, CPU 1 takes versions 1100-1299, 1300-1301 and 1302-1399, and CPU 2 takes
// 2100-2299 and 2300-2499. Any other text, including a version of the other CPU, gives the default
// range.
TEST(BlockTable, RangesByCpuAndInstalledVersion)
{
    const BlockRange none{};
    const RangeCase cases[] = {
        {1, "1100", {0, 223, 0, 223, 223, false}},
        {1, "1299", {0, 223, 0, 223, 223, false}},
        {1, "1300", {51, 255, 51, 255, 88, false}},
        {1, "1301", {51, 255, 51, 255, 88, false}},
        {1, "1302", {52, 255, 52, 255, 88, true}},
        {1, "1399", {52, 255, 52, 255, 88, true}},
        {1, "1400", none},
        {1, "1099", none},
        {1, "2106", none},
        {2, "2100", {0, 175, 0, 175, 175, false}},
        {2, "2299", {0, 175, 0, 175, 175, false}},
        {2, "2300", {119, 255, 119, 254, 128, false}},
        {2, "2499", {119, 255, 119, 254, 128, false}},
        {2, "2500", none},
        {2, "1234", none},
        {2, "", none},
        // Only four digits name a version: a nibble of 10-15 makes a longer text.
        {1, "12", none},
        {2, "21106", none},
        {2, "21a6", none},
        {1, " 120", none},
    };
    for (const RangeCase& c : cases)
        EXPECT_EQ(blockRange(c.cpu, c.version), c.range) << c.cpu << " " << c.version;
    EXPECT_EQ(none.sendFirst, 0);
    EXPECT_EQ(none.sendLast, 0);
    EXPECT_EQ(none.fixedBlock, -1);
    // sendFirst counts blocks: 52 and 119 blocks of kBlockBytes give the byte offsets 3328 and
    // 7616.
    EXPECT_EQ(blockRange(1, "1302").sendFirst * kBlockBytes, 3328);
    EXPECT_EQ(blockRange(2, "2350").sendFirst * kBlockBytes, 7616);
}

TEST(BlockTable, OptimumCompareMarksTheChangedBlocks)
{
    FlashImage a = blankImage();
    FlashImage b = blankImage();
    BlockFlags flags{};
    // No difference: nothing marked, nothing counted.
    EXPECT_EQ(compareImages(a, b, blockRange(2, "2106"), flags), 0);
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 0);

    // 2300-2499 compares up to block 255, one block beyond the send range,
    // and one differing byte in a block is enough.
    a[255 * 64 + 63] = 1;
    a[130 * 64] = 1;
    a[100 * 64] = 1; // outside the compare range
    // Of the three changed blocks, only 255 and 130 are counted.
    EXPECT_EQ(compareImages(a, b, blockRange(2, "2350"), flags), 2);
    EXPECT_TRUE(flags[255]);
    EXPECT_TRUE(flags[130]);
    EXPECT_FALSE(flags[100]);

    // 1302-1399: block 88 is marked before comparing and counts.
    FlashImage c = blankImage();
    // Zero differs from the blank 0xFF, so block 60 counts along with the pre-marked block 88.
    c[60 * 64 + 5] = 0;
    EXPECT_EQ(compareImages(c, b, blockRange(1, "1302"), flags), 2);
    EXPECT_TRUE(flags[88]);
    EXPECT_TRUE(flags[60]);
    // A full update marks every block 0-255, not the spare entry.
    markAll(flags);
    // flags has more than 256 entries, and markAll sets only those for blocks 0-255.
    EXPECT_EQ(std::count(flags.begin(), flags.end(), true), 256);
    EXPECT_FALSE(flags[256]);
}

TEST(BlockTable, FileSumCoversTheWholeSendRange)
{
    FlashImage a = blankImage();
    const BlockRange r = blockRange(2, "2350"); // 119-254
    // A blank image is all 0xFF, so the sum is 136 blocks (119-254) of 64 bytes of 255 each.
    EXPECT_EQ(rangeSum(a, r), 136LL * 64 * 255);
    a[118 * 64 + 63] = 0; // before the range
    a[255 * 64] = 0;      // after it
    EXPECT_EQ(rangeSum(a, r), 136LL * 64 * 255);
    a[119 * 64] = 0;
    // Zeroing the first byte of block 119 takes 255 off the sum, which shows the range starts at
    // that block.
    EXPECT_EQ(rangeSum(a, r), 136LL * 64 * 255 - 255);
}

} // namespace
