// The "Edit Job" window: adding, deleting and renaming board files and
// renaming job directories.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "support/jobeditpick.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/filesave.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

// Refusal text shared by the RefusedJobNames cases whose names the New Job window also refuses.
const char* const kNameRule =
    "A Job Name May Hold At Most 32 Characters Of The Windows Character Set, With No Blank At Its Start Or End";

// Every test starts with a job folder "Plant A" holding board1.KVL to board3.KVL.
class JobEditTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        makeJob("Plant A", {"board1.KVL", "board2.KVL", "board3.KVL"});
    }
    void makeJob(const QString& job, const QStringList& files)
    {
        // With an empty file list, only the folder is made, as RefusedJobNames does for "Plant C".
        ASSERT_TRUE(QDir(home()).mkpath(job));
        for (const QString& f : files) {
            QFile file(homeFile(job + "/" + f));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            // Each file holds its own name, so a later test can tell whether a file was
            // overwritten or emptied.
            file.write(f.toLatin1());
        }
    }
    QStringList files(const QString& job) const
    {
        // Only files, sorted by name, so renamed .DVL files still show and comparisons do not
        // depend on directory order.
        return QDir(homeFile(job)).entryList(QDir::Files, QDir::Name);
    }
    JobEdit& chooseJob(const QString& job)
    {
        JobEdit& e = jobedit();
        JobDirList* dirs = e.jobdir();
        // Moves the directory list to the entry whose text equals job; if no entry matches, the
        // path stays where it was.
        for (int i = 0; i < dirs->listCount(); ++i)
            if (dirs->item(i)->text() == job)
                dirs->setPath(dirs->entryPath(i));
        return e;
    }
    JobEdit& pick(const QString& job, const QString& file) { return test::pickBoardFile(chooseJob(job), file); }
};

} // namespace

TEST_F(JobEditTest, FileButtonsWaitForAPickedFile)
{
    JobEdit& e = jobedit();
    e.show();
    EXPECT_EQ(e.form()->windowTitle(), "Edit Job");
    EXPECT_EQ(e.fileapply()->text(), "&Save  Board File Name");
    EXPECT_FALSE(e.deletebrd()->isEnabled());
    EXPECT_FALSE(e.addboard()->isEnabled());
    EXPECT_FALSE(e.fileapply()->isEnabled());
    // The window opens on the home folder with all three file buttons disabled until a board file
    // is picked.
    EXPECT_EQ(e.jobdir()->path(), home());
    pick("Plant A", "board2.KVL");
    EXPECT_EQ(e.sysname()->text(), "Plant A");
    EXPECT_EQ(e.filesel()->text(), "board2.KVL");
    EXPECT_EQ(qa().filname, homeFile("Plant A/board2.KVL"));
    EXPECT_EQ(e.jobpath, homeFile("Plant A"));
    EXPECT_TRUE(e.deletebrd()->isEnabled());
    EXPECT_TRUE(e.addboard()->isEnabled());
    EXPECT_TRUE(e.fileapply()->isEnabled());
    // Going back to the home folder drops the pick, clears filesel and disables the buttons again.
    e.jobdir()->setPath(home());
    EXPECT_FALSE(e.deletebrd()->isEnabled());
    EXPECT_EQ(e.filesel()->text(), "");
}

// The Down key in the board-file list picks the next file as a click does.
TEST_F(JobEditTest, TheDownKeyPicksABoardFile)
{
    JobEdit& e = chooseJob("Plant A");
    e.show();
    FileListBox* list = e.jobfile();
    // The list needs focus to get the key: the first Down picks board1.KVL, the second board2.KVL,
    // and qa().filname follows as after a click.
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(e.filesel()->text(), "board1.KVL");
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(e.filesel()->text(), "board2.KVL");
    EXPECT_EQ(qa().filname, homeFile("Plant A/board2.KVL"));
    EXPECT_TRUE(e.deletebrd()->isEnabled());
    EXPECT_TRUE(e.fileapply()->isEnabled());
}

TEST_F(JobEditTest, DeleteRenamesTheBoardFileToDVL)
{
    JobEdit& e = pick("Plant A", "board2.KVL");
    e.deletebrd()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    // Delete keeps the file and only changes its extension to DVL. The list shrinks to two,
    // leaving the .DVL file out, and the window stays in the job folder.
    EXPECT_EQ(files("Plant A"), (QStringList{"board1.KVL", "board2.DVL", "board3.KVL"}));
    EXPECT_EQ(e.jobfile()->listCount(), 2);
    EXPECT_FALSE(e.deletebrd()->isEnabled());
    EXPECT_EQ(qa().currentpath, homeFile("Plant A"));
    EXPECT_EQ(e.jobdir()->path(), homeFile("Plant A"));

    // Adding now computes board3.KVL, which is there already: nothing new.
    pick("Plant A", "board1.KVL");
    e.addboard()->click();
    EXPECT_EQ(files("Plant A"), (QStringList{"board1.KVL", "board2.DVL", "board3.KVL"}));
    // Its content is still its own name, so Add did not overwrite board3.KVL with an empty file.
    QFile b3(homeFile("Plant A/board3.KVL"));
    ASSERT_TRUE(b3.open(QIODevice::ReadOnly));
    EXPECT_EQ(b3.readAll(), "board3.KVL");
}

// The main window's board-file list shows what is on disk after Edit Job,
// and a click on a name whose file has gone says so and makes nothing.
TEST_F(JobEditTest, ADeletedBoardFileLeavesTheMainListAndStaysGone)
{
    Form1& f = form1();
    openjob().jobpath = homeFile("Plant A");
    // getpath lists the folder held in openjob().jobpath: three board files.
    f.getpath();
    ASSERT_EQ(f.jobfile()->listCount(), 3);
    JobEdit& e = pick("Plant A", "board3.KVL");
    e.deletebrd()->click();
    ASSERT_EQ(files("Plant A"), (QStringList{"board1.KVL", "board2.KVL", "board3.DVL"}));
    // Closing Edit Job refreshes the main list from disk: two files, with board2.KVL at index 1.
    e.editxit()->click();
    EXPECT_EQ(f.jobfile()->listCount(), 2);
    EXPECT_EQ(f.jobfile()->fileName(1), "board2.KVL");

    // board2.KVL goes while the list still names it.
    ASSERT_TRUE(QFile::remove(homeFile("Plant A/board2.KVL")));
    Dialogs::clear();
    // filecnt 1 points filechange at board2.KVL, whose file has just been removed.
    f.filecnt = 1;
    f.filechange();
    EXPECT_FALSE(QFile::exists(homeFile("Plant A/board2.KVL")));
    // filechange leaves no board file open, does not recreate the file, and raises one message
    // naming its path.
    EXPECT_FALSE(f.boardFileOpen());
    const QStringList shown = Dialogs::shownTexts();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown[0].contains("Board File " + homeFile("Plant A/board2.KVL") +
                                  " Was Not Opened: The File Is Missing"))
        << shown[0].toStdString();
    EXPECT_EQ(files("Plant A"), (QStringList{"board1.KVL", "board3.DVL"}));
}

TEST_F(JobEditTest, AddCreatesTheNextBoardFileEmpty)
{
    makeJob("Two", {"board1.KVL", "board2.KVL"});
    JobEdit& e = pick("Two", "board1.KVL");
    // Two board files lead to board3.KVL, created with size 0; the list grows to three.
    e.addboard_Click();
    EXPECT_EQ(files("Two"), (QStringList{"board1.KVL", "board2.KVL", "board3.KVL"}));
    EXPECT_EQ(QFileInfo(homeFile("Two/board3.KVL")).size(), 0);
    EXPECT_EQ(e.jobfile()->listCount(), 3);
}

TEST_F(JobEditTest, DeleteReplacesEverythingFromTheFirstDot)
{
    makeJob("Site", {"site.A.KVL"});
    JobEdit& e = pick("Site", "site.A.KVL");
    // Everything from the first dot is replaced: site.A.KVL becomes site.DVL, not site.A.DVL.
    e.deletebrd_Click();
    EXPECT_EQ(files("Site"), QStringList{"site.DVL"});

    pick("Plant A", "board1.KVL");
    // A name with no dot renames nothing and raises no message, yet still disables Delete.
    e.filesel()->setText("nodot");
    e.deletebrd_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(e.deletebrd()->isEnabled());
    EXPECT_EQ(files("Plant A").size(), 3);

    // An empty selection only prompts for a pick.
    e.filesel()->clear();
    e.deletebrd_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Select A Board File Then Press Delete"});
}

TEST_F(JobEditTest, DeleteNeverMovesAFileOutOfTheJob)
{
    JobEdit& e = pick("Plant A", "board1.KVL");
    // A name that climbs out of the job with ".." is refused and nothing moves; Delete stays
    // enabled so another file can be picked.
    e.filesel()->setText("sub/../../x.KVL");
    e.deletebrd_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid File Name"});
    EXPECT_EQ(files("Plant A").size(), 3);
    EXPECT_TRUE(e.deletebrd()->isEnabled());
}

TEST_F(JobEditTest, RenameChecksTheBoardFileName)
{
    // The extension check is case-sensitive: "board9.kvl" is refused, while "b.K-V-L" is accepted.
    struct Case {
        const char* name;
        const char* message; // nullptr: renamed
    } cases[] = {
        {"board9.TXT", "Invalid File Name All Board Files Must Have A  (.KVL) Extension."},
        {"board9", "Invalid File Name All Board Files Must Have A  (.KVL) Extension."},
        {"board9.kvl", "Invalid File Name All Board Files Must Have A  (.KVL) Extension."},
        {"../escape.KVL", "Invalid File Name"},
        {"site9.KVL", nullptr},
        {"b.K-V-L", nullptr},
    };
    for (const Case& c : cases) {
        Dialogs::clear();
        const QStringList before = files("Plant A");
        // Each case picks the first file of the current listing, because a successful case renames
        // a file: once site9.KVL has replaced board1.KVL, the next case picks board2.KVL.
        JobEdit& e = pick("Plant A", before.first());
        e.filesel()->setText(c.name);
        e.fileapply_Click();
        if (c.message) {
            EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message}) << c.name;
            EXPECT_EQ(files("Plant A"), before) << c.name;
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << c.name;
            EXPECT_TRUE(files("Plant A").contains(c.name)) << c.name;
            EXPECT_FALSE(files("Plant A").contains(before.first())) << c.name;
        }
    }
    // The refused "../escape.KVL" also left nothing in the home folder.
    EXPECT_FALSE(QFile::exists(home() + "/escape.KVL"));
}

TEST_F(JobEditTest, RenameToAnExistingNameChangesNothing)
{
    JobEdit& e = pick("Plant A", "board1.KVL");
    e.filesel()->setText("board2.KVL");
    // Renaming onto an existing name raises no message, keeps board2.KVL's content and leaves
    // three files.
    e.fileapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    QFile b2(homeFile("Plant A/board2.KVL"));
    ASSERT_TRUE(b2.open(QIODevice::ReadOnly));
    EXPECT_EQ(b2.readAll(), "board2.KVL");
    EXPECT_EQ(files("Plant A").size(), 3);
}

TEST_F(JobEditTest, RenamesTheJobDirectory)
{
    JobEdit& e = chooseJob("Plant A");
    e.sysname()->setText("Plant B");
    // The folder moves with its three files; the directory list goes back to the home folder,
    // showing "Plant B", and systemp shows the new path.
    e.editapply()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(QDir(homeFile("Plant A")).exists());
    EXPECT_EQ(files("Plant B").size(), 3);
    EXPECT_EQ(e.jobdir()->path(), home());
    EXPECT_EQ(e.jobdir()->item(0)->text(), "Plant B");
    EXPECT_EQ(e.systemp()->text(), homeFile("Plant B"));
}

// A site record that cannot be moved with its job (a full disk) is told,
// with the way on: the job renamed back finds its record again.
TEST_F(JobEditTest, ASiteRecordThatCannotMoveWithTheRenamedJobIsTold)
{
    // Five space-padded fields of 32, 32, 10, 32 and 32 bytes, 138 in all, with the job name
    // first.
    QByteArray record = QByteArray("Plant A").leftJustified(32, ' ') + QByteArray(32, ' ') +
                        QByteArray("9600").leftJustified(10, ' ') + QByteArray("10.1.2.3").leftJustified(32, ' ') +
                        QByteArray("4801").leftJustified(32, ' ');
    QFile site(homeFile("systemdat.txt"));
    ASSERT_TRUE(site.open(QIODevice::WriteOnly));
    site.write(record);
    site.close();
    JobEdit& e = chooseJob("Plant A");
    e.sysname()->setText("Plant B");
    // The hook answers false to every call, so the site file cannot be rewritten; it is cleared
    // right after so the rename back can write.
    setWriteFailureHook([](qint64) { return false; });
    e.editapply_Click();
    setWriteFailureHook({});
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"The Job Was Renamed, But Its Site Settings (Address, Port, Phone) Were Not Moved With It "
                          "(Disk full: systemdat.txt cannot be written: no space left on device): They Stay Under "
                          "Plant A. Rename The Job Back To Plant A To Use Them"});
    // The folder is renamed anyway, with all three files, and the message names the old job.
    EXPECT_EQ(files("Plant B").size(), 3);
    Dialogs::clear();
    chooseJob("Plant B");
    e.sysname()->setText("Plant A");
    // Renaming back raises no message, and the site file ends up byte for byte the same as the
    // record.
    e.editapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(files("Plant A").size(), 3);
    ASSERT_TRUE(site.open(QIODevice::ReadOnly));
    EXPECT_EQ(site.readAll(), record);
}

TEST_F(JobEditTest, RefusedJobNames)
{
    makeJob("Plant C", {});
    // An empty name gets "Invalid Filename", spelled unlike the other refusals. A 51-character
    // name gets the too-long message, while 33 characters get kNameRule.
    struct Case {
        const char* job; // nullptr: none chosen
        QString name;
        const char* message;
    } cases[] = {
        {"Plant A", "", "Invalid Filename"},
        {"Plant A", "Plant C", "Invalid File Name"},
        {"Plant A", "../Plant X", "Invalid File Name"},
        {"Plant A", "..", "Invalid File Name"},
        {nullptr, "Renamed", "Invalid File Name"},
        // The names the New Job window refuses, refused with its words.
        {"Plant A", QString(51, QChar('z')), "Job Name to is Long"},
        {"Plant A", QString(33, QChar('z')), kNameRule},
        {"Plant A", "Plant B ", kNameRule},
        {"Plant A", " Plant B", kNameRule},
        {"Plant A", QString::fromUtf8("Plant \u03a9"), kNameRule}, // no Windows-1252 byte
    };
    for (const Case& c : cases) {
        Dialogs::clear();
        // With no job chosen, the list is put back on the home folder before the rename is tried.
        JobEdit& e = c.job ? chooseJob(c.job) : jobedit();
        if (!c.job)
            e.jobdir()->setPath(home());
        e.sysname()->setText(c.name);
        e.editapply_Click();
        // Exactly one message per case, and "Plant A" keeps its folder and its three files.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message}) << c.name.toStdString();
        EXPECT_TRUE(QDir(homeFile("Plant A")).exists());
        EXPECT_EQ(files("Plant A").size(), 3);
    }
    EXPECT_TRUE(QDir(home()).exists());
    // "../Plant X" created nothing beside the home folder.
    EXPECT_FALSE(QDir(home() + "/../Plant X").exists());
}

// In a job folder that is the user's own link, Edit Job adds and renames
// board files where the link leads, and renames the link itself.
TEST_F(JobEditTest, AJobFolderThatIsTheUsersOwnLinkIsEditedWhereItLeads)
{
    // The link's target lies in a temporary folder outside the home folder.
    QTemporaryDir share;
    const QString job = share.filePath("Plant S");
    ASSERT_TRUE(QDir(share.path()).mkdir("Plant S"));
    QFile b1(job + "/board1.KVL");
    ASSERT_TRUE(b1.open(QIODevice::WriteOnly));
    b1.close();
    ASSERT_TRUE(QFile::link(job, homeFile("Linked")));
    JobEdit& e = pick("Linked", "board1.KVL");
    // Add writes board2.KVL into the target folder the link leads to.
    e.addboard_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(QDir(job).entryList(QDir::Files, QDir::Name), (QStringList{"board1.KVL", "board2.KVL"}));

    pick("Linked", "board1.KVL");
    e.filesel()->setText("board7.KVL");
    // The rename also happens in the target: board1.KVL becomes board7.KVL there.
    e.fileapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(QDir(job).entryList(QDir::Files, QDir::Name), (QStringList{"board2.KVL", "board7.KVL"}));

    chooseJob("Linked");
    e.sysname()->setText("Linked Plant");
    // Renaming the job renames the link, which is still a link, while the target folder stays in
    // place.
    e.editapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(QFileInfo(homeFile("Linked Plant")).isSymLink());
    EXPECT_TRUE(QFileInfo(job).isDir());
}
