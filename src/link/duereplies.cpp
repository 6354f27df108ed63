#include "link/duereplies.h"

#include "link/carrier.h"
#include "link/frame.h"

#include <algorithm>

namespace tvx {

namespace {
// A reply of three bytes or more to a framed request echoes the request's
// address and command.
bool echoes(const QByteArray& request, int length)
{
    return length >= 3 && request.size() > 2;
}

std::int64_t signedBytes(std::uint64_t n)
{
    return static_cast<std::int64_t>(n);
}

bool namesRequest(const QByteArray& header, const QByteArray& request)
{
    return header.size() >= 3 && request.size() > 2 && header[1] == request[1] && header[2] == request[2];
}
} // namespace

DueReplies::Key DueReplies::keyOf(const QByteArray& request) const
{
    if (request.size() > 2)
        return {static_cast<std::uint8_t>(request[1]), static_cast<std::uint8_t>(request[2])};
    return last_;
}

double DueReplies::frameOf(const Key& k) const
{
    const auto it = frames_.find(k);
    return it == frames_.end() ? 0 : it->second;
}

void DueReplies::keepQuiet()
{
    if (due_.empty())
        return;
    if (quietOn_ != due_.front().carrier)
        quiet_ = 0;
    quiet_ = std::max(quiet_, until());
    quietOn_ = due_.front().carrier;
}

void DueReplies::clear()
{
    keepQuiet();
    due_.clear();
    frames_.clear();
    heard_.clear();
    free_ = 0;
    counted_ = 0;
    last_ = {-1, -1};
    learntOn_ = nullptr;
}

bool DueReplies::sameTry(const Due& a, const Due& b)
{
    return !a.request.isEmpty() && a.request == b.request && a.length == b.length;
}

bool DueReplies::Due::framed() const
{
    return echoes(request, length) && left == length;
}

std::vector<double> DueReplies::untils() const
{
    std::vector<double> u;
    u.reserve(due_.size());
    double free = free_;
    for (const Due& d : due_) {
        const double ready = std::max(d.start, free);
        const double frame = frameOf(d.key);
        u.push_back(std::max(d.floor, ready + frame + kSpread * d.wait));
        free = ready + frame;
    }
    return u;
}

double DueReplies::ready(std::size_t i) const
{
    double free = free_;
    for (std::size_t j = 0; j < i; ++j)
        free = std::max(due_[j].start, free) + frameOf(due_[j].key);
    return std::max(due_[i].start, free);
}

double DueReplies::until() const
{
    double u = quiet_;
    for (double x : untils())
        u = std::max(u, x);
    return u;
}

void DueReplies::answered(std::size_t i, double at, bool known)
{
    const Key k = due_[i].key;
    if (known)
        frames_[k] = std::max(frameOf(k), at - ready(i));
    free_ = std::max(free_, at);
    heard_.insert(k.first);
    due_.erase(due_.begin() + static_cast<std::ptrdiff_t>(i));
}

void DueReplies::onLine(const Carrier& in, std::uint64_t connection)
{
    if (learntOn_ == &in && learntConnection_ == connection && in.isOpen())
        return;
    // Another line, or none: what was owed or learnt was another's. What
    // was owed on this carrier keeps it quiet until it can no longer come.
    clear();
    learntOn_ = in.isOpen() ? &in : nullptr;
    learntConnection_ = connection;
}

void DueReplies::forget(const Carrier& in, std::uint64_t connection, double now)
{
    now_ = now;
    onLine(in, connection);
    const std::vector<double> u = untils();
    // A try stays owed while a later try of the same request is: the reply
    // that comes first is the earlier one's.
    std::vector<bool> keep(due_.size());
    for (std::size_t i = due_.size(); i-- > 0;) {
        keep[i] = now < u[i];
        for (std::size_t j = i + 1; j < due_.size() && !keep[i]; ++j)
            keep[i] = keep[j] && sameTry(due_[i], due_[j]);
    }
    std::vector<Due> kept;
    kept.reserve(due_.size());
    for (std::size_t i = 0; i < due_.size(); ++i) {
        if (keep[i])
            kept.push_back(due_[i]);
        else // it can no longer come: the board was busy with it at most this long
            free_ = std::max(free_, ready(i) + frameOf(due_[i].key));
    }
    due_ = std::move(kept);
}

void DueReplies::countIn(const Carrier& in, double now)
{
    const std::int64_t net = signedBytes(in.received()) - signedBytes(dropped_);
    for (std::size_t i = 0; i < due_.size();) {
        const Due& d = due_[i];
        if (d.framed()) {
            ++i;
            continue;
        }
        const std::int64_t from = std::max(counted_, signedBytes(d.mark) - signedBytes(d.dropped));
        if (net < from + d.left)
            break; // a later try's reply comes after this one's
        counted_ = from + d.left;
        answered(i, now, true);
    }
}

void DueReplies::payEarlierTries(Carrier& in, const QByteArray& request, int length, double now)
{
    for (;;) {
        const auto it = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
            return !d.framed() && !request.isEmpty() && d.request == request && d.length == length;
        });
        if (it == due_.end())
            return;
        const std::int64_t net = signedBytes(in.received()) - signedBytes(dropped_);
        const std::int64_t front = net - in.count(); // where the input starts
        const std::int64_t from = std::max(counted_, signedBytes(it->mark) - signedBytes(it->dropped));
        const std::int64_t ends = from + it->left;   // where its reply ends
        const auto i = static_cast<std::size_t>(it - due_.begin());
        if (ends <= front) {
            // It came before this try went out.
            counted_ = ends;
            answered(i, now, false);
            continue;
        }
        const std::int64_t n = ends - std::max(front, from);
        if (from > front || in.count() < n + length)
            return; // one reply only so far: it is as good as this try's
        // Both have come: the first is the earlier try's. Which of them
        // took how long is not known.
        in.drop(static_cast<int>(n));
        dropped_ += static_cast<std::uint64_t>(n);
        counted_ = signedBytes(in.received()) - signedBytes(dropped_) - in.count();
        answered(i, now, false);
    }
}

bool DueReplies::dropOthers(Carrier& in, const QByteArray& request, int length, Block block, double now)
{
    if (now < 0)
        now = now_;
    if (!echoes(request, length)) {
        // Replies that name nothing are told apart by their order.
        payEarlierTries(in, request, length, now);
        return true;
    }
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
    while (in.count() >= 3) {
        const QByteArray header = in.peek(3);
        int n = 0;
        if (namesRequest(header, request)) {
            if (in.count() < headLength)
                return false; // its block number is still to come
            if (!answers(in.peek(headLength))) {
                n = length; // another block of the same transfer
            } else {
                // An earlier try of this request whose reply is owed: when
                // two replies that answer it have come, the first is that
                // try's.
                const auto earlier = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
                    return d.framed() && d.request == request && d.length == length;
                });
                if (earlier == due_.end() || in.count() <= length)
                    return true;
                if (in.count() < length + headLength)
                    return false; // the second is still coming
                if (!answers(in.peek(length + headLength).mid(length)))
                    return true;
                if (in.count() < 2 * length)
                    return false;
                // This try is on the line too: which of them took how long
                // is not known.
                answered(static_cast<std::size_t>(earlier - due_.begin()), now, false);
                n = length;
            }
        } else {
            // The oldest owed reply it names: it is dropped once it has all come.
            const auto it = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
                return d.framed() && namesRequest(header, d.request);
            });
            n = it != due_.end() ? it->length : in.count();
            if (in.count() < n)
                return false;
            if (it != due_.end())
                answered(static_cast<std::size_t>(it - due_.begin()), now, true);
        }
        if (in.count() < n)
            return false;
        in.drop(n);
        dropped_ += static_cast<std::uint64_t>(n);
    }
    return true;
}

bool DueReplies::mustWait(Carrier& in, const QByteArray& request, int length, std::uint64_t connection, double now)
{
    forget(in, connection, now);
    if (quietOn_ == &in && now < quiet_)
        return true; // a reply owed on an earlier connection may still come
    // Nothing of this request is on the line yet: what comes is owed
    // replies. Whole replies that name their request are dropped as they
    // come; the rest is counted, oldest try first.
    countIn(in, now);
    const bool counted = std::any_of(due_.begin(), due_.end(), [](const Due& d) { return !d.framed(); });
    if (!counted && !dropOthers(in, QByteArray(3, '\0'), 3, Block(), now))
        return true;
    // Whether the reply of `d` may still be coming: no frame goes out into
    // it. The same request again goes out at once, its reply being as good
    // as the earlier one's, unless part of that reply came and the rest is
    // counted.
    const auto holds = [&](const Due& d) {
        return !(!request.isEmpty() && d.request == request && d.length == length && d.left == d.length &&
                 (d.framed() || in.received() - d.mark == dropped_ - d.dropped));
    };
    return std::any_of(due_.begin(), due_.end(), holds);
}

void DueReplies::waitEnded(const Carrier& in, const Ended& e)
{
    const int r = e.length;
    if (r <= 0)
        return;
    onLine(in, e.connection);
    now_ = e.now;
    const Key key = keyOf(e.request);
    if (!e.request.isEmpty())
        last_ = key;
    // Everything received up to the wait's end was its own or is gone.
    counted_ = std::max(counted_, signedBytes(e.mark) - signedBytes(dropped_));
    if (e.got > 0)
        heard_.insert(key.first);
    // A refusal is a whole reply: nothing more of it is to come (a framed
    // reply begins with the start byte).
    if (r >= 3 && e.got >= 1 && e.got < r && static_cast<std::uint8_t>(e.first) == kNak) {
        free_ = std::max(free_, e.answered);
        forget(in, e.connection, e.now);
        return;
    }
    const double hold = heard_.count(key.first) > 0 ? 2 * e.wait : e.wait;
    Due d{e.request, r, r - e.got, e.mark, dropped_, e.now + hold, e.start, e.wait, &in, e.connection, key};
    if (e.got >= r) {
        // The replies that came pay the earlier tries of this request first:
        // the board answers its frames in the order they came.
        const auto earlier = [&] {
            return std::find_if(due_.begin(), due_.end(), [&](const Due& x) { return sameTry(x, d); });
        };
        int replies = std::max(1, e.got / r);
        double took = -1;
        for (auto it = earlier(); replies > 0 && it != due_.end(); it = earlier(), --replies) {
            const auto i = static_cast<std::size_t>(it - due_.begin());
            took = e.answered - ready(i);
            // The retry was on the line as well: what it took is not known.
            answered(i, e.answered, false);
        }
        if (replies > 0) {
            // Its own reply came too (after those of the earlier tries).
            if (took < 0)
                frames_[key] = std::max(frameOf(key), e.answered - std::max(e.start, free_));
            free_ = std::max(free_, e.answered);
            forget(in, e.connection, e.now);
            return;
        }
        // This try's own reply is still to come, after those of the tries
        // of this request still owed: a board that takes one frame at a
        // time answers each as long after the one before as it took over
        // the earlier try.
        d.left = r;
        double next = e.answered + took;
        for (Due& x : due_)
            if (sameTry(x, d)) {
                x.floor = std::max(x.floor, next + kSpread * e.wait);
                next += took;
            }
        d.floor = next + kSpread * e.wait;
    }
    if (d.left > 0)
        due_.push_back(d);
    forget(in, e.connection, e.now);
}

} // namespace tvx
