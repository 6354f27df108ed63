/*
 * Registers the schedule windows by calling each one's own register function in turn, so that
 * callers need only this one entry to make all six available.
 */
#include "setup/schedules/register.h"

#include "setup/schedules/daily.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/leadlag.h"
#include "setup/schedules/litecontrol.h"
#include "setup/schedules/pboverride.h"
#include "setup/schedules/timeoverride.h"

namespace tvx::schedules {

void registerWindows()
{
    registerHoliday();
    registerLitecontrol();
    registerLeadlag();
    registerTimeoverride();
    registerPboverride();
    registerDaily();
}

} // namespace tvx::schedules
