#pragma once
// The board's commands of the connection tools: global communication and
// the fixed override set-up packet. What a frame sends is kept in board
// memory, so that the matching read returns it.
//
//   80  global communication write: enable value, feature byte, board count; ack
//   81  global communication read: no data; reply of 9 bytes (the 3 values)
//   90  override set-up packet: 33 data bytes kept as they come; ack
//
// The keypad entry (59) is one of the core commands.

#include "boardsim.h"

namespace boardsim {

constexpr int kGlobalCommMemory = 0x0400;    // 3 bytes
constexpr int kOverrideSetupMemory = 0x0440; // 33 bytes

void addCommCommands(Board& board);

} // namespace boardsim
