#include "setup/schedules/register.h"

#include "setup/schedules/daily.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/litecontrol.h"

namespace tvx::schedules {

void registerWindows()
{
    registerHoliday();
    registerLitecontrol();
    registerDaily();
}

} // namespace tvx::schedules
