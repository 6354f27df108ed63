#pragma once
// didoalarms ("Alarms"): the digital input / digital output alarms and the
// digital output / temperature setpoint alarms of a main board, one alarm of
// each table shown at a time.
//
// The data set: table 1's values 1-49 are elements 1-49, table 2's values
// 1-65 are elements 50-114 (didotables.h has the layouts). The hidden list
// didolist carries them to the board file. Commands: 100 / 102 send the
// tables, 101 / 103 read them.
//
// Departures from the shared life cycle: no read button, no question on
// closing, nothing shown at load; the screen is collected into the tables
// only in edit mode; a read stops at the first exchange that fails.

#include "app/datasetpattern.h"
#include "app/didotables.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace tvx {

class Didoalarms : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "didoalarms";
    static constexpr int kLists = 12;
    Didoalarms();
    ~Didoalarms() override;

    // Value i of table 1 / table 2 (1-based).
    QString didat(int i) const { return dat(i); }
    QString doaidat(int i) const { return dat(dido::kTable1 + i); }
    void setDidat(int i, const QString& v) { setDat(i, v); }
    void setDoaidat(int i, const QString& v) { setDat(dido::kTable1 + i, v); }

    int didopos = 4;
    int doaipos = 4;

    // The members by their own names.
    void didoload() { sendDataSet(); }
    void didoreceive() { receiveDataSet(); }
    void didodisplay() { display(); }
    void didodbload() { dbload(); }
    void didodbopen() { dbopen(); }
    void lddidovar();
    void progmanual();
    void almnumber_Click();
    void clralarms_Click();
    void clrdoaialarms_Click();
    void exitall_Click() { exit_Click(); }

    // Controls.
    QComboBox* alarmdat(int i);
    QComboBox* almnumber();
    QLineEdit* didodelay();
    QLineEdit* doaidelay();
    QLineEdit* doaisetpoint();
    QCheckBox* didoenb();
    QCheckBox* doaienb();

    void receiveDataSet() override;
    void dbload() override;
    void dbopen() override;

protected:
    QString caption() const override { return QStringLiteral("Alarms"); }
    // By the frames' titles, the alarm number and the headings over the
    // lists and boxes of the layout of the board's firmware.
    QString valueName(int k) const override;
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void takeInFromControls() override;
    bool editsLiveInControls() const override { return true; }
    std::vector<SendFrame> sendFrames() override;
    void Form_Load() override;
    bool closeStep() override;
    void releaseControls() override;

private:
    void fillLists();
    void setPositions(int alarm);
    void showPair(int value, int bound, QComboBox* low, QComboBox* high);
    bool delayTyped(const QLineEdit* box, const QString& high, const QString& low) const;
    int indexOf(int list) const;

    QComboBox* alarmdat_[kLists] = {};
    QComboBox* almnumber_ = nullptr;
    QLineEdit* didodelay_ = nullptr;
    QLineEdit* doaidelay_ = nullptr;
    QLineEdit* doaisetpoint_ = nullptr;
    QCheckBox* didoenb_ = nullptr;
    QCheckBox* doaienb_ = nullptr;
    int alarm_ = 1; // the alarm shown (1-8)
};

inline Didoalarms& didoalarms()
{
    return win<Didoalarms>();
}

// Registers the window with the job store and its opener.
void registerDidoalarms();

} // namespace tvx
