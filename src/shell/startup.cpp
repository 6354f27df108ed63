#include "shell/startup.h"

#include "app/form1.h"
#include "app/frmabout.h"
#include "app/frmsplash.h"
#include "app/jobedit.h"
#include "app/login.h"
#include "app/openjob.h"
#include "app/pwsetup.h"
#include "app/qa.h"
#include "app/report/printjob.h"
#include "common/wait.h"
#include "common/window.h"
#include "connection/register.h"
#include "history/register.h"
#include "link/form6.h"
#include "link/serialport.h"
#include "link/tcpclient.h"
#include "screens/register.h"
#include "setup/alarms/register.h"
#include "setup/points/register.h"
#include "setup/schedules/register.h"
#include "shell/menus.h"
#include "shell/toolbar.h"
#include "status/register.h"
#include "transfer/register.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>
#include <cstdint>

namespace tvx {

namespace {
// The connection window, modal over the main window or the login.
void showConnectionWindow(Window* owner)
{
    connection::showModal(owner);
}
} // namespace

namespace startup {

void registerOpeners()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    menus::setOpener(QStringLiteral("login:passwords"), [] { pwsetup().openFromMenu(&form1()); });
    menus::setOpener(QStringLiteral("frmAbout"), [] { frmAbout().show(); });
    menus::setOpener(QStringLiteral("Q_A"), [] { qa().show(); });
    menus::setOpener(QStringLiteral("openjob"), [] { openjob().showModal(&form1()); });
    menus::setOpener(QStringLiteral("Jobedit"), [] { jobedit().showModal(&form1()); });
    // Passwords are often set up before any job exists: with no board file
    // open there is nothing to save besides the password file.
    Pwsetup::saveBoardFile = [] {
        if (form1().boardFileOpen())
            form1().dbsave();
    };
    // "&Print Job" opens the report window modeless.
    menus::setOpener(QStringLiteral("printjob"), [] { printjob().show(); });
    Login::showConnectionWindow = [](Window* owner) { showConnectionWindow(owner); };
    // The connection window ("comm"), global communication, the debug
    // window and the keypad emulator.
    connection::registerWindows();
    // The windows of every subsystem.
    points::registerWindows();
    schedules::registerWindows();
    alarms::registerWindows();
    status::registerWindows();
    history::registerWindows();
    screens::registerWindows();
    transfer::registerWindows();
}

void install()
{
    Form1::installLinkHost();
    ShellSteps s;
    s.buildMenus = [](QMainWindow* w) { menus::build(w); };
    s.buildToolbar = [](QToolBar* bar, FileListBox* jobfile) { toolbar::build(bar, jobfile); };
    s.registerOpeners = registerOpeners;
    s.showSplash = showSplash;
    s.closeSplash = closeSplash;
    s.readPasswords = readPasswords;
    s.showLogin = showLogin;
    s.showConnection = showConnection;
    Form1::installShell(std::move(s));
}

} // namespace startup

namespace startup {

void showSplash()
{
    frmSplash().show();
}
void closeSplash()
{
    frmSplash().unload();
}
bool readPasswords()
{
    // A new program folder starts with passwords off, as an installer sets
    // it up; a password file removed later is reported when it is read.
    Pwsetup::writeFirstStartFile();
    pwsetup().pwdbopen();
    return pwsetup().pwenbTicked();
}
void showLogin()
{
    pwsetup().logintype = 1;
    login().showModal(&form1());
}
void showConnection()
{
    showConnectionWindow(&form1());
}
void closeLinks(bool full)
{
    form6().closeLinks(full);
}
void closeBoardFile()
{
    form1().closeBoardFile();
}
void hangupLinks()
{
    Form6& f6 = form6();
    f6.newConnection();
    // The link is no TCP link any more: a poll after the hang-up finds no
    // link open and stops, as on a closed serial port, instead of sending
    // into the socket the user closed and calling that a communications
    // error.
    f6.comm.internetflg = false;
    if (f6.tcpClient().state() != TcpClient::Closed)
        f6.tcpClient().close();
    if (f6.MSComm1().portOpen())
        f6.MSComm1().setPortOpen(false);
    f6.cdetect = 0;
    // A reply awaited now will not come: the wait ends as failed.
    f6.timeout = static_cast<std::int32_t>(std::lround(f6.tdelay));
}
void saveJob()
{
    Form1& f = form1();
    f.saveform();
    tvx::doEvents();
    f.dbsave();
}

} // namespace startup
} // namespace tvx
