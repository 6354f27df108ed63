#pragma once
// timeoverride ("Timed Overrides"): the board's timed overrides of the eight
// digital outputs: one enable and, per output, an override time in minutes.
//
// The data set timodat has 9 values: the enable (1) and the minutes of
// outputs 1-8 (2-9), each held as the text it came with. The same order is
// the data of the send frame (command 45, acknowledged) and of the read reply
// (command 46, 15 bytes). The set lives only in the window and on the board:
// no hidden list, no board-file records, no save question.
//
// Departures from the shared life cycle: the send checks the values first and
// reads as failed when they are refused; a read is skipped while a refusal is
// pending; the second Edit press only runs the main window's send-all; the
// close saves nothing.

#include "app/datasetpattern.h"

class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Timeoverride : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "timeoverride";
    static constexpr int kElements = 9;
    Timeoverride();
    ~Timeoverride() override;

    void timoload() { sendDataSet(); }
    void timoreceive() { receiveDataSet(); }
    void timoassignout() { assignout(); }
    void todone_Click() { exit_Click(); }

    void sendDataSet() override;
    void receiveDataSet() override;

    QLineEdit* timoText(int n);     // 2-9
    QRadioButton* timoOption(int n); // 1 "Enable", 2 "Disable"
    QLabel* timoLabel(int n);       // 1-8

protected:
    QString caption() const override { return QStringLiteral("Timed Overrides"); }
    QString readButtonName() const override { return QStringLiteral("timoCommand2"); }
    QString exitButtonName() const override { return QStringLiteral("todone"); }
    QString saveallCaption() const override { return QStringLiteral("&Save To Controller"); }
    MsgIcon invalidIcon() const override { return MsgIcon::None; }
    QWidget* createForm() override;
    void Form_Load() override;
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    Range rangeOf(int k) const override;
    QString valueName(int k) const override;
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    void takeReply(int frameIndex, const TransferArray& rxd) override;
    void secondEditPress() override;
    bool closeStep() override;
    void releaseControls() override;
    // The set has no board-file records: nothing to store after the read.
    bool storeAfterReadFirst() override { return true; }

private:
    QLineEdit* text_[10] = {};
    QRadioButton* option_[3] = {};
    QLabel* label_[9] = {};
    bool replyShown_ = false;
};

inline Timeoverride& timeoverride()
{
    return win<Timeoverride>();
}

// Registers the timed-override window and its opener.
void registerTimeoverride();

} // namespace tvx
