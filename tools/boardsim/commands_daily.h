#pragma once
// The board's daily output schedules: one block of 28 bytes per digital
// output (Monday ON hour, ON minute, OFF hour, OFF minute, ... Sunday),
// kept in board memory so that the matching read returns what was sent.
//
//   8 + 2(n-1)   send output n's block: 28 data bytes, ack
//   9 + 2(n-1)   read output n's block: reply of 34 bytes (the 28 values)

#include "boardsim.h"

namespace boardsim {

constexpr int kDailyMemory = 0x0A00; // 8 blocks of 28 bytes, output 1 first

void addDailyCommands(Board& board);

// From now on the read of output n (1-8) is never answered.
void neverAnswerDailyRead(Board& board, int n);

} // namespace boardsim
