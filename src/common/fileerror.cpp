/*
 * Turns system errno values and Qt file-device errors into numbered FileError values, and builds
 * the texts the windows show for them. make gives a number its usual description, fromErrno and
 * fromDevice choose the number, and onFile adds a file and its reason to both about and
 * description. text and fileAndWhy then word the message, with the fixed text from knownText
 * taking precedence over the description where the number has one.
 */
#include "common/fileerror.h"

#include <cerrno>
#include <cstring>

namespace tvx {

QString FileError::knownText() const
{
    switch (number) {
    case 52: return QStringLiteral("Bad Filename or Number");
    case 53: return QStringLiteral("File not Found");
    case 61: return QStringLiteral("Disk Full");
    case 71: return QStringLiteral("Disk Not Installed");
    case 75: return QStringLiteral("Invalid File Name");
    default: return {};
    }
}

QString FileError::text() const
{
    // For example, a 53 whose about is "a.KVL cannot be read: no such file" gives "File not Found:
    // a.KVL cannot be read: no such file", and a 57 gives "File Error 57  Device I/O error".
    const QString known = knownText();
    if (!known.isEmpty())
        return about.isEmpty() ? known : known + QStringLiteral(": ") + about;
    return QStringLiteral("File Error ") + QString::number(number) + QStringLiteral("  ") + description;
}

FileError FileError::make(int number)
{
    FileError e;
    e.number = number;
    switch (number) {
    case 52: e.description = QStringLiteral("Bad file name or number"); break;
    case 53: e.description = QStringLiteral("File not found"); break;
    case 57: e.description = QStringLiteral("Device I/O error"); break;
    case 59: e.description = QStringLiteral("Bad record length"); break;
    case 61: e.description = QStringLiteral("Disk full"); break;
    case 67: e.description = QStringLiteral("Too many files"); break;
    case 70: e.description = QStringLiteral("Permission denied"); break;
    case 71: e.description = QStringLiteral("Disk not ready"); break;
    case 75: e.description = QStringLiteral("Path/File access error"); break;
    case 76: e.description = QStringLiteral("Path not found"); break;
    default: e.description = QStringLiteral("File error"); break;
    }
    return e;
}

FileError FileError::onFile(FileError base, const QString& about)
{
    // A success, or an empty about, comes back unchanged, so fromErrno(0) passed through here
    // still reports no error.
    if (!base.failed() || about.isEmpty())
        return base;
    base.about = about;
    base.description += QStringLiteral(": ") + about;
    return base;
}

FileError FileError::onFile(int err, const QString& fileName, const QString& doing)
{
    QString why = QString::fromLocal8Bit(std::strerror(err));
    // The system's reason is lowered at its first letter to read mid-sentence: "No such file or
    // directory" becomes "no such file or directory".
    if (!why.isEmpty())
        why[0] = why[0].toLower();
    return onFile(fromErrno(err), fileName + QStringLiteral(" cannot be ") + doing + QStringLiteral(": ") + why);
}

QString FileError::fileAndWhy(const QString& fileName, const QString& doing) const
{
    if (!failed())
        return {};
    // The reason already attached wins, then a description that names the file; only otherwise is
    // the sentence built here.
    if (!about.isEmpty())
        return about;
    if (!fileName.isEmpty() && description.contains(fileName))
        return description;
    QString why = description;
    if (!why.isEmpty())
        why[0] = why[0].toLower();
    return fileName + QStringLiteral(" cannot be ") + doing + QStringLiteral(": ") + why;
}

FileError FileError::fromErrno(int err)
{
    switch (err) {
    // errno 0 is no failure: number 0 and an empty description.
    case 0: return {};
    case ENOENT: return make(53);
    case ENOTDIR: return make(76);
    case ENOSPC:
#ifdef EDQUOT
    case EDQUOT:
#endif
    case EFBIG: return make(61);
    case ENODEV:
    case ENXIO:
#ifdef ENOMEDIUM
    case ENOMEDIUM:
#endif
        return make(71);
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR: return make(75);
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ: return make(52);
    case EMFILE:
    case ENFILE: return make(67);
    case EIO: return make(57);
    // Unmapped errno values share number 57 but keep the system's own reason as their description.
    default: {
        FileError e;
        e.number = 57;
        e.description = QString::fromLocal8Bit(std::strerror(err));
        return e;
    }
    }
}

FileError FileError::fromDevice(const QFileDevice& dev, int savedErrno)
{
    // A nonzero errno is taken before Qt's coarser error category.
    if (savedErrno != 0)
        return fromErrno(savedErrno);
    switch (dev.error()) {
    case QFileDevice::NoError: return {};
    case QFileDevice::ResourceError: return make(61);
    case QFileDevice::PermissionsError: return make(75);
    case QFileDevice::OpenError: return make(53);
    // Other Qt errors keep number 57, described by Qt's own error string.
    default: {
        FileError e = make(57);
        e.description = dev.errorString();
        return e;
    }
    }
}

} // namespace tvx
