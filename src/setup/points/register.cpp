/*
 * Registers each point-setup window, through its own register function, in one pass.
 */
#include "setup/points/register.h"

#include "setup/points/analogout.h"
#include "setup/points/assignpoint.h"
#include "setup/points/iosetup.h"
#include "setup/points/locking.h"
#include "setup/points/manual.h"
#include "setup/points/reset.h"
#include "setup/points/setpoint.h"
#include "setup/points/tolvanex.h"

namespace tvx::points {

void registerWindows()
{
    registerAssignPoint();
    registerIosetup();
    registerSetpoint();
    registerAnalogout();
    registerReset();
    registerTolvanex();
    // The Manual opener set here refuses to open while offline.
    registerManual();
    registerLocking();
}

} // namespace tvx::points
