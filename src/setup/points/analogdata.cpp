/*
 * Converts one analog output's slice of the data-set string list to and from the Screen strings
 * the window edits. show reads the output's elements from pos and limitPos. store checks the
 * edited fields, writes them into a copy of the list, and puts that copy back only when every
 * value taken fits. fieldName names an element for refusal messages. The firmware value picks the
 * layout: from 18 the setpoint takes two elements as a signed count, and below 18 it is one byte
 * and value 9 is carried.
 */
#include "setup/points/analogdata.h"

#include "app/scaling.h"
#include "app/stepwindow.h"
#include "common/format.h"
#include "common/numtext.h"

#include <optional>

namespace tvx::analogdata {

namespace {
// QStringList::value gives an empty string past the list's end, so a short list does not fail
// here.
QString two(const QStringList& dat, int k)
{
    return fmt(numval(dat.value(k)), u"00");
}
} // namespace

int pos(int n)
{
    // Ten elements per output: output 1 starts at element 1, output 4 at element 31.
    return 1 + 10 * (n - 1);
}

int limitPos(int n)
{
    // Output 1's minimum is element 41 and its maximum 42; output 4's are 47 and 48.
    return kValues + 2 * n - 1;
}

QString fieldName(int k, double fw, int* output)
{
    static const char* const wideNames[] = {"enable", "sensor",       "setpoint",   "setpoint", "delay",
                                            "action", "gain",         "off position", "economizer", "link"};
    static const char* const narrowNames[] = {"enable", "sensor",       "setpoint",   "delay",   "action",
                                              "gain",   "off position", "economizer", "value 9", "link"};
    int n = 0;
    QString what;
    if (k >= 1 && k <= kValues) {
        // For element 24: n = 1 + 23/10 = 3 and slot i = 3, which names the setpoint's second byte
        // from firmware 18 and the delay below 18.
        n = 1 + (k - 1) / 10;
        // Indexed apart: GCC's undefined-behaviour checks misread a subscript
        // taken on a choice between two arrays (always the first element,
        // or a read out of bounds).
        const int i = (k - 1) % 10;
        what = QLatin1String(fw >= 18 ? wideNames[i] : narrowNames[i]);
    } else if (k > kValues && k <= kElements) {
        // For element 44: n = 1 + 3/2 = 2, and 44 - 40 is even, so it is output 2's maximum
        // position.
        n = 1 + (k - kValues - 1) / 2;
        what = (k - kValues) % 2 == 1 ? QStringLiteral("minimum position") : QStringLiteral("maximum position");
    }
    if (output)
        *output = n;
    // A k outside 1..48 leaves n at 0 and gives a plain "Value k" name.
    if (n == 0)
        return QStringLiteral("Value ") + QString::number(k);
    return QStringLiteral("Output ") + QString::number(n) + QLatin1Char(' ') + what;
}

Screen show(const QStringList& dat, int n, double fw)
{
    const int p = pos(n);
    const int q = limitPos(n);
    Screen s;
    s.minimum = two(dat, q);
    s.maximum = two(dat, q + 1);
    s.enable = two(dat, p);
    s.sensor = two(dat, p + 1);
    const int sensor = static_cast<int>(numval(s.sensor));
    if (fw >= 18) {
        // The low byte is element p+2 and the high byte p+3, each masked to 0..255 before they are
        // joined.
        const int count = join16Signed(static_cast<int>(numval(dat.value(p + 2))) & 255,
                                       static_cast<int>(numval(dat.value(p + 3))) & 255);
        s.setpoint = scaling().scale(sensor, fmt(count, u"#00.0"));
        s.delay = two(dat, p + 4);
        s.action = two(dat, p + 5);
        s.gain = two(dat, p + 6);
        s.offPosition = two(dat, p + 7);
        s.economizer = two(dat, p + 8);
    } else {
        // Below 18 the setpoint is the single byte at p+2, scaled by the same sensor.
        s.setpoint = scaling().scale(sensor, two(dat, p + 2));
        s.delay = two(dat, p + 3);
        s.action = two(dat, p + 4);
        s.gain = two(dat, p + 5);
        s.offPosition = two(dat, p + 6);
        s.economizer = two(dat, p + 7);
        s.carried = two(dat, p + 8);
    }
    // The link is not padded to two digits, unlike the other values.
    s.link = numstr(numval(dat.value(p + 9)));
    return s;
}

bool store(const Screen& s, int n, double fw, QStringList& dat, const Screen* shown, QString* why)
{
    const int p = pos(n);
    const int q = limitPos(n);
    using Field = QString Screen::*;
    // Without a shown screen every field counts as edited, so all of them are checked and taken.
    auto edited = [&](Field f) { return !shown || s.*f != shown->*f; };
    auto refuse = [&](int k, double v, double lo, double hi) {
        return stepwindow::refuseValue(why, fieldName(k, fw), v, lo, hi);
    };
    QStringList out = dat; // kept only when every value taken fits
    auto take = [&](int k, Field f, double hi) {
        if (!edited(f))
            return true;
        const double v = numval(s.*f);
        // Refuses a negative value, a value whose even rounding is above hi (8 for sensor and
        // link, 255 otherwise), and any value toByte rejects.
        if (v < 0 || roundEven(v) > hi || !toByte(v))
            return refuse(k, v, 0, hi);
        out[k] = numstr(v);
        return true;
    };
    const bool wide = fw >= 18;
    const int after = wide ? p + 4 : p + 3; // delay, then action .. economizer
    // The checks run in this order and stop at the first refusal, so why names the first bad
    // value; the minimum and maximum are taken only from firmware 18.
    if (!take(p + 1, &Screen::sensor, 8) || !take(p + 9, &Screen::link, 8) || !take(p, &Screen::enable, 255) ||
        !take(after, &Screen::delay, 255) || !take(after + 1, &Screen::action, 255) ||
        !take(after + 2, &Screen::gain, 255) || !take(after + 3, &Screen::offPosition, 255) ||
        !take(after + 4, &Screen::economizer, 255) || (!wide && !take(p + 8, &Screen::carried, 255)) ||
        (wide && (!take(q, &Screen::minimum, 255) || !take(q + 1, &Screen::maximum, 255))))
        return false;
    // The same setpoint text unscales to a different count under another sensor, so a changed
    // sensor re-encodes the setpoint too.
    if (edited(&Screen::sensor) || edited(&Screen::setpoint)) {
        const int sensor = static_cast<int>(numval(s.sensor));
        const double count = numval(scaling().unscale(sensor, s.setpoint));
        const double r = roundEven(count);
        if (wide) {
            // A signed pair: a count of 32768 or more would be read back as
            // a negative one.
            if (r < -32768 || r > 32767)
                return refuse(p + 2, r, -32768, 32767);
            // A negative count is moved into 0..65535: -232 becomes 65304, stored as 24 at p+2 and
            // 255 at p+3.
            const auto w = static_cast<long long>(r < 0 ? r + 65536 : r);
            out[p + 2] = QString::number(w & 255);
            out[p + 3] = QString::number(w / 256);
        } else {
            if (!toByte(count))
                return refuse(p + 2, count, 0, 255);
            out[p + 2] = numstr(count);
        }
    }
    // dat changes only here, after every check has passed.
    dat = out;
    return true;
}

} // namespace tvx::analogdata
