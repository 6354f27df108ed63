#include "screens/register.h"

#include "app/openers.h"
#include "screens/blogic.h"

namespace tvx::screens {

void registerWindows()
{
    // Modeless; the menu and hot key have checked the level already.
    openers::setOpener(QString::fromLatin1(Blogic::kName), [] { blogic().show(); });
}

} // namespace tvx::screens
