/*
 * Converts the setpoint data set between its two firmware layouts, the 56 board-file items and one
 * output's text on screen. pos and sbpos give every output's set indexes for a firmware, and pack,
 * unpack, show, store and fieldName all go through them. show formats one output and scales its
 * values for that output's sensor through the scaling service. store checks and unscales them back
 * into a copy that replaces the set only when all fit. Each call picks its layout from the
 * firmware number it is given, so calls on one set must pass the same number.
 */
#include "setup/points/setpointdata.h"

#include "app/scaling.h"
#include "app/stepwindow.h"
#include "common/format.h"
#include "common/numtext.h"

#include <optional>
#include <vector>

namespace tvx::setpointdata {

namespace {
bool wide(double fw)
{
    // Firmware 18 and above uses the 80-byte layout, with 16-bit setpoints and setbacks.
    return fw >= 18;
}

// A signed 16-bit count, a negative one stored + 65536: one of 32768 or
// more would be stored as a negative one.
constexpr int kWordLow = -32768;
constexpr int kWordHigh = 32767;
// Takes the value rounded; for example -1 gives 65535, 40000 gives nullopt, and 300 stays 300.
std::optional<int> word(double v)
{
    const double r = roundEven(v);
    if (r < kWordLow || r > kWordHigh)
        return std::nullopt;
    return static_cast<int>(r < 0 ? r + 65536 : r);
}

void putWord(QStringList& dat, int k, int w)
{
    // Stores the low byte first. Because w is 0-65535 here, w / 256 fits a byte; for example 65535
    // gives 255 and 255.
    dat[k] = QString::number(w & 255);
    dat[k + 1] = QString::number(w / 256);
}

int wordAt(const QStringList& dat, int k)
{
    // Builds an unsigned count of 0-65535 from the low byte at k and the high byte at k + 1, each
    // masked to 0-255; only the low byte is rounded first.
    return join16(static_cast<int>(roundEven(numval(dat.value(k)))) & 255,
                  static_cast<int>(numval(dat.value(k + 1))) & 255);
}

// Below 18 a value shows with two digits and a leading blank.
QString narrow(double v)
{
    // Only a result of two characters or fewer is redone with the blank, so 1 shows " 01" while
    // 120 keeps its three digits.
    const QString s = fmt(v, u"00");
    return s.size() <= 2 ? fmt(v, u" 00") : s;
}

QString scaled(int sensor, const QString& text)
{
    return scaling().scale(sensor, text);
}

double unscaled(int sensor, const QString& text)
{
    return numval(scaling().unscale(sensor, text));
}

// Item positions of output n: its five values, then its two setbacks.
struct Items {
    int first, cool;
};
Items itemsOf(int n)
{
    // For example, output 3's values start at item 10 and its setbacks at item 44.
    return {5 * (n - 1), 40 + 2 * (n - 1)};
}
} // namespace

QString fieldName(int k, double fw, int* output)
{
    // "setpoint" is listed twice because from firmware 18 the setpoint takes two bytes. For
    // example, at firmware 18, k = 9 falls in output 2 (p = 7) and gives "Output 2 setpoint".
    static const char* const wideNames[] = {"mode", "sensor", "setpoint", "setpoint", "offset 1", "offset 2"};
    static const char* const narrowNames[] = {"mode", "sensor", "setpoint", "offset 1", "offset 2"};
    for (int n = 1; n <= kOutputs; ++n) {
        const int p = pos(n, fw);
        const int sb = sbpos(n, fw);
        const int values = wide(fw) ? 6 : 5;
        const int setbackWidth = wide(fw) ? 2 : 1;
        const char* what = nullptr;
        if (k >= p && k < p + values)
            what = wide(fw) ? wideNames[k - p] : narrowNames[k - p];
        else if (k >= sb && k < sb + 2 * setbackWidth)
            what = k < sb + setbackWidth ? "cooling setback" : "heating setback";
        if (what) {
            if (output)
                *output = n;
            return QStringLiteral("Output ") + QString::number(n) + QLatin1Char(' ') + QLatin1String(what);
        }
    }
    if (output)
        *output = 0;
    return QStringLiteral("Value ") + QString::number(k);
}

int pos(int n, double fw)
{
    // For output 8 this gives 43 from firmware 18 and 36 below it.
    return wide(fw) ? 1 + 6 * (n - 1) : 1 + 5 * (n - 1);
}

int sbpos(int n, double fw)
{
    // For output 8 this gives 77, whose heating setback ends at 80, and 55 below 18, with setbacks
    // at 55 and 56.
    return wide(fw) ? 49 + 4 * (n - 1) : 41 + 2 * (n - 1);
}

bool isSensorIndex(int k, double fw)
{
    for (int n = 1; n <= kOutputs; ++n)
        if (k == pos(n, fw) + 1)
            return true;
    return false;
}

bool isCoolingSetbackIndex(int k, double fw)
{
    // From 18 each setback is a two-byte count, so the cooling setback covers sb and sb + 1.
    const int width = wide(fw) ? 2 : 1;
    for (int n = 1; n <= kOutputs; ++n)
        if (k >= sbpos(n, fw) && k < sbpos(n, fw) + width)
            return true;
    return false;
}

QStringList pack(const QStringList& dat, double fw)
{
    QStringList items(kItems);
    if (!wide(fw)) {
        // Below 18 the items are elements 1-56 in order, and each passes through numval and
        // numstr.
        for (int i = 1; i <= kItems; ++i)
            items[i - 1] = numstr(numval(dat.value(i)));
        return items;
    }
    // Single bytes are rounded and masked, so from 18 their items hold 0-255 and word items hold
    // 0-65535.
    auto byte = [&dat](int k) { return QString::number(static_cast<int>(roundEven(numval(dat.value(k)))) & 255); };
    for (int n = 1; n <= kOutputs; ++n) {
        const int p = pos(n, fw);
        const int sb = sbpos(n, fw);
        const Items it = itemsOf(n);
        items[it.first] = byte(p);
        items[it.first + 1] = byte(p + 1);
        items[it.first + 2] = QString::number(wordAt(dat, p + 2));
        items[it.first + 3] = byte(p + 4);
        items[it.first + 4] = byte(p + 5);
        items[it.cool] = QString::number(wordAt(dat, sb));
        items[it.cool + 1] = QString::number(wordAt(dat, sb + 2));
    }
    return items;
}

void unpack(const QStringList& items, double fw, QStringList& dat)
{
    if (!wide(fw)) {
        for (int i = 1; i <= kItems; ++i)
            dat[i] = items.value(i - 1);
        return;
    }
    auto num = [&items](int i) { return numstr(numval(items.value(i))); };
    auto split = [&](int k, int i) {
        // The value is truncated to a whole number and then split into two bytes; for example 300
        // becomes 44 and 1.
        const auto v = static_cast<long long>(numval(items.value(i)));
        dat[k] = QString::number(v & 255);
        dat[k + 1] = QString::number(v / 256);
    };
    for (int n = 1; n <= kOutputs; ++n) {
        const int p = pos(n, fw);
        const int sb = sbpos(n, fw);
        const Items it = itemsOf(n);
        dat[p] = num(it.first);
        dat[p + 1] = num(it.first + 1);
        split(p + 2, it.first + 2);
        dat[p + 4] = num(it.first + 3);
        dat[p + 5] = num(it.first + 4);
        split(sb, it.cool);
        split(sb + 2, it.cool + 1);
    }
}

Screen show(const QStringList& dat, int n, double fw)
{
    const int p = pos(n, fw);
    const int sb = sbpos(n, fw);
    Screen s;
    auto v = [&dat](int k) { return numval(dat.value(k)); };
    // The sensor is read first, because every scaled text of this output uses it.
    const int sensor = static_cast<int>(v(p + 1));
    if (wide(fw)) {
        // A signed join, so the stored bytes 255 and 255 show as -1 before scaling.
        auto count = [&](int k) { return scaled(sensor, fmt(join16Signed(static_cast<int>(v(k)) & 255,
                                                                          static_cast<int>(v(k + 1)) & 255),
                                                             u"#00.0")); };
        s.mode = fmt(v(p), u"00.0");
        s.sensor = fmt(v(p + 1), u"00.0");
        s.setpoint = count(p + 2);
        s.offset1 = scaled(sensor, fmt(v(p + 4), u"00.0"));
        s.offset2 = scaled(sensor, fmt(v(p + 5), u"00.0"));
        s.cool = count(sb);
        s.heat = count(sb + 2);
    } else {
        s.mode = narrow(v(p));
        s.sensor = narrow(v(p + 1));
        // Below 18 only the setpoint is scaled; the offsets and setbacks show raw.
        s.setpoint = scaled(sensor, narrow(v(p + 2)));
        s.offset1 = narrow(v(p + 3));
        s.offset2 = narrow(v(p + 4));
        s.cool = narrow(v(sb));
        s.heat = narrow(v(sb + 1));
    }
    return s;
}

bool store(const Screen& s, int n, double fw, QStringList& dat, const Screen* shown, QString* why)
{
    const int p = pos(n, fw);
    const int sb = sbpos(n, fw);
    using Field = QString Screen::*;
    // With no shown screen, every field counts as edited and is taken.
    auto edited = [&](Field f) { return !shown || s.*f != shown->*f; };
    // The sensor is a choice, not a text: choosing the one shown changes
    // nothing (below 18 it is shown " 01" and chosen as "1").
    const bool newSensor = !shown || numval(s.sensor) != numval(shown->sensor);
    // A scaled value is taken again when its sensor changed.
    auto rescaled = [&](Field f) { return newSensor || edited(f); };
    auto refuse = [&](int k, double v, double lo, double hi) {
        return stepwindow::refuseValue(why, fieldName(k, fw), v, lo, hi);
    };
    const double sensorValue = numval(s.sensor);
    const int sensor = static_cast<int>(sensorValue);
    QStringList out = dat; // kept only when every value taken fits
    if (newSensor) {
        // The sensor must round to 0-8; it is checked before the other values because they unscale
        // by it.
        if (sensorValue < 0 || roundEven(sensorValue) > 8)
            return refuse(p + 1, sensorValue, 0, 8);
        out[p + 1] = numstr(sensorValue);
    }
    auto takeByte = [&](int k, Field f, bool scaledValue) {
        if (!(scaledValue ? rescaled(f) : edited(f)))
            return true;
        // Scaled fields are unscaled for the sensor as typed, which may be new.
        const double v = scaledValue ? unscaled(sensor, s.*f) : numval(s.*f);
        if (!toByte(v))
            return refuse(k, v, 0, 255);
        // The whole count the byte carries, as the board gets it.
        out[k] = numstr(roundEven(v));
        return true;
    };
    auto takeWord = [&](int k, Field f) {
        if (!rescaled(f))
            return true;
        const double v = unscaled(sensor, s.*f);
        const auto w = word(v);
        if (!w)
            return refuse(k, roundEven(v), kWordLow, kWordHigh);
        putWord(out, k, *w);
        return true;
    };
    // The && chain stops at the first refusal, so why names only the first value, in the order
    // mode, setpoint, offsets, setbacks. From 18 the offsets are scaled; below 18 only the
    // setpoint is.
    const bool fits = wide(fw)
                          ? takeByte(p, &Screen::mode, false) && takeWord(p + 2, &Screen::setpoint) &&
                                takeByte(p + 4, &Screen::offset1, true) && takeByte(p + 5, &Screen::offset2, true) &&
                                takeWord(sb, &Screen::cool) && takeWord(sb + 2, &Screen::heat)
                          : takeByte(p, &Screen::mode, false) && takeByte(p + 2, &Screen::setpoint, true) &&
                                takeByte(p + 3, &Screen::offset1, false) && takeByte(p + 4, &Screen::offset2, false) &&
                                takeByte(sb, &Screen::cool, false) && takeByte(sb + 1, &Screen::heat, false);
    if (!fits)
        return false;
    // dat is replaced whole only here, so a refused value leaves the set as it was.
    dat = out;
    return true;
}

} // namespace tvx::setpointdata
