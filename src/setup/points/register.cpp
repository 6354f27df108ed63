#include "setup/points/register.h"

#include "setup/points/assignpoint.h"

namespace tvx::points {

void registerWindows()
{
    registerAssignPoint();
}

} // namespace tvx::points
