#pragma once
// Unattended runs (the bulk transfer): while one lasts, a window that is not
// on screen shows no message box of its own. What it would have told the
// user goes to the run's log instead, after the window's caption.

#include "common/dialogs.h"

#include <QString>
#include <functional>

namespace tvx {

class Window;

class Unattended {
public:
    explicit Unattended(std::function<void(const QString&)> log);
    ~Unattended();
    Unattended(const Unattended&) = delete;
    Unattended& operator=(const Unattended&) = delete;
    // An unattended run is under way.
    static bool active();

private:
    std::function<void(const QString&)> previous_;
};

// A message of window w's own with an OK button: a message box, or a line of
// the unattended run's log while w is not on screen.
void tell(Window& w, const QString& text, MsgIcon icon);

} // namespace tvx
