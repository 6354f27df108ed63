#pragma once
// What the user starts: a window opened from a menu, a key or the toolbar,
// and a press of a button that starts exchanges with a board.
//
// The program has one thread, and every wait keeps window events going, so a
// click could otherwise run on top of an exchange still waiting for its
// reply, or of a tick between two of its exchanges: a window it opened would
// hold that exchange's caller until it closed, and its own exchanges would be
// refused as busy. A command therefore runs only from the top of an event
// loop (the main one, or that of a modal window) while the line is free:
// no wait is on the stack below it, no message box waits for the user, and
// the link reports nothing in use (an exchange, a reservation, a long
// operation). Otherwise it waits, in order with the other waiting commands,
// and runs by itself, in full, as soon as that holds. The mouse pointer shows
// the wait meanwhile.
//
// A modal window a command opens is the new top: what the user does in it
// runs at once while the line is free.

#include <functional>

class QAbstractButton;
class QObject;

namespace tvx::command {

// The link's test of the line: true while it is in use. Installed by the
// link; none (the line is free) until then.
void setLineInUse(std::function<bool()> inUse);

// Runs the task now when it may (nothing waits below it, the line is free and
// no command is waiting before it), else puts it at the end of the queue.
// `dropped` runs in its place when it can no longer run (the program ends,
// or dropAll).
void run(std::function<void()> task, std::function<void()> dropped = {});
// A command may run at this moment.
bool mayRunNow();
// A command is waiting for the line.
bool waiting();
// Something that held the line has ended: the waiting commands look again
// once the event loop is back at the top.
void kick();
// Every waiting command is dropped (its `dropped` runs).
void dropAll();

// Connects a button whose press starts exchanges with a board: the press
// runs through run(). A press that waits is not carried out if the button is
// gone by then (its window was closed).
void connectPress(QAbstractButton* button, QObject* context, std::function<void()> press);

} // namespace tvx::command
