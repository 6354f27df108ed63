// The site directory systemdat.txt and the port settings commdat.txt:
// byte-exact records, first-start seeding from plist.mdb, the lookup, the
// job selection and saving.

#include "app/pwsetup.h"
#include "app/sitefiles.h"
#include "common/recordfile.h"
#include "support/jet4writer.h"
#include "support/specialfiles.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tvx {
namespace {

using test::jet4::Table;
using test::jet4::Type;
using test::jet4::Value;
using test::jet4::null;
using test::jet4::v;

QByteArray pad(const QByteArray& text, int width)
{
    // Cuts the text to width and fills the rest with blanks. For example, pad("ab", 4) gives "ab
    // ". A 40-byte text with width 32 keeps its first 32 bytes, and min() makes the blank count 0
    // rather than negative.
    return text.left(width) + QByteArray(width - std::min<int>(width, int(text.size())), ' ');
}
QByteArray nuls(int width)
{
    // NUL bytes are what a record field never given a value holds, and so what the tests expect in
    // such places.
    return QByteArray(width, '\0');
}

// A site record built field by field, for comparisons.
QByteArray siteBytes(const QByteArray& name, const QByteArray& phone, const QByteArray& baud,
                     const QByteArray& ip, const QByteArray& port)
{
    return pad(name, 32) + pad(phone, 32) + pad(baud, 10) + pad(ip, 32) + pad(port, 32);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A missing file reads as a marker that no expected content equals. This lets a check on an
    // empty but existing file, such as QByteArray(), tell it apart from no file at all.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    // Truncate matters because the tests rewrite files already written by earlier steps, and
    // leftover bytes past the new data would change record counts.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(data);
}

// Fixture whose three paths all lie in the program folder given by homeFile(): the site directory,
// the port settings and the database used for first-start seeding.
class SiteFilesTest : public test::WindowTest {
protected:
    QString sitePath() const { return homeFile("systemdat.txt"); }
    QString portPath() const { return homeFile("commdat.txt"); }
    QString dbPath() const { return homeFile("plist.mdb"); }

    // "System Numbers" with the fields the seeding reads and `extra` more.
    static Table systemNumbers(int extra)
    {
        // Builds a table with five text columns, the ones the seeding reads, plus `extra` more, so
        // 5 + extra columns in all. The first extra column is Long and the rest Text. The test at
        // 319 expects a six-column table (extra = 1) to seed no IP address or port, while seven
        // columns (extra = 2) seed them.
        Table t{QStringLiteral("System Numbers"),
                {{"System Name"}, {"Phone#"}, {"pollfilename"}, {"ipaddress"}, {"port"}},
                {}};
        for (int i = 0; i < extra; ++i)
            t.columns.append({QStringLiteral("extra%1").arg(i), i == 0 ? Type::Long : Type::Text});
        // Appends one row of the five seeded values followed by filler for every extra column: "7"
        // for the Long one and "x" for each Text one.
        auto row = [&](std::initializer_list<Value> five) {
            QList<Value> r(five);
            for (int i = 0; i < extra; ++i)
                r.append(i == 0 ? v("7") : v("x"));
            t.rows.append(r);
        };
        row({v("Template"), v("000"), v("2400"), v("10.9.9.9"), v("4765")});
        row({v("Plant A"), v("555-0101"), v("9600"), v("192.168.1.20"), v("4801")});
        // NULL and empty values; seeding is expected to leave these fields as NULs rather than
        // blanks.
        row({v("Plant B"), null, v(""), null, v("")});
        // A 40-character name, which the record cuts to its first 32 bytes.
        row({v("A name longer than thirty-two characters"), v("1 (800) 555-0199"), v("19200"), v("host"),
             v("5")});
        return t;
    }
    // Only the first row's address and name are seeded, into the direct port (2 bytes) and the
    // setup string (32 bytes) of commdat.txt. The second row exists to show that later rows are
    // ignored.
    static Table boardData(Value address, Value name)
    {
        Table t{QStringLiteral("BoardData"),
                {{"boardaddress", Type::Integer}, {"boardname"}, {"pointassigndo1"}},
                {}};
        t.rows.append({address, name, v("10.1.1.50")});
        t.rows.append({v("9"), v("second row"), null});
        return t;
    }

    // Writes the records back to back as the whole site file. An empty list leaves an existing,
    // zero-length systemdat.txt.
    void writeSites(const QList<QByteArray>& records)
    {
        QByteArray all;
        for (const auto& r : records)
            all += r;
        writeFile(sitePath(), all);
    }
};

// ---------------------------------------------------------------------------
// Records

TEST_F(SiteFilesTest, SiteRecordFieldsAreBytePrecise)
{
    // One field write. `text` is set through setField, `stored` is the exact bytes expected at the
    // field's offset, and `readBack` is what field() returns after a byte round trip.
    struct Case {
        RecordField field;
        QString text;
        QByteArray stored; // the field's bytes
        QString readBack;
    };
    // The cases cover cutting to width (40 n's to 32, 11 baud digits to 10) and é stored as the
    // single byte 0xE9. They also show leading blanks of an address kept on reading, while the
    // blank padding after it is dropped.
    const QList<Case> cases = {
        {siterecord::kName, "Plant A", pad("Plant A", 32), "Plant A"},
        {siterecord::kName, QString(40, u'n'), QByteArray(32, 'n'), QString(32, u'n')},
        {siterecord::kName, "Caf\u00e9", pad("Caf\xe9", 32), "Caf\u00e9"},
        {siterecord::kPhone, "", pad("", 32), ""},
        {siterecord::kBaud, "2400", pad("2400", 10), "2400"},
        {siterecord::kBaud, "12345678901", "1234567890", "1234567890"},
        {siterecord::kIpAddress, "  10.0.0.1  ", pad("  10.0.0.1", 32), "  10.0.0.1"},
        {siterecord::kPort, "4765", pad("4765", 32), "4765"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        siterecord r;
        r.setField(c.field, c.text);
        // A record is always 138 bytes, whichever field was set and however long the text.
        ASSERT_EQ(r.bytes.size(), 138);
        EXPECT_EQ(r.bytes.mid(c.field.offset, c.field.width), c.stored);
        // Every other byte is still NUL: a field never given reads empty.
        QByteArray others = r.bytes;
        // Blanks out the field just written; the remainder must be all NULs, proving setField
        // touched no byte outside offset..offset+width.
        others.replace(c.field.offset, c.field.width, nuls(c.field.width));
        EXPECT_EQ(others, nuls(138));
        EXPECT_EQ(siterecord::fromBytes(r.bytes).field(c.field), c.readBack);
    }
    // A default-constructed record reads its name as empty, since all its bytes are NUL.
    EXPECT_EQ(siterecord().name(), "");
}

TEST_F(SiteFilesTest, PortRecordLayout)
{
    portrecord p;
    p.setDirectPort("3");
    p.setSetupString("ATX7&H1&R1&K3&B1&A3S7=60S11=60E0V1"); // 34 characters: cut at 32
    p.setModemPort("12");
    p.setModemType("US Robotics Sportster");
    p.setModemDelay("0.01");
    p.setDirectDelay("0");
    // The port record is 86 bytes: direct port 2, setup string 32, modem port 2, modem type 40,
    // modem delay 5, direct delay 5. "12" fills the modem port exactly, and the 34-character setup
    // string loses its last two characters.
    EXPECT_EQ(p.bytes, pad("3", 2) + QByteArray("ATX7&H1&R1&K3&B1&A3S7=60S11=60E0") + "12" +
                           pad("US Robotics Sportster", 40) + pad("0.01", 5) + pad("0", 5));
    const portrecord back = portrecord::fromBytes(p.bytes);
    EXPECT_EQ(back.directPort(), "3");
    EXPECT_EQ(back.setupString(), "ATX7&H1&R1&K3&B1&A3S7=60S11=60E0");
    EXPECT_EQ(back.modemType(), "US Robotics Sportster");
    EXPECT_EQ(back.modemDelay(), "0.01");
}

TEST_F(SiteFilesTest, FilesRoundTripByteExact)
{
    siterecord a, b;
    a.setName("Plant A");
    a.setPhone("555-0101");
    a.setBaud("9600");
    a.setIpAddress("192.168.1.20");
    a.setPort("4801");
    b.setName("Plant B");
    // putSite counts records from 1. Writing record 3 into an empty file makes the file 3 × 138 =
    // 414 bytes, with record 2 all NULs.
    ASSERT_TRUE(sitefiles::putSite(1, a, nullptr));
    ASSERT_TRUE(sitefiles::putSite(3, b, nullptr)); // record 2 stays NUL
    EXPECT_EQ(readFile(sitePath()), siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801") +
                                        nuls(138) + pad("Plant B", 32) + nuls(106));
    QList<siterecord> back;
    ASSERT_TRUE(sitefiles::readSites(back, nullptr));
    ASSERT_EQ(back.size(), 3);
    EXPECT_EQ(back[0].bytes, a.bytes);
    EXPECT_EQ(back[1].name(), "");
    EXPECT_EQ(back[2].bytes, b.bytes);

    portrecord p;
    p.setModemType("Hayes");
    ASSERT_TRUE(sitefiles::writePortSettings(p, nullptr));
    // Only the modem type was set, so it sits at offset 36 (2 + 32 + 2) between 36 NULs before and
    // 10 NULs after.
    EXPECT_EQ(readFile(portPath()), nuls(36) + pad("Hayes", 40) + nuls(10));
    portrecord q;
    ASSERT_TRUE(sitefiles::readPortSettings(q, nullptr));
    EXPECT_EQ(q.bytes, p.bytes);
}

// A record cut short keeps its bytes: the new one goes after it, and the
// cut one is completed with NULs (fields never given a value).
TEST_F(SiteFilesTest, AppendGoesAfterTheLastRecordEvenACutOne)
{
    struct Case {
        int existingBytes;
        int expectedRecord;
    };
    // existingBytes → record the append lands in. 0 → 1, 138 → 2 and 276 → 3 are whole records.
    // 290 = 2 × 138 + 14 is a cut third record, so the new one becomes record 4. The file then
    // grows to 552 bytes, and the cut record is completed with 414 − 290 = 124 NULs.
    for (const Case& c : QList<Case>{{0, 1}, {138, 2}, {276, 3}, {290, 4}}) {
        SCOPED_TRACE(c.existingBytes);
        writeFile(sitePath(), QByteArray(c.existingBytes, 'x'));
        siterecord r;
        r.setName("New");
        int n = 0;
        ASSERT_TRUE(sitefiles::appendSite(r, &n, nullptr));
        EXPECT_EQ(n, c.expectedRecord);
        const QByteArray all = readFile(sitePath());
        // The file always ends exactly at the new record, so its size is a whole number of
        // records.
        EXPECT_EQ(all.size(), c.expectedRecord * 138);
        EXPECT_EQ(all.mid((n - 1) * 138), r.bytes);
        EXPECT_EQ(all.left(c.existingBytes), QByteArray(c.existingBytes, 'x'));
        // The gap between the old bytes and the new record is all NULs; it is empty when the file
        // held whole records.
        EXPECT_EQ(all.mid(c.existingBytes, (n - 1) * 138 - c.existingBytes),
                  nuls((n - 1) * 138 - c.existingBytes));
    }
}

TEST_F(SiteFilesTest, MissingFilesReadAsError53)
{
    QList<siterecord> recs;
    portrecord p;
    FileError e;
    // No site directory or port file has been written in the fresh program folder, so both reads
    // fail with number 53.
    EXPECT_FALSE(sitefiles::readSites(recs, &e));
    EXPECT_EQ(e.number, 53);
    EXPECT_FALSE(sitefiles::readPortSettings(p, &e));
    EXPECT_EQ(e.number, 53);
}

// What may stand in the program folder where one of its files is expected:
// each is refused at once with its numbered error and left as it is.
TEST_F(SiteFilesTest, FilesThatAreNoFilesOfTheirKindAreRefusedAndKept)
{
    struct Kind {
        const char* what;
        std::function<bool(const QString&)> make;
        int error;
    };
    // Non-regular files get 75 whatever they are. A regular file of 1 GiB, made sparse so it costs
    // no disk, gets 7 instead.
    const Kind kinds[] = {
        {"FIFO", test::makeFifo, 75},
        {"link to /dev/zero", test::makeDeviceLink, 75},
        {"folder", [](const QString& p) { return QDir().mkpath(p); }, 75},
        {"1 GB sparse file", [](const QString& p) { return test::makeSizedFile(p, qint64(1) << 30); }, 7},
    };
    struct Reader {
        const char* file;
        std::function<bool(FileError*)> read;
    };
    // Every operation that touches these files, each paired with the file it is checked against:
    // reading, writing a record, converting from either file name, reading the port settings, and
    // a save that follows a read.
    const Reader readers[] = {
        {"systemdat.txt",
         [](FileError* e) {
             QList<siterecord> recs;
             return sitefiles::readSites(recs, e);
         }},
        {"systemdat.txt", [](FileError* e) { return sitefiles::putSite(1, siterecord(), e); }},
        {"systemdat.txt", [](FileError* e) { return sitefiles::convertsysfile(e); }},
        {"systemdat2.txt", [](FileError* e) { return sitefiles::convertsysfile(e); }},
        {"commdat.txt",
         [](FileError* e) {
             portrecord p;
             return sitefiles::readPortSettings(p, e);
         }},
        {"commdat.txt",
         [](FileError* e) {
             // A save writes only over what was read.
             portrecord p;
             // The read's failure is ignored on purpose: the save that follows must still refuse,
             // since the read did not get the settings from a regular file.
             sitefiles::readPortSettings(p, nullptr);
             return sitefiles::writePortSettings(portrecord(), e);
         }},
    };
    for (const Reader& r : readers) {
        for (const Kind& k : kinds) {
            // The port settings are one record of fixed length: a file of
            // any size is read (see PortSettingsLongerThanTheirRecord).
            if (std::string(r.file) == "commdat.txt" && k.error == 7)
                continue;
            SCOPED_TRACE(std::string(r.file) + " as " + k.what);
            // Each combination starts from an empty program folder, so an object made for an
            // earlier case does not stand in the way of this one.
            QDir(home()).removeRecursively();
            ASSERT_TRUE(QDir().mkpath(home()));
            const QString path = homeFile(r.file);
            ASSERT_TRUE(k.make(path));
            const QFileInfo before(path);
            FileError e;
            EXPECT_FALSE(r.read(&e));
            EXPECT_EQ(e.number, k.error) << e.text().toStdString();
            const QFileInfo after(path);
            // After the refusal the path must still be the same kind of object with the same size:
            // nothing replaced, followed or truncated.
            EXPECT_EQ(after.isSymLink(), before.isSymLink());
            EXPECT_EQ(after.isDir(), before.isDir());
            EXPECT_EQ(after.isFile(), before.isFile());
            EXPECT_EQ(after.isFile() ? after.size() : 0, before.isFile() ? before.size() : 0);
        }
    }
}

// ---------------------------------------------------------------------------
// Opening and first-start seeding

TEST_F(SiteFilesTest, FirstStartSeedsBothFilesFromTheDatabase)
{
    // The seven-column table seeds addresses and ports. An 86-byte port file is already there but
    // no site directory, and the test expects that case to count as a first start.
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2), boardData(v("2"), v("ATZ&F"))}));
    writeFile(portPath(), QByteArray(86, 'z')); // an older port file is overwritten
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_TRUE(res.seeded);
    // Seeding writes the port file from the database, and the test expects no request to fill the
    // port boxes from it.
    EXPECT_FALSE(res.fillPortBoxes);
    EXPECT_TRUE(res.reports.isEmpty()) << res.reports.join('|').toStdString();
    // 4 rows minus the first one passed over gives 3 sites. currentRecord is then 4, the place
    // after the last one.
    EXPECT_EQ(res.seededSites, 3);
    EXPECT_EQ(dir.currentRecord(), 4);

    // The first row is passed over; empty and NULL values are not copied.
    EXPECT_EQ(readFile(sitePath()), siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801") +
                                        (pad("Plant B", 32) + nuls(32) + nuls(10) + nuls(32) + nuls(32)) +
                                        siteBytes("A name longer than thirty-two characters",
                                                  "1 (800) 555-0199", "19200", "host", "5"));
    // Board address and board name of the first "BoardData" row.
    EXPECT_EQ(readFile(portPath()), pad("2", 2) + pad("ATZ&F", 32) + nuls(52));
    // The port settings in memory match what was written: direct port "2" from the board address
    // and setup string "ATZ&F" from the board name.
    EXPECT_EQ(dir.port().directPort(), "2");
    EXPECT_EQ(dir.port().setupString(), "ATZ&F");
}

TEST_F(SiteFilesTest, SeedTableWithSixFieldsOrFewerSeedsNoAddress)
{
    // Six columns in "System Numbers", and a BoardData first row with a NULL address and an empty
    // name.
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(1), boardData(null, v(""))}));
    SiteDirectory dir;
    dir.openfile();
    const QByteArray all = readFile(sitePath());
    ASSERT_EQ(all.size(), 3 * 138);
    // Name, phone and baud are seeded; the last 64 bytes, address and port, stay NUL.
    EXPECT_EQ(all.left(138), pad("Plant A", 32) + pad("555-0101", 32) + pad("9600", 10) + nuls(64));
    // Neither the NULL address nor the empty name is copied.
    EXPECT_EQ(readFile(portPath()), nuls(86));
}

TEST_F(SiteFilesTest, FirstStartWithoutDatabaseCreatesEmptyFiles)
{
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_TRUE(res.seeded);
    EXPECT_TRUE(res.reports.isEmpty());
    // Without a database the site file exists but is empty, and the port file is a full record of
    // 86 NULs. The next record is 1.
    EXPECT_EQ(readFile(sitePath()), QByteArray());
    EXPECT_EQ(readFile(portPath()), nuls(86));
    EXPECT_EQ(dir.currentRecord(), 1);
}

TEST_F(SiteFilesTest, UnreadableDatabaseIsReportedAndStartGoesOn)
{
    writeFile(dbPath(), "not an access file at all");
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_TRUE(res.seeded);
    // One report for each table the seeding reads. The start still counts as seeded, and res.error
    // is not set, so a bad database does not stop the start.
    ASSERT_EQ(res.reports.size(), 2); // both tables
    EXPECT_TRUE(res.reports[0].startsWith("Database Error  ")) << res.reports[0].toStdString();
    EXPECT_FALSE(res.error.failed());
    EXPECT_EQ(readFile(sitePath()), QByteArray());
    EXPECT_EQ(readFile(portPath()), nuls(86));
}

TEST_F(SiteFilesTest, SeedTableWithoutBoardDataStillSeedsSites)
{
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2)}));
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_EQ(res.seededSites, 3);
    // Only the missing BoardData table is reported; the sites are seeded from "System Numbers" all
    // the same.
    ASSERT_EQ(res.reports.size(), 1);
    EXPECT_TRUE(res.reports[0].contains("BoardData"));
    EXPECT_EQ(readFile(portPath()), nuls(86));
}

TEST_F(SiteFilesTest, SeedingStopsAtTheDirectoryLimit)
{
    Table t{QStringLiteral("System Numbers"), {{"System Name"}}, {}};
    // 503 rows of names only. With the first passed over, 502 are candidates, and the expected
    // count of 500 shows where seeding stops.
    for (int i = 0; i < 503; ++i)
        t.rows.append({QStringLiteral("Site %1").arg(i)});
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {t}));
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_EQ(res.seededSites, 500);
    EXPECT_EQ(readFile(sitePath()).size(), 500 * 138);
    // One past the 500 written records.
    EXPECT_EQ(dir.currentRecord(), 501);
}

TEST_F(SiteFilesTest, ExistingFilesAreReadNotSeeded)
{
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2), boardData(v("2"), v("ATZ"))}));
    // A site file already exists, so the database in the folder must not be read into it.
    writeSites({siteBytes("Old", "", "2400", "", "")});
    portrecord p;
    p.setDirectPort("4");
    p.setSetupString("AT&F");
    p.setModemPort("2");
    p.setModemType("Hayes");
    p.setModemDelay("0.1");
    p.setDirectDelay("0");
    writeFile(portPath(), p.bytes);
    SiteDirectory dir;
    const auto res = dir.openfile();
    // Existing files are read: not seeded, the port boxes filled from commdat.txt, and every port
    // field read back as written.
    EXPECT_FALSE(res.seeded);
    EXPECT_TRUE(res.fillPortBoxes);
    EXPECT_EQ(dir.currentRecord(), 1);
    EXPECT_EQ(dir.port().directPort(), "4");
    EXPECT_EQ(dir.port().setupString(), "AT&F");
    EXPECT_EQ(dir.port().modemPort(), "2");
    EXPECT_EQ(dir.port().modemType(), "Hayes");
    EXPECT_EQ(dir.port().modemDelay(), "0.1");
    EXPECT_EQ(dir.port().directDelay(), "0");
    EXPECT_EQ(readFile(sitePath()), siteBytes("Old", "", "2400", "", ""));
}

TEST_F(SiteFilesTest, ExistingDirectoryWithoutPortFileCreatesIt)
{
    // A zero-length site file still counts as existing, so no seeding happens.
    writeSites({});
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_TRUE(res.fillPortBoxes);
    EXPECT_TRUE(QFile::exists(portPath()));
    // The port file created here is empty, unlike the 86 NULs a first start writes.
    EXPECT_EQ(readFile(portPath()), QByteArray());
    EXPECT_EQ(dir.port().directPort(), "");
}

// ---------------------------------------------------------------------------
// Lookup

class LookupTest : public SiteFilesTest {
protected:
    // Every lookup test starts from three sites. The third name is lower case, so letter case can
    // be checked.
    void SetUp() override
    {
        SiteFilesTest::SetUp();
        writeSites({siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801"),
                    siteBytes("Plant B", "", "2400", "", "4765"), siteBytes("plant c", "", "", "", "")});
        // Opening reads the existing files; the lookups below rely on the directory being read
        // first.
        dir.openfile();
    }
    // Shared by each test of this fixture; currentRecord changes with every lookup it makes.
    SiteDirectory dir;
};

TEST_F(LookupTest, NamesCompareExactlyAfterStrippingTheStoredBlanks)
{
    struct Case {
        QString search;
        SiteDirectory::Lookup::Outcome outcome;
        int record;
    };
    // search → outcome and record. The three stored names are Found at 1..3. "Plant A " cannot be
    // held by a record because of its last blank, so it is Unfit. A wrong case or a partial name
    // gives NotAdded, since an empty second argument asks for no addition. Every outcome other
    // than Found points at 4, the place after the last record.
    const QList<Case> cases = {
        {"Plant A", SiteDirectory::Lookup::Found, 1},
        {"Plant B", SiteDirectory::Lookup::Found, 2},
        {"plant c", SiteDirectory::Lookup::Found, 3},
        {"Plant A ", SiteDirectory::Lookup::Unfit, 4}, // the search name keeps its blanks: no record holds it
        {"plant a", SiteDirectory::Lookup::NotAdded, 4}, // letter case counts
        {"Plant", SiteDirectory::Lookup::NotAdded, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.toStdString());
        const auto r = dir.findsysname(c.search, QString());
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.recordNumber, c.record);
        EXPECT_EQ(dir.currentRecord(), c.record);
        // Only a NotAdded lookup asks the caller to skip chkpath; Full and Failed, tested further
        // on, skip it too.
        EXPECT_EQ(r.runChkpath(), c.outcome != SiteDirectory::Lookup::NotAdded);
        if (c.outcome == SiteDirectory::Lookup::Found)
            EXPECT_EQ(r.statusTexts, QStringList{"System File Opened \r\n"});
        else if (c.outcome == SiteDirectory::Lookup::Unfit)
            EXPECT_EQ(r.statusTexts, QStringList{sitefiles::unfitNameText(c.search) + "\r\n"});
        else
            EXPECT_TRUE(r.statusTexts.isEmpty());
    }
    EXPECT_EQ(readFile(sitePath()).size(), 3 * 138); // nothing added
}

TEST_F(LookupTest, FoundRecordGivesTheBoxTexts)
{
    // A found record gives back all five fields as stored, with the blank padding removed.
    const auto r = dir.findsysname("Plant A", "Plant A");
    ASSERT_EQ(r.outcome, SiteDirectory::Lookup::Found);
    EXPECT_EQ(r.record.name(), "Plant A");
    EXPECT_EQ(r.record.phone(), "555-0101");
    EXPECT_EQ(r.record.baud(), "9600");
    EXPECT_EQ(r.record.ipAddress(), "192.168.1.20");
    EXPECT_EQ(r.record.port(), "4801");
}

TEST_F(LookupTest, MissingSiteIsAddedAfterTheLastRecordWithoutAPublicAddress)
{
    const auto r = dir.findsysname("Plant D", "Plant D");
    ASSERT_EQ(r.outcome, SiteDirectory::Lookup::Added);
    EXPECT_TRUE(r.runChkpath());
    EXPECT_EQ(r.recordNumber, 4);
    EXPECT_EQ(dir.currentRecord(), 4);
    EXPECT_EQ(
        r.statusTexts,
        (QStringList{"The Current System and System Name did not match Current System Name was Added to "
                     "Database. \r\n",
                     "System File Opened \r\n"}));
    EXPECT_EQ(readFile(sitePath()).mid(3 * 138), siteBytes("Plant D", "", "2400", "127.0.0.1", "4765"));
    EXPECT_EQ(r.record.baud(), "2400");
    EXPECT_EQ(r.record.port(), "4765");
    EXPECT_EQ(r.record.phone(), "");
    // Found from now on.
    EXPECT_EQ(dir.findsysname("Plant D", QString()).outcome, SiteDirectory::Lookup::Found);
}

TEST_F(LookupTest, AddsUnderTheAutocompleteText)
{
    // When the search name is missing, the record is added under the second argument, the text
    // typed in the box.
    const auto r = dir.findsysname("Unknown", "Typed Name");
    ASSERT_EQ(r.outcome, SiteDirectory::Lookup::Added);
    EXPECT_EQ(r.record.name(), "Typed Name");
}

TEST_F(SiteFilesTest, FullDirectoryAddsNothing)
{
    QList<QByteArray> recs;
    // Exactly 500 records fill the directory. The 501st written after them is outside what lookups
    // read.
    for (int i = 0; i < 500; ++i)
        recs.append(siteBytes(QByteArray("Site ") + QByteArray::number(i), "", "2400", "", ""));
    recs.append(siteBytes("Beyond", "", "2400", "", "")); // record 501 is never examined
    writeSites(recs);
    SiteDirectory dir;
    dir.openfile();
    EXPECT_EQ(dir.findsysname("Site 499", QString()).outcome, SiteDirectory::Lookup::Found);
    const auto r = dir.findsysname("Beyond", "Beyond");
    // Beyond is on disk as record 501 but cannot be found, and the full directory gives Full, no
    // chkpath and one status text.
    EXPECT_EQ(r.outcome, SiteDirectory::Lookup::Full);
    EXPECT_FALSE(r.runChkpath());
    ASSERT_EQ(r.statusTexts.size(), 1);
    EXPECT_EQ(readFile(sitePath()).size(), 501 * 138);
    // Saving now writes no site record.
    bool written = true;
    // The save still returns true, since the port settings are written, but written reports that
    // no site record was.
    EXPECT_TRUE(dir.savecommdat({"Beyond", "2400", "", "", ""}, {}, nullptr, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(sitePath()).size(), 501 * 138);
}

TEST_F(SiteFilesTest, FailedAdditionReportsTheError)
{
    SiteDirectory dir;
    dir.openfile();
    // The hook returning false makes every write fail. The site file is empty, so the lookup tries
    // to add "Plant A" and fails with 61.
    setWriteFailureHook([](qint64) { return false; });
    const auto r = dir.findsysname("Plant A", "Plant A");
    setWriteFailureHook({});
    EXPECT_EQ(r.outcome, SiteDirectory::Lookup::Failed);
    EXPECT_FALSE(r.runChkpath());
    EXPECT_EQ(r.error.number, 61);
    // The error text is the number, the description, four blanks, "Prg Pos = " and the optional
    // position given to errorText.
    EXPECT_EQ(r.errorText(), QString::number(61) + r.error.description + "    Prg Pos = ");
    EXPECT_EQ(r.errorText("1"), QString::number(61) + r.error.description + "    Prg Pos = 1");
}

// ---------------------------------------------------------------------------
// Collecting the sites and choosing the job folder

TEST_F(SiteFilesTest, AddsystemCollectsFolderNamesAndChkpathMatchesThem)
{
    SiteDirectory dir;
    // Folder names come from the last path component, with a trailing slash ignored. lastJob is
    // the index of the last path, 2 here.
    const QStringList paths = {home() + "/Plant A", home() + "/Plant B/", home() + "/plant a"};
    EXPECT_EQ(dir.addsystem(paths), (QStringList{"Plant A", "Plant B", "plant a"}));
    EXPECT_EQ(dir.jobPaths(), paths);
    EXPECT_EQ(dir.lastJob(), 2);
    struct Case {
        QString sysname;
        int job;
    };
    // chkpath ignores blanks at the end of the site name but not at its start, and compares letter
    // case exactly. An empty name matches no folder.
    for (const Case& c : QList<Case>{{"Plant A", 0},
                                     {"Plant B   ", 1},
                                     {"plant a", 2},
                                     {" Plant A", -1},
                                     {"Plant C", -1},
                                     {"", -1}}) {
        SCOPED_TRACE(c.sysname.toStdString());
        EXPECT_EQ(dir.chkpath(c.sysname), c.job);
    }
    // An empty list clears the collected jobs: lastJob becomes −1 and no name matches any more.
    EXPECT_EQ(dir.addsystem({}), QStringList());
    EXPECT_EQ(dir.lastJob(), -1);
    EXPECT_EQ(dir.chkpath("Plant A"), -1);
    EXPECT_EQ(SiteDirectory::chkpathErrorText(FileError::make(76), 3),
              "76" + FileError::make(76).description + "    chkpath Prg Pos = 3");
}

// ---------------------------------------------------------------------------
// Saving

SiteDirectory::PortFields somePorts()
{
    // The fields are not in byte order: the third, modem type, is stored at offset 36 after the
    // fourth, modem port, at 34. The blanks after "2" and "AT&F" give the same padded bytes on
    // disk.
    return {"2   ", "AT&F  ", "US Robotics", "3", "0.05", "0"};
}

QByteArray somePortBytes()
{
    // The 86 bytes somePorts() is expected to produce, in on-disk order.
    return pad("2", 2) + pad("AT&F", 32) + pad("3", 2) + pad("US Robotics", 40) + pad("0.05", 5) +
           pad("0", 5);
}

TEST_F(LookupTest, SaveBeforeAnyLookupKeepsOtherSitesRecords)
{
    const QByteArray before = readFile(sitePath());
    bool written = true;
    // No lookup has picked a record yet, so the save must not write "Plant Z" over any site.
    EXPECT_TRUE(
        dir.savecommdat({"Plant Z", "9600", "10.0.0.9", "555", "4000"}, somePorts(), nullptr, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(sitePath()), before);
    EXPECT_EQ(readFile(portPath()), somePortBytes()); // the port settings are saved all the same
}

TEST_F(LookupTest, SaveAfterLookupWritesTheFoundRecord)
{
    // The lookup makes record 2 the current one; the save below overwrites exactly that record and
    // leaves the other two alone.
    ASSERT_EQ(dir.findsysname("Plant B", QString()).outcome, SiteDirectory::Lookup::Found);
    bool written = false;
    EXPECT_TRUE(dir.savecommdat({"Plant B", "19200", "10.0.0.9", "555-0202", "4000"}, somePorts(), nullptr,
                                &written));
    EXPECT_TRUE(written);
    const QByteArray all = readFile(sitePath());
    EXPECT_EQ(all.mid(138, 138), siteBytes("Plant B", "555-0202", "19200", "10.0.0.9", "4000"));
    EXPECT_EQ(all.left(138), siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801"));
    EXPECT_EQ(all.size(), 3 * 138);
    EXPECT_EQ(readFile(portPath()), somePortBytes());
}

// A save writes only the fields the user changed, into the bytes the record
// has on disk: fields never given a value keep their NULs, and a site name
// that changed elsewhere meanwhile is not written into this site's place.
TEST_F(LookupTest, SaveWritesOnlyWhatChangedInTheFoundRecord)
{
    // Record as written by other code: the phone was never given, so it is NULs instead of blanks,
    // and the port is "4801" followed by NULs.
    QByteArray stored = siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801");
    stored.replace(32, 32, QByteArray(32, '\0')); // phone never given
    stored.replace(106, 32, QByteArray("4801") + QByteArray(28, '\0'));
    writeSites({stored, siteBytes("Plant B", "", "2400", "", "4765")});
    const QByteArray before = readFile(sitePath());
    ASSERT_EQ(dir.findsysname("Plant A", QString()).outcome, SiteDirectory::Lookup::Found);

    bool written = true;
    // Every field matches what is on disk (the empty phone matches the NULs). The name differs,
    // but a save does not write the name, so nothing is written and the file is byte-identical.
    EXPECT_TRUE(dir.savecommdat({"Plant B", "9600", "192.168.1.20", "", "4801"}, somePorts(), nullptr, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(sitePath()), before);

    EXPECT_TRUE(dir.savecommdat({"Plant B", "19200", "192.168.1.20", "", "4801"}, somePorts(), nullptr, &written));
    EXPECT_TRUE(written);
    QByteArray expected = stored;
    // Only the baud changed, so only bytes 64..73 are replaced. The name stays "Plant A", and the
    // phone and port keep their NULs.
    expected.replace(64, 10, pad("19200", 10));
    EXPECT_EQ(readFile(sitePath()), expected + before.mid(138));
}

TEST_F(LookupTest, SaveAfterAFruitlessLookupAppendsOnlyWhileNothingFollows)
{
    // A lookup that adds nothing leaves the place after the last record.
    EXPECT_EQ(dir.findsysname("Plant Q", QString()).outcome, SiteDirectory::Lookup::NotAdded);
    bool written = false;
    // After a NotAdded lookup the current record is 4, just past the end, so this save appends
    // there.
    EXPECT_TRUE(dir.savecommdat({"Plant Q", "2400", "", "", "4765"}, somePorts(), nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(sitePath()).mid(3 * 138), siteBytes("Plant Q", "", "2400", "", "4765"));
    // A later save keeps to that record.
    EXPECT_TRUE(dir.savecommdat({"Plant Q", "9600", "", "", "4765"}, somePorts(), nullptr, &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(sitePath()).size(), 4 * 138);
    EXPECT_EQ(readFile(sitePath()).mid(3 * 138), siteBytes("Plant Q", "", "9600", "", "4765"));
}

TEST_F(LookupTest, SaveDoesNotOverwriteARecordAppendedMeanwhile)
{
    EXPECT_EQ(dir.findsysname("Plant Q", QString()).outcome, SiteDirectory::Lookup::NotAdded);
    // Another window (a new job) appends its site in between.
    siterecord other;
    other.setName("New Job");
    int n = 0;
    // The other window's append takes record 4, the place this window's lookup had picked.
    ASSERT_TRUE(sitefiles::appendSite(other, &n, nullptr));
    ASSERT_EQ(n, 4);
    bool written = true;
    // Record 4 now holds another site, so the save writes nothing and the other job's record stays
    // as written.
    EXPECT_TRUE(dir.savecommdat({"Plant Q", "2400", "", "", ""}, somePorts(), nullptr, &written));
    EXPECT_FALSE(written);
    EXPECT_EQ(readFile(sitePath()).mid(3 * 138), other.bytes);
}

// A job folder whose name a record cannot hold exactly (too long, a
// character outside Windows-1252, a blank at its end) is never taken for
// the site whose name it would be stored as, and adds nothing however often
// it is picked and saved: what is typed for it is not kept, and the user is
// told why. The other site keeps its own record.
TEST_F(LookupTest, ANameARecordCannotHoldIsNeitherAddedNorTakenForAnotherSite)
{
    // Exactly 32 characters, the longest name a record holds, so any suffix makes it too long.
    const QString shortName = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";
    struct Case {
        QString name;
        QString storedAs; // the folder whose name a record for it would hold
    };
    // Each unfit name, with the name a record would actually store for it: cut to 32, stripped of
    // its last blank, or with Δ replaced by '?'.
    const QList<Case> cases = {
        {shortName + "-north", shortName},
        {"Plant A ", "Plant A"},
        {"Plant \u0394", "Plant ?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_FALSE(sitefiles::nameFits(c.name));
        EXPECT_TRUE(sitefiles::nameFits(c.storedAs));
        const QByteArray before = readFile(sitePath());
        // Two rounds of lookup and save show that picking the same folder again still adds
        // nothing.
        for (int pick = 0; pick < 2; ++pick) {
            const auto r = dir.findsysname(c.name, c.name);
            EXPECT_EQ(r.outcome, SiteDirectory::Lookup::Unfit);
            EXPECT_TRUE(r.runChkpath()); // its own folder is opened
            EXPECT_EQ(
                r.statusTexts,
                QStringList{"The Settings Of " + c.name +
                            " Cannot Be Kept: A Site Name May Hold At Most 32 Characters Of The Windows "
                            "Character Set, With No Blank At Its End. Rename The Job Folder (Edit Job) To "
                            "Keep Them\r\n"});
            // The record handed back carries the defaults, not anything typed, since nothing is
            // stored for this name.
            EXPECT_EQ(r.record.ipAddress(), "127.0.0.1");
            EXPECT_EQ(r.record.port(), "4765");
            EXPECT_EQ(r.record.baud(), "2400");
            EXPECT_EQ(r.record.phone(), "");
            bool written = true;
            QString notKept;
            // notKept receives the same unfit text the lookup showed, so the window can tell the
            // user again on saving.
            EXPECT_TRUE(dir.savecommdat({c.name, "9600", "10.9.9.9", "555-0909", "5009"}, somePorts(),
                                        nullptr, &written, &notKept));
            EXPECT_FALSE(written);
            EXPECT_EQ(notKept, sitefiles::unfitNameText(c.name));
            EXPECT_EQ(readFile(sitePath()), before);
        }
        // The folder named as the record would have been is a site of its own.
        const auto other = dir.findsysname(c.storedAs, c.storedAs);
        // Whether storedAs is found or added, its record must not have taken the values saved
        // under the unfit name.
        ASSERT_TRUE(other.outcome == SiteDirectory::Lookup::Found ||
                    other.outcome == SiteDirectory::Lookup::Added);
        EXPECT_NE(other.record.ipAddress(), "10.9.9.9");
        EXPECT_NE(other.record.port(), "5009");
    }
    // A name the box holds but the one to be added does not: nothing is added.
    const QByteArray before = readFile(sitePath());
    // The search name fits but the name to add does not, so nothing is added and the outcome is
    // still Unfit.
    EXPECT_EQ(dir.findsysname("Plant Q", shortName + "-north").outcome, SiteDirectory::Lookup::Unfit);
    EXPECT_EQ(readFile(sitePath()), before);
    // Each folder's own site: the one named exactly comes first.
    dir.addsystem({home() + "/Plant A", home() + "/Plant A "});
    EXPECT_EQ(dir.chkpath("Plant A "), 1);
    EXPECT_EQ(dir.chkpath("Plant A"), 0);
}

TEST_F(SiteFilesTest, SaveAfterSeedingAppendsTheNextRecord)
{
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2), boardData(v("2"), v("ATZ"))}));
    SiteDirectory dir;
    dir.openfile();
    bool written = false;
    // After seeding 3 sites the current record is 4, so a save with no lookup appends there
    // instead of writing nothing.
    EXPECT_TRUE(dir.savecommdat({"Plant N", "2400", "", "", ""}, somePorts(), nullptr, &written));
    EXPECT_TRUE(written);
    const QByteArray all = readFile(sitePath());
    ASSERT_EQ(all.size(), 4 * 138);
    EXPECT_EQ(all.mid(3 * 138), siteBytes("Plant N", "", "2400", "", ""));
    EXPECT_EQ(all.left(32), pad("Plant A", 32));
}

TEST_F(SiteFilesTest, FailedSaveReportsTheError)
{
    SiteDirectory dir;
    dir.openfile();
    // Every write fails, so the save reports false with error 61.
    setWriteFailureHook([](qint64) { return false; });
    FileError e;
    EXPECT_FALSE(dir.savecommdat({"X", "", "", "", ""}, somePorts(), &e));
    setWriteFailureHook({});
    EXPECT_EQ(e.number, 61);
}

// The port settings are read from a file of any size, and a save keeps what
// lies past their record.
TEST_F(SiteFilesTest, PortSettingsLongerThanTheirRecord)
{
    writeSites({siteBytes("Plant A", "", "2400", "", "4765")});
    const QByteArray rest = QByteArray(70000, 'r');
    // One port record followed by 70000 extra bytes; the test expects the read to take the first
    // 86 bytes and report nothing.
    writeFile(portPath(), pad("3", 2) + pad("ATZ", 32) + nuls(52) + rest);
    SiteDirectory dir;
    const auto res = dir.openfile();
    EXPECT_TRUE(res.reports.isEmpty()) << res.reports.join('|').toStdString();
    EXPECT_TRUE(res.fillPortBoxes);
    EXPECT_EQ(dir.port().directPort(), "3");
    EXPECT_EQ(dir.port().setupString(), "ATZ");
    FileError e;
    ASSERT_TRUE(dir.savecommdat({"Plant A", "2400", "", "", "4765"}, somePorts(), &e)) << e.text().toStdString();
    const QByteArray after = readFile(portPath());
    // The save rewrites only the first 86 bytes with somePorts() and leaves the 70000 bytes after
    // them in place.
    EXPECT_EQ(after.size(), 86 + rest.size());
    EXPECT_EQ(after.mid(86), rest);
    EXPECT_NE(after.left(86), pad("3", 2) + pad("ATZ", 32) + nuls(52));
}

// A site directory that is there and cannot be read (a link to a share not
// mounted, a FIFO) is no first start: it is said so, and neither it nor
// the port settings are written, whatever the window does.
TEST_F(SiteFilesTest, ASiteDirectoryThatCannotBeReadIsNoFirstStart)
{
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        const char* reason;
    };
    // A link into a folder that does not exist, and a FIFO; each case gives its expected error
    // description.
    const Case cases[] = {
        {"link to a share not mounted",
         [this](const QString& p) { return QFile::link(homeFile("share/systemdat.txt"), p); },
         "Path not found: systemdat.txt is a link that leads nowhere"},
        {"FIFO", test::makeFifo, "Path/File access error: systemdat.txt is not a regular file"},
    };
    // The port settings on disk before the start, which must still be the same bytes after every
    // attempt below.
    const QByteArray ports = pad("4", 2) + pad("AT&F", 32) + nuls(52);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous case's link or FIFO is removed so this case can create its own at the same
        // path.
        QFile::remove(sitePath());
        ASSERT_TRUE(c.make(sitePath()));
        writeFile(portPath(), ports);
        ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2), boardData(v("2"), v("ATZ&F"))}));
        const QFileInfo before(sitePath());

        SiteDirectory dir;
        const auto res = dir.openfile();
        // The site directory exists but cannot be read, so there is no seeding even though the
        // database is present.
        EXPECT_FALSE(res.seeded);
        EXPECT_EQ(res.error.description, c.reason);
        EXPECT_EQ(res.reports,
                  QStringList{QStringLiteral("The Site Directory systemdat.txt Cannot Be Read (") + c.reason +
                              "): Neither It Nor The Port Settings Will Be Saved\r\n"});
        EXPECT_TRUE(res.fillPortBoxes); // the port settings are shown as they are
        EXPECT_EQ(dir.port().setupString(), "AT&F");
        // Lookups and saves then fail with the same reason as the open, so nothing is appended or
        // written.
        EXPECT_EQ(dir.findsysname("Plant D", "Plant D").outcome, SiteDirectory::Lookup::Failed);
        FileError e;
        EXPECT_FALSE(dir.savecommdat({"Plant D", "2400", "", "", "4765"}, somePorts(), &e));
        EXPECT_EQ(e.description, c.reason);
        // writeFirstStartFile still reports success, but the file checked next must not appear in
        // the program folder.
        EXPECT_TRUE(Pwsetup::writeFirstStartFile());
        EXPECT_FALSE(QFileInfo::exists(homeFile("Kestrix.dll")));

        EXPECT_EQ(readFile(portPath()), ports);
        const QFileInfo after(sitePath());
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        // Nothing was created through the link: the folder it points into still does not exist.
        EXPECT_FALSE(QFileInfo::exists(homeFile("share")));
    }
}

// Port settings that could not be read (another user's file, a FIFO) are
// the same after the window's save; nothing is written over them.
TEST_F(SiteFilesTest, PortSettingsThatCouldNotBeReadAreNeverWrittenOver)
{
    writeSites({siteBytes("Plant A", "", "2400", "", "4765")});
    const QByteArray ports = pad("4", 2) + pad("AT&F", 32) + nuls(52);
    // Two kinds of unreadable port settings: a file made another user's, and a FIFO.
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "FIFO" : "another user's");
        QFile::remove(portPath());
        std::unique_ptr<test::OtherUsersFile> other;
        if (fifo) {
            ASSERT_TRUE(test::makeFifo(portPath()));
        } else {
            writeFile(portPath(), ports);
            // The helper keeps the file another user's until it is destroyed; other.reset()
            // further down ends that before the contents are read back.
            other = std::make_unique<test::OtherUsersFile>(home(), portPath());
            ASSERT_TRUE(other->made());
        }
        SiteDirectory dir;
        const auto res = dir.openfile();
        // Opening reports 75, but the site directory is still readable, so the lookup below finds
        // "Plant A".
        EXPECT_EQ(res.error.number, 75);
        ASSERT_EQ(dir.findsysname("Plant A", QString()).outcome, SiteDirectory::Lookup::Found);
        FileError e;
        // The save fails with 75 and writes nothing, neither the port settings nor the changed
        // baud of the site record, as the last check shows.
        EXPECT_FALSE(dir.savecommdat({"Plant A", "9600", "", "", "4765"}, somePorts(), &e));
        EXPECT_EQ(e.number, 75);
        EXPECT_EQ(e.description, "commdat.txt could not be read (Path/File access error) and has not been written");
        other.reset();
        EXPECT_EQ(QFileInfo(portPath()).isFile(), !fifo);
        if (!fifo) {
            EXPECT_EQ(readFile(portPath()), ports);
        }
        EXPECT_EQ(readFile(sitePath()), siteBytes("Plant A", "", "2400", "", "4765"));
    }
}

// A site record cut short survives the next site added: the new one goes
// after it, and the cut one is found by later lookups.
TEST_F(SiteFilesTest, ACutSiteRecordSurvivesTheNextSiteAdded)
{
    // Only the first 50 bytes of a record: the full 32-byte name, the phone and part of the baud.
    const QByteArray cut = siteBytes("Plant C", "555-0303", "9600", "10.0.0.3", "4765").left(50);
    writeFile(sitePath(), siteBytes("Plant A", "", "2400", "", "4765") + siteBytes("Plant B", "", "2400", "", "4765") +
                              cut);
    SiteDirectory dir;
    dir.openfile();
    const auto r = dir.findsysname("Plant D", "Plant D");
    ASSERT_EQ(r.outcome, SiteDirectory::Lookup::Added);
    EXPECT_EQ(r.recordNumber, 4);
    const QByteArray all = readFile(sitePath());
    // The cut third record is completed with 88 NULs and the new one is appended as record 4.
    ASSERT_EQ(all.size(), 4 * 138);
    EXPECT_EQ(all.mid(2 * 138, 50), cut);
    EXPECT_EQ(all.mid(3 * 138), siteBytes("Plant D", "", "2400", "127.0.0.1", "4765"));
    // The cut record is still found by name at record 3.
    EXPECT_EQ(dir.findsysname("Plant C", QString()).recordNumber, 3);

    // A save after a fruitless lookup appends after a cut record too.
    writeFile(sitePath(), siteBytes("Plant A", "", "2400", "", "4765") + cut);
    SiteDirectory again;
    again.openfile();
    // Two records on disk (one whole, one cut), so the place after the last one is 3.
    EXPECT_EQ(again.findsysname("Plant E", QString()).recordNumber, 3);
    bool written = false;
    ASSERT_TRUE(again.savecommdat({"Plant E", "2400", "", "", "4765"}, somePorts(), nullptr, &written));
    EXPECT_TRUE(written);
    // The save writes record 3 at offset 276, after the cut record, whose 50 bytes stay.
    EXPECT_EQ(readFile(sitePath()).mid(138, 50), cut);
    EXPECT_EQ(readFile(sitePath()).mid(2 * 138, 32), pad("Plant E", 32));
}

TEST_F(SiteFilesTest, OlderSiteFileConvertsToTheCurrentRecords)
{
    const QByteArray a = siteBytes("Plant A", "555", "2400", "10.0.0.1", "4765");
    const QByteArray b = siteBytes("Plant B", "", "9600", "", "");
    // The older layout: each record is 138 bytes followed by 43 more, 181 in all, and a 7-byte
    // remainder that is no whole record.
    writeFile(sitePath(), a + "abc" + QByteArray(40, 'q') + b + "xyz" + QByteArray(40, 'r') + "partial");
    writeFile(homeFile("systemdat2.txt"), QByteArray(3 * 138, 'k'));
    ASSERT_TRUE(sitefiles::convertsysfile(nullptr));
    // The two whole records are written over the start of systemdat2.txt. Its third 138-byte block
    // of k's stays, so the target is not truncated, and the 7-byte remainder is not copied.
    EXPECT_EQ(readFile(homeFile("systemdat2.txt")), a + b + QByteArray(138, 'k'));
    EXPECT_EQ(readFile(sitePath()).size(), 2 * 181 + 7); // the older file is left alone
}

// ---------------------------------------------------------------------------
// New job defaults

TEST_F(SiteFilesTest, NewJobTakesAddressAndPortOfTheFirstSeedRow)
{
    QString ip = "x", port = "y", why;
    // No database yet: the call fails, gives a reason, and leaves the address empty.
    EXPECT_FALSE(sitefiles::newJobDefaults(ip, port, &why));
    EXPECT_FALSE(why.isEmpty());
    EXPECT_EQ(ip, "");
    ASSERT_TRUE(test::jet4::writeFile(dbPath(), {systemNumbers(2)}));
    // The defaults come from the first seed row, the one seeding passes over.
    ASSERT_TRUE(sitefiles::newJobDefaults(ip, port, &why));
    EXPECT_EQ(ip, "10.9.9.9");
    EXPECT_EQ(port, "4765");
}

// ---------------------------------------------------------------------------
// Two members at once

// Runs mine here and theirs in a second process that starts its change
// while this one is writing the site directory (its write held up for a
// moment), and waits for both. True when both succeeded.
bool atOnce(const std::function<bool()>& mine, const std::function<bool()>& theirs)
{
    // A pipe used as a start signal: the child blocks reading one byte from it before running
    // theirs.
    int go[2];
    if (::pipe(go) != 0)
        return false;
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0) {
        ::close(go[1]);
        char c = 0;
        // The child runs theirs only after the signal byte arrives, then exits 0 only if theirs
        // succeeded.
        const bool ok = ::read(go[0], &c, 1) == 1 && theirs();
        ::_exit(ok ? 0 : 1);
    }
    ::close(go[0]);
    // Sends the signal once and closes the write end. Setting go[1] to −1 makes later calls do
    // nothing.
    auto start = [&go] {
        if (go[1] >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(go[1], "g", 1);
            ::close(go[1]);
            go[1] = -1;
        }
    };
    setWriteFailureHook([&start](qint64 end) {
        // Of these two files only site-directory writes end on a multiple of 138; the port file's
        // 86 bytes never do. For example, a write ending at 552 (4 × 138) starts the child and
        // then holds this write for 150 ms, so their change happens during it.
        if (end % siterecord::kLength == 0 && end > 0) { // the site directory's write
            start();
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return true;
    });
    const bool ok = mine();
    setWriteFailureHook({});
    // If mine made no site-directory write, the child is started here so waitpid cannot block
    // forever.
    start();
    int status = 0;
    // Theirs counts as a success only if the child exited normally with status 0.
    const bool theirsOk = ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return ok && theirsOk;
}

// Two members change the site directory at once: two sites' settings, two
// new jobs, a site added by a lookup and a new job. Both changes stay.
TEST_F(LookupTest, TwoMembersChangesAtOnceBothStay)
{
    const QByteArray plantA = siteBytes("Plant A", "555-0101", "9600", "192.168.1.20", "4801");
    const QByteArray plantB = siteBytes("Plant B", "", "2400", "", "4765");
    const QByteArray plantC = siteBytes("plant c", "", "", "", "");
    // A new job appends a record named `name` with baud 2400 and port 4765, without using any
    // lookup.
    auto newJob = [](const QByteArray& name) {
        return [name] {
            return sitefiles::appendSite(siterecord::fromBytes(siteBytes(name, "", "2400", "", "4765")),
                                         nullptr, nullptr);
        };
    };
    // A second window on the same program folder, opened once; each case's before lookups set
    // where it will save.
    SiteDirectory other;
    other.openfile();
    struct Case {
        const char* what;
        std::function<void()> before; // the lookups each member made
        std::function<bool()> mine, theirs;
        // In the third case the lookup adds Plant D at record 4; with the child's append racing
        // it, the expected records past the third may come in either order.
        QList<QByteArray> after; // the records; past the third, in either order
    };
    const QList<Case> cases = {
        {"two sites saved",
         [&] {
             dir.findsysname("Plant A", QString());
             other.findsysname("Plant B", QString());
         },
         [&] {
             return dir.savecommdat({"Plant A", "19200", "10.0.0.1", "555-0101", "4801"}, somePorts(),
                                    nullptr);
         },
         [&] {
             return other.savecommdat({"Plant B", "2400", "10.0.0.2", "", "4802"}, somePorts(), nullptr);
         },
         {siteBytes("Plant A", "555-0101", "19200", "10.0.0.1", "4801"),
          siteBytes("Plant B", "", "2400", "10.0.0.2", "4802"), plantC}},
        {"two new jobs",
         [] {},
         newJob("Job X"),
         newJob("Job Y"),
         {plantA, plantB, plantC, siteBytes("Job X", "", "2400", "", "4765"),
          siteBytes("Job Y", "", "2400", "", "4765")}},
        {"a site added and a new job",
         [] {},
         [&] { return dir.findsysname("Plant D", "Plant D").outcome == SiteDirectory::Lookup::Added; },
         newJob("Job Y"),
         {plantA, plantB, plantC, siteBytes("Plant D", "", "2400", "127.0.0.1", "4765"),
          siteBytes("Job Y", "", "2400", "", "4765")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same three records, since the previous case grew or changed
        // the file.
        writeSites({plantA, plantB, plantC});
        c.before();
        ASSERT_TRUE(atOnce(c.mine, c.theirs));
        const QByteArray all = readFile(sitePath());
        // Both changes stayed only if the file holds exactly the expected number of whole records.
        EXPECT_EQ(all.size(), c.after.size() * 138) << all.toStdString();
        QStringList found, want;
        for (qsizetype i = 0; i < c.after.size(); ++i) {
            found.append(QString::fromLatin1(all.mid(i * 138, 138)));
            want.append(QString::fromLatin1(c.after[i]));
        }
        // The records past the third are in the order the two made them.
        std::sort(found.begin() + 3, found.end());
        std::sort(want.begin() + 3, want.end());
        EXPECT_EQ(found, want);
    }
}

// Two members of a team save two sites at once in their shared folder (the
// team's group, set-group-ID, umask 002): the second's save of the site
// directory the first made is written in place. Both changes stay, and the
// directory stays the first member's, the team's and group-writable.
TEST_F(LookupTest, TwoMembersOfATeamSavingTwoSitesAtOnceBothKeepTheirChange)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members of a team";
    // Unused ids standing for the team's group and two of its members.
    constexpr unsigned kTeam = 5300, kMemberA = 5301, kMemberB = 5302;
    // Only the group write bit is masked, as for a team sharing a folder. The old mask is restored
    // after both saves.
    const mode_t umask = ::umask(002);
    ASSERT_EQ(::chown(QFile::encodeName(home()).constData(), 0, kTeam), 0);
    // Set-group-ID on the folder, so files made in it belong to the team's group.
    ASSERT_EQ(::chmod(QFile::encodeName(home()).constData(), 02775), 0);
    for (const QString& f : {sitePath(), portPath()}) {
        // Both files start as member A's, in the team's group and group-writable.
        ASSERT_EQ(::chown(QFile::encodeName(f).constData(), kMemberA, kTeam), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0664), 0);
    }
    SiteDirectory other;
    other.openfile();
    ASSERT_EQ(dir.findsysname("Plant A", QString()).outcome, SiteDirectory::Lookup::Found);
    ASSERT_EQ(other.findsysname("Plant B", QString()).outcome, SiteDirectory::Lookup::Found);
    const bool saved = atOnce(
        [&] {
            // Each process switches to its member with the team as a supplementary group before
            // saving, and fails if the switch did not succeed.
            const test::AsUser a(kMemberA, kMemberA, {kTeam});
            return a.ok() && dir.savecommdat({"Plant A", "19200", "10.0.0.1", "555-0101", "4801"},
                                             somePorts(), nullptr);
        },
        [&] {
            const test::AsUser b(kMemberB, kMemberB, {kTeam});
            return b.ok() &&
                   other.savecommdat({"Plant B", "2400", "10.0.0.2", "", "4802"}, somePorts(), nullptr);
        });
    ::umask(umask);
    EXPECT_TRUE(saved);
    const QByteArray all = readFile(sitePath());
    EXPECT_EQ(QString::fromLatin1(all.left(138)),
              QString::fromLatin1(siteBytes("Plant A", "555-0101", "19200", "10.0.0.1", "4801")));
    EXPECT_EQ(QString::fromLatin1(all.mid(138, 138)),
              QString::fromLatin1(siteBytes("Plant B", "", "2400", "10.0.0.2", "4802")));
    EXPECT_EQ(all.size(), 3 * 138);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sitePath()).constData(), &st), 0);
    // The directory written by member B must still be member A's, in the team's group and mode
    // 0664, so B's save wrote in place.
    EXPECT_EQ(st.st_uid, kMemberA);
    EXPECT_EQ(st.st_gid, kTeam);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
}

// Saved by root in another user's program folder, the port settings and the
// site directory stay that user's: owner, group and mode as they were.
TEST_F(LookupTest, ASaveByRootLeavesTheFilesToTheirOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to save another user's files";
    const struct {
        QString path;
        unsigned mode;
    } files[] = {{portPath(), 0640}, {sitePath(), 0664}};
    for (const auto& f : files) {
        const QByteArray name = QFile::encodeName(f.path);
        // Both files are given to an arbitrary other owner and group, with different modes, before
        // root saves.
        ASSERT_EQ(::chown(name.constData(), 12345, 23456), 0);
        ASSERT_EQ(::chmod(name.constData(), f.mode), 0);
    }
    ASSERT_EQ(dir.findsysname("Plant B", QString()).outcome, SiteDirectory::Lookup::Found);
    bool written = false;
    EXPECT_TRUE(dir.savecommdat({"Plant B", "19200", "10.0.0.9", "555-0202", "4000"}, somePorts(), nullptr,
                                &written));
    EXPECT_TRUE(written);
    EXPECT_EQ(readFile(portPath()), somePortBytes());
    for (const auto& f : files) {
        SCOPED_TRACE(f.path.toStdString());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(f.path).constData(), &st), 0);
        // Owner, group and every mode bit, including set-ID bits (hence 07777), must be as before
        // the save.
        EXPECT_EQ(st.st_uid, 12345u);
        EXPECT_EQ(st.st_gid, 23456u);
        EXPECT_EQ(st.st_mode & 07777, f.mode);
    }
}

} // namespace
} // namespace tvx
