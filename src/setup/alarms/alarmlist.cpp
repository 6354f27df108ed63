#include "setup/alarms/alarmlist.h"

#include "common/cp1252.h"
#include "common/format.h"
#include "common/numtext.h"

#include <cmath>

namespace tvx::alarmlist {

namespace {
// Error number that decode reports when the file ends before a row's seven lines.
constexpr int kInputPastEnd = 62;

// Rounds the cell's numeric value. A magnitude of 1e9 or more gives -1, which fails every range
// check below: "1e12" makes boardAddress return 0.
int wholeOf(const QString& cell)
{
    const double v = roundEven(numval(cell));
    return std::fabs(v) < 1e9 ? static_cast<int>(v) : -1;
}
} // namespace

// Three address bands. Alarm 1 gives 60779, alarm 9 gives 60830, alarm 17 gives 63885 and alarm 24
// gives 63892. Anything else gives -1.
int stateAddress(int alarm)
{
    if (alarm >= 1 && alarm <= 8)
        return 60773 + 6 * alarm;
    if (alarm >= 9 && alarm <= 16)
        return 60822 + 8 * (alarm - 8);
    if (alarm >= 17 && alarm <= kAlarms)
        return 63885 + (alarm - 17);
    return -1;
}

// Three bytes per alarm: alarm 1 gives 63925 and alarm 2 gives 63928.
int stampAddress(int alarm)
{
    return alarm >= 1 && alarm <= kAlarms ? 63922 + 3 * alarm : -1;
}

int boardAddress(const QString& cell)
{
    const int a = wholeOf(cell);
    return a >= 1 && a <= 255 ? a : 0;
}

int alarmNumber(const QString& cell)
{
    const int n = wholeOf(cell);
    return n >= 1 && n <= kAlarms ? n : 0;
}

// True only when the value rounds to 0. A value too large for wholeOf gives -1, so the row counts
// as polled and then fails boardAddress.
bool notPolled(const QString& cell)
{
    return wholeOf(cell) == 0;
}

QString stampText(int day, int hour, int minute)
{
    // "Thur " has one more letter than the others, so a Thursday stamp is one character longer.
    static const char* const names[] = {"Sun ", "Mon ", "Tue ", "Wed ", "Thur ", "Fri ", "Sat "};
    const QString name = day >= 0 && day <= 6 ? QString::fromLatin1(names[day]) : QStringLiteral("??? ");
    return name + fmt(hour, u"00") + QLatin1Char(':') + fmt(minute, u"00");
}

bool storable(const QString& cell)
{
    return !cell.contains(QLatin1Char('\r')) && !cell.contains(QLatin1Char('\n'));
}

// The first line holds the count with a blank on each side: almrows 3 gives " 3 \r\n" followed by
// 14 cell lines. Rows missing from rows gets empty cells. Column 7 is never written. When false is
// returned, out is left as it was.
bool encode(int almrows, const std::vector<Row>& rows, QByteArray& out)
{
    QString text = QLatin1Char(' ') + QString::number(almrows) + QStringLiteral(" \r\n");
    for (int r = 1; r < almrows; ++r) {
        const Row empty{};
        const Row& row = r - 1 < static_cast<int>(rows.size()) ? rows[r - 1] : empty;
        for (int c = 0; c < kStoredColumns; ++c) {
            if (!storable(row[c]))
                return false;
            text += row[c] + QStringLiteral("\r\n");
        }
    }
    out = toCp1252(text);
    return true;
}

ReadResult decode(const QByteArray& bytes)
{
    ReadResult res;
    if (bytes.isEmpty())
        return res;
    // Lines end with CR LF; a bare LF is taken as well.
    QStringList lines = fromCp1252(bytes).split(QLatin1Char('\n'));
    // A file that ends with a line break leaves one empty piece after the split; it is dropped so
    // it does not count as a line.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    res.empty = false;
    // A count however large is read as large: the rows below stop at the
    // list's limit or at the end of the file.
    const double count = roundEven(numval(lines.value(0)));
    res.almrows = count <= 0 ? 0 : count < 1e9 ? static_cast<int>(count) : 1000000000;
    if (res.almrows <= 0)
        return res;
    int next = 1;
    for (int r = 1; r < res.almrows; ++r) {
        // The row loop runs only while r < almrows, so a count of 400 stops here after 255 rows,
        // with truncated set.
        if (r > kMaxRows) {
            res.truncated = true;
            break;
        }
        if (next + kStoredColumns > lines.size()) {
            res.error = FileError::make(kInputPastEnd);
            res.error.description = QStringLiteral("Input past end of file");
            break;
        }
        Row row;
        // Only columns 0-4 come from the file. The stored state and stamp lines are skipped,
        // because they must be polled again.
        for (int c = 0; c < 5; ++c)
            row[c] = lines[next + c];
        row[5] = row[6] = QString::fromLatin1(kUnknown);
        next += kStoredColumns;
        res.rows.push_back(row);
    }
    return res;
}

} // namespace tvx::alarmlist
