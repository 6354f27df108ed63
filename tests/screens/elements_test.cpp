// Element types: box names, number formats, the poll mask and board stepping.

#include "screens/graphics/elements.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::screens;

namespace {

// Each space, bracket, dot, dash, star and slash in these names becomes one underscore, and one
// more underscore joins the name to the tag: "Main kW (A)" gives "Main_kW__A_", then "_METERDATA".
TEST(Elements, BoxNames)
{
    const struct {
        const char* name;
        const char* tag;
        const char* box;
    } cases[] = {
        {"Main kW (A)", "METERDATA", "Main_kW__A__METERDATA"},
        {"Fan-1.2", "AIDATA", "Fan_1_2_AIDATA"},
        {" T*/\\", "SETPOINTDATA", "_T____SETPOINTDATA"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(boxName(QString::fromLatin1(c.name), QString::fromLatin1(c.tag)), QString::fromLatin1(c.box)) << c.name;
}

// Some tags share a poll bit: DIDATA and DODATA use 1, AODATA and AOSETPOINT use 4, and both
// schedule tags use 16. Tags match only in capitals, so "aidata" is no kind and no bit, like
// "Deleted".
TEST(Elements, KindsAndBits)
{
    const struct {
        const char* tag;
        BoxKind kind;
        int bit;
    } cases[] = {
        {"DIDATA", BoxKind::Value, 1},         {"DODATA", BoxKind::Value, 1},
        {"AIDATA", BoxKind::Value, 2},         {"AODATA", BoxKind::Value, 4},
        {"AOSETPOINT", BoxKind::Entry, 4},     {"SETPOINTDATA", BoxKind::Entry, 8},
        {"SCHEDULEDATA", BoxKind::Entry, 16},  {"SCHEDULEPOSITIONDATA", BoxKind::Entry, 16},
        {"VAVDATA", BoxKind::Value, 32},       {"VAVAODODIDATA", BoxKind::Value, 64},
        {"METERDATA", BoxKind::Value, 128},    {"LOGICVAR", BoxKind::Logic, 256},
        {"QORLOGICVAR", BoxKind::Logic, 512},  {"Deleted", BoxKind::None, 0},
        {"aidata", BoxKind::None, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(boxKind(QString::fromLatin1(c.tag)), c.kind) << c.tag;
        EXPECT_EQ(pollBit(QString::fromLatin1(c.tag)), c.bit) << c.tag;
    }
}

// A value is read as a 16-bit signed number, and the digits after the format's dot set the decimal
// places. For example, 65036 is 65036 - 65536 = -500, which "000.0" shows as -50.0. ON-OFF shows 0
// and 65535 as OFF and 12 as ON, and only those carry a colour. Text under "0000" passes through
// unchanged.
TEST(Elements, FormatsBothWays)
{
    const struct {
        const char* value;
        const char* format;
        const char* shown;
        std::optional<int> colour;
    } setpoints[] = {
        {"65036", "000.0", "-50.0", {}},   {"725", "000.0", "72.5", {}},  {"150", "00.00", "1.50", {}},
        {"1234", "0.000", "1.234", {}},    {"5", ".0000", "0.0005", {}},  {"0", "ON-OFF", "OFF", kOffColour},
        {"12", "ON-OFF", "ON", kOnColour}, {"65535", "ON-OFF", "OFF", kOffColour}, {"72.5", "0000", "72.5", {}},
    };
    for (const auto& c : setpoints) {
        const Shown s = formatValue(QString::fromLatin1(c.value), QString::fromLatin1(c.format));
        EXPECT_EQ(s.text, QString::fromLatin1(c.shown)) << c.value << " " << c.format;
        EXPECT_EQ(s.colour, c.colour) << c.value << " " << c.format;
    }
    // Logic variables carry no 16-bit sign.
    EXPECT_EQ(formatLogicValue(QStringLiteral("123"), u"000.0").text, QStringLiteral("12.3"));
    EXPECT_EQ(formatLogicValue(QStringLiteral("65036"), u"0000").text, QStringLiteral("65036"));

    // Going back reverses the scaling and the sign: -5.0 under "000.0" is -50, which is stored as
    // -50 + 65536 = 65486. Text that is no number, like "abc" or "ON", comes back unchanged.
    const struct {
        const char* shown;
        const char* format;
        const char* value;
    } back[] = {
        {"-5.0", "000.0", "65486"}, {"12.3", "000.0", "123"}, {"1.50", "00.00", "150"},
        {"0.0005", ".0000", "5"},   {"1.234", "0.000", "1234"}, {"ON", "ON-OFF", "ON"},
        {"7", "0000", "7"},         {"abc", "000.0", "abc"},
    };
    for (const auto& c : back)
        EXPECT_EQ(unformatValue(QString::fromLatin1(c.shown), QString::fromLatin1(c.format)), QString::fromLatin1(c.value))
            << c.shown << " " << c.format;
    // A shown value goes back to the value it was shown from.
    for (const char* v : {"0", "1", "725", "65036", "32768"})
        EXPECT_EQ(unformatValue(formatValue(QString::fromLatin1(v), u"000.0").text, u"000.0"), QString::fromLatin1(v)) << v;

    // A setpoint box puts back the signed value it shows, its format undone;
    // ON and OFF put nothing back, an empty box 0.
    const struct {
        const char* shown;
        const char* format;
        std::optional<double> value;
    } entries[] = {
        {"-5.0", "000.0", -50}, {"-5.25", "0000", -5.25}, {"70.5", "00.00", 7050}, {"1.234", "0.000", 1234},
        {"ON", "ON-OFF", {}},   {"OFF", "ON-OFF", {}},    {"", "000.0", 0},        {"12", "ON-OFF", 12},
    };
    // unformatEntry gives a signed number rather than a 16-bit one. "70.5" under "00.00" is 70.5 ×
    // 100 = 7050. Under "0000" nothing is scaled, so -5.25 stays as it is.
    for (const auto& c : entries) {
        const std::optional<double> v = unformatEntry(QString::fromLatin1(c.shown), QString::fromLatin1(c.format));
        ASSERT_EQ(v.has_value(), c.value.has_value()) << c.shown << " " << c.format;
        if (v)
            EXPECT_NEAR(*v, *c.value, 1e-9) << c.shown << " " << c.format;
    }
    // Every count from -500 to 32767, shown in each format, unformats back to itself within 1e-6.
    for (const char* format : {"000.0", "00.00", "0.000", ".0000", "0000"})
        for (int count : {-500, -1, 0, 7, 725, 32767})
            EXPECT_NEAR(*unformatEntry(formatValue(QString::number(count), QString::fromLatin1(format)).text,
                                       QString::fromLatin1(format)),
                        count, 1e-6)
                << count << " " << format;
}

// Seven records go into a graphics file in a fresh temporary folder: screen 0 has board 3 (AIDATA)
// and board 4 (LOGICVAR), screen 1 has boards 7, 3 and 300, and one record is on screen 40.
class ScreenWalk : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(file.open(GraphicsFile::pathFor(dir.path()), nullptr));
        const char* records[] = {
            "0,AIDATA,A,3,1,0,0,655,255,101,0,000.0",     "0,LOGICVAR,L,4,800,0,0,655,255,102,0,0000",
            "0,Deleted,*,*,*,*,*,*,*,103,0,000.0",         "1,SETPOINTDATA,S,7,1,0,0,655,255,104,0,000.0",
            "40,METERDATA,M,3,1,0,0,655,255,105,0,000.0",  "1,DODATA,D,3,1,0,0,655,255,106,0,000.0",
            "1,AODATA,X,300,1,0,0,655,255,107,0,000.0",
        };
        int r = 101;
        for (const char* t : records)
            file.setRecord(r++, QString::fromLatin1(t));
        // recordnum is one past the last record written, 108 here.
        file.recordnum = r;
    }
    QTemporaryDir dir;
    GraphicsFile file;
};

// Screen 0 on board 3 has only AIDATA, giving bit 2, and on board 4 only LOGICVAR, giving 256.
// Screen 1 on board 3 gets DODATA's bit 1; the METERDATA record on board 3 belongs to screen 40
// and is not counted.
TEST_F(ScreenWalk, PollMaskPerBoard)
{
    EXPECT_EQ(pollMask(file, 0, QStringLiteral("3")), 2);
    EXPECT_EQ(pollMask(file, 0, QStringLiteral("4")), 256);
    EXPECT_EQ(pollMask(file, 0, QStringLiteral("5")), 0);
    EXPECT_EQ(pollMask(file, 1, QStringLiteral("3")), 1);
    EXPECT_EQ(pollMask(file, 1, QStringLiteral("7")), 8);
}

TEST_F(ScreenWalk, BoardStepping)
{
    // Screen 1 uses boards 3 and 7 (the address 300 is out of range).
    const BoardTable used = boardsUsed(file, 1);
    // pos is the place the next search starts from, and it goes up by one after each board found.
    int pos = 0;
    std::vector<int> polled;
    for (int tick = 0; tick < 5; ++tick) {
        if (auto b = nextBoard(used, pos)) {
            polled.push_back(*b);
            ++pos;
        } else {
            polled.push_back(-1); // no switch: the last board is polled again
        }
    }
    // After the miss the walk starts over at board 3, and pos ends at 8, one past the last board
    // polled.
    EXPECT_EQ(polled, (std::vector<int>{3, 7, -1, 3, 7}));
    EXPECT_EQ(pos, 8);
}

} // namespace
