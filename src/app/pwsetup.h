#pragma once
// The password set-up window and the password file.
//
// The password file Kestrix.dll in the program folder has seven lines, ended
// by CR LF: the passwords of levels 0 to 4, the "Meter Reset" password
// (level 5), and the enable flag written as " 1 " or " 0 ". Each password line
// holds a salted hash of the password (see passwordhash.h) or is empty for
// "no password". Files written by older releases hold the passwords as typed;
// they are still read and accepted, and the next save writes them hashed.
// The file is readable and writable by its owner only.
//
// The window never shows a stored password: a level that has one shows the
// same fixed mask whatever the password; on save a box left as the mask keeps
// that level's password, an emptied box leaves the level without one (no
// password reaches it) and a typed one replaces it. "Enable Passwords" is
// saved ticked only with a level-4 password, the only way back into this
// window once passwords are on.

#include "common/fileerror.h"
#include "common/window.h"

#include <QString>
#include <array>
#include <cstdint>
#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace tvx {

class Pwsetup : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "pwsetup";
    static constexpr int kPasswordCount = 6; // levels 0 to 4 and "Meter Reset"
    // The password file is seven short lines, read from the file's start;
    // what follows them is kept by every save. A file without a seventh
    // line end within this many bytes is no password file.
    static constexpr qint64 kPasswordFileBytes = 64 * 1024;

    Pwsetup();
    ~Pwsetup() override;

    // What the login window is for: 0 = access to this window (level-4
    // password only), 1 = log in and connect (sets form1.pwlevel).
    std::uint8_t logintype = 0;
    // True after the last password check passed.
    bool loginflg = false;

    // Reads the password file into the stored values, shows the mask in the
    // boxes of the levels that have a password and empties the others, sets
    // "Enable Passwords" and form1.passwordenb. Loads the window hidden.
    void pwdbopen();
    // Writes the password file from the boxes and "Enable Passwords". False
    // (after a message) when the file could not be written, or when
    // "Enable Passwords" is ticked without a level-4 password.
    bool pwdbload();
    // Checks the text of login.epassword according to logintype; sets
    // loginflg and, for logintype 1, form1.pwlevel; hides the login window
    // when the check passed.
    void passwordcheck();

    // File > "Pass&words": reads the password file, then shows the login
    // (logintype 0) modal, owned by owner; while passwords are off there is
    // nothing to protect, and this window opens at once.
    void openFromMenu(Window* owner);

    // A password file that is there and could not be read (another user's,
    // a FIFO, an I/O error) keeps passwords on with none that passes: this
    // window, every level-gated window and every save of the file are
    // refused, naming the file and why, until a read of it succeeds. A
    // missing file is a first start: passwords off.
    static FileError fileUnread();
    static QString unreadText(const FileError& why);
    // Shows unreadText and returns true while the file is not read.
    static bool refuseWhileUnread();

    // The refusal of a save with "Enable Passwords" ticked and no level-4
    // password.
    static constexpr const char* kLevel4First =
        "A Level 4 Password Is Needed First: Enter One Before Saving With Enable Passwords Ticked";

    // Whether "Enable Passwords" is ticked (loads the window).
    bool pwenbTicked();

    // Controls (load the window).
    QLineEdit* passwords(int index);
    QCheckBox* pwenb();

    // Buttons.
    void saveall_Click();
    void exit_Click();

    // "Save To File" writes the board file after the password file; the main
    // window points this at its board-file save.
    static std::function<void()> saveBoardFile;

    static QString passwordFilePath();
    // First start: a program folder that holds neither the password file nor
    // the site directory nor the port settings gets a password file with
    // passwords off (six empty entries, enable flag 0). False when it had to
    // be written and could not be.
    static bool writeFirstStartFile(FileError* err = nullptr);

protected:
    QWidget* createForm() override;
    void controlsReleased() override;

private:
    bool matches(const QString& typed, int index) const;
    // The mask in the boxes of the levels that have a password, the others
    // empty.
    void showStored();
    // The box still shows the mask: its level keeps the stored password.
    bool keepsStored(int index) const;

    // The seven values last read from the file (index 6: the enable value):
    // hash lines, or clear texts from an older file.
    std::array<QString, 7> stored_;
    std::array<QLineEdit*, kPasswordCount> boxes_{};
    QCheckBox* pwenb_ = nullptr;
};

inline Pwsetup& pwsetup()
{
    return win<Pwsetup>();
}

} // namespace tvx
