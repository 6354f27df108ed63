/*
 * Records the step owed to each poller, board and kind, and counts the running step's request
 * failing in a row. A Step swaps in empty tries and earlier passes' spent tries, restoring the
 * outer step's on destruction, so nested steps count apart. tried reads the request spentBefore
 * saved, so calls go in that order.
 */
#include "link/owedsteps.h"

#include <utility>

namespace tvx {

std::uintptr_t OwedSteps::owed(const Key& key) const
{
    const auto it = owed_.find(key);
    return it == owed_.end() ? 0 : it->second.step;
}

OwedSteps::Tries OwedSteps::owedTries(const Key& key) const
{
    const auto it = owed_.find(key);
    return it == owed_.end() ? Tries{} : it->second.tries;
}

OwedSteps::Step::Step(OwedSteps& s, Tries spentBefore) : s_(s), tries_(s.tries_), spent_(s.spent_)
{
    ++s_.stepping_;
    s_.tries_ = {};
    s_.spent_ = std::move(spentBefore);
}

OwedSteps::Step::~Step()
{
    --s_.stepping_;
    s_.tries_ = std::move(tries_);
    s_.spent_ = std::move(spent_);
}

bool OwedSteps::spentBefore(const QByteArray& request)
{
    spentTry_ = false;
    trying_ = stepping_ > 0 ? request : QByteArray();
    // A mismatch, an empty request or no spent tries left clears the record, so later requests go
    // out for real.
    if (spent_.failed <= 0 || trying_.isEmpty() || trying_ != spent_.request) {
        spent_ = {};
        return false;
    }
    --spent_.failed;
    spentTry_ = true;
    return true;
}

void OwedSteps::tried(bool madeIt, bool failed)
{
    const QByteArray request = std::exchange(trying_, QByteArray());
    if (stepping_ == 0 || !madeIt || request.isEmpty())
        return; // not a step's, or never made: the pass gave way
    if (!failed)
        tries_ = {};
    else if (tries_.request == request)
        ++tries_.failed;
    else
        tries_ = {request, 1};
}

} // namespace tvx
