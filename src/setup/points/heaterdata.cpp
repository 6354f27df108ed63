/*
 * Converts heater temperatures between degrees and the board's low-byte-first tenths pairs, and
 * formats values and levels for display.
 */
#include "setup/points/heaterdata.h"

#include "common/format.h"
#include "common/numtext.h"

namespace tvx::heater {

namespace {
constexpr int kNegativeOffset = 65535;
} // namespace

double decode(int low, int high)
{
    int v = high * 256 + low;
    // For example low 156, high 255 gives 65436, which reads as 65436 - 65535 = -99 tenths, so
    // -9.9 degrees.
    if (v >= 32768)
        v -= kNegativeOffset;
    return v * 0.1;
}

std::optional<std::array<std::uint8_t, 2>> encode(double degrees)
{
    double v = degrees * 10;
    if (v < 0)
        v += kNegativeOffset;
    const double r = roundEven(v);
    // A value whose tenths still fall outside 0..65535 after the offset has no pair.
    if (!(r >= 0 && r <= 65535))
        return std::nullopt;
    const int whole = static_cast<int>(r);
    return std::array<std::uint8_t, 2>{static_cast<std::uint8_t>(whole & 255),
                                       static_cast<std::uint8_t>(whole / 256)};
}

QString shown(double degrees)
{
    return fmt(degrees, u"##0.0");
}

QString levelText(int level)
{
    return fmt(level * 0.392, u"00.0") + QLatin1Char('%');
}

} // namespace tvx::heater
