#pragma once
// kwh_int ("Kwh/Meter Setup"): the set-up of the main board's four pulse
// meters: for each meter the energy one pulse stands for (kWh, three
// decimals) and the board's demand interval (4, 15 or 30 minutes).
//
// The data set has 9 elements: meter 1's energy per pulse (high byte, low
// byte, in thousandths of a kWh) and the interval code (0, 15 or 30) at 1-3,
// meters 2-4's bytes (high, low each) at 4-9. Hidden lists: kwhList (1-3,
// records 513-515) and meterlist (4-9, records 932-937).
//
// Frames: command 33 sends elements 1-3 (up to 3 tries while refused or
// lost) and, from firmware 9, command 68 sends elements 4-9; command 34
// reads elements 1-3 (reply 9 bytes) and, from firmware 9, command 67 reads
// elements 4-9 (reply 20 bytes) a second later.
//
// Nothing in the main window opens it: its routines serve the refresh,
// send-all and the bulk transfer with the window loaded hidden.

#include "app/datasetpattern.h"

class QLineEdit;
class QRadioButton;

namespace tvx {

class KwhInt : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "kwh_int";
    static constexpr int kElements = 9;
    static constexpr int kMeters = 4;
    KwhInt();
    ~KwhInt() override;

    // The members by their own names.
    void kwhload() { sendDataSet(); }
    void kwhreceive() { receiveDataSet(); }
    void kwhdisplay() { display(); }
    void kwhdbload() { dbload(); }
    void kwhdbopen() { dbopen(); }
    void mpassignin() { assignout(); }
    void ldkwhintvar() { takeIn(); }
    void kwhdone_Click() { exit_Click(); }

    // Controls: pulsedat(0..3), meterlb(0..3), the interval options.
    QLineEdit* pulsedat(int i);
    QLineEdit* meterlb(int i);
    QRadioButton* fourmin();
    QRadioButton* kwhOption1(); // "15 minutes"
    QRadioButton* kwhOption2(); // "30 minutes"

    void sendDataSet() override;
    void receiveDataSet() override;

protected:
    QString caption() const override { return QStringLiteral("Kwh/Meter Setup"); }
    // By the window's labels: each meter's energy a pulse, the interval.
    QString valueName(int k) const override;
    QString readButtonName() const override { return QStringLiteral("update"); }
    QString exitButtonName() const override { return QStringLiteral("kwhdone"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    bool checksOnExit() const override { return true; }
    bool refusesCloseDuringRefresh() const override { return true; }
    void secondEditPress() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    void pulseChanged(int i, const QString& text);
    QLineEdit* pulse_[kMeters] = {};
    QLineEdit* name_[kMeters] = {};
    QRadioButton* four_ = nullptr;
    QRadioButton* fifteen_ = nullptr;
    QRadioButton* thirty_ = nullptr;
};

inline KwhInt& kwhInt()
{
    return win<KwhInt>();
}


} // namespace tvx
