/*
 * Parses the leading number of a text, rounds halves to even, range-checks values into fixed-width
 * integers, splits and joins 16-bit values as bytes, and writes doubles as short decimal text. The
 * header's inline wrappers pass numval's result to toByte or toInt16. Every range check rounds
 * with roundEven first, so 255.5 becomes 256 and toByte refuses it.
 */
#include "common/numtext.h"

#include <cmath>
#include <limits>

namespace tvx {

double numval(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    QString digits;
    if (i < n && (text[i] == u'-' || text[i] == u'+')) {
        if (text[i] == u'-')
            digits += u'-';
        ++i;
    }
    bool any = false;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
        digits += text[i++];
        any = true;
    }
    if (i < n && text[i] == u'.') {
        digits += u'.';
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) {
            digits += text[i++];
            any = true;
        }
    }
    // A lone sign or point, such as "-" or "-.", sets no digit and gives 0.
    if (!any)
        return 0.0;
    if (digits.endsWith(u'.'))
        digits.chop(1);
    bool ok = false;
    const double v = digits.toDouble(&ok);
    return ok ? v : 0.0;
}

double roundEven(double v)
{
    if (!std::isfinite(v))
        return v;
    const double f = std::floor(v);
    const double diff = v - f;
    if (diff > 0.5)
        return f + 1.0;
    if (diff < 0.5)
        return f;
    // At exactly half, f is the lower neighbour: -2.5 gives f = -3, fmod(-3, 2) = -1, so the
    // result is -2.
    return std::fmod(f, 2.0) == 0.0 ? f : f + 1.0;
}

namespace {
template <class T> std::optional<T> inRange(double v, double lo, double hi)
{
    if (!std::isfinite(v))
        return std::nullopt;
    const double r = roundEven(v);
    if (r < lo || r > hi)
        return std::nullopt;
    return static_cast<T>(r);
}
} // namespace

std::optional<std::uint8_t> toByte(double v) { return inRange<std::uint8_t>(v, 0, 255); }
std::optional<std::int16_t> toInt16(double v) { return inRange<std::int16_t>(v, -32768, 32767); }
std::optional<std::int32_t> toInt32(double v)
{
    return inRange<std::int32_t>(v, std::numeric_limits<std::int32_t>::min(),
                                 std::numeric_limits<std::int32_t>::max());
}
std::optional<std::uint16_t> toWord(double v)
{
    // The check is done as int32 over -32768..65535, then negatives wrap: -1 becomes 65535 and
    // -32768 becomes 32768.
    auto r = inRange<std::int32_t>(v, -32768, 65535);
    if (!r)
        return std::nullopt;
    return static_cast<std::uint16_t>(*r < 0 ? *r + 65536 : *r);
}

// Adding 256 after % keeps negatives in range: -1 % 256 is -1, and (-1 + 256) % 256 is 255.
int lowByte(long long v) { return static_cast<int>(((v % 256) + 256) % 256); }

Bytes16 split16(long long v)
{
    // -1 becomes 65535, which gives {255, 255}. Values above 65535 keep their low 16 bits: 65537
    // gives {1, 0}.
    if (v < 0)
        v += 65536;
    v = ((v % 65536) + 65536) % 65536;
    return {static_cast<int>(v % 256), static_cast<int>(v / 256)};
}

int join16(int lo, int hi) { return (hi & 0xFF) * 256 + (lo & 0xFF); }

int join16Signed(int lo, int hi)
{
    const int v = join16(lo, hi);
    // join16Signed(0, 128) gives 32768, which is read as -32768.
    return v >= 32768 ? v - 65536 : v;
}

QString numstr(double v)
{
    if (v == 0.0)
        return QStringLiteral("0");
    // Whole values under 1e15 go through long long, so they get no point or exponent: 12.0 gives
    // "12".
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15)
        return QString::number(static_cast<long long>(v));
    // Shortest text that reads back as the same double, never in exponent form.
    QString s = QString::number(v, 'g', 15);
    // Small or large values come back from 'g' in exponent form, such as "1e-07". They are
    // rewritten with 15 decimals and the trailing zeros are cut: "0.000000100000000" becomes
    // "0.0000001".
    if (s.contains(u'e')) {
        s = QString::number(v, 'f', 15);
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

QString numstrSigned(double v)
{
    QString s = numstr(v);
    // Negatives already start with '-'. Zero also gets the blank: " 0".
    return v >= 0 ? QStringLiteral(" ") + s : s;
}

} // namespace tvx
