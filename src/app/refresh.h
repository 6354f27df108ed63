#pragma once
// What the periodic refresh and send-all know of the data-set windows: the
// windows by name, the button the refresh marks, the routines it reads with,
// and how send-all sends each window.

#include <QString>
#include <functional>

class QAbstractButton;

namespace tvx::refresh {

// The exit button's two states while the refresh reads a window.
void markBusy(QAbstractButton* button); // "&Updating" on red (255)
void markIdle(QAbstractButton* button); // green (65280); the caption is set apart
int backColor(const QAbstractButton* button);

// Windows with a refresh of their own (the clock window; the graphic screen,
// which switches the status window's poll timer): their step is registered
// by their code.
void setSpecialStep(const QString& window, std::function<void()> step);

// Windows that send-all sends by a step of their own (the clock window):
// registered by their code; send-all retries the step like any window.
void setSendStep(const QString& window, std::function<void()> send);
const std::function<void()>* sendStep(const QString& window); // nullptr: none

} // namespace tvx::refresh
