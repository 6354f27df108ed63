#pragma once
// The 24 point titles: 8 digital outputs, 8 analog (temperature) inputs,
// 4 digital inputs and 4 analog outputs. They are public variables of the
// titles window (assignpoint.digiout1..8, alog1..8, dilog1..4, aolog1..4);
// the board file carries them as global records, so the main window keeps
// them and these accessors reach them without loading any window. Readers
// take a title as it stands: one that was never defaulted is empty.

#include <QString>
#include <QStringList>

namespace tvx::titles {

constexpr int kCount = 24;

// Title i (1-24) in the order digiout1..8, alog1..8, dilog1..4, aolog1..4.
QString& title(int index);
// Its default: "     Output n", "     Input n" (five leading blanks),
// "Digital Input n", "Analog Output n".
QString defaultTitle(int index);

// Where each title came from, title by title, for a Send that writes only
// what its board answered or its user typed:
// - saved: the open board file held it, when it was opened, as a save of
//   the titles wrote it: neither blank nor its default (what the program
//   fills in, and what every save of the board file writes for a title
//   nobody gave);
// - typed: the user typed it for the open board file.
// fromBoardFile() is called when the titles are let from a board file's
// records, and starts both anew.
void fromBoardFile();
bool saved(int index);
void typed(int index);
bool isTyped(int index);

QString digiout(int n); // n = 1..8
QString alog(int n);    // n = 1..8
QString dilog(int n);   // n = 1..4
QString aolog(int n);   // n = 1..4

// The sensor choice list: the eight analog-input titles, then "Zero"
// (positions 0-7 are inputs 1-8, position 8 is "Zero").
QStringList inputList();

// The point number a title chosen in such a list stands for: among the first
// eight titles the last one equal to it (so of two points with one title the
// higher is taken), 0 for "Zero" (also when a point carries that title), -1
// when nothing matches.
int chosenNumber(const QStringList& titles, const QString& chosen);

} // namespace tvx::titles
