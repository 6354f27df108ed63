#pragma once
// The history set-up of a main board: the history mode byte and, for
// firmware above 19, the 50-byte set-up record that names the logged
// channels, the interval of each group and the stretch of board memory each
// group fills.
//
// Record byte k (1-50) is at index k of `bytes` (index 0 is unused). The five
// groups share one shape: [enable bits][interval][size hi][size lo]
// [end hi][end lo][bytes per record]; the DI/DO group has two enable bytes.
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>

namespace tvx::history {

constexpr int kRecordBytes = 50;
constexpr int kMemoryStart = 2024;
constexpr int kMemoryLimit = 59999;
constexpr int kGlobalLimit = 58799; // "Global Enable" keeps 1200 bytes free
constexpr int kMaxDays = 92;

// The five groups in the order their areas follow each other.
enum class Group { Inputs = 0, Kw = 1, Kwh = 2, KwPeak = 3, DiDo = 4 };

// Where a group's fields sit in the record.
struct GroupLayout {
    int bits;     // enable bits (DI/DO: first of two)
    int interval; // interval byte (kWh and kW peak: carried, never set)
    int size;     // high byte; the low byte follows
    int end;      // high byte; the low byte follows
    int rec;      // bytes per record R
    int width;    // bytes per channel
    bool daily;   // one record a day
};
const GroupLayout& layoutOf(Group g);

// Samples a day for an interval byte: 15 -> 96, 30 -> 48, 60 -> 24, else 0.
int samplesPerDay(int interval);
// Interval byte of a slider position (0, 1, 2 -> 15, 30, 60) and back (-1
// for any other interval).
int intervalOfPosition(int pos);
int positionOfInterval(int interval);

struct HistSetup {
    std::array<std::uint8_t, kRecordBytes + 1> bytes{};

    int byte(int k) const { return bytes.at(k); }
    void setByte(int k, int v) { bytes.at(k) = static_cast<std::uint8_t>(v & 0xFF); }
    int word16(int hi) const { return bytes.at(hi) * 256 + bytes.at(hi + 1); }
    void setWord16(int hi, long v);

    // The 32 channel ticks of the window's boxes ai(0)-ai(31) and the record's
    // enable bits, both ways.
    bool channel(int ai) const;
    void setChannel(int ai, bool on);

    int groupBits(Group g) const { return byte(layoutOf(g).bits); }
    int recordSize(Group g) const { return byte(layoutOf(g).rec); }
    int interval(Group g) const { return byte(layoutOf(g).interval); }
    int areaSize(Group g) const { return word16(layoutOf(g).size); }
    int areaEnd(Group g) const { return word16(layoutOf(g).end); }
};

// Enable bytes and bit of box ai(n) (0-31).
struct ChannelBit {
    int byte;
    int bit;
};
ChannelBit channelBit(int ai);

// Sizes every area from the ticks of the record, its intervals and the days
// kept per group; returns the end address of the last (DI/DO) area.
long size(HistSetup& s, const std::array<int, 5>& days);

// Days each group keeps as a record implies them (size \ (R x samples), or
// size \ R for the daily groups; 0 where the divisor is 0).
std::array<int, 5> daysOf(const HistSetup& s);

// The memory check: the bar's value and the label's text.
struct MemoryCheck {
    long value = 0;
    QString label;
    bool inRange = true;
};
MemoryCheck memcheck(long end, bool globalEnable);

// Hidden-list form: item 0 the mode, items 1-50 the record bytes.
QStringList toList(const QString& mode, const HistSetup& s);
void fromList(const QStringList& list, QString& mode, HistSetup& s);

// Mode of a numeric text, re-formatted as a number ("" -> "0").
QString modeText(QStringView text);

// The board's history pointers and the memory-write frame data that clears one.
constexpr std::array<int, 5> kPointers{736, 757, 726, 847, 63869};
std::array<int, 5> pointerClearData(int address);

} // namespace tvx::history
