#include "setup/schedules/register.h"

#include "setup/schedules/holiday.h"

namespace tvx::schedules {

void registerWindows()
{
    registerHoliday();
}

} // namespace tvx::schedules
