/*
 * Registers the folder's three windows in turn: hismode, histupload, then histdisplay.
 */
#include "history/register.h"

#include "history/hismode.h"
#include "history/histdisplay.h"
#include "history/histupload.h"

namespace tvx::history {

void registerWindows()
{
    registerHismode();
    registerHistupload();
    registerHistdisplay();
}

} // namespace tvx::history
