#pragma once
// The login window: asks for a password, then either sets the user's level
// and goes on to the connection window (pwsetup.logintype 1), or, with the
// level-4 password, opens the password set-up window (logintype 0).

#include "common/window.h"

#include <functional>

class QLineEdit;

namespace tvx {

class Login : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "login";
    Login();
    ~Login() override;

    QLineEdit* epassword(); // loads the window

    void blogin_Click();
    void exit_Click();

    // After a passing log-in the login window shows the connection window
    // modal, owned by itself, and closes when that returns. The main window
    // points this at the connection window; unset, the login just closes.
    static std::function<void(Window* owner)> showConnectionWindow;

protected:
    QWidget* createForm() override;
    void controlsReleased() override;

private:
    QLineEdit* epassword_ = nullptr;
};

inline Login& login()
{
    return win<Login>();
}

} // namespace tvx
