#pragma once
// The arithmetic of the metering data sets, free of windows: the energy per
// pulse of the kWh meters, the meter readings, the load-shedding table with
// its peak setpoints and the display forms of the billing fields.

#include "app/billingdate.h"

#include <QString>
#include <QStringList>
#include <array>
#include <optional>

namespace tvx::metering {

// ---- kWh meters ----------------------------------------------------------

// Energy per pulse: thousandths of a kWh as an unsigned 16-bit number, high
// byte first (0.000 .. 65.535 kWh).
struct PulseBytes {
    double high = 0;
    double low = 0;
};

// The bytes of an entered energy per pulse: thousandths rounded (halves to
// even), high = thousandths \ 256 (toward zero), low = the rest. A value
// outside 0.000 .. 65.535 gives a byte outside 0..255, which the input
// check refuses.
PulseBytes pulseBytes(const QString& text);
// The energy per pulse that two stored byte texts stand for, as "0.000".
QString pulseText(const QString& high, const QString& low);
// The reformat applied to an entry box's text after each change: a text of
// 1, 3, 4 or 5 characters gains its decimal places ("7" -> "7.", "1.5" ->
// "1.50"); nothing when the text stays as it is.
std::optional<QString> reformatPulseEntry(const QString& text);

// Demand-interval codes.
constexpr int kInterval4 = 0;
constexpr int kInterval15 = 15;
constexpr int kInterval30 = 30;

// ---- meter readings ------------------------------------------------------

constexpr int kReadingBytes = 56;
// The first reading positions (1-based) of a meter's four values.
struct MeterPositions {
    int kwh = 1;
    int kw = 17;
    int peak = 33;
    int time = 37;
};
MeterPositions meterPositions(int meter); // meter 1-4 (below 1 reads as 1)

// A 4-byte value, lowest byte first, at 1-based position p of the reading.
double readingValue(const QStringList& reading, int p);

// The four texts shown for a meter: kWh "0000000", kW and peak "00000",
// peak time "00:00".
struct MeterTexts {
    QString kwh, kw, peak, time;
};
MeterTexts meterTexts(const QStringList& reading, int meter);
// The default caption of an empty unit label (k = 0..3).
QString defaultUnitLabel(int k);
// The poll count as the meter window shows it ("00,001").
QString pollCountText(double count);

// ---- load shedding -------------------------------------------------------

constexpr int kLoadShedValues = 52;
constexpr int kPeakBytes = 16;
constexpr int kPeakAddressHigh = 253;
constexpr int kPeakAddressLow = 24;
// Value positions (1-based) in the load-shedding table.
constexpr int kShedPointPos = 1;
constexpr int kFlagPos = 5;
constexpr int kLevelEnablePos = 6;  // levels 2-8 at 6..12
constexpr int kPriorityPos = 13;    // levels 1-8 at 13..20
constexpr int kOffsetPos = 21;      // row n at 21 + 4(n - 1)
constexpr int kLevel1Bit = 1;
constexpr int kGlobalBit = 32;
int offsetPos(int row); // row 1-8
// The flag byte after the "Level 1" or the "Global Enable" box changed:
// ticking sets its bit; unticking keeps only the other box's bit.
int level1Flag(double flag, bool ticked);
int globalFlag(double flag, bool ticked);

// A whole number written into a 32-bit table value as its low and high
// byte (the two upper bytes become 0): high = w \ 256, low = the number
// minus 256 x high. Nothing when the text's value does not round to a
// signed 32-bit number.
struct LowHigh {
    double low = 0;
    double high = 0;
};
std::optional<LowHigh> splitLowHigh(const QString& text);
// The low 16 bits a table value shows: low + 256 x high.
double joinLowHigh(const QString& low, const QString& high);

// A peak setpoint's value from its bytes b1..b3 (b4 is never shown).
double peakValue(const QStringList& peak, int setpoint); // setpoint 1-4
// The three lower bytes of an entered setpoint; nothing when the entry does
// not fit them (below 0 or above 16777215 once rounded).
std::optional<std::array<int, 3>> peakBytes(const QString& text);
constexpr double kMaxPeakSetpoint = 16777215;

// ---- billing fields ------------------------------------------------------

constexpr int kBillFields = 9;
constexpr int kBillMeters = 4;
constexpr int kBillValues = 38; // 37 packed, the last always empty
constexpr int kBillRecordLength = 126;
// First field index of meter m (1, 10, 19, 29).
int billFirstIndex(int meter);
// A price and a date are shown as billPriceText and billDateText
// (app/billingdate.h) give them.
using tvx::billPriceText;

} // namespace tvx::metering
