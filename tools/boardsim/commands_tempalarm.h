#pragma once
// The board's temperature-alarm and dial-out commands, by firmware version.
// What a write sends is kept in board memory, so that the matching read
// returns it.
//
//   39  alarm table: from firmware 18 40 data bytes (34 table values, six
//       more), below 32 (26 values, six more); ack
//   40  read the table: no data; reply of 40 bytes from 18 (34 values), 32
//       below (26 values)
//   82  dial-out block (firmware 17 on): 56 data bytes, 28 at exactly 17; ack
//   83  read the block (17 on): no data; reply of 62 bytes, 34 at exactly 17
// Boards below 17 know neither 82 nor 83 and refuse them.

#include "boardsim.h"

namespace boardsim {

constexpr int kTempAlarmMemory = 0x3A50; // 34 bytes
constexpr int kDialOutMemory = 0x3A80;   // 56 bytes

void addTempAlarmCommands(Board& board);

// The number of table values / dial-out bytes a board of that firmware keeps.
int tempAlarmValues(int firmware);
int dialOutBytes(int firmware);

} // namespace boardsim
