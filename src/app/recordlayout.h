#pragma once
// The board file's records of the sets laid out by the firmware version,
// moved from the layout of one version into that of another.
//
// A board file keeps its sets in the layout of the version in its record
// 1279 (a new job's blank "000"); the windows fill, show and send them in
// the layout of the version the board answered on the connection in use.
// Where the two differ, the records move into the board's layout before
// any window is filled from them:
// - the sensor ranges are the board file's alone below firmware 18 and the
//   board's own from 18 (the sensor block): from below 18 up they are left
//   blank, to be read from the board; from 18 down each is carried over as
//   the signed value the window showed (the file kept its 16-bit word);
// - a set whose values mean other things in the other layout (one byte
//   each below 18, 16-bit counts with the input's decimals from 18) cannot
//   be carried over: its records are left blank, as a new job's, so that
//   nothing of them is shown or sent as the board's and a Send reads the
//   board for them first.
// Records another set shares are never touched.

#include <QString>
#include <QStringList>

namespace tvx::jobstore {

// Whether the set of that window is laid out alike for the two versions
// (a window not named here lays out its set alike at every version).
bool sameSetLayout(const QString& window, double from, double to);
// Moves the records (record r at index r - 1) from the layout of version
// `from` into that of `to`; returns the names of the windows whose sets
// held values and were left blank.
QStringList relayRecords(QStringList& records, double from, double to);

} // namespace tvx::jobstore
