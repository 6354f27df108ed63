#pragma once
// A file list box: the files of one folder that match a pattern, sorted by
// name, as plain names.

#include <QListWidget>
#include <QString>

namespace tvx {

class FileListBox : public QListWidget {
    Q_OBJECT
public:
    explicit FileListBox(QWidget* parent = nullptr);

    void setPath(const QString& path); // re-reads the folder
    QString path() const { return path_; }
    void setPattern(const QString& pattern); // e.g. "*.KVL"; re-reads
    QString pattern() const { return pattern_; }
    void refresh();

    int listCount() const { return count(); }
    QString fileName(int index) const; // empty when out of range
    // The selected entry's name, or an empty text.
    QString selectedFileName() const;
    int listIndex() const { return currentRow(); }
    void setListIndex(int index);

private:
    QString path_;
    QString pattern_ = QStringLiteral("*.*");
};

} // namespace tvx
