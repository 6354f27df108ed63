#include "setup/points/register.h"

#include "setup/points/assignpoint.h"
#include "setup/points/iosetup.h"

namespace tvx::points {

void registerWindows()
{
    registerAssignPoint();
    registerIosetup();
}

} // namespace tvx::points
