#pragma once
// The "Open Job" window: picks a job directory and one of its board files
// and makes that board file the open one. It owns the job context the whole
// program reads (job directory, board count, site name) and the board-address
// derivation from a board file's name.

#include "common/window.h"

#include <QString>
#include <cstdint>

class QLineEdit;
class QPushButton;

namespace tvx {

class FileListBox;
class JobDirList;

class OpenJob : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "openjob";
    OpenJob();

    // ---- job context ----
    QString jobpath;           // directory of the open job
    // Number of board files of the open job as the main window's board-file
    // list shows them, so a board file added or deleted since the job was
    // opened counts at once (at most 255, the highest address). Every "all
    // boards" action (print, clocks, send to all) goes up to it.
    int filcount() const;
    QString systemname;        // site name of the open job

    // Points both lists at the program folder.
    void getjname();
    // Reduces the text of sysname to its last path component.
    void getsystem();
    // Derives the address of the board whose file name is in filesel and
    // publishes it (Q_A.boardnum, the main window's address box, the frame
    // header). A name that carries no address (or one above 255) leaves no
    // board: address 0 and frameHeader().unaddressedFile set (see
    // jobstore::refuseWithoutBoard); false then. So does a file that is not
    // the board's file of the address its name gives (jobstore::boardOfFile),
    // with frameHeader().noBoardWhy saying why.
    bool brdadr();
    // Q_A.filname and jobpath from filesel, then Apply.
    void autojobfile();

    void ojapply_Click();  // "&Apply"
    void ojcancel_Click(); // "&Cancel"
    void jobfile_Click();  // a board file picked in the list
    void jobfile_DblClick();

    // ---- controls ----
    JobDirList* jobdir();
    QLineEdit* sysname();
    FileListBox* jobfile();
    QLineEdit* filesel();
    QPushButton* ojapply();
    QPushButton* ojcancel();
    // Puts a board-file name into filesel (loads the window hidden first).
    void setFilesel(const QString& name);

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    void controlsReleased() override;

private:
    void jobdir_Change();

    struct Ui;
    Ui* ui_ = nullptr;
};

inline OpenJob& openjob()
{
    return win<OpenJob>();
}

} // namespace tvx
