#pragma once
// The board's commands for the lighting time schedules. What a frame sends is
// kept in board memory, so that the matching read returns it.
//
//   69  schedule read: no data for block 1, [2] for block 2; reply of 90
//       bytes (the block's 84 values)
//   70  schedule send: [block 1 or 2, then its 84 values], ack
//   91  duty read (firmware 19 on): [2]; reply of 24 bytes (18 duty values)
//   93  duty send (firmware 19 on): 85 data bytes, the first 18 the duty
//       values (the rest repeat the second block's tail), ack
//
// Below firmware 19 the board knows neither 91 nor 93 and stays silent. A
// block number other than 1 or 2, or a frame of the wrong length, is
// refused. The guard marker written after a send lands in memory through
// the core memory write (60).

#include "boardsim.h"

namespace boardsim {

constexpr int kLightingMemory = 0x3100;       // 168 schedule values, block 1 first
constexpr int kLightingDutyMemory = 0x31B0;   // 18 duty values
constexpr int kLightingBackupMemory = 0xFCFE; // the four marker bytes

void addLightingCommands(Board& board);

// Schedule block 1 or 2 (84 bytes) and the duty values (18) as the board holds them.
QByteArray lightingBlock(const Board& board, int block);
QByteArray lightingDuty(const Board& board);

} // namespace boardsim
