// Files the user names: only regular files are opened, never waiting on a
// FIFO or a device, and read up to their kind's limit.

#include "common/recordfile.h"
#include "common/userfile.h"
#include "support/specialfiles.h"

#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace tvx;

namespace {
// ASSERT_TRUE here returns from this helper only, so the calling test goes on.
void writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
}
} // namespace

// The 1025-byte file is read with a limit of 1025 and refused with 1024, so a file exactly at its
// limit is allowed. Each refusal names the file by its last path component only.
TEST(UserFile, OnlyRegularFilesWithinTheLimit)
{
    QTemporaryDir dir;
    const QString regular = dir.filePath("prog.txt");
    writeText(regular, "IF VAR7 > 5 THEN VAR 8 = 1;\r\n");
    const QString fifo = dir.filePath("fifo.txt");
    ASSERT_TRUE(test::makeFifo(fifo));
    const QString zero = dir.filePath("zero.txt");
    ASSERT_TRUE(test::makeDeviceLink(zero));
    const QString big = dir.filePath("big.txt");
    ASSERT_TRUE(test::makeSizedFile(big, 1025));

    struct Case {
        const char* what;
        QString path;
        qint64 limit;
        int number; // 0: read
        QString description;
    } cases[] = {
        {"regular file", regular, 1024, 0, ""},
        {"exactly at the limit", big, 1025, 0, ""},
        {"one byte over the limit", big, 1024, 7, "File too large (more than 1024 bytes)"},
        {"missing", dir.filePath("none.txt"), 1024, 53, "File not found"},
        {"FIFO", fifo, 1024, 75, "Path/File access error: fifo.txt is not a regular file"},
        {"link to /dev/zero", zero, 1024, 75, "Path/File access error: zero.txt is not a regular file"},
        {"folder", dir.path(), 1024, 75,
         "Path/File access error: " + QFileInfo(dir.path()).fileName() + " is not a regular file"},
        {"empty name", QString(), 1024, 52, "Bad file name or number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // out starts as "old" and err as 57. The cases then show that a refusal leaves out
        // untouched and that a success sets err.number back to 0.
        QByteArray out("old");
        FileError err = FileError::make(57);
        const bool ok = readUserFile(c.path, c.limit, out, &err);
        EXPECT_EQ(ok, c.number == 0);
        EXPECT_EQ(err.number, c.number);
        if (c.number != 0) {
            EXPECT_EQ(err.description, c.description);
            EXPECT_EQ(out, QByteArray("old"));
        }
    }
    QByteArray out;
    // A null error pointer is accepted, and the content arrives byte for byte, CRLF included.
    ASSERT_TRUE(readUserFile(regular, 1024, out, nullptr));
    EXPECT_EQ(out, QByteArray("IF VAR7 > 5 THEN VAR 8 = 1;\r\n"));
}

// openUserFile and readOpenUserFile split opening from reading. The second read of the same handle
// checks the size again, so growth to 200 bytes, past the 100-byte limit, fails with 7 and leaves
// out as the first read set it.
TEST(UserFile, AnOpenFileThatGrowsIsRefused)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("1205.hex");
    writeText(path, ":00000001FF\r\n");
    QFile file;
    FileError err;
    ASSERT_TRUE(openUserFile(file, path, 100, &err));
    QByteArray out;
    ASSERT_TRUE(readOpenUserFile(file, 100, out, &err));
    EXPECT_EQ(out, QByteArray(":00000001FF\r\n"));
    // Read again from the start, after the file has grown past the limit.
    ASSERT_TRUE(QFile::resize(path, 200));
    EXPECT_FALSE(readOpenUserFile(file, 100, out, &err));
    EXPECT_EQ(err.number, 7);
    EXPECT_EQ(out, QByteArray(":00000001FF\r\n"));
}

// readUserPicture applies the same rules to images: a 4 by 3 picture loads with the default limit,
// but a limit of 10 bytes gives a null image.
TEST(UserFile, APictureIsReadOnlyFromARegularFileWithinTheLimit)
{
    QTemporaryDir dir;
    const QString png = dir.filePath("icon.png");
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    ASSERT_TRUE(img.save(png));
    EXPECT_EQ(readUserPicture(png).size(), QSize(4, 3));
    EXPECT_TRUE(readUserPicture(png, 10).isNull()); // past the limit

    const QString fifo = dir.filePath("fifo.png");
    ASSERT_TRUE(test::makeFifo(fifo));
    const QString zero = dir.filePath("zero.png");
    ASSERT_TRUE(test::makeDeviceLink(zero));
    const QString big = dir.filePath("big.png");
    ASSERT_TRUE(test::makeSizedFile(big, qint64(1) << 30));
    const QString text = dir.filePath("text.png");
    writeText(text, "no picture");
    // A FIFO, a device link, a 1 GiB file, text that is no picture, a missing path and a folder
    // each yield a null image.
    for (const QString& p : {fifo, zero, big, text, dir.filePath("missing.png"), dir.path()})
        EXPECT_TRUE(readUserPicture(p).isNull()) << p.toStdString();
}

// A file that is there and could not be read is "not read" until a read of
// it succeeds: no whole-file write replaces it meanwhile, whatever the
// writer. A missing file is no such file; a link that leads nowhere is.
TEST(UserFile, AFileThatCouldNotBeReadIsNeverWrittenOver)
{
    QTemporaryDir dir;
    struct Case {
        const char* what;
        std::function<bool(const QString&)> make;
        qint64 maxBytes;
        int error;
    };
    const Case cases[] = {
        {"FIFO", test::makeFifo, 1024, 75},
        {"too large for its kind", [](const QString& p) { return test::makeSizedFile(p, 2000); }, 1024, 7},
        {"link that leads nowhere",
         [&dir](const QString& p) { return QFile::link(dir.filePath("share/gone.txt"), p); }, 1024, 76},
        {"another user's", [](const QString& p) { return test::makeSizedFile(p, 100); }, 1024, 75},
    };
    // n numbers the files file1 to file4 in case order, so file2.txt is the 2000-byte file reused
    // after the loop.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = dir.filePath(QStringLiteral("file%1.txt").arg(++n));
        ASSERT_TRUE(c.make(path));
        const QFileInfo before(path);
        // Only a regular file has a size to compare. -1 stands for a link or FIFO, so the check
        // after the writes covers those too.
        const qint64 size = before.isFile() ? before.size() : -1;
        std::unique_ptr<test::OtherUsersFile> other;
        // The ownership change is made after the file exists and is undone by other.reset() before
        // the file is inspected again.
        if (QByteArray(c.what) == "another user's") {
            other = std::make_unique<test::OtherUsersFile>(dir.path(), path);
            ASSERT_TRUE(other->made());
        }
        QByteArray out;
        FileError err;
        EXPECT_FALSE(readUserFile(path, c.maxBytes, out, &err));
        EXPECT_EQ(err.number, c.error);
        // unreadError keeps the failed read's error for each path, and writeFileAtomic reports
        // that same number instead of writing.
        EXPECT_EQ(unreadError(path).number, c.error);
        EXPECT_FALSE(writeFileAtomic(path, "over", &err));
        EXPECT_EQ(err.number, c.error);
        // The reader's words without the file name it adds: the message names it.
        const FileError why = unreadError(path);
        // chop drops the trailing about text and the two characters before it, leaving the reason
        // that the write message quotes in parentheses.
        QString reason = why.description;
        if (!why.about.isEmpty())
            reason.chop(why.about.size() + 2);
        EXPECT_EQ(err.description,
                  QFileInfo(path).fileName() + " could not be read (" + reason + ") and has not been written");
        // The other writers consult the same record: writeFileHead, record::writeTextFile and
        // record::putRecord refuse as well.
        EXPECT_FALSE(writeFileHead(path, "over", &err));
        EXPECT_FALSE(record::writeTextFile(path, 128, {"over"}, &err));
        EXPECT_FALSE(record::putRecord(path, 10, c.maxBytes, 1, "over", &err));
        other.reset();
        const QFileInfo after(path);
        EXPECT_EQ(after.isSymLink(), before.isSymLink());
        EXPECT_EQ(after.isFile(), before.isFile());
        EXPECT_EQ(after.isFile() ? after.size() : -1, size);
        // Writing through the dangling link must not create its target.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("share/gone.txt")));

        // Once the user agrees to replace it, it may be.
        forgetUnread(path);
        EXPECT_FALSE(unreadError(path).failed());
    }

    // Read in full at last: written again.
    const QString big = dir.filePath("file2.txt");
    QByteArray all;
    // The failed read with a 1024-byte limit marks file2.txt as unread again. The full read with
    // 4096 clears that mark, so the write succeeds.
    EXPECT_FALSE(readUserFile(big, 1024, all, nullptr));
    ASSERT_TRUE(readUserFile(big, 4096, all, nullptr));
    EXPECT_TRUE(writeFileAtomic(big, "mended", nullptr));

    // A missing file has nothing to lose.
    const QString missing = dir.filePath("missing.txt");
    FileError err;
    // Error 53 is no failed read of an existing file, so the missing path is not recorded and the
    // first write goes through.
    EXPECT_FALSE(readUserFile(missing, 1024, all, &err));
    EXPECT_EQ(err.number, 53);
    EXPECT_TRUE(writeFileAtomic(missing, "first", nullptr));
}
