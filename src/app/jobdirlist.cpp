/*
 * A list widget of the program folder's subdirectories that keeps its path at the folder itself or
 * one of its direct children. Clicking a row passes that row's stored full path to setPath.
 * refresh rebuilds every item and reselects the one that matches the path.
 */
#include "app/jobdirlist.h"

#include "common/listclick.h"
#include "common/programfolder.h"

#include <QDir>
#include <QFileInfo>

namespace tvx {

namespace {
QString clean(const QString& p)
{
    // Separators are normalised and trailing slashes removed, so "/opt/tvx/" compares equal to
    // "/opt/tvx".
    QString c = QDir::cleanPath(QDir::fromNativeSeparators(p));
    return c;
}
} // namespace

JobDirList::JobDirList(QWidget* parent) : QListWidget(parent)
{
    connectListClick(this, this, [this](int row) { setPath(entryPath(row)); });
}

bool JobDirList::setPath(const QString& path)
{
    const QString root = clean(programFolder());
    const QString p = clean(path);
    const QFileInfo fi(p);
    const bool isRoot = p == root;
    // A job must be an existing directory whose parent is the root: "/opt/tvx/a" is accepted, but
    // "/opt/tvx/a/b" is refused.
    const bool isJob = !isRoot && fi.isDir() && clean(fi.absolutePath()) == root;
    if (!isRoot && !isJob)
        return false;
    const bool changed = p != path_;
    path_ = p;
    refresh();
    if (changed)
        emit pathChanged();
    return true;
}

void JobDirList::refresh()
{
    const QString root = clean(programFolder());
    // Signals are blocked so that clearing the list and selecting the current item send no item
    // signals while it is rebuilt.
    blockSignals(true);
    clear();
    const QStringList dirs = QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& d : dirs) {
        auto* it = new QListWidgetItem(d, this);
        it->setData(Qt::UserRole, root + QLatin1Char('/') + d);
        if (root + QLatin1Char('/') + d == path_)
            setCurrentItem(it);
    }
    blockSignals(false);
}

void JobDirList::showEvent(QShowEvent* event)
{
    refresh();
    QListWidget::showEvent(event);
}

QString JobDirList::entryPath(int i) const
{
    const QListWidgetItem* it = item(i);
    return it ? it->data(Qt::UserRole).toString() : QString();
}

} // namespace tvx
