// The setpoint data set without its window: layouts, board-file items and
// one output's values through the scaling service.

#include "scaledfixture.h"
#include "setup/points/setpointdata.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::setpointdata;

namespace {

// Each test works on this 81-item set, all starting at "0"; the indices read below depend on the
// firmware number in fw.
class SetpointData : public test::ScaledDataTest {
protected:
    QStringList dat = QStringList(81, QStringLiteral("0"));
};

TEST_F(SetpointData, StoresScaledValuesAsCounts)
{
    // lo and hi are the setpoint's count split into bytes, count = hi * 256 + lo: 72.5 is 725 = 2
    // * 256 + 213, and -5.0 is -50, held as 65536 - 50 = 65486 = 255 * 256 + 206.
    struct Case {
        const char* setpoint;
        int lo, hi;
        const char* item;
    } cases[] = {{"72.5", 213, 2, "725"}, {"-5.0", 206, 255, "65486"}, {"0", 0, 0, "0"}, {"3276.7", 255, 127, "32767"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setpoint);
        Screen s{"2", "3", c.setpoint, "2.0", "1.5", "-1.0", "80"};
        ASSERT_TRUE(store(s, 2, fw, dat));
        EXPECT_EQ(dat[7], "2");
        EXPECT_EQ(dat[8], "3");
        // Output 2's items start at 7 (mode, sensor, setpoint low and high, offsets), so its
        // setpoint bytes are items 9 and 10.
        EXPECT_EQ(dat[9], QString::number(c.lo));
        EXPECT_EQ(dat[10], QString::number(c.hi));
        EXPECT_EQ(dat[11], "20");
        EXPECT_EQ(dat[12], "15");
        EXPECT_EQ(dat.mid(53, 4), (QStringList{"246", "255", "32", "3"})); // -10 and 800
        const QStringList items = pack(dat, fw);
        EXPECT_EQ(items[5 + 2], c.item);
        // The packed item is the unsigned 16-bit form of -10: 65536 - 10 = 65526.
        EXPECT_EQ(items[42], "65526");
        EXPECT_EQ(items[43], "800");
        // Unpacking into an empty list and showing both must give the same setpoint text, so pack
        // and unpack round-trip.
        QStringList back(81);
        unpack(items, fw, back);
        EXPECT_EQ(show(back, 2, fw).setpoint, show(dat, 2, fw).setpoint);
    }
    // 3276.8 would be held as -32768 by the signed pair: refused, nothing
    // stored.
    const QStringList before = dat;
    QString why;
    EXPECT_FALSE(store(Screen{"2", "3", "3276.8", "2.0", "1.5", "-1.0", "80"}, 2, fw, dat, nullptr, &why));
    EXPECT_EQ(why, "Output 2 setpoint is 32768 (allowed -32768 - 32767)");
    // A refused store changes no item, not even the ones that would have fit.
    EXPECT_EQ(dat, before);
}

TEST_F(SetpointData, RefusesValuesThatDoNotFit)
{
    const Screen good{"2", "1", "72.5", "2.0", "1.0", "0", "0"};
    ASSERT_TRUE(store(good, 1, fw, dat));
    const QStringList before = dat;
    Screen bad[] = {good, good, good, good, good};
    bad[0].offset1 = "-2.0";   // -20: no byte
    bad[1].sensor = "9";       // no input 9
    bad[2].setpoint = "99999"; // 999990: no 16-bit count
    // A mode of 256 needs more than one byte.
    bad[3].mode = "256";
    // -3276.9 is -32769 counts, one below the signed 16-bit range.
    bad[4].heat = "-3276.9";
    for (const Screen& s : bad) {
        EXPECT_FALSE(store(s, 1, fw, dat));
        EXPECT_EQ(dat, before);
    }
    EXPECT_TRUE(isSensorIndex(14, 20));
    EXPECT_TRUE(isSensorIndex(12, 17));
    EXPECT_FALSE(isSensorIndex(13, 20));
}

TEST_F(SetpointData, ShowsByLayout)
{
    dat[1] = "2";
    // With sensor 0 the counts are shown as whole numbers, so 725 reads "725.0"; sensor 1 reads
    // them in tenths, so "72.5".
    dat[2] = "0"; // "Zero": raw counts
    dat[3] = "213";
    dat[4] = "2";
    dat[5] = "20";
    Screen s = show(dat, 1, 20);
    EXPECT_EQ(s.mode, "02.0");
    EXPECT_EQ(s.setpoint, "725.0");
    EXPECT_EQ(s.offset1, "20.0");
    dat[2] = "1";
    EXPECT_EQ(show(dat, 1, 20).setpoint, "72.5");
    EXPECT_EQ(show(dat, 1, 20).offset1, "2.0");

    // Below 18 every value is one byte with a leading blank.
    fw = 17;
    QStringList old(81, QStringLiteral("0"));
    const Screen typed{"2", "0", "75", "5", "120", "3", "4"};
    ASSERT_TRUE(store(typed, 2, fw, old));
    // At firmware 17 each value is one byte and output 2 starts at item 6, with its last two
    // values at items 43 and 44.
    EXPECT_EQ(old.mid(6, 5), (QStringList{"2", "0", "75", "5", "120"}));
    EXPECT_EQ(old.mid(43, 2), (QStringList{"3", "4"}));
    s = show(old, 2, fw);
    EXPECT_EQ(s.offset1, " 05");
    EXPECT_EQ(s.offset2, "120");
    EXPECT_EQ(s.setpoint, " 75");
    EXPECT_EQ(pack(old, fw).mid(5, 5), (QStringList{"2", "0", "75", "5", "120"}));
}

} // namespace
