#pragma once
// The two digital-alarm tables of a main board, without a window: which
// layout a firmware version uses, where each alarm sits, how its pairs,
// delays and setpoint are packed into byte values, and how the tables are
// ordered in the hidden list that the board file copies.
//
// Table 1 (digital input / digital output alarms) and table 2 (digital
// output / temperature setpoint alarms) are byte values numbered from 1.
// Layout A (firmware below 33) has 39 and 43 values with one delay a table;
// layout B (33 and above) has 49 and 65 values with a delay an alarm.

#include <QString>
#include <QStringList>

namespace tvx::dido {

enum class Layout { None, A, B };

constexpr int kAlarms = 8;
constexpr int kTable1 = 49; // values of table 1 the board file keeps
constexpr int kTable2 = 65;

// Layout of the window's positions, display and collection.
Layout screenLayout(double firmware);
// Layout of the send frames: B also at 21 and below, where the board has no
// digital alarms; the window then sends nothing (sendLayout gives None).
Layout sendLayout(double firmware);
// Layout of the read frames (None: nothing is read).
Layout readLayout(double firmware);
// Number of values a table has in a layout (table 1 or 2).
int tableSize(Layout layout, int table);

// Value index at which alarm n (1-8) begins.
int table1Pos(Layout layout, int alarm);
int table2Pos(Layout layout, int alarm);

// A pair value: low four bits one list index, high four bits another.
struct Pair {
    int low = 0;
    int high = 0;
};
Pair splitPair(int value);
int joinPair(int low, int high);

// The largest pair value the window shows, by the pair's place.
constexpr int kInputBound = 36;   // table 1 +0
constexpr int kOutputBound = 40;  // table 1 +1, table 2 +0 and +1
constexpr int kActionBound = 137; // both tables' action pairs

// A 16-bit delay as its two bytes, high first: the typed number rounded to
// a whole number; high = whole divided by 256 (toward zero), low = whole AND
// 255.
struct DelayBytes {
    long long high = 0;
    long long low = 0;
};
DelayBytes splitDelay(double typed);
// The delay shown from its bytes: signed 16-bit.
int joinDelay(int high, int low);

// A raw setpoint as its two bytes, low first: negatives are stored + 65536.
struct SetpointBytes {
    long long low = 0;
    long long high = 0;
};
SetpointBytes splitSetpoint(double raw);
int joinSetpoint(int low, int high); // signed 16-bit

// The hidden list in the order the board file copies it. From firmware 32
// the list is table 1's 49 values then table 2's 65, copied whole. Below 32
// only 82 records exist (table 1's values 1-39, then table 2's values
// 1-43), copied from the list's first 82 items: so the list then starts
// with those values and carries the rest after them.
QStringList listOrder(const QStringList& table1, const QStringList& table2, double firmware);
// The reverse: the list items into the two tables (1-based, element 0
// unused). Below 32 only the values the board file holds are taken.
void fromList(const QStringList& items, double firmware, QStringList& table1, QStringList& table2);

} // namespace tvx::dido
