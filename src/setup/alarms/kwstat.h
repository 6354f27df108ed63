#pragma once
// kwstat ("Meter Status"): the live readings of the main board's four pulse
// meters, one meter at a time (kWh total, kW, kW peak and the time of the
// peak), read once a second while "Auto - Update" is ticked; the reset of
// every meter; and 16 unit labels (four a meter) that stay on the PC.
//
// The data set is the 16 labels, as typed (hidden list dmlist, records
// 1160-1175). The reading (command 36, a 62-byte reply) is kept apart: 56
// bytes, see metering::meterTexts. The reset sends command 31 with 8 zero
// bytes and command 35 with 56 zero bytes.
//
// Departures from the shared life cycle: no send of the data set; the Edit
// button ("dmedit") shows the label editor and "Apply" hides it; the exit
// and the close box store the labels in the record array, unless a poll is
// still waiting for the board; loading the window ticks "Auto - Update",
// which switches the program-wide auto-update state on.

#include "app/datasetpattern.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTimer;

namespace tvx {

class Kwstat : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "kwstat";
    static constexpr int kLabels = 16;
    Kwstat();
    ~Kwstat() override;

    // The members by their own names.
    void dmload() { sendDataSet(); }
    void dmreceive() { receiveDataSet(); }
    void dmdisplay() { display(); }
    void dmdbload();
    void dmdbopen();
    void diassign() { assignout(); }
    void labshow();
    void dmCommand3_Click(); // "Reset"
    void dmdone_Click() { exit_Click(); }
    void dmTimer1_Timer();

    // State.
    QStringList dmdat = QStringList(56, QStringLiteral("0")); // the last good reading
    QString dmlabel(int k) const { return dat(k); }           // k = 1..16
    int dmmeter = 0;
    int dmpollflg = 0;
    double dmpollcnt = 0;
    int dmcmd = 0;
    int dmcnt = 0;

    // Controls.
    QLineEdit* dmText(int n);      // 1..4
    QLabel* meterlb(int k);        // 0..3
    QRadioButton* dmOption(int m); // 1..4
    QLineEdit* editbox(int k);     // 0..3
    QCheckBox* autorec();
    QLineEdit* pollCount();        // the hidden "update" box
    QTimer* dmTimer1();

    void sendDataSet() override;    // dmload: command dmcmd with dmcnt zeros
    void receiveDataSet() override; // dmreceive
    bool idiotproof() override { return true; } // labels are free text
    // Its sends are resets of fixed zeros, never its labels.
    bool sendsItsSet() const override { return false; }

protected:
    // Both presses run the window's own input check.
    bool checkPress() override { return idiotproof(); }
    QString caption() const override { return QStringLiteral("Meter Status"); }
    QString exitButtonName() const override { return QStringLiteral("dmdone"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void firstEditPress() override;
    void secondEditPress() override;
    bool closeStep() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    void selectMeter(int meter);
    void autorecClicked();
    bool resetFrame(int cmd, int count);
    bool polling_ = false; // a timer poll waits for the board
    struct Ui;
    Ui* ui_ = nullptr;
};

inline Kwstat& kwstat()
{
    return win<Kwstat>();
}


} // namespace tvx
