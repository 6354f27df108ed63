#include "setup/alarms/register.h"

#include "setup/alarms/demand.h"
#include "setup/alarms/kwhbilling.h"
#include "setup/alarms/kwhint.h"
#include "setup/alarms/kwstat.h"

namespace tvx::alarms {

void registerWindows()
{
    registerKwhInt();
    registerKwstat();
    registerKwhBilling();
    registerDemand();
}

} // namespace tvx::alarms
