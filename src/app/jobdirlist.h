#pragma once
// The job-directory list of the Open Job and Edit Job windows: the job
// directories of the program folder, sorted by name. Its path is the chosen
// job directory, or the program folder while none is chosen; it never leaves
// the program folder's job area. The folders are read whenever the list is
// shown or its path is set.

#include <QListWidget>
#include <QString>

namespace tvx {

class JobDirList : public QListWidget {
    Q_OBJECT
public:
    explicit JobDirList(QWidget* parent = nullptr);

    QString path() const { return path_; }
    // Sets the path to the program folder or to one of its job directories
    // (re-reading the list); any other path is refused (false). Emits
    // pathChanged when the path differs from the previous one.
    bool setPath(const QString& path);
    // Re-reads the job directories.
    void refresh();

    int listCount() const { return count(); }
    // Full path of entry i (empty when out of range).
    QString entryPath(int i) const;

signals:
    void pathChanged();

protected:
    // Shown: the folders are read again, so a job made meanwhile is listed.
    void showEvent(QShowEvent* event) override;

private:
    QString path_;
};

} // namespace tvx
