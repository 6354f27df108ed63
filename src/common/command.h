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
//
// A command that waits keeps the moment of its press: the board it
// addresses (the link, the job, the board file: each part installed by the
// layer that knows it) and the window it came from. When the window, or a
// part the press needs, has changed by the time it could run, it is not run
// and the user is told once what was not carried out and why. A press needs
// every part unless it names those it needs: opening a board file needs the
// job but no link. A modal window opened meanwhile blocks
// the window of the press, so the commands pressed under it are dropped:
// one modal window at a time.

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QAbstractButton;
class QObject;

namespace tvx::command {

// The link's test of the line: true while it is in use. Installed by the
// link; none (the line is free) until then.
void setLineInUse(std::function<bool()> inUse);

// A part of the moment of a press under its key (installing a key again
// replaces it): its value now, and the reason the user is told when a
// waiting command finds it changed.
void setMomentPart(const char* key, std::function<QString()> value, const QString& changed);

// The moment now, for a press whose work is done later by someone else (a
// send the periodic refresh makes), and what has changed since one: the
// reason to tell, or an empty text when nothing has.
QStringList moment();
QString changedSince(const QStringList& at);
// The same among the parts named only (every part when none is named).
QString changedSince(const QStringList& at, const std::vector<std::string>& parts);

// What a window keeps for the board it shows (an edit with its values, a
// calibration unlock, a buffer read from the board, a chosen override)
// belongs to the moment it was made in: the board file, the job and the
// connection. A Tie remembers that moment. Once any part has changed, the
// tie no longer holds, and what it kept must reach no board: the window
// drops it (momentChanged tells it when) and a Send tests holds() first.
class Tie {
public:
    // Ties what the window keeps now to the moment now.
    void make() { make({}); }
    // The same, to the parts named only: what belongs to a board file, not
    // to the link it was read over, names the job and the board file.
    void make(std::vector<std::string> parts)
    {
        at_ = moment();
        parts_ = std::move(parts);
    }
    // Nothing is kept.
    void clear() { at_.clear(); }
    bool made() const { return !at_.isEmpty(); }
    // Made, and nothing has changed since.
    bool holds() const { return made() && changedSince(at_, parts_).isEmpty(); }
    // Why a made tie no longer holds (empty: it holds, or none was made).
    QString broken() const { return made() ? changedSince(at_, parts_) : QString(); }

private:
    QStringList at_;
    std::vector<std::string> parts_;
};

// Runs `changed` (with the context alive) each time a part of the moment
// may have changed: a board file was opened or closed, a job was closed, a
// connection was made, hung up or lost. It runs at once, from the layer
// that made the change: it drops what is kept and starts no exchange.
void onMomentChange(QObject* context, std::function<void()> changed);
// Told by the layers that change a part of the moment.
void momentChanged();
// For as long as it lives, what momentChanged is told is held back; as the
// outermost one ends, the watchers run once if the moment is not what it was
// as it began (a board file closed and opened again is no change).
class MomentChange {
public:
    MomentChange();
    ~MomentChange();
    MomentChange(const MomentChange&) = delete;
    MomentChange& operator=(const MomentChange&) = delete;
};

// What the user pressed, for a command that waits.
struct Press {
    // What the user is told was not carried out ("Update Flash").
    QString what;
    // The same press again while it waits is one command (empty: never,
    // unless it comes from the same control).
    QString same;
    // The control pressed: once it is gone or its window is closed, the
    // press is not carried out (none: the main window's menus and keys). A
    // second press of it while the first waits is one command.
    QPointer<QWidget> from;
    // The parts of the moment it needs as they were at the press, by key:
    // a change of another part does not stop it (opening a board file needs
    // no link). None named: every part; kNoPart alone: none.
    std::vector<std::string> needs = {};
};
// The key of no part of the moment.
inline constexpr const char* kNoPart = "-";

// Runs the task now when it may (nothing waits below it, the line is free and
// no command is waiting before it), else puts it at the end of the queue.
// `dropped` runs in its place when it can no longer run (the program ends,
// dropAll, or the moment of its press has gone). When the moment has gone
// the user is told here, under the press's name; a command without a name
// whose `dropped` is given tells the user itself (a Send waiting for the
// line) or is nothing the user pressed.
void run(std::function<void()> task, std::function<void()> dropped = {}, Press press = {});
// A command may run at this moment.
bool mayRunNow();
// A command of a press of this control runs now: its waits are on the
// stack below what runs at this moment. A control whose work goes on over
// many waits (a connect) makes a press of it meanwhile one with the one
// running; run() itself queues such a press, to run once that one ended.
bool pressRunning(const QWidget* from);
// A command is waiting for the line.
bool waiting();

// A press carried out at once outside run() is a command too, for as long as
// this object lives (what run() runs is one already).
class AsCommand {
public:
    AsCommand();
    ~AsCommand();
    AsCommand(const AsCommand&) = delete;
    AsCommand& operator=(const AsCommand&) = delete;
};
// A command runs and what runs now runs inside its own waits (not in the
// loop of a modal window it opened): no poll starts now.
bool runningHere();
// Something that held the line has ended: the waiting commands look again
// once the event loop is back at the top.
void kick();
// Every waiting command is dropped (its `dropped` runs).
void dropAll();

// Connects a button whose press starts exchanges with a board: the press
// runs through run(), named by the button's caption. A press that waits is
// not carried out if the button is gone or hidden by then (its window was
// closed).
void connectPress(QAbstractButton* button, QObject* context, std::function<void()> press);

// The text the user is told when waiting commands were not carried out:
// "<what> Was Not Carried Out: <why>".
QString notCarriedOutText(const QString& what, const QString& why);
// The text of a Send that wrote nothing because values it carries were
// neither read from the board nor typed: "<what> Was Not Sent To Board <n>:
// 2 Values Were Not Read From The Board Nor Typed (A, B). Press <press>
// Again Once The Board Answers: The Values Are Read First." and, when the
// user can type every one of them, "Or Type Them."
QString unreadText(const QString& what, int board, const QStringList& values, const QString& press,
                   bool typeable = true);
// Where a value that the board could not be read for comes from, and so
// what Yes to the question below writes over the board's own.
enum class UnreadFrom {
    Blanks,    // a board-file record no save wrote: zeros and spaces
    BoardFile, // what the board file holds for it
    Defaults,  // the program's defaults
};
struct UnreadValue {
    QString name; // the value's caption
    UnreadFrom from = UnreadFrom::Blanks;
};
// Names in a message: the first eight, then "And <n> More" for the rest
// ("A, B, C, D, E, F, G, H And 3 More").
QString firstNamed(const QStringList& names);
// A value's source told by what it holds: nothing, spaces or 0 is a blank.
UnreadFrom unreadFromText(const QString& text);
// The question a Send asks, once, when the board could not be read for
// values it carries (no answer, a short reply, a refused read, or a value
// the board's firmware cannot read): "Board <n> Could Not Be Read For
// <what>: 2 Values Were Not Read. Yes Writes Them To Board <n> From Blanks
// (Zeros And Spaces): A; From The Board File: B. Write Them To Board <n>?"
// (each source with the first eight names, then "And 3 More"). No is its default button
// (Enter); No, Esc and a box closed write nothing: true on Yes only.
QString askWriteUnreadText(const QString& what, int board, const std::vector<UnreadValue>& values);
bool askWriteUnread(const QString& what, int board, const std::vector<UnreadValue>& values);
// Reasons told.
extern const QString kWindowClosed;
extern const QString kWindowOver;

} // namespace tvx::command
