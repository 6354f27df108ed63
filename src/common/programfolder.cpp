#include "common/programfolder.h"

#include "common/filesave.h"
#include "common/userfile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace tvx {

namespace {
QString& overridePath()
{
    static QString p;
    return p;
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
    if (!QDir().mkpath(dir))
        return false;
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

void setProgramFolder(const QString& path) { overridePath() = path; }

} // namespace tvx
