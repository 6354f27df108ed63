#pragma once
// comm ("Communications"): the one place where the link to a board is
// chosen, opened and closed. Four ways in: a direct serial cable, a Hayes
// modem on a serial port, TCP (optionally through the HTTP gateway called
// the supervisor), and working without a board. Every way that reaches a
// board ends in the connect handshake, a command-7 exchange whose answer
// decides whether the system is on line.
//
// The window also keeps the site directory and the port settings (through
// SiteDirectory), shows the link's progress in its status box comrxd and in
// the main window, and holds the link-mode flags. Those flags live in
// Form6::comm, which the link reads at every step; the accessors below are
// the same variables, so the two never disagree and the link works before
// this window is ever opened.

#include "app/sitefiles.h"
#include "common/window.h"
#include "link/form6.h"
#include "link/frame.h"
#include "seeddb/seeddb.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTimer;

namespace tvx {

class AutoType;

class Comm : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "comm";
    Comm();
    ~Comm() override;

    // ---------------- public variables ----------------
    QString phonedat;          // phone number of the site (follows Phonenum)
    std::int16_t temp = 0;     // not used
    QString setstring;         // modem set-up string (follows comText2)
    std::int16_t ctimeout = 0; // dial-monitor ticks with a long modem answer

    // Link-mode flags, kept by the link (Form6::comm).
    std::uint8_t& cdirect() { return form6().comm.cdirect; }
    bool& internetflg() { return form6().comm.internetflg; }
    bool& supervisorflg() { return form6().comm.supervisorflg; }
    QString& spvipaddress() { return form6().comm.spvipaddress; }
    int& spvport() { return form6().comm.spvport; }
    std::uint8_t& autorxd() { return form6().comm.autorxd; }

    // Status when the gateway gives no pass-through word at all.
    static constexpr const char* kNoPassAnswer = "Gateway Did Not Answer The Pass-Through Request";
    static constexpr const char* kDefaultSetupString = seeddefaults::kSetupString;

    // ---------------- modem tables ----------------
    static const QStringList& modemTypes();   // mtype, in list order
    static const QStringList& setupStrings(); // comText2, in the same order

    // Typed text goes into modem command lines. A phone number may hold any
    // dial character but no carriage return, line feed or other control
    // character, and a set-up string no line break, so that no typed text
    // can end the command line early or start another.
    static bool validPhoneNumber(const QString& number);
    static bool validSetupString(const QString& setup);
    // The modem's answer passes when one of its lines is "OK".
    static bool answerPasses(const QString& answer);
    // Result words after which a dial can no longer connect.
    static bool dialFailed(const QString& answer);

    // ---------------- public procedures ----------------
    void findsysname();
    void addsystem();
    void openfile();
    void inimodem();
    void resetmodem();
    void comdial();
    void loadcmds();
    void modemtype() {}
    void dodoodle();
    void Wait(double seconds);
    void delay() {}

    // ---------------- event handlers ----------------
    void cominitial_Click(); // "Direct Connect"
    void comconnect_Click(); // "Modem Connect"
    void internet_Click();   // "Internet Connect"
    void comclose_Click();   // "Hang-up"
    void Command1_Click();   // "Work Offline"
    void commdone_Click();   // "&Exit"
    void addbutton_Click();  // "&Save"
    void delbutton_Click() { findsysname(); }
    void commdl_Click();
    void nxtbut_Click();
    void prvbutt_Click();
    void syslist_Click();
    void AutoType1_Click();
    void autorec_Click();
    void supenb_Click();
    void comdirect_Click() { cdirect() = 0; }
    void commodem_Click() { cdirect() = 1; }
    void mtype_Click();
    void comTimer1_Timer();

    // ---------------- controls and state ----------------
    QString comrxdText(); // the status box
    void setComrxd(const QString& text);
    AutoType* AutoType1();
    QLineEdit* sysname();
    QLineEdit* syspath();
    QLineEdit* Phonenum();
    QLineEdit* ipaddress();
    QLineEdit* portbox();
    QLineEdit* dtime();
    QLineEdit* mtim();
    QComboBox* comText1();
    QComboBox* modemcomm();
    QComboBox* comText2();
    QComboBox* mtype();
    QComboBox* baudbox();
    QListWidget* syslist();
    QLabel* Label5();
    QCheckBox* supenb();
    QCheckBox* autorec();
    QCheckBox* vav_qor();
    QTimer* comTimer1();
    bool dialMonitorRunning();

    bool initFailed() const { return initfail_ == 1; }
    QString modemAnswer() const { return answer_; }
    QString spinner() const { return doodle_; }
    const SiteDirectory& sites() const { return sites_; }
    // The seed-table row the hidden stepping buttons stand on (0-based).
    int seedRow() const { return seedRow_; }

signals:
    // Every text the status box shows, in order.
    void statusShown(const QString& text);

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    struct Ui;
    void connectcheck();
    void linkOpening();
    void modemBranch();
    void readModem();
    void stopDialMonitor();
    void closeSerial();
    void chkpath();
    void showSite(const siterecord& rec);
    void savecommdat(FileError* err, QString* notKept = nullptr);
    void comText1Changed(bool panel);
    bool loadSeedRows(QString* why);
    QString addressAndPort();
    void doEvents();
    // The connect a press of b started is still under way: pressed again,
    // it is one press with it.
    bool connectUnderWay(const QPushButton* b) const;

    Ui* ui_ = nullptr;
    QString comrxd_ = QStringLiteral(" "); // the status box's text as set
    SiteDirectory sites_;
    QString dbPath_;

    // Modem state.
    QString answer_;     // collected since the last reset of it
    QString lastPiece_;  // the latest read
    QString dialHeader_; // "Calling    ..."
    std::uint8_t initfail_ = 0;
    std::uint8_t doodleCount_ = 0;
    std::uint8_t doodleDivider_ = 100;
    QString doodle_;
    double dialStart_ = 0;
    bool inMonitor_ = false;
    // Hang-up presses so far, and their count when the connect under way
    // started: a press meanwhile ends that connect wherever it is.
    std::uint64_t hangups_ = 0;
    std::uint64_t connectRun_ = 0;
    bool hungUp() const { return connectRun_ != hangups_; }

    int tries_ = 0;
    QString comText1Text_;
    bool addingSystems_ = false;
    int seedRow_ = 0;
    QList<SeedRecord> seedRows_;
    bool seedLoaded_ = false;

    TransferArray txd_ = makeTransfer(101);
    TransferArray rxd_ = makeTransfer(kTransferSize);
};

inline Comm& comm()
{
    return win<Comm>();
}

} // namespace tvx
