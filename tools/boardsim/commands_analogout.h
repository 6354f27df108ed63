#pragma once
// The board's analog-output commands. What a write sends is kept in board
// memory, so that the matching read returns it. A board answers only the
// commands its firmware knows; to the others it stays silent.
//
//   66   analog outputs: 40 data bytes, ack                        (firmware 6 on)
//   65   analog outputs read: reply of 54 bytes: the outputs' present
//        levels (4 bytes), 4 unused bytes, the 40 values            (6 on)
//   104  position limits: 8 data bytes, ack                        (24 on)
//   105  position limits read: reply of 14 bytes                   (24 on)

#include "boardsim.h"

namespace boardsim {

constexpr int kAnalogOutMemory = 0x0700;   // 40 bytes
constexpr int kAnalogLimitMemory = 0x0730; // 8 bytes
constexpr int kAnalogLevelMemory = 0x0738; // 4 bytes: present levels

void addAnalogOutCommands(Board& board);

} // namespace boardsim
