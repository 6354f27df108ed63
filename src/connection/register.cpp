#include "connection/register.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "app/refresh.h"
#include "connection/autotype.h"
#include "connection/comm.h"
#include "connection/debugform.h"
#include "connection/globalcomm.h"
#include "connection/keyemul.h"
#include "connection/timedate.h"

#include <QAbstractButton>
#include <QComboBox>

namespace tvx::connection {

namespace {
// The periodic refresh reads the clock window's board clock and
// daylight-saving flag while it is loaded.
void readClock()
{
    Form1& f = form1();
    Timedate& td = timedate();
    auto* exit = td.control<QAbstractButton>(QStringLiteral("tddone"));
    refresh::markBusy(exit);
    td.tdreceive();
    // Edit pressed while the clock was read: the flag and country the user
    // may now change are not read over.
    if (!td.editMode())
        td.dstrxd();
    if (!td.isLoaded())
        return;
    exit = td.control<QAbstractButton>(QStringLiteral("tddone"));
    refresh::markIdle(exit);
    f.updone = false;
    if (exit)
        exit->setText(QStringLiteral("&Exit"));
    if (!td.isVisible())
        td.unload();
}
} // namespace

void registerWindows()
{
    refresh::setSpecialStep(QString::fromLatin1(Timedate::kName), readClock);
    refresh::setSendStep(QString::fromLatin1(Timedate::kName), [] {
        timedate().tdload();
        timedate().sendFlagAndCountry();
    });
    registerDataSetWindow(QString::fromLatin1(Globalcomm::kName), [] { return &globalcomm(); });
    openers::setOpener(QStringLiteral("comm"), [] {
        installLinks();
        Comm& c = comm();
        // The site list offers every job folder there is now.
        c.addsystem();
        c.findsysname();
        c.show();
    });
    openers::setOpener(QStringLiteral("globalcomm"), [] {
        form1().openglobalcomm();
        Globalcomm& g = globalcomm();
        g.gsdisplay();
        g.showModal(&form1());
    });
    openers::setOpener(QStringLiteral("debugform"), [] {
        if (Debugform::mayOpen())
            debugform().show();
    });
    openers::setOpener(QStringLiteral("keyemul"), [] { keyemul().show(); });
    // "&Time/Date": the clock window, modal over the main window.
    openers::setOpener(QString::fromLatin1(Timedate::kName), [] { timedate().showModal(&form1()); });
}

void installLinks()
{
    jobstore::Links& l = jobstore::links();
    l.phonedat = [] { return comm().phonedat; };
    l.setstring = [] { return comm().setstring; };
    l.baudbox = [] { return comm().baudbox()->currentText(); };
    l.loadConnection = [] { comm().load(); };
    l.addsystem = [] { comm().addsystem(); };
    l.findSite = [](const QString& site) {
        Comm& c = comm();
        c.AutoType1()->setText(site);
        c.findsysname();
    };
    l.showConnectionModal = [](Window* owner) { comm().showModal(owner); };
}

void showModal(Window* owner)
{
    installLinks();
    comm().showModal(owner);
}

} // namespace tvx::connection
