#pragma once
// Registration functions of the simulated board's commands. Each data set
// brings its own function (in a file of its own) that adds its commands to a
// board's table; the board starts with the core commands.

#include "boardsim.h"

namespace boardsim {

// Clock and version (7), clock set (6), memory read (57) and write (60),
// keypad entry (59), heater data (106 send, 107 read).
void addCoreCommands(Board& board);

// A data set kept in board memory: sendCmd stores the request's data bytes
// at memAddr and acknowledges; readCmd answers with `length` bytes read from
// memAddr (header, data, checksum, end byte).
void addMemoryDataSet(Board& board, int sendCmd, int readCmd, int memAddr, int length);

// A write of exactly `length` data bytes kept at memAddr and acknowledged
// (any other length is refused), known from firmware `from` on: an older
// board stays silent.
Handler memoryWrite(int memAddr, int length, int from = 0);

} // namespace boardsim
