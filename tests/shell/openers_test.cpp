// Every menu item, hot key and toolbar button whose window is built, through
// the openers the subsystems really register (no stand-ins): the window
// must appear.

#include "app/form1.h"
#include "common/window.h"
#include "shell/toolbar.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QMainWindow>
#include <QTest>
#include <QTimer>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

class OpenerWalk : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form1().load();
        form1().mainWindow()->show();
    }

    // Runs the way in; true when the window became visible. A modal window
    // is seen (and closed) from inside its own loop.
    bool appears(const QString& way, const QString& window)
    {
        bool seen = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Window* w = WindowRegistry::instance().find(window);
            if (w && w->isVisible()) {
                seen = true;
                watch.stop();
                w->unload();
            }
        });
        watch.start();
        const QString kind = way.section(':', 0, 0), what = way.section(':', 1);
        if (kind == "menu") {
            auto* a = form1().mainWindow()->findChild<QAction*>(what);
            if (!a)
                return false;
            a->trigger();
        } else if (kind == "key") {
            QTest::keyClick(form1().mainWindow(), what.at(0).toLatin1(), Qt::AltModifier);
        } else {
            toolbar::buttonClick(what.toLatin1().constData());
        }
        for (int i = 0; i < 5 && !seen; ++i)
            test::pumpEvents();
        return seen;
    }
};

} // namespace

TEST_F(OpenerWalk, EveryBuiltWindowAppearsFromItsMenuKeyOrButton)
{
    struct Case {
        const char* way;
        const char* window;
        int jobstat; // New Job needs no job open
    } cases[] = {
        {"menu:mnuprogtimdat", "timedate", 1}, {"menu:mnuholsch", "holiday", 1},
        {"menu:mnupointassign", "assignpoint", 1}, {"menu:mnuglobal", "globalcomm", 1},
        {"menu:mnuconnectl", "comm", 1},      {"menu:mnuopen", "openjob", 1},
        {"menu:mnuedit", "Jobedit", 1},        {"menu:mnuprint", "printjob", 1},
        {"menu:mnunew", "Q_A", 0},             {"menu:mnupassords", "login", 1},
        {"menu:mnuabout", "frmAbout", 1},      {"key:d", "debugform", 1},
        {"button:openjob", "openjob", 1},      {"button:connect", "comm", 1},
        {"menu:mnulightcntrl", "litecontrol", 1}, {"menu:mnuhismode", "hismode", 1},
        {"menu:mnudownload", "histupload", 1},  {"key:l", "blogic", 1},
    };
    // Passwords are on with a level-4 password, so "Pass&words" asks for it.
    QFile pw(homeFile("Kestrix.dll"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("\r\n\r\n\r\n\r\nfour\r\n\r\n 1 \r\n");
    pw.close();
    for (const Case& c : cases) {
        Form1& f = form1();
        f.online = 1;
        f.sysmode = 1;
        f.jobstat = c.jobstat;
        f.passwordenb = 0;
        Dialogs::clear();
        EXPECT_TRUE(appears(c.way, c.window)) << c.way << " " << Dialogs::shownTexts().join('|').toStdString();
    }
}
