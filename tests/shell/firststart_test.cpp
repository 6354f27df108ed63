// A new installer's first hour: the program started on an empty program
// folder on a 1366 x 768 screen, as a user starts it. Passwords set up from
// the File menu before any job exists, a restart that asks for them, and the
// seed database the first start leaves for both programs.

#include "app/form1.h"
#include "app/login.h"
#include "app/passwordhash.h"
#include "app/pwsetup.h"
#include "app/sitefiles.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "connection/comm.h"
#include "seeddb/seeddb.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;

namespace {

class FirstStart : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setPasswordHashIterations(1000); // keeps the run short; the count is in the line
        // 1366 x 768 less a task bar, in twips.
        Form1::setWorkAreaTwips(1366 * 15, 728 * 15);
    }
    void TearDown() override
    {
        Form1::setWorkAreaTwips(0, 0);
        setPasswordHashIterations(0);
        WindowTest::TearDown();
    }

    // Starts the program; returns the name of the window start-up shows
    // modal at its end, after running fn in it.
    QString start(std::function<void()> fn = [] {})
    {
        QString first;
        whenAnyModal([&first, fn](const QString& name) {
            first = name;
            fn();
        });
        form1().startup();
        EXPECT_TRUE(form1().mainWindow()->isVisible());
        return first;
    }
    static void typeInto(QLineEdit* box, const QString& text)
    {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    }
    QByteArray file(const QString& name) const
    {
        QFile f(homeFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
};

TEST_F(FirstStart, PasswordsSetUpBeforeAnyJobAskForThePasswordAtTheNextStart)
{
    EXPECT_EQ(start(), "comm");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(file("Kestrix.dll"), QByteArray("\r\n").repeated(6) + " 0 \r\n");

    // File > "Pass&words": nothing to protect yet, so the set-up window opens
    // at once; a level-4 password, "Enable Passwords", "Save To File".
    QString opened;
    whenAnyModal([&opened](const QString& name) {
        opened = name;
        if (name != "pwsetup")
            return;
        Pwsetup& pw = pwsetup();
        typeInto(pw.passwords(4), "Four-pass");
        pw.pwenb()->click();
        pw.form()->findChild<QPushButton*>("saveall")->click();
        pw.form()->findChild<QPushButton*>("exit")->click();
    });
    QAction* passwords = form1().mainWindow()->findChild<QAction*>("mnupassords");
    ASSERT_NE(passwords, nullptr);
    passwords->trigger();
    ASSERT_EQ(opened, "pwsetup");
    // No board file is open: only the password file is written, quietly.
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(Dialogs::beeps(), 0);
    const QList<QByteArray> lines = file("Kestrix.dll").split('\n');
    ASSERT_EQ(lines.size(), 8);
    EXPECT_TRUE(isPasswordHash(QString::fromLatin1(lines[4].chopped(1))));
    EXPECT_EQ(lines[6], " 1 \r");

    // Once a level-4 password is stored, "Pass&words" asks for it.
    whenAnyModal([&opened](const QString& name) { opened = name; });
    passwords->trigger();
    EXPECT_EQ(opened, "login");

    // Restart: the login window asks, and the password passes on to the
    // connection window.
    WindowRegistry::instance().reset();
    Dialogs::clear();
    QString then;
    EXPECT_EQ(start([&then] {
                  whenAnyModal([&then](const QString& name) { then = name; }, "login");
                  typeInto(login().epassword(), "Four-pass");
                  login().form()->findChild<QPushButton*>("blogin")->click();
              }),
              "login");
    EXPECT_EQ(then, "comm");
    EXPECT_EQ(form1().pwlevel, 4);
    EXPECT_EQ(form1().passwordenb, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(Dialogs::beeps(), 0);
}

// Passwords on without a level-4 password are refused; once one is saved, a
// restart's level-0 user can neither open the set-up nor a new job.
TEST_F(FirstStart, PasswordsGoOnOnlyWithALevelFourPasswordThatThenGuardsTheSetup)
{
    EXPECT_EQ(start(), "comm");
    QAction* passwords = form1().mainWindow()->findChild<QAction*>("mnupassords");
    ASSERT_NE(passwords, nullptr);
    QString opened;
    QStringList refusal;
    QByteArray refusedFile;
    whenAnyModal([&](const QString& name) {
        opened = name;
        if (name != "pwsetup")
            return;
        Pwsetup& pw = pwsetup();
        auto* save = pw.form()->findChild<QPushButton*>("saveall");
        typeInto(pw.passwords(0), "ze,ro");
        typeInto(pw.passwords(3), "Three-pass");
        pw.pwenb()->click();
        save->click();
        refusal = Dialogs::shownTexts();
        refusedFile = file("Kestrix.dll");
        typeInto(pw.passwords(4), "Four-pass");
        save->click();
        pw.form()->findChild<QPushButton*>("exit")->click();
    });
    passwords->trigger();
    ASSERT_EQ(opened, "pwsetup");
    EXPECT_EQ(refusal, QStringList{Pwsetup::kLevel4First});
    EXPECT_EQ(refusedFile, QByteArray("\r\n").repeated(6) + " 0 \r\n"); // nothing written
    const QList<QByteArray> lines = file("Kestrix.dll").split('\n');
    ASSERT_EQ(lines.size(), 8);
    for (int level : {0, 3, 4})
        EXPECT_TRUE(isPasswordHash(QString::fromLatin1(lines[level].chopped(1)))) << level;
    EXPECT_EQ(lines[6], " 1 \r");

    // Restart and log in with the level-0 password.
    WindowRegistry::instance().reset();
    Dialogs::clear();
    EXPECT_EQ(start([] {
                  whenAnyModal([](const QString&) {}, "login");
                  typeInto(login().epassword(), "ze,ro");
                  login().form()->findChild<QPushButton*>("blogin")->click();
              }),
              "login");
    EXPECT_EQ(form1().pwlevel, 0);

    // "Pass&words" asks for the level-4 password; the level-0 one only beeps.
    opened.clear();
    bool setupShown = false;
    whenAnyModal([&](const QString& name) {
        opened = name;
        typeInto(login().epassword(), "ze,ro");
        login().form()->findChild<QPushButton*>("blogin")->click();
        setupShown = pwsetup().isModalRunning();
    });
    form1().mainWindow()->findChild<QAction*>("mnupassords")->trigger();
    EXPECT_EQ(opened, "login");
    EXPECT_FALSE(setupShown);
    EXPECT_EQ(Dialogs::beeps(), 1);

    // New Job is for level 4 only.
    Dialogs::clear();
    form1().mainWindow()->findChild<QAction*>("mnunew")->trigger();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You Must Have A Level 4 Password To View This Window"});
    EXPECT_EQ(form1().pwlevel, 0);
}

TEST_F(FirstStart, SeedDatabaseForBothProgramsFillsThePortSettings)
{
    EXPECT_EQ(start(), "comm");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // The connection window seeded its files from it: no sites (the first
    // row holds the new-job defaults), the direct port and set-up string.
    EXPECT_EQ(file("systemdat.txt"), QByteArray());
    EXPECT_EQ(file("commdat.txt").left(34),
              record::padField(u"1", 2) +
                  record::padField(QString::fromLatin1(seeddefaults::kSetupString), 32));

    QList<SeedRecord> rows;
    QString why;
    ASSERT_TRUE(openSeedDatabase(homeFile("plist.mdb"))->readTable("BoardData", rows, &why))
        << why.toStdString();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("boardaddress"), "1");

    // A later start keeps the database the installer has edited.
    const QByteArray edited = file("plist.mdb") + "edited";
    QFile f(homeFile("plist.mdb"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(edited);
    f.close();
    WindowRegistry::instance().reset();
    EXPECT_EQ(start(), "comm");
    EXPECT_EQ(file("plist.mdb"), edited);
}

// A password file or port settings file that is no file of its kind (a
// FIFO, a link to /dev/zero, a folder, a 1 GB sparse file) is refused with
// its numbered error and left as it is. Start-up goes on to the connection
// window as it does without the file, except for the password file: one
// that is there and cannot be read keeps passwords on, so the login comes.
// The port settings are one record, read from a file of any size. A
// picture of that kind is left out.
struct FolderFile {
    const char* file;
    const char* kind;
};

void PrintTo(const FolderFile& f, std::ostream* os)
{
    *os << f.file << " as " << f.kind;
}

class FolderFileAtStart : public FirstStart, public ::testing::WithParamInterface<FolderFile> {};

TEST_P(FolderFileAtStart, IsRefusedAndStartUpGoesOn)
{
    const FolderFile c = GetParam();
    const QString path = homeFile(c.file);
    const QString kind = c.kind;
    bool made = false;
    int error = 75;
    if (kind == "FIFO")
        made = makeFifo(path);
    else if (kind == "zero")
        made = makeDeviceLink(path);
    else if (kind == "folder")
        made = QDir().mkpath(path);
    else {
        made = makeSizedFile(path, qint64(1) << 30);
        error = 7;
    }
    ASSERT_TRUE(made);
    const bool passwordFile = QString(c.file) == "Kestrix.dll";
    const bool picture = QString(c.file).endsWith(".png");
    if (!passwordFile && !picture) { // a folder that has been started before
        ASSERT_TRUE(QFile(homeFile("systemdat.txt")).open(QIODevice::WriteOnly));
    }
    QStringList statuses;
    QObject::connect(&comm(), &Comm::statusShown, &comm(), [&statuses](const QString& t) { statuses << t; });
    const QFileInfo before(path);

    EXPECT_EQ(start(), passwordFile ? "login" : "comm");

    const QString limit = "65536"; // the password file's lines are looked for in its first 64 KiB
    if (picture) {
        // Pictures are optional: the windows go without one.
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    } else if (passwordFile) {
        EXPECT_EQ(Dialogs::shownTexts(),
                  QStringList{error == 7 ? "File Creation Error  7   File too large (more than " + limit + " bytes)"
                                         : "File Creation Error  75   Path/File access error: Kestrix.dll is not "
                                           "a regular file"});
        EXPECT_EQ(form1().passwordenb, 1);
    } else if (error == 7) {
        EXPECT_FALSE(statuses.join(" | ").contains("File Error")) << statuses.join(" | ").toStdString();
    } else {
        EXPECT_TRUE(statuses.contains(error == 7 ? "File Error 7  File too large (more than " + limit + " bytes)"
                                                 : "Invalid File Name: " + QString(c.file) + " is not a regular file"))
            << statuses.join(" | ").toStdString();
    }
    const QFileInfo after(path);
    EXPECT_EQ(after.isSymLink(), before.isSymLink());
    EXPECT_EQ(after.isDir(), before.isDir());
    EXPECT_EQ(after.isFile() ? after.size() : -1, before.isFile() ? before.size() : -1);
}

INSTANTIATE_TEST_SUITE_P(
    ProgramFolder, FolderFileAtStart,
    ::testing::Values(FolderFile{"Kestrix.dll", "FIFO"}, FolderFile{"Kestrix.dll", "zero"},
                      FolderFile{"Kestrix.dll", "folder"}, FolderFile{"Kestrix.dll", "sparse"},
                      FolderFile{"commdat.txt", "FIFO"}, FolderFile{"commdat.txt", "zero"},
                      FolderFile{"commdat.txt", "folder"}, FolderFile{"commdat.txt", "sparse"},
                      FolderFile{"background.png", "FIFO"}, FolderFile{"splash.png", "zero"},
                      FolderFile{"icon.png", "FIFO"}, FolderFile{"icon.png", "sparse"}));

} // namespace

// The way back without a level-4 password, as the README gives it: with the
// password file deleted, the program starts with passwords off, reporting
// the missing file, and File > Passwords opens the set-up at once.
// A program folder that cannot be made (a file where a folder of its path
// should be): the first start names the folder and the cause, and the way on.
TEST_F(FirstStart, AFirstStartThatCannotMakeTheProgramFolderSaysWhy)
{
    QFile blocker(homeFile("data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    const QString folder = homeFile("data/Tolvanex");
    setProgramFolder(folder);
    EXPECT_EQ(start([] { comm().commdone_Click(); }), "comm");
    ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts().first(),
              "File Creation Error  76   Kestrix.dll cannot be made: the program folder " + folder +
                  " cannot be made (not a directory); set TOLVANEX_HOME to a folder you may write in")
        << Dialogs::shownTexts().join(" | ").toStdString();
}

TEST_F(FirstStart, DeletingThePasswordFileIsTheWayBackWithoutALevelFourPassword)
{
    // A program folder in use, with passwords on and no level-4 password.
    QFile site(sitefiles::siteDirectoryPath());
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.close();
    QFile pw(homeFile("Kestrix.dll"));
    ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
    pw.write("zero\r\none\r\n\r\n\r\n\r\n\r\n 1 \r\n");
    pw.close();
    EXPECT_EQ(start([] {
                  whenAnyModal([](const QString&) {}, "login");
                  typeInto(login().epassword(), "zero");
                  login().form()->findChild<QPushButton*>("blogin")->click();
              }),
              "login");
    QAction* passwords = form1().mainWindow()->findChild<QAction*>("mnupassords");
    ASSERT_NE(passwords, nullptr);
    QString opened;
    whenAnyModal([&](const QString& name) {
        opened = name;
        typeInto(login().epassword(), "zero");
        login().form()->findChild<QPushButton*>("blogin")->click();
    });
    passwords->trigger();
    EXPECT_EQ(opened, "login"); // no password opens the set-up
    EXPECT_EQ(Dialogs::beeps(), 1);

    // The password file deleted: passwords off, the missing file reported.
    WindowRegistry::instance().reset();
    Dialogs::clear();
    ASSERT_TRUE(QFile::remove(homeFile("Kestrix.dll")));
    const QStringList missing{"File Creation Error  53   File not found: " + homeFile("Kestrix.dll")};
    EXPECT_EQ(start(), "comm");
    EXPECT_EQ(Dialogs::shownTexts(), missing);
    EXPECT_NE(form1().passwordenb, 1);
    Dialogs::clear();
    opened.clear();
    whenAnyModal([&](const QString& name) { opened = name; });
    form1().mainWindow()->findChild<QAction*>("mnupassords")->trigger();
    EXPECT_EQ(opened, "pwsetup");
    EXPECT_EQ(Dialogs::shownTexts(), missing);
}

namespace {

constexpr unsigned kUser = 5301;

// The first start of a user whose data folder ($XDG_DATA_HOME) is the link
// ~/xdg an administrator made to a folder of the user's, or a folder of
// root's the user may not write in. Run as root, which acts as the user.
class FirstStartAsUser : public FirstStart {
protected:
    void SetUp() override
    {
        xdgWasSet_ = qEnvironmentVariableIsSet("XDG_DATA_HOME");
        xdgBefore_ = qgetenv("XDG_DATA_HOME");
        FirstStart::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to make the user's home";
        ASSERT_EQ(::chmod(QFile::encodeName(base_.path()).constData(), 0755), 0);
        ASSERT_TRUE(QDir(base_.path()).mkpath("home/data"));
        for (const QString f : {"home", "home/data"})
            ASSERT_EQ(::chown(QFile::encodeName(base_.filePath(f)).constData(), kUser, kUser), 0);
        // The program folder as the program names it for the user.
        setProgramFolder({});
    }
    void TearDown() override
    {
        if (!xdgWasSet_)
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", xdgBefore_);
        FirstStart::TearDown();
    }
    QString userHome() const { return base_.filePath("home"); }
    // The user's data folder is dataHome; the program runs as the user and
    // starts, leaving the connection window with its Exit.
    QString startAsUser(const QString& dataHome)
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
        const AsUser user(kUser);
        EXPECT_TRUE(user.ok());
        prepareProgramFolder();
        return start([] { comm().commdone_Click(); });
    }

    QTemporaryDir base_;
    bool xdgWasSet_ = false;
    QByteArray xdgBefore_;
};

} // namespace

// A link root made in the user's home is as safe to follow as the user's
// own: the first start fills the program folder where it leads, with no
// word, and the connection window's Exit saves the port settings there.
TEST_F(FirstStartAsUser, AHomeLinkRootMadeLeadsTheFirstStartAndItsSaves)
{
    ASSERT_TRUE(QFile::link(userHome() + "/data", userHome() + "/xdg")); // root's
    EXPECT_EQ(startAsUser(userHome() + "/xdg"), "comm");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    const QString folder = userHome() + "/data/Tolvanex";
    for (const QString name : {"Kestrix.dll", "systemdat.txt", "commdat.txt", "plist.mdb", "icon.png"}) {
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(folder + "/" + name).constData(), &st), 0) << name.toStdString();
        EXPECT_EQ(st.st_uid, kUser) << name.toStdString();
    }
    EXPECT_EQ(QFileInfo(folder + "/commdat.txt").size(), 86);
    EXPECT_TRUE(QFileInfo(userHome() + "/xdg").isSymLink());
}

// A program folder the user may not make files in: the first start names
// the password file it could not make and why, not a missing file.
TEST_F(FirstStartAsUser, AFirstStartThatCannotMakeThePasswordFileSaysWhy)
{
    ASSERT_TRUE(QDir(base_.path()).mkpath("root/Tolvanex"));
    ASSERT_EQ(::chmod(QFile::encodeName(base_.filePath("root/Tolvanex")).constData(), 0755), 0);
    EXPECT_EQ(startAsUser(base_.filePath("root")), "comm");
    ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts().first(),
              "File Creation Error  70   Kestrix.dll cannot be written: its folder is not writable (permission "
              "denied)");
}
