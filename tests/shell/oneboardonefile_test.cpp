// One board, one file: a job folder where more than one board file names a
// board (an installer's file-manager copy of a board file, or two names for
// one address). The board's own file is the one plain name, or the one the
// user says; no other is sent, saved, listed among the job's boards or
// taken for the board's set-up, and each says why. Driven as a user does:
// the board-file list, Previous and Next, Open Job.

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/scaling.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "link/frameheader.h"
#include "shell/toolbar.h"
#include "support/roadfixture.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>

using namespace tvx;
using namespace tvx::test;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

class OneBoardOneFile : public WindowTest {
protected:
    // The job "Site" of these board files, each holding its own name in
    // record 1 and firmware version 30 (the board's own files) or 20
    // (copies) in record 1279.
    void makeJob(const QStringList& files)
    {
        job = homeFile("Site");
        ASSERT_TRUE(QDir().mkpath(job));
        for (const QString& name : files) {
            QStringList records(1695);
            records[0] = name;
            records[1278] = jobstore::plainBoardName(name) ? "30" : "20";
            ASSERT_TRUE(record::writeTextFile(job + "/" + name, 128, records, nullptr));
        }
        openjob().jobpath = job;
        form1().load();
        form1().getpath();
    }
    // A click on the entry in the main window's board-file list.
    void click(const QString& name)
    {
        FileListBox* list = form1().jobfile();
        for (int i = 0; i < list->listCount(); ++i)
            if (list->fileName(i) == name)
                list->setListIndex(i);
        ASSERT_EQ(list->selectedFileName(), name);
        toolbar::jobfile_Click();
    }
    static QStringList texts() { return Dialogs::shownTexts(); }
    static std::string shown() { return texts().join(" | ").toStdString(); }
    // What a board file that is not its board's says, with the board's.
    static QString notTheBoards(const QString& file, int board, const QString& boards, bool chosen = false)
    {
        return file + " Is Not Board " + QString::number(board) + "'s File: " + boards +
               (chosen ? " Is, As You Chose" : " Is") + ". One Board Has One File, So " + file +
               " Is Neither Sent Nor Saved; Rename Or Remove It In Edit Job To Use It.";
    }

    // What a file manager's copy of the board's file says: only viewed,
    // and how to use what it holds.
    static QString copyViewed(const QString& file, const QString& of, int board)
    {
        return file + " Is A Copy Of " + of + ", Board " + QString::number(board) +
               "'s File: A Copy Is Only Viewed, So Nothing Of It Is Sent Or Saved. To Use What It Holds, Copy It "
               "Over " + of + " In A File Manager, Or Rename " + of + " Or Remove It In Edit Job And Then Rename "
               "The Copy " + of + "; Then Open " + of + ".";
    }

    QString job;
};

} // namespace

// The names file managers give a copy, and the board file each was made of.
TEST(BoardFileNames, ACopysNameGivesTheFileItWasMadeOf)
{
    const struct {
        const char* name;
        const char* of;
    } rows[] = {
        {"board1 - Copy.KVL", "board1.KVL"},
        {"board1 - Copy (2).KVL", "board1.KVL"},
        {"Copy of board1.KVL", "board1.KVL"},
        {"Copy (2) of board1.KVL", "board1.KVL"},
        {"board1 (2).KVL", "board1.KVL"},
        {"board1 copy.KVL", "board1.KVL"},
        {"board1 copy 2.KVL", "board1.KVL"},
        {"board1 (copy).KVL", "board1.KVL"},
        {"board1 (another copy).KVL", "board1.KVL"},
        {"board1 (3rd copy).KVL", "board1.KVL"},
        {"board1 - Copy - Copy.KVL", "board1.KVL"},
        {"plant_002 - Copy.KVL", "plant_002.KVL"},
        {"Copy of Main Plant_012.KVL", "Main Plant_012.KVL"},
        {"board1.KVL", ""},
        {"plant_002.old.KVL", ""},
        {"spare - Copy.KVL", ""},
        {"Copy of spare.KVL", ""},
    };
    for (const auto& r : rows)
        EXPECT_EQ(jobstore::copiedName(r.name), r.of) << r.name;
}

TEST(BoardFileNames, APlainNameIsTheBoardsOwnAndACopysIsNot)
{
    const struct {
        const char* name;
        bool plain;
    } rows[] = {
        {"board1.KVL", true},
        {"board12.KVL", true},
        {"plant_002.KVL", true},
        {"x_7.KVL", true},
        {"Main Plant_012.KVL", true},
        {"board1 - Copy.KVL", false},
        {"Copy of board1.KVL", false},
        {"board1 (2).KVL", false},
        {"plant_002 - Copy.KVL", false},
        {"Copy of plant_002.KVL", false},
        {"plant_002 (2).KVL", false},
        {"plant_002 copy.KVL", false},
        {"plant_002.old.KVL", false},
        {"spare.KVL", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(jobstore::plainBoardName(r.name), r.plain) << r.name;
}

// Copies in the three styles of file managers, of both forms of a board
// file's name. The copies of board1.KVL name no board; those of
// plant_002.KVL name board 2, whose file is plant_002.KVL: each is opened
// and viewed from the list with no question, talks to no board, and its
// save is refused, naming plant_002.KVL and the way on, with nothing
// written. The job's boards, its first board file and board 2's set-up are
// the plain files'.
TEST_F(OneBoardOneFile, CopiesInEveryStyleOfBothFormsAreNotTheBoardsFiles)
{
    const QStringList copiesOf2 = {"plant_002 - Copy.KVL", "Copy of plant_002.KVL", "plant_002 (2).KVL"};
    ASSERT_NO_FATAL_FAILURE(makeJob(QStringList{"board1.KVL", "board1 - Copy.KVL", "Copy of board1.KVL",
                                                "board1 (2).KVL", "plant_002.KVL"} +
                                    copiesOf2));
    Form1& f = form1();
    const std::vector<jobstore::JobBoard> boards = jobstore::jobBoards();
    ASSERT_EQ(boards.size(), 2u);
    EXPECT_EQ(boards[0].fileName, "plant_002.KVL"); // where "Copy of plant_002.KVL" is listed
    EXPECT_EQ(boards[0].address, 2);
    EXPECT_EQ(boards[1].fileName, "board1.KVL");
    EXPECT_EQ(boards[1].address, 1);
    EXPECT_TRUE(jobstore::jobBoardClashes().isEmpty());
    EXPECT_EQ(f.jobfile()->fileName(jobstore::firstBoardEntry(f.jobfile())), "board1.KVL");

    // Board 2's set-up, for the scaling of its values from another board's
    // file, is plant_002.KVL's, though two copies sort before it.
    click("board1.KVL");
    const std::optional<BoardScaling> of2 = BoardScaling::of(2);
    ASSERT_TRUE(of2.has_value());
    EXPECT_EQ(of2->firmware(), 30);

    for (const QString& copy : copiesOf2) {
        SCOPED_TRACE(copy.toStdString());
        Dialogs::clear();
        click(copy);
        EXPECT_TRUE(texts().isEmpty()) << shown();
        EXPECT_EQ(f.boardFilePath(), job + "/" + copy);
        EXPECT_EQ(f.dbdata[0], copy); // viewed
        EXPECT_EQ(f.addressbox(), "");
        EXPECT_EQ(frameHeader().address, 0);
        const QString why = copyViewed(copy, "plant_002.KVL", 2);
        EXPECT_TRUE(jobstore::refuseWithoutBoard());
        EXPECT_EQ(texts(), QStringList{why});
        const QByteArray before = bytesOf(job + "/" + copy);
        Dialogs::clear();
        f.dbdata[1] = "typed";
        EXPECT_FALSE(f.dbsave());
        EXPECT_EQ(texts(), QStringList{"Board File " + copy + " Has Not Been Saved: " + why});
        QString told;
        EXPECT_FALSE(f.dbsave(&told));
        EXPECT_EQ(told, why);
        EXPECT_EQ(f.saveRefusal(), why);
        EXPECT_EQ(bytesOf(job + "/" + copy), before);
    }
    EXPECT_EQ(copyViewed("Copy of plant_002.KVL", "plant_002.KVL", 2),
              "Copy of plant_002.KVL Is A Copy Of plant_002.KVL, Board 2's File: A Copy Is Only Viewed, So Nothing "
              "Of It Is Sent Or Saved. To Use What It Holds, Copy It Over plant_002.KVL In A File Manager, Or Rename "
              "plant_002.KVL Or Remove It In Edit Job And Then Rename The Copy plant_002.KVL; Then Open "
              "plant_002.KVL.");
    // The copies of board1.KVL name no board, as before, and are backups of
    // board1.KVL: viewed, never saved, saying how to use them.
    for (const QString copy : {"board1 - Copy.KVL", "Copy of board1.KVL", "board1 (2).KVL"}) {
        SCOPED_TRACE(copy.toStdString());
        Dialogs::clear();
        click(copy);
        EXPECT_TRUE(texts().isEmpty()) << shown();
        const QString why = copyViewed(copy, "board1.KVL", 1);
        EXPECT_EQ(frameHeader().unaddressedFile, copy);
        EXPECT_EQ(frameHeader().noBoardWhy, why);
        const QByteArray before = bytesOf(job + "/" + copy);
        f.dbdata[1] = "typed";
        EXPECT_FALSE(f.dbsave());
        EXPECT_EQ(texts(), QStringList{"Board File " + copy + " Has Not Been Saved: " + why});
        EXPECT_EQ(bytesOf(job + "/" + copy), before);
    }
    // The board's own files: their boards, saved.
    for (const QString& name : {QString("board1.KVL"), QString("plant_002.KVL")}) {
        Dialogs::clear();
        click(name);
        EXPECT_EQ(f.addressbox(), name == "board1.KVL" ? "1" : "2");
        f.dbdata[1] = "typed";
        EXPECT_TRUE(f.dbsave()) << shown();
        EXPECT_TRUE(texts().isEmpty()) << shown();
    }
    // Stepping over every file of the job asks nothing.
    Dialogs::clear();
    f.filecnt = 0;
    f.filechange();
    for (int i = 0; i < f.jobfile()->listCount(); ++i)
        toolbar::buttonClick("nextfile");
    EXPECT_TRUE(texts().isEmpty()) << shown();
}

// Two files naming board 3 by plain names, and two copies naming board 4
// with no original: neither address has a file of its own until the user
// says which. Opened from the list, by Previous and Next or by Open Job,
// the user is asked, naming both; a No or a question closed leaves it
// viewed, talking to no board and never saved, naming both files. Once
// the user says Yes, that file is the board's and the other is not.
TEST_F(OneBoardOneFile, TwoFilesNamingABoardAreNamedUntilTheUserSaysWhichIsItsOwn)
{
    ASSERT_NO_FATAL_FAILURE(
        makeJob({"board1.KVL", "board3.KVL", "site_003.KVL", "Copy of plant_004.KVL", "plant_004 - Copy.KVL"}));
    Form1& f = form1();
    // Each board once (the clocks go to each), with no file for boards 3
    // and 4.
    const std::vector<jobstore::JobBoard> boards = jobstore::jobBoards();
    ASSERT_EQ(boards.size(), 3u);
    EXPECT_EQ(boards[0].fileName, "");
    EXPECT_EQ(boards[0].address, 4);
    EXPECT_EQ(boards[1].fileName, "board1.KVL");
    EXPECT_EQ(boards[2].fileName, "");
    EXPECT_EQ(boards[2].address, 3);
    const QString clash3 = "board3.KVL And site_003.KVL Both Name Board 3 And Neither Is Chosen As Its File: One "
                           "Board Has One File, So Neither Is Sent Or Saved. Open The One That Is Board 3's File And "
                           "Answer Yes When Asked, Or Rename Or Remove The Other In Edit Job.";
    const QString clash4 = "Copy of plant_004.KVL And plant_004 - Copy.KVL Both Name Board 4 And Neither Is Chosen "
                           "As Its File: One Board Has One File, So Neither Is Sent Or Saved. Open The One That Is "
                           "Board 4's File And Answer Yes When Asked, Or Rename Or Remove The Other In Edit Job.";
    EXPECT_EQ(jobstore::jobBoardClashes(), (QStringList{clash4, clash3}));
    // The job's first board file is its first board's: no copy is taken.
    EXPECT_EQ(f.jobfile()->fileName(jobstore::firstBoardEntry(f.jobfile())), "board1.KVL");
    // No set-up is board 3's.
    click("board1.KVL");
    EXPECT_TRUE(texts().isEmpty()) << shown();
    EXPECT_FALSE(BoardScaling::of(3).has_value());

    const QString asked3 = "board3.KVL And site_003.KVL Both Name Board 3, And One Board Has One File. Is "
                           "site_003.KVL Board 3's File?\r\n\r\nYes makes it board 3's file (board3.KVL is then "
                           "neither sent nor saved). No opens it for viewing only: none of them is sent or saved "
                           "until one is chosen, or the others are renamed or removed in Edit Job.";
    // No, and the question closed, from the list.
    for (bool closed : {false, true}) {
        SCOPED_TRACE(closed);
        Dialogs::clear();
        if (closed)
            Dialogs::queueClosed();
        else
            Dialogs::queueAnswer(Answer::No);
        click("site_003.KVL");
        ASSERT_EQ(texts(), QStringList{asked3});
        EXPECT_EQ(Dialogs::shown().front().buttons, MsgButtons::YesNo);
        EXPECT_EQ(f.dbdata[0], "site_003.KVL");
        EXPECT_EQ(f.addressbox(), "");
        EXPECT_EQ(frameHeader().address, 0);
        Dialogs::clear();
        EXPECT_TRUE(jobstore::refuseWithoutBoard());
        EXPECT_EQ(texts(), QStringList{clash3});
        const QByteArray before = bytesOf(job + "/site_003.KVL");
        Dialogs::clear();
        f.dbdata[1] = "typed";
        EXPECT_FALSE(f.dbsave());
        EXPECT_EQ(texts(), QStringList{"Board File site_003.KVL Has Not Been Saved: " + clash3});
        EXPECT_EQ(bytesOf(job + "/site_003.KVL"), before);
    }

    // Previous steps onto board3.KVL, and asks: Yes makes it board 3's.
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    f.filecnt = 3;
    toolbar::buttonClick("prevfile");
    ASSERT_EQ(f.boardFilePath(), job + "/board3.KVL");
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].startsWith("board3.KVL And site_003.KVL Both Name Board 3, And One Board Has One File. "
                                      "Is board3.KVL Board 3's File?"))
        << shown();
    EXPECT_EQ(f.addressbox(), "3");
    EXPECT_EQ(frameHeader().address, 3);
    Dialogs::clear();
    f.dbdata[1] = "typed";
    EXPECT_TRUE(f.dbsave()) << shown();
    EXPECT_TRUE(texts().isEmpty()) << shown();
    ASSERT_EQ(jobstore::jobBoards().size(), 3u);
    EXPECT_EQ(jobstore::jobBoards()[2].fileName, "board3.KVL");
    EXPECT_EQ(jobstore::jobBoardClashes(), QStringList{clash4});
    // Next steps on to site_003.KVL: it is not board 3's, and nothing is
    // asked of it (of plant_004 - Copy.KVL on the way, again).
    Dialogs::queueAnswer(Answer::No);
    toolbar::buttonClick("nextfile");
    toolbar::buttonClick("nextfile");
    ASSERT_EQ(f.boardFilePath(), job + "/site_003.KVL");
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].startsWith("Copy of plant_004.KVL And plant_004 - Copy.KVL Both Name Board 4")) << shown();
    EXPECT_EQ(f.addressbox(), "");
    EXPECT_EQ(f.saveRefusal(), notTheBoards("site_003.KVL", 3, "board3.KVL", true));

    // Open Job asks as well.
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    f.online = 1; // no connection window in between
    chooseInOpenJob("Site", "plant_004 - Copy.KVL").ojapply_Click();
    ASSERT_EQ(f.boardFilePath(), job + "/plant_004 - Copy.KVL");
    ASSERT_EQ(texts().size(), 1) << shown();
    EXPECT_TRUE(texts()[0].startsWith("Copy of plant_004.KVL And plant_004 - Copy.KVL Both Name Board 4")) << shown();
    EXPECT_EQ(f.addressbox(), "4");
    EXPECT_TRUE(jobstore::jobBoardClashes().isEmpty());
    f.online = 0;
}
