// What the status window makes of a main board's replies and what it packs
// into its writes, from tables of byte values; no window, no link.

#include "status/decoders.h"

#include <gtest/gtest.h>

#include <random>

using namespace tvx;
using namespace tvx::status;

namespace {

std::vector<int> data1(std::initializer_list<std::pair<int, int>> bytes, int size = 90)
{
    // Indexes 0..size are valid, so index k holds the reply's byte k; index 0 and any byte not
    // listed stay 0, and a repeated index keeps its last value.
    std::vector<int> d(static_cast<std::size_t>(size + 1), 0);
    for (auto [k, v] : bytes)
        d[static_cast<std::size_t>(k)] = v;
    return d;
}

TEST(StatusDecoders, ControlSourceTexts)
{
    const std::pair<int, const char*> cases[] = {
        {0, "*************"}, {1, "Manual "},  {5, "Setback "},      {14, "Clockvane"},
        {22, "Computer"},     {24, "Quillore"}, {25, "*************"}, {-1, "*************"}};
    for (auto [code, text] : cases)
        EXPECT_EQ(ctrlMessage(code), QString::fromLatin1(text)) << code;
}

TEST(StatusDecoders, MeterValues)
{
    // kWh of meter 1 12345, meter 2 7, meter 3 70000; kW of meter 1 1000000;
    // peak of meter 1 at 9:05, of meter 2 at 0:00, meter 4 at 13:05.
    const auto d = data1({{1, 0x39}, {2, 0x30}, {5, 7}, {9, 0x70}, {10, 0x11}, {11, 1},
                          {17, 0x40}, {18, 0x42}, {19, 0x0F}, {37, 9}, {38, 5}, {55, 13}, {56, 5}});
    // Meter fields are read low byte first: bytes 1 and 2 give 0x3039 = 12345, and meter 3 spans
    // bytes 9..11, giving 0x011170 = 70000. Meter 2's 7 is padded to four digits as "0007", while
    // longer counts show in full.
    const MeterTexts m = decodeMeters(d);
    EXPECT_EQ(m.kwh[0], "12345");
    EXPECT_EQ(m.kwh[1], "0007");
    EXPECT_EQ(m.kwh[2], "70000");
    EXPECT_EQ(m.kwh[3], "0000");
    // kW of meter 1 takes three bytes, 17..19, giving 0x0F4240 = 1000000; the unset peak still
    // shows as seven zeros.
    EXPECT_EQ(m.kw[0], "1000000");
    EXPECT_EQ(m.kwp[0], "0000000");
    // Peak times come from an hour and minute byte pair, such as bytes 37 and 38 giving 09:05,
    // each padded to two digits; meter 2's all-zero pair shows 00:00.
    EXPECT_EQ(m.kwptime[0], "09:05");
    EXPECT_EQ(m.kwptime[1], "00:00");
    EXPECT_EQ(m.kwptime[3], "13:05");
}

struct CellCase {
    int address;
    // The raw bytes as read from the board; only as many as the address's kind uses count.
    std::array<int, 4> bytes;
    const char* shown;
};

TEST(StatusDecoders, LogicVariablesRead)
{
    // Width, sign and byte order follow the address alone. The same bytes 01 2C give 300 at
    // address 7 (first byte high) but 11265 = 0x2C01 at 24 (first byte low). Addresses 64 and
    // 63999 are signed pairs, while 65 and 14075 take one unsigned byte. At 555 three bytes are
    // read low first, and 64807 ignores its fourth byte.
    const CellCase cases[] = {
        {7, {0x01, 0x2C, 0, 0}, "300"},      {24, {0x01, 0x2C, 0, 0}, "11265"},
        {64, {0xFF, 0xFF, 0, 0}, "-1"},      {555, {0x40, 0x42, 0x0F, 0}, "1000000"},
        {65, {0x2C, 0x01, 0, 0}, "44"},      {1160, {0x10, 0x00, 0, 0}, "16"},
        {63999, {0x80, 0x00, 0, 0}, "-32768"}, {64807, {1, 0, 0, 9}, "1"},
        {14074, {0xFE, 0xFF, 0, 0}, "-2"},   {14075, {0xFE, 0xFF, 0, 0}, "254"},
    };
    for (const CellCase& c : cases)
        EXPECT_EQ(decodeCell(cellKind(c.address), c.bytes), QString::fromLatin1(c.shown)) << c.address;
    // A read request is the address's high and low byte and a length of 4: 1160 = 4*256 + 136.
    EXPECT_EQ(cellReadRequest(7), (std::vector<int>{0, 7, 4}));
    EXPECT_EQ(cellReadRequest(1160), (std::vector<int>{4, 136, 4}));
}

TEST(StatusDecoders, LogicVariablesWriteOnlyWhatFits)
{
    struct W {
        int address;
        const char* value;
        std::optional<std::vector<int>> request;
    };
    // The first value counts the whole request: 3 for the header plus 1, 2 or 3 data bytes. 555
    // splits as 2*256 + 43. Data goes out in the order the address reads it, so address 7 sends 1,
    // 44 while 1160 sends 44, 1.
    const W cases[] = {
        {64, "-1", std::vector<int>{5, 0, 64, 255, 255}},
        {1160, "300", std::vector<int>{5, 4, 136, 44, 1}},
        {7, "300", std::vector<int>{5, 0, 7, 1, 44}},
        {555, "1000000", std::vector<int>{7, 2, 43, 0x40, 0x42, 0x0F, 0}},
        {65, "200", std::vector<int>{4, 0, 65, 200}},
        {65, "300", std::nullopt},        // one byte: never cut to 44
        {65, "-1", std::nullopt},
        {64, "65536", std::nullopt},      // two bytes: -32768..65535
        {64, "-32769", std::nullopt},
        {555, "16777216", std::nullopt},
        {555, "-1", std::nullopt},
    };
    for (const W& c : cases) {
        auto w = packCell(cellKind(c.address), QString::fromLatin1(c.value));
        // Stops the case before the request is dereferenced when packCell and the table disagree.
        ASSERT_EQ(w.has_value(), c.request.has_value()) << c.address << " " << c.value;
        if (w) {
            EXPECT_EQ(cellWriteRequest(c.address, *w), *c.request) << c.address << " " << c.value;
        }
    }
}

TEST(StatusDecoders, OutputStatesAndReverseAction)
{
    struct O {
        int byte, mask, n;
        double fw;
        bool on;
    };
    // The mask reverses an output's bit only from firmware 18 on. At 17 a clear bit with its mask
    // set reads off; at 18 it reads on. At 20, bit 8 set with its mask set reads off.
    const O cases[] = {{0x01, 0, 1, 19, true}, {0x00, 0x01, 1, 17, false}, {0x00, 0x01, 1, 18, true},
                       {0x80, 0x80, 8, 20, false}, {0x80, 0x00, 8, 20, true}};
    for (const O& c : cases)
        EXPECT_EQ(outputOn(c.byte, c.mask, c.n, c.fw), c.on) << c.byte << " " << c.n << " " << c.fw;
    // From firmware 20 the output reply grows from 21 to 45 bytes and the output byte moves from
    // 15 to 39, each 24 later.
    EXPECT_EQ(outputReplyLength(19), 21);
    EXPECT_EQ(outputByteIndex(19), 15);
    EXPECT_EQ(outputReplyLength(20), 45);
    EXPECT_EQ(outputByteIndex(20), 39);
}

TEST(StatusDecoders, AccumulatorEditsAndWrite)
{
    QStringList oidat(41, QStringLiteral("0"));
    // 1000 is split into a major and a minor byte: 3*256 + 232.
    ASSERT_TRUE(setMajorUnit(oidat, 4, QStringLiteral("1000")));
    EXPECT_EQ(oidat[4], "3");
    EXPECT_EQ(oidat[5], "232");
    // A fraction stays on the minor part: 300.6 becomes 1 and 44.6.
    ASSERT_TRUE(setMajorUnit(oidat, 7, QStringLiteral("300.6")));
    EXPECT_EQ(oidat[7], "1");
    EXPECT_EQ(oidat[8], "44.6");
    // A value over two bytes is refused and the field keeps its old text.
    EXPECT_FALSE(setMajorUnit(oidat, 10, QStringLiteral("70000")));
    EXPECT_EQ(oidat[10], "0");

    oidat[1] = "15";
    oidat[2] = "1";
    oidat[3] = "59";
    oidat[15] = "255";
    auto w = accumulatorWrite(oidat, 19);
    ASSERT_TRUE(w);
    // The minor 44.6 goes out rounded to 45, beside the 1 of its major unit.
    EXPECT_EQ(*w, (std::vector<int>{0, 1, 59, 3, 232, 0, 1, 45, 0, 0, 0, 0, 0, 0, 0}));
    oidat[20] = "99";
    w = accumulatorWrite(oidat, 20);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), 38u);
    EXPECT_EQ((*w)[19], 0);
    oidat[3] = "256"; // a minor unit that does not fit its byte
    EXPECT_FALSE(accumulatorWrite(oidat, 19));
}

TEST(StatusDecoders, ExtendedControlSources)
{
    std::array<int, 10> src{};
    src[1] = 5;
    // Firmware 100-299, output 1: L clear H set -> Computer (or its own code);
    // output 2: both set -> HOA, output bit cleared; output 3: L only -> HOA,
    // bit set; output 4: both clear -> label left alone.
    const int x1 = 0b00'01'11'10;
    ExtSources e = extSources(x1, 0, 0b0010, src, false, 150);
    EXPECT_EQ(e.code[1], 22);
    EXPECT_EQ(e.code[2], 23);
    EXPECT_EQ(e.code[3], 23);
    EXPECT_FALSE(e.code[4].has_value());
    // Starting from 0b0010, output 2 clears bit 1 and output 3 sets bit 2, leaving 0b0100.
    EXPECT_EQ(e.outputByte, 0b0100);
    // With the last flag set, output 1 shows its own code from src[1] (5) instead of 22.
    EXPECT_EQ(extSources(x1, 0, 0, src, true, 150).code[1], 5);
    // Firmware 300: A xor B -> Computer; both set -> HOA, bit cleared; both
    // clear -> HOA, bit set.
    e = extSources(0b011, 0b000, 0b110, src, false, 300);
    EXPECT_EQ(e.code[1], 22);
    EXPECT_EQ(e.code[2], 23);
    EXPECT_EQ(e.code[3], 22);
    EXPECT_EQ(e.code[4], 23);
    EXPECT_EQ(e.outputByte, 0b11000 | 0b100 | 0b10000);
}

TEST(StatusDecoders, InputCountsAndShownText)
{
    std::vector<int> rxd(30, 0);
    rxd[5] = 0x38;
    rxd[6] = 0xFF;
    // From firmware 18 an input is a signed pair, bytes 5 and 6: 0xFF38 = -200. At 17, byte 5
    // alone counts, so the 0xFF in byte 6 is ignored.
    EXPECT_EQ(inputCount(rxd, 1, 18), -200);
    rxd[5] = 77;
    EXPECT_EQ(inputCount(rxd, 1, 17), 77);

    struct I {
        const char* value;
        int type;
        bool celsius;
        double fw;
        const char* text;
        std::optional<bool> on;
    };
    // For type 0, values at the ends of the range become ON or OFF, with ends that depend on
    // firmware and Celsius. Other values show as written and leave on unset, and type 1 shows
    // 300.0 as a number.
    const I cases[] = {
        {"300.0", 0, false, 20, "ON", true},      {"300.0", 1, false, 20, "300.0", std::nullopt},
        {"149.0", 0, true, 20, "ON", true},       {"-39.0", 0, true, 20, "OFF", false},
        {"-38.9", 0, false, 20, "-38.9", std::nullopt}, {"1", 0, false, 3, "OFF", false},
        {"203", 0, false, 3, "ON", true},         {"0.5", 0, false, 7, "OFF", false},
        {"255", 0, false, 12, "ON", true},        {"-15", 0, false, 600, "OFF", false},
        {"72.0", 0, false, 12, "72.0", std::nullopt},
    };
    for (const I& c : cases) {
        const InputShow s = showInput(QString::fromLatin1(c.value), c.type, c.celsius, c.fw);
        EXPECT_EQ(s.text, QString::fromLatin1(c.text)) << c.value << " fw " << c.fw;
        EXPECT_EQ(s.on, c.on) << c.value << " fw " << c.fw;
    }
}

TEST(StatusDecoders, AnalogOutputWriteKeepsTheRecords)
{
    QStringList aodat(57, QStringLiteral("0"));
    for (int k = 9; k <= 48; ++k)
        aodat[k] = QString::number(k);
    auto w = aoWrite(aodat, {-50, 700, 0, 32767});
    ASSERT_TRUE(w);
    // The enables and other record bytes come from aodat[9] on, so each output's 10-byte block
    // keeps what was read.
    EXPECT_EQ((*w)[0], 9);                                 // enable of output 1 as read
    // -50 as a 16-bit pair is 0xFFCE, low byte first.
    EXPECT_EQ((*w)[2], 0xCE);                              // setpoint 1 low
    EXPECT_EQ((*w)[3], 0xFF);
    EXPECT_EQ((*w)[12], 700 % 256);
    EXPECT_EQ((*w)[13], 700 / 256);
    EXPECT_EQ((*w)[33], 127);
    EXPECT_FALSE(aoWrite(aodat, {0, 0, 0, 32768}));       // read back as -32768
    EXPECT_FALSE(aoWrite(aodat, {0, 0, 0, 65536}));       // never cut to 16 bits
    // A kept record byte that does not fit a byte refuses the whole write.
    aodat[9] = "256";
    EXPECT_FALSE(aoWrite(aodat, {0, 0, 0, 0}));
    // Output 1's setpoint is read back from bytes 11 and 12 of the reply.
    EXPECT_EQ(aoSetpoint(data1({{11, 0xCE}, {12, 0xFF}}), 1), -50);
}

TEST(StatusDecoders, SetpointsReadAndWrite)
{
    const auto d = data1({{3, 0xCE}, {4, 0xFF}, {9, 0x2C}, {10, 1}, {51, 0x97}, {52, 0xFF}});
    // Setpoints are 6 bytes apart: setpoint 1 is bytes 3 and 4, giving 0xFFCE = -50, and setpoint
    // 2 is bytes 9 and 10, giving 300. Before firmware 18 one unsigned byte is used.
    EXPECT_EQ(setpointCount(d, 1, 18), -50);
    EXPECT_EQ(setpointCount(d, 2, 18), 300);
    EXPECT_EQ(setpointCount(d, 2, 17), 0);  // byte 8 below 18
    EXPECT_EQ(setpointCount(d, 1, 17), 0xCE);
    // Bytes 51 and 52 give 0xFF97 = -105.
    EXPECT_EQ(setbackCount(d, 1), -105);
    EXPECT_EQ(setpointReplyLength(18), 86);
    EXPECT_EQ(setpointReplyLength(17), 62);

    QStringList sodat(81, QStringLiteral("7"));
    std::array<double, 9> sp{};
    sp[1] = -50;
    sp[8] = 725;
    auto w = setpointWrite(sodat, sp, 18);
    ASSERT_TRUE(w);
    ASSERT_EQ(w->size(), 86u);
    // Bytes not holding a setpoint are copied from sodat; setpoint 8 lands 42 bytes after setpoint
    // 1.
    EXPECT_EQ((*w)[0], 7);
    EXPECT_EQ((*w)[2], 0xCE);
    EXPECT_EQ((*w)[3], 0xFF);
    EXPECT_EQ((*w)[2 + 42], 725 % 256);
    EXPECT_EQ((*w)[3 + 42], 725 / 256);
    // The 86-byte write runs past the 80 values sodat supplies, and the rest is zero.
    for (int k = 80; k < 86; ++k)
        EXPECT_EQ((*w)[static_cast<std::size_t>(k)], 0) << k;
    w = setpointWrite(sodat, sp, 17);
    EXPECT_FALSE(w); // -5 does not fit the one-byte field
    sp[1] = 200;
    sp[8] = 72;
    w = setpointWrite(sodat, sp, 17);
    ASSERT_TRUE(w);
    EXPECT_EQ(w->size(), 62u);
    EXPECT_EQ((*w)[2], 200);
    sp[1] = 256;
    EXPECT_FALSE(setpointWrite(sodat, sp, 17));
    // A signed pair: 32768 would be read back as -32768.
    sp[1] = 32767;
    EXPECT_TRUE(setpointWrite(sodat, sp, 18));
    sp[1] = -32768;
    EXPECT_TRUE(setpointWrite(sodat, sp, 18));
    sp[1] = 32768;
    EXPECT_FALSE(setpointWrite(sodat, sp, 18));
    sp[1] = 65536;
    EXPECT_FALSE(setpointWrite(sodat, sp, 18));
    // Only the setpoints marked as put in are converted; the others go back
    // as the set holds them.
    std::array<bool, 9> typed{};
    typed[8] = true;
    // Setpoint 1 is not marked, so its bytes stay 7 and 7 from sodat; setpoint 8's 72 is written
    // low byte first.
    w = setpointWrite(sodat, sp, 18, &typed);
    ASSERT_TRUE(w);
    EXPECT_EQ((*w)[2], 7);
    EXPECT_EQ((*w)[3], 7);
    EXPECT_EQ((*w)[2 + 42], 72);
    EXPECT_EQ((*w)[3 + 42], 0);
}

TEST(StatusDecoders, ScheduleBlocksAndPacking)
{
    QStringList bytes(169, QStringLiteral("0")), slot(224), time(24);
    // Each byte holds two slot numbers, high nibble first, padded to two digits: 0x53 gives "05"
    // and "03", and byte 84's 0xAB gives slots 164 and 165 as "10" and "11".
    decodeScheduleBlock1(bytes, slot, data1({{1, 1}, {2, 0x53}, {84, 0xAB}}));
    EXPECT_EQ(slot[0], "05");
    EXPECT_EQ(slot[1], "03");
    EXPECT_EQ(slot[164], "10");
    EXPECT_EQ(slot[165], "11");
    // Block 2 continues at slot 166. Its bytes 30 and 31 are time 0, as hour:minute, and its byte
    // 84 becomes bytes[168].
    decodeScheduleBlock2(bytes, slot, time, data1({{1, 0x21}, {30, 12}, {31, 5}, {84, 9}}));
    EXPECT_EQ(slot[166], "02");
    EXPECT_EQ(slot[167], "01");
    EXPECT_EQ(time[0], "12:05");
    EXPECT_EQ(bytes[168], "9");

    time[0] = "7:30";
    time[1] = "730";
    time[2] = ":45";
    bytes[116] = "8";
    bytes[117] = "9";
    bytes[118] = "10";
    bytes[119] = "11";
    slot[0] = "12";
    slot[1] = "03";
    // Slot pairs go back into their byte as high*16 + low: 12 and 03 give 195 in bytes[2].
    packSchedule(bytes, slot, time);
    EXPECT_EQ(bytes[114], "7");
    EXPECT_EQ(bytes[115], "30");
    EXPECT_EQ(bytes[116], "8"); // no colon: neither byte
    EXPECT_EQ(bytes[117], "9");
    EXPECT_EQ(bytes[118], "0"); // leading colon: hour 0, minute kept
    EXPECT_EQ(bytes[119], "11");
    EXPECT_EQ(bytes[2], QString::number(12 * 16 + 3));

    auto b1 = scheduleWrite(bytes, 1);
    auto b2 = scheduleWrite(bytes, 2);
    ASSERT_TRUE(b1 && b2);
    // Each block is its number followed by 84 bytes, with block 2 carrying bytes 85..168.
    EXPECT_EQ(b1->size(), 85u);
    EXPECT_EQ((*b1)[0], 1);
    EXPECT_EQ((*b1)[1], 1);
    EXPECT_EQ((*b1)[2], 195);
    EXPECT_EQ((*b2)[0], 2);
    EXPECT_EQ((*b2)[84], 9);
    // 16*16 + 3 = 259 is over a byte, so the block write is refused.
    slot[0] = "16"; // a time-frame number that makes a byte overflow
    packSchedule(bytes, slot, time);
    EXPECT_FALSE(scheduleWrite(bytes, 1));
}

TEST(StatusDecoders, ZoneBoxVersionsAndCaptions)
{
    // The second byte's nibbles are written as decimal numbers, so 0xA6 gives "10" and "6", making
    // "21106".
    EXPECT_EQ(cpuVersionText(0x21, 0x06), "2106");
    EXPECT_EQ(cpuVersionText(0x21, 0xA6), "21106");
    // Versions 2200..2299 mean type 3, and the shown neighbours 2199 and 2300 mean type 2; 2500
    // and 21106 have no type.
    const std::pair<double, std::optional<int>> types[] = {
        {2199, 2}, {2200, 3}, {2299, 3}, {2300, 2}, {2500, std::nullopt}, {21106, std::nullopt}};
    for (auto [v, t] : types)
        EXPECT_EQ(zoneBoxType(v), t) << v;

    // Board type 1 with firmware 50 shows PLM-100 and the variant. From 350 the tab reads JRD
    // Status with JRD inputs, and 150 sets no board type.
    Captions c = captionsFor(1, 50);
    EXPECT_EQ(c.boardtype, "PLM-100");
    EXPECT_EQ(c.variantShown, true);
    c = captionsFor(1, 150);
    EXPECT_EQ(c.tab, 0);
    EXPECT_FALSE(c.boardtype);
    EXPECT_FALSE(c.variantShown);
    c = captionsFor(1, 350);
    EXPECT_EQ(c.tabCaption, "JRD Status");
    EXPECT_EQ(c.variantShown, false);
    EXPECT_TRUE(c.jrdInputs);
    EXPECT_EQ(captionsFor(1, 250).boardtype, "HBW");
    EXPECT_EQ(captionsFor(2, 2106).boardtype, "NDX-100");
    EXPECT_EQ(captionsFor(3, 2201).tab, 1);
    EXPECT_FALSE(captionsFor(0, 0).boardtype);
    EXPECT_EQ(captionsFor(4, 0).boardtype, "None");
}

// Damaged replies: every decoder takes any bytes without a crash.
TEST(StatusDecoders, DamagedRepliesAreSafe)
{
    // A fixed seed keeps the 3000 rounds the same on every run. Lengths of 0..99 make many replies
    // shorter than their fields, and values run from -128 to 383, outside a byte.
    std::mt19937 rng(19);
    for (int round = 0; round < 3000; ++round) {
        std::vector<int> d(static_cast<std::size_t>(rng() % 100), 0);
        for (int& b : d)
            b = static_cast<int>(rng() % 512) - 128;
        const double fw = static_cast<double>(rng() % 600);
        decodeMeters(d);
        for (int n = 1; n <= 8; ++n) {
            inputCount(d, n, fw);
            setpointCount(d, n, fw);
        }
        aoSetpoint(d, 4);
        setbackCount(d, 3);
        QStringList bytes(169, QStringLiteral("0")), slot(224), time(24);
        decodeScheduleBlock1(bytes, slot, d);
        decodeScheduleBlock2(bytes, slot, time, d);
        std::array<int, 4> cell{};
        for (int& b : cell)
            b = static_cast<int>(rng() % 256);
        const QString v = decodeCell(cellKind(static_cast<int>(rng() % 65536)), cell);
        // Any cell kind and any four bytes must still give some text.
        EXPECT_FALSE(v.isEmpty());
    }
}

} // namespace
