#pragma once
// What every test executable shares: a main that makes the application
// object (offscreen platform), puts the dialog service in scripted mode and
// speeds up the clock, and a fixture that gives each test a fresh program
// folder and fresh window objects.

#include "common/dialogs.h"
#include "common/programfolder.h"
#include "common/wait.h"
#include "common/window.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>

// Texts read as text in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace tvx::test {

// Default time scale of the tests: a 2-second wait lasts 2 ms.
constexpr double kFastClock = 0.001;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // The test's own program folder (empty at the start of each test).
    QString home() const { return home_->path(); }
    // Path of a file in the program folder.
    QString homeFile(const QString& name) const { return home_->filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> home_;
};

// Runs pending events for a moment of real time.
void pumpEvents(int realMs = 0);

// Writes a password file with passwords off (as a new program folder gets
// it): the windows open without a level check.
bool writePasswordsOff(const QString& path);

// Makes dir a job of board1.KVL .. boardN.KVL (created empty when absent)
// and shows it in the main window's board-file list: a job of N boards.
bool showJobBoards(const QString& dir, int boards);

// Whether this machine knows the name localhost (a bare root made by
// debootstrap has no /etc/hosts): tests that reach a board by that name
// skip where it is unknown.
bool localhostKnown();

// Runs events, as the event loop at the top does (not as a wait: what the
// user started and waits for the line runs meanwhile), until done() is true
// or the program seconds have passed; false when done() is still false.
bool pumpUntil(double seconds, const std::function<bool()>& done);

// Runs events, as the event loop at the top does, until no command waits
// for the line (what the user started during a wait has run) or the program
// seconds have passed; false when one still waits.
bool settle(double seconds = 10);

// Shows a real message box (not the scripted one) and presses its OK once it
// has been open for the given program seconds; timers go on firing under it
// meanwhile, as under a box the user reads.
void showRealBoxFor(const QString& text, double seconds);

// Runs fn from a running event loop, as the program runs a press or a
// timer, and returns once fn is done and the loop has taken up what fn
// left to it (a deferred delete, a close asked after a question).
void fromEventLoop(const std::function<void()>& fn);

// Runs fn in the first window other than `except` that comes up modal,
// with its name, then closes it.
void whenAnyModal(std::function<void(const QString&)> fn, const QString& except = {});

// v as `bytes` bytes, low byte first.
inline QByteArray littleEndian(qint64 v, int bytes)
{
    QByteArray b;
    for (int i = 0; i < bytes; ++i)
        b += char((v >> (8 * i)) & 0xFF);
    return b;
}

// Bytes from their values: bytesOf({0x05, 0x01, 0x07}).
inline QByteArray bytesOf(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v)
        b.append(char(x));
    return b;
}

} // namespace tvx::test
