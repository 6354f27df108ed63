#pragma once
// The board's history logging and retrieval.
//
//   43  history mode: 1 data byte, ack
//   44  history mode read: no data; reply of 7 bytes (the mode)
//   94  set-up record: 50 data bytes, ack (firmware above 19 only)
//   95  set-up record read: no data; reply of 56 bytes (firmware above 19 only)
//   53 kWh, 54 kW, 55 kW peak, 56 analog inputs, 96 run times (firmware
//       above 19 only): [P, start month, start day, end month, end day];
//       the records logged in that range go out in numbered blocks, the
//       first as the reply, each further one after a single raw byte 0x0D;
//       the last block has number 0 and a first data byte of 0.
//
// Block data bytes: P - 5 above firmware 19, else 90 for the inputs and 96
// for the meters. On the old layouts P names the meter (1-4). A partial
// last block is filled with zeros.
#include "boardsim.h"

#include <deque>
#include <map>

namespace boardsim {

struct HistoryLog {
    int mode = 0;
    QByteArray setup = QByteArray(50, '\0');
    // Logged records back to back, by (command, meter): the meter is 1-4 for
    // the old meter layouts and 0 otherwise.
    std::map<std::pair<int, int>, QByteArray> records;
    std::map<std::pair<int, int>, int> recordSize;
    std::deque<QByteArray> pending; // blocks not yet asked for
    Request last;                   // the request they answer
};

// The board's history (created on first use).
HistoryLog& historyOf(Board& board);

void addHistoryCommands(Board& board);

// Records of one kind as the board logs them (each `size` bytes, starting
// with its two-byte time stamp).
void logRecords(Board& board, int cmd, int meter, int size, const QByteArray& records);

// A record's two-byte time stamp.
QByteArray historyStamp(int month, int day, int quarter);

// Logs `days` days from month/firstDay of every group the board's set-up
// record enables (firmware above 19), with values that change from record
// to record; returns the bytes logged.
int logFullHistory(Board& board, int month, int firstDay, int days);

} // namespace boardsim
