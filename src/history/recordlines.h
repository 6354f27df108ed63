#pragma once
// Record time stamps and the print form of the history file's record lines.
#include <QString>

namespace tvx::history {

// A record's two-byte time stamp D, T: month in D's high nibble (1-12), day
// from D's low nibble and T's bit 7, quarter-hour of the day in T's bits 0-6.
struct Stamp {
    int month = 0; // 0: none yet
    int day = 0;
    int quarter = 0;
    double hours() const { return quarter * 0.25; }
    int hour() const { return quarter / 4; }
    int minute() const { return (quarter % 4) * 15; }
};
// Decodes D, T; a month nibble of 0 or 13-15 keeps the month given.
Stamp decomp(int d, int t, int previousMonth);

// "h:m" without leading zeros (13:15, 9:0).
QString timeText(int hour, int minute);

// A run time of m minutes and s seconds as "hh:mm:ss"; minutes of 60 and
// more carry into the hours (75 minutes is 01:15).
QString runTimeText(int minutes, int seconds);

// One record line built item by item.
class LineWriter {
public:
    // A text item, as it stands.
    LineWriter& text(QStringView t);
    // A number item: a blank before a number of 0 or more (a minus sign
    // before a negative one), the number, one blank after it.
    LineWriter& number(double v);
    // Pads the line with blanks up to the next print zone of 14 characters
    // (at least one blank).
    LineWriter& zone();
    // The line with its carriage return and line feed.
    QString finish() const { return line_ + QStringLiteral("\r\n"); }
    const QString& line() const { return line_; }

private:
    QString line_;
};

// The number item alone (" 5 ", "-3.5 ").
QString numberItem(double v);

} // namespace tvx::history
