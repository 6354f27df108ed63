// The plain computation of the override windows: lead-lag times and the
// minutes texts, from tables of cases.

#include "setup/schedules/overridedata.h"

#include <gtest/gtest.h>

using namespace tvx;

TEST(OverrideTimes, TypedSecondsSplitHighByteFirst)
{
    struct Case {
        const char* typed;
        const char* high;
        const char* low;
    };
    const Case cases[] = {
        {"300", "1", "44"},     {"65535", "255", "255"}, {"65536", "256", "0"}, // refused later by the check
        {"65537", "0", "0"},    {"-1", "0", "0"},        {"", "0", "0"},
        {"12 sec", "0", "12"},  {"255", "0", "255"},     {"256", "1", "0"},
        {"300.5", "1", "44.5"}, // a fraction stays in the low value
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const overrides::TimeParts t = overrides::splitTime(QString::fromLatin1(c.typed));
        EXPECT_EQ(t.high, QString::fromLatin1(c.high));
        EXPECT_EQ(t.low, QString::fromLatin1(c.low));
    }
    EXPECT_EQ(overrides::timeText("1", "44"), "00300");
    EXPECT_EQ(overrides::timeText("255", "255"), "65535");
    EXPECT_EQ(overrides::timeText("", ""), "00000");
}

TEST(OverrideMinutes, BelowOneHundredWithABlank)
{
    const std::pair<double, const char*> cases[] = {{0, " 00"}, {5, " 05"}, {7, " 07"},   {99, " 99"},
                                                    {100, "100"}, {150, "150"}, {255, "255"}, {2.5, " 02"}};
    for (const auto& [v, text] : cases)
        EXPECT_EQ(overrides::minutesText(v), QString::fromLatin1(text)) << v;
}
