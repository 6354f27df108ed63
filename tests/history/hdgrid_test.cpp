// The one-day chart's values and grid, without a window: row labels, the
// row count by history mode, series shown or not, and decoded records placed
// by kind.
#include "boardsim/commands_history.h"
#include "history/hdgrid.h"
#include "support/testsupport.h"

#include <gtest/gtest.h>

using namespace tvx::history;
using tvx::test::littleEndian;

namespace {


// The records in one block of `dataBytes`, then the end marker.
BlockStore oneBlock(const QByteArray& records, int dataBytes)
{
    BlockStore st;
    const QByteArray head("\x05\x01\x38\x00", 4);
    EXPECT_TRUE(st.add(head + char(1) + records.leftJustified(dataBytes, '\0') + "\x00\x03", dataBytes));
    EXPECT_TRUE(st.add(head + QByteArray(dataBytes + 1, '\0') + "\x00\x03", dataBytes));
    return st;
}

// Decodes a store for one day as the chart does.
DayValues chartOf(const BlockStore& st, int cmd, const HistSetup& setup, ChartKind kind, int day)
{
    DecodeInput in;
    in.cmd = cmd;
    in.firmware = 21;
    in.setup = setup;
    in.month = 5;
    in.startDay = in.endDay = day;
    DayValues v;
    DecodeHooks hooks;
    hooks.values = [&](const Stamp& s, const std::vector<RecordValue>& r) { v.take(kind, s, r); };
    decode(st, in, hooks);
    return v;
}

} // namespace

TEST(HdGrid, LabelsAndRowsByHistoryMode)
{
    struct Case { int quarter; const char* label; };
    for (const Case c : {Case{0, "00:00"}, Case{1, "00:15"}, Case{39, "09:45"}, Case{95, "23:45"}})
        EXPECT_EQ(quarterLabel(c.quarter), c.label) << c.quarter;

    struct Mode { int mode, previous, last; };
    for (const Mode m : {Mode{0, 47, 95}, Mode{1, 47, 95}, Mode{2, 95, 47}, Mode{3, 47, 47}, Mode{7, 95, 95}})
        EXPECT_EQ(lastRowForMode(m.mode, m.previous), m.last) << m.mode;
}

TEST(HdGrid, SeriesShownOrZeroOverTheDay)
{
    DayValues v;
    for (int q = 0; q < kQuarters; ++q) {
        v.set(1, q, 100 + q);
        v.set(3, q, -q);
    }
    v.set(9, 0, 5);   // no series 9
    v.set(1, 96, 5);  // no quarter 96
    std::array<bool, kSeries> shown{};
    shown[0] = true;
    shown[2] = true;

    const HdGrid day = HdGrid::build(v, shown, 95);
    ASSERT_EQ(day.rows(), 96);
    EXPECT_EQ(day.text(0, 0), "00:00");
    EXPECT_EQ(day.text(95, 0), "23:45");
    EXPECT_EQ(day.text(95, 1), "195");
    EXPECT_EQ(day.text(10, 3), "-10");
    for (int r : {0, 50, 95})
        for (int k : {2, 4, 5, 6, 7, 8})
            EXPECT_EQ(day.value(r, k), 0) << r << "," << k;

    // Half-hour rows cover the whole day: row r is the quarter hour 2r.
    shown[2] = false;
    const HdGrid half = HdGrid::build(v, shown, 47);
    ASSERT_EQ(half.rows(), 48);
    EXPECT_EQ(half.text(1, 0), "00:30");
    EXPECT_EQ(half.text(47, 0), "23:30");
    EXPECT_EQ(half.value(47, 1), 194);
    EXPECT_EQ(half.value(47, 3), 0);
}

TEST(HdGrid, RecordsPlacedByKind)
{
    const Stamp at10{5, 3, 10};
    struct Case {
        const char* what;
        ChartKind kind;
        RecordValue value;
        int meter;
        int series, quarter;
        double shown;
    };
    const Case cases[] = {
        {"input rounded, halves to even", ChartKind::Temperatures, {2, 21.5}, 0, 2, 10, 22},
        {"input rounded down", ChartKind::Temperatures, {2, 22.5}, 0, 2, 10, 22},
        {"negative input", ChartKind::Temperatures, {8, -3.6}, 0, 8, 10, -4},
        {"kWh kept whole", ChartKind::Kwh, {4, 3000000000.0}, 0, 4, 10, 3000000000.0},
        {"kW of an old request names its meter", ChartKind::Kw, {1, 42}, 3, 3, 10, 42},
        {"kW peak at its time", ChartKind::KwPeak, {2, 77, 13, 40}, 0, 2, 54, 77},
        {"kW peak with no valid time at the stamp", ChartKind::KwPeak, {2, 77, 24, 0}, 0, 2, 10, 77},
    };
    for (const Case& c : cases) {
        DayValues v;
        v.take(c.kind, at10, {c.value}, c.meter);
        EXPECT_EQ(v.at(c.series, c.quarter), c.shown) << c.what;
        EXPECT_EQ(HdGrid::build(v, {true, true, true, true, true, true, true, true}, 95).text(c.quarter, c.series),
                  QString::number(c.shown, 'g', 12))
            << c.what;
    }
}

TEST(HdGrid, DecodedInputsLeaveUnmatchedSlotsEmpty)
{
    // Inputs 1 and 3 logged every 15 minutes (6-byte records); the 01:15
    // record is missing and the store ends with a record of the next day.
    HistSetup s;
    s.setByte(2, 0b101);
    s.setByte(3, 15);
    s.setByte(8, 6);
    QByteArray recs;
    for (int q = 0; q < 8; ++q)
        if (q != 5)
            recs += boardsim::historyStamp(5, 3, q) + littleEndian(215 + q * 10, 2) + littleEndian(-q * 10, 2);
    recs += boardsim::historyStamp(5, 4, 5) + littleEndian(999, 2) + littleEndian(999, 2);
    const DayValues v = chartOf(oneBlock(recs, 96), 56, s, ChartKind::Temperatures, 3);
    EXPECT_EQ(v.at(1, 0), 22);  // 21.5
    EXPECT_EQ(v.at(1, 7), 28);  // 28.5
    EXPECT_EQ(v.at(3, 7), -7);
    EXPECT_EQ(v.at(2, 7), 0);   // not logged
    EXPECT_EQ(v.at(1, 5), 0);   // no record: empty, not the store's last record
    EXPECT_EQ(v.at(3, 5), 0);
    EXPECT_EQ(v.at(1, 8), 0);
}

TEST(HdGrid, DecodedMetersGoToTheirOwnSeries)
{
    // kWh meters 2 and 4, one record a day: the day's values at 00:00.
    HistSetup s;
    s.setByte(16, 0b1010);
    s.setByte(22, 10);
    const QByteArray kwh = boardsim::historyStamp(5, 2, 0) + littleEndian(1, 4) + littleEndian(2, 4)
                           + boardsim::historyStamp(5, 3, 0) + littleEndian(12345, 4) + littleEndian(7, 4);
    const DayValues k = chartOf(oneBlock(kwh, 90), 53, s, ChartKind::Kwh, 3);
    EXPECT_EQ(k.at(2, 0), 12345);
    EXPECT_EQ(k.at(4, 0), 7);
    EXPECT_EQ(k.at(1, 0), 0);

    // kW peak of meter 1 at 17:20 goes to 17:15; an unfilled record
    // (99999 or more) is left out.
    HistSetup p;
    p.setByte(23, 0b1);
    p.setByte(29, 8);
    const QByteArray peak = boardsim::historyStamp(5, 3, 0) + littleEndian(640, 4) + char(17) + char(20);
    const DayValues pk = chartOf(oneBlock(peak, 96), 55, p, ChartKind::KwPeak, 3);
    EXPECT_EQ(pk.at(1, 69), 640);
    const QByteArray unfilled = boardsim::historyStamp(5, 3, 0) + littleEndian(99999, 4) + char(1) + char(0);
    EXPECT_EQ(chartOf(oneBlock(unfilled, 96), 55, p, ChartKind::KwPeak, 3).at(1, 4), 0);
}
