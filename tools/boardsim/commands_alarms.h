#pragma once
// The board's commands for the digital and setpoint alarm tables and the
// keypad access codes. What a frame sends is kept in board memory, so that
// the matching read returns it.
//
//   100  table 1: 39 data bytes (firmware 22-32) or 49 (33 and later), ack
//   101  table 1 read: no data; reply of 45 or 55 bytes
//   102  table 2: 43 or 65 data bytes, ack
//   103  table 2 read: no data; reply of 49 or 71 bytes
//   51   keypad codes: [block 2 or 3, 83 payload bytes], ack
//
// Boards up to firmware 21 have no digital alarms: 100-103 are refused.
// Alarm states and time stamps are plain board memory (57 / 60).

#include "boardsim.h"

namespace boardsim {

constexpr int kDidoTable1Memory = 0x3000; // up to 49 bytes
constexpr int kDidoTable2Memory = 0x3040; // up to 65 bytes
constexpr int kKeypadMemory = 0x3200;     // 166 payload bytes

void addAlarmCommands(Board& board);

// Number of values of table 1 / 2 the board's firmware carries (0: none).
int didoTableSize(int firmware, int table);

} // namespace boardsim
