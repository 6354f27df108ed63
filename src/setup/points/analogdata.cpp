#include "setup/points/analogdata.h"

#include "app/scaling.h"
#include "common/format.h"
#include "common/numtext.h"

#include <optional>

namespace tvx::analogdata {

namespace {
QString two(const QStringList& dat, int k)
{
    return fmt(numval(dat.value(k)), u"00");
}
} // namespace

int pos(int n)
{
    return 1 + 10 * (n - 1);
}

int limitPos(int n)
{
    return kValues + 2 * n - 1;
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
        const int count = join16Signed(static_cast<int>(numval(dat.value(p + 2))) & 255,
                                       static_cast<int>(numval(dat.value(p + 3))) & 255);
        s.setpoint = scaling().scale(sensor, fmt(count, u"#00.0"));
        s.delay = two(dat, p + 4);
        s.action = two(dat, p + 5);
        s.gain = two(dat, p + 6);
        s.offPosition = two(dat, p + 7);
        s.economizer = two(dat, p + 8);
    } else {
        s.setpoint = scaling().scale(sensor, two(dat, p + 2));
        s.delay = two(dat, p + 3);
        s.action = two(dat, p + 4);
        s.gain = two(dat, p + 5);
        s.offPosition = two(dat, p + 6);
        s.economizer = two(dat, p + 7);
        s.carried = two(dat, p + 8);
    }
    s.link = numstr(numval(dat.value(p + 9)));
    return s;
}

bool store(const Screen& s, int n, double fw, QStringList& dat)
{
    const int p = pos(n);
    const int q = limitPos(n);
    const double sensor = numval(s.sensor);
    const double link = numval(s.link);
    if (sensor < 0 || roundEven(sensor) > 8 || link < 0 || roundEven(link) > 8)
        return false;
    const double count = numval(scaling().unscale(static_cast<int>(sensor), s.setpoint));
    const double bytes[] = {numval(s.enable),     sensor,
                            numval(s.delay),      numval(s.action),
                            numval(s.gain),       numval(s.offPosition),
                            numval(s.economizer), numval(s.carried),
                            link,                 numval(s.minimum),
                            numval(s.maximum)};
    for (double b : bytes)
        if (!toByte(b))
            return false;
    const double r = roundEven(count);
    if (fw >= 18 ? (r < -32768 || r > 65535) : !toByte(count))
        return false;
    dat[p] = numstr(bytes[0]);
    dat[p + 1] = numstr(sensor);
    if (fw >= 18) {
        const auto w = static_cast<long long>(r < 0 ? r + 65536 : r);
        dat[p + 2] = QString::number(w & 255);
        dat[p + 3] = QString::number(w / 256);
        for (int i = 2; i <= 6; ++i)
            dat[p + i + 2] = numstr(bytes[i]); // delay .. economizer
        dat[q] = numstr(bytes[9]);
        dat[q + 1] = numstr(bytes[10]);
    } else {
        dat[p + 2] = numstr(count);
        for (int i = 2; i <= 7; ++i)
            dat[p + i + 1] = numstr(bytes[i]); // delay .. carried
    }
    dat[p + 9] = numstr(link);
    return true;
}

} // namespace tvx::analogdata
