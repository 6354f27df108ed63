#pragma once
// The heater data set: 22 bytes, pump 1 in bytes 1-11 and pump 2 in bytes
// 12-22 with the same layout (analog-output status, external design
// temperature, internal design temperature, modulation override, a further
// tenths value, a carried byte, the analog-output level). The temperatures
// are tenths in 16 bits, low byte first; a negative value v is held as
// v + 65535 (the board's own convention), and a held value of 32768 or more
// reads as value - 65535.

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

namespace tvx::heater {

constexpr int kBytes = 22;
constexpr int kPump2 = 11; // pump 2's byte = pump 1's byte + 11

// The first byte of each 16-bit field of pump 1.
constexpr int kExternal = 2;
constexpr int kInternal = 4;
constexpr int kOverride = 6;
constexpr int kPumpState = 8;
constexpr int kStatus = 1;
constexpr int kLevel = 11;

// The tenths value held in the pair (low, high), as degrees.
double decode(int low, int high);
// The pair for a typed value in degrees; none when its tenths do not fit
// (-65535..65535 before the offset).
std::optional<std::array<std::uint8_t, 2>> encode(double degrees);
// A value as the window's boxes show it ("##0.0").
QString shown(double degrees);
// An analog-output level byte as percent text ("50.2%").
QString levelText(int level);

} // namespace tvx::heater
