#pragma once
// The board's override commands. What a write sends is kept in board
// memory, so that the matching read returns it.
//
//   64  lead-lag and digital-input overrides: 18 data bytes; ack
//   63  read them back: no data; reply of 24 bytes (18 values)
//   45  timed overrides of the eight outputs: 9 data bytes (enable, then
//       minutes of outputs 1-8); ack
//   46  read them back: no data; reply of 15 bytes (9 values)
//   49  pushbutton overrides: 17 data bytes (enable, then sensor input and
//       minutes of outputs 1-8); ack
//   50  read them back: no data; reply of 23 bytes (17 values)

#include "boardsim.h"

namespace boardsim {

constexpr int kLeadLagMemory = 0x3A00;      // 18 bytes
constexpr int kTimedOverrideMemory = 0x3A20; // 9 bytes
constexpr int kPushbuttonMemory = 0x3A30;    // 17 bytes

void addOverrideCommands(Board& board);

} // namespace boardsim
