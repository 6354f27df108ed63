/*
 * Lists the plain names of the regular files in path_ that match pattern_, sorted by name. Each
 * setter re-reads the folder through refresh, which empties the list first, so stale names never
 * remain.
 */
#include "common/filelistbox.h"

#include <QDir>

namespace tvx {

FileListBox::FileListBox(QWidget* parent) : QListWidget(parent) {}

void FileListBox::setPath(const QString& path)
{
    path_ = path;
    refresh();
}

void FileListBox::setPattern(const QString& pattern)
{
    pattern_ = pattern;
    refresh();
}

void FileListBox::refresh()
{
    clear();
    // With no path set, the list stays empty instead of showing the current folder.
    if (path_.isEmpty())
        return;
    QDir dir(path_);
    // Like the file list of the old program, the pattern ignores letter case.
    const QStringList names = dir.entryList(QStringList{pattern_}, QDir::Files, QDir::Name);
    addItems(names);
}

QString FileListBox::fileName(int index) const
{
    const QListWidgetItem* it = item(index);
    // An index out of range, such as -1 when no row is current, gives an empty text.
    return it ? it->text() : QString();
}

QString FileListBox::selectedFileName() const { return fileName(currentRow()); }

void FileListBox::setListIndex(int index) { setCurrentRow(index); }

} // namespace tvx
