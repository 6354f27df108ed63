// The connection window's site directory and port settings: first-start
// seeding from plist.mdb, the site list and the autocomplete box, the
// lookup that fills the boxes and opens the site's job, saving byte-exact,
// and the rules that keep other sites' records safe.

#include "support/commfixture.h"

#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "app/openjob.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "common/savecopy.h"
#include "common/userfile.h"
#include "connection/autotype.h"
#include "setup/schedules/holiday.h"
#include "support/jet4writer.h"
#include "support/specialfiles.h"

#include <QComboBox>
#include <QDir>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

using tvx::jet4::Table;
using tvx::jet4::Value;

Value v(const char* s)
{
    return QString::fromUtf8(s);
}

QByteArray pad(const QByteArray& text, int width)
{
    return text.left(width) + QByteArray(width - std::min<int>(width, int(text.size())), ' ');
}
QByteArray site(const QByteArray& name, const QByteArray& phone, const QByteArray& baud, const QByteArray& ip,
                const QByteArray& port)
{
    return pad(name, 32) + pad(phone, 32) + pad(baud, 10) + pad(ip, 32) + pad(port, 32);
}

class CommSites : public CommTest {
protected:
    QByteArray file(const QString& name) const
    {
        QFile f(homeFile(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    void put(const QString& name, const QByteArray& data) const
    {
        QFile f(homeFile(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(data);
    }
    // A job folder with board files.
    void job(const QString& name, const QStringList& boards = {"board1.KVL"}) const
    {
        QDir(home()).mkpath(name);
        for (const QString& b : boards) {
            QFile f(homeFile(name + "/" + b));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        }
    }
    void twoSites()
    {
        put("systemdat.txt", site("Plant A", "555-0101", "9600", "127.0.0.1", "4801") +
                                 site("Office", "", "2400", "", "4765"));
        put("commdat.txt",
            pad("2", 2) + pad("ATE0V1", 32) + pad("3", 2) + pad("Diamond", 40) + pad(".01", 5) + pad("0", 5));
    }
};

TEST_F(CommSites, FirstStartSeedsFromTheDatabase)
{
    Table numbers{"System Numbers",
                  {{"System Name"}, {"Phone#"}, {"pollfilename"}, {"ipaddress"}, {"port"}, {"f6"}, {"f7"}},
                  {}};
    numbers.rows.append({v("Template"), v("000"), v("2400"), v("10.9.9.9"), v("4765"), v("x"), v("y")});
    numbers.rows.append({v("Plant A"), v("555-0101"), v("9600"), v("127.0.0.1"), v("4801"), v("x"), v("y")});
    numbers.rows.append({v("Office"), {}, v(""), {}, v("4765"), v("x"), v("y")});
    Table boards{"BoardData", {{"boardaddress"}, {"boardname"}}, {}};
    boards.rows.append({v("2"), v("ATE0&K0X3V1")});
    ASSERT_TRUE(tvx::jet4::writeFile(homeFile("plist.mdb"), {numbers, boards}));
    job("Plant A");
    job("Office");
    form1().qconflg = true;

    Comm& c = window();
    // The first row is passed over.
    EXPECT_EQ(file("systemdat.txt").size(), 2 * 138);
    EXPECT_EQ(file("systemdat.txt").left(138), site("Plant A", "555-0101", "9600", "127.0.0.1", "4801"));
    EXPECT_EQ(file("commdat.txt").left(34), pad("2", 2) + pad("ATE0&K0X3V1", 32));
    // The boxes keep the values of the window's start.
    EXPECT_EQ(c.comText1()->currentText(), "1");
    EXPECT_EQ(c.setstring, Comm::kDefaultSetupString);
    // The job folders are the sites.
    EXPECT_EQ(c.syslist()->count(), 2);
    EXPECT_EQ(c.AutoType1()->history(), (QStringList{"Office", "Plant A"}));
    EXPECT_FALSE(c.AutoType1()->isHidden());
    EXPECT_TRUE(c.sysname()->isHidden());
}

TEST_F(CommSites, PortSettingsFillTheBoxesAndSaveBackByteExact)
{
    twoSites();
    const QByteArray ports = file("commdat.txt");
    Comm& c = window();
    EXPECT_EQ(c.comText1()->currentText(), "2");
    EXPECT_EQ(form6().comset, 2);
    EXPECT_EQ(form1().panel(7), "02");
    EXPECT_EQ(c.setstring, "ATE0V1");
    EXPECT_EQ(c.modemcomm()->currentText(), "3");
    EXPECT_EQ(c.mtype()->currentText(), "Diamond");
    EXPECT_EQ(c.mtim()->text(), ".01");
    EXPECT_EQ(c.dtime()->text(), "0");

    // Look a site up, change it and save: both files read back the same.
    openjob().systemname = "Plant A";
    c.findsysname();
    EXPECT_EQ(c.sysname()->text(), "Plant A");
    EXPECT_EQ(c.Phonenum()->text(), "555-0101");
    EXPECT_EQ(c.phonedat, "555-0101");
    EXPECT_EQ(c.baudbox()->currentText(), "9600");
    EXPECT_EQ(form1().panel(6), "9600");
    EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(c.portbox()->text(), "4801");
    EXPECT_EQ(c.comrxdText(), "System File Opened \r\n");
    c.Phonenum()->setText("1 (800) 555-0199");
    c.addbutton_Click();
    EXPECT_EQ(file("commdat.txt"), ports);
    EXPECT_EQ(file("systemdat.txt"), site("Plant A", "1 (800) 555-0199", "9600", "127.0.0.1", "4801") +
                                         site("Office", "", "2400", "", "4765"));

    // "&Exit" saves too and closes the window; a new window shows it all again.
    c.mtim()->setText(".5");
    c.commdone_Click();
    EXPECT_FALSE(c.isLoaded());
    EXPECT_EQ(file("commdat.txt").mid(76, 5), pad(".5", 5));
    Comm& again = window();
    EXPECT_EQ(again.mtim()->text(), ".5");
    EXPECT_EQ(again.setstring, "ATE0V1");
}

TEST_F(CommSites, ExitOnAFullDiskSaysSoOnceAndCloses)
{
    twoSites();
    const QByteArray ports = file("commdat.txt"), sites = file("systemdat.txt");
    Comm& c = window();
    openjob().systemname = "Plant A";
    c.findsysname();
    c.mtim()->setText(".5");
    Dialogs::clear();
    setWriteFailureHook([](qint64) { return false; });
    c.commdone_Click();
    setWriteFailureHook(nullptr);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Disk Full: commdat.txt cannot be written: no space left on device\r\nThe Communication Settings Were Not Saved"});
    EXPECT_FALSE(c.isLoaded());
    EXPECT_EQ(file("commdat.txt"), ports);
    EXPECT_EQ(file("systemdat.txt"), sites);
}

TEST_F(CommSites, SaveBeforeAnyLookupKeepsOtherSites)
{
    twoSites();
    const QByteArray sites = file("systemdat.txt");
    Comm& c = window();
    openjob().systemname = "Somewhere";
    c.Phonenum()->setText("999");
    c.addbutton_Click();
    EXPECT_EQ(file("systemdat.txt"), sites);
}

// On line with Plant A, the toolbar's Open Job picks Plant B; the connection
// window still holds Plant A's record. Its Exit writes Plant A's record only
// with what the user changed in it, and Plant B's name goes nowhere.
TEST_F(CommSites, AJobPickedElsewhereIsNeverWrittenIntoAnotherSitesPlace)
{
    const QByteArray plantA = site("Plant A", "555-0101", "9600", "127.0.0.1", "4801");
    const QByteArray plantB = site("Plant B", "555-0102", "9600", "127.0.0.1", "4802");
    for (const bool changed : {false, true}) {
        SCOPED_TRACE(changed ? "phone changed" : "nothing changed");
        put("systemdat.txt", plantA + plantB);
        job("Plant A");
        job("Plant B");
        Form1& f = form1();
        f.qconflg = true;
        f.online = 0;
        Comm& c = window();
        const auto items = c.syslist()->findItems("Plant A", Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        c.syslist()->setCurrentItem(items.first());
        c.syslist_Click();
        ASSERT_EQ(c.Phonenum()->text(), "555-0101");
        f.online = 1;

        OpenJob& oj = openjob();
        JobDirList* dirs = oj.jobdir();
        for (int i = 0; i < dirs->listCount(); ++i)
            if (dirs->item(i)->text() == "Plant B")
                dirs->setPath(dirs->entryPath(i));
        oj.jobfile()->setListIndex(0);
        oj.jobfile_Click();
        oj.ojapply_Click();
        ASSERT_EQ(oj.systemname, "Plant B");
        ASSERT_EQ(f.boardFilePath(), homeFile("Plant B/board1.KVL"));

        if (changed)
            c.Phonenum()->setText("555-0199");
        c.commdone_Click();
        EXPECT_FALSE(c.isLoaded());
        EXPECT_EQ(file("systemdat.txt"),
                  (changed ? site("Plant A", "555-0199", "9600", "127.0.0.1", "4801") : plantA) + plantB);
        f.online = 0;
    }
}

// Esc reaching the connection window as the question about a stray copy
// beside the site's first board file opens (here: a copy of a save cut
// short whose check sum fails) closes the window once the question has
// been answered and the site pick is done, never under the question.
TEST_F(CommSites, EscReachingTheWindowAsItsStrayCopyQuestionOpensClosesItAfterwards)
{
    twoSites();
    job("Plant A", {"board1.KVL", "board2.KVL"});
    const QByteArray old = QByteArray("A").repeated(128 * 1695);
    const QByteArray saved = QByteArray("B").repeated(128 * 1695);
    put("Plant A/board1.KVL", saved.left(1000) + old.mid(1000)); // the save cut short
    QByteArray copy = copyHeader(old, saved) + copyBody(old, saved);
    copy[copy.size() - 1] = 'C'; // a byte changed since
    put("Plant A/.board1.KVL.tvxcopy", copy);
    form1().qconflg = true;
    Comm& c = window();
    c.show();
    c.syslist()->setCurrentRow(c.syslist()->count() - 1);
    ASSERT_EQ(c.syslist()->currentItem()->text(), "Plant A");
    bool loadedUnder = false, loadedAfterPick = false;
    Dialogs::queueAnswer(Answer::Yes, [&] {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(c.form(), &esc);
        loadedUnder = c.isLoaded();
    });
    fromEventLoop([&] {
        c.syslist_Click();
        loadedAfterPick = c.isLoaded();
    });
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts().front().startsWith("board1.KVL may hold part of what a save by "))
        << Dialogs::shownTexts().front().toStdString();
    EXPECT_TRUE(loadedUnder);
    EXPECT_TRUE(loadedAfterPick);
    // The pick went on to its end: the job and its first board file, viewed.
    EXPECT_EQ(openjob().systemname, "Plant A");
    EXPECT_EQ(form1().boardFilePath(), homeFile("Plant A/board1.KVL"));
    EXPECT_TRUE(openedForViewing(form1().boardFilePath()));
    EXPECT_TRUE(form1().dbdata[0].startsWith("AAAA") && !form1().dbdata[0].contains('B'));
    pumpEvents();
    EXPECT_FALSE(c.isLoaded());
}

TEST_F(CommSites, PickingAJobLooksItUpAndOpensItsFirstBoardFile)
{
    twoSites();
    job("Plant A", {"board1.KVL", "board2.KVL"});
    form1().qconflg = true;
    Comm& c = window();
    c.syslist()->setCurrentRow(c.syslist()->count() - 1);
    ASSERT_EQ(c.syslist()->currentItem()->text(), "Plant A");
    c.syslist_Click();
    EXPECT_EQ(openjob().systemname, "Plant A");
    EXPECT_EQ(c.Label5()->text(), "Current System  = Plant A");
    EXPECT_EQ(c.Phonenum()->text(), "555-0101");
    EXPECT_EQ(c.syspath()->text(), homeFile("Plant A"));
    EXPECT_EQ(qa().currentpath, homeFile("Plant A"));
    EXPECT_EQ(openjob().jobpath, homeFile("Plant A"));
    EXPECT_EQ(openjob().filcount(), 2);
    EXPECT_EQ(form1().boardFilePath(), homeFile("Plant A/board1.KVL"));
}

// An installer's copy of a board file beside the board files ("board1 -
// Copy.KVL" sorts before board1.KVL) is not the job's first board file:
// picking the site opens board1.KVL and connects to board 1. A job whose
// only board file is named in capitals opens for viewing, and its Connect
// is refused with what a board file's name must be and how to get there;
// renamed so in Edit Job, it connects.
TEST_F(CommSites, AJobsFirstBoardFileIsTheFirstWhoseNameGivesABoard)
{
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    const QByteArray port = QByteArray::number(server.port());
    put("systemdat.txt", site("Plant A", "", "9600", "127.0.0.1", port) + site("Plant B", "", "9600", "127.0.0.1", port));
    job("Plant A", {"board1 - Copy.KVL", "board1.KVL", "board2.KVL"});
    job("Plant B", {"BOARD1.KVL"});
    form1().qconflg = true;
    Comm& c = window();
    const auto pick = [&c](const QString& name) {
        const auto items = c.syslist()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        c.syslist()->setCurrentItem(items.first());
        c.syslist_Click();
    };
    const QByteArray version = bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03});
    Form1& f = form1();

    pick("Plant A");
    EXPECT_EQ(f.boardFilePath(), homeFile("Plant A/board1.KVL"));
    EXPECT_EQ(f.jobfile()->fileName(f.filecnt), "board1.KVL");
    EXPECT_EQ(f.jobfile()->fileName(0), "board1 - Copy.KVL"); // still listed
    EXPECT_EQ(timedate().address, 1);
    c.internet_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(f.online, 1);
    EXPECT_EQ(board->requests().value(0), version);
    c.internet_Click(); // hang up
    ASSERT_EQ(f.online, 0);
    board->clearLog();

    const QString refused =
        "No Board Address In File Name BOARD1.KVL: A Board File Talks To Board N When It Is Named boardN.KVL "
        "(Letter Case Counts: board3.KVL Is Board 3) Or Carries The Address In The Three Characters After An "
        "Underscore (plant_012.KVL Is Board 12). Rename It So In Edit Job To Use It With A Board.";
    pick("Plant B");
    EXPECT_EQ(f.boardFilePath(), homeFile("Plant B/BOARD1.KVL"));
    c.internet_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{refused});
    EXPECT_EQ(f.online, 0);
    EXPECT_TRUE(board->requests().isEmpty());

    // The way the refusal names: Edit Job renames it, and it connects.
    Dialogs::clear();
    JobEdit& e = jobedit();
    e.jobdir()->setPath(homeFile("Plant B"));
    e.jobfile()->setListIndex(0);
    e.jobfile_Click();
    e.filesel()->setText("board1.KVL");
    e.fileapply()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    e.unload();
    ASSERT_TRUE(QFileInfo::exists(homeFile("Plant B/board1.KVL")));
    pick("Plant B");
    EXPECT_EQ(f.boardFilePath(), homeFile("Plant B/board1.KVL"));
    c.internet_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(f.online, 1);
    EXPECT_EQ(board->requests().value(0), version);
    c.internet_Click();
    f.closeBoardFile();
}

// File-manager copies of an underscore-named board file name its board and
// sort before it: picking the site opens the board's own file, plant_001.KVL,
// and connects to board 1. Where the job's first board is named by two plain
// names, the pick opens neither as the board's: its connect is refused,
// naming both files and the way on.
TEST_F(CommSites, APickOpensTheBoardsOwnFileNeverACopyNamingItsBoard)
{
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    const QByteArray port = QByteArray::number(server.port());
    put("systemdat.txt", site("Plant A", "", "9600", "127.0.0.1", port) + site("Plant B", "", "9600", "127.0.0.1", port));
    job("Plant A", {"Copy of plant_001.KVL", "plant_001 - Copy.KVL", "plant_001 (2).KVL", "plant_001.KVL"});
    job("Plant B", {"board1.KVL", "site_001.KVL"});
    form1().qconflg = true;
    Comm& c = window();
    const auto pick = [&c](const QString& name) {
        const auto items = c.syslist()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        c.syslist()->setCurrentItem(items.first());
        c.syslist_Click();
    };
    Form1& f = form1();
    pick("Plant A");
    EXPECT_EQ(f.boardFilePath(), homeFile("Plant A/plant_001.KVL"));
    EXPECT_EQ(timedate().address, 1);
    c.internet_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    EXPECT_EQ(f.online, 1);
    c.internet_Click(); // hang up
    ASSERT_EQ(f.online, 0);
    board->clearLog();

    pick("Plant B");
    EXPECT_EQ(timedate().address, 0);
    c.internet_Click();
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"board1.KVL And site_001.KVL Both Name Board 1 And Neither Is Chosen As Its File: One Board "
                          "Has One File, So Neither Is Sent Or Saved. Open The One That Is Board 1's File And Answer "
                          "Yes When Asked, Or Rename Or Remove The Other In Edit Job."});
    EXPECT_EQ(f.online, 0);
    EXPECT_TRUE(board->requests().isEmpty());
    f.closeBoardFile();
}

// Edit Job's rename of a job takes its site record along, in its place: a
// click on the renamed job in the site list, and Open Job of it, show its
// phone, baud, address and port, and add no record. A record of the new
// name a folder gone since left before it changes places with it.
TEST_F(CommSites, AJobRenamedByEditJobKeepsItsSiteRecord)
{
    const QByteArray plantA = site("Plant A", "555-0101", "9600", "10.1.2.3", "4801");
    const QByteArray office = site("Office", "", "2400", "", "4765");
    const QByteArray stale = site("Plant B", "555-0199", "1200", "10.9.9.9", "4999");
    const struct {
        QByteArray before;
        QByteArray after;
    } cases[] = {
        {plantA + office, site("Plant B", "555-0101", "9600", "10.1.2.3", "4801") + office},
        {stale + plantA + office, site("Plant B", "555-0101", "9600", "10.1.2.3", "4801") + stale + office},
    };
    for (const auto& c : cases) {
        QDir(homeFile("Plant B")).removeRecursively();
        twoSites();
        put("systemdat.txt", c.before);
        job("Plant A", {"board1.KVL"});
        JobEdit& e = jobedit();
        e.jobdir()->setPath(homeFile("Plant A"));
        e.sysname()->setText("Plant B");
        e.editapply_Click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        e.unload();
        ASSERT_TRUE(QDir(homeFile("Plant B")).exists());
        EXPECT_EQ(file("systemdat.txt"), c.after);

        form1().qconflg = true;
        Comm& w = window();
        w.addsystem();
        w.syslist()->setCurrentRow(int(w.syslist()->count()) - 1);
        ASSERT_EQ(w.syslist()->currentItem()->text(), "Plant B");
        w.syslist_Click();
        EXPECT_EQ(w.Phonenum()->text(), "555-0101");
        EXPECT_EQ(w.baudbox()->currentText(), "9600");
        EXPECT_EQ(w.ipaddress()->text(), "10.1.2.3");
        EXPECT_EQ(w.portbox()->text(), "4801");
        EXPECT_EQ(form1().boardFilePath(), homeFile("Plant B/board1.KVL"));
        // Open Job of it looks it up by the name typed.
        form1().qconflg = false;
        openjob().systemname = "Plant B";
        w.AutoType1()->setText("Plant B");
        w.findsysname();
        EXPECT_EQ(w.portbox()->text(), "4801");
        EXPECT_EQ(file("systemdat.txt"), c.after);
        w.unload();
        form1().closeBoardFile();
    }
}

// A keyboard user picks the site with the Down key, as a click does.
TEST_F(CommSites, TheDownKeyPicksASiteAsAClickDoes)
{
    twoSites();
    job("Plant A", {"board1.KVL", "board2.KVL"});
    form1().qconflg = true;
    Comm& c = window();
    c.show();
    QListWidget* list = c.syslist();
    ASSERT_EQ(list->count(), 1);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(openjob().systemname, "Plant A");
    EXPECT_EQ(c.Label5()->text(), "Current System  = Plant A");
    EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(c.portbox()->text(), "4801");
    EXPECT_EQ(form1().boardFilePath(), homeFile("Plant A/board1.KVL"));
    EXPECT_EQ(form1().jobstat, 1);
}

// Plant B's first board file cannot be opened: switching there from Plant A
// closes Plant A's board file first, names the file and what is wrong with
// it, and a holiday edit sent afterwards reaches no board file at all.
TEST_F(CommSites, ASiteWhoseBoardFileCannotOpenLeavesNoBoardFileToSaveInto)
{
    struct Case {
        const char* what;
        std::function<bool(const QString& folder)> make;
        const char* named;  // the path the message names, under the program folder
        const char* reason; // what it says is wrong
    };
    const Case cases[] = {
        {"link to a device", [](const QString& d) { return makeDeviceLink(d + "/board1.KVL"); },
         "Plant B/board1.KVL", "It Is Not A Regular File"},
        // Neither is listed as a board file.
        {"FIFO", [](const QString& d) { return makeFifo(d + "/board1.KVL"); }, "Plant B/",
         "The Job Folder Holds No Board File"},
        {"folder", [](const QString& d) { return QDir(d).mkdir("board1.KVL"); }, "Plant B/",
         "The Job Folder Holds No Board File"},
        {"no board file", [](const QString&) { return true; }, "Plant B/", "The Job Folder Holds No Board File"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(homeFile("Plant B")).removeRecursively();
        put("systemdat.txt", site("Plant A", "555-0101", "9600", "127.0.0.1", "4801") +
                                 site("Plant B", "555-0102", "9600", "127.0.0.1", "4802"));
        job("Plant A");
        {
            QStringList records(1695);
            records[0] = "11";
            ASSERT_TRUE(record::writeTextFile(homeFile("Plant A/board1.KVL"), 128, records, nullptr));
        }
        ASSERT_TRUE(QDir(home()).mkpath("Plant B"));
        ASSERT_TRUE(c.make(homeFile("Plant B")));
        Form1& f = form1();
        f.qconflg = true;
        f.online = 0;
        Comm& w = window();
        auto pick = [&w](const QString& name) {
            const auto items = w.syslist()->findItems(name, Qt::MatchExactly);
            ASSERT_EQ(items.size(), 1);
            w.syslist()->setCurrentItem(items.first());
            w.syslist_Click();
        };
        pick("Plant A");
        ASSERT_EQ(f.boardFilePath(), homeFile("Plant A/board1.KVL"));
        const QByteArray plantA = file("Plant A/board1.KVL");
        Dialogs::clear();

        pick("Plant B");
        const QStringList shown = Dialogs::shownTexts();
        ASSERT_EQ(shown.size(), 1);
        EXPECT_TRUE(shown[0].contains("Board File " + homeFile(c.named) + " Was Not Opened: " + c.reason))
            << shown[0].toStdString();
        EXPECT_FALSE(f.boardFileOpen());
        EXPECT_EQ(openjob().jobpath, homeFile("Plant B"));
        EXPECT_EQ(f.caption(), Form1::kJobClosedCaption());
        EXPECT_EQ(f.panel(4), "");

        // A holiday edit and Send: nothing is stored, in Plant A or anywhere.
        Dialogs::clear();
        Holiday& h = holiday();
        f.openhol();
        h.hsassignout();
        h.hsdisplay();
        h.saveall()->click();
        h.hsText(1)->setText("12");
        h.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().contains("Bad Filename or Number"));
        EXPECT_EQ(file("Plant A/board1.KVL"), plantA);
        h.editflg = false;
        h.unload(UnloadMode::Code);
        w.unload(UnloadMode::Code);
        Dialogs::clear();
    }
}

// Job folders "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345" and the same with "-north":
// a site record holds only the first as it is. Picked from the list or the
// box, the long one opens its own board file, shows a new site's values and
// tells the user to rename it; what is typed for it is not kept, and
// nothing is added however often it is picked. The short one never shows
// the long one's address. Renamed with Edit Job, it is a site of its own.
TEST_F(CommSites, AFolderNameASiteRecordCannotHoldIsToldAndNeverShownAnotherSitesAddress)
{
    const QString shortName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    const QString longName = shortName + "-north";
    const QString told = sitefiles::unfitNameText(longName);
    put("systemdat.txt", site("Plant A", "555-0101", "9600", "127.0.0.1", "4801"));
    const QByteArray sites = file("systemdat.txt");
    job("Plant A");
    job(shortName);
    job(longName);
    Form1& f = form1();
    f.qconflg = true;
    auto fromList = [this](const QString& name) {
        Comm& c = window();
        const auto items = c.syslist()->findItems(name, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1);
        c.syslist()->setCurrentItem(items.first());
        c.syslist_Click();
    };
    auto fromBox = [this](const QString& name) {
        Comm& c = window();
        c.AutoType1()->setText(name);
        ASSERT_EQ(c.AutoType1()->Text(), name);
        c.AutoType1_Click();
    };
    for (const auto& pick :
         {std::function<void(const QString&)>(fromList), std::function<void(const QString&)>(fromBox)}) {
        fromList("Plant A");
        ASSERT_EQ(comm().ipaddress()->text(), "127.0.0.1");
        ASSERT_EQ(comm().portbox()->text(), "4801");
        statuses.clear();
        pick(longName);
        Comm& c = comm();
        EXPECT_EQ(statuses, QStringList{told + "\r\n"});
        EXPECT_EQ(c.sysname()->text(), longName);
        EXPECT_EQ(c.Phonenum()->text(), "");
        EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
        EXPECT_EQ(c.portbox()->text(), "4765");
        EXPECT_EQ(f.boardFilePath(), homeFile(longName + "/board1.KVL"));
        EXPECT_EQ(file("systemdat.txt"), sites);
        c.ipaddress()->setText("10.9.9.9");
        c.portbox()->setText("5009");
        statuses.clear();
        c.addbutton_Click(); // "&Save"
        EXPECT_EQ(statuses, QStringList{told + "\r\n"});
        Dialogs::clear();
        c.commdone_Click();
        EXPECT_FALSE(c.isLoaded());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{told});
        EXPECT_EQ(file("systemdat.txt"), sites);
    }

    fromBox(shortName);
    Comm& c = comm();
    EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(c.portbox()->text(), "4765");
    EXPECT_EQ(f.boardFilePath(), homeFile(shortName + "/board1.KVL"));
    EXPECT_EQ(file("systemdat.txt"), sites + site(shortName.toLatin1(), "", "2400", "127.0.0.1", "4765"));
    c.commdone_Click();

    // The way on: Edit Job renames the folder, and its settings are kept.
    JobEdit& e = jobedit();
    JobDirList* dirs = e.jobdir();
    for (int i = 0; i < dirs->listCount(); ++i)
        if (dirs->item(i)->text() == longName)
            dirs->setPath(dirs->entryPath(i));
    e.sysname()->setText("North");
    e.editapply()->click();
    e.unload(UnloadMode::Code);
    ASSERT_TRUE(QDir(homeFile("North")).exists());
    fromBox("North");
    comm().ipaddress()->setText("10.9.9.9");
    comm().portbox()->setText("5009");
    comm().commdone_Click();
    fromList("North");
    EXPECT_EQ(comm().ipaddress()->text(), "10.9.9.9");
    EXPECT_EQ(comm().portbox()->text(), "5009");
    EXPECT_EQ(f.boardFilePath(), homeFile("North/board1.KVL"));
    fromBox(shortName);
    EXPECT_EQ(comm().ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(file("systemdat.txt").size(), 3 * 138);
}

TEST_F(CommSites, AutocompletePickAddsAMissingSiteWithoutAPublicAddress)
{
    twoSites();
    job("New Site");
    form1().qconflg = true;
    Comm& c = window();
    AutoType* box = c.AutoType1();
    box->combo1()->lineEdit()->setText("Ne");
    ASSERT_EQ(box->Text(), "New Site");
    box->combo1()->lineEdit()->setText("New Sit"); // text by program completes again
    c.AutoType1_Click();
    EXPECT_TRUE(statuses.contains(SiteDirectory::kSystemAdded));
    EXPECT_EQ(file("systemdat.txt").mid(2 * 138), site("New Site", "", "2400", "127.0.0.1", "4765"));
    EXPECT_EQ(c.baudbox()->currentText(), "2400");
    EXPECT_EQ(c.portbox()->text(), "4765");
    EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(form1().boardFilePath(), homeFile("New Site/board1.KVL"));
}

TEST_F(CommSites, AClickOnAHalfTypedNameAddsNothing)
{
    twoSites();
    job("New Site");
    form1().qconflg = true;
    const QByteArray sites = file("systemdat.txt");
    Comm& c = window();
    AutoType* box = c.AutoType1();
    QTest::keyClicks(box->combo1()->lineEdit(), "Ne");
    ASSERT_EQ(box->Text(), "New Site");
    QTest::keyClick(box->combo1()->lineEdit(), Qt::Key_Backspace); // "Ne" stays half typed
    ASSERT_EQ(box->Text(), "Ne");
    c.AutoType1_Click();
    EXPECT_EQ(file("systemdat.txt"), sites);
    EXPECT_FALSE(statuses.contains(SiteDirectory::kSystemAdded));
}

TEST_F(CommSites, LookupOfAMissingNameWithAnEmptyBoxAddsNothing)
{
    twoSites();
    const QByteArray sites = file("systemdat.txt");
    Comm& c = window();
    openjob().systemname = "Nowhere";
    c.AutoType1()->setText("");
    c.findsysname();
    EXPECT_EQ(file("systemdat.txt"), sites);
    EXPECT_EQ(c.syspath()->text(), " ");
}

} // namespace
