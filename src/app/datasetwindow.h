#pragma once
// What a data-set window offers the job store and the main window.
//
// A data-set window keeps one data set of a board (holidays, setpoints,
// alarms, ...). It never touches the board record array itself: it packs its
// data set into hidden list boxes and unpacks it from them, and the main
// window copies list items to and from the board file's records. Besides the
// lists the main window needs a few of the window's routines by name: the
// pack and unpack routines, the caption and display routines that the
// refresh runs after a board file has been read, the routines that take the
// screen into the data set before a save, the read and send routines of the
// periodic refresh and send-all, and the exit button that the refresh marks
// busy while it reads the board.
//
// A window publishes each routine under the name the rest of the program
// knows it by ("hsdbload", "hsdisplay", "hsreceive", ...) with addRoutine(),
// and its public integer variables the job store reads or writes (the
// keypad-access list position) with addIntVariable(). The main window's
// tables then drive every data set by names alone.

#include "common/fileerror.h"
#include "common/window.h"

#include <QListWidget>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <map>

class QAbstractButton;

namespace tvx {

// A run-time error raised by a routine; the procedure that handles it shows
// its number and description. Routines that cannot finish throw it.
class RunFailure : public std::exception {
public:
    explicit RunFailure(FileError e) : error_(std::move(e)) {}
    RunFailure(int number, const QString& description);
    const FileError& error() const { return error_; }
    const char* what() const noexcept override { return "run-time error"; }

private:
    FileError error_;
};

// The run-time errors the job store raises itself.
namespace runerror {
constexpr int kOverflow = 6;       // a value does not fit a byte or an integer
constexpr int kNoSuchMember = 438; // a window lacks a routine, list or variable
FileError make(int number);
} // namespace runerror

class DataSetWindow : public Window {
    Q_OBJECT
public:
    using Window::Window;

    // ---- routines by name ----
    bool hasRoutine(const QString& routine) const;
    // Runs the routine; a name the window does not offer raises error 438.
    void run(const QString& routine);

    // ---- hidden lists ----
    // The hidden list box of that object name (loads the window without
    // showing it); a name the window lacks raises error 438.
    QListWidget* hiddenList(const QString& listName);

    // ---- public integer variables ----
    bool hasIntVariable(const QString& name) const;
    int intVariable(const QString& name) const;      // raises 438 when unknown
    void setIntVariable(const QString& name, int v); // raises 438 when unknown

    // ---- refresh marking ----
    // The exit button the periodic refresh captions "&Updating" and colours
    // while it reads the window's data from the board (loads the window).
    virtual QAbstractButton* exitButton() = 0;

    // ---- send-all ----
    // The window's own Send press wrote nothing (its values could not all
    // be read, or stored): the refusal the send-all tells in place of the
    // window's send; empty while the window goes as usual.
    virtual QString withheldFromSend() const { return {}; }
    // The send-all that may have sent the window has ended (whatever it
    // did): what the window kept for that one send goes.
    virtual void sendEnded() {}

    // ---- what the board holds ----
    // Where the link cannot be certain which reply answered which frame,
    // whether a send was stored is the board's memory, read back with the
    // window's own read.
    enum class BoardHolds {
        Sent,   // what was sent
        Other,  // something else
        Unread, // the read was not answered
        NoRead, // no read gives the data set back
    };
    // The window's read gives back the set its send wrote, value for value.
    virtual bool readGivesSetBack() const { return false; }
    // Reads the set just sent back from the board and compares it with what
    // was sent. The set, where its values came from and the boxes stay as
    // they are: the read's values are only compared.
    virtual BoardHolds readBack() { return BoardHolds::NoRead; }

protected:
    void addRoutine(const QString& routine, std::function<void()> fn);
    void addIntVariable(const QString& name, std::function<int()> get, std::function<void(int)> set);

private:
    std::map<QString, std::function<void()>> routines_;
    struct IntVar {
        std::function<int()> get;
        std::function<void(int)> set;
    };
    std::map<QString, IntVar> intVars_;
};

// Whether the board holds the set as sent: every value read back is the
// number sent.
bool sameSet(const QStringList& sent, const QStringList& held);

// Makes a hidden list box for a window's form.
QListWidget* makeHiddenList(QWidget* parent, const QString& objectName);

// Item j of a list as text; an item past the end reads as the empty text.
QString listItem(const QListWidget* list, int j);
// Sets item j: replaces an existing item, or adds items up to it.
void setListItem(QListWidget* list, int j, const QString& text);
// Every item, in order.
QStringList listItems(const QListWidget* list);
// Clears the list and adds the texts (a pack routine's usual work).
void fillList(QListWidget* list, const QStringList& texts);

// ---- finding the data-set windows by name ----
// The window objects of the data-set windows are made by their own
// subsystems. Each subsystem registers a maker for every window name it
// provides, so the job store can reach a window it has not touched before.
using DataSetWindowMaker = std::function<DataSetWindow*()>;
void registerDataSetWindow(const QString& name, DataSetWindowMaker maker);
void unregisterDataSetWindow(const QString& name);
// The maker registered under that name (empty when none): lets a caller put
// a registration back after replacing it.
DataSetWindowMaker dataSetWindowMaker(const QString& name);
// The window of that name (made on first use), or nullptr when the program
// has no data-set window of that name.
DataSetWindow* dataSetWindow(const QString& name);

} // namespace tvx
