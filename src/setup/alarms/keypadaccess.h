#pragma once
// Access ("Keypad Access Setup"): a main board's keypad data set, eight
// time levels and up to 50 access records (customer name, access code,
// binary output), kept in the board file (records 631-805) and sent to the
// board by the bulk transfer (accsnd, command 51 in two frames). Nothing
// reads it back from the board.
//
// The time boxes write through to acctime; the record boxes reach the
// record table accrec only through "Add" then "&Save". "&Done" checks the
// values and hands them to the record array. Access codes are the site's
// secrets: they go only to the board file and the board, never to a log.

#include "app/datasetpattern.h"
#include "setup/alarms/accesscodes.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace tvx {

class Access : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "Access";
    static constexpr int kSlots = 154; // accrec 0-153; 150-153 are never stored
    Access();
    ~Access() override;

    QStringList acctime = QStringList(keypad::kTimeValues + 1); // 1-24
    QStringList accrec = QStringList(kSlots);                   // 0-153
    std::int16_t dbposition = 0;
    int accpos = 0;
    bool accadd = false;
    bool accerr = false;

    // Public procedures.
    void accsnd();
    void accessdbload();
    void accessdbopen();
    void ldaccessvar();
    void dbdisplay() { display(); }
    bool idiotproof() override;

    // Buttons.
    void accessadd_Click();
    void accsave_Click();
    void accessdel_Click();
    void accessprev_Click();
    void accessnext_Click();
    void keybut_Click();
    void accexit_Click();

    // Controls: the time box of level L (1-8), part 0 hours, 1 minutes,
    // 2 seconds; the record boxes.
    QLineEdit* timeBox(int level, int part);
    QLineEdit* cname();
    QLineEdit* idcode();
    QLineEdit* binout();
    QLabel* recnttext();
    QLabel* dbtext();

    void dbload() override { accessdbload(); }
    void dbopen() override { accessdbopen(); }
    void sendDataSet() override { accsnd(); }

protected:
    // Both presses run the window's own input check.
    bool checkPress() override { return idiotproof(); }
    QString caption() const override { return QStringLiteral("Keypad Access Setup"); }
    // By the labels: each time level's hours, minutes and seconds, each
    // record's customer name, access code and binary output.
    QString valueName(int k) const override;
    QString exitButtonName() const override { return QStringLiteral("accexit"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void Form_Load() override;
    bool closeStep() override;
    void releaseControls() override;

private:
    // The refusal of accsnd told since the window was loaded: a retry of the
    // same values does not tell it again.
    QString refusalTold_;
    QLineEdit* time_[keypad::kTimeValues + 1] = {};
    QLineEdit* cname_ = nullptr;
    QLineEdit* idcode_ = nullptr;
    QLineEdit* binout_ = nullptr;
    QLabel* recnttext_ = nullptr;
    QLabel* dbtext_ = nullptr;
};

inline Access& access()
{
    return win<Access>();
}

void registerAccess();

} // namespace tvx
