#include "setup/points/register.h"

#include "setup/points/assignpoint.h"
#include "setup/points/iosetup.h"
#include "setup/points/setpoint.h"

namespace tvx::points {

void registerWindows()
{
    registerAssignPoint();
    registerIosetup();
    registerSetpoint();
}

} // namespace tvx::points
