#pragma once
// The display patterns of the windows and reports, in one formatter.
//
// A pattern is made of digit places and literal characters:
//   0   a digit, or 0 when the number has none there
//   #   a digit, or nothing when the number has none there
//   .   the decimal point (the number of places after it, 0 or #, is the
//       number of decimals; trailing zeros are dropped back to the last 0)
//   ,   between digit places: group the thousands
// Anything else ("$", ":", " ", letters) is copied as it stands. A negative
// number gets a leading "-" unless it rounds to zero. Halves round away from
// zero. Examples: fmt(5, "000") = "005", fmt(-0.1, "00.0") = "-00.1",
// fmt(0, "###") = "", fmt(1230, "00:00") = "12:30", fmt(5, "####,0000") = "0,005".

#include <QString>

namespace tvx {

QString fmt(double value, QStringView pattern);
// The numeric value of a text in a pattern (empty text reads as 0).
QString fmt(QStringView text, QStringView pattern);

} // namespace tvx
