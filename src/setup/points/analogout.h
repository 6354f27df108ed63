#pragma once
// analogout ("Analog Output Setup"): the set-up of a main board's four
// analog outputs: enable, sensor input, setpoint in the input's units,
// delay, action, gain, off position, economizer, output link, and from
// firmware 18 the minimum and maximum positions. One output is on screen at
// a time (app/stepthrough.h over four outputs).
//
// Data set aodat: elements 1-40 the outputs' values, 41-48 the position
// limits (analogdata.h); hidden list aolist, records 884-923 and 1479-1486.
// Command 66 sends the values (40 bytes) and, from firmware 24, command 104
// the limits (8 bytes); command 65 reads the values (reply of 54 bytes),
// from 24 command 105 the limits (14 bytes). The main window and the bulk
// transfer drive it without showing it; no menu opens it.
//
// Departures from the shared life cycle: the values on screen are taken in
// (and checked) before every move, press and close; the close is never
// refused.

#include "app/peroutputpattern.h"
#include "setup/points/analogdata.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Analogout : public PerOutputPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "analogout";
    Analogout();
    ~Analogout() override;

    void aoload() { sendDataSet(); }
    void aoreceive() { receiveDataSet(); }
    void aodisplay() { display(); }
    void ldaovar() { takeIn(); }
    void aodbload() { dbload(); }
    void aodbopen() { dbopen(); }
    void aoassign() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }

    // The output buttons.
    void aoOption_Click(int n) { outputClicked(n); }
    const analogdata::Screen& screen() const { return screen_; }

    QRadioButton* aoOption(int n) { return outputButton(n); } // 1-4
    QLineEdit* box(const QString& name);
    QCheckBox* check(const QString& name);

protected:
    QString caption() const override { return QStringLiteral("Analog Output Setup"); }
    QString readButtonName() const override { return QStringLiteral("aoupdate"); }
    QString saveallCaption() const override { return QStringLiteral("&Send Data To File"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    bool storeScreen(QStringList& dat, QString& why) override;
    // A value typed before the Send read what nobody had read (an output's
    // sensor among them) is taken again with the board's values.
    bool retype(int k, const QString& text, QStringList& dat) const override;
    bool screenEdited() const override { return !(screen_ == shown_); }
    Field fieldOf(int k) const override;
    int titleOf(int n) const override { return 20 + n; } // the analog output's title
    std::vector<SendFrame> sendFrames() override;
    void releaseControls() override;

private:
    double firmware() const;

    analogdata::Screen screen_;
    analogdata::Screen shown_; // the shown output's values as shown
    QLabel* hint_ = nullptr;
    // The screens the user changed since Edit.
    // The values typed on an output's screen, onto the board's screen.
    static const ScreenFields<analogdata::Screen>& fields();
};

inline Analogout& analogout()
{
    return win<Analogout>();
}

// Registers the analog-output window with the job store.
void registerAnalogout();

} // namespace tvx
