#pragma once
// histupload ("Retrieve History Data"): retrieves the history a board has
// logged, of one board or of every board of the job, into a comma-separated
// file and, with sub-metering, into one billing statement per meter.
//
// The window is thin: the run itself is tvx::history::Retrieval. Control
// arrays are named with their index in parentheses ("uploadsel(9)").
#include "common/fileerror.h"
#include "common/window.h"
#include "history/retrieval.h"

#include <QString>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace tvx {

class FileListBox;

class Histupload : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "histupload";
    // The refusal of the all-boards retrieval while no job is open.
    static constexpr const char* kAllBoardsNeedJob = "A Job File Must Be Open To Retrieve Every Board Of The Job";
    Histupload();
    ~Histupload() override;

    // The request texts: 1 the parameter, 2-5 start month, start day, end
    // month, end day.
    std::array<QString, 6> hutext;
    // The two-digit year of the records of the last request.
    QString ydat;

    // ---- buttons and handlers ----
    void huCommand1_Click(); // "&Retrieve Data"
    void hucancel_Click();   // "&Cancel"
    void hudone_Click();     // "&Exit"
    void uploadsel_Click(int index);
    void submeter_Click();
    void uretry_Change();
    void hudisplay();

    // ---- controls ----
    QCheckBox* uploadsel(int index);
    QCheckBox* submeter();
    QLineEdit* uretry();
    QRadioButton* brdupload();
    QRadioButton* supload();
    QComboBox* huText(int n); // 1-4
    QLabel* uploadstatus();
    QLabel* rcount();
    QLabel* hublock();
    QProgressBar* barblock();
    QPushButton* huCommand1();
    QPushButton* hucancel();
    QPushButton* hudone();
    FileListBox* hujobfile();

    bool running() const { return running_; }
    // The run's results, board by board, of the last Retrieve.
    const std::vector<std::pair<QString, history::RetrievalResult>>& results() const { return results_; }

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    class View;
    history::RetrievalResult uploaddata(const QString& boardFile, QByteArray& csv, const QString& base);
    history::BillingFields billingOf(int meter) const;
    // The first of the files the run ends in writing that cannot be
    // written, named with why (empty when all can): the history file
    // (csvPath, when not empty) and the open board's billing statements.
    QString unwritableOutput(const QString& csvPath, const QString& base, FileError* err);
    // The same, told in a message box; true when every file can be written.
    bool outputsWritable(const QString& csvPath, const QString& base);
    void setItemColour(int item, history::ItemState st);

    struct Ui;
    Ui* ui_ = nullptr;
    std::array<bool, 10> selsave_{};
    bool cancelflg_ = false;
    bool running_ = false;
    std::vector<std::pair<QString, history::RetrievalResult>> results_;
};

Histupload& histupload();

namespace history {
void registerHistupload();
} // namespace history

} // namespace tvx
