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
//   65  analog outputs read: reply 54 bytes                        (6 on)
//   66  analog-output records write: 40 data bytes, ack            (6 on)
//  105  analog-output minimum and maximum read: reply 14 bytes    (24 on)
//   27  setpoints read: reply 86 bytes from 18, else 62
//   26  setpoints write: 86 data bytes from 18, else 62, ack
//   69, 70  lighting schedules (the lighting commands, added with these)
//   36  meters read: reply 62 bytes
//
// A write of the wrong length is refused (0x15).

#include "boardsim.h"
#include "commands_metering.h" // command 36 reads the meter readings at kReadingMemory

namespace boardsim {

constexpr int kOutputStatusMemory = 0x0400; // 39 bytes: data bytes of command 42
constexpr int kControlSourceMemory = 0x0430; // 10 bytes
constexpr int kExtSourceMemory = 0x0440;     // 16 bytes
constexpr int kInputValueMemory = 0x0450;    // 16 bytes
constexpr int kAnalogOutputMemory = 0x0460;  // 48 bytes: levels, spare, four records
constexpr int kAnalogMinMaxMemory = 0x0490;  // 8 bytes
constexpr int kSetpointMemory = 0x04A0;      // 80 bytes

void addStatusCommands(Board& board);

// The output bits where the board keeps them for its firmware.
void setOutputBits(Board& board, int bits);
// A signed 16-bit input count of input n (1-8), as firmware 18 and later
// reports it (one byte below).
void setInputCount(Board& board, int n, int count);

} // namespace boardsim
