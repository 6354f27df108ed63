#pragma once
// The main window: the start-up window, its shared state and shared controls.
// Every other window reads and writes the public variables below and the
// status labels through form1().

#include "common/window.h"

#include <QLabel>
#include <QString>
#include <QStringList>
#include <cstdint>

class QMainWindow;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolBar;

namespace tvx {

class FileListBox;

// The program's own version numbers.
struct ProgramVersion {
    static constexpr int major = 2;
    static constexpr int minor = 0;
    static constexpr int revision = 5;
    static QString text(); // "2.0.5"
};

class Form1 : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "form1";
    Form1();
    ~Form1() override;

    // ---------------- shared state ----------------
    std::int16_t boardfile = 0;   // 1 while a board file is open (file number)
    std::uint8_t download = 0;
    std::uint8_t jobstat = 0;
    std::uint8_t sysmode = 0;
    std::uint8_t online = 0;
    std::uint8_t openform = 0;
    std::int16_t filecnt = 0;
    std::uint8_t histmode = 0;
    bool updone = false;
    bool udstop = false;
    bool woffline = false;
    QString cascade;
    bool qconflg = false;
    bool commfailflg = false;
    std::uint8_t pwlevel = 0;
    std::uint8_t passwordenb = 0;
    QString pfile;
    std::int32_t almpos = 0;
    std::int16_t almdat = 0, almdat2 = 0, almdat3 = 0;
    std::int16_t alm_adr = 0;
    std::uint8_t almdatareturn = 0;
    bool almupdate = false;
    std::uint8_t btype = 0;
    QString iconpath;

    // ---------------- shared controls ----------------
    // Each setter runs the control's change handler (status-bar panels).
    void setCombox(const QString& text);
    QString combox();
    void setLinestat(const QString& text);
    QString linestat();
    void setVersion(const QString& text); // kept at least three digits
    QString version();
    double versionValue(); // numeric value of the version caption
    void setUpdatestat(const QString& text);
    QString updatestat();
    void setAddressbox(const QString& text);
    QString addressbox();
    // Status-bar panels 1..8 (panel 8 holds the alarm picture).
    void setPanel(int panel, const QString& text);
    QString panel(int panel);
    void setAlarmPicture(bool alarm); // panel 8: alarm1 or alarm_ok picture
    bool alarmPicture() const { return alarmShown_; }
    void setCaption(const QString& text); // window caption
    QString caption();
    FileListBox* jobfile();
    QTimer* Timer1();
    QToolBar* Toolbar1();
    QMainWindow* mainWindow();

    // ---------------- start-up and exit ----------------
    // The start-up sequence runs when the window loads in the program. Tests
    // that only need the shared controls leave it off.
    static void setStartupOnLoad(bool on);
    // Work-area width in twips for the resolution check (tests may set it;
    // 0 reads the desktop).
    static void setWorkAreaTwips(int widthTwips, int heightTwips);
    void startup();
    // Exit by the File menu's "&Exit".
    void mnuexit_Click();
    // Ends the program (quits the event loop); tests can watch for it.
    bool ended() const { return ended_; }

    // Steps start-up runs on other windows. They are filled in by the windows
    // that own them; until then start-up shows placeholders.
    static QString kJobClosedCaption(); // " Kestrix System Programing Software  Version:2.0.5"

    // ---------------- job store ----------------
    // (board file, record map, refresh and collection, board-file switch)

    // ---------------- version check ----------------

    // ---------------- print to file ----------------

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    void endProgram();
    bool exitQuestion();

    struct Ui;
    Ui* ui_ = nullptr;
    bool alarmShown_ = false;
    bool ended_ = false;
};

inline Form1& form1() { return win<Form1>(); }

} // namespace tvx
