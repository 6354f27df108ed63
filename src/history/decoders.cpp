/*
 * Turns the bytes gathered for one history request into CSV record lines. makeLayout derives the
 * record shape, channels, records per block, target step and target limit from the command,
 * firmware and setup. Index scans the stored records once and remembers the first one at each date
 * and quarter hour. decode then walks the targets from the start day, looks each up, writes one
 * line per found record through LineWriter, passes values and lines to the optional hooks and sums
 * kWh totals, checking for cancellation before each target.
 */
#include "history/decoders.h"

#include "history/recordlines.h"

#include <vector>

namespace tvx::history {

namespace {

enum class Kind { Meter, Peak, Inputs, Runtimes };

// How one request's records are laid out and searched.
struct RecordLayout {
    Kind kind = Kind::Meter;
    bool fresh = true;         // new layout
    int width = 0;             // bytes a channel
    std::vector<int> channels; // meters 1-4, inputs 1-8, or points 0-11
    int recordBytes = 0;
    int perBlock = 0;
    bool daily = true;         // one target a day, else one a step
    double step = 0;           // hours between targets
    long limit = 0;            // most targets
    bool twoByteInputs = true; // old inputs: 18/19 two bytes, below 18 one byte
};

// Example: bits 10 and count 4 give {2, 4}; with first 0 they give {1, 3}.
std::vector<int> bitsOf(int bits, int count, int first = 1)
{
    std::vector<int> v;
    for (int n = 0; n < count; ++n)
        if ((bits >> n) & 1)
            v.push_back(first + n);
    return v;
}

double stepOf(int interval)
{
    switch (interval) {
    case 15:
        return 0.25;
    case 30:
        return 0.5;
    case 60:
        return 1.0;
    // Any other interval gives 0, which makes makeLayout fail.
    default:
        return 0;
    }
}

long daysTargets(const DecodeInput& in, double step)
{
    // The day range is inclusive: days 3 to 5 at step 0.25 give 3 * 24 / 0.25 = 288 targets; a
    // daily step of 24 gives one a day.
    const long days = in.endDay - in.startDay + 1;
    if (days <= 0 || step <= 0)
        return 0;
    return static_cast<long>(days * 24 / step);
}

bool makeLayout(const BlockStore& store, const DecodeInput& in, RecordLayout& s)
{
    s.fresh = newLayout(in.firmware);
    const HistSetup& h = in.setup;
    const int blocks = store.blockstat();
    int rec = 0;
    switch (in.cmd) {
    case kCmdKwh:
    case kCmdKw: {
        s.kind = Kind::Meter;
        s.width = 4;
        const bool kwh = in.cmd == kCmdKwh;
        if (s.fresh) {
            // Each group's records carry the meters of its own group, which
            // is what its record size counts.
            const Group g = kwh ? Group::Kwh : Group::Kw;
            s.channels = bitsOf(h.groupBits(g), 4);
            rec = h.recordSize(g);
            s.daily = kwh;
            s.step = kwh ? 24 : stepOf(h.interval(Group::Kw));
            s.limit = daysTargets(in, s.step);
        } else {
            s.channels = {1};
            s.perBlock = 16;
            s.daily = kwh;
            s.step = kwh ? 24 : 0.25;
            // In the old layout the limit grows with the blocks counted, e.g. 10 blocks give 10 *
            // 16 + 96 = 256 targets.
            s.limit = static_cast<long>(blocks) * 16 + 96;
        }
        break;
    }
    case kCmdKwPeak:
        s.kind = Kind::Peak;
        s.width = 6;
        s.daily = true;
        s.step = 24;
        if (s.fresh) {
            s.channels = bitsOf(h.groupBits(Group::KwPeak), 4);
            rec = h.recordSize(Group::KwPeak);
            s.limit = daysTargets(in, s.step);
        } else {
            s.channels = {1};
            s.perBlock = 12;
            s.limit = static_cast<long>(blocks) * 12 + 12;
        }
        break;
    case kCmdInputs:
        s.kind = Kind::Inputs;
        s.daily = false;
        if (s.fresh) {
            s.width = 2;
            s.channels = bitsOf(h.groupBits(Group::Inputs), 8);
            rec = h.recordSize(Group::Inputs);
            s.step = stepOf(h.interval(Group::Inputs));
            s.limit = daysTargets(in, s.step);
        } else {
            // Old inputs: firmware 18 and 19 store two bytes a channel, 5 records a block; lower
            // firmware one byte, 9 records.
            s.twoByteInputs = in.firmware >= 18;
            s.width = s.twoByteInputs ? 2 : 1;
            s.channels = {1, 2, 3, 4, 5, 6, 7, 8};
            s.perBlock = s.twoByteInputs ? 5 : 9;
            // Mode 2 logs every half hour and its limit allows 48 more targets; other modes log
            // every quarter hour with 96.
            s.step = in.mode == 2 ? 0.5 : 0.25;
            s.limit = static_cast<long>(blocks) * s.perBlock + (in.mode == 2 ? 48 : 96);
        }
        break;
    case kCmdRuntimes:
        // Run times exist only in the new layout.
        if (!s.fresh)
            return false;
        s.kind = Kind::Runtimes;
        s.width = 3;
        s.daily = false;
        s.channels = bitsOf(h.byte(30) | (h.byte(31) << 8), 12, 0);
        rec = h.recordSize(Group::DiDo);
        s.step = stepOf(h.interval(Group::DiDo));
        s.limit = daysTargets(in, s.step);
        break;
    default:
        return false;
    }
    // Two stamp bytes, then width bytes per channel: kWh with meters 1 and 3 makes 2 + 4 * 2 = 10
    // bytes, and a record size of 10 gives 96 / 10 = 9 records a block.
    s.recordBytes = 2 + s.width * static_cast<int>(s.channels.size());
    if (s.fresh)
        s.perBlock = rec > 0 ? 96 / rec : 0;
    // A zero step or zero records a block fails the layout, and decode then returns no lines.
    return s.step > 0 && s.perBlock > 0;
}

// The first stored record of every (month, day) and (month, day, quarter),
// found in one pass in storage order.
class Index {
public:
    Index(const BlockStore& store, const RecordLayout& s) : byDay_(16 * 32, -1), byTime_(16 * 32 * 128, -1)
    {
        const long wanted = static_cast<long>(store.blockstat()) * s.perBlock;
        const long fit = s.recordBytes > 0 ? store.size() / s.recordBytes : 0;
        // Scans no more records than the counted blocks hold, nor more than the stored bytes fit.
        const long n = std::min(wanted, fit);
        int month = 0;
        for (long i = 0; i < n; ++i) {
            const int pos = static_cast<int>(i * s.recordBytes);
            // Each record is decoded with the previous record's month passed in, starting from 0.
            const Stamp st = decomp(store.at(pos), store.at(pos + 1), month);
            month = st.month;
            // Keys: month * 32 + day in 16 * 32 slots; the time key adds the quarter-hour index
            // 0-127 in 128 slots a day.
            const int day = st.month * 32 + st.day;
            // Only the first record at a key is kept; later duplicates are ignored.
            if (byDay_[day] < 0)
                byDay_[day] = pos;
            const int t = day * 128 + st.quarter;
            if (byTime_[t] < 0)
                byTime_[t] = pos;
        }
    }
    int day(int month, int day) const { return valid(month, day) ? byDay_[month * 32 + day] : -1; }
    int time(int month, int day, double hours) const
    {
        // Hours become quarter hours: 13.5 gives 54; a fraction of a quarter, or anything past
        // 127, finds nothing.
        const double q = hours * 4;
        if (!valid(month, day) || q < 0 || q > 127 || q != static_cast<int>(q))
            return -1;
        return byTime_[(month * 32 + day) * 128 + static_cast<int>(q)];
    }

private:
    static bool valid(int month, int day) { return month >= 1 && month <= 15 && day >= 0 && day < 32; }
    std::vector<int> byDay_;
    std::vector<int> byTime_;
};

std::uint32_t longAt(const BlockStore& st, int pos)
{
    // Four bytes, least significant first.
    return static_cast<std::uint32_t>(st.at(pos)) | static_cast<std::uint32_t>(st.at(pos + 1)) << 8 |
           static_cast<std::uint32_t>(st.at(pos + 2)) << 16 |
           static_cast<std::uint32_t>(st.at(pos + 3)) << 24;
}

double inputAt(const BlockStore& st, int pos)
{
    // Two bytes, low first, signed, in tenths: 0x18, 0xFC give 64536, then -1000, then -100.0.
    int v = st.at(pos) | st.at(pos + 1) << 8;
    if (v >= 32768)
        v -= 65536;
    return v / 10.0;
}

// The line's head: S,F[,N],M/d/Y as each layout writes it.
void head(LineWriter& w, const DecodeInput& in, const RecordLayout& s, const Stamp& st)
{
    w.text(in.system).text(u",").text(in.boardFile);
    const QString m = QString::number(st.month);
    // Meter and peak heads end at the date; the other kinds add a space so the time follows in the
    // same field.
    if (s.kind == Kind::Meter || s.kind == Kind::Peak) {
        if (!s.fresh)
            w.text(u",").text(in.pointName);
        w.text(QStringLiteral(",") + m).text(u"/").number(st.day).text(u"/").text(in.year);
        return;
    }
    w.text(u",");
    if (!s.fresh)
        w.text(in.pointName).text(u",");
    w.text(m + u'/').text(QString::number(st.day) + u'/' + in.year).text(u" ");
}

} // namespace

DecodeResult decode(const BlockStore& store, const DecodeInput& in, const DecodeHooks& hooks)
{
    DecodeResult r;
    RecordLayout s;
    if (!makeLayout(store, in, s))
        return r;
    const Index index(store, s);
    const bool kwh = in.cmd == kCmdKwh;
    int curday = in.startDay;
    double curhour = 0;
    for (long n = 0; n < s.limit; ++n) {
        if (hooks.cancelled && hooks.cancelled()) {
            r.cancelled = true;
            return r;
        }
        // The lookup uses the target before it advances, and the advance happens before a missing
        // record is skipped, so gaps still move the target on.
        const int pos = s.daily ? index.day(in.month, curday) : index.time(in.month, curday, curhour);
        // Days past endDay stop the walk even when the limit is not reached.
        if (in.endDay < curday)
            break;
        if (s.daily) {
            ++curday;
        } else {
            // Example: at step 0.25 the 96th advance reaches 24 hours, which resets the hour and
            // moves to the next day.
            curhour += s.step;
            if (curhour >= 24) {
                curhour = 0;
                ++curday;
            }
        }
        if (pos < 0)
            continue;
        // The stamp is decoded against the requested month.
        const Stamp st = decomp(store.at(pos), store.at(pos + 1), in.month);
        const QString m = QString::number(st.month);
        const QString day = QString::number(st.day);
        LineWriter w;
        std::vector<RecordValue> values;
        head(w, in, s, st);
        int p = pos + 2;
        switch (s.kind) {
        case Kind::Meter:
        case Kind::Peak: {
            std::array<double, 4> value{};
            std::array<int, 4> peakHour{}, peakMin{};
            bool carried[4] = {};
            for (int ch : s.channels) {
                value[ch - 1] = longAt(store, p);
                carried[ch - 1] = true;
                if (s.kind == Kind::Peak) {
                    peakHour[ch - 1] = store.at(p + 4);
                    peakMin[ch - 1] = store.at(p + 5);
                }
                p += s.width;
            }
            // A meter value of 99999 or more marks a record that was never
            // filled: it is left out. The test is on meter 1, or on the
            // first meter carried when meter 1 is not logged.
            const double test =
                s.channels.empty() ? 0 : (carried[0] ? value[0] : value[s.channels.front() - 1]);
            // The status is shown before the unfilled test, so skipped records still report their
            // day.
            if (hooks.status)
                hooks.status((s.daily ? QStringLiteral("Saving To File....Month ")
                                      : QStringLiteral("Saving To File....Month  ")) +
                             m + QStringLiteral(" Day  ") + day);
            if (test >= 99999)
                continue;
            if (s.kind == Kind::Peak) {
                w.text(u" ").zone();
                for (int ch : s.channels) {
                    // Each peak is its time, then its value; the old layout calls zone() before
                    // the value, the new one writes a comma after it.
                    w.text(timeText(peakHour[ch - 1], peakMin[ch - 1])).text(u",");
                    if (!s.fresh)
                        w.zone();
                    w.number(value[ch - 1]);
                    if (s.fresh)
                        w.text(u",");
                }
            } else if (kwh) {
                w.text(u", ").zone();
                for (int ch : s.channels) {
                    w.number(value[ch - 1]);
                    if (s.fresh)
                        w.text(u",");
                }
            } else {
                w.text(u" ").zone().text(timeText(st.hour(), st.minute())).text(u",").zone();
                for (int ch : s.channels) {
                    w.number(value[ch - 1]);
                    if (s.fresh)
                        w.text(u",");
                }
            }
            for (int ch : s.channels)
                values.push_back({ch, value[ch - 1], s.kind == Kind::Peak ? peakHour[ch - 1] : -1,
                                  s.kind == Kind::Peak ? peakMin[ch - 1] : -1});
            // Only kWh requests add to the totals, and only values below 99999 are added.
            if (kwh)
                for (int ch : s.channels)
                    if (value[ch - 1] < 99999)
                        r.kwh[ch - 1] += value[ch - 1];
            break;
        }
        case Kind::Inputs: {
            if (hooks.status)
                hooks.status(QStringLiteral("Saving To File Please Wait...Month ") + m +
                             QStringLiteral(" Day  ") + day);
            w.text(timeText(st.hour(), st.minute())).text(u",").zone();
            const int count = static_cast<int>(s.channels.size());
            for (int i = 0; i < count; ++i) {
                const int ch = s.channels[static_cast<size_t>(i)];
                double v;
                if (s.width == 2) {
                    v = inputAt(store, p);
                } else {
                    // One-byte old inputs go through the scale hook when one is set; otherwise
                    // they stay raw.
                    v = in.scale ? in.scale(ch, store.at(p)) : store.at(p);
                }
                p += s.width;
                values.push_back({ch, v});
                w.number(v);
                // The old layout writes no comma after its last input.
                if (s.fresh || i + 1 < count)
                    w.text(u",");
            }
            break;
        }
        case Kind::Runtimes: {
            if (hooks.status)
                hooks.status(QStringLiteral("Saving To File Please Wait...Month ") + m +
                             QStringLiteral(" Day  ") + day);
            w.text(timeText(st.hour(), st.minute())).text(u",");
            for (size_t i = 0; i < s.channels.size(); ++i) {
                const int sec = store.at(p);
                // Seconds byte, then minutes high byte first: bytes 30, 1, 2 give 258 minutes, so
                // the value is 258 * 60 + 30 = 15510 seconds.
                const int minutes = store.at(p + 1) * 256 + store.at(p + 2);
                p += 3;
                values.push_back({s.channels[i], minutes * 60.0 + sec});
                w.text(runTimeText(minutes, sec)).text(u",");
            }
            break;
        }
        }
        if (hooks.values)
            hooks.values(st, values);
        if (hooks.line)
            hooks.line(w.finish());
        // Both hooks are optional; the line is counted whether or not a hook takes it.
        ++r.lines;
    }
    return r;
}

} // namespace tvx::history
