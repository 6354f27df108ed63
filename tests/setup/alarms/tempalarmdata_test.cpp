// The temperature-alarm data set without a window: layout by firmware,
// board-file items, setpoints and the dial-out bytes, from tables of cases.

#include "setup/alarms/alarmdata.h"

#include <gtest/gtest.h>

using namespace tvx;

namespace {
// Each of the n entries is the text "0", not an empty text.
QStringList blank(int n)
{
    return QStringList(n, QStringLiteral("0"));
}
} // namespace

TEST(AlarmTable, LayoutByFirmware)
{
    struct Case {
        double fw;
        int values, send, dialOut, alarm8;
    };
    // Firmware below 17 has no dial-out bytes. From 18 on, the table grows to 34 values and alarm
    // 8 starts at 31.
    const Case cases[] = {{16, 26, 32, 0, 24}, {17, 26, 32, 28, 24}, {18, 34, 40, 56, 31}, {24, 34, 40, 56, 31}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fw);
        EXPECT_EQ(alarmdata::tableValues(c.fw), c.values);
        EXPECT_EQ(alarmdata::tableSendCount(c.fw), c.send);
        EXPECT_EQ(alarmdata::dialOutCount(c.fw), c.dialOut);
        EXPECT_EQ(alarmdata::alarmStart(8, c.fw), c.alarm8);
        EXPECT_EQ(alarmdata::alarmStart(1, c.fw), 3);
    }
}

TEST(AlarmTable, SetpointsAndBoardFileItems)
{
    // Firmware 18: signed, low byte first; one unsigned item per setpoint.
    QStringList t = blank(35);
    struct Case {
        double raw;
        bool fits;
        int lo, hi;
        double back;
    };
    // Firmware 18 stores the setpoint as a signed 16-bit pair. -100 is held as 65436 = 156 + 255 *
    // 256. Values from 32768 to 65535 are refused, because they would read back as negative
    // numbers. Refused values leave both bytes at 0, and 2.5 is stored as 2.
    const Case cases[] = {{-100, true, 156, 255, -100},  {300, true, 44, 1, 300},   {-32768, true, 0, 128, -32768},
                          {32767, true, 255, 127, 32767}, {65536, false, 0, 0, 0},  {-32769, false, 0, 0, 0},
                          // Held as negative ones by the signed pair.
                          {32768, false, 0, 0, 0},        {65535, false, 0, 0, 0},
                          {2.5, true, 2, 0, 2}};
    // Setpoint 7's low and high bytes sit at 29 and 30, 4 entries on from setpoint 1's pair at 5
    // and 6.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raw);
        t = blank(35);
        EXPECT_EQ(alarmdata::storeSetpoint(t, 7, c.raw, 18), c.fits);
        EXPECT_EQ(t[29], QString::number(c.lo));
        EXPECT_EQ(t[30], QString::number(c.hi));
        EXPECT_EQ(alarmdata::rawSetpoint(t, 7, 18), c.back);
    }
    t = blank(35);
    alarmdata::storeSetpoint(t, 1, -100, 18);
    t[3] = "4";
    t[4] = "2";
    // The 35 entries pack into 26 items, with setpoint 1's byte pair joined into the one unsigned
    // item "65436". Unpacking the items rebuilds the same entries.
    const QStringList items = alarmdata::packTable(t, 18);
    ASSERT_EQ(items.size(), 26);
    EXPECT_EQ(items.mid(2, 3), (QStringList{"4", "2", "65436"}));
    QStringList back = blank(35);
    alarmdata::unpackTable(items, 18, back);
    EXPECT_EQ(back, t);
    // An item too big for two bytes keeps its high part, for the check.
    QStringList big = items;
    big[4] = "70000";
    // 70000 = 112 + 273 * 256, so the high entry holds 273, which does not fit a byte.
    alarmdata::unpackTable(big, 18, back);
    EXPECT_EQ(back[5], "112");
    EXPECT_EQ(back[6], "273");

    // Below 18: one byte, items as they stand.
    t = blank(35);
    // Below firmware 18 a setpoint is one byte, from 0 to 255. A refused value leaves the old
    // entry in place.
    EXPECT_TRUE(alarmdata::storeSetpoint(t, 2, 200, 17));
    EXPECT_EQ(t[8], "200");
    EXPECT_FALSE(alarmdata::storeSetpoint(t, 2, 300, 17));
    EXPECT_FALSE(alarmdata::storeSetpoint(t, 2, -1, 17));
    EXPECT_EQ(t[8], "200");
    EXPECT_EQ(alarmdata::packTable(t, 17)[7], "200");
}

TEST(AlarmDialOut, PagerCodeAndDigits)
{
    QStringList b = blank(59);
    // Entry 5 holds the length, and the character codes follow from entry 17.
    alarmdata::setPagerCode(b, "123*#");
    EXPECT_EQ(b[5], "5");
    EXPECT_EQ(b.mid(17, 5), (QStringList{"49", "50", "51", "42", "35"}));
    EXPECT_EQ(alarmdata::pagerCode(b), "123*#");
    // A shorter code lowers only the length; the old codes past it stay in place.
    alarmdata::setPagerCode(b, "12");
    EXPECT_EQ(b[5], "2");
    EXPECT_EQ(b.mid(19, 3), (QStringList{"51", "42", "35"})); // kept
    EXPECT_EQ(alarmdata::pagerCode(b), "12");
    // The length is capped at 40, both when the code is stored and when a stored length is read.
    alarmdata::setPagerCode(b, QString(45, QLatin1Char('7')));
    EXPECT_EQ(b[5], "40");
    b[5] = "200"; // a length no block holds
    EXPECT_EQ(alarmdata::pagerCode(b).size(), 40);

    struct Case {
        const char* text;
        int count;
        std::vector<int> bytes;
    };
    const Case cases[] = {{"9a", 3, {57, 48, 48}}, {"555", 3, {53, 53, 53}}, {"", 4, {48, 48, 48, 48}},
                          {"12345", 4, {49, 50, 51, 52}}};
    // Each digit is stored as its character code. A non-digit or a missing place becomes 48, the
    // code for '0', and text past the count is dropped.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QStringList d = blank(59);
        alarmdata::setDigits(d, 7, c.count, QString::fromLatin1(c.text));
        for (int p = 0; p < c.count; ++p)
            EXPECT_EQ(d[7 + p], QString::number(c.bytes[p]));
    }
    QStringList d = blank(59);
    // A raw "0" entry is not a digit code, so it reads as nothing.
    EXPECT_EQ(alarmdata::digits(d, 7, 3), ""); // bytes never set show nothing
    alarmdata::setDigits(d, 7, 3, "415");
    EXPECT_EQ(alarmdata::digits(d, 7, 3), "415");
}
