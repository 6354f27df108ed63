// The "Print To File" window: the boxes, the report file's name, the print
// of the open board file and of every board file of the job, and what the
// user is told when a print is cancelled or fails.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/report/boardreport.h"
#include "app/report/printjob.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/recordfile.h"
#include "shell/menus.h"
#include "support/roadfixture.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QPushButton>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class PrintJobTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        jobstore::resetLinks();
        ASSERT_TRUE(out.isValid());
        jobDir = homeFile("Plant A");
        ASSERT_TRUE(QDir().mkpath(jobDir));
        // Three boards, each with its own output titles and firmware.
        for (int b = 1; b <= 3; ++b) {
            QStringList recs(1695);
            for (int n = 1; n <= 8; ++n)
                recs[614 + n - 1] = QStringLiteral("B%1 Out %2").arg(b).arg(n);
            recs[1279 - 1] = QString::number(20 + b);
            FileError err;
            ASSERT_TRUE(record::writeTextFile(boardPath(b), 128, recs, &err));
        }
        OpenJob& job = openjob();
        job.jobpath = jobDir;
        form1().getpath();
        openBoard(2);
        Dialogs::clear();
    }
    void TearDown() override
    {
        jobstore::resetLinks();
        WindowTest::TearDown();
    }

    QString boardPath(int b) const { return jobDir + QStringLiteral("/board%1.KVL").arg(b); }
    QString outFile(const QString& name) const { return out.filePath(name); }

    void openBoard(int b)
    {
        form1().filecnt = static_cast<std::int16_t>(b - 1);
        form1().filechange();
        ASSERT_EQ(form1().boardFilePath(), boardPath(b));
    }

    // Ticks the boxes and presses "&Print To File".
    void print(const QStringList& boxes)
    {
        Printjob& p = printjob();
        p.show();
        for (const QString& b : boxes)
            p.box(b)->setChecked(true);
        p.control<QPushButton>("printnow")->click();
    }

    // The report of a file without its header line (date and time vary).
    static QString body(const QString& path)
    {
        const QString text = fromCp1252(readBytes(path));
        return text.mid(text.indexOf(QStringLiteral("\r\n")));
    }
    static QString header(const QString& path)
    {
        const QString text = fromCp1252(readBytes(path));
        return text.left(text.indexOf(QStringLiteral("\r\n")));
    }

    QTemporaryDir out;
    QString jobDir;
};

} // namespace

TEST_F(PrintJobTest, WindowBoxesAndSelectAll)
{
    Printjob& p = printjob();
    p.show();
    EXPECT_EQ(p.form()->windowTitle(), "Print To File");
    EXPECT_EQ(p.control<QGroupBox>("Frame1")->title(), "Print Selections");
    EXPECT_EQ(p.control<QPushButton>("printnow")->text(), "&Print To File");
    EXPECT_EQ(p.control<QPushButton>("printexit")->text(), "&Exit");
    const QStringList names = Printjob::boxNames();
    ASSERT_EQ(names.size(), 24);
    EXPECT_EQ(p.box("allfiles")->text(), "Print All System Files");
    EXPECT_EQ(p.box("printall")->text(), "Select All");
    EXPECT_EQ(p.box("printsetpoint")->text(), "Setpoint Occupied");
    for (const QString& n : names)
        EXPECT_FALSE(p.box(n)->isChecked()) << n.toStdString();

    p.box("printall")->click();
    int ticked = 0;
    for (const QString& n : names)
        ticked += p.box(n)->isChecked() && n != "printall";
    EXPECT_EQ(ticked, 22);
    EXPECT_FALSE(p.box("allfiles")->isChecked());

    p.box("allfiles")->setChecked(true);
    p.box("printall")->click();
    for (const QString& n : names) {
        if (n != "allfiles") {
            EXPECT_FALSE(p.box(n)->isChecked()) << n.toStdString();
        }
    }
    EXPECT_TRUE(p.box("allfiles")->isChecked());

    // Loaded fresh each time: all boxes unticked again.
    p.control<QPushButton>("printexit")->click();
    EXPECT_FALSE(p.isLoaded());
    p.show();
    EXPECT_FALSE(p.box("allfiles")->isChecked());
}

TEST_F(PrintJobTest, TheMenuOpensTheWindowOnlyWithAJobOpen)
{
    form1().sysmode = 0;
    menus::click("mnuprint");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You Must Have Job File Open to Access this Window !"});
    EXPECT_FALSE(printjob().isLoaded());
    form1().sysmode = 1;
    menus::click("mnuprint");
    EXPECT_TRUE(printjob().isVisible());
}

TEST_F(PrintJobTest, QuickparseCutsAtTheFirstDot)
{
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {{"board3.KVL", "board3"},
                 {"C:\\reports\\site.txt", "C:\\reports\\site"},
                 {"plain", "plain"},
                 {"a.b.c", "a"},
                 {"", ""}};
    for (const Case& c : cases) {
        QString s = c.in;
        printjob().quickparse(s);
        EXPECT_EQ(s, c.out);
    }
}

TEST_F(PrintJobTest, OpenBoardFileWithNoBoxTicked)
{
    Dialogs::queueFile(outFile("site.log"));
    print({});
    const QString path = outFile("site.txt");
    EXPECT_EQ(form1().pfile, path);
    EXPECT_EQ(body(path), QString("\r\n").repeated(8));
    EXPECT_TRUE(header(path).endsWith("    " + boardPath(2))) << header(path).toStdString();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    ASSERT_FALSE(Dialogs::shown().empty());
    const ShownDialog& d = Dialogs::shown().front();
    EXPECT_EQ(d.kind, ShownDialog::SaveFile);
    EXPECT_EQ(d.title, "Open File");
    EXPECT_FALSE(QFile::exists(outFile("site.log")));
}

TEST_F(PrintJobTest, OpenBoardFileReportUsesTheArrayAndTheTitles)
{
    form1().dbdata[615 - 1] = "Changed Title"; // the array, not the file
    Dialogs::queueFile(outFile("r.txt"));
    print({"printassignments"});
    const QString text = fromCp1252(readBytes(outFile("r.txt")));
    EXPECT_TRUE(text.contains("\r\nDigital Output 1 = Changed Title\r\nDigital Output 2 = B2 Out 2\r\n"));
}

TEST_F(PrintJobTest, CancelledDialogWritesNothing)
{
    form1().pfile = outFile("earlier.txt"); // a name left from an earlier print
    Dialogs::queueFile(QString());
    print({"printall"});
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Bad Filname"});
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
    EXPECT_TRUE(QDir(out.path()).isEmpty());

    // The same in the all-files print: no board switch, nothing written.
    Dialogs::clear();
    Dialogs::queueFile(QString());
    print({"allfiles"});
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Bad Filname"});
    EXPECT_TRUE(QDir(out.path()).isEmpty());
    EXPECT_EQ(form1().boardFilePath(), boardPath(2));
}

TEST_F(PrintJobTest, AllBoardFilesOneReportEach)
{
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles", "printassignments"});
    for (int b = 1; b <= 3; ++b) {
        const QString path = outFile(QStringLiteral("job1_board%1.txt").arg(b));
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        const QString text = fromCp1252(readBytes(path));
        EXPECT_TRUE(text.contains(QStringLiteral("Digital Output 8 = B%1 Out 8\r\n").arg(b)));
        EXPECT_TRUE(header(path).endsWith("    " + boardPath(b)));
    }
    EXPECT_FALSE(QFile::exists(outFile("job1.txt")));
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    EXPECT_EQ(form1().boardFilePath(), boardPath(3)); // the last board stays open
    EXPECT_EQ(qa().filname, boardPath(3));
}

// A copy the installer keeps beside a board file, "board1.old.KVL", would
// be named by its name up to the first "." as board1.KVL is: each gets a
// report of its own, board1.KVL's under the name it always had.
TEST_F(PrintJobTest, AllBoardFilesGiveEveryBoardFileItsOwnReport)
{
    {
        QStringList recs(1695);
        recs[614] = QStringLiteral("Old Out 1");
        ASSERT_TRUE(record::writeTextFile(jobDir + "/board1.old.KVL", 128, recs, nullptr));
    }
    form1().getpath();
    ASSERT_EQ(form1().jobfile()->listCount(), 4);
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles", "printassignments"});
    const struct {
        const char* report;
        QString boardFile;
        const char* title;
    } rows[] = {{"job1_board1.txt", boardPath(1), "B1 Out 1"},
                {"job1_board1.old.txt", jobDir + "/board1.old.KVL", "Old Out 1"},
                {"job1_board2.txt", boardPath(2), "B2 Out 1"},
                {"job1_board3.txt", boardPath(3), "B3 Out 1"}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.report);
        EXPECT_TRUE(header(outFile(r.report)).endsWith("    " + r.boardFile)) << header(outFile(r.report)).toStdString();
        EXPECT_TRUE(fromCp1252(readBytes(outFile(r.report))).contains(QStringLiteral("Digital Output 1 = ") + r.title));
    }
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
}

// A job opened with four boards, then given two more in Edit Job: the print
// of every board file covers the six the main list shows.
TEST_F(PrintJobTest, AllBoardFilesCoverBoardFilesAddedSinceTheJobWasOpened)
{
    {
        QStringList recs(1695);
        recs[614] = QStringLiteral("B4 Out 1");
        ASSERT_TRUE(record::writeTextFile(boardPath(4), 128, recs, nullptr));
    }
    Form1& f = form1();
    f.online = 1;
    test::chooseInOpenJob("Plant A", "board1.KVL").ojapply_Click();
    ASSERT_EQ(f.boardFilePath(), boardPath(1));
    ASSERT_EQ(f.jobfile()->listCount(), 4);

    test::whenModal("Jobedit", [this] {
        JobEdit& e = jobedit();
        JobDirList* dirs = e.jobdir();
        for (int i = 0; i < dirs->listCount(); ++i)
            if (dirs->item(i)->text() == "Plant A")
                dirs->setPath(dirs->entryPath(i));
        for (int added = 0; added < 2; ++added) {
            e.jobfile()->setListIndex(0);
            e.jobfile_Click();
            e.addboard_Click();
        }
        EXPECT_TRUE(QFile::exists(boardPath(6)));
    });
    menus::click("mnuedit");
    ASSERT_EQ(f.jobfile()->listCount(), 6);
    openBoard(1);
    Dialogs::clear();

    Dialogs::queueFile(outFile("job2.txt"));
    print({"allfiles", "printassignments"});
    for (int b = 1; b <= 6; ++b)
        EXPECT_TRUE(QFile::exists(outFile(QStringLiteral("job2_board%1.txt").arg(b)))) << b;
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 6);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    EXPECT_EQ(f.boardFilePath(), boardPath(6));
}

TEST_F(PrintJobTest, AllBoardFilesWithHashAndDottedFolder)
{
    const QString dotted = out.filePath("my.dir");
    ASSERT_TRUE(QDir().mkpath(dotted));
    Dialogs::queueFile(dotted + "/rep#2");
    print({"allfiles"});
    for (int b = 1; b <= 3; ++b)
        EXPECT_TRUE(QFile::exists(dotted + QStringLiteral("/rep#2_board%1.txt").arg(b)));
    EXPECT_EQ(QDir(dotted).entryList(QDir::Files).size(), 3);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
}

TEST_F(PrintJobTest, ChosenNameWithHashIsUsedAsItStands)
{
    Dialogs::queueFile(outFile("rep#2"));
    print({});
    EXPECT_TRUE(QFile::exists(outFile("rep#2")));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
}

// An existing report file is replaced without asking, whether it is the
// chosen name or the one made from it, as the reports of every board file
// replace theirs; the file dialog itself does not ask either.
TEST_F(PrintJobTest, AnExistingReportFileIsReplacedWithoutAsking)
{
    auto write = [this](const QString& name) {
        QFile f(outFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("keep");
    };
    for (const char* chosen : {"r.txt", "r.log"}) {
        SCOPED_TRACE(chosen);
        write("r.txt");
        write("r.log");
        Dialogs::clear();
        Dialogs::queueFile(outFile(chosen));
        print({});
        ASSERT_EQ(Dialogs::shown().front().kind, ShownDialog::SaveFile);
        EXPECT_FALSE(Dialogs::shown().front().asksReplace);
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
        EXPECT_NE(readBytes(outFile("r.txt")), "keep");
        EXPECT_EQ(readBytes(outFile("r.log")), "keep");
    }

    write("r_board1.txt");
    Dialogs::clear();
    Dialogs::queueFile(outFile("r.txt"));
    print({"allfiles"});
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    EXPECT_NE(readBytes(outFile("r_board1.txt")), "keep");
}

TEST_F(PrintJobTest, FailedReportIsReportedAndNotCalledComplete)
{
    Dialogs::queueFile(outFile("no such folder/site.txt"));
    print({});
    const QStringList texts = Dialogs::shownTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.front().startsWith("Printer Error  ")) << texts.front().toStdString();
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
}

TEST_F(PrintJobTest, AllFilesGoOnAfterAFailedReport)
{
    // The second board's report cannot be written: a folder holds its name.
    ASSERT_TRUE(QDir().mkpath(outFile("job1_board2.txt")));
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles", "printlock"});
    EXPECT_TRUE(QFile::exists(outFile("job1_board1.txt")));
    EXPECT_TRUE(QFile::exists(outFile("job1_board3.txt")));
    // The missing report is named, and the run is not called complete.
    const QStringList texts = Dialogs::shownTexts();
    ASSERT_EQ(texts.size(), 2);
    EXPECT_TRUE(texts.front().startsWith("Printer Error  "));
    EXPECT_EQ(texts[1], "No Report Was Written For:\r\nboard2.KVL");
    EXPECT_EQ(form1().boardFilePath(), boardPath(3));
}

TEST_F(PrintJobTest, AllFilesNameEachBoardFileThatCannotBeOpened)
{
    // Boards 1 and 2 have been replaced by links to a device.
    openBoard(3);
    Dialogs::clear();
    for (int b : {1, 2})
        ASSERT_TRUE(QFile::remove(boardPath(b)) && test::makeDeviceLink(boardPath(b)));
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles"});
    EXPECT_FALSE(QFile::exists(outFile("job1_board1.txt")));
    EXPECT_FALSE(QFile::exists(outFile("job1_board2.txt")));
    EXPECT_TRUE(QFile::exists(outFile("job1_board3.txt")));
    const QStringList texts = Dialogs::shownTexts();
    ASSERT_GE(texts.size(), 3);
    EXPECT_TRUE(texts[0].contains("Board File " + boardPath(1) + " Was Not Opened: It Is Not A Regular File"));
    EXPECT_TRUE(texts[1].contains("Board File " + boardPath(2) + " Was Not Opened: It Is Not A Regular File"));
    EXPECT_EQ(texts.back(), "No Report Was Written For:\r\nboard1.KVL\r\nboard2.KVL");
    EXPECT_FALSE(texts.contains("Print To File Complete"));
    EXPECT_EQ(form1().boardFilePath(), boardPath(3));
}

TEST_F(PrintJobTest, AllFilesAskBeforeDroppingUnsavedChanges)
{
    const QByteArray before = readBytes(boardPath(2));
    form1().dbdata[1 - 1] = "12"; // a holiday month changed, not saved

    // No prints every board file as the board files hold them, as the
    // print does where nothing is asked: the change is not saved.
    Dialogs::queueFile(outFile("job0.txt"));
    Dialogs::queueAnswer(Answer::No);
    print({"allfiles", "printholiday"});
    ASSERT_EQ(Dialogs::shownTexts().size(), 2);
    EXPECT_TRUE(Dialogs::shownTexts().front().contains("board2.KVL has unsaved changes"));
    for (const auto& m : Dialogs::shown())
        if (m.text.contains("unsaved changes"))
            EXPECT_EQ(m.buttons, MsgButtons::YesNo);
    EXPECT_EQ(Dialogs::shownTexts().back(), "Print To File Complete");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::Files).size(), 3);
    EXPECT_FALSE(fromCp1252(readBytes(outFile("job0_board2.txt"))).contains(" 1                 12/"));
    EXPECT_EQ(readBytes(boardPath(2)), before); // not saved
    EXPECT_EQ(form1().boardFilePath(), boardPath(3));

    openBoard(2);
    form1().dbdata[1 - 1] = "12";
    Dialogs::clear();
    Dialogs::queueFile(outFile("job1.txt"));
    Dialogs::queueAnswer(Answer::Yes);
    print({"allfiles", "printholiday"});
    QStringList disk;
    FileError err;
    ASSERT_TRUE(record::readTextFile(boardPath(2), 128, 1695, disk, &err));
    EXPECT_EQ(disk[0], "12"); // saved before the switch
    EXPECT_TRUE(fromCp1252(readBytes(outFile("job1_board2.txt"))).contains(" 1                 12/"));
    EXPECT_EQ(Dialogs::shownTexts().back(), "Print To File Complete");
}

// A close that reaches the window while its question about unsaved
// changes is up (a key pressed as the box opened): the window is not freed
// under the question nor under the print that goes on after it; every
// report holds the ticked sections, and the window closes once the print
// is done.
TEST_F(PrintJobTest, AllFilesClosedDuringTheirQuestionPrintOnAndCloseAfter)
{
    form1().dbdata[1 - 1] = "12"; // a change not saved: the print asks
    bool loadedUnder = false, loadedAfterPrint = false;
    Dialogs::queueFile(outFile("job1.txt"));
    Dialogs::queueAnswer(Answer::No, [&] {
        QCloseEvent close;
        QCoreApplication::sendEvent(printjob().form(), &close);
        loadedUnder = printjob().isLoaded();
    });
    test::fromEventLoop([&] {
        print({"allfiles", "printholiday"});
        loadedAfterPrint = printjob().isLoaded();
    });
    EXPECT_TRUE(loadedUnder);
    EXPECT_TRUE(loadedAfterPrint);
    for (int b = 1; b <= 3; ++b)
        EXPECT_TRUE(fromCp1252(readBytes(outFile(QStringLiteral("job1_board%1.txt").arg(b))))
                        .contains("\r\nHoliday Schedules\r\n"))
            << b;
    ASSERT_EQ(Dialogs::shownTexts().size(), 2);
    EXPECT_EQ(Dialogs::shownTexts().back(), "Print To File Complete");
    test::pumpEvents();
    EXPECT_FALSE(printjob().isLoaded());
}

// With no report written nothing is called complete.
TEST_F(PrintJobTest, AllFilesWithNoReportWrittenAreNotCalledComplete)
{
    for (int b = 1; b <= 3; ++b)
        ASSERT_TRUE(QDir().mkpath(outFile(QStringLiteral("job1_board%1.txt").arg(b))));
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles"});
    const QStringList texts = Dialogs::shownTexts();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_EQ(texts.back(), "No Report Was Written For:\r\nboard1.KVL\r\nboard2.KVL\r\nboard3.KVL");
    EXPECT_FALSE(texts.contains("Print To File Complete"));
}

TEST_F(PrintJobTest, AllFilesWithoutChangesAskNothing)
{
    Dialogs::queueFile(outFile("job1.txt"));
    print({"allfiles"});
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
}
