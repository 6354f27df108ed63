// The board file's records moved from the layout of the version the file
// was kept for into that of the version its board answered: what is carried,
// what is left blank (and named), and what is left as the file holds it.

#include "app/recordlayout.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using namespace tvx;

namespace {

using Span = std::pair<int, int>;

struct Move {
    const char* title;
    double from;
    double to;
    std::vector<Span> filled;  // records the file holds ("7")
    std::vector<Span> blanked; // of those, the ones left blank
    const char* named;         // the set named as held and left blank ("": none)
};

std::ostream& operator<<(std::ostream& os, const Move& m)
{
    return os << m.title;
}

const Move kMoves[] = {
    // The temperature alarms and their dial-out records are one set.
    {"AlarmsUpAcross18", 17, 24, {{585, 610}, {1234, 1261}}, {{585, 610}, {1234, 1261}}, "alarm"},
    {"AlarmsDownAcross18", 24, 17, {{585, 610}, {1234, 1261}}, {{585, 610}, {1234, 1261}}, "alarm"},
    {"AlarmDialOutAloneHeld", 17, 24, {{1234, 1261}}, {{1234, 1261}}, "alarm"},
    {"AlarmsAlike", 18, 29, {{585, 610}, {1234, 1261}}, {}, ""},
    // The analog-output limits are the set's only from 24.
    {"LimitsUpTo24", 21, 24, {{884, 923}, {1479, 1486}}, {{1479, 1486}}, "analogout"},
    {"LimitsEmptyValuesHeldUpTo24", 21, 24, {{884, 923}}, {}, "analogout"},
    {"LimitsDownFrom24Kept", 24, 21, {{884, 923}, {1479, 1486}}, {}, ""},
    {"AnalogOutputsUpAcross18", 17, 24, {{884, 923}, {1479, 1486}}, {{884, 923}, {1479, 1486}}, "analogout"},
    // The history set-up record is the set's only above 19; the mode is
    // alike at every version.
    {"HistorySetUpAbove19", 19, 20, {{611, 611}, {1299, 1348}}, {{1299, 1348}}, "hismode"},
    {"HistoryModeAloneHeldAbove19", 17, 24, {{611, 611}}, {}, "hismode"},
    {"HistorySetUpDownKept", 24, 17, {{611, 611}, {1299, 1348}}, {}, ""},
    {"HistoryUpTo19Alike", 17, 19, {{611, 611}, {1299, 1348}}, {}, ""},
    {"HistorySetUpOfANewJobKept", 0, 24, {{611, 611}, {1299, 1348}}, {}, ""},
    // The digital alarms: 1380-1461 below 32, 1488-1601 from 32 (1488-1508
    // shared with the heater bytes).
    {"DigitalAlarmsUpTo32", 31, 32, {{1380, 1461}, {1488, 1601}}, {{1509, 1601}}, "didoalarms"},
    {"DigitalAlarmsDownFrom32", 32, 31, {{1380, 1461}, {1488, 1601}}, {{1380, 1461}}, "didoalarms"},
    {"HeaterBytesAloneUpTo32", 31, 32, {{1488, 1508}}, {}, ""},
    {"DigitalAlarmsAlikeFrom32", 32, 40, {{1380, 1461}, {1488, 1601}}, {}, ""},
    // A set laid out alike at both versions stays.
    {"HolidaysStay", 17, 29, {{1, 38}}, {}, ""},
};

bool within(int r, const std::vector<Span>& spans)
{
    for (auto [first, last] : spans)
        if (r >= first && r <= last)
            return true;
    return false;
}

class RecordLayoutMove : public ::testing::TestWithParam<Move> {};

} // namespace

TEST_P(RecordLayoutMove, LeavesBlankOnlyWhatTheBoardsLayoutCannotCarry)
{
    const Move& m = GetParam();
    QStringList records(1695);
    for (auto [first, last] : m.filled)
        for (int r = first; r <= last; ++r)
            records[r - 1] = QStringLiteral("7");
    const QStringList named = jobstore::relayRecords(records, m.from, m.to);
    for (int r = 1; r <= 1695; ++r) {
        const QString expected = within(r, m.filled) && !within(r, m.blanked) ? QStringLiteral("7") : QString();
        ASSERT_EQ(records[r - 1], expected) << "record " << r;
    }
    EXPECT_EQ(named, *m.named ? QStringList{QString::fromLatin1(m.named)} : QStringList{});
}

INSTANTIATE_TEST_SUITE_P(Moves, RecordLayoutMove, ::testing::ValuesIn(kMoves),
                         [](const auto& info) { return std::string(info.param.title); });

TEST(RecordLayout, SetsLaidOutFromSomeVersionOnDifferAcrossIt)
{
    struct Case {
        const char* window;
        double from;
        double to;
        bool alike;
    };
    const Case cases[] = {
        {"alarm", 17, 24, false},     {"analogout", 21, 24, false}, {"analogout", 24, 21, false},
        {"analogout", 24, 29, true},  {"hismode", 19, 20, false},   {"hismode", 17, 19, true},
        {"hismode", 20, 29, true},    {"didoalarms", 31, 32, false}, {"didoalarms", 32, 40, true},
        {"didoalarms", 17, 31, true}, {"holiday", 17, 29, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(jobstore::sameSetLayout(QString::fromLatin1(c.window), c.from, c.to), c.alike)
            << c.window << " " << c.from << " -> " << c.to;
}

TEST(RecordLayout, ASaveAsksOnlyForWhatAUserMayHaveTyped)
{
    const std::pair<int, const char*> cases[] = {
        {449, "setpoint"},   {865, "reset"}, {1234, "alarm"}, {1480, "analogout"}, {1130, "iosetup"},
        {1349, "locking"},   {1300, ""},     {1400, ""},      {1550, ""},          {1, ""},
    };
    for (auto [record, window] : cases)
        EXPECT_EQ(jobstore::laidOutSetOf(record), QString::fromLatin1(window)) << "record " << record;
}
