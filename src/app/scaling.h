#pragma once
// The value-scaling service and the sensor set-up it reads.
//
// Boards hold analog-input readings, and every setpoint or limit that refers
// to an analog input, as whole numbers ("counts"). The service turns a count
// into the value the user reads (tempscale) and a typed value back into a
// count (tempunscale), from the sensor set-up of the input concerned:
//
// - firmware 18 and later: a count carries an implied decimal point, placed
//   by the input's decimals code; only the point moves;
// - below 18: a count is a converter reading with 4095 as full scale; 0-10 V
//   and 4-20 mA inputs are converted linearly between the input's low and
//   high range, every other sensor type passes unchanged.
//
// The sensor set-up lives here, not in the sensor window. It is the open
// board file's, laid out for the firmware version in the main window's
// caption, with what the sensor window read from the board over the
// connection in use: it is taken again from the board file's records
// whenever the board file, the side of firmware 18 the caption is on or the
// connection changes (at the change of the caption, else at the service's
// next use), whichever window, read or open changed it. While the sensor
// window is loaded it alone changes the set-up, with what it unpacks from
// the board file, stores or sends and what the board answers it (an edit not
// yet stored or sent stays the window's), and nothing is taken again.
// The service reads it whether the sensor window is loaded or not; using the
// service never touches a window.
//
// Calling order: set inputcnt (1-8) and tempvalue, call tempscale or
// tempunscale, read tempvalue.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace tvx {

// The sensor set-up of the open board's eight analog inputs, each entry the
// decimal text of a number, arrays 1-based (element 0 unused).
struct SensorSetup {
    static constexpr int kInputs = 8;
    // 1-8: sensor type code of input n (0 thermistor, 1 0-10 V, 2 4-20 mA,
    // 3 virtual, 4 average, 5 0-400 ohm, 6 0-10k/0-5 V); 9-16: further type
    // bytes, moved unchanged.
    QStringList sensdat = QStringList(17);
    // Below firmware 18: 1-16 the ranges low 1, high 1, ..., high 8 as
    // numbers. From 18: 1-57 the bytes of the sensor block (1-32 the ranges
    // as low/high byte pairs, 33-56 unit character codes, 57 reverse mask);
    // 58 scratch.
    QStringList rangedat = QStringList(59);
    // Decimals code of input n: 0 "000.0", 1 "00.00", 2 "0.000", 3 ".0000",
    // 4 "0000"; -1 when none is chosen.
    QStringList decdat = QStringList(9);
};

// The sensor set-up of the open board file in effect (the sensor window
// puts its own in here once it is stored, sent or answered).
SensorSetup& sensorSetup();
// The same, first taken again from the open board file's records when the
// board file, the caption's side of firmware 18 or the connection changed
// since it was last taken (not while the sensor window is loaded, nor while
// a test sets the firmware the service reads).
SensorSetup& currentSensorSetup();

namespace sensors {

// Board-file records of the sensor set-up.
constexpr int kTypeRecord = 1111;    // 1111-1126: sensor type bytes 1-16
constexpr int kRangeRecord = 1127;   // 1127-1142: the 16 ranges
constexpr int kDecimalRecord = 1470; // 1470-1477: decimals codes (firmware 18 on)
constexpr int kUnitRecord = 1151;    // 1151-1158: unit texts
constexpr int kReverseRecord = 1280; // reverse-action mask
constexpr int kCelsiusRecord = 1487; // the Celsius flag (firmware 18 on)

// The block bytes of range k (1-16) as one signed value (firmware 18 on).
int rangeValue(const QStringList& rangedat, int k);
// The unsigned 16-bit value of range k's byte pair, as the board file
// keeps it (firmware 18 on).
int rangeWord(const QStringList& rangedat, int k);
// Stores a whole number as range k's byte pair: a negative value is taken
// plus 65536 first; low byte = v AND 255, high byte = v div 256.
void setRange(QStringList& rangedat, int k, long long v);
// Whether a typed range fits the block's two bytes (-32768..65535).
bool rangeFits(double v);

// Unpacks the 16 range items of the board file (list items or records):
// from firmware 18 each item is split into its byte pair, below 18 the
// values are taken as they stand.
void unpackRanges(const QStringList& items, double firmware, QStringList& rangedat);
// The 16 range items as the board file keeps them.
QStringList packRanges(const QStringList& rangedat, double firmware);

// A unit text as the block carries it: at most 3 characters, padded on the
// left with blanks to 3.
QString paddedUnit(const QString& unit);
// Writes the eight unit texts (padded) into block bytes 33-56.
void packUnits(const QStringList& units, QStringList& rangedat);
// The unit text of input n (1-8) from block bytes 30+3n .. 32+3n.
QString unpackUnit(const QStringList& rangedat, int n);

// Fills the set-up from the board record array (record r at index r - 1),
// as the sensor window's unpacking would: an empty decimals record is code
// 0, one decimal.
void feed(SensorSetup& setup, const QStringList& records, double firmware);
// Fills the program's set-up from the open board file's records for the
// caption's firmware version, and marks it taken for this board file,
// version and connection.
void takeFromBoardFile();
// Takes the set-up again when the board file, the caption's side of
// firmware 18 or the connection changed since it was last taken (see
// currentSensorSetup); run at every change of the version caption.
void follow();

} // namespace sensors

class Scaling {
public:
    std::uint8_t inputcnt = 0; // analog input 1-8 whose set-up applies
    QString tempvalue;         // in: the value to convert; out: the result
    double multiplier = 0;     // factor of the last conversion below firmware 18
    double tempsum = 0;        // fraction of the last 4-20 mA scaling
    std::int32_t span = 0;     // rounded range width of the last 4-20 mA conversion

    void tempscale();
    void tempunscale();
    // The same with the given set-up and firmware version in place of the
    // open board file's.
    void tempscale(const SensorSetup& setup, double firmware);
    void tempunscale(const SensorSetup& setup, double firmware);

    // Convenience: set, convert, return.
    QString scale(int input, const QString& count);
    QString unscale(int input, const QString& value);

    // The firmware version, read at every call: the main window's version
    // caption, unless a source is set (tests).
    static void setFirmwareSource(std::function<double()> source);
    static double firmware();
};

// The program's one scaling service (iosetup.tempscale / tempunscale).
Scaling& scaling();

// How the values of one board are scaled, and the firmware version that
// sizes its data sets: those of the open board file when it is that board's
// (or when no board file is open), else those of the board's own file in the
// open job, read without opening it, for the version the board answered over
// the connection in use (the file's own until it answered) (the first of the job's board files whose
// name gives the address, as the board-file stepping finds it). A value read
// from or written to a board is scaled by its own file's set-up, whichever
// file is open. A default-made one is the open board file's.
class BoardScaling {
public:
    // Nothing when the board is not the open one and the job keeps no board
    // file for it that can be read.
    static std::optional<BoardScaling> of(int address);
    // The scaling a board file's records give (record r at index r - 1),
    // for the firmware version given, else the one the file keeps.
    static BoardScaling ofRecords(const QStringList& records, std::optional<double> firmware = std::nullopt);
    double firmware() const;
    QString scale(int input, const QString& count) const { return convert(false, input, count); }
    QString unscale(int input, const QString& value) const { return convert(true, input, value); }
    // What the board file keeps of the board's set-up besides: the sensor
    // type code of input n (1-8), the outputs' reverse-action mask (bit n-1
    // for output n) and whether the board works in degrees Celsius.
    int sensorType(int input) const;
    int reverseMask() const;
    bool celsius() const;

private:
    QString convert(bool toCounts, int input, const QString& value) const;
    bool open_ = true; // the open board file's: the service itself
    SensorSetup sensors_;
    double firmware_ = 0;
    int reverse_ = 0;
    bool celsius_ = false;
};

// What a board answered of its set-up over the connection in use: besides
// its file's scaling, what its live values are decoded with. Each member is
// set by an answered read of the board and kept per board, whatever other
// boards are read between, until the connection ends (a Connect, a Hang-up,
// a lost link): a read that fails or comes late leaves the board's last
// answer. Nothing here comes from a board file; a member the board has not
// answered is empty, and the values are decoded meanwhile with what a failed
// read means (below), until its first answer replaces that.
struct AnsweredSetUp {
    // Command 87, block 9: the outputs' reverse-action mask (bit n-1 for
    // output n).
    std::optional<int> reverseMask;
    // Command 71: the sensor type codes of inputs 1-8 (element 0 unused).
    std::optional<std::array<int, 9>> sensorTypes;
    // Memory 2:209: the board works in degrees Celsius.
    std::optional<bool> celsius;
    // Command 75 (firmware 100 on): the bytes that tell which outputs the
    // board drives itself (elements 1-16).
    std::optional<std::array<int, 17>> drivesItself;
    // Command 7: the firmware version, which lays out and scales the values
    // of a board whose file is not the open one.
    std::optional<double> firmware;

    // What is decoded with while a read is not answered: no output acts in
    // reverse, every sensor type reads 0 (a thermistor), the board works in
    // Fahrenheit. (Without the bytes of command 75 no output is taken as
    // driven by the board itself: the states show as the outputs read.)
    int mask() const { return reverseMask.value_or(0); }
    int sensorType(int input) const
    {
        return sensorTypes && input >= 1 && input <= 8 ? (*sensorTypes)[static_cast<std::size_t>(input)] : 0;
    }
    bool inCelsius() const { return celsius.value_or(false); }
};

// The set-up the board at that address answered over the connection in use.
AnsweredSetUp& answeredSetUp(int address);
// The same, for a read made over that connection: nothing once it has ended
// (what the read got is not the connection's in use).
AnsweredSetUp* answeredSetUp(int address, std::uint64_t connection);

} // namespace tvx
