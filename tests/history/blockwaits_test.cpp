// The link's wait figures of a block transfer: what the history windows'
// labels `hutbtout` and `tstat` show after each reply, and after which
// replies the run has them shown.
#include "boardsim/boardsim.h"
#include "boardsim/commands_history.h"
#include "boardsim/historylink.h"
#include "history/blockwaits.h"
#include "history/retrieval.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace tvx::history;

namespace {

TEST(BlockWaits, FiguresAfterEachReply)
{
    const QString wait = QStringLiteral("0.20");
    struct Row {
        BlockReply reply;
        int timeout;
        std::optional<QString> hutbtout;
        std::optional<QString> tstat;
    };
    const Row rows[] = {
        {BlockReply::Request, 0, QStringLiteral("0"), std::nullopt},
        {BlockReply::NextBlock, 0, wait, QStringLiteral("0")},
        {BlockReply::NextBlock, 4, wait, QStringLiteral("4")}, // not answered
        {BlockReply::EndMarker, 0, QStringLiteral("0"), std::nullopt},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(static_cast<int>(r.reply));
        const WaitFigures f = waitFigures(r.reply, r.timeout, wait);
        EXPECT_EQ(f.hutbtout, r.hutbtout);
        EXPECT_EQ(f.tstat, r.tstat);
    }
}

struct View : RetrievalView {
    void waited(BlockReply r) override { replies.push_back(r); }
    std::vector<BlockReply> replies;
};

// The board's link, with the further blocks given by number (1 the first
// after the request's reply) lost once.
struct LossyLink : boardsim::HistoryBoardLink {
    using HistoryBoardLink::HistoryBoardLink;
    std::optional<QByteArray> nextBlock(int len) override
    {
        auto r = HistoryBoardLink::nextBlock(len);
        return lose.erase(++next) ? std::nullopt : r;
    }
    std::set<int> lose;
    int next = 0;
};

// kW meters 1 and 2 at 15 minutes on 3/8: three blocks and the end marker.
// The figures are shown after the request's reply, after every wait for a
// further block (the end marker's too, and one not answered), and once more
// when the end marker ends the transfer.
TEST(BlockWaits, ShownAfterEveryReplyOfTheTransfer)
{
    boardsim::Board board{1, 21};
    board.clock().year = 24;
    boardsim::addHistoryCommands(board);
    QByteArray s(50, '\0');
    s[8] = 3;
    s[9] = 15;
    s[14] = 10;
    boardsim::historyOf(board).setup = s;
    QByteArray recs;
    for (int q = 0; q < 27; ++q)
        recs += boardsim::historyStamp(3, 8, q) + (char(q) + QByteArray(3, '\0')).repeated(2);
    boardsim::logRecords(board, 54, 0, 10, recs);
    using R = BlockReply;
    const std::vector<R> whole = {R::Request, R::NextBlock, R::NextBlock, R::NextBlock, R::EndMarker};
    for (const bool lost : {false, true}) {
        SCOPED_TRACE(lost ? "the second further block lost" : "every block answered");
        LossyLink link(board);
        if (lost)
            link.lose = {2};
        View view;
        Retrieval run(link, view, {});
        ASSERT_TRUE(run.readSetup());
        QByteArray csv;
        const Request q{95, 3, 8, 3, 10};
        if (lost) {
            EXPECT_FALSE(run.receive(54, q, csv));
            EXPECT_EQ(view.replies, (std::vector<R>{R::Request, R::NextBlock, R::NextBlock}));
            view.replies.clear();
        }
        EXPECT_TRUE(run.receive(54, q, csv));
        EXPECT_EQ(view.replies, whole);
    }
}

} // namespace
