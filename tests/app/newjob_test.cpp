// The "System Setup" window: creating a new job on disk.

#include "app/form1.h"
#include "app/qa.h"
#include "app/sitefiles.h"
#include "common/dialogs.h"
#include "common/recordfile.h"
#include "seeddb/seeddb.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace tvx;
using tvx::test::WindowTest;

namespace {

// Returns an empty array when the file cannot be opened, so a missing file and an empty file
// compare the same in the size checks below.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Appends w spaces and keeps the first w bytes. A short value is blank-filled and a long one is
// cut, so pad("2400", 10) gives "2400" and six blanks. This builds the fixed-width fields of a
// site record.
QByteArray pad(const QByteArray& s, int w)
{
    return (s + QByteArray(w, ' ')).left(w);
}

// The message expected when a name's bytes cannot fill the 32-byte name field exactly as typed:
// too many characters, a leading or trailing no-break space, or a character outside Windows-1252.
const QString kNameRule = QStringLiteral(
    "A Job Name May Hold At Most 32 Characters Of The Windows Character Set, With No Blank At Its Start Or End");

// Fixture whose fill() presses "&Add New Job" before setting the fields, because the fields stay
// disabled until then. It returns the same QA window for the test to drive.
class NewJobTest : public WindowTest {
protected:
    // "&Add New Job", then the fields.
    QA& fill(const QString& name, const QString& boards, const QString& phone = "5551234",
             const QString& ip = "10.0.0.5", const QString& port = "4765")
    {
        QA& q = qa();
        q.ssnobut_Click();
        q.ssanswer()->setEditText(name);
        q.brdconnect()->setEditText(boards);
        q.Phonenum()->setEditText(phone);
        q.ipaddress()->setText(ip);
        q.portbox()->setText(port);
        return q;
    }
    QStringList folderEntries() const
    {
        // Lists every entry in the program folder, hidden ones included, so a leftover folder or
        // temporary file from a refused save makes the list non-empty.
        return QDir(home()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

// Answers only the "System Numbers" table and fails for any other. Its first row carries the
// address and port the window is expected to show; the second row holds a different address and no
// port.
class FakeSeed : public SeedDatabase {
public:
    bool readTable(const QString& table, QList<SeedRecord>& rows, QString*) override
    {
        if (table != "System Numbers")
            return false;
        rows = {SeedRecord{{"ipaddress", "192.0.2.7"}, {"port", "4765"}}, SeedRecord{{"ipaddress", "x"}}};
        return true;
    }
};

} // namespace

// Until "&Add New Job" is pressed, only that button and Exit can be used.
TEST_F(NewJobTest, WindowStartsWithTheSiteFieldsLocked)
{
    QA& q = qa();
    q.show();
    EXPECT_EQ(q.form()->windowTitle(), "System Setup");
    EXPECT_FALSE(q.ssanswer()->isEnabled());
    EXPECT_FALSE(q.Phonenum()->isEnabled());
    EXPECT_FALSE(q.ssyesbut()->isEnabled());
    EXPECT_TRUE(q.ssnobut()->isEnabled());
    EXPECT_EQ(q.ssanswer()->currentText(), " ");
    EXPECT_EQ(q.ssnobut()->text(), "&Add New Job");
    EXPECT_EQ(q.sscancelbut()->text(), "&Exit");
    q.ssnobut_Click();
    EXPECT_TRUE(q.ssanswer()->isEnabled());
    EXPECT_TRUE(q.brdconnect()->isEnabled());
    EXPECT_TRUE(q.ssyesbut()->isEnabled());
    EXPECT_FALSE(q.ssnobut()->isEnabled());
    // Opening the site directory writes nothing yet.
    EXPECT_TRUE(folderEntries().isEmpty());
}

TEST_F(NewJobTest, CreatesTheJobFolderBoardFilesAndSiteRecord)
{
    Form1& f = form1();
    // This text should land in record 1 of board1 only; board2 and board3 are checked to be
    // created empty.
    f.dbdata[0] = "holidays";
    f.sysmode = 1;
    QA& q = fill("Plant A", "3");
    q.show();
    ASSERT_TRUE(q.setaction());

    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"All Board Files Have Been Created"});
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::None);
    EXPECT_EQ(QDir(homeFile("Plant A")).entryList(QDir::Files | QDir::Hidden),
              (QStringList{"board1.KVL", "board2.KVL", "board3.KVL"}));
    const QByteArray b1 = readBytes(homeFile("Plant A/board1.KVL"));
    // board1 holds 1695 records of 128 bytes each, 216960 bytes in all.
    EXPECT_EQ(b1.size(), 1695 * 128);
    EXPECT_EQ(record::decodeText(QByteArrayView(b1).first(128)), "holidays");
    EXPECT_EQ(readBytes(homeFile("Plant A/board2.KVL")).size(), 0);
    EXPECT_EQ(readBytes(homeFile("Plant A/board3.KVL")).size(), 0);

    const QByteArray site = readBytes(homeFile("systemdat.txt"));
    // A site record is 138 bytes: name 32, phone 32, a fixed "2400" in 10, address 32 and port 32.
    // The "2400" is never typed by fill().
    EXPECT_EQ(site, pad("Plant A", 32) + pad("5551234", 32) + pad("2400", 10) + pad("10.0.0.5", 32) +
                        pad("4765", 32));

    // After a successful save the window unloads, no board file is open, and the caption is reset.
    // The window's path fields point at the new job and its first board.
    EXPECT_FALSE(q.isLoaded());
    EXPECT_FALSE(f.boardFileOpen());
    EXPECT_EQ(f.caption(), " Kestrix System Programing Software  Version:2.0.5");
    EXPECT_EQ(f.sysmode, 1);
    EXPECT_EQ(f.jobstat, 0);
    EXPECT_EQ(q.currentpath, homeFile("Plant A"));
    EXPECT_EQ(q.filname, homeFile("Plant A/board1.KVL"));
    EXPECT_EQ(q.boardnum, "1");
    EXPECT_EQ(q.brdcount, 3);
}

// The new site goes after the last record; one cut short keeps its bytes.
TEST_F(NewJobTest, SiteRecordFollowsTheLastRecordEvenACutOne)
{
    QFile s(homeFile("systemdat.txt"));
    ASSERT_TRUE(s.open(QIODevice::WriteOnly));
    // 276 bytes are two full 138-byte records. The extra 4 bytes of "tail" make a cut third
    // record, 280 bytes in all.
    s.write(QByteArray(276, 'a') + "tail");
    s.close();
    // A 32-character name fills its field with no blank left, which shows that nothing is cut off.
    QA& q = fill(QString(32, QChar('n')), "1");
    ASSERT_TRUE(q.setaction());
    const QByteArray site = readBytes(homeFile("systemdat.txt"));
    // The new record starts after the cut record, at record 3, so the file grows to 552 bytes. The
    // gap from byte 280 to byte 413 (134 bytes) is filled with zeros, and the cut record's own
    // bytes stay as they were.
    ASSERT_EQ(site.size(), 4 * 138);
    EXPECT_EQ(site.left(280), QByteArray(276, 'a') + "tail");
    EXPECT_EQ(site.mid(280, 134), QByteArray(134, '\0'));
    EXPECT_EQ(site.mid(3 * 138, 33), QByteArray(32, 'n') + '5'); // the whole name, then the phone
    EXPECT_TRUE(QDir(homeFile(QString(32, QChar('n')))).exists());
}

// Each row gives a name and a board count that Save must refuse, with the one critical message
// expected for it.
TEST_F(NewJobTest, RefusedEntriesKeepTheWindowOpenWithNothingWritten)
{
    struct Case {
        QString name;
        QString boards;
        QString message;
    } cases[] = {
        {"", "3", "You Must Enter A Job Name"},
        {QString(51, QChar('x')), "3", "Job Name to is Long"},
        {"Plant A", "33", " Invalid Entry (max 32)"},
        {"Plant A", "0", "Zero is a Invalid Entry "},
        {"Plant A", " ", "Zero is a Invalid Entry "},
        {"Plant A", "300", "Critical Entry Error Press Cancel Button !!"},
        {"Plant A", "-1", "Critical Entry Error Press Cancel Button !!"},
        {"a/b", "3", "Invalid File Name"},
        {"..", "3", "Invalid File Name"},
        {".", "3", "Invalid File Name"},
        {"../Plant A", "3", "Invalid File Name"},
        {"a\\b", "3", "Invalid File Name"},
        {"tab\there", "3", "Invalid File Name"},
        {" ", "3", "You Must Enter A Job Name"},
        {"   ", "3", "You Must Enter A Job Name"},
        // The site directory's 32-byte name field must hold the name as typed.
        {QString(33, QChar('x')), "3", kNameRule},
        {QString::fromUtf8("Plant A\u00a0"), "3", kNameRule},
        {QString::fromUtf8("\u00a0Plant A"), "3", kNameRule},
        {QString::fromUtf8("Plant \u03a9"), "3", kNameRule}, // no Windows-1252 byte
        {QString::fromUtf8("Plant \U0001F600"), "3", kNameRule},
    };
    for (const Case& c : cases) {
        Dialogs::clear();
        // fill() reopens the window, because unload() at the end of each pass closed it. No
        // refused entry may leave a folder or a site record behind.
        QA& q = fill(c.name, c.boards);
        EXPECT_FALSE(q.setaction());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{c.message})
            << c.name.toStdString() << " " << c.boards.toStdString();
        EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
        EXPECT_TRUE(q.isLoaded());
        EXPECT_TRUE(folderEntries().isEmpty()) << c.name.toStdString();
        q.unload();
    }
}

// "&Add New Job" hands the name box over with its design blank selected:
// the name typed replaces it. A blank typed before or after the name (or
// left from the design text) is not part of it.
TEST_F(NewJobTest, ATypedNameMakesTheJobUnderThatName)
{
    // The name box starts with a " " design text (see the first test). Typing into the focused
    // widget checks that the typed name replaces it rather than being added to it.
    QA& q = qa();
    q.show();
    q.ssnobut_Click();
    QWidget* focus = q.form()->focusWidget();
    ASSERT_TRUE(focus == q.ssanswer() || focus == q.ssanswer()->lineEdit());
    QTest::keyClicks(focus, "Sim");
    EXPECT_EQ(q.ssanswer()->currentText(), "Sim");
    // The leading and trailing blanks in the count and the phone are trimmed, so the job still
    // gets exactly two boards and the plain phone number.
    q.brdconnect()->setEditText(" 2");
    q.Phonenum()->setEditText(" 5551234 ");
    ASSERT_TRUE(q.setaction()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(QDir(homeFile("Sim")).entryList(QDir::Files), (QStringList{"board1.KVL", "board2.KVL"}));

    QA& again = fill(" Plant A  ", "1", " 5550000");
    ASSERT_TRUE(again.setaction()) << Dialogs::shownTexts().join('|').toStdString();
    // The list is sorted by name. The second record is added after the first, giving 2 × 138
    // bytes.
    EXPECT_EQ(folderEntries(), (QStringList{"Plant A", "Sim", "systemdat.txt"}));
    const QByteArray site = readBytes(homeFile("systemdat.txt"));
    ASSERT_EQ(site.size(), 2 * 138);
    EXPECT_EQ(site.left(64), pad("Sim", 32) + pad("5551234", 32));
    EXPECT_EQ(site.mid(138, 64), pad("Plant A", 32) + pad("5550000", 32));
}

TEST_F(NewJobTest, LongestNameAndLargestCountAreAccepted)
{
    // 32 Windows-1252 characters, one byte each.
    const QString name = QString::fromUtf8("\u20ac") + QString(30, QChar('y')) + QString::fromUtf8("\u00e9");
    QA& q = fill(name, "32");
    ASSERT_TRUE(q.setaction());
    EXPECT_EQ(QDir(homeFile(name)).entryList(QDir::Files).size(), 32);
    EXPECT_EQ(readBytes(homeFile("systemdat.txt")).left(32), "\x80" + QByteArray(30, 'y') + "\xe9");
}

TEST_F(NewJobTest, FullDiskLeavesNothingBehindAndTheNameCanBeTriedAgain)
{
    // The hook returning false makes every write fail, as on a full disk. It is removed before the
    // checks, so the retry below writes normally.
    setWriteFailureHook([](qint64) { return false; });
    QA& q = fill("Plant A", "3");
    EXPECT_FALSE(q.setaction());
    setWriteFailureHook(nullptr);
    // The board-file save's own report; no "created".
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{"Disk Full", "File Error 61   Disk full: board1.KVL cannot be written: no space left on device"}));
    // The job folder made before the write failed is removed again. That is why the same name can
    // be saved a second time.
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();
    EXPECT_FALSE(form1().boardFileOpen());
    EXPECT_TRUE(q.isLoaded());

    Dialogs::clear();
    ASSERT_TRUE(q.setaction());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"All Board Files Have Been Created"});
    EXPECT_EQ(QDir(homeFile("Plant A")).entryList(QDir::Files).size(), 3);
}

TEST_F(NewJobTest, AnExistingJobIsNotTouched)
{
    // A job folder that already exists is refused. Its board file keeps its bytes, no further
    // boards are added, and no site record is written.
    ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
    QFile keep(homeFile("Plant A/board1.KVL"));
    ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
    keep.write("old");
    keep.close();
    QA& q = fill("Plant A", "3");
    EXPECT_FALSE(q.setaction());
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Critical Entry Error Press Cancel Button !!: Plant A cannot be made: file exists"});
    EXPECT_EQ(readBytes(homeFile("Plant A/board1.KVL")), "old");
    EXPECT_EQ(QDir(homeFile("Plant A")).entryList(QDir::Files).size(), 1);
    EXPECT_FALSE(QFile::exists(homeFile("systemdat.txt")));
    EXPECT_TRUE(q.isLoaded());
}

// The site directory a member of the team cannot write: the window's own
// texts, followed by the file and why, at "&Add New Job" when it is so
// already, and at "&Save" when it became so since; nothing is left made.
TEST_F(NewJobTest, ASiteDirectoryThatCannotTakeTheJobIsNamedWithWhy)
{
    // The site directory starts with one valid 138-byte record, which must survive the refused
    // save byte for byte.
    const QByteArray sites = pad("Plant Z", 32) + pad("5550000", 32) + pad("2400", 10) + pad("10.0.0.9", 32) +
                             pad("4765", 32);
    QFile s(homeFile("systemdat.txt"));
    // Turning read-only on grants read to owner, group and others. Turning it off restores owner
    // read and write, so the file can be removed at the end.
    auto setReadOnly = [&](bool on) {
        ASSERT_TRUE(s.setPermissions(on ? QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther
                                        : QFile::ReadOwner | QFile::WriteOwner));
    };
    ASSERT_TRUE(s.open(QIODevice::WriteOnly) && s.write(sites) == sites.size());
    s.close();

    // Read-only when the user presses "&Add New Job": the fields stay locked.
    setReadOnly(true);
    QA& q = qa();
    q.ssnobut_Click();
    ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Database Error  70: systemdat.txt is read-only: permission denied"});
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
    // Save stays disabled and "&Add New Job" enabled, so nothing can be typed.
    EXPECT_FALSE(q.ssyesbut()->isEnabled());
    EXPECT_TRUE(q.ssnobut()->isEnabled());
    q.unload();

    // Made read-only between "&Add New Job" and "&Save": the job folder
    // made is removed again and the site directory kept.
    setReadOnly(false);
    Dialogs::clear();
    QA& again = fill("Plant A", "2");
    // While the file is still writable, opening the window reports nothing. The file is made
    // read-only only after the fields are filled.
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    setReadOnly(true);
    EXPECT_FALSE(again.setaction());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Critical Entry Error Press Cancel Button !!: systemdat.txt is "
                                                 "read-only: permission denied"});
    EXPECT_FALSE(QFileInfo::exists(homeFile("Plant A")));
    EXPECT_EQ(readBytes(homeFile("systemdat.txt")), sites);
    EXPECT_TRUE(again.isLoaded());
    setReadOnly(false);
    again.unload();

    // A member who may not write in the program folder (run as another
    // user): told at "&Add New Job", before anything is typed.
    if (::geteuid() != 0)
        return;
    // The site file is removed and the program folder is opened to all for reading only. User
    // 12345 can then look in the folder but cannot create systemdat.txt in it.
    ASSERT_TRUE(QFile::remove(homeFile("systemdat.txt")));
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 0755), 0);
    {
        // The other user applies only within this block, so the last check runs as the original
        // user again.
        const test::AsUser member(12345);
        ASSERT_TRUE(member.ok());
        Dialogs::clear();
        qa().ssnobut_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Database Error  70: systemdat.txt cannot be written: its folder "
                                                     "is not writable (permission denied)"});
        EXPECT_FALSE(qa().ssyesbut()->isEnabled());
        qa().unload();
    }
    EXPECT_TRUE(folderEntries().isEmpty()) << folderEntries().join(',').toStdString();
}

TEST_F(NewJobTest, ExitLeavesWithoutCreatingAnything)
{
    Form1& f = form1();
    // A board file from an existing job is opened first, so the test can check that Exit closes it
    // and leaves the "Old" folder untouched.
    ASSERT_TRUE(QDir(home()).mkdir("Old"));
    ASSERT_TRUE(QFile(homeFile("Old/board1.KVL")).open(QIODevice::WriteOnly));
    ASSERT_TRUE(f.openBoardFile(homeFile("Old/board1.KVL")));
    f.sysmode = 1;
    QA& q = fill("Plant A", "3");
    // A nonzero qcount is set so the test can check that Exit puts it back to 0.
    q.qcount = 1;
    q.sscancelbut()->click();
    EXPECT_FALSE(q.isLoaded());
    EXPECT_EQ(f.sysmode, 0);
    EXPECT_FALSE(f.boardFileOpen());
    EXPECT_EQ(q.qcount, 0);
    EXPECT_EQ(f.caption(), " Kestrix System Programing Software  Version:2.0.5");
    EXPECT_EQ(folderEntries(), QStringList{"Old"});
}

TEST_F(NewJobTest, EnterOnTheWindowPressesSave)
{
    QA& q = fill("Plant B", "1");
    // Return sent to the form acts as Save: the job folder appears with no direct call to
    // setaction().
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(q.form(), &enter);
    EXPECT_TRUE(QDir(homeFile("Plant B")).exists());
}

TEST_F(NewJobTest, AddressAndPortDefaultsComeFromTheSeedDatabase)
{
    // Without the database the boxes stay empty.
    EXPECT_EQ(qa().ipaddress()->text(), "");
    // Unloading makes the next qa() load the window again, this time with the seed database
    // present.
    qa().unload();

    // An empty plist.mdb is made, and the factory is then pointed at FakeSeed, so the window's
    // defaults come from the fake's first row.
    QFile mdb(homeFile("plist.mdb"));
    ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
    mdb.close();
    setSeedDatabaseFactory([](const QString&) { return std::make_unique<FakeSeed>(); });
    EXPECT_EQ(qa().ipaddress()->text(), "192.0.2.7");
    EXPECT_EQ(qa().portbox()->text(), "4765");
    // Clearing the factory keeps the fake out of later tests.
    setSeedDatabaseFactory({});
}

TEST_F(NewJobTest, ADamagedSeedDatabaseIsReportedAsAtTheFirstStart)
{
    // Not an Access database: what the connection window reports for it at
    // the first start is what the window shows.
    QFile mdb(homeFile("plist.mdb"));
    ASSERT_TRUE(mdb.open(QIODevice::WriteOnly));
    // 8192 bytes of 'x' are not a valid database. SiteDirectory::openfile() supplies the report
    // that the window is expected to repeat word for word.
    mdb.write(QByteArray(8192, 'x'));
    mdb.close();
    SiteDirectory sites;
    const SiteDirectory::OpenResult first = sites.openfile();
    ASSERT_FALSE(first.reports.isEmpty());
    ASSERT_TRUE(first.reports.front().startsWith("Database Error  ")) << first.reports.front().toStdString();
    Dialogs::clear();

    QA& q = qa();
    q.load();
    // Loading shows exactly one critical dialog, the first report. The address and port boxes then
    // stay empty.
    ASSERT_EQ(Dialogs::shown().size(), 1);
    EXPECT_EQ(Dialogs::shownTexts().front(), first.reports.front());
    EXPECT_EQ(Dialogs::shown().front().icon, MsgIcon::Critical);
    EXPECT_EQ(q.ipaddress()->text(), "");
    EXPECT_EQ(q.portbox()->text(), "");

    // The job is made with what the user types.
    form1().sysmode = 1;
    // Even after the failed read, Save creates the job from the typed address and port.
    ASSERT_TRUE(fill("Plant D", "1", "5551234", "192.0.2.9", "4801").setaction());
    EXPECT_TRUE(QFile::exists(homeFile("Plant D/board1.KVL")));
}
