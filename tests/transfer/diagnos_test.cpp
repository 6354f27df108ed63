// The status report: the rows of a board's block, the printed layout, and
// the report run against simulated boards.

#include "support/setupfixture.h"

#include "app/openjob.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_status.h"
#include "common/filelistbox.h"
#include "transfer/diagnos.h"
#include "transfer/statusreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

using namespace tvx;
using namespace tvx::test;
using namespace tvx::transfer;

// A board's block is 44 rows; the comm result sits in column 1 of its second row, digital output
// titles start in row 4 (doTitle[2] lands in row 6), and meter[3][0] lands in row 39, column 2.
TEST(StatusReport, BlockRows)
{
    BoardValues v;
    v.fileName = "board1.KVL";
    v.commPassed = true;
    v.doTitle[2] = "Fan 3";
    v.meter[3][0] = "12 kWh";
    const auto rows = boardRows(v);
    ASSERT_EQ(rows.size(), 44u);
    EXPECT_EQ(rows[1][1], "Comm Test--->Pass");
    EXPECT_EQ(rows[3][1], "Digital Outputs Description");
    EXPECT_EQ(rows[6][1], "Fan 3");
    EXPECT_EQ(rows[13][1], "Analog Input Description");
    EXPECT_EQ(rows[23][3], "Time Accumulation");
    EXPECT_EQ(rows[35][5], "Time Of Occurrence");
    EXPECT_EQ(rows[39][2], "12 kWh");
    EXPECT_EQ(rows[43][0], " ");
    // Only the comm flag changes here, so the same row must now read Fail.
    v.commPassed = false;
    EXPECT_EQ(boardRows(v)[1][1], "Comm Test--->Fail");
}

// Printing skips column 0, puts the title at character 60 and starts column 2 at character 40, or
// at 40 on a new line when column 1 is already longer.
TEST(StatusReport, PrintColumnsAndSpacer)
{
    auto rows = reportHead();
    ReportRow r;
    r[0] = "---->"; // column 0 is never printed
    rows.push_back(r);
    ReportRow wide;
    wide[1] = QString(45, 'x'); // past column 40: column 2 starts a new line
    wide[2] = "Status";
    wide[5] = "end";
    rows.push_back(wide);
    const QStringList lines = printLines(rows);
    // The 45-character row takes two lines: its column 1 alone, then Status at index 39 and end at
    // index 99.
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0].indexOf("System Status Report"), 59); // character column 60
    EXPECT_EQ(lines[1], "");
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], QString(45, 'x'));
    EXPECT_EQ(lines[4].indexOf("Status"), 39);
    EXPECT_EQ(lines[4].indexOf("end"), 99);
    // A 10-character text gets 21 spaces of padding; texts of 31 or 40 characters get none.
    EXPECT_EQ(spacer(QString(10, 'a')).size(), 21);
    EXPECT_EQ(spacer(QString(31, 'a')), "");
    EXPECT_EQ(spacer(QString(40, 'a')), "");
}

namespace {

// Adds boards at addresses 2 and 3 beside the fixture's board, each answering the status and
// metering commands, so a run visits three boards.
class DiagnosTest : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addStatusCommands(*board);
        boardsim::addMeteringCommands(*board);
        board->addAddress(2);
        board->addAddress(3);
        const QString dir = QFileInfo(boardPath).absolutePath();
        // board2.KVL and board3.KVL are written with empty records next to the fixture's board
        // file.
        QStringList records(1695);
        for (const char* name : {"board2.KVL", "board3.KVL"})
            ASSERT_TRUE(record::writeTextFile(dir + "/" + name, 128, records, nullptr));
        // The job folder is the board files' folder, so the report finds all three files.
        openjob().jobpath = dir;
    }
    // Counts matching cells, not rows: two matching cells in one row count as 2.
    int rowsWith(const QString& text) const
    {
        int n = 0;
        for (const auto& r : d.rows())
            for (const auto& c : r)
                n += c == text ? 1 : 0;
        return n;
    }
    // Every test works on the shared diagnos() object, not a fresh one.
    Diagnos& d = diagnos();
};

} // namespace

TEST_F(DiagnosTest, CaptionAndTitleRow)
{
    d.load();
    EXPECT_EQ(d.form()->windowTitle(), "System Status");
    ASSERT_NE(d.Grid1()->item(1, 3), nullptr);
    EXPECT_EQ(d.Grid1()->item(1, 3)->text(), "System Status Report");
}

TEST_F(DiagnosTest, ThreeAnsweringBoardsGive135Rows)
{
    d.load();
    d.sdstart_Click();
    // 135 rows = 3 title rows + 3 blocks of 44.
    EXPECT_EQ(d.rows().size(), 135u);
    EXPECT_EQ(d.Grid1()->rowCount(), 135);
    EXPECT_EQ(d.Grid1()->item(1, 3)->text(), "System Status Report");
    EXPECT_EQ(rowsWith("Comm Test--->Pass"), 3);
    EXPECT_EQ(d.brdcnt()->text(), "3");
    EXPECT_EQ(d.sdmessage()->text(), "Download Complete");
    EXPECT_TRUE(d.sdexit()->isEnabled());
    // Board 2's block starts at index 47 (3 + 44), and its first row names its file.
    EXPECT_EQ(d.rows()[3 + 44][1], "board2.KVL");
    // A second run keeps only the title row and its own blocks.
    d.sdstart_Click();
    EXPECT_EQ(d.rows().size(), 135u);

    d.printFile = QDir(QCoreApplication::applicationDirPath()).filePath("status-report.pdf");
    // The old file is removed first, so a nonzero size proves this print wrote it.
    QFile::remove(d.printFile);
    d.sdprint_Click();
    EXPECT_GT(QFileInfo(d.printFile).size(), 0);
    d.form()->resize(900, 500);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("diagnos-window.png")));
}

TEST_F(DiagnosTest, SilentBoardShowsFailAndNoEarlierValues)
{
    // Board 2 never answers; its block holds no values of board 1.
    const boardsim::Handler* found = board->commands().find(7);
    ASSERT_NE(found, nullptr);
    boardsim::Handler version = *found;
    // Address 2 gets no answer; every other address gets the copied handler's reply.
    board->commands().add(7, [version](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        if (r.address == 2)
            return std::nullopt;
        return version(b, r);
    });
    d.load();
    d.sdstart_Click();
    EXPECT_EQ(rowsWith("Comm Test--->Fail"), 1);
    EXPECT_EQ(rowsWith("Comm Test--->Pass"), 2);
    const auto& rows = d.rows();
    ASSERT_EQ(rows.size(), 135u);
    // Rows 4 to 11 of board 2's block (indices 51 to 58) show NA in column 2.
    for (int r = 4; r <= 11; ++r)
        EXPECT_EQ(rows[static_cast<std::size_t>(3 + 44 + r)][2], "NA");
    EXPECT_EQ(d.commtest(2), "Fail");
}

TEST_F(DiagnosTest, WaitNeedsNoWindow)
{
    // Zero and negative times return at once; 0.1 lasts at least 0.1 program seconds, with the
    // form never loaded.
    Diagnos::Wait(0);
    Diagnos::Wait(-1);
    const double t0 = programSeconds();
    Diagnos::Wait(0.1);
    EXPECT_GE(programSeconds() - t0, 0.1);
    EXPECT_FALSE(d.isLoaded());
}

TEST_F(DiagnosTest, CommTestPassesAtTheThirdTryAndCancelStillAppendsTheBlock)
{
    // The first two version checks of board 1 go unanswered.
    board->inject({boardsim::Fault::Silence, -1, 0, 2});
    bool cancelled = false;
    const boardsim::Handler* found = board->commands().find(7);
    ASSERT_NE(found, nullptr);
    boardsim::Handler version = *found;
    d.load();
    d.sdstart_Click();
    EXPECT_EQ(d.commtest(1), "Pass");
    EXPECT_EQ(rowsWith("Comm Test--->Pass"), 3);

    // Cancel during board 1's comm test: its block is appended, no other
    // board is visited.
    board->commands().add(7, [&, version](boardsim::Board& b, const boardsim::Request& r) {
        if (!cancelled && !d.sdexit()->isEnabled()) { // inside the board's test
            cancelled = true;
            d.sdcancel_Click();
        }
        return version(b, r);
    });
    d.sdstart_Click();
    // Only the title rows and board 1's block: 3 + 44 = 47.
    EXPECT_EQ(d.rows().size(), 3u + 44u);
    EXPECT_EQ(d.rows()[4][1], "Comm Test--->Pass");
    EXPECT_EQ(d.sdmessage()->text(), "Download Complete");
    EXPECT_FALSE(d.Frame1()->isVisible());
}
