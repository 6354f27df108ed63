#pragma once
// Plain computation of the temperature-alarm data set: the table layout by
// firmware version, its board-file items, the setpoints, and the dial-out
// block's bytes from the texts the user gives.
//
// The alarm table (elements 1-34 from firmware 18, 1-26 below): 1 the mode
// (0 off, 1 local, 2 global), 2 the alarm output, then for alarm n its input,
// its type (1 below, 2 above, 3 off) and its setpoint in counts, from 18 as a
// signed 16-bit value low byte first (two elements), below 18 one byte.
//
// The dial-out block (bytes 1-56): 1 and 2 the global and local
// alarm-in-process flags, 3 the dial-out enable, 4 the redial minutes, 5 the
// length of the pager code, 6 the dial prefix digit, 7-9 the area code,
// 10-16 the pager number, 17-56 the pager code, each a character code. Phone
// numbers and pager codes are the site's secrets: nothing here logs them.

#include <QString>
#include <QStringList>

namespace tvx::alarmdata {

constexpr int kAlarms = 8;
constexpr int kItems = 26;        // board-file items of the table
constexpr int kStoredDialOut = 28; // dial-out bytes kept in the board file
constexpr int kDialOut = 56;       // dial-out bytes a board keeps
constexpr int kPagerCode = 17;     // first byte of the pager code
constexpr int kPagerMax = 40;

// Values of the table, 34 from firmware 18, else 26.
int tableValues(double firmware);
// First table element of alarm n (1-8).
int alarmStart(int n, double firmware);
// Data bytes of the table's send frame (40 / 32: the table and six zeros).
int tableSendCount(double firmware);
// Dial-out bytes that travel: 56, 28 at exactly 17, none below.
int dialOutCount(double firmware);

// The 26 board-file items of a table (element k at index k; element 0
// unused): from 18 each setpoint pair becomes one unsigned item high x 256 +
// low.
QStringList packTable(const QStringList& table, double firmware);
// The table from the 26 items (table has at least 35 elements).
void unpackTable(const QStringList& items, double firmware, QStringList& table);

// Alarm n's setpoint in counts: signed from 18.
double rawSetpoint(const QStringList& table, int n, double firmware);
// Stores a setpoint in counts into alarm n; false (and nothing stored) when
// the board cannot hold it: from 18 -32768..32767 (a signed pair), below 18 0..255.
bool storeSetpoint(QStringList& table, int n, double raw, double firmware);

// The pager code: byte 5 = its length (at most 40), its character codes from
// byte 17; bytes past the new length keep what they held.
void setPagerCode(QStringList& block, const QString& code);
QString pagerCode(const QStringList& block);
// A box of digits (prefix, area code, pager number parts) into `count`
// bytes from `first`: the code of each position's digit; a missing or
// non-digit character counts as the digit 0.
void setDigits(QStringList& block, int first, int count, const QString& text);
QString digits(const QStringList& block, int first, int count);

} // namespace tvx::alarmdata
