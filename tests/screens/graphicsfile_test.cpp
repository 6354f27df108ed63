// The graphics file, its element records and the walks over them, without a window.

#include "screens/graphics/elements.h"
#include "screens/graphics/graphicsfile.h"
#include "support/specialfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tvx;
using namespace tvx::screens;

namespace {

// Builds the edit for a new analog-input element on screen 0; with increcord and elementType both
// set, save puts it in the next free record, so on a fresh file the first call lands in 101 and
// the next in 102.
ElementEdit aidata(const QString& name = QStringLiteral("T1"))
{
    ElementEdit e;
    e.editscreen = 0;
    e.typedata = QStringLiteral("AIDATA");
    e.bdat = {name, {}, {}, QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2000"),
              QStringLiteral("3000"), QStringLiteral("655"), QStringLiteral("255"), QStringLiteral("0")};
    e.digit = QStringLiteral("000.0");
    e.increcord = true;
    e.elementType = true;
    return e;
}

// Each test gets its own temporary directory, so the graphics file starts absent and the first
// open creates it.
class GraphicsFileTest : public ::testing::Test {
protected:
    QString path() const { return GraphicsFile::pathFor(dir.path()); }
    // Reads the raw file so checks can compare exact bytes before and after a save; a failed open
    // is reported but still returns an empty array.
    QByteArray bytes() const
    {
        QFile f(path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    // Opens a second GraphicsFile from disk, so checks see what save wrote rather than what the
    // object under test holds in memory.
    GraphicsFile reread() const
    {
        GraphicsFile g;
        EXPECT_TRUE(g.open(path(), nullptr));
        return g;
    }
    QTemporaryDir dir;
    GraphicsFile file;
};

TEST_F(GraphicsFileTest, NewJobFirstElementAndDeletion)
{
    ASSERT_TRUE(file.open(path(), nullptr));
    EXPECT_TRUE(QFile::exists(path()));
    EXPECT_EQ(file.recordnum, 0);

    QString msg;
    // save returns the record it wrote, or zero when it refuses, so 101 is the first element
    // record an empty file hands out.
    ASSERT_EQ(file.save(aidata(), &msg), 101) << msg.toStdString();
    const QByteArray b = bytes();
    // The whole file is written at once: 2001 fixed records of 128 bytes, numbered 0 to 2000,
    // though only one element is in use.
    ASSERT_EQ(b.size(), 2001 * 128);
    GraphicsFile g = reread();
    EXPECT_EQ(g.record(101), QStringLiteral("0,AIDATA,T1,1,3,2000,3000,655,255,101,0,000.0"));
    // Record 100 holds the next free record as text, one past the element just written.
    EXPECT_EQ(g.record(100), QStringLiteral("102"));
    EXPECT_EQ(g.record(66), QStringLiteral("0"));
    EXPECT_EQ(g.record(67), QStringLiteral("0"));
    // After a fresh read recordnum follows the number stored in record 100.
    EXPECT_EQ(g.recordnum, 102);
    // Record 101 is slot 102 of the file: length 45, little-endian.
    EXPECT_EQ(b.mid(101 * 128, 2), QByteArray("\x2d\x00", 2));

    // Deleting keeps the record in place: the type becomes Deleted and the middle fields stars,
    // while the screen, the record's own number 101 and the last two fields stay.
    ASSERT_TRUE(file.deleteElement(101, &msg));
    EXPECT_EQ(reread().record(101), QStringLiteral("0,Deleted,*,*,*,*,*,*,*,101,0,000.0"));
}

TEST_F(GraphicsFileTest, SavesGoToTheRightRecord)
{
    ASSERT_TRUE(file.open(path(), nullptr));
    ASSERT_EQ(file.save(aidata(QStringLiteral("A")), nullptr), 101);
    ASSERT_EQ(file.save(aidata(QStringLiteral("B")), nullptr), 102);

    // An edited element keeps its own record, whatever was split last.
    ElementEdit edit = aidata(QStringLiteral("A2"));
    edit.increcord = false;
    // An edit names the record it was loaded from instead of taking a new one; the last new record
    // was 102, yet A2 replaces 101.
    edit.loadedRecord = 101;
    // xadj is written into record 66 and read back as the number xadjust.
    edit.xadj = QStringLiteral("1.5");
    ASSERT_EQ(file.save(edit, nullptr), 101);
    GraphicsFile g = reread();
    EXPECT_TRUE(g.record(101).startsWith(QStringLiteral("0,AIDATA,A2,")));
    EXPECT_TRUE(g.record(102).startsWith(QStringLiteral("0,AIDATA,B,")));
    EXPECT_EQ(g.record(66), QStringLiteral("1.5"));
    EXPECT_DOUBLE_EQ(g.xadjust, 1.5);
    // The two new elements moved the next free record from 101 to 103; saving the edit did not
    // move it.
    EXPECT_EQ(g.recordnum, 103);

    // "Setup Buttons" with Add New: the free record is written, recordnum stays.
    ElementEdit buttons = aidata(QStringLiteral("X"));
    // Without the element type the free record 103 is still written, but recordnum is not
    // advanced, so another Add New would write 103 again.
    buttons.elementType = false;
    ASSERT_EQ(file.save(buttons, nullptr), 103);
    EXPECT_EQ(file.recordnum, 103);

    // No element type and no Add New: no element record is touched.
    buttons.increcord = false;
    // Zero is save's "nothing written" result, not a record number.
    ASSERT_EQ(file.save(buttons, nullptr), 0);
}

TEST_F(GraphicsFileTest, RefusedSavesLeaveFileAndMemory)
{
    ASSERT_TRUE(file.open(path(), nullptr));
    ASSERT_EQ(file.save(aidata(), nullptr), 101);
    const QByteArray before = bytes();

    struct Case {
        const char* what;
        // Each case damages either the freshly read file image or the edit before the save is
        // tried.
        std::function<void(GraphicsFile&, ElementEdit&)> prepare;
    };
    // A 127-character picture path in record 40 plus its two length bytes needs 129 bytes, one
    // more than a record; recordnum 2001 is past the last record 2000; a comma would split a field
    // of the comma-separated record; 2300 lies beyond the file.
    const Case cases[] = {
        {"picture path of 127 characters", [](GraphicsFile& f, ElementEdit&) { f.setRecord(40, QString(127, 'p')); }},
        {"no free record", [](GraphicsFile& f, ElementEdit&) { f.recordnum = 2001; }},
        {"comma in a field", [](GraphicsFile&, ElementEdit& e) { e.bdat[0] = QStringLiteral("a,b"); }},
        {"edited record out of range", [](GraphicsFile&, ElementEdit& e) { e.increcord = false; e.loadedRecord = 2300; }},
    };
    for (const Case& c : cases) {
        // A fresh image per case keeps one case's change out of the next.
        GraphicsFile g = reread();
        ElementEdit e = aidata(QStringLiteral("N"));
        c.prepare(g, e);
        const int num = g.recordnum;
        QString msg;
        EXPECT_FALSE(g.save(e, &msg)) << c.what;
        EXPECT_FALSE(msg.isEmpty()) << c.what;
        EXPECT_EQ(g.recordnum, num) << c.what;
        // The record that would have been taken must stay empty; with recordnum 2001 there is no
        // such record to look at.
        EXPECT_TRUE(g.record(num).isEmpty() || num > 2000) << c.what;
        // The file on disk must still be byte for byte the one written before the loop.
        EXPECT_EQ(bytes(), before) << c.what;
    }
}

// splitElement fills fields 1 to 12 of an Element: a short text leaves the rest empty, text past
// the twelfth field is dropped, and empty fields between commas stay empty.
TEST(ElementRecord, SplitsTwelveFields)
{
    const struct {
        const char* text;
        int fieldCount;
        const char* field12;
    } cases[] = {
        {"0,AIDATA,T1,1,3,2000,3000,655,255,101,0,000.0", 12, "000.0"},
        {"0,AIDATA,T1", 3, ""},
        {"0,AIDATA,T1,1,3,2000,3000,655,255,101,0,000.0,extra", 12, "000.0"},
        {",,,,,,,,,,,", 0, ""},
    };
    for (const auto& c : cases) {
        const Element e = splitElement(QString::fromLatin1(c.text));
        int filled = 0;
        for (int k = 1; k <= 12; ++k)
            filled += e[k].isEmpty() ? 0 : 1;
        EXPECT_EQ(filled, c.fieldCount) << c.text;
        EXPECT_EQ(e[12], QString::fromLatin1(c.field12)) << c.text;
    }
    // A screen of 40 and an address of 300 fall outside what screen() and address() accept, and
    // both report -1.
    EXPECT_EQ(splitElement(QStringLiteral("40,AIDATA,X,1,1")).screen(), -1);
    EXPECT_EQ(splitElement(QStringLiteral("0,AIDATA,X,300,1")).address(), -1);
}

// Damaged graphics files: reading and every walk stay in bounds.
TEST_F(GraphicsFileTest, DamagedFilesAreReadSafely)
{
    ASSERT_TRUE(file.open(path(), nullptr));
    // Thirty elements give the walks real records to step through before the file is damaged.
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(file.save(aidata(QStringLiteral("E%1").arg(i)), nullptr));
    const QByteArray valid = bytes();
    // A fixed seed makes every damaged file the same on each run.
    QRandomGenerator rng(28);
    for (int round = 0; round < 1200; ++round) {
        QByteArray b = valid;
        // The damage rotates through four kinds: truncation at a random length, 50 random bytes
        // overwritten, a file of up to 3999 random bytes, or a wild next-free number and element
        // fields.
        switch (round % 4) {
        case 0: b.truncate(rng.bounded(valid.size())); break;
        case 1:
            for (int k = 0; k < 50; ++k)
                b[rng.bounded(b.size())] = char(rng.bounded(256));
            break;
        case 2:
            b = QByteArray(rng.bounded(4000), '\0');
            for (char& c : b)
                c = char(rng.bounded(256));
            break;
        case 3: {
            // A wild next-free number and wild element fields.
            const QByteArray n = QByteArray::number(rng.bounded(-100000, 100000));
            // The number goes after record 100's two length bytes and the low length byte below is
            // set to its size, at most 7 characters as for -100000.
            b.replace(100 * 128 + 2, n.size(), n);
            b[100 * 128] = char(n.size());
            // The first three characters of record 110's text become 999.
            b.replace(110 * 128 + 2, 3, "999");
            break;
        }
        }
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(b);
        f.close();
        GraphicsFile g;
        // The read must accept every damaged file, and recordnum must never come out negative.
        ASSERT_TRUE(g.open(path(), nullptr));
        EXPECT_GE(g.recordnum, 0);
        // For screens 0, 1 and 32 the poll mask and board walk must run on the damaged records,
        // and nextBoard must not move pos past 255.
        for (int s : {0, 1, 32}) {
            pollMask(g, s, QStringLiteral("1"));
            const BoardTable used = boardsUsed(g, s);
            int pos = 0;
            nextBoard(used, pos);
            EXPECT_LE(pos, 255);
        }
    }
}

// A graphics file that could not be read is never written over: every
// save of the window's image of it is refused with the save's message and
// the file is the same afterwards. A later read that succeeds ends that.
TEST_F(GraphicsFileTest, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    // make builds the unreadable file at the path; reason and number are what the read and the
    // refusal message repeat.
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make; // none: another user's file
        const char* reason;
        int number;
        const char* about; // the file and why, as the read names them
    };
    const Case cases[] = {
        {"FIFO", test::makeFifo, "Path/File access error", 75, "graphics.txt is not a regular file"},
        {"link to a share not mounted",
         [this](const QString& p) { return QFile::link(dir.filePath("share/graphics.txt"), p); }, "Path not found",
         76, "graphics.txt is a link that leads nowhere"},
        {"another user's", nullptr, "Path/File access error", 75, "graphics.txt cannot be read: permission denied"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is rebuilt per case, so an earlier case's FIFO or link does not remain.
        QFile::remove(path());
        GraphicsFile made;
        ASSERT_TRUE(made.open(path(), nullptr));
        ASSERT_TRUE(made.save(aidata(), nullptr));
        const QByteArray saved = bytes();
        std::unique_ptr<test::OtherUsersFile> other;
        // The FIFO and link cases replace the saved file; only the other user's case keeps its
        // bytes for comparison afterwards.
        if (c.make) {
            QFile::remove(path());
            ASSERT_TRUE(c.make(path()));
        } else {
            other = std::make_unique<test::OtherUsersFile>(dir.path(), path());
            ASSERT_TRUE(other->made());
        }
        // The file's kind before the failed read, compared with its kind afterwards.
        const QFileInfo before(path());

        GraphicsFile g;
        FileError e;
        EXPECT_FALSE(g.open(path(), &e));
        // The read's description joins the reason and the about text with ": ".
        EXPECT_EQ(e.description, QString::fromLatin1(c.reason) + ": " + c.about);
        EXPECT_EQ(g.recordnum, 0);
        // Changing the in-memory image must still not let it reach the disk.
        g.setRecord(0, QStringLiteral("Boiler room"));
        QString msg;
        EXPECT_FALSE(g.save(aidata(), &msg));
        // save and write give one and the same refusal text, built from the read's number and
        // reason.
        const QString refusal = QStringLiteral("File Error  %1  graphics.txt could not be read (").arg(c.number) +
                                c.reason +
                                ") and has not been written";
        EXPECT_EQ(msg, refusal);
        msg.clear();
        EXPECT_FALSE(g.write(&msg));
        EXPECT_EQ(msg, refusal);
        EXPECT_EQ(g.recordnum, 0);
        // The other user's file is released before the file is inspected.
        other.reset();

        const QFileInfo after(path());
        // A FIFO must still be a FIFO and a dangling link still a link; nothing replaced them.
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        if (!c.make) {
            EXPECT_EQ(bytes(), saved);
        }
        // The link's target directory must still not exist, so nothing was written through the
        // link.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("share")));
    }
}

// The file is read up to its 2001 records; what lies past them (a longer
// file of some other release, stray bytes) is kept over every save.
TEST_F(GraphicsFileTest, BytesPastTheLastRecordAreKept)
{
    ASSERT_TRUE(file.open(path(), nullptr));
    ASSERT_TRUE(file.save(aidata(), nullptr));
    {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::Append));
        // Ten bytes past record 2000.
        f.write("0123456789");
    }
    GraphicsFile g;
    FileError e;
    ASSERT_TRUE(g.open(path(), &e)) << e.text().toStdString();
    EXPECT_EQ(g.record(101), QStringLiteral("0,AIDATA,T1,1,3,2000,3000,655,255,101,0,000.0"));
    EXPECT_EQ(g.recordnum, 102);
    QString msg;
    // 102, because record 101 was taken before the bytes were appended.
    ASSERT_EQ(g.save(aidata("T2"), &msg), 102) << msg.toStdString();
    ASSERT_TRUE(g.deleteElement(101, &msg)) << msg.toStdString();
    const QByteArray b = bytes();
    // Saves rewrite all 2001 records and leave the 10 extra bytes at the end.
    ASSERT_EQ(b.size(), 2001 * 128 + 10);
    EXPECT_EQ(b.right(10), "0123456789");
    EXPECT_EQ(reread().record(102), QStringLiteral("0,AIDATA,T2,1,3,2000,3000,655,255,102,0,000.0"));
}

} // namespace
