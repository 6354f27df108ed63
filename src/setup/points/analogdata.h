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

struct Screen {
    QString enable, sensor, setpoint, delay, action, gain, offPosition, economizer, link, minimum, maximum;
    QString carried; // below firmware 18: value 9
};
Screen show(const QStringList& dat, int n, double firmware);
// Nothing is stored and false is returned when a value does not fit: a
// byte, an output link 0-8, a sensor 0-8, a setpoint count (16-bit from
// firmware 18, a byte below).
bool store(const Screen& s, int n, double firmware, QStringList& dat);

} // namespace tvx::analogdata
