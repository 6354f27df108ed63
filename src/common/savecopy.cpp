#include "common/savecopy.h"

#include "common/userfile.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tvx {

namespace {
constexpr char kCopyMark[] = ".tvxcopy";
constexpr char kHeaderMark[] = "TVXCOPY2"; // lengths of the old and new content, a sum

// The longest name a folder holds.
constexpr qsizetype kLongestName = 255;

void putNumber(QByteArray& out, quint64 n)
{
    for (int i = 0; i < 8; ++i)
        out.append(char((n >> (8 * i)) & 0xFF));
}

quint64 numberAt(const QByteArray& in, qsizetype at)
{
    quint64 n = 0;
    for (int i = 7; i >= 0; --i)
        n = (n << 8) | quint64(static_cast<unsigned char>(in[at + i]));
    return n;
}

QString reasonOf(int e)
{
    return QString::fromLocal8Bit(std::strerror(e)).toLower();
}
} // namespace

int readFrom(int fd, QByteArray& out, qint64 from)
{
    out.clear();
    for (;;) {
        char piece[64 * 1024];
        const ssize_t n = ::pread(fd, piece, sizeof piece, from + out.size());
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

int writeAt(int fd, qint64 at, const char* bytes, qint64 size)
{
    qint64 done = 0;
    while (done < size) {
        const ssize_t w = ::pwrite(fd, bytes + done, size_t(size - done), at + done);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        done += w;
    }
    return 0;
}

QByteArray hiddenPrefix(const QByteArray& fileName, const char* mark)
{
    const qsizetype room = kLongestName - 1 - qsizetype(std::strlen(mark)) - 6;
    return QByteArray(".") + fileName.left(room) + mark;
}

QByteArray copyNameOf(const QByteArray& fileName)
{
    return hiddenPrefix(fileName, kCopyMark);
}

std::vector<QByteArray> copyNamesOf(const QByteArray& fileName)
{
    const QByteArray first = copyNameOf(fileName);
    std::vector<QByteArray> names{first};
    for (int n = 1; n <= kOtherCopyNames; ++n)
        names.push_back(first + '-' + QByteArray::number(n));
    return names;
}

namespace {
// A copy's header: the mark of its format and three numbers.
constexpr char kOldHeaderMark[] = "TVXCOPY1"; // device, inode, length of the old content

quint64 sumOf(QByteArrayView bytes)
{
    // FNV-1a: the body read whole, not while it is being written.
    quint64 h = 14695981039346656037ull;
    for (const char c : bytes) {
        h ^= quint64(static_cast<unsigned char>(c));
        h *= 1099511628211ull;
    }
    return h;
}

// What a copy's bytes hold.
struct Copy {
    // Damaged: its header is there, but its lengths or its sum do not fit
    // its body (a byte changed since, a disk fault).
    enum Kind { Unfinished, Whole, FirstFormat, Damaged } kind = Unfinished;
    QByteArray old;
    QByteArray saved;     // none in the first format
    quint64 dev = 0, ino = 0; // the first format's file; a damaged copy's two lengths
};

Copy parseCopy(const QByteArray& bytes)
{
    Copy c;
    if (bytes.size() < kCopyHeaderBytes)
        return c;
    const qint64 body = bytes.size() - kCopyHeaderBytes;
    if (bytes.startsWith(kHeaderMark)) {
        const quint64 oldSize = numberAt(bytes, 8);
        const quint64 savedSize = numberAt(bytes, 16);
        if (oldSize > quint64(body) || savedSize != quint64(body) - oldSize ||
            numberAt(bytes, 24) != sumOf(QByteArrayView(bytes).sliced(kCopyHeaderBytes))) {
            // What it holds as its header tells, as far as its body goes.
            c.kind = Copy::Damaged;
            const qsizetype o = qsizetype(std::min(oldSize, quint64(body)));
            c.old = bytes.sliced(kCopyHeaderBytes, o);
            c.saved = bytes.sliced(kCopyHeaderBytes + o);
            c.dev = oldSize;
            c.ino = savedSize;
            return c;
        }
        c.kind = Copy::Whole;
        c.old = bytes.sliced(kCopyHeaderBytes, qsizetype(oldSize));
        c.saved = bytes.sliced(kCopyHeaderBytes + qsizetype(oldSize));
    } else if (bytes.startsWith(kOldHeaderMark) && numberAt(bytes, 24) == quint64(body)) {
        c.kind = Copy::FirstFormat;
        c.dev = numberAt(bytes, 8);
        c.ino = numberAt(bytes, 16);
        c.old = bytes.sliced(kCopyHeaderBytes);
    }
    return c;
}

// Where the file open at fd is, links followed: its folder (open) and its
// name there, found from the name it was opened by, or from /proc.
struct Place {
    QByteArray dir, base;
    int dfd = -1;
    Place() = default;
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;
    ~Place()
    {
        if (dfd >= 0)
            ::close(dfd);
    }
};

bool samePlace(const QByteArray& real, int fd, Place& p)
{
    const qsizetype slash = real.lastIndexOf('/');
    if (slash < 0)
        return false;
    p.dir = slash == 0 ? QByteArray("/") : real.left(slash);
    p.base = real.sliced(slash + 1);
    if (p.dfd >= 0)
        ::close(p.dfd);
    p.dfd = ::open(p.dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the user may pass through but not list.
    if (p.dfd < 0 && errno == EACCES)
        p.dfd = ::open(p.dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat named {}, opened {};
    return p.dfd >= 0 && ::fstatat(p.dfd, p.base.constData(), &named, 0) == 0 && ::fstat(fd, &opened) == 0 &&
           named.st_dev == opened.st_dev && named.st_ino == opened.st_ino;
}

bool locate(int fd, const QString& path, Place& p)
{
    if (char* real = ::realpath(QFile::encodeName(path).constData(), nullptr)) {
        const QByteArray r(real);
        std::free(real);
        if (samePlace(r, fd, p))
            return true;
    }
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    QByteArray real(4096, '\0');
    const ssize_t n = ::readlink(proc, real.data(), size_t(real.size()));
    if (n <= 0 || n >= real.size())
        return false;
    real.truncate(n);
    return samePlace(real, fd, p);
}

// The file at p opened anew to be written, when it is still the file at fd.
int openToWrite(const Place& p, int fd)
{
    const int wfd = ::openat(p.dfd, p.base.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (wfd < 0)
        return -1;
    struct stat a {}, b {};
    if (::fstat(wfd, &a) != 0 || ::fstat(fd, &b) != 0 || a.st_dev != b.st_dev || a.st_ino != b.st_ino) {
        ::close(wfd);
        errno = ESTALE;
        return -1;
    }
    return wfd;
}

// The access ACL of the open file (empty for none).
QByteArray aclOf(int fd)
{
    QByteArray acl(4096, '\0');
    const ssize_t n = ::fgetxattr(fd, "system.posix_acl_access", acl.data(), size_t(acl.size()));
    if (n <= 0)
        return {};
    acl.truncate(n);
    return acl;
}

// The copy of the first format counts for the file it names, changed
// since the copy was made, that does not hold the old content already.
bool firstFormatFits(const Copy& c, const struct stat& copySt, int fd, const QByteArray& file)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0 || quint64(st.st_dev) != c.dev || quint64(st.st_ino) != c.ino || file == c.old)
        return false;
    return st.st_mtim.tv_sec > copySt.st_mtim.tv_sec ||
           (st.st_mtim.tv_sec == copySt.st_mtim.tv_sec && st.st_mtim.tv_nsec >= copySt.st_mtim.tv_nsec);
}

// What is to be read of the file given its copy (found whole, counting):
// the old content where the file is its save cut short, else the file.
// A copy of the first format is never put back unasked: it cannot tell a
// save cut short from a later edit in place (a stray copy, below).
bool cutShort(const Copy& c, const QByteArray& file)
{
    return c.kind == Copy::Whole && compareWithCopy(file, c.old, c.saved) == CopyFit::Mixed;
}

// The name of the copy beside the file at p that counts for the file open
// at fd, of the names a save may keep it under: where more than one does,
// the one last written that holds anything (a save cut short wrote its
// copy after any other was settled). The first name where none counts.
QByteArray countingCopyName(const Place& p, int fd)
{
    const std::vector<QByteArray> names = copyNamesOf(p.base);
    const QByteArray* found = nullptr;
    struct stat foundSt {};
    for (const QByteArray& name : names) {
        struct stat st {};
        if (::fstatat(p.dfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !copyCounts(st, fd))
            continue;
        const bool later = st.st_mtim.tv_sec > foundSt.st_mtim.tv_sec ||
                           (st.st_mtim.tv_sec == foundSt.st_mtim.tv_sec && st.st_mtim.tv_nsec > foundSt.st_mtim.tv_nsec);
        if (!found || (st.st_size > 0 && (foundSt.st_size == 0 || later))) {
            found = &name;
            foundSt = st;
        }
    }
    return found ? *found : names.front();
}

// The copy beside the file at p, read whole, and whether it counts.
struct FoundCopy {
    int cfd = -1;
    bool writable = false;
    int openErr = 0;
    struct stat st {};
    Copy copy;
    bool counts = false;
    FoundCopy() = default;
    FoundCopy(const FoundCopy&) = delete;
    FoundCopy& operator=(const FoundCopy&) = delete;
    ~FoundCopy()
    {
        if (cfd >= 0)
            ::close(cfd);
    }
};

// 0 when a copy was read (or none is there: cfd stays -1), else the errno
// of a copy that is there and cannot be read.
int readCopy(const Place& p, const QByteArray& copyName, int fd, FoundCopy& f)
{
    f.cfd = ::openat(p.dfd, copyName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    f.writable = f.cfd >= 0;
    f.openErr = errno;
    if (f.cfd < 0)
        f.cfd = ::openat(p.dfd, copyName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (f.cfd < 0)
        return errno == ENOENT ? 0 : errno;
    QByteArray bytes;
    if (::fstat(f.cfd, &f.st) != 0 || !S_ISREG(f.st.st_mode) || readFrom(f.cfd, bytes) != 0)
        return 0;
    f.copy = parseCopy(bytes);
    f.counts = copyCounts(f.cfd, fd);
    return 0;
}
} // namespace

FileError heldUpError(const QString& fileName)
{
    FileError f = FileError::make(70);
    f.description = fileName + QStringLiteral(" is being saved by another save that has held it for more than a "
                                              "second, so it has not been written; save it again when that save "
                                              "is done");
    return f;
}

QByteArray copyBody(const QByteArray& old, const QByteArray& saved)
{
    return old + saved;
}

QByteArray copyHeader(const QByteArray& old, const QByteArray& saved)
{
    QByteArray h(kHeaderMark);
    putNumber(h, quint64(old.size()));
    putNumber(h, quint64(saved.size()));
    putNumber(h, sumOf(copyBody(old, saved)));
    return h;
}

CopyFit compareWithCopy(const QByteArray& file, const QByteArray& old, const QByteArray& saved)
{
    if (file == saved)
        return CopyFit::New;
    if (file == old)
        return CopyFit::Old;
    // The save writes the new content from the start on, then cuts the
    // file to its length; putting the old back does the same with the old.
    const qsizetype shorter = std::min(old.size(), saved.size());
    const qsizetype longer = std::max(old.size(), saved.size());
    if (file.size() < shorter || file.size() > longer)
        return CopyFit::Other;
    for (qsizetype i = 0; i < file.size(); ++i) {
        const bool fromOld = i < old.size() && file[i] == old[i];
        const bool fromNew = i < saved.size() && file[i] == saved[i];
        if (!fromOld && !fromNew)
            return CopyFit::Other;
    }
    return CopyFit::Mixed;
}

std::vector<unsigned> groupsOf(unsigned uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    QByteArray buf(16384, '\0');
    if (::getpwuid_r(uid_t(uid), &pw, buf.data(), size_t(buf.size()), &found) != 0 || !found || !found->pw_name)
        return {};
    int n = 64;
    std::vector<gid_t> groups(static_cast<size_t>(n));
    while (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &n) < 0) {
        if (n <= int(groups.size()))
            return {unsigned(found->pw_gid)};
        groups.resize(size_t(n));
    }
    return {groups.begin(), groups.begin() + n};
}

bool mayWriteAs(unsigned uid, const std::vector<unsigned>& groups, const struct stat& st, const QByteArray& acl)
{
    if (uid == 0)
        return true;
    const auto inGroups = [&](unsigned g) { return std::find(groups.begin(), groups.end(), g) != groups.end(); };
    // An ACL: its version (2), then entries of a tag, permissions and an id.
    constexpr qsizetype kHead = 4, kEntry = 8;
    if (acl.size() < kHead + kEntry || (acl.size() - kHead) % kEntry != 0) {
        if (uid == st.st_uid)
            return st.st_mode & S_IWUSR;
        if (inGroups(unsigned(st.st_gid)))
            return st.st_mode & S_IWGRP;
        return st.st_mode & S_IWOTH;
    }
    auto at16 = [&](qsizetype i) { return unsigned(quint8(acl[i])) | unsigned(quint8(acl[i + 1])) << 8; };
    auto at32 = [&](qsizetype i) { return at16(i) | at16(i + 2) << 16; };
    enum : unsigned { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    constexpr unsigned kWrite = 2;
    unsigned mask = 7, other = 0, owner = 0;
    bool named = false;
    unsigned namedPerm = 0;
    for (qsizetype i = kHead; i < acl.size(); i += kEntry) {
        const unsigned tag = at16(i), perm = at16(i + 2), id = at32(i + 4);
        if (tag == Mask)
            mask = perm;
        else if (tag == Other)
            other = perm;
        else if (tag == UserObj)
            owner = perm;
        else if (tag == User && id == uid) {
            named = true;
            namedPerm = perm;
        }
    }
    if (uid == st.st_uid)
        return owner & kWrite;
    if (named)
        return namedPerm & mask & kWrite;
    bool member = false;
    for (qsizetype i = kHead; i < acl.size(); i += kEntry) {
        const unsigned tag = at16(i), perm = at16(i + 2), id = at32(i + 4);
        const bool matches = (tag == GroupObj && inGroups(unsigned(st.st_gid))) || (tag == Group && inGroups(id));
        if (!matches)
            continue;
        member = true;
        if (perm & mask & kWrite)
            return true;
    }
    return !member && (other & kWrite);
}

bool copyCounts(int cfd, int fd)
{
    struct stat copySt {};
    return ::fstat(cfd, &copySt) == 0 && copyCounts(copySt, fd);
}

bool copyCounts(const struct stat& copySt, int fd)
{
    struct stat fileSt {};
    if (::fstat(fd, &fileSt) != 0 || !S_ISREG(copySt.st_mode) || copySt.st_nlink != 1)
        return false;
    return mayWriteAs(unsigned(copySt.st_uid), groupsOf(unsigned(copySt.st_uid)), fileSt, aclOf(fd));
}

namespace {
// An ACL's entry: its tag, permissions (rwx as 4, 2, 1) and the user or
// group it names.
struct AclItem {
    unsigned tag, perm, id;
};
enum : unsigned { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };
constexpr unsigned kNoId = 0xFFFFFFFFu;

// The entries of an access ACL as the system keeps it (version 2, then
// entries of a tag, permissions and an id); none for none or a bad one.
std::vector<AclItem> aclItems(const QByteArray& acl)
{
    constexpr qsizetype kHead = 4, kEntry = 8;
    if (acl.size() < kHead + kEntry || (acl.size() - kHead) % kEntry != 0)
        return {};
    auto at16 = [&](qsizetype i) { return unsigned(quint8(acl[i])) | unsigned(quint8(acl[i + 1])) << 8; };
    std::vector<AclItem> items;
    for (qsizetype i = kHead; i < acl.size(); i += kEntry)
        items.push_back({at16(i), at16(i + 2), at16(i + 4) | at16(i + 6) << 16});
    return items;
}

// The ACL's value for entries, in the order the system keeps them.
QByteArray aclValue(std::vector<AclItem> items)
{
    std::sort(items.begin(), items.end(), [](const AclItem& a, const AclItem& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.id < b.id;
    });
    QByteArray v;
    auto put = [&](unsigned n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            v.append(char((n >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const AclItem& e : items) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    return v;
}
} // namespace

int shareCopy(int cfd, int fd)
{
    struct stat fileSt {}, copySt {};
    if (::fstat(fd, &fileSt) != 0 || ::fstat(cfd, &copySt) != 0)
        return errno;
    // Another member's copy, used again, keeps what its maker gave it.
    if (copySt.st_uid != ::geteuid() && ::geteuid() != 0)
        return 0;
    // The file's rights: its ACL, or its mode, which says the same.
    std::vector<AclItem> file = aclItems(aclOf(fd));
    if (file.empty())
        file = {{kUserObj, unsigned(fileSt.st_mode >> 6) & 7, kNoId},
                {kGroupObj, unsigned(fileSt.st_mode >> 3) & 7, kNoId},
                {kOther, unsigned(fileSt.st_mode) & 7, kNoId}};
    unsigned mask = 7, ownerPerm = 0, groupPerm = 0, otherPerm = 0;
    for (const AclItem& e : file) {
        if (e.tag == kMask)
            mask = e.perm;
        else if (e.tag == kUserObj)
            ownerPerm = e.perm;
        else if (e.tag == kGroupObj)
            groupPerm = e.perm;
        else if (e.tag == kOther)
            otherPerm = e.perm;
    }
    // Read and write at most: a copy is run by none.
    constexpr unsigned kRw = 6;
    std::vector<AclItem> copy{{kUserObj, kRw, kNoId}};
    auto grant = [&](unsigned tag, unsigned id, unsigned perm) {
        for (AclItem& e : copy)
            if (e.tag == tag && e.id == id) {
                e.perm |= perm & kRw;
                return;
            }
        copy.push_back({tag, perm & kRw, id});
    };
    // The file's owner, where the copy is its maker's.
    if (fileSt.st_uid != copySt.st_uid)
        grant(kUser, unsigned(fileSt.st_uid), ownerPerm);
    // The file's group, where the copy could not take it; the copy's own
    // group then gets what the file gives everyone.
    if (fileSt.st_gid != copySt.st_gid) {
        grant(kGroupObj, kNoId, otherPerm);
        grant(kGroup, unsigned(fileSt.st_gid), groupPerm & mask);
    } else {
        grant(kGroupObj, kNoId, groupPerm & mask);
    }
    for (const AclItem& e : file) {
        if (e.tag == kUser && e.id != unsigned(fileSt.st_uid) && e.id != unsigned(copySt.st_uid))
            grant(kUser, e.id, e.perm & mask);
        else if (e.tag == kGroup && e.id == unsigned(copySt.st_gid))
            grant(kGroupObj, kNoId, e.perm & mask);
        else if (e.tag == kGroup)
            grant(kGroup, e.id, e.perm & mask);
    }
    const bool named = std::any_of(copy.begin(), copy.end(),
                                   [](const AclItem& e) { return e.tag == kUser || e.tag == kGroup; });
    // Without named entries the copy's mode says it all.
    if (!named)
        return 0;
    unsigned copyMask = 0;
    for (const AclItem& e : copy)
        if (e.tag != kUserObj)
            copyMask |= e.perm;
    copy.push_back({kMask, copyMask, kNoId});
    copy.push_back({kOther, otherPerm & kRw, kNoId});
    const QByteArray value = aclValue(copy);
    if (::fsetxattr(cfd, "system.posix_acl_access", value.constData(), size_t(value.size()), 0) != 0)
        return errno == ENOTSUP ? 0 : errno;
    return 0;
}

void dropCopy(int dirFd, const QByteArray& copyName, int cfd)
{
    if (::unlinkat(dirFd, copyName.constData(), 0) == 0)
        return;
    if (cfd >= 0 && ::ftruncate(cfd, 0) == 0)
        ::fsync(cfd);
}

namespace {
// A copy that no longer counts, found while settling the file open at fd:
// a reader is asked about it after (userfile.h); a save, a rename or a
// removal is refused while it bears on what the file holds, unless the user
// chose to keep the file as it stands: the copy goes then.
bool strayLeft(int fd, const QString& path, FileError* err, bool reading)
{
    if (reading)
        return true;
    const std::optional<StrayCopy> s = strayCopyOf(fd, path);
    if (!s)
        return true;
    // Only one who may write the file sets the copy aside: for anyone else
    // "as it stands" was a way to read it.
    const QString fileName = QFileInfo(path).fileName();
    const bool mayWrite = ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
    const std::optional<StrayChoice> choice = strayChoice(path, *s);
    if (mayWrite && choice == StrayChoice::AsItStands) {
        settleStrayCopy(fd, path, *s, StrayChoice::AsItStands, nullptr);
        return true;
    }
    FileError f = FileError::make(70);
    // One who chose to view what it held has chosen: the way on is the
    // one a save after viewing names.
    if (mayWrite && choice == StrayChoice::View) {
        f.description = strayCopyText(fileName, *s) + QStringLiteral(" Nothing has been changed: ") +
                        strayViewedText(fileName, *s, true, QStringLiteral("change, rename or remove it")) +
                        QLatin1Char('.');
        if (err)
            *err = f;
        return false;
    }
    struct stat st {};
    f.description = strayCopyText(fileName, *s) + QStringLiteral(" Nothing has been changed: ") +
                    (mayWrite ? QStringLiteral("open ") + fileName + QStringLiteral(" and choose what it is to hold first.")
                              : QStringLiteral("a member who may write ") + fileName +
                                    (::fstat(fd, &st) == 0 ? QStringLiteral(" (its owner ") + userName(st.st_uid) +
                                                                 QStringLiteral(", for one)")
                                                           : QString()) +
                                    QStringLiteral(" chooses what it is to hold by opening it."));
    if (err)
        *err = f;
    return false;
}
} // namespace

namespace {
// putBackCutSave for the copy that counts, under whichever name it stands.
bool putBackCountingCopy(int fd, const QString& path, FileError* err, std::optional<QByteArray>* instead)
{
    Place p;
    if (!locate(fd, path, p))
        return true;
    const QByteArray copyName = countingCopyName(p, fd);
    struct stat cst {};
    // The usual case: no copy.
    if (::fstatat(p.dfd, copyName.constData(), &cst, AT_SYMLINK_NOFOLLOW) != 0)
        return true;
    const QString fileName = QFileInfo(path).fileName();
    const QString copyShown = QFile::decodeName(p.dir + '/' + copyName);
    auto refuse = [&](const QString& why) {
        FileError f = FileError::make(70);
        f.description = fileName + QStringLiteral(" was being saved when the save was cut short, and what it held "
                                                  "before cannot be put back from ") +
                        copyShown + QStringLiteral(" (") + why +
                        QStringLiteral("); a member who may write both puts it back by opening ") + fileName;
        if (err)
            *err = f;
        return false;
    };
    // A copy made by one who may not write the file changes nothing, and
    // is left where it is; one that bears on what the file holds is told
    // (putBackCutSave).
    if (!copyCounts(cst, fd))
        return true;
    // A save that holds the file is let finish (it removes its copy). One
    // held past the cap is read as its file and copy tell, and not saved
    // over.
    if (!holdWhileInUse(fd, true)) {
        if (instead)
            return readPastSave(fd, path, err, *instead);
        if (err)
            *err = heldUpError(fileName);
        return false;
    }
    FoundCopy f;
    const int e0 = readCopy(p, copyName, fd, f);
    // Gone meanwhile, or replaced by one made by one who may not write the
    // file: the file is read as it is, and the copy left.
    if (e0 == 0 && f.cfd < 0)
        return true;
    if (e0 == 0 && !f.counts)
        return true;
    if (e0)
        return refuse(reasonOf(e0));
    // A damaged copy, and one of the first format, are kept and told.
    if (f.copy.kind == Copy::Damaged || f.copy.kind == Copy::FirstFormat)
        return true;
    if (f.copy.kind == Copy::Unfinished) {
        // The save ended before it touched the file.
        dropCopy(p.dfd, copyName, f.writable ? f.cfd : -1);
        return true;
    }
    QByteArray file;
    if (readFrom(fd, file) != 0)
        return true;
    if (!cutShort(f.copy, file)) {
        dropCopy(p.dfd, copyName, f.writable ? f.cfd : -1);
        return true;
    }
    const QByteArray& held = f.copy.old;
    int e = 0;
    const int wfd = openToWrite(p, fd);
    if (wfd < 0)
        e = errno;
    if (!e)
        e = writeAt(wfd, 0, held.constData(), held.size());
    if (!e && ::ftruncate(wfd, held.size()) != 0)
        e = errno;
    if (!e && ::fsync(wfd) != 0)
        e = errno;
    if (wfd >= 0)
        ::close(wfd);
    if (e) {
        // Read from the copy, which stays for one who may put it back.
        if (instead) {
            *instead = held;
            return true;
        }
        return refuse(reasonOf(e));
    }
    dropCopy(p.dfd, copyName, f.writable ? f.cfd : -1);
    ::fsync(p.dfd);
    return true;
}
} // namespace

bool putBackCutSave(int fd, const QString& path, FileError* err, std::optional<QByteArray>* instead)
{
    // Then a stray copy under any of the names, which a save does not
    // write over unasked (a reader is asked after: userfile.h).
    return putBackCountingCopy(fd, path, err, instead) && strayLeft(fd, path, err, instead != nullptr);
}

bool readPastSave(int fd, const QString& path, FileError* err, std::optional<QByteArray>& instead)
{
    // The file is read, then its copy: a save makes its copy before it
    // changes the file. Read again while the file changes meanwhile.
    for (int tries = 0; tries < 100; ++tries) {
        struct stat before {}, after {};
        QByteArray file;
        if (::fstat(fd, &before) != 0 || readFrom(fd, file) != 0)
            break;
        QByteArray read = file;
        Place p;
        if (locate(fd, path, p)) {
            FoundCopy f;
            readCopy(p, countingCopyName(p, fd), fd, f);
            if (f.cfd >= 0 && f.counts && cutShort(f.copy, file))
                read = f.copy.old;
        }
        if (::fstat(fd, &after) != 0)
            break;
        if (before.st_ctim.tv_sec == after.st_ctim.tv_sec && before.st_ctim.tv_nsec == after.st_ctim.tv_nsec &&
            before.st_size == after.st_size && file.size() == before.st_size) {
            instead = std::move(read);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    FileError f = FileError::make(70);
    f.description = QFileInfo(path).fileName() +
                    QStringLiteral(" is being written by a save that holds it, and could not be read whole; open it "
                                   "again when that save is done");
    if (err)
        *err = f;
    return false;
}

namespace {
// What the user chose for a stray copy, by the file's name and the copy
// found: a copy changed since is asked about again.
struct StrayChosen {
    QString file;
    StrayCopy found; // its stat fields: the copy and the file as asked about
    StrayChoice choice;
};
QMutex strayLock;
std::vector<StrayChosen>& strayChoices()
{
    static std::vector<StrayChosen> chosen;
    return chosen;
}

QString strayKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

bool sameStray(const StrayChosen& c, const QString& key, const StrayCopy& s)
{
    const StrayCopy& f = c.found;
    return c.file == key && f.dev == s.dev && f.ino == s.ino && f.size == s.size && f.mtimeNs == s.mtimeNs &&
           f.fileDev == s.fileDev && f.fileIno == s.fileIno && f.fileSize == s.fileSize &&
           f.fileMtimeNs == s.fileMtimeNs;
}

bool sameCopy(const struct stat& st, const StrayCopy& s)
{
    return quint64(st.st_dev) == s.dev && quint64(st.st_ino) == s.ino && qint64(st.st_size) == s.size &&
           qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec == s.mtimeNs;
}
} // namespace

namespace {
// The stray copy under the name copyName beside the file at p, open at fd,
// holding file.
std::optional<StrayCopy> strayCopyNamed(const Place& p, const QByteArray& copyName, int fd, const QByteArray& file)
{
    FoundCopy f;
    if (readCopy(p, copyName, fd, f) != 0 || f.cfd < 0)
        return std::nullopt;
    StrayCopy s;
    switch (f.copy.kind) {
    case Copy::Unfinished:
        return std::nullopt;
    case Copy::Whole:
        if (f.counts || compareWithCopy(file, f.copy.old, f.copy.saved) != CopyFit::Mixed)
            return std::nullopt;
        s.why = StrayCopy::MakerMayNotWrite;
        s.savedBytes = f.copy.saved.size();
        break;
    case Copy::Damaged: {
        // It bears on the file while the file may be the save it tells of
        // cut short: of a length between the two, and neither whole.
        const quint64 oldSize = f.copy.dev, savedSize = f.copy.ino;
        const quint64 size = quint64(file.size());
        if (size < std::min(oldSize, savedSize) || size > std::max(oldSize, savedSize) || file == f.copy.old ||
            file == f.copy.saved)
            return std::nullopt;
        s.why = StrayCopy::CheckSumFails;
        s.savedBytes = f.copy.saved.size();
        break;
    }
    case Copy::FirstFormat:
        if (!firstFormatFits(f.copy, f.st, fd, file))
            return std::nullopt;
        s.why = StrayCopy::EarlierFormat;
        break;
    }
    s.maker = unsigned(f.st.st_uid);
    s.copyName = copyName;
    s.copyPath = QFile::decodeName(p.dir + '/' + copyName);
    s.old = f.copy.old;
    s.dev = quint64(f.st.st_dev);
    s.ino = quint64(f.st.st_ino);
    s.size = qint64(f.st.st_size);
    s.mtimeNs = qint64(f.st.st_mtim.tv_sec) * 1000000000 + f.st.st_mtim.tv_nsec;
    struct stat fst {};
    if (::fstat(fd, &fst) == 0) {
        s.fileDev = quint64(fst.st_dev);
        s.fileIno = quint64(fst.st_ino);
        s.fileSize = qint64(fst.st_size);
        s.fileMtimeNs = qint64(fst.st_mtim.tv_sec) * 1000000000 + fst.st_mtim.tv_nsec;
    }
    return s;
}
} // namespace

std::optional<StrayCopy> strayCopyOf(int fd, const QString& path)
{
    Place p;
    if (!locate(fd, path, p))
        return std::nullopt;
    QByteArray file;
    bool read = false;
    // Under every name a copy may have, as countingCopyName looks.
    for (const QByteArray& name : copyNamesOf(p.base)) {
        // The usual case: no copy.
        struct stat st {};
        if (::fstatat(p.dfd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!read && readFrom(fd, file) != 0)
            return std::nullopt;
        read = true;
        if (std::optional<StrayCopy> s = strayCopyNamed(p, name, fd, file))
            return s;
    }
    return std::nullopt;
}

QString strayCopyText(const QString& fileName, const StrayCopy& s)
{
    const QString maker = userName(s.maker);
    QString why;
    switch (s.why) {
    case StrayCopy::MakerMayNotWrite:
        why = maker + QStringLiteral(" may no longer write ") + fileName;
        break;
    case StrayCopy::CheckSumFails:
        why = QStringLiteral("its check sum fails (bytes of it have changed since it was written)");
        break;
    case StrayCopy::EarlierFormat:
        why = QStringLiteral("it is of an earlier format, and ") + fileName +
              QStringLiteral(" has been written since it was made, perhaps by hand");
        break;
    }
    QString text = fileName + QStringLiteral(" may hold part of what a save by ") + maker +
                   QStringLiteral(" wrote over it and part of what it held before: that save was cut short, and "
                                  "the copy it kept, ") +
                   s.copyPath + QStringLiteral(", is not put back unasked, as ") + why +
                   QStringLiteral(". The copy holds what ") + fileName + QStringLiteral(" held before (") +
                   QString::number(s.old.size()) + QStringLiteral(" bytes)");
    if (s.savedBytes >= 0)
        text += QStringLiteral(" and what that save was writing (") + QString::number(s.savedBytes) +
                QStringLiteral(" bytes)");
    return text + u'.';
}

QString strayViewedText(const QString& fileName, const StrayCopy& s, bool chosen, const QString& toDo)
{
    return fileName + QStringLiteral(" was opened for viewing from ") + s.copyPath +
           QStringLiteral(", what it held before a save by ") + userName(s.maker) +
           (chosen ? QStringLiteral(" that was cut short; open it again and put that back, or keep ") + fileName +
                         QStringLiteral(" as it stands, to ")
                   : QStringLiteral(" that was cut short, as nobody has chosen yet what it is to hold; open it "
                                    "again and choose, to ")) +
           toDo;
}

QString strayViewedByReaderText(const QString& fileName, const StrayCopy& s, unsigned ownerUid)
{
    return fileName + QStringLiteral(" was opened for viewing from ") + s.copyPath +
           QStringLiteral(", what it held before a save by ") + userName(s.maker) +
           QStringLiteral(" that was cut short; you may not write ") + fileName +
           QStringLiteral(": a member who may (its owner ") + userName(ownerUid) +
           QStringLiteral(", for one) puts that back or keeps it as it stands by opening it, and it can be saved "
                          "then");
}

bool settleStrayCopy(int fd, const QString& path, const StrayCopy& s, StrayChoice how, FileError* err)
{
    const QString fileName = QFileInfo(path).fileName();
    auto refuse = [&](const QString& why) {
        FileError f = FileError::make(70);
        f.description = s.copyPath + QStringLiteral(" has not been put back into ") + fileName +
                        QStringLiteral(" (") + why + QStringLiteral("); ") + fileName +
                        QStringLiteral(" and the copy are as they were");
        if (err)
            *err = f;
        return false;
    };
    if (how == StrayChoice::View || how == StrayChoice::Unanswered)
        return true;
    if (!holdWhileInUse(fd, true)) {
        if (err)
            *err = heldUpError(fileName);
        return false;
    }
    Place p;
    if (!locate(fd, path, p))
        return refuse(QStringLiteral("the file has been moved"));
    const QByteArray& copyName = s.copyName;
    FoundCopy f;
    if (const int e = readCopy(p, copyName, fd, f))
        return refuse(reasonOf(e));
    // Still the copy asked about, and the file still what it was then.
    QByteArray file;
    const std::optional<StrayCopy> now =
        f.cfd >= 0 && readFrom(fd, file) == 0 ? strayCopyNamed(p, copyName, fd, file) : std::nullopt;
    if (!now || !sameCopy(f.st, s) || now->dev != s.dev || now->ino != s.ino || now->mtimeNs != s.mtimeNs)
        return refuse(QStringLiteral("it or the file has changed since it was asked about; open the file again"));
    if (how == StrayChoice::PutBack) {
        int e = 0;
        const int wfd = openToWrite(p, fd);
        if (wfd < 0)
            e = errno;
        if (!e)
            e = writeAt(wfd, 0, s.old.constData(), s.old.size());
        if (!e && ::ftruncate(wfd, s.old.size()) != 0)
            e = errno;
        if (!e && ::fsync(wfd) != 0)
            e = errno;
        if (wfd >= 0)
            ::close(wfd);
        if (e)
            return refuse(reasonOf(e));
    } else {
        rememberStrayChoice(path, s, StrayChoice::AsItStands);
    }
    // Used, or set aside by the user's word: it goes where this user may
    // remove it (or empty it).
    dropCopy(p.dfd, copyName, f.writable ? f.cfd : -1);
    ::fsync(p.dfd);
    return true;
}

void rememberStrayChoice(const QString& path, const StrayCopy& s, StrayChoice choice)
{
    const QMutexLocker lock(&strayLock);
    const QString key = strayKey(path);
    auto& all = strayChoices();
    std::erase_if(all, [&](const StrayChosen& c) { return c.file == key; });
    StrayCopy found = s;
    found.old.clear(); // only what tells it apart is kept
    all.push_back({key, std::move(found), choice});
}

std::optional<StrayChoice> strayChoice(const QString& path, const StrayCopy& s)
{
    const QMutexLocker lock(&strayLock);
    const QString key = strayKey(path);
    for (const StrayChosen& c : strayChoices())
        if (sameStray(c, key, s))
            return c.choice;
    return std::nullopt;
}

void forgetViewChoice(const QString& path)
{
    const QMutexLocker lock(&strayLock);
    const QString key = strayKey(path);
    std::erase_if(strayChoices(), [&](const StrayChosen& c) {
        return c.file == key && (c.choice == StrayChoice::View || c.choice == StrayChoice::Unanswered);
    });
}

SettledFile::SettledFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return;
    }
    if (!putBackCutSave(fd, path, &error_)) {
        ::close(fd);
        return;
    }
    if (!holdWhileInUse(fd, true)) {
        ::close(fd);
        error_ = heldUpError(QFileInfo(path).fileName());
        return;
    }
    fd_ = fd;
}

SettledFile::~SettledFile()
{
    if (fd_ >= 0)
        ::close(fd_);
}

} // namespace tvx
