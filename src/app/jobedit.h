#pragma once
// The "Edit Job" window: adds a board file to a job, deletes one (renamed to
// the extension DVL), renames a board file and renames a job directory. No
// board file is open while it works.

#include "common/window.h"

#include <QString>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace tvx {

class FileListBox;
class JobDirList;

class JobEdit : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Jobedit";
    JobEdit();

    QString jobpath;
    std::uint8_t filcount = 0;
    QString systemname;

    void getjname();
    void getsystem();
    void refreshlists();

    void addboard_Click();
    void deletebrd_Click();
    void fileapply_Click();
    void editapply_Click();
    void editxit_Click();
    void jobfile_Click();

    // ---- controls ----
    JobDirList* jobdir();
    QLineEdit* sysname();
    FileListBox* jobfile();
    QLineEdit* filesel();
    QLineEdit* systemp();
    QPushButton* editapply();
    QPushButton* fileapply();
    QPushButton* addboard();
    QPushButton* deletebrd();
    QPushButton* editxit();

    // The board-file name check of "&Save  Board File Name": a ".", then
    // after it a "K", from there a "V", from there an "L".
    static bool hasBoardExtension(const QString& name);

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    void controlsReleased() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void jobdir_Change();
    bool renamejob();
    // Renames the open board file within the job; false after the message.
    bool renameBoardFile(const QString& name);
    void enableFileButtons(bool on);

    struct Ui;
    Ui* ui_ = nullptr;
};

inline JobEdit& jobedit()
{
    return win<JobEdit>();
}

} // namespace tvx
