// The alarm and keypad data without windows: layouts and positions of the
// digital alarm tables, pair, delay and setpoint bytes, board-memory
// addresses and time stamps of the alarm list, its file, and the keypad
// payload.

#include "setup/alarms/accesscodes.h"
#include "setup/alarms/alarmlist.h"
#include "app/didotables.h"

#include "support/testsupport.h"

using namespace tvx;
using tvx::test::bytesOf;

TEST(DidoTables, LayoutsByFirmware)
{
    using dido::Layout;
    // Each firmware value is checked against all three layout choices. The rows bracket the switch
    // points: 21 and 22 show that sending and reading start at 22 while the screen already uses A,
    // and 32 and 33 show all three moving from A to B.
    struct Case {
        double firmware;
        Layout screen, send, read;
    } cases[] = {
        {21, Layout::A, Layout::None, Layout::None}, {22, Layout::A, Layout::A, Layout::A},
        {32, Layout::A, Layout::A, Layout::A},       {33, Layout::B, Layout::B, Layout::B},
        {100, Layout::B, Layout::B, Layout::B},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.firmware);
        EXPECT_EQ(dido::screenLayout(c.firmware), c.screen);
        EXPECT_EQ(dido::sendLayout(c.firmware), c.send);
        EXPECT_EQ(dido::readLayout(c.firmware), c.read);
    }
    // Table sizes per layout, first table then second: A holds 39 and 43 entries, B holds 49 and
    // 65.
    EXPECT_EQ(dido::tableSize(Layout::A, 1), 39);
    EXPECT_EQ(dido::tableSize(Layout::A, 2), 43);
    EXPECT_EQ(dido::tableSize(Layout::B, 1), 49);
    EXPECT_EQ(dido::tableSize(Layout::B, 2), 65);
}

TEST(DidoTables, AlarmPositions)
{
    // The expected positions step evenly from alarm 1 to 8. A's first table starts at 4 in steps
    // of 3 and its second at 4 in steps of 5. B's first starts at 2 in steps of 6 and its second
    // at 2 in steps of 8.
    const int a1[] = {4, 7, 10, 13, 16, 19, 22, 25}, a2[] = {4, 9, 14, 19, 24, 29, 34, 39};
    const int b1[] = {2, 8, 14, 20, 26, 32, 38, 44}, b2[] = {2, 10, 18, 26, 34, 42, 50, 58};
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(dido::table1Pos(dido::Layout::A, n), a1[n - 1]);
        EXPECT_EQ(dido::table2Pos(dido::Layout::A, n), a2[n - 1]);
        EXPECT_EQ(dido::table1Pos(dido::Layout::B, n), b1[n - 1]);
        EXPECT_EQ(dido::table2Pos(dido::Layout::B, n), b2[n - 1]);
    }
}

TEST(DidoTables, PairsDelaysAndSetpoints)
{
    // The numbers fit high * 16 + low: 3 * 16 + 2 = 50. Likewise 255 splits to a high part of 15.
    EXPECT_EQ(dido::joinPair(2, 3), 50); // output 2, "ON and Dialout"
    EXPECT_EQ(dido::splitPair(50).low, 2);
    EXPECT_EQ(dido::splitPair(50).high, 3);
    EXPECT_EQ(dido::splitPair(255).high, 15);

    // Each row gives the typed delay, the two bytes it should split into and what joining them
    // back yields. 300 is 1 * 256 + 44, and 300.5 gives the same bytes as 300. 65535 splits to
    // 255, 255 but joins back to -1.
    struct Delay {
        double typed;
        long long high, low;
        int shown;
    } delays[] = {{300, 1, 44, 300}, {5, 0, 5, 5}, {65535, 255, 255, -1}, {300.5, 1, 44, 300}, {0, 0, 0, 0}};
    for (const Delay& d : delays) {
        SCOPED_TRACE(d.typed);
        const dido::DelayBytes b = dido::splitDelay(d.typed);
        EXPECT_EQ(b.high, d.high);
        EXPECT_EQ(b.low, d.low);
        EXPECT_EQ(dido::joinDelay(static_cast<int>(b.high), static_cast<int>(b.low)), d.shown);
    }

    // Setpoints split into low then high byte of a 16-bit two's-complement value. -10 becomes
    // 65526 = 255 * 256 + 246, and 700 = 2 * 256 + 188. -32768 has only the top bit set, giving 0
    // and 128. Joining must give the raw value back.
    struct Setpoint {
        double raw;
        long long low, high;
    } setpoints[] = {{-10, 246, 255}, {700, 188, 2}, {0, 0, 0}, {-32768, 0, 128}};
    for (const Setpoint& s : setpoints) {
        SCOPED_TRACE(s.raw);
        const dido::SetpointBytes b = dido::splitSetpoint(s.raw);
        EXPECT_EQ(b.low, s.low);
        EXPECT_EQ(b.high, s.high);
        EXPECT_EQ(dido::joinSetpoint(static_cast<int>(b.low), static_cast<int>(b.high)), s.raw);
    }
}

TEST(DidoTables, ListOrderKeepsEachTableInItsOwnRecords)
{
    // Index 0 of each input stays empty and values start at 1, so output item i comes from t1[i +
    // 1]. t1 holds 1..49 and t2 holds 101..165, so each table's values are easy to tell apart in
    // the flat list.
    QStringList t1{QString()}, t2{QString()};
    for (int i = 1; i <= 49; ++i)
        t1 << QString::number(i);
    for (int i = 1; i <= 65; ++i)
        t2 << QString::number(100 + i);
    t1[3] = "";   // empty text is stored as 0
    t1[4] = "07"; // as its number
    for (double fw : {31.0, 32.0}) {
        SCOPED_TRACE(fw);
        // Both firmware values give 114 items, 49 + 65, wherever the table boundary falls.
        const QStringList list = dido::listOrder(t1, t2, fw);
        ASSERT_EQ(list.size(), 114);
        // t1[3] and t1[4] land at list items 2 and 3, which shows both the one-place shift and
        // that texts are written as plain numbers.
        EXPECT_EQ(list[2], "0");
        EXPECT_EQ(list[3], "7");
        // Below 32 the first 82 items are the 82 records: 39 then 43 values.
        const int second = fw < 32 ? 39 : 49;
        // The first value from t2, 101, must sit directly after the last t1 value placed before
        // it.
        EXPECT_EQ(list[second], "101");
        EXPECT_EQ(list[second - 1], QString::number(second));

        // One larger than the table sizes, so they are filled from index 1 like the inputs.
        QStringList r1(50), r2(66);
        dido::fromList(list, fw, r1, r2);
        EXPECT_EQ(r1[39], "39");
        EXPECT_EQ(r2[43], "143");
        EXPECT_EQ(r2[44], fw < 32 ? "" : "144"); // not in the older records
    }
}

TEST(AlarmList, AddressesOfStatesAndStamps)
{
    // Alarm states lie in three runs. Alarms 1-8 start at 237 * 256 + 107 in steps of 6, alarms
    // 9-16 at 237 * 256 + 158 in steps of 8, and alarms 17-24 at 249 * 256 + 141 in steps of 1.
    // Stamps step by 3 across all 24, from 249 * 256 + 181.
    struct Case {
        int alarm;
        int state, stamp; // -1: none
    } cases[] = {
        {1, 237 * 256 + 107, 249 * 256 + 181}, {8, 237 * 256 + 149, -2}, {9, 237 * 256 + 158, 249 * 256 + 205},
        {16, 237 * 256 + 214, -2},            {17, 249 * 256 + 141, 249 * 256 + 229},
        {24, 249 * 256 + 148, 249 * 256 + 250}, {0, -1, -1}, {25, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.alarm);
        EXPECT_EQ(alarmlist::stateAddress(c.alarm), c.state);
        // A stamp of -2 marks a row whose stamp address is not checked.
        if (c.stamp != -2) {
            EXPECT_EQ(alarmlist::stampAddress(c.alarm), c.stamp);
        }
    }
    // boardAddress, alarmNumber and notPolled all read the same cell text. Leading blanks and a
    // decimal part are accepted, while out-of-range or unparsable text gives 0. 255 is a valid
    // address but beyond the alarm numbers, so its alarm is 0. Of these texts, only empty and "0"
    // count as not polled.
    struct Cell {
        const char* text;
        int address, alarm;
        bool notPolled;
    } cells[] = {{"", 0, 0, true},       {"0", 0, 0, true},      {"2", 2, 2, false},
                 {" 24", 24, 24, false}, {"255", 255, 0, false}, {"256", 0, 0, false},
                 {"-3", 0, 0, false},    {"99999999999", 0, 0, false},  {"2.4", 2, 2, false}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(alarmlist::boardAddress(c.text), c.address);
        EXPECT_EQ(alarmlist::alarmNumber(c.text), c.alarm);
        EXPECT_EQ(alarmlist::notPolled(c.text), c.notPolled);
    }
}

TEST(AlarmList, TimeStampTexts)
{
    // Day 0 is Sunday; hour and minute are zero-padded to two digits.
    EXPECT_EQ(alarmlist::stampText(0, 7, 5), "Sun 07:05");
    EXPECT_EQ(alarmlist::stampText(1, 8, 5), "Mon 08:05");
    EXPECT_EQ(alarmlist::stampText(4, 23, 59), "Thur 23:59");
    EXPECT_EQ(alarmlist::stampText(6, 0, 0), "Sat 00:00");
    EXPECT_EQ(alarmlist::stampText(7, 12, 30), "??? 12:30");
}

TEST(AlarmList, FileRoundTrip)
{
    // The eighth field, the acknowledgement column, is not written. The encoded bytes hold the
    // count padded with blanks, then seven CRLF-ended fields.
    alarmlist::Row row{"1", "Boiler", "Board A", "2", "1", "ALARM", "Sun 07:05", "U"};
    QByteArray bytes;
    ASSERT_TRUE(alarmlist::encode(2, {row}, bytes));
    EXPECT_EQ(bytes, QByteArray(" 2 \r\n1\r\nBoiler\r\nBoard A\r\n2\r\n1\r\nALARM\r\nSun 07:05\r\n"));
    alarmlist::ReadResult r = alarmlist::decode(bytes);
    EXPECT_EQ(r.almrows, 2);
    ASSERT_EQ(r.rows.size(), 1u);
    EXPECT_EQ(r.rows[0][2], "Board A");
    EXPECT_EQ(r.rows[0][5], "????");
    EXPECT_EQ(r.rows[0][6], "????");
    EXPECT_FALSE(r.error);

    // Windows-1252 text and bare line feeds read back.
    row[1] = QString::fromUtf8("Kühlraum, \"Süd\"");
    ASSERT_TRUE(alarmlist::encode(2, {row}, bytes));
    // 0xFC is the single Windows-1252 byte for ü, so the text was not written as UTF-8.
    EXPECT_TRUE(bytes.contains('\xFC'));
    EXPECT_EQ(alarmlist::decode(bytes).rows[0][1], row[1]);
    // Lines ended by a bare line feed decode to the same fields.
    EXPECT_EQ(alarmlist::decode(" 2\n1\nA\nB\n3\n4\nOK\n????\n").rows[0][4], "4");

    row[1] = "two\nlines";
    // A cell holding a line break cannot be encoded, since each field takes exactly one line.
    EXPECT_FALSE(alarmlist::encode(2, {row}, bytes));
    EXPECT_TRUE(alarmlist::decode("").empty);
    EXPECT_EQ(alarmlist::decode(" 0 \r\n").almrows, 0);
    // A count of 3 followed by a row that stops after two fields sets error.
    EXPECT_TRUE(alarmlist::decode(" 3 \r\n1\r\nA\r\n").error);
}

TEST(Keypad, PayloadCases)
{
    // Both lists leave index 0 unused; records holds three fields per record from index 1.
    QStringList times(25), records(154);
    times[1] = "1";
    times[2] = "2";
    times[3] = "3";
    times[22] = "17";
    times[23] = "59";
    times[24] = "59";
    records[1] = "9999";
    records[2] = "1";
    // Field 1 of record 23, written with a leading zero. Field 2 of record 50 lands on the last
    // payload byte.
    records[3 * 22 + 1] = "0123";
    records[3 * 49 + 2] = "255";
    const auto p = keypad::payload(times, records);
    ASSERT_TRUE(p);
    // 16 leading bytes plus 50 records of 3 bytes each: 16 + 150 = 166.
    ASSERT_EQ(p->size(), 166);
    EXPECT_EQ(p->left(2), bytesOf({14, 139}));
    EXPECT_EQ(p->mid(14, 2), bytesOf({253, 31}));
    // Record 1's 9999 is stored high byte first, as 39 * 256 + 15, followed by its second field,
    // 1. Record k starts at 16 + 3 * (k - 1), so record 23 starts at 82.
    EXPECT_EQ(p->mid(16, 3), bytesOf({39, 15, 1}));
    EXPECT_EQ(p->mid(16 + 66, 3), bytesOf({0, 123, 0}));
    EXPECT_EQ(static_cast<std::uint8_t>(p->at(165)), 255);

    // Each frame is a one-byte number, 2 or 3, followed by half of the payload. Bytes 0-82 go in
    // frame 1 and bytes 83-165 in frame 2, giving 1 + 83 = 84 bytes each.
    const QByteArray f1 = keypad::frameData(*p, 1), f2 = keypad::frameData(*p, 2);
    EXPECT_EQ(f1.size(), 84);
    EXPECT_EQ(f2.size(), 84);
    EXPECT_EQ(f1.left(3), bytesOf({2, 14, 139}));
    EXPECT_EQ(f1.right(1), p->mid(82, 1)); // record 23's code high byte closes frame 1
    // Frame 2 picks up at byte 83, which is record 23's code low byte, 123.
    EXPECT_EQ(f2.left(3), bytesOf({3, 123, 0}));

    // Each case sets one time or record cell to a value that valid rejects; payload must then give
    // no value.
    struct Bad {
        bool time;
        int index;
        const char* text;
    } bad[] = {{true, 1, "18"}, {true, 2, "-1"}, {true, 3, "60"}, {false, 1, "10000"}, {false, 2, "256"},
               {false, 2, "255.5"}, {false, 4, "-1"}};
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.text);
        // Fresh copies per case, so every case breaks just the one cell.
        QStringList t = times, r = records;
        (b.time ? t : r)[b.index] = b.text;
        EXPECT_FALSE(keypad::valid(t, r));
        EXPECT_FALSE(keypad::payload(t, r));
    }
}
