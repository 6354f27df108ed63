#include "common/filesave.h"

#include "common/dialogs.h"
#include "common/savecopy.h"
#include "common/userfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <random>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tvx {

namespace {
std::function<bool(qint64)>& failureHook()
{
    static std::function<bool(qint64)> hook;
    return hook;
}

std::function<void()>& stepHook()
{
    static std::function<void()> hook;
    return hook;
}

// A step that changes what is on disk is about to be taken.
void step()
{
    if (stepHook())
        stepHook()();
}

bool fail(FileError* err, FileError e)
{
    if (err)
        *err = std::move(e);
    return false;
}
} // namespace

void setWriteFailureHook(std::function<bool(qint64)> hook) { failureHook() = std::move(hook); }

void setSaveStepHook(std::function<void()> hook) { stepHook() = std::move(hook); }

namespace {
// A save writes its temporary file under a name of the program's own
// (".name.tvxsave-XXXXXX") and holds a lock on it until the file has its
// name. Temporaries of that naming that nobody holds are what a save that
// was killed left behind: they go when the file is next saved. Nothing else
// is touched, however much it looks like one (a user's ".name.backup").
constexpr char kTemporaryMark[] = ".tvxsave-";

QByteArray temporaryPrefix(const QByteArray& fileName)
{
    return hiddenPrefix(fileName, kTemporaryMark);
}

bool isNameCharacter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

void removeStaleTemporaries(int dirFd, const QByteArray& fileName)
{
    const QByteArray prefix = temporaryPrefix(fileName);
    const int listFd = ::openat(dirFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listFd < 0)
        return;
    DIR* d = ::fdopendir(listFd);
    if (!d) {
        ::close(listFd);
        return;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        if (name.size() != prefix.size() + 6 || !name.startsWith(prefix))
            continue;
        const QByteArray tail = name.sliced(prefix.size());
        if (!std::all_of(tail.begin(), tail.end(), isNameCharacter))
            continue;
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
            ::unlinkat(dirFd, name.constData(), 0);
        ::close(fd);
    }
    ::closedir(d);
}

// Makes a new file prefix + six characters in the folder, with mode given
// to the system as a file's creation asks it (the umask or the folder's
// default ACL take their part). The open file, or -1 with errno.
int makeHidden(int dirFd, const QByteArray& prefix, mode_t mode, QByteArray& name)
{
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static thread_local std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> letter(0, int(sizeof kLetters) - 2);
    for (int tries = 0; tries < 100; ++tries) {
        name = prefix;
        for (int i = 0; i < 6; ++i)
            name += kLetters[letter(pick)];
        const int fd = ::openat(dirFd, name.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}
} // namespace

namespace {
// A link a save does not follow: where it stands and whose it is.
struct UntrustedLink {
    QByteArray at;
    unsigned owner = 0;
};

// The file a save of path writes: every folder of the path and the name
// itself, each symbolic link on the way followed to where it leads, so that
// a shared copy or folder stays shared. Each link must be one the user may
// trust (linkTrusted): a folder link another member put in the team's
// folder would have the save write wherever it leads. The first that is not
// ends the search in *untrusted. target has no link left in it; errno-style
// failure in *errNo.
bool saveTarget(const QByteArray& path, QByteArray& target, int* errNo, UntrustedLink* untrusted)
{
    std::deque<QByteArray> rest;
    for (const QByteArray& part : path.split('/'))
        if (!part.isEmpty())
            rest.push_back(part);
    QByteArray at; // the folders so far, from the root ("" for the root)
    int links = 0;
    while (!rest.empty()) {
        const QByteArray part = rest.front();
        rest.pop_front();
        if (part == ".")
            continue;
        if (part == "..") {
            at.truncate(std::max<qsizetype>(0, at.lastIndexOf('/')));
            continue;
        }
        const QByteArray next = at + '/' + part;
        struct stat st {};
        if (::lstat(next.constData(), &st) != 0) {
            if (errno != ENOENT) {
                *errNo = errno;
                return false;
            }
            // Made anew where the name leads; a folder that is not there
            // is found missing by the save.
            target = next;
            for (const QByteArray& p : rest)
                target += '/' + p;
            return true;
        }
        if (!S_ISLNK(st.st_mode)) {
            at = next;
            continue;
        }
        unsigned owner = unsigned(st.st_uid);
        if (!linkTrusted(next, &owner)) {
            untrusted->at = next;
            untrusted->owner = owner;
            *errNo = EPERM;
            return false;
        }
        if (++links > 40) {
            *errNo = ELOOP;
            return false;
        }
        QByteArray link(4096, '\0');
        const ssize_t n = ::readlink(next.constData(), link.data(), size_t(link.size()));
        if (n < 0 || n >= link.size()) {
            *errNo = n < 0 ? errno : ENAMETOOLONG;
            return false;
        }
        link.truncate(n);
        if (link.startsWith('/'))
            at.clear();
        const QList<QByteArray> parts = link.split('/');
        for (auto p = parts.rbegin(); p != parts.rend(); ++p)
            if (!p->isEmpty())
                rest.push_front(*p);
    }
    target = at.isEmpty() ? QByteArray("/") : at;
    return true;
}

// The folder dir (with no link in it), opened one folder at a time without
// following any link, so that what is written there is what the link rule
// looked at. A folder that has become a link since is named in *changed.
// The open folder, or -1 with errno.
int openFolder(const QByteArray& dir, QByteArray* changed)
{
    int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    QByteArray at;
    for (const QByteArray& part : dir.split('/')) {
        if (part.isEmpty() || fd < 0)
            continue;
        at += '/' + part;
        int next = ::openat(fd, part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A folder the user may pass through but not list.
        if (next < 0 && errno == EACCES)
            next = ::openat(fd, part.constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int e = errno;
        ::close(fd);
        fd = next;
        if (fd < 0) {
            struct stat st {};
            if ((e == ELOOP || e == ENOTDIR) && ::lstat(at.constData(), &st) == 0 && S_ISLNK(st.st_mode))
                *changed = at;
            errno = e;
            return -1;
        }
    }
    return fd;
}

// Whether the user may replace the file: its mode grants writing. A file
// made read-only by its owner stays as it is, for an administrator too.
bool mayReplace(int dirFd, const QByteArray& name, const struct stat& st)
{
    const uid_t me = ::geteuid();
    if (st.st_uid == me)
        return (st.st_mode & S_IWUSR) != 0;
    if (me == 0)
        return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
    return ::faccessat(dirFd, name.constData(), W_OK, AT_EACCESS) == 0;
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

// The names of the extended attributes of a file (its ACL among them):
// of the file at path, or of the open file at fd when path is empty. A
// list that cannot be read is none, its errno in *err (0 for a file system
// that keeps no attributes).
QList<QByteArray> attributeNames(const QByteArray& path, int fd, int* err = nullptr)
{
    if (err)
        *err = 0;
    QByteArray list(4096, '\0');
    for (;;) {
        const ssize_t n = path.isEmpty() ? ::flistxattr(fd, list.data(), size_t(list.size()))
                                         : ::llistxattr(path.constData(), list.data(), size_t(list.size()));
        if (n >= 0) {
            list.truncate(n);
            break;
        }
        if (errno != ERANGE) {
            if (err && errno != ENOTSUP)
                *err = errno;
            return {};
        }
        list.resize(list.size() * 4);
    }
    QList<QByteArray> names = list.split('\0');
    names.removeAll(QByteArray());
    return names;
}

// Gives the open file at fd the extended attributes of the file at from, or
// of the open file at fromFd when from is empty (its ACL entries, its user
// attributes), and takes away those it has that from has not (an ACL the
// folder gave the new file). 0 or an errno.
int takeAttributes(const QByteArray& from, int fd, int fromFd = -1)
{
    auto get = [&](const QByteArray& name, QByteArray& value) {
        return from.isEmpty() ? ::fgetxattr(fromFd, name.constData(), value.data(), size_t(value.size()))
                              : ::lgetxattr(from.constData(), name.constData(), value.data(), size_t(value.size()));
    };
    int listErr = 0;
    const QList<QByteArray> theirs = attributeNames(from, fromFd, &listErr);
    // Attributes that cannot be read are not taken for none.
    if (listErr)
        return listErr;
    for (const QByteArray& name : theirs) {
        QByteArray value(4096, '\0');
        ssize_t n = get(name, value);
        if (n < 0 && errno == ERANGE) {
            value.resize(64 * 1024);
            n = get(name, value);
        }
        if (n < 0)
            return errno;
        if (::fsetxattr(fd, name.constData(), value.constData(), size_t(n), 0) != 0)
            return errno;
    }
    for (const QByteArray& name : attributeNames({}, fd))
        if (!theirs.contains(name) && ::fremovexattr(fd, name.constData()) != 0 && errno != ENODATA)
            return errno;
    return 0;
}

// Gives the temporary file at fd what the file it replaces (old, reached
// at from, or open at fromFd when from is empty) has: its owner, its group,
// its ACL and other attributes and its mode, so that a save by root leaves
// the file to the user it belongs to. 0 or the errno of what could not be
// given.
int takeOver(int fd, const struct stat& old, const QByteArray& from, int fromFd = -1)
{
    struct stat mine {};
    if (::fstat(fd, &mine) != 0)
        return errno;
    if (mine.st_uid != old.st_uid || mine.st_gid != old.st_gid) {
        if (::fchown(fd, mine.st_uid != old.st_uid ? old.st_uid : uid_t(-1),
                     mine.st_gid != old.st_gid ? old.st_gid : gid_t(-1)) != 0)
            return errno;
    }
    if (const int e = takeAttributes(from, fd, fromFd))
        return e;
    // After the owner: a change of owner may clear mode bits. With an ACL,
    // the group's bits are its mask, as the old file's are.
    if (::fchmod(fd, mode_t(old.st_mode & 07777)) != 0)
        return errno;
    return 0;
}

// The mode a new file asks the system for: any file's 0666, which the umask
// or the folder's default ACL narrow; without the world's bits for a file
// that is nobody else's business (privateNew).
mode_t newFileMode(bool privateNew)
{
    return privateNew ? 0660 : 0666;
}

// How a save goes: a temporary file renamed over the file, or the file
// itself written in place after a copy of it.
struct Temporary {
    QByteArray dir;        // the folder both are in, encoded
    QByteArray base;       // the file's own name there
    QByteArray name;       // the temporary's own name (none in place)
    QByteArray copyName;   // in place, the copy's name
    int dirFd = -1;        // the folder, held open from the check of its path on
    int fd = -1;           // the temporary, open and locked; in place, the file itself, open to read and write
    int cfd = -1;          // in place, the copy
    bool inPlace = false;

    Temporary() = default;
    Temporary(const Temporary&) = delete;
    Temporary& operator=(const Temporary&) = delete;
    ~Temporary()
    {
        for (int f : {cfd, fd, dirFd})
            if (f >= 0)
                ::close(f);
    }
    // The file as this process reaches it through the folder held open.
    QByteArray reached() const { return "/proc/self/fd/" + QByteArray::number(dirFd) + '/' + base; }
    void dropTemporary()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
        if (!name.isEmpty())
            ::unlinkat(dirFd, name.constData(), 0);
        name.clear();
    }
};

QString reasonOf(int e)
{
    return QString::fromLocal8Bit(std::strerror(e)).toLower();
}

// The file at a copy's name, open to be written, where this save may keep
// its copy there: a copy emptied where it could not be removed (another
// member's, in a sticky folder), made by one who may write the file. One
// that holds anything (a stray copy kept to be asked about, a file that
// is not this program's) is never emptied nor written here. -1 otherwise.
int copyToReuse(int dirFd, const QByteArray& name, int fd)
{
    const int cfd = ::openat(dirFd, name.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (cfd < 0)
        return -1;
    struct stat st {};
    if (::fstat(cfd, &st) != 0 || st.st_size != 0 || !copyCounts(cfd, fd)) {
        ::close(cfd);
        return -1;
    }
    return cfd;
}

// The copy under another of its names (savecopy.h), where the first is
// taken by a file that is not a copy this save may use: a free name, or
// one holding an emptied copy this save may use. The open copy
// (t.copyName its name), or -1.
int makeCopyElsewhere(Temporary& t)
{
    const std::vector<QByteArray> names = copyNamesOf(t.base);
    for (auto name = names.begin() + 1; name != names.end(); ++name) {
        int cfd = ::openat(t.dirFd, name->constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (cfd < 0 && errno == EEXIST)
            cfd = copyToReuse(t.dirFd, *name, t.fd);
        if (cfd >= 0) {
            t.copyName = *name;
            return cfd;
        }
    }
    return -1;
}

// Folders where the user agreed to saves in place without a copy, for
// the rest of the session: by name and inode.
QMutex agreedLock;
QSet<QString>& agreedFolders()
{
    static QSet<QString> folders;
    return folders;
}

// A file the user may write in a folder that takes no new file has no
// room for its copy: it is written in place without one, once the user,
// told what a save cut short would leave, agrees for its folder.
bool withoutCopy(Temporary& t, const QString& fileName, FileError* err)
{
    struct stat st {};
    const QString dir = QFile::decodeName(t.dir);
    const QString key = dir + u'\n' + QString::number(::fstat(t.dirFd, &st) == 0 ? quint64(st.st_ino) : 0);
    bool agreed = false;
    {
        const QMutexLocker lock(&agreedLock);
        agreed = agreedFolders().contains(key);
    }
    if (!agreed) {
        // Not held while the user is asked: others read and save meanwhile.
        ::flock(t.fd, LOCK_UN);
        agreed = Dialogs::message(fileName + QStringLiteral(" is saved in its place, and its folder ") + dir +
                                      QStringLiteral(" takes no new file, so no copy of what it holds can be kept "
                                                     "beside it until the save is done: a save cut short (the "
                                                     "program ended, the power lost) leaves ") +
                                      fileName + QStringLiteral(" part old and part new. Save it without a copy?"),
                                  MsgButtons::YesNo, MsgIcon::Question) == Answer::Yes;
        if (!agreed) {
            FileError f = FileError::make(70);
            f.description = fileName + QStringLiteral(" has not been written: its folder ") + dir +
                            QStringLiteral(" takes no new file, so a save in its place can keep no copy of what it "
                                           "holds; let the team make files in ") +
                            dir + QStringLiteral(" to save it with a copy");
            return fail(err, f);
        }
        {
            const QMutexLocker lock(&agreedLock);
            agreedFolders().insert(key);
        }
        if (!holdWhileInUse(t.fd, true))
            return fail(err, heldUpError(fileName));
    }
    t.copyName.clear();
    t.cfd = -1;
    return true;
}

// Who may remove the file at the copy's first name: the user, where the
// folder lets the user; else its owner, the folder's owner or root (a
// sticky folder), or one who may write the folder.
QString whoMayRemove(const Temporary& t, const QString& shown)
{
    struct stat dir {}, at {};
    const bool known = ::fstat(t.dirFd, &dir) == 0 && ::fstatat(t.dirFd, copyNameOf(t.base).constData(), &at,
                                                                 AT_SYMLINK_NOFOLLOW) == 0;
    const uid_t me = ::geteuid();
    const bool folderWritable = ::faccessat(t.dirFd, ".", W_OK | X_OK, AT_EACCESS) == 0;
    const bool sticky = known && (dir.st_mode & S_ISVTX);
    if (folderWritable && (!sticky || me == 0 || at.st_uid == me || dir.st_uid == me))
        return QStringLiteral("remove ") + shown;
    const QString folder = QFile::decodeName(t.dir);
    if (!known)
        return QStringLiteral("ask one who may remove files in ") + folder + QStringLiteral(" to remove ") + shown;
    if (sticky)
        return QStringLiteral("you may not remove it there: ask ") + userName(at.st_uid) +
               QStringLiteral(", who made it, or ") + userName(dir.st_uid) + QStringLiteral(", who owns ") + folder +
               QStringLiteral(", to remove it,");
    return QStringLiteral("you may not remove it there: ask ") + userName(dir.st_uid) + QStringLiteral(", who owns ") +
           folder + QStringLiteral(", or one who may write in it, to remove it,");
}

// The copy of the file written in place, made beside it before anything
// is written (see savecopy.h). A folder that takes no new file has no room
// for it: the file is written without one where the user agrees.
bool makeCopy(Temporary& t, const struct stat& old, const QString& fileName, FileError* err)
{
    t.copyName = copyNameOf(t.base);
    int cfd = ::openat(t.dirFd, t.copyName.constData(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    const int e = errno;
    const QString copyShown = QFile::decodeName(t.dir + '/' + t.copyName);
    if (cfd < 0 && e == EEXIST) {
        // A copy emptied where it could not be removed is used again;
        // anything else there is left as it is, and the copy kept under
        // another name.
        cfd = copyToReuse(t.dirFd, t.copyName, t.fd);
        if (cfd < 0)
            cfd = makeCopyElsewhere(t);
        if (cfd < 0) {
            FileError f = FileError::make(70);
            f.description = fileName + QStringLiteral(" cannot be saved in its place: ") + copyShown +
                            QStringLiteral(" and the other names the save may keep its copy of what the file "
                                           "holds under (") +
                            QFile::decodeName(copyNamesOf(t.base).back()) +
                            QStringLiteral(" the last) are taken by files this save may not use; ") +
                            whoMayRemove(t, copyShown) + QStringLiteral(" to save the file");
            return fail(err, f);
        }
    } else if (cfd < 0) {
        if (e != EACCES && e != EPERM && e != EROFS)
            return fail(err, FileError::onFile(e, fileName, QStringLiteral("written")));
        if (e != EROFS)
            return withoutCopy(t, fileName, err);
        const QString dir = QFile::decodeName(t.dir);
        FileError f = FileError::make(70);
        f.description = fileName + QStringLiteral(" cannot be saved: a save in its place keeps a copy of what it "
                                                  "holds beside it until it is done, and its folder ") +
                        dir + QStringLiteral(" takes no new file (") + reasonOf(e) +
                        QStringLiteral("); let the team make files in ") + dir + QStringLiteral(" to save it");
        return fail(err, f);
    }
    // Readable by whoever may read the file, and written by none who may
    // not write it: its group, its ACL, its mode, without the group's
    // writing where the copy cannot have the file's group.
    const bool sameGroup = ::fchown(cfd, uid_t(-1), old.st_gid) == 0;
    takeAttributes({}, cfd, t.fd);
    ::fchmod(cfd, mode_t(old.st_mode & (sameGroup ? 0666 : 0646)));
    // Its owner and group, where the copy's are others, may put it back.
    if (const int shared = shareCopy(cfd, t.fd)) {
        dropCopy(t.dirFd, t.copyName, cfd);
        ::close(cfd);
        return fail(err, FileError::onFile(shared, fileName, QStringLiteral("written")));
    }
    t.cfd = cfd;
    return true;
}

// The file itself, opened to be written in place: the same file that was
// looked at (a name swapped meanwhile is refused), read and written by the
// user, held against readers and other saves, with its copy beside it.
bool openInPlace(Temporary& t, const struct stat& old, const QString& fileName, FileError* err)
{
    const int fd = ::openat(t.dirFd, t.base.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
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
    t.fd = fd;
    t.inPlace = true;
    t.name.clear();
    struct stat now {};
    if (::fstat(fd, &now) != 0 || !S_ISREG(now.st_mode) || now.st_dev != old.st_dev || now.st_ino != old.st_ino)
        return fail(err, FileError::onFile(FileError::make(75),
                                           fileName + QStringLiteral(" was replaced while it was being saved")));
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    // No reader sees it half written, nor another save write it meanwhile.
    if (!holdWhileInUse(fd, true))
        return fail(err, heldUpError(fileName));
    return makeCopy(t, now, fileName, err);
}

// takeOver from the file the temporary replaces, its attributes read from
// the file opened, so that no /proc is needed. A file the user may not
// read is reached through /proc, where the system lets its ACL be read
// without; where neither serves, the errno of the open, and nothing is
// taken for none.
int takeOverFromFile(Temporary& t, const struct stat& old)
{
    const int ofd = ::openat(t.dirFd, t.base.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (ofd >= 0) {
        struct stat now {};
        int e = ESTALE;
        if (::fstat(ofd, &now) == 0 && now.st_dev == old.st_dev && now.st_ino == old.st_ino)
            e = takeOver(t.fd, old, {}, ofd);
        ::close(ofd);
        return e;
    }
    const int openErr = errno;
    const int e = takeOver(t.fd, old, t.reached());
    return e == ENOENT || e == ENOTDIR ? openErr : e;
}

// A path that is no longer what the link rule looked at.
FileError changedError(const QString& fileName, const QByteArray& what)
{
    FileError e = FileError::make(70);
    e.description = QFile::decodeName(what) + QStringLiteral(" was changed into a link while ") + fileName +
                    QStringLiteral(" was being saved, so ") + fileName + QStringLiteral(" has not been written");
    return e;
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
    // One read from a stray copy in its place, for viewing, says so and
    // the way to save it.
    if (openedForViewing(path))
        return fail(err, unreadError(path));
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
    QByteArray targetName;
    if (!saveTarget(namedPath, targetName, &linkErr, &untrusted)) {
        if (untrusted.at.isEmpty())
            return fail(err, FileError::onFile(linkErr, named.fileName(), QStringLiteral("written")));
        // Another user's link may have been put there to have this user
        // write a file of that user's choosing. The way on keeps the files
        // where they are: the user's own link to where it leads, once the
        // user has seen where that is.
        FileError e = FileError::make(70);
        const QString link = untrusted.at == namedPath ? named.fileName() : QFile::decodeName(untrusted.at);
        const QString leadsTo = QFileInfo(QFile::decodeName(untrusted.at)).symLinkTarget();
        e.description = link + QStringLiteral(" is a link made by ") + userName(untrusted.owner) +
                        QStringLiteral(" to ") + leadsTo +
                        QStringLiteral(": a save writes through a link only when it is your own, root's or the "
                                       "folder owner's, so ") +
                        named.fileName() +
                        QStringLiteral(" has not been written; to save it there, make a link of your own to ") +
                        leadsTo + QStringLiteral(" and open it through that link");
        return fail(err, e);
    }
    const qsizetype slash = targetName.lastIndexOf('/');
    t.dir = slash <= 0 ? QByteArray("/") : targetName.left(slash);
    t.base = targetName.sliced(slash + 1);
    QByteArray changed;
    t.dirFd = openFolder(t.dir, &changed);
    if (t.dirFd < 0) {
        const int e = errno;
        if (!changed.isEmpty())
            return fail(err, changedError(named.fileName(), changed));
        // A folder that is not there: the path is not found.
        FileError f = FileError::onFile(e, named.fileName(), QStringLiteral("written"));
        if (e == ENOENT || e == ENOTDIR)
            f = FileError::onFile(FileError::make(76), f.about);
        return fail(err, f);
    }
    struct stat old {};
    const bool replaces = ::fstatat(t.dirFd, t.base.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
    if (replaces) {
        if (S_ISLNK(old.st_mode))
            return fail(err, changedError(named.fileName(), targetName));
        if (!S_ISREG(old.st_mode))
            return fail(err, FileError::onFile(FileError::make(75),
                                               named.fileName() + QStringLiteral(" is not a regular file")));
        if (!mayReplace(t.dirFd, t.base, old)) {
            FileError e = FileError::make(70);
            e.description = named.fileName() + (old.st_uid == ::geteuid() || ::geteuid() == 0
                                                    ? QStringLiteral(" is read-only: permission denied")
                                                    : QStringLiteral(" is another user's: permission denied"));
            return fail(err, e);
        }
        // What a save cut short left goes back first: a new save starts
        // from the whole old content.
        const int rfd = ::openat(t.dirFd, t.base.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (rfd >= 0) {
            const bool back = putBackCutSave(rfd, path, err);
            ::close(rfd);
            if (!back)
                return false;
        }
    }
    // A file with other names keeps them: it is written in place, where the
    // system vouches that whoever gave it those names could write it.
    const bool otherNames = replaces && old.st_nlink > 1;
    const bool linksVouched = otherNames && hardLinksProtected();
    if (linksVouched)
        return openInPlace(t, old, named.fileName(), err);
    // A new file gets the mode the system gives it; a replacement is given
    // the old file's below, and is the user's alone until then.
    t.fd = makeHidden(t.dirFd, temporaryPrefix(t.base), replaces ? 0600 : newFileMode(privateNew), t.name);
    if (t.fd < 0) {
        t.name.clear();
        const int e = errno;
        // A folder that takes no new file: a file the user may write there
        // is written in place, where its copy can be kept.
        if (replaces && (e == EACCES || e == EPERM))
            return openInPlace(t, old, named.fileName(), err);
        if (e == EACCES || e == EPERM || e == EROFS) {
            FileError f = FileError::make(70);
            f.description = named.fileName() + QStringLiteral(" cannot be written: its folder is not writable (") +
                            reasonOf(e) + u')';
            return fail(err, f);
        }
        return fail(err, FileError::onFile(e, named.fileName(), QStringLiteral("written")));
    }
    // Held until the temporary has the file's name (see above).
    ::flock(t.fd, LOCK_EX | LOCK_NB);
    if (!replaces)
        return true;
    const int given = takeOverFromFile(t, old);
    if (given == 0)
        return true;
    t.dropTemporary();
    // The saver cannot give the new file the old one's owner, group or
    // attributes (a member of a shared folder saving another member's
    // file): the file is written in place and keeps them, and its mode.
    if ((given == EPERM || given == EACCES) && !otherNames)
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

// Writes size bytes at fd's offset `at` on, in chunks; the step and
// failure hooks see each chunk (its end offset) when `hooked`. 0 or an
// errno.
int putAt(int fd, qint64 at, const char* bytes, qint64 size, bool hooked)
{
    if (!hooked)
        return writeAt(fd, at, bytes, size);
    constexpr qint64 kChunk = 4096;
    for (qint64 done = 0; done < size; done += kChunk) {
        const qint64 n = std::min(kChunk, size - done);
        step();
        if (failureHook() && !failureHook()(at + done + n))
            return ENOSPC;
        if (const int e = writeAt(fd, at + done, bytes + done, n))
            return e;
    }
    return 0;
}

// Writes the file in place, as editors do when a rename would change what
// the file is: what it holds is read and copied beside it first, the space
// the new content needs is set aside, and a write that fails puts the old
// content back, so the file holds the old content or the new one, never
// part of each. A save cut short by a crash leaves the copy, which the
// file's next open puts back (savecopy.h).
bool writeInPlace(const QString& path, Temporary& t, const QByteArray& data, qint64 keepFrom, FileError* err)
{
    const QString fileName = QFileInfo(path).fileName();
    const int fd = t.fd;
    const int cfd = t.cfd;
    QByteArray old;
    if (const int e = readFrom(fd, old)) {
        if (cfd >= 0)
            dropCopy(t.dirFd, t.copyName, cfd);
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("read")));
    }
    QByteArray content = data;
    if (keepFrom >= 0 && old.size() > keepFrom)
        content += QByteArrayView(old).sliced(keepFrom);

    const bool copied = cfd >= 0;
    auto giveUp = [&](int e) {
        if (copied)
            dropCopy(t.dirFd, t.copyName, cfd);
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("written")));
    };
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return giveUp(errno);
    // The copy's header last: a copy without it was cut short before the
    // file was touched. None where the user agreed to save without one.
    if (copied) {
        const QByteArray body = copyBody(old, content);
        if (const int e = putAt(cfd, kCopyHeaderBytes, body.constData(), body.size(), true))
            return giveUp(e);
        if (::fsync(cfd) != 0)
            return giveUp(errno);
        const QByteArray header = copyHeader(old, content);
        step();
        if (const int e = putAt(cfd, 0, header.constData(), header.size(), false))
            return giveUp(e);
        if (::fsync(cfd) != 0)
            return giveUp(errno);
    }
    // The room the new content needs, set aside before its first byte.
    if (!content.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, content.size()) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG))
        return giveUp(errno);

    int failed = putAt(fd, 0, content.constData(), content.size(), true);
    if (!failed) {
        step();
        if (::ftruncate(fd, content.size()) != 0)
            failed = errno;
    }
    if (!failed && ::fsync(fd) != 0)
        failed = errno;
    if (failed) {
        // The old content back where it was.
        const bool restored = putAt(fd, 0, old.constData(), old.size(), false) == 0 &&
                              ::ftruncate(fd, old.size()) == 0 && ::fsync(fd) == 0;
        if (restored)
            return giveUp(failed);
        FileError e = FileError::onFile(failed, fileName, QStringLiteral("written"));
        if (copied)
            e.description += QStringLiteral("; what it held is kept in ") +
                             QFile::decodeName(t.dir + '/' + t.copyName) +
                             QStringLiteral(" and is put back when it is next opened");
        return fail(err, e);
    }
    // The new content is on disk: the copy goes.
    if (copied) {
        step();
        dropCopy(t.dirFd, t.copyName, cfd);
        ::fsync(t.dirFd);
    }
    // A save held up past the lock's cap may find the file replaced by
    // another save meanwhile: what it wrote is not what the name holds.
    struct stat named {};
    if (::fstatat(t.dirFd, t.base.constData(), &named, AT_SYMLINK_NOFOLLOW) != 0 || named.st_dev != st.st_dev ||
        named.st_ino != st.st_ino) {
        FileError f = FileError::make(70);
        f.description = fileName + QStringLiteral(" was replaced by another save while this save was held up, so "
                                                  "what this save wrote is not in it; open it and save again");
        return fail(err, f);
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
    const QString fileName = QFileInfo(path).fileName();

    auto abandon = [&](int e) {
        t.dropTemporary();
        return fail(err, FileError::onFile(e, fileName, QStringLiteral("written")));
    };

    qint64 done = 0;
    // Writes the bytes at the end of what is written so far; 0 or an errno.
    auto put = [&](const char* bytes, qint64 size) {
        const int e = putAt(t.fd, done, bytes, size, true);
        if (e == 0)
            done += size;
        return e;
    };
    if (const int e = put(data.constData(), data.size()))
        return abandon(e);
    if (keepFrom >= 0) {
        // The old file's bytes past its replaced start follow as they were,
        // read from the file in the folder held open.
        const int ofd = ::openat(t.dirFd, t.base.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (ofd < 0 && errno != ENOENT) {
            const int e = errno;
            t.dropTemporary();
            return fail(err, FileError::onFile(e, fileName, QStringLiteral("read")));
        }
        if (ofd >= 0) {
            // A save in place held up past the cap may have left it half
            // written: nothing of it is taken then.
            if (!holdWhileInUse(ofd, false)) {
                ::close(ofd);
                t.dropTemporary();
                return fail(err, heldUpError(fileName));
            }
            QByteArray tail;
            const int re = readFrom(ofd, tail, keepFrom);
            ::close(ofd);
            if (re)
                return abandon(re);
            if (const int e = put(tail.constData(), tail.size()))
                return abandon(e);
        }
    }
    if (::fsync(t.fd) != 0)
        return abandon(errno);
    // Renamed while still open and locked; the content is on disk already.
    step();
    if (::renameat(t.dirFd, t.name.constData(), t.dirFd, t.base.constData()) != 0)
        return abandon(errno);
    ::close(t.fd);
    t.fd = -1;
    removeStaleTemporaries(t.dirFd, t.base);
    // Make the rename itself durable.
    ::fsync(t.dirFd);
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
    if (t.inPlace && t.cfd >= 0)
        dropCopy(t.dirFd, t.copyName, t.cfd);
    else if (!t.inPlace)
        t.dropTemporary();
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
