#include "common/filesave.h"

#include "common/userfile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx {

namespace {
std::function<bool(qint64)>& failureHook()
{
    static std::function<bool(qint64)> hook;
    return hook;
}

bool fail(FileError* err, FileError e)
{
    if (err)
        *err = std::move(e);
    return false;
}
} // namespace

void setWriteFailureHook(std::function<bool(qint64)> hook) { failureHook() = std::move(hook); }

namespace {
// A save writes its temporary file under a name of the program's own
// (".name.tvxsave-XXXXXX") and holds a lock on it until the file has its
// name. Temporaries of that naming that nobody holds are what a save that
// was killed left behind: they go when the file is next saved. Nothing else
// is touched, however much it looks like one (a user's ".name.backup").
constexpr char kTemporaryMark[] = ".tvxsave-";
// A save in place keeps a copy of what the file held beside it
// (".name.tvxcopy-XXXXXX") until the new content is on disk. A copy left
// behind is what a save cut short by a crash could not put back: it stays
// for the user.
constexpr char kCopyMark[] = ".tvxcopy-";

// The longest name a folder holds.
constexpr qsizetype kLongestName = 255;

// ".name" and the mark, for six more characters to follow; a long name is cut
// so that the whole stays a name a folder can hold.
QByteArray hiddenPrefix(const QByteArray& fileName, const char* mark)
{
    const qsizetype room = kLongestName - 1 - qsizetype(std::strlen(mark)) - 6;
    return QByteArray(".") + fileName.left(room) + mark;
}

QByteArray temporaryPrefix(const QByteArray& fileName)
{
    return hiddenPrefix(fileName, kTemporaryMark);
}

void removeStaleTemporaries(const QByteArray& dir, const QByteArray& fileName)
{
    const QByteArray prefix = temporaryPrefix(fileName);
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    const int dfd = ::dirfd(d);
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray tail = name.sliced(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(), [](char c) {
                return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
            }))
            continue;
        const int fd = ::openat(dfd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dfd, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(d);
}
} // namespace

namespace {
// A link a save does not follow: where it stands and whose it is.
struct UntrustedLink {
    QByteArray at;
    unsigned owner = 0;
};

// The file a save of path writes: the name itself, or, for a symbolic link,
// the file it leads to (links followed to the end), so that a shared copy
// stays shared. Each link on the way must be one the user may trust
// (linkTrusted); the first that is not ends the search in *untrusted.
// errno-style failure in *errNo.
bool saveTarget(const QByteArray& path, QByteArray& target, int* errNo, UntrustedLink* untrusted)
{
    QByteArray at = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(at.constData(), &st) != 0) {
            if (errno != ENOENT) {
                *errNo = errno;
                return false;
            }
            target = at; // made anew where the name leads
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            target = at;
            return true;
        }
        unsigned owner = unsigned(st.st_uid);
        if (!linkTrusted(at, &owner)) {
            untrusted->at = at;
            untrusted->owner = owner;
            *errNo = EPERM;
            return false;
        }
        QByteArray link(4096, '\0');
        const ssize_t n = ::readlink(at.constData(), link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            *errNo = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.truncate(n);
        if (!link.startsWith('/'))
            link = at.left(at.lastIndexOf('/') + 1) + link;
        at = link;
    }
    *errNo = ELOOP;
    return false;
}

// Whether the user may replace the file: its mode grants writing. A file
// made read-only by its owner stays as it is, for an administrator too.
bool mayReplace(const QByteArray& target, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (st.st_uid == me)
        return (st.st_mode & S_IWUSR) != 0;
    if (me == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) == 0;
}

// Whether the system lets a user give a file another name (a hard link)
// only where that user owns the file or may read and write it: then whoever
// made a file's other names could write it anyway.
bool hardLinksProtected()
{
    const int fd = ::open("/proc/sys/fs/protected_hardlinks", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char c = 0;
    const bool on = ::read(fd, &c, 1) == 1 && c == '1';
    ::close(fd);
    return on;
}

// Gives the temporary file at fd what the file it replaces has: its owner,
// its group and its mode, so that a save by root leaves the file to the user
// it belongs to. 0 or the errno of what could not be given.
int takeOver(int fd, const struct stat& old)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return errno;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        if (::fchown(fd, mine.st_uid != old.st_uid ? old.st_uid : uid_t(-1),
                     mine.st_gid != old.st_gid ? old.st_gid : gid_t(-1)) != 0)
            return errno;
    }
    // After the owner: a change of owner may clear mode bits.
    if (::fchmod(fd, mode_t(old.st_mode & 07777)) != 0)
        return errno;
    return 0;
}

// The mode a new file is made with: as any file of the user's, 0666 less
// the umask; without the world's bits for a file that is nobody else's
// business (privateNew).
mode_t newFileMode(bool privateNew)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode_t mode = 0666 & ~mask;
    if (privateNew)
        mode &= ~mode_t(S_IRWXO);
    return mode;
}

// How a save goes: a temporary file renamed over the file, or the file
// itself written in place.
struct Temporary {
    QFileInfo info;        // the file it replaces (a link's target)
    QByteArray targetName; // the same, encoded
    QByteArray dir;        // the folder both are in
    QByteArray name;       // the temporary's own name (none in place)
    int fd = -1;           // the temporary, open and locked; in place, the file itself, open to read and write
    bool inPlace = false;
};

QString reasonOf(int e)
{
    return QString::fromLocal8Bit(std::strerror(e)).toLower();
}

// The file itself, opened to be written in place: the same file that was
// looked at (a name swapped meanwhile is refused), read and written by the
// user.
bool openInPlace(Temporary& t, const struct stat& old, const QString& fileName, FileError* err)
{
    const int fd = ::open(t.targetName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int e = errno;
        if (e == EACCES || e == EPERM) {
            FileError f = FileError::make(70);
            f.description = fileName + QStringLiteral(" cannot be written in its place, which needs reading it too (") +
                            reasonOf(e) + QStringLiteral("), so it has not been written");
            return fail(err, f);
        }
        if (e == ELOOP)
            return fail(err, FileError::onFile(FileError::make(75),
                                               fileName + QStringLiteral(" is not a regular file")));
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("written")));
    }
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino) {
        ::close(fd);
        return fail(err, FileError::onFile(FileError::make(75),
                                           fileName + QStringLiteral(" was replaced while it was being saved")));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    t.fd = fd;
    t.inPlace = true;
    t.name.clear();
    return true;
}

// The checks a save makes before it writes, and how it will write: a
// temporary file made with the owner, group and mode the file will have,
// or the file itself opened to be written in place where a rename cannot
// keep what the file has (its owner and group, its other names) or the
// folder takes no new file. A refusal names the file and why.
bool makeTemporary(const QString& path, bool privateNew, Temporary& t, FileError* err)
{
    const QFileInfo named(path);
    if (named.fileName().isEmpty())
        return fail(err, FileError::make(52));
    // A file that is there and could not be read is never replaced by what
    // memory holds in its place; one that has gone since has nothing to lose.
    if (!namePresent(path))
        forgetUnread(path);
    if (const FileError why = unreadError(path)) {
        FileError e;
        e.number = why.number;
        // The reader's own words name the file already.
        QString reason = why.description;
        if (!why.about.isEmpty() && reason.endsWith(QStringLiteral(": ") + why.about))
            reason.chop(why.about.size() + 2);
        e.description = named.fileName() + QStringLiteral(" could not be read (") + reason +
                        QStringLiteral(") and has not been written");
        return fail(err, e);
    }
    int linkErr = 0;
    UntrustedLink untrusted;
    const QByteArray namedPath = QFile::encodeName(named.absoluteFilePath());
    if (!saveTarget(namedPath, t.targetName, &linkErr, &untrusted)) {
        if (untrusted.at.isEmpty())
            return fail(err, FileError::onFile(linkErr, named.fileName(), QStringLiteral("written")));
        // Another user's link may have been put there to have this user
        // write a file of that user's choosing.
        FileError e = FileError::make(70);
        const QString link = untrusted.at == namedPath ? named.fileName() : QFile::decodeName(untrusted.at);
        e.description = link + QStringLiteral(" is a link made by ") + userName(untrusted.owner) +
                        QStringLiteral(": a save writes through a link only when it is your own or the folder "
                                       "owner's, so ") +
                        named.fileName() +
                        QStringLiteral(" has not been written; remove the link to save the file there anew");
        return fail(err, e);
    }
    t.info = QFileInfo(QFile::decodeName(t.targetName));
    struct stat old {};
    const bool replaces = ::stat(t.targetName.constData(), &old) == 0;
    if (replaces) {
        if (!S_ISREG(old.st_mode))
            return fail(err, FileError::onFile(FileError::make(75),
                                               named.fileName() + QStringLiteral(" is not a regular file")));
        if (!mayReplace(t.targetName, old)) {
            FileError e = FileError::make(70);
            e.description = named.fileName() + (old.st_uid == ::geteuid() || ::geteuid() == 0
                                                    ? QStringLiteral(" is read-only: permission denied")
                                                    : QStringLiteral(" is another user's: permission denied"));
            return fail(err, e);
        }
    }
    t.dir = QFile::encodeName(t.info.absolutePath());
    // A file with other names keeps them: it is written in place, where the
    // system vouches that whoever gave it those names could write it.
    const bool otherNames = replaces && old.st_nlink > 1;
    const bool linksVouched = otherNames && hardLinksProtected();
    if (linksVouched)
        return openInPlace(t, old, named.fileName(), err);
    t.name = t.dir + "/" + temporaryPrefix(QFile::encodeName(t.info.fileName())) + "XXXXXX";
    t.fd = ::mkstemp(t.name.data());
    if (t.fd < 0) {
        const int e = errno;
        // A folder that takes no new file: a file the user may write there
        // is written in place.
        if (replaces && (e == EACCES || e == EPERM))
            return openInPlace(t, old, named.fileName(), err);
        if (e == EACCES || e == EPERM || e == EROFS) {
            FileError f = FileError::make(70);
            f.description = named.fileName() + QStringLiteral(" cannot be written: its folder is not writable (") +
                            reasonOf(e) + u')';
            return fail(err, f);
        }
        // A folder that is not there: the path is not found.
        FileError f = FileError::onFile(e, named.fileName(), QStringLiteral("written"));
        if (e == ENOENT)
            f = FileError::onFile(FileError::make(76), f.about);
        return fail(err, f);
    }
    // Held until the temporary has the file's name (see above).
    ::flock(t.fd, LOCK_EX | LOCK_NB);

    // A new file is made as any file of the user's; in a folder whose files
    // take its group, the folder's group is the temporary's already.
    const int given = replaces ? takeOver(t.fd, old) : ::fchmod(t.fd, newFileMode(privateNew)) != 0 ? errno : 0;
    if (given == 0)
        return true;
    ::close(t.fd);
    ::unlink(t.name.constData());
    t.fd = -1;
    t.name.clear();
    if (!replaces)
        return fail(err, FileError::onFile(given, named.fileName(), QStringLiteral("written")));
    // The saver cannot give the new file the old one's owner or group (a
    // member of a shared folder saving another member's file): the file is
    // written in place and keeps them, and its mode.
    if (given == EPERM && !otherNames)
        return openInPlace(t, old, named.fileName(), err);
    FileError e = FileError::make(70);
    if (given == EPERM) {
        // Its other names may be another user's doing: written in place, it
        // could be any file the saver may write.
        e.description = named.fileName() +
                        QStringLiteral(" has other names (hard links) and is another user's or of a group of "
                                       "other users: a save can neither keep its owner and group nor write it "
                                       "in place safely, so it has not been written; its owner may save it");
        return fail(err, e);
    }
    e.description = named.fileName() +
                    (old.st_uid != ::geteuid() ? QStringLiteral(" is another user's")
                                               : QStringLiteral(" belongs to a group of other users")) +
                    QStringLiteral(": a save cannot keep its owner, group and mode (") + reasonOf(given) +
                    QStringLiteral("), so it has not been written");
    return fail(err, e);
}

// Writes size bytes at fd's offset `at` on; the failure hook sees the end
// offset of each chunk when `hooked`. 0 or an errno.
int putAt(int fd, qint64 at, const char* bytes, qint64 size, bool hooked)
{
    constexpr qint64 kChunk = 4096;
    qint64 done = 0;
    while (done < size) {
        const qint64 n = std::min(kChunk, size - done);
        if (hooked && failureHook() && !failureHook()(at + done + n))
            return ENOSPC;
        const ssize_t w = ::pwrite(fd, bytes + done, static_cast<size_t>(n), at + done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += w;
    }
    return 0;
}

// The whole content of the open file at fd; 0 or an errno.
int readAll(int fd, QByteArray& out)
{
    out.clear();
    for (;;) {
        char piece[64 * 1024];
        const ssize_t n = ::pread(fd, piece, sizeof piece, out.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        if (n == 0)
            return 0;
        out.append(piece, n);
    }
}

// Writes the file in place, as editors do when a rename would change what
// the file is: what it holds is read and copied beside it first (where the
// folder takes a file), the space the new content needs is set aside, and a
// write that fails puts the old content back, so the file holds the old
// content or the new one, never part of each. A save cut short by a crash
// leaves the copy.
bool writeInPlace(const QString& path, Temporary& t, const QByteArray& data, qint64 keepFrom, FileError* err)
{
    const QString fileName = QFileInfo(path).fileName();
    const int fd = t.fd;
    // No reader sees it half written, nor another save write it meanwhile.
    holdWhileInUse(fd, true);
    QByteArray old;
    if (const int e = readAll(fd, old)) {
        ::close(fd);
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("read")));
    }
    QByteArray content = data;
    if (keepFrom >= 0 && old.size() > keepFrom)
        content += QByteArrayView(old).sliced(keepFrom);

    QByteArray copy = t.dir + "/" + hiddenPrefix(QFile::encodeName(t.info.fileName()), kCopyMark) + "XXXXXX";
    const int cfd = ::mkstemp(copy.data());
    auto giveUp = [&](int e) {
        ::close(fd);
        if (cfd >= 0) {
            ::close(cfd);
            ::unlink(copy.constData());
        }
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("written")));
    };
    if (cfd < 0) {
        // A folder that takes no new file has no room for the copy: the old
        // content is kept in memory alone.
        if (errno != EACCES && errno != EPERM)
            return giveUp(errno);
        copy.clear();
    } else {
        ::fchmod(cfd, S_IRUSR | S_IWUSR);
        if (const int e = putAt(cfd, 0, old.constData(), old.size(), true))
            return giveUp(e);
        if (::fsync(cfd) != 0)
            return giveUp(errno);
    }
    // The room the new content needs, set aside before its first byte.
    if (!content.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, content.size()) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return giveUp(errno);

    int failed = putAt(fd, 0, content.constData(), content.size(), true);
    if (!failed && ::ftruncate(fd, content.size()) != 0)
        failed = errno;
    if (!failed && ::fsync(fd) != 0)
        failed = errno;
    if (failed) {
        // The old content back where it was.
        const bool restored = putAt(fd, 0, old.constData(), old.size(), false) == 0 &&
                              ::ftruncate(fd, old.size()) == 0 && ::fsync(fd) == 0;
        if (restored || copy.isEmpty())
            return giveUp(failed);
        ::close(fd);
        ::close(cfd);
        FileError e = FileError::onFile(failed, fileName, QStringLiteral("written"));
        e.description += QStringLiteral("; what it held is kept in ") + QFile::decodeName(copy);
        return fail(err, e);
    }
    ::close(fd);
    if (cfd >= 0) {
        ::close(cfd);
        ::unlink(copy.constData());
    }
    if (err)
        *err = {};
    return true;
}

// keepFrom: the old file's bytes from that offset on follow data as they
// were (none when negative).
bool writeWhole(const QString& path, const QByteArray& data, FileError* err, bool privateNew, qint64 keepFrom)
{
    Temporary t;
    if (!makeTemporary(path, privateNew, t, err))
        return false;
    if (t.inPlace)
        return writeInPlace(path, t, data, keepFrom, err);
    const QFileInfo& info = t.info;
    const QByteArray& dir = t.dir;
    const QByteArray& tmpl = t.name;
    const QByteArray& targetName = t.targetName;
    const int fd = t.fd;

    auto abandon = [&](int e) {
        ::close(fd);
        ::unlink(tmpl.constData());
        return fail(err, FileError::onFile(e, QFileInfo(path).fileName(), QStringLiteral("written")));
    };

    qint64 done = 0;
    // Writes the bytes at the end of what is written so far; 0 or an errno.
    auto put = [&](const char* bytes, qint64 size) {
        const int e = putAt(fd, done, bytes, size, true);
        if (e == 0)
            done += size;
        return e;
    };
    if (const int e = put(data.constData(), data.size()))
        return abandon(e);
    if (keepFrom >= 0) {
        // The old file's bytes past its replaced start follow as they were.
        QFile old;
        FileError oe;
        if (openUserFile(old, info.absoluteFilePath(), std::numeric_limits<qint64>::max(), &oe) &&
            old.size() > keepFrom) {
            if (!old.seek(keepFrom))
                return abandon(EIO);
            for (;;) {
                errno = 0;
                const QByteArray piece = old.read(64 * 1024);
                if (old.error() != QFileDevice::NoError)
                    return abandon(errno ? errno : EIO);
                if (piece.isEmpty())
                    break;
                if (const int e = put(piece.constData(), piece.size()))
                    return abandon(e);
            }
        } else if (oe.failed() && oe.number != 53) {
            // A file that cannot be read would lose its tail.
            ::close(fd);
            ::unlink(tmpl.constData());
            return fail(err, oe);
        }
    }
    if (::fsync(fd) != 0)
        return abandon(errno);
    // Renamed while still open and locked; the content is on disk already.
    if (::rename(tmpl.constData(), targetName.constData()) != 0)
        return abandon(errno);
    ::close(fd);
    removeStaleTemporaries(dir, QFile::encodeName(info.fileName()));
    // Make the rename itself durable.
    const int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    if (err)
        *err = {};
    return true;
}
} // namespace

bool checkWritable(const QString& path, FileError* err)
{
    Temporary t;
    if (!makeTemporary(path, false, t, err))
        return false;
    ::close(t.fd);
    if (!t.inPlace)
        ::unlink(t.name.constData());
    if (err)
        *err = {};
    return true;
}

bool writeFileAtomic(const QString& path, const QByteArray& data, FileError* err, bool privateNew)
{
    return writeWhole(path, data, err, privateNew, -1);
}

bool writeFileHead(const QString& path, const QByteArray& data, FileError* err)
{
    return writeWhole(path, data, err, false, data.size());
}

bool writeFileOverHead(const QString& path, const QByteArray& data, qint64 oldHeadBytes, FileError* err,
                       bool privateNew)
{
    return writeWhole(path, data, err, privateNew, std::max<qint64>(0, oldHeadBytes));
}

} // namespace tvx
