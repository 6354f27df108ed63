#pragma once
// The "Print To File" window: which sections of the board report to write,
// and whether for the open board file or for every board file of the job.

#include "app/report/boardreport.h"
#include "common/window.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QCheckBox;

namespace tvx {

class Printjob : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "printjob";
    Printjob();
    ~Printjob() override;

    // Cuts name at its first "." (the whole text when it has none) and keeps
    // the result in the window's scratch name.
    void quickparse(QString& name);

    // The report sections whose boxes are ticked (loads the window).
    report::Sections sections();

    // Object names of the check boxes, row by row, left column first.
    static QStringList boxNames();
    QCheckBox* box(const QString& objectName);

    // ---- events ----
    void printall_Click();
    void printnow_Click();
    void printexit_Click();

protected:
    QWidget* createForm() override;
    void Form_Load() override;

private:
    void printcheckall();
    void printOpenBoard();
    void printAllBoards();
    bool confirmUnsavedChanges();

    QString basename_;         // report name without its extension
    QString scratch_;          // last result of quickparse
    std::int16_t counter_ = 0; // board counter of the all-files print
};

inline Printjob& printjob()
{
    return win<Printjob>();
}

} // namespace tvx
