#include "app/form1.h"
#include "app/openjob.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "link/form6.h"
#include "shell/menus.h"
#include "shell/toolbar.h"
#include "support/testsupport.h"

#include <QAction>
#include <QDir>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolBar>

using namespace tvx;
using tvx::test::WindowTest;

namespace {
class ToolbarTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        job = homeFile("Plant A");
        ASSERT_TRUE(QDir().mkpath(job));
        for (int b = 1; b <= 3; ++b) {
            QStringList recs(1695);
            recs[0] = QString::number(b); // holiday record 1 tells the files apart
            ASSERT_TRUE(
                record::writeTextFile(job + QStringLiteral("/board%1.KVL").arg(b), 128, recs, nullptr));
        }
        openjob().jobpath = job;
        form1().load();
    }
    QString job;
};
} // namespace

TEST_F(ToolbarTest, FiveButtonsWithTheirTips)
{
    QStringList keys, tips;
    for (QAction* a : form1().Toolbar1()->actions()) {
        keys << a->objectName();
        tips << a->toolTip();
    }
    EXPECT_EQ(keys, (QStringList{"openjob", "savejob", "connect", "prevfile", "nextfile"}));
    EXPECT_EQ(tips, (QStringList{"Open Job File", "Save Job File", "connect with Tarvo",
                                 "Previous Board File", "Next Board File"}));
}

TEST_F(ToolbarTest, PreviousAndNextStayWithinTheList)
{
    Form1& f = form1();
    f.filecnt = 0;
    toolbar::buttonClick("prevfile"); // at the first: the same file again
    EXPECT_EQ(f.filecnt, 0);
    EXPECT_EQ(f.panel(4), "board1.KVL");
    EXPECT_EQ(f.dbdata[0], "1");
    toolbar::buttonClick("nextfile");
    toolbar::buttonClick("nextfile");
    toolbar::buttonClick("nextfile"); // at the last: the same file again
    EXPECT_EQ(f.filecnt, 2);
    EXPECT_EQ(f.panel(4), "board3.KVL");
    EXPECT_EQ(f.dbdata[0], "3");
    EXPECT_EQ(f.sysmode, 1);
    EXPECT_EQ(f.jobstat, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(ToolbarTest, ClickOpensTheSelectedBoardFile)
{
    Form1& f = form1();
    f.getpath();
    f.jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    EXPECT_EQ(f.dbdata[0], "2");
    EXPECT_EQ(f.panel(4), "board2.KVL");
    EXPECT_TRUE(f.caption().startsWith("   Kestrix System Programing Software  Version:2.0.5    ("));
    EXPECT_TRUE(f.caption().endsWith("board2.KVL)"));
    toolbar::jobfile_DblClick();
    EXPECT_TRUE(f.caption().startsWith("  Kestrix System Programing Software  Version:2.0.5  ("));
    EXPECT_EQ(f.addressbox(), "2");
}

// A keyboard move in the board-file list opens the entry as a click does;
// the program's own moves (the previous and next buttons) open nothing more.
TEST_F(ToolbarTest, TheDownKeyOpensTheNextBoardFileAsAClickDoes)
{
    Form1& f = form1();
    f.mainWindow()->show();
    f.getpath();
    FileListBox* list = f.jobfile();
    list->setListIndex(0);
    EXPECT_FALSE(f.boardFileOpen());
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(f.dbdata[0], "2");
    EXPECT_EQ(f.panel(4), "board2.KVL");
    EXPECT_TRUE(f.caption().startsWith("   Kestrix System Programing Software  Version:2.0.5    ("));
    EXPECT_TRUE(f.caption().endsWith("board2.KVL)"));
    EXPECT_EQ(f.jobstat, 1);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(f.dbdata[0], "3");
    EXPECT_EQ(form6().flush, 0);
}

// The click raises the link's abort flag to stop what runs under it, and
// leaves the link usable: at once when nothing runs, else once what ran
// under it (here a wait) has unwound.
TEST_F(ToolbarTest, ClickLeavesTheLinkUsable)
{
    Form1& f = form1();
    f.getpath();
    f.jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    EXPECT_EQ(form6().flush, 0);

    int inside = -1;
    QTimer::singleShot(0, [&] {
        toolbar::jobfile_Click();
        inside = form6().flush;
    });
    Wait(0.5);
    EXPECT_EQ(inside, 1);
    EXPECT_EQ(form6().flush, 1);
    tvx::test::pumpEvents(50);
    EXPECT_EQ(form6().flush, 0);
}

// Next pressed twice while a long operation holds the line: each press is
// one move, so two files on once the line is free.
TEST_F(ToolbarTest, TwoNextPressesInOneWaitMoveTwoFiles)
{
    Form1& f = form1();
    f.getpath();
    f.jobfile()->setListIndex(0);
    toolbar::jobfile_Click();
    f.filecnt = 0;
    {
        Form6::Hold operation(form6());
        toolbar::buttonClick("nextfile");
        toolbar::buttonClick("nextfile");
        EXPECT_EQ(f.filecnt, 0);
    }
    ASSERT_TRUE(tvx::test::settle(500));
    EXPECT_EQ(f.filecnt, 2);
    EXPECT_EQ(f.panel(4), "board3.KVL");
    EXPECT_EQ(f.dbdata[0], "3");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
}

// A click or double click on board2.KVL waits for a long operation. A new
// connection meanwhile does not stop it (opening a board file needs no
// link). A window opened over the list does, and then the list shows the
// file that is open again, not the one clicked.
TEST_F(ToolbarTest, AWaitingClickOpensItsFileOrTheListShowsTheOpenOne)
{
    struct Case {
        const char* name;
        void (*press)();
        bool windowOver; // else the link is connected anew
    };
    const Case cases[] = {
        {"a click, the link anew", [] { toolbar::jobfile_Click(); }, false},
        {"a double click, the link anew", [] { toolbar::jobfile_DblClick(); }, false},
        {"a click, a window over it", [] { toolbar::jobfile_Click(); }, true},
        {"a double click, a window over it", [] { toolbar::jobfile_DblClick(); }, true},
    };
    Form1& f = form1();
    f.mainWindow()->show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.getpath();
        f.jobfile()->setListIndex(0);
        toolbar::jobfile_Click();
        ASSERT_EQ(f.panel(4), "board1.KVL");
        QWidget over;
        {
            Form6::Hold operation(form6());
            f.jobfile()->setListIndex(1);
            c.press();
            if (c.windowOver) {
                over.setWindowModality(Qt::ApplicationModal);
                over.show();
            } else {
                form6().newConnection();
            }
        }
        ASSERT_TRUE(tvx::test::settle(500));
        const QString open = c.windowOver ? "board1.KVL" : "board2.KVL";
        EXPECT_EQ(f.panel(4), open);
        EXPECT_EQ(f.dbdata[0], c.windowOver ? "1" : "2");
        EXPECT_EQ(f.jobfile()->selectedFileName(), open);
        EXPECT_EQ(Dialogs::shownTexts(),
                  c.windowOver ? QStringList{command::notCarriedOutText("Board File board2.KVL", command::kWindowOver)}
                               : QStringList{});
        Dialogs::clear();
    }
}

TEST_F(ToolbarTest, ConnectOfflineShowsTheMessageOnly)
{
    bool shown = false;
    menus::setOpener("comm", [&] { shown = true; });
    form1().online = 0;
    toolbar::buttonClick("connect");
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !"});
    EXPECT_FALSE(shown);
}
