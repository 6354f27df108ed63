// The seed-database reader over Access files made by the Jet 4 writer, the
// database a new program folder gets, and a check that mdbtools' own programs
// read those files the same way.

#include "common/recordfile.h"
#include "seeddb/seeddb.h"
#include "support/jet4writer.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <random>

namespace tvx {
namespace {

using test::jet4::Column;
using test::jet4::Table;
using test::jet4::Type;
using test::jet4::Value;
using test::jet4::null;
using test::jet4::v;

Table systemNumbers()
{
    Table t{QStringLiteral("System Numbers"),
            {{"System Name"},
             {"Phone#"},
             {"pollfilename"},
             {"ipaddress"},
             {"port"},
             {"ID", Type::Long},
             {"notes"}},
            {}};
    t.rows.append({v("Template"), v("555-0100"), v("2400"), v("10.0.0.1"), v("4765"), v("1"), null});
    t.rows.append(
        {v("Plant A"), null, v(""), v("192.168.10.20"), v("4800"), v("-2"), v("Müller, \"north\"")});
    t.rows.append({v("Plant B"), v("1 (800) 555-0199"), v("9600"), null, null, null, v("")});
    return t;
}

Table boardData()
{
    Table t{QStringLiteral("BoardData"),
            {{"boardaddress", Type::Integer}, {"boardname"}, {"pointassigndo1"}},
            {}};
    t.rows.append({v("3"), v("AT&F&C1&D2"), v("10.1.1.50")});
    return t;
}

// Fixture whose dir_ is a fresh QTemporaryDir for each test, removed with its contents when the
// test ends; path() defaults to plist.mdb, so tests that do not name a file all write, read and
// rewrite that one file.
class SeedDatabaseTest : public ::testing::Test {
protected:
    QString path(const QString& name = QStringLiteral("plist.mdb")) const { return dir_.filePath(name); }
    QString writeDefault()
    {
        const QString p = path();
        // EXPECT rather than ASSERT: a failed write still hands back the path, and the test then
        // fails again at the read instead of stopping here.
        EXPECT_TRUE(test::jet4::writeFile(p, {systemNumbers(), boardData()}));
        return p;
    }
    QTemporaryDir dir_;
};

// ---------------------------------------------------------------------------
// mdbtools' own programs read what the writer makes.

QString runTool(const QString& program, const QStringList& args, int* exitCode)
{
    // Runs a tool and returns only its standard output; standard error is dropped, so a tool's
    // warnings never disturb the comparisons.
    QProcess p;
    p.start(program, args);
    // After 30 s the process is killed and waited for, so the QProcess is not destroyed while its
    // child still runs; a timeout and a crash both report exit code -1.
    if (!p.waitForFinished(30000)) {
        p.kill();
        p.waitForFinished();
        *exitCode = -1;
        return {};
    }
    *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(SeedDatabaseTest, MdbToolsReadTheWrittenFile)
{
    const QString tables = QStandardPaths::findExecutable(QStringLiteral("mdb-tables"));
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    // Both tools are needed, so the test is skipped, not failed, where either is missing.
    if (tables.isEmpty() || exporter.isEmpty())
        GTEST_SKIP() << "mdbtools' mdb-tables and mdb-export are not installed (package mdbtools)";
    const QString file = writeDefault();

    int rc = 0;
    // With -1 the tool prints one table name per line, in the order the list was given to
    // writeFile.
    EXPECT_EQ(runTool(tables, {QStringLiteral("-1"), file}, &rc),
              QStringLiteral("System Numbers\nBoardData\n"));
    EXPECT_EQ(rc, 0);

    // In mdb-export's CSV, text is quoted and the Long ID is not; a quote inside text is doubled.
    // NULL and empty text both export as nothing: in the Plant A row, Phone# (NULL) and
    // pollfilename ("") are the two empty fields between "Plant A" and the address.
    EXPECT_EQ(runTool(exporter, {file, QStringLiteral("System Numbers")}, &rc),
              QStringLiteral("System Name,Phone#,pollfilename,ipaddress,port,ID,notes\n"
                             "\"Template\",\"555-0100\",\"2400\",\"10.0.0.1\",\"4765\",1,\n"
                             "\"Plant A\",,,\"192.168.10.20\",\"4800\",-2,\"Müller, \"\"north\"\"\"\n"
                             "\"Plant B\",\"1 (800) 555-0199\",\"9600\",,,,\n"));
    EXPECT_EQ(rc, 0);
    EXPECT_EQ(runTool(exporter, {file, QStringLiteral("BoardData")}, &rc),
              QStringLiteral("boardaddress,boardname,pointassigndo1\n3,\"AT&F&C1&D2\",\"10.1.1.50\"\n"));
    EXPECT_EQ(rc, 0);
}

// 600 rows of about 30 characters each are far more than one 4096-byte page holds, so the export
// must follow the table's data across pages and keep the rows in order.
TEST_F(SeedDatabaseTest, MdbToolsReadRowsSpreadOverSeveralPages)
{
    const QString exporter = QStandardPaths::findExecutable(QStringLiteral("mdb-export"));
    if (exporter.isEmpty())
        GTEST_SKIP() << "mdbtools' mdb-export is not installed (package mdbtools)";
    Table big{QStringLiteral("Big"), {{"Name"}, {"N", Type::Long}}, {}};
    QString expected = QStringLiteral("Name,N\n");
    for (int i = 0; i < 600; ++i) {
        big.rows.append({QStringLiteral("Site number %1 of the long list").arg(i), QString::number(i)});
        expected += QStringLiteral("\"Site number %1 of the long list\",%1\n").arg(i);
    }
    ASSERT_TRUE(test::jet4::writeFile(path(), {big}));
    int rc = 0;
    EXPECT_EQ(runTool(exporter, {path(), QStringLiteral("Big")}, &rc), expected);
    EXPECT_EQ(rc, 0);
}

// ---------------------------------------------------------------------------
// The reader

TEST_F(SeedDatabaseTest, ReadsEveryRowWithEveryField)
{
    const QString file = writeDefault();
    auto db = openSeedDatabase(file);
    QList<SeedRecord> rows;
    // Preset to a non-empty text, so the check below proves that a successful read clears the
    // reason.
    QString why = QStringLiteral("unchanged");
    ASSERT_TRUE(db->readTable(QStringLiteral("System Numbers"), rows, &why)) << why.toStdString();
    EXPECT_TRUE(why.isEmpty());
    ASSERT_EQ(rows.size(), 3);
    for (const SeedRecord& r : rows)
        EXPECT_EQ(r.size(), 7); // every field, NULL ones included

    EXPECT_EQ(rows[0].value("System Name"), "Template");
    EXPECT_EQ(rows[0].value("Phone#"), "555-0100");
    EXPECT_EQ(rows[0].value("ID"), "1");
    // NULL and empty text both read as empty text.
    EXPECT_EQ(rows[1].value("Phone#"), "");
    // The NULL field is still a key in the record; only its value is empty.
    EXPECT_TRUE(rows[1].contains("Phone#"));
    EXPECT_EQ(rows[1].value("pollfilename"), "");
    EXPECT_EQ(rows[1].value("ID"), "-2");
    EXPECT_EQ(rows[1].value("notes"), QString::fromUtf8("Müller, \"north\""));
    EXPECT_EQ(rows[2].value("ipaddress"), "");
    EXPECT_EQ(rows[2].value("ID"), "");
    EXPECT_EQ(rows[2].value("Phone#"), "1 (800) 555-0199");

    // rows still holds three records here; getting one back shows that readTable replaces the list
    // rather than appending to it.
    ASSERT_TRUE(db->readTable(QStringLiteral("BoardData"), rows, &why));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value("boardaddress"), "3");
    EXPECT_EQ(rows[0].value("boardname"), "AT&F&C1&D2");
}

TEST_F(SeedDatabaseTest, TableNamesMatchWithoutRegardToCase)
{
    const QString file = writeDefault();
    QList<SeedRecord> rows;
    // A null reason pointer is accepted.
    EXPECT_TRUE(openSeedDatabase(file)->readTable(QStringLiteral("boarddata"), rows, nullptr));
    EXPECT_EQ(rows.size(), 1);
}

TEST_F(SeedDatabaseTest, EmptyTableAndLongTable)
{
    // The empty table is written after the long one. Row 5 holds a 255-character text, and the
    // last row is 699, port 4000 + 699 = 4699.
    Table empty{QStringLiteral("BoardData"), {{"boardaddress"}, {"boardname"}}, {}};
    Table big{QStringLiteral("System Numbers"), {{"System Name"}, {"port", Type::Long}}, {}};
    const QString longText(255, QChar(u'x'));
    for (int i = 0; i < 700; ++i)
        big.rows.append({i == 5 ? longText : QStringLiteral("S%1").arg(i), QString::number(4000 + i)});
    ASSERT_TRUE(test::jet4::writeFile(path(), {big, empty}));
    auto db = openSeedDatabase(path());
    QList<SeedRecord> rows;
    ASSERT_TRUE(db->readTable(QStringLiteral("BoardData"), rows, nullptr));
    EXPECT_TRUE(rows.isEmpty());
    ASSERT_TRUE(db->readTable(QStringLiteral("System Numbers"), rows, nullptr));
    ASSERT_EQ(rows.size(), 700);
    EXPECT_EQ(rows[5].value("System Name"), longText);
    EXPECT_EQ(rows[699].value("System Name"), "S699");
    EXPECT_EQ(rows[699].value("port"), "4699");
}

TEST_F(SeedDatabaseTest, MissingTableFailsWithReason)
{
    const QString file = writeDefault();
    // Prefilled, so the test shows that a failed read leaves the list empty rather than untouched.
    QList<SeedRecord> rows{SeedRecord{{"x", "y"}}};
    QString why;
    EXPECT_FALSE(openSeedDatabase(file)->readTable(QStringLiteral("Nothing Here"), rows, &why));
    EXPECT_TRUE(rows.isEmpty());
    EXPECT_TRUE(why.contains("Nothing Here")) << why.toStdString();
}

// Files that are not (or no longer) databases: every read fails with a
// reason and the program goes on.
TEST_F(SeedDatabaseTest, UnreadableFilesFailWithReason)
{
    // build gives the file's bytes in memory. The cases below damage whole 4096-byte pages, with
    // page 0 the header: zeroPage blanks one page, and garble fills one with a fixed repeating
    // pattern.
    const QByteArray good = test::jet4::build({systemNumbers(), boardData()});
    ASSERT_FALSE(good.isEmpty());
    auto zeroPage = [&](int page) {
        QByteArray b = good;
        b.replace(page * 4096, 4096, QByteArray(4096, '\0'));
        return b;
    };
    auto garble = [&](int page) {
        QByteArray b = good;
        for (int i = 0; i < 4096; ++i)
            b[page * 4096 + i] = char((i * 37 + 11) & 0xFF);
        return b;
    };
    struct Case {
        const char* what;
        QByteArray content;
    };
    QByteArray wrongMagic = good;
    // Overwrites 15 bytes at offset 4, the bytes this case treats as the signature.
    wrongMagic.replace(4, 15, "Standard Foo DB");
    QByteArray jet3 = good;
    jet3[0x14] = 0;
    // Every case must fail with a non-empty reason and an empty list. "cut inside a page" is three
    // whole pages plus 100 bytes of the fourth.
    const QList<Case> cases = {
        {"empty file", QByteArray()},          {"text file", QByteArray("System Name,Phone#\nPlant A,555\n")},
        {"header page only", good.left(4096)}, {"cut inside a page", good.left(3 * 4096 + 100)},
        {"wrong signature", wrongMagic},       {"other version", jet3},
        {"usage maps zeroed", zeroPage(1)},    {"catalog definition zeroed", zeroPage(2)},
        {"catalog rows zeroed", zeroPage(3)},  {"catalog definition garbled", garble(2)},
        {"catalog rows garbled", garble(3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile f(path());
        // Truncate makes each case replace the last one's content, so no case can pass on a
        // leftover.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        QList<SeedRecord> rows;
        QString why;
        EXPECT_FALSE(openSeedDatabase(path())->readTable(QStringLiteral("System Numbers"), rows, &why));
        EXPECT_FALSE(why.isEmpty());
        EXPECT_TRUE(rows.isEmpty());
    }
}

TEST_F(SeedDatabaseTest, MissingFileOrFolderFailsWithReason)
{
    QList<SeedRecord> rows;
    QString why;
    // The reason for a missing file names the file.
    EXPECT_FALSE(openSeedDatabase(path("absent.mdb"))->readTable(QStringLiteral("BoardData"), rows, &why));
    EXPECT_TRUE(why.contains("absent.mdb")) << why.toStdString();
    // A folder named like a database file must fail too, with a reason.
    ASSERT_TRUE(QDir(dir_.path()).mkdir("folder.mdb"));
    EXPECT_FALSE(openSeedDatabase(path("folder.mdb"))->readTable(QStringLiteral("BoardData"), rows, &why));
    EXPECT_FALSE(why.isEmpty());
}

// Damage anywhere in the file may make a read fail but never brings the
// program down.
TEST_F(SeedDatabaseTest, DamagedFilesNeverCrashTheReader)
{
    const QByteArray good = test::jet4::build({systemNumbers(), boardData()});
    // Fixed seed: every run damages the same 400 files, so a crash can be reproduced.
    std::mt19937 rng(20240611);
    const int pages = int(good.size() / 4096);
    for (int round = 0; round < 400; ++round) {
        QByteArray b = good;
        const int hits = 1 + int(rng() % 8);
        for (int h = 0; h < hits; ++h) {
            // Mostly the structural pages; the header stays readable.
            const int page = 1 + int(rng() % (pages - 1));
            // One time in three a byte anywhere in the page is hit; otherwise one of its first 128
            // bytes, where the page's own fields lie.
            const int at = page * 4096 + (rng() % 3 == 0 ? int(rng() % 4096) : int(rng() % 128));
            b[at] = char(rng() & 0xFF);
        }
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        QList<SeedRecord> rows;
        QString why;
        auto db = openSeedDatabase(path());
        // Results and reasons are ignored; the test only needs both reads to return.
        db->readTable(QStringLiteral("System Numbers"), rows, &why);
        db->readTable(QStringLiteral("BoardData"), rows, &why);
    }
    SUCCEED();
}

// The database a new program folder gets: every table and field the two
// programs read, the connection window's defaults, nothing else filled in.
TEST_F(SeedDatabaseTest, NewFolderDatabaseHoldsWhatBothProgramsRead)
{
    ASSERT_TRUE(createSeedDatabase(path()));
    QList<SeedRecord> numbers, boards;
    QString why;
    ASSERT_TRUE(openSeedDatabase(path())->readTable(QStringLiteral("System Numbers"), numbers, &why))
        << why.toStdString();
    ASSERT_EQ(numbers.size(), 1);
    // At least seven fields, not exactly seven, since the row may carry more.
    EXPECT_GE(numbers[0].size(), 7); // the site seeding then takes the address fields
    for (const char* f : {"System Name", "Phone#", "pollfilename", "ipaddress", "port"}) {
        EXPECT_TRUE(numbers[0].contains(f)) << f;
        EXPECT_EQ(numbers[0].value(f), "") << f;
    }
    ASSERT_TRUE(openSeedDatabase(path())->readTable(QStringLiteral("BoardData"), boards, &why)) << why.toStdString();
    ASSERT_EQ(boards.size(), 1);
    EXPECT_EQ(boards[0].value("boardaddress"), "1");
    EXPECT_EQ(boards[0].value("boardname"), "ATX7&H1&R1&K3&B1&A3S7=60S11=60E0V1");
    for (const char* f : {"pointassigndo1", "pointassigndo2", "pointassigndo3", "pointassigndo5", "pointassigndo6",
                          "pointassigndo7"}) {
        EXPECT_TRUE(boards[0].contains(f)) << f;
        EXPECT_EQ(boards[0].value(f), "") << f;
    }
}

TEST_F(SeedDatabaseTest, NewFolderDatabaseNeverReplacesAFileAndIsWrittenWholeOrNotAtAll)
{
    // A file already at the path is kept byte for byte, and createSeedDatabase still reports
    // success.
    QFile f(path());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("the installer's own");
    f.close();
    EXPECT_TRUE(createSeedDatabase(path()));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "the installer's own");
    f.close();

    // A write that fails half-way leaves no file and no temporary behind.
    const QString fresh = path("fresh.mdb");
    // The hook returns true for any end offset up to 4096, so the write fails while the first page
    // is still being written.
    setWriteFailureHook([](qint64 end) { return end <= 4096; });
    FileError err;
    EXPECT_FALSE(createSeedDatabase(fresh, &err));
    // The hook is cleared before the checks, so the create at the end of the test writes normally.
    setWriteFailureHook({});
    EXPECT_EQ(err.number, 61);
    EXPECT_FALSE(QFile::exists(fresh));
    // Hidden files are listed too, so a leftover temporary file would show up; only the first test
    // file may remain.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"plist.mdb"});
    EXPECT_TRUE(createSeedDatabase(fresh));
    EXPECT_TRUE(QFile::exists(fresh));
}

TEST_F(SeedDatabaseTest, TestsCanPutAnotherReaderInPlace)
{
    // Returns the same single record whatever table or file is asked for.
    struct Fixed : SeedDatabase {
        bool readTable(const QString&, QList<SeedRecord>& rows, QString*) override
        {
            rows = {SeedRecord{{"boardaddress", "7"}}};
            return true;
        }
    };
    // The factory decides what openSeedDatabase builds, so a file that does not exist is never
    // opened here.
    setSeedDatabaseFactory([](const QString&) { return std::make_unique<Fixed>(); });
    QList<SeedRecord> rows;
    EXPECT_TRUE(openSeedDatabase(path("absent.mdb"))->readTable("BoardData", rows, nullptr));
    EXPECT_EQ(rows.value(0).value("boardaddress"), "7");
    // An empty factory restores the file reader, so the missing file fails again.
    setSeedDatabaseFactory({});
    EXPECT_FALSE(openSeedDatabase(path("absent.mdb"))->readTable("BoardData", rows, nullptr));
}

} // namespace
} // namespace tvx
