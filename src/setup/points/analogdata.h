#pragma once
// The analog-output data set without its window: one output's values as
// the window shows them and takes them back, by firmware.
//
// Data set elements 1-40: ten values per output, output n from 1 + 10(n-1);
// elements 41-48: the minimum and maximum position of each output (output
// n at 40 + 2n - 1 and 40 + 2n). From firmware 18 an output's values are
// enable, sensor, setpoint (signed 16-bit count, low byte first), delay,
// action, gain, off position, economizer, output link; below 18 every value
// is one byte: enable, sensor, setpoint, delay, action, gain, off position,
// economizer, a byte carried unchanged, output link.

#include <QString>
#include <QStringList>

namespace tvx::analogdata {

constexpr int kOutputs = 4;
constexpr int kValues = 40;
constexpr int kElements = 48;

int pos(int n);      // first value of output n
int limitPos(int n); // its minimum position (the maximum follows)
// Element k's name in messages ("Output 2 sensor") and its output.
QString fieldName(int k, double firmware, int* output = nullptr);

struct Screen {
    QString enable, sensor, setpoint, delay, action, gain, offPosition, economizer, link, minimum, maximum;
    QString carried; // below firmware 18: value 9
    bool operator==(const Screen&) const = default;
};
Screen show(const QStringList& dat, int n, double firmware);
// Takes the output's values into the set. Given the screen as it was
// shown, only the values that differ from it are taken (the setpoint also
// when the sensor changed). Nothing is stored, false is returned and why
// names the value when a value taken does not fit: a byte, an output link
// 0-8, a sensor 0-8, a setpoint count (16-bit from firmware 18, a byte
// below).
bool store(const Screen& s, int n, double firmware, QStringList& dat, const Screen* shown = nullptr,
           QString* why = nullptr);

} // namespace tvx::analogdata
