// The value-scaling service, from tables of counts and values, and the
// sensor set-up it reads as the board file keeps it. No window is involved.

#include "app/scaling.h"

#include <gtest/gtest.h>

using namespace tvx;

namespace {

enum Way { Scale, Unscale };

struct ScaleCase {
    double firmware;
    int input;
    const char* type;     // sensor type code of the input
    const char* decimals; // decimals code of the input
    double low, high;     // range (below firmware 18)
    Way way;
    const char* in;
    const char* out;
};

class ScalingTest : public ::testing::TestWithParam<ScaleCase> {
protected:
    void SetUp() override
    {
        sensorSetup() = SensorSetup{};
        Scaling::setFirmwareSource([this] { return firmware; });
    }
    void TearDown() override { Scaling::setFirmwareSource({}); }
    double firmware = 0;
};

TEST_P(ScalingTest, Converts)
{
    const ScaleCase& c = GetParam();
    firmware = c.firmware;
    SensorSetup& s = sensorSetup();
    // The same set-up on every input, so that the input number alone decides.
    for (int n = 1; n <= 8; ++n) {
        s.sensdat[n] = c.type;
        s.decdat[n] = c.decimals;
        if (c.firmware < 18) {
            s.rangedat[2 * n - 1] = QString::number(c.low);
            s.rangedat[2 * n] = QString::number(c.high);
        }
    }
    Scaling& sc = scaling();
    EXPECT_EQ(c.way == Scale ? sc.scale(c.input, c.in) : sc.unscale(c.input, c.in), c.out);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ScalingTest,
    ::testing::Values(
        // Firmware 18 on: the decimals code moves the point.
        ScaleCase{20, 1, "0", "0", 0, 0, Scale, "725", "72.5"}, ScaleCase{20, 1, "0", "0", 0, 0, Unscale, "72.5", "725"},
        ScaleCase{20, 2, "0", "1", 0, 0, Scale, "1230", "12.30"},
        ScaleCase{20, 2, "0", "1", 0, 0, Unscale, "12.3", "1230"},
        ScaleCase{20, 3, "0", "2", 0, 0, Scale, "1234", "1.234"},
        ScaleCase{20, 4, "0", "3", 0, 0, Scale, "5", "0.0005"},
        ScaleCase{20, 4, "0", "3", 0, 0, Unscale, "0.0005", "5"},
        ScaleCase{20, 5, "0", "4", 0, 0, Scale, "123", "0123"}, ScaleCase{20, 5, "0", "4", 0, 0, Unscale, "123", "123"},
        // An empty decimals record is code 0: one decimal.
        ScaleCase{24, 1, "0", "", 0, 0, Scale, "725", "72.5"}, ScaleCase{24, 1, "0", "", 0, 0, Unscale, "72.5", "725"},
        ScaleCase{20, 6, "0", "-1", 0, 0, Scale, "123", "123"},
        ScaleCase{20, 6, "0", "-1", 0, 0, Unscale, "12.3", "12.3"},
        ScaleCase{20, 7, "0", "0", 0, 0, Unscale, "0.3", "3"}, // 2.9999999999999996, which callers round
        ScaleCase{18, 8, "0", "0", 0, 0, Scale, "-40", "-4.0"},
        // Below 18, 0-10 V from 32 to 212: 0 and 4095 are the ends.
        ScaleCase{17, 1, "1", "0", 32, 212, Scale, "2100", "124.3"},
        ScaleCase{17, 1, "1", "0", 32, 212, Scale, "2730", "152"},
        ScaleCase{17, 1, "1", "0", 32, 212, Scale, "0", "32"},
        ScaleCase{17, 1, "1", "0", 32, 212, Scale, "4095", "212"},
        ScaleCase{17, 1, "1", "0", 32, 212, Unscale, "120", "2002"},
        ScaleCase{17, 1, "1", "0", 32, 212, Unscale, "212", "4095"},
        // 4-20 mA from 32 to 212: counts clamp into 819..4095, values do not.
        ScaleCase{17, 2, "2", "0", 32, 212, Scale, "2457", "122"},
        ScaleCase{17, 2, "2", "0", 32, 212, Unscale, "122", "2457"},
        ScaleCase{17, 2, "2", "0", 32, 212, Scale, "819", "32"},
        ScaleCase{17, 2, "2", "0", 32, 212, Scale, "500", "32"},
        ScaleCase{17, 2, "2", "0", 32, 212, Scale, "4095", "212"},
        ScaleCase{17, 2, "2", "0", 32, 212, Scale, "5000", "212"},
        ScaleCase{17, 2, "2", "0", 32, 212, Unscale, "20", "601"},
        ScaleCase{17, 2, "2", "0", 32, 212, Unscale, "230", "4423"},
        // Other types pass unchanged, unformatted.
        ScaleCase{17, 3, "0", "0", 32, 212, Scale, "700", "700"},
        ScaleCase{17, 3, "0", "0", 32, 212, Unscale, "70.25", "70.25"},
        ScaleCase{17, 3, "5", "0", 32, 212, Scale, "700", "700"},
        // No range width: unscaling would divide by zero, the value stays.
        ScaleCase{17, 1, "1", "0", 50, 50, Scale, "700", "50"},
        ScaleCase{17, 1, "1", "0", 50, 50, Unscale, "700", "700"},
        ScaleCase{17, 2, "2", "0", 50, 50.4, Unscale, "60", "60"},
        // An input number outside 1-8 changes nothing, whatever the firmware.
        ScaleCase{20, 0, "0", "0", 0, 0, Scale, "725", "725"}, ScaleCase{20, 9, "0", "0", 0, 0, Unscale, "725", "725"},
        ScaleCase{17, 0, "1", "0", 32, 212, Unscale, "725", "725"},
        ScaleCase{17, 9, "1", "0", 32, 212, Scale, "725", "725"}));

TEST(ScalingFeed, FollowsTheBoardFileRecords)
{
    // From firmware 18 the ranges are kept unsigned: 65496 is a low of -40.
    QStringList records(1695);
    records[1111 - 1] = "2";
    records[1127 - 1] = "65496";
    records[1128 - 1] = "250";
    records[1280 - 1] = "129";
    records[1470 - 1] = "";
    records[1471 - 1] = "4";
    SensorSetup s;
    sensors::feed(s, records, 18);
    EXPECT_EQ(s.sensdat[1], "2");
    EXPECT_EQ(sensors::rangeValue(s.rangedat, 1), -40);
    EXPECT_EQ(sensors::rangeValue(s.rangedat, 2), 250);
    EXPECT_EQ(s.rangedat.mid(1, 4), (QStringList{"216", "255", "250", "0"}));
    EXPECT_EQ(s.rangedat[57], "129");
    EXPECT_EQ(s.decdat[1], "0"); // an empty record is code 0
    EXPECT_EQ(s.decdat[2], "4");
    EXPECT_EQ(sensors::packRanges(s.rangedat, 18).mid(0, 2), (QStringList{"65496", "250"}));

    // Below 18 the ranges stand as they are, and no decimals are read.
    SensorSetup old;
    records[1127 - 1] = "-40.5";
    sensors::feed(old, records, 17);
    EXPECT_EQ(old.rangedat[1], "-40.5");
    EXPECT_EQ(old.decdat[2], "");
    EXPECT_EQ(sensors::packRanges(old.rangedat, 17)[0], "-40.5");
}

TEST(ScalingFeed, UnitTextsArePaddedOnTheLeft)
{
    QStringList rangedat(59);
    sensors::packUnits({"F", "", "%RH", "kPaX"}, rangedat);
    EXPECT_EQ(rangedat.mid(33, 12), (QStringList{"32", "32", "70", "32", "32", "32", "37", "82", "72", "107",
                                                  "80", "97"}));
    EXPECT_EQ(sensors::unpackUnit(rangedat, 1), "  F");
    EXPECT_EQ(sensors::unpackUnit(rangedat, 4), "kPa");
    EXPECT_EQ(sensors::unpackUnit(rangedat, 8), "   ");
}

} // namespace
