#include "common/userfile.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tvx {

namespace {
bool fail(FileError* err, const FileError& e)
{
    if (err)
        *err = e;
    return false;
}

bool succeed(FileError* err)
{
    if (err)
        *err = {};
    return true;
}
} // namespace

FileError tooLargeError(qint64 maxBytes)
{
    FileError e;
    e.number = 7;
    e.description = QStringLiteral("File too large (more than %1 bytes)").arg(maxBytes);
    return e;
}

bool openUserFile(QFile& file, const QString& path, qint64 maxBytes, FileError* err)
{
    file.close();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return fail(err, FileError::make(52));
    // Looked at before opening: opening a FIFO waits for a writer, and
    // opening a device may act on it.
    struct stat st {};
    if (::stat(name.constData(), &st) != 0)
        return fail(err, errno == ENOENT ? FileError::make(53) : FileError::fromErrno(errno));
    if (!S_ISREG(st.st_mode))
        return fail(err, FileError::make(75));
    if (st.st_size > maxBytes)
        return fail(err, tooLargeError(maxBytes));
    // The name may have been replaced since: open without waiting and look
    // again at what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return fail(err, FileError::fromErrno(errno));
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail(err, FileError::make(75));
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return fail(err, tooLargeError(maxBytes));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return fail(err, FileError::make(75));
    }
    return succeed(err);
}

bool readOpenUserFile(QFile& file, qint64 maxBytes, QByteArray& out, FileError* err)
{
    if (!file.isOpen() || !file.seek(0))
        return fail(err, FileError::make(52));
    // Read in pieces, so that no more than the file holds is ever set aside.
    constexpr qint64 kPiece = 64 * 1024;
    QByteArray data;
    for (;;) {
        errno = 0;
        const QByteArray piece = file.read(std::min(kPiece, maxBytes + 1 - data.size()));
        if (file.error() != QFileDevice::NoError)
            return fail(err, FileError::fromDevice(file, errno));
        if (piece.isEmpty())
            break;
        data += piece;
        if (data.size() > maxBytes)
            return fail(err, tooLargeError(maxBytes));
    }
    out = std::move(data);
    return succeed(err);
}

bool readUserFile(const QString& path, qint64 maxBytes, QByteArray& out, FileError* err)
{
    QFile file;
    return openUserFile(file, path, maxBytes, err) && readOpenUserFile(file, maxBytes, out, err);
}

bool readUserFileHead(const QString& path, qint64 maxBytes, QByteArray& out, bool* more, FileError* err)
{
    QFile file;
    if (!openUserFile(file, path, std::numeric_limits<qint64>::max(), err))
        return false;
    QByteArray data;
    while (data.size() < maxBytes) {
        errno = 0;
        const QByteArray piece = file.read(std::min<qint64>(64 * 1024, maxBytes - data.size()));
        if (file.error() != QFileDevice::NoError)
            return fail(err, FileError::fromDevice(file, errno));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (more)
        *more = data.size() == maxBytes && !file.read(1).isEmpty();
    out = std::move(data);
    return succeed(err);
}

QPixmap readUserPicture(const QString& path, qint64 maxBytes)
{
    QByteArray bytes;
    QPixmap pix;
    if (readUserFile(path, maxBytes, bytes, nullptr))
        pix.loadFromData(bytes);
    return pix;
}

} // namespace tvx
