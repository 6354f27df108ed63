#include "common/dialogs.h"
#include "common/ending.h"
#include "common/recordfile.h"
#include "common/savecopy.h"
#include "common/userfile.h"
#include "support/specialfiles.h"

#include <QDir>
#include <cerrno>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <thread>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <cstdlib>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tvx;
using tvx::test::AclEntry;
using tvx::test::AsUser;
using tvx::test::forgetUsers;
using tvx::test::inOwnNamespace;
using tvx::test::knowUsers;
using tvx::test::attributeOf;
using tvx::test::setAcl;
using tvx::test::setAttribute;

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
    // A file kept from the world when made keeps the mode it has.
    ASSERT_TRUE(writeFileAtomic(chain, "private", &err, true));
    EXPECT_EQ(readBytes(shared), "private");
    EXPECT_EQ(modeOf(shared), 0640u);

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
    // The password file keeps its mode too.
    ASSERT_TRUE(give(shared, {12345, 23456, 0640}));
    FileError err;
    ASSERT_TRUE(writeFileAtomic(link, "private", &err, true)) << err.description.toStdString();
    EXPECT_EQ(ownerOf(shared), (Owner{12345, 23456, 0640}));
    // A new file is made as before: the saver's.
    ASSERT_TRUE(writeFileAtomic(dir.filePath("new.KVL"), "new", &err));
    EXPECT_EQ(ownerOf(dir.filePath("new.KVL")).uid, 0u);
    const QStringList left = QDir(dir.path()).entryList({".*tvxsave*"}, QDir::Files | QDir::Hidden | QDir::System);
    EXPECT_TRUE(left.isEmpty()) << left.join(',').toStdString();
}

namespace {
// A team: two members, each with a group of their own and the team's, and
// its lead, who owns the team's folder.
constexpr unsigned kTeam = 5100;
constexpr unsigned kMemberA = 5101;
constexpr unsigned kMemberB = 5102;
constexpr unsigned kLead = 5103;

// One outside the team, and a group the team is not.
constexpr unsigned kOutsider = 5104;
constexpr unsigned kOtherGroup = 5105;

// For its lifetime the program runs as that member of the team.
struct Member : AsUser {
    explicit Member(unsigned id) : AsUser(id, id, {kTeam}) {}
};

// The team's members and the one outside it, as the user database knows
// them (for the rest of the process): whose copy of a file counts is
// judged by the groups the database gives.
bool teamKnown()
{
    static const bool known = knowUsers({{kMemberA, kMemberA, {kTeam}},
                                         {kMemberB, kMemberB, {kTeam}},
                                         {kLead, kLead, {kTeam}},
                                         {kOutsider, kOutsider, {}}});
    return known;
}

// The file mode creation mask, for a lifetime.
class Umask {
public:
    explicit Umask(mode_t mask) : old_(::umask(mask)) {}
    ~Umask() { ::umask(old_); }

private:
    mode_t old_;
};

// A team's folder: its files take the team's group, and the team may write
// there (set-group-ID, 02775).
bool makeTeamFolder(const QString& path, unsigned owner = 0)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chown(name.constData(), owner, kTeam) == 0 && ::chmod(name.constData(), 02775) == 0;
}

// What a save leaves beside the file: temporaries and copies.
QStringList leftBeside(const QString& dir)
{
    return QDir(dir).entryList({".*tvxsave*", ".*tvxcopy*"}, QDir::Files | QDir::Hidden | QDir::System);
}

using Save = std::function<bool(const QString&, FileError*)>;
const Save kSaves[] = {
    [](const QString& p, FileError* e) { return writeFileAtomic(p, "whole", e); },
    [](const QString& p, FileError* e) { return writeFileHead(p, "head", e); },
    [](const QString& p, FileError* e) { return writeFileOverHead(p, "longer head", 4, e); },
    [](const QString& p, FileError* e) { return record::writeTextFile(p, 128, {"record"}, e, true); },
    [](const QString& p, FileError* e) { return record::putRecord(p, 128, 1 << 20, 2, "second", e); },
};
} // namespace

// In a team's folder (set-group-ID, umask 002) a member saves a file another
// member made, every way a file is saved: the file keeps its owner, its
// group and its group-writable mode, holds what a save by its owner would
// hold, and its owner saves it after. Nothing is left beside it.
TEST(RecordFile, AMemberSavesWhatAnotherMemberMadeAndItStaysTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as two members of a team";
    QTemporaryDir dir;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    const Umask mask(002);
    const QString path = dir.filePath("board1.KVL");
    const QString mine = dir.filePath("reference.KVL");
    const QByteArray made = QByteArray(200, 'a') + QByteArray(100, 'b');
    {
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(writeFileAtomic(path, made, nullptr));
    }
    const Owner owner{kMemberA, kTeam, 0664};
    ASSERT_EQ(ownerOf(path), owner);
    ASSERT_TRUE(putBytes(mine, made));
    int n = 0;
    for (const Save& save : kSaves) {
        SCOPED_TRACE(n++);
        FileError err;
        ASSERT_TRUE(save(mine, &err)) << err.description.toStdString();
        {
            const Member b(kMemberB);
            ASSERT_TRUE(b.ok());
            EXPECT_TRUE(checkWritable(path, &err)) << err.description.toStdString();
            EXPECT_TRUE(save(path, &err)) << err.description.toStdString();
        }
        EXPECT_EQ(readBytes(path), readBytes(mine));
        EXPECT_EQ(ownerOf(path), owner);
        EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    }
    {
        const Member a(kMemberA);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(path, "theirs again", &err)) << err.description.toStdString();
    }
    EXPECT_EQ(readBytes(path), "theirs again");
    EXPECT_EQ(ownerOf(path), owner);

    // A full disk, at once or half way: the file as it was, byte for byte.
    ASSERT_TRUE(putBytes(path, made));
    for (qint64 failAt : {qint64(1), qint64(8192)}) {
        setWriteFailureHook([failAt](qint64 end) { return end < failAt; });
        FileError err;
        {
            const Member b(kMemberB);
            EXPECT_FALSE(writeFileAtomic(path, QByteArray(10000, 'n'), &err));
        }
        EXPECT_EQ(err.text(), "Disk Full: board1.KVL cannot be written: no space left on device");
        EXPECT_EQ(readBytes(path), made);
        EXPECT_EQ(ownerOf(path), owner);
        EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    }
    setWriteFailureHook({});

    // What the team may not write stays refused: the file of a member who
    // keeps it to themselves, a read-only one.
    for (const Owner& closed : {Owner{kMemberA, kTeam, 0644}, Owner{kMemberB, kTeam, 0444}}) {
        SCOPED_TRACE(::testing::PrintToString(closed));
        ASSERT_TRUE(give(path, closed));
        const Member b(kMemberB);
        FileError err;
        EXPECT_FALSE(checkWritable(path, &err));
        EXPECT_FALSE(writeFileAtomic(path, "over", &err));
        EXPECT_EQ(err.text(), closed.uid == kMemberB ? "File Error 70  board1.KVL is read-only: permission denied"
                                                     : "File Error 70  board1.KVL is another user's: permission denied");
    }
    EXPECT_EQ(readBytes(path), made);
}

// Where a rename cannot serve, the file is written in place and keeps what
// it is: a file with other names (hard links), whose names all show the new
// content. A file the user may write in a folder that takes no new file has
// no room for the copy a save in place keeps: the user is asked whether to
// save it without one; declined, the save is refused, naming the folder and
// the way on, which then saves it in place with a copy.
TEST(RecordFile, AFileARenameCannotKeepIsWrittenInPlace)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    ASSERT_TRUE(putBytes(path, "one name"));
    const QString other = dir.filePath("board1-too.KVL");
    ASSERT_EQ(::link(QFile::encodeName(path).constData(), QFile::encodeName(other).constData()), 0);
    FileError err;
    ASSERT_TRUE(writeFileAtomic(other, "two names", &err)) << err.description.toStdString();
    EXPECT_EQ(readBytes(path), "two names");
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 2u);
    ASSERT_TRUE(writeFileHead(path, "TWO", &err)) << err.description.toStdString();
    EXPECT_EQ(readBytes(other), "TWO names");
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    ASSERT_TRUE(QFile::remove(other));

    if (::geteuid() != 0)
        return;
    // A folder only its owner may write in, holding a file everyone may
    // write and one of the user's own.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString own = dir.filePath("hist#1.csv");
    ASSERT_TRUE(putBytes(own, "old"));
    ASSERT_TRUE(give(path, {0, 0, 0666}));
    ASSERT_TRUE(give(own, {12345, 12345, 0644}));
    for (const QString& name : {path, own}) {
        SCOPED_TRACE(name.toStdString());
        const QString refused = QFileInfo(name).fileName() + " has not been written: its folder " + dir.path() +
                                " takes no new file, so a save in its place can keep no copy of what it holds; "
                                "let the team make files in " +
                                dir.path() + " to save it with a copy";
        const QByteArray before = readBytes(name);
        {
            const AsUser user(12345);
            ASSERT_TRUE(user.ok());
            // Asked whether to save without a copy, the user declines.
            Dialogs::queueAnswer(Answer::No);
            Dialogs::queueAnswer(Answer::No);
            EXPECT_FALSE(checkWritable(name, &err));
            EXPECT_EQ(err.description, refused);
            EXPECT_FALSE(writeFileAtomic(name, "written in place", &err));
            EXPECT_EQ(err.text(), "File Error 70  " + refused);
        }
        EXPECT_EQ(readBytes(name), before);
    }
    // The way on: the folder takes the user's files, or the user agrees to
    // save without a copy.
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    {
        const AsUser user(12345);
        ASSERT_TRUE(user.ok());
        for (const QString& name : {path, own}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(checkWritable(name, &err)) << err.description.toStdString();
            EXPECT_TRUE(writeFileAtomic(name, "written in place", &err)) << err.description.toStdString();
            EXPECT_EQ(readBytes(name), "written in place");
        }
    }
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    {
        const AsUser user(12345);
        Dialogs::queueAnswer(Answer::Yes);
        for (const QString& name : {path, own}) {
            SCOPED_TRACE(name.toStdString());
            EXPECT_TRUE(writeFileAtomic(name, "without a copy", &err)) << err.description.toStdString();
            EXPECT_EQ(readBytes(name), "without a copy");
        }
    }
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    // A new file where the folder takes none is refused.
    {
        const AsUser user(12345);
        EXPECT_FALSE(writeFileAtomic(dir.filePath("new.csv"), "new", &err));
        EXPECT_EQ(err.text(),
                  "File Error 70  new.csv cannot be written: its folder is not writable (permission denied)");
    }
    EXPECT_EQ(ownerOf(path), (Owner{0, 0, 0666}));
    EXPECT_EQ(ownerOf(own), (Owner{12345, 12345, 0644}));
}

// A name as long as a folder holds is saved, and saved again.
TEST(RecordFile, TheLongestNamesAreSaved)
{
    QTemporaryDir dir;
    for (int length : {239, 240, 246, 250, 255}) {
        SCOPED_TRACE(length);
        const QString path = dir.filePath(QString(length - 4, u'b') + ".KVL");
        FileError err;
        EXPECT_TRUE(checkWritable(path, &err)) << err.description.toStdString();
        ASSERT_TRUE(writeFileAtomic(path, "first", &err)) << err.description.toStdString();
        ASSERT_TRUE(writeFileHead(path, "second", &err)) << err.description.toStdString();
        EXPECT_EQ(readBytes(path), "second");
    }
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
}

// A new file is made as any file of the user's: 0666 less the umask (less
// the world's bits for a file kept from it), in the folder's group where the
// folder gives its files its group.
TEST(RecordFile, ANewFileFollowsTheUmaskAndTheFoldersGroup)
{
    QTemporaryDir dir;
    const struct {
        mode_t mask;
        bool privateNew;
        unsigned mode;
    } cases[] = {{022, false, 0644}, {002, false, 0664}, {027, false, 0640}, {077, false, 0600},
                 {002, true, 0660},  {022, true, 0640},  {077, true, 0600}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(n);
        const QString path = dir.filePath(QStringLiteral("new%1.csv").arg(n++));
        const Umask mask(c.mask);
        FileError err;
        ASSERT_TRUE(writeFileAtomic(path, "new", &err, c.privateNew)) << err.description.toStdString();
        EXPECT_EQ(modeOf(path), c.mode);
    }
    if (::geteuid() != 0)
        return;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    const Umask mask(002);
    const Member a(kMemberA);
    ASSERT_TRUE(a.ok());
    const QString path = dir.filePath("systemdat.txt");
    ASSERT_TRUE(writeFileAtomic(path, "new", nullptr));
    EXPECT_EQ(ownerOf(path), (Owner{kMemberA, kTeam, 0664}));
}

// A link is written through only where its owner may be trusted: the user's
// own, root's, or one the folder's owner made. A link another member put in
// the team's folder is refused, by the member and by root alike, naming it,
// its maker and where it leads, and what it leads to is kept byte for byte.
TEST(RecordFile, ALinkIsWrittenThroughOnlyWhereItsOwnerMayBeTrusted)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir("team"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("b"));
    const QString team = dir.filePath("team");
    ASSERT_TRUE(makeTeamFolder(team, kLead));
    // Member B's own notes, in a folder of B's alone.
    const QString notes = dir.filePath("b/notes.txt");
    ASSERT_TRUE(putBytes(notes, "B's own notes"));
    ASSERT_TRUE(give(dir.filePath("b"), {kMemberB, kMemberB, 0700}));
    ASSERT_TRUE(give(notes, {kMemberB, kMemberB, 0600}));
    const QString shared = team + "/shared.KVL";
    ASSERT_TRUE(putBytes(shared, "the team's"));
    ASSERT_TRUE(give(shared, {kLead, kTeam, 0664}));
    auto linkAs = [](unsigned who, const QString& to, const QString& at) {
        const Member m(who);
        return m.ok() && ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };
    ASSERT_TRUE(linkAs(kMemberA, notes, team + "/board2.KVL"));
    ASSERT_TRUE(linkAs(kMemberB, notes, team + "/board3.KVL"));
    ASSERT_TRUE(linkAs(kLead, shared, team + "/board4.KVL"));
    ASSERT_TRUE(linkAs(kMemberB, team + "/board2.KVL", team + "/board5.KVL"));

    // A link root made is as safe as the user's own.
    ASSERT_EQ(::symlink(QFile::encodeName(shared).constData(), QFile::encodeName(team + "/board6.KVL").constData()),
              0);

    const QString planted = "board2.KVL is a link made by user 5101 to " + notes +
                            ": a save writes through a link only when it is your own, root's or the folder "
                            "owner's, so board2.KVL has not been written; to save it there, make a link of your "
                            "own to " + notes + " and open it through that link";
    for (const bool asRoot : {false, true}) {
        SCOPED_TRACE(asRoot ? "root" : "member B");
        std::optional<Member> b;
        if (!asRoot)
            b.emplace(kMemberB);
        FileError err;
        EXPECT_FALSE(checkWritable(team + "/board2.KVL", &err));
        EXPECT_EQ(err.description, planted);
        for (const Save& save : kSaves) {
            EXPECT_FALSE(save(team + "/board2.KVL", &err));
            EXPECT_EQ(err.text(), "File Error 70  " + planted);
        }
        // Through B's own link to it: named where it stands. For root, B's
        // link is another user's already.
        EXPECT_FALSE(writeFileAtomic(team + "/board5.KVL", "over", &err));
        const QString leadsTo = asRoot ? team + "/board2.KVL" : notes;
        EXPECT_EQ(err.description, (asRoot ? QString("board5.KVL is a link made by user 5102")
                                           : team + "/board2.KVL is a link made by user 5101") +
                                       " to " + leadsTo +
                                       ": a save writes through a link only when it is your own, root's or the "
                                       "folder owner's, so board5.KVL has not been written; to save it there, "
                                       "make a link of your own to " +
                                       leadsTo + " and open it through that link");
    }
    EXPECT_EQ(readBytes(notes), "B's own notes");
    EXPECT_TRUE(QFileInfo(team + "/board2.KVL").isSymLink());
    {
        const Member b(kMemberB);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(team + "/board3.KVL", "B's own link", &err)) << err.description.toStdString();
        EXPECT_TRUE(writeFileAtomic(team + "/board4.KVL", "the lead's link", &err)) << err.description.toStdString();
        EXPECT_EQ(readBytes(notes), "B's own link");
        EXPECT_EQ(readBytes(shared), "the lead's link");
        EXPECT_TRUE(writeFileAtomic(team + "/board6.KVL", "root's link", &err)) << err.description.toStdString();
    }
    EXPECT_EQ(readBytes(shared), "root's link");
    EXPECT_EQ(ownerOf(shared), (Owner{kLead, kTeam, 0664}));
    EXPECT_TRUE(QFileInfo(team + "/board3.KVL").isSymLink());
    EXPECT_TRUE(QFileInfo(team + "/board4.KVL").isSymLink());
    EXPECT_TRUE(leftBeside(team).isEmpty()) << leftBeside(team).join(',').toStdString();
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

// A file written in place is never seen half written: a reader waits for
// the save that holds it, and the save waits for the reader.
TEST(RecordFile, AReaderAndASaveInPlaceWaitForEachOther)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    ASSERT_TRUE(putBytes(path, "old content"));
    const QByteArray name = QFile::encodeName(path);
    // Another program's save in place, holding the file while it writes.
    std::atomic<bool> holding{false};
    std::thread writer([&] {
        const int fd = ::open(name.constData(), O_RDWR);
        ::flock(fd, LOCK_EX);
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        [[maybe_unused]] const ssize_t w = ::pwrite(fd, "NEW", 3, 0);
        ::close(fd);
    });
    while (!holding)
        std::this_thread::yield();
    QByteArray read;
    EXPECT_TRUE(readUserFile(path, 1024, read, nullptr));
    writer.join();
    EXPECT_EQ(read, "NEW content");

    // A save in place (the file has a second name) waits for a reader.
    ASSERT_EQ(::link(name.constData(), QFile::encodeName(dir.filePath("second.KVL")).constData()), 0);
    std::atomic<bool> reading{false};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        const int fd = ::open(name.constData(), O_RDONLY);
        ::flock(fd, LOCK_SH);
        reading = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        done = true;
        ::close(fd);
    });
    while (!reading)
        std::this_thread::yield();
    FileError err;
    EXPECT_TRUE(writeFileAtomic(path, "saved", &err)) << err.description.toStdString();
    EXPECT_TRUE(done);
    reader.join();
    EXPECT_EQ(readBytes(dir.filePath("second.KVL")), "saved");
}

namespace {
// The step of a save in place of old by saved just after the file's first
// chunk is written (saved of two chunks at least): the copy's chunks, its
// header, the file's first chunk.
int midFileStep(const QByteArray& old, const QByteArray& saved)
{
    constexpr qint64 kChunk = 4096;
    return int((old.size() + saved.size() + kChunk - 1) / kChunk) + 1 + 2;
}

// Runs a save as a member in a process of its own, killed just before its
// step-th step that changes the disk. Whether the save was done before it.
bool savedUnlessKilled(unsigned member, int step, const std::function<bool()>& save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Member m(member);
        int steps = 0;
        setSaveStepHook([&] {
            if (++steps == step)
                ::_exit(3);
        });
        ::_exit(m.ok() && save() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A's file in a team's folder, and what a save by B writes over it.
struct TeamFile {
    QTemporaryDir dir;
    QString path = dir.filePath("board1.KVL");
    QByteArray old = QByteArray(3 * 4096 + 100, 'o');
    QByteArray saved = QByteArray(2 * 4096 + 7, 'n');

    bool made() { return makeTeamFolder(dir.path()) && putBytes(path, old) && give(path, {kMemberA, kTeam, 0664}); }
    // B's save of it, killed in the middle of the file's own write: what
    // the file holds then (part of each), or nothing when it was not so.
    QByteArray cutByB()
    {
        if (savedUnlessKilled(kMemberB, midFileStep(old, saved), [&] { return writeFileAtomic(path, saved, nullptr); }))
            return {};
        const QByteArray mixed = readBytes(path);
        return mixed == old || mixed == saved ? QByteArray() : mixed;
    }
};

// A team's folder by its ACL: the team may do all there, and so in every
// file made in it.
const std::initializer_list<AclEntry> kTeamRwx = {{AclEntry::Owner, 7},
                                                  {AclEntry::OwningGroup, 5},
                                                  {AclEntry::Group, 7, kTeam},
                                                  {AclEntry::Mask, 7},
                                                  {AclEntry::Other, 5}};
} // namespace

// A member's save in place of another member's file, killed at any step of
// it, leaves the old content or the new for each member's next read, never
// part of each: the next read puts back the copy the save kept. Also a file
// of one write (the password file), killed between its write and its
// truncation.
TEST(RecordFile, ASaveInPlaceKilledAtAnyStepLeavesTheOldOrTheNewForTheNextRead)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as two members of a team";
    QTemporaryDir dir;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    const Umask mask(002);
    const struct {
        const char* name;
        QByteArray old;
        QByteArray saved;
    } cases[] = {
        {"board1.KVL", QByteArray(3 * 4096 + 100, 'o'), QByteArray(2 * 4096 + 7, 'n')},
        {"Kestrix.dll", QByteArray(100, 'o'), QByteArray(50, 'n')},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(c.name);
        bool done = false;
        for (int step = 1; !done && step < 20; ++step) {
            SCOPED_TRACE(std::string(c.name) + " killed at step " + std::to_string(step));
            ASSERT_TRUE(putBytes(path, c.old));
            ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
            done = savedUnlessKilled(kMemberB, step, [&] { return writeFileAtomic(path, c.saved, nullptr); });
            for (unsigned reader : {kMemberA, kMemberB}) {
                const Member m(reader);
                ASSERT_TRUE(m.ok());
                QByteArray read;
                FileError err;
                ASSERT_TRUE(readUserFile(path, 1 << 20, read, &err)) << err.description.toStdString();
                EXPECT_TRUE(read == c.old || read == c.saved) << read.size() << " bytes read";
                if (done) {
                    EXPECT_EQ(read, c.saved);
                }
            }
            EXPECT_EQ(ownerOf(path), (Owner{kMemberA, kTeam, 0664}));
            EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
        }
        EXPECT_TRUE(done);
    }
}

// One who may read the file but not write it, and so cannot put back what a
// cut save left, reads the old content whole from the copy; the copy is
// kept for a member who can, who puts it back. One who may read the file
// and not the copy is told the file and the copy.
TEST(RecordFile, ACutSaveThatCannotBePutBackIsReadFromItsCopy)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    TeamFile f;
    f.old = QByteArray(5000, 'o');
    f.saved = QByteArray(6000, 'n');
    ASSERT_TRUE(f.made());
    const QTemporaryDir& dir = f.dir;
    const QString& path = f.path;
    const QByteArray& old = f.old;
    const QByteArray mixed = f.cutByB();
    ASSERT_FALSE(mixed.isEmpty());
    const QString copy = dir.filePath(".board1.KVL.tvxcopy");
    {
        const AsUser outsider(12345);
        ASSERT_TRUE(outsider.ok());
        QByteArray read;
        FileError err;
        EXPECT_TRUE(readUserFile(path, 1 << 20, read, &err)) << err.description.toStdString();
        EXPECT_EQ(read, old);
    }
    EXPECT_EQ(readBytes(path), mixed);
    ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0660), 0);
    {
        const AsUser outsider(12345);
        QByteArray read;
        FileError err;
        EXPECT_FALSE(readUserFile(path, 1 << 20, read, &err));
        EXPECT_EQ(err.text(), "File Error 70  board1.KVL was being saved when the save was cut short, and what it held "
                              "before cannot be put back from " +
                                  copy +
                                  " (permission denied); a member who may write both puts it back by opening "
                                  "board1.KVL");
    }
    const Member a(kMemberA);
    QByteArray read;
    ASSERT_TRUE(readUserFile(path, 1 << 20, read, nullptr));
    EXPECT_EQ(read, old);
    EXPECT_EQ(readBytes(path), old);
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
}

// A folder link another member put where the team's job folder was is
// refused at the save, naming the link and its maker: the private file it
// leads to is kept byte for byte. The user's own folder link is written
// through.
TEST(RecordFile, AFolderLinkAnotherMemberPutInThePathIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString team = dir.filePath("team");
    const QString priv = dir.filePath("a");
    ASSERT_TRUE(QDir(dir.path()).mkdir("team"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("a"));
    ASSERT_TRUE(makeTeamFolder(team, kLead));
    ASSERT_TRUE(QDir(team).mkdir("Plant A"));
    ASSERT_TRUE(give(team + "/Plant A", {kMemberA, kTeam, 02775}));
    ASSERT_TRUE(putBytes(priv + "/board1.KVL", "A's private records"));
    ASSERT_TRUE(give(priv + "/board1.KVL", {kMemberA, kMemberA, 0600}));
    ASSERT_TRUE(give(priv, {kMemberA, kMemberA, 0700}));
    const QString saved = team + "/Plant A/board1.KVL";
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        ASSERT_TRUE(QDir(team).rename("Plant A", "Plant A.old"));
        ASSERT_EQ(::symlink(QFile::encodeName(priv).constData(), QFile::encodeName(team + "/Plant A").constData()), 0);
    }
    const Member a(kMemberA);
    ASSERT_TRUE(a.ok());
    // The maker is named as the user database knows the user ("user 5102"
    // where it does not).
    const QString refused = team + "/Plant A is a link made by " + userName(kMemberB) + " to " + priv +
                            ": a save writes through a link only when it is your own, root's or the folder "
                            "owner's, so board1.KVL has not been written; to save it there, make a link of your "
                            "own to " + priv + " and open it through that link";
    for (const Save& save : kSaves) {
        FileError err;
        EXPECT_FALSE(checkWritable(saved, &err));
        EXPECT_EQ(err.description, refused);
        EXPECT_FALSE(save(saved, &err));
        EXPECT_EQ(err.text(), "File Error 70  " + refused);
    }
    EXPECT_EQ(readBytes(priv + "/board1.KVL"), "A's private records");
    // A's own link to a folder of A's is A's to follow.
    ASSERT_EQ(::symlink(QFile::encodeName(priv).constData(), QFile::encodeName(team + "/mine").constData()), 0);
    FileError err;
    EXPECT_TRUE(writeFileAtomic(team + "/mine/board1.KVL", "through A's own link", &err))
        << err.description.toStdString();
    EXPECT_EQ(readBytes(priv + "/board1.KVL"), "through A's own link");
}

// In a folder whose default ACL gives the team rwx, under umask 022, every
// file the program makes gives the team its ACL rights (the system's mode,
// never one the program sets), the password file without the world's: the
// second member saves each after the first made it.
TEST(RecordFile, InAFolderWithADefaultAclEveryNewFileGivesTheTeamItsRights)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    const QString team = dir.path();
    ASSERT_EQ(::chown(QFile::encodeName(team).constData(), kLead, kTeam), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0775), 0);
    for (const char* kind : {"access", "default"})
        if (!setAcl(team, kind, kTeamRwx))
            GTEST_SKIP() << "the file system keeps no ACL";
    const Umask mask(022);
    const struct {
        const char* name;
        bool privateNew;
        unsigned mode;
    } files[] = {{"commdat.txt", false, 0664}, {"Kestrix.dll", true, 0660}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.name);
        const QString path = dir.filePath(f.name);
        FileError err;
        {
            const Member a(kMemberA);
            ASSERT_TRUE(a.ok());
            ASSERT_TRUE(writeFileAtomic(path, "A's", &err, f.privateNew)) << err.description.toStdString();
        }
        // The group's bits show the ACL's mask.
        EXPECT_EQ(modeOf(path), f.mode);
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        EXPECT_TRUE(writeFileAtomic(path, "B's", &err, f.privateNew)) << err.description.toStdString();
        EXPECT_EQ(readBytes(path), "B's");
    }
}

// The owner's save keeps the file's ACL entries and its other attributes,
// and its mode: every way a file is saved.
TEST(RecordFile, ASaveKeepsTheFilesAclAndAttributes)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("board1.KVL");
    ASSERT_TRUE(putBytes(path, QByteArray(300, 'a')));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0640), 0);
    if (!setAcl(path, "access",
                {{AclEntry::Owner, 6}, {AclEntry::User, 6, 5104}, {AclEntry::OwningGroup, 4},
                 {AclEntry::Mask, 6}, {AclEntry::Other, 0}}) ||
        !setAttribute(path, "user.site", "north"))
        GTEST_SKIP() << "the file system keeps no ACL or user attribute";
    const QByteArray kept = attributeOf(path, "system.posix_acl_access");
    ASSERT_FALSE(kept.isEmpty());
    const unsigned mode = modeOf(path);
    int n = 0;
    for (const Save& save : kSaves) {
        SCOPED_TRACE(n++);
        FileError err;
        ASSERT_TRUE(save(path, &err)) << err.description.toStdString();
        EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), kept);
        EXPECT_EQ(attributeOf(path, "user.site"), "north");
        EXPECT_EQ(modeOf(path), mode);
    }
}

namespace {
// A copy planted beside a file of content file: crafted so that the file
// reads as the cut save of it (each byte the planted old's or new's at its
// place), or in the first format (device, inode, length) dated before the
// file was last written. The planted old content is what a put-back writes.
QByteArray plantedOld(const QByteArray& file)
{
    QByteArray old(file.size(), 'X');
    old.back() = file.back();
    return old;
}

void putNumber(QByteArray& out, quint64 n)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
}

QByteArray plantedCopy(const QByteArray& file)
{
    QByteArray saved = file;
    saved.back() = char(saved.back() ^ 1);
    const QByteArray body = plantedOld(file) + saved;
    // The copy's header: its mark, both lengths and the body's FNV-1a sum.
    QByteArray c("TVXCOPY2");
    putNumber(c, quint64(file.size()));
    putNumber(c, quint64(saved.size()));
    quint64 sum = 14695981039346656037ull;
    for (const char b : body)
        sum = (sum ^ quint64(static_cast<unsigned char>(b))) * 1099511628211ull;
    putNumber(c, sum);
    return c + body;
}

QByteArray plantedFirstFormatCopy(const QString& path)
{
    struct stat st {};
    ::stat(QFile::encodeName(path).constData(), &st);
    QByteArray c("TVXCOPY1");
    const QByteArray old = plantedOld(readBytes(path));
    for (quint64 n : {quint64(st.st_dev), quint64(st.st_ino), quint64(old.size())})
        putNumber(c, n);
    return c + old;
}

// Writes a file as user who, dated at the epoch where old.
bool plantAs(unsigned who, const QString& path, const QByteArray& bytes, bool old)
{
    const AsUser u(who, who, who == kOutsider ? std::vector<unsigned>{} : std::vector<unsigned>{kTeam});
    QFile f(path);
    if (!u.ok() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return false;
    f.close();
    const struct timespec epoch[2] = {{0, 0}, {0, 0}};
    return !old || ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), epoch, 0) == 0;
}

// Reads the file as user who (0: root); what was read.
QByteArray readAs(unsigned who, const QString& path, FileError* err = nullptr)
{
    std::optional<AsUser> as;
    if (who == kOutsider)
        as.emplace(who, who, std::vector<unsigned>{});
    else if (who != 0)
        as.emplace(who, who, std::vector<unsigned>{kTeam});
    QByteArray read;
    if (as && !as->ok())
        return "(could not act as " + QByteArray::number(who) + ")";
    FileError e;
    if (!readUserFile(path, 1 << 20, read, &e))
        read = "(refused: " + e.text().toUtf8() + ")";
    if (err)
        *err = e;
    return read;
}
} // namespace

// A copy counts only when its maker may write the file, judged by the
// file's mode and ACL for the maker and the maker's groups: one outside the
// team given the folder by an ACL entry, a member the file's ACL denies,
// and a member where only a named group may write plant a copy (of either
// format, or one only its maker may read) beside A's file, and every
// reader (A, root, B) reads the file byte for byte: the first who may read
// the copy is told of it, and keeps the file as it stands by saying so; the
// copy is left where it is. The same copy by a member who may write the
// file is put back; of the first format, it is told as well.
TEST(RecordFile, APlantedCopyCountsOnlyWhereItsMakerMayWriteTheFile)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    const QByteArray content = "A's records, the team's to read" + QByteArray(5000, 'a');
    enum Setting { FolderAclForOutsider, FileAclDeniesB, OnlyANamedGroupWrites, TeamWrites };
    const struct {
        const char* what;
        Setting setting;
        unsigned planter;
        bool firstFormat;
        bool counts;
    } rows[] = {
        {"(a) one outside the team with a folder ACL entry", FolderAclForOutsider, kOutsider, false, false},
        {"(a) the same, first format", FolderAclForOutsider, kOutsider, true, false},
        {"(b) a member denied by user:B:r--", FileAclDeniesB, kMemberB, false, false},
        {"(b) the same, first format", FileAclDeniesB, kMemberB, true, false},
        {"(c) a member where only g:other:rw- writes", OnlyANamedGroupWrites, kMemberB, false, false},
        {"(c) the same, first format", OnlyANamedGroupWrites, kMemberB, true, false},
        {"a member who may write the file", TeamWrites, kMemberB, false, true},
        {"the same, first format, older than the file's last write", TeamWrites, kMemberB, true, true},
    };
    using E = AclEntry;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir dir;
        ASSERT_TRUE(makeTeamFolder(dir.path()));
        const QString path = dir.filePath("board1.KVL");
        ASSERT_TRUE(putBytes(path, content));
        ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
        bool acl = true;
        if (r.setting == FolderAclForOutsider)
            acl = setAcl(dir.path(), "access", {{E::Owner, 7}, {E::User, 7, kOutsider}, {E::OwningGroup, 7}, {E::Mask, 7}, {E::Other, 5}});
        if (r.setting == FileAclDeniesB)
            acl = setAcl(path, "access", {{E::Owner, 6}, {E::User, 4, kMemberB}, {E::OwningGroup, 6}, {E::Mask, 6}, {E::Other, 4}});
        if (r.setting == OnlyANamedGroupWrites) {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);
            acl = setAcl(path, "access", {{E::Owner, 6}, {E::OwningGroup, 4}, {E::Group, 6, kOtherGroup}, {E::Mask, 6}, {E::Other, 4}});
            EXPECT_EQ(modeOf(path), 0664u);
        }
        if (!acl)
            GTEST_SKIP() << "the file system keeps no ACL";
        const QString copy = dir.filePath(".board1.KVL.tvxcopy");
        ASSERT_TRUE(plantAs(r.planter, copy, r.firstFormat ? plantedFirstFormatCopy(path) : plantedCopy(content),
                            r.firstFormat));
        // One the readers may not even read blocks no read.
        if (!r.counts && !r.firstFormat) {
            ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0600), 0);
        }
        // The planter may not write the file itself.
        if (!r.counts) {
            const AsUser p(r.planter, r.planter, r.planter == kOutsider ? std::vector<unsigned>{} : std::vector<unsigned>{kTeam});
            EXPECT_NE(::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS), 0);
        }
        // Put back unasked: a whole copy by a member who may write the file.
        // Any other is told to the first reader who may read it, who keeps
        // the file as it stands by saying so (the copy goes).
        const bool putBack = r.counts && !r.firstFormat;
        const QByteArray expected = putBack ? plantedOld(content) : content;
        Dialogs::clear();
        for (unsigned reader : {kMemberA, 0u, kMemberB}) {
            SCOPED_TRACE(reader);
            Dialogs::queueAnswer(Answer::Ignore);
            EXPECT_EQ(readAs(reader, path), expected);
            EXPECT_EQ(readBytes(path), expected);
        }
        EXPECT_EQ(Dialogs::shownTexts().size(), putBack ? 0 : 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(QFileInfo::exists(copy), !putBack);
        Dialogs::clear();
        // A's save writes what A saves.
        FileError err;
        {
            const Member a(kMemberA);
            EXPECT_TRUE(writeFileAtomic(path, "A's save", &err)) << err.description.toStdString();
        }
        EXPECT_EQ(readAs(kMemberB, path), "A's save");
    }
}

namespace {
// Copies the folder from to to as `cp -a` does: every file anew.
bool copyFolder(const QString& from, const QString& to)
{
    const QByteArray command = "cp -a '" + QFile::encodeName(from) + "' '" + QFile::encodeName(to) + "'";
    return std::system(command.constData()) == 0;
}
} // namespace

// A copy belongs to the save cut short by what the file holds, not to the
// file's inode: a killed save's folder copied with `cp -a`, or moved, gives
// each reader the old content whole; a backup put back over the same file,
// or a file made anew, keeps what it holds.
TEST(RecordFile, ACutSavesCopyIsPutBackByWhatTheFileHoldsNotByItsInode)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    const QByteArray old(3 * 4096 + 100, 'o');
    const QByteArray saved(2 * 4096 + 7, 'n');
    const QByteArray backup = "the backup's records" + QByteArray(4096, 'b');
    enum Then { CopiedAway, Moved, BackupOverTheFile, MadeAnew };
    const struct {
        const char* what;
        Then then;
        QByteArray expected;
    } rows[] = {
        {"cp -a of the folder", CopiedAway, old},
        {"a move of the folder", Moved, old},
        {"a backup put back over the same file", BackupOverTheFile, backup},
        {"a file made anew", MadeAnew, backup},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        QTemporaryDir top;
        ASSERT_EQ(::chmod(QFile::encodeName(top.path()).constData(), 0755), 0);
        const QString folder = top.filePath("Plant A");
        ASSERT_TRUE(QDir(top.path()).mkdir("Plant A"));
        ASSERT_TRUE(makeTeamFolder(folder));
        QString path = folder + "/board1.KVL";
        ASSERT_TRUE(putBytes(path, old));
        ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
        ASSERT_FALSE(savedUnlessKilled(kMemberB, midFileStep(old, saved), [&] { return writeFileAtomic(path, saved, nullptr); }));
        ASSERT_NE(readBytes(path), old);
        switch (r.then) {
        case CopiedAway:
            ASSERT_TRUE(copyFolder(folder, top.filePath("Copy")));
            path = top.filePath("Copy/board1.KVL");
            break;
        case Moved:
            ASSERT_TRUE(QDir(top.path()).rename("Plant A", "Moved"));
            path = top.filePath("Moved/board1.KVL");
            break;
        case BackupOverTheFile:
            ASSERT_TRUE(putBytes(path, backup));
            break;
        case MadeAnew:
            ASSERT_TRUE(QFile::remove(path));
            ASSERT_TRUE(putBytes(path, backup));
            ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
            break;
        }
        for (unsigned reader : {kMemberB, kMemberA, 0u}) {
            SCOPED_TRACE(reader);
            EXPECT_EQ(readAs(reader, path), r.expected);
        }
        EXPECT_EQ(readBytes(path), r.expected);
    }
}

namespace {
// A member who saves and then leaves the team, or whose account goes.
constexpr unsigned kLeaver = 5106;

// What a reader who (0: root) gets in a run of the program of its own,
// answering its questions with answers: what it read (or why it was
// refused), and the texts it was shown.
struct ReaderRun {
    QByteArray read;
    QStringList shown;
};
ReaderRun readInARunOfItsOwn(unsigned who, const QString& path, const std::vector<Answer>& answers = {})
{
    const std::string said = inOwnNamespace([&]() -> std::string {
        Dialogs::clear();
        for (const Answer a : answers)
            Dialogs::queueAnswer(a);
        QByteArray out = readAs(who, path).toBase64();
        for (const QString& t : Dialogs::shownTexts())
            out += '\n' + t.toUtf8().toBase64();
        return out.toStdString();
    });
    const QList<QByteArray> parts = QByteArray::fromStdString(said).split('\n');
    ReaderRun r;
    r.read = QByteArray::fromBase64(parts[0]);
    for (qsizetype i = 1; i < parts.size(); ++i)
        r.shown << QString::fromUtf8(QByteArray::fromBase64(parts[i]));
    return r;
}

// A save of the file's head by member who in a run of its own (what the
// file holds past it stays): "" when done, or the refusal.
std::string saveHeadInARunOfItsOwn(unsigned who, const QString& path, const QByteArray& head)
{
    return inOwnNamespace([&]() -> std::string {
        const Member m(who);
        FileError e;
        return writeFileHead(path, head, &e) ? std::string() : e.text().toStdString();
    });
}

// Flips a byte of the file at path, at offset at, in place.
bool flipByte(const QString& path, qint64 at)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || !f.seek(at))
        return false;
    char c = 0;
    if (!f.getChar(&c) || !f.seek(at))
        return false;
    return f.putChar(char(c ^ 0x20));
}

// The start of what a reader is told of a copy that is not put back.
QString toldOfCopy(const QString& maker, const QString& copy, const QString& why, qint64 oldBytes, qint64 savedBytes)
{
    QString t = "board1.KVL may hold part of what a save by " + maker +
                " wrote over it and part of what it held before: that save was cut short, and the copy it kept, " +
                copy + ", is not put back unasked, as " + why + ". The copy holds what board1.KVL held before (" +
                QString::number(oldBytes) + " bytes)";
    if (savedBytes >= 0)
        t += " and what that save was writing (" + QString::number(savedBytes) + " bytes)";
    return t + '.';
}
} // namespace

// A cut save whose maker has since left the team, or whose account was
// deleted, is read as a mix by nobody unasked: root and each member, each
// in a run of its own, are told whose save it was, why its copy is not put
// back and what it holds, and view what the file held before; the file and
// the copy stay as they are, and a member's save that keeps the rest of the
// file, or a run's check before it writes the file, is refused until the
// file is settled. A member who may write the file puts the copy back by
// saying so, and saves after.
TEST(RecordFile, ACutSaveWhoseMakerLeftTheTeamIsToldAndNeverReadAsAMix)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    const struct {
        const char* what;
        bool deleted;
        QString maker;
    } rows[] = {
        {"the maker left the team", false, "u5106"},
        {"the maker's account was deleted", true, "user 5106"},
    };
    const QByteArray head = "A's head";
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {kTeam}}}));
        TeamFile f;
        ASSERT_TRUE(f.made());
        ASSERT_FALSE(savedUnlessKilled(kLeaver, midFileStep(f.old, f.saved),
                                       [&] { return writeFileAtomic(f.path, f.saved, nullptr); }));
        const QByteArray mixed = readBytes(f.path);
        ASSERT_NE(mixed, f.old);
        ASSERT_NE(mixed, f.saved);
        ASSERT_TRUE(r.deleted ? forgetUsers({kLeaver}) : knowUsers({{kLeaver, kLeaver, {}}}));
        const QString copy = f.dir.filePath(".board1.KVL.tvxcopy");
        const QString told = toldOfCopy(r.maker, copy, r.maker + " may no longer write board1.KVL", f.old.size(),
                                        f.saved.size());
        for (unsigned reader : {0u, kMemberA, kMemberB}) {
            SCOPED_TRACE(reader);
            const ReaderRun run = readInARunOfItsOwn(reader, f.path);
            EXPECT_EQ(run.read, f.old) << run.read.left(80).toStdString();
            ASSERT_EQ(run.shown.size(), 1);
            EXPECT_TRUE(run.shown[0].startsWith(told)) << run.shown[0].toStdString();
        }
        EXPECT_EQ(readBytes(f.path), mixed);
        EXPECT_TRUE(QFileInfo::exists(copy));
        EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberA, f.path, head),
                  ("File Error 70  " + told +
                   " Nothing has been changed: open board1.KVL and choose what it is to hold first.")
                      .toStdString());
        // Nor is a run that ends in writing it started (a whole board's
        // receive into it).
        EXPECT_EQ(inOwnNamespace([&]() -> std::string {
                      const Member m(kMemberA);
                      FileError e;
                      return checkWritable(f.path, &e) ? std::string("writable") : e.description.toStdString();
                  }),
                  (told + " Nothing has been changed: open board1.KVL and choose what it is to hold first.")
                      .toStdString());
        EXPECT_EQ(readBytes(f.path), mixed);
        // The way on: A puts it back by saying so, then saves.
        const ReaderRun back = readInARunOfItsOwn(kMemberA, f.path, {Answer::No});
        EXPECT_EQ(back.read, f.old);
        EXPECT_EQ(back.shown.size(), 1);
        EXPECT_EQ(readBytes(f.path), f.old);
        EXPECT_TRUE(leftBeside(f.dir.path()).isEmpty()) << leftBeside(f.dir.path()).join(',').toStdString();
        EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberA, f.path, head), "");
        EXPECT_EQ(readBytes(f.path), head + f.old.sliced(head.size()));
        EXPECT_EQ(readInARunOfItsOwn(kMemberB, f.path).shown, QStringList());
    }
}

// A copy whose check sum fails (a byte of it changed) is neither deleted
// nor the cut file read as whole: each reader is told whose save's copy it
// is and what it holds, and views what the file held before; the copy is
// kept byte for byte. A member puts it back by saying so.
TEST(RecordFile, ACopyWhoseCheckSumFailsIsKeptAndNamed)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    TeamFile f;
    ASSERT_TRUE(f.made());
    const QByteArray mixed = f.cutByB();
    ASSERT_FALSE(mixed.isEmpty());
    const QString copy = f.dir.filePath(".board1.KVL.tvxcopy");
    // A byte of what the save was writing, in the copy's body.
    ASSERT_TRUE(flipByte(copy, 32 + f.old.size() + 10));
    const QByteArray damaged = readBytes(copy);
    const QString told = toldOfCopy("u5102", copy, "its check sum fails (bytes of it have changed since it was written)",
                                    f.old.size(), f.saved.size());
    for (unsigned reader : {0u, kMemberA, kMemberB}) {
        SCOPED_TRACE(reader);
        const ReaderRun run = readInARunOfItsOwn(reader, f.path);
        EXPECT_EQ(run.read, f.old) << run.read.left(80).toStdString();
        ASSERT_EQ(run.shown.size(), 1);
        EXPECT_TRUE(run.shown[0].startsWith(told)) << run.shown[0].toStdString();
    }
    EXPECT_EQ(readBytes(f.path), mixed);
    EXPECT_EQ(readBytes(copy), damaged);
    const ReaderRun back = readInARunOfItsOwn(kMemberA, f.path, {Answer::No});
    EXPECT_EQ(back.read, f.old);
    EXPECT_EQ(readBytes(f.path), f.old);
    EXPECT_TRUE(leftBeside(f.dir.path()).isEmpty()) << leftBeside(f.dir.path()).join(',').toStdString();
}

// A copy of the earlier format never reverts a later edit made in place
// unasked: each reader is told and views what the copy holds; the file and
// the copy stay. A member keeps the file as it stands by saying so and
// saves it: the copy goes, and every reader reads the edit.
TEST(RecordFile, ACopyOfTheEarlierFormatNeverRevertsALaterEditUnasked)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    const QString path = dir.filePath("board1.KVL");
    const QByteArray content = "A's records" + QByteArray(5000, 'a');
    ASSERT_TRUE(putBytes(path, content));
    ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
    const QString copy = dir.filePath(".board1.KVL.tvxcopy");
    ASSERT_TRUE(plantAs(kMemberB, copy, plantedFirstFormatCopy(path), true));
    // Edited by hand in place, long after.
    {
        QFile edit(path);
        ASSERT_TRUE(edit.open(QIODevice::ReadWrite));
        ASSERT_EQ(edit.write("edited by hand"), 14);
    }
    const QByteArray edited = readBytes(path);
    const QString told = toldOfCopy(
        "u5102", copy, "it is of an earlier format, and board1.KVL has been written since it was made, perhaps by hand",
        content.size(), -1);
    for (unsigned reader : {0u, kMemberA, kMemberB}) {
        SCOPED_TRACE(reader);
        const ReaderRun run = readInARunOfItsOwn(reader, path);
        EXPECT_EQ(run.read, plantedOld(content));
        ASSERT_EQ(run.shown.size(), 1);
        EXPECT_TRUE(run.shown[0].startsWith(told)) << run.shown[0].toStdString();
    }
    EXPECT_EQ(readBytes(path), edited);
    EXPECT_TRUE(QFileInfo::exists(copy));
    // A keeps it as it stands by saying so, and saves it: the copy goes
    // then.
    EXPECT_EQ(inOwnNamespace([&]() -> std::string {
                  Dialogs::clear();
                  Dialogs::queueAnswer(Answer::Ignore);
                  if (readAs(kMemberA, path) != edited)
                      return "not read as it stands";
                  if (!QFileInfo::exists(copy))
                      return "the copy went at the read";
                  const Member a(kMemberA);
                  FileError e;
                  if (!writeFileAtomic(path, edited, &e))
                      return e.text().toStdString();
                  return QFileInfo::exists(copy) ? "the copy stayed" : "";
              }),
              "");
    for (unsigned reader : {0u, kMemberB}) {
        const ReaderRun run = readInARunOfItsOwn(reader, path);
        EXPECT_EQ(run.read, edited);
        EXPECT_EQ(run.shown, QStringList());
    }
    EXPECT_EQ(readBytes(path), edited);
}

// In a world-writable sticky team folder (3777) a member's save in place of
// another member's file, killed at any step, leaves the old content or the
// new for every reader: one outside the team, root, the owner, the saver.
// The owner's next save keeps what it saves.
TEST(RecordFile, InAWorldWritableStickyFolderAKilledSaveLeavesTheOldOrTheNewForEveryReader)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    const QByteArray name = QFile::encodeName(dir.path());
    ASSERT_EQ(::chown(name.constData(), kLead, kTeam), 0);
    ASSERT_EQ(::chmod(name.constData(), 03777), 0);
    const Umask mask(002);
    const QString path = dir.filePath("board1.KVL");
    const QByteArray old(3 * 4096 + 100, 'o');
    const QByteArray saved(2 * 4096 + 7, 'n');
    ASSERT_TRUE(putBytes(path, old));
    ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
    bool done = false;
    for (int step = 1; !done && step < 30; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_TRUE(putBytes(path, old));
        done = savedUnlessKilled(kMemberB, step, [&] { return writeFileAtomic(path, saved, nullptr); });
        // Root puts the copy back at every other step, the owner at the rest.
        const std::vector<unsigned> readers = step % 2 ? std::vector<unsigned>{kOutsider, 0u, kMemberA, kMemberB}
                                                       : std::vector<unsigned>{kOutsider, kMemberA, 0u, kMemberB};
        for (unsigned reader : readers) {
            SCOPED_TRACE(reader);
            const QByteArray read = readAs(reader, path);
            EXPECT_TRUE(read == old || read == saved) << read.left(80).toStdString();
            if (done) {
                EXPECT_EQ(read, saved);
            }
        }
        const QByteArray onDisk = readBytes(path);
        EXPECT_TRUE(onDisk == old || onDisk == saved);
        EXPECT_EQ(ownerOf(path), (Owner{kMemberA, kTeam, 0664}));
    }
    EXPECT_TRUE(done);
    const Member a(kMemberA);
    FileError err;
    EXPECT_TRUE(writeFileAtomic(path, "A's own", &err)) << err.description.toStdString();
    EXPECT_EQ(readBytes(path), "A's own");
}

// A reader that cannot put a cut save's copy back still reads the old
// content whole: on read-only media (root too), and without /proc, where
// the copy is put back as anywhere; a save after it writes the new.
TEST(RecordFile, ACutSaveIsReadWholeOnReadOnlyMediaAndWithoutProc)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    TeamFile f;
    ASSERT_TRUE(f.made());
    const QTemporaryDir& dir = f.dir;
    const QString& path = f.path;
    const QByteArray &old = f.old, &saved = f.saved;
    const QByteArray mixed = f.cutByB();
    ASSERT_FALSE(mixed.isEmpty());
    const QByteArray folder = QFile::encodeName(dir.path());
    const std::string readOnly = inOwnNamespace([&]() -> std::string {
        if (::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, folder.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return "no read-only mount";
        for (unsigned reader : {0u, kMemberA, kMemberB})
            if (const QByteArray read = readAs(reader, path); read != old)
                return "user " + std::to_string(reader) + " read " + read.left(80).toStdString();
        return {};
    });
    EXPECT_EQ(readOnly, "");
    EXPECT_EQ(readBytes(path), mixed);
    const std::string noProc = inOwnNamespace([&]() -> std::string {
        if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return "/proc not hidden";
        if (const QByteArray read = readAs(kMemberA, path); read != old)
            return "A read " + read.left(80).toStdString();
        if (readBytes(path) != old || !leftBeside(dir.path()).isEmpty())
            return "not put back";
        if (!savedUnlessKilled(kMemberB, 0, [&] { return writeFileAtomic(path, saved, nullptr); }))
            return "B's save failed";
        if (const QByteArray read = readAs(kMemberA, path); read != saved)
            return "A read after B's save " + read.left(80).toStdString();
        return {};
    });
    EXPECT_EQ(noProc, "");
    EXPECT_EQ(readBytes(path), saved);
}

// A save in place held up past the lock's cap (stopped) is never read
// mixed: every reader reads the old content whole. Another member's save
// meanwhile is refused with the way on; when the file was replaced behind
// it anyway, the held-up save, resumed, reports that it was not saved.
TEST(RecordFile, ASaveHeldUpPastTheLockCapIsNeverReadMixedNorReportedDoneOverAnother)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    TeamFile f;
    ASSERT_TRUE(f.made());
    const QTemporaryDir& dir = f.dir;
    const QString& path = f.path;
    const QByteArray &old = f.old, &saved = f.saved;
    // A second's cap, made 10 ms.
    setHoldCap(std::chrono::milliseconds(10));
    const pid_t pid = ::fork();
    if (pid == 0) {
        const Member b(kMemberB);
        int steps = 0;
        const int stopAt = midFileStep(old, saved);
        setSaveStepHook([&] {
            if (++steps == stopAt)
                ::raise(SIGSTOP);
        });
        ::_exit(b.ok() && writeFileAtomic(path, saved, nullptr) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, WUNTRACED), pid);
    ASSERT_TRUE(WIFSTOPPED(status));
    for (unsigned reader : {kMemberA, 0u, kOutsider}) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(readAs(reader, path), old);
    }
    {
        const Member a(kMemberA);
        FileError err;
        EXPECT_FALSE(writeFileAtomic(path, "A's", &err));
        EXPECT_EQ(err.text(), "File Error 70  board1.KVL is being saved by another save that has held it for more "
                              "than a second, so it has not been written; save it again when that save is done");
    }
    // Replaced behind it all the same (another program's save).
    ASSERT_TRUE(putBytes(dir.filePath("restored"), "restored"));
    ASSERT_EQ(::rename(QFile::encodeName(dir.filePath("restored")).constData(), QFile::encodeName(path).constData()), 0);
    ::kill(pid, SIGCONT);
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    setHoldCap(std::chrono::milliseconds(1000));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_EQ(readAs(kMemberA, path), "restored");
}

// A file of A's shared with B by a named-user ACL alone (folder 0770 of the
// team without set-group-ID, A's umask 077): B's save killed in the middle
// of the file leaves a copy that A, the file's owner, reads and puts back,
// and A saves the file after; the ACL stays as A gave it.
TEST(RecordFile, TheOwnerOfAFileSharedByANamedUserOpensAndSavesItAfterAColleaguesCutSave)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    const QByteArray folder = QFile::encodeName(dir.path());
    ASSERT_EQ(::chown(folder.constData(), 0, kTeam), 0);
    ASSERT_EQ(::chmod(folder.constData(), 0770), 0);
    const QString path = dir.filePath("board1.KVL");
    const QByteArray old(3 * 4096 + 100, 'o');
    const QByteArray saved(2 * 4096 + 7, 'n');
    {
        const Umask mask(077);
        const Member a(kMemberA);
        ASSERT_TRUE(a.ok());
        ASSERT_TRUE(writeFileAtomic(path, old, nullptr));
    }
    ASSERT_EQ(ownerOf(path), (Owner{kMemberA, kMemberA, 0600}));
    using E = AclEntry;
    if (!setAcl(path, "access", {{E::Owner, 6}, {E::User, 6, kMemberB}, {E::OwningGroup, 0}, {E::Mask, 6}, {E::Other, 0}}))
        GTEST_SKIP() << "the file system keeps no ACL";
    const QByteArray acl = attributeOf(path, "system.posix_acl_access");
    // Each reader first, the owner among them: the old content whole.
    for (unsigned first : {kMemberA, 0u, kMemberB}) {
        SCOPED_TRACE(first);
        ASSERT_TRUE(putBytes(path, old));
        ASSERT_FALSE(savedUnlessKilled(kMemberB, midFileStep(old, saved), [&] { return writeFileAtomic(path, saved, nullptr); }));
        const QByteArray mixed = readBytes(path);
        ASSERT_TRUE(mixed != old && mixed != saved);
        ASSERT_FALSE(leftBeside(dir.path()).isEmpty());
        for (unsigned reader : {first, kMemberA, kMemberB, 0u})
            EXPECT_EQ(readAs(reader, path), old);
        EXPECT_EQ(readBytes(path), old);
        EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
    }
    // A's save after B's cut save, with nothing read between.
    ASSERT_FALSE(savedUnlessKilled(kMemberB, midFileStep(old, saved), [&] { return writeFileAtomic(path, saved, nullptr); }));
    {
        const Member a(kMemberA);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(path, "A's save", &err)) << err.description.toStdString();
    }
    EXPECT_EQ(readAs(kMemberB, path), "A's save");
    EXPECT_EQ(ownerOf(path).uid, kMemberA);
    EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), acl);
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();

    // Root's save in place of A's private file (it has a second name), cut
    // the same way: A opens it whole and saves it.
    const QString own = dir.filePath("hist#1.csv");
    ASSERT_TRUE(putBytes(own, old));
    ASSERT_TRUE(give(own, {kMemberA, kMemberA, 0600}));
    ASSERT_EQ(::link(QFile::encodeName(own).constData(), QFile::encodeName(dir.filePath("hist#1-too.csv")).constData()), 0);
    ASSERT_FALSE(savedUnlessKilled(0, midFileStep(old, saved), [&] { return writeFileAtomic(own, saved, nullptr); }));
    ASSERT_NE(readBytes(own), old);
    EXPECT_EQ(readAs(kMemberA, own), old);
    {
        const Member a(kMemberA);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(own, "A's own", &err)) << err.description.toStdString();
    }
    EXPECT_EQ(readBytes(dir.filePath("hist#1-too.csv")), "A's own");
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
}

// Without /proc a save keeps the file's ACL and attributes, every way a file
// is saved, by its owner and by root: g::r--,g:team:rw- stays, the owning
// group is not given writing. An owner who may write the file but not read
// it, so that its attributes cannot be read, is refused and the file kept.
TEST(RecordFile, WithoutProcASaveKeepsTheFilesAclOrWritesNothing)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    const QString path = dir.filePath("board1.KVL");
    using E = AclEntry;
    const struct {
        const char* what;
        Owner owner;
        unsigned saver;
    } rows[] = {
        {"root's file saved by root", {0, kMemberA, 0640}, 0},
        {"A's file saved by A", {kMemberA, kMemberA, 0640}, kMemberA},
        {"A's file saved by root", {kMemberA, kMemberA, 0640}, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(putBytes(path, QByteArray(300, 'a')));
        ASSERT_TRUE(give(path, r.owner));
        if (!setAcl(path, "access",
                    {{E::Owner, 6}, {E::OwningGroup, 4}, {E::Group, 6, kTeam}, {E::Mask, 6}, {E::Other, 0}}) ||
            !setAttribute(path, "user.site", "north"))
            GTEST_SKIP() << "the file system keeps no ACL or user attribute";
        const QByteArray kept = attributeOf(path, "system.posix_acl_access");
        const Owner owner = ownerOf(path);
        const std::string noProc = inOwnNamespace([&]() -> std::string {
            if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
                return "/proc not hidden";
            int n = 0;
            for (const Save& save : kSaves) {
                std::optional<Member> as;
                if (r.saver != 0)
                    as.emplace(r.saver);
                FileError err;
                if (!save(path, &err))
                    return "save " + std::to_string(n) + " refused: " + err.text().toStdString();
                as.reset();
                if (attributeOf(path, "system.posix_acl_access") != kept)
                    return "save " + std::to_string(n) + " changed the ACL";
                if (attributeOf(path, "user.site") != "north")
                    return "save " + std::to_string(n) + " lost user.site";
                if (!(ownerOf(path) == owner))
                    return "save " + std::to_string(n) + " changed owner, group or mode";
                ++n;
            }
            return {};
        });
        EXPECT_EQ(noProc, "");
    }
    // Writing but not reading: without /proc nothing of the file's
    // attributes can be read.
    ASSERT_TRUE(putBytes(path, "A's records"));
    ASSERT_TRUE(give(path, {kMemberA, kMemberA, 0240}));
    if (!setAcl(path, "access", {{E::Owner, 2}, {E::OwningGroup, 4}, {E::Group, 6, kTeam}, {E::Mask, 6}, {E::Other, 0}}))
        GTEST_SKIP() << "the file system keeps no ACL";
    const QByteArray kept = attributeOf(path, "system.posix_acl_access");
    const std::string refused = inOwnNamespace([&]() -> std::string {
        if (::mount("none", "/proc", "tmpfs", 0, nullptr) != 0)
            return "/proc not hidden";
        const Member a(kMemberA);
        FileError err;
        if (writeFileAtomic(path, "over", &err))
            return "written";
        return err.text().toStdString();
    });
    EXPECT_EQ(refused, "File Error 70  board1.KVL cannot be written in its place, which needs reading it too "
                       "(permission denied), so it has not been written");
    EXPECT_EQ(readBytes(path), "A's records");
    EXPECT_EQ(attributeOf(path, "system.posix_acl_access"), kept);
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
}

// In a world-writable sticky folder (1777) one who may not write A's file
// puts an empty file where a save keeps its copy: B's save, killed at any
// step, leaves the old content or the new for every reader (also once the
// planted file is gone again), and B's save is done. The planted file stays
// as it was.
TEST(RecordFile, AFileAtTheCopysNameThatNoSaveMayUseBlocksNoSave)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 01777), 0);
    const Umask mask(002);
    const QString path = dir.filePath("board1.KVL");
    const QString planted = dir.filePath(".board1.KVL.tvxcopy");
    const QByteArray old(3 * 4096 + 100, 'o');
    const QByteArray saved(2 * 4096 + 7, 'n');
    ASSERT_TRUE(putBytes(path, old));
    ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
    ASSERT_TRUE(plantAs(kOutsider, planted, "", false));
    bool done = false;
    for (int step = 1; !done && step < 30; ++step) {
        SCOPED_TRACE("killed at step " + std::to_string(step));
        ASSERT_TRUE(putBytes(path, old));
        done = savedUnlessKilled(kMemberB, step, [&] { return writeFileAtomic(path, saved, nullptr); });
        for (unsigned reader : {kOutsider, kMemberA, 0u, kMemberB}) {
            SCOPED_TRACE(reader);
            const QByteArray read = readAs(reader, path);
            EXPECT_TRUE(read == old || read == saved) << read.left(80).toStdString();
            if (done) {
                EXPECT_EQ(read, saved);
            }
        }
        EXPECT_EQ(ownerOf(path), (Owner{kMemberA, kTeam, 0664}));
        EXPECT_EQ(leftBeside(dir.path()), QStringList{".board1.KVL.tvxcopy"});
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(ownerOf(planted).uid, kOutsider);
    EXPECT_EQ(readBytes(planted), "");
    // Cut in the middle of the file, then the planted file taken away: the
    // copy is found all the same.
    ASSERT_TRUE(putBytes(path, old));
    ASSERT_FALSE(savedUnlessKilled(kMemberB, midFileStep(old, saved), [&] { return writeFileAtomic(path, saved, nullptr); }));
    {
        const AsUser outsider(kOutsider, kOutsider, {});
        ASSERT_TRUE(QFile::remove(planted));
    }
    // A empties B's copy where it cannot remove it; B's next read removes it.
    for (unsigned reader : {kOutsider, kMemberA, kMemberB}) {
        SCOPED_TRACE(reader);
        EXPECT_EQ(readAs(reader, path), old);
    }
    EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
}

// A folder where the team may edit files but not add them (02750): the
// file's owner and a member save a file of the team's in its place without
// a copy, once told that a save cut short would leave it part old, part
// new. Declined, nothing is written; a new file there stays refused.
TEST(RecordFile, AFileItsMembersMayWriteIsSavedInAFolderThatTakesNoNewFile)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    QTemporaryDir dir;
    ASSERT_TRUE(makeTeamFolder(dir.path()));
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 02750), 0);
    const QString path = dir.filePath("board1.KVL");
    const QByteArray made = QByteArray(5000, 'm');
    ASSERT_TRUE(putBytes(path, made));
    ASSERT_TRUE(give(path, {kMemberA, kTeam, 0660}));
    const QString told = "board1.KVL is saved in its place, and its folder " + dir.path() +
                         " takes no new file, so no copy of what it holds can be kept beside it until the save is "
                         "done: a save cut short (the program ended, the power lost) leaves board1.KVL part old "
                         "and part new. Save it without a copy?";
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::No);
    {
        const Member b(kMemberB);
        ASSERT_TRUE(b.ok());
        FileError err;
        EXPECT_FALSE(writeFileAtomic(path, "B's", &err));
        EXPECT_EQ(err.text(), "File Error 70  board1.KVL has not been written: its folder " + dir.path() +
                                  " takes no new file, so a save in its place can keep no copy of what it holds; "
                                  "let the team make files in " + dir.path() + " to save it with a copy");
    }
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{told});
    EXPECT_EQ(readBytes(path), made);
    // Told once for the folder; a save then writes without asking again.
    Dialogs::clear();
    int n = 0;
    for (unsigned saver : {kMemberA, kMemberB, kMemberA}) {
        for (const Save& save : kSaves) {
            SCOPED_TRACE(std::to_string(saver) + " save " + std::to_string(n++));
            const Member m(saver);
            ASSERT_TRUE(m.ok());
            FileError err;
            EXPECT_TRUE(checkWritable(path, &err)) << err.description.toStdString();
            EXPECT_TRUE(save(path, &err)) << err.description.toStdString();
            EXPECT_EQ(ownerOf(path), (Owner{kMemberA, kTeam, 0660}));
            EXPECT_TRUE(leftBeside(dir.path()).isEmpty()) << leftBeside(dir.path()).join(',').toStdString();
        }
    }
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{told});
    {
        const Member b(kMemberB);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(path, "B's", &err)) << err.description.toStdString();
        EXPECT_FALSE(writeFileAtomic(dir.filePath("board2.KVL"), "new", &err));
        EXPECT_EQ(err.text(),
                  "File Error 70  board2.KVL cannot be written: its folder is not writable (permission denied)");
    }
    EXPECT_EQ(readAs(kMemberA, path), "B's");
    // A full disk half way still puts the old content back.
    setWriteFailureHook([](qint64 end) { return end < 4096; });
    {
        const Member a(kMemberA);
        FileError err;
        EXPECT_FALSE(writeFileAtomic(path, QByteArray(10000, 'n'), &err));
        EXPECT_EQ(err.text(), "Disk Full: board1.KVL cannot be written: no space left on device");
    }
    setWriteFailureHook({});
    EXPECT_EQ(readBytes(path), "B's");
}

// In a sticky team folder (1777, 3770, kept by the team's lead) a member's
// save killed half-way, the member then gone from the team: another member
// who may write the file is told, chooses (what it held before back, or the
// file as it stands), and saves. The gone member's copy, which that member
// may not remove there, is emptied and left, and the save keeps its own copy
// under another name: nothing else stays beside the file, and every reader
// reads what was saved.
TEST(RecordFile, InAStickyFolderAMemberSavesAfterACutSaveOfOneWhoLeftTheTeam)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    const struct {
        unsigned folderMode;
        Answer answer;
        bool putBack;
    } rows[] = {
        {01777, Answer::No, true},
        {01777, Answer::Ignore, false},
        {03770, Answer::No, true},
        {03770, Answer::Ignore, false},
    };
    const QByteArray head = "B's head";
    for (const auto& r : rows) {
        SCOPED_TRACE(::testing::PrintToString(r.folderMode) + (r.putBack ? " put back" : " as it stands"));
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {kTeam}}}));
        TeamFile f;
        const QByteArray dirName = QFile::encodeName(f.dir.path());
        ASSERT_EQ(::chown(dirName.constData(), kLead, kTeam), 0);
        ASSERT_EQ(::chmod(dirName.constData(), r.folderMode), 0);
        ASSERT_TRUE(putBytes(f.path, f.old));
        ASSERT_TRUE(give(f.path, {kMemberA, kTeam, 0664}));
        const Umask mask(002);
        ASSERT_FALSE(savedUnlessKilled(kLeaver, midFileStep(f.old, f.saved),
                                       [&] { return writeFileAtomic(f.path, f.saved, nullptr); }));
        const QByteArray mixed = readBytes(f.path);
        ASSERT_NE(mixed, f.old);
        ASSERT_NE(mixed, f.saved);
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {}}}));
        const QString copy = f.dir.filePath(".board1.KVL.tvxcopy");
        const QString told =
            toldOfCopy("u5106", copy, "u5106 may no longer write board1.KVL", f.old.size(), f.saved.size());
        const QByteArray chosen = r.putBack ? f.old : mixed;
        // B, who may not remove the copy there, reads, chooses and saves
        // in one run of the program.
        EXPECT_EQ(inOwnNamespace([&]() -> std::string {
                      Dialogs::clear();
                      Dialogs::queueAnswer(r.answer);
                      if (readAs(kMemberB, f.path) != chosen)
                          return "not read as chosen";
                      const QStringList shown = Dialogs::shownTexts();
                      if (shown.size() != 1 || !shown[0].startsWith(told))
                          return "told: " + shown.join('|').toStdString();
                      const Member b(kMemberB);
                      FileError e;
                      if (!writeFileHead(f.path, head, &e))
                          return e.text().toStdString();
                      return Dialogs::shownTexts().size() == 1 ? "" : "asked again";
                  }),
                  "");
        const QByteArray expected = head + chosen.sliced(head.size());
        EXPECT_EQ(readBytes(f.path), expected);
        EXPECT_EQ(leftBeside(f.dir.path()), QStringList{".board1.KVL.tvxcopy"});
        EXPECT_EQ(readBytes(copy), "");
        EXPECT_EQ(ownerOf(copy).uid, kLeaver);
        EXPECT_EQ(ownerOf(f.path), (Owner{kMemberA, kTeam, 0664}));
        for (unsigned reader : {0u, kMemberA, kMemberB}) {
            SCOPED_TRACE(reader);
            const ReaderRun run = readInARunOfItsOwn(reader, f.path);
            EXPECT_EQ(run.read, expected);
            EXPECT_EQ(run.shown, QStringList());
        }
        // A's save after keeps it so too.
        EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberA, f.path, "A's head"), "");
        EXPECT_EQ(readBytes(f.path), "A's head" + expected.sliced(8));
        EXPECT_EQ(leftBeside(f.dir.path()), QStringList{".board1.KVL.tvxcopy"});
    }
}

// A stray copy at the copy's first name that does not bear on what the file
// holds now (so a save goes on) is never emptied nor written by a save in
// place: the save keeps its copy under another name, and the stray copy
// stays byte for byte, whoever made it.
TEST(RecordFile, ASaveNeverEmptiesAStrayCopyAtTheCopysName)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    enum Stray { Damaged, EarlierFormat, MakerLeft };
    const struct {
        const char* what;
        Stray stray;
    } rows[] = {
        {"its check sum fails, the file since of another length", Damaged},
        {"of the earlier format, the file not written since", EarlierFormat},
        {"its maker left the team, the file not its save", MakerLeft},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {kTeam}}}));
        TeamFile f;
        ASSERT_TRUE(f.made());
        const QString copy = f.dir.filePath(".board1.KVL.tvxcopy");
        QByteArray planted;
        if (r.stray == Damaged) {
            planted = plantedCopy("another file's records");
            planted[40] = char(planted[40] ^ 0x20);
        } else if (r.stray == EarlierFormat) {
            planted = plantedFirstFormatCopy(f.path);
        } else {
            planted = plantedCopy("another file's records");
        }
        // Made by the file's owner, or by one who left the team since.
        ASSERT_TRUE(plantAs(r.stray == MakerLeft ? kLeaver : kMemberA, copy, planted, false));
        // The team may write it, as it may the file.
        ASSERT_EQ(::chmod(QFile::encodeName(copy).constData(), 0664), 0);
        if (r.stray == MakerLeft) {
            ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {}}}));
        }
        // The file last written before the copy was made.
        const struct timespec epoch[2] = {{0, 0}, {0, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(f.path).constData(), epoch, 0), 0);
        // B's save is in place (a rename would not keep A's ownership).
        EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberB, f.path, "B's head"), "");
        EXPECT_EQ(readBytes(f.path), "B's head" + f.old.sliced(8));
        EXPECT_EQ(readBytes(copy), planted);
        EXPECT_EQ(leftBeside(f.dir.path()), QStringList{".board1.KVL.tvxcopy"});
    }
}

// A cut save's copy kept under another name (the first was taken by a file
// planted there, since gone) whose maker then left the team bears on the
// file as one under the first name: each reader is told, and a save is
// refused until a member chooses.
TEST(RecordFile, AStrayCopyUnderAnotherNameIsToldAndStopsASave)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {kTeam}}}));
    TeamFile f;
    ASSERT_EQ(::chmod(QFile::encodeName(f.dir.path()).constData(), 01777), 0);
    ASSERT_TRUE(putBytes(f.path, f.old));
    ASSERT_TRUE(give(f.path, {kMemberA, kTeam, 0664}));
    const Umask mask(002);
    const QString planted = f.dir.filePath(".board1.KVL.tvxcopy");
    ASSERT_TRUE(plantAs(kOutsider, planted, "", false));
    ASSERT_FALSE(savedUnlessKilled(kLeaver, midFileStep(f.old, f.saved),
                                   [&] { return writeFileAtomic(f.path, f.saved, nullptr); }));
    const QByteArray mixed = readBytes(f.path);
    ASSERT_NE(mixed, f.old);
    {
        const AsUser outsider(kOutsider, kOutsider, {});
        ASSERT_TRUE(QFile::remove(planted));
    }
    ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {}}}));
    const QString copy = f.dir.filePath(".board1.KVL.tvxcopy-1");
    const QString told =
        toldOfCopy("u5106", copy, "u5106 may no longer write board1.KVL", f.old.size(), f.saved.size());
    EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberA, f.path, "A's head"),
              ("File Error 70  " + told +
               " Nothing has been changed: open board1.KVL and choose what it is to hold first.")
                  .toStdString());
    EXPECT_EQ(readBytes(f.path), mixed);
    const ReaderRun run = readInARunOfItsOwn(kMemberB, f.path);
    EXPECT_EQ(run.read, f.old);
    ASSERT_EQ(run.shown.size(), 1);
    EXPECT_TRUE(run.shown[0].startsWith(told)) << run.shown[0].toStdString();
    // A puts it back by saying so, and saves.
    EXPECT_EQ(readInARunOfItsOwn(kMemberA, f.path, {Answer::No}).read, f.old);
    EXPECT_EQ(saveHeadInARunOfItsOwn(kMemberA, f.path, "A's head"), "");
    EXPECT_EQ(readBytes(f.path), "A's head" + f.old.sliced(8));
}

// A member's save killed in the middle of A's file, the member then gone
// from the team: A is asked about the stray copy, and the question is
// closed unanswered (Esc, the title bar's X) or left by the program's end.
// That changes nothing on disk: A views what the file held before, a save
// is refused saying it was opened for viewing and how to save it, and the
// file and the copy stay byte for byte. A later read asks nothing; opened
// by name again, it is asked again, and the answer (No: put that back) is
// done.
TEST(RecordFile, AStrayCopysQuestionClosedUnansweredChangesNothingOnDisk)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    for (const bool programEnds : {false, true}) {
        SCOPED_TRACE(programEnds ? "the program's end" : "Esc");
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {kTeam}}}));
        TeamFile f;
        ASSERT_TRUE(f.made());
        const Umask mask(002);
        ASSERT_FALSE(savedUnlessKilled(kLeaver, midFileStep(f.old, f.saved),
                                       [&] { return writeFileAtomic(f.path, f.saved, nullptr); }));
        ASSERT_TRUE(knowUsers({{kLeaver, kLeaver, {}}}));
        const QString copy = f.dir.filePath(".board1.KVL.tvxcopy");
        const QByteArray mixed = readBytes(f.path), held = readBytes(copy);
        ASSERT_NE(mixed, f.old);
        EXPECT_EQ(inOwnNamespace([&]() -> std::string {
                      Dialogs::clear();
                      if (programEnds)
                          setProgramEnding(true);
                      else
                          Dialogs::queueClosed();
                      const QByteArray read = readAs(kMemberA, f.path);
                      setProgramEnding(false);
                      if (read != f.old)
                          return "read: " + read.left(60).toStdString();
                      {
                          const Member a(kMemberA);
                          FileError e;
                          if (writeFileHead(f.path, "A's head", &e))
                              return "saved";
                          const QString told = "File Error 70  board1.KVL was opened for viewing from " + copy +
                                               ", what it held before a save by u5106 that was cut short, as nobody "
                                               "has chosen yet what it is to hold; open it again and choose, to "
                                               "save it";
                          if (e.text() != told)
                              return "refused: " + e.text().toStdString();
                      }
                      if (readBytes(f.path) != mixed || readBytes(copy) != held)
                          return "changed on disk";
                      // Read again: still viewed, unasked.
                      if (readAs(kMemberA, f.path) != f.old)
                          return "not viewed again";
                      // Opened by name again (Open Job): asked again.
                      forgetViewChoice(f.path);
                      Dialogs::queueAnswer(Answer::No);
                      if (readAs(kMemberA, f.path) != f.old)
                          return "not put back";
                      const QStringList shown = Dialogs::shownTexts();
                      return shown.size() == (programEnds ? 1 : 2) ? "" : shown.join('|').toStdString();
                  }),
                  "");
        EXPECT_EQ(readBytes(f.path), f.old);
        EXPECT_TRUE(leftBeside(f.dir.path()).isEmpty()) << leftBeside(f.dir.path()).join(',').toStdString();
    }
}

// Every name a save may keep its copy under taken by a file that is not a
// copy this save may use (an outsider's, in a world-writable folder): B's
// save of A's file is refused, naming the first and who may remove it (in
// a sticky folder, not B: the one who made it or the folder's owner).
// Removed by one who may, the save is done.
TEST(RecordFile, EveryCopyNameTakenIsRefusedNamingWhoMayRemoveTheFirst)
{
    if (::geteuid() != 0 || !teamKnown())
        GTEST_SKIP() << "needs root to act as members of a team";
    for (const bool sticky : {true, false}) {
        SCOPED_TRACE(sticky ? "sticky" : "not sticky");
        const struct {
            bool sticky;
            unsigned planter;
        } r{sticky, kOutsider};
        QTemporaryDir dir;
        const QByteArray dirName = QFile::encodeName(dir.path());
        ASSERT_EQ(::chown(dirName.constData(), kLead, kTeam), 0);
        ASSERT_EQ(::chmod(dirName.constData(), sticky ? 01777 : 0777), 0);
        const Umask mask(002);
        const QString path = dir.filePath("board1.KVL");
        ASSERT_TRUE(putBytes(path, "A's records"));
        ASSERT_TRUE(give(path, {kMemberA, kTeam, 0664}));
        const QString first = dir.filePath(".board1.KVL.tvxcopy");
        ASSERT_TRUE(plantAs(r.planter, first, "not a copy", false));
        for (int n = 1; n <= 8; ++n)
            ASSERT_TRUE(plantAs(r.planter, first + "-" + QString::number(n), "not a copy", false));
        const QString refused =
            "File Error 70  board1.KVL cannot be saved in its place: " + first +
            " and the other names the save may keep its copy of what the file holds under (.board1.KVL.tvxcopy-8 "
            "the last) are taken by files this save may not use; " +
            (r.sticky ? "you may not remove it there: ask u5104, who made it, or u5103, who owns " + dir.path() +
                            ", to remove it, to save the file"
                      : "remove " + first + " to save the file");
        {
            const Member b(kMemberB);
            ASSERT_TRUE(b.ok());
            FileError err;
            EXPECT_FALSE(writeFileAtomic(path, "B's records", &err));
            EXPECT_EQ(err.text(), refused);
        }
        EXPECT_EQ(readBytes(path), "A's records");
        // The way on: removed by one the refusal names (B itself, or the
        // one who made it).
        {
            const AsUser remover(r.sticky ? kOutsider : kMemberB, r.sticky ? kOutsider : kMemberB,
                                 r.sticky ? std::vector<unsigned>{} : std::vector<unsigned>{kTeam});
            ASSERT_TRUE(QFile::remove(first));
        }
        const Member b(kMemberB);
        FileError err;
        EXPECT_TRUE(writeFileAtomic(path, "B's records", &err)) << err.text().toStdString();
        EXPECT_EQ(readBytes(path), "B's records");
    }
}
