#include "common/userfile.h"

#include "common/dialogs.h"
#include "common/savecopy.h"

#include <QFileInfo>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <limits>
#include <optional>
#include <thread>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/mman.h>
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

// The files whose last read failed, by absolute name, with the reason.
QMutex unreadLock;
QHash<QString, FileError>& unreadFiles()
{
    static QHash<QString, FileError> files;
    return files;
}

QString unreadKey(const QString& path)
{
    return QFileInfo(path).absoluteFilePath();
}

void noteRead(const QString& path)
{
    const QMutexLocker lock(&unreadLock);
    unreadFiles().remove(unreadKey(path));
}

// Notes the outcome of a failed read; a missing file counts as read.
bool failRead(const QString& path, FileError* err, const FileError& e)
{
    if (e.number == 53) {
        noteRead(path);
    } else if (!path.isEmpty()) {
        const QMutexLocker lock(&unreadLock);
        unreadFiles().insert(unreadKey(path), e);
    }
    return fail(err, e);
}
} // namespace

bool namePresent(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    return !name.isEmpty() && ::lstat(name.constData(), &st) == 0;
}

namespace {
// The files read from a stray copy in their place, for viewing, by
// absolute name, with why they are not saved.
QHash<QString, FileError>& viewedFiles()
{
    static QHash<QString, FileError> files;
    return files;
}

void noteViewed(const QString& path, const FileError& why)
{
    const QMutexLocker lock(&unreadLock);
    if (why.failed())
        viewedFiles().insert(unreadKey(path), why);
    else
        viewedFiles().remove(unreadKey(path));
}
} // namespace

FileError unreadError(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QMutexLocker lock(&unreadLock);
    const FileError unread = unreadFiles().value(unreadKey(path));
    return unread.failed() ? unread : viewedFiles().value(unreadKey(path));
}

void noteUnread(const QString& path, const FileError& why)
{
    if (path.isEmpty() || !why.failed())
        return;
    const QMutexLocker lock(&unreadLock);
    unreadFiles().insert(unreadKey(path), why);
}

void forgetUnread(const QString& path)
{
    noteRead(path);
    noteViewed(path, {});
}

namespace {
std::chrono::milliseconds& holdCap()
{
    static std::chrono::milliseconds cap{1000};
    return cap;
}
} // namespace

void setHoldCap(std::chrono::milliseconds cap) { holdCap() = cap; }

bool holdWhileInUse(int fd, bool writing)
{
    // Others hold it only while they read or write it: a few milliseconds.
    // One who holds it longer is no save of this program's, and is not
    // waited for beyond a second.
    const int how = writing ? LOCK_EX : LOCK_SH;
    const auto until = std::chrono::steady_clock::now() + holdCap();
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

QString userName(unsigned uid)
{
    struct passwd pw {};
    struct passwd* found = nullptr;
    QByteArray buf(16384, '\0');
    if (::getpwuid_r(uid_t(uid), &pw, buf.data(), size_t(buf.size()), &found) == 0 && found && found->pw_name &&
        *found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QStringLiteral("user ") + QString::number(uid);
}

bool linkTrusted(const QByteArray& link, unsigned* owner)
{
    struct stat st {};
    if (::lstat(link.constData(), &st) != 0)
        return false;
    if (owner)
        *owner = unsigned(st.st_uid);
    // Root may write anything anywhere: a link of root's leads nowhere root
    // could not write itself, and is as safe to follow as the user's own.
    if (!S_ISLNK(st.st_mode) || st.st_uid == ::geteuid() || st.st_uid == 0)
        return true;
    const qsizetype slash = link.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray(".") : slash == 0 ? QByteArray("/") : link.left(slash);
    struct stat fs {};
    return ::stat(folder.constData(), &fs) == 0 && fs.st_uid == st.st_uid;
}

FileError tooLargeError(qint64 maxBytes)
{
    FileError e;
    e.number = 7;
    e.description = QStringLiteral("File too large (more than %1 bytes)").arg(maxBytes);
    return e;
}

namespace {
// Opens file on content held in memory (what a file is read as in its
// place), as if it were the file.
bool openContent(QFile& file, const QByteArray& content, const QString& fileName, qint64 maxBytes, const QString& path,
                 FileError* err)
{
    if (content.size() > maxBytes)
        return failRead(path, err, tooLargeError(maxBytes));
    const int fd = ::memfd_create("tolvanex-read", MFD_CLOEXEC);
    if (fd < 0)
        return failRead(path, err, FileError::onFile(errno, fileName, QStringLiteral("read")));
    int e = 0;
    for (qsizetype done = 0; !e && done < content.size();) {
        const ssize_t w = ::write(fd, content.constData() + done, size_t(content.size() - done));
        if (w < 0 && errno != EINTR)
            e = errno;
        else if (w > 0)
            done += w;
    }
    if (e || ::lseek(fd, 0, SEEK_SET) != 0 || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failRead(path, err, FileError::onFile(e ? e : EIO, fileName, QStringLiteral("read")));
    }
    return succeed(err);
}
} // namespace

namespace {
int& questionsHeld()
{
    static int held = 0;
    return held;
}

// Why a file read for viewing in place of a stray copy is not saved, and
// the way on: one who may write it opens it again and chooses; anyone else
// is told who can.
FileError viewedError(int fd, const QString& path, const StrayCopy& s, bool chosen)
{
    const QString fileName = QFileInfo(path).fileName();
    FileError viewed = FileError::make(70);
    struct stat st {};
    if (::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) != 0 && ::fstat(fd, &st) == 0)
        viewed.description = strayViewedByReaderText(fileName, s, unsigned(st.st_uid));
    else
        viewed.description = strayViewedText(fileName, s, chosen, QStringLiteral("save it"));
    return viewed;
}

// What a file is read as in its place while nobody has answered for its
// stray copy: what it held before, for viewing. Nothing on disk changes.
void viewUnanswered(int fd, const QString& path, const StrayCopy& s, std::optional<QByteArray>& instead)
{
    instead = s.old;
    noteViewed(path, viewedError(fd, path, s, false));
}

// A copy beside the file that no longer counts (savecopy.h) is never used
// nor removed unasked: the reader is told whose save left it, why it is not
// put back and what it holds, and chooses once in the program's run (a
// reader who may write the file: view what it held before, put that back,
// or keep the file as it stands; any other: view it or read the file as it
// stands). Viewed, it is read in the file's place and the file is not saved
// until it is opened again and settled; kept as it stands, the copy goes
// when the file is saved or renamed. A question closed without an answer
// (Esc, the title bar's X, the program's end), or not asked while questions
// are held, answers nothing: the file is viewed and nothing on disk
// changes, until the user opens it by name or starts a run over it
// (forgetViewChoice). False, with the error, when what was chosen could not
// be done.
bool settleStray(int fd, const QString& path, std::optional<QByteArray>& instead, FileError* err)
{
    noteViewed(path, {});
    const std::optional<StrayCopy> s = strayCopyOf(fd, path);
    if (!s)
        return true;
    const QString fileName = QFileInfo(path).fileName();
    std::optional<StrayChoice> choice = strayChoice(path, *s);
    if (!choice && questionsHeld() > 0)
        choice = StrayChoice::Unanswered;
    if (!choice) {
        // Nobody's save waits on the answer.
        ::flock(fd, LOCK_UN);
        const bool mayWrite = ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), W_OK, AT_EACCESS) == 0;
        const QString text =
            strayCopyText(fileName, *s) + QStringLiteral("\r\n\r\n") +
            (mayWrite ? QStringLiteral("Yes opens what it held before for viewing (it is not saved from there); "
                                       "No puts that back into ") +
                            fileName + QStringLiteral(" and removes the copy; Ignore opens ") + fileName +
                            QStringLiteral(" as it stands, and the copy goes when it is saved; Cancel, as Esc, "
                                           "opens what it held before for viewing, keeps both and asks again.")
                      : QStringLiteral("Yes opens what it held before for viewing; No opens ") + fileName +
                            QStringLiteral(" as it stands. A member who may write ") + fileName +
                            QStringLiteral(" puts it back by opening it."));
        // Cancel is the box closed (Esc, the title bar's X): no choice, as
        // every desktop has it; only a button that names an action acts.
        const Answer a = Dialogs::ask(text, mayWrite ? MsgButtons::YesNoIgnoreCancel : MsgButtons::YesNo,
                                      MsgIcon::Exclamation, Answer::Cancel);
        if (a == Answer::Yes)
            choice = StrayChoice::View;
        else if (mayWrite && a == Answer::No)
            choice = StrayChoice::PutBack;
        else if (mayWrite ? a == Answer::Ignore : a == Answer::No)
            choice = StrayChoice::AsItStands;
        else
            choice = StrayChoice::Unanswered;
        if (*choice == StrayChoice::PutBack)
            return settleStrayCopy(fd, path, *s, *choice, err);
        rememberStrayChoice(path, *s, *choice);
    }
    if (*choice == StrayChoice::Unanswered) {
        viewUnanswered(fd, path, *s, instead);
    } else if (*choice == StrayChoice::View) {
        instead = s->old;
        noteViewed(path, viewedError(fd, path, *s, true));
    }
    return true;
}
} // namespace

StrayQuestionsHeld::StrayQuestionsHeld() { ++questionsHeld(); }
StrayQuestionsHeld::~StrayQuestionsHeld() { --questionsHeld(); }

bool strayCopyUnanswered(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st {};
    const std::optional<StrayCopy> s =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? strayCopyOf(fd, path) : std::nullopt;
    ::close(fd);
    if (!s)
        return false;
    const std::optional<StrayChoice> choice = strayChoice(path, *s);
    return !choice || *choice == StrayChoice::Unanswered;
}

bool openedForViewing(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QMutexLocker lock(&unreadLock);
    return !unreadFiles().value(unreadKey(path)).failed() && viewedFiles().value(unreadKey(path)).failed();
}

bool openUserFile(QFile& file, const QString& path, qint64 maxBytes, FileError* err)
{
    file.close();
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return failRead(path, err, FileError::make(52));
    // Looked at before opening: opening a FIFO waits for a writer, and
    // opening a device may act on it.
    const QString fileName = QFileInfo(path).fileName();
    const FileError notRegular =
        FileError::onFile(FileError::make(75), fileName + QStringLiteral(" is not a regular file"));
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        const int e = errno;
        // A link whose target cannot be reached is there all the same: it
        // is no first start, and what it leads to is not to be replaced.
        if (e == ENOENT && namePresent(path))
            return failRead(path, err,
                            FileError::onFile(FileError::make(76),
                                              fileName + QStringLiteral(" is a link that leads nowhere")));
        return failRead(path, err, e == ENOENT ? FileError::make(53) : FileError::onFile(e, fileName, QStringLiteral("read")));
    }
    if (!S_ISREG(st.st_mode))
        return failRead(path, err, notRegular);
    if (st.st_size > maxBytes)
        return failRead(path, err, tooLargeError(maxBytes));
    // The name may have been replaced since: open without waiting and look
    // again at what was opened.
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return failRead(path, err, FileError::onFile(errno, fileName, QStringLiteral("read")));
    // A save writing the file in place is let finish first, and what one
    // cut short left is put back. What cannot be put back, or a save that
    // holds the file past the lock's cap, is read whole from what the file
    // and its copy tell (savecopy.h).
    FileError cut;
    std::optional<QByteArray> instead;
    if (!putBackCutSave(fd, path, &cut, &instead) || (!instead && !settleStray(fd, path, instead, &cut)) ||
        (!instead && !holdWhileInUse(fd, false) && !readPastSave(fd, path, &cut, instead))) {
        ::close(fd);
        return failRead(path, err, cut);
    }
    if (instead) {
        ::close(fd);
        return openContent(file, *instead, fileName, maxBytes, path, err);
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return failRead(path, err, notRegular);
    }
    if (st.st_size > maxBytes) {
        ::close(fd);
        return failRead(path, err, tooLargeError(maxBytes));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failRead(path, err, FileError::onFile(FileError::make(75), fileName + QStringLiteral(" cannot be opened")));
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
    if (!openUserFile(file, path, maxBytes, err))
        return false;
    FileError e;
    if (!readOpenUserFile(file, maxBytes, out, &e))
        return failRead(path, err, e);
    noteRead(path);
    return succeed(err);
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
            return failRead(path, err, FileError::fromDevice(file, errno));
        if (piece.isEmpty())
            break;
        data += piece;
    }
    if (more)
        *more = data.size() == maxBytes && !file.read(1).isEmpty();
    out = std::move(data);
    noteRead(path);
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
