/*
 * Keeps the sensor set-up (type, range, unit and decimals of each input) and converts values
 * between raw board counts and the figures shown. One shared SensorSetup is refreshed lazily:
 * currentSensorSetup runs sensors::follow, which re-reads the open board's record array only when
 * the board file, the firmware-18 layout or the connection has changed since it was last taken,
 * and not while the sensor window is loaded. Scaling converts one value at a time through its
 * inputcnt and tempvalue members. BoardScaling applies the same conversion to the open board live,
 * or to a snapshot of another board file of the job. answeredSetUp keeps each address's answers,
 * cleared when the connection changes.
 */
#include "app/scaling.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "common/cp1252.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/recordfile.h"
#include "common/window.h"
#include "link/form6.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>

namespace tvx {

// The single set-up read by every caller of currentSensorSetup and filled by sensors::feed.
SensorSetup& sensorSetup()
{
    static SensorSetup setup;
    return setup;
}

namespace {
// What the program's set-up was last taken for.
struct TakenFor {
    // Compared as a whole against now(): a change in any field makes follow take the set-up again.
    QString boardFile;
    bool blockLayout = false; // firmware 18 or later
    std::uint64_t connection = 0;
    bool operator==(const TakenFor&) const = default;
};
// Empty until the set-up is first taken, so the first follow with a board file open always reads
// it.
std::optional<TakenFor>& takenFor()
{
    static std::optional<TakenFor> t;
    return t;
}
TakenFor now()
{
    Form1& f = form1();
    return {f.boardFilePath(), f.versionValue() >= 18, form6().connection()};
}
// The window is looked up by its registered name; a window that exists but is not loaded does not
// count.
bool sensorWindowLoaded()
{
    const Window* w = WindowRegistry::instance().find(QStringLiteral("iosetup"));
    return w && w->isLoaded();
}
bool firmwareSourceSet();
} // namespace

// Callers get the set-up brought up to date first; with a firmware source set, follow does nothing
// and the set-up stays as it is.
SensorSetup& currentSensorSetup()
{
    sensors::follow();
    return sensorSetup();
}

namespace sensors {

namespace {
constexpr int kRanges = 16;
constexpr int kUnitByte = 33; // first unit byte of the block
constexpr int kUnitWidth = 3;

// A missing index reads as an empty text and gives whatever numval makes of it.
int entry(const QStringList& a, int k)
{
    return static_cast<int>(numval(a.value(k)));
}
} // namespace

// Range k is two byte entries, low byte at 2k-1 and high byte at 2k; entries 1=16 and 2=1 give
// 1*256+16 = 272.
int rangeWord(const QStringList& rangedat, int k)
{
    return entry(rangedat, 2 * k) * 256 + entry(rangedat, 2 * k - 1);
}

// Reads the word as signed 16-bit: 65535 gives -1, 32767 stays 32767.
int rangeValue(const QStringList& rangedat, int k)
{
    const int v = rangeWord(rangedat, k);
    return v >= 32768 ? v - 65536 : v;
}

// Negative values are stored in two's complement: -2 becomes 65534, written as low 254 and high
// 255.
void setRange(QStringList& rangedat, int k, long long v)
{
    if (v < 0)
        v += 65536;
    rangedat[2 * k - 1] = QString::number(v & 255);
    rangedat[2 * k] = QString::number(v / 256);
}

// Accepts both the signed and the unsigned reading of a 16-bit word, after rounding half to even.
bool rangeFits(double v)
{
    const double r = roundEven(v);
    return r >= -32768 && r <= 65535;
}

// From firmware 18 each of the 16 items becomes a byte pair in entries 1-32; below 18 item k is
// kept as text in entry k. rangedat must already hold at least 33 entries.
void unpackRanges(const QStringList& items, double firmware, QStringList& rangedat)
{
    for (int k = 1; k <= kRanges; ++k) {
        const QString item = items.value(k - 1);
        if (firmware >= 18) {
            const auto v = static_cast<long long>(roundEven(numval(item)));
            rangedat[2 * k - 1] = QString::number(v & 255);
            rangedat[2 * k] = QString::number(v / 256);
        } else {
            rangedat[k] = item;
        }
    }
}

// The inverse of unpackRanges: byte pairs are joined into one word, and plain entries are
// normalised through numval and numstr.
QStringList packRanges(const QStringList& rangedat, double firmware)
{
    QStringList items;
    for (int k = 1; k <= kRanges; ++k)
        items.append(firmware >= 18 ? QString::number(rangeWord(rangedat, k)) : numstr(numval(rangedat.value(k))));
    return items;
}

// Cut to three characters or padded on the left: "F" gives "  F", "PSIG" gives "PSI".
QString paddedUnit(const QString& unit)
{
    QString u = unit.left(kUnitWidth);
    while (u.size() < kUnitWidth)
        u.prepend(QLatin1Char(' '));
    return u;
}

// Input 0's unit fills bytes 33-35, input 1's bytes 36-38 and so on, each as a decimal byte value.
void packUnits(const QStringList& units, QStringList& rangedat)
{
    int b = kUnitByte;
    for (int n = 0; n < SensorSetup::kInputs; ++n)
        for (char c : toCp1252(paddedUnit(units.value(n))))
            rangedat[b++] = QString::number(static_cast<std::uint8_t>(c));
}

QString unpackUnit(const QStringList& rangedat, int n)
{
    QByteArray bytes;
    // Here n counts from 1: input n's unit starts at byte 30 + 3n, so input 1 reads bytes 33-35,
    // the bytes packUnits wrote for its first unit.
    for (int i = 0; i < kUnitWidth; ++i)
        bytes.append(static_cast<char>(entry(rangedat, 30 + 3 * n + i) & 255));
    return fromCp1252(bytes);
}

void feed(SensorSetup& setup, const QStringList& records, double firmware)
{
    auto rec = [&records](int r) { return records.value(r - 1); };
    for (int k = 1; k <= 16; ++k)
        setup.sensdat[k] = rec(kTypeRecord + k - 1);
    QStringList ranges;
    for (int k = 0; k < kRanges; ++k)
        ranges.append(rec(kRangeRecord + k));
    unpackRanges(ranges, firmware, setup.rangedat);
    if (firmware >= 18) {
        // The reverse record and decimals codes exist only in the firmware-18 layout; below that,
        // entry 57 and decdat are left as they were.
        setup.rangedat[57] = rec(kReverseRecord);
        for (int n = 1; n <= SensorSetup::kInputs; ++n)
            setup.decdat[n] = numstr(numval(rec(kDecimalRecord + n - 1)));
    }
}

void follow()
{
    // A firmware source overrides the board, so the set-up is left to whoever set it.
    if (firmwareSourceSet() || !form1().boardFileOpen())
        return;
    const TakenFor n = now();
    if (takenFor() == n)
        return;
    // The sensor window holds the set-up it shows: what it has is current.
    if (sensorWindowLoaded())
        takenFor() = n;
    else
        takeFromBoardFile();
}

// Reads the record array as it is in memory, with changes not yet saved, and records what it was
// taken for so follow skips the next read.
void takeFromBoardFile()
{
    Form1& f = form1();
    feed(sensorSetup(), f.dbdata, f.versionValue());
    takenFor() = now();
}

} // namespace sensors

// ---------------------------------------------------------------------------
// The service

namespace {
// Empty unless setFirmwareSource was called; while set, it replaces the open board's firmware
// version.
std::function<double()>& firmwareSource()
{
    static std::function<double()> source;
    return source;
}
bool firmwareSourceSet()
{
    return static_cast<bool>(firmwareSource());
}

// "#00.#" without a bare point when no decimal digit remains.
QString scaledText(double v)
{
    // The trailing point is removed, so a value with no decimal digit left does not end in ".".
    QString s = fmt(v, u"#00.#");
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

struct Decimals {
    double factor;
    const char16_t* pattern;
};
// The decimals codes "0".."4"; an empty code is an empty board-file record,
// which is code 0; any other text (-1: none chosen) matches none.
const Decimals* decimalsOf(const QString& code)
{
    // Indexed by the digit: code "2" gives factor 0.001. Code "4" keeps factor 1 and only pads
    // with the "0000" pattern.
    static const Decimals table[] = {
        {0.1, u"#0.0"}, {0.01, u"#0.#0"}, {0.001, u"0.#00"}, {0.0001, u"0.#000"}, {1, u"0000"}};
    const QString c = code.trimmed();
    if (c.isEmpty())
        return &table[0];
    // Multi-character texts such as "-1" or "10" match nothing, and the value is then left
    // unconverted.
    if (c.size() != 1 || c[0] < QLatin1Char('0') || c[0] > QLatin1Char('4'))
        return nullptr;
    return &table[c[0].unicode() - u'0'];
}
constexpr int kWholeNumbers = 4; // the decimals code that only pads

// What the service reads of input n; nothing for an input outside 1-8.
struct Input {
    QString code; // decimals code (firmware 18 on)
    int type = 0; // sensor type code (below 18)
    double low = 0, high = 0;
};
// Low and high are read from entries 2n-1 and 2n as they stand, the plain range items of the
// layout below firmware 18.
std::optional<Input> inputOf(const SensorSetup& s, int n)
{
    if (n < 1 || n > SensorSetup::kInputs)
        return std::nullopt;
    return Input{s.decdat.value(n).trimmed(), static_cast<int>(numval(s.sensdat.value(n))),
                 numval(s.rangedat.value(2 * n - 1)), numval(s.rangedat.value(2 * n))};
}
} // namespace

void Scaling::setFirmwareSource(std::function<double()> source)
{
    firmwareSource() = std::move(source);
}

double Scaling::firmware()
{
    // The source is checked on each call, so setting or clearing it takes effect on the next
    // conversion.
    return firmwareSource() ? firmwareSource()() : form1().versionValue();
}

void Scaling::tempscale()
{
    tempscale(currentSensorSetup(), firmware());
}

void Scaling::tempunscale()
{
    tempunscale(currentSensorSetup(), firmware());
}

void Scaling::tempscale(const SensorSetup& setup, double firmware)
{
    const std::optional<Input> in = inputOf(setup, inputcnt);
    if (!in)
        return;
    const double value = numval(tempvalue);
    if (firmware >= 18) {
        if (const Decimals* d = decimalsOf(in->code)) {
            // Code 4 formats the count as it is; code "1" turns a count of 235 into 2.35.
            const bool whole = in->code == QString::number(kWholeNumbers);
            tempvalue = fmt(whole ? value : value * d->factor, d->pattern);
        }
        return;
    }
    // Type 1 is linear over counts 0-4095: with low 0 and high 100, count 4095 gives 100 and 2048
    // about 50. Other types leave tempvalue unchanged.
    if (in->type == 1) {
        multiplier = (in->high - in->low) / 4095;
        tempvalue = scaledText(value * multiplier + in->low);
    } else if (in->type == 2) {
        multiplier = 100.0 / 3276;
        // Counts below 819 are raised to 819 and those above 4095 lowered to 4095. With low 0,
        // high 100 and count 2457: (2457-819)/3276 = 0.5, giving 50.
        const double count = std::clamp(value, 819.0, 4095.0);
        tempsum = (count - 819) * multiplier / 100;
        // The span is rounded to a whole number, so a fractional range width is lost on this path.
        span = static_cast<std::int32_t>(roundEven(in->high - in->low));
        tempvalue = scaledText(tempsum * span + in->low);
    }
}

void Scaling::tempunscale(const SensorSetup& setup, double firmware)
{
    const std::optional<Input> in = inputOf(setup, inputcnt);
    if (!in)
        return;
    const double value = numval(tempvalue);
    if (firmware >= 18) {
        const Decimals* d = decimalsOf(in->code);
        if (d && in->code != QString::number(kWholeNumbers))
            tempvalue = numstr(value / d->factor);
        return;
    }
    // An input without a range width cannot be unscaled: the value stays.
    if (in->type == 1) {
        // An equal low and high would divide by zero, so the value is left as given.
        if (in->high == in->low)
            return;
        // The inverse of type 1: with low 0 and high 100, a value of 50 gives 50*40.95, about
        // 2048.
        multiplier = 4095 / (in->high - in->low);
        tempvalue = fmt((value - in->low) * multiplier, u"###");
    } else if (in->type == 2) {
        span = static_cast<std::int32_t>(roundEven(in->high - in->low));
        if (span == 0)
            return;
        // Two steps: the value becomes a percentage of the span, then a count above 819; 50 in
        // 0-100 gives 50*32.76+819 = 2457, undoing tempscale.
        multiplier = 100.0 / span;
        const double v = (value - in->low) * multiplier;
        multiplier = 3276.0 / 100;
        tempvalue = fmt(v * multiplier + 819, u"###");
    }
}

QString Scaling::scale(int input, const QString& count)
{
    // These overwrite the shared object's members, so the result must be read before another
    // conversion runs on scaling().
    inputcnt = static_cast<std::uint8_t>(input);
    tempvalue = count;
    tempscale();
    return tempvalue;
}

QString Scaling::unscale(int input, const QString& value)
{
    inputcnt = static_cast<std::uint8_t>(input);
    tempvalue = value;
    tempunscale();
    return tempvalue;
}

Scaling& scaling()
{
    static Scaling s;
    return s;
}

// ---------------------------------------------------------------------------
// One board's scaling

namespace {
constexpr int kVersionRecord = 1279;
} // namespace

std::optional<BoardScaling> BoardScaling::of(int address)
{
    Form1& f = form1();
    // With no board file open, every address gets the default object, the same as the open board
    // does.
    if (!f.boardFileOpen())
        return BoardScaling();
    if (const jobstore::BoardOfFile open =
            jobstore::boardOfFile(QFileInfo(f.boardFilePath()).absolutePath(), QFileInfo(f.boardFilePath()).fileName());
        open.boards && open.named == address)
        return BoardScaling();
    // Other boards are read only from the open job's folder; without job status or a job path
    // there is no scaling.
    if (!f.jobstat || openjob().jobpath.isEmpty())
        return std::nullopt;
    const QDir job(openjob().jobpath);
    const QStringList names =
        job.entryList(QStringList{QString::fromLatin1(jobstore::kBoardPattern)}, QDir::Files, QDir::Name);
    // The board's own file: of two naming it with neither chosen, none.
    for (const QString& name : names) {
        const jobstore::BoardOfFile b = jobstore::boardOfFile(job.path(), name);
        if (!b.boards || b.named != address)
            continue;
        QStringList records;
        bool more = false;
        // Only the head of the file is read. A failed read gives no scaling rather than falling
        // through to the next file.
        if (!record::readTextFileHead(job.filePath(name), jobstore::kRecordLength, jobstore::kRecordCount, records,
                                      &more, nullptr))
            return std::nullopt;
        return ofRecords(records, answeredSetUp(address).firmware);
    }
    return std::nullopt;
}

BoardScaling BoardScaling::ofRecords(const QStringList& records, std::optional<double> firmware)
{
    BoardScaling b;
    b.open_ = false;
    // A firmware the board answered on this connection wins over the version record kept in the
    // file.
    b.firmware_ = firmware.value_or(numval(records.value(kVersionRecord - 1)));
    sensors::feed(b.sensors_, records, b.firmware_);
    b.reverse_ = static_cast<int>(numval(records.value(sensors::kReverseRecord - 1)));
    b.celsius_ = numval(records.value(sensors::kCelsiusRecord - 1)) == 1;
    return b;
}

double BoardScaling::firmware() const
{
    return open_ ? form1().versionValue() : firmware_;
}

int BoardScaling::sensorType(int input) const
{
    // An open board's values are read live from the main window each call; a snapshot's stay as
    // read.
    const SensorSetup& s = open_ ? currentSensorSetup() : sensors_;
    return static_cast<int>(numval(s.sensdat.value(input)));
}

int BoardScaling::reverseMask() const
{
    return open_ ? form1().globals.doactiondat : reverse_;
}

bool BoardScaling::celsius() const
{
    return open_ ? numval(form1().dbdata.value(sensors::kCelsiusRecord - 1)) == 1 : celsius_;
}

QString BoardScaling::convert(bool toCounts, int input, const QString& value) const
{
    if (open_)
        return toCounts ? scaling().unscale(input, value) : scaling().scale(input, value);
    // A local Scaling is used so converting for another board leaves the shared scaling() members
    // untouched.
    Scaling s;
    s.inputcnt = static_cast<std::uint8_t>(input);
    s.tempvalue = value;
    if (toCounts)
        s.tempunscale(sensors_, firmware_);
    else
        s.tempscale(sensors_, firmware_);
    return s.tempvalue;
}

// ---------------------------------------------------------------------------
// What each board answered of its set-up

AnsweredSetUp& answeredSetUp(int address)
{
    // Answers of an earlier connection are dropped on first use after the connection changes; the
    // returned reference is not valid after such a clear.
    static std::uint64_t connection = 0;
    static std::map<int, AnsweredSetUp> boards;
    const std::uint64_t now = form6().connection();
    if (now != connection) {
        boards.clear();
        connection = now;
    }
    return boards[address];
}

// Gives null when the connection has changed since the caller took its id, so answers from an old
// connection are never stored in the new one's map.
AnsweredSetUp* answeredSetUp(int address, std::uint64_t connection)
{
    return form6().connection() == connection ? &answeredSetUp(address) : nullptr;
}

} // namespace tvx
