#pragma once
// The replies still due on the line, and the rule that keeps every reply to
// its own request. Plain C++: the caller passes the time (program seconds)
// and the carrier whose input the replies come on; nothing here waits.
//
// Words used here. W: the reply wait of the request's command on the
// carrier (2 s serial, 4 s TCP and the gateway, 10 s a history block). A try:
// one request put on the line, and its wait. A reply is named when it begins
// with the start byte and echoes its request's address and command (and the
// number asked for in byte 5: a block-store block's always, a logic
// variable's once its board has echoed it in two replies taken in their own
// waits); an acknowledgement or a refusal is one byte and names nothing.
// Heard: a byte of the board's replies has come on this connection. The
// board's time and spread: how long after a try its reply comes and how far
// replies stray from that, learnt only from replies taken in their own try's
// wait with no other try of the request owed (Karn's rule), each new one
// moving them a quarter of the way (RFC 6298's SRTT and RTTVAR). Back-off:
// a reply that came after its wait doubles the board's next wait (once per
// earlier try it may have answered), to 3 W, until a reply comes in its own
// wait or a wait goes by with nothing. A try's wait: the board's time and
// four spreads (half a W more for a board slower than W) or its back-off,
// whichever is longer, at least W, at most 3 W; a board of which nothing is
// learnt takes the longest the line has shown. Owed: a try whose wait ended
// without its reply; it is owed until it could come: its board's time and
// four spreads from the try, or, nothing learnt, one W after its wait; a
// retry answered by a reply that may be the first try's leaves the retry's
// own owed as long again as that answer took (at most 3 W). Off: a board
// that let two whole waits go by, two and a half W since the first began,
// with no byte: it owes nothing.
//
// The rule (a field-bus master's one response timeout, RFC 6298's timer):
// - One exchange at a time on a line. Every carrier ends on one bus that
//   takes one frame at a time: a reply owed by a heard board holds the line
//   for every address until it could come, then the next request goes. A
//   retry of the same request is not held by its earlier try (the late
//   reply answers it), but is by the other tries' replies a board late over
//   every frame still owes (the first of them answers it).
// - A wait ends at once on its whole reply or on a refusal, and first takes
//   what the line has already brought to the machine, however late the
//   program comes to it. A reply that comes after its wait is dropped by its
//   name, or answers its request's retry; one that names nothing pays the
//   oldest owed try that names nothing, and is never taken by a later
//   request while that try is owed.
// - A reply whose bytes stopped half a W before its wait ended is cut: its
//   rest is not waited for.
//
// What each case costs, from a request to the next in a board log:
// - a clean reply: the board's own time; nothing is held after it;
// - a late reply (after its wait): that try's wait; the retry goes at once
//   and the late reply answers it; the board's next wait is twice as long;
// - a lost request or reply: that try's wait; nothing is held after it when
//   the board's learnt wait is within W (on a jittery line the learnt wait);
// - a cut reply: its wait; the retry goes at once;
// - a refusal: the time to its byte; the retry goes at once; a refusal
//   that answers a retry whose first try went unanswered may be that
//   try's, so the next request of its board and command waits until the
//   retry's own could come (the time to the refusal again, and half a W);
// - a board off: W a try; it holds nothing;
// - a line late by D (over W) from its first frame: the first try W, its
//   retry W (the first reply answers it, and the line's back-off is 2 W or
//   more), then the line is held until the retry's own reply could come;
//   from then each request waits the backed-off or learnt time and is
//   answered in its own wait, one request owed at a time.
// A board seen sending each reply twice owes copies, dropped as they come,
// until three answers come without one. A new connection keeps the line
// quiet while what the old one owed could come.

#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace tvx {

class Carrier;

class DueReplies {
public:
    // What the reply to a request must name beyond its request's address and
    // command: a history block's number (byte 5), or none.
    struct Block {
        int number;  // -1: no block is asked for
        bool end;    // the end marker (bytes 5 and 6 both 0) answers it too
        Block(int n = -1, bool e = false) : number(n), end(e) {}
    };
    // How a reply wait ended.
    struct Ended {
        QByteArray request;  // start byte to last data byte (empty: raw bytes)
        int length = 0;      // its reply length
        int got = 0;         // reply bytes that had come when the wait ended
        std::uint64_t mark = 0; // the carrier's received() then
        char first = 0;      // the first of them
        double start = 0;    // program seconds: when the wait started
        double answered = 0; // program seconds: when the wait ended
        double now = 0;      // program seconds: now, the reply taken
        double wait = 0;     // the reply wait, seconds
        double limit = 0;    // how long it was waited (0: replyWait() now)
        std::uint64_t connection = 0;
        const void* caller = nullptr; // who sent the request
        bool early = false;  // bytes of the reply had come before the wait started
        double last = -1;    // program seconds: its last byte came (-1: not known)
        QByteArray reply;    // its bytes, when it came whole (empty: not known)
    };
    // Whether a request may go out.
    enum class Hold {
        Go,       // nothing it could take for its own is due
        Wait,     // a reply is due that it must not go out into
        Answered, // a retry: its earlier try's named reply has come, it is the answer
    };

    // A new connection: what was owed on the old one keeps the line quiet
    // until it would no longer hold a request; nothing learnt is kept.
    void clear();
    bool empty() const { return due_.empty(); }
    std::size_t size() const { return due_.size(); }
    // Bytes dropped so far as other requests' replies.
    std::uint64_t dropped() const { return dropped_; }
    // The latest moment a due reply holds any request (0: none).
    double until() const;
    // The latest moment a due reply holds this request (0: none).
    double until(const QByteArray& request, int length, const void* caller = nullptr) const;
    // The board whose due reply holds this request longest (-1: none, or
    // what was owed on an earlier connection).
    int heldFor(const QByteArray& request, int length, const void* caller = nullptr) const;

    // Forgets what no longer holds anything: past its time, or due on
    // another carrier or connection, or on a closed line.
    void forget(const Carrier& in, std::uint64_t connection, double now);
    // Drops the late replies at the front of the input that are not this
    // request's (`block`: the block it asks for); false while one of them
    // has not come in full. `now`: program seconds (negative: not known).
    bool dropOthers(Carrier& in, const QByteArray& request, int length, Block block, double now = -1);
    bool dropOthers(Carrier& in, const QByteArray& request, int length) { return dropOthers(in, request, length, Block()); }
    // Whether the request of `caller` may go out now. Takes in what came
    // meanwhile: replies that came in full are dropped, except the one that
    // answers the caller's retry (left in the input for it).
    Hold hold(Carrier& in, const QByteArray& request, int length, const void* caller, std::uint64_t connection,
              double now);
    bool mustWait(Carrier& in, const QByteArray& request, int length, std::uint64_t connection, double now)
    {
        return hold(in, request, length, nullptr, connection, now) != Hold::Go;
    }
    // A reply wait of a request on `in` ended: what of its reply is still due.
    void waitEnded(const Carrier& in, const Ended& e);
    // The board's frame time for the request's command as learnt so far (0:
    // nothing learnt). Raw bytes (an empty request) are the last request's
    // board's.
    double frameTime(const QByteArray& request) const { return frameOf(keyOf(request)); }
    // How long to wait for the reply to `request` whose reply wait is
    // `wait`: the time learnt for its board (over the command, or over any
    // of its commands) and four times how far its replies stray, or half a
    // reply wait if more and the board is slower than `wait`, or the
    // board's back-off after a late reply if longer; never less than
    // `wait`, at most `kMostWaits` reply waits.
    double replyWait(double wait, const QByteArray& request) const;
    // How much longer than another a reply may take, as a part of the reply
    // wait.
    static constexpr double kSpread = 0.5;
    // An unnamed reply is held for past its hold's reply wait: the time its
    // byte takes on the wire and the link to look, as a part of the wait.
    static constexpr double kSlack = 0.05;
    // The longest a board is waited for, in reply waits: a board that takes
    // up to two and a half reply waits over a frame is read in step.
    static constexpr double kMostWaits = 3.0;
    // Reply waits from the first of two silent waits of a command after
    // which its board has shown it will not answer the command.
    static constexpr double kSilentAfter = 2.5;
    // The part of each new frame time that the learnt one takes, and of its
    // distance from the learnt one that the learnt spread takes (an eighth
    // of that for a quicker one that widens it).
    static constexpr double kGain = 0.25;
    // How many spreads a reply may stray beyond the learnt time.
    static constexpr double kSpreads = 4.0;
    // Answers in a row without a copy after which a board no longer doubles.
    static constexpr int kCopiesMissed = 3;
    // Whether the board is known to send each reply twice.
    bool doubles(int board) const { return doubling_.count(board) > 0; }
    // Whether a reply to `request` names, in its byte 5, the number the
    // request asks for in its one data byte: a block of the block store
    // always, a logic variable only where its board has been seen on this
    // connection to echo the variable there.
    bool numbered(const QByteArray& request) const;
    // Whether the board has been seen on this connection to echo, in byte 5
    // of its replies to logic-variable reads, the variable read.
    bool echoesVariable(int board) const;
    // Certain replies of a board echoing the variable read, after which it
    // is named by it.
    static constexpr int kEchoesSeen = 2;

private:
    // A board (address) and a kind of request (command); -1: not known.
    using Key = std::pair<int, int>;
    Key keyOf(const QByteArray& request) const;
    double frameOf(const Key& k) const;
    // The longest of its own and the board's over other commands.
    double boardFrameOf(const Key& k) const;
    // The wait its learnt time gives the board of `k`, before its bounds
    // (negative: nothing learnt).
    double learntWait(const Key& k, double wait) const;
    bool learnt(const Key& k) const { return learntWait(k, 1) >= 0; }

    // `took`: from when the board was free of the frames before the try;
    // `whole`: from the try itself.
    void learn(const Key& k, double took, double whole);
    // When the board last answered on this connection (0: not yet).
    double lastAnswer(int board) const;
    struct Due {
        QByteArray request; // start byte to last data byte (empty: raw bytes)
        int length = 0;     // its reply length
        int left = 0;       // reply bytes still to come
        const void* caller = nullptr;
        double start = 0;   // program seconds: its try's wait started
        double ends = 0;    // program seconds: its try's own wait ends
        double busy = 0;    // program seconds: it holds every request until then
        // Program seconds: a named reply of an earlier try having answered
        // a later one, a board slow over every frame may still send this one
        // until then; it holds each request it could pass for (0: none).
        double late = 0;
        double wait = 0;    // the reply wait, seconds
        bool heard = false; // its board had answered on this connection
        bool certain = true; // no other try of its kind was on the line
        const Carrier* carrier = nullptr;
        std::uint64_t connection = 0;
        Key key{-1, -1};
        // Named by its first bytes (a framed reply not yet begun).
        bool named() const;
        // Of the kind that cannot be told from another of its kind.
        bool unnamed() const { return !named(); }
        bool second = false; // the second reply of a request already answered
        // An earlier try's reply, its retry answered by its own within the
        // board's learnt wait: the board is not at its frame, and it holds
        // only what it could pass for.
        bool retryOwn = false;
        // A reply cut short: its bytes had stopped well before its wait
        // ended, and its rest is not waited for (it holds nothing).
        bool cut = false;
        // The copy of an answered reply from a board that doubles: `copy`
        // its bytes (a named reply's may be known only by its name), due
        // from `start` until `ends`.
        bool isCopy = false;
        QByteArray copy;
    };
    // A copy due at the front of the input: 1 it has come and is dropped,
    // 0 none is there, -1 one is still coming.
    int takeCopy(Carrier& in);
    // The bytes at the front of the input, nothing owing them, are a copy of
    // the reply answered last: its board doubles (true; they are dropped).
    // -1: they may be, still coming.
    int surplusCopy(Carrier& in);
    // The framed reply at the front of the input, owed by entry `i` (-1:
    // none; else a try of the request answered last, one of several), is
    // rather the copy of that answer, as above: a board that answers a
    // frame so soon would have answered the earlier try in its wait.
    int copyNotOwed(Carrier& in, int i);
    // A copy of the board's answer has come `gap` seconds after it (at most
    // `wait`), or (a negative gap) one did not come.
    void copyCame(int board, double gap, double wait);
    // An answered try of a board that doubles owes its copy.
    void oweCopy(const Carrier& in, const Key& key, const Ended& e, const QByteArray& copy);
    // The reply owed by `d` came at `at` (its bytes `copy`; empty: told by
    // its name): a board that doubles owes its copy.
    void oweCopy(const Due& d, double at, const QByteArray& copy);
    // Whether `d`'s board has shown it will not answer `d` (see above).
    bool silent(const Due& d) const;
    // A late reply owed by `d` came at `at`: past the wait learnt for every
    // try it may answer and what the board's earlier frames explain, it
    // tells that the board has grown slower than learnt, and what was
    // learnt of the board is forgotten (it is learnt afresh).
    void outgrown(const Due& d, double at);
    // The board of `k`, learnt, answered `took` seconds after a try: past
    // its learnt wait, what was learnt of it is forgotten.
    void outgrown(const Key& k, double took, double wait);
    // Until when the board of `d` could still send its reply (0: it is off).
    double mayAnswerUntil(const Due& d) const;
    // Bytes of a reply to command `k.second` came from board `k.first` (-1:
    // not known, any of them).
    void heardFrom(const Key& k, double at);
    // Until when `d` holds `request` (of `length`, from `caller`).
    double holds(const Due& d, const QByteArray& request, int length, const void* caller) const;
    // Until when `d` holds anything at all.
    double holdsAny(const Due& d) const;
    // Until when an unnamed reply may still come from a board that was busy
    // with earlier frames when its try came (0: no longer than its own).
    double queued(const Due& d) const;
    // Starts afresh on another line (carrier or connection) or a closed one.
    void onLine(const Carrier& in, std::uint64_t connection);
    // The entry `i` has been answered at `at` (`copyOwed`: and its board,
    // if it doubles, owes a copy of the reply).
    void answered(std::size_t i, double at, bool copyOwed = true);
    // The same for a named reply come after its wait, whole at the front
    // of the input.
    void answeredLate(Carrier& in, std::size_t i, double at);
    // The board's reply answered last: a copy of it, come soon after, tells
    // a board that doubles.
    void answeredLast(const QByteArray& reply, int board, double at, double wait);
    // Stale bytes (those of waits that ended) leave the front of the input.
    void dropStale(Carrier& in);
    // Whether a reply beginning with `head` (its first five bytes, or as
    // many as have come) names `request`: a number not yet come names it
    // until it has.
    bool names(const QByteArray& head, const QByteArray& request) const;
    // The oldest entry that names this reply head (-1: none).
    int naming(const QByteArray& head) const;
    // The oldest entry whose reply is counted by order (-1: none): one that
    // still holds, or else (`remembered`) the latest not yet forgotten.
    int counted(bool remembered = false) const;
    // Drops `n` bytes of the input, of a reply to `from` (by default the
    // board and command a framed reply's header names, else any; kCounted:
    // bytes a wait that ended has already counted).
    static constexpr Key kByHeader{-2, -2};
    static constexpr Key kCounted{-3, -3};
    void drop(Carrier& in, int n, Key from = kByHeader);
    // The front of the input pays the counted entry `i` as far as it goes.
    void payCounted(Carrier& in, std::size_t i, double now);

    double now_ = 0;
    std::vector<Due> due_; // in the order their tries went out
    std::uint64_t dropped_ = 0;
    std::uint64_t seen_ = 0; // stream position: bytes before it were taken by ended waits
    const Carrier* seenOn_ = nullptr; // the carrier of that stream
    // A time learnt from certain replies: smoothed, and how far the replies
    // stray from it (seconds).
    struct Learnt {
        double time = 0;
        double spread = 0;
    };
    std::map<Key, Learnt> frames_; // for each board and command
    // Learnt for each board over every command but the history blocks': a
    // board busy with earlier frames may take that long over each.
    std::map<int, Learnt> boardFrames_;
    // The reply wait a time learnt gives, before its bounds.
    static double waitOf(const Learnt& l, double wait);
    std::map<int, double> lastAnswers_; // program seconds
    // When the try a board answered last started: the board, taking its
    // frames in order, owes nothing of the tries before it.
    std::map<int, double> lastAnsweredTry_;
    std::set<int> heard_;          // the boards that have answered
    // Since a board last sent a byte of a reply to a command: the tries of
    // the command whose whole reply wait went by with nothing, and when the
    // first of them started.
    struct Silence {
        double from = 0;
        int tries = 0;
        double last = 0;  // program seconds: the last of those waits ended
        double heard = 0; // program seconds: its last byte
    };
    std::map<Key, Silence> silence_;
    std::map<int, Silence> boardSilence_; // the same over any of a board's commands
    std::map<int, double> boardHeard_; // program seconds: a board's last byte of any reply
    // Reply waits each board's next try is waited for: doubled by a reply
    // that came after its try's wait (by a retry's answer, once per earlier
    // try not lost), dropped by one in its own or by a wait with nothing
    // from the board.
    std::map<int, double> backoff_;
    // The boards that double: the learnt gap between a reply and its copy,
    // and the answers still to go without a copy before they no longer do.
    struct Doubling {
        double gap = 0;
        int left = kCopiesMissed;
    };
    std::map<int, Doubling> doubling_;
    // The reply answered last on this connection: its bytes, board, when
    // it came and its reply wait.
    QByteArray lastReply_;
    int lastReplyBoard_ = -1;
    double lastReplyAt_ = 0;
    double lastReplyWait_ = 0;
    double strayAt_ = 0; // program seconds: the last byte no board was known for
    // Logic-variable reads each board answered certainly: the variables its
    // byte 5 echoed, and the boards whose byte 5 once did not.
    std::map<int, std::set<int>> echoed_;
    std::set<int> notEchoing_;
    // A certain reply `reply` to `request` (its own wait, no other of its
    // board and command due) tells whether its board echoes the variable.
    void learnEcho(const QByteArray& request, const QByteArray& reply);
    Key last_{-1, -1};             // the last request's: raw bytes are its board's
    // A retry answered by its earlier try's reply: its own wait teaches nothing.
    QByteArray handed_;
    const void* handedCaller_ = nullptr;
    // What was owed on an earlier connection of the carrier keeps the line
    // quiet until then (program seconds).
    double quiet_ = 0;
    const Carrier* quietOn_ = nullptr;
    void keepQuiet();
    const Carrier* learntOn_ = nullptr;
    std::uint64_t learntConnection_ = 0;
};

} // namespace tvx
