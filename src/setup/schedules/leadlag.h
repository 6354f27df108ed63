#pragma once
// leadlag ("Timed Overrides"): a main board's lead-lag rotation of the
// digital outputs and the timed overrides of its four digital inputs.
//
// The data set lldat has 18 values: the cycle in days (1), the output numbers
// of Lead 1, Lag 1, Lead 2 and Lag 2 (2-5), the override enable (6) and, for
// digital input n, the override time in seconds as a high and a low byte and
// a binary output value (4+3n .. 6+3n). The same 18 values in the same order
// are the data of the send frame (command 64, acknowledged), of the read
// reply (command 63, 24 bytes), the hidden list ldlglist and the board-file
// records 866-883.
//
// Only the enable and the times of digital inputs 1-3 are shown; the
// lead-lag frame, input 4's row and the binary outputs are hidden but travel
// with the data set. The boxes write the data set as they change.

#include "app/datasetpattern.h"

class QCheckBox;
class QLabel;
class QLineEdit;

namespace tvx {

class Leadlag : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "leadlag";
    static constexpr int kElements = 18;
    Leadlag();
    ~Leadlag() override;

    void llload() { sendDataSet(); }
    void llreceive() { receiveDataSet(); }
    void lldisplay() { display(); }
    void lldbload() { dbload(); }
    void lldbopen() { dbopen(); }
    void diassign() { assignout(); }
    void lldone_Click() { exit_Click(); }

    void sendDataSet() override;    // also clears the error flag
    void receiveDataSet() override; // also clears the error flag

    // Controls by name: cycle, lead1, lag1, lead2, lag2, delay1..4, bout1..4.
    QLineEdit* box(const QString& name);
    QCheckBox* dioenb();
    QLabel* dilb(int n); // 1-8

protected:
    // The check: the cycle, times and binary outputs are bytes, the four
    // output numbers 0-8. Only the enable and the times of digital inputs
    // 1-3 are on screen: every other value goes back as held when a byte
    // holds it.
    Range rangeOf(int k) const override;
    bool shownToUser(int k) const override;
    QString valueName(int k) const override;
    // A time is named as the seconds its box shows.
    std::vector<Stray> strayValues() const override;
    QString caption() const override { return QStringLiteral("Timed Overrides"); }
    QString readButtonName() const override { return QStringLiteral("llupdate"); }
    QString exitButtonName() const override { return QStringLiteral("lldone"); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    void takeReply(int frameIndex, const TransferArray& rxd) override;
    bool refusesCloseDuringRefresh() const override { return true; }
    void releaseControls() override;

private:
    QLineEdit* addBox(QWidget* parent, const QString& name, int chars, int value);
    QLineEdit* delay_[5] = {};
    QLineEdit* bout_[5] = {};
    QLineEdit* leadlag_[6] = {}; // cycle, lead1, lag1, lead2, lag2 at 1-5
    QCheckBox* dioenb_ = nullptr;
    QLabel* dilb_[9] = {};
};

inline Leadlag& leadlag()
{
    return win<Leadlag>();
}

// Registers the lead-lag window with the job store and its opener.
void registerLeadlag();

} // namespace tvx
