#pragma once
// reset ("Setpoint Range"): for each of the eight digital outputs of a main
// board its control action and analog-output mode, its sensor input, its
// temperature range and setpoint range (counts of the sensor input, shown
// through the scaling service), and one reset delay for all outputs. One
// output is on screen at a time (app/stepthrough.h).
//
// Data set rstdat: 90 values from firmware 18, 50 below (resetdata.h);
// command 28 sends it (90 or 50 data bytes), command 29 reads it (reply of
// 96 or 56 bytes); hidden list rstList, records 816-865 in the pair walk of
// resetdata.h.
//
// Departures from the shared life cycle: the values on screen are taken in
// (and checked) before every move, press and close; the close is refused
// while the refresh runs; Next on output 8 stores the set in the record
// array and closes this window, the analog-output and the lead-lag windows.

#include "app/peroutputpattern.h"
#include "setup/points/resetdata.h"

class QLineEdit;
class QRadioButton;

namespace tvx {

class Reset : public PerOutputPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "reset";
    static constexpr int kOutputs = 8;
    Reset();
    ~Reset() override;

    void rstload() { sendDataSet(); }
    void rstreceive() { receiveDataSet(); }
    void rstdisplay() { display(); }
    void ldrstvar() { takeIn(); }
    void rstdbload() { dbload(); }
    void rstdbopen() { dbopen(); }
    void rstassignout() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }
    void dbload() override;
    void dbopen() override;
    void aotxt();

    void rstOption_Click(int n) { outputClicked(n); }
    void rstdone_Click() { next(); }
    void rstprev_Click() { back(); }
    const resetdata::Screen& screen() const { return screen_; }

    QRadioButton* rstOption(int n) { return outputButton(n); } // 1-8
    QRadioButton* button(const QString& name);
    QLineEdit* box(const QString& name);

protected:
    QString caption() const override { return QStringLiteral("Setpoint Range"); }
    QString readButtonName() const override { return QStringLiteral("rstupdate"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    bool refusesCloseDuringRefresh() const override { return true; }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    bool storeScreen(QStringList& dat, QString& why) override;
    // A value typed before the Send read what nobody had read (an output's
    // sensor among them) is taken again with the board's values.
    bool retype(int k, const QString& text, QStringList& dat) const override;
    bool screenEdited() const override { return !(screen_ == shown_); }
    Field fieldOf(int k) const override;
    int titleOf(int n) const override { return n; } // the output's title
    // The layout of firmware below 18 is the shorter.
    bool written(int k) const override;
    // A sensor number's high byte, which no choice reaches: out of range,
    // it goes out as 0.
    std::optional<double> replacementOf(int k) const override;
    bool newJobWhenNoneOpen() const override { return true; }
    QStringList alsoClosedAtEnd() const override { return {QStringLiteral("analogout"), QStringLiteral("leadlag")}; }
    QString stepFocus() const override { return QStringLiteral("tempmin"); }
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    void takeReply(int frameIndex, const TransferArray& rxd) override;

private:
    double firmware() const;
    void setMode(int mode);

    resetdata::Screen screen_;
    resetdata::Screen shown_; // the shown output's values as shown
    // The screens the user changed since Edit.
    // The values typed on an output's screen, onto the board's screen.
    static const ScreenFields<resetdata::Screen>& fields();
};

inline Reset& reset()
{
    return win<Reset>();
}

// Registers the setpoint-range window with the job store and its opener.
void registerReset();

} // namespace tvx
