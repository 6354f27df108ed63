#include "screens/register.h"

#include "app/livedata.h"
#include "app/openers.h"
#include "app/refresh.h"
#include "screens/blogic.h"
#include "screens/graphic.h"
#include "screens/graphicedit.h"
#include "screens/placement.h"

namespace tvx::screens {

void registerWindows()
{
    // Modeless; the menu and hot key have checked the level already.
    openers::setOpener(QString::fromLatin1(Blogic::kName), [] { blogic().show(); });
    openers::setOpener(QString::fromLatin1(Graphic::kName), [] { graphic().show(); });
    openers::setOpener(QString::fromLatin1(GraphicEdit::kName), [] { graphicedit().show(); });
    // The editor belongs to the graphic window: it goes when that window
    // goes, and the placement by mouse follows each new load of it.
    QObject::connect(&graphic(), &Window::windowLoaded, &placement(), [] { placement().attach(); });
    QObject::connect(&graphic(), &Window::windowUnloaded, &graphicedit(), [] { graphicedit().unload(UnloadMode::Code); });
    refresh::setSpecialStep(QString::fromLatin1(Graphic::kName), [] { graphic().refreshStep(); });
    livedata::GraphicHooks hooks;
    hooks.visible = [] { return graphic().isLoaded() && graphic().isVisible(); };
    hooks.loadf = [] { graphic().loadf(); };
    hooks.graphicenb = [] { graphic().graphicenb(); };
    hooks.shows = [](const QString& tag, int point) { return graphic().shows(tag, point); };
    hooks.rxdlogicdata = [] { graphic().rxdlogicdata(); };
    hooks.qorrxdlogicdata = [] { graphic().qorrxdlogicdata(); };
    hooks.loadvalue = [] { graphic().loadvalue(); };
    hooks.addresspos = [] { return graphic().addresspos(); };
    hooks.saveflg = [] { return graphic().saveflg(); };
    hooks.lvaddress = [] { return graphic().lvaddress(); };
    hooks.gschedule = [](QStringList& t, QStringList& p) { graphic().gschedule(t, p); };
    livedata::setGraphicHooks(std::move(hooks));
}

} // namespace tvx::screens
