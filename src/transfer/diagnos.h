#pragma once
// The status report: tests every board of the job, reads its live values
// through the status and meter windows (loaded hidden, reached by name) and
// collects them into a grid that can be printed. Also offers the shared
// delay as diagnos.Wait.

#include "common/window.h"
#include "transfer/statusreport.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class QGroupBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace tvx {

class FileListBox;

class Diagnos : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "diagnos";
    Diagnos();

    // The shared delay; needs nothing of the window.
    static void Wait(double seconds);

    bool filechange();
    void sdload();
    void sysprint();

    void sdstart_Click();
    void sdcancel_Click();
    void sdexit_Click();
    // Prints the grid; to this file (PDF) when set, else through the
    // desktop's print dialog.
    void sdprint_Click();
    QString printFile;

    bool running() const { return running_; }
    std::uint8_t retrycnt = 0;
    QString commtest(int address) const { return commtest_[static_cast<std::size_t>(address & 0xFF)]; }

    // The grid's rows as the report holds them.
    const std::vector<transfer::ReportRow>& rows() const { return rows_; }

    QTableWidget* Grid1();
    FileListBox* sdjobfile();
    QGroupBox* Frame1();
    QProgressBar* sdprogress();
    QLabel* sdmessage();
    QLabel* brdcnt();
    QPushButton* sdstart();
    QPushButton* sdcancel();
    QPushButton* sdprint();
    QPushButton* sdexit();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    bool tryRead(const char* window, const char* routine);
    void appendRows(const std::vector<transfer::ReportRow>& rows);
    void showRows();

    struct Ui;
    Ui* ui_ = nullptr;
    std::uint8_t cancelflg = 0;
    std::int16_t brdindex = 0;
    std::array<QString, 256> commtest_;
    std::vector<transfer::ReportRow> rows_ = transfer::reportHead();
    bool running_ = false;
    // Which reads of the current board succeeded.
    bool commOk_ = false, outputsOk_ = false, inputsOk_ = false, aoOk_ = false, metersOk_ = false;
};

Diagnos& diagnos();

} // namespace tvx
