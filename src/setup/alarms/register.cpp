#include "setup/alarms/register.h"

#include "setup/alarms/alarmstat.h"
#include "setup/alarms/didoalarms.h"
#include "setup/alarms/keypadaccess.h"

namespace tvx::alarms {

void registerWindows()
{
    registerDidoalarms();
    registerAlarmstat();
    registerAccess();
}

} // namespace tvx::alarms
