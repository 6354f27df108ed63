#pragma once
// The about window: the program's title and version, "OK" and
// "&System Info...", which starts the desktop's system-information program.

#include "common/window.h"

#include <QString>
#include <QStringList>

namespace tvx {

class FrmAbout : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "frmAbout";
    FrmAbout();
    ~FrmAbout() override;

    // Finds the system-information program and starts it without waiting
    // for it; shows "System Information Is Unavailable At This Time" when
    // there is none or it cannot be started. True when it was started.
    bool StartSysInfo();

    // The system-information programs looked for, in order of preference.
    static QStringList sysInfoPrograms();
    // Full path of the first of them found on the PATH, or an empty text.
    static QString findSysInfoProgram();

    void cmdOK_Click();
    void cmdSysInfo_Click();
    // The two boxes hidden in the window's layout.
    void Check1_Click();
    void versionchk_Click();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
};

inline FrmAbout& frmAbout()
{
    return win<FrmAbout>();
}

} // namespace tvx
