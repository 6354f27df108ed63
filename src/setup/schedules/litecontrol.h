#pragma once
// litecontrol ("Time Schedules"): the lighting time schedules of a main
// board, edited one output at a time (data set and frames in
// lightschedule.h).
//
// On screen the schedule grid (seven weekdays of four slots), the duty boxes
// and the link boxes belong to the output on display; the twelve time frames
// and "Enabled" belong to the whole data set. Option buttons choose the
// output; "&Next" / "&Done" and "&Back" (hidden; the Down and Up arrow keys
// press them) walk outputs 1-8 as a wizard; the link boxes copy the output on
// display onto other outputs whenever it is stored.
//
// Departures from the shared life cycle: the schedule boxes write into the
// output's working values, which reach the data set only when the output is
// stored; closing never asks to save and is not held back by the refresh;
// "&Exit" aborts a running exchange. The input check only refuses values a
// byte cannot hold. A send also writes the schedule backup below firmware 100
// and fails when any of its frames, the backup included, fails.

#include "app/datasetpattern.h"
#include "setup/schedules/lightschedule.h"

#include <array>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace tvx {

class Litecontrol : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "litecontrol";
    Litecontrol();
    ~Litecontrol() override;

    // ---- data side ----
    void lsdbload() { dbload(); }
    void lsdbopen() { dbopen(); }
    void lsreceive() { receiveDataSet(); }
    void litecontorlload() { sendDataSet(); }
    bool schedulebackup(); // true when the board took the marker
    void savesytem();
    void receiveDataSet() override;
    void sendDataSet() override;

    // ---- window side ----
    void lsdisplay() { display(); }
    void lsloadvar();
    void schsave();
    void lsassignout() { assignout(); }
    void opclr();
    void progmanual();
    void lsdone_Click();
    void lsprev_Click();
    void lsOption_Click(int n);

    // The data set by its parts.
    QString lsvals(int i) const { return dat(lighting::valueElement(i)); }
    int lsduty(int i) const;
    int lslink(int n) const;

    // Window state.
    int varcount = 2;
    int varcalc = 15;
    int lsout = 1;
    int lsdcmask = 0;
    int lscnt = 0;
    int lssysadr = 0;
    bool lsstepflg = false;
    bool lsshowflg = false;
    std::array<QString, lighting::kPerOutput + 1> lswork; // 1-14
    std::array<bool, lighting::kOutputs + 1> lsopsel{};   // 1-8

    // Controls (load the window).
    QRadioButton* lsOption(int n);      // 1-8
    QLineEdit* schedule(int i);         // 0-27
    QLineEdit* ontime(int i);           // 0-23
    QCheckBox* dc(int i);               // 0-3
    QCheckBox* slink(int i);            // 0-7
    QCheckBox* lsenb();
    QCheckBox* copyenb();
    QCheckBox* systemsave();
    QPushButton* lsdone();
    QPushButton* lsprev();

protected:
    // The input check refuses only a value that travels to the board as it
    // is held and does not fit its byte; nothing else is range-checked. The
    // values 162-168, the duty block's own values and the duty masks (whose
    // boxes set four bits only) cannot be put right on screen.
    bool checked(int k) const override;
    bool shownToUser(int k) const override;
    QString valueName(int k) const override;
    QString caption() const override { return QStringLiteral("Time Schedules"); }
    QString readButtonName() const override { return QStringLiteral("lsupdate"); }
    QString saveallCaption() const override { return QStringLiteral("&Save Data To File"); }
    QString exitToolTip() const override { return QStringLiteral("Exit "); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void showTitles() override;
    void takeInFromControls() override;
    bool editsLiveInControls() const override { return editflg; }
    void Form_Load() override;
    bool closeStep() override;
    void releaseControls() override;

private:
    class Set;
    void lsstep();
    void setOutput(int n);
    int firstSelected() const;
    bool autoUpdate() const;
    bool keyPressed(int key);
    void exitall_Click();

    std::array<QRadioButton*, lighting::kOutputs + 1> option_{};
    std::array<QLineEdit*, 28> schedule_{};
    std::array<QLineEdit*, lighting::kTimeBoxes> ontime_{};
    std::array<QCheckBox*, 4> dc_{};
    std::array<QCheckBox*, lighting::kOutputs> slink_{};
    QCheckBox* lsenb_ = nullptr;
    QCheckBox* copyenb_ = nullptr;
    QCheckBox* systemsave_ = nullptr;
    QPushButton* lsdone_ = nullptr;
    QPushButton* lsprev_ = nullptr;
};

inline Litecontrol& litecontrol()
{
    return win<Litecontrol>();
}

// Registers the lighting window with the job store and its opener.
void registerLitecontrol();

} // namespace tvx
