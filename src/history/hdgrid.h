#pragma once
// The data of the one-day history chart: per series (inputs 1-8 or meters
// 1-4) a value for each quarter hour of the day, and the grid the chart is
// drawn from (row labels and one column per series).
#include "history/decoders.h"

#include <QString>
#include <array>
#include <vector>

namespace tvx::history {

// What the chart shows; the numbers are the window's chart kinds.
enum class ChartKind { Kwh = 1, Kw = 2, KwPeak = 3, Temperatures = 4 };

constexpr int kQuarters = 96;
constexpr int kSeries = 8;

// The decoded values of one day, by series (1-8) and quarter hour (0-95).
// A quarter hour that no record matched holds 0.
class DayValues {
public:
    void clear() { v_ = {}; }
    double at(int series, int quarter) const;
    void set(int series, int quarter, double value);

    // Takes one decoded record of a request of that kind. For a kind whose
    // old-layout request names a meter, `meter` is that meter (1-4) and the
    // record's one channel is stored as it; otherwise 0. Input values are
    // rounded to whole numbers, meter values kept as they are; a kW peak
    // goes to the quarter hour of its peak time.
    void take(ChartKind kind, const Stamp& stamp, const std::vector<RecordValue>& values, int meter = 0);

private:
    std::array<std::array<double, kQuarters>, kSeries> v_{};
};

// "hh:mm" of a quarter hour of the day.
QString quarterLabel(int quarter);

// The last row of the temperature chart by the board file's history mode:
// 95 for modes 0 and 1 (15 minutes), 47 for mode 2 (30 minutes); any other
// mode keeps the previous last row.
int lastRowForMode(int histmode, int previous);

// The chart grid: rows 0 to the last row, column 0 the row's time of day,
// columns 1-8 the series. With 48 rows a row is half an hour.
class HdGrid {
public:
    static constexpr int kColumns = 9;
    int rows() const { return static_cast<int>(rows_.size()); }
    const QString& text(int row, int column) const { return rows_.at(static_cast<size_t>(row)).at(static_cast<size_t>(column)); }
    double value(int row, int series) const { return text(row, series).toDouble(); }

    // The grid of a day's values: series k shows its values where `shown`
    // (index k-1) is set, 0 elsewhere.
    static HdGrid build(const DayValues& values, const std::array<bool, kSeries>& shown, int lastRow);

private:
    std::vector<std::array<QString, kColumns>> rows_;
};

} // namespace tvx::history
