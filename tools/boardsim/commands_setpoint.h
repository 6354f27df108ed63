#pragma once
// The board's setpoint and setpoint-range commands. What a write sends is kept in board
// memory, so that the matching read returns it.
//
//   26  setpoints: 86 data bytes from firmware 18 (80 values, six zeros),
//       62 below (56 values, six zeros); ack
//   27  setpoints read: no data; reply of 86 bytes from firmware 18 (80
//       values), 62 below (56 values)
//   28  setpoint ranges: 90 data bytes from firmware 18, 50 below; ack
//   29  setpoint ranges read: no data; reply of 96 bytes from firmware 18,
//       56 below

#include "boardsim.h"

namespace boardsim {

constexpr int kSetpointMemory = 0x0600; // 80 bytes
constexpr int kRangeMemory = 0x0500;    // 90 bytes

void addSetpointCommands(Board& board);

// The setpoint values as the board holds them (80, or 56 below firmware 18).
QByteArray setpointBytes(const Board& board);
// The setpoint ranges as the board holds them (90, or 50 below firmware 18).
QByteArray rangeBytes(const Board& board);

} // namespace boardsim
