#pragma once
// hismode ("History Mode Setup"): the history logging of the current board:
// which channels are logged, at what interval, how many days each group
// keeps, whether history is enabled, and the history mode.
//
// The data set has 51 elements: element 1 the history mode, element 1 + k
// byte k (1-50) of the set-up record (firmware above 19). The hidden list
// hmList carries them in this order to records 611 and 1299-1348.
// Control arrays are named with their index in parentheses ("ai(3)").
#include "app/datasetpattern.h"
#include "history/histsetup.h"

#include <array>

class QCheckBox;
class QLabel;
class QProgressBar;
class QRadioButton;
class QSlider;

namespace tvx {

class Hismode : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "hismode";
    static constexpr int kElements = 51;
    Hismode();
    ~Hismode() override;

    // The members by their own names.
    void hmload() { sendDataSet(); }
    void hmreceive() { receiveDataSet(); }
    void hmdisplay() { display(); }
    void hmdbload() { dbload(); }
    void hmdbopen() { dbopen(); }
    void calcai();
    void memcheck();
    void hmreset();

    QString hmmode() const { return dat(1); }
    void setHmmode(const QString& m) { setDat(1, m); }
    history::HistSetup record() const;
    void setRecord(const history::HistSetup& s);

    void sendDataSet() override;
    void receiveDataSet() override;

    // Controls.
    QCheckBox* ai(int n);      // 0-31
    QSlider* days(int n);      // 0-4
    QSlider* Slider1(int n);   // 0-2
    QLabel* dval(int n);       // 0-7
    QCheckBox* Check1();
    QCheckBox* genable();
    QCheckBox* rsthistory();
    QProgressBar* resources();
    QLabel* pcent();
    QRadioButton* hmOption(int n); // 1-6

protected:
    QString caption() const override { return QStringLiteral("History Mode Setup"); }
    // The record travels from firmware 20 only. The mode's options are
    // hidden as designed, and so are the record bytes no box, slider or
    // sizing sets (the meters' intervals, the spare bytes): they go back as
    // held when a byte holds them.
    bool checked(int k) const override { return k == 1 || fresh(); }
    // Below firmware 20 the Send writes the mode alone.
    bool written(int k) const override { return k == 1 || fresh(); }
    bool shownToUser(int k) const override;
    QString valueName(int k) const override;
    QString exitButtonName() const override { return QStringLiteral("hmdone"); }
    QString saveallCaption() const override { return QStringLiteral("Edit"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void storedInBoardFile() override;
    void afterSend() override;
    bool closeStep() override;
    bool refusesCloseDuringRefresh() const override { return true; }
    void releaseControls() override;

private:
    bool fresh() const;
    std::array<int, 5> daysShown() const;

    QCheckBox* ai_[32] = {};
    QSlider* days_[5] = {};
    QSlider* slider_[3] = {};
    QLabel* dval_[8] = {};
    QCheckBox* check1_ = nullptr;
    QCheckBox* genable_ = nullptr;
    QCheckBox* rst_ = nullptr;
    QProgressBar* resources_ = nullptr;
    QLabel* pcent_ = nullptr;
    QRadioButton* option_[7] = {};
    QLabel* modnum_ = nullptr;
    bool showing_ = false;
    QString hmmodesav_;
};

Hismode& hismode();

namespace history {
void registerHismode();
} // namespace history

} // namespace tvx
