#pragma once
// The zone box's "Flash Update" page: choose an Intel HEX firmware file for
// CPU 1 or CPU 2, load it into the box at the current address ("Update
// Flash"), fully or "Optimum" (only the blocks that differ from the
// installed version's file), and reset a CPU. The page opens by name
// ("loadf") and works on its own against the box at the current address;
// the update itself is FlashUpdate, over the link held for it alone.

#include "common/window.h"

#include <QString>
#include <functional>
#include <memory>

class QCheckBox;
class QFile;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace tvx {

class FlashWindow : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "flashupdate";
    FlashWindow();
    ~FlashWindow() override;

    // ---------------- state ----------------
    QString flashfile;  // the chosen firmware file
    QString fileprefix; // flashfile without its last 8 characters
    QString cpu1ver, cpu2ver;
    int flasherr = 0;

    // The log (lines end with carriage return and line feed).
    const QString& log() const { return log_; }
    bool updating() const { return updating_; }
    bool fileOpen() const;

    // ---------------- actions ----------------
    void loadf_Click();
    void fupdate_Click();
    void rstcpu_Click();
    void Frame11_DblClick();
    // The CPU-version read (command 131): versions and their labels.
    void readcpuversion();
    // The versions the status window's own reads keep, taken as the page
    // opens (a version the status window has not read stays as it is).
    std::function<void(QString& cpu1, QString& cpu2)> statusVersions;
    void takeStatusVersions();

    // ---------------- controls ----------------
    QPushButton* loadf();
    QPushButton* fupdate();
    QPushButton* rstcpu();
    QRadioButton* cputoggle(int index); // 0 "CPU 1", 1 "CPU 2"
    QCheckBox* filecompare();
    QCheckBox* flashfail();
    QCheckBox* autoupdate();
    QPlainTextEdit* fstatus();
    QGroupBox* Frame11();
    QLabel* cpuversion(int index);

protected:
    QWidget* createForm() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void Form_Unload() override;
    void controlsReleased() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLog(const QString& text);
    void showVersions();
    void closeFile();

    struct Ui;
    std::unique_ptr<Ui> ui_;
    std::unique_ptr<QFile> file_; // the chosen file, open from "Load File" to the end of the update
    QString log_;
    bool updating_ = false;
};

inline FlashWindow& flashWindow()
{
    return win<FlashWindow>();
}

// Registers the opener "loadf".
void registerFlashWindow();

} // namespace tvx
