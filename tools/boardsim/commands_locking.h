#pragma once
// The board's output locking, outdoor-air changeover and setpoint linking,
// kept in board memory so that the matching read returns what was sent.
//
//   62   locking write: 13 data bytes from firmware 18, else 10; ack
//   61   locking read: reply of 19 bytes from firmware 18, else 16
//   98   setpoint linking write: 31 data bytes, ack               (21 on)
//   99   setpoint linking read: reply of 37 bytes                  (21 on)
//
// A write of the wrong length is refused (0x15).

#include "boardsim.h"

namespace boardsim {

constexpr int kLockingMemory = 0x0AF0; // 13 bytes
constexpr int kLinkingMemory = 0x0B00; // 31 bytes

void addLockingCommands(Board& board);

} // namespace boardsim
