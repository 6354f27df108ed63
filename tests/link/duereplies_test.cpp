// The due-reply rule on its own: rows of requests, replies and times, as
// the link meets them, against a carrier that only holds bytes.

#include "boardsim/heldbytes.h"
#include "link/duereplies.h"
#include "link/frame.h"

#include <gtest/gtest.h>

#include <vector>

using namespace tvx;

namespace {

using HeldBytes = boardsim::HeldBytes;

QByteArray bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

struct Req {
    QByteArray bytes; // start byte to last data byte
    int reply = 0;    // its reply length
};
// A reply of `n` bytes naming the request (and block `block`, when not -1).
QByteArray replyTo(const Req& q, int block = -1)
{
    QByteArray r = q.bytes.left(4);
    r.resize(q.reply, '\x11');
    if (block >= 0)
        r[4] = char(block);
    return r;
}

const Req clock1{bytes({5, 1, 7, 0}), 14};
const Req clock3{bytes({5, 3, 7, 0}), 14};
const Req read300{bytes({5, 1, 57, 3, 1, 0x2C, 2}), 8};
const Req read302{bytes({5, 1, 57, 3, 1, 0x2E, 2}), 8};
const Req write90{bytes({5, 1, 90, 3, 1, 2, 3}), 1};
const Req write41{bytes({5, 1, 41, 1, 1}), 1};
const Req read123{bytes({5, 3, 123, 0}), 10};
const Req kwh{bytes({5, 1, 53, 5, 95, 3, 8, 3, 10}), 97};

enum class Op {
    Ends,   // a wait of `q` ended at `at`: `reply` had come of its reply
    Comes,  // `reply` comes on the line
    Waits,  // whether `q` must wait before it goes out at `at`
    Drops,  // whether the front of the input is free of others' replies for `q` (block `block`)
    NewConnection, // a hang-up and a redial on the same carrier
};
struct Row {
    Op op;
    Req q;
    double at = 0;
    QByteArray reply{};
    bool expect = false;
    int block = -1;
    int left = -1; // bytes left in the input after Drops (-1: not looked at)
    double took = -1; // Ends: seconds the reply took (-1: at once, or the whole wait when none came)
};
struct Case {
    const char* what;
    std::vector<Row> rows;
};

constexpr double kWait = 2.0;

void run(const Case& c)
{
    SCOPED_TRACE(c.what);
    HeldBytes line;
    DueReplies due;
    int n = 0;
    for (const Row& r : c.rows) {
        SCOPED_TRACE(++n);
        switch (r.op) {
        case Op::Ends: {
            line.comes(r.reply);
            DueReplies::Ended e;
            e.request = r.q.bytes;
            e.length = r.q.reply;
            e.got = static_cast<int>(r.reply.size());
            e.mark = line.received();
            e.first = r.reply.isEmpty() ? char(0) : r.reply[0];
            e.start = r.at - (r.took >= 0 ? r.took : r.reply.isEmpty() ? kWait : 0.2); // an answer comes at once
            e.answered = r.at;
            e.now = r.at;
            e.wait = kWait;
            e.connection = 1;
            due.waitEnded(line, e);
            line.clearInput();
            break;
        }
        case Op::Comes:
            line.comes(r.reply);
            break;
        case Op::NewConnection:
            due.clear();
            break;
        case Op::Waits:
            EXPECT_EQ(due.mustWait(line, r.q.bytes, r.q.reply, 1, r.at), r.expect);
            break;
        case Op::Drops:
            EXPECT_EQ(due.dropOthers(line, r.q.bytes, r.q.reply, DueReplies::Block(r.block, r.block >= 0)), r.expect);
            if (r.left >= 0) {
                EXPECT_EQ(line.count(), r.left);
            }
            break;
        }
    }
}

const QByteArray kAckByte(1, char(kAck));
const QByteArray kNakByte(1, char(kNak));

TEST(DueReplies, EachReplyIsTakenOnlyByItsOwnRequest)
{
    const Case cases[] = {
        {"nothing due", {{Op::Waits, read300, 0}}},
        {"a retry goes out at once", {{Op::Ends, read300, 2}, {Op::Waits, read300, 2.1}}},
        {"another command waits while the reply may still come",
         {{Op::Ends, clock1, 2}, {Op::Waits, read300, 2.1, {}, true}, {Op::Waits, read300, 3.9, {}, true},
          {Op::Waits, read300, 4.0}}},
        {"another address the same", {{Op::Ends, clock1, 2}, {Op::Waits, clock3, 3.9, {}, true}, {Op::Waits, clock3, 4.0}}},
        {"another command goes once the reply has come",
         {{Op::Ends, clock1, 2}, {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Waits, read300, 2.2}}},
        {"half a reply of another command holds the line for its rest",
         {{Op::Ends, clock1, 2}, {Op::Comes, {}, 0, replyTo(clock1).left(6)}, {Op::Waits, write41, 2.2, {}, true},
          {Op::Comes, {}, 0, replyTo(clock1).mid(6)}, {Op::Waits, write41, 2.3}}},
        {"a reply owed over a connection that was hung up keeps the line quiet until it can no longer come",
         {{Op::Ends, clock1, 2}, {Op::NewConnection, {}}, {Op::Waits, read300, 3.9, {}, true}, {Op::Waits, read300, 4.0}}},
        {"the same command with other data waits one reply wait",
         {{Op::Ends, read300, 2}, {Op::Waits, read302, 2.1, {}, true}, {Op::Waits, read302, 3.9, {}, true},
          {Op::Waits, read302, 4.0}}},
        {"the same command goes once the late reply has been dropped",
         {{Op::Ends, read300, 2}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Waits, read302, 2.5}}},
        {"a write waits for an unanswered write's acknowledgement",
         {{Op::Ends, write90, 2}, {Op::Waits, write41, 2.1, {}, true}, {Op::Comes, {}, 0, kAckByte},
          {Op::Waits, write41, 2.2}}},
        {"a read waits for a write's acknowledgement", {{Op::Ends, write90, 2}, {Op::Waits, clock1, 2.1, {}, true}}},
        {"a write waits for half a read", {{Op::Ends, clock1, 2, bytes({5, 1, 7})}, {Op::Waits, write41, 2.1, {}, true}}},
        {"a retry of a half-answered read waits for its rest",
         {{Op::Ends, read300, 2, bytes({5, 1, 57})}, {Op::Waits, read300, 2.1, {}, true},
          {Op::Comes, {}, 0, QByteArray(5, '\x11')}, {Op::Waits, read300, 2.2}}},
        {"a late reply naming another request is dropped",
         {{Op::Ends, clock1, 2}, {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Drops, read300, 0, {}, true, -1, 0}}},
        {"half of it is waited for",
         {{Op::Ends, clock1, 2}, {Op::Comes, {}, 0, replyTo(clock1).left(6)}, {Op::Drops, read300, 0, {}, false, -1, 6}}},
        {"its own reply stays", {{Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, read300, 0, {}, true, -1, 8}}},
        {"a retry answered by the first try's late reply holds the line for its own",
         {{Op::Ends, write90, 2}, {Op::Ends, write90, 2.2, kAckByte}, {Op::Waits, write41, 2.3, {}, true},
          {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write41, 2.4}}},
    };
    for (const Case& c : cases)
        run(c);
}

// What a refused or lost frame leaves due: a refusal is whole, a retry's
// own reply stays due until it comes or can no longer come, a block names
// its number.
TEST(DueReplies, ARefusedOrLostFrameLeavesOnlyItsOwnReplyDue)
{
    const Case cases[] = {
        {"a refused read leaves nothing due",
         {{Op::Ends, read123, 2, kNakByte}, {Op::Waits, read123, 2.1}, {Op::Waits, write41, 2.1},
          {Op::Waits, clock3, 2.1}}},
        {"a refused write leaves nothing due", {{Op::Ends, write90, 2, kNakByte}, {Op::Waits, write41, 2.1}}},
        {"a read that began with the start byte waits for its rest",
         {{Op::Ends, read123, 2, bytes({5})}, {Op::Waits, write41, 2.1, {}, true}}},
        {"a retry's own reply is due as long after the answer as the answer came after the first try, and "
         "half a reply wait more",
         {{Op::Ends, write90, 2}, {Op::Ends, write90, 2.2, kAckByte}, {Op::Waits, write41, 5.3, {}, true},
          {Op::Waits, write41, 5.4}}},
        {"a retry answered late the same, up to three reply waits from the first try",
         {{Op::Ends, write90, 2}, {Op::Ends, write90, 2.5, kAckByte}, {Op::Waits, write41, 5.9, {}, true},
          {Op::Waits, write41, 6.0}}},
        {"once the board has answered, a try it left unanswered is waited for two reply waits past its own",
         {{Op::Ends, write41, 1, kAckByte}, {Op::Ends, write90, 4}, {Op::Waits, write41, 7.9, {}, true},
          {Op::Waits, write41, 8.0}}},
        {"a next-block byte's late end marker is waited for before the request is made again",
         {{Op::Ends, kwh, 1, replyTo(kwh, 1)}, {Op::Ends, Req{{}, 97}, 4}, {Op::Waits, kwh, 6.9, {}, true},
          {Op::Comes, {}, 0, replyTo(kwh, 0).left(5) + QByteArray(92, '\0')}, {Op::Waits, kwh, 7.0}}},
        {"a block not asked for is dropped",
         {{Op::Comes, {}, 0, replyTo(kwh, 2)}, {Op::Drops, kwh, 0, {}, true, 1, 0},
          {Op::Comes, {}, 0, replyTo(kwh, 1)}, {Op::Drops, kwh, 0, {}, true, 1, 97}}},
        {"a block's number is waited for",
         {{Op::Comes, {}, 0, replyTo(kwh, 2).left(5)}, {Op::Drops, kwh, 0, {}, false, 1, 5}}},
        {"the end marker answers the first block",
         {{Op::Comes, {}, 0, replyTo(kwh, 0).left(5) + QByteArray(92, '\0')}, {Op::Drops, kwh, 0, {}, true, 1, 97}}},
        {"the next block",
         {{Op::Comes, {}, 0, replyTo(kwh, 7)}, {Op::Drops, kwh, 0, {}, true, 8, 0},
          {Op::Comes, {}, 0, replyTo(kwh, 8)}, {Op::Drops, kwh, 0, {}, true, 8, 97}}},
    };
    for (const Case& c : cases)
        run(c);
}

// The rows of boards whose replies jitter or that take one frame at a time
// (a reply wait of 2 s): whatever the time of the retry's own reply, within
// half a reply wait of the earlier try's and three reply waits of the first
// try, no other request takes it.
TEST(DueReplies, ARetrysOwnReplyIsNeverTakenByTheNextRequest)
{
    const Req read105{bytes({5, 4, 141, 1, 105}), 8};
    const Req read106{bytes({5, 4, 141, 1, 106}), 8};
    const Req pair0{bytes({5, 5, 242, 4, 0, 0, 0x11, 0x22}), 1};
    const Req pair1{bytes({5, 5, 242, 4, 0, 1, 0x33, 0x44}), 1};
    const Case cases[] = {
        {"replies that jitter: 2.25 s after the first try, 2.55 s after the retry",
         {{Op::Ends, write90, 2, {}}, {Op::Ends, write90, 2.25, kAckByte}, {Op::Waits, write41, 4.54, {}, true},
          {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write41, 4.56, {}}}},
        {"a board busy 2.5 s with each frame answers the retry 2.5 s after the first try's answer",
         {{Op::Ends, write90, 2, {}}, {Op::Ends, write90, 2.5, kAckByte}, {Op::Waits, write41, 4.99, {}, true},
          {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write41, 5.01, {}}}},
        {"a busy heat-pump box: the next variable's read waits for the retry's reply",
         {{Op::Ends, read105, 2, {}}, {Op::Ends, read105, 2.65, replyTo(read105)},
          {Op::Waits, read106, 5.29, {}, true}, {Op::Comes, {}, 0, replyTo(read105)}, {Op::Waits, read106, 5.31, {}}}},
        {"a busy zone box: the next pair waits for the retry's acknowledgement, and its refusal is its own",
         {{Op::Ends, pair0, 2, {}}, {Op::Ends, pair0, 2.65, kAckByte}, {Op::Waits, pair1, 5.29, {}, true},
          {Op::Comes, {}, 0, kAckByte}, {Op::Waits, pair1, 5.31, {}}, {Op::Ends, pair1, 5.35, kNakByte},
          {Op::Waits, pair1, 5.36, {}}}},
        {"a board that took 1.95 reply waits over the first try is waited for as long over the retry, past "
         "three reply waits",
         {{Op::Ends, write90, 2, {}}, {Op::Ends, write90, 3.9, kAckByte}, {Op::Waits, write41, 8.79, {}, true},
          {Op::Waits, write41, 8.8, {}}}},
        {"two replies to the same request in one piece: the second answers, nothing stays due",
         {{Op::Ends, read300, 2, {}}, {Op::Comes, {}, 0, replyTo(read300) + replyTo(read300)},
          {Op::Drops, read300, 0, {}, true, -1, 8}, {Op::Ends, read300, 2.2, replyTo(read300)},
          {Op::Waits, read302, 2.3, {}}}},
        {"the second of them is waited for",
         {{Op::Ends, read300, 2, {}}, {Op::Comes, {}, 0, replyTo(read300) + replyTo(read300).left(3)},
          {Op::Drops, read300, 0, {}, false, -1, 11}}},
        {"without an earlier try due, two replies are over-long",
         {{Op::Comes, {}, 0, replyTo(read300) + replyTo(read300)}, {Op::Drops, read300, 0, {}, true, -1, 16}}},
    };
    for (const Case& c : cases)
        run(c);
}

// What the link learns of a board's timing holds for that board and that
// command only: a slow reply of board 3, or of board 1's clock read, never
// lengthens board 1's other waits, nor the hold after one of its lost frames.
TEST(DueReplies, ABoardsSlowReplyTeachesOnlyItsOwnBoardAndCommand)
{
    const Case cases[] = {
        {"another board's reply 8 s into a longer wait",
         {{Op::Ends, clock3, 10, replyTo(clock3), false, -1, -1, 8}, {Op::Ends, read300, 12},
          {Op::Waits, read302, 13.9, {}, true}, {Op::Waits, read302, 14.0}}},
        {"the board's own reply of another command",
         {{Op::Ends, clock1, 10, replyTo(clock1), false, -1, -1, 8}, {Op::Ends, read300, 12},
          {Op::Waits, read302, 15.9, {}, true}, {Op::Waits, read302, 16.0}}},
        {"the same command of the same board is waited for as long",
         {{Op::Ends, read300, 10, replyTo(read300), false, -1, -1, 8}, {Op::Ends, read300, 12},
          {Op::Waits, read302, 18.9, {}, true}, {Op::Waits, read302, 19.0}}},
    };
    for (const Case& c : cases)
        run(c);

    // The reply wait itself.
    HeldBytes line;
    DueReplies due;
    DueReplies::Ended e;
    e.request = clock3.bytes;
    e.length = clock3.reply;
    line.comes(replyTo(clock3));
    e.got = clock3.reply;
    e.mark = line.received();
    e.first = char(5);
    e.start = 0;
    e.answered = e.now = 8;
    e.wait = kWait;
    e.connection = 1;
    due.waitEnded(line, e);
    EXPECT_DOUBLE_EQ(due.replyWait(kWait, clock3.bytes), 9.0);
    EXPECT_DOUBLE_EQ(due.replyWait(kWait, clock1.bytes), kWait);
    EXPECT_DOUBLE_EQ(due.replyWait(kWait, read123.bytes), kWait);
}

// Replies of two tries of one request that come together pay the tries in
// order: the second is the retry's.
TEST(DueReplies, TwoAcknowledgementsTogetherPayTheirTriesInOrder)
{
    const Case cases[] = {
        {"two in one piece", {{Op::Ends, write90, 2}, {Op::Comes, {}, 0, kAckByte + kAckByte}, {Op::Drops, write90, 0, {}, true, -1, 1}}},
        {"one alone is as good as the retry's",
         {{Op::Ends, write90, 2}, {Op::Comes, {}, 0, kAckByte}, {Op::Drops, write90, 0, {}, true, -1, 1}}},
        {"three tries", {{Op::Ends, write90, 2}, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte + kNakByte + kAckByte},
                         {Op::Drops, write90, 0, {}, true, -1, 1}}},
        {"without an earlier try due, two are over-long",
         {{Op::Comes, {}, 0, kAckByte + kAckByte}, {Op::Drops, write90, 0, {}, true, -1, 2}}},
    };
    for (const Case& c : cases)
        run(c);
}

} // namespace

namespace {

// A board that handles one frame at a time, each frame taking its own
// time (the times given, one after the other, starting over at the end), and
// a link that sends writes through the rule as Form6 does: before each try
// it lets owed replies go by, waits one reply wait for the one-byte reply,
// and tries a write three times at most. Every reply byte is tagged with
// the write it answers, so what each wait took can be checked.
class SlowBoardRun {
public:
    SlowBoardRun(std::vector<double> frames, int refused, int lost) : frames_(std::move(frames)), refused_(refused), lost_(lost) {}

    // Runs `writes` writes; returns, for each, whether it was taken as done.
    std::vector<bool> run(int writes)
    {
        std::vector<bool> done;
        for (int w = 0; w < writes; ++w) {
            const Req q{bytes({5, 5, 242, 4, 0, w, 0x11, 0x22}), 1};
            bool ok = false;
            for (int t = 0; t < 3 && !ok; ++t)
                ok = exchange(q, w);
            done.push_back(ok);
        }
        return done;
    }
    // Replies taken by a write they were not sent for.
    int stolen() const { return stolen_; }
    // Program seconds the run took.
    double now() const { return now_; }

private:
    struct Out {
        double at;
        char byte;
        int write;
    };

    void deliver(double until)
    {
        while (!out_.empty() && out_.front().at <= until) {
            line_.comes(QByteArray(1, out_.front().byte));
            tags_.push_back(out_.front().write);
            out_.erase(out_.begin());
        }
        now_ = std::max(now_, until);
    }
    double nextReply() const { return out_.empty() ? 1e18 : out_.front().at; }

    bool exchange(const Req& q, int write)
    {
        // Owed replies go by first.
        for (int guard = 0; due_.mustWait(line_, q.bytes, q.reply, 1, now_) && guard < 1000; ++guard)
            deliver(std::min(due_.until(), nextReply()) + 1e-6);
        line_.clearInput();
        // The board takes the frame once it is free of the earlier ones.
        const double frame = frames_[sent_++ % frames_.size()];
        busyUntil_ = std::max(now_, busyUntil_) + frame;
        const bool lose = write == lost_ && !lostOnce_;
        lostOnce_ = lostOnce_ || lose;
        if (!lose) {
            out_.push_back({busyUntil_, char(write == refused_ ? kNak : kAck), write});
            std::stable_sort(out_.begin(), out_.end(), [](const Out& a, const Out& b) { return a.at < b.at; });
        }
        const double start = now_;
        const double wait = due_.replyWait(kWait, q.bytes);
        deliver(std::min(start + wait, nextReply()));
        if (line_.count() == 0)
            deliver(start + wait);
        DueReplies::Ended e;
        e.request = q.bytes;
        e.length = q.reply;
        e.got = line_.count();
        e.mark = line_.received();
        e.first = e.got > 0 ? line_.peek(1)[0] : char(0);
        e.start = start;
        e.answered = now_;
        e.now = now_;
        e.wait = kWait;
        e.connection = 1;
        bool ok = false;
        if (e.got > 0) {
            const std::size_t front = static_cast<std::size_t>(line_.received()) - static_cast<std::size_t>(line_.count());
            stolen_ += tags_[front] == write ? 0 : 1;
            ok = e.got == 1 && line_.peek(1)[0] == char(kAck);
        }
        line_.clearInput();
        due_.waitEnded(line_, e);
        return ok;
    }

    std::vector<double> frames_;
    int refused_;
    int lost_;
    bool lostOnce_ = false;
    HeldBytes line_;
    DueReplies due_;
    std::vector<Out> out_;
    std::vector<int> tags_;
    std::size_t sent_ = 0;
    double busyUntil_ = 0;
    double now_ = 0;
    int stolen_ = 0;
};

} // namespace

// Boards that take one frame at a time, slower than the reply wait, each
// with a write refused on every frame and a frame whose reply is lost: no
// reply is taken by another write, the refused write is never done, and
// every other write is.
TEST(DueReplies, ABoardSlowerThanTheReplyWaitIsWaitedFor)
{
    struct Board {
        const char* what;
        std::vector<double> frames; // in reply waits
    };
    const Board boards[] = {
        {"1.05 reply waits a frame", {1.05}},
        {"1.4 reply waits a frame", {1.4}},
        {"1.6 reply waits a frame", {1.6}},
        {"2.0 reply waits a frame", {2.0}},
        {"1.0-1.6 reply waits a frame at random", {1.31, 1.0, 1.58, 1.12, 1.6, 1.04, 1.45, 1.22, 1.53, 1.09, 1.37}},
        {"0.05 reply waits a frame", {0.05}},
    };
    for (const Board& b : boards) {
        for (const auto& [refused, lost] : {std::pair{12, 5}, std::pair{5, 12}, std::pair{7, 6}}) {
            SCOPED_TRACE(std::string(b.what) + ", refused " + std::to_string(refused) + ", lost " + std::to_string(lost));
            std::vector<double> frames;
            for (double f : b.frames)
                frames.push_back(f * kWait);
            SlowBoardRun r(frames, refused, lost);
            const std::vector<bool> done = r.run(20);
            EXPECT_EQ(r.stolen(), 0);
            for (int w = 0; w < 20; ++w)
                EXPECT_EQ(done[static_cast<std::size_t>(w)], w != refused) << "write " << w;
        }
    }
}
