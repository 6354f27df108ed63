#include "history/register.h"

#include "history/hismode.h"
#include "history/histupload.h"

namespace tvx::history {

void registerWindows()
{
    registerHismode();
    registerHistupload();
}

} // namespace tvx::history
