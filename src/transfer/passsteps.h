#pragma once
// The steps of the bulk transfer's send and retrieve passes, in their fixed
// order: which box ticks a step, from which firmware version it runs, its log
// line, the data-set window and routines it uses and its failure entry.

#include <QString>
#include <vector>

namespace tvx::transfer {

enum class Box {
    Holiday,     // dlholiday
    Occupied,    // dloccupied
    Unoccupied,  // dlunoccupied
    Daily,       // dldaily
    Lite,        // dllite
    Alarm,       // dlalarm
    Kwh,         // dlkwh
    Pushbutton,  // dlpushbutton
    Keypad,      // dlkeypad
    Lock,        // dllock
    Sensor,      // dlsensor
    History,     // dlhistory
    Titles,      // enbpoint
};
// The object name of a box ("dlholiday", ..., "enbpoint").
QString boxName(Box b);

enum class StepKind {
    Plain,  // fill from the record array, exchange, (retrieve) store back
    Daily,  // eight outputs, each with its own tries and entry
    Titles, // the titles window's own send or read; no fill
};

// How a failed attempt is told.
enum class Rule {
    LinkOrRefusal, // the link's outcome failed, or the board refused a frame
    LinkOnly,      // only the link's outcome
};

struct PassStep {
    Box box;
    double minVersion;         // below it the step is left out
    const char* logLine;       // written at every attempt ("" for none)
    const char* window;        // the data-set window's name
    const char* openProc;      // form1.open<X> ("" for none)
    bool fillOnce;             // fill only before the first attempt
    std::vector<const char*> routines; // run in order at every attempt
    const char* saveProc;      // form1.save<X> after the last attempt (retrieve; "" for none)
    int entry;                 // failure entry (daily: that of output 1)
    StepKind kind = StepKind::Plain;
    Rule rule = Rule::LinkOrRefusal;
};

const std::vector<PassStep>& sendSteps();
const std::vector<PassStep>& retrieveSteps();

} // namespace tvx::transfer
