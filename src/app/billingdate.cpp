/*
 * Rewrites a billing date as month/day/two-digit-year and a price as a two-decimal figure; any
 * text that does not parse as one of the accepted forms, or as a real calendar date, is returned
 * unchanged.
 */
#include "app/billingdate.h"

#include "common/format.h"

#include <QDate>
#include <QRegularExpression>

#include <cmath>

namespace tvx {

QString billDateText(const QString& text)
{
    static const QRegularExpression mdy(QStringLiteral("^(\\d{1,2})[/-](\\d{1,2})[/-](\\d{2}|\\d{4})$"));
    static const QRegularExpression ymd(QStringLiteral("^(\\d{4})[/-](\\d{1,2})[/-](\\d{1,2})$"));
    const QString t = text.trimmed();
    int year = 0, month = 0, day = 0;
    if (const QRegularExpressionMatch m = mdy.match(t); m.hasMatch()) {
        month = m.captured(1).toInt();
        day = m.captured(2).toInt();
        year = m.captured(3).toInt();
        // A two-digit year below 30 becomes 20xx and any other becomes 19xx, so "3/15/29" gives
        // 2029 and "3/15/30" gives 1930.
        if (m.captured(3).size() == 2)
            year += year < 30 ? 2000 : 1900;
    } else if (const QRegularExpressionMatch m2 = ymd.match(t); m2.hasMatch()) {
        year = m2.captured(1).toInt();
        month = m2.captured(2).toInt();
        day = m2.captured(3).toInt();
    } else {
        return text;
    }
    const QDate d(year, month, day);
    // QDate rejects impossible dates such as 2/30/2023, which keep their original text.
    if (!d.isValid())
        return text;
    // Month and day are unpadded and the year is zero-padded to two digits, so 2005-03-07 gives
    // "3/7/05".
    return QStringLiteral("%1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year() % 100, 2, 10, QLatin1Char('0'));
}

QString billPriceText(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    // Text such as "inf" or "nan" may parse as a double, so the finite check keeps it unchanged.
    if (!ok || !std::isfinite(v))
        return text;
    return fmt(v, u"##0.00");
}

} // namespace tvx
