#pragma once
// daily ("Daily Schedules"): a main board's daily output schedules. For each
// of the eight digital outputs and each day Monday to Sunday one ON time and
// one OFF time (hour and minute, 24-hour clock; the OFF hour may be 24).
//
// Data set dsdat: 224 values, output n's block at 28(n-1)+1 .. 28n, within
// it day d's ON hour, ON minute, OFF hour, OFF minute at 4(d-1)+1 .. +4.
// Hidden list dsList, records 39-448 (only 39-262 carry data; the rest are
// written empty). One frame per output: command 8+2(n-1) sends the block
// (28 bytes, ack), command 9+2(n-1) reads it (reply of 34 bytes).
//
// No menu opens the window: the main window's refresh and send-all and the
// bulk transfer drive it hidden, choosing the output through the channel
// dlcnt (the bulk-transfer window's when it is loaded, else the window's
// own) and the block through varcount / varcalc.
//
// Departures from the shared life cycle: the screen is stored before every
// move, press and close; the close is refused while a refresh runs. A read
// through the channel that fails keeps the board file's values for that
// output, so a bulk retrieve never writes stale values into the file.

#include "app/peroutputpattern.h"

#include <array>

class QLineEdit;
class QRadioButton;

namespace tvx {

namespace dailydata {
constexpr int kOutputs = 8;
constexpr int kPerOutput = 28;
constexpr int kElements = kOutputs * kPerOutput;
constexpr int kFirstRecord = 39;
constexpr int kLastRecord = 448;
constexpr int kReplyLength = 34;
// The commands of output n (1-8).
constexpr int sendCommand(int n)
{
    return 8 + 2 * (n - 1);
}
constexpr int readCommand(int n)
{
    return 9 + 2 * (n - 1);
}
// First store index of output n's block.
constexpr int firstOf(int n)
{
    return kPerOutput * (n - 1) + 1;
}
// The largest value allowed at position p (1-28) of a block: ON hour 23,
// minutes 59, OFF hour 24.
constexpr int highestAt(int p)
{
    switch ((p - 1) % 4) {
    case 0:
        return 23;
    case 2:
        return 24;
    default:
        return 59;
    }
}
} // namespace dailydata

class Daily : public PerOutputPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "daily";
    Daily();
    ~Daily() override;

    void dsload() { sendDataSet(); }
    void dsreceive() { receiveDataSet(); }
    void dsdisplay() { display(); }
    void dsloadvar() { takeIn(); }
    void dsdbload() { dbload(); }
    void dsdbopen() { dbopen(); }
    void dsassignout() { assignout(); }
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }

    // The block send-all and the bulk transfer send (first, last index).
    int varcount = 1;
    int varcalc = 28;
    // The output channel: the bulk-transfer window's dlcnt when it is
    // loaded, else the window's own.
    int dlcnt() const;
    void setDlcnt(int n);

    QLineEdit* dsText(int i);                                 // 2-29
    QRadioButton* dsOption(int n) { return outputButton(n); } // 1-8
    void dsOption_Click(int n) { outputClicked(n); }

protected:
    QString caption() const override { return QStringLiteral("Daily Schedules"); }
    QString saveallCaption() const override { return QStringLiteral("&Send Data To File"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    QString stepFocus() const override { return QStringLiteral("dsText2"); }
    bool refusesCloseDuringRefresh() const override { return true; }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    bool storeScreen(QStringList& dat, QString& why) override;
    bool screenEdited() const override;
    Field fieldOf(int k) const override;
    int titleOf(int n) const override { return n; } // the output's title
    Range rangeOf(int k) const override;
    void releaseControls() override;

private:
    void selectBlock(int n);

    std::array<QLineEdit*, dailydata::kPerOutput + 2> text_{}; // 2-29
    QStringList shownTexts_; // the texts the show put into the boxes 2-29
    int ownDlcnt_ = 0;
};

inline Daily& daily()
{
    return win<Daily>();
}

// Registers the daily-schedule window with the job store.
void registerDaily();

} // namespace tvx
