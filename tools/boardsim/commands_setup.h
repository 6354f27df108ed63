#pragma once
// The board's commands for the point titles, the sensor set-up block and the
// holiday schedule. What a frame sends is kept in board memory, so that the
// matching read returns it.
//
//   24  holidays: 38 data bytes (15 month/day pairs, 8 output flags), ack
//   25  holidays read: no data; reply of 44 bytes (the same 38 bytes)
//   86  block write: [block 1-9, then the block's bytes], ack
//   87  block read: [block 1-9]; reply of the block number and its bytes
//
// Blocks 1-8 are the title blocks (74 bytes each: three 25-character title
// fields, the last character of the third not carried); block 9 is the
// sensor set-up block (57 bytes; 56 below firmware 18). A fresh board holds blank titles. A block
// number outside 1-9 is refused.

#include "boardsim.h"

namespace boardsim {

// Where the data sit in board memory.
constexpr int kHolidayMemory = 0x0200; // 38 bytes
constexpr int kBlockMemory = 0x2000;   // block n at kBlockMemory + 75 * (n - 1)
constexpr int kTitleBlockBytes = 74;
constexpr int kSensorBlockBytes = 57;

void addHolidayCommands(Board& board);
void addBlockCommands(Board& board);

// Bytes of block 1-9 as the board holds them.
QByteArray blockBytes(const Board& board, int block);
// Holiday data set as the board holds it (38 bytes).
QByteArray holidayBytes(const Board& board);

} // namespace boardsim
