#pragma once
// The replies still due on the line, and the rule that keeps every reply to
// its own request. Plain C++: the caller passes the time (program seconds)
// and the carrier whose input the replies come on; nothing here waits.
//
// A reply of three bytes or more echoes its request's address and command
// (bytes 2 and 3): one that names another request is an earlier request's
// late reply, dropped while the wait for this one goes on. A history block
// also names its block (byte 5): a block that is not the one asked for is
// dropped the same way. A request whose reply did not come in full leaves
// it due for one more reply wait; a reply that began with the refusal byte
// is whole (a framed reply begins with the start byte) and leaves nothing
// due. Replies that cannot be told apart that way (one or two bytes, or the
// same address and command) are kept apart by time: no request goes out
// while a reply that could pass for its own is due, until that reply has
// come in full (and is dropped) or can no longer come. Only a retry of the
// same request goes out at once: a late reply to an earlier try answers
// it, and the retry's own reply is then still due. A board that handles one
// frame at a time starts on the retry only once it has answered the earlier
// try, so that reply comes as long after the answer as the answer came after
// the earlier try, and no two replies take exactly as long: it stays due
// that long and half a reply wait more, but never past three reply waits
// from the earlier try. Two replies to the same request that come together
// are the earlier try's and the retry's: the first is dropped, the second
// answers.

#include <QByteArray>
#include <cstdint>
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

    void clear() { due_.clear(); }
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
    // has not come in full.
    bool dropOthers(Carrier& in, const QByteArray& request, int length, Block block);
    bool dropOthers(Carrier& in, const QByteArray& request, int length) { return dropOthers(in, request, length, Block()); }
    // Whether the request must wait before it goes out: a reply it could
    // take for its own is still due. Drops what came in full meanwhile.
    bool mustWait(Carrier& in, const QByteArray& request, int length, std::uint64_t connection, double now);
    // A reply wait of a request on `in` ended: what of its reply is still due.
    void waitEnded(const Carrier& in, const Ended& e);
    // How much longer than another a reply may take, as a part of the reply
    // wait.
    static constexpr double kSpread = 0.5;
    // The longest a retry's own reply stays due, in reply waits from the
    // start of the earlier try.
    static constexpr double kMostHeld = 3.0;

private:
    struct Due {
        QByteArray request; // start byte to last data byte (empty: raw bytes)
        int length = 0;     // its reply length
        int left = 0;       // reply bytes still to come after `mark`
        std::uint64_t mark = 0;    // the carrier's received() when counted
        std::uint64_t dropped = 0; // dropped_ then
        double until = 0;   // program seconds: it can no longer come after this
        double start = 0;   // program seconds: its request's wait started
        const Carrier* carrier = nullptr;
        std::uint64_t connection = 0;
        // Whole and naming its request: told apart as it comes.
        bool framed() const;
    };
    std::vector<Due> due_;
    std::uint64_t dropped_ = 0;
};

} // namespace tvx
