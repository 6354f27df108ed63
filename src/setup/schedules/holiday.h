#pragma once
// holiday ("Holiday Schedule"): a main board's fifteen holiday dates (month
// and day each) and, for each of the eight digital outputs, whether the
// holidays apply to it.
//
// The data set hsdat has 38 elements: month and day of holiday k at 2k-1 and
// 2k (k = 1..15), the flag of output n at 30+n. The same 38 bytes in the same
// order are the data of the send frame (command 24, acknowledged by 0x06),
// the data of the read reply (command 25, 44 bytes), the hidden list holiList
// and the board-file records 1-38.
//
// Departures from the shared life cycle: the exit button runs the input
// check (months 0-12, days 0-31) and stays open when it fails; a send and a
// read clear the error flag; the boxes write the data set as they change.

#include "app/datasetpattern.h"

class QCheckBox;
class QLineEdit;

namespace tvx {

class Holiday : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "holiday";
    static constexpr int kElements = 38;
    Holiday();
    ~Holiday() override;

    // The members by their own names.
    void hsload() { sendDataSet(); }
    void hsreceive() { receiveDataSet(); }
    void hsdisplay() { display(); }
    void hsloadvar() { takeIn(); }
    void hsdbload() { dbload(); }
    void hsdbopen() { dbopen(); }
    void hsassignout() { assignout(); }
    void hsdone_Click() { exit_Click(); }

    // Controls: hsText1..30 (k), hsCheck1..8 (n).
    QLineEdit* hsText(int k);
    QCheckBox* hsCheck(int n);

    void sendDataSet() override;    // also clears the error flag
    void receiveDataSet() override; // also clears the error flag
    bool readGivesSetBack() const override { return true; }

protected:
    QString caption() const override { return QStringLiteral("Holiday Schedule"); }
    QString readButtonName() const override { return QStringLiteral("hsupdate"); }
    QString exitButtonName() const override { return QStringLiteral("hsdone"); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    Range rangeOf(int k) const override;
    QString valueName(int k) const override;
    std::vector<SendFrame> sendFrames() override;
    std::vector<ReadFrame> readFrames() override;
    bool checksOnExit() const override { return true; }
    bool refusesCloseDuringRefresh() const override { return true; }
    void releaseControls() override;

private:
    QLineEdit* text_[31] = {};
    QCheckBox* check_[9] = {};
};

inline Holiday& holiday()
{
    return win<Holiday>();
}

// Registers the holiday window with the job store and its opener.
void registerHoliday();

} // namespace tvx
