#include "common/programfolder.h"

#include "common/filesave.h"
#include "common/userfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace tvx {

namespace {
QString& overridePath()
{
    static QString p;
    return p;
}

QString& failure()
{
    static QString f;
    return f;
}

// Makes dir and the folders above it that are missing, as the system's
// mkdir does; false with the errno of the first that could not be made.
bool makeFolder(const QString& dir, int* error)
{
    const QFileInfo here(dir);
    if (here.isDir())
        return true;
    if (here.exists() || here.isSymLink()) {
        *error = ENOTDIR; // a file (or a broken link) stands where a folder should
        return false;
    }
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir && !makeFolder(parent, error))
        return false;
    if (::mkdir(QFile::encodeName(dir).constData(), 0777) == 0)
        return true;
    const int e = errno;
    if (e == EEXIST && QFileInfo(dir).isDir())
        return true;
    *error = e;
    return false;
}

// The fixed resources shipped inside the program, copied into the program
// folder at first start: name in the folder, resource path.
const char* const kResources[][2] = {
    {"icon.png", ":/resources/icon.png"},
    {"background.png", ":/resources/background.png"},
    {"splash.png", ":/resources/splash.png"},
    {"alarm1.png", ":/resources/alarm1.png"},
    {"alarm_ok.png", ":/resources/alarm_ok.png"},
};
} // namespace

QString programFolder()
{
    if (!overridePath().isEmpty())
        return overridePath();
    const QByteArray env = qgetenv("TOLVANEX_HOME");
    if (!env.isEmpty())
        return QDir(QString::fromLocal8Bit(env)).absolutePath();
    QString base = QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME"));
    if (base.isEmpty())
        base = QDir::homePath() + QStringLiteral("/.local/share");
    return base + QStringLiteral("/Tolvanex");
}

QString inProgramFolder(const QString& name) { return programFolder() + QLatin1Char('/') + name; }

bool prepareProgramFolder()
{
    const QString dir = programFolder();
    failure().clear();
    int error = 0;
    if (!makeFolder(QDir::cleanPath(QDir(dir).absolutePath()), &error)) {
        failure() = QStringLiteral("the program folder ") + dir + QStringLiteral(" cannot be made (") +
                    QString::fromLocal8Bit(std::strerror(error)).toLower() + u')';
        return false;
    }
    for (const auto& r : kResources) {
        const QString target = inProgramFolder(QString::fromLatin1(r[0]));
        if (!namePresent(target) && QFile::exists(QString::fromLatin1(r[1]))) {
            // Made as any file of the user's, with the mode the system gives it.
            QFile resource(QString::fromLatin1(r[1]));
            if (resource.open(QIODevice::ReadOnly))
                writeFileAtomic(target, resource.readAll(), nullptr);
        }
    }
    return true;
}

QString programFolderFailure() { return failure(); }

void setProgramFolder(const QString& path) { overridePath() = path; }

} // namespace tvx
