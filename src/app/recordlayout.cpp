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

// Where a layout changes: at `at` (from `at` on), or above it.
struct Edge {
    double at;
    bool above = false;
    bool newer(double v) const { return above ? v > at : v >= at; }
};

// Which way across an edge a set's records cannot go.
enum class Way {
    Both, // the values mean other things on the two sides
    Up,   // the records are the set's only from the edge on: what a file
          // kept below it is nobody's (never sent, never read); from the
          // edge down they are kept as they are (not sent, not shown)
    Down, // the records are the set's only below the edge
};

// A set, or a part of one, whose records mean other things across a
// version: its window, the records left blank, the records that tell
// whether the file held the set at all, the edges and the way.
struct LaidOutSet {
    const char* window;
    std::vector<Span> records;
    std::vector<Span> held;
    std::vector<Edge> edges;
    Way way = Way::Both;
    // Whether a user may have typed what the file holds there: a save that
    // would drop it asks first (see laidOutSetOf).
    bool typed = true;
};

const std::vector<LaidOutSet>& laidOutSets()
{
    static const std::vector<LaidOutSet> sets = {
        {"setpoint", {{449, 504}}, {{449, 504}}, {{18}}},
        {"reset", {{816, 865}}, {{816, 865}}, {{18}}},
        // The alarms and their dial-out records are one set.
        {"alarm", {{585, 610}, {1234, 1261}}, {{585, 610}, {1234, 1261}}, {{18}}},
        {"analogout", {{884, 923}}, {{884, 923}}, {{18}}},
        // The output limits go to a board from 24 only.
        {"analogout", {{1479, 1486}}, {{884, 923}, {1479, 1486}}, {{24}}, Way::Up},
        {"locking", {{1265, 1277}, {1349, 1379}}, {{1265, 1277}, {1349, 1379}}, {{18}, {21}}},
        // The history set-up record goes to a board above 19 only (the mode
        // in record 611 at every version).
        {"hismode", {{1299, 1348}}, {{611, 611}, {1299, 1348}}, {{19, true}}, Way::Up, false},
        // The digital alarms: records 1380-1461 below 32, 1488-1601 from 32
        // in another order (1488-1508 shared with the heater bytes, never
        // touched). Each layout's records are kept where the other's
        // versions neither read nor write them.
        {"didoalarms", {{1509, 1601}}, {{1380, 1461}}, {{32}}, Way::Up, false},
        {"didoalarms", {{1380, 1461}}, {{1509, 1601}}, {{32}}, Way::Down, false},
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

// Whether the move from `from` to `to` crosses an edge of the set the way
// its records cannot go.
bool crosses(double from, double to, const LaidOutSet& s)
{
    // A new job's "000" was kept for no board: what it holds was typed.
    if (s.way == Way::Up && from <= 0)
        return false;
    for (const Edge& e : s.edges) {
        if (e.newer(from) == e.newer(to))
            continue;
        if (s.way == Way::Both || (s.way == Way::Up) == e.newer(to))
            return true;
    }
    return false;
}

bool anyHeld(const QStringList& records, const std::vector<Span>& spans)
{
    for (const Span& span : spans)
        for (int r = span.first; r <= span.last; ++r)
            if (r <= records.size() && !blank(records[r - 1]))
                return true;
    return false;
}

} // namespace

bool sameSetLayout(const QString& window, double from, double to)
{
    if (window == QLatin1String("iosetup"))
        return !apart(from, to, kWordRanges);
    // Across any edge of the set, either way: the window lays it out, reads
    // or sends it otherwise.
    for (const LaidOutSet& s : laidOutSets())
        if (window == QLatin1String(s.window))
            for (const Edge& e : s.edges)
                if (e.newer(from) != e.newer(to))
                    return false;
    return true;
}

QStringList relayRecords(QStringList& records, double from, double to)
{
    QStringList blanked;
    // Whether the file held a set is told by its records as the file held
    // them, before any part of another set is moved.
    const QStringList asHeld = records;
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
        if (!crosses(from, to, s))
            continue;
        const bool heldSet = anyHeld(asHeld, s.held);
        for (const Span& span : s.records)
            for (int r = span.first; r <= span.last; ++r)
                if (QString* item = at(r))
                    item->clear();
        const QString window = QString::fromLatin1(s.window);
        if (heldSet && !blanked.contains(window))
            blanked << window;
    }
    return blanked;
}

QString laidOutSetOf(int record)
{
    if (record >= kRangeRecord && record < kRangeRecord + kRanges)
        return QStringLiteral("iosetup");
    for (const LaidOutSet& s : laidOutSets())
        if (s.typed)
            for (const Span& span : s.records)
                if (record >= span.first && record <= span.last)
                    return QString::fromLatin1(s.window);
    return {};
}

QString setCaption(const QString& window)
{
    static const char* const captions[][2] = {
        {"setpoint", "Setpoint Setup"},      {"reset", "Setpoint Range"},     {"alarm", "Temperature Alarms"},
        {"analogout", "Analog Outputs"},     {"locking", "Output Locking"},   {"iosetup", "Sensor Setup"},
        {"hismode", "History Mode"},         {"didoalarms", "Digital Alarms"},
    };
    for (const auto& c : captions)
        if (window == QLatin1String(c[0]))
            return QString::fromLatin1(c[1]);
    return window;
}

} // namespace tvx::jobstore
