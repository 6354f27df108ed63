#pragma once
// What the manual-control window reads of the board's outputs: the state
// each digital output is in and what controls it.

#include <QString>

#include <cstdint>

namespace tvx::manualdata {

constexpr int kOutputs = 8;
// Manual states of an output as command 47 carries them.
constexpr int kOff = 0;
constexpr int kOn = 1;
constexpr int kAuto = 3;

// Reply lengths by firmware version.
constexpr int statusReplyLength(double firmware)
{
    return firmware > 19 ? 45 : 21;
}
// The reply byte (1-based) that holds the output bits.
constexpr int statusByteAt(double firmware)
{
    return firmware > 19 ? 43 : 19;
}
constexpr int blockReplyLength(double firmware)
{
    return firmware >= 18 ? 64 : 63;
}
constexpr int kMaskByteAt = 62; // reply byte of the reverse-action mask

// Output n (1-8) is on: its bit of the status byte, inverted from firmware
// 18 on where the reverse-action mask has it.
bool outputOn(int status, int reverseMask, double firmware, int n);

// The text of a control-source code; empty for 0 and codes above 23, which
// name no source.
QString controlSource(int code);
// What a label shows for a code the board answered that names no source.
inline const char* const kNoSource = "*************";

} // namespace tvx::manualdata
