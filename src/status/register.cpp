#include "status/register.h"

#include "status/dostat.h"
#include "status/zones/flashwindow.h"

namespace tvx::status {

void registerWindows()
{
    registerDostat();
    registerFlashWindow();
}

} // namespace tvx::status
