#pragma once
// pboverride ("Pushbutton Override"): the board's pushbutton overrides: one
// enable and, for each of the eight digital outputs, the analog input that
// carries its pushbutton (1-8, 0 for none) and the override time in minutes.
// One output is on screen at a time (app/stepthrough.h over eight outputs).
//
// The data set pbdat has 17 values: the enable (1), then sensor input and
// minutes of output n at 2n and 2n+1. The same order is the data of the send
// frame (command 49, acknowledged), of the read reply (command 50, 23 bytes),
// the hidden list pbList and the board-file records 516-532.
//
// Departures from the shared life cycle: the values on screen are taken in
// and checked together before every move, press and close, so that a value
// out of range is refused before it is stored anywhere; the close is never
// refused.

#include "app/datasetpattern.h"
#include "app/stepthrough.h"
#include "app/stepwindow.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Pboverride : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "pboverride";
    static constexpr int kElements = 17;
    static constexpr int kOutputs = 8;
    Pboverride();
    ~Pboverride() override;

    void pbload() { sendDataSet(); }
    void pbreceive() { receiveDataSet(); }
    void pbdisplay() { display(); }
    void ldpbvar() { takeIn(); }
    void pbdbload() { dbload(); }
    void pbdbopen() { dbopen(); }
    void pbassignout() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }
    bool idiotproof() override;

    // The output buttons, the hidden Next and Back, and a choice in the
    // sensor list.
    void pbOption_Click(int n);
    void pbdone_Click();
    void pbprev_Click();
    void inputlist_Click(int index);
    const StepThrough& steps() const { return steps_; }

    QRadioButton* pbOption(int n); // 1-8
    QRadioButton* pbenable();
    QRadioButton* pbdisable();
    QComboBox* inputlist();
    QLineEdit* pbText2();
    QLineEdit* pbtext3();
    QCheckBox* copyenb();

protected:
    QString caption() const override { return QStringLiteral("Pushbutton Override"); }
    QString readButtonName() const override { return QStringLiteral("pbupdate"); }
    QString saveallCaption() const override { return QStringLiteral("&Send To Controller"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    bool editsLiveInControls() const override { return true; }
    bool checkPress() override;
    // Names the stray values of the output on screen not named yet.
    void nameStrays();
    Range rangeOf(int k) const override;
    // By the captions: "Pushbutton Override Enable", then each output's
    // "Sensor Input" and "Override Time".
    QString valueName(int k) const override;
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    void refuse(const QString& detail);
    // Element k named with its range when no send would take it, else "".
    QString strayOf(int k) const;

    StepThrough steps_{kOutputs};
    bool screenFits_ = true;
    QString shownSensor_, shownMinutes_; // as the show put them on screen
    stepwindow::StrayNames named_;
    QRadioButton* options_[kOutputs + 1] = {};
    QRadioButton* enable_ = nullptr;
    QRadioButton* disable_ = nullptr;
    QComboBox* inputlist_ = nullptr;
    QLineEdit* sensor_ = nullptr;
    QLineEdit* minutes_ = nullptr;
    QCheckBox* copy_ = nullptr;
    QLabel* hint_ = nullptr;
};

inline Pboverride& pboverride()
{
    return win<Pboverride>();
}

// Registers the pushbutton-override window and its opener.
void registerPboverride();

} // namespace tvx
