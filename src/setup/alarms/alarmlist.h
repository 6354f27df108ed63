#pragma once
// The job's alarm-status list without a window: where each alarm's state and
// time stamp sit in board memory, how a time stamp reads, and the list's
// file "alarmdat.txt" in the job directory.
//
// The file is text, each line ended by CR LF: the row count R (the caption
// row included) with a blank before and after the digits, then seven lines
// a data row (columns 0-6: number, description, board name, address, alarm
// number, state, time stamp). A cell is one line, so no cell may hold a line
// break.

#include "common/fileerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tvx::alarmlist {

constexpr int kAlarms = 24;
constexpr int kMaxRows = 255; // data rows the list holds
constexpr int kColumns = 8;   // column 7, the acknowledgement, is not stored
constexpr int kStoredColumns = 7;
constexpr const char* kFileName = "alarmdat.txt";
// Largest list file read: some thousands of rows, far more than the list holds.
constexpr qint64 kMaxFileBytes = 1024 * 1024;
constexpr const char* kUnknown = "????";

using Row = std::array<QString, kColumns>;

// Board-memory address of alarm n's state byte / 3-byte time stamp; -1 when
// n is not an alarm number (1-24).
int stateAddress(int alarm);
int stampAddress(int alarm);

// The board address and the alarm number of a row, from the cells' numeric
// values; 0 when the cell holds no usable one (addresses 1-255, alarms 1-24).
int boardAddress(const QString& cell);
int alarmNumber(const QString& cell);
// Whether an address cell means "not polled" (empty or 0).
bool notPolled(const QString& cell);

// "Sun 07:05": day name (0 Sunday .. 6 Saturday), hour and minute. A day
// outside 0-6 shows as "??? ".
QString stampText(int day, int hour, int minute);

// Whether a cell text can be stored (it holds no line break).
bool storable(const QString& cell);

// The file's bytes for R (almrows) and data rows 1..R-1 (rows[0] is row 1).
// False, with nothing made, when a cell holds a line break.
bool encode(int almrows, const std::vector<Row>& rows, QByteArray& out);

// What a read of the file gives.
struct ReadResult {
    bool empty = true;  // no row count at all
    int almrows = 0;    // as the file gives it
    std::vector<Row> rows; // rows read (at most kMaxRows); states and stamps "????"
    bool truncated = false; // the file has more rows than the list holds
    FileError error;        // the file ended early
};
ReadResult decode(const QByteArray& bytes);

} // namespace tvx::alarmlist
