// Every window of the program on a 1366 x 768 screen, opened the way the
// menus, hot keys, start-up and the openers open it, against the simulated
// board with a job open: each button, check box, option button and label
// shows its whole text and can be read, and the window fits the screen's
// available area. Every page of its tab controls is looked at; the pictures
// are kept in windowfit-shots/ beside the test program.

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "app/pwsetup.h"
#include "boardsim/commands_alarms.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_daily.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_locking.h"
#include "boardsim/commands_manual.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_tempalarm.h"
#include "common/recordfile.h"
#include "shell/menus.h"
#include "shell/startup.h"
#include "support/setupfixture.h"
#include "support/windowfit.h"
#include "transfer/dwnload.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QRadioButton>
#include <QTimer>

#include <algorithm>

using namespace tvx;
using namespace tvx::test;

namespace {

const bool kSmallScreen = [] {
    windowfit::useSmallScreen();
    return true;
}();

struct Opening {
    const char* window; // the window's name in the registry
    const char* way;    // menu:<item>, key:<letter>, open:<opener>, start, splash, passwords, hidden
    const char* shot;   // the picture's name
    int btype = 1;      // the board type of the open board file
    const char* menu = nullptr; // a menu item of the window chosen once it is up
};

const Opening kWays[] = {
    {"form1", "start", "form1"},
    {"frmSplash", "splash", "frmSplash"},
    {"Q_A", "menu:mnunew", "Q_A"},
    {"openjob", "menu:mnuopen", "openjob"},
    {"Jobedit", "menu:mnuedit", "Jobedit"},
    {"printjob", "menu:mnuprint", "printjob"},
    {"login", "menu:mnupassords", "login"},
    {"pwsetup", "passwords", "pwsetup"},
    {"tolvanex", "menu:mnutolvanex", "tolvanex"},
    {"litecontrol", "menu:mnulightcntrl", "litecontrol"},
    {"setpoint", "menu:mnutemp", "setpoint"},
    {"reset", "menu:mnuspunocc", "reset"},
    {"assignpoint", "menu:mnupointassign", "assignpoint"},
    {"holiday", "menu:mnuholsch", "holiday"},
    {"leadlag", "menu:mnuleadlag", "leadlag"},
    {"iosetup", "menu:mnusensesetup", "iosetup"},
    {"globalcomm", "menu:mnuglobal", "globalcomm"},
    {"hismode", "menu:mnuhismode", "hismode"},
    {"timedate", "menu:mnuprogtimdat", "timedate"},
    {"dostat", "menu:mnuIo", "dostat"},
    {"dostat", "menu:mnuIo", "dostat-zonebox", 2},
    {"graphic", "menu:mnugraphic", "graphic"},
    {"graphic", "menu:mnugraphic", "graphic-programming", 1, "mnuprogmode"},
    {"graphicedit", "open:graphicedit", "graphicedit"},
    {"alarm", "menu:mnualrm", "alarm"},
    {"histupload", "menu:mnudownload", "histupload"},
    {"frmAbout", "menu:mnuabout", "frmAbout"},
    {"comm", "menu:mnuconnectl", "comm"},
    {"dwnload", "menu:mnudl", "dwnload-send"},
    {"dwnload", "menu:mnuupload", "dwnload-retrieve"},
    {"debugform", "key:D", "debugform"},
    {"blogic", "key:L", "blogic"},
    {"pboverride", "key:P", "pboverride"},
    {"Manual", "key:M", "Manual"},
    {"timeoverride", "key:T", "timeoverride"},
    {"flashupdate", "open:loadf", "flashupdate"},
    {"keyemul", "open:keyemul", "keyemul"},
    // Windows no menu, button or key opens, through their openers.
    {"kwh_int", "open:kwh_int", "kwh_int"},
    {"kwstat", "open:kwstat", "kwstat"},
    {"kwhbilling", "open:kwhbilling", "kwhbilling"},
    {"demand", "open:demand", "demand"},
    {"didoalarms", "open:didoalarms", "didoalarms"},
    {"alarmstat", "open:alarmstat", "alarmstat"},
    {"Access", "open:Access", "Access"},
    {"histdisplay", "open:histdisplay", "histdisplay"},
    {"diagnos", "open:diagnos", "diagnos"},
    // Windows that are only ever loaded hidden for their data: shown here
    // all the same.
    {"daily", "hidden", "daily"},
    {"locking", "hidden", "locking"},
    {"analogout", "hidden", "analogout"},
};

class WindowFit : public SetupTest, public ::testing::WithParamInterface<Opening> {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        startup::registerOpeners();
        for (auto add : {boardsim::addAlarmCommands, boardsim::addAnalogOutCommands, boardsim::addDailyCommands,
                         boardsim::addHistoryCommands, boardsim::addIosetupCommands, boardsim::addLightingCommands,
                         boardsim::addLockingCommands, boardsim::addManualCommands, boardsim::addMeteringCommands,
                         boardsim::addOverrideCommands, boardsim::addSetpointCommands, boardsim::addStatusCommands,
                         boardsim::addTempAlarmCommands})
            add(*board);
        Form1& f = form1();
        f.passwordenb = 0;
        f.btype = static_cast<std::uint8_t>(GetParam().btype);
        menus::build(f.mainWindow());
    }

    // Opens the window its way and looks at it as soon as it shows (from
    // inside its own loop when it is modal); then closes it, and any window
    // that comes up modal after it (start-up ends with the connection
    // window).
    QStringList openAndInspect(const Opening& w)
    {
        const QString name = QString::fromLatin1(w.window);
        QStringList faults;
        bool seen = false;
        QTimer watch;
        watch.setInterval(1);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (seen) {
                for (Window* other : WindowRegistry::instance().loadedSnapshot())
                    if (other->isModalRunning() && !other->unload())
                        other->hide();
                return;
            }
            Window* win = WindowRegistry::instance().find(name);
            if (!win || !win->isVisible() || form6().busy())
                return;
            seen = true;
            if (w.menu)
                if (auto* item = win->form()->findChild<QAction*>(QString::fromLatin1(w.menu)))
                    item->trigger();
            faults = windowfit::inspect(win->form(), QString::fromLatin1(w.shot));
            if (win != &form1() && !win->unload())
                win->hide();
        });
        watch.start();
        open(QString::fromLatin1(w.way), name);
        for (int i = 0; i < 200 && !seen; ++i)
            pumpEvents(2);
        if (!seen)
            faults << name + QStringLiteral(" did not appear ") + Dialogs::shownTexts().join(QLatin1Char('|'));
        return faults;
    }

    void open(const QString& way, const QString& window)
    {
        const QString kind = way.section(QLatin1Char(':'), 0, 0), what = way.section(QLatin1Char(':'), 1);
        Form1& f = form1();
        if (kind == u"menu") {
            if (what == u"mnunew")
                f.jobstat = 0;
            if (what == u"mnupassords") {
                // Passwords are on with a level-4 password, so "Pass&words"
                // asks for it.
                QFile pw(homeFile("Kestrix.dll"));
                if (pw.open(QIODevice::WriteOnly))
                    pw.write("\r\n\r\n\r\n\r\nfour\r\n\r\n 1 \r\n");
            }
            menus::click(what);
        } else if (kind == u"key") {
            QKeyEvent key(QEvent::KeyPress, Qt::Key_A + (what.at(0).unicode() - 'A'), Qt::AltModifier);
            menus::hotKey(&key);
        } else if (kind == u"open") {
            if (what == u"graphicedit")
                openers::open(QStringLiteral("graphic"));
            openers::open(what);
        } else if (kind == u"start") {
            f.startup();
        } else if (kind == u"splash") {
            startup::showSplash();
        } else if (kind == u"passwords") {
            // As the login window opens it once the password is right.
            pwsetup().showModal(&f);
        } else if (kind == u"hidden") {
            dataSetWindow(window)->show();
        }
    }
};

TEST_P(WindowFit, ShowsEveryTextWholeAndFitsTheScreen)
{
    const QStringList faults = openAndInspect(GetParam());
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(Tolvanex, WindowFit, ::testing::ValuesIn(kWays),
                         [](const ::testing::TestParamInfo<Opening>& info) {
                             std::string s = info.param.shot;
                             for (char& c : s)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return s;
                         });

// The bulk transfer window's board count next to "System Board Count:" is
// written only when a run starts, on a window already laid out: it has its
// room from the opening and shows whole after a run, for one board file and
// for the most a new job holds.
class BoardCountFit : public SetupTest {};

TEST_F(BoardCountFit, ShowsWholeAfterARun)
{
    const QString dir = QFileInfo(boardPath).absolutePath();
    openjob().jobpath = dir;
    Dwnload& d = dwnload();
    int files = 1;
    for (const int boards : {1, 32}) {
        SCOPED_TRACE(boards);
        for (; files < boards; ++files)
            ASSERT_TRUE(record::writeTextFile(dir + QStringLiteral("/board%1.KVL").arg(files + 1), 128,
                                              QStringList(1695), nullptr));
        d.show();
        pumpEvents(10);
        QLabel* count = d.brdcnt();
        EXPECT_GE(count->contentsRect().width(), count->fontMetrics().horizontalAdvance(QStringLiteral("32")));
        d.dlall()->click(); // no data set: the run only counts the boards
        d.brddl()->setChecked(true);
        d.dlapply_Click();
        pumpEvents(10);
        ASSERT_EQ(count->text(), QString::number(boards));
        const QFontMetrics fm = count->fontMetrics();
        EXPECT_GE(count->contentsRect().width(),
                  std::max(fm.horizontalAdvance(count->text()), fm.boundingRect(count->text()).right() + 1));
        EXPECT_TRUE(count->isVisible());
        const QStringList faults = windowfit::inspect(d.form(), QStringLiteral("dwnload-count"));
        EXPECT_TRUE(faults.isEmpty()) << faults.join(QLatin1Char('\n')).toStdString();
        ASSERT_TRUE(d.unload());
    }
}

} // namespace
