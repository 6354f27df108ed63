#pragma once
// The board's sensor set-up commands. What a write sends is kept in board
// memory, so that the matching read returns it. A board answers only the
// commands its firmware knows; to the others it stays silent.
//
//   72  sensor types: 16 data bytes, ack                    (firmware 9 on)
//   71  sensor types read: no data; reply of 22 bytes       (9 on)
//   78  minimum ON/OFF: 17 data bytes, ack                  (17 on)
//   79  minimum ON/OFF read: reply of 23 bytes              (17 on)
//   84  sensor averaging: 9 data bytes, ack                 (17 on)
//   85  sensor averaging read: reply of 15 bytes            (17 on)
//   97  type option bytes: 16 data bytes, ack; no read      (21 on)
//
// The sensor block (86/87 block 9) and the Celsius flag (memory 0x02D1,
// commands 57/60) are served by the block and core commands.

#include "boardsim.h"

namespace boardsim {

constexpr int kSensorTypeMemory = 0x0300; // 16 bytes
constexpr int kMinOnOffMemory = 0x0310;   // 17 bytes
constexpr int kAveragingMemory = 0x0330;  // 9 bytes
constexpr int kTypeOptionMemory = 0x0340; // 16 bytes
constexpr int kCelsiusMemory = 0x02D1;    // 1 byte

void addIosetupCommands(Board& board);

} // namespace boardsim
