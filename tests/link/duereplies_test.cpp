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
    Answers, // whether `q`, a retry, is answered at `at` by what came
    Drops,  // whether the front of the input is free of others' replies for `q` (block `block`)
    NewConnection, // a hang-up and a redial on the same carrier
    Lasts,  // `q`'s next try is waited for `at` reply waits
};
struct Row {
    Op op;
    Req q;
    double at = 0;
    QByteArray reply{};
    bool expect = false;
    int block = -1;
    int left = -1; // bytes left in the input after Drops, Waits or Answers (-1: not looked at)
    double took = -1; // Ends: seconds the wait ran (-1: 0.2 s for an answer, else the whole wait)
    int who = 1;      // the caller: the same caller sending the same bytes again retries
    double quiet = -1; // Ends: seconds before the wait ended that its last byte came (-1: not known)
};
struct Case {
    const char* what;
    std::vector<Row> rows;
};

constexpr double kWait = 2.0;

const int kCallers[3] = {0, 1, 2};

void run(const Case& c, DueReplies& due)
{
    SCOPED_TRACE(c.what);
    HeldBytes line;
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
            e.caller = &kCallers[r.who];
            e.reply = r.reply;
            e.last = r.quiet >= 0 ? r.at - r.quiet : -1;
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
        case Op::Lasts:
            EXPECT_NEAR(due.replyWait(kWait, r.q.bytes), r.at * kWait, 0.01 * kWait);
            break;
        case Op::Waits:
        case Op::Answers: {
            const DueReplies::Hold h = due.hold(line, r.q.bytes, r.q.reply, &kCallers[r.who], 1, r.at);
            EXPECT_EQ(h == (r.op == Op::Waits ? DueReplies::Hold::Wait : DueReplies::Hold::Answered), r.expect)
                << "held until " << due.until(r.q.bytes, r.q.reply, &kCallers[r.who]);
            if (r.left >= 0) {
                EXPECT_EQ(line.count(), r.left);
            }
            break;
        }
        case Op::Drops:
            EXPECT_EQ(due.dropOthers(line, r.q.bytes, r.q.reply, DueReplies::Block(r.block, r.block >= 0),
                                     r.at > 0 ? r.at : -1),
                      r.expect);
            if (r.left >= 0) {
                EXPECT_EQ(line.count(), r.left);
            }
            break;
        }
    }
}

void run(const Case& c)
{
    DueReplies due;
    run(c, due);
}

const QByteArray kAckByte(1, char(kAck));
const QByteArray kNakByte(1, char(kNak));

// Board 1 has answered on this connection (its clock read, at 1 s).
const Row kHeard{Op::Ends, clock1, 1, replyTo(clock1)};

// Once a try's wait is over the board has not answered it: only an unnamed
// reply holds the next unnamed request, and a named one its caller's retry,
// each for a bound; a reply that comes is dropped, or answers the retry.
TEST(DueReplies, EachReplyIsTakenOnlyByItsOwnRequest)
{
    const Case cases[] = {
        {"nothing due", {{Op::Waits, read300, 0}}},
        {"a cut exchange's reply holds every request until its wait is over",
         {{Op::Ends, clock1, 1.0, {}, false, -1, -1, 0.5}, {Op::Waits, read300, 2.49, {}, true},
          {Op::Waits, clock1, 2.49, {}, true}, {Op::Waits, write41, 2.49, {}, true}, {Op::Waits, read300, 2.5}}},
        {"another request goes at once after an unanswered read",
         {kHeard, {Op::Ends, read300, 4}, {Op::Waits, clock1, 4.0}, {Op::Waits, write41, 4.0}, {Op::Waits, clock3, 4.0}}},
        {"and so does the same command with other data, the board's time learnt: it has lost the frame",
         {kHeard, {Op::Ends, read300, 4}, {Op::Waits, read302, 4.0}}},
        {"but before the board is heard it waits one reply wait at most: the reply could pass for its own",
         {{Op::Ends, read300, 2}, {Op::Waits, read302, 3.99, {}, true}, {Op::Waits, read302, 4.0}}},
        {"and goes once the late reply has been dropped",
         {kHeard, {Op::Ends, read300, 4}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Waits, read302, 4.5, {}, false, -1, 0}}},
        {"another caller's same read goes at once", {kHeard, {Op::Ends, read300, 4}, {Op::Waits, read300, 4.0, {}, false, -1, -1, -1, 2}}},
        {"the caller's retry of a read goes at once: a late reply of the first try answers the same read",
         {kHeard, {Op::Ends, read300, 4}, {Op::Waits, read300, 4.0}}},
        {"a late reply that comes while the retry waits answers it",
         {kHeard, {Op::Ends, read300, 4}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Answers, read300, 4.3, {}, true, -1, 8},
          {Op::Ends, read300, 4.31, replyTo(read300), false, -1, -1, 0.01}, {Op::Waits, read302, 4.32}}},
        {"a read goes at once after an unanswered write", {kHeard, {Op::Ends, write90, 4}, {Op::Waits, clock1, 4.0}}},
        {"a write waits for the unanswered acknowledgement of a board whose time is not learnt one reply wait and a twentieth at most (its byte on the wire)",
         {{Op::Ends, write90, 4}, {Op::Waits, write41, 4.0, {}, true}, {Op::Waits, write41, 6.09, {}, true},
          {Op::Waits, write41, 6.1}}},
        {"and goes once it has come, dropped",
         {kHeard, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write41, 4.5, {}, false, -1, 0}}},
        {"an acknowledgement that comes while the write's retry waits is its earlier try's: the retry goes out",
         {kHeard, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write90, 4.3, {}, false, -1, 0}}},
        {"another caller's same write does not take it",
         {kHeard, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte},
          {Op::Waits, write90, 4.3, {}, false, -1, 0, -1, 2}}},
        {"a board never heard holds unnamed requests the same, and no named one",
         {{Op::Ends, write90, 2}, {Op::Waits, write41, 2.0, {}, true}, {Op::Waits, write90, 2.0, {}, true},
          {Op::Waits, clock1, 2.0}, {Op::Waits, write41, 4.1}, {Op::Ends, read300, 6}, {Op::Waits, read300, 6.0}}},
        {"half a reply holds every request for its rest",
         {{Op::Ends, clock1, 2, replyTo(clock1).left(6)}, {Op::Waits, write41, 2.2, {}, true},
          {Op::Waits, read300, 2.2, {}, true}, {Op::Comes, {}, 0, replyTo(clock1).mid(6)}, {Op::Waits, write41, 2.3}}},
        {"one reply wait and a twentieth at most", {{Op::Ends, clock1, 2, replyTo(clock1).left(6), false, -1, -1, 2}, {Op::Waits, read300, 4.09, {}, true},
                                    {Op::Waits, read300, 4.1}}},
        {"a reply owed over a connection that was hung up keeps the line quiet until its wait is over",
         {{Op::Ends, clock1, 1.0, {}, false, -1, -1, 0.5}, {Op::NewConnection, {}}, {Op::Waits, read300, 2.49, {}, true},
          {Op::Waits, read300, 2.5}}},
        {"a late reply naming another request is dropped",
         {kHeard, {Op::Ends, clock1, 4}, {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Drops, read300, 0, {}, true, -1, 0}}},
        {"half of it is waited for",
         {kHeard, {Op::Ends, clock1, 4}, {Op::Comes, {}, 0, replyTo(clock1).left(6)}, {Op::Drops, read300, 0, {}, false, -1, 6}}},
        {"its own reply stays", {{Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, read300, 0, {}, true, -1, 8}}},
        {"a late acknowledgement in front of a read's reply is dropped",
         {kHeard, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte + replyTo(clock1)}, {Op::Drops, clock1, 0, {}, true, -1, 14}}},
        {"a refusal with nothing counted is the read's own",
         {{Op::Comes, {}, 0, kNakByte}, {Op::Drops, clock1, 0, {}, true, -1, 1}}},
        {"a late read reply in front of a write's acknowledgement is dropped",
         {kHeard, {Op::Ends, clock1, 4}, {Op::Comes, {}, 0, replyTo(clock1) + kAckByte}, {Op::Drops, write41, 0, {}, true, -1, 1}}},
        {"a late read reply is no earlier try's acknowledgement: the write's retry still takes the second of two",
         {kHeard, {Op::Ends, clock1, 2.5, {}, false, -1, -1, 1}, {Op::Ends, write90, 4.5},
          {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Drops, write90, 0, {}, true, -1, 0},
          {Op::Comes, {}, 0, kAckByte + kAckByte}, {Op::Drops, write90, 0, {}, true, -1, 1}}},
    };
    for (const Case& c : cases)
        run(c);
}

// A board that has let two whole reply waits of a command go by without a
// byte of any reply, two and a half since the first began, owes no late
// reply of that command: neither another read of the command nor the retry
// waits for one. A reply of another command between the waits is no sign
// either way, and one during a wait shows a busy board; a wait cut short is
// none; a byte of the command's reply starts the count again.
// Two waits one after the other (a board not heard yet, whose retry goes at
// once) are not enough: a board two reply waits late answers after them.
TEST(DueReplies, ABoardSilentToACommandForTwoWaitsOwesNoLateReplyOfIt)
{
    const Case cases[] = {
        {"two whole waits with nothing, the retry half a wait after the first: the same command with other data goes at once",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 7}, {Op::Waits, read302, 7}}},
        {"and so does the retry", {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read302, 7}, {Op::Waits, read302, 7}}},
        {"a reply of another command between them",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, clock1, 4.2, replyTo(clock1)}, {Op::Ends, read302, 7},
          {Op::Waits, read300, 7}}},
        {"two waits one after the other hold as before",
         {{Op::Ends, read300, 4}, {Op::Ends, read302, 6}, {Op::Waits, read300, 6.0, {}, true}}},
        {"three go by", {{Op::Ends, read300, 4}, {Op::Ends, read302, 6}, {Op::Ends, read302, 8}, {Op::Waits, read300, 8.0}}},
        {"one whole wait holds as before", {{Op::Ends, read300, 4}, {Op::Waits, read302, 5.99, {}, true}}},
        {"a wait cut short is no sign",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read302, 4.8, {}, false, -1, -1, 0.3}, {Op::Waits, read300, 5.5, {}, true}}},
        {"a late reply of another command that comes during a wait: the board is busy, not silent, and the same "
         "command with other data waits",
         {{Op::Ends, clock1, 2}, {Op::Ends, clock1, 4}, {Op::Waits, read300, 4.0}, {Op::Comes, {}, 0, replyTo(clock1)},
          {Op::Drops, read300, 0, {}, true, -1, 0}, {Op::Ends, read300, 6}, {Op::Waits, read302, 6.99, {}, true},
          {Op::Ends, read300, 9}, {Op::Waits, read302, 9.0, {}, true}}},
        {"a reply of the command between them starts the count again (and teaches the board's time: past its "
         "wait it has lost the frame)",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read302, 4.3, replyTo(read302)}, {Op::Ends, read300, 6.5},
          {Op::Waits, read302, 6.5}}},
    };
    for (const Case& c : cases)
        run(c);
}

// What a refused or lost frame leaves due: a refusal is whole; after an
// answer that may have been an earlier try's, the other unnamed reply holds
// the next unnamed request at most one reply wait past the last try's own
// wait; a block names its number.
TEST(DueReplies, ARefusedOrLostFrameLeavesOnlyItsOwnReplyDue)
{
    const Case cases[] = {
        {"a refused read leaves nothing due",
         {{Op::Ends, read123, 2, kNakByte}, {Op::Waits, read123, 2.1}, {Op::Waits, write41, 2.1},
          {Op::Waits, clock3, 2.1}}},
        {"a refused write leaves nothing due", {kHeard, {Op::Ends, write90, 2, kNakByte}, {Op::Waits, write41, 2.1}}},
        {"a read that began with the start byte waits for its rest",
         {{Op::Ends, read123, 2, bytes({5})}, {Op::Waits, write41, 2.1, {}, true}}},
        {"a write's retry goes at once, and answered on a board known to be quick, the next write goes at once",
         {kHeard, {Op::Ends, write90, 2}, {Op::Waits, write90, 4.09}, {Op::Waits, write90, 4.1},
          {Op::Ends, write90, 4.3, kAckByte, false, -1, -1, 0.2}, {Op::Waits, write41, 4.3}, {Op::Waits, clock1, 4.3}}},
        {"a read answered after lost tries lets everything go at once",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 6}, {Op::Ends, read300, 6.2, replyTo(read300)},
          {Op::Waits, read300, 6.2}, {Op::Waits, write41, 6.2}, {Op::Waits, clock1, 6.2},
          {Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, clock1, 0, {}, true, -1, 0}}},
        {"a next-block byte's late end marker is waited for one reply wait past its own before the request is made again",
         {{Op::Ends, kwh, 1, replyTo(kwh, 1)}, {Op::Ends, Req{{}, 97}, 4}, {Op::Waits, kwh, 5.99, {}, true},
          {Op::Comes, {}, 0, replyTo(kwh, 0).left(5) + QByteArray(92, '\0')}, {Op::Waits, kwh, 5.99}}},
        {"at most", {{Op::Ends, kwh, 1, replyTo(kwh, 1)}, {Op::Ends, Req{{}, 97}, 4}, {Op::Waits, kwh, 6.1}}},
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

// A board that answers a little after the wait: its late reply answers the
// retry that waits for it, and nothing of it is left to take.
TEST(DueReplies, ALateReplyAnswersTheRetryAndIsNeverTakenByTheNextRequest)
{
    const Req read105{bytes({5, 4, 141, 1, 105}), 8};
    const Req read106{bytes({5, 4, 141, 1, 106}), 8};
    const Row heard4{Op::Ends, Req{bytes({5, 4, 7, 0}), 14}, 1, replyTo(Req{bytes({5, 4, 7, 0}), 14})};
    const Case cases[] = {
        {"an acknowledgement 2.25 s after the try: the retry goes out and its own answers it",
         {kHeard, {Op::Ends, write90, 4}, {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write90, 4.25, {}, false, -1, 0},
          {Op::Ends, write90, 6.6, kAckByte, false, -1, -1, 2.3}, {Op::Waits, write41, 6.7}}},
        {"a busy heat-pump box: the late reply answers the read, the next variable's read goes at once",
         {heard4, {Op::Ends, read105, 4}, {Op::Comes, {}, 0, replyTo(read105)}, {Op::Answers, read105, 4.65, {}, true},
          {Op::Ends, read105, 4.66, replyTo(read105), false, -1, -1, 0.01}, {Op::Waits, read106, 4.7}}},
        {"two replies to the same request in one piece: the second answers, nothing stays due",
         {{Op::Ends, read300, 2, {}}, {Op::Comes, {}, 0, replyTo(read300) + replyTo(read300)},
          {Op::Drops, read300, 0, {}, true, -1, 8}, {Op::Ends, read300, 2.2, replyTo(read300)},
          {Op::Waits, read302, 2.3, {}}}},
        {"the second of them is waited for",
         {{Op::Ends, read300, 2, {}}, {Op::Comes, {}, 0, replyTo(read300) + replyTo(read300).left(3)},
          {Op::Drops, read300, 0, {}, false, -1, 11}}},
        {"a late reply that answers the retry leaves the other unanswered try's still due, told by its name",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 7}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Answers, read300, 7.2, {}, true, -1, 8}, {Op::Ends, read300, 7.21, replyTo(read300), false, -1, -1, 0.01},
          {Op::Waits, read302, 7.3, {}, true}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Waits, read302, 8.5, {}, false, -1, 0}}},
        {"a line 2.5 reply waits late from its first frame: the first reply answers the third try; the same read "
         "again is held for the second try's reply, which answers it, and the next request for the third's own",
         {{Op::Ends, clock1, 2}, {Op::Ends, clock1, 4}, {Op::Ends, clock1, 5, replyTo(clock1), false, -1, -1, 1},
          {Op::Waits, clock1, 6, {}, true}, {Op::Waits, clock1, 9.9, {}, true}, {Op::Comes, {}, 0, replyTo(clock1)},
          {Op::Answers, clock1, 10, {}, true, -1, 14}, {Op::Ends, clock1, 10.01, replyTo(clock1), false, -1, -1, 0.01},
          {Op::Waits, read300, 10.1, {}, true}, {Op::Waits, read300, 14.9, {}, true},
          {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Waits, read300, 15, {}, false, -1, 0}}},
        {"without an earlier try due, two replies are over-long",
         {{Op::Comes, {}, 0, replyTo(read300) + replyTo(read300)}, {Op::Drops, read300, 0, {}, true, -1, 16}}},
    };
    for (const Case& c : cases)
        run(c);
}

// Each fault costs its own try only. A reply cut short (its bytes stopped
// long before its wait ended) holds nothing: its retry and every other
// request go at once. An acknowledgement in a write's own wait is that
// write's where the unanswered write before it was sent longer ago than the
// board's learnt time: that one was lost, and holds nothing after it; so
// is a lost read whose reply names its number.
TEST(DueReplies, EachFaultCostsOnlyItsOwnTry)
{
    const Req write90b{bytes({5, 1, 90, 3, 1, 2, 4}), 1};
    const Row quickAck{Op::Ends, write90, 1.2, kAckByte, false, -1, -1, 0.01};
    // Title blocks 4 and 5 of the block store: the reply names its block.
    const Req block4{bytes({5, 1, 87, 1, 4}), 81};
    const Req block5{bytes({5, 1, 87, 1, 5}), 81};
    const Case cases[] = {
        {"a cut reply: the retry and other requests go at once, and after the retry's answer",
         {kHeard, {Op::Ends, read300, 4, replyTo(read300).left(3), false, -1, -1, 2, 1, 1.99},
          {Op::Waits, read300, 4.0}, {Op::Waits, read302, 4.0}, {Op::Waits, write41, 4.0}, {Op::Waits, clock1, 4.0},
          {Op::Ends, read300, 4.1, replyTo(read300), false, -1, -1, 0.05}, {Op::Waits, read302, 4.1},
          {Op::Waits, clock1, 4.1}, {Op::Ends, clock1, 4.2, replyTo(clock1), false, -1, -1, 0.05},
          {Op::Waits, read300, 4.2}, {Op::Waits, write41, 4.2}}},
        {"the same from a board never heard",
         {{Op::Ends, read300, 2, replyTo(read300).left(3), false, -1, -1, 2, 1, 1.99}, {Op::Waits, read300, 2.0},
          {Op::Waits, write41, 2.0}, {Op::Ends, read300, 2.1, replyTo(read300), false, -1, -1, 0.05},
          {Op::Waits, read302, 2.1}, {Op::Waits, write41, 2.1}}},
        {"its rest, should it come, is dropped",
         {kHeard, {Op::Ends, read300, 4, replyTo(read300).left(3), false, -1, -1, 2, 1, 1.99},
          {Op::Comes, {}, 0, replyTo(read300).mid(3)}, {Op::Waits, clock1, 4.1, {}, false, -1, 0}}},
        {"a reply whose bytes were still coming as its wait ended holds every request for its rest",
         {kHeard, {Op::Ends, read300, 4, replyTo(read300).left(3), false, -1, -1, 2, 1, 0.1},
          {Op::Waits, write41, 4.1, {}, true}, {Op::Comes, {}, 0, replyTo(read300).mid(3)},
          {Op::Waits, write41, 4.2, {}, false, -1, 0}}},
        {"a lost write: the acknowledgement in the next write's wait is that write's, the writes after go at once",
         {kHeard, quickAck, {Op::Ends, write41, 3.2}, {Op::Waits, write90b, 3.2},
          {Op::Ends, write90b, 3.21, kAckByte, false, -1, -1, 0.01}, {Op::Waits, write90, 3.21},
          {Op::Ends, write90, 3.22, kAckByte, false, -1, -1, 0.01}, {Op::Waits, write90b, 3.22},
          {Op::Waits, write41, 3.22}, {Op::Waits, clock1, 3.22}}},
        {"a lost block read: its retry answered at once on a board known to be quick, the next block goes at once",
         {kHeard, {Op::Ends, clock1, 1.2, replyTo(clock1), false, -1, -1, 0.01}, {Op::Ends, block4, 3.2},
          {Op::Waits, block4, 3.2}, {Op::Ends, block4, 3.21, replyTo(block4, 4), false, -1, -1, 0.01},
          {Op::Waits, block5, 3.21}, {Op::Waits, clock1, 3.21}}},
    };
    for (const Case& c : cases)
        run(c);
}

// A board that answers, but late, is waited for twice as long on its next
// try, three reply waits at most, until a reply in its own wait teaches its
// time; a board that sends nothing gains no longer wait.
TEST(DueReplies, ALateBoardIsWaitedLongerOnItsNextTry)
{
    const Case cases[] = {
        {"late from its first frame: two reply waits, then three",
         {{Op::Ends, read300, 2}, {Op::Lasts, read300, 1}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Drops, clock1, 3.0, {}, true, -1, 0}, {Op::Lasts, clock1, 2}, {Op::Ends, clock1, 7, {}, false, -1, -1, 4},
          {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Drops, read302, 7.5, {}, true, -1, 0}, {Op::Lasts, read302, 3}}},
        {"a reply in its own wait teaches the board's time",
         {{Op::Ends, read300, 2}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, clock1, 2.1, {}, true, -1, 0},
          {Op::Ends, clock1, 2.3, replyTo(clock1), false, -1, -1, 0.2}, {Op::Ends, clock1, 2.5, replyTo(clock1), false, -1, -1, 0.2},
          {Op::Lasts, clock1, 1}}},
        {"a board that sends nothing gains no longer wait",
         {{Op::Ends, read300, 2}, {Op::Lasts, read300, 1}, {Op::Ends, read300, 4}, {Op::Lasts, read300, 1},
          {Op::Ends, clock1, 6}, {Op::Lasts, clock1, 1}, {Op::Ends, clock1, 8}, {Op::Lasts, read302, 1}}},
        {"a retry answered, behind from the first frame: each try before it doubles the next wait, to three",
         {{Op::Ends, clock1, 2}, {Op::Lasts, clock1, 1}, {Op::Ends, clock1, 4}, {Op::Lasts, clock1, 1},
          {Op::Ends, clock1, 5, replyTo(clock1), false, -1, -1, 1.0}, {Op::Lasts, read300, 3}}},
        {"a retry answered after one try: twice the wait, until a reply in its own wait",
         {{Op::Ends, clock1, 2}, {Op::Ends, clock1, 2.5, replyTo(clock1), false, -1, -1, 0.5},
          {Op::Lasts, read300, 2}, {Op::Ends, read300, 3, replyTo(read300), false, -1, -1, 0.3},
          {Op::Lasts, read300, 1}}},
    };
    for (const Case& c : cases)
        run(c);
}

// A board that is off costs each try its reply wait: a try's retry is never
// held for the earlier try's late reply (it would acknowledge the same
// frame); another request is held only while the board could still answer
// by what is learnt of it, and a board never heard only until it has let
// two reply waits go by without a byte, two and a half since the first.
TEST(DueReplies, ATryCostsItsReplyWait)
{
    const Req clock6{bytes({5, 2, 6, 11, 0, 8, 1, 5, 0, 6, 1, 5, 2, 4, 4}), 1};
    const Req flag60{bytes({5, 2, 60, 4, 4, 7, 142, 1}), 1};
    const Req clock6b{bytes({5, 3, 6, 11, 0, 8, 1, 5, 0, 6, 1, 5, 2, 4, 4}), 1};
    const Req read2{bytes({5, 2, 57, 3, 1, 0x2C, 2}), 8};
    const Req read2b{bytes({5, 2, 57, 3, 1, 0x2E, 2}), 8};
    // Board 2 has answered on this connection, at once: its time is learnt.
    const Row heard2{Op::Ends, Req{bytes({5, 2, 7, 0}), 14}, 1, replyTo(Req{bytes({5, 2, 7, 0}), 14})};
    const Case cases[] = {
        {"a write's retry on a board never heard waits for the first try's acknowledgement a reply wait and a "
         "twentieth (it may be slower than its wait)",
         {{Op::Ends, write90, 2}, {Op::Waits, write90, 2.0, {}, true}, {Op::Waits, write90, 4.1}}},
        {"and on a heard one", {kHeard, {Op::Ends, write90, 4}, {Op::Waits, write90, 4.0}}},
        {"a read's retry goes at once on a board whose time is learnt",
         {kHeard, {Op::Ends, read300, 4}, {Op::Waits, read300, 4.0}}},
        {"another write goes at once on a board whose time is learnt: it has lost the frame",
         {heard2, {Op::Ends, flag60, 4}, {Op::Waits, clock6, 4.0}, {Op::Waits, clock6b, 4.0}}},
        {"and so does a read of the same command with other data",
         {heard2, {Op::Ends, read2, 4}, {Op::Waits, read2b, 4.0}}},
        {"a board never heard may be slower than its wait: another write waits a reply wait and a twentieth",
         {{Op::Ends, clock6, 2}, {Op::Waits, flag60, 2.0, {}, true}, {Op::Waits, flag60, 4.09, {}, true},
          {Op::Waits, flag60, 4.1}}},
        {"until it has let two waits go by without a byte, two and a half since the first: it is off",
         {{Op::Ends, clock6, 3}, {Op::Ends, flag60, 7.1, {}, false, -1, -1, 2}, {Op::Waits, clock6, 7.1},
          {Op::Waits, flag60, 7.1}, {Op::Waits, clock6b, 7.1}, {Op::Waits, read2, 7.1}}},
        {"not before", {{Op::Ends, clock6, 3}, {Op::Ends, flag60, 5.0, {}, false, -1, -1, 2}, {Op::Waits, clock6b, 5.0, {}, true}}},
        {"three tries of one write are enough",
         {{Op::Ends, clock6, 3}, {Op::Ends, clock6, 5}, {Op::Ends, clock6, 7}, {Op::Waits, flag60, 7.0},
          {Op::Waits, clock6b, 7.0}}},
        {"a byte from the board starts the count again",
         {{Op::Ends, clock6, 3}, {Op::Ends, clock6, 5}, {Op::Ends, flag60, 5.1, kNakByte, false, -1, -1, 0.1},
          {Op::Ends, clock6, 7.1}, {Op::Waits, flag60, 7.1, {}, true}}},
        {"a late reply that answers the retry before it goes out: the other try's own holds a read of the same "
         "command as long again after the answer as the answer came after the first try, and half a reply wait",
         {{Op::Ends, read300, 2}, {Op::Ends, read300, 4}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Answers, read300, 4.01, {}, true, -1, 8}, {Op::Ends, read300, 4.02, replyTo(read300), false, -1, -1, 0.01},
          {Op::Waits, read302, 6.1, {}, true}, {Op::Waits, read302, 8.9, {}, true}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Waits, read302, 8.9, {}, false, -1, 0}}},
        {"at most", {{Op::Ends, read300, 2}, {Op::Ends, read300, 4}, {Op::Comes, {}, 0, replyTo(read300)},
                     {Op::Answers, read300, 4.01, {}, true, -1, 8},
                     {Op::Ends, read300, 4.02, replyTo(read300), false, -1, -1, 0.01}, {Op::Waits, read302, 9.03}}},
        {"a start byte no reply follows holds nothing past what is due",
         {{Op::Comes, {}, 0, bytes({5})}, {Op::Waits, read300, 10.0, {}, false, -1, 0}}},
        {"nor does a late reply whose rest never comes, past its hold",
         {{Op::Ends, read300, 2}, {Op::Comes, {}, 0, replyTo(read300).left(4)}, {Op::Waits, read302, 3.0, {}, true},
          {Op::Waits, read302, 4.1, {}, false, -1, 0}}},
        {"on a board known to be quick the retry's answer is its own: the next write goes at once",
         {kHeard, {Op::Ends, write90, 4}, {Op::Ends, write90, 4.2, kAckByte, false, -1, -1, 0.2},
          {Op::Waits, write41, 4.2}}},
        {"nor after an answer more than three reply waits after the first try",
         {kHeard, {Op::Ends, write90, 4}, {Op::Ends, write90, 8.5, kAckByte, false, -1, -1, 0.2},
          {Op::Waits, write41, 8.5}}},
        {"an acknowledgement past the board's learnt wait of the retry may be the first try's: the next write waits "
         "for the retry's own, and takes nothing of it",
         {kHeard, {Op::Ends, write90, 4}, {Op::Ends, write90, 5.0, kAckByte, false, -1, -1, 1.0},
          {Op::Waits, write41, 5.0, {}, true}, {Op::Waits, write41, 8.9, {}, true}, {Op::Comes, {}, 0, kAckByte},
          {Op::Waits, write41, 6.0, {}, false, -1, 0}}},
        {"a board whose late reply comes past its learnt wait of every try it may answer is learnt afresh: a "
         "write's retry waits for the earlier try's acknowledgement again",
         {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 6}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Waits, clock1, 9.0, {}, false, -1, 0}, {Op::Ends, write90, 13}, {Op::Waits, write90, 13.0, {}, true},
          {Op::Waits, write90, 15.11}}},
    };
    for (const Case& c : cases)
        run(c);
}

// What the link learns of a board's timing holds for that board and that
// command only, comes only from replies whose try is certain, and comes back
// down as the board answers quickly again; the wait it gives is the time
// learnt and four times how far the replies stray from it (half a reply
// wait at least for a board slower than one), at least one reply wait and
// at most three.
TEST(DueReplies, ABoardsTimeIsLearntFromCertainRepliesAndComesBackDown)
{
    // Answers of clock3, each `took` seconds after its try, each try sent
    // a tenth of a second after the answer before.
    const auto answers = [](double from, std::initializer_list<double> took) {
        std::vector<Row> rows;
        for (double t : took) {
            from += 0.1 + t;
            rows.push_back({Op::Ends, clock3, from, replyTo(clock3), false, -1, -1, t});
        }
        return rows;
    };
    {
        SCOPED_TRACE("a reply 8 s into a longer wait");
        DueReplies due;
        run({"", answers(0, {8})}, due);
        EXPECT_DOUBLE_EQ(due.frameTime(clock3.bytes), 8.0);
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, clock3.bytes), DueReplies::kMostWaits * kWait);
        // Another board on the line, of which nothing is learnt: the same
        // bus, the line's time.
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, clock1.bytes), DueReplies::kMostWaits * kWait);
        // Another command of the same board, never sent: the board's time.
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, read123.bytes), DueReplies::kMostWaits * kWait);
        // Ten quick answers bring the time back down; the wait follows once
        // the replies have kept to it (the spread they showed is waited
        // for meanwhile), and is the reply wait again after twenty.
        run({"", answers(10, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1})}, due);
        EXPECT_LT(due.frameTime(clock3.bytes), 0.5 * kWait);
        EXPECT_GT(due.replyWait(kWait, clock3.bytes), kWait);
        run({"", answers(20, {0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1})}, due);
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, clock3.bytes), kWait);
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, read123.bytes), kWait);
    }
    struct Steps {
        const char* what;
        std::initializer_list<double> took;
        double least, most; // the wait it gives
    };
    const Steps steps[] = {
        {"a board that keeps to a time within the reply wait is waited the reply wait",
         {1.8, 1.8, 1.8, 1.8, 1.8, 1.8, 1.8, 1.8}, kWait, kWait},
        {"one that keeps to a time past it, that time and half a reply wait",
         {2.1, 2.1, 2.1, 2.1, 2.1, 2.1, 2.1, 2.1}, 3.1 - 1e-9, 3.1 + 1e-9},
        // Before the spread was learnt these were waited the reply wait, and
        // the time and half a reply wait: their longer replies came late.
        {"one whose replies stray within the reply wait, past the longest",
         {1.0, 1.8, 1.1, 1.9, 1.0, 1.8, 1.1, 1.9, 1.0, 1.8, 1.1, 1.9}, 1.9 + 0.25 * kWait, DueReplies::kMostWaits * kWait},
        {"one whose first answer came 2.25 reply waits late, after ten quick answers the reply wait",
         {4.5, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1}, kWait, kWait},
        {"one whose replies stray round it, past the longest by half a reply wait",
         {1.4, 2.6, 1.5, 2.5, 1.4, 2.6, 1.5, 2.5, 1.4, 2.6, 1.5, 2.5, 1.4, 2.6, 1.5, 2.5}, 2.6 + 0.5 * kWait,
         DueReplies::kMostWaits * kWait},
    };
    for (const Steps& s : steps) {
        SCOPED_TRACE(s.what);
        DueReplies due;
        run({"", answers(3, s.took)}, due);
        EXPECT_GE(due.replyWait(kWait, clock3.bytes), s.least);
        EXPECT_LE(due.replyWait(kWait, clock3.bytes), s.most);
    }
    {
        SCOPED_TRACE("an answer after lost tries teaches nothing");
        DueReplies due;
        run({"", {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 6}, {Op::Ends, read300, 15, replyTo(read300), false, -1, -1, 9}}}, due);
        EXPECT_DOUBLE_EQ(due.frameTime(read300.bytes), 0.0);
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, read300.bytes), kWait);
    }
    {
        SCOPED_TRACE("a late reply past the learnt wait of every try it may answer: what was learnt is forgotten");
        DueReplies due;
        run({"", {kHeard, {Op::Ends, read300, 4}, {Op::Ends, read300, 6}, {Op::Comes, {}, 0, replyTo(read300)},
                  {Op::Waits, clock1, 9.0, {}, false, -1, 0}}},
            due);
        EXPECT_DOUBLE_EQ(due.frameTime(clock1.bytes), 0.0);
        // The board answers, but late: its next try is waited twice as long.
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, read300.bytes), 2 * kWait);
    }
    {
        SCOPED_TRACE("one within it keeps what was learnt");
        DueReplies due;
        run({"", {{Op::Ends, clock1, 3, replyTo(clock1), false, -1, -1, 3.0}, {Op::Ends, read300, 6},
                  {Op::Ends, read300, 8}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, clock1, 9.5, {}, true, -1, 0}}},
            due);
        EXPECT_DOUBLE_EQ(due.frameTime(clock1.bytes), 3.0);
    }
    {
        SCOPED_TRACE("a late reply that answers the waiting retry teaches its time");
        DueReplies due;
        run({"", {kHeard, {Op::Ends, read300, 4}, {Op::Comes, {}, 0, replyTo(read300)}, {Op::Answers, read300, 4.5, {}, true}}}, due);
        EXPECT_DOUBLE_EQ(due.frameTime(read300.bytes), 2.5);
        // Its time and spread give 3.5 s; come late, it is waited twice as long.
        EXPECT_DOUBLE_EQ(due.replyWait(kWait, read300.bytes), 2 * kWait);
    }
}

// A reply whose byte 5 is the number its request asks for is named by it
// too: a block of the block store always (title blocks 1-8, the sensor
// set-up block 9), a zone box's logic variable only once the box has echoed
// the variable there in two certain replies and never put anything else
// there on this connection. Another number's late reply is dropped by its
// name, in a hold or in a wait; where byte 5 names nothing, a reply of the
// board and command in a read's wait is the read's, as before. A late reply
// holds another request of its board and command either way while the board
// could still send it: one reply wait where nothing is learnt of its time,
// else only its learnt wait.
TEST(DueReplies, AReplyIsNamedByTheNumberItsRequestAsksFor)
{
    const Req title1{bytes({5, 1, 87, 1, 1}), 81};
    const Req title2{bytes({5, 1, 87, 1, 2}), 81};
    const auto var = [](int n) { return Req{bytes({5, 4, 141, 1, n}), 8}; };
    // Variable n's reply with byte 5 `d1` (the variable: an echo).
    const auto varReply = [&](int n, int d1) { return replyTo(var(n), d1); };
    const Row echo72{Op::Ends, var(72), 1.0, varReply(72, 72)};
    const Row echo80{Op::Ends, var(80), 1.5, varReply(80, 80)};
    // Variable 73's read went unanswered by `at`; its late reply comes in
    // variable 75's wait: dropped (the reply left in the input: 0) or taken
    // for 75's (8).
    const auto late73 = [&](double at, int left) {
        return std::vector<Row>{{Op::Ends, var(73), at},
                                {Op::Comes, {}, 0, varReply(73, 73)},
                                {Op::Drops, var(75), at + 2.1, {}, true, -1, left}};
    };
    const auto with = [](std::vector<Row> rows, const std::vector<Row>& more) {
        rows.insert(rows.end(), more.begin(), more.end());
        return rows;
    };
    const Case cases[] = {
        {"the late block is dropped in the next block's wait, whose own reply stays",
         {kHeard, {Op::Ends, title1, 4}, {Op::Comes, {}, 0, replyTo(title1, 1)}, {Op::Drops, title2, 6.1, {}, true, -1, 0},
          {Op::Comes, {}, 0, replyTo(title2, 2)}, {Op::Drops, title2, 6.2, {}, true, -1, 81}}},
        {"and in front of it, in one piece",
         {kHeard, {Op::Ends, title1, 4}, {Op::Comes, {}, 0, replyTo(title1, 1) + replyTo(title2, 2)},
          {Op::Drops, title2, 6.1, {}, true, -1, 81}}},
        {"its number is waited for",
         {kHeard, {Op::Ends, title1, 4}, {Op::Comes, {}, 0, replyTo(title1, 1).left(4)},
          {Op::Drops, title2, 6.1, {}, false, -1, 4}}},
        {"a block no try is owed is dropped",
         {{Op::Comes, {}, 0, replyTo(title2, 2)}, {Op::Drops, title1, 0, {}, true, -1, 0}}},
        {"the next block waits one reply wait for the late one, a board whose time is not learnt may still be at it",
         {{Op::Ends, title1, 4}, {Op::Waits, title2, 5.99, {}, true}, {Op::Waits, title2, 6.0}}},
        {"a board silent past its learnt wait has lost the frame: the next block goes at once",
         {kHeard, {Op::Ends, title1, 4}, {Op::Waits, title2, 4.0}}},
        {"and goes once the late block has come, dropped",
         {kHeard, {Op::Ends, title1, 4}, {Op::Comes, {}, 0, replyTo(title1, 1)}, {Op::Waits, title2, 4.2, {}, false, -1, 0}}},
        {"a box whose byte 5 is 0: a late variable's reply in the next read's wait is taken for its own, as its byte 5 says nothing",
         with({{Op::Ends, var(72), 1.0, varReply(72, 0)}}, late73(4, 8))},
        {"it holds the next variable's read one reply wait while nothing is learnt of the box's time",
         {{Op::Ends, var(73), 4}, {Op::Waits, var(80), 5.99, {}, true}, {Op::Waits, var(80), 6.0}}},
        {"and only its learnt wait once something is",
         {{Op::Ends, var(72), 1.0, varReply(72, 0)}, {Op::Ends, var(73), 4}, {Op::Waits, var(80), 4.0}}},
        {"a box that echoed two variables: the late reply is dropped by its name", with({echo72, echo80}, late73(4, 0))},
        {"and the read's own reply stays",
         with(with({echo72, echo80}, late73(4, 0)), {{Op::Comes, {}, 0, varReply(75, 75)}, {Op::Drops, var(75), 6.2, {}, true, -1, 8}})},
        {"one echo is not enough", with({echo72}, late73(4, 8))},
        {"nor two of one variable", with({echo72, {Op::Ends, var(72), 1.5, varReply(72, 72)}}, late73(4, 8))},
        {"a box whose byte 5 once was not the variable is never named by it",
         with({echo72, echo80, {Op::Ends, var(74), 2.0, varReply(74, 0)}}, late73(5, 8))},
        {"an answer that may be another try's teaches nothing",
         with({echo72, echo80, {Op::Ends, var(90), 3}, {Op::Ends, var(81), 3.2, varReply(81, 90)}}, late73(6, 0))},
        {"a new connection forgets what the box echoed", with({echo72, echo80, {Op::NewConnection, {}}}, late73(4, 8))},
        {"a reply with another byte 5 that no other try can owe is the read's own, and its box no longer named by it",
         with({echo72, echo80, {Op::Comes, {}, 0, varReply(75, 0)}, {Op::Drops, var(75), 2.0, {}, true, -1, 8},
               {Op::Ends, var(75), 2.0, varReply(75, 0)}},
              late73(5, 8))},
        {"a late reply naming a variable the box has echoed, no try of it remembered, is another read's: dropped by "
         "its name, the box still named by it",
         with({echo72, echo80, {Op::Comes, {}, 0, varReply(72, 72)}, {Op::Drops, var(75), 2.0, {}, true, -1, 0}},
              late73(5, 0))},
    };
    for (const Case& c : cases)
        run(c);
}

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

// A board that sends every reply twice: once a whole copy of the reply it
// answered last has come with no try owing it, each answer owes a copy.
// The copy is dropped when it comes, and until then (at most its learnt gap
// and half a reply wait) holds every request it could pass for: any whose
// reply is unnamed for an acknowledgement, one of the same board and
// command for a named reply. A board never seen doubling holds nothing, and
// one whose copies stop coming no longer does after three answers.
TEST(DueReplies, ABoardThatDoublesItsRepliesOwesACopyOfEachAnswer)
{
    const Row ack90{Op::Ends, write90, 4, kAckByte};
    // The copy of the write's acknowledgement comes, nothing owing it, and
    // is dropped before the next write goes out.
    const Row copy90{Op::Comes, {}, 0, kAckByte};
    const Row seen90{Op::Waits, write41, 4.3, {}, false, -1, 0};
    QByteArray other302 = replyTo(read302);
    other302[4] = char(0x22);
    const Case cases[] = {
        {"a board never seen doubling: the next write goes at once",
         {ack90, {Op::Waits, write41, 4.0}, {Op::Waits, write90, 4.0}}},
        {"after a copy, the next write waits for the copy of its answer",
         {ack90, copy90, seen90, {Op::Ends, write41, 4.5, kAckByte}, {Op::Waits, write90, 4.5, {}, true},
          {Op::Waits, write90, 4.6, {}, true}, {Op::Comes, {}, 0, kAckByte}, {Op::Waits, write90, 4.65, {}, false, -1, 0},
          {Op::Ends, write90, 4.85, kAckByte}, {Op::Waits, write41, 4.85, {}, true}}},
        {"and the copy is not its acknowledgement: a refusal to it stays its own",
         {ack90, copy90, seen90, {Op::Ends, write41, 4.5, kAckByte}, {Op::Comes, {}, 0, kAckByte + kNakByte},
          {Op::Drops, write90, 0, {}, true, -1, 1}}},
        {"a read goes at once, and its wait drops the copy",
         {ack90, copy90, seen90, {Op::Ends, write41, 4.5, kAckByte}, {Op::Waits, clock1, 4.5},
          {Op::Comes, {}, 0, kAckByte + replyTo(clock1)}, {Op::Drops, clock1, 0, {}, true, -1, 14}}},
        {"at most its gap and half a reply wait",
         {ack90, copy90, seen90, {Op::Ends, write41, 4.5, kAckByte}, {Op::Waits, write90, 5.79, {}, true},
          {Op::Waits, write90, 5.81}}},
        {"a named reply's copy holds another read of the same board and command, and is dropped",
         {{Op::Ends, read300, 4, replyTo(read300)}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Drops, clock1, 0, {}, true, -1, 0}, {Op::Ends, clock1, 4.5, replyTo(clock1)},
          {Op::Ends, read300, 4.7, replyTo(read300)}, {Op::Waits, read302, 4.7, {}, true}, {Op::Waits, write41, 4.7},
          {Op::Comes, {}, 0, replyTo(read300)}, {Op::Waits, read302, 4.8, {}, false, -1, 0}}},
        {"when it comes during the read's wait it is dropped, not taken",
         {{Op::Ends, read300, 4, replyTo(read300)}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Drops, clock1, 0, {}, true, -1, 0}, {Op::Ends, read300, 4.7, replyTo(read300)},
          {Op::Comes, {}, 0, replyTo(read300) + replyTo(read302)}, {Op::Drops, read302, 0, {}, true, -1, 8}}},
        {"a late reply to one of two unanswered tries, and its copy soon after: the copy answers neither, the other "
         "try's reply is still owed and holds the line",
         {{Op::Ends, read300, 4}, {Op::Ends, read300, 6}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Waits, clock1, 6.5, {}, true, -1, 0}, {Op::Comes, {}, 0, replyTo(read300)},
          {Op::Waits, clock1, 6.8, {}, true, -1, 0}, {Op::Waits, read302, 6.9, {}, true}, {Op::Waits, read302, 8.01},
          {Op::Waits, clock1, 8.01}}},
        {"a board whose copies stop coming no longer holds after three answers",
         {ack90, copy90, seen90, {Op::Ends, write41, 5, kAckByte}, {Op::Ends, write90, 8, kAckByte},
          {Op::Ends, write41, 11, kAckByte}, {Op::Waits, write90, 14}, {Op::Ends, write90, 14, kAckByte},
          {Op::Waits, write41, 14.0}}},
    };
    for (const Case& c : cases)
        run(c);
}

// A board never seen sending a copy on this connection owes none: a whole
// reply that comes in its own request's wait is that request's, taken at
// once, however soon and however like the answer before it. A clean line
// never waits for a copy.
TEST(DueReplies, AWholeReplyInItsOwnWaitIsTakenAtOnceFromABoardNeverSeenDoubling)
{
    const Req version2{bytes({5, 1, 7, 0}), 14}; // the version read again, by another caller
    const Case cases[] = {
        {"the version read twice, answered at once alike: the second is taken at once",
         {{Op::Ends, clock1, 1, replyTo(clock1), false, -1, -1, 0.1}, {Op::Waits, version2, 1.0, {}, false, -1, -1, -1, 2},
          {Op::Comes, {}, 0, replyTo(clock1)}, {Op::Drops, version2, 1.02, {}, true, -1, 14},
          {Op::Ends, version2, 1.02, replyTo(clock1), false, -1, -1, 0.02, 2}, {Op::Waits, clock1, 1.02},
          {Op::Waits, read300, 1.02}}},
        {"two variable reads of equal values answered at once: the second read's reply is its own",
         {{Op::Ends, read300, 4, replyTo(read300), false, -1, -1, 0.1}, {Op::Waits, read302, 4.0},
          {Op::Comes, {}, 0, replyTo(read302)}, {Op::Drops, read302, 4.02, {}, true, -1, 8},
          {Op::Ends, read302, 4.02, replyTo(read302), false, -1, -1, 0.02}, {Op::Waits, read300, 4.02},
          {Op::Comes, {}, 0, replyTo(read300)}, {Op::Drops, read300, 4.04, {}, true, -1, 8}}},
        {"and after a slower one, a quick alike reply is its own too",
         {{Op::Ends, read300, 4, replyTo(read300), false, -1, -1, 1.5}, {Op::Comes, {}, 0, replyTo(read302)},
          {Op::Drops, read302, 4.05, {}, true, -1, 8}}},
    };
    for (const Case& c : cases)
        run(c);
}

// A write's acknowledgement come 1.25 reply waits late answers its retry;
// the retry's own is owed. The read-back of what was written waits for it
// (one exchange at a time on a line), and the refusal that then comes in the
// read-back's wait is the read-back's: it ends the wait at once.
// A retry refused where its first try went unanswered: the refusal names
// nothing and may be the first try's, so the retry's own may still come; the
// next read of the board and command waits until it could no longer come.
// A wait comes back down with each reply in its own wait: after a slow start
// and some two hundred prompt exchanges a lost request costs its reply wait
// and holds nothing after it.
TEST(DueReplies, ARefusalEndsItsWaitAndTheWaitComesBackDown)
{
    const Req read24{bytes({5, 1, 25, 0}), 40};
    std::vector<Row> slowThenQuick;
    // Board 1 answers five reads 2.5 reply waits after each went out (each
    // retry answered by its first try's reply), then 200 at once.
    double t = 0;
    for (int i = 0; i < 5; ++i) {
        slowThenQuick.push_back({Op::Ends, read300, t + 2});
        slowThenQuick.push_back({Op::Ends, read300, t + 5, replyTo(read300), false, -1, -1, 1.0});
        t += 12;
    }
    for (int i = 0; i < 200; ++i) {
        t += 0.3;
        slowThenQuick.push_back({Op::Ends, read300, t, replyTo(read300), false, -1, -1, 0.2});
    }
    slowThenQuick.push_back({Op::Lasts, read302, 1});
    slowThenQuick.push_back({Op::Ends, read302, t + 2.3});
    slowThenQuick.push_back({Op::Waits, clock1, t + 2.31});
    slowThenQuick.push_back({Op::Waits, write41, t + 2.31});
    // A zone box's logic variables, their replies naming the box and the
    // command alone; the box answers one at once.
    const auto var = [](int n) { return Req{bytes({5, 4, 141, 1, n}), 8}; };
    const Row quick72{Op::Ends, var(72), 1.0, replyTo(var(72), 0)};
    const Case cases[] = {
        {"a late acknowledgement, then a refused read-back",
         {kHeard, {Op::Ends, write90, 4}, {Op::Ends, write90, 4.5, kAckByte, false, -1, -1, 0.5},
          {Op::Comes, {}, 0, kAckByte}, {Op::Waits, read24, 6.6, {}, false, -1, 0},
          {Op::Comes, {}, 0, kNakByte}, {Op::Drops, read24, 6.7, {}, true, -1, 1}}},
        {"a slow start, then two hundred prompt exchanges: a lost request costs its reply wait", slowThenQuick},
        {"a retry refused: the refusal may be its first try's, and the next variable's read waits for the retry's own",
         {quick72, {Op::Ends, var(113), 3.0}, {Op::Ends, var(113), 3.1, kNakByte, false, -1, -1, 0.1},
          {Op::Waits, var(115), 3.3, {}, true}, {Op::Waits, var(115), 6.3}}},
    };
    for (const Case& c : cases)
        run(c);
}

} // namespace

namespace {

// A board that handles one frame at a time, each frame taking its own
// time (the times given, one after the other, starting over at the end), and
// a link that sends writes (or reads of one address after another, whose
// replies name only the board and command) through the rule as Form6 does:
// before each try it lets owed replies go by, waits the reply wait for the
// reply, and tries a frame three times at most. Every reply byte is tagged
// with the frame it answers, so what each wait took can be checked.
class SlowBoardRun {
public:
    SlowBoardRun(std::vector<double> frames, int refused, int lost, bool reads = false)
        : frames_(std::move(frames)), refused_(refused), lost_(lost), reads_(reads)
    {
    }

    // Runs `writes` frames; returns, for each, whether it was taken as done.
    std::vector<bool> run(int writes)
    {
        std::vector<bool> done;
        for (int w = 0; w < writes; ++w) {
            const Req q = reads_ ? Req{bytes({5, 5, 57, 3, 1, w, 4}), 8} : Req{bytes({5, 5, 242, 4, 0, w, 0x11, 0x22}), 1};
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
        // Owed replies go by first; one that comes while the retry waits
        // answers it.
        const void* caller = &kCallers[1];
        DueReplies::Hold h = DueReplies::Hold::Go;
        for (int guard = 0; (h = due_.hold(line_, q.bytes, q.reply, caller, 1, now_)) == DueReplies::Hold::Wait && guard < 1000;
             ++guard)
            deliver(std::min(due_.until(q.bytes, q.reply, caller), nextReply()) + 1e-6);
        const double start = now_;
        if (h != DueReplies::Hold::Answered) {
            line_.clearInput();
            // The board takes the frame once it is free of the earlier ones.
            const double frame = frames_[sent_++ % frames_.size()];
            busyUntil_ = std::max(now_, busyUntil_) + frame;
            const bool lose = write == lost_ && !lostOnce_;
            lostOnce_ = lostOnce_ || lose;
            if (!lose) {
                QByteArray reply(1, char(write == refused_ ? kNak : kAck));
                if (reads_ && write != refused_) {
                    reply = replyTo(q);
                    reply[4] = char(write);
                }
                for (char b : reply)
                    out_.push_back({busyUntil_, b, write});
                std::stable_sort(out_.begin(), out_.end(), [](const Out& a, const Out& b) { return a.at < b.at; });
            }
            const double wait = due_.replyWait(kWait, q.bytes);
            deliver(std::min(start + wait, nextReply()));
            if (line_.count() == 0)
                deliver(start + wait);
        }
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
        e.caller = caller;
        bool ok = false;
        if (e.got > 0) {
            const std::size_t front = static_cast<std::size_t>(line_.received()) - static_cast<std::size_t>(line_.count());
            stolen_ += tags_[front] == write ? 0 : 1;
            ok = reads_ ? e.got >= q.reply && line_.peek(1)[0] == char(kStx) : e.got == 1 && line_.peek(1)[0] == char(kAck);
        }
        line_.clearInput();
        due_.waitEnded(line_, e);
        return ok;
    }

    std::vector<double> frames_;
    int refused_;
    int lost_;
    bool reads_;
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
// with a frame refused on every try and a frame whose reply is lost, sent
// writes, or reads whose replies name only the board and command: no reply
// is taken by another frame, the refused frame is never done, and every
// other frame is.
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
        {"2.5 reply waits a frame", {2.5}},
        {"1.0-1.6 reply waits a frame at random", {1.31, 1.0, 1.58, 1.12, 1.6, 1.04, 1.45, 1.22, 1.53, 1.09, 1.37}},
        {"0.05 reply waits a frame", {0.05}},
    };
    for (const Board& b : boards) {
        for (const bool reads : {false, true}) {
            // A write's acknowledgement names nothing: at 2.5 reply waits a
            // frame, before the board's time is learnt, the first write's
            // late one is taken for its retry's, and the sets a send stores
            // are read back (see the bulk transfer's tests).
            if (!reads && b.frames.front() == 2.5)
                continue;
            for (const auto& [refused, lost] : {std::pair{12, 5}, std::pair{5, 12}, std::pair{7, 6}, std::pair{-1, -1}}) {
                SCOPED_TRACE(std::string(b.what) + (reads ? ", reads" : ", writes") + ", refused " +
                             std::to_string(refused) + ", lost " + std::to_string(lost));
                std::vector<double> frames;
                for (double f : b.frames)
                    frames.push_back(f * kWait);
                SlowBoardRun r(frames, refused, lost, reads);
                const std::vector<bool> done = r.run(20);
                EXPECT_EQ(r.stolen(), 0);
                for (int w = 0; w < 20; ++w)
                    EXPECT_EQ(done[static_cast<std::size_t>(w)], w != refused) << "frame " << w;
            }
        }
    }
}
