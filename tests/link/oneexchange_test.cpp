// One exchange at a time on the line, on each carrier of a simulated board:
// what the link learns of one board's or one command's timing lengthens no
// other's waits, no frame goes out into a reply that may still be coming
// whatever cut its exchange, and two tries' acknowledgements that come
// together fail nothing.

#include "support/carrierlinkfixture.h"
#include "support/holdstold.h"
#include "support/slowboard.h"

#include "common/numtext.h"

#include <QTimer>
#include <functional>
#include <optional>

using namespace tvx;
using namespace tvx::test;

namespace {

class OneExchange : public CarrierLinkTest {
protected:
    void SetUp() override
    {
        CarrierLinkTest::SetUp();
        board->addAddress(3);
    }
    // When the board received its last frame of the command (-1: none).
    double receivedAt(int cmd) const
    {
        for (auto it = board->log().rbegin(); it != board->log().rend(); ++it)
            if (!it->fromBoard && it->bytes.size() > 2 && (it->bytes[2] & 0xFF) == cmd)
                return it->at;
        return -1;
    }
    // Runs `cut` in the first event pass once the board has received a
    // frame of `cmd` (or at once in the next event pass when `cmd` is -1).
    void cutWhen(int cmd, std::function<void()> cut)
    {
        auto* t = new QTimer(&form6());
        t->setInterval(0);
        QObject::connect(t, &QTimer::timeout, t, [this, t, cmd, cut] {
            if (cmd >= 0 && receivedAt(cmd) < 0)
                return;
            t->stop();
            t->deleteLater();
            cut();
        });
        t->start();
    }

};

// A lost frame of board 1 costs at most three reply waits, from its first
// try to the next request, after a reply 1.8 reply waits late of another
// board; after one of board 1 to another command, the board has shown its
// replies may stray that far, and its first try waits for that spread (at
// most two and a quarter reply waits): three and a half.
TEST_P(OneExchange, ALostFrameCostsAtMostThreeReplyWaitsAfterAnotherBoardsOrKindsSlowReply)
{
    for (const int slow : {3, 1}) {
        SCOPED_TRACE(slow == 3 ? "another board's slow reply" : "its own slow reply of another command");
        form6().newConnection();
        board->clearLog();
        timedate().address = 1;
        exchange(7, {}, 14);
        ASSERT_FALSE(failed());
        timedate().address = static_cast<std::uint8_t>(slow);
        board->inject({boardsim::Fault::Delay, -1, 1.8 * wait});
        exchange(7, {}, 14);
        ASSERT_TRUE(failed());
        timedate().address = 1;
        board->addRule({90, {}, 0, false, false, 1});
        exchange(90, bytesOf({1, 2, 3}), 1);
        ASSERT_TRUE(failed());
        const double first = receivedAt(90);
        exchange(90, bytesOf({1, 2, 3}), 1);
        ASSERT_FALSE(failed());
        exchange(41, QByteArray(15, '\x01'), 1);
        EXPECT_FALSE(failed());
        EXPECT_LT(receivedAt(41) - first, (slow == 3 ? 3 : 3.5) * wait);
        board->clearRules();
    }
}

// A read answered half a reply wait after its frame is cut: by the abort
// flag in its wait, by the abort flag as its frame goes out, by a Cancel,
// by a hang-up. The next frame, a read of another command, reaches the board only
// once the read's reply has gone out, or the read never went out.
TEST_P(OneExchange, NoFrameGoesOutWhileACutExchangesReplyMayStillCome)
{
    struct Cut {
        const char* what;
        int when; // the command whose frame the board has received, or -1: the first event pass
        std::function<void()> cut;
    };
    const Cut cuts[] = {
        {"the abort flag in the wait", 7, [] { form6().flush = 1; }},
        {"the abort flag as the frame goes out", -1, [] { form6().flush = 1; }},
        {"a Cancel", 7, [] { form6().timeout = static_cast<std::int32_t>(form6().tdelay); }},
        {"a hang-up", 7,
         [] {
             form6().newConnection();
             form6().timeout = static_cast<std::int32_t>(form6().tdelay);
         }},
    };
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.what);
        form6().newConnection();
        board->clearLog();
        board->setReplyDelay(0.5 * wait);
        cutWhen(c.when, c.cut);
        exchange(7, {}, 14);
        EXPECT_TRUE(failed());
        form6().flush = 0;
        board->setReplyDelay(0);
        // A read whose reply names another command.
        exchange(57, bytesOf({0x01, 0x2C, 0x02}), 8);
        EXPECT_FALSE(failed());
        const double read = receivedAt(7);
        if (read >= 0) {
            ASSERT_EQ(board->replies().size(), 2);
            EXPECT_GE(receivedAt(57), read + 0.5 * wait);
        }
    }
}

// The board's acknowledgement of a write is held back and goes out in one
// piece with that of the write's retry: the retry is done, nothing failed.
TEST_P(OneExchange, TwoAcknowledgementsTogetherFailNothing)
{
    board->glueNextReply();
    exchange(90, bytesOf({1, 2, 3}), 1);
    ASSERT_TRUE(failed());
    exchange(90, bytesOf({1, 2, 3}), 1);
    EXPECT_FALSE(failed());
    EXPECT_FALSE(shown("Critical Comm Error"));
    exchange(41, QByteArray(15, '\x01'), 1);
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->requests().size(), 3);
}

// A request is a retry only when its own caller sends it again: another
// caller's request with the same bytes (another window's read of the same
// box) waits for the reply still due to the first, cut in its wait, and
// never goes out into it.
TEST_P(OneExchange, AnotherCallersSameRequestWaitsForTheReplyDue)
{
    TransferArray other = makeTransfer();
    board->setReplyDelay(0.6 * wait);
    cutWhen(7, [] { form6().flush = 1; });
    exchange(7, {}, 14);
    EXPECT_TRUE(failed());
    form6().flush = 0;
    board->setReplyDelay(0);
    for (int i = 1; i <= 4; ++i)
        other[i] = txd[i];
    form6().sendit(other);
    form6().receive(rxd);
    EXPECT_FALSE(failed());
    EXPECT_EQ(rxd[3], 7);
    ASSERT_EQ(board->requests().size(), 2);
    ASSERT_GE(board->replies().size(), 1);
    // The second frame reached the board once the first reply had gone out.
    double firstReply = -1;
    for (const auto& e : board->log())
        if (e.fromBoard) {
            firstReply = e.at;
            break;
        }
    EXPECT_GE(receivedAt(7), firstReply);
}

// A board silent for a number of tries of a read answers the next: the
// next frame, another board's read or a write, goes out with no hold once
// it has answered; each unanswered try is held at most once before the
// next. How soon (within half a reply wait of the answer) and what a try
// costs (at most one and a half reply waits) are the bench's figures
// (bench_link 11); here a few reply waits more are a stall.
TEST_P(OneExchange, ABoardThatAnswersAgainIsReadOnAtOnce)
{
    const double stall = 5 * wait;
    for (const int silent : {1, 3, 10}) {
        SCOPED_TRACE(silent);
        form6().newConnection();
        board->clearLog();
        timedate().address = 1;
        exchange(7, {}, 14);
        ASSERT_FALSE(failed());
        board->addRule({57, {}, 0, false, false, silent});
        HoldsTold holds;
        const double first = programSeconds();
        int tries = 0;
        do {
            exchange(57, bytesOf({0x01, 0x2C, 0x02}), 8);
            ++tries;
        } while (failed() && tries < 20);
        ASSERT_FALSE(failed());
        EXPECT_EQ(tries, silent + 1);
        EXPECT_LE(holds.count(), silent);
        EXPECT_LT(programSeconds() - first, silent * 1.5 * wait + stall);
        holds.clear();
        const double answered = programSeconds();
        timedate().address = 3;
        exchange(7, {}, 14);
        EXPECT_FALSE(failed());
        timedate().address = 1;
        exchange(90, bytesOf({1, 2, 3}), 1);
        EXPECT_FALSE(failed());
        EXPECT_EQ(holds.count(), 0) << "held after the answer";
        EXPECT_LT(programSeconds() - answered, stall);
        board->clearRules();
    }
}

// A board that answers every frame two reply waits late (its replies come
// while the next try is out), a round of status reads of five kinds over
// and over, each tried up to four times as the status cycle does: once the
// board has answered, each kind is read within two of its tries, and every
// value read is its own.
TEST_P(OneExchange, ABoardTwoRepliesWaitsLateReadsEachCommandWithinTwoTries)
{
    board->commands().add(52, [](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, QByteArray::fromHex("3435363738"));
    });
    board->writeMemory(0x012C, QByteArray::fromHex("1112"));
    board->writeMemory(0x0200, QByteArray::fromHex("21222324"));
    board->writeMemory(0x0300, QByteArray::fromHex("3132333435363738"));
    struct Read {
        int cmd;
        QByteArray data;
        int length;
        QByteArray own; // the reply's data bytes
    };
    const Read reads[] = {
        {7, {}, 14, {}},
        {52, {}, 11, QByteArray::fromHex("3435363738")},
        {57, bytesOf({0x01, 0x2C, 0x02}), 8, QByteArray::fromHex("1112")},
        {57, bytesOf({0x02, 0x00, 0x04}), 10, QByteArray::fromHex("21222324")},
        {57, bytesOf({0x03, 0x00, 0x08}), 14, QByteArray::fromHex("3132333435363738")},
    };
    board->setReplyDelay(2 * wait);
    for (int round = 0; round < 2; ++round) {
        int all = 0;
        for (const Read& r : reads) {
            SCOPED_TRACE(QStringLiteral("round %1, command %2").arg(round).arg(r.cmd).toStdString());
            int tries = 0;
            do {
                exchange(r.cmd, r.data, r.length);
                ++tries;
            } while (failed() && tries < 4);
            ASSERT_FALSE(failed());
            if (!r.own.isEmpty())
                EXPECT_EQ(replyBytes(r.length).mid(4, r.own.size()).toHex(), r.own.toHex());
            EXPECT_LE(tries, round == 0 && &r == &reads[0] ? 3 : 2);
            all += tries;
        }
        // Once each time is learnt from its first certain reply, a round
        // misses at most one try (its reply due at the very end of a wait).
        if (round > 0)
            EXPECT_LE(all, std::ssize(reads) + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Carriers, OneExchange, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

} // namespace
