// The failure tally and the summary lines of the bulk transfer's log.

#include "transfer/passsteps.h"
#include "transfer/tally.h"

#include <gtest/gtest.h>

#include <set>

using namespace tvx::transfer;

namespace {

// Each case runs its passes on one Tally with the same currentBoard flag, and only the last pass's
// summary is compared.
struct SummaryCase {
    const char* what;
    bool currentBoard;
    std::vector<std::vector<int>> passes; // entries marked in each pass
    QString lastSummary;
};

const QString kEnd = "\r\n";
// 100 is only a marker in the case data: the loop calls markSkipped for it and never hands it to
// mark.
constexpr int kSkip = 100; // the pass's board file skipped whole

} // namespace

TEST(Tally, SummariesOfOneOrSeveralPasses)
{
    // The currentBoard flag decides what carries over. With false, an earlier pass's failure still
    // shows after an empty pass. With true, the same data ends in "100% Successful". Entry 20
    // marked twice gives one line and a count of 1.
    const std::vector<SummaryCase> cases = {
        {"no failure", true, {{}}, "Data Sent 100% Successful !\r\n\r\n"},
        {"holiday and daily 3",
         true,
         {{1, 8}},
         "b.KVL  Holiday Schedules  Failed \r\nb.KVL  Daily Schedules Output 3  Failed \r\n"
         "Send Data Failure Count = 2\r\n\r\n"},
        {"a failure of an earlier board is repeated",
         false,
         {{1}, {}},
         "b.KVL  Holiday Schedules  Failed \r\nSend Data Failure Count = 1\r\n\r\n"},
        {"two boards fail their setpoints",
         false,
         {{2}, {2}},
         "b.KVL  Setpoint Schedules  Failed \r\nb.KVL  Setpoint Schedules  Failed \r\n"
         "Send Data Failure Count = 2\r\n\r\n"},
        {"history and global communication count once", true, {{20, 20}},
         "b.KVL  History Mode Schedules  Failed \r\nSend Data Failure Count = 1\r\n\r\n"},
        {"titles have their own entry", true, {{1, 23}},
         "b.KVL  Holiday Schedules  Failed \r\nb.KVL  Input Output Titles  Failed \r\n"
         "Send Data Failure Count = 2\r\n\r\n"},
        {"entries out of range are ignored", true, {{0, 24, -1}}, "Data Sent 100% Successful !\r\n\r\n"},
        {"a skipped board file counts once, also in the summaries after it",
         false,
         {{kSkip}, {}},
         "b.KVL  Board File Skipped  Failed \r\nSend Data Failure Count = 1\r\n\r\n"},
        {"a skip is the pass's own", true, {{kSkip}, {}}, "Data Sent 100% Successful !\r\n\r\n"},
    };
    for (const SummaryCase& c : cases) {
        Tally t;
        // Each case starts a run as the transfer would, and clear() opens every pass, the first
        // included.
        t.startRun();
        QString last;
        for (const auto& pass : c.passes) {
            t.clear();
            for (int e : pass) {
                if (e == kSkip)
                    t.markSkipped();
                else
                    t.mark(e);
            }
            // A summary is taken after every pass, as after each board file, though only the last
            // one is kept.
            last = t.summary(c.currentBoard, "b.KVL");
        }
        EXPECT_EQ(last, c.lastSummary) << c.what;
    }
}

TEST(Tally, CurrentBoardCountsFromZeroEachPassAndStartRunForgets)
{
    Tally t;
    t.mark(3);
    t.summary(true, "a.KVL");
    t.clear();
    t.mark(4);
    // After clear(), the current-board count covers only this pass's one mark, though the text
    // holds two failure lines.
    EXPECT_EQ(t.summary(true, "a.KVL"),
              "a.KVL  Reset Schedules  Failed \r\na.KVL  Leadlag Schedules  Failed \r\nSend Data Failure Count = 1\r\n\r\n");
    // startRun drops everything: the count goes back to "0", and even a summary with currentBoard
    // false reports success.
    t.startRun();
    t.clear();
    EXPECT_EQ(t.failcount(), "0");
    EXPECT_EQ(t.summary(false, "a.KVL"), "Data Sent 100% Successful !\r\n\r\n");
}

TEST(Tally, FailureTexts)
{
    // failureLine joins the file name, two spaces, the text, " Failed " and CRLF. Entry 0 has an
    // empty text.
    EXPECT_EQ(failureText(5), "Analog Output Schedules");
    EXPECT_EQ(failureText(13), "Daily Schedules Output 8");
    EXPECT_EQ(failureText(22), "Sensor Setup");
    EXPECT_EQ(failureText(0), "");
    EXPECT_EQ(failureLine("x_001.KVL", 17), "x_001.KVL  Pushbutton Override Schedules  Failed \r\n");
}

TEST(PassSteps, OrderLogLinesAndEntries)
{
    // Send at firmware 24 with every box but the keypad codes: 13 logged steps.
    int logged = 0;
    // Steps whose log line is non-empty count as logged, but keypad steps are left out.
    for (const PassStep& s : sendSteps())
        if (s.box != Box::Keypad && *s.logLine)
            ++logged;
    EXPECT_EQ(logged, 13);
    // The retrieve pass has no keypad step and reads nothing the send lacks.
    std::set<int> sendEntries, retrieveEntries;
    for (const PassStep& s : sendSteps())
        sendEntries.insert(s.entry);
    for (const PassStep& s : retrieveSteps()) {
        EXPECT_NE(s.box, Box::Keypad);
        retrieveEntries.insert(s.entry);
    }
    // 18 is the one send entry the retrieve pass lacks. Without it, both passes cover the same
    // entries.
    sendEntries.erase(18);
    EXPECT_EQ(sendEntries, retrieveEntries);
    // The retrieve step at index 13 keeps the send wording in its log line.
    EXPECT_EQ(QString(retrieveSteps()[13].logLine), "Send Data History Mode ...");
    EXPECT_EQ(sendSteps().front().entry, 1);
    EXPECT_EQ(sendSteps().back().entry, kTitlesEntry);
}
