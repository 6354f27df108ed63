#include "link/duereplies.h"

#include "link/carrier.h"
#include "link/frame.h"

#include <algorithm>
#include <cmath>

namespace tvx {

namespace {
// A reply of three bytes or more to a framed request echoes the request's
// address and command.
bool echoes(const QByteArray& request, int length)
{
    return length >= 3 && request.size() > 2;
}

bool isAnswerByte(char c)
{
    return static_cast<std::uint8_t>(c) == kAck || static_cast<std::uint8_t>(c) == kNak;
}

bool namesRequest(const QByteArray& header, const QByteArray& request)
{
    return header.size() >= 3 && request.size() > 2 && header[0] == char(kStx) && header[1] == request[1] &&
           header[2] == request[2];
}

// How long a try is remembered after its own wait, in reply waits: its late
// reply is still told by its name (and its length) that long.
constexpr double kKept = 4.0;

// The block-store read (a title block, the sensor set-up block) and the
// zone box's logic-variable read: one data byte, the number asked for.
constexpr int kBlockRead = 87;
constexpr int kVariableRead = 141;
constexpr int kVariableReply = 8;

int commandOf(const QByteArray& request)
{
    return request.size() > 2 ? static_cast<std::uint8_t>(request[2]) : -1;
}
// The request asks for one number, in its one data byte.
bool asksNumber(const QByteArray& request)
{
    return request.size() == 5 && static_cast<std::uint8_t>(request[3]) == 1;
}
} // namespace

bool DueReplies::echoesVariable(int board) const
{
    const auto it = echoed_.find(board);
    return notEchoing_.count(board) == 0 && it != echoed_.end() && static_cast<int>(it->second.size()) >= kEchoesSeen;
}

bool DueReplies::numbered(const QByteArray& request) const
{
    if (!asksNumber(request))
        return false;
    const int cmd = commandOf(request);
    return cmd == kBlockRead || (cmd == kVariableRead && echoesVariable(static_cast<std::uint8_t>(request[1])));
}

bool DueReplies::names(const QByteArray& head, const QByteArray& request) const
{
    return namesRequest(head, request) && (head.size() < 5 || !numbered(request) || head[4] == request[4]);
}

void DueReplies::learnEcho(const QByteArray& request, const QByteArray& reply)
{
    if (commandOf(request) != kVariableRead || !asksNumber(request) || reply.size() != kVariableReply ||
        !namesRequest(reply, request))
        return;
    const int board = static_cast<std::uint8_t>(request[1]);
    if (reply[4] == request[4])
        echoed_[board].insert(static_cast<std::uint8_t>(request[4]));
    else
        notEchoing_.insert(board);
}

DueReplies::Key DueReplies::keyOf(const QByteArray& request) const
{
    if (request.size() > 2)
        return {static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>(request[2])};
    return last_;
}

double DueReplies::frameOf(const Key& k) const
{
    const auto it = frames_.find(k);
    return it == frames_.end() ? 0 : it->second.time;
}

double DueReplies::boardFrameOf(const Key& k) const
{
    const auto b = boardFrames_.find(k.first);
    return std::max(frameOf(k), b == boardFrames_.end() || isHistoryBlockCommand(k.second) ? 0 : b->second.time);
}

void DueReplies::learn(const Key& k, double took, double whole)
{
    if (took < 0)
        return;
    // The first time learnt is the whole time from the try: nothing yet
    // tells that the board was busy with other frames when it came, and a
    // figure near none (a reply that came just after another frame's)
    // would take many answers to climb to the board's own. Its spread
    // starts at none (half the first time, as a retransmission timer
    // starts, would wait a board that answers in nine tenths of a reply
    // wait near three of them until a dozen answers have come); each later
    // time moves the spread by a quarter of its distance from the time
    // learnt, then the time by a quarter of the way to it. A quicker reply
    // widens the spread by an eighth of that only: a board coming back from
    // a slow spell is not waited longer for answering quickly.
    const auto keep = [took, whole](auto& times, const auto& key) {
        const auto it = times.find(key);
        if (it == times.end()) {
            times[key] = Learnt{std::max(took, whole), 0};
            return;
        }
        Learnt& l = it->second;
        const double off = std::abs(took - l.time) - l.spread;
        l.spread += kGain * (took < l.time && off > 0 ? off / 8 : off);
        l.time += kGain * (took - l.time);
    };
    keep(frames_, k);
    if (!isHistoryBlockCommand(k.second))
        keep(boardFrames_, k.first);
}

double DueReplies::lastAnswer(int board) const
{
    const auto it = lastAnswers_.find(board);
    return it == lastAnswers_.end() ? 0 : it->second;
}

double DueReplies::waitOf(const Learnt& l, double wait)
{
    // A board slower than the reply wait is given half a reply wait more
    // at least; one within it, only what its replies have strayed.
    return l.time + std::max(l.time > wait ? kSpread * wait : 0.0, kSpreads * l.spread);
}

double DueReplies::learntWait(const Key& k, double wait) const
{
    // What the board takes over any of its commands: a command not yet
    // sent to a board known to be slow is waited for as long.
    double learnt = -1;
    if (const auto it = frames_.find(k); it != frames_.end())
        learnt = waitOf(it->second, wait);
    if (const auto b = boardFrames_.find(k.first); b != boardFrames_.end() && !isHistoryBlockCommand(k.second))
        learnt = std::max(learnt, waitOf(b->second, wait));
    return learnt;
}

double DueReplies::replyWait(double wait, const QByteArray& request) const
{
    // A board that answers well within the reply wait is waited for the
    // reply wait.
    const Key k = keyOf(request);
    const auto b = backoff_.find(k.first);
    double backedOff = b == backoff_.end() ? 0 : b->second * wait;
    double learnt = learntWait(k, wait);
    if (learnt < 0 && b == backoff_.end()) {
        // A board the line has taught nothing yet is on the same bus as the
        // others: it is waited what the line has shown.
        for (const auto& [board, x] : backoff_)
            backedOff = std::max(backedOff, x * wait);
        for (const auto& [board, l] : boardFrames_)
            learnt = std::max(learnt, waitOf(l, wait));
    }
    return std::clamp(std::max(learnt, backedOff), wait, kMostWaits * wait);
}

double DueReplies::mayAnswerUntil(const Due& d) const
{
    // Nothing learnt of the board: it may be slower than its wait, and is
    // given a reply wait more (and a twentieth for an unnamed reply: its
    // byte on the wire and the link to look). Else the time it takes and
    // how far its replies stray, past which it has lost the frame; a board
    // that has shown it is off owes nothing.
    if (silent(d))
        return 0;
    const double most = d.ends + (d.named() ? 1 : 1 + kSlack) * d.wait;
    const double learnt = learntWait(d.key, d.wait);
    if (learnt < 0)
        return most;
    return std::min(std::max(d.ends, d.start + learnt), most);
}

void DueReplies::heardFrom(const Key& k, double at)
{
    if (k.first >= 0)
        boardHeard_[k.first] = std::max(boardHeard_[k.first], at);
    for (auto& [board, s] : boardSilence_) {
        if (k.first < 0 || board == k.first) {
            s.tries = 0;
            s.heard = std::max(s.heard, at);
        }
    }
    if (k.first < 0 || k.second < 0) {
        // Of a board or a command not known: any of them.
        if (k.first < 0)
            strayAt_ = std::max(strayAt_, at);
        for (auto& [key, s] : silence_) {
            if (k.first < 0 || key.first == k.first) {
                s.tries = 0;
                s.heard = std::max(s.heard, at);
            }
        }
        return;
    }
    Silence& s = silence_[k];
    s.tries = 0;
    s.heard = std::max(s.heard, at);
}

bool DueReplies::silent(const Due& d) const
{
    // Two whole reply waits of the command have gone by, the first of them
    // this try's or one before it, without a byte of any reply from the
    // board, and two and a half reply waits since the first started: it is
    // not slow over the command (it would have answered one of them) nor
    // busy with earlier frames (it would have sent their replies), and owes
    // this try nothing.
    // The same over any of its commands: a board that is off sends nothing.
    if (d.left < d.length || d.request.isEmpty())
        return false;
    const auto over = [&](const Silence& s) {
        return s.tries >= 2 && d.start >= s.from && s.last - s.from >= (kSilentAfter - kSlack) * d.wait;
    };
    const auto it = silence_.find(d.key);
    const auto b = boardSilence_.find(d.key.first);
    return (it != silence_.end() && over(it->second)) || (b != boardSilence_.end() && over(b->second));
}

bool DueReplies::Due::named() const
{
    return echoes(request, length) && left == length;
}

double DueReplies::queued(const Due& d) const
{
    // A board that handles one frame at a time starts on a try once it has
    // answered the frames before it: it owes the replies of every try of
    // its own still due, one frame time each, in the order they went out;
    // the tries before the one it answered last it has answered or lost.
    // A board that has answered nothing owes nothing (no time is learnt).
    const int board = d.key.first;
    const double frame = boardFrameOf(d.key);
    if (frame <= 0 || d.isCopy || d.cut)
        return 0;
    const auto last = lastAnsweredTry_.find(board);
    const double after = last == lastAnsweredTry_.end() ? -1 : last->second;
    // Answered or lost: the board has answered a try sent after it. An
    // unnamed one is, where it was sent its learnt time or more before that
    // try: the answer was the later try's own, not its.
    if (d.start <= after && (d.named() || (learnt(d.key) && d.start + learntWait(d.key, d.wait) <= after)))
        return 0;
    double free = lastAnswer(board);
    bool busy = false; // the board was still at earlier frames when the try came
    for (const Due& x : due_) {
        if (x.isCopy || x.cut || x.key.first != board || x.left <= 0 || x.request.isEmpty() ||
            (&x != &d && x.start <= after))
            continue;
        busy = free > x.start;
        free = std::max(free, x.start) + std::min(boardFrameOf(x.key), kMostWaits * x.wait);
        if (&x == &d)
            break;
    }
    // A named reply of a board that was free when its try came is owed for
    // its own wait only.
    if (d.named() && !busy)
        return 0;
    return free + kSpread * d.wait;
}

double DueReplies::holds(const Due& d, const QByteArray& r, int n, const void* c) const
{
    const double busy = d.busy;
    const double ends = d.ends;
    const double wait = d.wait;
    const QByteArray& request = d.request;
    if (d.isCopy) {
        // A copy of an answered reply holds what it could pass for: a
        // request whose reply is unnamed for an unnamed copy, one of the
        // same board and command for a named one.
        if (!echoes(request, d.length))
            return n <= 2 || r.isEmpty() ? ends : 0;
        return r.size() > 2 && r[1] == request[1] && r[2] == request[2] ? ends : 0;
    }
    if (d.cut)
        return busy;
    if (d.left < d.length || request.isEmpty())
        return std::max({busy, ends + (1 + kSlack) * wait, queued(d), d.late}); // its rest, or a block that answers raw bytes
    // Every carrier ends on one bus, which takes one frame at a time: once
    // the board has answered on this connection, a reply it could still
    // send holds the line for every address, and a request to any of them
    // now would only wait behind this try and those before it, and miss its
    // own wait.
    const bool onTheLine = heard_.count(d.key.first) > 0 && !d.retryOwn;
    const double owed = onTheLine ? queued(d) : 0;
    // The caller's next try of the same request: a late reply of this try
    // answers the same frame, and the tries are not held apart.
    const bool retry = c != nullptr && c == d.caller && r == request && n == d.length;
    if (!d.named()) {
        if (!(n <= 2 || r.isEmpty()))
            return onTheLine ? std::max({busy, mayAnswerUntil(d), owed, d.late}) : std::max(busy, owed);
        // A board whose time is not learnt may be slower than its wait: a
        // write's retry waits for the earlier try's acknowledgement as any
        // other request does, or the board, handed each try while it is
        // still at the one before, falls behind by a frame a try.
        return retry && learnt(d.key) ? std::max(busy, queued(d))
                                      : std::max({busy, mayAnswerUntil(d), queued(d), d.late});
    }
    // A board that has shown it will not answer the command owes this try
    // nothing of its own.
    if (silent(d))
        return std::max(busy, owed);
    // A board that has answered, nothing learnt of its time (only replies
    // that may have been an earlier try's): it may answer a little after
    // the wait, and its late reply is given half a reply wait to answer the
    // retry before the retry goes out.
    // A board that answered an earlier try of the request late over every
    // frame still owes the other tries' replies (`late`): the retry waits
    // for them, and the first of them answers it; sent into the busy line,
    // it would leave the board one frame more behind.
    if (retry)
        return d.heard && !learnt(d.key) ? std::max({busy, ends + kSpread * wait, owed, onTheLine ? d.late : 0})
                                         : std::max({busy, owed, onTheLine ? d.late : 0});
    // Another request of the same board and command: the late reply could
    // pass for its own while the board could still send it (where their
    // numbers name them apart, the reply is told by its number all the same).
    const bool sameName = r.size() > 2 && r[1] == request[1] && r[2] == request[2] && r != request;
    if (sameName || onTheLine)
        return std::max({busy, mayAnswerUntil(d), owed, d.late});
    return std::max(busy, owed);
}

double DueReplies::holdsAny(const Due& d) const
{
    if (d.isCopy)
        return d.ends;
    if (d.cut)
        return d.busy;
    return std::max({d.busy, mayAnswerUntil(d), queued(d), d.late});
}

void DueReplies::keepQuiet()
{
    if (due_.empty())
        return;
    if (quietOn_ != due_.front().carrier)
        quiet_ = 0;
    for (const Due& d : due_)
        quiet_ = std::max(quiet_, d.named() ? d.busy : holdsAny(d));
    quietOn_ = due_.front().carrier;
}

void DueReplies::clear()
{
    keepQuiet();
    due_.clear();
    frames_.clear();
    heard_.clear();
    boardFrames_.clear();
    lastAnswers_.clear();
    lastAnsweredTry_.clear();
    silence_.clear();
    boardSilence_.clear();
    boardHeard_.clear();
    backoff_.clear();
    doubling_.clear();
    lastReply_.clear();
    lastReplyBoard_ = -1;
    strayAt_ = 0;
    echoed_.clear();
    notEchoing_.clear();
    handed_.clear();
    handedCaller_ = nullptr;
    last_ = {-1, -1};
    learntOn_ = nullptr;
}

double DueReplies::until() const
{
    double u = quiet_;
    for (const Due& d : due_)
        u = std::max(u, holdsAny(d));
    return u;
}

double DueReplies::until(const QByteArray& request, int length, const void* caller) const
{
    double u = quiet_;
    for (const Due& d : due_)
        u = std::max(u, holds(d, request, length, caller));
    return u;
}

int DueReplies::heldFor(const QByteArray& request, int length, const void* caller) const
{
    double u = quiet_;
    int board = -1;
    for (const Due& d : due_) {
        const double h = holds(d, request, length, caller);
        if (h > u) {
            u = h;
            board = d.key.first;
        }
    }
    return board;
}

void DueReplies::onLine(const Carrier& in, std::uint64_t connection)
{
    if (learntOn_ == &in && learntConnection_ == connection && in.isOpen())
        return;
    // Another line, or none: what was owed or learnt was another's. What
    // was owed on this carrier keeps it quiet until it would no longer hold.
    clear();
    learntOn_ = in.isOpen() ? &in : nullptr;
    learntConnection_ = connection;
}

void DueReplies::forget(const Carrier& in, std::uint64_t connection, double now)
{
    now_ = now;
    onLine(in, connection);
    // Past its hold a try is remembered a while, holding nothing: a late
    // reply is still told by its name, and two replies of one request that
    // come together still pay their tries in order.
    // A copy is owed until its time is over: one that has not come by then
    // counts against its board's doubling.
    std::vector<int> missed;
    for (auto it = due_.begin(); it != due_.end();) {
        if (it->isCopy ? now >= it->ends : now >= std::max(holdsAny(*it), it->ends + kKept * it->wait)) {
            if (it->isCopy)
                missed.push_back(it->key.first);
            it = due_.erase(it);
        } else {
            ++it;
        }
    }
    for (int board : missed)
        copyCame(board, -1, 0);
}

void DueReplies::copyCame(int board, double gap, double wait)
{
    const auto it = doubling_.find(board);
    if (gap < 0) {
        if (it != doubling_.end() && --it->second.left <= 0)
            doubling_.erase(it);
        return;
    }
    gap = std::min(gap, wait);
    if (it == doubling_.end()) {
        doubling_[board] = Doubling{gap, kCopiesMissed};
        return;
    }
    it->second.gap += kGain * (gap - it->second.gap);
    it->second.left = kCopiesMissed;
}

void DueReplies::oweCopy(const Carrier& in, const Key& key, const Ended& e, const QByteArray& copy)
{
    Due d;
    d.request = e.request;
    d.length = e.length;
    d.caller = e.caller;
    d.wait = e.wait;
    d.carrier = &in;
    d.connection = e.connection;
    d.key = key;
    oweCopy(d, e.answered, copy);
}

void DueReplies::oweCopy(const Due& d, double at, const QByteArray& copy)
{
    const auto it = doubling_.find(d.key.first);
    if (it == doubling_.end() || d.isCopy || (copy.isEmpty() && !echoes(d.request, d.length)))
        return;
    Due c = d;
    c.length = copy.isEmpty() ? d.length : static_cast<int>(copy.size());
    c.left = c.length;
    c.start = at;
    c.ends = at + it->second.gap + kSpread * d.wait;
    c.busy = 0;
    c.certain = false;
    c.isCopy = true;
    c.copy = copy;
    c.second = false;
    due_.push_back(c);
}

int DueReplies::takeCopy(Carrier& in)
{
    if (in.count() == 0)
        return 0;
    for (std::size_t i = 0; i < due_.size(); ++i) {
        const Due& d = due_[i];
        if (!d.isCopy || now_ >= d.ends)
            continue;
        // A named copy whose bytes are not known is told by its name.
        const QByteArray want = d.copy.isEmpty() ? QByteArray(1, char(kStx)) + d.request.mid(1, 2) : d.copy;
        const int k = std::min(in.count(), static_cast<int>(want.size()));
        if (in.peek(k) != want.left(k))
            continue;
        if (in.count() < d.length)
            return -1;
        const Key key = d.key;
        const double gap = now_ - d.start;
        const double wait = d.wait;
        const int n = d.length;
        due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
        drop(in, n, key);
        copyCame(key.first, gap, wait);
        return 1;
    }
    return 0;
}

int DueReplies::copyNotOwed(Carrier& in, int i)
{
    if (i >= 0 && due_[static_cast<std::size_t>(i)].certain)
        return 0;
    return surplusCopy(in);
}

int DueReplies::surplusCopy(Carrier& in)
{
    const int n = static_cast<int>(lastReply_.size());
    // Only within half a reply wait of the answer: a board that answers a
    // frame so soon would have answered it in its wait, and a reply of a
    // board slow over its frames comes later.
    if (n == 0 || in.count() == 0 || now_ - lastReplyAt_ >= kSpread * lastReplyWait_)
        return 0;
    const int k = std::min(in.count(), n);
    if (in.peek(k) != lastReply_.left(k))
        return 0;
    if (k < n)
        return -1;
    const int board = lastReplyBoard_;
    const double gap = now_ - lastReplyAt_;
    lastReply_.clear(); // one copy of it
    drop(in, n);
    copyCame(board, gap, lastReplyWait_);
    return 1;
}

void DueReplies::answeredLast(const QByteArray& reply, int board, double at, double wait)
{
    lastReply_ = reply;
    lastReplyBoard_ = board;
    lastReplyAt_ = at;
    lastReplyWait_ = wait;
}

void DueReplies::answeredLate(Carrier& in, std::size_t i, double at)
{
    const Due& d = due_[i];
    answeredLast(in.peek(d.length), d.key.first, at, d.wait);
    answered(i, at);
}

void DueReplies::outgrown(const Key& k, double took, double wait)
{
    if (!learnt(k) || took <= learntWait(k, wait) + kSlack * wait)
        return;
    for (auto it = frames_.begin(); it != frames_.end();)
        it = it->first.first == k.first ? frames_.erase(it) : std::next(it);
    boardFrames_.erase(k.first);
}

void DueReplies::outgrown(const Due& d, double at)
{
    if (d.isCopy || !learnt(d.key))
        return;
    // The latest try it may answer: a named reply answers a try of its
    // request; an unnamed one any unnamed try of its board.
    double latest = 0;
    for (const Due& x : due_) {
        if (x.isCopy || x.key.first != d.key.first || x.left <= 0)
            continue;
        const bool may = d.named() ? x.named() && x.request == d.request && x.length == d.length : !x.named();
        if (may)
            latest = std::max({latest, x.start + learntWait(x.key, x.wait), queued(x), x.late});
    }
    if (at > latest + kSlack * d.wait)
        outgrown(d.key, at - d.start, d.wait);
}

void DueReplies::answered(std::size_t i, double at, bool copyOwed)
{
    outgrown(due_[i], at);
    const Due& d = due_[i];
    const int board = d.key.first;
    // A reply come after its try's wait: the board answers, but late, and
    // its next try is waited for twice as long (three reply waits at most)
    // until a reply in its own wait teaches its time.
    if (!d.isCopy && at >= d.ends && board >= 0) {
        double& b = backoff_[board];
        b = std::min(kMostWaits, 2 * std::max(1.0, b));
    }
    const Key key = d.key;
    const double start = d.start;
    // A board that handles one frame at a time starts on a try once it has
    // answered the frames before it.
    if (d.second) {
        learn(d.key, at - d.busy, at - d.start); // after its answer to the earlier try
    } else if (d.certain) {
        learn(d.key, at - std::max(d.start, lastAnswer(board)), at - d.start);
    } else if (const double last = lastAnswer(board); last > 0) {
        // Whichever of its tries it answers, each went out before the
        // board's last answer: the board took this long after that answer
        // (which of them it answered is not known, so nothing longer).
        const bool allBefore = std::none_of(due_.begin(), due_.end(), [&](const Due& x) {
            return x.key == d.key && x.request == d.request && x.start > last;
        });
        if (allBefore)
            learn(d.key, at - last, at - last);
    }
    if (copyOwed && d.named())
        oweCopy(Due(d), at, QByteArray()); // told by its name
    lastAnswers_[board] = std::max(lastAnswer(board), at);
    lastAnsweredTry_[board] = std::max(lastAnsweredTry_[board], start);
    heard_.insert(board);
    heardFrom(key, at);
    due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
}

void DueReplies::payCounted(Carrier& in, std::size_t i, double now)
{
    Due& d = due_[i];
    const int k = std::min(d.left, in.count());
    const QByteArray bytes = in.peek(k);
    const bool whole = k == d.length;
    d.left -= k;
    drop(in, k, d.key);
    if (d.left == 0) {
        const Due paid = d;
        answered(i, now);
        if (whole && paid.length <= 2)
            oweCopy(paid, now, bytes); // a named reply's is owed by its name
    }
}

void DueReplies::drop(Carrier& in, int n, Key from)
{
    n = std::min(n, in.count());
    if (n <= 0)
        return;
    if (from == kByHeader) {
        const QByteArray h = in.peek(std::min(n, 3));
        const bool framed = h.size() >= 2 && static_cast<std::uint8_t>(h[0]) == kStx;
        from = {framed ? static_cast<std::uint8_t>(h[1]) : -1,
                framed && h.size() == 3 ? static_cast<std::uint8_t>(h[2]) : -1};
    }
    if (from != kCounted)
        heardFrom(from, now_);
    in.drop(n);
    dropped_ += static_cast<std::uint64_t>(n);
}

void DueReplies::dropStale(Carrier& in)
{
    if (seenOn_ != &in)
        return;
    const std::uint64_t front = in.received() - static_cast<std::uint64_t>(in.count());
    if (front < seen_)
        drop(in, static_cast<int>(std::min<std::uint64_t>(seen_ - front, static_cast<std::uint64_t>(in.count()))),
             kCounted);
}

int DueReplies::naming(const QByteArray& head) const
{
    for (std::size_t i = 0; i < due_.size(); ++i)
        if (!due_[i].isCopy && due_[i].named() && names(head, due_[i].request))
            return static_cast<int>(i);
    return -1;
}

int DueReplies::counted(bool remembered) const
{
    for (std::size_t i = 0; i < due_.size(); ++i)
        if (!due_[i].isCopy && !due_[i].named() && due_[i].left > 0 && now_ < holdsAny(due_[i]))
            return static_cast<int>(i);
    if (!remembered)
        return -1;
    // Bytes that come before the next frame goes out answer an earlier try:
    // the latest one, a reply owed before it having been lost rather than
    // that late.
    for (std::size_t i = due_.size(); i-- > 0;)
        if (!due_[i].isCopy && !due_[i].named() && due_[i].left > 0)
            return static_cast<int>(i);
    return -1;
}

bool DueReplies::dropOthers(Carrier& in, const QByteArray& request, int length, Block block, double now)
{
    if (now < 0)
        now = now_;
    now_ = std::max(now_, now);
    dropStale(in);
    // Copies owed by a board that doubles are dropped as they come.
    for (int t = takeCopy(in); t != 0; t = takeCopy(in))
        if (t < 0)
            return false;
    if (!echoes(request, length)) {
        // An unnamed reply: two replies where an earlier try of the request
        // was made are that try's and this one's, in order.
        for (;;) {
            const auto earlier = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
                return !d.isCopy && !request.isEmpty() && d.request == request && d.length == length &&
                       d.left == length;
            });
            if (earlier == due_.end() || in.count() <= length)
                break;
            if (in.count() < 2 * length)
                return false;
            // Two one-byte replies are two acknowledgement or refusal
            // bytes: the start of a frame is no try's reply (below).
            const QByteArray two = in.peek(2 * length);
            if (length == 1 && !(isAnswerByte(two[0]) && isAnswerByte(two[1])))
                break;
            const Due paid = *earlier;
            const QByteArray bytes = in.peek(length);
            answered(static_cast<std::size_t>(earlier - due_.begin()), now_, false);
            drop(in, length);
            oweCopy(paid, now_, bytes);
        }
        // Only an acknowledgement or a refusal byte can be its reply. A
        // framed reply in front of it is dropped once it has come in full
        // (its length is in its fourth byte), the oldest try it names
        // answered; the rest of a reply still counted pays that reply;
        // any other byte is no reply's.
        while (in.count() >= 1 && length == 1 && !request.isEmpty()) {
            if (const int t = takeCopy(in); t != 0) {
                if (t < 0)
                    return false;
                continue;
            }
            const auto first = static_cast<std::uint8_t>(in.peek(1)[0]);
            if (first == kAck || first == kNak)
                return true;
            if (first != kStx) {
                const int c = counted();
                if (c >= 0 && due_[static_cast<std::size_t>(c)].left < due_[static_cast<std::size_t>(c)].length)
                    payCounted(in, static_cast<std::size_t>(c), now);
                else
                    drop(in, 1);
                continue;
            }
            if (in.count() < 4)
                return false;
            const int i = naming(in.peek(5));
            // The copy of the reply answered last, not a try's?
            if (const int s = copyNotOwed(in, i); s != 0) {
                if (s < 0)
                    return false;
                continue;
            }
            const int n = i >= 0 ? due_[static_cast<std::size_t>(i)].length
                                 : static_cast<std::uint8_t>(in.peek(4)[3]) + 6;
            if (in.count() < n)
                return false;
            if (i >= 0)
                answeredLate(in, static_cast<std::size_t>(i), now);
            drop(in, n);
        }
        return true;
    }
    // A number the request asks for and its reply names.
    if (block.number < 0 && numbered(request))
        block = Block(static_cast<std::uint8_t>(request[4]));
    // Whether a reply's first bytes (six of them when a block is asked for)
    // answer the request.
    const auto answers = [&](const QByteArray& head) {
        if (!namesRequest(head, request))
            return false;
        if (block.number < 0)
            return true;
        const int number = static_cast<std::uint8_t>(head[4]);
        return number == (block.number & 0xFF) || (block.end && number == 0 && head[5] == 0);
    };
    const int headLength = block.number < 0 ? 3 : 6;
    while (in.count() >= 1) {
        if (const int t = takeCopy(in); t != 0) {
            if (t < 0)
                return false;
            continue;
        }
        const auto first = static_cast<std::uint8_t>(in.peek(1)[0]);
        if (first != kStx) {
            // The rest of a reply, or an unnamed one, still counted: it is
            // that reply's. A refusal is this request's own otherwise; any
            // other byte is no reply's beginning.
            const int c = counted();
            if (c >= 0) {
                payCounted(in, static_cast<std::size_t>(c), now);
                continue;
            }
            if (first == kNak)
                return true;
            if (surplusCopy(in) > 0)
                continue;
            drop(in, 1);
            continue;
        }
        if (in.count() < 3)
            return true;
        const QByteArray header = in.peek(3);
        int n = 0;
        if (namesRequest(header, request)) {
            if (in.count() < headLength)
                return false; // its block number is still to come
            if (!answers(in.peek(headLength))) {
                // Another block of the same transfer, or another number's
                // late reply: the oldest try it names is answered once it
                // has all come.
                const int i = block.end ? -1 : naming(in.peek(5));
                // A variable's reply with another byte 5 that no try of its
                // board and command can owe is this read's: its board does
                // not echo the variable after all. Unless byte 5 is a
                // variable the board has echoed: then it is a late reply of
                // that variable's read, whose try is no longer remembered
                // (a retry answered past the board's learnt wait is taken
                // for its own, and its own reply is left to its name).
                const int board = static_cast<std::uint8_t>(request[1]);
                const auto echoed = echoed_.find(board);
                const bool namesEchoed = echoed != echoed_.end() &&
                                         echoed->second.count(static_cast<std::uint8_t>(in.peek(5)[4])) > 0;
                if (i < 0 && commandOf(request) == kVariableRead && !namesEchoed &&
                    std::none_of(due_.begin(), due_.end(), [&](const Due& d) {
                        return !d.isCopy && d.key == Key{board, kVariableRead};
                    })) {
                    notEchoing_.insert(static_cast<std::uint8_t>(request[1]));
                    return true;
                }
                n = i >= 0 ? due_[static_cast<std::size_t>(i)].length : length;
                if (in.count() < n)
                    return false;
                if (i >= 0)
                    answeredLate(in, static_cast<std::size_t>(i), now);
            } else {
                // An earlier try of this request whose reply may still come:
                // when two replies that answer it have come, the first is
                // that try's.
                const auto earlier = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
                    return !d.isCopy && d.named() && d.request == request && d.length == length;
                });
                if (earlier == due_.end())
                    return true;
                if (in.count() <= length)
                    return true;
                if (in.count() < length + headLength)
                    return false; // the second is still coming
                if (!answers(in.peek(length + headLength).mid(length)))
                    return true;
                if (in.count() < 2 * length)
                    return false;
                due_.erase(earlier);
                n = length;
            }
        } else {
            // The oldest try it names: it is dropped once it has all come
            // (one whose number is still to come is waited for as if named).
            const int i = naming(in.peek(5));
            // The copy of the reply answered last, not a try's?
            if (const int s = copyNotOwed(in, i); s != 0) {
                if (s < 0)
                    return false;
                continue;
            }
            n = i >= 0 ? due_[static_cast<std::size_t>(i)].length : in.count();
            if (in.count() < n)
                return false;
            if (i >= 0)
                answeredLate(in, static_cast<std::size_t>(i), now);
        }
        if (in.count() < n)
            return false;
        drop(in, n);
    }
    return true;
}

DueReplies::Hold DueReplies::hold(Carrier& in, const QByteArray& request, int length, const void* caller,
                                  std::uint64_t connection, double now)
{
    // What the line has brought is taken in first, however late the event
    // loop came to it.
    in.takeWhatCame();
    forget(in, connection, now);
    if (quietOn_ == &in && now < quiet_)
        return Hold::Wait; // a reply owed on an earlier connection may still come
    dropStale(in);
    // The caller's retry of the try `d`: its reply answers the request.
    // (Whatever came before the request goes out is an earlier reply: one
    // that came whole answers the retry, however late.)
    const auto retryOf = [&](const Due& d) {
        return caller != nullptr && d.caller == caller && !request.isEmpty() && d.request == request &&
               d.length == length;
    };
    // Nothing of this request is on the line yet: what comes is owed
    // replies, taken in as they come.
    while (in.count() > 0) {
        if (const int t = takeCopy(in); t > 0) {
            continue;
        } else if (t < 0 && now < until(request, length, caller)) {
            return Hold::Wait; // a copy still coming
        }
        const auto first = static_cast<std::uint8_t>(in.peek(1)[0]);
        // Bytes pay the oldest reply that may still come: paid to an older
        // try whose hold is over, they would leave the try they answer due,
        // and the board's later replies each one behind.
        const int c = counted(true);
        const bool rest = c >= 0 && due_[static_cast<std::size_t>(c)].left < due_[static_cast<std::size_t>(c)].length;
        // The rest of what has begun is waited for only while something
        // due holds the request: past that, bytes whose rest has not come
        // are no reply still owed, and hold nothing.
        const bool mayWait = now < until(request, length, caller);
        if (first == kStx && !rest) {
            if (in.count() < 3) {
                if (mayWait)
                    return Hold::Wait;
                drop(in, in.count());
                continue;
            }
            const int i = naming(in.peek(5));
            if (i >= 0 && copyNotOwed(in, i) > 0)
                continue;
            if (i >= 0) {
                const Due& d = due_[static_cast<std::size_t>(i)];
                if (in.count() < d.length) {
                    if (mayWait)
                        return Hold::Wait;
                    drop(in, in.count());
                    continue;
                }
                if (retryOf(d) && in.count() == d.length) {
                    handed_ = request;
                    handedCaller_ = caller;
                    answered(static_cast<std::size_t>(i), now, false); // its copy is owed once it is taken
                    return Hold::Answered;
                }
                const int n = d.length;
                answeredLate(in, static_cast<std::size_t>(i), now);
                drop(in, n);
                continue;
            }
            // A framed reply no try is owed is never an acknowledgement's
            // or a refusal's bytes; it may be the reply of raw bytes.
            if (c < 0 || due_[static_cast<std::size_t>(c)].length <= 2) {
                if (surplusCopy(in) <= 0)
                    drop(in, in.count());
                continue;
            }
        }
        if (c < 0) {
            if (surplusCopy(in) <= 0)
                drop(in, 1); // no reply is counted: a stray byte
            continue;
        }
        // An unnamed reply that comes while the retry waits is its earlier
        // try's: the caller has already taken that try as failed, and the
        // retry goes out for a reply of its own. Handed to the retry it
        // could answer a later try (a refusal taken for a store, or the
        // other way round), and the board's reply to each later try would
        // then land in the next request's wait.
        payCounted(in, static_cast<std::size_t>(c), now);
    }
    return now < until(request, length, caller) ? Hold::Wait : Hold::Go;
}

void DueReplies::waitEnded(const Carrier& in, const Ended& ended)
{
    const int r = ended.length;
    if (r <= 0)
        return;
    onLine(in, ended.connection);
    now_ = ended.now;
    const Ended& e = ended;
    const Key key = keyOf(e.request);
    if (!e.request.isEmpty())
        last_ = key;
    // Everything received up to the wait's end was its own or is gone.
    if (seenOn_ != &in)
        seen_ = 0;
    seenOn_ = &in;
    seen_ = std::max(seen_, e.mark);
    const bool handed = !handed_.isEmpty() && handed_ == e.request && handedCaller_ == e.caller;
    handed_.clear();
    handedCaller_ = nullptr;
    const bool heard = heard_.count(key.first) > 0;
    if (e.got > 0) {
        heard_.insert(key.first);
        heardFrom(key, e.answered);
    } else if (!e.request.isEmpty() && e.answered - e.start >= (1 - kSlack) * e.wait) {
        // A whole reply wait went by with nothing from the board: no byte
        // of any of its replies (a board still at earlier frames sends
        // their replies meanwhile; it is busy, not silent to this one).
        Silence& s = silence_[key];
        const auto board = boardHeard_.find(key.first);
        const double heardAt = board == boardHeard_.end() ? 0 : board->second;
        const auto count = [&](Silence& c) {
            if (std::max({c.heard, heardAt, strayAt_}) < e.start) {
                if (c.tries == 0)
                    c.from = e.start;
                ++c.tries;
                c.last = e.answered;
            }
        };
        count(s);
        count(boardSilence_[key.first]);
        // A board that sent nothing the whole wait gains no longer wait.
        if (std::max(heardAt, strayAt_) < e.start)
            backoff_.erase(key.first);
    }
    const double wait = e.limit > 0 ? e.limit : replyWait(e.wait, e.request);
    const bool framed = echoes(e.request, r);
    // Earlier tries whose reply could be taken for this one's.
    const auto like = [&](const Due& d) {
        return !d.isCopy && (framed ? d.named() && d.request == e.request && d.length == r
                                    : (!d.named() || d.request.isEmpty()) && e.now < holdsAny(d));
    };
    const auto sameTry = [&](const Due& d) {
        return !d.isCopy && !e.request.isEmpty() && d.request == e.request && d.length == r;
    };
    // A refusal is a whole reply: nothing more of it is to come (a framed
    // reply begins with the start byte). It answers the request.
    // The reply answered last, and the copy a board that doubles owes of it.
    const auto answeredWith = [&](const QByteArray& reply) {
        answeredLast(reply, key.first, e.answered, e.wait);
        oweCopy(in, key, e, reply);
    };
    // An earlier try's reply may have answered instead of this try's own:
    // one more reply of the request may still come for each earlier try
    // (a board slow over every frame answers each of them); it holds what
    // it could pass for while the board could still send it, and as long
    // again after the answer for each later try as the answer came after
    // the first try, and half a reply wait more. `own`: the answer came
    // within the board's learnt wait of this try (the board is not behind).
    const auto oweOwn = [&](const std::vector<Due>& earlier, bool own) {
        double first = e.start;
        for (const Due& d : earlier)
            first = std::min(first, d.start);
        const double took = e.answered - first;
        if (earlier.empty() || took > kMostWaits * e.wait)
            return;
        for (std::size_t k = 0; k < earlier.size(); ++k) {
            Due d = earlier.back();
            d.start = e.start;
            d.ends = e.start + wait;
            d.busy = e.answered;
            d.late = e.answered + static_cast<double>(k + 1) * took + kSpread * e.wait;
            d.wait = e.wait;
            d.heard = false;
            d.certain = false;
            d.second = k == 0; // the next reply's time is this try's
            // Answered by its own reply, the retry leaves the board
            // free: the earlier try's, named, is dropped by its name.
            d.retryOwn = own && learnt(key);
            d.carrier = &in;
            d.connection = e.connection;
            due_.push_back(d);
        }
    };
    if (r >= 3 && e.got >= 1 && e.got < r && static_cast<std::uint8_t>(e.first) == kNak) {
        answeredWith(QByteArray(1, e.first));
        lastAnswers_[key.first] = std::max(lastAnswer(key.first), e.answered);
        // A refusal names nothing: where an earlier try went unanswered in
        // its wait, it may be that try's, and this try's own may still come.
        std::vector<Due> earlier;
        for (const Due& d : due_)
            if (sameTry(d) && !d.cut)
                earlier.push_back(d);
        due_.erase(std::remove_if(due_.begin(), due_.end(), sameTry), due_.end());
        oweOwn(earlier, learnt(key) && e.answered - e.start <= learntWait(key, e.wait) + kSlack * e.wait);
        forget(in, e.connection, e.now);
        return;
    }
    if (e.got >= r) {
        answeredWith(e.reply.size() == r ? e.reply : r == 1 ? QByteArray(1, e.first) : QByteArray());
        if (handed) {
            // A retry answered by an earlier try's reply never went out:
            // the request's other tries still owe theirs (a board slow over
            // every frame answers each), told by their name; each holds what
            // it could pass for as long again after the answer as the answer
            // came after the try it answered (the board may have taken that
            // long over each), and half a reply wait more.
            const auto tried = lastAnsweredTry_.find(key.first);
            const double at = lastAnswer(key.first);
            const double took = tried == lastAnsweredTry_.end() ? -1 : at - tried->second;
            if (took > 0 && took <= kMostWaits * e.wait) {
                int k = 0;
                for (Due& d : due_) {
                    if (!sameTry(d) || d.left < d.length)
                        continue;
                    d.late = std::max(d.late, at + static_cast<double>(++k) * took + kSpread * e.wait);
                    d.busy = std::max(d.busy, at);
                    d.second = k == 1; // the next reply's time is the board's over a frame
                    d.certain = false;
                }
            }
            forget(in, e.connection, e.now);
            return;
        }
        // The request is answered.
        std::vector<Due> earlier;
        for (const Due& d : due_)
            if (sameTry(d) && !d.cut) // a cut reply's try answers nothing more
                earlier.push_back(d);
        due_.erase(std::remove_if(due_.begin(), due_.end(), sameTry), due_.end());
        // Certain: no other reply of its board and command could have come
        // in its place.
        if (earlier.empty() && !e.early && e.reply.size() == r &&
            std::none_of(due_.begin(), due_.end(), [&](const Due& d) { return !d.isCopy && d.key == key; }))
            learnEcho(e.request, e.reply);
        if (earlier.empty()) {
            if (!e.early && std::none_of(due_.begin(), due_.end(), like)) {
                learn(key, e.answered - std::max(e.start, lastAnswer(key.first)), e.answered - e.start);
                backoff_.erase(key.first); // its time is learnt from its own reply
            }
        } else {
            // A retry answered: the board answers, but each try before it
            // went unanswered in its wait, and each doubles the board's
            // next wait (Karn's back-off), unless its time is learnt: past
            // its learnt wait it had lost them.
            if (key.first >= 0 && !learnt(key)) {
                double& b = backoff_[key.first];
                b = std::min(kMostWaits, std::ldexp(std::max(1.0, b), static_cast<int>(earlier.size())));
            }
            // A reply that had begun before this try's wait is the earlier
            // try's: a board answers no frame before it has it.
            if (e.early && earlier.size() == 1 && earlier.front().certain)
                learn(key, e.start - earlier.front().start, e.start - earlier.front().start);
            // An earlier try's reply may have answered instead of this
            // try's own (oweOwn() above; a named one told by its name).
            double latest = 0; // the last earlier try
            for (const Due& d : earlier)
                latest = std::max(latest, d.start);
            // A board is waited for three reply waits at most: one that took
            // longer than that over the first try was not answering it.
            // An acknowledgement names nothing. Where the board's time is
            // not learnt the retry waited for the earlier try's (see
            // holds()), and on a board that answered within its learnt wait
            // of the retry it is the retry's own (the earlier try was lost).
            // A reply that names its number is the retry's own where every
            // earlier try went out the board's learnt wait or more before it
            // came (the board has lost them; were it the first try's all the
            // same, the retry's own would be told from another's by its
            // number). Else the answer is as likely an earlier try's, and the
            // retry's own, still to come, must not be taken by the next
            // request.
            const bool own = !learnt(key) || e.answered - e.start <= learntWait(key, e.wait) + kSlack * e.wait;
            const bool lost = numbered(e.request) && learnt(key) && e.answered - latest > learntWait(key, e.wait) + kSlack * e.wait;
            // Even as the retry's own, the answer came past the board's
            // learnt wait: it has grown slower.
            outgrown(key, e.answered - e.start, e.wait);
            if (framed ? !lost : !own)
                oweOwn(earlier, own);
        }
        lastAnswers_[key.first] = std::max(lastAnswer(key.first), e.answered);
        lastAnsweredTry_[key.first] = std::max(lastAnsweredTry_[key.first], e.start);
        forget(in, e.connection, e.now);
        return;
    }
    Due d;
    d.request = e.request;
    d.length = r;
    d.left = r - e.got;
    d.caller = e.caller;
    d.start = e.start;
    d.ends = e.start + wait;
    d.busy = d.ends;
    d.wait = e.wait;
    d.heard = heard || e.got > 0;
    // A reply whose bytes stopped half a reply wait or more before its wait
    // ended was cut short: its rest is not waited for, and the retry goes
    // at once (a field-bus master's byte timeout).
    d.cut = e.got > 0 && e.last >= 0 && e.answered - e.last >= kSpread * e.wait;
    d.certain = std::none_of(due_.begin(), due_.end(), like);
    d.carrier = &in;
    d.connection = e.connection;
    d.key = key;
    // The earlier tries' replies are no longer told from this one's.
    for (Due& x : due_)
        if (like(x))
            x.certain = false;
    due_.push_back(d);
    forget(in, e.connection, e.now);
}

} // namespace tvx
