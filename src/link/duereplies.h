#pragma once
// The replies still due on the line, and the rule that keeps every reply to
// its own request. Plain C++: the caller passes the time (program seconds)
// and the carrier whose input the replies come on; nothing here waits.
//
// A reply of three bytes or more echoes its request's address and command
// (bytes 2 and 3): one that names another request is an earlier request's
// late reply, dropped while the wait for this one goes on. A history block
// also names its block (byte 5): a block that is not the one asked for is
// dropped the same way. A reply that began with the refusal byte is whole (a
// framed reply begins with the start byte).
//
// Every try sent owes its reply until that reply has come or can no longer
// come; replies that cannot be told apart (one or two bytes, or the same
// address and command) are kept apart by time and order: no request goes
// out while a reply that could pass for its own is owed. Only a retry of the
// same request goes out at once, its reply being as good as the earlier
// one's; the replies then come in the order the tries went out, and each
// reply that comes pays the oldest try it could answer.
//
// No frame goes out while a reply to an earlier one may still be coming,
// whatever the reply names: on a half-duplex line a frame sent into a reply
// garbles both. Only a retry of the same request goes out at once.
//
// When a reply can no longer come is learnt from the board on this
// connection, for each board (address) and kind of request (command) on its
// own: a history block's long wait, one slow reply or a slow zone box never
// lengthens another board's or another command's waits. A board that
// handles one frame at a time starts on a try only once it has answered the
// tries before it, so each owed try is given, from the moment the board is
// free of them, the longest that board has taken over a frame of that
// command and half a reply wait more. That longest time is learnt from
// replies whose try is known: a reply in its own wait with nothing earlier
// owed, or a late reply that comes while no later try is on the line. A
// reply that answers a retry may be the earlier try's: that teaches the
// retry's own hold (as long after the answer as the answer came after the
// earlier try, and half a reply wait more) but never the frame time, so a
// lost frame never makes a quick board look slow. Nothing learnt is
// shortened while the connection lasts. A try nobody answered stays owed at
// least one reply wait past its own, and two once its board has answered on
// this connection: a board that answers and then leaves a try unanswered
// may be busy rather than gone, so its late reply is kept off the line for
// up to three reply waits from the try; a board that never answered costs
// its tries and one wait more. A board known to take longer over a frame of
// a command than the reply wait is waited for that long, not sent the same
// frame again while it is still busy with it. A new connection on the same
// carrier (a hang-up and a redial) keeps the line quiet until what was owed
// on the old one can no longer come.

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
        std::uint64_t connection = 0;
    };

    // A new connection: what was owed on the old one keeps the line quiet
    // until it can no longer come; nothing learnt is kept.
    void clear();
    bool empty() const { return due_.empty(); }
    std::size_t size() const { return due_.size(); }
    // Bytes dropped so far as other requests' replies.
    std::uint64_t dropped() const { return dropped_; }
    // The latest moment a due reply can still come (0: none due).
    double until() const;

    // Forgets the replies that came in full or can no longer come: past their
    // time, or due on another carrier or connection, or on a closed line.
    void forget(const Carrier& in, std::uint64_t connection, double now);
    // Drops the late replies at the front of the input that are not this
    // request's (`block`: the block it asks for); false while one of them
    // has not come in full. `now`: program seconds (negative: not known).
    bool dropOthers(Carrier& in, const QByteArray& request, int length, Block block, double now = -1);
    bool dropOthers(Carrier& in, const QByteArray& request, int length) { return dropOthers(in, request, length, Block()); }
    // Whether the request must wait before it goes out: a reply it could
    // take for its own is still due. Drops what came in full meanwhile.
    bool mustWait(Carrier& in, const QByteArray& request, int length, std::uint64_t connection, double now);
    // A reply wait of a request on `in` ended: what of its reply is still due.
    void waitEnded(const Carrier& in, const Ended& e);
    // The longest the request's board has taken over a frame of its command
    // on this connection, as learnt so far (0: nothing learnt). Raw bytes
    // (an empty request) are the last request's board's.
    double frameTime(const QByteArray& request) const { return frameOf(keyOf(request)); }
    // How long to wait for the reply to `request` whose reply wait is
    // `wait`: a board known to take longer over a frame of that command is
    // waited for (its frame time and half a reply wait more) rather than
    // sent the same frame again.
    double replyWait(double wait, const QByteArray& request) const
    {
        const double frame = frameTime(request);
        return frame > wait ? frame + kSpread * wait : wait;
    }
    // How much longer than another a reply may take, as a part of the reply
    // wait.
    static constexpr double kSpread = 0.5;

private:
    // A board (address) and a kind of request (command); -1: not known.
    using Key = std::pair<int, int>;
    Key keyOf(const QByteArray& request) const;
    double frameOf(const Key& k) const;
    struct Due {
        QByteArray request; // start byte to last data byte (empty: raw bytes)
        int length = 0;     // its reply length
        int left = 0;       // reply bytes still to come after `mark`
        std::uint64_t mark = 0;    // the carrier's received() when counted
        std::uint64_t dropped = 0; // dropped_ then
        double floor = 0;   // program seconds: it is owed at least until then
        double start = 0;   // program seconds: its try's wait started
        double wait = 0;    // its reply wait, seconds
        const Carrier* carrier = nullptr;
        std::uint64_t connection = 0;
        Key key{-1, -1};    // whose timing it is
        // Whole and naming its request: told apart as it comes.
        bool framed() const;
    };
    // Starts afresh on another line (carrier or connection) or a closed one.
    void onLine(const Carrier& in, std::uint64_t connection);
    // Tries of the same request.
    static bool sameTry(const Due& a, const Due& b);
    // When each owed try can no longer come (same order as due_).
    std::vector<double> untils() const;
    // When the board may start on the owed try `i`.
    double ready(std::size_t i) const;
    // The owed try `i` has been answered at `at`; `known`: nothing later
    // was on the line, so the time it took teaches the board's frame time.
    void answered(std::size_t i, double at, bool known);
    // The first replies in the input pay the earlier tries of `request`
    // still owed, in order, once this try's has come too.
    void payEarlierTries(Carrier& in, const QByteArray& request, int length, double now);
    // Counted replies that came in full pay their tries, oldest first.
    void countIn(const Carrier& in, double now);
    // Program seconds of the last call that knew them.
    double now_ = 0;

    std::vector<Due> due_; // in the order their tries went out
    std::uint64_t dropped_ = 0;
    // Learnt on this connection, for each board and command: the longest
    // the board took over a frame, seconds.
    std::map<Key, double> frames_;
    std::set<int> heard_; // the boards that have answered
    Key last_{-1, -1};    // the last request's: raw bytes are its board's
    double free_ = 0;     // program seconds: the line was free of the tries before the owed ones
    // What was owed on an earlier connection of the carrier keeps the line
    // quiet until then (program seconds).
    double quiet_ = 0;
    const Carrier* quietOn_ = nullptr;
    void keepQuiet();
    std::int64_t counted_ = 0; // received bytes (less those dropped) paid to counted tries
    const Carrier* learntOn_ = nullptr;
    std::uint64_t learntConnection_ = 0;
};

} // namespace tvx
