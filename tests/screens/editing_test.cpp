// The editor's plain parts: type list, defaults, required fields, drop
// position and the stepping through a screen's elements.

#include "screens/graphics/editing.h"

#include "common/numtext.h"

#include <gtest/gtest.h>

using namespace tvx::screens;

namespace {

GraphicsFile fileWith(std::initializer_list<std::pair<int, const char*>> recs, int recordnum)
{
    GraphicsFile f;
    for (const auto& [i, t] : recs)
        f.setRecord(i, QString::fromLatin1(t));
    f.recordnum = recordnum;
    return f;
}

TEST(Editing, TypeListEntriesAndBoxKinds)
{
    struct Case { int entry; const char* tag; const char* prompt; BoxKind kind; };
    const Case cases[] = {
        {0, "", "", BoxKind::None},
        {1, "", "", BoxKind::None},
        {2, "AIDATA", "AI# (1-8)", BoxKind::Value},
        {5, "AODATA", "AO# (1-4)", BoxKind::Value},
        {6, "SETPOINTDATA", "OSP (1-8)", BoxKind::Entry},
        {8, "SCHEDULEPOSITIONDATA", "Schedule# (0-223)", BoxKind::Entry},
        {9, "AOSETPOINT", "AO# (1-4)", BoxKind::Entry},
        {10, "VAVDATA", "VAV AI#(1-7)", BoxKind::Value},
        {12, "METERDATA", "Meter#(1-16)", BoxKind::Value},
        {13, "LOGICVAR", "Variable#", BoxKind::Logic},
        {14, "QORLOGICVAR", "Variable#", BoxKind::Logic},
    };
    for (const Case& c : cases) {
        const TypeEntry& t = typeEntries()[static_cast<std::size_t>(c.entry)];
        EXPECT_STREQ(t.tag, c.tag) << c.entry;
        EXPECT_STREQ(t.prompt, c.prompt) << c.entry;
        EXPECT_EQ(entryBoxKind(c.entry), c.kind) << c.entry;
        // The box kind of the entry is the box kind of its tag.
        if (c.entry >= 2) {
            EXPECT_EQ(boxKind(QString::fromLatin1(c.tag)), c.kind) << c.entry;
            EXPECT_EQ(typeEntryOf(QString::fromLatin1(c.tag)), c.entry);
        }
    }
    EXPECT_EQ(entryBoxKind(-1), BoxKind::None);
    EXPECT_EQ(entryBoxKind(15), BoxKind::None);
    EXPECT_EQ(typeEntryOf(u"Deleted"), -1);
}

TEST(Editing, DefaultsAndRequiredFields)
{
    EditBoxes b;
    QString digit;
    defaultSettings(b, digit, kTypeSchedulePosition);
    EXPECT_EQ(b[5] + b[6] + QLatin1Char('/') + b[7] + QLatin1Char('/') + b[8], QStringLiteral("20003000/328/255"));
    EXPECT_EQ(digit, QStringLiteral("000.0"));
    defaultSettings(b, digit, 2);
    EXPECT_EQ(b[7], QStringLiteral("655"));

    // Point, left, top, width, height are needed, in that order; name,
    // board address and schedule type are not.
    EXPECT_EQ(firstEmptyField(b), 4);
    b[4] = QStringLiteral("1");
    EXPECT_EQ(firstEmptyField(b), -1);
    for (int k : {8, 7, 6, 5}) {
        EditBoxes c = b;
        c[static_cast<std::size_t>(k)].clear();
        c[8].clear();
        EXPECT_EQ(firstEmptyField(c), k);
    }
}

TEST(Editing, DropCentresTheBox)
{
    struct Case { int at, size; const char* start; };
    const Case cases[] = {{3000, 1000, "2500"}, {3000, 855, "2572.5"}, {100, 655, "-227.5"}, {0, 0, "0"}};
    for (const Case& c : cases)
        EXPECT_EQ(dropStart(c.at, c.size), QString::fromLatin1(c.start)) << c.at << " " << c.size;
}

TEST(Editing, SteppingThroughAScreensElements)
{
    const GraphicsFile f = fileWith({{101, "0,AIDATA,A1,3,1,100,100,655,255,101,0,000.0"},
                                     {102, "0,AIDATA,A2,3,2,200,200,655,255,102,0,000.0"},
                                     {103, "1,AIDATA,B1,3,1,300,300,655,255,103,0,000.0"},
                                     {104, "0,DIDATA,D1,3,1,400,400,655,255,104,0,ON-OFF"},
                                     {105, "0,AIDATA,A3,3,3,500,500,655,255,105,0,000.0"}},
                                    106);
    const QString ai = QStringLiteral("AIDATA");
    Element none; // nothing parsed yet

    // Next with nothing parsed starts at 102; previous at 101.
    Step s = nextElement(f, none, ai, 0);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.shown[3], QStringLiteral("A2"));
    s = prevElement(f, none, ai, 0);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.shown[3], QStringLiteral("A1"));

    // Next skips the other screen and the other type.
    s = nextElement(f, splitElement(f.record(102)), ai, 0);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.shown[10], QStringLiteral("105"));
    s = prevElement(f, s.shown, ai, 0);
    ASSERT_TRUE(s.found);
    EXPECT_EQ(s.shown[10], QStringLiteral("102"));

    // Past the last match: name to height blank, the last record looked at
    // (the empty record 106 keeps record 105's fields).
    s = nextElement(f, splitElement(f.record(105)), ai, 0);
    EXPECT_FALSE(s.found);
    EXPECT_EQ(s.shown[10], QStringLiteral("105"));
    for (int k = 3; k <= 9; ++k)
        EXPECT_TRUE(s.shown[k].isEmpty()) << k;
    EXPECT_EQ(s.shown[2], ai);

    // Previous from the first match stops after 101.
    s = prevElement(f, splitElement(f.record(101)), QStringLiteral("DIDATA"), 0);
    EXPECT_FALSE(s.found);
    EXPECT_EQ(s.shown[10], QStringLiteral("101"));

    // Screen numbers compare as numbers.
    const GraphicsFile g = fileWith({{101, "01,AIDATA,X,3,1,1,1,1,1,101,0,000.0"}}, 102);
    EXPECT_TRUE(prevElement(g, none, ai, 1).found);
    ASSERT_TRUE(firstElement(f, ai, 1));
    EXPECT_EQ((*firstElement(f, ai, 1))[3], QStringLiteral("B1"));
    EXPECT_FALSE(firstElement(f, QStringLiteral("METERDATA"), 0));
}

TEST(Editing, SteppingStaysInsideTheRecords)
{
    // A damaged record number or record count never walks outside 101..2000.
    GraphicsFile f = fileWith({{2000, "0,AIDATA,Z,3,1,1,1,1,1,2000,0,000.0"}}, 2501);
    Element e;
    for (const char* n : {"-5", "99999", "2000", "abc", "2500"}) {
        e[10] = QString::fromLatin1(n);
        (void)nextElement(f, e, QStringLiteral("AIDATA"), 0);
        (void)prevElement(f, e, QStringLiteral("AIDATA"), 0);
    }
    e[10] = QStringLiteral("2100");
    EXPECT_TRUE(prevElement(f, e, QStringLiteral("AIDATA"), 0).found);
}

} // namespace

namespace {

TEST(Editing, DamagedRecordsNeverUpsetTheStepping)
{
    // Truncated, random and mutated records: the walks end, and a found
    // element is always one of the wanted type and screen.
    const QByteArray valid = "0,AIDATA,Supply Air,3,1,2000,3000,655,255,101,0,000.0";
    std::uint32_t seed = 12345;
    auto rnd = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    GraphicsFile f;
    for (int r = kFirstElementRecord; r <= 2000; ++r) {
        QByteArray t = valid;
        switch (rnd() % 3) {
        case 0: t.truncate(static_cast<int>(rnd() % (valid.size() + 1))); break;
        case 1:
            t = QByteArray(static_cast<int>(rnd() % 128), '\0');
            for (char& c : t)
                c = static_cast<char>(rnd() % 256);
            break;
        default:
            for (int k = 0; k < 4; ++k)
                t[static_cast<int>(rnd() % t.size())] = static_cast<char>(rnd() % 256);
        }
        f.setRecord(r, QString::fromLatin1(t));
    }
    f.recordnum = 2001;
    const QString ai = QStringLiteral("AIDATA");
    Element e;
    for (int i = 0; i < 200; ++i) {
        e[10] = QString::number(static_cast<int>(rnd() % 2200) - 100);
        for (const Step& s : {nextElement(f, e, ai, 0), prevElement(f, e, ai, 0)})
            if (s.found) {
                EXPECT_EQ(s.shown.tag(), ai);
                EXPECT_EQ(tvx::numval(s.shown[1]), 0);
            }
    }
    if (const auto first = firstElement(f, ai, 0)) {
        EXPECT_EQ(first->tag(), ai);
    }
}

} // namespace
