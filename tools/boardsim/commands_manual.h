#pragma once
// The board's manual output set: the enable byte and the manual state of
// outputs 1-8 (0 OFF, 1 ON, 3 AUTO), kept in board memory.
//
//   47   manual set write: 9 data bytes, ack
//   48   manual set read: reply of 15 bytes (the 9 values)

#include "boardsim.h"

namespace boardsim {

constexpr int kManualMemory = 0x0AE0; // 9 bytes

void addManualCommands(Board& board);

} // namespace boardsim
