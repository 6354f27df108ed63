#pragma once
// The setpoint data set without its window: its two layouts by firmware,
// the packing into the 56 board-file items, and one output's values as the
// window shows them and takes them back.
//
// Firmware 18 on, 80 bytes; output n: mode 1+6(n-1), sensor 2+6(n-1),
// setpoint 3+6(n-1)/4+6(n-1) (signed 16-bit count, low byte first), offsets
// 5+6(n-1) and 6+6(n-1); cooling setback 49+4(n-1)/50+4(n-1) and heating
// setback 51+4(n-1)/52+4(n-1) (signed 16-bit counts). Below 18, 56 single
// bytes: mode..offset 2 at 1+5(n-1) .. 5+5(n-1), setbacks 41+2(n-1), 42+2(n-1).
//
// Board-file items (records 449-504) are the same for both layouts: output
// n's five values at 5(n-1) .. 5(n-1)+4, its setbacks at 40+2(n-1) and
// 41+2(n-1); from 18 a setpoint or setback item holds the whole 16-bit value
// (0-65535).

#include <QString>
#include <QStringList>

namespace tvx::setpointdata {

constexpr int kOutputs = 8;
constexpr int kElements = 80;
constexpr int kItems = 56;

// Set index of output n's first value and of its cooling setback.
int pos(int n, double firmware);
int sbpos(int n, double firmware);
// Set indexes of the eight sensor bytes.
bool isSensorIndex(int k, double firmware);
// Set indexes of the cooling setbacks, which the window keeps hidden.
bool isCoolingSetbackIndex(int k, double firmware);
// Set index k's name in messages ("Output 2 sensor") and its output (0 for
// an index of no output).
QString fieldName(int k, double firmware, int* output = nullptr);

// The 56 items from the set (1-based, elements 1-80), and back.
QStringList pack(const QStringList& dat, double firmware);
void unpack(const QStringList& items, double firmware, QStringList& dat);

// One output as the window shows it: mode, sensor, setpoint, offsets and
// setbacks as text, scaled for the output's sensor input.
struct Screen {
    QString mode, sensor, setpoint, offset1, offset2, cool, heat;
    bool operator==(const Screen&) const = default;
};
Screen show(const QStringList& dat, int n, double firmware);
// Takes one output's values back into the set, unscaled for its sensor.
// Given the screen as it was shown, only the values that differ from it are
// taken (a scaled value also when the sensor changed); the others keep their
// stored bytes. Nothing is stored and false is returned when a value taken
// does not fit its place (a byte, a sensor 0-8, a signed 16-bit count
// -32768..32767); why then names it.
bool store(const Screen& s, int n, double firmware, QStringList& dat, const Screen* shown = nullptr,
           QString* why = nullptr);

} // namespace tvx::setpointdata
