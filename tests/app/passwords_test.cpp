#include "app/access.h"
#include "app/form1.h"
#include "app/login.h"
#include "app/passwordhash.h"
#include "app/pwsetup.h"
#include "common/recordfile.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QtTest/QTest>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <vector>

using namespace tvx;

namespace {

// Six passwords that cannot turn up inside a hash line by chance: base64
// has no '-'.
const QStringList kPasswords = {"Zero-pass", "One-pass", "Two-pass", "Three-pass", "Four-pass", "Meter-pass"};

class PasswordTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        umask_ = ::umask(022);
        setPasswordHashIterations(1000); // keeps the runs short; the count is in each line
        connections = 0;
        boardSaves = 0;
        Login::showConnectionWindow = [this](Window* owner) {
            ++connections;
            connectionOwner = owner;
        };
        Pwsetup::saveBoardFile = [this] { ++boardSaves; };
    }
    void TearDown() override
    {
        Login::showConnectionWindow = nullptr;
        Pwsetup::saveBoardFile = nullptr;
        setPasswordHashIterations(0);
        ::umask(umask_);
        WindowTest::TearDown();
    }

    QString passwordFile() const { return homeFile("Kestrix.dll"); }

    void writeRaw(const QByteArray& data)
    {
        QFile f(passwordFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    QByteArray readRaw()
    {
        QFile f(passwordFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Writes the file through the set-up window, as a user would.
    void saveThroughSetup(const QStringList& passwords, bool enabled)
    {
        Pwsetup& pw = pwsetup();
        for (int i = 0; i < passwords.size(); ++i)
            pw.passwords(i)->setText(passwords[i]);
        pw.pwenb()->setChecked(enabled);
        pw.saveall_Click();
    }

    // One press of "&Login" with the text typed.
    void tryLogin(const QString& typed, int logintype = 1)
    {
        pwsetup().logintype = std::uint8_t(logintype);
        login().epassword()->setText(typed);
        login().blogin_Click();
    }

    // Every text any loaded window shows.
    QStringList shownTexts()
    {
        QStringList out;
        for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
            QWidget* f = w->form();
            out << f->windowTitle();
            for (auto* e : f->findChildren<QLineEdit*>())
                out << e->text() << e->displayText();
            for (auto* l : f->findChildren<QLabel*>())
                out << l->text();
            for (auto* b : f->findChildren<QAbstractButton*>())
                out << b->text();
        }
        return out;
    }

    void expectNoPasswordShownOrStored()
    {
        const QByteArray data = readRaw();
        const QStringList texts = shownTexts();
        for (const QString& p : kPasswords) {
            EXPECT_FALSE(data.contains(p.toLatin1())) << p.toStdString();
            for (const QString& t : texts)
                EXPECT_FALSE(t.contains(p)) << p.toStdString();
        }
    }

    // Each level with a password shows the same mask, whatever the password
    // and its length; a level without one shows an empty box.
    void expectMasks(const std::vector<bool>& stored)
    {
        QString mask;
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            QLineEdit* box = pwsetup().passwords(i);
            EXPECT_EQ(box->echoMode(), QLineEdit::Password);
            if (!stored[size_t(i)]) {
                EXPECT_TRUE(box->text().isEmpty());
                continue;
            }
            EXPECT_FALSE(box->text().isEmpty());
            if (mask.isEmpty())
                mask = box->text();
            EXPECT_EQ(box->text(), mask);
            EXPECT_EQ(box->displayText(), QString(box->text().size(), u'*'));
            for (const QString& p : kPasswords)
                EXPECT_FALSE(box->text().contains(p));
        }
    }

    // The window that opened modal from the call, closed at once; empty
    // when none did.
    QString modalOpenedBy(const std::function<void()>& call)
    {
        QString opened;
        QTimer::singleShot(0, [&opened] {
            for (Window* w : WindowRegistry::instance().loadedSnapshot())
                if (w->isModalRunning()) {
                    opened = w->name();
                    w->unload();
                }
        });
        call();
        return opened;
    }

    int connections = 0;
    int boardSaves = 0;
    Window* connectionOwner = nullptr;
    mode_t umask_ = 022;
};

QByteArray clearTextFile(const QStringList& passwords, const char* enable)
{
    QByteArray out;
    for (const QString& p : passwords)
        out += p.toLatin1() + "\r\n";
    return out + enable + "\r\n";
}

} // namespace

TEST_F(PasswordTest, SavedFileHoldsSevenLinesOfHashesKeptFromTheWorld)
{
    saveThroughSetup(kPasswords, true);
    EXPECT_EQ(boardSaves, 1); // the board file follows the password file
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    const QByteArray data = readRaw();
    const QList<QByteArray> lines = data.split('\n');
    ASSERT_EQ(lines.size(), 8); // seven lines, each ended by CR LF
    EXPECT_TRUE(lines[7].isEmpty());
    for (int i = 0; i < 6; ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r'));
        EXPECT_TRUE(lines[i].startsWith("$pbkdf2-sha256$i=1000$")) << lines[i].constData();
    }
    EXPECT_EQ(lines[6], " 1 \r");
    EXPECT_NE(lines[0], lines[1]);

    // Made as any file of the user's (umask 022), less the world's bits.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // The boxes show the one mask again.
    expectMasks({true, true, true, true, true, true});
    expectNoPasswordShownOrStored();

    // A save keeps the mode the file has.
    for (const unsigned mode : {0644u, 0600u, 0660u}) {
        ASSERT_EQ(::chmod(QFile::encodeName(passwordFile()).constData(), mode), 0);
        saveThroughSetup({}, true);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        ASSERT_EQ(::stat(QFile::encodeName(passwordFile()).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, mode);
    }
}

TEST_F(PasswordTest, LoginSetsTheFirstMatchingLevel)
{
    saveThroughSetup(kPasswords, true);
    pwsetup().pwdbopen();
    EXPECT_EQ(form1().passwordenb, 1);
    EXPECT_TRUE(pwsetup().pwenbTicked());

    struct Case {
        QString typed;
        bool passes;
        int level;
    } cases[] = {
        {"Two-pass", true, 2},   {"Meter-pass", true, 5}, {"Zero-pass", true, 0},
        {"Four-pass", true, 4},  {"two-pass", false, 0},  {"TWO-PASS", false, 0},
        {"Two-pass ", false, 0}, {"nothing", false, 0},   {"", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Dialogs::clear();
        form1().pwlevel = 9;
        connections = 0;
        tryLogin(c.typed);
        EXPECT_EQ(pwsetup().loginflg, c.passes);
        if (c.passes) {
            EXPECT_EQ(form1().pwlevel, c.level);
            EXPECT_EQ(connections, 1);
            EXPECT_EQ(connectionOwner, &login());
            EXPECT_FALSE(login().isLoaded()); // closed once the connection window returned
            EXPECT_EQ(Dialogs::beeps(), 0);
        } else {
            EXPECT_EQ(Dialogs::beeps(), 1); // only a beep
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
            EXPECT_EQ(form1().pwlevel, 9);
            EXPECT_EQ(connections, 0);
            EXPECT_TRUE(login().isLoaded());
            EXPECT_EQ(login().epassword()->text(), c.typed); // stays for another try
            login().unload();
        }
    }
    expectNoPasswordShownOrStored();
}

TEST_F(PasswordTest, PlantedHighIterationLinesNeverPassAndNeverStall)
{
    // Real lines (so the salt and key are well formed) whose count is raised
    // to ten million: the login refuses them without running the hash.
    saveThroughSetup(kPasswords, true);
    QByteArray data = readRaw();
    data.replace("$i=1000$", "$i=10000000$");
    writeRaw(data);
    pwsetup().pwdbopen();
    form1().pwlevel = 9;
    tryLogin("Zero-pass");
    EXPECT_FALSE(pwsetup().loginflg);
    EXPECT_EQ(form1().pwlevel, 9);
    EXPECT_EQ(connections, 0);
}

TEST_F(PasswordTest, StartUpLoginIsModalAndEnterPressesLogin)
{
    saveThroughSetup(kPasswords, true);
    pwsetup().pwdbopen();
    ASSERT_TRUE(pwsetup().pwenbTicked());
    pwsetup().logintype = 1;
    QTimer::singleShot(0, [this] {
        QLineEdit* box = login().epassword();
        QTest::keyClicks(box, "wrong-one");
        QTest::keyClick(box, Qt::Key_Return);
        EXPECT_EQ(Dialogs::beeps(), 1);
        box->clear();
        QTest::keyClicks(box, "Two-pass");
        QTest::keyClick(box, Qt::Key_Enter);
    });
    login().showModal(&form1());
    EXPECT_EQ(form1().pwlevel, 2);
    EXPECT_EQ(connections, 1);
    test::pumpEvents();
    EXPECT_FALSE(login().isLoaded());
    expectNoPasswordShownOrStored();
}

TEST_F(PasswordTest, ExitLeavesTheLevelAsItWas)
{
    saveThroughSetup(kPasswords, true);
    form1().pwlevel = 3;
    login().epassword()->setText("Meter-pass");
    login().control<QAbstractButton>("exit")->click();
    EXPECT_FALSE(login().isLoaded());
    EXPECT_EQ(form1().pwlevel, 3);
    EXPECT_EQ(connections, 0);
}

TEST_F(PasswordTest, OlderClearTextFileLogsInAndIsHashedOnSave)
{
    writeRaw(clearTextFile(kPasswords, " 1 "));
    pwsetup().pwdbopen();
    EXPECT_EQ(form1().passwordenb, 1);
    EXPECT_TRUE(pwsetup().pwenbTicked());
    // The set-up window shows none of them.
    expectMasks({true, true, true, true, true, true});

    tryLogin("Two-pass");
    EXPECT_EQ(form1().pwlevel, 2);
    tryLogin("Meter-pass");
    EXPECT_EQ(form1().pwlevel, 5);

    // "Pass&words": the level-4 password opens the set-up window, where
    // "Save To File" with untouched boxes keeps every password, hashed.
    QTimer::singleShot(0, [] {
        ASSERT_TRUE(pwsetup().isModalRunning());
        pwsetup().control<QAbstractButton>("saveall")->click();
        pwsetup().control<QAbstractButton>("exit")->click();
    });
    tryLogin("Four-pass", 0);
    EXPECT_TRUE(pwsetup().loginflg);
    EXPECT_FALSE(pwsetup().isLoaded());
    EXPECT_FALSE(login().isLoaded());
    EXPECT_EQ(boardSaves, 1);

    const QList<QByteArray> lines = readRaw().split('\n');
    ASSERT_EQ(lines.size(), 8);
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(lines[i].startsWith("$pbkdf2-sha256$")) << i;
    EXPECT_EQ(lines[6], " 1 \r");
    expectNoPasswordShownOrStored();

    // The same passwords still log in at the same levels.
    for (int level = 0; level < 6; ++level) {
        tryLogin(kPasswords[level]);
        EXPECT_EQ(form1().pwlevel, level);
    }
    expectNoPasswordShownOrStored();
}

TEST_F(PasswordTest, MaskedBoxKeepsTypedBoxReplaces)
{
    saveThroughSetup(kPasswords, true);
    const QList<QByteArray> before = readRaw().split('\n');
    pwsetup().pwdbopen();
    pwsetup().passwords(1)->setText("New-one");
    pwsetup().saveall_Click();
    const QList<QByteArray> after = readRaw().split('\n');
    ASSERT_EQ(after.size(), 8);
    for (int i = 0; i < 7; ++i) {
        if (i == 1)
            EXPECT_NE(after[i], before[i]);
        else
            EXPECT_EQ(after[i], before[i]) << i;
    }
    // A second save with the boxes as shown keeps what the first one saved.
    pwsetup().saveall_Click();
    EXPECT_EQ(readRaw().split('\n')[1], after[1]);

    tryLogin("New-one");
    EXPECT_EQ(form1().pwlevel, 1);
    form1().pwlevel = 0;
    tryLogin("One-pass");
    EXPECT_FALSE(pwsetup().loginflg);
    EXPECT_EQ(form1().pwlevel, 0);
    login().unload();

    // Clearing "Enable Passwords" is saved as " 0 " and read as disabled.
    pwsetup().pwenb()->setChecked(false);
    pwsetup().saveall_Click();
    EXPECT_EQ(readRaw().split('\n')[6], " 0 \r");
    pwsetup().pwdbopen();
    EXPECT_EQ(form1().passwordenb, 0);
    EXPECT_FALSE(pwsetup().pwenbTicked());
}

TEST_F(PasswordTest, SetupWindowOnlyForTheLevelFourPassword)
{
    saveThroughSetup(kPasswords, true);
    boardSaves = 0;
    bool opened = false;
    // The level-0 password is a valid login password, but not here.
    tryLogin("Zero-pass", 0);
    EXPECT_FALSE(pwsetup().loginflg);
    EXPECT_EQ(Dialogs::beeps(), 1);
    EXPECT_TRUE(login().isLoaded());
    form1().pwlevel = 1;
    QTimer::singleShot(0, [&opened] {
        opened = pwsetup().isModalRunning();
        pwsetup().exit_Click();
    });
    tryLogin("Four-pass", 0);
    EXPECT_TRUE(opened);
    EXPECT_EQ(form1().pwlevel, 1); // not changed by this kind of login
    EXPECT_EQ(connections, 0);
    EXPECT_FALSE(login().isLoaded());
    EXPECT_EQ(boardSaves, 0); // closing does not write
}

// File > "Pass&words" opens the set-up at once only while passwords are off;
// with passwords on it asks for the level-4 password, stored or not.
TEST_F(PasswordTest, PasswordsMenuOpensTheSetupOnlyWhilePasswordsAreOff)
{
    struct Case {
        const char* what;
        QByteArray file;
        const char* opens;
    } cases[] = {
        {"a new folder's file", QByteArray("\r\n").repeated(6) + " 0 \r\n", "pwsetup"},
        {"other levels only, enabled", clearTextFile({"a-1", "b-1", "c-1", "d-1", "", "f-1"}, " 1 "), "login"},
        {"a level-4 password, disabled", clearTextFile({"", "", "", "", "e-1", ""}, " 0 "), "pwsetup"},
        {"a level-4 password, enabled", clearTextFile({"", "", "", "", "e-1", ""}, " 1 "), "login"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRegistry::instance().reset();
        writeRaw(c.file);
        EXPECT_EQ(modalOpenedBy([] { pwsetup().openFromMenu(&form1()); }), c.opens);
        EXPECT_EQ(pwsetup().logintype, 0);
    }
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(boardSaves, 0);
}

// "Enable Passwords" is saved ticked only with a level-4 password: kept
// from the file, or typed.
TEST_F(PasswordTest, EnablingPasswordsNeedsALevelFourPassword)
{
    struct Case {
        const char* what;
        bool storedFour;  // the file holds a level-4 password
        const char* four; // typed into the level-4 box; nullptr: left as shown
        bool saved;
    } cases[] = {
        {"none stored, box left empty", false, nullptr, false},
        {"stored, box left as the mask", true, nullptr, true},
        {"stored, box emptied", true, "", false},
        {"none stored, one typed", false, "Four-pass", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRegistry::instance().reset();
        Dialogs::clear();
        boardSaves = 0;
        writeRaw(clearTextFile({"Zero-pass", "", "", "Three-pass", c.storedFour ? "Four-pass" : "", ""}, " 0 "));
        const QByteArray before = readRaw();
        pwsetup().pwdbopen();
        if (c.four)
            pwsetup().passwords(4)->setText(c.four);
        pwsetup().pwenb()->setChecked(true);
        pwsetup().saveall_Click();
        if (c.saved) {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
            EXPECT_EQ(boardSaves, 1);
            EXPECT_EQ(readRaw().split('\n')[6], " 1 \r");
            continue;
        }
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{Pwsetup::kLevel4First});
        EXPECT_EQ(boardSaves, 0);
        EXPECT_EQ(readRaw(), before);
        // With the box cleared, passwords stay off as they were.
        pwsetup().pwenb()->setChecked(false);
        pwsetup().saveall_Click();
        EXPECT_EQ(boardSaves, 1);
        EXPECT_EQ(readRaw().split('\n')[6], " 0 \r");
    }
}

TEST_F(PasswordTest, MaskRevealsNothingAndAnEmptiedBoxClearsItsLevel)
{
    // Passwords of different lengths, one level without any.
    writeRaw(clearTextFile({"z", "One-pass", "", "A-much-longer-three-pass", "Four-pass", "Meter-pass"}, " 1 "));
    pwsetup().pwdbopen();
    expectMasks({true, true, false, true, true, true});

    // Any edit of a mask starts the box afresh.
    QLineEdit* one = pwsetup().passwords(1);
    one->setFocus();
    one->end(false);
    QTest::keyClick(one, Qt::Key_Backspace);
    EXPECT_TRUE(one->text().isEmpty());
    pwsetup().pwdbopen();
    one->end(false);
    QTest::keyClicks(one, "n1");
    EXPECT_EQ(one->text(), "n1");

    // Level 3 emptied, level 1 typed, the rest left as shown.
    pwsetup().passwords(3)->clear();
    pwsetup().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    expectMasks({true, true, false, false, true, true});
    const QList<QByteArray> lines = readRaw().split('\n');
    EXPECT_TRUE(lines[3].chopped(1).isEmpty());
    EXPECT_TRUE(lines[2].chopped(1).isEmpty());

    // After a restart the cleared password no longer logs in; the others do.
    WindowRegistry::instance().reset();
    pwsetup().pwdbopen();
    form1().pwlevel = 9;
    tryLogin("A-much-longer-three-pass");
    EXPECT_FALSE(pwsetup().loginflg);
    EXPECT_EQ(form1().pwlevel, 9);
    login().unload();
    struct {
        const char* typed;
        int level;
    } kept[] = {{"z", 0}, {"n1", 1}, {"Four-pass", 4}, {"Meter-pass", 5}};
    for (const auto& k : kept) {
        tryLogin(k.typed);
        EXPECT_EQ(form1().pwlevel, k.level) << k.typed;
    }
    tryLogin("One-pass");
    EXPECT_FALSE(pwsetup().loginflg);
    login().unload();
    expectNoPasswordShownOrStored();
}

TEST_F(PasswordTest, FileContentsEdgeCases)
{
    struct Case {
        const char* what;
        QByteArray file;
        int enb;
        bool ticked;
        QString typed;
        int level; // -1: refused
    } cases[] = {
        {"shared password gives the lower level",
         clearTextFile({"a-1", "b-1", "same", "same", "e-1", "f-1"}, " 1 "), 1, true, "same", 2},
        {"a comma stays in its line", clearTextFile({"a,b", "c-1", "d-1", "e-1", "f-1", "g-1"}, " 1 "), 1,
         true, "a,b", 0},
        {"the part after a comma is no password",
         clearTextFile({"a,b", "c-1", "d-1", "e-1", "f-1", "g-1"}, " 1 "), 1, true, "b", -1},
        {"blanks before an older value are skipped",
         clearTextFile({"   lead", "x", "y", "z", "w", "v"}, " 1 "), 1, true, "lead", 0},
        {"a quoted older value", clearTextFile({"\"quo ted\"", "x", "y", "z", "w", "v"}, " 1 "), 1, true,
         "quo ted", 0},
        {"line ends of LF only", QByteArray("p0\np1\np2\np3\np4\np5\n 1 \n"), 1, true, "p3", 3},
        {"an empty line is a level without password", clearTextFile({"", "x", "y", "z", "w", "v"}, " 1 "), 1,
         true, "x", 1},
        {"enable flag 2 counts as disabled", clearTextFile({"a", "b", "c", "d", "e", "f"}, " 2 "), 2, false,
         "c", 2},
        {"a file of four lines", QByteArray("a\r\nb\r\nc\r\nd\r\n"), 0, false, "d", 3},
        {"four lines: level 4 is empty", QByteArray("a\r\nb\r\nc\r\nd\r\n"), 0, false, "e", -1},
        {"empty file", QByteArray(), 0, false, "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRegistry::instance().reset(); // fresh stored values, as at start-up
        Dialogs::clear();
        form1().passwordenb = 7;
        writeRaw(c.file);
        pwsetup().pwdbopen();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(form1().passwordenb, c.enb);
        EXPECT_EQ(pwsetup().pwenbTicked(), c.ticked);
        form1().pwlevel = 9;
        tryLogin(c.typed);
        EXPECT_EQ(pwsetup().loginflg, c.level >= 0);
        EXPECT_EQ(form1().pwlevel, c.level >= 0 ? c.level : 9);
    }
}

TEST_F(PasswordTest, MissingOrUnreadableFile)
{
    form1().passwordenb = 0;
    pwsetup().pwdbopen();
    ASSERT_EQ(Dialogs::shown().size(), 1u);
    const QString missing = "File Creation Error  53   File not found: " + homeFile("Kestrix.dll");
    EXPECT_EQ(Dialogs::shown()[0].text, missing);
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_FALSE(pwsetup().pwenbTicked());
    EXPECT_EQ(form1().passwordenb, 0);

    // No password passes; each try reads the file again.
    Dialogs::clear();
    tryLogin("anything");
    EXPECT_FALSE(pwsetup().loginflg);
    EXPECT_EQ(Dialogs::beeps(), 1);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{missing});

    // A file read earlier stays in force when the file later vanishes.
    saveThroughSetup(kPasswords, true);
    pwsetup().pwdbopen();
    QFile::remove(passwordFile());
    Dialogs::clear();
    pwsetup().pwdbopen();
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(pwsetup().pwenbTicked());
    EXPECT_EQ(form1().passwordenb, 1);

    // An enable value too big for a byte is reported; the passwords stay read.
    WindowRegistry::instance().reset();
    Dialogs::clear();
    writeRaw(clearTextFile({"a", "b", "c", "d", "e", "f"}, " 300 "));
    pwsetup().pwdbopen();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Creation Error  6   Overflow"});
    EXPECT_FALSE(pwsetup().pwenbTicked());
}

TEST_F(PasswordTest, WriteFailureIsReportedAndStopsTheSave)
{
    ASSERT_TRUE(QDir(home()).mkdir("Kestrix.dll")); // a folder where the file should be
    pwsetup().passwords(2)->setText("Two-pass");
    pwsetup().saveall_Click();
    ASSERT_EQ(Dialogs::shown().size(), 1u);
    EXPECT_TRUE(Dialogs::shown()[0].text.startsWith("File Creation Error  "));
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_EQ(boardSaves, 0);
    EXPECT_EQ(pwsetup().passwords(2)->text(), "Two-pass"); // kept for another try, still masked
    EXPECT_EQ(pwsetup().passwords(2)->echoMode(), QLineEdit::Password);
    const QStringList leftovers = QDir(home()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_TRUE(leftovers.isEmpty()) << leftovers.join(",").toStdString();
}

TEST_F(PasswordTest, FullDiskKeepsTheOldFileAndSaysSo)
{
    saveThroughSetup(kPasswords, true);
    const QByteArray before = readRaw();
    ASSERT_FALSE(before.isEmpty());
    Dialogs::clear();
    boardSaves = 0;
    setWriteFailureHook([](qint64) { return false; }); // nothing more fits on the disk
    pwsetup().passwords(2)->setText("Other-pass");
    pwsetup().saveall_Click();
    setWriteFailureHook(nullptr);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Creation Error  61   Disk full: Kestrix.dll cannot be written: no space left on device"});
    EXPECT_EQ(boardSaves, 0);
    EXPECT_EQ(readRaw(), before);
    EXPECT_EQ(QDir(home()).entryList(QDir::Files | QDir::Hidden), QStringList{"Kestrix.dll"});
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST_F(PasswordTest, WindowsCarryTheirNamesAndTexts)
{
    QWidget* f = login().form();
    EXPECT_EQ(f->objectName(), "login");
    EXPECT_EQ(f->windowTitle(), "Login");
    EXPECT_EQ(login().control<QAbstractButton>("blogin")->text(), "&Login");
    EXPECT_EQ(login().control<QAbstractButton>("exit")->text(), "Exit");
    EXPECT_EQ(login().epassword()->echoMode(), QLineEdit::Password);
    EXPECT_NE(f->findChild<QLabel*>()->text(), QString());

    QWidget* p = pwsetup().form();
    EXPECT_EQ(p->objectName(), "pwsetup");
    EXPECT_EQ(p->windowTitle(), "Password Setup");
    EXPECT_EQ(pwsetup().pwenb()->text(), "Enable Passwords");
    EXPECT_EQ(pwsetup().control<QAbstractButton>("saveall")->text(), "Save To File");
    EXPECT_EQ(pwsetup().control<QAbstractButton>("exit")->text(), "&Exit");
    const auto boxes = p->findChildren<QLineEdit*>("passwords");
    ASSERT_EQ(boxes.size(), 6);
    const QStringList labels = {"Level 0", "Level 1", "Level 2", "Level 3", "Level 4", "Meter Reset"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(pwsetup().passwords(i)->property("index").toInt(), i);
        auto* label = p->findChild<QLabel*>(QStringLiteral("Label%1").arg(i + 1));
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), labels[i]);
        EXPECT_EQ(label->buddy(), pwsetup().passwords(i));
    }
}

TEST(PasswordHash, LinesVerifyWithTheirOwnParameters)
{
    // PBKDF2-HMAC-SHA256("password", "salt", 1 iteration), a published vector.
    const QByteArray key =
        QByteArray::fromHex("120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b");
    const QString line =
        "$pbkdf2-sha256$i=1$" +
        QString::fromLatin1(
            QByteArray("salt").toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals)) +
        "$" + QString::fromLatin1(key.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals));
    EXPECT_TRUE(verifyPassword("password", line));
    EXPECT_FALSE(verifyPassword("Password", line));
    EXPECT_FALSE(verifyPassword("", line));

    const QString broken[] = {
        "$pbkdf2-sha256$",
        "$pbkdf2-sha256$i=1$c2FsdA",
        "$pbkdf2-sha256$i=0$c2FsdA$" + line.section('$', 4),
        "$pbkdf2-sha256$i=999999999$c2FsdA$" + line.section('$', 4),
        // More work, salt or key than this program ever writes: damaged, refused at once.
        "$pbkdf2-sha256$i=10000000$c2FsdA$" + line.section('$', 4),
        QStringLiteral("$pbkdf2-sha256$i=%1$c2FsdA$").arg(kDefaultPasswordHashIterations + 1) + line.section('$', 4),
        "$pbkdf2-sha256$i=1$" + QString(30, 'A') + "$" + line.section('$', 4),
        "$pbkdf2-sha256$i=1$c2FsdA$" + line.section('$', 4) + "AAAAAAAAAAA",
        "$pbkdf2-sha256$x=1$c2FsdA$" + line.section('$', 4),
        "$pbkdf2-sha256$i=1$c2Fs*A$" + line.section('$', 4),
        "$pbkdf2-sha256$i=1$c2FsdA$AAAA",
        "password",
    };
    for (const QString& b : broken)
        EXPECT_FALSE(verifyPassword("password", b)) << b.toStdString();
    EXPECT_TRUE(isPasswordHash(broken[0]));
    EXPECT_FALSE(isPasswordHash(std::end(broken)[-1]));

    // New lines: the default work factor, a fresh salt every time.
    setPasswordHashIterations(0);
    EXPECT_EQ(passwordHashIterations(), kDefaultPasswordHashIterations);
    const QString a = hashPassword("Two-pass");
    const QString b = hashPassword("Two-pass");
    EXPECT_TRUE(a.startsWith(QStringLiteral("$pbkdf2-sha256$i=%1$").arg(kDefaultPasswordHashIterations)));
    EXPECT_NE(a, b);
    EXPECT_TRUE(verifyPassword("Two-pass", a));
    EXPECT_TRUE(verifyPassword("Two-pass", b));
    EXPECT_FALSE(verifyPassword("two-pass", a));
    EXPECT_FALSE(a.contains("Two-pass"));
    // Non-ASCII passwords go in as UTF-8.
    setPasswordHashIterations(10);
    EXPECT_TRUE(verifyPassword(QString::fromUtf8("Grün-Ä"), hashPassword(QString::fromUtf8("Grün-Ä"))));
    setPasswordHashIterations(0);
}

namespace {

// What may stand where the password file is and cannot be read.
struct UnreadPasswordFile {
    const char* what;
    std::function<bool(const QString& home, const QString& path)> make;
    const char* error; // as pwdbopen shows it
};

} // namespace

// A password file that is there and could not be read turns nothing off:
// passwords count as on with none that passes, the set-up window and every
// level-gated window are refused naming the file and why, and the file is
// the same afterwards, byte for byte.
TEST_F(PasswordTest, AFileThatIsThereButCannotBeReadKeepsEveryoneOut)
{
    const UnreadPasswordFile cases[] = {
        {"FIFO", [](const QString&, const QString& p) { return test::makeFifo(p); },
         "File Creation Error  75   Path/File access error: Kestrix.dll is not a regular file"},
        {"link to a share not mounted",
         [](const QString& h, const QString& p) { return QFile::link(h + "/share/Kestrix.dll", p); },
         "File Creation Error  76   Path not found: Kestrix.dll is a link that leads nowhere"},
        {"no line end in its first 64 KiB",
         [](const QString&, const QString& p) {
             QFile f(p);
             return f.open(QIODevice::WriteOnly) && f.write(QByteArray(70000, 'x')) == 70000;
         },
         "File Creation Error  7   File too large (more than 65536 bytes)"},
        {"another user's", nullptr,
         "File Creation Error  75   Path/File access error: Kestrix.dll cannot be read: permission denied"},
    };
    for (const UnreadPasswordFile& c : cases) {
        SCOPED_TRACE(c.what);
        WindowRegistry::instance().reset();
        QFile::remove(passwordFile());
        saveThroughSetup(kPasswords, true); // the passwords the file holds
        const QByteArray saved = readRaw();
        std::unique_ptr<test::OtherUsersFile> other;
        if (c.make) {
            QFile::remove(passwordFile());
            ASSERT_TRUE(c.make(home(), passwordFile()));
        } else {
            other = std::make_unique<test::OtherUsersFile>(home(), passwordFile());
            ASSERT_TRUE(other->made());
        }
        const QFileInfo before(passwordFile());
        WindowRegistry::instance().reset(); // a new start of the program
        Dialogs::clear();
        boardSaves = 0;
        form1().passwordenb = 0;
        form1().pwlevel = 0;

        pwsetup().pwdbopen();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.error});
        EXPECT_EQ(form1().passwordenb, 1);
        EXPECT_TRUE(pwsetup().pwenbTicked());
        const QString refusal = Pwsetup::unreadText(Pwsetup::fileUnread());
        EXPECT_TRUE(refusal.contains(passwordFile()));
        EXPECT_TRUE(refusal.contains(QString(c.error).section("   ", 1)));

        // No password passes, the old ones neither.
        for (const QString& typed : {QString("Four-pass"), QString("Zero-pass"), QString()}) {
            tryLogin(typed, 1);
            EXPECT_FALSE(pwsetup().loginflg);
            tryLogin(typed, 0);
            EXPECT_FALSE(pwsetup().loginflg);
        }
        EXPECT_EQ(form1().pwlevel, 0);
        EXPECT_EQ(connections, 0);
        login().exit_Click();

        // Password Setup and the level-gated windows are refused.
        Dialogs::clear();
        EXPECT_EQ(modalOpenedBy([] { pwsetup().openFromMenu(&form1()); }), QString());
        EXPECT_FALSE(mayOpen(Way::NewJob));
        EXPECT_FALSE(mayOpen(Way::Connect));
        EXPECT_FALSE(levelIn({0, 1, 2, 3, 4, 5}));
        const QStringList texts = Dialogs::shownTexts();
        ASSERT_EQ(texts.size(), 4);
        EXPECT_EQ(texts[1], refusal);
        EXPECT_EQ(texts[2], refusal);
        EXPECT_EQ(texts[3], refusal);

        // A save reached anyway writes nothing.
        pwsetup().passwords(4)->setText("Mine-now");
        pwsetup().pwenb()->setChecked(false);
        pwsetup().saveall_Click();
        EXPECT_EQ(boardSaves, 0);
        EXPECT_TRUE(Pwsetup::writeFirstStartFile()); // there already: nothing to write
        other.reset();
        const QFileInfo after(passwordFile());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        if (!c.make) {
            EXPECT_EQ(readRaw(), saved);
        } else if (before.isFile()) {
            EXPECT_EQ(readRaw(), QByteArray(70000, 'x'));
        }
        EXPECT_FALSE(QFileInfo::exists(home() + "/share"));
        const QStringList left = QDir(home()).entryList(QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_EQ(left, QStringList{"Kestrix.dll"});
        login().unload();
    }
}

// The file's seven values are read from a file of any size; what follows
// them is no part of it and a save keeps it as it was.
TEST_F(PasswordTest, SevenLinesAreReadFromALongerFileAndTheRestKept)
{
    const QByteArray rest = QByteArray("notes\r\n") + QByteArray(70000, 'z');
    writeRaw(clearTextFile({"a-1", "b-1", "c-1", "d-1", "e-1", "f-1"}, " 1 ") + rest);
    pwsetup().pwdbopen();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(form1().passwordenb, 1);
    tryLogin("c-1");
    EXPECT_TRUE(pwsetup().loginflg);
    EXPECT_EQ(form1().pwlevel, 2);

    saveThroughSetup({}, true);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    const QByteArray data = readRaw();
    EXPECT_TRUE(data.endsWith(" 1 \r\n" + rest));
    EXPECT_EQ(data.left(data.size() - rest.size()).count('\n'), 7);
    EXPECT_FALSE(data.contains("c-1"));
    tryLogin("c-1");
    EXPECT_EQ(form1().pwlevel, 2);
}

// A save writes the file it names: a file made read-only is kept, mode and
// all; through a link, the shared copy takes the new passwords and the link
// stays a link.
TEST_F(PasswordTest, AReadOnlyFileIsKeptAndALinkIsWrittenThrough)
{
    saveThroughSetup(kPasswords, true);
    const QByteArray saved = readRaw();
    ASSERT_TRUE(QFile::setPermissions(passwordFile(), QFile::ReadOwner));
    pwsetup().pwdbopen();
    Dialogs::clear();
    pwsetup().passwords(2)->setText("Other-pass");
    pwsetup().saveall_Click();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"File Creation Error  70   Kestrix.dll is read-only: permission denied"});
    EXPECT_EQ(boardSaves, 1);
    EXPECT_EQ(readRaw(), saved);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(passwordFile()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0400u);

    ASSERT_TRUE(QDir(home()).mkdir("share"));
    const QString shared = homeFile("share/Kestrix.dll");
    ASSERT_TRUE(QFile::rename(passwordFile(), shared));
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(shared, passwordFile()));
    WindowRegistry::instance().reset();
    Dialogs::clear();
    pwsetup().pwdbopen();
    pwsetup().passwords(2)->setText("Other-pass");
    pwsetup().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(QFileInfo(passwordFile()).isSymLink());
    EXPECT_NE(readRaw(), saved);
    tryLogin("Other-pass");
    EXPECT_EQ(form1().pwlevel, 2);
    ASSERT_EQ(::stat(QFile::encodeName(shared).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// A program folder of another user, the program run by root: a save of the
// password file leaves it that user's (owner, group, owner-only mode), and
// that user starts and logs in as before with the passwords root saved, and
// saves them in turn.
TEST_F(PasswordTest, ASaveByRootLeavesTheFileToItsUserWhoStartsAndLogsInAsBefore)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save another user's file";
    constexpr unsigned kUser = 12345;
    saveThroughSetup(kPasswords, true);
    const QByteArray folder = QFile::encodeName(home());
    const QByteArray file = QFile::encodeName(passwordFile());
    ASSERT_EQ(::chown(folder.constData(), kUser, kUser), 0);
    ASSERT_EQ(::chown(file.constData(), kUser, kUser), 0);
    ASSERT_EQ(::chmod(file.constData(), 0600), 0);

    WindowRegistry::instance().reset();
    Dialogs::clear();
    pwsetup().pwdbopen();
    pwsetup().passwords(2)->setText("Root-saved");
    pwsetup().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    struct stat st {};
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);

    {
        const test::AsUser user(kUser);
        ASSERT_TRUE(user.ok());
        WindowRegistry::instance().reset(); // that user's next start
        Dialogs::clear();
        form1().passwordenb = 0;
        form1().pwlevel = 0;
        pwsetup().pwdbopen();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_FALSE(Pwsetup::fileUnread().failed());
        EXPECT_EQ(form1().passwordenb, 1);
        tryLogin("Root-saved");
        EXPECT_TRUE(pwsetup().loginflg);
        EXPECT_EQ(form1().pwlevel, 2);
        tryLogin("Four-pass");
        EXPECT_EQ(form1().pwlevel, 4);
        login().exit_Click();
        pwsetup().passwords(3)->setText("User-saved");
        pwsetup().saveall_Click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        tryLogin("User-saved");
        EXPECT_EQ(form1().pwlevel, 3);
        login().exit_Click();
    }
    ASSERT_EQ(::stat(file.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}
