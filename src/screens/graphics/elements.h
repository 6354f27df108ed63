#pragma once
// Element types of the graphic screens: which box shows them, which poll-mask
// bit they set, their box names and number formats, and the walks over a
// screen's elements (poll mask, boards used, board stepping).

#include "screens/graphics/graphicsfile.h"

#include <QString>
#include <array>
#include <optional>

namespace tvx::screens {

enum class BoxKind { None, Value, Entry, Logic };

BoxKind boxKind(QStringView tag);
// The poll-mask bit of a type tag (0: none).
int pollBit(QStringView tag);

// Box name: the element name with blank - * . / \ ( ) turned into "_", then
// "_" and the type tag ("Main kW (A)", METERDATA -> Main_kW__A__METERDATA).
QString boxName(const QString& name, const QString& tag);

// A value as the screen shows it.
struct Shown {
    QString text;
    std::optional<int> colour; // back colour, when the format gives one
};

constexpr int kOnColour = 65280;  // green
constexpr int kOffColour = 255;   // red

// The four scaled number formats and their factors; 0 for any other format.
double formatFactor(QStringView format);
// Setpoint and analog-output setpoint values: 32768 and more read as
// negative 16-bit values, then scaled by the format ("000.0": 65036 -> "-50.0");
// "ON-OFF" gives ON on green above 0, else OFF on red; any other format keeps
// the text.
Shown formatValue(const QString& text, QStringView format);
// Logic variables: the same without the 16-bit sign.
Shown formatLogicValue(const QString& text, QStringView format);
// The reverse for writing: the shown value times the format's factor, below
// 0 plus 65536, as plain decimal text. Text that is no number stays.
QString unformatValue(const QString& text, QStringView format);
// What a setpoint or analog-output setpoint box puts back for the text it
// shows, the inverse of formatValue: the number times the format's factor,
// its sign kept (empty text is 0); nothing for text that is no number (ON
// or OFF under "ON-OFF"), which puts nothing back.
std::optional<double> unformatEntry(const QString& text, QStringView format);

// The poll mask of the shown screen for the board at address (the numeric
// value of the current board's address text).
int pollMask(const GraphicsFile& file, int screen, const QString& address);
// The screen has an element of the board at address of that type tag and
// point number.
bool hasElement(const GraphicsFile& file, int screen, const QString& address, QStringView tag, int point);

// Boards (0..255) that have an element on the screen.
using BoardTable = std::array<bool, 256>;
BoardTable boardsUsed(const GraphicsFile& file, int screen);

// Board stepping of the refresh tick: from addresspos on, the next used
// board, with addresspos left on it (the caller switches to it and then
// steps addresspos on); nothing when the scan passes 255 (addresspos back
// to 1, the caller then sets the status window's autocnt to 4).
std::optional<int> nextBoard(const BoardTable& used, int& addresspos);

} // namespace tvx::screens
