/*
 * Keeps one day's decoded history values by series and quarter hour and turns them into the
 * chart's text grid. DayValues::take places each decoded record in a (series, quarter) slot; a
 * reading or write outside the 8 by 96 range is ignored. HdGrid::build samples those slots into
 * rows, with column 0 holding the time of day.
 */
#include "history/hdgrid.h"

#include "common/numtext.h"

#include <algorithm>

namespace tvx::history {

double DayValues::at(int series, int quarter) const
{
    // A series outside 1-8 or a quarter outside 0-95 reads as 0.
    if (series < 1 || series > kSeries || quarter < 0 || quarter >= kQuarters)
        return 0;
    return v_[static_cast<size_t>(series - 1)][static_cast<size_t>(quarter)];
}

void DayValues::set(int series, int quarter, double value)
{
    if (series < 1 || series > kSeries || quarter < 0 || quarter >= kQuarters)
        return;
    v_[static_cast<size_t>(series - 1)][static_cast<size_t>(quarter)] = value;
}

void DayValues::take(ChartKind kind, const Stamp& stamp, const std::vector<RecordValue>& values, int meter)
{
    for (const RecordValue& r : values) {
        // A meter request stores every value as its meter. For example, meter 3 goes to series 3
        // whatever channel the record gives.
        const int series = meter > 0 ? meter : r.channel;
        int quarter = stamp.quarter;
        double v = r.value;
        switch (kind) {
        case ChartKind::Temperatures:
            // Temperature readings are rounded with roundEven before they are stored.
            v = roundEven(v);
            break;
        case ChartKind::KwPeak:
            // A valid peak time moves the value to its own quarter: 13:40 gives 13*4 + 40/15 = 54.
            // An unset time (-1) keeps the record's stamp quarter.
            if (r.hour >= 0 && r.hour < 24 && r.minute >= 0 && r.minute < 60)
                quarter = r.hour * 4 + r.minute / 15;
            break;
        case ChartKind::Kwh:
        case ChartKind::Kw:
            break;
        }
        set(series, quarter, v);
    }
}

QString quarterLabel(int quarter)
{
    // Quarter 54 is 810 minutes, shown as "13:30".
    const int minutes = quarter * 15;
    return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

int lastRowForMode(int histmode, int previous)
{
    switch (histmode) {
    case 0:
    case 1: return 95;
    case 2: return 47;
    default: return previous;
    }
}

HdGrid HdGrid::build(const DayValues& values, const std::array<bool, kSeries>& shown, int lastRow)
{
    HdGrid g;
    // The row count is clamped to 1-96 and each row steps over 96/rows quarters. Last row 47 gives
    // 48 rows with step 2, so row r reads quarter 2r.
    const int rows = std::clamp(lastRow + 1, 1, kQuarters);
    const int step = kQuarters / rows;
    g.rows_.resize(static_cast<size_t>(rows));
    for (int r = 0; r < rows; ++r) {
        auto& row = g.rows_[static_cast<size_t>(r)];
        const int q = r * step;
        row[0] = quarterLabel(q);
        for (int k = 1; k <= kSeries; ++k)
            row[static_cast<size_t>(k)] = QString::number(shown[static_cast<size_t>(k - 1)] ? values.at(k, q) : 0.0, 'g', 12);
    }
    return g;
}

} // namespace tvx::history
