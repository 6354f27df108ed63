#pragma once
// The setpoint-range data set without its window: its two layouts, the
// walk that packs it into the 50 board-file items, and one output's values
// as the window shows them and takes them back.
//
// Long layout (firmware 18 on), 90 values; output n: mode byte 1+9(n-1),
// temperature minimum and maximum, setpoint minimum and maximum as signed
// 16-bit counts of the output's sensor, low byte first, from 2+9(n-1);
// sensor number 73+2(n-1) (16-bit, low byte first); the reset delay, high
// byte at 89 and low byte at 90. Short layout (below 18), 50 single bytes:
// output n's mode and four range values from 1+5(n-1), its sensor at
// 41+(n-1), the delay at 49 (high) and 50 (low).
//
// Mode byte: low four bits the control action (0 disable, 1 direct,
// 2 reverse), high four bits the analog-output mode (16 reset, 32 P-mode,
// 0 none).

#include <QString>
#include <QStringList>

namespace tvx::resetdata {

constexpr int kOutputs = 8;
constexpr int kElements = 90;
constexpr int kItems = 50;

int count(double firmware); // values of the layout: 90 or 50
int pos(int n, double firmware);
int sensorPos(int n, double firmware);
int delayPos(double firmware); // the high byte; the low byte follows
// Whether k is the high byte of a sensor number (long layout), which the
// choice of a sensor leaves as it is.
bool isSensorHighByte(int k, double firmware);
// Value k's name in messages ("Output 2 sensor", "Reset delay") and its
// output (0: the delay, which every output shows).
QString fieldName(int k, double firmware, int* output = nullptr);

// The board-file items (records 816-865), and back.
QStringList pack(const QStringList& dat, double firmware);
void unpack(const QStringList& items, double firmware, QStringList& dat);

struct Screen {
    QString mode;
    QString range[4]; // temperature min, max, setpoint min, max
    QString sensor;
    QString delay;
    bool operator==(const Screen&) const = default;
};
Screen show(const QStringList& dat, int n, double firmware);
// Takes the output's values into the set. Given the screen as it was
// shown, only the values that differ from it are taken (a scaled range also
// when the sensor changed). False, with nothing stored and the value named
// in why, when a value taken does not fit its place.
bool store(const Screen& s, int n, double firmware, QStringList& dat, const Screen* shown = nullptr,
           QString* why = nullptr);

} // namespace tvx::resetdata
