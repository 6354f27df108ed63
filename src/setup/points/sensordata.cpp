/*
 * Moves the sensor window's values between SensorSetup, the window's own arrays, the three hidden
 * lists and the link frames. pack and unpack share one item order. ioList holds sixteen type
 * codes, then the packed ranges. moflist holds seventeen minimum ON/OFF values, then the decimals
 * from firmware 18. salist holds nine averaging values, then the Celsius flag from firmware 18.
 * sendFrames and readSteps pick commands by firmware threshold, and takeReply files each answered
 * read into its array, starting from reply index 5.
 */
#include "setup/points/sensordata.h"

#include "common/numtext.h"

namespace tvx::sensordata {

namespace {
constexpr int kTypes = 16;
constexpr int kMinOnOff = 17;
constexpr int kAveraging = 9;
constexpr int kOptions = 16;
constexpr int kBlockBytes = 57;
constexpr int kBlock = 9;
constexpr int kReverseByte = 57;
constexpr int kCelsiusHigh = 0x02;
constexpr int kCelsiusLow = 0xD1;

QString num(const QString& text)
{
    // Normalises a text by reading its number and writing it back out.
    return numstr(numval(text));
}

// Entries first..last of a 1-based array, each as the text of its number.
QStringList numbers(const QStringList& a, int first, int last)
{
    QStringList out;
    for (int k = first; k <= last; ++k)
        out.append(num(a.value(k)));
    return out;
}

QStringList texts(std::initializer_list<int> values)
{
    QStringList out;
    for (int v : values)
        out.append(QString::number(v));
    return out;
}
} // namespace

Lists pack(const SensorSetup& s, const Own& own, double firmware)
{
    Lists l;
    // The type codes come first, so unpack finds the ranges at item 16 onward.
    l.ioList = numbers(s.sensdat, 1, kTypes) + sensors::packRanges(s.rangedat, firmware);
    l.moflist = numbers(own.mofdat, 1, kMinOnOff);
    l.salist = numbers(own.sadat, 1, kAveraging);
    if (firmware >= 18) {
        l.moflist += numbers(s.decdat, 1, SensorSetup::kInputs);
        // The Celsius flag becomes salist item 10, after the nine averaging values.
        l.salist.append(own.celsius ? QStringLiteral("1") : QStringLiteral("0"));
    }
    return l;
}

void unpack(const Lists& l, double firmware, int doactiondat, SensorSetup& s, Own& own)
{
    for (int k = 1; k <= kTypes; ++k)
        s.sensdat[k] = l.ioList.value(k - 1);
    // The ranges come from the 16 items after the types; unpackRanges decides what they become for
    // this firmware.
    sensors::unpackRanges(l.ioList.mid(kTypes, 16), firmware, s.rangedat);
    for (int k = 1; k <= kMinOnOff; ++k)
        own.mofdat[k] = l.moflist.value(k - 1);
    for (int k = 1; k <= kAveraging; ++k)
        own.sadat[k] = l.salist.value(k - 1);
    if (firmware >= 18) {
        // This runs after unpackRanges, so doactiondat is what block byte 57 holds afterward.
        s.rangedat[kReverseByte] = QString::number(doactiondat);
        for (int n = 1; n <= SensorSetup::kInputs; ++n)
            s.decdat[n] = num(l.moflist.value(kMinOnOff + n - 1));
        // Only an item of exactly 1 turns Celsius on; a missing item leaves it off.
        own.celsius = numval(l.salist.value(kAveraging)) == 1;
    }
}

void chooseType(SensorSetup& s, Own& own, int n, int code)
{
    s.sensdat[n] = QString::number(code);
    // Types 5 and 6 set the option pair. Any other code leaves the pair as it was, whereas
    // pairOfType zeroes it.
    if (code == 5) {
        own.typeoptdat[2 * n - 1] = QStringLiteral("157");
        own.typeoptdat[2 * n] = QStringLiteral("0");
    } else if (code == 6) {
        own.typeoptdat[2 * n - 1] = QStringLiteral("0");
        own.typeoptdat[2 * n] = QStringLiteral("8");
    }
}

void pairOfType(const SensorSetup& s, Own& own, int n)
{
    const auto code = static_cast<int>(numval(s.sensdat.value(n)));
    // Input 3 of type 5 sets entries 5 and 6 to 157 and 0.
    own.typeoptdat[2 * n - 1] = QString::number(code == 5 ? 157 : 0);
    own.typeoptdat[2 * n] = QString::number(code == 6 ? 8 : 0);
}

void setReverse(SensorSetup& s, int m, bool on)
{
    int mask = static_cast<int>(numval(s.rangedat[kReverseByte]));
    // Output m uses bit m - 1: m = 3 gives bit value 4, so a mask of 1 becomes 5.
    const int bit = 1 << (m - 1);
    mask = on ? (mask | bit) : (mask & ~bit);
    s.rangedat[kReverseByte] = QString::number(mask);
}

bool reverse(const SensorSetup& s, int m)
{
    return (static_cast<int>(numval(s.rangedat[kReverseByte])) >> (m - 1)) & 1;
}

std::vector<Frame> sendFrames(const SensorSetup& s, const Own& own, double firmware)
{
    std::vector<Frame> f;
    f.push_back({72, numbers(s.sensdat, 1, kTypes)});
    // Before firmware 17, only the type frame goes out.
    if (firmware < 17)
        return f;
    // The Celsius write goes as command 60 with four data texts, the flag last.
    f.push_back({60, texts({4, kCelsiusHigh, kCelsiusLow, own.celsius ? 1 : 0})});
    f.push_back({78, numbers(own.mofdat, 1, kMinOnOff)});
    f.push_back({84, numbers(own.sadat, 1, kAveraging)});
    if (firmware >= 18)
        f.push_back({86, QStringList{QString::number(kBlock)} + numbers(s.rangedat, 1, kBlockBytes)});
    if (firmware >= 21)
        f.push_back({97, numbers(own.typeoptdat, 1, kOptions)});
    return f;
}

std::vector<ReadStep> readSteps(double firmware)
{
    std::vector<ReadStep> r;
    // Below firmware 9, no reads are made.
    if (firmware < 9)
        return r;
    r.push_back({Read::Types, {71, {}, 22}});
    if (firmware < 17)
        return r;
    // The Celsius read exists only from firmware 29 and is marked optional.
    if (firmware >= 29)
        r.push_back({Read::Celsius, {57, texts({kCelsiusHigh, kCelsiusLow, 1}), 7}, true});
    r.push_back({Read::MinOnOff, {79, {}, 23}});
    r.push_back({Read::Averaging, {85, {}, 15}});
    if (firmware >= 19)
        r.push_back({Read::Block, {87, texts({kBlock}), 64}, true});
    return r;
}

void takeReply(Read what, const TransferArray& reply, SensorSetup& s, Own& own)
{
    // Reads past the end of the reply give 0, so a short reply fills the remaining entries with 0
    // instead of reading out of range.
    auto at = [&reply](int i) { return i < static_cast<int>(reply.size()) ? int(reply[i]) : 0; };
    auto fill = [&](QStringList& a, int count, int from) {
        for (int k = 1; k <= count; ++k)
            a[k] = QString::number(at(from + k - 1));
    };
    switch (what) {
    case Read::Types:
        fill(s.sensdat, kTypes, 5);
        break;
    case Read::Celsius:
        own.celsius = at(5) == 1;
        break;
    case Read::MinOnOff:
        fill(own.mofdat, kMinOnOff, 5);
        break;
    case Read::Averaging:
        fill(own.sadat, kAveraging, 5);
        break;
    case Read::Block:
        // Block bytes 1-57 from position 6; the checksum lands in the scratch entry.
        fill(s.rangedat, kBlockBytes + 1, 6);
        break;
    }
}

} // namespace tvx::sensordata
