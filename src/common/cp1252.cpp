/*
 * Converts between QString and Windows-1252 bytes one character at a time: code points below 0x80
 * and 0xA0..0xFF are their own byte, and only 0x80..0x9F go through kHigh, whose reverse lookup is
 * built once on first use.
 */
#include "common/cp1252.h"

#include <QHash>

namespace tvx {

namespace {
// Bytes 0x80..0x9F; 0 marks the five undefined bytes, which map to the
// control characters of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t toUnicode(unsigned char b)
{
    // A zero entry falls through, so an undefined byte such as 0x81 comes back as U+0081.
    if (b >= 0x80 && b <= 0x9F && kHigh[b - 0x80] != 0)
        return kHigh[b - 0x80];
    return b;
}

const QHash<char16_t, unsigned char>& reverseTable()
{
    static const QHash<char16_t, unsigned char> table = [] {
        QHash<char16_t, unsigned char> t;
        // The undefined bytes map to themselves here too, so U+0081 encodes back to 0x81 and a
        // round trip keeps every byte.
        for (int b = 0x80; b <= 0x9F; ++b)
            t.insert(toUnicode(static_cast<unsigned char>(b)), static_cast<unsigned char>(b));
        return t;
    }();
    return table;
}
} // namespace

QByteArray toCp1252(QStringView text)
{
    QByteArray out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        // For example, U+00E9 is written as 0xE9 with no lookup.
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out += static_cast<char>(u);
            continue;
        }
        auto it = reverseTable().constFind(u);
        // U+20AC becomes 0x80; a character outside the code page, or each half of a surrogate
        // pair, becomes '?'.
        out += it != reverseTable().constEnd() ? static_cast<char>(*it) : '?';
    }
    return out;
}

QString fromCp1252(const char* data, qsizetype size)
{
    QString out;
    out.reserve(size);
    for (qsizetype i = 0; i < size; ++i)
        out += QChar(toUnicode(static_cast<unsigned char>(data[i])));
    return out;
}

QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }

} // namespace tvx
