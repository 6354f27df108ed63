/*
 * Translates between the history set-up record and the set-up window's terms. Box ticks map to
 * enable bits through channelBit. size lays the five group areas end to end from kMemoryStart and
 * writes each area's size, end and bytes per record back into the record. daysOf reverses that
 * sizing to recover the days kept, and memcheck judges the last area's end against the limit.
 * toList and fromList carry the mode and the record as text, one item per byte.
 */
#include "history/histsetup.h"

#include "common/numtext.h"

#include <algorithm>

namespace tvx::history {

namespace {
// Indexed by Group, so the rows must stay in the order the areas follow each other in memory; size
// walks them in this order.
constexpr GroupLayout kLayouts[5] = {
    {2, 3, 4, 6, 8, 2, false},      // analog inputs
    {9, 10, 11, 13, 15, 4, false},  // kW meters
    {16, 17, 18, 20, 22, 4, true},  // kWh meters
    {23, 24, 25, 27, 29, 6, true},  // kW-peak meters
    {30, 32, 33, 35, 37, 3, false}, // DI/DO run times (enable bytes 30 and 31)
};
// First box ai(n) and count of boxes per group.
constexpr int kFirstBox[5] = {0, 8, 12, 16, 20};
// The box counts add up to 32, the same boxes ai(0)-ai(31) that channelBit spreads over the enable
// bytes; kFirstBox[g] + kBoxes[g] is the next group's first box.
constexpr int kBoxes[5] = {8, 4, 4, 4, 12};
} // namespace

const GroupLayout& layoutOf(Group g)
{
    return kLayouts[static_cast<int>(g)];
}

int samplesPerDay(int interval)
{
    switch (interval) {
    case 15: return 96;
    case 30: return 48;
    case 60: return 24;
    default: return 0;
    }
}

int intervalOfPosition(int pos)
{
    static constexpr int k[3] = {15, 30, 60};
    return pos >= 0 && pos < 3 ? k[pos] : 15;
}

int positionOfInterval(int interval)
{
    switch (interval) {
    case 15: return 0;
    case 30: return 1;
    case 60: return 2;
    default: return -1;
    }
}

// The value is split high byte first. For example, 1000 stores 3 at `hi` and 232 at `hi + 1`, and
// word16 reads back 3 * 256 + 232.
void HistSetup::setWord16(int hi, long v)
{
    // The fields hold two bytes: a larger value is kept at 65535, which the
    // memory check then shows as out of range.
    v = std::clamp<long>(v, 0, 65535);
    setByte(hi, static_cast<int>(v / 256));
    setByte(hi + 1, static_cast<int>(v % 256));
}

// Boxes 0-19 fill one enable byte per group. The DI/DO boxes span two bytes: ai(20)-ai(27) are
// bits 0-7 of byte 30 and ai(28)-ai(31) are bits 0-3 of byte 31, so ai(29) is byte 31, bit 1.
ChannelBit channelBit(int ai)
{
    if (ai < 8)
        return {2, ai};
    if (ai < 12)
        return {9, ai - 8};
    if (ai < 16)
        return {16, ai - 12};
    if (ai < 20)
        return {23, ai - 16};
    if (ai < 28)
        return {30, ai - 20};
    return {31, ai - 28};
}

bool HistSetup::channel(int ai) const
{
    const ChannelBit c = channelBit(ai);
    return (byte(c.byte) >> c.bit) & 1;
}

void HistSetup::setChannel(int ai, bool on)
{
    const ChannelBit c = channelBit(ai);
    int v = byte(c.byte);
    v = on ? (v | (1 << c.bit)) : (v & ~(1 << c.bit));
    setByte(c.byte, v);
}

long size(HistSetup& s, const std::array<int, 5>& days)
{
    long start = kMemoryStart;
    for (int g = 0; g < 5; ++g) {
        const GroupLayout& l = kLayouts[g];
        int ticked = 0;
        for (int i = 0; i < kBoxes[g]; ++i)
            ticked += s.channel(kFirstBox[g] + i) ? 1 : 0;
        // Worked example: three analog inputs ticked at width 2 give R = 3 * 2 + 2 = 8. At
        // interval 15 a day holds 96 * 8 = 768 bytes, and 30 days make an area of 23040. A group
        // with no ticks takes no memory at all.
        const int rec = ticked > 0 ? ticked * l.width + 2 : 0;
        // An interval byte other than 15, 30 or 60 gives 0 samples, so that group's area is 0
        // whatever days are asked.
        const long perDay = l.daily ? rec : static_cast<long>(samplesPerDay(s.byte(l.interval))) * rec;
        // Days outside 0-92 are clamped before sizing.
        const long area = std::clamp(days[g], 0, kMaxDays) * perDay;
        const long end = start + area;
        // The stored size and end are clamped to two bytes, but `start` carries the unclamped end
        // forward. The returned end can therefore exceed 65535, which memcheck reports as out of
        // range.
        s.setWord16(l.size, area);
        s.setWord16(l.end, end);
        s.setByte(l.rec, rec);
        start = end;
    }
    return start;
}

std::array<int, 5> daysOf(const HistSetup& s)
{
    std::array<int, 5> d{};
    for (int g = 0; g < 5; ++g) {
        const GroupLayout& l = kLayouts[g];
        const long divisor = l.daily ? s.byte(l.rec)
                                     : static_cast<long>(s.byte(l.rec)) * samplesPerDay(s.byte(l.interval));
        // Integer division drops any part day. Using the example above, a stored size of 23040
        // divided by 8 * 96 gives 30 days.
        d[g] = divisor > 0 ? static_cast<int>(s.word16(l.size) / divisor) : 0;
    }
    return d;
}

MemoryCheck memcheck(long end, bool globalEnable)
{
    const long limit = globalEnable ? kGlobalLimit : kMemoryLimit;
    // An end exactly at the limit still counts as in range; past it, the bar is pinned at the
    // limit.
    if (end <= limit)
        return {end, QString::number(end), true};
    return {limit, QStringLiteral("out of range"), false};
}

QString modeText(QStringView text)
{
    return numstr(numval(text));
}

QStringList toList(const QString& mode, const HistSetup& s)
{
    QStringList l;
    l.reserve(kRecordBytes + 1);
    l << modeText(mode);
    for (int k = 1; k <= kRecordBytes; ++k)
        l << QString::number(s.byte(k));
    return l;
}

void fromList(const QStringList& list, QString& mode, HistSetup& s)
{
    mode = modeText(list.value(0));
    for (int k = 1; k <= kRecordBytes; ++k)
        s.setByte(k, lowByte(static_cast<long long>(roundEven(numval(list.value(k))))));
}

std::array<int, 5> pointerClearData(int address)
{
    // The address goes out high byte then low byte. For example, 63869 becomes 249 and 125, framed
    // between the leading 5 and two zero bytes.
    return {5, (address >> 8) & 0xFF, address & 0xFF, 0, 0};
}

} // namespace tvx::history
