#pragma once
// Every message box, question, beep and file dialog of the program goes
// through here. The program shows real dialogs; tests put the service in
// scripted mode, queue the answers in advance and read back every text shown.

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

class QObject;
class QWidget;

namespace tvx {

enum class MsgIcon { None, Critical, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel, YesNoIgnoreCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

struct ShownDialog {
    enum Kind { Message, Beep, OpenFile, SaveFile, Directory } kind = Message;
    QString text;  // message text, or the file dialog's filter
    QString title;
    MsgIcon icon = MsgIcon::None;
    MsgButtons buttons = MsgButtons::Ok;
    QString answer; // what was answered: button name or file name
    bool asksReplace = false; // a save dialog that asks before replacing a file
    QString defaultButton; // a message: the button Enter presses (its name)
};

class Dialogs {
public:
    // Message box. An empty title shows the program's name.
    static Answer message(const QString& text, MsgButtons buttons = MsgButtons::Ok,
                          MsgIcon icon = MsgIcon::None, const QString& title = {});
    // A question whose box, closed without a button pressed (Esc, the
    // title bar's X, the program ending while it is up), answers ifClosed:
    // for a question where no button is the one that changes nothing.
    static Answer ask(const QString& text, MsgButtons buttons, MsgIcon icon, Answer ifClosed,
                      const QString& title = {});
    // A question whose one safe answer (the one that changes nothing) is
    // its default button, the answer of Enter, and the answer of a box
    // closed without a button pressed: for a question whose other answer
    // overwrites what cannot be had back.
    static Answer askSafe(const QString& text, MsgButtons buttons, MsgIcon icon, Answer safe,
                          const QString& title = {});
    static void beep();
    // File dialogs: the chosen path, or an empty text when cancelled.
    // A save dialog asks before replacing an existing file, unless the
    // caller asks itself (askReplace false).
    static QString openFile(const QString& title, const QString& filter,
                            const QString& dir = {}, const QString& preset = {});
    static QString saveFile(const QString& title, const QString& filter,
                            const QString& dir = {}, const QString& preset = {}, bool askReplace = true);
    static QString directory(const QString& title, const QString& dir = {});

    // The window dialogs are shown over (the active window when unset).
    static void setParent(QWidget* parent);

    // True while a message box or file dialog waits for the user. Its own
    // event loop keeps timers firing: a timer that talks to a board skips
    // its tick meanwhile, so that nothing starts under the box that the
    // answer (Yes to Exit) would have to wait for.
    static bool boxOpen();
    // Runs fn from the event loop once no message box or file dialog is
    // up and the code that opened the last one has returned to the event
    // loop it ran from (waits and event processing of its own do not count:
    // the rule of a deferred delete); queued at once when none is up.
    // Nothing when context is gone by then.
    static void afterQuestion(QObject* context, std::function<void()> fn);

    // ---- scripted mode (tests) ----
    // In scripted mode nothing is shown. A message takes the next queued
    // answer, or the first button of its set when none is queued (a queued
    // Enter takes its default button); a file dialog takes the next queued
    // file name, or cancels.
    static void setScripted(bool on);
    static bool scripted();
    static void queueAnswer(Answer a);
    // The next box answers a; while it is up, whileUp runs, as the events
    // a real box's own loop lets through (a key, a close, a timer).
    static void queueAnswer(Answer a, std::function<void()> whileUp);
    static void queueClosed(); // the next box is closed without a button pressed
    static void queueEnter();  // the next box is answered with Enter: its default button
    static void queueFile(const QString& path); // an empty path cancels
    static const std::vector<ShownDialog>& shown();
    static QStringList shownTexts(); // texts of the message boxes, in order
    static int beeps();
    static void clear(); // forgets what was shown and what was queued
};

QString answerName(Answer a);

} // namespace tvx
