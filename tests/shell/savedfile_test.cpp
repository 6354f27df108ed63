// A save goes to the board file it read, a file manager's copy of a board
// file is only viewed, and the user's word on which file is a board's holds
// while the files it chose between stand: end to end through the main
// window's board-file list, Edit Job, File > Save Job and the Holiday
// Schedule, over the simulated board.

#include "app/form1.h"
#include "app/jobedit.h"
#include "support/jobeditpick.h"
#include "app/jobstore.h"
#include "app/pwsetup.h"
#include "app/report/printjob.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "link/frameheader.h"
#include "setup/schedules/holiday.h"
#include "shell/toolbar.h"
#include "support/datasetroad.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

struct Win {
    const char* name;
    const char* caption;
    std::vector<int> sends;
};
const Win kHoliday{"holiday", "Holiday Schedule", {24}};

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class SavedFile : public DataSetRoad<Win> {
public:
    // The job "Plaza" of three boards, each file holding "A's" and its name
    // in record 1 and firmware 18.
    void SetUp() override
    {
        DataSetRoad::SetUp();
        job = homeFile("Plaza");
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        for (const QString name : {"board1.KVL", "board2.KVL", "board3.KVL"})
            ASSERT_NO_FATAL_FAILURE(writeBoard(name, "A's " + name));
    }
    void writeBoard(const QString& name, const QString& first) const
    {
        QStringList records(1695);
        records[0] = first;
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(job + "/" + name, 128, records, nullptr));
    }
    // The program started and connected (boards 1 to 3 answer), the job
    // opened with the toolbar (board1.KVL).
    void openPlaza()
    {
        board->addAddress(2);
        board->addAddress(3);
        start();
        connect();
        openJob();
    }
    // A click on the entry in the main window's board-file list.
    static void click(const QString& name)
    {
        FileListBox* list = form1().jobfile();
        list->refresh();
        for (int i = 0; i < list->listCount(); ++i)
            if (list->fileName(i) == name)
                list->setListIndex(i);
        ASSERT_EQ(list->selectedFileName(), name);
        toolbar::jobfile_Click();
    }
    static void menu(const char* item)
    {
        QAction* a = form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    // File > Save Job.
    static void saveJob() { menu("mnusav"); }
    // Edit Job over the job, with `file` chosen in its list.
    JobEdit& editJobAt(const QString& file) const { return test::editJobAt(job, file); }
    static QStringList texts() { return Dialogs::shownTexts(); }
    static std::string shown() { return texts().join(" | ").toStdString(); }

    QString job;
};

// Another member changes what stands at board3.KVL while it is open here.
struct Replacement {
    const char* name;
    // What is done, in the job folder (the fixture for Edit Job).
    std::function<void(const SavedFile&, const QString& job)> act;
    // Where the file read is then, as the question names it (none: gone).
    const char* nowName;
};

} // namespace

// The file read is deleted in Edit Job (board3.DVL) and a new board3.KVL
// added; renamed to board9.KVL and copied back; or another file is moved
// over its name. Save Job asks, naming where the file read is; Enter, a
// box closed and No write nothing (the new file's bytes stay as they are);
// Yes writes over the new file, and the next save asks nothing.
TEST_F(SavedFile, ASaveAsksWhenAnotherFileStandsAtTheNameItRead)
{
    const Replacement cases[] = {
        {"deleted and added anew",
         [](const SavedFile& t, const QString&) {
             JobEdit& e = t.editJobAt("board3.KVL");
             e.deletebrd()->click();
             t.editJobAt("board1.KVL").addboard()->click();
             e.unload();
         },
         "board3.DVL"},
        {"renamed and copied back",
         [](const SavedFile& t, const QString& job) {
             JobEdit& e = t.editJobAt("board3.KVL");
             e.filesel()->setText("board9.KVL");
             e.fileapply()->click();
             e.unload();
             ASSERT_TRUE(QFile::copy(job + "/board9.KVL", job + "/board3.KVL"));
         },
         "board9.KVL"},
        {"another file moved over it",
         [](const SavedFile& t, const QString& job) {
             ASSERT_NO_FATAL_FAILURE(t.writeBoard("spare.KVL", "B's spare"));
             ASSERT_EQ(std::rename(QFile::encodeName(job + "/spare.KVL").constData(),
                                   QFile::encodeName(job + "/board3.KVL").constData()),
                       0);
         },
         ""},
    };
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    for (const Replacement& c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString name : {"board3.KVL", "board3.DVL", "board9.KVL"})
            QFile::remove(job + "/" + name);
        ASSERT_NO_FATAL_FAILURE(writeBoard("board3.KVL", "A's board3.KVL"));
        ASSERT_NO_FATAL_FAILURE(click("board3.KVL"));
        ASSERT_EQ(f.boardFilePath(), job + "/board3.KVL");
        ASSERT_EQ(f.dbdata[0], "A's board3.KVL");
        const QByteArray read = bytesOf(job + "/board3.KVL");
        ASSERT_NO_FATAL_FAILURE(c.act(*this, job));
        const QByteArray standing = bytesOf(job + "/board3.KVL");
        ASSERT_NE(standing, "<missing>");
        Dialogs::clear();
        f.dbdata[1] = "typed by A";
        const QString nowName = QString::fromLatin1(c.nowName);
        const QString where = nowName.isEmpty() ? QString() : " (It Is " + nowName + " Now)";
        const QString question = "Board File board3.KVL Has Been Replaced Since It Was Opened" + where +
                                 ": Another File Stands At Its Name, And Nothing Has Been Saved.\r\n\r\nYes saves "
                                 "over the board3.KVL that stands there now (what it holds is lost); No saves "
                                 "nothing.";
        EXPECT_EQ(f.saveRefusal(), "board3.KVL has been replaced since it was opened" +
                                       (nowName.isEmpty() ? QString() : " (it is " + nowName + " now)") +
                                       ": another file stands at its name");
        for (int how = 0; how < 3; ++how) {
            Dialogs::clear();
            if (how == 0)
                Dialogs::queueEnter();
            else if (how == 1)
                Dialogs::queueClosed();
            else
                Dialogs::queueAnswer(Answer::No);
            saveJob();
            EXPECT_EQ(texts(), QStringList{question}) << how;
            ASSERT_FALSE(Dialogs::shown().empty());
            EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::YesNo);
            EXPECT_EQ(Dialogs::shown().front().defaultButton, "No");
            EXPECT_EQ(bytesOf(job + "/board3.KVL"), standing) << how;
            if (!nowName.isEmpty()) {
                EXPECT_EQ(bytesOf(job + "/" + nowName), read);
            }
        }
        // A bulk run's save (no one to ask) is refused, saying why.
        QString why;
        EXPECT_FALSE(f.dbsave(&why));
        EXPECT_EQ(why, f.saveRefusal());
        EXPECT_EQ(bytesOf(job + "/board3.KVL"), standing);

        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        saveJob();
        EXPECT_EQ(texts(), QStringList{question});
        EXPECT_EQ(boardFileRecord(job + "/board3.KVL", 2), "typed by A");
        // Saved over by the user's word, it is the file read: the next
        // saves ask nothing.
        for (int again = 0; again < 2; ++again) {
            Dialogs::clear();
            f.dbdata[1] = "typed again " + QString::number(again);
            saveJob();
            EXPECT_TRUE(texts().isEmpty()) << shown();
            EXPECT_EQ(boardFileRecord(job + "/board3.KVL", 2), f.dbdata[1]);
        }
        EXPECT_EQ(f.saveRefusal(), "");
    }
}

// The file read, written since by another program's save in place (the
// same file, another size and time): the save asks as well.
TEST_F(SavedFile, ASaveAsksWhenTheFileItReadWasWrittenSince)
{
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    ASSERT_NO_FATAL_FAILURE(click("board2.KVL"));
    {
        // Record 3 rewritten in place: the same file and size.
        QFile other(job + "/board2.KVL");
        ASSERT_TRUE(other.open(QIODevice::ReadWrite));
        ASSERT_TRUE(other.seek(2 * 128));
        ASSERT_EQ(other.write(QByteArray("\x05\x00other", 7)), 7);
    }
    const QByteArray standing = bytesOf(job + "/board2.KVL");
    EXPECT_EQ(f.saveRefusal(), "board2.KVL has been changed by another save since it was opened");
    Dialogs::clear();
    Dialogs::queueEnter();
    f.dbdata[1] = "typed by A";
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board2.KVL Has Been Changed By Another Save Since It Was Opened, And "
                                   "Nothing Has Been Saved.\r\n\r\nYes saves over it (what that save wrote is lost); "
                                   "No saves nothing."});
    EXPECT_EQ(bytesOf(job + "/board2.KVL"), standing);
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    saveJob();
    EXPECT_EQ(boardFileRecord(job + "/board2.KVL", 2), "typed by A");
}

// Our own saves, one after the other, from a window's Send and Save Job:
// none asks (each save takes the file it wrote as the file read).
TEST_F(SavedFile, OurOwnSavesInARowAskNothing)
{
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    Holiday& h = holiday();
    inWindow(kHoliday, [&] {
        for (const char* day : {"5", "6"}) {
            Dialogs::clear();
            h.saveall()->click(); // Edit
            type(h.hsText(1), day);
            h.saveall()->click(); // Send To Controller
            settle(60);
            EXPECT_EQ(h.saveall()->text(), "Edit") << shown();
            EXPECT_TRUE(texts().isEmpty()) << shown();
        }
    });
    EXPECT_EQ(boardFileRecord(job + "/board1.KVL", 1), "6");
    for (int i = 0; i < 2; ++i) {
        Dialogs::clear();
        f.dbdata[1] = "typed " + QString::number(i);
        saveJob();
        EXPECT_TRUE(texts().isEmpty()) << shown();
        EXPECT_EQ(boardFileRecord(job + "/board1.KVL", 2), f.dbdata[1]);
    }
}

namespace {
class CopyViewed : public SavedFile, public ::testing::WithParamInterface<bool> {};
} // namespace

// The README's job with "board1 - Copy.KVL" made in a file manager, clicked
// in the board-file list, board 1 on or off: the Holiday Schedule's Send
// refuses at once, saying how to use a backup, asks nothing of "Board 0",
// stores and sends nothing, and the window stays in edit mode with what
// was typed; Save Job, a bulk run's save, a print's save and a password
// save are refused as well. The copy's bytes never change.
TEST_P(CopyViewed, ACopysBytesAreUnchangedByEveryRoad)
{
    const bool boardOff = GetParam();
    ASSERT_TRUE(QFile::copy(job + "/board1.KVL", job + "/board1 - Copy.KVL"));
    const QString copy = job + "/board1 - Copy.KVL";
    const QByteArray kept = bytesOf(copy);
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    if (boardOff) {
        boardsim::ReplyRule never;
        never.never = true;
        never.address = 1;
        board->addRule(never);
    }
    Form1& f = form1();
    ASSERT_NO_FATAL_FAILURE(click("board1 - Copy.KVL"));
    EXPECT_TRUE(texts().isEmpty()) << shown();
    ASSERT_EQ(f.boardFilePath(), copy);
    const QString why = "board1 - Copy.KVL Is A Copy Of board1.KVL, Board 1's File: A Copy Is Only Viewed, So "
                        "Nothing Of It Is Sent Or Saved. To Use What It Holds, Copy It Over board1.KVL In A File "
                        "Manager, Or Rename board1.KVL Or Remove It In Edit Job And Then Rename The Copy board1.KVL; "
                        "Then Open board1.KVL.";
    EXPECT_EQ(f.viewedOnlyWhy(), why);
    EXPECT_EQ(frameHeader().address, 0);
    board->clearLog();

    Holiday& h = holiday();
    inWindow(kHoliday, [&] {
        Dialogs::clear();
        h.saveall()->click(); // Edit
        type(h.hsText(1), "5");
        h.saveall()->click(); // Send To Controller
        settle(60);
        EXPECT_EQ(texts(), QStringList{"Holiday Schedule Send Was Not Carried Out: " + why});
        EXPECT_TRUE(texts().filter("Board 0").isEmpty()) << shown();
        EXPECT_EQ(h.saveall()->text(), "Send To Controller");
        EXPECT_EQ(h.hsText(1)->text().toInt(), 5);
        EXPECT_EQ(bytesOf(copy), kept);
        Dialogs::clear();
    });
    EXPECT_TRUE(framesWithCommand(*board, 24).isEmpty());
    EXPECT_EQ(bytesOf(copy), kept);

    // File > Save Job.
    Dialogs::clear();
    f.dbdata[0] = "typed";
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board1 - Copy.KVL Has Not Been Saved: " + why});
    // A bulk run's save, and what a retrieve asks before it fetches.
    QString told;
    EXPECT_FALSE(f.dbsave(&told));
    EXPECT_EQ(told, why);
    EXPECT_EQ(f.saveRefusal(), why);
    // Print Job's save before printing every file, and the password set-up's.
    Dialogs::clear();
    Dialogs::queueFile(homeFile("report.txt"));
    Dialogs::queueAnswer(Answer::Yes);
    printjob().box("allfiles")->setChecked(true);
    printjob().printnow_Click();
    EXPECT_TRUE(texts().contains("Board File board1 - Copy.KVL Has Not Been Saved: " + why)) << shown();
    printjob().unload();
    Dialogs::clear();
    Pwsetup::saveBoardFile();
    EXPECT_EQ(texts(), QStringList{"Board File board1 - Copy.KVL Has Not Been Saved: " + why});
    EXPECT_EQ(bytesOf(copy), kept);
    EXPECT_TRUE(framesWithCommand(*board, 24).isEmpty());

    // The board's own file is saved and sent from as ever.
    ASSERT_NO_FATAL_FAILURE(click("board1.KVL"));
    Dialogs::clear();
    f.dbdata[1] = "typed";
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(boardFileRecord(job + "/board1.KVL", 2), "typed");
    EXPECT_EQ(bytesOf(copy), kept);
}

INSTANTIATE_TEST_SUITE_P(Board1, CopyViewed, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "Off" : "On"; });

// board3.KVL and site_003.KVL both name board 3; the user answers Yes to
// "Is site_003.KVL Board 3's File?". Another member then copies it to
// "site_003 - Copy.KVL": the choice holds for the run while the files it
// chose between stand. The next Save Job saves with no word, the copy is
// only viewed, and board3.KVL stays not the board's, with nothing asked.
TEST_F(SavedFile, AChoiceOfABoardsFileHoldsWhenACopyIsAdded)
{
    ASSERT_NO_FATAL_FAILURE(writeBoard("site_003.KVL", "A's site_003.KVL"));
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    ASSERT_NO_FATAL_FAILURE(click("site_003.KVL"));
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].startsWith("board3.KVL And site_003.KVL Both Name Board 3, And One Board Has One File. Is "
                                      "site_003.KVL Board 3's File?"))
        << shown();
    EXPECT_EQ(f.addressbox(), "3");

    ASSERT_TRUE(QFile::copy(job + "/site_003.KVL", job + "/site_003 - Copy.KVL"));
    const QByteArray copy = bytesOf(job + "/site_003 - Copy.KVL");
    Dialogs::clear();
    f.dbdata[1] = "typed";
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(boardFileRecord(job + "/site_003.KVL", 2), "typed");
    EXPECT_EQ(f.addressbox(), "3");
    EXPECT_TRUE(jobstore::jobBoardClashes().isEmpty());
    bool listed = false;
    for (const jobstore::JobBoard& b : jobstore::jobBoards())
        listed = listed || (b.address == 3 && b.fileName == "site_003.KVL");
    EXPECT_TRUE(listed);

    // The copy: viewed with no question, never saved.
    Dialogs::clear();
    ASSERT_NO_FATAL_FAILURE(click("site_003 - Copy.KVL"));
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_TRUE(f.viewedOnlyWhy().startsWith("site_003 - Copy.KVL Is A Copy Of site_003.KVL, Board 3's File: "))
        << f.viewedOnlyWhy().toStdString();
    f.dbdata[1] = "typed";
    saveJob();
    EXPECT_EQ(texts().size(), 1) << shown();
    EXPECT_EQ(bytesOf(job + "/site_003 - Copy.KVL"), copy);
    // board3.KVL: not the board's, as chosen; nothing asked.
    Dialogs::clear();
    ASSERT_NO_FATAL_FAILURE(click("board3.KVL"));
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(f.viewedOnlyWhy(), "board3.KVL Is Not Board 3's File: site_003.KVL Is, As You Chose. One Board Has One "
                                 "File, So board3.KVL Is Neither Sent Nor Saved; Rename Or Remove It In Edit Job To "
                                 "Use It.");
    // Back to the board's file: saved, with no word.
    ASSERT_NO_FATAL_FAILURE(click("site_003.KVL"));
    EXPECT_TRUE(texts().isEmpty()) << shown();
    f.dbdata[1] = "typed again";
    saveJob();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_EQ(boardFileRecord(job + "/site_003.KVL", 2), "typed again");
}

namespace {
// board3.KVL made a name of board2.KVL's file: a symbolic link to it before
// the job is opened, or, while the Holiday Schedule is in edit mode on
// board3.KVL, a symbolic or a hard link put in its place.
struct LinkCase {
    const char* name;
    bool beforeOpen;
    bool symbolic;
};
class LinkedToAnotherBoard : public SavedFile, public ::testing::WithParamInterface<LinkCase> {
public:
    void linkBoard3() const
    {
        const QByteArray name = QFile::encodeName(job + "/board3.KVL");
        ASSERT_EQ(::unlink(name.constData()), 0);
        if (GetParam().symbolic)
            ASSERT_EQ(::symlink("board2.KVL", name.constData()), 0);
        else
            ASSERT_EQ(::link(QFile::encodeName(job + "/board2.KVL").constData(), name.constData()), 0);
    }
};
} // namespace

// A name of the job that leads to another board's file is no board's own:
// it opens for viewing, the Holiday Schedule's Send and Save Job are
// refused naming both names (no "Replaced" question offers to write board
// 3's records into board 2's file), board 2's file keeps its bytes, and
// nothing goes to board 3. Deleting board3.KVL in Edit Job then saves
// board 3's records into a new board3.KVL of its own at the user's Yes.
TEST_P(LinkedToAnotherBoard, IsOnlyViewedAndNeverSavedIntoTheOtherBoardsFile)
{
    const LinkCase c = GetParam();
    if (c.beforeOpen)
        ASSERT_NO_FATAL_FAILURE(linkBoard3());
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    ASSERT_NO_FATAL_FAILURE(click("board3.KVL"));
    const QByteArray board2 = bytesOf(job + "/board2.KVL");
    const QString why = QString(c.symbolic ? "board3.KVL Is A Link To board2.KVL" : "board3.KVL Is The Same File "
                                                                                       "As board2.KVL") +
                        ", Board 2's File: One Board Has One File, So board3.KVL Is Only Viewed, And Nothing Of It "
                        "Is Sent Or Saved. To Give Board 3 A File Of Its Own, Delete board3.KVL In Edit Job "
                        "(board2.KVL Stays As It Is) And Save: Yes Then Saves It As A New board3.KVL.";
    if (c.beforeOpen) {
        EXPECT_EQ(f.viewedOnlyWhy(), why);
        EXPECT_EQ(frameHeader().address, 0);
        EXPECT_EQ(f.dbdata[0], "A's board2.KVL");
    }
    board->clearLog();
    Holiday& h = holiday();
    inWindow(kHoliday, [&] {
        Dialogs::clear();
        h.saveall()->click(); // Edit
        type(h.hsText(1), "5");
        if (!c.beforeOpen)
            ASSERT_NO_FATAL_FAILURE(linkBoard3());
        h.saveall()->click(); // Send To Controller
        settle(60);
        EXPECT_EQ(texts(), QStringList{"Holiday Schedule Send Was Not Carried Out: " + why});
        EXPECT_EQ(h.saveall()->text(), "Send To Controller");
        EXPECT_EQ(h.hsText(1)->text().toInt(), 5);
        Dialogs::clear();
    });
    EXPECT_TRUE(framesWithCommand(*board, 24).isEmpty());
    EXPECT_EQ(bytesOf(job + "/board2.KVL"), board2);

    Dialogs::clear();
    f.dbdata[1] = "board 3's";
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board3.KVL Has Not Been Saved: " + why});
    QString told;
    EXPECT_FALSE(f.dbsave(&told));
    EXPECT_EQ(told, why);
    EXPECT_EQ(f.saveRefusal(), why);
    EXPECT_EQ(bytesOf(job + "/board2.KVL"), board2);
    // A run over all boards has no file of board 3, and says why; of one
    // file with two names, neither name is its board's.
    QStringList clashes{why};
    if (!c.symbolic)
        clashes.prepend("board2.KVL Is The Same File As board3.KVL, Board 3's File: One Board Has One File, So "
                        "board2.KVL Is Only Viewed, And Nothing Of It Is Sent Or Saved. To Give Board 2 A File Of "
                        "Its Own, Delete board2.KVL In Edit Job (board3.KVL Stays As It Is) And Save: Yes Then Saves "
                        "It As A New board2.KVL.");
    EXPECT_EQ(jobstore::jobBoardClashes(), clashes);

    // The way on: the link (or the second name) goes in Edit Job, and the
    // save makes board 3 a file of its own.
    JobEdit& e = editJobAt("board3.KVL");
    e.deletebrd()->click();
    e.unload();
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    saveJob();
    EXPECT_EQ(texts(), QStringList{"Board File board3.KVL Has Been Removed From The Job Since It Was Opened, And "
                                   "Nothing Has Been Saved.\r\n\r\nYes saves it as a new board3.KVL; No saves "
                                   "nothing."});
    EXPECT_EQ(boardFileRecord(job + "/board3.KVL", 2), "board 3's");
    EXPECT_FALSE(QFileInfo(job + "/board3.KVL").isSymLink());
    EXPECT_EQ(bytesOf(job + "/board2.KVL"), board2);
    ASSERT_NO_FATAL_FAILURE(click("board3.KVL"));
    EXPECT_EQ(f.viewedOnlyWhy(), "");
    EXPECT_EQ(frameHeader().address, 3);
}

INSTANTIATE_TEST_SUITE_P(Board3, LinkedToAnotherBoard,
                         ::testing::Values(LinkCase{"LinkBeforeTheOpen", true, true},
                                           LinkCase{"LinkWhileOpen", false, true},
                                           LinkCase{"HardLinkWhileOpen", false, false}),
                         [](const ::testing::TestParamInfo<LinkCase>& i) { return std::string(i.param.name); });

// board3.KVL removed under the open board file and a folder made at its
// name, or a file made anew there: either may take the freed inode number,
// and neither is the file read. The folder is named as what stands there,
// and nothing is asked or written; the new file is told as another file
// standing at the name, never as the file read changed by another save.
TEST_F(SavedFile, AFolderOrAFileMadeAtAFreedNameIsNotTheFileRead)
{
    ASSERT_NO_FATAL_FAILURE(openPlaza());
    Form1& f = form1();
    ASSERT_NO_FATAL_FAILURE(click("board3.KVL"));
    const QByteArray name = QFile::encodeName(job + "/board3.KVL");
    ASSERT_EQ(::unlink(name.constData()), 0);
    ASSERT_EQ(::mkdir(name.constData(), 0755), 0);
    f.dbdata[1] = "typed";
    EXPECT_EQ(f.saveRefusal(), "board3.KVL has been replaced since it was opened: a folder stands at its name");
    Dialogs::clear();
    saveJob();
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].startsWith("Board File board3.KVL Has Been Replaced Since It Was Opened: A Folder Stands "
                                      "At Its Name, And Nothing Has Been Saved.\r\n\r\n"))
        << shown();
    EXPECT_TRUE(texts()[0].contains("is not a regular file")) << shown();
    EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::Ok);
    EXPECT_TRUE(QFileInfo(job + "/board3.KVL").isDir());

    // A file of the same size made anew at the name, at once.
    ASSERT_EQ(::rmdir(name.constData()), 0);
    ASSERT_NO_FATAL_FAILURE(writeBoard("board3.KVL", "A's board3.KVL"));
    EXPECT_EQ(f.saveRefusal(), "board3.KVL has been replaced since it was opened: another file stands at its name");
}
