#pragma once
// Plain computation of the override windows: the lead-lag override times
// (16-bit seconds, high byte first) and the minutes texts of the timed and
// pushbutton overrides.

#include <QString>

namespace tvx::overrides {

// A typed override time split into its high and low values, as texts. A time
// below 0 or above 65536 counts as 0; 65536 gives high 256 (which the input
// check then refuses). The high value is the rounded time divided by 256;
// the low value the rest of the unrounded time.
struct TimeParts {
    QString high;
    QString low;
};
TimeParts splitTime(const QString& typed);

// The time of a high and a low value, as the time box shows it ("00300").
QString timeText(const QString& high, const QString& low);

// A minutes value as the boards' override windows show it: 0-99 as a blank
// and two digits (" 05"), larger values with all their digits.
QString minutesText(double v);

} // namespace tvx::overrides
