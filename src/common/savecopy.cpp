#include "common/savecopy.h"

#include "common/userfile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace tvx {

namespace {
constexpr char kCopyMark[] = ".tvxcopy";
constexpr char kHeaderMark[] = "TVXCOPY1";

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

QByteArray copyHeader(const struct stat& file, qint64 size)
{
    QByteArray h(kHeaderMark);
    putNumber(h, quint64(file.st_dev));
    putNumber(h, quint64(file.st_ino));
    putNumber(h, quint64(size));
    return h;
}

bool trustedCopy(const struct stat& copySt, const struct stat& fileSt, const struct stat& dirSt)
{
    if (!S_ISREG(copySt.st_mode) || copySt.st_nlink != 1)
        return false;
    const uid_t by = copySt.st_uid;
    if (by == ::geteuid() || by == 0 || by == fileSt.st_uid || by == dirSt.st_uid)
        return true;
    // A member: only the group's members make files of its group in a
    // folder the world may not write in.
    return copySt.st_gid == fileSt.st_gid && (fileSt.st_mode & S_IWGRP) && !(dirSt.st_mode & S_IWOTH);
}

void dropCopy(int dirFd, const QByteArray& copyName, int cfd)
{
    if (::unlinkat(dirFd, copyName.constData(), 0) == 0)
        return;
    if (cfd >= 0 && ::ftruncate(cfd, 0) == 0)
        ::fsync(cfd);
}

bool putBackCutSave(int fd, const QString& path, FileError* err)
{
    // Where the open file is, links followed: its copy is beside it.
    char proc[64];
    std::snprintf(proc, sizeof proc, "/proc/self/fd/%d", fd);
    QByteArray real(4096, '\0');
    const ssize_t n = ::readlink(proc, real.data(), size_t(real.size()));
    if (n <= 0 || n >= real.size())
        return true;
    real.truncate(n);
    const qsizetype slash = real.lastIndexOf('/');
    if (slash < 0)
        return true;
    const QByteArray dir = slash == 0 ? QByteArray("/") : real.left(slash);
    const QByteArray copyName = copyNameOf(real.sliced(slash + 1));
    int dfd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder the user may pass through but not list.
    if (dfd < 0 && errno == EACCES)
        dfd = ::open(dir.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0)
        return true;
    struct stat cst {};
    // The usual case: no copy.
    if (::fstatat(dfd, copyName.constData(), &cst, AT_SYMLINK_NOFOLLOW) != 0) {
        ::close(dfd);
        return true;
    }
    auto done = [&](bool ok) {
        ::close(dfd);
        if (ok && err)
            *err = {};
        return ok;
    };
    // A save that holds the file is let finish (it removes its copy); one
    // who holds it longer is no save of this program's, and is left alone.
    if (!holdWhileInUse(fd, true))
        return done(true);
    struct stat fst {}, dst {};
    if (::fstatat(dfd, copyName.constData(), &cst, AT_SYMLINK_NOFOLLOW) != 0 || ::fstat(fd, &fst) != 0 ||
        ::fstat(dfd, &dst) != 0 || !trustedCopy(cst, fst, dst))
        return done(true);
    const QString fileName = QFileInfo(path).fileName();
    const QString copyShown = QFile::decodeName(dir + '/' + copyName);
    auto refuse = [&](int e) {
        FileError f = FileError::make(70);
        f.description = fileName + QStringLiteral(" was being saved when the save was cut short, and what it held "
                                                  "before cannot be put back from ") +
                        copyShown + QStringLiteral(" (") + reasonOf(e) +
                        QStringLiteral("); a member who may write both puts it back by opening ") + fileName;
        if (err)
            *err = f;
        return done(false);
    };
    int cfd = ::openat(dfd, copyName.constData(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    const bool copyWritable = cfd >= 0;
    const int copyOpenErr = errno;
    if (cfd < 0)
        cfd = ::openat(dfd, copyName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (cfd < 0)
        return refuse(errno);
    QByteArray copy;
    struct stat opened {};
    if (::fstat(cfd, &opened) != 0 || opened.st_ino != cst.st_ino || opened.st_dev != cst.st_dev ||
        readFrom(cfd, copy) != 0) {
        ::close(cfd);
        return done(true);
    }
    const bool whole = copy.size() >= kCopyHeaderBytes && copy.startsWith(kHeaderMark) &&
                       numberAt(copy, 24) == quint64(copy.size() - kCopyHeaderBytes);
    const bool ofThisFile =
        whole && numberAt(copy, 8) == quint64(fst.st_dev) && numberAt(copy, 16) == quint64(fst.st_ino);
    if (!ofThisFile) {
        // Cut short before the file was touched, or left by a file that
        // has been replaced since: nothing to put back.
        dropCopy(dfd, copyName, copyWritable ? cfd : -1);
        ::close(cfd);
        return done(true);
    }
    // A copy that could be neither removed nor emptied would be put back
    // again at every open, over every later save.
    if (!copyWritable) {
        ::close(cfd);
        return refuse(copyOpenErr);
    }
    const int wfd = ::open(proc, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (wfd < 0) {
        const int e = errno;
        ::close(cfd);
        return refuse(e);
    }
    const QByteArray held = copy.sliced(kCopyHeaderBytes);
    int e = writeAt(wfd, 0, held.constData(), held.size());
    if (!e && ::ftruncate(wfd, held.size()) != 0)
        e = errno;
    if (!e && ::fsync(wfd) != 0)
        e = errno;
    ::close(wfd);
    if (e) {
        ::close(cfd);
        return refuse(e);
    }
    dropCopy(dfd, copyName, cfd);
    ::close(cfd);
    ::fsync(dfd);
    return done(true);
}

} // namespace tvx
