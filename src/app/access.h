#pragma once
// Who may open what: the online-and-job check and the password levels of
// every menu item, hot key and toolbar button, in one table.

#include <QString>
#include <functional>
#include <initializer_list>

namespace tvx {

// The ways into a window that check access.
enum class Way {
    // File menu
    NewJob, OpenJob, PrintJob,
    // Program menu
    ZentrovaSetup, TimeSchedules, SetpointSetup, SetpointRange, Titles, Holiday, TimedOverrides, SensorSetup,
    GlobalSetup, HistoryMode, TimeDate,
    // Status, Graphics, Alarms, History menus
    BoardStatus, GraphicView, TemperatureAlarms, RetrieveHistory,
    // Communications menu
    Connect, SendData, RetrieveData,
    // Hot keys
    KeyDebug, KeyLogic, KeyPushbutton, KeyManual, KeyTimedOverride,
    // Toolbar
    ToolOpenJob, ToolConnect,
};

// Runs the checks of that way in their order, showing each refusal's
// message; true when the window may open.
bool mayOpen(Way way);

// openformchk: form1.openform := 1 when online and a job is open, else 0
// with the online-and-job message.
void openformchk();

// True when passwords are disabled or the user's level is in the set.
bool levelIn(std::initializer_list<int> levels);

} // namespace tvx
