#pragma once
// The keypad data set of a main board without a window: eight time levels
// (hours, minutes, seconds) and 50 access records (customer name, access
// code 0-9999, binary output 0-255), their input check and the two frames
// of command 51 that carry them to the board.
//
// The board gets 166 payload bytes: each time level as its duration in
// seconds, high byte first, then each record as code high byte, code low
// byte, output. Names never go to the board. Frame 1 carries block number 2
// and payload bytes 1-83, frame 2 block number 3 and payload bytes 84-166.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace tvx::keypad {

constexpr int kLevels = 8;
constexpr int kRecords = 50;
constexpr int kTimeValues = 3 * kLevels;      // 24
constexpr int kRecordValues = 3 * kRecords;   // 150
constexpr int kValues = kTimeValues + kRecordValues; // 174
constexpr int kPayload = 2 * kLevels + kRecordValues; // 166
constexpr int kFrameData = 84;
constexpr int kCommand = 51;

// The input check: times[k] for k = 1-24 (level L: hours 3L-2, minutes 3L-1,
// seconds 3L), records[i] for i = 0-149 (record r: name 3(r-1), code
// 3(r-1)+1, output 3(r-1)+2). True when every value is in its range.
bool valid(const QStringList& times, const QStringList& records);

// Each value out of its range, named as the window names it ("Time Level 1
// hours is 1234 (allowed 0 - 17)"); empty when every value fits.
QStringList outOfRange(const QStringList& times, const QStringList& records);

// The payload, or nothing when a value is out of its range (nothing of it
// may reach the board then).
std::optional<QByteArray> payload(const QStringList& times, const QStringList& records);

// The data bytes of frame 1 and 2 (84 each: block number, then 83 payload
// bytes).
QByteArray frameData(const QByteArray& payload, int frame);

} // namespace tvx::keypad
