/*
 * Builds the CSV lines that surround the record lines and derives the history and statement paths
 * from the user's choice. The lines are each item's section head, chosen by item and layout, the
 * totals, amount, billing and closing lines, and a meter's statement text. New-layout heads name
 * only the channels whose bit is set in the setup, while old-layout heads are fixed per meter.
 * Each function returns finished text and keeps no state.
 */
#include "history/csvsections.h"

#include "common/format.h"
#include "common/numtext.h"

#include <QFileInfo>

namespace tvx::history {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

QString oldMeterHead(const char* what, int meter)
{
    // Example: "Date,kwh,Meter: " and meter 2 give "System Name,Board Name,Point
    // Name,Date,kwh,Meter: 2".
    return QStringLiteral("System Name,Board Name,Point Name,") + QLatin1String(what) + QString::number(meter);
}

// "prefix" then, per set bit of meters 1-4, the title and "sep" (meters 1-3)
// or "," (meter 4).
QString meterTitles(int bits, const Titles& t, const QString& sep)
{
    // Example: bits 5 (meters 1 and 3) and sep ",kw_" give title 1, ",kw_", title 3, ",kw_"; a set
    // meter 4 is followed by a plain comma.
    QString s;
    for (int n = 0; n < 4; ++n)
        if ((bits >> n) & 1)
            s += t.dilog[static_cast<size_t>(n)] + (n < 3 ? sep : QStringLiteral(","));
    return s;
}
} // namespace

QString headLine(int item, bool fresh, const HistSetup& s, const Titles& t)
{
    QString line;
    switch (item) {
    case KwhMeter1:
        if (!fresh) {
            line = oldMeterHead("Date,kwh,Meter: ", 1);
        } else {
            line = QStringLiteral("System Name,Board Name,Date,kwh_");
            for (int n = 0; n < 4; ++n)
                if ((s.groupBits(Group::Kwh) >> n) & 1)
                    line += t.dilog[static_cast<size_t>(n)] + u',';
        }
        break;
    case KwhMeter2:
    case KwhMeter3:
    case KwhMeter4:
        if (fresh)
            return {};
        // KwhMeter2-4 are 1-3, so item + 1 is the meter number.
        line = oldMeterHead("Date,kwh,Meter: ", item + 1);
        break;
    case KwMeter:
        line = fresh ? QStringLiteral("System Name,Board Name,Date & Time,kw_")
                           + meterTitles(s.groupBits(Group::Kw), t, QStringLiteral(",kw_"))
                     : QStringLiteral("System Name,Board Name,Point Name,Date & Time,kw");
        break;
    case KwPeak1:
        line = fresh ? QStringLiteral("System Name,Board Name,Date & Time,kwpeak_")
                           + meterTitles(s.groupBits(Group::KwPeak), t, QStringLiteral(",kwpeak_")) + u' '
                     : oldMeterHead("Date & Time,kwpeak & Time, Meter: ", 1);
        break;
    case KwPeak2:
    case KwPeak3:
    case KwPeak4:
        if (fresh)
            return {};
        // KwPeak2-4 are 6-8, so this gives meters 2-4.
        line = oldMeterHead("Date & Time,kwpeak & Time, Meter: ", item - KwPeak1 + 1);
        break;
    case Inputs:
        line = fresh ? QStringLiteral("System Name,Board Name,Date & Time,")
                     : QStringLiteral("System Name,Board Name,Point Name,Date & Time,");
        // The old layout always lists all eight analog titles; the new one lists only those whose
        // Inputs bit is set.
        for (int n = 0; n < 8; ++n)
            if (!fresh || ((s.groupBits(Group::Inputs) >> n) & 1))
                line += t.alog[static_cast<size_t>(n)] + u',';
        break;
    case Runtimes: {
        if (!fresh)
            return {};
        line = QStringLiteral("System Name,Board Name,Date & Time,");
        // Points 0-11 come from setup bytes 30 (low) and 31 (high); points 0-3 take the meter
        // titles and 4-11 digital outputs 1-8, e.g. point 5 takes output 2.
        const int bits = s.byte(30) | (s.byte(31) << 8);
        for (int p = 0; p < 12; ++p) {
            if (!((bits >> p) & 1))
                continue;
            line += (p < 4 ? t.dilog[static_cast<size_t>(p)] : t.digiout[static_cast<size_t>(p - 4)]) + u',';
        }
        break;
    }
    default:
        // SelectAll and any other value have no head.
        return {};
    }
    return line + kCrLf;
}

QString totalText(double v)
{
    return numstr(v);
}

QString totalsLine(bool fresh, const std::array<double, 4>& totals)
{
    // The old layout carries only meter 1's total.
    if (!fresh)
        return oldTotalsLine(totals[0]);
    return QStringLiteral(",,Total KwH Usage:,") + totalText(totals[0]) + u',' + totalText(totals[1]) + u','
           + totalText(totals[2]) + u',' + totalText(totals[3]) + kCrLf;
}

QString oldTotalsLine(double total)
{
    return QStringLiteral(",,,,,Total KwH Usage,") + totalText(total) + kCrLf;
}

QString amountLine(const QString& amount)
{
    return QStringLiteral(",,,,,Amount Due: ,") + amount + kCrLf;
}

QString closingLines()
{
    return QStringLiteral(" \r\n \r\n");
}

QString amountText(double total, const QString& price)
{
    // The price text is parsed as a number and multiplied by the total before formatting.
    return fmt(total * numval(price), u"$##0.00");
}

QString billingBlock(const BillingFields& b)
{
    return b.tenant + kCrLf + b.address + kCrLf + b.city + QStringLiteral("  ") + b.state + QStringLiteral("  ") + b.zip + kCrLf
           + QStringLiteral("  ") + kCrLf + QStringLiteral("Billing Date:  ") + b.billdate
           + QStringLiteral(",,Due Date:  ") + b.duedate + kCrLf + QStringLiteral("  ") + kCrLf;
}

QString statement(const BillingFields& b, double totalPulses, const QString& amount)
{
    const QString pad(38, u' ');
    QStringList l;
    // The list has 23 entries: five blank lines, the address block, the due date, the pulse and
    // price figures indented 38 spaces, a 63-character rule, the amount and the comments; the join
    // plus the final CR LF ends each of them.
    l << QString() << QString() << QString() << QString() << QString();
    l << QStringLiteral("Billing Address:") << QString();
    l << b.tenant << b.address << b.city + QStringLiteral("  ") + b.state + QStringLiteral("  ") + b.zip << QString();
    l << QStringLiteral("Due Date: ") + b.duedate << QString() << QString() << QString();
    l << pad + QStringLiteral("Total Pulses   :  ") + totalText(totalPulses);
    l << pad + QStringLiteral("Price Per Pulse:  ") + b.price;
    l << QString(63, u'_') << QString();
    l << pad + QStringLiteral("Amount Due:  ") + amount << QString() << QString();
    l << b.comments;
    return l.join(kCrLf) + kCrLf;
}

QString statementPath(const QString& base, int meter, const QString& tenant)
{
    QString safe = tenant;
    for (QChar& c : safe)
        if (c.unicode() < 32 || QStringLiteral("\\/:*?\"<>|").contains(c))
            c = u'_';
    return base + QStringLiteral("Meter") + QString::number(meter) + u'_' + safe + QStringLiteral(".txt");
}

ChosenFile chosenFile(const QString& path)
{
    // A name holding "#" is taken as chosen, extension and all.
    if (path.contains(u'#'))
        return {path, path};
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const int dot = static_cast<int>(name.lastIndexOf(u'.'));
    // A dot at index 0 is not taken as an extension: ".log" keeps its whole name as stem, while
    // "a.b.txt" gives stem "a.b".
    const QString stem = dot > 0 ? name.left(dot) : name;
    const QString dir = path.left(path.size() - name.size());
    // dir keeps its trailing separator, so "/h/run.txt" gives "/h/run.csv" and base "/h/run".
    return {dir + stem + QStringLiteral(".csv"), dir + stem};
}

} // namespace tvx::history
