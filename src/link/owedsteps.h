#pragma once
// What a polling pass that gave way still owes: the step it stopped in, per
// poller, board and kind, with the tries its read had spent; and the tries
// of the running step's request that failed in a row. Plain C++: the link
// tells it which request goes out and how it ended.
//
// A try an earlier pass made is not made again: the next pass counts it as
// failed at once and goes on with the next real try, so a read that never
// answers spends its tries across passes.

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <tuple>
#include <utility>

namespace tvx {

class OwedSteps {
public:
    using Key = std::tuple<QString, int, int>; // poller, board, kind
    // The tries of one request that failed in a row.
    struct Tries {
        QByteArray request;
        int failed = 0;
        bool operator==(const Tries&) const = default;
    };

    // ---- what passes owe ----
    // The step owed to the poller, board and kind (0: none).
    std::uintptr_t owed(const Key& key) const;
    // The tries the owed step's read had spent.
    Tries owedTries(const Key& key) const;
    // The pass gave way in `step`, its read having spent `tries`.
    void owe(const Key& key, std::uintptr_t step, Tries tries) { owed_[key] = {step, std::move(tries)}; }
    void owe(const Key& key, std::uintptr_t step) { owe(key, step, Tries()); }
    // The owed step is made, or no longer one of the pass's.
    void paid(const Key& key) { owed_.erase(key); }
    // The connection ended: nothing is owed.
    void clear() { owed_.clear(); }

    // ---- the running step's tries ----
    // A step runs (steps nest: one may run inside another as a step of its
    // own) with the tries of it that earlier passes made.
    class Step {
    public:
        Step(OwedSteps& s, Tries spentBefore);
        ~Step();
        Step(const Step&) = delete;
        Step& operator=(const Step&) = delete;

    private:
        OwedSteps& s_;
        Tries tries_, spent_;
    };
    // A request of the running step goes out (empty: not a step's, or no
    // frame): true when an earlier pass made this try already, so it is not
    // made again and reads as failed.
    bool spentBefore(const QByteArray& request);
    // The exchange just made is such a try (asked once).
    bool takeSpent() { return std::exchange(spentTry_, false); }
    // The exchange of the request last given to spentBefore ended (madeIt:
    // its frame went out, the pass not having given way).
    void tried(bool madeIt, bool failed);
    // The running step's request that failed in a row.
    const Tries& running() const { return tries_; }
    // A step runs: its requests' tries are counted.
    bool stepping() const { return stepping_ > 0; }

private:
    struct Owed {
        std::uintptr_t step = 0;
        Tries tries;
    };
    std::map<Key, Owed> owed_;
    Tries tries_;           // the running step's request that failed in a row
    Tries spent_;           // tries of it that earlier passes made: not made again
    QByteArray trying_;     // the request of the exchange being made
    bool spentTry_ = false; // the exchange is one of those tries
    int stepping_ = 0;      // steps running
};

} // namespace tvx
