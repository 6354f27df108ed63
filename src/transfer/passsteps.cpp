/*
 * Holds the fixed tables a bulk transfer pass walks, one for send and one for retrieve, with one
 * row per data set in pass order naming its box, its window, the procedures that move it and its
 * entry, plus the map from each box to its check box's name. Each table is a function-local
 * static, built on the first call and returned by reference after, so a caller may keep the
 * reference. Several rows can share one box: Unoccupied has three, Kwh and History two each. The
 * rows after the first for a box mostly carry an empty title.
 */
#include "transfer/passsteps.h"

#include "transfer/tally.h"

namespace tvx::transfer {

// Gives the object name of the check box behind each Box; Titles maps to "enbpoint" rather than a
// dl-prefixed name. A value outside the enumeration falls past the switch and gets an empty
// string.
QString boxName(Box b)
{
    switch (b) {
    case Box::Holiday: return QStringLiteral("dlholiday");
    case Box::Occupied: return QStringLiteral("dloccupied");
    case Box::Unoccupied: return QStringLiteral("dlunoccupied");
    case Box::Daily: return QStringLiteral("dldaily");
    case Box::Lite: return QStringLiteral("dllite");
    case Box::Alarm: return QStringLiteral("dlalarm");
    case Box::Kwh: return QStringLiteral("dlkwh");
    case Box::Pushbutton: return QStringLiteral("dlpushbutton");
    case Box::Keypad: return QStringLiteral("dlkeypad");
    case Box::Lock: return QStringLiteral("dllock");
    case Box::Sensor: return QStringLiteral("dlsensor");
    case Box::History: return QStringLiteral("dlhistory");
    case Box::Titles: return QStringLiteral("enbpoint");
    }
    return {};
}

// Rows are in the order a send pass runs them. The integer after the save procedure is the row's
// entry: Daily and Titles use the named constants kDailyEntry1 and kTitlesEntry, and the two
// History rows share entry 20. Every send row has an empty save procedure, since nothing is stored
// back. Only the Keypad row carries Rule::LinkOnly. The demand row alone lists two procedures and
// sets its flag true.
const std::vector<PassStep>& sendSteps()
{
    using K = StepKind;
    static const std::vector<PassStep> steps = {
        {Box::Holiday, 0, "Send Data Holiday Schedules ...", "holiday", "openhol", false, {"hsload"}, "", 1},
        {Box::Occupied, 0, "Send Data Setpoint Occupied Schedules ...", "setpoint", "opensetpoint", false,
         {"soload"}, "", 2},
        {Box::Unoccupied, 0, "Send Data Reset Control Schedules ...", "reset", "openreset", false, {"rstload"}, "",
         3},
        {Box::Unoccupied, 0, "", "leadlag", "openleadlag", false, {"llload"}, "", 4},
        {Box::Unoccupied, 6, "", "analogout", "openanalogout", false, {"aoload"}, "", 5},
        {Box::Daily, 0, "Send Data Daily Schedule ...", "daily", "opendaily", false, {"dsload"}, "", kDailyEntry1,
         K::Daily},
        {Box::Lite, 9, "Send Data Time Schedule ...", "litecontrol", "openlitecontrol", false,
         {"litecontorlload"}, "", 21},
        {Box::Alarm, 0, "Send Data Alarm Schedules ...", "alarm", "openalarm", false, {"alload"}, "", 14},
        {Box::Kwh, 0, "Send Data kwh/kw load shedding Schedules ...", "kwh_int", "openkwh", false, {"kwhload"}, "",
         15},
        {Box::Kwh, 0, "", "demand", "opendemand", true, {"lsload", "peakspload"}, "", 16},
        {Box::Pushbutton, 0, "Send Data Pushbutton Overrides Schedules ...", "pboverride", "openpboverride", false,
         {"pbload"}, "", 17},
        {Box::Keypad, 0, "Send Data Keypad Schedules ...", "Access", "openaccess", false, {"accsnd"}, "", 18,
         K::Plain, Rule::LinkOnly},
        {Box::Lock, 0, "Send Data Locking Schedule ...", "locking", "openlocking", false, {"olload"}, "", 19},
        {Box::Sensor, 9, "Send Data Sensor Setup ...", "iosetup", "openiosetup", false, {"ioload"}, "", 22},
        {Box::History, 0, "Send Data History Mode ...", "hismode", "openhismode", false, {"hmload"}, "", 20},
        {Box::History, 17, "Send Data Global Communication ...", "globalcomm", "openglobalcomm", false, {"gsload"},
         "", 20},
        {Box::Titles, 17, "Sending Point Assignment Data ...", "assignpoint", "", false, {"sendpa"}, "",
         kTitlesEntry, K::Titles},
    };
    return steps;
}

// Retrieve rows follow the send table's order with receive procedures and a save procedure through
// which the read set is stored back, except Titles, whose save procedure is empty. There is no
// Keypad row, so a ticked Keypad box has no retrieve step. Every row takes Rule::LinkOnly through
// the constant R, and the demand row's flag is false here.
const std::vector<PassStep>& retrieveSteps()
{
    using K = StepKind;
    constexpr Rule R = Rule::LinkOnly;
    static const std::vector<PassStep> steps = {
        {Box::Holiday, 0, "Receive Holiday Schedules ...", "holiday", "openhol", false, {"hsreceive"}, "savehol", 1,
         K::Plain, R},
        {Box::Occupied, 0, "Receive Setpoint Occupied Schedules ...", "setpoint", "opensetpoint", false,
         {"soreceive"}, "savesetpoint", 2, K::Plain, R},
        {Box::Unoccupied, 0, "Receive Reset Control Schedules ...", "reset", "openreset", false, {"rstreceive"},
         "savereset", 3, K::Plain, R},
        {Box::Unoccupied, 0, "", "leadlag", "openleadlag", false, {"llreceive"}, "saveleadlag", 4, K::Plain, R},
        {Box::Unoccupied, 6, "", "analogout", "openanalogout", false, {"aoreceive"}, "saveanalogout", 5, K::Plain,
         R},
        {Box::Daily, 0, "Receive Daily Schedule ...", "daily", "opendaily", false, {"dsreceive"}, "savedaily",
         kDailyEntry1, K::Daily, R},
        {Box::Lite, 9, "Receive Data Lighting Schedule ...", "litecontrol", "openlitecontrol", false, {"lsreceive"},
         "savelitecontrol", 21, K::Plain, R},
        {Box::Alarm, 0, "Receive Data Alarm Schedules ...", "alarm", "openalarm", false, {"alreceive"}, "savealarm",
         14, K::Plain, R},
        {Box::Kwh, 0, "Receive Data kwh/kw load shedding Schedules ...", "kwh_int", "openkwh", false,
         {"kwhreceive"}, "savekwh", 15, K::Plain, R},
        {Box::Kwh, 0, "", "demand", "opendemand", false, {"lsreceive", "peaksprxd"}, "savedemand", 16, K::Plain, R},
        {Box::Pushbutton, 0, "Receive Data Pushbutton Overrides Schedules ...", "pboverride", "openpboverride", false,
         {"pbreceive"}, "savepboverride", 17, K::Plain, R},
        {Box::Lock, 0, "Receive Data Locking Schedule ...", "locking", "openlocking", false, {"olreceive"},
         "savelocking", 19, K::Plain, R},
        {Box::Sensor, 9, "Receive Data Sensor Setup ...", "iosetup", "openiosetup", false, {"ioreceive"},
         "saveiosetup", 22, K::Plain, R},
        {Box::History, 0, "Send Data History Mode ...", "hismode", "openhismode", false, {"hmreceive"},
         "savehismode", 20, K::Plain, R},
        {Box::History, 17, "Receive Data Global Communication ...", "globalcomm", "openglobalcomm", false,
         {"gsreceive"}, "saveglobalcomm", 20, K::Plain, R},
        {Box::Titles, 17, "Receive Point Assignment Data ...", "assignpoint", "", false, {"readpa"}, "",
         kTitlesEntry, K::Titles, R},
    };
    return steps;
}

} // namespace tvx::transfer
