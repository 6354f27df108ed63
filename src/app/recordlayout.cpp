#include "app/recordlayout.h"

#include "common/numtext.h"

#include <initializer_list>
#include <vector>

namespace tvx::jobstore {

namespace {

struct Span {
    int first;
    int last;
};

// A set whose records mean other things on the two sides of each version
// named: its window, its own records (none shared with another set).
struct LaidOutSet {
    const char* window;
    std::vector<Span> records;
    std::vector<double> thresholds;
};

const std::vector<LaidOutSet>& laidOutSets()
{
    static const std::vector<LaidOutSet> sets = {
        {"setpoint", {{449, 504}}, {18}},
        {"reset", {{816, 865}}, {18}},
        {"alarm", {{585, 610}}, {18}},
        {"analogout", {{884, 923}}, {18}},
        {"locking", {{1265, 1277}, {1349, 1379}}, {18, 21}},
    };
    return sets;
}

// The sensor ranges: the value itself below 18, its 16-bit word from 18.
constexpr int kRangeRecord = 1127;
constexpr int kRanges = 16;
constexpr double kWordRanges = 18;

// A record no save wrote: empty, or blanks and NULs.
bool blank(QString text)
{
    return text.remove(QChar(0)).trimmed().isEmpty();
}

bool apart(double from, double to, double threshold)
{
    return (from >= threshold) != (to >= threshold);
}

bool apart(double from, double to, const std::vector<double>& thresholds)
{
    for (double t : thresholds)
        if (apart(from, to, t))
            return true;
    return false;
}

} // namespace

bool sameSetLayout(const QString& window, double from, double to)
{
    if (window == QLatin1String("iosetup"))
        return !apart(from, to, kWordRanges);
    for (const LaidOutSet& s : laidOutSets())
        if (window == QLatin1String(s.window))
            return !apart(from, to, s.thresholds);
    return true;
}

QStringList relayRecords(QStringList& records, double from, double to)
{
    QStringList blanked;
    auto at = [&records](int r) -> QString* { return r >= 1 && r <= records.size() ? &records[r - 1] : nullptr; };
    if (apart(from, to, kWordRanges)) {
        bool held = false;
        for (int r = kRangeRecord; r < kRangeRecord + kRanges; ++r) {
            QString* item = at(r);
            if (!item || blank(*item))
                continue;
            held = true;
            // Below 18 the ranges were the board file's alone, never the
            // board's: from 18 the board's own are read. From 18 down they
            // stay the file's, each the signed value the window showed.
            const auto v = static_cast<long long>(roundEven(numval(*item)));
            if (to >= kWordRanges)
                item->clear();
            else
                *item = QString::number(v >= 32768 ? v - 65536 : v);
        }
        if (held && to >= kWordRanges)
            blanked << QStringLiteral("iosetup");
    }
    for (const LaidOutSet& s : laidOutSets()) {
        if (!apart(from, to, s.thresholds))
            continue;
        bool held = false;
        for (const Span& span : s.records)
            for (int r = span.first; r <= span.last; ++r)
                if (QString* item = at(r)) {
                    held = held || !blank(*item);
                    item->clear();
                }
        if (held)
            blanked << QString::fromLatin1(s.window);
    }
    return blanked;
}

} // namespace tvx::jobstore
