#pragma once
// Manual ("Manual ON/OFF"): forces the connected main board's digital
// outputs ON or OFF or hands them back to automatic control, and shows,
// while the periodic refresh runs, each output's state and what controls it.
// Nothing of it is stored in the board file.
//
// mandat holds the manual set: [1] the enable, [2..9] outputs 1-8 (0 OFF,
// 1 ON, 3 AUTO). Command 48 reads it (reply of 15 bytes), command 47 sends
// it whole (9 bytes, ack). Command 42 reads the output states (45 bytes
// above firmware 19, else 21), command 52 the control sources (16 bytes),
// command 87 block 9 the reverse-action mask (64 bytes from firmware 18,
// else 63). The rows of outputs 4-7 are hidden.
//
// Only a click on an output's button sends: showing the set never does. A
// failed read of the set is not taken as data, and a click sends only a set
// read from the board now addressed (it is read again first when needed),
// so the outputs of one board are never driven from another's set.

#include "app/datasetpattern.h"
#include "common/command.h"

#include <array>

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Manual : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "Manual";
    Manual();
    ~Manual() override;

    void manload();
    void manreceive();
    void mandisplay();
    void disman();
    void manassignout() { assignout(); }
    void oireceive();
    void oidisplay();
    void ctrlreceive();
    void ctrldisplay();
    void actionreceive();

    // Each opening reads the set anew: the one held is not used meanwhile.
    void forgetSet() { haveSet_ = false; }
    // A click on row n's button: kOn, kOff or kAuto.
    void command(int n, int state);

    // The last replies' data.
    std::array<int, 40> oidat{};   // 1-39
    std::array<int, 10> ctrldat{}; // 1-9
    std::array<int, 59> actdat{};  // 1-58
    bool nosendflg = true;

    QLineEdit* manText(int n);
    QLabel* controlLabel(int n);
    QRadioButton* manOption(int i); // 1 Enable, 2 Disable

protected:
    QString caption() const override { return QStringLiteral("Manual ON/OFF"); }
    // By the labels: the enable, then each output's state.
    QString valueName(int k) const override;
    QString exitButtonName() const override { return QStringLiteral("mandone"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override {}
    void showTitles() override;
    void Form_Load() override;
    bool closeStep() override { return true; }

private:
    bool readSet();
    void selectIndicator();
    double firmware() const;

    bool haveSet_ = false;
    int setAddress_ = -1; // the board the set was read from
};

inline Manual& manual()
{
    return win<Manual>();
}

// Registers the manual-control window's opener (Alt+M).
void registerManual();

} // namespace tvx
