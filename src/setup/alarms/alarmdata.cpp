/*
 * Converts between the alarm window's table and the two layouts a board uses, and between the
 * dial-out block's bytes and the texts the user types. Every layout choice hangs on one test:
 * firmware 18 and later uses the wide layout, with four elements per alarm and a 16-bit setpoint;
 * older firmware uses three elements and a one-byte setpoint. The board-file items always number
 * 26 in both layouts. Packing joins each wide setpoint pair into one item, unpacking splits it
 * again, and rawSetpoint and storeSetpoint read and write the counts.
 */
#include "setup/alarms/alarmdata.h"

#include "common/cp1252.h"
#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace tvx::alarmdata {

namespace {
bool wide(double firmware)
{
    return firmware >= 18;
}
// Rounds element k's numeric value to an int; a missing element gives whatever numval makes of an
// empty string.
int num(const QStringList& l, int k)
{
    return static_cast<int>(roundEven(numval(l.value(k))));
}
} // namespace

int tableValues(double firmware)
{
    return wide(firmware) ? 34 : 26;
}

int alarmStart(int n, double firmware)
{
    // Worked numbers: alarm 8 starts at element 31 when wide (31-34 ends the 34 values) and at 24
    // when narrow (24-26 ends the 26).
    return 3 + (wide(firmware) ? 4 : 3) * (n - 1);
}

int tableSendCount(double firmware)
{
    return tableValues(firmware) + 6;
}

int dialOutCount(double firmware)
{
    if (firmware < 17)
        return 0;
    // Firmware above 17, such as 17.5, already carries all 56 bytes; only exactly 17 is cut to the
    // 28 stored ones.
    return firmware == 17 ? kStoredDialOut : kDialOut;
}

QStringList packTable(const QStringList& table, double firmware)
{
    QStringList items;
    if (!wide(firmware)) {
        for (int k = 1; k <= kItems; ++k)
            items << numstr(numval(table.value(k)));
        return items;
    }
    items << numstr(numval(table.value(1))) << numstr(numval(table.value(2)));
    // Two header items plus three per alarm make the 26 items, so the count matches the narrow
    // copy. Example: low 24 and high 255 pack to 65304.
    for (int n = 1; n <= kAlarms; ++n) {
        const int s = alarmStart(n, firmware);
        items << numstr(numval(table.value(s))) << numstr(numval(table.value(s + 1)));
        items << QString::number(num(table, s + 3) * 256 + num(table, s + 2));
    }
    return items;
}

void unpackTable(const QStringList& items, double firmware, QStringList& table)
{
    if (!wide(firmware)) {
        for (int k = 1; k <= kItems; ++k)
            table[k] = items.value(k - 1);
        return;
    }
    // A blank item stays blank: it holds nothing (a record the relay into
    // this layout could not carry), and its value is unread.
    auto number = [](const QString& item) { return item.trimmed().isEmpty() ? QString() : numstr(numval(item)); };
    table[1] = number(items.value(0));
    table[2] = number(items.value(1));
    for (int n = 1; n <= kAlarms; ++n) {
        const int s = alarmStart(n, firmware);
        // Item index of alarm n's input in the packed list, the mirror of the loop in packTable.
        const int i = 2 + 3 * (n - 1);
        table[s] = number(items.value(i));
        table[s + 1] = number(items.value(i + 1));
        if (items.value(i + 2).trimmed().isEmpty()) {
            table[s + 2] = table[s + 3] = QString();
            continue;
        }
        const long long v = static_cast<long long>(roundEven(numval(items.value(i + 2))));
        // An item the two bytes cannot hold keeps its high part whole, so
        // that the input check refuses it instead of a cut value going out.
        const long long low = ((v % 256) + 256) % 256;
        table[s + 2] = QString::number(low);
        table[s + 3] = QString::number((v - low) / 256);
    }
}

double rawSetpoint(const QStringList& table, int n, double firmware)
{
    const int s = alarmStart(n, firmware);
    if (!wide(firmware))
        return numval(table.value(s + 2));
    const double v = numval(table.value(s + 3)) * 256 + numval(table.value(s + 2));
    // Reads the pair as two's complement: high 255 and low 24 make 65304, which reads as -232.
    return v >= 32768 ? v - 65536 : v;
}

bool storeSetpoint(QStringList& table, int n, double raw, double firmware)
{
    const int s = alarmStart(n, firmware);
    const double r = roundEven(raw);
    if (!wide(firmware)) {
        if (r < 0 || r > 255)
            return false;
        table[s + 2] = numstr(r);
        return true;
    }
    // A signed pair: a count of 32768 or more would be read back as a
    // negative one.
    if (r < -32768 || r > 32767)
        return false;
    const Bytes16 b = split16(static_cast<long long>(r));
    table[s + 2] = QString::number(b.lo);
    table[s + 3] = QString::number(b.hi);
    return true;
}

void setPagerCode(QStringList& block, const QString& code)
{
    // The code is cut to 40 characters before encoding, so the length byte never exceeds 40 and
    // the bytes end at byte 56.
    const QByteArray bytes = toCp1252(code.left(kPagerMax));
    block[5] = QString::number(bytes.size());
    for (int i = 0; i < bytes.size(); ++i)
        block[kPagerCode + i] = QString::number(static_cast<std::uint8_t>(bytes[i]));
}

QString pagerCode(const QStringList& block)
{
    // Clamping a corrupt length byte keeps the read within bytes 17-56.
    const int n = std::clamp(num(block, 5), 0, kPagerMax);
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes.append(static_cast<char>(num(block, kPagerCode + i) & 0xFF));
    return fromCp1252(bytes);
}

void setDigits(QStringList& block, int first, int count, const QString& text)
{
    for (int p = 0; p < count; ++p) {
        const QChar c = p < text.size() ? text[p] : QChar();
        // Only ASCII digits count; any other character, or a position past the text's end, stores
        // code 48. For example, "55" in three bytes stores 53, 53, 48.
        const int digit = c.isDigit() && c.unicode() < 128 ? c.unicode() - '0' : 0;
        block[first + p] = QString::number('0' + digit);
    }
}

QString digits(const QStringList& block, int first, int count)
{
    QString out;
    for (int p = 0; p < count; ++p) {
        const int c = num(block, first + p) & 0xFF;
        // An unset byte holds 0, so a fresh block shows an empty text.
        if (c >= 32) // a byte never set shows nothing
            out.append(QChar(c));
    }
    return out;
}

} // namespace tvx::alarmdata
