/*
 * Checks the main window's menu and hot-key gatekeeping without showing real windows. SetUp loads
 * Form1 and replaces each listed window's opener with one that records its name in opened. Each
 * case sets the online flag, sysmode and jobstat, password enabling and level through state, which
 * also clears opened and the shown dialog texts. It then triggers an action by object name or
 * presses a key, and compares the dialog texts, in order, and the opened names. The last test
 * holds the link with Form6::Hold to see which waiting items still run after a new connection.
 */
#include "app/access.h"
#include "app/form1.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "link/form6.h"
#include "shell/menus.h"
#include "support/testsupport.h"

#include <QAction>
#include <QMainWindow>
#include <QMenuBar>
#include <QTest>

using namespace tvx;
using tvx::test::WindowTest;

namespace {
// Refusal texts are compared exactly, spacing included; kHot4 has two spaces after "A", unlike
// kL34.
const QString kJob = "You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !";
const QString kL34 = "You Must Have A Level 3 or Level 4 Password To View This Window";
const QString kL234 = "You Must Have A Level 2 or Higher Password To View This Window";
const QString kL14 = "You Must Have A Level 1 or Higher Password To View This Window";
const QString kL04 = "You Must Have A Level 0 - 4 Password To View This Window";
const QString kHot4 = "You Must Have A  Level 4 Password To View This Window";
const QString kOnline = "You must be Online before opening this Window";

class MenuTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        form1().load();
        // Each listed name gets a recording opener, including the two download modes
        // "dwnload:send" and "dwnload:retrieve". An item that would open one of these windows adds
        // its name to opened instead.
        for (const char* w : {"tolvanex",     "litecontrol", "setpoint",     "reset",
                              "assignpoint",  "holiday",     "leadlag",      "iosetup",
                              "globalcomm",   "hismode",     "timedate",     "dostat",
                              "graphic",      "alarm",       "histupload",   "comm",
                              "debugform",    "blogic",      "pboverride",   "Manual",
                              "timeoverride", "openjob",     "Q_A",          "Jobedit",
                              "printjob",     "frmAbout",    "dwnload:send", "dwnload:retrieve"}) {
            const QString name = QString::fromLatin1(w);
            menus::setOpener(name, [this, name] { opened << name; });
        }
    }
    // sysmode and jobstat are set from one argument, so a case gives a single job-open flag.
    // Clearing opened and the dialog log keeps each case to its own effects.
    void state(int online, int sysmode, int passwordenb, int level)
    {
        Form1& f = form1();
        f.online = online;
        f.sysmode = sysmode;
        f.jobstat = sysmode;
        f.passwordenb = passwordenb;
        f.pwlevel = level;
        opened.clear();
        Dialogs::clear();
    }
    void trigger(const char* item)
    {
        auto* a = form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    QStringList opened;
};
} // namespace

TEST_F(MenuTest, MenuTreeCarriesTheItemNames)
{
    QMenuBar* bar = form1().mainWindow()->menuBar();
    QStringList menus;
    // Each top-level action of the menu bar carries a menu, whose object names are collected in
    // bar order.
    for (QAction* a : bar->actions())
        menus << a->menu()->objectName();
    EXPECT_EQ(menus, (QStringList{"mnufile", "mnuprogram", "mnustatus", "mnunewgraphic", "mnualarms",
                                  "mnuhistory", "mnucomm"}));
    auto* holiday = form1().mainWindow()->findChild<QAction*>("mnuholsch");
    ASSERT_NE(holiday, nullptr);
    EXPECT_EQ(holiday->text(), "&Holiday Schedule");
    EXPECT_EQ(form1().mainWindow()->findChild<QAction*>("mnuconnectl")->text(), "Connect ");
}

TEST_F(MenuTest, ItemsRefuseWithTheirTexts)
{
    struct Case {
        const char* item;
        int online, sysmode, pwenb, level;
        QStringList texts;
        const char* opens; // nullptr: nothing opens
    } cases[] = {
        // passwords disabled: every level check passes
        {"mnutemp", 1, 1, 0, 0, {}, "setpoint"},
        {"mnutemp", 0, 1, 0, 0, {kJob}, nullptr},
        {"mnutemp", 0, 1, 1, 1, {kJob, kL34}, nullptr},
        {"mnutemp", 1, 1, 1, 1, {kL34}, nullptr},
        {"mnuIo", 1, 1, 1, 1, {}, "dostat"},
        {"mnuIo", 1, 1, 1, 5, {kL14}, nullptr},
        // the warning items: online without a job the window opens after the
        // warning; offline the online message follows it
        {"mnuIo", 1, 0, 1, 1, {kJob}, "dostat"},
        {"mnuIo", 0, 1, 1, 1, {kJob, kOnline}, nullptr},
        {"mnuIo", 0, 0, 0, 0, {kJob, kOnline}, nullptr},
        {"mnuIo", 0, 0, 1, 5, {kJob, kL14}, nullptr},
        {"mnutolvanex", 1, 0, 1, 0, {kJob}, "tolvanex"},
        {"mnutolvanex", 0, 1, 1, 0, {kJob, kOnline}, nullptr},
        {"mnudownload", 1, 0, 1, 2, {kJob}, "histupload"},
        {"mnudownload", 1, 1, 1, 1, {kL234}, nullptr},
        {"mnudownload", 0, 1, 0, 0, {kJob, kOnline}, nullptr},
        {"mnugraphic", 1, 1, 1, 5, {kL04}, nullptr},
        {"mnugraphic", 1, 1, 1, 0, {}, "graphic"},
        {"mnupointassign", 0, 0, 1, 0, {kJob}, nullptr}, // level only checked after the job check
        {"mnuprogtimdat", 1, 1, 1, 1, {kL234}, nullptr},
        {"mnuprogtimdat", 1, 1, 1, 2, {}, "timedate"},
        {"mnutolvanex", 1, 1, 1, 2, {}, "tolvanex"}, // no level check
        {"mnuconnectl", 0, 0, 1, 5, {}, "comm"},
        {"mnuconnectl", 0, 0, 1, 0, {"You Must Enter A Valid Password To View This Window"}, nullptr},
        {"mnuopen", 0, 0, 1, 2, {"You Must Have A Valid Password To View This Window"}, nullptr},
        {"mnudl", 0, 1, 0, 0, {"You must be online before downloading any schedules !"}, nullptr},
        {"mnuprint", 1, 0, 0, 0, {"You Must Have Job File Open to Access this Window !"}, nullptr},
        {"mnuabout", 0, 0, 1, 0, {}, "frmAbout"},
    };
    // The level is printed on failure because the same item appears with several levels.
    for (const auto& c : cases) {
        state(c.online, c.sysmode, c.pwenb, c.level);
        trigger(c.item);
        EXPECT_EQ(Dialogs::shownTexts(), c.texts) << c.item << " level " << c.level;
        EXPECT_EQ(opened, c.opens ? QStringList{c.opens} : QStringList()) << c.item;
    }
}

TEST_F(MenuTest, NewJobAndHangup)
{
    state(1, 1, 0, 0);
    trigger("mnunew");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Job File Already Open"});
    EXPECT_TRUE(opened.isEmpty());

    // Offline with no job at level 3 and passwords on, New Job shows the level 4 text, yet sysmode
    // is 1 afterwards.
    state(0, 0, 1, 3);
    trigger("mnunew");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You Must Have A Level 4 Password To View This Window"});
    EXPECT_EQ(form1().sysmode, 1); // stays set though refused

    state(1, 1, 0, 0);
    form1().woffline = true;
    // Hangup drops online and woffline and sets the status line to "OFF LINE".
    trigger("mnuhangup");
    EXPECT_EQ(form1().online, 0);
    EXPECT_FALSE(form1().woffline);
    EXPECT_EQ(form1().linestat(), "OFF LINE");

    state(1, 1, 0, 0);
    // Close clears both job flags and puts back the caption with the version.
    trigger("mnuclose");
    EXPECT_EQ(form1().sysmode, 0);
    EXPECT_EQ(form1().jobstat, 0);
    EXPECT_EQ(form1().caption(), " Kestrix System Programing Software  Version:2.0.5");
}

TEST_F(MenuTest, HotKeysFollowTheSameRules)
{
    QMainWindow* w = form1().mainWindow();
    w->show();
    state(1, 1, 1, 3);
    form1().udstop = true;
    // At level 3, Alt+D is refused with kHot4 and leaves udstop set. At level 4, Alt+D opens the
    // debug window and clears udstop, while Ctrl+Alt+D opens nothing.
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{kHot4});
    EXPECT_TRUE(form1().udstop);

    state(1, 1, 1, 4);
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier | Qt::ControlModifier);
    EXPECT_TRUE(opened.isEmpty());
    QTest::keyClick(w, Qt::Key_D, Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{"debugform"});
    EXPECT_FALSE(form1().udstop);

    // The manual and override keys check the level of their windows' own
    // openers, the pushbutton key that of its menu item.
    state(1, 1, 1, 1);
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{kL234, kL234, kL34}));
    EXPECT_TRUE(opened.isEmpty());

    state(1, 1, 1, 2);
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{"Manual"});

    // Manual and override: a warning, then the online check.
    state(0, 1, 0, 0);
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{kJob, kOnline}));
    EXPECT_TRUE(opened.isEmpty());
    state(1, 0, 1, 3);
    QTest::keyClick(w, Qt::Key_M, Qt::AltModifier);
    QTest::keyClick(w, Qt::Key_T, Qt::AltModifier);
    QTest::keyClick(w, Qt::Key_P, Qt::AltModifier);
    // Online without a job at level 3, each key shows the job warning. The Manual and time
    // override windows still open; the pushbutton window does not.
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{kJob, kJob, kJob}));
    EXPECT_EQ(opened, (QStringList{"Manual", "timeoverride"}));

    // The board-file list reacts the same way.
    state(1, 1, 0, 0);
    // The key goes to the board-file list widget itself, and Alt+T there opens the time override
    // as it does on the main window.
    QTest::keyClick(static_cast<QWidget*>(form1().jobfile()), Qt::Key_T, Qt::AltModifier);
    EXPECT_EQ(opened, QStringList{"timeoverride"});
}

// Items chosen while a long operation holds the line, and the link is then
// connected anew: an item that needs no link (About, Open Job, Hangup)
// runs once the line is free; one that opens a window for the board is
// dropped and said so.
TEST_F(MenuTest, AWaitingItemIsDroppedOnlyForWhatItNeeds)
{
    struct Case {
        const char* item;
        QStringList opened;
        QStringList told;
    };
    const QString linkAnew = "The Link Was Hung Up, Lost Or Connected Anew While It Waited For The Link";
    const Case cases[] = {
        {"mnuabout", {"frmAbout"}, {}},
        {"mnuopen", {"openjob"}, {}},
        {"mnuhangup", {}, {}},
        {"mnutemp", {}, {command::notCarriedOutText("Setpoint Setup", linkAnew)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        state(1, 1, 0, 0);
        {
            // While the Hold exists, the triggered item waits. newConnection runs inside the same
            // scope, and the Hold ends at the closing brace, so settle lets the waiting item run
            // or be dropped.
            Form6::Hold operation(form6());
            trigger(c.item);
            form6().newConnection();
        }
        ASSERT_TRUE(tvx::test::settle(500));
        EXPECT_EQ(opened, c.opened);
        EXPECT_EQ(Dialogs::shownTexts(), c.told);
        // Hangup opens nothing and shows nothing, so its effect is checked by online dropping to
        // 0.
        if (QString(c.item) == "mnuhangup") {
            EXPECT_EQ(form1().online, 0);
        }
    }
}
