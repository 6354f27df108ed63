#include "screens/register.h"

#include "app/menus.h"
#include "screens/blogic.h"

namespace tvx::screens {

void registerWindows()
{
    // Modeless; the menu has checked the level already.
    menus::setOpener(QString::fromLatin1(Blogic::kName), [] { blogic().show(); });
}

} // namespace tvx::screens
