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

bool namesRequest(const QByteArray& header, const QByteArray& request)
{
    return header.size() >= 3 && request.size() > 2 && header[1] == request[1] && header[2] == request[2];
}
} // namespace

bool DueReplies::Due::framed() const
{
    return echoes(request, length) && left == length;
}

double DueReplies::until() const
{
    double u = 0;
    for (const Due& d : due_)
        u = std::max(u, d.until);
    return u;
}

void DueReplies::forget(const Carrier& in, std::uint64_t connection, double now)
{
    std::erase_if(due_, [&](const Due& d) {
        return d.connection != connection || d.carrier != &in || !in.isOpen() || now >= d.until;
    });
}

bool DueReplies::dropOthers(Carrier& in, const QByteArray& request, int length, Block block)
{
    if (!echoes(request, length))
        return true;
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
                // An earlier try of this request whose reply is due: when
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
                due_.erase(earlier);
                n = length;
            }
        } else {
            // The oldest due reply it names: it is dropped once it has all come.
            const auto it = std::find_if(due_.begin(), due_.end(), [&](const Due& d) {
                return d.framed() && namesRequest(header, d.request);
            });
            n = it != due_.end() ? it->length : in.count();
            if (in.count() < n)
                return false;
            if (it != due_.end())
                due_.erase(it);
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
    // Nothing of this request is on the line yet: what comes is due replies.
    // Whole replies that name their request are dropped as they come; the
    // rest is counted.
    const bool counted = std::any_of(due_.begin(), due_.end(), [](const Due& d) { return !d.framed(); });
    if (!counted && !dropOthers(in, QByteArray(3, '\0'), 3))
        return true;
    std::uint64_t from = 0;
    int left = 0;
    for (const Due& d : due_)
        if (!d.framed()) {
            from = left == 0 ? d.mark - d.dropped : std::min(from, d.mark - d.dropped);
            left += d.left;
        }
    if (left > 0 && in.received() - dropped_ - from >= static_cast<std::uint64_t>(left))
        std::erase_if(due_, [](const Due& d) { return !d.framed(); });
    // Whether the reply of `d` could pass for this request's. The same
    // request again goes out at once, its reply being as good as the
    // earlier one's, unless part of that reply came and the rest is counted.
    const auto holds = [&](const Due& d) {
        const bool framed = d.framed();
        if (!request.isEmpty() && d.request == request && d.length == length && d.left == d.length &&
            (framed || in.received() - d.mark == dropped_ - d.dropped))
            return false;
        return !framed || !echoes(request, length) || namesRequest(d.request, request);
    };
    return std::any_of(due_.begin(), due_.end(), holds);
}

void DueReplies::waitEnded(const Carrier& in, const Ended& e)
{
    const int r = e.length;
    if (r <= 0)
        return;
    forget(in, e.connection, e.now);
    Due d{e.request, r, r - e.got, e.mark, dropped_, e.now + e.wait, e.start, &in, e.connection};
    // An earlier try of the same request whose reply was still due: the
    // reply that came may have been its, and this try's own may still come,
    // as late after this try as that answer came after the earlier one.
    const auto earlier = std::find_if(due_.begin(), due_.end(), [&](const Due& x) {
        return !x.request.isEmpty() && x.request == e.request && x.length == r;
    });
    if (e.got >= r && earlier != due_.end()) {
        const double first = earlier->start;
        due_.erase(earlier);
        if (e.got > r)
            return; // both came at once
        // A board that takes one frame at a time answers the retry as long
        // after the answer as it took over the earlier try.
        const double took = e.answered - first;
        d.left = r;
        d.until = std::min(first + kMostHeld * e.wait, e.answered + took + kSpread * e.wait);
    }
    // A refusal is a whole reply: nothing more of it is to come (a framed
    // reply begins with the start byte).
    if (r >= 3 && e.got >= 1 && e.got < r && static_cast<std::uint8_t>(e.first) == kNak)
        return;
    if (d.left > 0)
        due_.push_back(d);
}

} // namespace tvx
