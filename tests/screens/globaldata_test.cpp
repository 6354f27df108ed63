// Global-data files to 6-byte blocks, without a board.

#include "screens/logic/globaldata.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tvx::logic;

// Each "a,b,c,d;" line becomes a and b as one byte each, then c and d as two bytes each, high byte
// first: 1304 is 0x0518 and 500 is 0x01F4. Spaces inside a number are ignored, so "1 304" reads as
// 1304. In these cases -1 becomes 0x00FF and -255 becomes 0x0001. Halves round to the even
// neighbour: 1.5 becomes 2 and 2.5 becomes 2.
TEST(GlobalData, EntriesToBlocks)
{
    struct Case {
        const char* line;
        GlobalBlock block;
    } cases[] = {
        {"3,1,1304,500;", {0x03, 0x01, 0x05, 0x18, 0x01, 0xF4}},
        {" 2 , 255 ,1 304, 65535 ; text after", {0x02, 0xFF, 0x05, 0x18, 0xFF, 0xFF}},
        {"0,0,-1,-255;", {0x00, 0x00, 0x00, 0xFF, 0x00, 0x01}},
        {"1.5,2.5,0.4,7;", {0x02, 0x02, 0x00, 0x00, 0x00, 0x07}},
    };
    for (const Case& c : cases) {
        CompileError err;
        const auto p = compileGlobal({QString::fromLatin1(c.line)}, false, &err);
        ASSERT_TRUE(p) << c.line << ": " << err.message.toStdString();
        ASSERT_EQ(p->entries.size(), 1u);
        EXPECT_EQ(p->entries[0].block, c.block) << c.line;
    }
    // The enable block's three bytes differ only by the flag passed to globalBase.
    const auto enable = globalEnableBlock(globalBase(false));
    EXPECT_EQ(enable, (std::array<std::uint8_t, 3>{0x01, 0xE5, 0xE2}));
    EXPECT_EQ(globalEnableBlock(globalBase(true)), (std::array<std::uint8_t, 3>{0x01, 0x07, 0xE8}));
}

// Each value is read by its leading number: an empty field is 0 and text
// after the number ends it, so these lines give their plain forms' blocks.
TEST(GlobalData, ValuesAreReadByTheirLeadingNumber)
{
    struct Case {
        const char* line;
        const char* plain;
    } cases[] = {
        {"1,2,,4;", "1,2,0,4;"},
        {"5,6,7,8 volts;", "5,6,7,8;"},
        {",,,;", "0,0,0,0;"},
        {"3,1,x,500;", "3,1,0,500;"},
        {"2 zones,1.5 h,1304 deg, 65535 max; note", "2,2,1304,65535;"},
    };
    for (const Case& c : cases) {
        CompileError err;
        const auto p = compileGlobal({QString::fromLatin1(c.line)}, false, &err);
        ASSERT_TRUE(p) << c.line << ": " << err.message.toStdString();
        const auto q = compileGlobal({QString::fromLatin1(c.plain)}, false, &err);
        ASSERT_TRUE(q) << c.plain;
        ASSERT_EQ(p->entries.size(), 1u);
        ASSERT_EQ(q->entries.size(), 1u);
        EXPECT_EQ(p->entries[0].block, q->entries[0].block) << c.line;
    }
}

TEST(GlobalData, FaultsStopTheWholeFile)
{
    struct Case {
        QStringList lines;
        const char* message;
    } cases[] = {
        {{"3,1,1304,500"}, "No End ; to end Statement 0"},
        {{"3,1;1304"}, "Syntax Error Line 0"},
        {{"3,1,1304,500;", "", "3,1;500;"}, "Syntax Error Line 2"},
        {{"3,1,99999999999999999999999,1;"}, "File Creation Error  6   Overflow (line 0)"},
        {{"1,1 volts,1,1;", "-300 volts,1,1,1;"}, "File Creation Error  6   Overflow (line 1)"},
        {{"   "}, "Syntax Error Line 0"},
        {{"256,1,1,1;"}, "File Creation Error  6   Overflow (line 0)"},
        {{"1,-1,1,1;"}, "File Creation Error  6   Overflow (line 0)"},
        {{"1,1,65536,1;"}, "File Creation Error  6   Overflow (line 0)"},
        {{"1,1,1,-256;"}, "File Creation Error  6   Overflow (line 0)"},
    };
    for (const Case& c : cases) {
        CompileError err;
        EXPECT_FALSE(compileGlobal(c.lines, false, &err)) << c.message;
        EXPECT_EQ(err.message, QString::fromLatin1(c.message));
    }
    QStringList many(100, QStringLiteral("1,1,1,1;"));
    CompileError err;
    EXPECT_TRUE(compileGlobal(many, false, &err));
    many << QString() << QStringLiteral("1,1,1,1;");
    EXPECT_FALSE(compileGlobal(many, false, &err));
    EXPECT_EQ(err.message, QStringLiteral("Too Many Data Blocks: the global area holds 100 entries (line 101)"));
}

TEST(GlobalData, DamagedFiles)
{
    const QString good = QStringLiteral("3,1,1304,500;\n\n4,2,7,65535;\n");
    QRandomGenerator rng(112);
    for (int i = 0; i < 3000; ++i) {
        // Odd rounds cut the good text to a random length. Even rounds overwrite one to three
        // characters with characters drawn from the number syntax and "x".
        QString s = i % 2 ? good.left(rng.bounded(good.size() + 1)) : good;
        if (i % 2 == 0)
            for (int k = 0; k < 1 + rng.bounded(3); ++k)
                s[rng.bounded(s.size())] = QChar(u",;- 0123456789.x"[rng.bounded(16)]);
        CompileError err;
        // Every fourth round passes true as the flag.
        const auto p = compileGlobal(s.split(QLatin1Char('\n')), i % 4 == 0, &err);
        // Any failure must carry a message, and any success holds at most three entries.
        if (!p)
            EXPECT_FALSE(err.message.isEmpty());
        else
            EXPECT_LE(p->entries.size(), 3u);
    }
}
