#pragma once
// Record decoders: turn the data bytes of one history request into the
// record lines of the history file.
//
// Every decoder walks the days (or the times of day) of the request in order,
// looks up for each the first stored record with that time stamp and writes
// one line for each record found; a target without a record gives no line,
// and records outside the request's dates are ignored.
#include "history/blockstore.h"
#include "history/histsetup.h"
#include "history/recordlines.h"

#include <QString>
#include <array>
#include <functional>
#include <vector>

namespace tvx::history {

struct DecodeInput {
    int cmd = 0;
    int firmware = 0;   // above 19: new layouts; 18-19 two-byte inputs; below 18 one-byte
    HistSetup setup;    // the board's set-up record (new layouts)
    int mode = 0;       // the history mode (old input layout: 2 logs every 30 minutes)
    int month = 0;      // the request's start month: records of other months are ignored
    int startDay = 0;
    int endDay = 0;
    QString system;     // the job's system name
    QString boardFile;  // the board file's name
    QString year;       // two-digit year text
    QString pointName;  // the old layouts' point title
    // Scales a one-byte input count (input 1-8) into its reading; none: the
    // count itself.
    std::function<double(int input, int count)> scale;
};

// One channel's value of a decoded record: the meter (1-4), input (1-8) or
// point (0-11), and for a kW peak the time of the peak.
struct RecordValue {
    int channel = 0;
    double value = 0;
    int hour = -1;
    int minute = -1;
};

struct DecodeHooks {
    std::function<void(const QString&)> line;   // one whole line, CR LF included
    // The values of every record a line is made of, with its time stamp.
    std::function<void(const Stamp&, const std::vector<RecordValue>&)> values;
    std::function<void(const QString&)> status; // the window's status text
    std::function<bool()> cancelled;            // checked before every target
};

struct DecodeResult {
    int lines = 0;
    std::array<double, 4> kwh{}; // added to the kWh totals of meters 1-4
    bool cancelled = false;
};

// Picks the decoder for the request's command and layout and runs it.
DecodeResult decode(const BlockStore& store, const DecodeInput& in, const DecodeHooks& hooks);

} // namespace tvx::history
