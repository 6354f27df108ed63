// The board file: its byte layout, the global records and their restore
// rules, and saves that fail part-way.

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/scaling.h"
#include "common/dialogs.h"
#include "common/recordfile.h"
#include "fakedataset.h"
#include "link/form6.h"
#include "support/specialfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace tvx;
using namespace tvx::test;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// One 128-byte record holding raw text bytes, the rest filled with fill.
QByteArray rawRecord(const QByteArray& text, char fill = '\0')
{
    QByteArray r(128, fill);
    r[0] = static_cast<char>(text.size() & 0xFF);
    r[1] = static_cast<char>(text.size() >> 8);
    r.replace(2, text.size(), text);
    return r;
}

QByteArray recordAt(const QByteArray& file, int r)
{
    return file.mid((r - 1) * 128, 128);
}

class BoardFileTest : public JobStoreTest {
protected:
    void SetUp() override
    {
        JobStoreTest::SetUp();
        ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
        path = homeFile("Plant A/board1.KVL");
    }
    // Opens the file as the open board file and reads it.
    bool openAndRead()
    {
        EXPECT_TRUE(form1().openBoardFile(path));
        return form1().dbopen();
    }
    QString path;
};

} // namespace

TEST_F(BoardFileTest, EmptyBoardFileOpensWithTheDefaults)
{
    writeBytes(path, {});
    Form1& f = form1();
    f.globals.digiout[0] = "Fan";
    f.globals.unitlog[3] = "kPa";
    f.btype = 3;
    f.histmode = 2;
    f.cascade = "7";
    ASSERT_TRUE(openAndRead());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(f.dbdata.size(), 1695);
    for (const QString& r : f.dbdata)
        EXPECT_TRUE(r.isEmpty());
    EXPECT_EQ(f.globals.digiout[0], "");
    EXPECT_EQ(f.globals.unitlog[3], "");
    EXPECT_EQ(f.globals.tryagain, 2);
    EXPECT_EQ(f.version(), "000");
    EXPECT_EQ(f.btype, 0);
    EXPECT_EQ(f.histmode, 0);
    EXPECT_EQ(f.cascade, "0");
    EXPECT_EQ(form6().zonedata, 0);
}

TEST_F(BoardFileTest, SaveWritesEveryRecordInTheFileLayout)
{
    writeBytes(path, {});
    ASSERT_TRUE(openAndRead());
    Form1& f = form1();
    f.dbdata[0] = QString::fromUtf8("12\u00B0C");
    f.dbdata[1694] = "last";
    f.globals.digiout[7] = "     Output 8";
    f.globals.aolog[3] = "Damper";
    f.globals.unitlog[0] = "%RH";
    f.globals.tryagain = 5;
    f.globals.doactiondat = -3;
    f.cascade = "1";
    f.btype = 2;
    f.setVersion("18");
    form6().comset = 4;
    jobstore::fallback().phonedat = "5551234";
    jobstore::fallback().setstring = "ATZ";
    form6().zonedata = 9;
    ASSERT_TRUE(f.dbsave());

    const QByteArray file = readBytes(path);
    ASSERT_EQ(file.size(), 1695 * 128);
    EXPECT_EQ(recordAt(file, 1), rawRecord("12\xB0"
                                           "C"));
    EXPECT_EQ(recordAt(file, 1695), rawRecord("last"));
    EXPECT_EQ(recordAt(file, 2), rawRecord(""));
    struct Case {
        int record;
        QByteArray text;
    } cases[] = {{612, "4"},    {613, "5551234"}, {614, "ATZ"},  {622, "     Output 8"}, {931, "Damper"},
                 {1151, "%RH"}, {1159, "5"},      {1279, "018"}, {1280, "-3"},           {1462, "1"},
                 {1602, "2"},   {1640, "9"},      {611, ""}};
    for (const Case& c : cases)
        EXPECT_EQ(recordAt(file, c.record), rawRecord(c.text)) << c.record;
}

TEST_F(BoardFileTest, UnusedRecordsComeBackExactlyAsRead)
{
    // Every byte value in the unused records, and junk after the texts that
    // readers ignore.
    QByteArray file;
    for (int r = 1; r <= 1695; ++r) {
        QByteArray text;
        for (int i = 0; i < 126; ++i)
            text.append(static_cast<char>((r * 7 + i) % 256));
        file += rawRecord(text.left(r % 127), 'x');
    }
    writeBytes(path, file);
    ASSERT_TRUE(openAndRead());
    ASSERT_TRUE(form1().dbsave());
    const QByteArray saved = readBytes(path);
    std::vector<int> unused;
    for (int r = 505; r <= 512; ++r)
        unused.push_back(r);
    for (int r = 806; r <= 815; ++r)
        unused.push_back(r);
    for (int r = 1176; r <= 1207; ++r)
        unused.push_back(r);
    unused.push_back(1278);
    for (int r : unused) {
        const QByteArray before = recordAt(file, r);
        const int len = static_cast<unsigned char>(before[0]);
        EXPECT_EQ(recordAt(saved, r), rawRecord(before.mid(2, len))) << "record " << r;
    }
}

TEST_F(BoardFileTest, RestoreRulesOfTheGlobalRecords)
{
    struct Case {
        QByteArray retry, version;
        int wantRetry;
        const char* wantVersion;
    } cases[] = {
        {"0", "18", 2, "018"},
        {"", "18abc", 2, "018"},
        {"5", "", 5, "000"},
        {"3", "120", 3, "120"},
    };
    for (const Case& c : cases) {
        QByteArray file(1695 * 128, '\0');
        file.replace((1159 - 1) * 128, 128, rawRecord(c.retry));
        file.replace((1279 - 1) * 128, 128, rawRecord(c.version));
        file.replace((612 - 1) * 128, 128, rawRecord("9"));
        file.replace((613 - 1) * 128, 128, rawRecord("999"));
        file.replace((614 - 1) * 128, 128, rawRecord("AT&F"));
        file.replace((1462 - 1) * 128, 128, rawRecord("007x"));
        file.replace((1640 - 1) * 128, 128, rawRecord("300"));
        file.replace((1280 - 1) * 128, 128, rawRecord("65"));
        file.replace((611 - 1) * 128, 128, rawRecord("2.5"));
        writeBytes(path, file);
        form6().comset = 1;
        jobstore::fallback().phonedat = "keep";
        ASSERT_TRUE(openAndRead());
        Form1& f = form1();
        EXPECT_EQ(f.globals.tryagain, c.wantRetry) << c.retry.constData();
        EXPECT_EQ(f.version(), c.wantVersion) << c.version.constData();
        // The port, phone and modem string in use never change on opening.
        EXPECT_EQ(form6().comset, 1);
        EXPECT_EQ(jobstore::fallback().phonedat, "keep");
        EXPECT_EQ(f.cascade, "7");
        EXPECT_EQ(form6().zonedata, 300 % 256);
        EXPECT_EQ(f.globals.doactiondat, 65);
        EXPECT_EQ(f.histmode, 2); // a half goes to the even neighbour
    }
}

TEST_F(BoardFileTest, ValueOutOfRangeStopsTheReadWithAFileError)
{
    QByteArray file(1695 * 128, '\0');
    file.replace((1159 - 1) * 128, 128, rawRecord("300")); // no byte
    file.replace((1602 - 1) * 128, 128, rawRecord("2"));
    writeBytes(path, file);
    Form1& f = form1();
    f.btype = 1;
    EXPECT_FALSE(openAndRead());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 6   Overflow"});
    // The read stopped there: the fields after it keep their values.
    EXPECT_EQ(f.btype, 1);
}

TEST_F(BoardFileTest, AfterAPartialReadNoSaveTouchesTheFile)
{
    QByteArray file(1695 * 128, '\0');
    file.replace((611 - 1) * 128, 128, rawRecord("300")); // no byte: the read stops here
    file.replace((615 - 1) * 128, 128, rawRecord("Supply Fan"));
    file.replace((1151 - 1) * 128, 128, rawRecord("degF"));
    file.replace((1159 - 1) * 128, 128, rawRecord("5"));
    file.replace((1602 - 1) * 128, 128, rawRecord("2"));
    writeBytes(path, file);
    EXPECT_FALSE(openAndRead());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 6   Overflow"});
    EXPECT_TRUE(form1().boardFileOpen()); // stays open to look at

    const QString refused = "Board File board1.KVL Was Not Read Completely And Has Not Been Saved";
    for (int i = 0; i < 2; ++i) { // every save, not just the first
        Dialogs::clear();
        EXPECT_FALSE(form1().dbsave());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refused});
        EXPECT_EQ(readBytes(path), file);
    }

    // Another board file that reads whole can be saved again.
    const QString other = homeFile("Plant A/board2.KVL");
    writeBytes(other, {});
    ASSERT_TRUE(form1().openBoardFile(other));
    ASSERT_TRUE(form1().dbopen());
    Dialogs::clear();
    EXPECT_TRUE(form1().dbsave());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(readBytes(path), file);
}

// A save writes the file it names: a board file made read-only is kept, and
// one that became another user's since it was read is not written either;
// a link inside the job is written through, the link staying a link.
TEST_F(BoardFileTest, AReadOnlyFileIsKeptAndALinkIsWrittenThrough)
{
    QByteArray file(1695 * 128, '\0');
    file.replace(0, 128, rawRecord("12"));
    writeBytes(path, file);
    ASSERT_TRUE(openAndRead());
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    form1().dbdata[0] = "34";
    Dialogs::clear();
    EXPECT_FALSE(form1().dbsave());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 70   board1.KVL is read-only: permission denied"});
    EXPECT_EQ(readBytes(path), file);
    EXPECT_EQ(QFile::permissions(path) & (QFile::WriteOwner | QFile::ReadOther), 0);

    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    const bool asRoot = ::geteuid() == 0; // the program then runs as a user other than the file's
    {
        OtherUsersFile other(home(), path);
        ASSERT_TRUE(other.made());
        Dialogs::clear();
        EXPECT_FALSE(form1().dbsave());
        EXPECT_EQ(Dialogs::shownTexts().size(), 1);
        if (!asRoot)
            EXPECT_EQ(Dialogs::shownTexts().value(0), "File Error 70   board1.KVL is read-only: permission denied");
        else
            EXPECT_EQ(Dialogs::shownTexts().value(0),
                      "File Error 70   board1.KVL is another user's: permission denied");
        // Read again: not read, and so never saved.
        EXPECT_FALSE(form1().dbopen());
        Dialogs::clear();
        EXPECT_FALSE(form1().dbsave());
        EXPECT_EQ(Dialogs::shownTexts(),
                  QStringList{"Board File board1.KVL Was Not Read Completely And Has Not Been Saved"});
    }
    EXPECT_EQ(readBytes(path), file);

    const QString shared = homeFile("Plant A/shared.KVL");
    ASSERT_TRUE(QFile::rename(path, shared));
    ASSERT_TRUE(QFile::link("shared.KVL", path));
    ASSERT_TRUE(openAndRead());
    form1().dbdata[0] = "56";
    Dialogs::clear();
    EXPECT_TRUE(form1().dbsave());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(recordAt(readBytes(shared), 1), rawRecord("56"));
}

TEST_F(BoardFileTest, TextOf126CharactersFitsAnd127DoNot)
{
    writeBytes(path, {});
    ASSERT_TRUE(openAndRead());
    Form1& f = form1();
    f.dbdata[99] = QString(126, QChar('a'));
    ASSERT_TRUE(f.dbsave());
    const QByteArray good = readBytes(path);
    EXPECT_EQ(recordAt(good, 100), rawRecord(QByteArray(126, 'a')));

    f.dbdata[99] = QString(127, QChar('b'));
    f.dbdata[0] = "changed";
    Dialogs::clear();
    EXPECT_FALSE(f.dbsave());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 59   Bad record length"});
    EXPECT_EQ(readBytes(path), good);  // nothing written
    EXPECT_EQ(f.dbdata[0], "changed"); // the array keeps every value
    EXPECT_EQ(QDir(home() + "/Plant A").entryList(QDir::Files | QDir::Hidden), QStringList{"board1.KVL"});
}

TEST_F(BoardFileTest, SaveInterruptedAnywhereLeavesThePreviousFileWhole)
{
    writeBytes(path, {});
    ASSERT_TRUE(openAndRead());
    Form1& f = form1();
    for (int r = 0; r < 1695; ++r)
        f.dbdata[r] = QString::number(r);
    ASSERT_TRUE(f.dbsave());
    const QByteArray previous = readBytes(path);

    for (int r = 0; r < 1695; ++r)
        f.dbdata[r] = "new" + QString::number(r);
    // Fail the write in the first, a middle and the last part of the file.
    for (qint64 failAt : {qint64(128), qint64(1000 * 128), qint64(1695 * 128)}) {
        Dialogs::clear();
        setWriteFailureHook([failAt](qint64 end) { return end < failAt; });
        EXPECT_FALSE(f.dbsave());
        setWriteFailureHook({});
        EXPECT_EQ(Dialogs::shownTexts(), (QStringList{"Disk Full", "File Error 61   Disk full: board1.KVL cannot be written: no space left on device"}));
        EXPECT_EQ(readBytes(path), previous) << failAt;
        EXPECT_EQ(QDir(home() + "/Plant A").entryList(QDir::Files | QDir::Hidden), QStringList{"board1.KVL"});
    }
    EXPECT_EQ(f.dbdata[1694], "new1694");
    ASSERT_TRUE(f.dbsave()); // a later save writes them all
    EXPECT_EQ(recordAt(readBytes(path), 1695), rawRecord("new1694"));
}

TEST_F(BoardFileTest, NoOpenBoardFileIsABadFileNumber)
{
    Form1& f = form1();
    f.closeBoardFile();
    EXPECT_FALSE(f.dbsave());
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"Bad Filename or Number", "File Error 52   Bad file name or number"}));
    Dialogs::clear();
    EXPECT_FALSE(f.dbopen());
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"Bad Filename or Number", "File Error 52   Bad file name or number"}));
}

TEST_F(BoardFileTest, OpeningNeverMakesAMissingFileAndAFailedOpenKeepsTheOpenOne)
{
    writeBytes(path, {});
    Form1& f = form1();
    ASSERT_TRUE(f.openBoardFile(path));
    const QString other = homeFile("Plant A/board2.KVL");
    writeBytes(other, {});
    ASSERT_TRUE(f.openBoardFile(other));
    FileError err;
    EXPECT_FALSE(f.openBoardFile(homeFile("Plant A"), &err)); // a directory
    EXPECT_EQ(err.number, 75);
    EXPECT_FALSE(f.openBoardFile(homeFile("missing/board1.KVL"), &err));
    EXPECT_TRUE(err.failed());
    // A board file that has gone (deleted, renamed) is not made anew.
    const QString gone = homeFile("Plant A/board6.KVL");
    EXPECT_FALSE(f.openBoardFile(gone, &err));
    EXPECT_EQ(err.number, 53);
    EXPECT_FALSE(QFile::exists(gone));
    EXPECT_TRUE(f.boardFileOpen());
    EXPECT_EQ(f.boardFilePath(), other);

    // A FIFO and a link to a device are refused at once.
    const QString fifo = homeFile("Plant A/board3.KVL");
    ASSERT_TRUE(makeFifo(fifo));
    const QString zero = homeFile("Plant A/board4.KVL");
    ASSERT_TRUE(makeDeviceLink(zero));
    for (const QString& file : {fifo, zero}) {
        EXPECT_FALSE(f.openBoardFile(file, &err)) << file.toStdString();
        EXPECT_EQ(err.number, 75) << file.toStdString();
    }
    EXPECT_EQ(f.boardFilePath(), other);
}

// A board file longer than 1695 records opens with its first 1695 and says
// once that the rest was not read; a save keeps the rest as it was.
TEST_F(BoardFileTest, AnOverSizeFileOpensWithItsFirstRecordsAndSavesKeepItsTail)
{
    QByteArray file(1695 * 128, '\0');
    file.replace(0, 128, rawRecord("12"));
    file.replace(1694 * 128, 128, rawRecord("last"));
    const QByteArray tail = rawRecord("record 1696") + "and odd bytes";
    writeBytes(path, file + tail);
    Form1& f = form1();
    ASSERT_TRUE(openAndRead());
    EXPECT_EQ(f.dbdata.size(), 1695);
    EXPECT_EQ(f.dbdata[0], "12");
    EXPECT_EQ(f.dbdata[1694], "last");
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Board File board1.KVL Is Longer Than A Board File: Only Its First 1695 Records Were "
                          "Read, And The Rest Is Kept As It Is"});

    Dialogs::clear();
    f.dbdata[1] = "5";
    EXPECT_TRUE(f.dbsave());
    EXPECT_TRUE(f.dbsave());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    const QByteArray after = readBytes(path);
    EXPECT_EQ(recordAt(after, 1), rawRecord("12"));
    EXPECT_EQ(recordAt(after, 2), rawRecord("5"));
    EXPECT_EQ(after.mid(1695 * 128), tail);

    // A file far past any board file's size reads just as quickly.
    const QString huge = homeFile("Plant A/board7.KVL");
    ASSERT_TRUE(makeSizedFile(huge, qint64(1) << 32));
    Dialogs::clear();
    ASSERT_TRUE(f.openBoardFile(huge));
    EXPECT_TRUE(f.dbopen());
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
}

TEST_F(BoardFileTest, OpeningFeedsTheSensorSetupWithoutTouchingAClosedSensorWindow)
{
    QByteArray file(1695 * 128, '\0');
    file.replace((1111 - 1) * 128, 128, rawRecord("0012"));
    file.replace((1127 - 1) * 128, 128, rawRecord("65496"));
    file.replace((1279 - 1) * 128, 128, rawRecord("20"));
    file.replace((1471 - 1) * 128, 128, rawRecord("4"));
    file.replace((1487 - 1) * 128, 128, rawRecord("1"));
    writeBytes(path, file);
    form1().udstop = false; // another window is being edited
    ASSERT_TRUE(openAndRead());
    FakeIosetup& io = win<FakeIosetup>();
    EXPECT_FALSE(io.isLoaded());
    EXPECT_TRUE(callLog().isEmpty());
    EXPECT_FALSE(form1().udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(sensorSetup().sensdat[1], "0012");
    EXPECT_EQ(sensors::rangeValue(sensorSetup().rangedat, 1), -40);
    EXPECT_EQ(sensorSetup().decdat[2], "4");

    // A sensor window the user has open is refilled and stays open.
    io.show();
    ASSERT_TRUE(form1().dbopen());
    EXPECT_TRUE(io.isLoaded());
    EXPECT_EQ(io.data["ioList"].value(0), "0012");
    EXPECT_EQ(io.data["salist"].value(9), "1");
    EXPECT_EQ(callLog(), QStringList{"iosetup.iodbopen"});
}

// A board's values are scaled and sized by its own board file: the open
// one's set-up as the program holds it, another board's as its file keeps
// it, read without opening it; nothing for a board the job has no file for.
TEST_F(BoardFileTest, EachBoardIsScaledByItsOwnFileWhicheverIsOpen)
{
    QByteArray file(1695 * 128, '\0');
    file.replace((1279 - 1) * 128, 128, rawRecord("20"));
    file.replace((1470 - 1) * 128, 128, rawRecord("0"));
    writeBytes(path, file);
    file.replace((1279 - 1) * 128, 128, rawRecord("17"));
    file.replace((1111 - 1) * 128, 128, rawRecord("1"));
    file.replace((1127 - 1) * 128, 128, rawRecord("0"));
    file.replace((1128 - 1) * 128, 128, rawRecord("100"));
    writeBytes(homeFile("Plant A/board2.KVL"), file);
    openjob().jobpath = homeFile("Plant A");
    form1().jobstat = 1;
    ASSERT_TRUE(openAndRead());

    const std::optional<BoardScaling> own = BoardScaling::of(1);
    const std::optional<BoardScaling> other = BoardScaling::of(2);
    ASSERT_TRUE(own && other);
    EXPECT_EQ(own->firmware(), 20);
    EXPECT_EQ(own->scale(1, "725"), "72.5");
    EXPECT_EQ(own->unscale(1, "72.5"), "725");
    EXPECT_EQ(other->firmware(), 17);
    EXPECT_EQ(other->scale(1, "4095"), "100");
    EXPECT_EQ(other->unscale(1, "100"), "4095");
    EXPECT_FALSE(BoardScaling::of(3));
    // The open board's set-up as the program holds it now, unsaved.
    sensorSetup().decdat[1] = "1";
    EXPECT_EQ(BoardScaling::of(1)->scale(1, "725"), "7.25");
    EXPECT_EQ(BoardScaling::of(2)->scale(1, "4095"), "100");
    form1().jobstat = 0;
    EXPECT_FALSE(BoardScaling::of(2));
}

// The set-up the scaling reads is the open board file's for the version in
// the caption and what was read over the connection in use: a version set
// anywhere, a board-file switch and a new connection each take it again from
// the board file, whichever window ran before.
TEST_F(BoardFileTest, TheScalingFollowsTheVersionTheBoardFileAndTheConnection)
{
    // A new job's board file: no version, no decimals, no types.
    writeBytes(path, QByteArray(1695 * 128, '\0'));
    QByteArray old(1695 * 128, '\0');
    old.replace((1279 - 1) * 128, 128, rawRecord("17"));
    old.replace((1111 - 1) * 128, 128, rawRecord("1"));
    old.replace((1128 - 1) * 128, 128, rawRecord("100"));
    writeBytes(homeFile("Plant A/board2.KVL"), old);
    sensorSetup() = SensorSetup{}; // as in a process that opened nothing yet
    ASSERT_TRUE(openAndRead());
    EXPECT_EQ(form1().versionValue(), 0);
    // The connection, the clock window, About or the status window's CPU
    // read sets the caption.
    form1().setVersion("24");
    EXPECT_EQ(scaling().scale(1, "725"), "72.5");
    EXPECT_EQ(scaling().unscale(1, "72.5"), "725");
    EXPECT_EQ(scaling().unscale(1, "-20.5"), "-205");

    // Switched to a board file of firmware 17: its 0-10 V input from 0 to 100.
    ASSERT_TRUE(form1().openBoardFile(homeFile("Plant A/board2.KVL")));
    ASSERT_TRUE(form1().dbopen());
    EXPECT_EQ(scaling().scale(1, "4095"), "100");
    // The sensor window read a thermistor from the board over this
    // connection: kept while the connection lasts, the file's after it.
    sensorSetup().sensdat[1] = "0";
    EXPECT_EQ(scaling().scale(1, "4095"), "4095");
    form6().newConnection();
    EXPECT_EQ(scaling().scale(1, "4095"), "100");
    // Back to the new job's board file, whose board answered 24.
    ASSERT_TRUE(form1().openBoardFile(path));
    ASSERT_TRUE(form1().dbopen());
    form1().setVersion("24");
    EXPECT_EQ(scaling().unscale(1, "72.5"), "725");
    // Board 2 scaled while board 1's file is open: for the version board 2
    // answered over this connection, with its own file's decimals.
    openjob().jobpath = homeFile("Plant A");
    form1().jobstat = 1;
    EXPECT_EQ(BoardScaling::of(2)->scale(1, "4095"), "100");
    answeredSetUp(2).firmware = 24;
    EXPECT_EQ(BoardScaling::of(2)->firmware(), 24);
    EXPECT_EQ(BoardScaling::of(2)->scale(1, "725"), "72.5");
    form1().jobstat = 0;
}

// Save Job by root in another user's job folder: the board file stays that
// user's, owner, group and mode as they were, so that user can save it again.
TEST_F(BoardFileTest, ASaveByRootLeavesTheBoardFileToItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save another user's file";
    writeBytes(path, QByteArray(1695 * 128, '\0'));
    ASSERT_TRUE(openAndRead());
    const QByteArray name = QFile::encodeName(path);
    ASSERT_EQ(::chown(name.constData(), 12345, 23456), 0);
    ASSERT_EQ(::chmod(name.constData(), 0640), 0);
    form1().dbdata[0] = "root's edit";
    Dialogs::clear();
    ASSERT_TRUE(form1().dbsave());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(name.constData(), &st), 0);
    EXPECT_EQ(st.st_uid, 12345u);
    EXPECT_EQ(st.st_gid, 23456u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(recordAt(readBytes(path), 1), rawRecord("root's edit"));
}
