/*
 * Unattended swaps a log callback into a process-wide slot for its lifetime and restores the
 * previous one on destruction, so runs can nest. tell checks that slot: a hidden window's message
 * goes to the log, prefixed by its caption; anything else gets a message box.
 */
#include "app/unattended.h"

#include "common/window.h"

#include <QWidget>

#include <utility>

namespace tvx {

namespace {
std::function<void(const QString&)>& runLog()
{
    static std::function<void(const QString&)> log;
    return log;
}
} // namespace

Unattended::Unattended(std::function<void(const QString&)> log) : previous_(std::exchange(runLog(), std::move(log)))
{
}

Unattended::~Unattended()
{
    runLog() = std::move(previous_);
}

bool Unattended::active()
{
    return static_cast<bool>(runLog());
}

void tell(Window& w, const QString& text, MsgIcon icon)
{
    if (runLog() && !w.isVisible()) {
        runLog()(w.form()->windowTitle() + QStringLiteral("  ") + text);
        return;
    }
    Dialogs::message(text, MsgButtons::Ok, icon);
}

} // namespace tvx
