#pragma once
// A board that handles one frame at a time and takes a little less or a
// little more than the reply wait over each frame: the rows every window
// that reads a board's values one after the other is tried with.

#include "boardsim/boardsim.h"
#include "link/form6.h"

#include <ostream>
#include <string>
#include <vector>

namespace tvx::test {

struct SlowBoard {
    const char* name;
    std::vector<double> late; // reply waits a frame, one after the other, starting over at the end
    double again = -1;        // each reply sent once more this many reply waits after it (<0: once)
};

inline void PrintTo(const SlowBoard& row, std::ostream* os)
{
    *os << row.name;
}

inline const std::vector<SlowBoard>& slowBoards()
{
    static const std::vector<SlowBoard> rows = {
        {"Late0_9", {0.9}},
        {"Late1_05", {1.05}},
        {"Late1_4", {1.4}},
        // A fixed pseudo-random run between 0.9 and 1.4.
        {"Late0_9To1_4", {1.21, 0.94, 1.38, 1.06, 0.9, 1.33, 1.12, 1.4, 0.97, 1.27, 1.02, 1.17, 0.91}},
        // Each reply sent twice, the copy 0.15 reply waits after it: from a
        // board slower than the wait, and from a quicker one.
        {"Late1_05Twice", {1.05}, 0.15},
        {"Quick0_5Twice", {0.5}, 0.15},
    };
    return rows;
}

// The rows of boards that send each reply once. One that sends each twice,
// its copy come in the next read's wait, is never seen sending a copy when
// its reads name only the board and the command: no reply is held for a
// copy no board has been seen to send (a site's boards send none).
inline std::vector<SlowBoard> onceBoards()
{
    std::vector<SlowBoard> rows;
    for (const SlowBoard& row : slowBoards())
        if (row.again < 0)
            rows.push_back(row);
    return rows;
}

// A board that falls behind: it takes one frame at a time or not, answers
// each frame `frame` reply waits after it (one after the other, starting
// over) and sends each reply once more `again` reply waits after it (<0:
// once) (`wait`: the carrier's reply wait, seconds).
inline void makeBehind(boardsim::Board& board, bool oneAtATime, const std::vector<double>& frame, double again,
                       double wait)
{
    board.setOneAtATime(oneAtATime);
    boardsim::ReplyRule r;
    for (double f : frame)
        r.jitter.push_back(f * wait);
    r.again = again < 0 ? -1 : again * wait;
    board.addRule(r);
}

// The board takes one frame at a time, each as long as the row gives, and
// sends each reply twice where the row says so (`wait`: the carrier's reply
// wait, seconds).
inline void makeSlow(boardsim::Board& board, const SlowBoard& row, double wait)
{
    makeBehind(board, true, row.late, row.again, wait);
}

inline std::string carrierName(LinkKind kind)
{
    return kind == LinkKind::Serial ? "Serial" : kind == LinkKind::Tcp ? "Tcp" : "Gateway";
}

} // namespace tvx::test
