// The metering arithmetic without windows, and the simulated board's
// metering commands answered frame by frame.

#include "boardsim/boardsim.h"
#include "boardsim/commands_metering.h"
#include "setup/alarms/metering.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::metering;

// Each case sets the kWh-per-pulse text, the two bytes it is split into and the text shown when
// those bytes are joined again. The text is read as thousandths, with high = thousandths / 256 and
// low = the remainder: "1.5" is 1500 = 5 * 256 + 220, and "7." is 7000 = 27 * 256 + 88.
TEST(Metering, EnergyPerPulseBytes)
{
    struct Case {
        const char* text;
        double high, low;
        const char* shown;
    } cases[] = {
        {"1.5", 5, 220, "1.500"},   {"65.535", 255, 255, "65.535"}, {"0.256", 1, 0, "0.256"},
        {"", 0, 0, "0.000"},        {"7.", 27, 88, "7.000"},          {"0.0005", 0, 0, "0.000"}, // half to even
        {"0.0015", 0, 2, "0.002"},  {"65.536", 256, 0, "65.536"},   // beyond two bytes: high 256
        {"-1", -3, -232, "-1.000"}, {"abc", 0, 0, "0.000"},
    };
    // "-1" is -1000, which gives high -3 and low -232, since -3 * 256 - 232 = -1000. "65.536" is
    // 65536, which gives high 256: nothing caps the high byte. "0.0015" rounds to 2 thousandths
    // and "0.0005" to 0. Empty text and "abc" both count as 0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const PulseBytes b = pulseBytes(QString::fromLatin1(c.text));
        EXPECT_EQ(b.high, c.high);
        EXPECT_EQ(b.low, c.low);
        EXPECT_EQ(pulseText(QString::number(b.high), QString::number(b.low)), c.shown);
    }
    // Empty high and low texts are read as 0 and shown as "0.000".
    EXPECT_EQ(pulseText("", ""), "0.000");
}

TEST(Metering, PulseEntryReformatByLength)
{
    struct Case {
        const char* typed;
        const char* after; // nullptr: left as it is
    } cases[] = {
        {"7", "7."},        {"7.", nullptr},     {"7.1", nullptr},  {"1.5", nullptr}, {"12.5", "12.50"},
        {"1.25", nullptr},  {"12.50", "12.500"}, {"1.234", nullptr}, {"1.2", nullptr}, {"", nullptr},
        {"12.500", nullptr}, {"a", nullptr},     {"a.bc", nullptr}, {"123", "123.0"},
    };
    // A value is returned only where the typed text is to be replaced. A lone digit gets its
    // point, "12.5" and "12.50" each gain a zero, and "123" becomes "123.0". Texts such as "1.25",
    // "1.234" and "a" are left alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::optional<QString> r = reformatPulseEntry(QString::fromLatin1(c.typed));
        if (c.after) {
            ASSERT_TRUE(r.has_value());
            EXPECT_EQ(*r, c.after);
        } else {
            // The streamed text is evaluated only when the check fails, and that happens only when
            // r holds a value.
            EXPECT_FALSE(r.has_value()) << qPrintable(*r);
        }
    }
}

TEST(Metering, MeterReadingTexts)
{
    // The reading is 56 byte texts, addressed 1-based through put. Each four-byte count is stored
    // low byte first.
    QStringList reading(56, "0");
    auto put = [&reading](int p, std::initializer_list<int> bytes) {
        for (int b : bytes)
            reading[p++ - 1] = QString::number(b);
    };
    // 16 + 39 * 256 = 10000, shown padded to seven digits as "0010000".
    put(1, {16, 39, 0, 0});    // meter 1 kWh
    put(17, {1, 2, 0, 0});     // meter 1 kW
    put(33, {0, 1, 0, 0});     // meter 1 peak
    put(37, {7, 5});           // meter 1 peak time
    // A top byte of 1 makes 1 << 24 = 16777216. It is shown with all eight digits rather than cut
    // to seven.
    put(5, {0, 0, 0, 1});      // meter 2 kWh: more than seven digits
    put(43, {12, 30});         // meter 2 peak time
    put(51, {255, 255, 0, 0}); // meter 4 peak
    put(55, {23, 59});         // meter 4 peak time

    struct Case {
        int meter;
        const char *kwh, *kw, *peak, *time;
    } cases[] = {
        {1, "0010000", "00513", "00256", "07:05"},
        {2, "16777216", "00000", "00000", "12:30"},
        {3, "0000000", "00000", "00000", "00:00"},
        {4, "0000000", "00000", "65535", "23:59"},
        {0, "0010000", "00513", "00256", "07:05"}, // no meter chosen yet: meter 1
    };
    // Meter 0 falls back to meter 1's positions. The peak and time texts come from 6-byte blocks
    // per meter, starting at 33 and 37 for meter 1 and at 51 and 55 for meter 4.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        const MeterTexts t = meterTexts(reading, c.meter);
        EXPECT_EQ(t.kwh, c.kwh);
        EXPECT_EQ(t.kw, c.kw);
        EXPECT_EQ(t.peak, c.peak);
        EXPECT_EQ(t.time, c.time);
    }
    // A short or empty reading counts its missing bytes as 0.
    EXPECT_EQ(meterTexts(QStringList{"1", ""}, 1).kwh, "0000001");

    const MeterPositions m3 = meterPositions(3);
    // The kWh and kW counts step by 4 per meter (1, 5, 9 and 17, 21, 25), and the peak and time
    // fields step by 6.
    EXPECT_EQ((std::array{m3.kwh, m3.kw, m3.peak, m3.time}), (std::array{9, 25, 45, 49}));
    EXPECT_EQ(defaultUnitLabel(0), "kwh");
    EXPECT_EQ(defaultUnitLabel(3), "Peak Time");
    // The count is padded to at least five digits, with a comma before the last three.
    EXPECT_EQ(pollCountText(1), "00,001");
    EXPECT_EQ(pollCountText(1000), "01,000");
    EXPECT_EQ(pollCountText(123456), "123,456");
}

TEST(Metering, LoadShedSplitAndPeakBytes)
{
    struct Split {
        const char* text;
        std::optional<LowHigh> want;
    } splits[] = {
        {"9999", LowHigh{15, 39}},  {"0", LowHigh{0, 0}},       {"255", LowHigh{255, 0}},
        {"65535", LowHigh{255, 255}}, {"65536", LowHigh{0, 256}}, {"-5", LowHigh{-5, 0}},
        {"9999.4", LowHigh{15.4, 39}}, {"x", LowHigh{0, 0}},      {"99999999999", std::nullopt},
    };
    // The number is split as low + 256 * high. 9999 = 15 + 39 * 256, and 65536 gives high 256. A
    // fraction stays in the low part (9999.4 gives low 15.4), a negative value stays whole in low,
    // and a value too large to read gives no split at all.
    for (const Split& s : splits) {
        SCOPED_TRACE(s.text);
        const std::optional<LowHigh> got = splitLowHigh(QString::fromLatin1(s.text));
        ASSERT_EQ(got.has_value(), s.want.has_value());
        if (got) {
            EXPECT_NEAR(got->low, s.want->low, 1e-9);
            EXPECT_EQ(got->high, s.want->high);
        }
    }
    EXPECT_EQ(joinLowHigh("15", "39"), 9999);

    struct Peak {
        const char* text;
        std::optional<std::array<int, 3>> want;
    } peaks[] = {
        {"0", std::array{0, 0, 0}},        {"300", std::array{44, 1, 0}},
        {"100000", std::array{160, 134, 1}}, {"16777215", std::array{255, 255, 255}},
        {"16777216", std::nullopt},        {"-1", std::nullopt},
        {"2.5", std::array{2, 0, 0}},      {"99999999999", std::nullopt},
    };
    // Three bytes are used, low first: 100000 = 160 + 134 * 256 + 1 * 65536. Values from 0 to
    // 16777215 are accepted, and negative or larger values are refused.
    for (const Peak& p : peaks) {
        SCOPED_TRACE(p.text);
        EXPECT_EQ(peakBytes(QString::fromLatin1(p.text)), p.want);
    }
    const QStringList bytes{"160", "134", "1", "9", "0", "0", "0", "0", "1", "0", "0", "0", "", "", "", ""};
    // Each meter has a four-byte slot, of which only the first three bytes count, so meter 3 reads
    // bytes 8 to 10. Meter 4's empty texts count as 0.
    EXPECT_EQ(peakValue(bytes, 1), 160 + 256 * 134 + 65536); // b4 is not part of it
    EXPECT_EQ(peakValue(bytes, 3), 1);
    EXPECT_EQ(peakValue(bytes, 4), 0);
    struct Flag {
        int before;
        bool level1; // which box changed
        bool ticked;
        int after;
    } flags[] = {
        {33, true, false, 32}, {32, false, false, 0}, {0, true, true, 1},  {3, true, false, 0},
        {3, true, true, 3},    {1, false, true, 33},  {35, false, false, 1}, {0, false, true, 32},
    };
    // Level 1 is the 1 bit and global is the 32 bit. Ticking sets the bit and keeps the others.
    // Unticking also drops the 2 bit, so 3 becomes 0 and 35 becomes 1.
    for (const Flag& f : flags) {
        SCOPED_TRACE(std::to_string(f.before) + (f.level1 ? " level 1 " : " global ") + (f.ticked ? "on" : "off"));
        EXPECT_EQ(f.level1 ? level1Flag(f.before, f.ticked) : globalFlag(f.before, f.ticked), f.after);
    }
    // The positions step by 4: 21 + 4 * (8 - 1) = 49.
    EXPECT_EQ(offsetPos(1), 21);
    EXPECT_EQ(offsetPos(8), 49);
}

TEST(Metering, BillingDisplayForms)
{
    struct Case {
        const char* text;
        const char* price;
        const char* date;
    } cases[] = {
        {"1.5", "1.50", "1.5"},
        {"12/25/2024", "12/25/2024", "12/25/24"},
        {"3/4/05", "3/4/05", "3/4/05"},
        {"2024-02-29", "2024-02-29", "2/29/24"},
        {"2/29/2023", "2/29/2023", "2/29/2023"}, // no such day
        {"", "", ""},
        {"tomorrow", "tomorrow", "tomorrow"},
        {"0", "0.00", "0"},
        {"1234.567", "1234.57", "1234.567"},
        {" 7 ", "7.00", " 7 "},
    };
    // A numeric text, spaces allowed, gets two decimals as a price; anything else is kept. A valid
    // date in m/d/yyyy or yyyy-mm-dd form is shown as m/d/yy. An impossible day and any non-date
    // text are left as typed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(billPriceText(QString::fromLatin1(c.text)), c.price);
        EXPECT_EQ(billDateText(QString::fromLatin1(c.text)), c.date);
    }
    EXPECT_EQ(billFirstIndex(1), 1);
    EXPECT_EQ(billFirstIndex(3), 19);
    EXPECT_EQ(billFirstIndex(4), 29);
}

namespace {
// One frame to the board and its answer.
QByteArray ask(boardsim::Board& b, int cmd, const QByteArray& data = {})
{
    // The frame is 5, 1, command, data count, data, then a checksum and 3.
    QByteArray f;
    f.append(char(5)).append(char(1)).append(char(cmd)).append(char(data.size())).append(data);
    int sum = 3;
    for (char c : f)
        sum += static_cast<std::uint8_t>(c);
    // The checksum is 3 plus the sum of every byte before it, kept to 8 bits. For 5, 1, 34, 3, 5,
    // 220, 15 this is 3 + 283 = 286, and 286 & 0xFF = 30.
    f.append(char(sum & 0xFF)).append(char(3));
    return b.respond(f).reply;
}
} // namespace

TEST(MeteringBoard, RepliesByFirmware)
{
    struct Case {
        int firmware;
        int cmd;
        int dataBytes;
        int replyLength; // 0: no answer; 1: the acknowledgement
    } cases[] = {
        {18, 34, 0, 9},  {18, 67, 0, 20}, {18, 36, 0, 62}, {18, 38, 0, 58}, {18, 33, 3, 1}, {18, 68, 6, 1},
        {18, 31, 8, 1},  {18, 35, 56, 1}, {18, 37, 52, 1}, {9, 67, 0, 20},  {8, 67, 0, 0},  {8, 68, 6, 0},
        {8, 34, 0, 9},
    };
    // A reply length of 1 is the 0x06 acknowledgement. Each read reply is 6 bytes longer than its
    // data: command 36's 56 bytes come back in 62. Firmware 8 answers command 34 but not 67 or 68,
    // which firmware 9 does answer.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.firmware) + "/" + std::to_string(c.cmd));
        boardsim::Board b(1, c.firmware);
        boardsim::addMeteringCommands(b);
        const QByteArray reply = ask(b, c.cmd, QByteArray(c.dataBytes, '\0'));
        EXPECT_EQ(reply.size(), c.replyLength);
        if (c.replyLength == 1) {
            EXPECT_EQ(reply, tvx::test::bytesOf({0x06}));
        }
        // A wrong data count is refused.
        if (c.replyLength > 0) {
            // Only commands that answered at all are sent again with one data byte too many. The
            // reply expected then is the single byte 0x15.
            EXPECT_EQ(ask(b, c.cmd, QByteArray(c.dataBytes + 1, '\0')), tvx::test::bytesOf({0x15}));
        }
    }
}

TEST(MeteringBoard, WritesAreReadBackAndResetClearsTheReadings)
{
    boardsim::Board b(1, 18);
    boardsim::addMeteringCommands(b);
    ask(b, 33, tvx::test::bytesOf({5, 220, 15}));
    // The read reply carries the three written bytes in the same frame layout, with checksum 30.
    EXPECT_EQ(ask(b, 34), tvx::test::bytesOf({5, 1, 34, 3, 5, 220, 15, 30, 3}));
    ask(b, 68, tvx::test::bytesOf({1, 2, 3, 4, 5, 6}));
    // The slice skips the four header bytes to reach the six data bytes.
    EXPECT_EQ(ask(b, 67).mid(4, 6), tvx::test::bytesOf({1, 2, 3, 4, 5, 6}));
    b.writeMemory(boardsim::kReadingMemory, QByteArray(56, char(9)));
    EXPECT_EQ(ask(b, 36).mid(4, 56), QByteArray(56, char(9)));
    // Command 35 with 56 zero bytes clears the reading memory seen through command 36.
    ask(b, 35, QByteArray(56, '\0'));
    EXPECT_EQ(ask(b, 36).mid(4, 56), QByteArray(56, '\0'));
}
