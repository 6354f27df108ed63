/*
 * Decodes record time stamps and builds record lines item by item, padding items to print zones of
 * 14 characters.
 */
#include "history/recordlines.h"

#include "common/format.h"
#include "common/numtext.h"

namespace tvx::history {

Stamp decomp(int d, int t, int previousMonth)
{
    Stamp s;
    s.quarter = t & 127;
    // A low nibble of 5 in D and bit 7 set in T give day (5 << 1) | 1 = 11.
    s.day = ((d & 15) << 1) | ((t >> 7) & 1);
    const int m = (d >> 4) & 15;
    s.month = (m >= 1 && m <= 12) ? m : previousMonth;
    return s;
}

QString timeText(int hour, int minute)
{
    return QString::number(hour) + u':' + QString::number(minute);
}

QString runTimeText(int minutes, int seconds)
{
    return fmt(minutes / 60, u"00") + u':' + fmt(minutes % 60, u"00") + u':' + fmt(seconds, u"00");
}

QString numberItem(double v)
{
    return numstrSigned(v) + u' ';
}

LineWriter& LineWriter::text(QStringView t)
{
    line_ += t;
    return *this;
}

LineWriter& LineWriter::number(double v)
{
    line_ += numberItem(v);
    return *this;
}

LineWriter& LineWriter::zone()
{
    const int n = static_cast<int>(line_.size());
    // At 20 characters this adds (1 + 1) * 14 - 20 = 8 blanks; at exactly 14 it adds a full 14,
    // never zero.
    line_ += QString((n / 14 + 1) * 14 - n, u' ');
    return *this;
}

} // namespace tvx::history
