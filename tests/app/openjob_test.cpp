// The "Open Job" window, the board address taken from a board file's name
// and the main window's board-file switch.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/report/printjob.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "connection/timedate.h"
#include "support/roadfixture.h"
#include "fakedataset.h"
#include "support/specialfiles.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

const QString kOpenJobLead = "    Kestrix System Programing Software  Version:2.0.5    (";
const QString kSwitchLead = "  Kestrix System Programing Software  Version:2.0.5    (";

class OpenJobTest : public JobStoreTest {
protected:
    void SetUp() override
    {
        JobStoreTest::SetUp();
        makeJob("Site", {"board1.KVL", "board2.KVL", "board3.KVL", "board4.KVL", "board5.KVL"});
        makeJob("Other", {"board1.KVL"});
    }

    // A job folder whose board files hold their own name in record 1.
    void makeJob(const QString& job, const QStringList& files)
    {
        ASSERT_TRUE(QDir(home()).mkpath(job));
        for (const QString& name : files) {
            QStringList records(1695);
            records[0] = job + "/" + name;
            records[1601] = "1"; // board type
            ASSERT_TRUE(record::writeTextFile(homeFile(job + "/" + name), 128, records, nullptr));
        }
    }

    // Chooses the job directory and the board file in the window.
    OpenJob& pick(const QString& job, const QString& file) { return chooseInOpenJob(job, file); }

    // Makes the board file the open one, as a finished Open Job leaves it.
    void openBoard(const QString& job, const QString& file)
    {
        form1().online = 1;
        pick(job, file).ojapply_Click();
        ASSERT_TRUE(form1().boardFileOpen());
        Dialogs::clear();
    }
};

} // namespace

TEST(BoardAddress, FromTheBoardFileName)
{
    struct Case {
        const char* name;
        int address; // -1: none
    } cases[] = {
        {"board3.KVL", 3},     {"board12.KVL", 12}, {"board255.KVL", 255}, {"site_007.KVL", 7},
        {"plant_012.KVL", 12}, {"x_7.KVL", 7},      {"p_25", 25},          {"a_b.KVL", -1},
        {"Board3.KVL", -1},    {"spare.KVL", -1},   {"board3.kvl", -1},    {"board0.KVL", -1},
        {"board256.KVL", -1},  {"p_999.KVL", -1},   {"p_-12.KVL", -1},     {"", -1},
    };
    for (const Case& c : cases) {
        const auto a = jobstore::boardAddressFromName(c.name);
        EXPECT_EQ(a.value_or(-1), c.address) << c.name;
    }
}

TEST_F(OpenJobTest, BoardAddressIsPublishedOrNoBoardIsLeft)
{
    OpenJob& oj = openjob();
    oj.setFilesel("board3.KVL");
    ASSERT_TRUE(oj.brdadr());
    EXPECT_EQ(qa().boardnum, "3");
    EXPECT_EQ(form1().addressbox(), "3");
    EXPECT_EQ(timedate().adrs, "3");
    EXPECT_EQ(timedate().address, 3);

    oj.setFilesel("site_007.KVL");
    ASSERT_TRUE(oj.brdadr());
    EXPECT_EQ(form1().addressbox(), "7");

    // No address in the name: never the previous board's, but none at all.
    oj.setFilesel("spare.KVL");
    EXPECT_FALSE(oj.brdadr());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(timedate().adrs, "");
    EXPECT_EQ(timedate().address, 0);
    EXPECT_EQ(form1().addressbox(), "");
    EXPECT_EQ(frameHeader().unaddressedFile, "spare.KVL");
    EXPECT_TRUE(jobstore::refuseWithoutBoard());
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"No Board Address In File Name spare.KVL: A Board File Talks To Board N When It Is Named "
                          "boardN.KVL (Letter Case Counts: board3.KVL Is Board 3) Or Carries The Address In The "
                          "Three Characters After An Underscore (plant_012.KVL Is Board 12). Rename It So In Edit "
                          "Job To Use It With A Board."});

    oj.setFilesel("board2.KVL");
    ASSERT_TRUE(oj.brdadr());
    EXPECT_EQ(frameHeader().unaddressedFile, "");
    EXPECT_EQ(timedate().address, 2);
}

TEST_F(OpenJobTest, WindowListsTheJobsAndTheirBoardFiles)
{
    OpenJob& oj = openjob();
    oj.show();
    EXPECT_EQ(oj.form()->windowTitle(), "Open Job");
    EXPECT_EQ(oj.filesel()->text(), "");
    EXPECT_EQ(oj.jobdir()->listCount(), 2);
    EXPECT_EQ(oj.jobdir()->item(0)->text(), "Other");
    EXPECT_EQ(qa().currentpath, home());
    pick("Site", "board3.KVL");
    EXPECT_EQ(oj.sysname()->text(), "Site");
    EXPECT_EQ(oj.jobfile()->listCount(), 5);
    EXPECT_EQ(oj.filesel()->text(), "board3.KVL");
    EXPECT_EQ(qa().filname, homeFile("Site/board3.KVL"));
    EXPECT_EQ(oj.jobpath, homeFile("Site"));
    // Picking a file names it in the status bar at once.
    EXPECT_EQ(form1().panel(4), "board3.KVL");
    // A directory outside the program folder is never taken.
    EXPECT_FALSE(oj.jobdir()->setPath(home() + "/.."));
    EXPECT_EQ(oj.jobdir()->path(), homeFile("Site"));
}

// A keyboard user picks as a mouse user does: the arrow keys in the job
// list choose the job, in the board-file list the board file; the program
// moving the lists' entries picks nothing.
TEST_F(OpenJobTest, ArrowKeysPickTheJobAndTheBoardFileAsClicksDo)
{
    OpenJob& oj = openjob();
    oj.show();
    JobDirList* dirs = oj.jobdir();
    ASSERT_EQ(dirs->item(1)->text(), "Site");
    dirs->setFocus();
    QTest::keyClick(dirs, Qt::Key_Down); // "Other"
    QTest::keyClick(dirs, Qt::Key_Down); // "Site"
    EXPECT_EQ(dirs->path(), homeFile("Site"));
    EXPECT_EQ(oj.sysname()->text(), "Site");
    FileListBox* files = oj.jobfile();
    ASSERT_EQ(files->listCount(), 5);

    files->setListIndex(1); // the program's move: nothing is picked
    EXPECT_EQ(oj.filesel()->text(), "");
    files->setFocus();
    QTest::keyClick(files, Qt::Key_Down);
    EXPECT_EQ(oj.filesel()->text(), "board3.KVL");
    EXPECT_EQ(qa().filname, homeFile("Site/board3.KVL"));
    EXPECT_EQ(oj.jobpath, homeFile("Site"));
    EXPECT_EQ(form1().panel(4), "board3.KVL");
    QTest::keyClick(files, Qt::Key_End);
    EXPECT_EQ(oj.filesel()->text(), "board5.KVL");
}

TEST_F(OpenJobTest, ApplyOpensTheChosenBoardFile)
{
    Form1& f = form1();
    f.online = 1;
    OpenJob& oj = pick("Site", "board3.KVL");
    oj.ojapply()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(f.boardFilePath(), homeFile("Site/board3.KVL"));
    EXPECT_EQ(f.dbdata[0], "Site/board3.KVL");
    EXPECT_EQ(f.btype, 1);
    EXPECT_EQ(f.caption(), kOpenJobLead + homeFile("Site/board3.KVL") + ")");
    EXPECT_EQ(f.sysmode, 1);
    EXPECT_EQ(f.jobstat, 1);
    EXPECT_EQ(f.addressbox(), "3");
    EXPECT_EQ(f.panel(4), "board3.KVL");
    EXPECT_EQ(oj.systemname, "Site");
    EXPECT_EQ(oj.filcount(), 5);
    EXPECT_FALSE(oj.isLoaded());
    // The main window's board-file list now shows the job.
    EXPECT_EQ(f.jobfile()->path(), homeFile("Site"));
    EXPECT_EQ(f.jobfile()->listCount(), 5);
}

TEST_F(OpenJobTest, ApplyOfflineHandsTheSiteToTheConnectionWindow)
{
    QStringList calls;
    jobstore::Links& l = jobstore::links();
    l.loadConnection = [&] { calls << "load"; };
    l.findSite = [&](const QString& s) { calls << "find " + s; };
    l.showConnectionModal = [&](Window* owner) { calls << "show " + owner->name(); };
    form1().online = 0;
    pick("Site", "board2.KVL").ojapply_Click();
    EXPECT_EQ(calls, (QStringList{"load", "find Site", "show openjob"}));
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/board2.KVL"));
}

TEST_F(OpenJobTest, ApplyWithNothingChosenKeepsTheOpenBoardFile)
{
    openBoard("Other", "board1.KVL");
    Form1& f = form1();
    const QString caption = f.caption();
    OpenJob& oj = openjob();
    oj.show();
    pick("Site", "board2.KVL");
    oj.filesel()->clear();
    oj.ojapply_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Filename"});
    EXPECT_TRUE(f.boardFileOpen());
    EXPECT_EQ(f.boardFilePath(), homeFile("Other/board1.KVL"));
    EXPECT_EQ(f.sysmode, 1);
    EXPECT_EQ(f.jobstat, 1);
    EXPECT_EQ(f.caption(), caption);
    EXPECT_TRUE(oj.isLoaded());
    ASSERT_TRUE(f.dbsave()); // still the open file
}

TEST_F(OpenJobTest, AFileWithoutBoardAddressOpensEditsAndPrintsOffline)
{
    makeJob("Site", {"spare.KVL", "a_b.KVL"});
    openBoard("Other", "board1.KVL");
    Form1& f = form1();
    f.online = 0;
    for (const char* name : {"a_b.KVL", "spare.KVL"}) {
        pick("Site", name).ojapply_Click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << name;
        EXPECT_EQ(f.boardFilePath(), homeFile(QStringLiteral("Site/") + name));
        EXPECT_EQ(f.dbdata[0], QStringLiteral("Site/") + name);
        EXPECT_EQ(f.addressbox(), "");
        EXPECT_EQ(f.jobstat, 1);
    }
    // Edited offline and saved to its own file.
    f.dbdata[1] = "edited";
    ASSERT_TRUE(f.dbsave());
    QStringList records;
    ASSERT_TRUE(record::readTextFile(homeFile("Site/spare.KVL"), 128, 1695, records, nullptr));
    EXPECT_EQ(records[1], "edited");
    // Printed.
    Dialogs::queueFile(homeFile("spare.txt"));
    printjob().show();
    printjob().control<QPushButton>("printnow")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    EXPECT_TRUE(QFile::exists(homeFile("spare.txt")));
    f.closeBoardFile();
    EXPECT_EQ(frameHeader().unaddressedFile, "");
}

TEST_F(OpenJobTest, CancelOnlyMarksThatNoJobIsOpen)
{
    openBoard("Other", "board1.KVL");
    OpenJob& oj = openjob();
    oj.show();
    oj.ojcancel()->click();
    EXPECT_EQ(form1().sysmode, 0);
    EXPECT_EQ(form1().jobstat, 0);
    EXPECT_TRUE(oj.isLoaded());
    EXPECT_TRUE(form1().boardFileOpen());
}

TEST_F(OpenJobTest, SiteNameIsTheLastComponentOfADeepPath)
{
    const QString deep = home() + "/a/b/c/d/e/f/g/h/i/j/k/l";
    ASSERT_TRUE(QDir().mkpath(deep + "/Deep Site"));
    setProgramFolder(deep);
    OpenJob& oj = openjob();
    oj.jobdir()->setPath(deep + "/Deep Site");
    EXPECT_EQ(oj.sysname()->text(), "Deep Site");
    oj.sysname()->setText(deep + "/X");
    oj.getsystem();
    EXPECT_EQ(oj.sysname()->text(), "X");
}

TEST_F(OpenJobTest, SwitchShowsTheNextBoardEverywhere)
{
    openBoard("Site", "board1.KVL");
    FakeHoliday& h = win<FakeHoliday>();
    h.load();
    Form1& f = form1();
    f.getpath();
    f.filecnt = 1;
    f.filechange();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(f.boardFilePath(), homeFile("Site/board2.KVL"));
    EXPECT_EQ(h.data["holiList"].value(0), "0"); // board 2's holidays, numeric copy
    EXPECT_TRUE(callLog().contains("holiday.hsdisplay"));
    EXPECT_EQ(f.panel(4), "board2.KVL");
    EXPECT_EQ(f.caption(), kSwitchLead + homeFile("Site/board2.KVL") + ")");
    EXPECT_EQ(f.addressbox(), "2");
    EXPECT_EQ(qa().filname, homeFile("Site/board2.KVL"));
    EXPECT_EQ(openjob().filesel()->text(), "board2.KVL");
    EXPECT_EQ(f.sysmode, 1);
    EXPECT_EQ(f.jobstat, 1);
}

TEST_F(OpenJobTest, SwitchBeyondTheLastEntryLeavesNoBoardFileOpen)
{
    openBoard("Site", "board4.KVL");
    Form1& f = form1();
    f.sysmode = 0;
    f.jobstat = 0;
    f.getpath();
    f.filecnt = 5;
    f.filechange();
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith("Invalid File Name\r\nBoard File " + homeFile("Site")));
    EXPECT_TRUE(Dialogs::shownTexts()[0].endsWith(" Was Not Opened: The Job Folder Holds No Board File"));
    // The old board file was closed first: nothing can be saved into it.
    EXPECT_FALSE(f.boardFileOpen());
    EXPECT_EQ(f.panel(4), "");
    EXPECT_EQ(f.caption(), Form1::kJobClosedCaption());
    EXPECT_EQ(f.sysmode, 0);
    EXPECT_EQ(f.jobstat, 0);
    Dialogs::clear();
    EXPECT_FALSE(f.dbsave());
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Bad Filename or Number");
}

TEST_F(OpenJobTest, SwitchToTheSameFileDiscardsUnsavedChanges)
{
    openBoard("Site", "board1.KVL");
    Form1& f = form1();
    f.dbdata[0] = "unsaved";
    f.getpath();
    f.filecnt = 0;
    f.filechange();
    EXPECT_EQ(f.dbdata[0], "Site/board1.KVL");
}

TEST_F(OpenJobTest, SwitchCountsInTheListOrder)
{
    makeJob("Big", {"board1.KVL", "board2.KVL", "board10.KVL"});
    openjob().jobpath = homeFile("Big");
    Form1& f = form1();
    f.getpath();
    ASSERT_EQ(f.jobfile()->listCount(), 3);
    f.filecnt = 1;
    f.filechange();
    EXPECT_EQ(f.boardFilePath(), homeFile("Big/" + f.jobfile()->fileName(1)));
    EXPECT_EQ(f.addressbox(), f.jobfile()->fileName(1).mid(5).chopped(4));
}

TEST_F(OpenJobTest, ABoardFileThatIsAFifoIsRefusedAtOnce)
{
    openBoard("Site", "board1.KVL");
    const QString fifo = homeFile("Site/board7.KVL");
    ASSERT_TRUE(makeFifo(fifo));
    EXPECT_FALSE(jobstore::switchBoardFile(fifo, "board7.KVL"));
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Invalid File Name\r\nBoard File " + fifo + " Was Not Opened: It Is Not A Regular File"});
    EXPECT_FALSE(form1().boardFileOpen());
}

TEST_F(OpenJobTest, SwitchNeverLeavesTheJobArea)
{
    openBoard("Site", "board1.KVL");
    QDir outside(home() + "/..");
    jobstore::SwitchOptions o;
    EXPECT_FALSE(jobstore::switchBoardFile(outside.absoluteFilePath("board1.KVL"), "board1.KVL", o));
    EXPECT_FALSE(jobstore::switchBoardFile(homeFile("Site/../../board1.KVL"), "board1.KVL", o));
    EXPECT_FALSE(jobstore::switchBoardFile(homeFile("Site/board1.KVL"), "board2.KVL", o));
    ASSERT_EQ(Dialogs::shownTexts().size(), 3);
    for (const QString& t : Dialogs::shownTexts())
        EXPECT_TRUE(t.startsWith("Invalid File Name\r\n") && t.endsWith("It Is Not A Board File Of The Job"))
            << t.toStdString();
    EXPECT_FALSE(form1().boardFileOpen());
    EXPECT_FALSE(QFile::exists(outside.absoluteFilePath("board1.KVL")));
}

namespace {
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// A board file that is a link opens wherever the link leads, also outside
// the job folder and through a chain of links, and a save writes through the
// link; what cannot be read or is no regular file stays refused.
TEST_F(OpenJobTest, ALinkedBoardFileOutsideTheJobFolderOpensAndSavesThroughItsLink)
{
    QTemporaryDir elsewhere;
    QStringList records(1695);
    records[0] = "shared board";
    records[1601] = "1";
    // Each board its own file: two names of one file would be one board's
    // file saved from another board.
    const QString shared = elsewhere.filePath("shared.KVL");
    const QString shared7 = elsewhere.filePath("shared7.KVL");
    ASSERT_TRUE(record::writeTextFile(shared, 128, records, nullptr));
    ASSERT_TRUE(record::writeTextFile(shared7, 128, records, nullptr));
    ASSERT_TRUE(QFile::link(shared7, elsewhere.filePath("hop.KVL")));
    ASSERT_TRUE(QFile::link(shared, homeFile("Site/board6.KVL")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("hop.KVL"), homeFile("Site/board7.KVL")));
    openBoard("Site", "board1.KVL");
    Form1& f = form1();
    for (const QString name : {"board6.KVL", "board7.KVL"}) {
        SCOPED_TRACE(name.toStdString());
        const QString target = name == "board6.KVL" ? shared : shared7;
        Dialogs::clear();
        const QString link = homeFile("Site/" + name);
        ASSERT_TRUE(jobstore::switchBoardFile(link, name)) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_EQ(f.boardFilePath(), link);
        EXPECT_EQ(f.dbdata[0], "shared board");
        f.dbdata[1] = "saved through " + name;
        ASSERT_TRUE(f.dbsave());
        EXPECT_TRUE(QFileInfo(link).isSymLink());
        QStringList back;
        ASSERT_TRUE(record::readTextFile(target, 128, 1695, back, nullptr));
        EXPECT_EQ(back[1], "saved through " + name);
    }
    // Picked in the Open Job window, the same.
    Dialogs::clear();
    pick("Site", "board6.KVL").ojapply_Click();
    EXPECT_TRUE(f.boardFileOpen());
    EXPECT_EQ(f.dbdata[0], "shared board");

    // Still refused: a link that leads nowhere, to a FIFO, to a folder.
    ASSERT_TRUE(QFile::link(elsewhere.filePath("gone.KVL"), homeFile("Site/board8.KVL")));
    ASSERT_TRUE(makeFifo(elsewhere.filePath("fifo.KVL")));
    ASSERT_TRUE(QFile::link(elsewhere.filePath("fifo.KVL"), homeFile("Site/board9.KVL")));
    ASSERT_TRUE(QFile::link(elsewhere.path(), homeFile("Site/board10.KVL")));
    const QByteArray before = bytesOf(shared);
    for (const QString name : {"board8.KVL", "board9.KVL", "board10.KVL"}) {
        SCOPED_TRACE(name.toStdString());
        Dialogs::clear();
        EXPECT_FALSE(jobstore::switchBoardFile(homeFile("Site/" + name), name));
        ASSERT_EQ(Dialogs::shownTexts().size(), 1);
        EXPECT_TRUE(Dialogs::shownTexts()[0].contains("Board File " + homeFile("Site/" + name) + " Was Not Opened"));
        EXPECT_FALSE(Dialogs::shownTexts()[0].contains("Not A Board File Of The Job"));
        EXPECT_FALSE(f.boardFileOpen());
    }
    EXPECT_EQ(bytesOf(shared), before);
    EXPECT_FALSE(QFileInfo::exists(elsewhere.filePath("gone.KVL")));
}

// One open of a board file longer than its records says so once, whichever
// way it is opened.
TEST_F(OpenJobTest, ALongerBoardFileSaysSoOncePerOpen)
{
    const QString path = homeFile("Site/board3.KVL");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(QByteArray(128, 'x')), 128);
    }
    const QString text = "Board File board3.KVL Is Longer Than A Board File: Only Its First 1695 Records Were "
                         "Read, And The Rest Is Kept As It Is";
    Form1& f = form1();
    Dialogs::clear();
    f.online = 1;
    pick("Site", "board3.KVL").ojapply_Click();
    EXPECT_TRUE(f.boardFileOpen());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{text});
    // Another file, then this one again: said again.
    f.getpath();
    f.filecnt = 0;
    f.filechange();
    Dialogs::clear();
    f.filecnt = 2;
    f.filechange();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{text});
    // The same file opened again: not said again.
    Dialogs::clear();
    f.filechange();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// A double click in the main window's list opens the entry on its click and
// again on the double click: what the open says is said once.
TEST_F(OpenJobTest, ADoubleClickOnALongerBoardFileSaysSoOnce)
{
    const QString path = homeFile("Site/board3.KVL");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::Append));
        ASSERT_EQ(f.write(QByteArray(128, 'x')), 128);
    }
    openBoard("Site", "board1.KVL");
    Form1& f = form1();
    f.getpath();
    FileListBox* list = f.jobfile();
    QListWidgetItem* item = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text() == "board3.KVL")
            item = list->item(i);
    ASSERT_NE(item, nullptr);
    Dialogs::clear();
    const QRect r = list->visualItemRect(item);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, r.center());
    pumpEvents();
    EXPECT_EQ(f.boardFilePath(), path);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Board File board3.KVL Is Longer Than A Board File: Only Its First 1695 Records Were "
                          "Read, And The Rest Is Kept As It Is"});
}

// A job folder that is the user's own link (the way to a team's share from
// the user's program folder) opens through the Open Job window and the
// board-file list, and saves through the link. A job folder link another
// user made in the program folder opens for viewing; its save is refused,
// naming the link, its maker and where it leads.
TEST_F(OpenJobTest, AJobFolderThatIsTheUsersOwnLinkOpensAndSaves)
{
    QTemporaryDir share;
    ASSERT_TRUE(QDir(share.path()).mkdir("Plant S"));
    const QString job = share.filePath("Plant S");
    for (const QString name : {"board1.KVL", "board2.KVL"}) {
        QStringList records(1695);
        records[0] = "shared " + name;
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(job + "/" + name, 128, records, nullptr));
    }
    ASSERT_TRUE(QFile::link(job, homeFile("Linked")));
    Form1& f = form1();
    f.online = 1;
    pick("Linked", "board1.KVL").ojapply_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    ASSERT_TRUE(f.boardFileOpen());
    EXPECT_EQ(f.dbdata[0], "shared board1.KVL");
    EXPECT_EQ(openjob().jobpath, homeFile("Linked"));
    f.dbdata[1] = "saved through the job's link";
    ASSERT_TRUE(f.dbsave());
    QStringList back;
    ASSERT_TRUE(record::readTextFile(job + "/board1.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back[1], "saved through the job's link");
    // The next board file, as the main window's list switches to it.
    ASSERT_TRUE(jobstore::switchBoardFile(homeFile("Linked/board2.KVL"), "board2.KVL"))
        << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(f.dbdata[0], "shared board2.KVL");
    EXPECT_TRUE(QFileInfo(homeFile("Linked")).isSymLink());

    if (::geteuid() != 0)
        return;
    const QString other = homeFile("Theirs");
    ASSERT_TRUE(QFile::link(job, other));
    ASSERT_EQ(::lchown(QFile::encodeName(other).constData(), 12345, 12345), 0);
    // Another user's link opens the job for viewing; a save through it is
    // refused, naming the link, and the way on.
    Dialogs::clear();
    ASSERT_TRUE(jobstore::switchBoardFile(other + "/board1.KVL", "board1.KVL"))
        << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(f.dbdata[0], "shared board1.KVL");
    f.dbdata[1] = "through another user's link";
    EXPECT_FALSE(f.dbsave());
    ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(Dialogs::shownTexts().last().contains(
        other + " is a link made by user 12345 to " + job +
        ": a save writes through a link only when it is your own, root's or the folder owner's, so board1.KVL has "
        "not been written; to save it there, make a link of your own to " + job + " and open it through that link"))
        << Dialogs::shownTexts().join(" | ").toStdString();
    ASSERT_TRUE(record::readTextFile(job + "/board1.KVL", 128, 1695, back, nullptr));
    EXPECT_EQ(back[1], "saved through the job's link");
}
