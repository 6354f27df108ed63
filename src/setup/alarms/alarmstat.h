#pragma once
// alarmstat ("System Alarm Status"): the job's list of alarms to watch, one
// row an alarm of a board (description, board name and address, alarm
// number 1-24), with its last read state, its time stamp and an
// acknowledgement. The list is kept in the job's "alarmdat.txt"; while the
// window is loaded the periodic refresh polls the listed alarms from board
// memory (getalmstatus, then getalarmtimestamp) and clears the state of
// every alarm the user acknowledged.
//
// The rows live in the window object; the grid CoolFlex1 shows them. Data
// row r (1-based, as the file numbers them) is grid row r - 1; the captions
// are the grid's header.

#include "app/datasetpattern.h"
#include "setup/alarms/alarmlist.h"

#include <array>
#include <vector>

class QPushButton;
class QTableWidget;
class QTableWidgetItem;

namespace tvx {

class Alarmstat : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "alarmstat";
    Alarmstat();
    ~Alarmstat() override;

    // Row count R of the list, the caption row included; 0 for none.
    int almrows = 0;
    bool almedit = false;
    std::array<int, alarmlist::kMaxRows + 1> ackflg{};
    int almseen = 0;

    // False, after its message, when the file was not written. A file that
    // could not be read at the load is kept while nothing was entered, and
    // replaced only when the user says so.
    bool alarmsave();
    void alarmopen();
    void getalmstatus();
    void getalarmtimestamp();
    void addalarm_Click();
    void exitall_Click() { exit_Click(); }

    // Cell (data row r >= 1, column c), as the list holds it.
    QString cell(int r, int c) const;
    // Sets a cell as the user would type it (refused with its message when
    // it cannot be stored); the acknowledgement column takes "1" / "0".
    void typeCell(int r, int c, const QString& text);

    QTableWidget* CoolFlex1();
    QPushButton* addalarm();
    // The file of the open job.
    static QString alarmstatfile();

protected:
    QString caption() const override { return QStringLiteral("System Alarm Status"); }
    QString saveallCaption() const override { return QStringLiteral("&Send Data To File"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void Form_Load() override;
    void firstEditPress() override;
    void secondEditPress() override;
    bool closeStep() override;
    void releaseControls() override;

private:
    int gridRows() const { return almrows == 0 ? 1 : almrows - 1; }
    void setCell(int r, int c, const QString& text);
    void showRow(int r);
    void setGridEditing(bool on);
    void onItemChanged(QTableWidgetItem* item);
    // After an exchange of a pass: true when the pass is to end (the window
    // closed, or another window aborted the exchange). An abort this window
    // set ends here.
    bool passEnds();

    std::vector<alarmlist::Row> rows_; // data rows 1.. (rows_[0] is row 1)
    QTableWidget* grid_ = nullptr;
    QPushButton* addalarm_ = nullptr;
    bool filling_ = false;   // the grid is being filled by the program
    bool closing_ = false;   // the window closed during a pass
    bool flushSet_ = false;  // the close aborted a running exchange
    bool passRunning_ = false;
    // The job's file was there but could not be read: it is replaced only
    // after the user has entered rows and agreed.
    bool fileUnread_ = false;
    bool entered_ = false; // the user added or typed rows since the load
};

inline Alarmstat& alarmstat()
{
    return win<Alarmstat>();
}

void registerAlarmstat();

} // namespace tvx
