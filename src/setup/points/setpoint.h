#pragma once
// setpoint ("Setpoint Setup"): for each of the eight switched outputs of a
// main board, how the board switches it on an analog input: control mode,
// sensor input, occupied setpoint, two switching offsets and the unoccupied
// setbacks. One output is on screen at a time (output buttons, Down and Up
// keys; see app/stepthrough.h). Values that refer to an input pass through
// the scaling service for the output's own sensor.
//
// Data set sodat: 80 bytes from firmware 18, 56 below (setpointdata.h);
// command 26 sends it (86 or 62 data bytes, the last six zero), command 27
// reads it (reply of 86 or 62 bytes); hidden list soList, records 449-504.
//
// Departures from the shared life cycle: the values on screen are taken in
// (and checked) before every move, press and close; a send-all that failed
// keeps the window in edit mode with "Data Transfer Failed Please Try
// Again"; Next on output 8 stores the set in the record array and closes;
// the close is never refused.

#include "app/peroutputpattern.h"
#include "setup/points/setpointdata.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Setpoint : public PerOutputPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "setpoint";
    static constexpr int kOutputs = 8;
    Setpoint();
    ~Setpoint() override;

    // ---- public procedures ----
    void soload() { sendDataSet(); }
    void soreceive() { receiveDataSet(); }
    void sodisplay() { display(); }
    void ldsovar() { takeIn(); }
    void sodbload() { dbload(); }
    void sodbopen() { dbopen(); }
    void soassignout() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }
    void dbload() override;
    void dbopen() override;

    // The output buttons, Next (Down key) and Back (Up key).
    void soOption_Click(int n) { outputClicked(n); }
    void sodone_Click() { next(); }
    void soprev_Click() { back(); }
    int socounter() const { return steps().counter(); }

    // The shown output's edit values.
    const setpointdata::Screen& screen() const { return screen_; }

    // ---- controls ----
    QRadioButton* soOption(int n) { return outputButton(n); } // 1-8
    QRadioButton* modeButton(const QString& name);
    QLineEdit* box(const QString& name); // sotext2..4, coolsetback, heatsetback, soText1
    QLabel* label(const QString& name);  // on1, onabove, ... offbelow

protected:
    QString caption() const override { return QStringLiteral("Setpoint Setup"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    Range rangeOf(int k) const override;
    bool storeScreen(QStringList& dat, QString& why) override;
    // A value typed before the Send read what nobody had read (an output's
    // sensor among them) is taken again with the board's values: scaled by
    // the sensor the board answered, beside the board's mode and offsets.
    bool retype(int k, const QString& text, QStringList& dat) const override;
    bool screenEdited() const override { return !(screen_ == shown_); }
    Field fieldOf(int k) const override;
    int titleOf(int n) const override { return n; } // the output's title
    // The layout of firmware below 18 is the shorter.
    bool written(int k) const override;
    // The cooling setback is not shown: a stored byte out of range goes out
    // as 255.
    std::optional<double> replacementOf(int k) const override;
    bool newJobWhenNoneOpen() const override { return true; }
    QString stepFocus() const override { return QStringLiteral("sotext2"); }
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    void takeReply(int frameIndex, const TransferArray& rxd) override;
    void afterSend() override;

private:
    // An output's screen and where its values start.
    static const ScreenFields<setpointdata::Screen>& fields();
    double firmware() const;
    void chooseMode(int code);
    void showModeLabels(int code);

    setpointdata::Screen screen_;
    setpointdata::Screen shown_; // the shown output's values as shown
};

inline Setpoint& setpoint()
{
    return win<Setpoint>();
}

// Registers the setpoint window with the job store and its opener.
void registerSetpoint();

} // namespace tvx
