// The setpoint-range data set without its window: the pair walk of the
// board-file items, and one output's values by layout.

#include "scaledfixture.h"
#include "setup/points/resetdata.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::resetdata;

namespace {

class ResetData : public test::ScaledDataTest {};

TEST_F(ResetData, ItemsWalkThePairsOfTheLongLayout)
{
    QStringList dat(91);
    for (int k = 1; k <= 90; ++k)
        dat[k] = QString::number(k);
    const QStringList items = pack(dat, 20);
    ASSERT_EQ(items.size(), 50);
    struct Item {
        int index;
        int value;
    } expected[] = {{0, 1},   {1, 2 + 256 * 3}, {2, 4 + 256 * 5}, {3, 6},  {4, 7 + 256 * 8}, {5, 9 + 256 * 10},
                    {6, 11},  {9, 16},          {39, 71 + 256 * 72}, {40, 73 + 256 * 74}, {47, 87 + 256 * 88},
                    {48, 89}, {49, 90}};
    for (const Item& e : expected)
        EXPECT_EQ(items[e.index], QString::number(e.value)) << e.index;
    QStringList back(91);
    unpack(items, 20, back);
    EXPECT_EQ(back, dat);

    // The short layout: one item a value, unchanged.
    QStringList shortItems = pack(dat, 17);
    EXPECT_EQ(shortItems.size(), 50);
    EXPECT_EQ(shortItems[49], "50");
}

TEST_F(ResetData, OutputValuesByLayout)
{
    QStringList dat(91, QStringLiteral("0"));
    dat[10] = "33";                    // output 2: P-mode, direct
    dat[11] = "56";                    // temperature minimum -200
    dat[12] = "255";
    dat[75] = "0";                     // output 2 on "Zero": counts unconverted
    dat[89] = "1";
    dat[90] = "44";                    // delay 300 s
    Screen s = show(dat, 2, 20);
    EXPECT_EQ(s.mode, "33");
    EXPECT_EQ(s.range[0], "-200");
    EXPECT_EQ(s.delay, "0300");

    // Taken back on input 1 with one decimal.
    s.sensor = "1";
    s.range[0] = "-20.0";
    s.range[3] = "75.5";
    s.delay = "301";
    ASSERT_TRUE(store(s, 2, 20, dat));
    EXPECT_EQ(dat.mid(11, 2), (QStringList{"56", "255"}));
    EXPECT_EQ(dat.mid(17, 2), (QStringList{"243", "2"}));
    EXPECT_EQ(dat[75], "1");
    EXPECT_EQ(dat.mid(89, 2), (QStringList{"1", "45"}));
    EXPECT_EQ(show(dat, 2, 20).range[3], "75.5");

    for (auto bad : {&Screen::sensor, &Screen::delay, &Screen::mode}) {
        Screen b = s;
        b.*bad = "70000";
        const QStringList before = dat;
        EXPECT_FALSE(store(b, 2, 20, dat));
        EXPECT_EQ(dat, before);
    }

    // Short layout: single bytes, the delay at 49 and 50.
    QStringList old(91, QStringLiteral("0"));
    old[49] = "1";
    old[50] = "44";
    old[6] = "7";
    Screen o = show(old, 2, 17);
    EXPECT_EQ(o.delay, " 00300");
    EXPECT_EQ(o.mode, " 07");
    o.range[1] = "300"; // no byte
    EXPECT_FALSE(store(o, 2, 17, old));
    o.range[1] = "90";
    ASSERT_TRUE(store(o, 2, 17, old));
    EXPECT_EQ(old[8], "90");
}

} // namespace
