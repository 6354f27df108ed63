// The owed step of a pass that gave way, and the tries of its read, on
// their own: rows of tries as the link makes them.

#include "link/owedsteps.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace tvx;

namespace {

const QByteArray r42("\x05\x01\x2A\x00", 4);
const QByteArray r52("\x05\x01\x34\x00", 4);

enum class Op {
    Step,   // a step starts with the tries earlier passes made (`tries`)
    Try,    // a try of `request`: whether it was made before (`expect`), then how it ended
    Leave,  // the step ends
    Tries,  // the running step's tries are `tries`
};
struct Row {
    Op op;
    OwedSteps::Tries tries{};
    QByteArray request{};
    bool expect = false; // Try: an earlier pass made it
    bool made = true;    // Try: its frame went out
    bool failed = true;  // Try: it failed
};

TEST(OwedSteps, TriesAnEarlierPassMadeAreNotMadeAgain)
{
    struct Case {
        const char* what;
        std::vector<Row> rows;
    } cases[] = {
        {"no step: nothing counted", {{Op::Try, {}, r42}, {Op::Tries, {}}}},
        {"failed tries in a row are counted",
         {{Op::Step}, {Op::Try, {}, r42}, {Op::Try, {}, r42}, {Op::Tries, {r42, 2}}}},
        {"an answer starts the count again",
         {{Op::Step}, {Op::Try, {}, r42}, {Op::Try, {}, r42, false, true, false}, {Op::Tries, {}}}},
        {"another request starts its own count",
         {{Op::Step}, {Op::Try, {}, r42}, {Op::Try, {}, r52}, {Op::Tries, {r52, 1}}}},
        {"a try not made is not counted",
         {{Op::Step}, {Op::Try, {}, r42}, {Op::Try, {}, r42, false, false}, {Op::Tries, {r42, 1}}}},
        {"the tries an earlier pass made are spent without a frame",
         {{Op::Step, {r42, 2}}, {Op::Try, {}, r42, true}, {Op::Try, {}, r42, true}, {Op::Try, {}, r42, false},
          {Op::Tries, {r42, 3}}}},
        {"another request forgets them",
         {{Op::Step, {r42, 2}}, {Op::Try, {}, r52, false}, {Op::Try, {}, r42, false}}},
        {"a step inside a step keeps the outer one's count",
         {{Op::Step}, {Op::Try, {}, r42}, {Op::Step}, {Op::Try, {}, r52}, {Op::Tries, {r52, 1}}, {Op::Leave},
          {Op::Tries, {r42, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OwedSteps s;
        std::vector<std::unique_ptr<OwedSteps::Step>> steps;
        int n = 0;
        for (const Row& r : c.rows) {
            SCOPED_TRACE(++n);
            switch (r.op) {
            case Op::Step:
                steps.push_back(std::make_unique<OwedSteps::Step>(s, r.tries));
                break;
            case Op::Try: {
                const bool before = s.spentBefore(r.request);
                EXPECT_EQ(before, r.expect);
                EXPECT_EQ(s.takeSpent(), before);
                EXPECT_FALSE(s.takeSpent());
                s.tried(r.made, before || r.failed);
                break;
            }
            case Op::Leave:
                steps.pop_back();
                break;
            case Op::Tries:
                EXPECT_EQ(s.running(), r.tries);
                break;
            }
        }
    }
}

TEST(OwedSteps, AStepIsOwedToItsPollerBoardAndKindUntilMade)
{
    OwedSteps s;
    const OwedSteps::Key status{"status", 1, 0}, other{"status", 2, 0}, slow{"status", 1, 1};
    EXPECT_EQ(s.owed(status), 0u);
    s.owe(status, 3, {r42, 2});
    EXPECT_EQ(s.owed(status), 3u);
    EXPECT_EQ(s.owedTries(status), (OwedSteps::Tries{r42, 2}));
    EXPECT_EQ(s.owed(other), 0u);
    EXPECT_EQ(s.owed(slow), 0u);
    s.owe(other, 5);
    EXPECT_EQ(s.owedTries(other), OwedSteps::Tries{});
    s.paid(status);
    EXPECT_EQ(s.owed(status), 0u);
    EXPECT_EQ(s.owed(other), 5u);
    s.clear();
    EXPECT_EQ(s.owed(other), 0u);
}

} // namespace
