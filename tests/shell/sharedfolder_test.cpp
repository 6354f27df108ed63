// A team shares one program folder: a folder of the team's group that gives
// its files that group (set-group-ID), each member working with umask 002.
// Two members start the program there in turn, save what the other made
// and make jobs; every file keeps its owner, the team's group and its
// group-writable mode. Run as root, which acts as each member.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "support/jobeditpick.h"
#include "app/jobstore.h"
#include "app/login.h"
#include "app/openjob.h"
#include "app/passwordhash.h"
#include "app/pwsetup.h"
#include "app/qa.h"
#include "app/report/printjob.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "connection/comm.h"
#include "shell/toolbar.h"
#include "support/roadfixture.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr unsigned kTeam = 5200;
constexpr unsigned kMemberA = 5201;
constexpr unsigned kMemberB = 5202;

struct Owner {
    unsigned uid;
    unsigned gid;
    unsigned mode;
    bool operator==(const Owner&) const = default;
};

void PrintTo(const Owner& o, std::ostream* os)
{
    *os << o.uid << ':' << o.gid << " 0" << std::oct << o.mode << std::dec;
}

Owner ownerOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {unsigned(-1), unsigned(-1), 0};
    return {unsigned(st.st_uid), unsigned(st.st_gid), unsigned(st.st_mode & 07777)};
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// For its lifetime the program runs as that member of the team.
struct Member : AsUser {
    explicit Member(unsigned id) : AsUser(id, id, {kTeam}) {}
};

class SharedFolder : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        if (::geteuid() != 0)
            GTEST_SKIP() << "needs root to act as two members of a team";
        setPasswordHashIterations(1000);
        umask_ = ::umask(002);
        const QByteArray folder = QFile::encodeName(home());
        ASSERT_EQ(::chown(folder.constData(), 0, kTeam), 0);
        ASSERT_EQ(::chmod(folder.constData(), 02775), 0);
    }
    void TearDown() override
    {
        ::umask(umask_);
        setPasswordHashIterations(0);
        WindowTest::TearDown();
    }

    // Starts the program afresh; the name of the window start-up shows
    // modal at its end, after running fn in it.
    QString start(std::function<void(const QString&)> fn = [](const QString&) {})
    {
        WindowRegistry::instance().reset();
        Dialogs::clear();
        form1().passwordenb = 0;
        form1().pwlevel = 0;
        QString first;
        whenAnyModal([&first, fn](const QString& name) {
            first = name;
            fn(name);
        });
        form1().startup();
        return first;
    }
    // The Open Job window's job and board file, applied.
    static bool openBoardFile(const QString& job, const QString& file)
    {
        form1().online = 1; // no connection window in between
        chooseInOpenJob(job, file).ojapply_Click();
        return form1().boardFileOpen();
    }
    // File > Save Job.
    static void saveJob()
    {
        QAction* save = form1().mainWindow()->findChild<QAction*>("mnusav");
        ASSERT_NE(save, nullptr);
        save->trigger();
    }
    // New Job: the name and board count, saved.
    static bool newJob(const QString& name, const QString& boards)
    {
        QA& q = qa();
        q.ssnobut_Click();
        q.ssanswer()->setEditText(name);
        q.brdconnect()->setEditText(boards);
        q.Phonenum()->setEditText("5551234");
        q.ipaddress()->setText("10.0.0.5");
        q.portbox()->setText("4765");
        return q.setaction();
    }
    // A start after another member's: the password file is read and
    // passwords are off; the connection window is left with a port setting
    // of this member's (saved), then passwords are turned on with a pass
    // for level 4. Each with no word.
    void startChangingPortsAndPasswords()
    {
        EXPECT_EQ(start([](const QString&) {
                      comm().dtime()->setText("7");
                      comm().commdone_Click();
                  }),
                  "comm");
        EXPECT_TRUE(texts().isEmpty()) << shown();
        EXPECT_FALSE(Pwsetup::fileUnread().failed());
        Pwsetup& pw = pwsetup();
        pw.passwords(4)->setText("Four-pass");
        pw.pwenb()->setChecked(true);
        pw.saveall_Click();
        EXPECT_TRUE(texts().isEmpty()) << shown();
    }
    // Opens the board file, saves text as its first record with no word,
    // and closes it.
    static void saveQuietly(const QString& job, const QString& file, const QString& text)
    {
        ASSERT_TRUE(openBoardFile(job, file)) << shown();
        form1().dbdata[0] = text;
        saveJob();
        EXPECT_TRUE(texts().isEmpty()) << shown();
        form1().closeBoardFile();
    }
    // A's job "Plant A" of three board files (A's records), as a member
    // of the team; ofB gets what a save by B writes over one of them.
    void makeJobOfA(const QString& job, QStringList& ofB)
    {
        QStringList ofA(1695);
        ofB = QStringList(1695);
        for (int r = 0; r < 1695; ++r) {
            ofA[r] = "A's record " + QString::number(r + 1);
            ofB[r] = "B's record " + QString::number(r + 1);
        }
        ofA[1601] = ofB[1601] = "1";
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
        for (const QString name : {"board1.KVL", "board2.KVL", "board3.KVL"})
            ASSERT_TRUE(record::writeTextFile(job + "/" + name, 128, ofA, nullptr));
    }
    // A's job, B's saves of the named board files cut short in the middle,
    // then B gone from the team: what each file and its copy hold.
    void cutSavesOfOneWhoLeft(const QString& job, const QStringList& names, QMap<QString, QByteArray>& mixed,
                              QMap<QString, QByteArray>& held)
    {
        QStringList ofB;
        ASSERT_NO_FATAL_FAILURE(makeJobOfA(job, ofB));
        const qint64 size = bytesOf(job + "/board1.KVL").size();
        for (const QString& name : names) {
            ASSERT_FALSE(savedUnlessKilledAt(midFileStep(size, size), kMemberB, {kTeam}, [&] {
                return record::writeTextFile(job + "/" + name, 128, ofB, nullptr);
            }));
            mixed[name] = bytesOf(job + "/" + name);
            held[name] = bytesOf(job + "/." + name + ".tvxcopy");
            ASSERT_FALSE(held[name].isEmpty());
        }
        ASSERT_TRUE(knowUsers({{kMemberB, kMemberB, {}}}));
    }
    // Edit Job over `job`, with `file` chosen in its list.
    static JobEdit& editJobAt(const QString& job, const QString& file) { return test::editJobAt(job, file); }
    static QStringList texts() { return Dialogs::shownTexts(); }
    static std::string shown() { return Dialogs::shownTexts().join(" | ").toStdString(); }

    mode_t umask_ = 022;
};

} // namespace

// Member A starts the program first in the team's folder and makes a job;
// member B starts it there as well, leaves the connection window (its port
// settings saved), turns passwords on, saves A's board file and makes a job
// of its own; A then starts with B's passwords and saves B's board file.
// Every file keeps its maker as owner, the team's group and mode 0664 (the
// password file 0660, kept from the world).
TEST_F(SharedFolder, TwoMembersStartSaveAndMakeJobsInOneProgramFolder)
{
    const QString programFiles[] = {"systemdat.txt", "commdat.txt", "plist.mdb", "icon.png"};
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(start([](const QString&) { comm().commdone_Click(); }), "comm");
        EXPECT_TRUE(texts().isEmpty()) << shown();
        EXPECT_EQ(ownerOf(homeFile("Kestrix.dll")), (Owner{kMemberA, kTeam, 0660}));
        for (const QString& name : programFiles)
            EXPECT_EQ(ownerOf(homeFile(name)), (Owner{kMemberA, kTeam, 0664})) << name.toStdString();
        ASSERT_TRUE(newJob("Plant A", "2")) << shown();
        EXPECT_EQ(ownerOf(homeFile("Plant A")), (Owner{kMemberA, kTeam, 02775}));
        for (const QString name : {"board1.KVL", "board2.KVL"})
            EXPECT_EQ(ownerOf(homeFile("Plant A/" + name)), (Owner{kMemberA, kTeam, 0664})) << name.toStdString();
    }
    const QByteArray portsOfA = bytesOf(homeFile("commdat.txt"));
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        startChangingPortsAndPasswords();
        EXPECT_NE(bytesOf(homeFile("commdat.txt")), portsOfA);

        ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
        form1().dbdata[0] = "saved by B";
        saveJob();
        EXPECT_TRUE(texts().isEmpty()) << shown();
        QStringList records;
        ASSERT_TRUE(record::readTextFile(homeFile("Plant A/board1.KVL"), 128, 1695, records, nullptr));
        EXPECT_EQ(records[0], "saved by B");

        ASSERT_TRUE(newJob("Plant B", "1")) << shown();
        EXPECT_EQ(ownerOf(homeFile("Plant B/board1.KVL")), (Owner{kMemberB, kTeam, 0664}));
        form1().closeBoardFile();
    }
    EXPECT_EQ(ownerOf(homeFile("Kestrix.dll")), (Owner{kMemberA, kTeam, 0660}));
    for (const QString& name : programFiles)
        EXPECT_EQ(ownerOf(homeFile(name)), (Owner{kMemberA, kTeam, 0664})) << name.toStdString();
    EXPECT_EQ(ownerOf(homeFile("Plant A/board1.KVL")), (Owner{kMemberA, kTeam, 0664}));
    // B's site record follows A's.
    const QByteArray sites = bytesOf(homeFile("systemdat.txt"));
    EXPECT_TRUE(sites.contains("Plant A") && sites.indexOf("Plant B") > sites.indexOf("Plant A"));

    {
        const Member a(kMemberA);
        // Passwords B turned on ask A at the start, and B's pass.
        EXPECT_EQ(start([](const QString& name) {
                      if (name != "login")
                          return;
                      whenAnyModal([](const QString&) { comm().commdone_Click(); }, "login");
                      login().epassword()->setText("Four-pass");
                      login().form()->findChild<QPushButton*>("blogin")->click();
                  }),
                  "login");
        EXPECT_EQ(form1().pwlevel, 4);
        EXPECT_TRUE(texts().isEmpty()) << shown();
        for (const QString job : {"Plant B", "Plant A"}) {
            ASSERT_TRUE(openBoardFile(job, "board1.KVL")) << shown();
            form1().dbdata[0] = "saved by A";
            saveJob();
            EXPECT_TRUE(texts().isEmpty()) << shown();
        }
        form1().closeBoardFile();
    }
    QStringList records;
    ASSERT_TRUE(record::readTextFile(homeFile("Plant B/board1.KVL"), 128, 1695, records, nullptr));
    EXPECT_EQ(records[0], "saved by A");
    EXPECT_EQ(ownerOf(homeFile("Plant B/board1.KVL")), (Owner{kMemberB, kTeam, 0664}));
    EXPECT_EQ(ownerOf(homeFile("commdat.txt")), (Owner{kMemberA, kTeam, 0664}));
    const QStringList left =
        QDir(home()).entryList({".*tvxsave*", ".*tvxcopy*"}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// A board file another member turned into a link (here to B's own notes) in
// a job folder that member does not own is not written through by B: Save
// Job says which link and whose, and the notes stay as they were. B's own
// link is written through, to B's own folder.
TEST_F(SharedFolder, ABoardFileLinkAnotherMemberMadeIsRefusedAndTheUsersOwnIsWrittenThrough)
{
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    // B's notes and B's own board file in a folder of B's.
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("b"));
    const QString notes = elsewhere.filePath("b/notes.KVL");
    const QString mine = elsewhere.filePath("b/mine.KVL");
    QStringList records(1695);
    records[0] = "B's own";
    records[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(notes, 128, records, nullptr));
    ASSERT_TRUE(record::writeTextFile(mine, 128, records, nullptr));
    for (const QString& f : {notes, mine, elsewhere.filePath("b")})
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kMemberB, kMemberB), 0);
    const QByteArray notesBefore = bytesOf(notes);
    ASSERT_TRUE(QDir(home()).mkdir("Plant A")); // the team lead's
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(record::writeTextFile(homeFile("Plant A/board1.KVL"), 128, records, nullptr));
        ASSERT_TRUE(QFile::link(notes, homeFile("Plant A/board2.KVL")));
    }
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(QFile::link(mine, homeFile("Plant A/board3.KVL")));
        ASSERT_TRUE(openBoardFile("Plant A", "board2.KVL")) << shown();
        form1().dbdata[0] = "over B's notes";
        saveJob();
        EXPECT_EQ(texts(), QStringList{"File Error 70   board2.KVL is a link made by user 5201 to " + notes +
                                       ": a save writes through a link only when it is your own, root's or the "
                                       "folder owner's, so board2.KVL has not been written; to save it there, "
                                       "make a link of your own to " +
                                       notes + " and open it through that link"});
        Dialogs::clear();
        ASSERT_TRUE(openBoardFile("Plant A", "board3.KVL")) << shown();
        form1().dbdata[0] = "through B's own link";
        saveJob();
        EXPECT_TRUE(texts().isEmpty()) << shown();
        form1().closeBoardFile();
    }
    EXPECT_EQ(bytesOf(notes), notesBefore);
    EXPECT_TRUE(QFileInfo(homeFile("Plant A/board2.KVL")).isSymLink());
    QStringList back;
    ASSERT_TRUE(record::readTextFile(mine, 128, 1695, back, nullptr));
    EXPECT_EQ(back[0], "through B's own link");
    EXPECT_TRUE(QFileInfo(homeFile("Plant A/board3.KVL")).isSymLink());
}

// In a team's folder whose default ACL gives the team rwx, under umask 022,
// every file the program makes at A's first start gives the team its ACL
// rights, and B leaves the connection window (its port settings saved) and
// saves passwords with no word.
TEST_F(SharedFolder, InAFolderWithADefaultAclTheSecondMemberSavesThePortSettingsAndPasswords)
{
    for (const char* kind : {"access", "default"})
        if (!setAcl(home(), kind,
                    {{AclEntry::Owner, 7},
                     {AclEntry::OwningGroup, 5},
                     {AclEntry::Group, 7, kTeam},
                     {AclEntry::Mask, 7},
                     {AclEntry::Other, 5}}))
            GTEST_SKIP() << "the file system keeps no ACL";
    ::umask(022);
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        EXPECT_EQ(start([](const QString&) { comm().commdone_Click(); }), "comm");
        EXPECT_TRUE(texts().isEmpty()) << shown();
    }
    // The group's bits show the ACL's mask: the team's rights.
    EXPECT_EQ(ownerOf(homeFile("Kestrix.dll")), (Owner{kMemberA, kTeam, 0660}));
    for (const QString name : {"systemdat.txt", "commdat.txt", "plist.mdb", "icon.png"})
        EXPECT_EQ(ownerOf(homeFile(name)), (Owner{kMemberA, kTeam, 0664})) << name.toStdString();
    const QByteArray portsOfA = bytesOf(homeFile("commdat.txt"));
    const QByteArray passwordsOfA = bytesOf(homeFile("Kestrix.dll"));
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        startChangingPortsAndPasswords();
    }
    EXPECT_NE(bytesOf(homeFile("commdat.txt")), portsOfA);
    EXPECT_NE(bytesOf(homeFile("Kestrix.dll")), passwordsOfA);
    EXPECT_EQ(ownerOf(homeFile("commdat.txt")), (Owner{kMemberA, kTeam, 0664}));
}

// B turns the job folder A has open into a link to A's private folder: A's
// Save Job is refused, naming the folder that changed, and A's private
// board file is kept byte for byte. So is a folder B made in its place;
// A's Open Job again saves where the job now is.
TEST_F(SharedFolder, AJobFolderAnotherMemberReplacedSinceTheOpenIsNotWrittenThrough)
{
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("a"));
    const QString priv = elsewhere.filePath("a/board1.KVL");
    QStringList records(1695);
    records[0] = "A's private";
    records[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(priv, 128, records, nullptr));
    for (const QString& f : {priv, elsewhere.filePath("a")})
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kMemberA, kMemberA), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.filePath("a")).constData(), 0700), 0);
    const QByteArray privBefore = bytesOf(priv);
    records[0] = "the job's";
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
        ASSERT_TRUE(record::writeTextFile(homeFile("Plant A/board1.KVL"), 128, records, nullptr));
        ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
    }
    const QString refused = "File Error 70   " + homeFile("Plant A") +
                            " is no longer the folder board1.KVL was opened from (it has been replaced or moved "
                            "since), so board1.KVL has not been written; open the job again to save it where it "
                            "is now";
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(QDir(home()).rename("Plant A", "Plant A.old"));
        ASSERT_TRUE(QFile::link(elsewhere.filePath("a"), homeFile("Plant A")));
    }
    {
        const Member a(kMemberA);
        form1().dbdata[0] = "saved by A";
        saveJob();
        EXPECT_EQ(texts(), QStringList{refused});
        Dialogs::clear();
    }
    EXPECT_EQ(bytesOf(priv), privBefore);
    // A folder of B's in its place.
    records[0] = "B's";
    {
        const Member b(kMemberB);
        ASSERT_TRUE(QFile::remove(homeFile("Plant A")));
        ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
        ASSERT_TRUE(record::writeTextFile(homeFile("Plant A/board1.KVL"), 128, records, nullptr));
    }
    const QByteArray ofB = bytesOf(homeFile("Plant A/board1.KVL"));
    {
        const Member a(kMemberA);
        saveJob();
        EXPECT_EQ(texts(), QStringList{refused});
        Dialogs::clear();
        EXPECT_EQ(bytesOf(homeFile("Plant A/board1.KVL")), ofB);
        // The way on: the job opened again, where it is now.
        saveQuietly("Plant A", "board1.KVL", "saved by A");
    }
    QStringList back;
    ASSERT_TRUE(record::readTextFile(homeFile("Plant A/board1.KVL"), 128, 1695, back, nullptr));
    EXPECT_EQ(back[0], "saved by A");
}

// A job folder member A keeps elsewhere and links into the team's folder
// opens for B to view through A's link. B's Save Job is refused, naming the
// link, its maker and where it leads, and A's board file is kept byte for
// byte; the way on the refusal gives, B's own link to that folder, saves
// there, and the files stay where they are.
TEST_F(SharedFolder, AMembersLinkedJobOpensForViewingAndItsSaveIsRefusedNamingTheLink)
{
    QTemporaryDir elsewhere;
    ASSERT_EQ(::chmod(QFile::encodeName(elsewhere.path()).constData(), 0755), 0);
    const QString jobOfA = elsewhere.filePath("a");
    QStringList records(1695);
    records[0] = "A's job";
    records[1601] = "1";
    ASSERT_TRUE(QDir(elsewhere.path()).mkdir("a"));
    ASSERT_EQ(::chown(QFile::encodeName(jobOfA).constData(), kMemberA, kTeam), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(jobOfA).constData(), 02775), 0);
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(record::writeTextFile(jobOfA + "/board1.KVL", 128, records, nullptr));
        ASSERT_TRUE(QFile::link(jobOfA, homeFile("Plant L")));
    }
    const QByteArray ofA = bytesOf(jobOfA + "/board1.KVL");
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(openBoardFile("Plant L", "board1.KVL")) << shown();
        EXPECT_TRUE(texts().isEmpty()) << shown();
        EXPECT_EQ(form1().dbdata[0], "A's job");
        form1().dbdata[0] = "saved by B";
        saveJob();
        EXPECT_EQ(texts(), QStringList{"File Error 70   " + homeFile("Plant L") + " is a link made by user 5201 to " +
                                       jobOfA +
                                       ": a save writes through a link only when it is your own, root's or the "
                                       "folder owner's, so board1.KVL has not been written; to save it there, "
                                       "make a link of your own to " +
                                       jobOfA + " and open it through that link"});
        Dialogs::clear();
        EXPECT_EQ(bytesOf(jobOfA + "/board1.KVL"), ofA);
        // The way on.
        ASSERT_TRUE(QFile::link(jobOfA, homeFile("Plant L of B")));
        saveQuietly("Plant L of B", "board1.KVL", "saved by B");
    }
    QStringList back;
    ASSERT_TRUE(record::readTextFile(jobOfA + "/board1.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back[0], "saved by B");
    EXPECT_EQ(ownerOf(jobOfA + "/board1.KVL"), (Owner{kMemberA, kTeam, 0664}));
    EXPECT_TRUE(QFileInfo(homeFile("Plant L")).isSymLink());
}

// A's job, board1-3.KVL; B's Save Job of each killed in the middle of the
// file. C renames board1.KVL to site9.KVL in Edit Job and deletes
// board2.KVL: each holds A's records whole under its new name, no copy is
// left beside it, and no word is said. B then leaves the team: C's rename
// of board3.KVL is refused, naming B's copy and the way on, and nothing is
// renamed; C opens board3.KVL, is told, views what it held before (its
// save refused, naming the copy), opens it again, puts the copy back by
// saying so, and renames it after.
TEST_F(SharedFolder, EditJobSettlesACutSaveBeforeItRenamesOrDeletesABoardFile)
{
    constexpr unsigned kMemberC = 5203;
    // The user database must know the members (a mount namespace of the
    // test's own), so that one of them can leave the team below.
    if (!knowUsers({{kMemberA, kMemberA, {kTeam}}, {kMemberB, kMemberB, {kTeam}}, {kMemberC, kMemberC, {kTeam}}}))
        GTEST_SKIP() << "needs root to act as members of a team";
    const QString job = homeFile("Plant A");
    QStringList ofB;
    ASSERT_NO_FATAL_FAILURE(makeJobOfA(job, ofB));
    const QByteArray old = bytesOf(job + "/board1.KVL");
    for (const QString name : {"board1.KVL", "board2.KVL", "board3.KVL"}) {
        ASSERT_FALSE(savedUnlessKilledAt(midFileStep(old.size(), old.size()), kMemberB, {kTeam},
                                         [&] { return record::writeTextFile(job + "/" + name, 128, ofB, nullptr); }));
        ASSERT_NE(bytesOf(job + "/" + name), old);
    }
    const auto leftBeside = [&] {
        return QDir(job).entryList({".*tvxcopy*", ".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
    };
    std::optional<Member> c(std::in_place, kMemberC);
    ASSERT_TRUE(c->ok());
    JobEdit& e = editJobAt(job, "board1.KVL");
    e.filesel()->setText("site9.KVL");
    e.fileapply()->click();
    editJobAt(job, "board2.KVL").deletebrd()->click();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(bytesOf(job + "/site9.KVL"), old);
    EXPECT_EQ(bytesOf(job + "/board2.DVL"), old);
    EXPECT_EQ(leftBeside(), QStringList{".board3.KVL.tvxcopy"});

    c.reset();
    ASSERT_TRUE(knowUsers({{kMemberB, kMemberB, {}}}));
    c.emplace(kMemberC);
    const QByteArray mixed = bytesOf(job + "/board3.KVL");
    editJobAt(job, "board3.KVL").filesel()->setText("site3.KVL");
    e.fileapply()->click();
    const QString told = "board3.KVL may hold part of what a save by u5202 wrote over it and part of what it held "
                         "before: that save was cut short, and the copy it kept, " +
                         job + "/.board3.KVL.tvxcopy, is not put back unasked, as u5202 may no longer write "
                               "board3.KVL. The copy holds what board3.KVL held before (216960 bytes) and what that "
                               "save was writing (216960 bytes).";
    EXPECT_EQ(texts(), QStringList{"File Error 70  " + told +
                                   " Nothing has been changed: open board3.KVL and choose what it is to hold first."});
    Dialogs::clear();
    EXPECT_EQ(bytesOf(job + "/board3.KVL"), mixed);
    EXPECT_FALSE(QFileInfo::exists(job + "/site3.KVL"));
    EXPECT_EQ(leftBeside(), QStringList{".board3.KVL.tvxcopy"});
    // Opened, told, and viewed: what it held before, which is not saved
    // over the file.
    ASSERT_TRUE(openBoardFile("Plant A", "board3.KVL")) << shown();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].startsWith(told)) << shown();
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    Dialogs::clear();
    form1().dbdata[0] = "saved by C";
    saveJob();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].contains("board3.KVL was opened for viewing from " + job +
                                    "/.board3.KVL.tvxcopy, what it held before a save by u5202 that was cut short; "
                                    "open it again and put that back, or keep board3.KVL as it stands, to save it"))
        << shown();
    EXPECT_EQ(bytesOf(job + "/board3.KVL"), mixed);
    form1().closeBoardFile();
    Dialogs::clear();
    // A rename after viewing is refused with the way on a save after
    // viewing names: C has chosen already.
    editJobAt(job, "board3.KVL").filesel()->setText("site3.KVL");
    e.fileapply()->click();
    EXPECT_EQ(texts(), QStringList{"File Error 70  " + told + " Nothing has been changed: board3.KVL was opened for "
                                   "viewing from " + job + "/.board3.KVL.tvxcopy, what it held before a save by "
                                   "u5202 that was cut short; open it again and put that back, or keep board3.KVL "
                                   "as it stands, to change, rename or remove it."});
    EXPECT_FALSE(QFileInfo::exists(job + "/site3.KVL"));
    EXPECT_EQ(bytesOf(job + "/board3.KVL"), mixed);
    Dialogs::clear();
    // The way on: opened again, and put back by C's word.
    Dialogs::queueAnswer(Answer::No);
    ASSERT_TRUE(openBoardFile("Plant A", "board3.KVL")) << shown();
    ASSERT_EQ(texts().size(), 1);
    EXPECT_TRUE(texts()[0].startsWith(told)) << shown();
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    form1().closeBoardFile();
    Dialogs::clear();
    editJobAt(job, "board3.KVL").filesel()->setText("site3.KVL");
    e.fileapply()->click();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(bytesOf(job + "/site3.KVL"), old);
    EXPECT_TRUE(leftBeside().isEmpty()) << leftBeside().join(',').toStdString();
}

// As root, job "Plant A" of A's three board files, B's saves of board1.KVL
// and board3.KVL cut short in the middle and B gone from the team since:
// each stray copy is asked about once in the run of the program. Viewed at
// the job's pick, board1.KVL is not asked about again by board-file
// switches nor by a print of every file, which asks about board3.KVL once,
// before its first report. A question closed unanswered (Esc, the title
// bar's X) changes nothing on disk and is not asked again by a board-file
// switch; a print asks it again before it starts, and closed again passes
// over that file, naming it and why.
TEST_F(SharedFolder, AStrayCopyIsAskedAboutOnceARunAndAQuestionClosedUnansweredChangesNothing)
{
    if (!knowUsers({{kMemberA, kMemberA, {kTeam}}, {kMemberB, kMemberB, {kTeam}}}))
        GTEST_SKIP() << "needs root to act as members of a team";
    const QString job = homeFile("Plant A");
    QMap<QString, QByteArray> mixed, held;
    ASSERT_NO_FATAL_FAILURE(cutSavesOfOneWhoLeft(job, {"board1.KVL", "board3.KVL"}, mixed, held));
    const auto asked = [](const QString& name) {
        return int(texts().filter(QRegularExpression("^" + QRegularExpression::escape(name) +
                                                     " may hold part of what a save by u5202"))
                       .size());
    };
    const auto asBefore = [&] {
        for (const QString name : {"board1.KVL", "board3.KVL"}) {
            EXPECT_EQ(bytesOf(job + "/" + name), mixed[name]) << name.toStdString();
            EXPECT_EQ(bytesOf(job + "/." + name + ".tvxcopy"), held[name]) << name.toStdString();
        }
    };
    const QString out = homeFile("reports");
    ASSERT_TRUE(QDir(home()).mkdir("reports"));
    const auto printAll = [&](const QString& name) {
        Dialogs::queueFile(out + "/" + name);
        Printjob& p = printjob();
        p.show();
        p.box("allfiles")->setChecked(true);
        p.box("printassignments")->setChecked(true);
        p.control<QPushButton>("printnow")->click();
    };

    // Picked with the job: told, and viewed (Yes).
    ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
    EXPECT_EQ(asked("board1.KVL"), 1) << shown();
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    // Board-file switches in the main window.
    Form1& f = form1();
    f.filecnt = 1;
    f.filechange();
    f.filecnt = 0;
    f.filechange();
    EXPECT_EQ(f.boardFilePath(), job + "/board1.KVL");
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    EXPECT_EQ(texts().size(), 1) << shown();
    // A print of every file asks about board3.KVL once, before its first
    // report (kept as it stands: Ignore), and about board1.KVL nothing.
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Ignore);
    printAll("job.txt");
    EXPECT_EQ(asked("board1.KVL"), 0) << shown();
    EXPECT_EQ(asked("board3.KVL"), 1) << shown();
    EXPECT_EQ(texts().size(), 2) << shown();
    EXPECT_EQ(texts().value(1), "Print To File Complete");
    for (const QString b : {"board1", "board2", "board3"})
        EXPECT_TRUE(QFileInfo::exists(out + "/job_" + b + ".txt")) << b.toStdString();
    asBefore();

    // Picked again with the job: the viewer is asked again, and closes the
    // question unanswered. Nothing changes on disk, the file is viewed, and
    // a save says so and how to save it.
    Dialogs::clear();
    Dialogs::queueClosed();
    ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
    EXPECT_EQ(asked("board1.KVL"), 1) << shown();
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    Dialogs::clear();
    saveJob();
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].contains("board1.KVL was opened for viewing from " + job +
                                    "/.board1.KVL.tvxcopy, what it held before a save by u5202 that was cut short, "
                                    "as nobody has chosen yet what it is to hold; open it again and choose, to save "
                                    "it"))
        << shown();
    EXPECT_FALSE(texts()[0].contains("could not be read")) << shown();
    asBefore();
    // A board-file switch back to it asks nothing more.
    Dialogs::clear();
    f.filecnt = 1;
    f.filechange();
    f.filecnt = 0;
    f.filechange();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(form1().dbdata[0], "A's record 1");
    // Unanswered, it is asked about before the print starts; closed again,
    // the print passes over it, naming it and why.
    Dialogs::clear();
    Dialogs::queueClosed();
    printAll("again.txt");
    EXPECT_EQ(asked("board1.KVL"), 1) << shown();
    EXPECT_EQ(asked("board3.KVL"), 0) << shown();
    EXPECT_EQ(texts().mid(1), (QStringList{"No Report Was Written For:\r\nboard1.KVL (a copy a save cut short left "
                                           "beside it waits for an answer: open board1.KVL and choose what it is "
                                           "to hold first)"}))
        << shown();
    EXPECT_FALSE(QFileInfo::exists(out + "/again_board1.txt"));
    EXPECT_TRUE(QFileInfo::exists(out + "/again_board2.txt"));
    asBefore();
}

// As root, B's saves of A's board files cut short and B gone from the team:
// Cancel on the question about a stray copy is Esc. Either opens what the
// file held before for viewing, and leaves the file and the copy byte for
// byte as they were, through a save that is refused; Ignore keeps the file
// as it stands, and its save removes the copy.
TEST_F(SharedFolder, CancelOnAStrayCopyQuestionIsEscAndIgnoreKeepsTheFileAsItStands)
{
    if (!knowUsers({{kMemberA, kMemberA, {kTeam}}, {kMemberB, kMemberB, {kTeam}}}))
        GTEST_SKIP() << "needs root to act as members of a team";
    const QString job = homeFile("Plant A");
    QMap<QString, QByteArray> mixed, held;
    ASSERT_NO_FATAL_FAILURE(cutSavesOfOneWhoLeft(job, {"board1.KVL", "board2.KVL", "board3.KVL"}, mixed, held));
    enum How { CancelButton, Esc, IgnoreButton };
    const struct {
        const char* file;
        How how;
    } rows[] = {{"board1.KVL", CancelButton}, {"board3.KVL", Esc}, {"board2.KVL", IgnoreButton}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.file);
        const QString name = r.file;
        const QString path = job + "/" + name;
        Dialogs::clear();
        if (r.how == Esc)
            Dialogs::queueClosed();
        else
            Dialogs::queueAnswer(r.how == CancelButton ? Answer::Cancel : Answer::Ignore);
        ASSERT_TRUE(openBoardFile("Plant A", name)) << shown();
        ASSERT_EQ(texts().size(), 1) << shown();
        EXPECT_TRUE(texts()[0].contains("; Cancel, as Esc, opens what it held before for viewing, keeps both and "
                                        "asks again."))
            << shown();
        EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::YesNoIgnoreCancel);
        Dialogs::clear();
        form1().dbdata[0] = "typed";
        saveJob();
        if (r.how == IgnoreButton) {
            EXPECT_TRUE(texts().isEmpty()) << shown();
            EXPECT_FALSE(QFileInfo::exists(job + "/." + name + ".tvxcopy"));
            QStringList back;
            ASSERT_TRUE(record::readTextFile(path, 128, 1695, back, nullptr));
            EXPECT_EQ(back.value(0), "typed");
        } else {
            // Viewed: what it held before, and no save over it.
            EXPECT_EQ(texts().size(), 1) << shown();
            EXPECT_TRUE(texts().value(0).contains(name + " was opened for viewing from " + job + "/." + name +
                                                  ".tvxcopy"))
                << shown();
            EXPECT_EQ(bytesOf(path), mixed[name]);
            EXPECT_EQ(bytesOf(job + "/." + name + ".tvxcopy"), held[name]);
        }
        form1().closeBoardFile();
    }
}

// Member A has board2.KVL and board3.KVL open in turn; member B renames
// board2.KVL to board9.KVL and deletes board3.KVL in Edit Job meanwhile.
// A's Save Job makes neither anew unasked: it says what became of the file
// and asks. Cancel (and No for the removed one) writes nothing; Yes saves
// into board9.KVL, where the file opened is now, and opens it there; for
// the removed one, Yes makes a new board3.KVL by A's own choice. A run that
// saves without asking is refused, saying so.
TEST_F(SharedFolder, ASaveSaysWhenItsFileWasRenamedOrRemovedByAnotherMember)
{
    const QString job = homeFile("Plant A");
    QStringList ofB;
    ASSERT_NO_FATAL_FAILURE(makeJobOfA(job, ofB));
    const QByteArray ofA = bytesOf(job + "/board2.KVL");
    const auto byB = [&](const QString& file, const std::function<void(JobEdit&)>& fn) {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        JobEdit& e = editJobAt(job, file);
        fn(e);
        e.unload();
    };
    std::optional<Member> a(std::in_place, kMemberA);
    ASSERT_TRUE(a->ok());
    ASSERT_TRUE(openBoardFile("Plant A", "board2.KVL")) << shown();
    a.reset();
    byB("board2.KVL", [](JobEdit& e) {
        e.filesel()->setText("board9.KVL");
        e.fileapply()->click();
    });
    ASSERT_TRUE(texts().isEmpty()) << shown();
    ASSERT_TRUE(QFileInfo::exists(job + "/board9.KVL"));
    a.emplace(kMemberA);
    Form1& f = form1();
    EXPECT_EQ(f.saveRefusal(), "board2.KVL has been renamed to board9.KVL since it was opened");
    f.dbdata[0] = "typed by A";
    Dialogs::queueAnswer(Answer::Cancel);
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board2.KVL Has Been Renamed To board9.KVL Since It Was Opened, And "
                                   "Nothing Has Been Saved.\r\n\r\nYes saves it into board9.KVL, where it is now, and "
                                   "opens it there; No saves it as a new board2.KVL; Cancel saves nothing."});
    ASSERT_FALSE(Dialogs::shown().empty());
    EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::YesNoCancel);
    EXPECT_FALSE(QFileInfo::exists(job + "/board2.KVL"));
    EXPECT_EQ(bytesOf(job + "/board9.KVL"), ofA);
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    saveJob();
    EXPECT_EQ(texts().size(), 1) << shown();
    EXPECT_FALSE(QFileInfo::exists(job + "/board2.KVL"));
    QStringList back;
    ASSERT_TRUE(record::readTextFile(job + "/board9.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back.value(0), "typed by A");
    EXPECT_EQ(ownerOf(job + "/board9.KVL"), (Owner{kMemberA, kTeam, 0664}));
    EXPECT_EQ(f.boardFilePath(), job + "/board9.KVL");
    EXPECT_EQ(f.panel(4), "board9.KVL");
    EXPECT_EQ(f.addressbox(), "9");
    EXPECT_EQ(f.dbdata[0], "typed by A");

    // Removed (Edit Job's delete keeps it as board3.DVL).
    Dialogs::clear();
    ASSERT_TRUE(openBoardFile("Plant A", "board3.KVL")) << shown();
    a.reset();
    byB("board3.KVL", [](JobEdit& e) { e.deletebrd()->click(); });
    ASSERT_TRUE(texts().isEmpty()) << shown();
    ASSERT_FALSE(QFileInfo::exists(job + "/board3.KVL"));
    a.emplace(kMemberA);
    EXPECT_EQ(f.saveRefusal(), "board3.KVL has been removed from the job since it was opened (it is board3.DVL now)");
    f.dbdata[0] = "typed by A";
    for (Answer answer : {Answer::No, Answer::Yes}) {
        Dialogs::clear();
        Dialogs::queueAnswer(answer);
        saveJob();
        EXPECT_EQ(texts(), QStringList{"Board File board3.KVL Has Been Removed From The Job Since It Was Opened (It "
                                       "Is board3.DVL Now), And Nothing Has Been Saved.\r\n\r\nYes saves it as a "
                                       "new board3.KVL; No saves nothing."});
        EXPECT_EQ(QFileInfo::exists(job + "/board3.KVL"), answer == Answer::Yes);
    }
    ASSERT_TRUE(record::readTextFile(job + "/board3.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back.value(0), "typed by A");
    EXPECT_EQ(bytesOf(job + "/board3.DVL"), ofA);
    // Saved anew, it is the file open: the next save asks nothing.
    Dialogs::clear();
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    f.closeBoardFile();
}

// As root, B's saves of board1.KVL and board3.KVL cut short and B gone from
// the team; each file viewed (Yes) when Open Job opened it, its save
// refused with the way on. That way works from every road that opens the
// file: a click in the board-file list asks again (No puts what it held
// back), and so does Next stepping onto board3.KVL (Ignore keeps it as it
// stands); each saves after. A member outside the team, who may read the
// files but not write them, is told who can settle it: the file's owner.
TEST_F(SharedFolder, TheWayOnAfterViewingWorksFromTheListAndSteppingAndAReaderIsToldWhoCanTakeIt)
{
    constexpr unsigned kReader = 5204;
    if (!knowUsers({{kMemberA, kMemberA, {kTeam}}, {kMemberB, kMemberB, {kTeam}}, {kReader, kReader, {}}}))
        GTEST_SKIP() << "needs root to act as members of a team";
    const QString job = homeFile("Plant A");
    QMap<QString, QByteArray> mixed, held;
    ASSERT_NO_FATAL_FAILURE(cutSavesOfOneWhoLeft(job, {"board1.KVL", "board3.KVL"}, mixed, held));
    const auto viewedText = [&](const QString& name) {
        return name + " was opened for viewing from " + job + "/." + name +
               ".tvxcopy, what it held before a save by u5202 that was cut short; ";
    };
    const auto asked = [](const QString& name) {
        return int(texts().filter(QRegularExpression("^" + QRegularExpression::escape(name) +
                                                     " may hold part of what a save by u5202"))
                       .size());
    };
    Form1& f = form1();

    // The reader first: asked (Yes views), and a save names the owner.
    {
        const AsUser reader(kReader, kReader, {});
        ASSERT_TRUE(reader.ok());
        Dialogs::queueAnswer(Answer::Yes);
        ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
        ASSERT_EQ(asked("board1.KVL"), 1) << shown();
        EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::YesNo);
        Dialogs::clear();
        saveJob();
        ASSERT_EQ(texts().size(), 1) << shown();
        EXPECT_TRUE(texts()[0].contains(viewedText("board1.KVL") +
                                        "you may not write board1.KVL: a member who may (its owner u5201, for one) "
                                        "puts that back or keeps it as it stands by opening it, and it can be saved "
                                        "then"))
            << shown();
        EXPECT_FALSE(texts()[0].contains("open it again")) << shown();
        f.closeBoardFile();
    }
    for (const QString name : {"board1.KVL", "board3.KVL"}) {
        EXPECT_EQ(bytesOf(job + "/" + name), mixed[name]);
        EXPECT_EQ(bytesOf(job + "/." + name + ".tvxcopy"), held[name]);
    }

    // Root views both through Open Job; each save is refused, naming the
    // way on.
    for (const QString name : {"board3.KVL", "board1.KVL"}) {
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        ASSERT_TRUE(openBoardFile("Plant A", name)) << shown();
        EXPECT_EQ(asked(name), 1) << shown();
        Dialogs::clear();
        saveJob();
        ASSERT_EQ(texts().size(), 1) << shown();
        EXPECT_TRUE(texts()[0].contains(viewedText(name) + "open it again and put that back, or keep " + name +
                                        " as it stands, to save it"))
            << shown();
    }
    // The list: a click on board1.KVL asks again; No puts it back.
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::No);
    FileListBox* list = f.jobfile();
    ASSERT_EQ(list->fileName(0), "board1.KVL");
    list->setListIndex(0);
    toolbar::jobfile_Click();
    EXPECT_EQ(asked("board1.KVL"), 1) << shown();
    EXPECT_EQ(f.dbdata[0], "A's record 1");
    EXPECT_FALSE(QFileInfo::exists(job + "/.board1.KVL.tvxcopy"));
    Dialogs::clear();
    f.dbdata[0] = "saved from the list";
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    QStringList back;
    ASSERT_TRUE(record::readTextFile(job + "/board1.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back.value(0), "saved from the list");
    // Stepping: Next from board2.KVL onto board3.KVL asks again; Ignore
    // keeps it as it stands, and its save removes the copy.
    Dialogs::clear();
    f.filecnt = 1;
    f.filechange();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    Dialogs::queueAnswer(Answer::Ignore);
    toolbar::buttonClick("nextfile");
    ASSERT_EQ(f.boardFilePath(), job + "/board3.KVL");
    EXPECT_EQ(asked("board3.KVL"), 1) << shown();
    Dialogs::clear();
    f.dbdata[0] = "saved after stepping";
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    ASSERT_TRUE(record::readTextFile(job + "/board3.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back.value(0), "saved after stepping");
    EXPECT_FALSE(QFileInfo::exists(job + "/.board3.KVL.tvxcopy"));
    f.closeBoardFile();
}

// Member A has board1.KVL open; member B moves a file of B's own, which A
// may not write, over its name. A's Save Job says the file was replaced
// and why it cannot be saved over, asks nothing and writes nothing; B's
// file stays as it is.
TEST_F(SharedFolder, ASaveOverAnotherMembersFileMovedOverTheNameSaysItWasReplaced)
{
    const QString job = homeFile("Plant A");
    QStringList ofB;
    ASSERT_NO_FATAL_FAILURE(makeJobOfA(job, ofB));
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(openBoardFile("Plant A", "board1.KVL")) << shown();
    }
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(record::writeTextFile(job + "/spare.KVL", 128, ofB, nullptr));
        ASSERT_EQ(::chmod(QFile::encodeName(job + "/spare.KVL").constData(), 0644), 0);
        ASSERT_EQ(::rename(QFile::encodeName(job + "/spare.KVL").constData(),
                           QFile::encodeName(job + "/board1.KVL").constData()),
                  0);
    }
    const QByteArray standing = bytesOf(job + "/board1.KVL");
    const Member a(kMemberA);
    Dialogs::clear();
    form1().dbdata[0] = "typed by A";
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board1.KVL Has Been Replaced Since It Was Opened: Another File Stands "
                                   "At Its Name, And Nothing Has Been Saved.\r\n\r\nboard1.KVL is another user's: "
                                   "permission denied"});
    ASSERT_FALSE(Dialogs::shown().empty());
    EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::Ok);
    EXPECT_EQ(bytesOf(job + "/board1.KVL"), standing);
    EXPECT_EQ(ownerOf(job + "/board1.KVL"), (Owner{kMemberB, kTeam, 0644}));
    form1().closeBoardFile();
}

// Member A's own link board3.KVL to board2.KVL of A's job, made before the
// job is opened and while board3.KVL is open: either way Save Job is
// refused naming both names, and board2.KVL keeps its bytes and owner.
TEST_F(SharedFolder, AMembersOwnLinkToAnotherBoardsFileIsNeverSavedInto)
{
    const QString job = homeFile("Plant A");
    QStringList ofB;
    ASSERT_NO_FATAL_FAILURE(makeJobOfA(job, ofB));
    const QByteArray board2 = bytesOf(job + "/board2.KVL");
    const QString why = "board3.KVL Is A Link To board2.KVL, Board 2's File: One Board Has One File, So board3.KVL "
                        "Is Only Viewed, And Nothing Of It Is Sent Or Saved. To Give Board 3 A File Of Its Own, "
                        "Delete board3.KVL In Edit Job (board2.KVL Stays As It Is) And Save: Yes Then Saves It As "
                        "A New board3.KVL.";
    const Member a(kMemberA);
    ASSERT_TRUE(a.ok());
    const QByteArray board3 = QFile::encodeName(job + "/board3.KVL");
    for (const bool beforeOpen : {true, false}) {
        SCOPED_TRACE(beforeOpen ? "before the open" : "while open");
        ::unlink(board3.constData());
        if (beforeOpen) {
            ASSERT_EQ(::symlink("board2.KVL", board3.constData()), 0);
        } else {
            ASSERT_TRUE(record::writeTextFile(job + "/board3.KVL", 128, ofB, nullptr));
        }
        Dialogs::clear();
        ASSERT_TRUE(openBoardFile("Plant A", "board3.KVL")) << shown();
        if (!beforeOpen) {
            EXPECT_EQ(form1().viewedOnlyWhy(), "");
            ASSERT_EQ(::unlink(board3.constData()), 0);
            ASSERT_EQ(::symlink("board2.KVL", board3.constData()), 0);
        }
        EXPECT_EQ(form1().viewedOnlyWhy(), why);
        Dialogs::clear();
        form1().dbdata[0] = "typed by A for board 3";
        saveJob();
        EXPECT_EQ(texts(), QStringList{"Board File board3.KVL Has Not Been Saved: " + why});
        EXPECT_EQ(bytesOf(job + "/board2.KVL"), board2);
        EXPECT_EQ(ownerOf(job + "/board2.KVL"), (Owner{kMemberA, kTeam, 0664}));
        form1().closeBoardFile();
    }
}
