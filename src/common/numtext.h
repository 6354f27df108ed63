#pragma once
// Board values are kept as decimal text and turned into numbers only when a
// frame is built. These are the conversions every window uses.

#include <QString>
#include <cstdint>
#include <optional>

namespace tvx {

// Numeric value of a text: its leading number (blanks, optional sign, digits,
// optional point and digits); what follows is ignored. Empty or non-numeric
// text gives 0.
double numval(QStringView text);

// Rounds to the nearest whole number, a half going to the even neighbour
// (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
double roundEven(double v);

// Conversions that round halves to even and refuse values out of range.
std::optional<std::uint8_t> toByte(double v);     // 0..255
std::optional<std::int16_t> toInt16(double v);    // -32768..32767
std::optional<std::int32_t> toInt32(double v);
std::optional<std::uint16_t> toWord(double v);    // 0..65535, or -32768..-1 stored + 65536

// The numeric value of a text, converted as above.
inline std::optional<std::uint8_t> textToByte(QStringView t) { return toByte(numval(t)); }
inline std::optional<std::int16_t> textToInt16(QStringView t) { return toInt16(numval(t)); }

// Low byte of a whole number (its value mod 256, always 0..255).
int lowByte(long long v);

// A 16-bit value split into its bytes; negatives are stored + 65536 first.
struct Bytes16 {
    int lo = 0;
    int hi = 0;
};
Bytes16 split16(long long v);
// hi * 256 + lo, 0..65535.
int join16(int lo, int hi);
// The same as a signed value: 32768..65535 read as -32768..-1.
int join16Signed(int lo, int hi);

// Shortest decimal text of a number, as written into lists and records:
// 12 -> "12", -3 -> "-3", 0.5 -> "0.5", 1e-7 -> "0.0000001".
QString numstr(double v);
// The same with a leading blank for numbers >= 0 (" 12"), as the old Str$.
QString numstrSigned(double v);

} // namespace tvx
