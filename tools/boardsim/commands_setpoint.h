#pragma once
// The board's setpoint commands. What a write sends is kept in board
// memory, so that the matching read returns it.
//
//   26  setpoints: 86 data bytes from firmware 18 (80 values, six zeros),
//       62 below (56 values, six zeros); ack
//   27  setpoints read: no data; reply of 86 bytes from firmware 18 (80
//       values), 62 below (56 values)

#include "boardsim.h"

namespace boardsim {

constexpr int kSetpointMemory = 0x0400; // 80 bytes

void addSetpointCommands(Board& board);

// The setpoint values as the board holds them (80, or 56 below firmware 18).
QByteArray setpointBytes(const Board& board);

} // namespace boardsim
