#pragma once
// The live data of the status window as other subsystems (the graphic
// screens) use it, and the graphic screens' side of the status window's
// refresh tick. Neither side includes the other's headers: the status
// subsystem installs its values and its live data here, the graphic screens
// register their hooks, and each finds the other through these functions.
//
// Values by name: setpoints ("setpoint1".."setpoint8", "aosetpoint1"..
// "aosetpoint4"), meters ("kwhmeter1", "kwmeter1", "kwpmeter1",
// "kwptimemeter1", ...), the logic variable ("lvpos", "logicvardata",
// "lvdatacnt"), the poll mask ("cmdenb"), the board of a graphic edit
// ("adrcnt") and the success flags ("aicommflg", "setpcommflg", ... as
// "True" / "False").

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace tvx::livedata {

struct Provider {
    std::function<std::optional<QString>(const QString&)> get;
    std::function<bool(const QString&, const QString&)> set;
};

void install(Provider provider);
// The value of that name; nothing without a provider or for an unknown name.
std::optional<QString> value(const QString& name);
// Sets it; false without a provider, for an unknown name or a value that
// does not fit the variable.
bool setValue(const QString& name, const QString& value);


// One status field as the status window shows it.
struct Field {
    QString text;
    std::optional<int> colour; // back colour (RGB number, red in the low byte); none: the system colour
    // A zone-box page field: filled by a read that the box polled now
    // answered in this tick. The page holds on to the previous box's value
    // while a read goes unanswered, so a screen copies only these. A main
    // board's input or output box: decoded for the board polled now with
    // that board's own set-up (else it keeps a text shown before).
    bool answered = false;
};

class LiveData {
public:
    virtual ~LiveData() = default;
    // Public variables by name ("setpoint3", "aosetpoint1", "kwhmeter2",
    // "lvpos", "logicvardata", "lvcommflg", "aicommflg", "cmdenb", "adrcnt", ...)
    // as text; nothing for a name there is none of.
    virtual std::optional<QString> variable(const QString& name) = 0;
    virtual bool setVariable(const QString& name, const QString& value) = 0;
    // A status field by control name ("aitb3", "di1", "oiText9", "ao2",
    // "vavaistat11", "vavdi1", ...).
    virtual Field field(const QString& control) = 0;
    // Runs a public procedure by name ("soreceive", "soload", "aoreceive",
    // "aoload", "sreceive", "lsload", "logicvarreceive", "logicloadvar",
    // "qorlogicvarreceive", "qorlogicloadvar", "displayclr", "autonext").
    // False when the procedure failed or there is none of that name.
    virtual bool run(const QString& procedure) = 0;
    // The 24 schedule times and 224 schedule positions last read.
    virtual void getschedule(QStringList& times, QStringList& positions) = 0;
    // Number of board files of the job (the status window's job-file list).
    virtual int boardFileCount() = 0;
    // The refresh timer; loading the window hidden when it is not loaded.
    virtual void setTimerEnabled(bool on) = 0;
    virtual bool timerEnabled() = 0;
    virtual void setTimerInterval(int ms) = 0;
    virtual bool isVisible() = 0;
    // Unloads the status window when it is not visible.
    virtual void releaseIfHidden() = 0;
};

// The status window's live data and procedures; nullptr when none is registered.
void setLiveData(std::function<LiveData*()> source);
LiveData* liveData();

// What the graphic screens lend the status window's refresh tick.
struct GraphicHooks {
    std::function<bool()> visible;
    std::function<void()> loadf;
    std::function<void()> graphicenb;
    // The shown screen has an element of the current board of that type tag
    // and point number.
    std::function<bool(const QString& tag, int point)> shows;
    std::function<void()> rxdlogicdata;
    std::function<void()> qorrxdlogicdata;
    std::function<void()> loadvalue;
    std::function<int()> addresspos;
    std::function<bool()> saveflg;
    std::function<int()> lvaddress;
    std::function<void(QStringList& times, QStringList& positions)> gschedule;
};

void setGraphicHooks(GraphicHooks hooks);
// Empty members when no graphic window registered its hooks.
const GraphicHooks& graphicHooks();

} // namespace tvx::livedata
