/*
 * Checks the tvx text helpers against fixed tables of inputs and expected outputs. It covers
 * numval reading the leading number of a string, the rounding and range-checked integer
 * conversions, splitting and joining 16-bit values, shortest number text, fmt display patterns and
 * the CP1252 byte mapping. The two table tests loop over their cases and print the failing input
 * with each mismatch. The tests share no state.
 */
#include "common/cp1252.h"
#include "common/format.h"
#include "common/numtext.h"

#include <gtest/gtest.h>

using namespace tvx;

// numval stops at the first character that cannot continue a number: "12.5.3" gives 12.5 and "1 2"
// gives 1. Leading spaces are skipped, and text with no digits, such as "" or a lone "-", gives 0.
TEST(NumericValue, LeadingNumberOfText)
{
    struct Case {
        const char16_t* text;
        double value;
    } cases[] = {
        {u"", 0},        {u"abc", 0},     {u"12", 12},      {u"  12", 12},    {u"-3", -3},   {u"+7", 7},
        {u"1.5", 1.5},   {u".5", 0.5},    {u"12abc", 12},   {u"12.5.3", 12.5}, {u"0012", 12}, {u"-", 0},
        {u"3.", 3},      {u"-0.25x", -0.25}, {u"1 2", 1},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(numval(QString::fromUtf16(c.text)), c.value) << QString::fromUtf16(c.text).toStdString();
}

// roundEven sends exact halves to the even neighbour, so 2.5 gives 2 and 3.5 gives 4. The range
// conversions round first and then check: 255.5 becomes 256 and fails, while -0.5 becomes 0 and
// passes. toWord accepts -1 as 65535.
TEST(NumericValue, ConversionsRoundHalvesToEven)
{
    EXPECT_EQ(roundEven(2.5), 2);
    EXPECT_EQ(roundEven(3.5), 4);
    EXPECT_EQ(roundEven(-2.5), -2);
    EXPECT_EQ(roundEven(2.4999), 2);
    EXPECT_EQ(roundEven(2.5001), 3);

    EXPECT_EQ(toByte(255.4), std::optional<std::uint8_t>(255));
    EXPECT_EQ(toByte(255.5), std::nullopt); // 256 after rounding
    EXPECT_EQ(toByte(-0.5), std::optional<std::uint8_t>(0));
    EXPECT_EQ(toByte(-0.6), std::nullopt);
    EXPECT_EQ(toInt16(32767.0), std::optional<std::int16_t>(32767));
    EXPECT_EQ(toInt16(32768.0), std::nullopt);
    EXPECT_EQ(toInt16(-32768.0), std::optional<std::int16_t>(-32768));
    EXPECT_EQ(toWord(-1), std::optional<std::uint16_t>(65535));
    EXPECT_EQ(toWord(65535), std::optional<std::uint16_t>(65535));
    EXPECT_EQ(toWord(65536), std::nullopt);
    EXPECT_EQ(textToByte(u"12abc"), std::optional<std::uint8_t>(12));
}

// 300 is 0x012C, so its low byte is 44 and its high byte 1. -1 splits to 255 and 255, and -32768
// has high byte 128. join16Signed(255, 127) rebuilds 0x7FFF, which is 32767.
TEST(NumericValue, BytesOfSixteenBitValues)
{
    EXPECT_EQ(lowByte(300), 44);
    EXPECT_EQ(lowByte(-1), 255);
    EXPECT_EQ(split16(300).lo, 44);
    EXPECT_EQ(split16(300).hi, 1);
    EXPECT_EQ(split16(-1).lo, 255);
    EXPECT_EQ(split16(-1).hi, 255);
    EXPECT_EQ(split16(-32768).hi, 128);
    EXPECT_EQ(join16(44, 1), 300);
    EXPECT_EQ(join16Signed(255, 255), -1);
    EXPECT_EQ(join16Signed(255, 127), 32767);
}

// numstr prints 0.1 + 0.2 as "0.3" and 1e-7 without an exponent. numstrSigned puts a space where a
// minus would go.
TEST(NumericValue, ShortestText)
{
    EXPECT_EQ(numstr(12), "12");
    EXPECT_EQ(numstr(-3), "-3");
    EXPECT_EQ(numstr(0), "0");
    EXPECT_EQ(numstr(0.5), "0.5");
    EXPECT_EQ(numstr(0.1 + 0.2), "0.3");
    EXPECT_EQ(numstr(1e-7), "0.0000001");
    EXPECT_EQ(numstrSigned(5), " 5");
    EXPECT_EQ(numstrSigned(-5), "-5");
}

// In these patterns 0 forces a digit, # shows one only when needed, and ":" and "$" are copied as
// they stand. Display rounding sends halves away from zero, so 2.5 gives "3" and -2.5 gives "-3".
// 2.675 gives "2.68" although the nearest double lies just below it. -0.04 shown as "0.0" loses
// its sign, while -0.1 keeps it as "-00.1".
TEST(DisplayPattern, EveryPatternOfTheWindows)
{
    struct Case {
        double value;
        const char16_t* pattern;
        const char16_t* text;
    } cases[] = {
        {7, u"0", u"7"},           {0, u"0", u"0"},             {7, u"00", u"07"},         {123, u"00", u"123"},
        {7, u" 00", u" 07"},       {0, u"000", u"000"},         {18, u"000", u"018"},      {120, u"000", u"120"},
        {42, u"0000", u"0042"},    {42, u"00000", u"00042"},    {5, u"#00", u"05"},        {123, u"#00", u"123"},
        {7.25, u"00.0", u"07.3"},  {-0.1, u"00.0", u"-00.1"},   {72.5, u"#00.0", u"72.5"}, {0, u"##0.0", u"0.0"},
        {5.25, u"#0.0", u"5.3"},   {5.25, u"#0.#0", u"5.25"},   {0.5, u"#0.#0", u"0.50"},  {0.007, u"0.#00", u"0.007"},
        {1.5, u"0.#000", u"1.5000"}, {12.34, u"#00.#", u"12.3"}, {0, u"###", u""},          {42, u"###", u"42"},
        {1230, u"00:00", u"12:30"}, {5, u"00:00", u"00:05"},    {3.14159, u"0.00", u"3.14"}, {2.675, u"0.00", u"2.68"},
        {5, u"$##0.00", u"$5.00"}, {1234.5, u"$##0.00", u"$1234.50"}, {5, u"####,0000", u"0,005"},
        {1234567, u"####,0000", u"1,234,567"}, {2.5, u"0", u"3"}, {-2.5, u"0", u"-3"}, {-0.04, u"0.0", u"0.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fmt(c.value, QStringView(c.pattern)), QString::fromUtf16(c.text))
            << c.value << " " << QString::fromUtf16(c.pattern).toStdString();
    // A text value is read as a number first: "0012" is 12 and formats to "012", and the empty
    // text formats as 0.
    EXPECT_EQ(fmt(u"0012", u"000"), "012");
    EXPECT_EQ(fmt(u"", u"00"), "00");
}

// All 256 bytes decode to 256 characters and encode back unchanged. Bytes 0x80 and 0x99 decode
// above U+00FF, while 0xE9 keeps its own code. A character with no byte becomes "?".
TEST(Cp1252, RoundTripOfEveryByte)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString text = fromCp1252(all);
    EXPECT_EQ(text.size(), 256);
    EXPECT_EQ(toCp1252(text), all);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x99], QChar(0x2122));
    EXPECT_EQ(text[0xE9], QChar(0xE9));
    EXPECT_EQ(toCp1252(u"\u20AC\u00B0F"), QByteArray("\x80\xB0" "F"));
    EXPECT_EQ(toCp1252(u"\u4E2D"), QByteArray("?")); // no such byte
}
