#pragma once
// tolvanex ("Zentrova Setup"): the heater set-up of a board, two pumps with
// an external and an internal design temperature and a modulation override
// each (data in heaterdata.h). Only pump 1's three values are on screen;
// pump 2 and the status values are carried all the same.
//
// The window never exchanges frames itself: the link keeps the 22 bytes in
// its heater buffer, the main window's refresh reads the board into it
// (command 107) and sends it (command 106) when the window asks through
// tvxsendflg; tolvanexstop holds the refresh's reads off while editing.
// Hidden list tvxList, records 1487-1508. The window is modeless.
//
// Departures from the shared life cycle: the first Edit press does not pause
// the refresh; the second takes the boxes in (a value whose tenths a 16-bit
// field cannot hold is refused), stores the board file and asks the refresh
// to send; the close asks nothing. Opening a board file's data set also puts
// it into the heater buffer, so that after a board-file switch the window
// shows the new board file's values. A Send of values read over an earlier
// connection has the refresh read the board first (tvxreadfirst): the
// board's own values go with the boxes the user typed in, or, when the
// board does not answer, nothing goes.

#include "app/datasetpattern.h"
#include "common/command.h"
#include "setup/points/heaterdata.h"

#include <vector>

class QLabel;
class QLineEdit;

namespace tvx {

class Tolvanex : public DataSetPattern {
    Q_OBJECT
public:
    static constexpr const char* kName = "tolvanex";
    // The refusal of the send while no board file is open.
    static constexpr const char* kSendNeedsJob = "A Job File Must Be Open To Store And Send These Values";
    // The send dropped: the values shown were read over a connection that
    // has gone since (the board at its other end may not be this one), and
    // the board reached now did not answer when it was read again before
    // the send. They are stored in the board file all the same.
    static constexpr const char* kSendNotRead =
        "Send To Controller Was Not Carried Out: The Heater Values Shown Were Read From Another Board Or Over "
        "Another Connection, And This Board Did Not Answer When They Were Read Again. They Are Stored In The "
        "Board File With What Was Typed. Press Edit Once This Board's Values Show, Or Exit And Open The Window "
        "Again To Send The Board File's Values";
    // The send refused: the values shown are another board file's (another
    // job or board file was opened without the window being shown it).
    static constexpr const char* kSendOtherFile =
        "Send To Controller Was Not Carried Out: The Heater Values Shown Are Another Board File's. Exit And "
        "Open The Window Again To Show This Board File's Values";
    Tolvanex();
    ~Tolvanex() override;

    void tvxdisplay();
    // False (with "Invalid Input") when a box does not fit its field.
    bool tvxldvar();
    void tvxdbload() { dbload(); }
    void tvxdbopen() { dbopen(); }
    void loadtvxraw();

    bool tolvanexstop = false;
    bool tvxsendflg = false;
    // A pending send is made only for the moment of its press (see
    // tvxsendcheck, which the refresh runs before the send).
    void tvxsendcheck();
    // A pending send of values read over another connection: the refresh
    // reads the board first (tvxreadfirst), then runs tvxreadtaken (the
    // board's values with what was typed, stored, go) or, when the read
    // failed, tvxreadfailed (nothing goes, and the user is told).
    bool tvxreadfirst = false;
    void tvxreadtaken();
    void tvxreadfailed();
    // The window shows the open board file's values, opened from the menu:
    // a Send may take them (as it may what the refresh reads from the board).
    void boardFileShown() { fileShown(); }

    // Controls by their array names: edt(0), idt(1), aostat(0), ...
    QLineEdit* box(const QString& name);
    QLabel* label(const QString& name);

    void dbopen() override;
    bool idiotproof() override;

protected:
    QString caption() const override { return QStringLiteral("Zentrova Setup"); }
    QString saveallCaption() const override { return QStringLiteral("&Edit"); }
    void buildValues(QWidget* form, QBoxLayout* area) override;
    void showData() override;
    void firstEditPress() override;
    void secondEditPress() override;
    bool closeStep() override;
    void Form_Load() override;
    void releaseControls() override;

private:
    // The board file, job or link changed: the edit ends, and what the
    // window shows is no longer the open board's until it is read.
    void boardChanged();

    QStringList sendMoment_;
    // The moment of the first Edit press, and why the edit last ended unsent
    // (empty: it did not), shown in the window until the next Edit.
    QStringList editMoment_;
    QString endedWord_;
    void showEndedWord(const QString& word);
    // Why a pending send was dropped when the moment changed (empty: it was not).
    QString sendDropped_;
    // What the window shows is the open board file's: its own values (as
    // the menu or a board-file switch opened them) or read from its board.
    // Values read belong also to the link they came over.
    command::Tie shownFile_;
    QString shownBoard_; // a read shown: the board it came from
    bool shownRead_ = false;
    // The board file's values are shown (not yet replaced by a read).
    void fileShown();
    std::uint64_t readsSeen_ = 0; // the link's heater reads the window has shown
    // The boxes the user typed in since the first Edit press (by fields()),
    // and, at the Send press, those and the bytes the press took.
    std::vector<bool> typed_;
    std::vector<bool> typedAtPress_;
    std::vector<std::uint8_t> pressed_;
    // The press found the values shown the blank file's: nothing is stored
    // or sent before the board is read, and the edit stays open when it
    // does not answer.
    bool unreadAtPress_ = false;
    // The refusal while the board was not read: the values neither read
    // nor typed.
    QString unreadWord() const;
    QStringList unreadNames() const;
    // The board file's heater records were written by a save of the set.
    bool fileHeld_ = true;
    std::vector<std::uint8_t> bytes() const; // 1-22 (element 0 unused)
    void setBytes(const std::vector<std::uint8_t>& b);
    // The six boxes, with the first byte of the field each one holds.
    struct Field {
        QString box;
        int byte;
    };
    static std::vector<Field> fields();
};

inline Tolvanex& tolvanex()
{
    return win<Tolvanex>();
}

// Registers the heater window's opener.
void registerTolvanex();

} // namespace tvx
