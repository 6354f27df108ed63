/*
 * Tests the splash and about windows through the WindowTest fixture. Each test gets a window from
 * frmSplash() or frmAbout(), checks its labels, flags and visible controls, drives it with
 * simulated keys and clicks, and then checks whether it is still loaded. visibleNames collects the
 * named labels and buttons a form would show, so a test can compare the whole visible set in one
 * step. SysInfoTest points PATH at an empty temporary folder in SetUp and restores it in TearDown,
 * so the search for a system-information program sees only the scripts that putProgram places
 * there.
 */
#include "app/form1.h"
#include "app/frmabout.h"
#include "app/frmsplash.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

// Uses isVisibleTo(f) rather than isVisible, so the answer holds before the form is ever shown.
// Only named QLabel and QAbstractButton children count, so frames and unnamed widgets never
// appear, and the list is sorted so the child order does not matter.
QStringList visibleNames(Window& w)
{
    QStringList out;
    QWidget* f = w.form();
    for (QWidget* c : f->findChildren<QWidget*>()) {
        if (c->isVisibleTo(f) && !c->objectName().isEmpty() &&
            (qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)))
            out << c->objectName();
    }
    out.sort();
    return out;
}

// Puts a program of the given name and content in a folder and makes it
// executable.
void putProgram(const QString& dir, const QString& name, const QByteArray& content)
{
    QFile f(dir + "/" + name);
    // An ASSERT inside a void helper returns only from this helper, so the calling test carries on
    // after a failed open.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
    f.close();
    // Owner read, write and execute only, so the PATH search in FrmAbout can see the file as a
    // runnable program.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

class SplashAboutTest : public WindowTest {};

// The system-information tests run with their own PATH.
class SysInfoTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The PATH is saved before it is replaced, so that TearDown can put it back.
        savedPath_ = qgetenv("PATH");
        ASSERT_TRUE(bin_.isValid());
        // PATH now holds only the temporary folder, so programs installed on the machine cannot be
        // found by the tests.
        qputenv("PATH", QFile::encodeName(bin_.path()));
    }
    void TearDown() override
    {
        // Restored before the base TearDown, the reverse of the order used in SetUp.
        qputenv("PATH", savedPath_);
        WindowTest::TearDown();
    }
    QString bin() const { return bin_.path(); }

private:
    QByteArray savedPath_;
    // QTemporaryDir removes the folder and every script in it when the fixture is destroyed.
    QTemporaryDir bin_;
};

} // namespace

TEST_F(SplashAboutTest, SplashShowsOnlyThePictureAndTheVersion)
{
    prepareProgramFolder(); // puts splash.png in the program folder
    FrmSplash& s = frmSplash();
    QWidget* f = s.form();
    EXPECT_EQ(f->objectName(), "frmSplash");
    EXPECT_TRUE(f->windowTitle().isEmpty());
    EXPECT_TRUE(f->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_EQ(s.control<QLabel>("lblVersion")->text(), "Version 2.0.5");
    EXPECT_EQ(s.control<QLabel>("lblProductName")->text(), "Zentrova Software");
    EXPECT_EQ(s.control<QLabel>("lblPlatform")->text(), "Tarvo System Programing Software");
    EXPECT_FALSE(s.control<QLabel>("imgLogo")->pixmap().isNull());
    // The product name and platform labels hold text but stay hidden; only the logo and the
    // version show.
    EXPECT_EQ(visibleNames(s), QStringList({"imgLogo", "lblVersion"}));
}

TEST_F(SplashAboutTest, SplashGoesOnWithoutItsPicture)
{
    // prepareProgramFolder is not called here, so the picture is absent. A missing picture gives a
    // null pixmap and raises no message.
    ASSERT_FALSE(QFile::exists(homeFile("splash.png")));
    FrmSplash& s = frmSplash();
    s.show();
    EXPECT_TRUE(s.control<QLabel>("imgLogo")->pixmap().isNull());
    EXPECT_EQ(s.control<QLabel>("lblVersion")->text(), "Version 2.0.5");
    EXPECT_TRUE(Dialogs::shown().empty());
}

TEST_F(SplashAboutTest, SplashClosesAtOnceOnAKeyOrAClick)
{
    FrmSplash& s = frmSplash();
    s.show();
    QTest::keyClick(s.form(), Qt::Key_Space);
    EXPECT_FALSE(s.isLoaded());

    s.show();
    // A click on the frame itself and a click on a label inside it both close the splash.
    QTest::mouseClick(s.form()->findChild<QFrame*>("Frame1"), Qt::LeftButton);
    EXPECT_FALSE(s.isLoaded());

    s.show();
    QTest::mouseClick(s.control<QLabel>("lblVersion"), Qt::LeftButton); // inside the frame
    EXPECT_FALSE(s.isLoaded());
    // Handles the events queued by the last close before the fixture tears down.
    test::pumpEvents();
}

TEST_F(SplashAboutTest, SplashWaitRunsItsFullTimeEvenWhenClosedEarly)
{
    // Shown once beforehand: the first showing of a window can take long
    // enough for the timer below to fire inside it.
    frmSplash().show();
    test::pumpEvents();
    // A slower clock, so that a busy machine cannot make the key press late.
    setTimeScale(0.05);
    double closedAt = -1;
    const double start = programSeconds();
    // The timer fires one program second in, while showFor is still blocking. It presses Esc and
    // records the program time of the close.
    QTimer::singleShot(realMs(1.0), [&closedAt] {
        ASSERT_TRUE(frmSplash().isVisible());
        QTest::keyClick(frmSplash().form(), Qt::Key_Escape);
        closedAt = programSeconds();
    });
    // Returns only after four program seconds, even though the window closed at about one. So
    // closedAt must come before 3.5 and end must be at least 4.
    FrmSplash::showFor(4.0);
    const double end = programSeconds();
    EXPECT_FALSE(frmSplash().isLoaded());
    ASSERT_GE(closedAt, 0);
    EXPECT_LT(closedAt - start, 3.5);
    EXPECT_GE(end - start, 4.0);
}

TEST_F(SplashAboutTest, AboutShowsTitleVersionAndTwoButtons)
{
    prepareProgramFolder();
    FrmAbout& a = frmAbout();
    QWidget* f = a.form();
    EXPECT_EQ(f->objectName(), "frmAbout");
    EXPECT_EQ(f->windowTitle(), "About Zentrova Software");
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(f->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(a.control<QLabel>("lblTitle")->text(), "Zentrova Software");
    EXPECT_EQ(a.control<QLabel>("lblVersion")->text(), "Version 2.0.5");
    EXPECT_TRUE(a.control<QLabel>("lblDescription")->text().isEmpty());
    EXPECT_EQ(a.control<QAbstractButton>("cmdOK")->text(), "OK");
    EXPECT_EQ(a.control<QAbstractButton>("cmdSysInfo")->text(), "&System Info...");
    EXPECT_EQ(a.control<QCheckBox>("Check1")->text(), "Work Offline");
    EXPECT_EQ(a.control<QCheckBox>("versionchk")->text(), "Version 18 or Greater");
    EXPECT_FALSE(a.control<QCheckBox>("Check1")->isChecked());
    EXPECT_FALSE(a.control<QCheckBox>("versionchk")->isChecked());
    // No check box shows.
    EXPECT_EQ(visibleNames(a),
              QStringList({"cmdOK", "cmdSysInfo", "imgLogo", "lblDescription", "lblTitle", "lblVersion"}));
    // The check boxes are hidden both before showing, since they are missing from visibleNames,
    // and after showing.
    a.show();
    EXPECT_FALSE(a.control<QCheckBox>("Check1")->isVisible());
    EXPECT_FALSE(a.control<QCheckBox>("versionchk")->isVisible());
}

TEST_F(SplashAboutTest, AboutClosesWithOkEnterOrEsc)
{
    FrmAbout& a = frmAbout();
    // Each lambda calls frmAbout() anew instead of capturing a.
    const struct {
        const char* what;
        std::function<void()> press;
    } ways[] = {
        {"OK", [] { frmAbout().control<QAbstractButton>("cmdOK")->click(); }},
        {"Enter", [] { QTest::keyClick(frmAbout().form(), Qt::Key_Return); }},
        {"Esc", [] { QTest::keyClick(frmAbout().form(), Qt::Key_Escape); }},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.what);
        // The window is shown again each round, because the press in the previous round unloaded
        // it.
        a.show();
        ASSERT_TRUE(a.isLoaded());
        w.press();
        EXPECT_FALSE(a.isLoaded());
        test::pumpEvents();
    }
}

TEST_F(SplashAboutTest, AboutHiddenBoxesActOnTheMainWindow)
{
    Form1& f1 = form1();
    FrmAbout& a = frmAbout();
    auto* offline = a.control<QCheckBox>("Check1");
    // With the version set to "21", ticking Check1 sets woffline, sets online to 1, shows "ON
    // LINE" and sets the version to "000". Unticking it sets online to 0 and shows "Off Line".
    f1.setVersion("21");
    offline->click();
    EXPECT_TRUE(f1.woffline);
    EXPECT_EQ(f1.online, 1);
    EXPECT_EQ(f1.linestat(), "ON LINE");
    EXPECT_EQ(f1.version(), "000");
    offline->click();
    EXPECT_FALSE(f1.woffline);
    EXPECT_EQ(f1.online, 0);
    EXPECT_EQ(f1.linestat(), "Off Line");

    auto* v18 = a.control<QCheckBox>("versionchk");
    // Ticking versionchk sets the version to "050"; unticking it sets "015".
    v18->click();
    EXPECT_EQ(f1.version(), "050");
    v18->click();
    EXPECT_EQ(f1.version(), "015");

    // Unticked again when the window opens anew.
    v18->click();
    // Unloading and then pumping events lets the window be rebuilt, and the rebuilt check box
    // starts unticked.
    a.unload();
    test::pumpEvents();
    EXPECT_FALSE(a.control<QCheckBox>("versionchk")->isChecked());
}

TEST_F(SysInfoTest, NoProgramFoundShowsTheMessage)
{
    // PATH holds only the empty folder, so no program is found.
    EXPECT_TRUE(FrmAbout::findSysInfoProgram().isEmpty());
    frmAbout().control<QAbstractButton>("cmdSysInfo")->click();
    ASSERT_EQ(Dialogs::shown().size(), 1u);
    EXPECT_EQ(Dialogs::shown()[0].text, "System Information Is Unavailable At This Time");
    EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::Ok);
    EXPECT_TRUE(frmAbout().isLoaded()); // the about window stays
}

TEST_F(SysInfoTest, FoundProgramIsStartedWithoutWaiting)
{
    // Two known programs: the first of the list is chosen.
    const QString marker = bin() + "/started";
    // Each script writes a file named after itself plus ".ran". The hardinfo script writes its
    // argument count, $#.
    putProgram(bin(), "xfce4-taskmanager", "#!/bin/sh\necho wrong > \"$0.ran\"\n");
    putProgram(bin(), "hardinfo", "#!/bin/sh\necho \"$#\" > \"$0.ran\"\n");
    // hardinfo is chosen even though both programs are present.
    EXPECT_EQ(FrmAbout::findSysInfoProgram(), bin() + "/hardinfo");
    EXPECT_TRUE(frmAbout().StartSysInfo());
    EXPECT_TRUE(Dialogs::shown().empty());
    const QString ran = bin() + "/hardinfo.ran";
    // The program is started without waiting, so this polls up to 500 times with 10 ms of event
    // pumping, about five seconds.
    for (int i = 0; i < 500 && !QFile::exists(ran); ++i)
        test::pumpEvents(10);
    QFile f(ran);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll().trimmed(), "0"); // no arguments
    // The script that was not chosen never ran.
    EXPECT_FALSE(QFile::exists(bin() + "/xfce4-taskmanager.ran"));
}

TEST_F(SysInfoTest, ProgramThatCannotStartShowsTheMessage)
{
    // Executable but not a program the system can run.
    putProgram(bin(), "gnome-system-monitor", QByteArray("\x01\x02\x03\x04" " not a program"));
    EXPECT_FALSE(frmAbout().StartSysInfo());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"System Information Is Unavailable At This Time"});
}
