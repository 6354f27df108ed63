#include "common/recordfile.h"
#include "support/specialfiles.h"

#include <QDir>
#include <cerrno>
#include <QFile>
#include <QFileInfo>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvx;
using tvx::test::AsUser;

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

TEST(RecordFile, TextRecordLayout)
{
    QByteArray rec;
    ASSERT_TRUE(record::encodeText(u"AB\u00B0", 128, rec));
    ASSERT_EQ(rec.size(), 128);
    EXPECT_EQ(rec.left(5), QByteArray("\x03\x00" "AB\xB0", 5));
    EXPECT_EQ(rec.mid(5), QByteArray(123, '\0'));
    EXPECT_EQ(record::decodeText(rec), u"AB\u00B0");
    EXPECT_EQ(record::decodeText(QByteArray()), QString());
}

TEST(RecordFile, LongestTextThatFits)
{
    QByteArray rec;
    FileError err;
    EXPECT_TRUE(record::encodeText(QString(126, u'x'), 128, rec, &err));
    EXPECT_EQ(record::decodeText(rec), QString(126, u'x'));
    EXPECT_FALSE(record::encodeText(QString(127, u'x'), 128, rec, &err));
    EXPECT_EQ(err.number, 59);
}

TEST(RecordFile, WholeFileRoundTripAndEmptyFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    QStringList recs = {"12", "", "Output 1", QString(126, u'z')};
    FileError err;
    ASSERT_TRUE(record::writeTextFile(path, 128, recs, &err)) << err.text().toStdString();
    EXPECT_EQ(readBytes(path).size(), 4 * 128);

    QStringList back;
    ASSERT_TRUE(record::readTextFile(path, 128, 10, back, &err));
    ASSERT_EQ(back.size(), 10); // records past the end read as empty
    EXPECT_EQ(back.mid(0, 4), recs);
    EXPECT_EQ(back[9], QString());

    // A 0-byte file opens: every record is empty.
    QFile(path).resize(0);
    ASSERT_TRUE(record::readTextFile(path, 128, 1695, back, &err));
    EXPECT_EQ(back.size(), 1695);
    EXPECT_TRUE(back.join(QString()).isEmpty());
}

TEST(RecordFile, TooLongRecordWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    ASSERT_TRUE(record::writeTextFile(path, 128, {"old"}, nullptr));
    const QByteArray before = readBytes(path);
    FileError err;
    EXPECT_FALSE(record::writeTextFile(path, 128, {"new", QString(127, u'x')}, &err));
    EXPECT_EQ(err.number, 59);
    EXPECT_EQ(readBytes(path), before);
}

TEST(RecordFile, FailedWriteLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    QStringList oldRecs(1695, QStringLiteral("1"));
    ASSERT_TRUE(record::writeTextFile(path, 128, oldRecs, nullptr));
    const QByteArray before = readBytes(path);

    for (qint64 failAt : {qint64(1), qint64(4096), qint64(100000), qint64(1695 * 128)}) {
        setWriteFailureHook([failAt](qint64 end) { return end < failAt; });
        FileError err;
        EXPECT_FALSE(record::writeTextFile(path, 128, QStringList(1695, QStringLiteral("2")), &err));
        EXPECT_EQ(err.number, 61);
        EXPECT_EQ(err.text(), "Disk Full: board1.KVL cannot be written: no space left on device");
        EXPECT_EQ(readBytes(path), before);
    }
    setWriteFailureHook({});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary file left
}

TEST(RecordFile, ErrorsMapToTheirNumbers)
{
    QTemporaryDir dir;
    QStringList out;
    FileError err;
    EXPECT_FALSE(record::readTextFile(dir.filePath("missing.KVL"), 128, 0, out, &err));
    EXPECT_EQ(err.number, 53);
    EXPECT_EQ(err.text(), "File not Found");
    EXPECT_FALSE(writeFileAtomic(dir.filePath("no/such/folder/x.txt"), "x", &err));
    EXPECT_EQ(err.number, 76);
    EXPECT_EQ(err.text(), "File Error 76  Path not found: x.txt cannot be written: no such file or directory");

    struct Case {
        int err;
        int number;
        const char* text;
    } cases[] = {{ENOSPC, 61, "Disk Full"},          {ENOMEDIUM, 71, "Disk Not Installed"},
                 {EACCES, 75, "Invalid File Name"},  {ENAMETOOLONG, 52, "Bad Filename or Number"},
                 {ENOENT, 53, "File not Found"}};
    for (const auto& c : cases) {
        EXPECT_EQ(FileError::fromErrno(c.err).number, c.number);
        EXPECT_EQ(FileError::fromErrno(c.err).text(), c.text);
    }
}

TEST(RecordFile, FixedFieldRecords)
{
    EXPECT_EQ(record::padField(u"Plant A", 10), QByteArray("Plant A   "));
    EXPECT_EQ(record::padField(u"0123456789ABC", 10), QByteArray("0123456789"));
    QByteArray rec = record::padField(u"Plant A", 32) + record::padField(u"555-1234", 32);
    EXPECT_EQ(record::fieldTrimmed(rec, 0, 32), "Plant A");
    EXPECT_EQ(record::fieldText(rec, 32, 10), "555-1234  ");
    EXPECT_EQ(record::fieldTrimmed(rec, 200, 10), QString());

    QTemporaryDir dir;
    const QString path = dir.filePath("systemdat.txt");
    ASSERT_TRUE(record::putRecord(path, 138, 4096, 2, QByteArray(138, 'b'), nullptr));
    ASSERT_TRUE(record::putRecord(path, 138, 4096, 1, QByteArray(138, 'a'), nullptr));
    QList<QByteArray> recs;
    ASSERT_TRUE(record::readRecords(path, 138, 4096, recs, nullptr));
    ASSERT_EQ(recs.size(), 2);
    EXPECT_EQ(recs[0], QByteArray(138, 'a'));
    EXPECT_EQ(recs[1], QByteArray(138, 'b'));

    // A file past the limit is neither read nor extended.
    FileError err;
    EXPECT_FALSE(record::readRecords(path, 138, 275, recs, &err));
    EXPECT_EQ(err.number, 7);
    EXPECT_FALSE(record::putRecord(path, 138, 275, 3, QByteArray(138, 'c'), &err));
    EXPECT_EQ(err.number, 7);
    EXPECT_EQ(readBytes(path), QByteArray(138, 'a') + QByteArray(138, 'b'));
}

// Temporaries of the program's own naming that no save holds are what
// killed saves left: the next save of that file removes them, and nothing
// else, however much it looks like one (a user's hidden backup).
TEST(RecordFile, ASaveRemovesStaleTemporariesOfItsFile)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    auto make = [&dir](const QString& name) {
        QFile f(dir.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write("partial") == 7;
    };
    const QStringList stale = {".board1.KVL.tvxsave-a1B2c3", ".board1.KVL.tvxsave-ZZZZZZ"};
    const QStringList others = {".board1.KVL.backup",          ".board1.KVL.a1B2c3",
                                ".board1.KVL.tvxsave-a1B2c",   ".board1.KVL.tvxsave-a1B2c3x",
                                ".board2.KVL.tvxsave-a1B2c3",  "board1.KVL.tvxsave-a1B2c3",
                                ".board1.KVL.tvxsave-a1-2c3",  ".board1.KVLXtvxsave-a1B2c3",
                                ".board1.KVL.tvxsave-held01"};
    for (const QString& n : stale + others)
        ASSERT_TRUE(make(n)) << n.toStdString();
    // A save still running in another program holds its temporary.
    QFile held(dir.filePath(".board1.KVL.tvxsave-held01"));
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    // A link of that naming is not followed.
    ASSERT_TRUE(QFile::link(dir.filePath("target"), dir.filePath(".board1.KVL.tvxsave-link01")));
    ASSERT_TRUE(make("target"));

    ASSERT_TRUE(writeFileAtomic(path, "whole", nullptr));
    EXPECT_EQ(readBytes(path), "whole");
    for (const QString& n : stale)
        EXPECT_FALSE(QFileInfo::exists(dir.filePath(n))) << n.toStdString();
    for (const QString& n : others)
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(n))) << n.toStdString();
    EXPECT_EQ(readBytes(dir.filePath(".board1.KVL.backup")), "partial");
    EXPECT_TRUE(QFileInfo(dir.filePath(".board1.KVL.tvxsave-link01")).isSymLink());
    EXPECT_EQ(readBytes(dir.filePath("target")), "partial");
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_EQ(left.size(), others.size() + 3); // the others, the link, its target and the file
}

// A save writes the file it names: through a symbolic link (a chain of them,
// relative or not) to the file the link leads to, which keeps its place and
// its mode; a file its owner made read-only is kept, as is anything that is
// no regular file. Each save leaves no temporary behind.
TEST(RecordFile, ASaveWritesTheFileItNames)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("shared"));
    const QString shared = dir.filePath("shared/Kestrix.dll");
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(put(shared, "old"));
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    const QString link = dir.filePath("Kestrix.dll");
    ASSERT_EQ(::symlink("shared/Kestrix.dll", QFile::encodeName(link).constData()), 0);
    const QString chain = dir.filePath("second.dll");
    ASSERT_TRUE(QFile::link(link, chain));

    FileError err;
    ASSERT_TRUE(writeFileAtomic(link, "new", &err)) << err.text().toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readBytes(shared), "new");
    EXPECT_EQ(modeOf(shared), 0640u);
    ASSERT_TRUE(writeFileHead(chain, "NE", &err)) << err.text().toStdString();
    EXPECT_TRUE(QFileInfo(chain).isSymLink());
    EXPECT_EQ(readBytes(shared), "NEw");
    ASSERT_TRUE(writeFileAtomic(chain, "private", &err, true));
    EXPECT_EQ(readBytes(shared), "private");
    EXPECT_EQ(modeOf(shared), 0600u);

    // Read-only: refused with its reason, the file and its mode as they were.
    ASSERT_TRUE(QFile::setPermissions(shared, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    for (const QString& name : {shared, link}) {
        EXPECT_FALSE(writeFileAtomic(name, "over", &err));
        EXPECT_EQ(err.number, 70);
        EXPECT_EQ(err.description, QFileInfo(name).fileName() + " is read-only: permission denied");
        EXPECT_FALSE(record::writeTextFile(name, 128, {"over"}, &err, true));
        EXPECT_EQ(err.number, 70);
    }
    EXPECT_EQ(readBytes(shared), "private");
    EXPECT_EQ(modeOf(shared), 0444u);

    // A link to a device is never replaced by a file, nor written beside it.
    const QString device = dir.filePath("device.dll");
    ASSERT_TRUE(QFile::link("/dev/null", device));
    EXPECT_FALSE(writeFileAtomic(device, "over", &err));
    EXPECT_EQ(err.number, 75);
    EXPECT_TRUE(QFileInfo(device).isSymLink());

    for (const QString& d : {dir.path(), dir.filePath("shared")}) {
        const QStringList left = QDir(d).entryList({".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
        EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
    }
}

namespace {
struct Owner {
    uid_t uid;
    gid_t gid;
    unsigned mode;
    bool operator==(const Owner&) const = default;
};

Owner ownerOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {uid_t(-1), gid_t(-1), 0};
    return {st.st_uid, st.st_gid, unsigned(st.st_mode & 07777)};
}

bool give(const QString& path, const Owner& o)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), o.uid, o.gid) == 0 && ::chmod(name.constData(), o.mode) == 0;
}

bool putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

std::ostream& operator<<(std::ostream& os, const Owner& o)
{
    return os << o.uid << ':' << o.gid << " 0" << std::oct << o.mode << std::dec;
}
} // namespace

// A save by root of another user's file (the program folder of that user)
// leaves the file to that user: owner, group and mode as they were, whichever
// way the file is written, also through a link.
TEST(RecordFile, ASaveKeepsTheOwnerGroupAndModeOfTheFileItReplaces)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to hand files to other users";
    QTemporaryDir dir;
    const QString shared = dir.filePath("shared.KVL");
    const QString link = dir.filePath("link.KVL");
    ASSERT_TRUE(putBytes(shared, QByteArray(256, 'a')));
    ASSERT_TRUE(QFile::link(shared, link));
    const std::function<bool(const QString&, FileError*)> saves[] = {
        [](const QString& p, FileError* e) { return writeFileAtomic(p, "whole", e); },
        [](const QString& p, FileError* e) { return writeFileHead(p, "head", e); },
        [](const QString& p, FileError* e) { return record::writeTextFile(p, 128, {"record"}, e, true); },
        [](const QString& p, FileError* e) { return record::putRecord(p, 128, 1 << 20, 2, "second", e); },
    };
    for (const Owner& o : {Owner{12345, 12345, 0640}, Owner{12345, 23456, 0666}, Owner{0, 12345, 0664},
                           Owner{12345, 12345, 0604}}) {
        for (const QString& name : {shared, link}) {
            for (const auto& save : saves) {
                SCOPED_TRACE(::testing::PrintToString(o) + " " + name.toStdString());
                ASSERT_TRUE(give(shared, o));
                FileError err;
                ASSERT_TRUE(checkWritable(name, &err)) << err.description.toStdString();
                ASSERT_TRUE(save(name, &err)) << err.description.toStdString();
                EXPECT_EQ(ownerOf(shared), o);
                EXPECT_TRUE(QFileInfo(link).isSymLink());
            }
        }
    }
    // The password file is owner-only: it stays the owner's own.
    ASSERT_TRUE(give(shared, {12345, 23456, 0644}));
    FileError err;
    ASSERT_TRUE(writeFileAtomic(link, "private", &err, true)) << err.description.toStdString();
    EXPECT_EQ(ownerOf(shared), (Owner{12345, 23456, 0600}));
    // A new file is made as before: the saver's.
    ASSERT_TRUE(writeFileAtomic(dir.filePath("new.KVL"), "new", &err));
    EXPECT_EQ(ownerOf(dir.filePath("new.KVL")).uid, 0u);
    const QStringList left = QDir(dir.path()).entryList({".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// A user who may write another user's file (mode 0666 in an open folder)
// cannot make the new file that user's: the save is refused, naming the file
// and why, and the file stays as it was; the same for a file of a group the
// saver is not in. The saver's own file is saved as ever.
TEST(RecordFile, ASaveThatCannotKeepTheOwnerIsRefusedAndTheFileKept)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two users";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    const QString path = dir.filePath("board1.KVL");
    struct Case {
        Owner owner;
        const char* why;
    } cases[] = {
        {{23456, 23456, 0666}, "board1.KVL is another user's: a save cannot keep its owner, group and mode "
                               "(operation not permitted), so it has not been written"},
        {{12345, 23456, 0666}, "board1.KVL belongs to a group of other users: a save cannot keep its owner, "
                               "group and mode (operation not permitted), so it has not been written"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.owner));
        ASSERT_TRUE(putBytes(path, "theirs"));
        ASSERT_TRUE(give(path, c.owner));
        const AsUser user(12345);
        ASSERT_TRUE(user.ok());
        FileError err;
        EXPECT_FALSE(checkWritable(path, &err));
        EXPECT_EQ(err.number, 70);
        EXPECT_EQ(err.description, c.why);
        EXPECT_FALSE(writeFileAtomic(path, "mine", &err));
        EXPECT_EQ(err.number, 70);
        EXPECT_EQ(err.description, c.why);
        EXPECT_EQ(err.text(), QStringLiteral("File Error 70  ") + c.why);
        EXPECT_FALSE(record::writeTextFile(path, 128, {"mine"}, &err, true));
        EXPECT_EQ(readBytes(path), "theirs");
        EXPECT_EQ(ownerOf(path), c.owner);
    }
    {
        ASSERT_TRUE(give(path, {12345, 12345, 0660}));
        const AsUser user(12345);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(path, "mine", &err)) << err.description.toStdString();
        EXPECT_EQ(readBytes(path), "mine");
    }
    EXPECT_EQ(ownerOf(path), (Owner{12345, 12345, 0660}));
    const QStringList left = QDir(dir.path()).entryList({".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

// A folder the user cannot write in is found out before anything is
// fetched for the file, by the check a long run makes first.
TEST(RecordFile, TheCheckBeforeALongRunFindsWhatASaveWouldRefuse)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("hist#1.csv");
    FileError err;
    EXPECT_TRUE(checkWritable(path, &err));
    EXPECT_FALSE(QFileInfo::exists(path)); // a check makes nothing
    ASSERT_TRUE(putBytes(path, "old"));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
    EXPECT_FALSE(checkWritable(path, &err));
    EXPECT_EQ(err.text(), "File Error 70  hist#1.csv is read-only: permission denied");
    EXPECT_FALSE(checkWritable(dir.filePath("no/such/folder/x.csv"), &err));
    EXPECT_EQ(err.number, 76);
    EXPECT_TRUE(err.description.contains("x.csv")) << err.description.toStdString();
    if (::geteuid() == 0) {
        const QString closed = dir.filePath("closed");
        ASSERT_TRUE(QDir(dir.path()).mkdir("closed"));
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(closed).constData(), 0755), 0);
        const AsUser user(12345);
        ASSERT_TRUE(user.ok());
        EXPECT_FALSE(checkWritable(closed + "/hist#2.csv", &err));
        EXPECT_EQ(err.text(),
                  "File Error 70  hist#2.csv cannot be written: its folder is not writable (permission denied)");
    }
    const QStringList left = QDir(dir.path()).entryList({".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}
