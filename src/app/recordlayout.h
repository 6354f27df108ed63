#pragma once
// The board file's records of the sets laid out by the firmware version,
// moved from the layout of one version into that of another, and what the
// file keeps of them.
//
// A board file keeps its sets in the layout of the version in its record
// 1279 (a new job's blank "000"); the windows fill, show and send them in
// the layout of the version the board answered on the connection in use.
// Where the two differ, the records move into the board's layout before
// any window is filled from them (Form1::layOutFor):
// - the sensor ranges are the board file's alone below firmware 18 and the
//   board's own from 18 (the sensor block): from below 18 up they are left
//   blank, to be read from the board; from 18 down each is carried over as
//   the signed value the window showed (the file kept its 16-bit word);
// - a set whose values mean other things in the other layout (one byte
//   each below 18, 16-bit counts with the input's decimals from 18) cannot
//   be carried over: its records are left blank, as a new job's, so that
//   nothing of them is shown or sent as the board's and a Send reads the
//   board for them first;
// - records a set holds only from some version on (the analog-output
//   limits from 24, the history set-up record above 19, the digital alarms'
//   records from 32, theirs below 32 the other way) hold nothing a board
//   below it ever held: moving up to it they are left blank the same way;
//   moving down they stay as they are (not read, not sent there), and a
//   new job's "000", kept for no board, keeps them too.
// Records another set shares are never touched.
//
// The file roads of a value, by where it came from (the window roads,
// shown, a window's Send and refill, are DataSetPattern's):
//
//   came from              | relay               | save (dbsave)         | bulk send
//   -----------------------+---------------------+-----------------------+--------------------
//   the file, in the       | carried as it is    | written as it is      | sent as the file
//   board's layout         |                     |                       | holds it
//   the file, in another   | left blank, its set | kept: written back as | "Not Sent", named
//   layout it cannot be    | named (Form1::      | the file held it,     | and counted, with
//   carried into, or for a | blankedForVersion), | under the file's own  | what to do (retrieve
//   version that never     | the file's text     | version, while no set | it from the board
//   held it                | kept aside          | laid out otherwise    | first)
//                          |                     | was saved in the      |
//                          |                     | board's; after one    |
//                          |                     | was, the save asks    |
//                          |                     | before it drops what  |
//                          |                     | a user may have typed |
//                          |                     | (laidOutSetOf): Yes   |
//                          |                     | drops them, No saves  |
//                          |                     | nothing               |
//   the file, in another   | converted (the      | written back as the   | sent as converted
//   layout of the same     | sensor ranges from  | file held it while    |
//   meaning                | 18 down)            | the file keeps its    |
//                          |                     | layout                |
//   the board or the user  | -                   | written in the        | sent
//   (a save of its set in  |                     | board's layout; the   |
//   the board's layout)    |                     | file takes the        |
//                          |                     | board's version once  |
//                          |                     | nothing else is kept  |
//   unread (a record no    | stays blank         | stays blank           | sent as the file
//   save wrote)            |                     |                       | holds it
//
// So a file keeps every value it held until the user replaces it: the
// save of another set never drops what the relay could not carry.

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
// The window whose set the relay may move that record of, where a user may
// have typed what the file holds there (empty: none; the history set-up
// record up to 19 is not shown, and the digital alarms' records of the
// other layout are another save's).
QString laidOutSetOf(int record);
// The caption that names the set of that window to the user.
QString setCaption(const QString& window);

} // namespace tvx::jobstore
