#pragma once
// What the status window makes of a main board's replies, and what it packs
// into its writes: plain functions over byte values and decimal texts, with
// no window and no link. The poll cycles (poll.h) call them; the tests drive
// them from tables.
//
// Byte arrays here are 1-based where the board's data sets count from 1:
// element 0 is unused, element k is data byte k.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvx::status {

// ---- control sources ----
// The text of a control-source code ("Manual ", "Clockvane", ...);
// codes 0 and above 24 read "*************".
QString ctrlMessage(int code);

// ---- meters ----
// The four values of each meter, as the graphic screens show them.
struct MeterTexts {
    std::array<QString, 4> kwh, kw, kwp, kwptime;
};
// Decodes the 56 data bytes of a meter reply (data[1..56]).
MeterTexts decodeMeters(const std::vector<int>& data);

// ---- logic variables in main-board memory ----
enum class CellKind { OneByte, TwoHighFirst, TwoLowFirst, ThreeLowFirst };
// The kind of value stored at a memory address.
CellKind cellKind(int address);
// The decimal text of the value in the four memory bytes read at an address.
QString decodeCell(CellKind kind, const std::array<int, 4>& bytes);
// The bytes to write for a value (the frame count 4, 5 or 7 and the data
// bytes after the address), or nothing when the value does not fit the cell:
// one byte 0..255, two bytes -32768..65535, three bytes 0..16777215.
struct CellWrite {
    int count = 0;
    std::vector<int> bytes;
};
std::optional<CellWrite> packCell(CellKind kind, const QString& value);
// The request data of a read (address high, address low, 4) and of a write.
std::vector<int> cellReadRequest(int address);
std::vector<int> cellWriteRequest(int address, const CellWrite& w);

// ---- outputs and digital inputs (command 42) ----
// Output n (1-8) is on: its bit in the output byte, inverted when the board
// (firmware 18 and later) marks the output as reverse acting.
bool outputOn(int outputByte, int reverseMask, int n, double firmware);
// Byte index of the output bits in the reply data: 39 above firmware 19, else 15.
int outputByteIndex(double firmware);
// Reply length of command 42: 45 above firmware 19, else 21.
int outputReplyLength(double firmware);
// Sets the two bytes of an accumulator's major unit from the typed text;
// false, leaving them, when the value does not fit 0..65535.
bool setMajorUnit(QStringList& oidat, int highIndex, const QString& text);
// The data bytes of the accumulator write (command 41): bytes 1..15, or
// 1..38 above firmware 19, with bytes 1, 15 and 16-38 sent as 0. Nothing when
// an accumulator byte is out of 0..255.
std::optional<std::vector<int>> accumulatorWrite(const QStringList& oidat, double firmware);

// ---- control sources of firmware 100 and later (command 75) ----
// One output's label decision: the code to show (nullopt: leave the label),
// and the output byte rewritten where the board reports an HOA switch.
struct ExtSources {
    std::array<std::optional<int>, 9> code; // 1..8
    int outputByte = 0;
};
// With the control view on, an output the board leaves to its program
// names its control source from ctrlsrc; when that board's sources are not
// known (sourcesKnown false) the label stays.
ExtSources extSources(int xtra1, int xtra2, int outputByte, const std::array<int, 10>& ctrlsrc,
                      bool ctrlview, double firmware, bool sourcesKnown = true);

// ---- analog inputs (commands 30, 71) ----
// The raw count of input n (1-8) from the reply (rxd[1..]): two bytes, low
// first and signed, from firmware 18; one byte below.
int inputCount(const std::vector<int>& rxd, int n, double firmware);
// What an input box shows for its scaled value text.
struct InputShow {
    QString text;
    std::optional<bool> on; // input 7's colour in the 18-500 band: true green, false red
};
InputShow showInput(const QString& value, int sensorType, bool celsius, double firmware);

// ---- analog outputs (commands 65, 66, 105) ----
// The signed setpoint of analog output n (1-4) from the reply data (data[1..]).
int aoSetpoint(const std::vector<int>& data, int n);
// The volts of an analog output's level (0-255), as shown.
QString aoVolts(int level);
// The counts a signed pair holds as themselves.
struct CountRange {
    int lo, hi;
};
constexpr CountRange kSignedPair{-32768, 32767};
// Writes the four unscaled setpoints into the 40 record bytes (aodat 9..48)
// and returns them; nothing when one does not fit its signed pair.
std::optional<std::vector<int>> aoWrite(const QStringList& aodat, const std::array<double, 4>& counts);

// ---- setpoints (commands 26, 27) ----
// Reply length of command 27: 86 from firmware 18, else 62.
int setpointReplyLength(double firmware);
// The raw occupied setpoint of output n (1-8) from the reply data.
int setpointCount(const std::vector<int>& data, int n, double firmware);
// The heating setback of zone z (1-3) from the reply data.
int setbackCount(const std::vector<int>& data, int z);
// The sensor input of output n (1-8) as the set holds it (sodat[1..]): the
// input whose counts its setpoint and setbacks are (0 or above 8: none, the
// count is shown as it stands).
int setpointSensor(const QStringList& sodat, int n, double firmware);
// The counts a setpoint of the set may hold: a signed pair from firmware 18
// (a larger count would be stored as a negative one), one byte below.
CountRange setpointRange(double firmware);
// The data bytes of the setpoint write (80 or 56 bytes from the last read
// set, the eight setpoints put in as board counts, each rounded to a whole
// number, then six zeros up to the count); nothing when a count does not fit
// its field (setpointRange). With `typed`, only the setpoints it marks are put in: the others
// go back as the set holds them.
std::optional<std::vector<int>> setpointWrite(const QStringList& sodat, const std::array<double, 9>& counts,
                                              double firmware, const std::array<bool, 9>* typed = nullptr);

// ---- lighting schedules (commands 69, 70) ----
// schbytes: 1..168 texts; schtime: 24 texts "hh:mm"; schslot: 224 texts "00".
void decodeScheduleBlock1(QStringList& schbytes, QStringList& schslot, const std::vector<int>& data);
void decodeScheduleBlock2(QStringList& schbytes, QStringList& schslot, QStringList& schtime,
                          const std::vector<int>& data);
void packSchedule(QStringList& schbytes, const QStringList& schslot, const QStringList& schtime);
// Request data of block 1 or 2 of the write (85 bytes).
std::optional<std::vector<int>> scheduleWrite(const QStringList& schbytes, int block);

// ---- zone-box identification (command 131) ----
// The version text of two bytes: four 4-bit digits (0x21 0x06 reads "2106").
QString cpuVersionText(int high, int low);
// The board type a CPU 2 version gives (2 VAV box, 3 heat-pump box), or nothing.
std::optional<int> zoneBoxType(double version);

// ---- the window's captions by board type and firmware ----
struct Captions {
    std::optional<int> tab;            // 0 main board, 1 zone box
    std::optional<QString> boardtype;  // the type label
    std::optional<QString> tabCaption; // caption of tab 0
    std::optional<bool> variantShown;  // the 31 variant controls
    bool jrdInputs = false;            // dilb3, dilb4, di3, di4 shown with the variant hidden
};
Captions captionsFor(int btype, double firmware);

} // namespace tvx::status
