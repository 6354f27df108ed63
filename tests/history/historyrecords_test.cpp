// The history set-up record, block store, record decoders, file sections and
// statements, without a window.
#include "history/blockstore.h"
#include "history/csvsections.h"
#include "history/decoders.h"
#include "history/histsetup.h"
#include "history/recordlines.h"
#include "history/retrievalplan.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

using namespace tvx::history;

namespace {

// D, T of a time stamp.
QByteArray stamp(int month, int day, int quarter)
{
    // Packs a two-byte time stamp: the first byte holds the month in its high nibble and the day's
    // upper four bits in its low nibble, and the second byte holds the day's low bit in bit 7 and
    // the quarter of the day below it. For example, stamp(3, 11, 53) gives 0x30|5 = 0x35, then
    // 0x80|53 = 0xB5, which is the pair decomp reads back as month 3, day 11, 13:15.
    QByteArray b;
    b += char((month << 4) | (day >> 1));
    b += char(((day & 1) << 7) | quarter);
    return b;
}

// Least significant byte first, so 0x01020304 becomes the bytes 04 03 02 01.
QByteArray long4(quint32 v)
{
    QByteArray b;
    for (int i = 0; i < 4; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// Masking to 16 bits first turns a negative value into its two's complement, low byte first: -125
// becomes 0xFF83, which is the bytes 83 FF.
QByteArray word(int v)
{
    v &= 0xFFFF;
    return QByteArray() + char(v & 0xFF) + char(v >> 8);
}

// Blocks of `dataBytes` each (the last one zero-filled) and the end marker,
// as a board sends them, taken into a store.
BlockStore storeOf(const QByteArray& records, int dataBytes)
{
    // Each block is a four-byte head, a block number, `dataBytes` of records and a two-byte tail,
    // so a block is dataBytes + 7 long (97 for 90). With no records the loop never runs and the
    // store holds only the end marker.
    BlockStore st;
    int number = 0;
    for (int i = 0; i < records.size(); i += dataBytes) {
        // Numbers run 1..255 and then wrap to 0 rather than stopping, which is the wrap the
        // 300-block test counts through.
        number = (number + 1) & 0xFF;
        QByteArray blk("\x05\x01\x35\x00", 4);
        blk += char(number);
        // leftJustified zero-fills a short final slice so that every block carries exactly
        // `dataBytes`.
        blk += records.mid(i, dataBytes).leftJustified(dataBytes, '\0');
        blk += "\x00\x03";
        EXPECT_TRUE(st.add(blk, dataBytes));
    }
    // The end marker carries block number 0 and data bytes of zeros only.
    QByteArray end("\x05\x01\x35\x00\x00", 5);
    end += QByteArray(dataBytes, '\0');
    end += "\x00\x03";
    EXPECT_TRUE(st.add(end, dataBytes));
    EXPECT_TRUE(st.ended());
    return st;
}

// Collects everything the decoder reports through its hooks, along with its result.
struct Out {
    std::string text;
    QStringList status;
    DecodeResult r;
};

Out run(const BlockStore& st, const DecodeInput& in)
{
    Out o;
    DecodeHooks h;
    // Lines are joined with no separator, so the expected texts carry each line's own "\r\n".
    h.line = [&](const QString& l) { o.text += l.toStdString(); };
    h.status = [&](const QString& s) { o.status << s; };
    o.r = decode(st, in, h);
    return o;
}

// Fixes system, board file, year and point name so that expected lines can be written out
// literally. `cmd` picks the decoder the tests use: 53 kWh, 54 kW, 55 kW peak, 56 inputs, 96 run
// times.
DecodeInput input(int cmd, int firmware, int month, int startDay, int endDay)
{
    DecodeInput in;
    in.cmd = cmd;
    in.firmware = firmware;
    in.month = month;
    in.startDay = startDay;
    in.endDay = endDay;
    in.system = QStringLiteral("Plant");
    in.boardFile = QStringLiteral("board1.KVL");
    in.year = QStringLiteral("24");
    in.pointName = QStringLiteral("Main");
    return in;
}

} // namespace

TEST(HistSetup, SizingMemoryCheckAndDays)
{
    HistSetup s;
    for (int i = 0; i < 4; ++i)
        s.setChannel(i, true);
    s.setByte(3, 15);
    // One day count per group. With the later groups having no ticks and no interval, the same
    // end, 30824, is written into each group's pointer word below.
    const long end = size(s, {30, 5, 5, 5, 5});
    EXPECT_EQ((std::vector<int>{s.byte(4), s.byte(5), s.byte(6), s.byte(7), s.byte(8)}),
              (std::vector<int>{112, 128, 120, 104, 10}));
    EXPECT_EQ(end, 30824); // the other groups are empty (no ticks, no interval)
    for (int k : {13, 20, 27, 35})
        EXPECT_EQ(s.word16(k), 30824) << k;
    EXPECT_EQ(memcheck(end, false).label, "30824");
    EXPECT_EQ(daysOf(s)[0], 30);

    // Limits with and without "Global Enable".
    EXPECT_TRUE(memcheck(59999, false).inRange);
    EXPECT_EQ(memcheck(60000, false).label, "out of range");
    EXPECT_EQ(memcheck(60000, false).value, 59999);
    // With "Global Enable" the limit falls by 1200: 58799 fits and 58800 does not.
    EXPECT_TRUE(memcheck(58799, true).inRange);
    EXPECT_FALSE(memcheck(58800, true).inRange);

    // Every group's record size and a daily group.
    HistSetup all;
    for (int i = 0; i < 32; ++i)
        all.setChannel(i, true);
    all.setByte(3, 60);
    all.setByte(10, 30);
    all.setByte(32, 15);
    size(all, {1, 1, 2, 3, 1});
    EXPECT_EQ(all.byte(8), 18);
    EXPECT_EQ(all.byte(15), 18);
    EXPECT_EQ(all.byte(22), 18);
    EXPECT_EQ(all.byte(29), 26);
    EXPECT_EQ(all.byte(37), 38);
    // One kWh group of 2 days with 18-byte records takes 2 × 18 = 36 bytes.
    EXPECT_EQ(all.word16(18), 36);        // kWh: days x R
    // A 15-minute interval makes 24 × 60 / 15 = 96 records a day, each 38 bytes, for 1 day.
    EXPECT_EQ(all.word16(33), 96 * 38);   // DI/DO: 15 minutes
    EXPECT_EQ(all.byte(30), 255);
    EXPECT_EQ(all.byte(31), 15);
    EXPECT_EQ(daysOf(all), (std::array<int, 5>{1, 1, 2, 3, 1}));

    // A size that is no whole number of days; an interval that is no step.
    HistSetup odd;
    // Group one has 1000 bytes, 10-byte records and 15 minutes: 960 bytes a day, so it rounds down
    // to 1 day.
    odd.setWord16(4, 1000);
    odd.setByte(8, 10);
    odd.setByte(3, 15);
    // Group two's interval of 20 is no accepted step, so it gets 0 days whatever its size.
    odd.setWord16(11, 500);
    odd.setByte(15, 6);
    odd.setByte(10, 20);
    EXPECT_EQ(daysOf(odd)[0], 1);
    EXPECT_EQ(daysOf(odd)[1], 0);
}

TEST(HistSetup, HiddenListAndPointers)
{
    HistSetup s;
    s.setByte(1, 1);
    s.setByte(50, 200);
    // The list is the mode followed by the record's 50 bytes, so it has 51 entries.
    const QStringList l = toList(QStringLiteral("2"), s);
    ASSERT_EQ(l.size(), 51);
    QString mode;
    HistSetup back;
    fromList(l, mode, back);
    EXPECT_EQ(mode, "2");
    EXPECT_EQ(back.bytes, s.bytes);
    // An empty board file: mode "0" and a record of zeros.
    fromList({}, mode, back);
    EXPECT_EQ(mode, "0");
    EXPECT_EQ(back.bytes, HistSetup().bytes);
    // The address goes high byte first: 0xF9 × 256 + 0x7D = 63869.
    EXPECT_EQ(pointerClearData(63869), (std::array<int, 5>{5, 0xF9, 0x7D, 0, 0}));
}

TEST(HistoryBlocks, ShapesAndCounting)
{
    struct Case { bool fresh; int cmd; int p; int len; int data; };
    // Each reply length is dataBytes + 7, which matches the block form that storeOf builds.
    for (const Case c : {Case{true, 54, 95, 97, 90}, Case{true, 53, 101, 103, 96}, Case{false, 56, 1, 97, 90},
                         Case{false, 53, 2, 103, 96}, Case{false, 55, 1, 103, 96}}) {
        EXPECT_EQ(blockShape(c.fresh, c.cmd, c.p).replyLength, c.len) << c.cmd;
        EXPECT_EQ(blockShape(c.fresh, c.cmd, c.p).dataBytes, c.data) << c.cmd;
    }
    EXPECT_EQ(requestParameter(10), 95);
    EXPECT_EQ(requestParameter(14), 89);
    EXPECT_EQ(requestParameter(6), 101);
    EXPECT_EQ(requestParameter(18), 95);
    EXPECT_EQ(requestParameter(0), 0);

    // 300 blocks: numbers 1-255, 0, 1-44; the count runs on to 300 and the
    // store grows past any fixed size.
    const BlockStore st = storeOf(QByteArray(300 * 90, '\x11'), 90);
    // blockstat keeps counting past the 8-bit wrap, reaching 300 where the block number itself
    // ends at 44.
    EXPECT_EQ(st.blockstat(), 300);
    // The size also counts the end marker's zero data, so it is 301 × 90 rather than 300 × 90.
    EXPECT_EQ(st.size(), 301 * 90);
    // The last number is the end marker's 0.
    EXPECT_EQ(st.lastNumber(), 0);

    // A first reply that is already the end marker; a short block.
    const BlockStore none = storeOf(QByteArray(), 90);
    EXPECT_EQ(none.blockstat(), 0);
    BlockStore bad;
    // A five-byte reply is shorter than the 90 data bytes it is meant to carry, so it is refused
    // and nothing is kept.
    EXPECT_FALSE(bad.add(QByteArray("\x05\x01\x35\x00\x01", 5), 90));
    EXPECT_EQ(bad.size(), 0);
}

TEST(HistoryLines, StampsTimesAndPrintForm)
{
    // Quarter 53 is 53 × 15 = 795 minutes, which is 13:15.
    const Stamp s = decomp(0x35, 0xB5, 0);
    EXPECT_EQ(s.month, 3);
    EXPECT_EQ(s.day, 11);
    EXPECT_EQ(s.quarter, 53);
    EXPECT_EQ(timeText(s.hour(), s.minute()), "13:15");
    // A high nibble of 15 is no month, so the month given as the third argument is kept.
    EXPECT_EQ(decomp(0xF5, 0x00, 7).month, 7); // high nibble 15 keeps the month
    // Hours and minutes are not zero-padded.
    EXPECT_EQ(timeText(9, 0), "9:0");

    struct RunTime { int m, s; const char* text; };
    // Minutes are split into hours: 65535 minutes is 1092 h 15 min, and the seconds are kept as
    // given.
    for (const RunTime c : {RunTime{45, 30, "00:45:30"}, RunTime{60, 0, "01:00:00"}, RunTime{75, 0, "01:15:00"},
                            RunTime{0, 0, "00:00:00"}, RunTime{65535, 59, "1092:15:59"}})
        EXPECT_EQ(runTimeText(c.m, c.s), c.text);

    // A non-negative number is padded with a space on each side, while a minus sign takes the
    // place of the leading space.
    EXPECT_EQ(numberItem(5), " 5 ");
    EXPECT_EQ(numberItem(-3.5), "-3.5 ");
    EXPECT_EQ(LineWriter().text(u"0123456789abcd").zone().line().size(), 28);
}

TEST(HistoryDecoders, KwhLinesOrderTotalsAndSkips)
{
    HistSetup h;
    // Bits 0 and 1 select meters 1 and 2, and the 10-byte record is a stamp plus two four-byte
    // counts.
    h.setByte(16, 0b0011);
    h.setByte(22, 10);
    QByteArray recs;
    recs += stamp(3, 4, 0) + long4(20) + long4(1);
    recs += stamp(3, 3, 0) + long4(10) + long4(2);
    // The first record for a day wins, so the 999 pair never reaches a line.
    recs += stamp(3, 3, 0) + long4(999) + long4(999); // same day again: never written
    recs += stamp(3, 5, 0) + long4(1234) + long4(567);
    recs += stamp(3, 6, 0) + long4(0xFFFFFFFF) + long4(3); // never filled: skipped
    recs += stamp(4, 5, 0) + long4(77) + long4(77);         // outside the month
    DecodeInput in = input(53, 20, 3, 1, 10);
    in.setup = h;
    const Out o = run(storeOf(recs, 90), in);
    // Lines come out in day order even though day 4 arrives first. The totals add only the written
    // lines: 10 + 20 + 1234 = 1264 and 2 + 1 + 567 = 570.
    EXPECT_EQ(o.text, "Plant,board1.KVL,3/ 3 /24,   10 , 2 ,\r\n"
                      "Plant,board1.KVL,3/ 4 /24,   20 , 1 ,\r\n"
                      "Plant,board1.KVL,3/ 5 /24,   1234 , 567 ,\r\n");
    EXPECT_EQ(o.r.lines, 3);
    EXPECT_EQ(o.r.kwh[0], 1264);
    EXPECT_EQ(o.r.kwh[1], 570);
    EXPECT_EQ(o.status.first(), "Saving To File....Month 3 Day  3");

    // End day before start day (a December-January span in one request).
    in.startDay = 20;
    // An end day before the start day writes nothing.
    in.endDay = 3;
    EXPECT_TRUE(run(storeOf(recs, 90), in).text.empty());
}

TEST(HistoryDecoders, MeterTimesAndPeaksByLayout)
{
    // kW, 30 minutes, days 6-10: a record at 6:30.
    HistSetup h;
    // Meter 1 at 30 minutes; the 6-byte record is a stamp plus one four-byte value.
    h.setByte(9, 0b0001);
    h.setByte(10, 30);
    h.setByte(15, 6);
    DecodeInput in = input(54, 20, 3, 6, 10);
    in.setup = h;
    // Quarter 26 is 6:30 and is written. Quarter 1 (0:15) is not on the 30-minute step and is
    // skipped.
    const Out kw = run(storeOf(stamp(3, 6, 26) + long4(42) + stamp(3, 7, 1) + long4(9), 96), in);
    EXPECT_EQ(kw.text, "Plant,board1.KVL,3/ 6 /24   6:30,          42 ,\r\n"); // 6:15 is no half hour
    EXPECT_EQ(kw.status.first(), "Saving To File....Month  3 Day  6");

    // kW peak, new layout, meters 1 and 2.
    HistSetup p;
    // Meters 1 and 2 each carry a four-byte peak followed by an hour byte and a minute byte: 2 + 2
    // × 6 = 14 bytes.
    p.setByte(23, 0b0011);
    p.setByte(29, 14);
    DecodeInput pk = input(55, 21, 3, 1, 31);
    pk.setup = p;
    QByteArray rec = stamp(3, 2, 0) + long4(50) + char(7) + char(5) + long4(60) + char(13) + char(45);
    EXPECT_EQ(run(storeOf(rec, 84), pk).text, "Plant,board1.KVL,3/ 2 /24   7:5, 50 ,13:45, 60 ,\r\n");

    // Old layouts: the point title, one meter, fixed 15 minutes for kW.
    const Out oldKwh = run(storeOf(stamp(3, 2, 0) + long4(8), 96), input(53, 19, 3, 1, 31));
    EXPECT_EQ(oldKwh.text, "Plant,board1.KVL,Main,3/ 2 /24,            8 \r\n");
    EXPECT_EQ(oldKwh.r.kwh[0], 8);
    EXPECT_EQ(run(storeOf(stamp(3, 2, 1) + long4(8), 96), input(54, 19, 3, 2, 2)).text,
              "Plant,board1.KVL,Main,3/ 2 /24            0:15,          8 \r\n");
    EXPECT_EQ(run(storeOf(stamp(3, 2, 0) + long4(8) + char(1) + char(2), 96), input(55, 17, 3, 1, 31)).text,
              "Plant,board1.KVL,Main,3/ 2 /24            1:2,           8 \r\n");
}

TEST(HistoryDecoders, InputsAndRunTimes)
{
    // New layout, inputs 2 and 5, 15 minutes.
    HistSetup h;
    // Bits 1 and 4 select inputs 2 and 5; the record is a stamp plus two words, 6 bytes.
    h.setByte(2, 0b10010);
    h.setByte(3, 15);
    h.setByte(8, 6);
    DecodeInput in = input(56, 20, 3, 5, 5);
    in.setup = h;
    const QByteArray ai = stamp(3, 5, 53) + word(722) + word(-125);
    const Out o = run(storeOf(ai, 96), in);
    // Words are tenths: 722 becomes 72.2 and -125 becomes -12.5. Input lines show the date without
    // the padded day.
    EXPECT_EQ(o.text, "Plant,board1.KVL,3/5/24 13:15,             72.2 ,-12.5 ,\r\n");
    EXPECT_EQ(o.status.first(), "Saving To File Please Wait...Month 3 Day  5");

    // Old layout, firmware 18: eight two-byte inputs; mode 2 looks at :00 and :30 only.
    QByteArray rec18 = stamp(3, 5, 40);
    for (int i = 1; i <= 8; ++i)
        rec18 += word(i * 10);
    // Quarter 40 is 10:00, and the words 10 through 80 are shown as 1 through 8.
    EXPECT_EQ(run(storeOf(rec18, 90), input(56, 18, 3, 5, 5)).text,
              "Plant,board1.KVL,Main,3/5/24 10:0,         1 , 2 , 3 , 4 , 5 , 6 , 7 , 8 \r\n");
    DecodeInput mode2 = input(56, 18, 3, 5, 5);
    mode2.mode = 2;
    QByteArray rec1015 = rec18;
    rec1015[1] = char(41); // 10:15
    EXPECT_TRUE(run(storeOf(rec1015, 90), mode2).text.empty());

    // Firmware 17: one-byte counts through the scaling service.
    DecodeInput in17 = input(56, 17, 3, 5, 5);
    in17.scale = [](int input, int count) { return input == 1 ? count * 0.5 : count; };
    QByteArray rec17 = stamp(3, 5, 0) + QByteArray("\x14\x01\x02\x03\x04\x05\x06\x07", 8);
    EXPECT_EQ(run(storeOf(rec17, 90), in17).text, "Plant,board1.KVL,Main,3/5/24 0:0,          10 , 1 , 2 , 3 , 4 , 5 , 6 , 7 \r\n");

    // Run times: digital input 1 and output 2.
    HistSetup io;
    // With an 8-byte record: a stamp, then three bytes for each of the two selected run times.
    io.setByte(30, 0b100001);
    io.setByte(32, 15);
    io.setByte(37, 8);
    DecodeInput rt = input(96, 20, 3, 5, 5);
    rt.setup = io;
    // Each run time is a seconds byte followed by two bytes of minutes, high byte first: 05 00 0C
    // is 12 minutes 5 seconds, and 00 00 3C is 60 minutes, shown as 01:00:00.
    const QByteArray r = stamp(3, 5, 53) + QByteArray("\x05\x00\x0C", 3) + QByteArray("\x00\x00\x3C", 3);
    EXPECT_EQ(run(storeOf(r, 88), rt).text, "Plant,board1.KVL,3/5/24 13:15,00:12:05,01:00:00,\r\n");
    // Firmware 19 has no run-time layout, so nothing is written.
    EXPECT_TRUE(run(storeOf(r, 88), input(96, 19, 3, 5, 5)).text.empty()); // no old layout
}

TEST(HistoryFile, HeadsTotalsAndStatements)
{
    Titles t;
    t.dilog = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
    for (int i = 0; i < 8; ++i) {
        t.alog[static_cast<size_t>(i)] = QStringLiteral("T%1").arg(i + 1);
        t.digiout[static_cast<size_t>(i)] = QStringLiteral("O%1").arg(i + 1);
    }
    HistSetup s;
    s.setByte(16, 0b0011);
    s.setByte(9, 0b0011);
    s.setByte(23, 0b1001);
    s.setByte(2, 0b0101);
    s.setByte(30, 0b00010001);
    s.setByte(31, 0b1000);
    struct Head { int item; bool fresh; const char* line; };
    // The heads follow the set-up bits and titles, and in the last two cases no head is made at
    // all.
    for (const Head h : {
             Head{KwhMeter1, true, "System Name,Board Name,Date,kwh_A,B,\r\n"},
             Head{KwMeter, true, "System Name,Board Name,Date & Time,kw_A,kw_B,kw_\r\n"},
             Head{KwPeak1, true, "System Name,Board Name,Date & Time,kwpeak_A,kwpeak_D, \r\n"},
             Head{Inputs, true, "System Name,Board Name,Date & Time,T1,T3,\r\n"},
             Head{Runtimes, true, "System Name,Board Name,Date & Time,A,O1,O8,\r\n"},
             Head{KwhMeter1, false, "System Name,Board Name,Point Name,Date,kwh,Meter: 1\r\n"},
             Head{KwhMeter3, false, "System Name,Board Name,Point Name,Date,kwh,Meter: 3\r\n"},
             Head{KwPeak2, false, "System Name,Board Name,Point Name,Date & Time,kwpeak & Time, Meter: 2\r\n"},
             Head{KwMeter, false, "System Name,Board Name,Point Name,Date & Time,kw\r\n"},
             Head{Inputs, false, "System Name,Board Name,Point Name,Date & Time,T1,T2,T3,T4,T5,T6,T7,T8,\r\n"},
             Head{KwhMeter2, true, ""},
             Head{Runtimes, false, ""}})
        EXPECT_EQ(headLine(h.item, h.fresh, s, t), h.line) << h.item << h.fresh;

    // The fresh form totals all four meters, while the old form shows meter 1 only.
    EXPECT_EQ(totalsLine(true, {60, 0, 0, 0}), ",,Total KwH Usage:,60,0,0,0\r\n");
    EXPECT_EQ(totalsLine(false, {60, 5, 0, 0}), ",,,,,Total KwH Usage,60\r\n");
    // A zero count with an empty price bills $0.00.
    EXPECT_EQ(amountLine(amountText(0, QString())), ",,,,,Amount Due: ,$0.00\r\n");
    EXPECT_EQ(closingLines(), " \r\n \r\n");

    BillingFields b{QStringLiteral("Shop 4"), QStringLiteral("1 Main St"), QStringLiteral("Town"), QStringLiteral("ST"),
                    QStringLiteral("12345"), QStringLiteral("5/1/24"), QStringLiteral("6/1/24"), QStringLiteral("0.12"),
                    QStringLiteral("Thanks")};
    // 1500 pulses × 0.12 = 180.00.
    const QString amount = amountText(1500, b.price);
    EXPECT_EQ(amount, "$180.00");
    const QStringList lines = statement(b, 1500, amount).split(QStringLiteral("\r\n"));
    // Every line ends with "\r\n", so the split also leaves an empty 24th item.
    ASSERT_EQ(lines.size(), 24); // 23 lines, each ended
    EXPECT_EQ(lines[5], "Billing Address:");
    EXPECT_EQ(lines[9], "Town  ST  12345");
    EXPECT_EQ(lines[11], "Due Date: 6/1/24");
    EXPECT_EQ(lines[15], QString(38, u' ') + "Total Pulses   :  1500");
    EXPECT_EQ(lines[17], QString(63, u'_'));
    EXPECT_EQ(lines[19], QString(38, u' ') + "Amount Due:  $180.00");
    EXPECT_EQ(lines[22], "Thanks");
    EXPECT_EQ(billingBlock(b), "Shop 4\r\n1 Main St\r\nTown  ST  12345\r\n  \r\nBilling Date:  5/1/24,,Due Date:  6/1/24\r\n  \r\n");

    // File names: only the file's own extension changes; tenants become safe names.
    EXPECT_EQ(chosenFile(QStringLiteral("/h/v1.2/report.txt")).csvPath, "/h/v1.2/report.csv");
    EXPECT_EQ(chosenFile(QStringLiteral("/h/v1.2/report")).csvPath, "/h/v1.2/report.csv");
    EXPECT_EQ(chosenFile(QStringLiteral("/h/data#1.txt")).csvPath, "/h/data#1.txt");
    // The characters "/" and ":" in a tenant name become underscores; an empty tenant still leaves
    // the underscore.
    EXPECT_EQ(statementPath(QStringLiteral("/h/May"), 1, QStringLiteral("A/B:C")), "/h/MayMeter1_A_B_C.txt");
    EXPECT_EQ(statementPath(QStringLiteral("/h/May"), 2, QString()), "/h/MayMeter2_.txt");
}

TEST(HistoryPlan, DatesRequestsAndYears)
{
    // One month, days 8-23: kW in four chunks, kWh in one request.
    const DateRange r{3, 8, 3, 23};
    // kW chunks end on day 10, 15, 20 and then the last day, so each covers at most five days,
    // while kWh takes the whole month in one request.
    EXPECT_EQ(requestsFor(false, 95, r),
              (std::vector<Request>{{95, 3, 8, 3, 10}, {95, 3, 11, 3, 15}, {95, 3, 16, 3, 20}, {95, 3, 21, 3, 23}}));
    EXPECT_EQ(requestsFor(true, 95, r), (std::vector<Request>{{95, 3, 8, 3, 23}}));
    // Two months.
    const DateRange two{3, 20, 4, 3};
    // A two-month range is split at the month's end, and the chunks restart from day 1 of the next
    // month.
    EXPECT_EQ(requestsFor(false, 1, two),
              (std::vector<Request>{{1, 3, 20, 3, 20}, {1, 3, 21, 3, 25}, {1, 3, 26, 3, 31}, {1, 4, 1, 4, 3}}));
    EXPECT_EQ(requestsFor(true, 1, two), (std::vector<Request>{{1, 3, 20, 3, 31}, {1, 4, 1, 4, 3}}));
    // December to January runs in two passes too.
    EXPECT_EQ(requestsFor(true, 1, DateRange{12, 20, 1, 3}),
              (std::vector<Request>{{1, 12, 20, 12, 31}, {1, 1, 1, 1, 3}}));
    // A December start with a January end reads December in the year before, and year 0 wraps to
    // 99; the year is always two digits.
    EXPECT_EQ(yearText(12, 1, 24), "23");
    EXPECT_EQ(yearText(12, 1, 0), "99");
    EXPECT_EQ(yearText(1, 1, 24), "24");
    EXPECT_EQ(yearText(12, 12, 5), "05");

    struct Check { DateRange in; bool valid; const char* message; int endDay; };
    for (const Check c : {Check{{3, 1, 5, 1}, false, "End Month Invalid (Two Month Span Maxium)", 1},
                          Check{{0, 1, 3, 1}, false, "Invalid Input", 1},
                          Check{{3, 1, 3, 32}, false, "Invalid Input", 32},
                          Check{{6, 1, 6, 30}, true, "", 15}, // end moved to today (June 15)
                          Check{{12, 20, 1, 3}, true, "", 3}}) {
        // Today is June 15 here: a span over two months, month 0 and day 32 are refused, an end
        // past today in the current month is moved to 15, and a December-January span passes.
        const DateCheck d = checkDates(c.in, 6, 15);
        EXPECT_EQ(d.valid, c.valid);
        EXPECT_EQ(d.message.toStdString(), c.message);
        EXPECT_EQ(d.range.endDay, c.endDay);
    }
}

// Damaged inputs: truncated, random and mutated stores and set-up records
// decode without a crash or a hang.
TEST(HistoryRobustness, DamagedStoresDecodeSafely)
{
    // A fixed seed makes every damaged case repeat the same way on each run.
    QRandomGenerator rng(22);
    HistSetup h;
    QByteArray valid;
    for (int d = 1; d <= 20; ++d)
        valid += stamp(3, d, d) + long4(d) + long4(d * 2);
    for (int i = 0; i < 3000; ++i) {
        for (int k = 1; k <= 50; ++k)
            h.setByte(k, rng.bounded(256));
        QByteArray recs = valid;
        // The three kinds of damage are: a cut of the valid records, random bytes, and five bytes
        // changed in place.
        switch (i % 3) {
        case 0: recs.truncate(rng.bounded(valid.size())); break;
        case 1:
            recs = QByteArray(rng.bounded(400), '\0');
            for (auto& c : recs)
                c = char(rng.bounded(256));
            break;
        default:
            for (int m = 0; m < 5; ++m)
                recs[rng.bounded(recs.size())] = char(rng.bounded(256));
        }
        const int cmd = QList<int>{53, 54, 55, 56, 96}[i % 5];
        DecodeInput in = input(cmd, 15 + rng.bounded(10), 1 + rng.bounded(15), rng.bounded(33), rng.bounded(33));
        in.setup = h;
        in.mode = rng.bounded(4);
        // Block data sizes come from requestParameter minus the five head bytes and may be zero,
        // so the loop steps at least one byte each time.
        const int dataBytes = std::max(0, requestParameter(std::max(1, rng.bounded(40))) - 5);
        BlockStore st;
        for (int pos = 0; pos < recs.size(); pos += std::max(1, dataBytes)) {
            QByteArray blk = QByteArray("\x05\x01\x35\x00", 4) + char(rng.bounded(256)) + recs.mid(pos, dataBytes);
            // One block in three is added with a data size one larger than it holds, so refused
            // blocks mix with kept ones.
            st.add(blk, rng.bounded(3) == 0 ? dataBytes + 1 : static_cast<int>(blk.size()) - 5);
        }
        const Out o = run(st, in);
        // The bound is 31 days of 96 quarter-hour lines, however the set-up bytes are scrambled.
        EXPECT_LE(o.r.lines, 31 * 96);
    }
}
