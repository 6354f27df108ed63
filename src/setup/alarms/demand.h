#pragma once
// demand ("Load Shedding"): two data sets of the main board: the
// load-shedding table (52 bytes: the shed point, the enables of eight levels
// and the global enable, a priority per level and a shed-point offset per
// priority row) and four peak setpoints in board memory at 253, 24 (16
// bytes, 4 a setpoint, lowest byte first).
//
// The data set has 68 elements: the table at 1-52, the peak bytes at 53-68.
// Hidden list lslist (68 items, records 533-584 and 1641-1656; record 1657
// is written empty).
//
// Frames: command 37 sends the table, command 38 reads it (reply 58 bytes,
// after the version check); the peak setpoints are written with the memory
// write 60 and read with the memory read 57 (reply 22 bytes), up to 5
// attempts each. The peak boxes are packed only on Send; the second press
// of Edit writes them to the board before the table is stored and sent.

#include "app/datasetpattern.h"

class QCheckBox;
class QLineEdit;

namespace tvx {

class Demand : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "demand";
    static constexpr int kElements = 68;
    static constexpr int kTries = 5;
    Demand();
    ~Demand() override;

    // The members by their own names.
    void lsload() { sendDataSet(); }
    void lsreceive() { receiveDataSet(); }
    void lsdisplay() { display(); }
    void lsdbload() { dbload(); }
    void lsdbopen() { dbopen(); }
    void lsassignout() { assignout(); }
    void ldpeakvar() { takeIn(); }
    // Writes / reads the peak setpoints; true when the board took / gave them.
    bool peakspload();
    bool peaksprxd();
    void lsdone_Click() { exit_Click(); }

    // Controls: lstext1..17, lsCheck1..8, gshed, onoffpeak(0..3).
    QLineEdit* lstext(int n);
    QCheckBox* lsCheck(int n);
    QCheckBox* gshed();
    QLineEdit* onoffpeak(int i);

    void receiveDataSet() override;
    bool idiotproof() override; // the table, and on Edit the peak entries too

protected:
    // Both presses run the window's own input check.
    bool checkPress() override { return idiotproof(); }
    QString caption() const override { return QStringLiteral("Load Shedding"); }
    // By the window's labels: the shed point, each level's enable and
    // priority, each priority's offset, the peak setpoints.
    QString valueName(int k) const override;
    QString readButtonName() const override { return QStringLiteral("lsupdate"); }
    QString exitButtonName() const override { return QStringLiteral("lsdone"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    std::vector<SendFrame> sendFrames() override;
    void takeReply(int frameIndex, const TransferArray& rxd) override;
    std::vector<ReadFrame> readFrames() override;
    bool refusesCloseDuringRefresh() const override { return true; }
    void secondEditPress() override;
    void beforeSend() override;
    bool closeStep() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    void shedPointChanged(int low, const QString& text);
    bool peakEntriesFit() const;
    QLineEdit* text_[18] = {};
    QCheckBox* check_[9] = {};
    QCheckBox* gshed_ = nullptr;
    QLineEdit* peak_[4] = {};
};

inline Demand& demand()
{
    return win<Demand>();
}


} // namespace tvx
