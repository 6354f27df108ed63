/*
 * Converts between the texts held by the metering data sets and the numbers and bytes the board
 * uses. Energy per pulse is split into high-first bytes. Meter readings are joined from
 * lowest-first bytes. Load-shedding values are split into low and high bytes with flag bits, and
 * peak setpoints into three bytes. The functions read texts through numval and format results with
 * fmt patterns; none of them touches a window.
 */
#include "setup/alarms/metering.h"

#include "common/format.h"
#include "common/numtext.h"

#include <algorithm>
#include <cmath>

namespace tvx::metering {

namespace {
// True when the whole text (blanks around it aside) is a plain number.
bool isNumber(const QString& text, double* value = nullptr)
{
    // The isfinite check rejects a parsed infinity or NaN as not a number.
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (ok && value)
        *value = v;
    return ok && std::isfinite(v);
}
} // namespace

// ---------------------------------------------------------------------------
// kWh meters

PulseBytes pulseBytes(const QString& text)
{
    // For example, "1.234" gives 1234 thousandths, high 4 (1024) and low 210.
    const double thousandths = roundEven(numval(text) * 1000.0);
    const double high = std::trunc(thousandths / 256.0);
    return {high, thousandths - high * 256.0};
}

QString pulseText(const QString& high, const QString& low)
{
    // The reverse of pulseBytes: "4" and "210" give 1234 thousandths, shown as "1.234".
    const double thousandths = roundEven(numval(high) * 256.0 + numval(low));
    return fmt(thousandths / 1000.0, u"0.000");
}

std::optional<QString> reformatPulseEntry(const QString& text)
{
    QStringView pattern;
    // Length 2 and lengths above 5 get no pattern and stay as typed.
    switch (text.size()) {
    case 1:
        pattern = u"0.";
        break;
    case 3:
        pattern = u"0.0";
        break;
    case 4:
        pattern = u"0.00";
        break;
    case 5:
        pattern = u"0.000";
        break;
    default:
        return std::nullopt;
    }
    double v = 0;
    if (!isNumber(text, &v))
        return std::nullopt; // a text that is no number is left as typed
    const QString out = fmt(v, pattern);
    // Gives nothing when formatting changes nothing, so only a text that differs is handed back.
    if (out == text)
        return std::nullopt;
    return out;
}

// ---------------------------------------------------------------------------
// Meter readings

MeterPositions meterPositions(int meter)
{
    // Each meter moves the kWh and kW starts by 4 and the peak and time starts by 6. Meter 2 gives
    // 5, 21, 39 and 43.
    const int m = std::clamp(meter, 1, 4) - 1;
    return {1 + 4 * m, 17 + 4 * m, 33 + 6 * m, 37 + 6 * m};
}

double readingValue(const QStringList& reading, int p)
{
    auto v = [&reading](int i) { return numval(reading.value(i - 1)); };
    // Lowest byte first: bytes 16, 39, 0, 0 give 16 + 39 × 256 = 10000.
    return v(p) + v(p + 1) * 256.0 + v(p + 2) * 65536.0 + v(p + 3) * 16777216.0;
}

MeterTexts meterTexts(const QStringList& reading, int meter)
{
    const MeterPositions at = meterPositions(meter);
    // The hour is at position time and the minute at time + 1; 14 and 5 become 1405 before the
    // "00:00" pattern is applied.
    const double hour = numval(reading.value(at.time - 1));
    const double minute = numval(reading.value(at.time));
    return {fmt(readingValue(reading, at.kwh), u"0000000"), fmt(readingValue(reading, at.kw), u"00000"),
            fmt(readingValue(reading, at.peak), u"00000"), fmt(hour * 100.0 + minute, u"00:00")};
}

QString defaultUnitLabel(int k)
{
    static const char* const labels[] = {"kwh", "kw", "kw Peak", "Peak Time"};
    return k >= 0 && k < 4 ? QString::fromLatin1(labels[k]) : QString();
}

QString pollCountText(double count)
{
    return fmt(count, u"#####,00000");
}

// ---------------------------------------------------------------------------
// Load shedding

int offsetPos(int row)
{
    // Row 3 gives 21 + 8 = 29.
    return kOffsetPos + 4 * (row - 1);
}

namespace {
int flagByte(double flag)
{
    return lowByte(static_cast<long long>(roundEven(flag)));
}
} // namespace

int level1Flag(double flag, bool ticked)
{
    // Unticking clears every bit except the other box's bit. Flag 35 (32 + 2 + 1) with Level 1
    // unticked becomes 32.
    return ticked ? flagByte(flag) | kLevel1Bit : flagByte(flag) & kGlobalBit;
}

int globalFlag(double flag, bool ticked)
{
    return ticked ? flagByte(flag) | kGlobalBit : flagByte(flag) & kLevel1Bit;
}

std::optional<LowHigh> splitLowHigh(const QString& text)
{
    const double v = numval(text);
    const std::optional<std::int32_t> w = toInt32(v);
    if (!w)
        return std::nullopt;
    // Integer division toward zero: 1000 gives high 3 and low 232, and -300 gives high -1 and low
    // -44.
    const double high = static_cast<double>(*w / 256); // toward zero
    return LowHigh{v - 256.0 * high, high};
}

double joinLowHigh(const QString& low, const QString& high)
{
    return numval(low) + 256.0 * numval(high);
}

double peakValue(const QStringList& peak, int setpoint)
{
    // Each setpoint takes four 0-based entries; setpoint 2 reads entries 4 to 6.
    const int p = 4 * (setpoint - 1);
    return numval(peak.value(p)) + 256.0 * numval(peak.value(p + 1)) + 65536.0 * numval(peak.value(p + 2));
}

std::optional<std::array<int, 3>> peakBytes(const QString& text)
{
    const double v = roundEven(numval(text));
    // The negated test also refuses NaN.
    if (!(v >= 0 && v <= kMaxPeakSetpoint))
        return std::nullopt;
    const auto w = static_cast<long>(v);
    return std::array<int, 3>{static_cast<int>(w & 255), static_cast<int>((w / 256) & 255),
                              static_cast<int>(w / 65536)};
}

// ---------------------------------------------------------------------------
// Billing fields

int billFirstIndex(int meter)
{
    // Meters 1 to 3 start 9 fields apart; meter 4 starts at 29.
    static const int first[] = {1, 10, 19, 29};
    return first[std::clamp(meter, 1, 4) - 1];
}

} // namespace tvx::metering
