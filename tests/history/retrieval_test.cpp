// The retrieval run of one board against the simulated board, without a
// window: requests, block transfer, record lines, sections and statements.
#include "boardsim/boardsim.h"
#include "boardsim/commands.h"
#include "boardsim/commands_history.h"
#include "boardsim/historylink.h"
#include "history/retrieval.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <functional>

using namespace tvx::history;

namespace {

using BoardLink = boardsim::HistoryBoardLink;

struct View : RetrievalView {
    void status(const QString& s) override { statuses << s; }
    void itemState(int item, ItemState st) override { states << qMakePair(item, st); }
    bool cancelled() override { return cancelAfter >= 0 && ++calls > cancelAfter; }
    QStringList statuses;
    QList<QPair<int, ItemState>> states;
    int cancelAfter = -1;
    int calls = 0;
};

QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' ')).toUpper();
}

class RetrievalTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        board.clock().year = 24;
        boardsim::addHistoryCommands(board);
    }
    void setSetup(std::initializer_list<std::pair<int, int>> bytes)
    {
        QByteArray s(50, '\0');
        for (auto [k, v] : bytes)
            s[k - 1] = char(v);
        boardsim::historyOf(board).setup = s;
    }
    RetrievalSettings settings(std::initializer_list<int> items, DateRange range)
    {
        RetrievalSettings s;
        for (int i : items)
            s.selected[static_cast<size_t>(i)] = true;
        s.range = range;
        s.pcMonth = 6;
        s.system = QStringLiteral("Plant");
        s.boardFile = QStringLiteral("board1.KVL");
        s.titles.dilog = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};
        return s;
    }
    boardsim::Board board{1, 21};
    View view;
};

} // namespace

TEST_F(RetrievalTest, KwRequestsBlocksAndLinesByteForByte)
{
    // kW meters 1 and 2 at 15 minutes: R 10, P 95; 27 records on 3/8.
    setSetup({{9, 3}, {10, 15}, {15, 10}});
    QByteArray recs;
    for (int q = 0; q < 27; ++q)
        recs += boardsim::historyStamp(3, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
    boardsim::logRecords(board, 54, 0, 10, recs);
    BoardLink link(board);
    Retrieval run(link, view, settings({KwMeter}, {3, 8, 3, 10}));
    QByteArray csv;
    board.clearLog();
    const RetrievalResult r = run.run(csv);
    EXPECT_TRUE(r.ok());
    const QList<QByteArray> sent = board.requests();
    ASSERT_EQ(sent.size(), 5);
    EXPECT_EQ(hex(sent[0]), "05 01 5F 00 68 03");
    EXPECT_EQ(hex(sent[1]), "05 01 36 05 5F 03 08 03 0A BB 03");
    for (int i = 2; i < 5; ++i)
        EXPECT_EQ(hex(sent[i]), "0D");
    const QList<QByteArray>& replies = link.replies;
    EXPECT_EQ(replies[1].size(), 97);
    EXPECT_EQ(replies[4].at(4), 0); // the end marker
    EXPECT_EQ(run.store().blockstat(), 3);
    EXPECT_EQ(r.lines, 27);
    EXPECT_TRUE(csv.startsWith("System Name,Board Name,Date & Time,kw_A,kw_B,kw_\r\n"
                               "Plant,board1.KVL,3/ 8 /24   0:0,           0 , 0 ,\r\n"));
    EXPECT_TRUE(csv.endsWith(" \r\n \r\n"));
    EXPECT_EQ(view.states.last(), qMakePair(int(KwMeter), ItemState::Done));
}

TEST_F(RetrievalTest, KwhSectionTotalsAndStatements)
{
    setSetup({{16, 1}, {22, 6}});
    QByteArray recs;
    for (int d = 1; d <= 3; ++d) {
        recs += boardsim::historyStamp(5, d, 0);
        const int v = d * 10;
        recs += char(v) + QByteArray(3, '\0');
    }
    boardsim::logRecords(board, 53, 0, 6, recs);
    QTemporaryDir dir;
    RetrievalSettings s = settings({KwhMeter1}, {5, 1, 5, 31});
    s.submeter = true;
    s.statementBase = dir.filePath(QStringLiteral("May"));
    s.billing = [](int meter) {
        BillingFields b;
        b.tenant = meter == 1 ? QStringLiteral("Shop/1") : QString();
        b.price = QStringLiteral("0.12");
        return b;
    };
    BoardLink link(board);
    Retrieval run(link, view, s);
    QByteArray csv;
    EXPECT_TRUE(run.run(csv).ok());
    EXPECT_EQ(csv, "System Name,Board Name,Date,kwh_A,\r\n"
                   "Plant,board1.KVL,5/ 1 /24,   10 ,\r\n"
                   "Plant,board1.KVL,5/ 2 /24,   20 ,\r\n"
                   "Plant,board1.KVL,5/ 3 /24,   30 ,\r\n"
                   ",,Total KwH Usage:,60,0,0,0\r\n \r\n \r\n");
    QFile st(dir.filePath(QStringLiteral("MayMeter1_Shop_1.txt")));
    ASSERT_TRUE(st.open(QIODevice::ReadOnly));
    EXPECT_TRUE(st.readAll().contains("Amount Due:  $7.20\r\n"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("MayMeter4_.txt"))));
    // The totals start from zero for the next board.
    EXPECT_EQ(run.totals(), (std::array<double, 4>{}));
}

TEST_F(RetrievalTest, OldLayoutSetupFailureRetriesAndCancel)
{
    // Firmware 19: command 44, meter number as P, 103-byte blocks; run times unticked.
    board.setFirmware(19);
    boardsim::logRecords(board, 53, 2, 6, boardsim::historyStamp(4, 2, 0) + QByteArray("\x07\0\0\0", 4));
    BoardLink link(board);
    RetrievalSettings s = settings({KwhMeter2, Runtimes}, {4, 1, 4, 5});
    s.tryagain = 2;
    Retrieval run(link, view, s);
    QByteArray csv;
    board.clearLog();
    EXPECT_TRUE(run.run(csv).ok());
    EXPECT_EQ(hex(board.requests()[0]), "05 01 2C 00 35 03");
    EXPECT_EQ(hex(board.requests()[1]), "05 01 35 05 02 04 01 04 05 53 03");
    EXPECT_EQ(csv.toStdString(), "System Name,Board Name,Point Name,Date,kwh,Meter: 2\r\n"
                   "Plant,board1.KVL,B,4/ 2 /24,               7 \r\n"
                   ",,,,,Total KwH Usage,7\r\n \r\n \r\n");
    EXPECT_FALSE(run.selected()[Runtimes]);
    EXPECT_EQ(run.tryagain(), 20);

    // The set-up read is tried 1 + 2 times, then the board's run ends unwritten.
    board.inject({boardsim::Fault::Silence, -1, 0, -1});
    board.clearLog();
    Retrieval failing(link, view, s);
    csv.clear();
    const RetrievalResult f = failing.run(csv);
    EXPECT_TRUE(f.setupFailed);
    EXPECT_EQ(board.requests().size(), 3);
    EXPECT_TRUE(csv.isEmpty());
    board.clearFaults();

    // A block lost after the first: the whole request is repeated and its
    // records are written once.
    QByteArray ai;
    for (int q = 0; q < 12; ++q)
        ai += boardsim::historyStamp(3, 1, q) + QByteArray(16, '\x01');
    boardsim::logRecords(board, 56, 0, 18, ai);
    board.inject({boardsim::Fault::Delay, -1, 0, 2}); // the set-up read and the first block pass
    board.inject({boardsim::Fault::Silence, -1, 0, 1});
    Retrieval lost(link, view, settings({Inputs}, {3, 1, 3, 1}));
    csv.clear();
    EXPECT_TRUE(lost.run(csv).ok());
    EXPECT_TRUE(view.statuses.contains("Did Not Receive Complete Data Block Trying Again"));
    EXPECT_EQ(csv.count("Plant,board1.KVL,Temperature Inputs,3/1/24 0:0,"), 1);
    EXPECT_EQ(csv.count("\r\n"), 1 + 12 + 2);

    // Cancel during the run: no further request, the result says so.
    view.cancelAfter = 2;
    Retrieval cancelled(link, view, settings({KwhMeter1, KwMeter, Inputs}, {4, 1, 4, 5}));
    csv.clear();
    const RetrievalResult c = cancelled.run(csv);
    EXPECT_TRUE(c.cancelled);
    EXPECT_FALSE(c.ok());
    EXPECT_EQ(finalStatus({{QStringLiteral("b1.KVL"), c}}), "History Upload Cancelled");
}

// The link to the simulated board, on which the end marker of the request
// for the days from `firstDay` is lost on its first try (on every try when
// `every`); `lost` runs when it is.
struct LostEndMarkerLink : HistoryLink {
    LostEndMarkerLink(boardsim::Board& b, int day, bool always) : in(b), firstDay(day), every(always) {}
    bool versionCheck(int& f, int& y) override { return in.versionCheck(f, y); }
    std::optional<QByteArray> exchange(int cmd, const std::vector<int>& data, int len) override
    {
        const std::optional<QByteArray> r = in.exchange(cmd, data, len);
        on = cmd == kCmdKw && data.at(2) == firstDay;
        if (!on)
            return r;
        ++tries;
        return deliver(r);
    }
    std::optional<QByteArray> nextBlock(int len) override { return deliver(in.nextBlock(len)); }
    std::optional<QByteArray> deliver(const std::optional<QByteArray>& r)
    {
        const bool end = r && r->size() > 5 && r->at(4) == 0 && r->at(5) == 0;
        if (!on || !end || (tries > 1 && !every))
            return r;
        if (lost)
            lost();
        return std::nullopt;
    }
    BoardLink in;
    int firstDay;
    bool every;
    std::function<void()> lost;
    bool on = false;
    int tries = 0;
};

// The first try of a request loses its end marker after five blocks; by the
// next try the board's range has shrunk to four. The next try is whole and
// is taken: the file holds what the board holds.
TEST_F(RetrievalTest, AWholeTryIsTakenWhateverEarlierTriesReceived)
{
    setSetup({{9, 3}, {10, 15}, {15, 10}});
    const auto records = [](int from, int to) {
        QByteArray recs;
        for (int q = from; q < to; ++q)
            recs += boardsim::historyStamp(3, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
        return recs;
    };
    boardsim::logRecords(board, 54, 0, 10, records(9, 45));
    QByteArray clean;
    {
        BoardLink link(board);
        View quiet;
        ASSERT_TRUE(Retrieval(link, quiet, settings({KwMeter}, {3, 6, 3, 10})).run(clean).ok());
    }
    ASSERT_EQ(clean.count("\r\n"), 1 + 36 + 2);
    boardsim::historyOf(board).records[{54, 0}] = records(0, 45);
    LostEndMarkerLink link(board, 6, false);
    link.lost = [&] { boardsim::historyOf(board).records[{54, 0}] = records(9, 45); };
    Retrieval run(link, view, settings({KwMeter}, {3, 6, 3, 10}));
    QByteArray csv;
    const RetrievalResult r = run.run(csv);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(link.tries, 2);
    EXPECT_EQ(csv, clean);
    EXPECT_EQ(r.lines, 36);
    EXPECT_TRUE(view.statuses.contains("Did Not Receive Complete Data Block Trying Again"));
}

// A chunk the board holds no records of ends with the end marker alone: at
// once when nothing of an earlier try is owed. After a try whose end marker
// was lost, an end marker alone may be that one: the try waits on for its
// own reply, and the next try's end marker is taken.
TEST_F(RetrievalTest, AnEmptyChunkEndsRightAndAfterALostEndMarkerIsAskedOnceMore)
{
    setSetup({{9, 3}, {10, 15}, {15, 10}});
    QByteArray recs;
    for (int q = 0; q < 27; ++q)
        recs += boardsim::historyStamp(3, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
    {
        BoardLink empty(board); // nothing logged: the first reply is the end marker
        View quiet;
        QByteArray csv;
        board.clearLog();
        const RetrievalResult r = Retrieval(empty, quiet, settings({KwMeter}, {3, 6, 3, 10})).run(csv);
        EXPECT_TRUE(r.ok());
        int requests = 0;
        for (const QByteArray& f : board.requests())
            requests += f.size() > 2 && f[2] == char(kCmdKw);
        EXPECT_EQ(requests, 1);
        EXPECT_EQ(r.lines, 0);
    }
    boardsim::logRecords(board, 54, 0, 10, recs);
    LostEndMarkerLink link(board, 6, false);
    // Lost after three blocks; meanwhile the board drops the records.
    link.lost = [&] { boardsim::historyOf(board).records[{54, 0}] = QByteArray(); };
    Retrieval run(link, view, settings({KwMeter}, {3, 6, 3, 10}));
    QByteArray csv;
    const RetrievalResult r = run.run(csv);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(link.tries, 3);
    EXPECT_EQ(r.lines, 0);
}

// A request whose every try loses its end marker fails after its tries; its
// records are missing, the run names its days and goes on.
TEST_F(RetrievalTest, ARequestThatNeverEndsIsNamedAndTheNextOneRead)
{
    setSetup({{9, 3}, {10, 15}, {15, 10}});
    QByteArray recs;
    for (int q = 0; q < 27; ++q)
        recs += boardsim::historyStamp(3, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
    for (int q = 0; q < 9; ++q)
        recs += boardsim::historyStamp(3, 11, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
    boardsim::logRecords(board, 54, 0, 10, recs);
    LostEndMarkerLink link(board, 6, true);
    Retrieval run(link, view, settings({KwMeter}, {3, 6, 3, 12}));
    QByteArray csv;
    const RetrievalResult r = run.run(csv);
    EXPECT_EQ(link.tries, 21);
    EXPECT_EQ(r.failedItems, QStringList{"KW Meter 1 3-6-3-10"});
    EXPECT_EQ(finalStatus({{QStringLiteral("board1.KVL"), r}}),
              "History Upload Incomplete; failed: KW Meter 1 3-6-3-10");
    // The 11th only.
    EXPECT_EQ(r.lines, 9);
    EXPECT_EQ(csv.count("\r\n"), 1 + 9 + 2);
    EXPECT_FALSE(csv.contains("Plant,board1.KVL,3/ 8 /24   0:0,"));
    EXPECT_TRUE(csv.contains("Plant,board1.KVL,3/ 11 /24  0:0,")) << csv.toStdString();
    EXPECT_EQ(view.states.last(), qMakePair(int(KwMeter), ItemState::Done));
}

TEST(RetrievalStatus, FinalStatusNamesFailures)
{
    RetrievalResult ok;
    RetrievalResult failed;
    failed.failedItems << QStringLiteral("Analog Inputs (1-8)");
    EXPECT_EQ(finalStatus({{QStringLiteral("a.KVL"), ok}}), "History Upload Complete !!!!");
    EXPECT_EQ(finalStatus({{QStringLiteral("a.KVL"), ok}, {QStringLiteral("b.KVL"), failed}}),
              "History Upload Incomplete; failed: b.KVL: Analog Inputs (1-8)");
    // A board asked nothing, and a file not written, are named with why.
    RetrievalResult refused;
    refused.refused = QStringLiteral("bMeter1_.txt is read-only: permission denied");
    RetrievalResult unwritten;
    unwritten.error = QStringLiteral("cMeter2_.txt cannot be written: no space left on device");
    EXPECT_FALSE(refused.ok());
    EXPECT_EQ(finalStatus({{QStringLiteral("b.KVL"), refused}, {QStringLiteral("c.KVL"), unwritten}}),
              "History Upload Incomplete; failed: b.KVL: not retrieved (bMeter1_.txt is read-only: permission "
              "denied), c.KVL: cMeter2_.txt cannot be written: no space left on device");
    // A file passed over on purpose is named after the outcome and is no
    // failure: with every board retrieved the upload is complete.
    RetrievalResult copy;
    copy.passedOver = QStringLiteral("a copy");
    EXPECT_TRUE(copy.ok());
    EXPECT_EQ(finalStatus({{QStringLiteral("a.KVL"), ok}, {QStringLiteral("a - Copy.KVL"), copy}}),
              "History Upload Complete !!!!; passed over: a - Copy.KVL: a copy");
    EXPECT_EQ(finalStatus({{QStringLiteral("a - Copy.KVL"), copy}, {QStringLiteral("b.KVL"), failed}}),
              "History Upload Incomplete; failed: b.KVL: Analog Inputs (1-8); passed over: a - Copy.KVL: a copy");
}

// Damaged replies from the board: truncated, random and mutated blocks give
// no crash, no hang and a failed request.
TEST_F(RetrievalTest, DamagedRepliesFailCleanly)
{
    setSetup({{2, 1}, {3, 15}, {8, 4}});
    QRandomGenerator rng(7);
    struct Scripted : HistoryLink {
        bool versionCheck(int& f, int& y) override
        {
            f = 21;
            y = 24;
            return true;
        }
        std::optional<QByteArray> exchange(int cmd, const std::vector<int>&, int len) override
        {
            if (cmd == 95) {
                QByteArray r = QByteArray("\x05\x01\x5F\x32", 4) + QByteArray(50, '\0') + QByteArray("\0\x03", 2);
                r[5] = 1;
                r[6] = 15;
                r[11] = 4;
                return r;
            }
            return next(len);
        }
        std::optional<QByteArray> nextBlock(int len) override { return next(len); }
        std::optional<QByteArray> next(int len)
        {
            if (++count > 40)
                return std::nullopt;
            QByteArray b(rng->bounded(2) ? len : rng->bounded(len + 5), '\0');
            for (auto& c : b)
                c = char(rng->bounded(256));
            if (b.size() >= 6 && rng->bounded(4) == 0)
                b[4] = b[5] = 0;
            return b;
        }
        QRandomGenerator* rng = nullptr;
        int count = 0;
    };
    for (int i = 0; i < 2000; ++i) {
        Scripted link;
        link.rng = &rng;
        View quiet;
        RetrievalSettings s = settings({Inputs, KwMeter}, {3, 1, 3, 31});
        s.tryagain = 0;
        Retrieval run(link, quiet, s);
        QByteArray csv;
        const RetrievalResult r = run.run(csv);
        EXPECT_TRUE(r.ok() || !r.failedItems.isEmpty());
    }
}
