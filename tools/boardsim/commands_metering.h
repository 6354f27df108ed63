#pragma once
// The board's commands of the metering data sets. What a frame sends is kept
// in board memory, so that the matching read returns it.
//
//   33  meter 1 energy per pulse (high, low) and the demand interval; ack
//   34  read of the same: no data; reply of 9 bytes (the 3 values)
//   68  meters 2-4 energy per pulse (high, low each); ack      (firmware 9 on)
//   67  read of the same: no data; reply of 20 bytes (the 6 values, then 8
//       bytes the board does not use)                         (firmware 9 on)
//   36  meter readings: no data; reply of 62 bytes (56 reading bytes)
//   31  meter reset: 8 data bytes (the pulse counters); ack
//   35  meter reset: 56 data bytes (the readings); ack
//   37  load-shedding table: 52 data bytes; ack
//   38  read of the table: no data; reply of 58 bytes
//
// The peak setpoints live in memory at 253, 24 and go through the core
// memory commands 57 and 60. A frame with the wrong number of data bytes is
// refused; a board below firmware 9 does not answer 67 and 68.

#include "boardsim.h"

namespace boardsim {

// Where the data sit in board memory.
constexpr int kKwhMemory = 0x3000;          // 3 bytes: meter 1 high, low, interval
constexpr int kMeterMemory = 0x3010;        // 14 bytes: meters 2-4, then 8 unused
constexpr int kReadingMemory = 0x3020;      // 56 bytes
constexpr int kPulseCounterMemory = 0x3060; // 8 bytes
constexpr int kLoadShedMemory = 0x3070;     // 52 bytes
constexpr int kPeakMemory = 253 * 256 + 24; // 16 bytes

void addMeteringCommands(Board& board);

} // namespace boardsim
