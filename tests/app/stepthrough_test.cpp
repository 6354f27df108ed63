// The step-through engine: every move stores the output on screen before
// another is shown, from a script of moves.

#include "app/stepthrough.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace tvx;

namespace {

class Steps : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Logs "sN" for each store and returns !refuse; a false return refuses the move.
        s.store = [this](int n) {
            log += "s" + std::to_string(n) + " ";
            return !refuse;
        };
        s.show = [this](int n) { log += "v" + std::to_string(n) + " "; };
        s.mark = [this](int n) { marked = n; };
        s.finish = [this] { log += "done "; };
        // The log is cleared after reset, so any calls made by reset stay out of the scripted
        // logs.
        s.reset();
        log.clear();
    }
    StepThrough s{8};
    std::string log;
    int marked = 0;
    bool refuse = false;
};

// Starting at output 1, each move stores the output on screen and then shows the target. Going
// back from output 1 stores 1 and shows 1 again. Picks of 0 and 9 fall outside the 8 outputs and
// log nothing.
TEST_F(Steps, EveryMoveStoresTheOutputBeingLeft)
{
    struct Move {
        char what; // p pick, n next, b back
        int n;
        const char* log;
        int shown;
    } script[] = {
        {'n', 0, "s1 v2 ", 2}, {'b', 0, "s2 v1 ", 1}, {'b', 0, "s1 v1 ", 1}, {'p', 3, "s1 v3 ", 3},
        {'p', 3, "s3 v3 ", 3}, {'n', 0, "s3 v4 ", 4}, {'p', 0, "", 4},      {'p', 9, "", 4},
    };
    for (const Move& m : script) {
        SCOPED_TRACE(std::string(1, m.what) + std::to_string(m.n));
        log.clear();
        if (m.what == 'n')
            s.next();
        else if (m.what == 'b')
            s.back();
        else
            s.pick(m.n);
        EXPECT_EQ(log, m.log);
        EXPECT_EQ(s.shown(), m.shown);
        EXPECT_EQ(marked, m.shown);
        // counter() stays one above the output on screen in every step.
        EXPECT_EQ(s.counter(), m.shown + 1);
    }
}

TEST_F(Steps, NextOnTheLastOutputStoresItAndFinishes)
{
    for (int n : {4, 8}) {
        SCOPED_TRACE(n);
        s.setOutputs(n);
        s.reset();
        log.clear();
        for (int i = 1; i < n; ++i)
            s.next();
        EXPECT_EQ(s.shown(), n);
        log.clear();
        s.next();
        // On the last output, next stores it and then calls finish instead of showing another
        // output.
        EXPECT_EQ(log, "s" + std::to_string(n) + " done ");
    }
}

TEST_F(Steps, RefusedValuesKeepTheOutputOnScreen)
{
    refuse = true;
    EXPECT_FALSE(s.next());
    EXPECT_FALSE(s.back());
    EXPECT_FALSE(s.pick(5));
    // Each refused move stores output 1 and leaves it on screen.
    EXPECT_EQ(log, "s1 s1 s1 ");
    EXPECT_EQ(s.shown(), 1);
    EXPECT_EQ(marked, 1);
}

} // namespace
