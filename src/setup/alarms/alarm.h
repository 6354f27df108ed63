#pragma once
// alarm ("Temperature Alarms"): a main board's temperature alarms and the
// modem dial-out settings: the alarm mode, the alarm output, eight alarms on
// the analog inputs (input, direction, setpoint) and the dial-out block. One
// alarm is on screen at a time (app/stepthrough.h over eight alarms).
//
// The table (alarmdata.h) is the window's data set; the dial-out block is
// kept beside it. Command 39 sends the table, command 40 reads it; from
// firmware 17 commands 82 and 83 send and read the dial-out block. The
// hidden lists alList (records 585-610) and adolist (1234-1261) keep the
// table and the first 28 dial-out bytes in the board file.
//
// The dial-out frame is hidden as designed: its values travel with the data
// set but are never shown. Phone numbers and pager codes are never logged.
//
// Departures from the shared life cycle: the alarm on screen is taken in and
// checked before every move, press and close; the change check covers the
// whole table and the stored dial-out bytes; the close is never refused.

#include "app/datasetpattern.h"
#include "app/stepthrough.h"
#include "app/stepwindow.h"

#include <map>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;

namespace tvx {

class Alarm : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "alarm";
    static constexpr int kTable = 34;
    Alarm();
    ~Alarm() override;

    void alload() { sendDataSet(); }
    void alreceive() { receiveDataSet(); }
    void aldisplay() { display(); }
    void ldalvar() { takeIn(); }
    void aldbload() { dbload(); }
    void aldbopen() { dbopen(); }
    void loadinputlist();
    void sendDataSet() override;
    void receiveDataSet() override;
    bool readGivesSetBack() const override { return true; }
    void dbload() override;
    void dbopen() override;
    bool idiotproof() override;
    void savecopy() override;
    void changed() override;

    // The dial-out block, bytes 1-58 (58 holds the two dial flags).
    QString ado(int byte) const { return ado_.value(byte); }
    void setAdo(int byte, const QString& v);

    // The alarm buttons, the hidden Next and Back, the lists, "Reset Alarm".
    void alOption_Click(int n);
    void aldone_Click();
    void alprev_Click();
    void inputlist_Click(int index);
    void outputlist_Click(int index);
    void alarmack_Click();
    const StepThrough& steps() const { return steps_; }

    QRadioButton* alarmOption(int n); // "Alarm n": alOption5..12
    QRadioButton* option(const QString& name);
    QComboBox* inputlist();
    QComboBox* outputlist();
    QLineEdit* box(const QString& name); // altext1-3, ado0..ado5
    QCheckBox* check(const QString& name);
    QLabel* alarmstat();

protected:
    QString caption() const override { return QStringLiteral("Temperature Alarms"); }
    QString readButtonName() const override { return QStringLiteral("alupdate"); }
    QString saveallCaption() const override { return QStringLiteral("&Send  To Controller"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void takeInFromControls() override;
    bool editsLiveInControls() const override { return true; }
    bool checkPress() override;
    // Names the stray values of the alarm on screen not named yet.
    void nameStrays();
    void firstEditPress() override;
    bool retype(int k, const QString& text, QStringList& dat) const override;
    // The table is filled from alList alone (the dial-out block is beside).
    QStringList listsOf(int) const override { return {QStringLiteral("alList")}; }
    void secondEditPress() override;
    QString valueName(int k) const override;
    QStringList unreadBeside() const override;
    void nothingMoreToRead() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    double firmware() const;
    QStringList table() const;
    // The dial-out block a send carries is the board's: read from it over
    // this link, held in records of its board file that a save wrote (the
    // 28 bytes a firmware-17 board keeps), or none to lose (the board
    // refused the read).
    bool dialOutKnown() const;
    void dialOutFromBoard();
    void refuse(const QString& detail);
    // Element k named with its range when no send would take it, else "".
    QString strayOf(int k) const;
    void showDialOut();
    void showStatus();
    void dialOutEdited(int box, const QString& text);

    StepThrough steps_{8};
    QStringList ado_ = QStringList(59, QStringLiteral("0"));
    QStringList adoSaved_ = QStringList(59, QStringLiteral("0"));
    QString adoBoard_;        // the board and link the block was read from
    command::Tie adoFile_;    // the board file the block is held for
    bool adoHeld_ = false;    // the board file's dial-out records were saved
    bool screenFits_ = true;
    bool showing_ = false;
    QString shownInput_; // the input number as the show put it on screen
    QString shownSetpoint_; // the setpoint as the show put it on screen
    stepwindow::StrayNames named_;
    QRadioButton* alarms_[9] = {};
    QWidget* dialOutFrame_ = nullptr;
    QLabel* hint_ = nullptr;
};

inline Alarm& alarmWindow()
{
    return win<Alarm>();
}

// Registers the temperature-alarm window and its opener.
void registerAlarm();

} // namespace tvx
