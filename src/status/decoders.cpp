/*
 * Converts between the board's raw reply bytes and the texts shown in the status windows, and
 * builds the byte arrays written back. Readers take bytes from reply vectors by index, and an
 * index past the end reads as 0. Writers parse texts with numval and pass them through whole(), so
 * a single out-of-range field makes the whole write return nullopt instead of sending a partial
 * record. Layouts depend on the firmware number: reply lengths, byte offsets and 8-bit or 16-bit
 * counts switch at thresholds such as 18, 19, 100 and 300. cellKind picks the width for an
 * address, decodeCell and packCell use that width, and cellReadRequest and cellWriteRequest put
 * the address in front.
 */
#include "status/decoders.h"

#include "common/format.h"
#include "common/numtext.h"

#include <cmath>

namespace tvx::status {

namespace {

// Element i masked to its low byte. A negative index or one past the end gives 0, so a short reply
// decodes as zeros rather than failing.
int at(const std::vector<int>& v, int i)
{
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)] & 0xFF : 0;
}

// A decimal text taken to the nearest whole number, when it fits lo..hi.
std::optional<long long> whole(double v, long long lo, long long hi)
{
    // A non-finite result, or one outside lo..hi after rounding, gives nullopt. For example, 255.4
    // with 0..255 gives 255, and 256 gives nullopt.
    const double r = roundEven(v);
    if (!std::isfinite(r) || r < static_cast<double>(lo) || r > static_cast<double>(hi))
        return std::nullopt;
    return static_cast<long long>(r);
}

// A text accepted as a byte only when its rounded value is 0..255.
std::optional<int> byteOf(const QString& text)
{
    auto b = whole(numval(text), 0, 255);
    if (!b)
        return std::nullopt;
    return static_cast<int>(*b);
}

} // namespace

QString ctrlMessage(int code)
{
    static const char* const texts[] = {
        "*************", "Manual ",         "Pushbutton ", "Time Override", "Alarm",       "Setback ",
        "Loadsheding",   "Holiday ",        "Setpoint ",   "Daily",         "DI Override", "OAT Locked",
        "Output Lock",   "Lead/Lag",        "Clockvane",   "Time Schedule", "Min-On-Off",  "Global Override",
        "Fire Alarm",    "Duty Cycle",      "DI/DO Alarm", "DO/AI Alarm",   "Computer",    "HOA Switch",
        "Quillore"};
    // Any code outside 0..24 shows the same text as code 0.
    if (code < 0 || code > 24)
        return QString::fromLatin1(texts[0]);
    return QString::fromLatin1(texts[code]);
}

MeterTexts decodeMeters(const std::vector<int>& data)
{
    MeterTexts m;
    // Byte 0 is skipped. Then come four kWh values, four kW values and four kW-peak values, each
    // followed by an hour byte and a minute byte. The last byte read is index 56.
    int p = 1;
    auto next4 = [&] {
        // Four bytes, low byte first, summed in double so a top byte above 127 gives values up to
        // 4294967295 without int overflow.
        const double v = at(data, p) + at(data, p + 1) * 256.0 + at(data, p + 2) * 65536.0 + at(data, p + 3) * 16777216.0;
        p += 4;
        return v;
    };
    for (int i = 0; i < 4; ++i)
        m.kwh[i] = fmt(next4(), u"0000");
    for (int i = 0; i < 4; ++i)
        m.kw[i] = fmt(next4(), u"0000000");
    for (int i = 0; i < 4; ++i) {
        m.kwp[i] = fmt(next4(), u"0000000");
        const int h = at(data, p), n = at(data, p + 1);
        p += 2;
        // Hour and minute are packed as one number for the 00:00 pattern: 13 and 5 give 1305.
        m.kwptime[i] = fmt(h * 100.0 + n, u"00:00");
    }
    return m;
}

CellKind cellKind(int a)
{
    // The checks run in order and the first match wins: the single addresses, then the ranges, for
    // each width. An address matched nowhere is one byte.
    auto in = [a](int lo, int hi) { return a >= lo && a <= hi; };
    static const int highFirst[] = {7, 445, 1600, 1662, 1665, 1668, 1671};
    for (int x : highFirst)
        if (a == x)
            return CellKind::TwoHighFirst;
    if (in(134, 141) || in(1258, 1267) || in(1375, 1380) || in(1635, 1650) || in(63999, 64062))
        return CellKind::TwoHighFirst;
    static const int lowFirst[] = {24,   64,   68,   72,   76,    80,    84,    88,    92,    1304,  1314,  1324,
                                   1334, 1777, 1783, 1789, 1795,  1801,  1807,  1813,  1819,  61026, 61028, 61031,
                                   61034, 61037, 61040, 61043, 61046, 61049, 61051};
    for (int x : lowFirst)
        if (a == x)
            return CellKind::TwoLowFirst;
    if (in(1159, 1166) || in(1168, 1175) || in(1177, 1184) || in(1186, 1193) || in(1195, 1202) ||
        in(1204, 1211) || in(1213, 1220) || in(1222, 1229) || in(1711, 1727) || in(1759, 1774) ||
        in(1823, 1854) || in(10074, 14074) || in(63763, 63863))
        return CellKind::TwoLowFirst;
    if (a == 555 || in(64792, 64807))
        return CellKind::ThreeLowFirst;
    return CellKind::OneByte;
}

QString decodeCell(CellKind kind, const std::array<int, 4>& b)
{
    // A sum above 32767 reads as negative: high-first bytes 0xFF and 0xFE give 65534, shown as -2.
    auto signed16 = [](int v) { return v > 32767 ? v - 65536 : v; };
    switch (kind) {
    case CellKind::OneByte:
        return QString::number(b[0] & 0xFF);
    case CellKind::TwoHighFirst:
        return QString::number(signed16((b[0] & 0xFF) * 256 + (b[1] & 0xFF)));
    case CellKind::TwoLowFirst:
        return QString::number(signed16((b[1] & 0xFF) * 256 + (b[0] & 0xFF)));
    case CellKind::ThreeLowFirst:
        // Unsigned and low byte first; b[3] is ignored.
        return QString::number((b[2] & 0xFF) * 65536 + (b[1] & 0xFF) * 256 + (b[0] & 0xFF));
    }
    return {};
}

std::optional<CellWrite> packCell(CellKind kind, const QString& value)
{
    // count is the total length of the request that cellWriteRequest builds (count, address high,
    // address low, then the bytes). One byte gives 4, two bytes give 5, and the three-byte kind
    // sends four bytes (the last one 0), giving 7.
    const double v = numval(value);
    CellWrite w;
    switch (kind) {
    case CellKind::OneByte: {
        auto x = whole(v, 0, 255);
        if (!x)
            return std::nullopt;
        w.count = 4;
        w.bytes = {static_cast<int>(*x)};
        return w;
    }
    case CellKind::TwoHighFirst:
    case CellKind::TwoLowFirst: {
        // Both the signed and the unsigned forms of a 16-bit value are accepted.
        auto x = whole(v, -32768, 65535);
        if (!x)
            return std::nullopt;
        const Bytes16 s = split16(*x);
        w.count = 5;
        w.bytes = kind == CellKind::TwoHighFirst ? std::vector<int>{s.hi, s.lo} : std::vector<int>{s.lo, s.hi};
        return w;
    }
    case CellKind::ThreeLowFirst: {
        auto x = whole(v, 0, 16777215);
        if (!x)
            return std::nullopt;
        w.count = 7;
        w.bytes = {static_cast<int>(*x & 0xFF), static_cast<int>((*x >> 8) & 0xFF),
                   static_cast<int>((*x >> 16) & 0xFF), 0};
        return w;
    }
    }
    return std::nullopt;
}

std::vector<int> cellReadRequest(int address)
{
    // Address high byte, then low byte, then 4. Address 1304 gives {5, 24, 4}.
    return {(address >> 8) & 0xFF, address & 0xFF, 4};
}

std::vector<int> cellWriteRequest(int address, const CellWrite& w)
{
    std::vector<int> d{w.count, (address >> 8) & 0xFF, address & 0xFF};
    d.insert(d.end(), w.bytes.begin(), w.bytes.end());
    return d;
}

bool outputOn(int outputByte, int reverseMask, int n, double firmware)
{
    // n counts from 1, so n=3 tests bit value 4. From firmware 18 on, a set bit in the reverse
    // mask inverts the reading.
    const int b = 1 << (n - 1);
    bool on = (outputByte & b) != 0;
    if (firmware >= 18 && (reverseMask & b) != 0)
        on = !on;
    return on;
}

int outputByteIndex(double firmware)
{
    // The index and the reply length switch together, and both keep a gap of 6. Firmware 19 still
    // takes the shorter layout.
    return firmware > 19 ? 39 : 15;
}

int outputReplyLength(double firmware)
{
    return firmware > 19 ? 45 : 21;
}

bool setMajorUnit(QStringList& oidat, int highIndex, const QString& text)
{
    const double v = numval(text);
    auto w = whole(v, 0, 65535);
    if (!w)
        return false;
    // The high part is the rounded value divided by 256. The low part is taken from the unrounded
    // text: "1000" gives 3 and 232, and "1000.4" gives 3 and 232.4.
    const long long high = *w / 256;
    oidat[highIndex] = QString::number(high);
    oidat[highIndex + 1] = numstr(v - static_cast<double>(high) * 256);
    return true;
}

std::optional<std::vector<int>> accumulatorWrite(const QStringList& oidat, double firmware)
{
    // Only d[1..13] are filled, from oidat[2..14]. d[0] and the bytes after index 13 stay 0.
    const int count = firmware > 19 ? 38 : 15;
    std::vector<int> d(static_cast<std::size_t>(count), 0);
    for (int i = 2; i <= 14; ++i) {
        auto b = byteOf(oidat.value(i));
        if (!b)
            return std::nullopt;
        d[static_cast<std::size_t>(i - 1)] = *b;
    }
    return d;
}

ExtSources extSources(int xtra1, int xtra2, int outputByte, const std::array<int, 10>& ctrlsrc, bool ctrlview,
                      double firmware, bool sourcesKnown)
{
    ExtSources r;
    // With ctrlview off, every source is code 22. Otherwise the board's ctrlsrc entry is used when
    // the sources are known, and nullopt when they are not.
    const auto source = [&](int n) -> std::optional<int> {
        if (!ctrlview)
            return 22;
        return sourcesKnown ? std::optional<int>(ctrlsrc[static_cast<std::size_t>(n)]) : std::nullopt;
    };
    r.outputByte = outputByte;
    // Five outputs, one bit each in xtra1. When it differs from the output bit, the source is
    // named. When they agree, the code is 23 and the output bit is flipped: both set leaves the
    // bit cleared.
    if (firmware >= 300) {
        for (int n = 1; n <= 5; ++n) {
            const int b = 1 << (n - 1);
            const bool a = (xtra1 & b) != 0;
            const bool s = (r.outputByte & b) != 0;
            if (a != s) {
                r.code[n] = source(n);
            } else {
                r.code[n] = 23;
                r.outputByte = a ? (r.outputByte & ~b) : (r.outputByte | b);
            }
        }
    } else if (firmware >= 100) {
        // Eight outputs, two bits each: outputs 1–4 in xtra1, 5–8 in xtra2. For n=6 the field is
        // xtra2, lo is 4 and the high bit is 8. Below firmware 100 neither branch runs and codes
        // keep their defaults.
        for (int n = 1; n <= 8; ++n) {
            const int field = n <= 4 ? xtra1 : xtra2;
            const int lo = 1 << (2 * ((n - 1) % 4));
            const bool l = (field & lo) != 0;
            const bool h = (field & (lo * 2)) != 0;
            const int b = 1 << (n - 1);
            if (!l && h) {
                r.code[n] = source(n);
            } else if (l && h) {
                r.code[n] = 23;
                r.outputByte &= ~b;
            } else if (l) {
                r.code[n] = 23;
                r.outputByte |= b;
            }
            // Both bits clear: the board names no source; the label stays.
        }
    }
    return r;
}

int inputCount(const std::vector<int>& rxd, int n, double firmware)
{
    // Firmware 18 and later: a 16-bit pair at 2n+3 and 2n+4 (n=1 reads bytes 5 and 6). Older
    // firmware: a single byte at n+4.
    if (firmware >= 18)
        return join16Signed(at(rxd, 2 * n + 3), at(rxd, 2 * n + 4));
    return at(rxd, n + 4);
}

InputShow showInput(const QString& value, int sensorType, bool celsius, double firmware)
{
    const double v = numval(value);
    InputShow s;
    if (firmware >= 1 && firmware <= 5) {
        if (v == 1 || v == -15) {
            s.text = QStringLiteral("OFF");
            s.on = false;
        } else if (v == 203) {
            s.text = QStringLiteral("ON");
            s.on = true;
        } else {
            s.text = value;
        }
    } else if (firmware >= 18 && firmware <= 500) {
        if (v <= -39) {
            s.text = QStringLiteral("OFF");
            s.on = false;
        } else if (v >= (celsius ? 149 : 300) && sensorType == 0) {
            s.text = QStringLiteral("ON");
            s.on = true;
        } else {
            s.text = value;
        }
    } else {
        if (v < 1 || v == -15) {
            s.text = QStringLiteral("OFF");
            s.on = false;
        } else if (v == 255) {
            s.text = QStringLiteral("ON");
            s.on = true;
        } else {
            s.text = value;
        }
    }
    return s;
}

QString aoVolts(int level)
{
    // Level 255 gives 9.996.
    return numstr(level * 0.0392);
}

int aoSetpoint(const std::vector<int>& data, int n)
{
    // Each record is 10 bytes and the pair starts at 11: n=2 reads bytes 21 and 22.
    const int k = 10 * (n - 1);
    return join16Signed(at(data, 11 + k), at(data, 12 + k));
}

std::optional<std::vector<int>> aoWrite(const QStringList& aodat, const std::array<double, 4>& counts)
{
    // The 40 bytes come from aodat[9..48]. Then each of the four counts overwrites bytes 2 and 3
    // of its 10-byte record, low byte first.
    std::vector<int> d(40, 0);
    for (int k = 1; k <= 40; ++k) {
        auto b = byteOf(aodat.value(k + 8));
        if (!b)
            return std::nullopt;
        d[static_cast<std::size_t>(k - 1)] = *b;
    }
    for (int n = 1; n <= 4; ++n) {
        auto w = whole(counts[static_cast<std::size_t>(n - 1)], kSignedPair.lo, kSignedPair.hi);
        if (!w)
            return std::nullopt;
        const Bytes16 s = split16(*w);
        d[static_cast<std::size_t>(2 + 10 * (n - 1))] = s.lo; // data byte 3 of the record
        d[static_cast<std::size_t>(3 + 10 * (n - 1))] = s.hi;
    }
    return d;
}

int setpointReplyLength(double firmware)
{
    return firmware >= 18 ? 86 : 62;
}

int setpointCount(const std::vector<int>& data, int n, double firmware)
{
    // Records 6 bytes apart with a 16-bit pair, or 5 bytes apart with one byte, both starting at
    // byte 3.
    if (firmware >= 18)
        return join16Signed(at(data, 3 + 6 * (n - 1)), at(data, 4 + 6 * (n - 1)));
    return at(data, 3 + 5 * (n - 1));
}

int setbackCount(const std::vector<int>& data, int z)
{
    // Zone z reads bytes 51+4(z-1) and the next one: z=2 reads 55 and 56.
    const int j = 51 + 4 * (z - 1);
    return join16Signed(at(data, j), at(data, j + 1));
}

int setpointSensor(const QStringList& sodat, int n, double firmware)
{
    const int k = firmware >= 18 ? 2 + 6 * (n - 1) : 2 + 5 * (n - 1);
    // The field is truncated toward zero by the cast. Any fraction is dropped.
    return static_cast<int>(numval(sodat.value(k)));
}

CountRange setpointRange(double firmware)
{
    return firmware >= 18 ? kSignedPair : CountRange{0, 255};
}

std::optional<std::vector<int>> setpointWrite(const QStringList& sodat, const std::array<double, 9>& counts,
                                              double firmware, const std::array<bool, 9>* typed)
{
    const bool wide = firmware >= 18;
    const int bytes = wide ? 80 : 56;
    // Six bytes beyond the copied fields stay 0. counts and typed are indexed 1..8, so index 0 is
    // never used.
    std::vector<int> d(static_cast<std::size_t>(bytes + 6), 0);
    for (int k = 1; k <= bytes; ++k) {
        auto b = byteOf(sodat.value(k));
        if (!b)
            return std::nullopt;
        d[static_cast<std::size_t>(k - 1)] = *b;
    }
    for (int n = 1; n <= 8; ++n) {
        // With typed null every setpoint is written. Otherwise only those marked true overwrite
        // the copied bytes.
        if (typed && !(*typed)[static_cast<std::size_t>(n)])
            continue;
        const double v = counts[static_cast<std::size_t>(n)];
        const CountRange range = setpointRange(firmware);
        if (wide) {
            auto w = whole(v, range.lo, range.hi);
            if (!w)
                return std::nullopt;
            const Bytes16 s = split16(*w);
            d[static_cast<std::size_t>(2 + 6 * (n - 1))] = s.lo;
            d[static_cast<std::size_t>(3 + 6 * (n - 1))] = s.hi;
        } else {
            auto w = whole(v, range.lo, range.hi);
            if (!w)
                return std::nullopt;
            d[static_cast<std::size_t>(2 + 5 * (n - 1))] = static_cast<int>(*w);
        }
    }
    return d;
}

void decodeScheduleBlock1(QStringList& schbytes, QStringList& schslot, const std::vector<int>& data)
{
    // schbytes[1..84] mirror data[1..84]. Bytes 2..84 each give two slots, high nibble first: 0x3A
    // gives "03" and "10", filling slots 0..165.
    for (int k = 1; k <= 84; ++k)
        schbytes[k] = QString::number(at(data, k));
    for (int k = 2; k <= 84; ++k) {
        const int b = at(data, k);
        schslot[2 * (k - 2)] = fmt((b & 240) / 16, u"00");
        schslot[2 * (k - 2) + 1] = fmt(b & 15, u"00");
    }
}

void decodeScheduleBlock2(QStringList& schbytes, QStringList& schslot, QStringList& schtime,
                          const std::vector<int>& data)
{
    for (int k = 85; k <= 168; ++k)
        schbytes[k] = QString::number(at(data, k - 84));
    // Bytes 85..113 continue the slots up to 223. With bytes 2..84 that makes 112 bytes, the same
    // span packSchedule writes back.
    for (int k = 85; k <= 113; ++k) {
        const int b = static_cast<int>(numval(schbytes[k]));
        schslot[2 * (k - 2)] = fmt((b & 240) / 16, u"00");
        schslot[2 * (k - 2) + 1] = fmt(b & 15, u"00");
    }
    // Times i=0..23 come from byte pairs 114+2i and 115+2i, hour then minute, ending at bytes 160
    // and 161.
    for (int i = 0; i < 24; ++i)
        schtime[i] = fmt(schbytes[114 + 2 * i], u"00") + QLatin1Char(':') + fmt(schbytes[115 + 2 * i], u"00");
}

void packSchedule(QStringList& schbytes, const QStringList& schslot, const QStringList& schtime)
{
    for (int j = 0; j <= 111; ++j)
        schbytes[j + 2] = numstr(numval(schslot.value(2 * j)) * 16 + numval(schslot.value(2 * j + 1)));
    for (int i = 0; i < 24; ++i) {
        const QString t = schtime.value(i);
        const int colon = t.indexOf(QLatin1Char(':'));
        // A time with no colon leaves its two bytes unchanged. The minute is read from at most two
        // characters after the colon.
        if (colon < 0)
            continue;
        schbytes[114 + 2 * i] = numstr(numval(t.left(colon)));
        if (colon >= 1)
            schbytes[115 + 2 * i] = numstr(numval(t.mid(colon + 1, 2)));
    }
}

std::optional<std::vector<int>> scheduleWrite(const QStringList& schbytes, int block)
{
    std::vector<int> d;
    d.reserve(85);
    d.push_back(block);
    // Block 1 sends schbytes[1..84] with the first byte forced to 1. Any other block sends
    // schbytes[85..168]. Either way there are 85 bytes with the block number first.
    const int first = block == 1 ? 1 : 85;
    for (int k = first; k <= first + 83; ++k) {
        if (k == 1) {
            d.push_back(1);
            continue;
        }
        auto b = byteOf(schbytes.value(k));
        if (!b)
            return std::nullopt;
        d.push_back(*b);
    }
    return d;
}

QString cpuVersionText(int high, int low)
{
    // Four nibbles as decimal digits, high byte first: 0x12 and 0x05 give "1205". A nibble above 9
    // takes two digits.
    return QString::number((high >> 4) & 15) + QString::number(high & 15) + QString::number((low >> 4) & 15) +
           QString::number(low & 15);
}

std::optional<int> zoneBoxType(double v)
{
    // Values 2100–2199 and 2300–2499 give 2, 2200–2299 gives 3, and anything else gives nullopt.
    if ((v >= 2100 && v <= 2199) || (v >= 2300 && v <= 2499))
        return 2;
    if (v >= 2200 && v <= 2299)
        return 3;
    return std::nullopt;
}

Captions captionsFor(int btype, double v)
{
    Captions c;
    switch (btype) {
    case 1:
        c.tab = 0;
        // For type 1, v of 100–199 or 400 and above sets only tab 0, so the board-type and tab
        // captions stay at their defaults.
        if (v < 100) {
            c.boardtype = QStringLiteral("PLM-100");
            c.tabCaption = QStringLiteral("Zentrova Status");
            c.variantShown = true;
        } else if (v >= 200 && v < 300) {
            c.boardtype = QStringLiteral("HBW");
            c.tabCaption = QStringLiteral("Zentrova Status");
            c.variantShown = true;
        } else if (v >= 300 && v < 400) {
            c.boardtype = QStringLiteral("JRD");
            c.tabCaption = QStringLiteral("JRD Status");
            c.variantShown = false;
            c.jrdInputs = true;
        }
        break;
    case 2:
        c.tab = 1;
        c.boardtype = QStringLiteral("NDX-100");
        break;
    case 3:
        c.tab = 1;
        c.boardtype = QStringLiteral("QOR-100");
        break;
    case 0:
        // Detection failed: the label keeps "Negotiating" until a board answers.
        break;
    // Any type other than 0–3 is shown as "None".
    default:
        c.boardtype = QStringLiteral("None");
        break;
    }
    return c;
}

} // namespace tvx::status
