#include "status/register.h"

#include "status/dostat.h"

namespace tvx::status {

void registerWindows()
{
    registerDostat();
}

} // namespace tvx::status
