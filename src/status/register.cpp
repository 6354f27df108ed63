#include "status/register.h"

#include "status/zones/flashwindow.h"

namespace tvx::status {

void registerWindows()
{
    registerFlashWindow();
}

} // namespace tvx::status
