#pragma once
// The "System Setup" window: creates a new job (a job directory in the
// program folder with one board file a board, board 1 written from the
// board record array, and a site record in the site directory). It also
// holds the job-store paths every job window shares.

#include "common/window.h"

#include <QString>
#include <cstdint>

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

namespace tvx {

class QA : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Q_A";
    QA();

    // ---- public variables ----
    std::uint8_t qcount = 0;   // 1 while a New Job is pending
    QString currentpath;       // directory of the current job
    QString jobdir;            // the job name typed here
    std::uint8_t brdcount = 0; // the board count typed here
    QString filname;           // full path of the current board file
    QString boardnum;          // address of the current board as decimal text

    // ---- buttons ----
    void ssnobut_Click();     // "&Add New Job": unlocks the fields
    bool setaction();         // "&Save": creates the job; true when it was created
    void sscancelbut_Click(); // "&Exit"

    // ---- controls ----
    QComboBox* ssanswer();
    QComboBox* Phonenum();
    QLineEdit* ipaddress();
    QLineEdit* portbox();
    QComboBox* brdconnect();
    QPushButton* ssnobut();
    QPushButton* ssyesbut();
    QPushButton* sscancelbut();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    void controlsReleased() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Ui;
    Ui* ui_ = nullptr;
    bool siteOpen_ = false; // the site directory was opened by "&Add New Job"
};

inline QA& qa()
{
    return win<QA>();
}

} // namespace tvx
