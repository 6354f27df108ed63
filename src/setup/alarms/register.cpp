#include "setup/alarms/register.h"

#include "app/form1.h"
#include "app/openers.h"
#include "setup/alarms/alarmstat.h"
#include "setup/alarms/demand.h"
#include "setup/alarms/didoalarms.h"
#include "setup/alarms/keypadaccess.h"
#include "setup/alarms/kwhbilling.h"
#include "setup/alarms/kwhint.h"
#include "setup/alarms/kwstat.h"

namespace tvx::alarms {

namespace {
// The opener of a data-set window: its records copied in, its captions and
// values shown, then the window modal over the main window.
template <class W> void addOpener(bool (Form1::*open)(FileError*), const char* assign, const char* show)
{
    openers::setOpener(QString::fromLatin1(W::kName), [open, assign, show] {
        Form1& f = form1();
        W& w = win<W>();
        w.load();
        (f.*open)(nullptr);
        w.run(QString::fromLatin1(assign));
        w.run(QString::fromLatin1(show));
        w.showModal(&f);
    });
}
} // namespace

void registerWindows()
{
    // No menu opens the metering windows; they open by name.
    addOpener<KwhInt>(&Form1::openkwh, "mpassignin", "kwhdisplay");
    addOpener<Kwstat>(&Form1::openkwstat, "diassign", "dmdisplay");
    addOpener<KwhBilling>(&Form1::openbillstat, "diassign", "billdisplay");
    addOpener<Demand>(&Form1::opendemand, "lsassignout", "lsdisplay");
    registerDidoalarms();
    registerAlarmstat();
    registerAccess();
}

} // namespace tvx::alarms
