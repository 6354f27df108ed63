/*
 * Converts the setpoint-range data set between its two firmware layouts, the 50 packed board-file
 * items, and one output's screen values. Every helper switches on the same test, firmware 18 or
 * above, so the position functions, pack, unpack, show and store all read the same layout. pack
 * and unpack walk the long layout with single(): a listed position becomes one item, and any other
 * position is joined with the next one into a 16-bit item. The short layout is copied one to one.
 * store works on a copy of the set and commits it only after every edited value has passed its
 * range check.
 */
#include "setup/points/resetdata.h"

#include "app/scaling.h"
#include "app/stepwindow.h"
#include "common/format.h"
#include "common/numtext.h"

namespace tvx::resetdata {

namespace {
bool wide(double fw)
{
    // Firmware 18 and above use the long 90-value layout. Anything below, including a version such
    // as 17.9, uses the short 50-value one.
    return fw >= 18;
}

// Positions of the long layout that make an item of their own; every
// other position makes one item with the position after it.
bool single(int p)
{
    // Ten single positions plus 40 pairs over the remaining 80 values give 10 + 40 = 50 items,
    // which is kItems.
    for (int s : {1, 6, 11, 16, 31, 36, 41, 46, 89, 90})
        if (p == s)
            return true;
    return false;
}

int byteAt(const QStringList& dat, int k)
{
    // An index past the list reads as an empty text through value(). The mask keeps the low eight
    // bits, so 300 reads as 44.
    return static_cast<int>(numval(dat.value(k))) & 255;
}

// " 00" for a value of at most two characters, else "00".
QString narrow(const QString& text)
{
    const double v = numval(text);
    // The width is judged on the trimmed text, so " 7 " takes the " 00" pattern and "123" takes
    // "00".
    return text.trimmed().size() <= 2 ? fmt(v, u" 00") : fmt(v, u"00");
}
} // namespace

int count(double fw)
{
    return wide(fw) ? kElements : kItems;
}

int pos(int n, double fw)
{
    // Output 3 starts at 1 + 9*2 = 19 in the long layout and at 1 + 5*2 = 11 in the short one.
    return wide(fw) ? 1 + 9 * (n - 1) : 1 + 5 * (n - 1);
}

int sensorPos(int n, double fw)
{
    // Output 3's sensor is at 77 and 78 in the long layout and at 43 in the short one. Outputs 1-8
    // fill 73-88 or 41-48, which leaves the delay pair just after them.
    return wide(fw) ? 73 + 2 * (n - 1) : 41 + (n - 1);
}

int delayPos(double fw)
{
    return wide(fw) ? 89 : 49;
}

bool isSensorHighByte(int k, double fw)
{
    if (!wide(fw))
        return false;
    // Only the second byte of each sensor pair counts. With firmware 18, position 74 is output 1's
    // high byte and 73 is not.
    for (int n = 1; n <= kOutputs; ++n)
        if (k == sensorPos(n, fw) + 1)
            return true;
    return false;
}

QString fieldName(int k, double fw, int* output)
{
    static const char* const names[] = {"temperature minimum", "temperature maximum", "setpoint minimum",
                                        "setpoint maximum"};
    const int width = wide(fw) ? 2 : 1; // places of a range value
    const int d = delayPos(fw);
    // Cleared first, so the caller gets 0 for the delay and for any position no output claims.
    if (output)
        *output = 0;
    if (k == d || k == d + 1)
        return QStringLiteral("Reset delay");
    for (int n = 1; n <= kOutputs; ++n) {
        const int p = pos(n, fw);
        const int sp = sensorPos(n, fw);
        QString what;
        // The quotient (k - p - 1) / width picks the name. In the long layout, output 1 with k = 5
        // gives 3 / 2 = 1, temperature maximum. In the short layout, k = 5 gives 3, setpoint
        // maximum.
        if (k == p)
            what = QStringLiteral("mode");
        else if (k > p && k <= p + 4 * width)
            what = QLatin1String(names[(k - p - 1) / width]);
        else if (k >= sp && k < sp + width)
            what = QStringLiteral("sensor");
        if (!what.isEmpty()) {
            if (output)
                *output = n;
            return QStringLiteral("Output ") + QString::number(n) + QLatin1Char(' ') + what;
        }
    }
    // A position that no output or delay covers gets this generic name, with *output left at 0.
    return QStringLiteral("Value ") + QString::number(k);
}

QStringList pack(const QStringList& dat, double fw)
{
    QStringList items;
    if (!wide(fw)) {
        // dat is 1-based and items is 0-based, so item 0 is dat[1].
        for (int k = 1; k <= kItems; ++k)
            items.append(numstr(numval(dat.value(k))));
        return items;
    }
    for (int p = 1; p <= kElements;) {
        if (single(p)) {
            items.append(numstr(numval(dat.value(p))));
            ++p;
        } else {
            // The pair is joined low byte first: values 44 and 1 make item 300.
            items.append(numstr(numval(dat.value(p)) + 256 * numval(dat.value(p + 1))));
            p += 2;
        }
    }
    return items;
}

void unpack(const QStringList& items, double fw, QStringList& dat)
{
    if (!wide(fw)) {
        // dat must already hold index kItems (kElements in the long layout), because operator[]
        // does not grow the list. A missing item writes an empty text.
        for (int k = 1; k <= kItems; ++k)
            dat[k] = items.value(k - 1);
        return;
    }
    int i = 0;
    // i counts items while p moves on by one or two positions, so this walk follows the same order
    // as pack.
    for (int p = 1; p <= kElements; ++i) {
        const QString item = items.value(i);
        if (single(p)) {
            dat[p] = numstr(numval(item));
            ++p;
        } else {
            const auto v = static_cast<long long>(numval(item));
            // Item 300 splits back into 44 at p and 1 at p + 1.
            dat[p] = QString::number(v & 255);
            dat[p + 1] = QString::number(v / 256);
            p += 2;
        }
    }
}

Screen show(const QStringList& dat, int n, double fw)
{
    Screen s;
    const int p = pos(n, fw);
    const int sp = sensorPos(n, fw);
    const int d = delayPos(fw);
    // The delay is read high byte first, unlike the sensor and range pairs: bytes 1 and 44 give
    // 300.
    const int delay = byteAt(dat, d) * 256 + byteAt(dat, d + 1);
    if (wide(fw)) {
        s.mode = numstr(numval(dat.value(p)));
        // The sensor pair is read low byte first.
        const int sensor = byteAt(dat, sp) + 256 * byteAt(dat, sp + 1);
        s.sensor = QString::number(sensor);
        for (int k = 0; k < 4; ++k) {
            const int q = p + 1 + 2 * k;
            // Each range value is a signed 16-bit count at q and q + 1. Scaling turns it into
            // display units for this output's sensor, so the same count can show differently under
            // another sensor.
            s.range[k] = scaling().scale(sensor, fmt(join16Signed(byteAt(dat, q), byteAt(dat, q + 1)), u"00"));
        }
        s.delay = fmt(delay, u"0000");
    } else {
        s.mode = narrow(dat.value(p));
        for (int k = 0; k < 4; ++k)
            s.range[k] = narrow(dat.value(p + 1 + k));
        s.sensor = numstr(numval(dat.value(sp)));
        s.delay = fmt(delay, u" 00000");
    }
    return s;
}

bool store(const Screen& s, int n, double fw, QStringList& dat, const Screen* shown, QString* why)
{
    const int p = pos(n, fw);
    const int sp = sensorPos(n, fw);
    const int d = delayPos(fw);
    // With no shown screen, every field counts as edited, so a plain store takes all values.
    auto edited = [&](QString Screen::*f) { return !shown || s.*f != shown->*f; };
    auto refuse = [&](int k, double v, double lo, double hi) {
        return stepwindow::refuseValue(why, fieldName(k, fw), v, lo, hi);
    };
    const bool newSensor = edited(&Screen::sensor);
    const double sensor = numval(s.sensor);
    QStringList out = dat; // kept only when every value taken fits
    if (newSensor) {
        // The upper bound is tested on roundEven(sensor). The lower bound and the stored text use
        // the value as typed.
        if (sensor < 0 || roundEven(sensor) > 8)
            return refuse(sp, sensor, 0, 8);
        // Only the first byte of a long-layout sensor pair is written; the high byte keeps what it
        // held.
        out[sp] = numstr(sensor);
    }
    if (edited(&Screen::mode)) {
        const double mode = numval(s.mode);
        if (!toByte(mode))
            return refuse(p, mode, 0, 255);
        out[p] = numstr(mode);
    }
    if (edited(&Screen::delay)) {
        const double delay = roundEven(numval(s.delay));
        if (delay < 0 || delay > 65535)
            return refuse(d, delay, 0, 65535);
        const auto dl = static_cast<long long>(delay);
        // A delay of 300 stores 1 at d and 44 at d + 1, the high-first order that show reads.
        out[d] = QString::number(dl / 256);
        out[d + 1] = QString::number(dl & 255);
    }
    for (int k = 0; k < 4; ++k) {
        // An unchanged range value is skipped, except in the long layout when the sensor changed,
        // because the same text then unscales to a different count.
        if (shown && s.range[k] == shown->range[k] && !(wide(fw) && newSensor))
            continue;
        if (wide(fw)) {
            // The value is unscaled with the screen's sensor, which is the new one when it was
            // edited.
            const double v = roundEven(numval(scaling().unscale(static_cast<int>(sensor), s.range[k])));
            const int q = p + 1 + 2 * k;
            // A signed pair: a count of 32768 or more would be read back as
            // a negative one.
            if (v < -32768 || v > 32767)
                return refuse(q, v, -32768, 32767);
            // Negatives are stored as 65536 + v: -5 becomes 65531, written as 251 at q and 255 at
            // q + 1.
            const auto w = static_cast<long long>(v < 0 ? v + 65536 : v);
            out[q] = QString::number(w & 255);
            out[q + 1] = QString::number(w / 256);
        } else {
            const double v = numval(s.range[k]);
            if (!toByte(v))
                return refuse(p + 1 + k, v, 0, 255);
            out[p + 1 + k] = numstr(roundEven(v)); // the whole count the byte carries
        }
    }
    dat = out;
    return true;
}

} // namespace tvx::resetdata
