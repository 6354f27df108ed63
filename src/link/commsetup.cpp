/*
 * Wires the connection windows into the application. It registers the global comm window as a
 * data-set window, sets the menu openers, and points the job store's links at the comm window.
 * Each link calls comm() when used, so it reads the window's current values. installLinks runs
 * before the comm window is shown, by its opener or by showModal.
 */
#include "link/commsetup.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/menus.h"
#include "link/autotype.h"
#include "link/comm.h"
#include "link/debugform.h"
#include "link/globalcomm.h"
#include "link/keyemul.h"

#include <QComboBox>

namespace tvx::connection {

void registerOpeners()
{
    registerDataSetWindow(QString::fromLatin1(Globalcomm::kName), [] { return &globalcomm(); });
    menus::setOpener(QStringLiteral("comm"), [] {
        installLinks();
        Comm& c = comm();
        c.findsysname();
        c.show();
    });
    menus::setOpener(QStringLiteral("globalcomm"), [] {
        form1().openglobalcomm();
        Globalcomm& g = globalcomm();
        g.gsdisplay();
        g.showModal(&form1());
    });
    menus::setOpener(QStringLiteral("debugform"), [] {
        // When mayOpen refuses, the menu entry shows nothing.
        if (Debugform::mayOpen())
            debugform().show();
    });
    menus::setOpener(QStringLiteral("keyemul"), [] { keyemul().show(); });
}

void installLinks()
{
    jobstore::Links& l = jobstore::links();
    l.phonedat = [] { return comm().phonedat; };
    l.setstring = [] { return comm().setstring; };
    l.baudbox = [] { return comm().baudbox()->currentText(); };
    l.loadConnection = [] { comm().load(); };
    l.addsystem = [] { comm().addsystem(); };
    // Puts the site in the AutoType1 box, then runs the same findsysname the comm opener runs
    // before showing.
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
