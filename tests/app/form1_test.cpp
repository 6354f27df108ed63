/*
 * Exercises the main window: the texts of its status bar panels, its version field and caption,
 * the start-up sequence and the exit prompts. Each test works in the WindowTest fixture, reaches
 * the main window through form1() and reads the dialogs it raised back through Dialogs. A start-up
 * test arms closeNextModal before calling startup(), because start-up ends in a modal window whose
 * event loop would otherwise never return to the test. Start-up tests also pin a work-area size
 * with setWorkAreaTwips and set it back to zero at the end, and they shape what start-up finds in
 * the home folder with writePasswordFile or a site file.
 */
#include "app/form1.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QTimer>
#include <sys/stat.h>

using namespace tvx;
using tvx::test::WindowTest;

namespace {
// Closes the modal window that start-up ends with, once it is up, and notes
// which one it was.
void closeNextModal(QString* name)
{
    // A zero-delay timer runs the next time an event loop turns, which during startup() is the
    // loop of whichever modal window is up.
    QTimer::singleShot(0, [name] {
        for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
            if (w->isModalRunning()) {
                *name = w->name();
                // Unloading the modal window ends its loop, which lets startup() return to the
                // test.
                w->unload();
                return;
            }
        }
        // No modal window yet, so the same check is queued again; it keeps re-arming itself until
        // one appears.
        closeNextModal(name); // not up yet
    });
}

// A password file with no passwords, enabled or not.
void writePasswordFile(const QString& home, bool enabled)
{
    QFile f(home + "/Kestrix.dll");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Six empty CRLF lines, then a line whose 1 or 0 is the enabled flag. The disabled form is
    // exactly what the first-start test expects start-up itself to write.
    f.write(QByteArray("\r\n").repeated(6) + (enabled ? " 1 \r\n" : " 0 \r\n"));
}
} // namespace

TEST_F(WindowTest, SharedControlsKeepTheStatusBarInStep)
{
    Form1& f = form1();
    // A fresh main window shows the offline status and a version panel with no number.
    EXPECT_EQ(f.panel(1), "Status: Offline");
    EXPECT_EQ(f.panel(5), "Version:");
    EXPECT_EQ(f.linestat(), "OFF LINE");
    EXPECT_EQ(f.caption(), "Tolvanex  Installation and Setup Program");

    // Each version is zero-padded to three digits and panel 5 follows it: "7" becomes "007", "120"
    // stays as it is, and an empty input becomes "000".
    struct Case {
        const char* in;
        const char* out;
    } versions[] = {{"0", "000"}, {"7", "007"}, {"18", "018"}, {"120", "120"}, {"", "000"}};
    for (const auto& c : versions) {
        f.setVersion(c.in);
        EXPECT_EQ(f.version(), c.out);
        EXPECT_EQ(f.panel(5), QStringLiteral("Version: ") + c.out);
    }
    f.setVersion("18");
    // versionValue reads the padded text back as a number: "018" gives 18.
    EXPECT_EQ(f.versionValue(), 18);

    // setLinestat writes panel 1 behind a "Status: " prefix, while setCombox writes panel 2 as
    // given.
    f.setLinestat("ON LINE");
    EXPECT_EQ(f.panel(1), "Status: ON LINE");
    f.setCombox("Receiving Data");
    EXPECT_EQ(f.panel(2), "Receiving Data");

    // Scriptable by name.
    QMainWindow* w = f.mainWindow();
    EXPECT_EQ(w->objectName(), "form1");
    EXPECT_NE(w->findChild<QLabel*>("combox"), nullptr);
    EXPECT_NE(w->findChild<QStatusBar*>("mainstat"), nullptr);
    EXPECT_NE(w->findChild<QWidget*>("jobfile"), nullptr);
    // The version label exists for scripts but stays hidden; its text is shown only through panel
    // 5.
    EXPECT_FALSE(w->findChild<QLabel*>("version")->isVisibleTo(w));
}

TEST_F(WindowTest, StartupWithoutPasswordsOpensTheConnectionWindow)
{
    // 15360 x 11520 twips is 1024 x 768 pixels at 15 twips a pixel, above the 800 x 600 minimum,
    // so no resolution warning is raised.
    Form1::setWorkAreaTwips(15360, 11520);
    writePasswordFile(home(), false);
    Form1& f = form1();
    // Both flags are set to 1 first so the test can see start-up clear them.
    f.online = 1;
    f.jobstat = 1;
    QString modal;
    closeNextModal(&modal);
    const double start = programSeconds();
    f.startup();
    // Measured in program time, so the splash must hold at least four seconds before the
    // connection window opens.
    EXPECT_GE(programSeconds() - start, 4.0); // the splash stays 4 seconds
    EXPECT_EQ(modal, "comm");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(f.mainWindow()->isVisible());
    EXPECT_FALSE(WindowRegistry::instance().isLoaded("frmSplash"));
    EXPECT_EQ(f.online, 0);
    EXPECT_EQ(f.jobstat, 0);
    EXPECT_EQ(f.sysmode, 0);
    EXPECT_TRUE(f.qconflg);
    EXPECT_EQ(f.panel(5), "Version: 000");
    EXPECT_TRUE(f.iconpath.endsWith("/icon.png"));
    EXPECT_TRUE(QFile::exists(f.iconpath)); // resources copied into the program folder
    // Back to zero so later tests do not inherit this screen size.
    Form1::setWorkAreaTwips(0, 0);
}

TEST_F(WindowTest, FirstStartInAnEmptyFolderWritesPasswordsOffAndShowsNoMessage)
{
    Form1::setWorkAreaTwips(15360, 11520);
    QString modal;
    closeNextModal(&modal);
    form1().startup();
    EXPECT_EQ(modal, "comm");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    QFile f(homeFile("Kestrix.dll"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // With no password file at all, start-up writes the disabled layout and raises no message.
    EXPECT_EQ(f.readAll(), QByteArray("\r\n").repeated(6) + " 0 \r\n");
    // Made as any file of the user's, kept from the world: the group reads
    // it as the umask lets it.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // The expected mode is 0660 less the umask's bits: a umask of 022 gives 0640, one of 077 gives
    // 0600.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(homeFile("Kestrix.dll")).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0660 & ~mask);
    EXPECT_EQ(form1().passwordenb, 0);
    Form1::setWorkAreaTwips(0, 0);
}

TEST_F(WindowTest, PasswordFileRemovedLaterIsStillReported)
{
    // The folder has been used (its site directory exists), so a missing
    // password file is not a first start.
    QFile site(homeFile("systemdat.txt"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.close();
    Form1::setWorkAreaTwips(15360, 11520);
    QString modal;
    closeNextModal(&modal);
    form1().startup();
    // Once the folder has been used, the missing file is reported with error number 53 and its
    // full path.
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"File Creation Error  53   File not found: " + homeFile("Kestrix.dll")});
    // The report does not create a replacement file.
    EXPECT_FALSE(QFile::exists(homeFile("Kestrix.dll")));
    Form1::setWorkAreaTwips(0, 0);
}

TEST_F(WindowTest, StatusBarPanelsNeverOverlapAndLongTextsAreElided)
{
    Form1& f = form1();
    QMainWindow* w = f.mainWindow();
    // Shown so the status bar is laid out and its panels have real geometry.
    w->show();
    // What a connection leaves in the panels.
    f.setLinestat("ON LINE");
    f.setCombox("Data Transfer Complete...0.00");
    f.setPanel(3, "Sat 12/12/26  15:57");
    f.setPanel(4, "board12.KVL");
    f.setVersion("18");
    f.setPanel(6, "Baud 9600");
    f.setPanel(7, "COM1");
    f.setAlarmPicture(false);
    QCoreApplication::processEvents();

    auto* bar = w->findChild<QStatusBar*>("mainstat");
    ASSERT_NE(bar, nullptr);
    // Eight panel names in panel order; alarmstate comes last, after the seven text panels.
    const char* keys[] = {"constat",     "comstat", "bastat",  "filestat",
                          "versionstat", "baud",    "comport", "alarmstate"};
    QList<QLabel*> panels;
    for (const char* k : keys) {
        auto* p = bar->findChild<QLabel*>(k);
        ASSERT_NE(p, nullptr) << k;
        panels << p;
    }
    for (int i = 0; i < panels.size(); ++i) {
        // Every panel must lie inside the bar, and every pair of panels must not intersect.
        EXPECT_TRUE(bar->rect().contains(panels[i]->geometry())) << keys[i];
        for (int j = i + 1; j < panels.size(); ++j)
            EXPECT_FALSE(panels[i]->geometry().intersects(panels[j]->geometry()))
                << keys[i] << " / " << keys[j];
    }

    // A text longer than its panel is cut on screen and whole in the tool tip;
    // a text that fits leaves the panel's own description.
    const QString longText = "Data Transfer Failed Please Try Again! " + QString("x").repeated(200);
    f.setCombox(longText);
    QCoreApplication::processEvents();
    EXPECT_EQ(f.panel(2), longText);
    // The full text is kept both by panel(2) and by the tool tip while the screen shows it cut.
    EXPECT_EQ(panels[1]->toolTip(), longText);
    f.setCombox("Receiving Data");
    QCoreApplication::processEvents();
    // Once the text fits again, the tool tip returns to the panel's own description.
    EXPECT_EQ(panels[1]->toolTip(), "Communications Status");
}

TEST_F(WindowTest, EachStatusPanelsTextIsTheTextItShows)
{
    Form1& f = form1();
    QMainWindow* w = f.mainWindow();
    w->show();
    QCoreApplication::processEvents();
    auto* bar = w->findChild<QStatusBar*>("mainstat");
    ASSERT_NE(bar, nullptr);
    // Seven text panels; keys[i] names the label of panel i + 1.
    const char* keys[] = {"constat", "comstat", "bastat", "filestat", "versionstat", "baud", "comport"};
    const auto label = [bar](const char* key) { return bar->findChild<QLabel*>(key); };
    EXPECT_EQ(label("constat")->text(), "Status: Offline");
    EXPECT_EQ(label("versionstat")->text(), "Version:");

    // A long text is whole in the label though the panel draws it cut.
    f.setLinestat("ON LINE");
    f.setCombox("Data Transfer Failed Please Try Again! " + QString("x").repeated(200));
    f.setPanel(3, "Sat 12/12/26  15:57");
    f.setPanel(4, "board12.KVL");
    f.setVersion("18");
    f.setPanel(6, "Baud 9600");
    f.setPanel(7, "COM1");
    QCoreApplication::processEvents();
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(label(keys[i])->text(), f.panel(i + 1)) << keys[i];
    EXPECT_EQ(label("constat")->text(), "Status: ON LINE");
    EXPECT_EQ(label("versionstat")->text(), "Version: 018");

    // Cheap to set: a new text repaints its own panel only, and the status
    // bar is not laid out again.
    f.setCombox("Waiting...Incoming bytes: 0 7");
    QCoreApplication::processEvents();
    // Counts paint and layout-request events and returns false, so every event still reaches its
    // target.
    struct Count : QObject {
        int paints = 0, layouts = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            paints += e->type() == QEvent::Paint;
            layouts += e->type() == QEvent::LayoutRequest;
            return false;
        }
    } others, self, layout;
    // The comstat label (index 1) gets its own counter, the other six share one, and the bar gets
    // a third for layout requests.
    for (int i = 0; i < 7; ++i)
        label(keys[i])->installEventFilter(i == 1 ? &self : &others);
    bar->installEventFilter(&layout);
    for (const char* text : {"Receiving Data: 3", "Data Transfer Complete...0.05", "Sending Data ......"}) {
        f.setCombox(text);
        QCoreApplication::processEvents();
        EXPECT_EQ(label("comstat")->text(), text);
    }
    EXPECT_GT(self.paints, 0);
    EXPECT_EQ(others.paints, 0);
    EXPECT_EQ(layout.layouts, 0);
}

TEST_F(WindowTest, StartupOnANarrowScreenWarnsAndGoesOn)
{
    writePasswordFile(home(), false);
    // 10000 x 7500 twips is about 667 x 500 pixels at 15 twips a pixel, below the 800 x 600
    // minimum.
    Form1::setWorkAreaTwips(10000, 7500);
    QString modal;
    closeNextModal(&modal);
    form1().startup();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Screen Resolution Must be 800 X 600 or Greater !!"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(form1().mainWindow()->isVisible());
    // After the critical warning, start-up still goes on to its modal window.
    EXPECT_FALSE(modal.isEmpty());
    Form1::setWorkAreaTwips(0, 0);
}

TEST_F(WindowTest, StartupWithPasswordsOpensTheLoginWindow)
{
    writePasswordFile(home(), true);
    QString modal;
    closeNextModal(&modal);
    form1().startup();
    // With the flag enabled, start-up opens the login window instead of the connection window, and
    // passwordenb takes the flag's value.
    EXPECT_EQ(modal, "login");
    EXPECT_EQ(form1().passwordenb, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(WindowTest, ClosingTheMainWindowAsksFirst)
{
    Form1& f = form1();
    f.mainWindow()->show();
    f.online = 1;
    // The queued No answers the exit prompt: the window stays loaded and online is left at 1.
    Dialogs::queueAnswer(Answer::No);
    f.mainWindow()->close();
    EXPECT_TRUE(f.isLoaded());
    EXPECT_FALSE(f.ended());
    EXPECT_EQ(f.online, 1);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Exit-are you sure?"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Question);
    EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::YesNo);

    // Yes ends the program and unloads the main window.
    Dialogs::queueAnswer(Answer::Yes);
    f.mainWindow()->close();
    EXPECT_TRUE(f.ended());
    EXPECT_FALSE(f.isLoaded());
}

TEST_F(WindowTest, FileExitAsksAndEndsAtOnce)
{
    Form1& f = form1();
    // boardfile is set so the test can see that only the Yes answer clears it.
    f.boardfile = 1;
    Dialogs::queueAnswer(Answer::No);
    f.mnuexit_Click();
    EXPECT_FALSE(f.ended());
    EXPECT_EQ(f.boardfile, 1);
    Dialogs::queueAnswer(Answer::Yes);
    f.mnuexit_Click();
    EXPECT_TRUE(f.ended());
    EXPECT_EQ(f.boardfile, 0);
    // Each menu click asks once, so two clicks leave two prompts.
    EXPECT_EQ(Dialogs::shownTexts().size(), 2);
}

TEST_F(WindowTest, UnchangedStatusTextsTouchNothing)
{
    // The link writes the status line many times a frame; a text that is
    // already shown leaves the panels, their tool tips and the boxes alone.
    Form1& f = form1();
    QMainWindow* w = f.mainWindow();
    w->show();
    f.setCombox("Data Transfer Complete...0.00");
    f.setAddressbox("12");
    QCoreApplication::processEvents();

    auto* panel = w->findChild<QLabel*>("comstat");
    auto* address = w->findChild<QLineEdit*>("addressbox");
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(address, nullptr);
    struct Count : QObject {
        int events = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            const auto t = e->type();
            if (t == QEvent::ToolTipChange || t == QEvent::Paint || t == QEvent::LayoutRequest)
                ++events;
            return false;
        }
    } count;
    // QLineEdit::setText moves the cursor to the end, so a cursor still at 0 afterwards shows that
    // the box was not written again. Events are flushed before the filter is installed so this
    // move is not counted.
    address->setCursorPosition(0);
    QCoreApplication::processEvents();
    panel->installEventFilter(&count);
    address->installEventFilter(&count);
    // Three rounds of the same texts through setCombox, setPanel(2) and setAddressbox, each round
    // followed by an event flush.
    for (int i = 0; i < 3; ++i) {
        f.setCombox("Data Transfer Complete...0.00");
        f.setPanel(2, "Data Transfer Complete...0.00");
        f.setAddressbox("12");
        QCoreApplication::processEvents();
    }
    EXPECT_EQ(count.events, 0);
    EXPECT_EQ(address->cursorPosition(), 0);

    // A new text is shown, with the panel's own tool tip.
    f.setCombox("Sending Data ......");
    QCoreApplication::processEvents();
    EXPECT_EQ(f.panel(2), "Sending Data ......");
    EXPECT_EQ(panel->toolTip(), "Communications Status");
    EXPECT_GT(count.events, 0);
}
