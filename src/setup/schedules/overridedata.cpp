/*
 * Converts typed override times to high and low byte texts and back, and formats override minutes
 * for display.
 */
#include "setup/schedules/overridedata.h"

#include "common/format.h"
#include "common/numtext.h"

#include <cmath>

namespace tvx::overrides {

TimeParts splitTime(const QString& typed)
{
    double t = numval(typed);
    if (t < 0 || t > 65536)
        t = 0;
    const double high = std::trunc(roundEven(t) / 256);
    return {numstr(high), numstr(t - high * 256)};
}

QString timeText(const QString& high, const QString& low)
{
    return fmt(roundEven(numval(high) * 256 + numval(low)), u"00000");
}

QString minutesText(double v)
{
    const QString text = fmt(roundEven(v), u"00");
    // A value of 100 or more already has three digits and keeps them; smaller values get a leading
    // blank.
    return text.size() <= 2 ? fmt(roundEven(v), u" 00") : text;
}

} // namespace tvx::overrides
