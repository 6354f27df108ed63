#pragma once
// The board's live-status commands, as a main board answers its status
// window. The values live in board memory, so a test or a benchmark sets
// what the board reports by writing there, and a write lands there too.
// A board answers only the commands its firmware knows; to the others it
// stays silent.
//
//   42  output status read: reply 21 bytes up to firmware 19, 45 above
//   41  accumulator write: 15 data bytes (38 above 19), ack
//   52  control sources read: reply 16 bytes
//   75  extended control sources read: reply 22 bytes            (100 on)
//   30  input values read: reply 22 bytes from 18, else 14
//   26, 27, 65, 66, 104, 105, 69, 70, 36  setpoints, analog outputs,
//           schedules and meter readings (their data sets' commands,
//           added with these)
//
// A write of the wrong length is refused (0x15).

#include "boardsim.h"

namespace boardsim {

constexpr int kOutputStatusMemory = 0x0800;  // 39 bytes: data bytes of command 42
constexpr int kControlSourceMemory = 0x0830; // 10 bytes
constexpr int kExtSourceMemory = 0x0840;     // 16 bytes
constexpr int kInputValueMemory = 0x0850;    // 16 bytes

void addStatusCommands(Board& board);

// The output bits where the board keeps them for its firmware.
void setOutputBits(Board& board, int bits);
// A signed 16-bit input count of input n (1-8), as firmware 18 and later
// reports it (one byte below).
void setInputCount(Board& board, int n, int count);

} // namespace boardsim
