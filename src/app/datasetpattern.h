#pragma once
// The life cycle every data-set window shares with the main window, the link
// and the bulk transfer, written once.
//
// A data-set window holds one data set of a board: a fixed list of byte
// values kept as decimal text, with a saved copy for the change check. The
// main window fills it from the board file through the window's hidden lists
// (<x>dbopen) and stores it back (<x>dbload); the periodic refresh reads it
// from the board (<x>receive); send-all and the bulk send send it (<x>load).
// The Edit button turns into "Send To Controller"; both presses check the
// input, the second stores the data set in the board file and, online, sends
// every loaded data-set window. Closing a window with changes while offline
// asks whether to save them.
//
// A window built on this class states its data set (element count, hidden
// lists, ranges), its controls and how they show the data set, its frames,
// and the points where it departs from the shared life cycle. Everything
// else (routines published by name, the Edit presses, the close step, the
// frame exchange and its failure reporting) lives here.
//
// These rules hold for every window, whatever it states:
// - a value is put into a frame only when it fits its byte; the input check
//   refuses one that does not ("Invalid Input"), and a send that would carry
//   one is not made and reads as failed;
// - the first Edit press opens the values whatever the board or its file
//   holds, naming each value out of range; the Send refuses what the user
//   can put right until it is, and sends a value the user cannot see as the
//   board's own byte; a send no press of the window made names them;
// - a send or read of several frames fails when any frame fails: the link's
//   outcome variables are left showing the failure, whatever the last frame
//   did;
// - the change check compares the whole data set with its saved copy;
// - a board file that cannot be written does not keep the board from being
//   set: the Send shows the file's error and goes on, and the close asks
//   whether to save (the file does not hold what the window does);
// - the Send press is the moment: the send carries the values of the press,
//   also when it has to wait for the line (the window shows its sending
//   state meanwhile, and a close only hides it until the send is done);
// - once the user has pressed Edit or Send, or closes the window, no reply
//   of a read that is still running changes the data set or a box; and what
//   the user's press, step or close takes into the set while the read waits
//   for a reply is no reply either: it keeps where it came from, or is
//   typed where it changed (never counted as read);
// - every value carries one fact of where it came from (read, typed, saved,
//   unread), and every road asks the one rule for it: the table in
//   app/valueorigin.h, walked row by row. The set outlives the window: a
//   value read goes to the board only over the connection it was read over,
//   and a send of values another board file holds writes nothing and says
//   why. Here the roads the table names are: shown (display), a window's
//   Send (secondEditPress, sendFromPress: a read of the unread values first,
//   with the read's own tries, then the question), the bulk send (the set as
//   the file holds it), a save
//   (storeInBoardFile: the records only unread values go into keep what the
//   file held, and the values stay unread), a refill (<x>dbopen: a
//   set no save of its own wrote, or a blank record of a set laid out by the
//   firmware, is unread). A window that keeps values beside the set states
//   them (besideValues) and gets the same, value by value;
// - a send's outcome is its write's: a board that refuses the read-back
//   of a set it took has stored it;
// - a set laid out by the firmware version goes only to a board that
//   answered its version on this connection (an unread version is no
//   version, never a board file's "000"). A set filled in another version's
//   layout is filled again from the board file in the board's layout before
//   anything goes; what the user typed in the other layout is not sent, the
//   Send says so, and the user types it again.

#include "app/datasetwindow.h"
#include "app/valueorigin.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/entrybox.h"
#include "link/frame.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

class QBoxLayout;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace tvx::jobstore {
struct Member;
}

namespace tvx {

class DataSetPattern : public DataSetWindow {
    Q_OBJECT
public:
    // One send frame: the command and its data values, each the text of a
    // number (data-set elements, or literal bytes such as a block number).
    struct SendFrame {
        int cmd = 0;
        QStringList values;
    };
    // One read request: the command, the request's data bytes and the length
    // of the whole reply.
    struct ReadFrame {
        int cmd = 0;
        std::vector<int> request;
        int replyLength = 0;
    };
    // The range the input check accepts for an element.
    struct Range {
        double lo = 0;
        double hi = 255;
    };

    DataSetPattern(const QString& name, const QString& prefix);
    ~DataSetPattern() override;

    const QString& prefix() const { return prefix_; }

    // ---- the data set (elements 1..elementCount()) ----
    int elementCount() const { return static_cast<int>(dat_.size()) - 1; }
    QString dat(int k) const;
    void setDat(int k, const QString& text);
    QString saved(int k) const;
    QStringList dataSet() const; // elements 1..n

    // Error, changed and edit flags.
    std::uint8_t errflg = 0;
    bool dirtyflg = false;
    bool editflg = false;
    // The Send press's send waits for the line (or is running): the window
    // shows its sending state until it is done.
    bool sending() const { return sending_; }

    // ---- the members every data-set window offers ----
    virtual void sendDataSet();    // <x>load
    virtual void receiveDataSet(); // <x>receive
    void display();                // <x>display
    void takeIn();                 // ld<x>var / <x>loadvar
    // A window whose data set does not map element by element onto its
    // hidden lists states its own packing, saved copy and change check.
    virtual void dbload();         // <x>dbload
    virtual void dbopen();         // <x>dbopen
    void assignout();              // <x>assignout (per-point captions from the titles)
    virtual bool idiotproof();     // the input check; true when every value passed
    virtual void savecopy();       // saved copy := data set
    virtual void changed();        // dirtyflg := the data set differs from its saved copy
    void loadinputlist();          // the sensor choice box: eight input titles, then "Zero"
    // The nine texts of the last loadinputlist, for the window's displays.
    const QStringList& inputTexts() const { return inputTexts_; }

    // ---- buttons ----
    void saveall_Click();
    void exit_Click();
    QPushButton* saveall();
    QAbstractButton* exitButton() override;
    QString withheldFromSend() const override { return withheld_; }
    BoardHolds readBack() override;

    // Sets the link's outcome to failed, as a refused exchange leaves it.
    static void markFailed();

protected:
    // ---- what a window states ----
    // The data set's size; the hidden lists share its elements in order.
    void setElementCount(int n);
    struct HiddenList {
        QString name;
        int items = 0;
    };
    void setHiddenLists(std::vector<HiddenList> lists) { lists_ = std::move(lists); }
    // publishRoutines() publishes <x>load, <x>receive, <x>display,
    // <x>dbload, <x>dbopen and idiotproof, and these under the window's own
    // names (hsassignout, aiassignin; hsloadvar, ldsovar); an empty name
    // leaves the routine out.
    struct RoutineNames {
        QString assignout;
        QString loadvar;
        bool inputList = false; // the window offers loadinputlist
    };
    // Publishes the routines under their names (call from the constructor).
    void publishRoutines(const RoutineNames& names);
    // Controls: the window's caption, the names of its read and exit
    // buttons, and its value controls in frames (enabled in edit mode).
    virtual QString caption() const = 0;
    virtual QString readButtonName() const { return {}; } // empty: none
    virtual QString exitButtonName() const { return QStringLiteral("exitall"); }
    virtual QString saveallCaption() const { return QStringLiteral("&Send To Controller"); }
    virtual QString exitToolTip() const { return {}; }
    virtual void buildValues(QWidget* form, QBoxLayout* area) = 0;
    void addValueFrame(QWidget* frame) { frames_.push_back(frame); }
    void setValueFramesEnabled(bool on);
    // How the data set is shown, titled and taken in from the controls.
    virtual void showData() = 0;
    virtual void showTitles() {}
    virtual void takeInFromControls() {}
    // Windows whose edits live in their controls (not written into the data
    // set as they change) take them in before each Edit press's check and
    // before the close.
    virtual bool editsLiveInControls() const { return false; }
    // The input check: each element's range (the whole byte by default), and
    // the message's icon.
    virtual Range rangeOf(int k) const;
    // Whether v fits element k: its range, and a byte the board can hold.
    bool fits(int k, double v) const;
    virtual MsgIcon invalidIcon() const { return MsgIcon::Critical; }
    // Whether the input check looks at element k at all: not at one that
    // never goes to the board as it is held (kept in the board file only,
    // or set by the send itself).
    virtual bool checked(int) const { return true; }
    // Whether the user sees element k in the window and can put it right
    // there. A value the user cannot see is named at Edit and goes back as
    // the board's own byte, in range or not; one that no byte holds (kept
    // in a board file written elsewhere) is not sent: the Send names it and
    // the way past, a read of the board. Offline the Send only stores, so
    // it stores it back as it was.
    virtual bool shownToUser(int) const { return true; }
    // The check an Edit press runs before anything else. The Send (second
    // press) runs the input check. The first press opens the values for
    // editing whatever they hold: nothing has been typed yet, and a value
    // held out of range (read from the board or kept in the board file) is
    // named, so that the user can put it right before the Send, or knows
    // what goes back as the board holds it. A window whose presses check
    // only what is typed (the stepping windows) states its own.
    virtual bool checkPress();
    // A value out of its range: element k, named with its range ("Holiday 1
    // Month is 13 (allowed 0 - 12)"), whether the user sees it, and whether
    // a byte holds it.
    struct Stray {
        int k = 0;
        QString text;
        bool shown = true;
        bool fitsByte = false;
    };
    // The values the input check looks at that are out of range. A window
    // whose values are not its elements states its own.
    virtual std::vector<Stray> strayValues() const;
    // Their texts, each once.
    QStringList strays() const;
    // Before a send that is not this window's own Send press (send-all for
    // another window, the bulk send): names the values out of range, once
    // while the window is loaded; those a byte holds go as held, those it
    // cannot hold stop the send. In a bulk run a line of its log.
    void nameStraysAtSend();
    // Frames.
    virtual std::vector<SendFrame> sendFrames() { return {}; }
    virtual std::vector<ReadFrame> readFrames() { return {}; }
    // Stores an answered read frame into the data set. By default the reply's
    // data bytes (from element 5) become elements 1.. of the data set.
    virtual void takeReply(int frameIndex, const TransferArray& rxd);
    // Departures.
    virtual bool checksOnExit() const { return false; } // exit runs the input check first
    // The close is cancelled while a refresh pass runs (some windows only).
    virtual bool refusesCloseDuringRefresh() const { return false; }

    // The Edit presses and the close step, for windows that depart from them.
    virtual void firstEditPress();
    virtual void secondEditPress();
    virtual bool closeStep();
    // The second press's send: the window shows its sending state (Edit
    // button and values disabled) from the press until send-all has run,
    // also while the send waits for the line; then view mode, and
    // afterSend(). A window closed meanwhile is hidden and closed once the
    // send is done. Online only; offline the press ends in view mode at once.
    void sendFromPress(bool readFirst = false);
    // Just before send-all runs for the press (at once, or once the line is
    // free): what a window sends at every Send besides its data set.
    virtual void beforeSend() {}
    // After the second press stored the data set and, online, its send ran
    // (sent, failed, or nothing sent): the window is in view mode again and
    // still loaded.
    virtual void afterSend() {}
    // Leaves edit mode: caption "Edit", the values disabled.
    void leaveEditMode();

    // Reads made by the window's read routines (<x>receive and those
    // published with addReadRoutine): a reply that lands once the user has
    // moved on (Edit pressed, a send waiting, the window closing) is
    // dropped, as if unanswered, and the read shows nothing.
    void addReadRoutine(const QString& routine, std::function<void()> fn);
    // Runs fn as such a read (for a read routine the window publishes and
    // may also call itself).
    void asRead(const std::function<void()>& fn);
    // The user's values are in the window: edit mode or a send of them.
    virtual bool holdsUserValues() const { return editflg || sending_; }
    // The user moved on: a read running now must not show its reply.
    void userMoved() { ++moves_; }
    // A read routine runs and the user moved on since it started.
    bool readOvertaken() const;
    // The set just sent is being read back: what the read gives is only
    // compared, and a window keeps what it holds beside the set as it is.
    bool readingBack() const { return readingBack_; }
public:
    // A read routine runs: what is shown now is the board's reply.
    bool reading() const { return readDepth_ > 0; }
protected:

    // One exchange: header, data, sendit, receive. True when answered.
    bool exchange(int cmd, const std::vector<int>& data, int replyLength);
    // Sends the frames; false (and the link's outcome failed) when a value
    // does not fit its byte or an element of the set is not the open
    // board's (nothing is sent then), or any frame failed.
    bool sendAll(const std::vector<SendFrame>& frames);
    // sendAll has let the frames go: the first of them goes out next.
    virtual void framesGoing() {}
    // Where the elements came from. What a window keeps beside the set
    // (not through setDat) is the window's own to tie.
    // Blank is unread, read before it goes: filled from a board file whose
    // own records of the set no save wrote (a new job's blanks; a record
    // another set shares tells nothing), or held by a window whose set has
    // no board-file records.
    enum class From { Start, File, Read, Typed, Blank };
    // Where the set goes: to the board over the link open now, or only into
    // the open board file (a Send while the link is not online). A value
    // read from a board is its board file's whatever became of the link it
    // came over. It goes to the board only over the connection it was read
    // over, to the same address: after a Hangup, a lost link or a new
    // Connect the same host and port, serial port or number dialled may
    // reach another board, so the window reads the board again (or the user
    // types the value) before it goes.
    enum class Goes { ToBoard, ToBoardFile };
    // Why the set may not go there: the refusal told, naming the values
    // that are not the open board's and the way past, or empty when every
    // element is the board's (a start value nobody filled is no board's and
    // goes).
    QString notTheBoards(Goes where = Goes::ToBoard) const;
public:
    // The caption of element k, as the window shows it, that refusals and
    // the question before writing values nobody read name it by. Every
    // window names its own; "Value k" is the base's for one that does not.
    virtual QString valueName(int k) const;
    // Whether the window's send writes element k at all (a layout of the
    // firmware that leaves it out): one it does not write is never named.
    virtual bool written(int) const { return true; }
protected:
    // A run of elements named alike for valueName: `count` values of
    // `width` elements each from element `first`, "%1" in the caption the
    // value's number from 1 (none: every value of the run is that one).
    struct Caption {
        int first = 0;
        int width = 1;
        int count = 1;
        QString text;
    };
    // Element k's caption from the runs; empty when no run holds it.
    static QString captionIn(int k, std::initializer_list<Caption> runs);
    // Tells the refusal (through the send-all or pass that runs) and marks
    // the send failed: true when the set may not go.
    bool refuseForeign();
    // ---- values nobody read ----
    // Whether the window's sends carry its data set (a window that sends
    // only fixed bytes, or nothing, reads nothing before it).
    virtual bool sendsItsSet() const { return true; }
    // The names of the values a send over the link would carry that were
    // neither answered by the board on this connection nor typed (empty in
    // a bulk run, or offline, where the set goes as the file holds it).
    QStringList unreadValues() const;
    // The same, each with where the send would take it from.
    std::vector<command::UnreadValue> unreadList() const;
    // Values the window keeps beside the set that are unread so: their
    // names.
    virtual QStringList unreadBeside() const { return {}; }
    // Whether the user can type every value named unread in the window.
    virtual bool unreadTypeable() const;
    // Reads the board for the unread values (tries as a send does): the
    // read fills only those; a reply or a refusal of the read ends them
    // (nothingMoreToRead). True when the read ran.
    bool readUnread();
    // A read for the unread values runs: a window fills what it keeps
    // beside the set only where that is unread.
    bool readingUnread() const { return readingUnread_; }
    // The board answered the whole read: what it did not fill holds
    // nothing of the board's to lose and goes as it is.
    virtual void nothingMoreToRead();
    // The refusal of a send while values are unread (the answer No).
    QString unreadRefusal() const;
    // The board could not be read for the unread values: asks once whether
    // to write them as the window shows them. Yes makes them go (true).
    bool askUnread();
    // ---- values typed as text ----
    // A value the user types is kept as typed, at its first element, beside
    // the counts the window took it in as: a value scaled by its input's
    // set-up was scaled by what the set held for that input when typed,
    // maybe nothing the board answered. Once the Send's read for the unread
    // values is answered, every text kept is taken in again (retype) over
    // the set as the board answered it, so that it is scaled by the input
    // the board holds; one that does not fit leaves its value as it was.
    // The next Edit press, and a refill from the board file in the layout
    // of the version the board answered (what was typed in the other
    // layout is no longer the user's), forget them.
    void keepTyped(int k, const QString& text);
    // Takes the text typed for the value at element k into dat by what dat
    // holds now (its input among it); false when it does not fit (dat is
    // then left as it was). Windows that keep typed texts state it.
    virtual bool retype(int, const QString&, QStringList&) const { return false; }
    // After the read the press's Send made first: stores the set as the
    // press stores it; false (told) when it could not be stored.
    virtual bool storeAfterReadFirst();
    // ---- values kept beside the set ----
    // A window whose values are not its elements (or not all of them)
    // states them flat, each as text, and takes them back; each has a name
    // for the question (values alike may share one).
    virtual QStringList besideValues() const { return {}; }
    virtual void setBesideValues(const QStringList&) {}
    virtual QString besideName(int) const { return {}; }
    // Value i beside the set, one by one: whether the window knows it typed
    // or saved (a save of its own wrote it) however it compares with what it
    // was at Edit; whether the board's firmware can read it (one it cannot
    // stays unread after an answered read); whether the send writes it now
    // (one it leaves out is neither read for nor named); and where it comes
    // from when unread.
    virtual bool besideKnown(int) const { return false; }
    // Whether value i is the board file's as a save of it wrote it (by
    // default: the whole set, besideSaved).
    virtual bool besideSavedAt(int) const { return besideSaved(); }
    virtual bool besideReadable(int) const { return true; }
    virtual bool besideGoes(int) const { return true; }
    virtual command::UnreadFrom besideFrom(int i) const;
    // Value i beside the set is unread (neither answered, typed nor saved),
    // whether the send writes it or not.
    bool besideIsUnread(int i) const;
    // The board answered value i beside the set on this connection.
    void besideAnswered(int i);
    // A set with no board-file records: every value nobody filled yet
    // (neither answered nor typed) is unread.
    void unreadAtLoad();
    // Whether the values beside the set are the board file's as a save of
    // the set wrote them (they go as the file holds them).
    virtual bool besideSaved() const { return heldInBoardFile(); }
    // Whether the open board file holds a record of the window's set that a
    // save of that set wrote, in any of the lists named (every list of the
    // window when none is named).
    bool heldInBoardFile(const QStringList& lists = {}) const;
    // The hidden lists element k is filled from (none named, the default:
    // every list of the window); a window whose set sits beside values kept
    // in lists of their own states it.
    virtual QStringList listsOf(int k) const;
    // The values beside the set are the open board file's again (a refill
    // from it): unread until the board answers them.
    void besideFromFile() { besideBoard_.clear(); besideAtEdit_.clear(); }
    // Every value beside the set that the board's firmware can read was
    // answered on this connection.
    void besideAllAnswered();
    // Runs `fill` with every change of the set taken as coming from `from`
    // (Start: changes keep the origin they had, as when the window shows
    // the set and its boxes give back what they were shown). Outside a fill
    // a change that differs from the value held is typed; so is every change
    // the user makes in a value box (a key, a paste, a list choice, a click),
    // equal or not, and also while a read waits for its reply.
    void filling(From from, const std::function<void()>& fill);
    const TransferArray& rxd() const { return rxd_; }

    // The window's form, made by the base: the caption, the values the
    // window builds, the read button (hidden), Edit and exit buttons and the
    // hidden lists.
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;
    // Drops the window's own control pointers (called once the form is gone).
    virtual void releaseControls() {}

    // Stores the data set into the board-file records (form1.save<X>) and
    // writes the board file; false when either failed (the error was shown).
    bool storeInBoardFile();
    // What a Send press of the window carried is in the window only: the
    // press stored nothing in the board file (its question was answered
    // No, it was refused, or the file could not be written). The close
    // then asks whether to save the changes, online too, until a store
    // succeeds or the set is filled from the board file again.
    // Once another board file or job is opened, the window holds that
    // file's set and nothing of the press.
    bool pressUnstored() const { return unstored_ != Unstored::No && unstoredTie_.holds(); }
    // Whether the close asks "Would You Like To Save Your Changes ?": for a
    // set that changed, offline or after a press that stored nothing; and
    // after a press whose board file could not be written, whatever the
    // set (the file does not hold what the window does). Never in a close
    // that closeWaitsForRefresh refused: one close asks once, in the step
    // that closes the window.
    bool asksAtClose(bool changedSet) const;
    // For a close step: true when a refresh pass reading the window refuses
    // the close now (closewait.h; the close is carried out once the
    // exchange has ended). The rest of this step asks nothing.
    bool closeWaitsForRefresh();
    // The close of a window that otherwise asks nothing: after a Send press
    // that stored nothing, asks as above, and Yes stores the set.
    void askForUnstored();
    // "Would You Like To Save Your Changes ?": true on Yes.
    static bool askToSave();
    // Why the last Send press stored nothing (No: it stored, or no press
    // since the window was closed); marked for the open board file.
    enum class Unstored { No, Declined, FileError };
    void markUnstored(Unstored why);
    // The refusal of a press that stored and wrote nothing, with what
    // became of the board file and of the changes.
    QString withheldText(const QString& refusal);
    // The data set is now the board file's (storeInBoardFile succeeded).
    virtual void storedInBoardFile() {}
    // The board the link reaches now: the address, where the link goes (the
    // peer the socket reached, the serial device, the modem connection) and
    // the connection it goes over.
public:
    static QString boardNow();
    // While one lives, a send copies the set the window shows for the board
    // it reads to the other boards of the job ("Send To All Controllers"):
    // what was read from that board on this connection goes to each of
    // them as the window shows it, whatever address the frames go to.
    class CopyOfShownBoard {
    public:
        CopyOfShownBoard();
        ~CopyOfShownBoard();
        CopyOfShownBoard(const CopyOfShownBoard&) = delete;
        CopyOfShownBoard& operator=(const CopyOfShownBoard&) = delete;

    private:
        QString was_;
    };
    void sendEnded() override { declined_.clear(); }

protected:
    // The first Edit press: what the values beside the set are now, so
    // that the Send tells what the user changed.
    void besideAtEdit() { besideAtEdit_ = besideValues(); }

private:
    // The values beside the set that are unread: their indexes.
    std::vector<int> besideUnread() const;
    // Yes to the question: the unread values go, as the board's now.
    void acceptUnread();
    // Where each value beside the set was answered (boardNow()), and what
    // they were at the first Edit press.
    QStringList besideBoard_;
    QStringList besideAtEdit_;
    // The read for the unread values: its try (from 1) and tries, and
    // whether a frame of this try went unanswered (the rest is not asked).
    int unreadTry_ = 0;
    int unreadTries_ = 0;
    bool unreadTryFailed_ = false;
    // The answer No for the send-all running: the refusal told.
    QString declined_;
    bool backRefused_ = false; // the read-back was refused

private:
    QString prefix_;
    QStringList dat_;   // element 0 unused
    QStringList saved_; // element 0 unused
    struct Origin {
        From from = From::Start;
        command::Tie file; // the board file it is held for
        QString board;     // a read: the board it came from (boardNow())
        bool stored = false; // typed, and stored in that board file since
        // What the user typed for the value starting here, until the next
        // Edit press or refill (keepTyped); none: not typed as text.
        std::optional<QString> typedText;
    };
    // Takes every typed text in again over the set as it is now (retype).
    void retypeAll();
    void forgetTyped();
    // Origin o may go to the board now.
    static bool goes(const Origin& o) { return o.file.holds() && (o.from != From::Read || o.board == boardNow()); }
    // The one fact of where element o came from (valueorigin.h). A value
    // nobody filled after the board answered the whole set holds nothing of
    // the board's to lose: it counts as answered.
    static ValueOrigin::From fact(const Origin& o);
    // Whether an element's value is unread: a window's Send reads it first.
    static bool unread(const Origin& o)
    {
        return ValueOrigin::act(fact(o), ValueOrigin::Road::WindowSend) == ValueOrigin::Act::ReadFirst;
    }
    // The values that are not the open board's, by why, and the way past
    // (empty: none).
    QString foreignValues(Goes where) const;
    // Once stored in the board file, what is the open board file's is its
    // file's value, as the next refill from the file would make it; an
    // unread value stays unread.
    void tieToBoardFile();
    // The records of the board file each element is packed into (by the
    // window's pack of its set at the version the board answered); none
    // for an element the pack does not take from the set.
    std::vector<std::vector<int>> recordsOfElements(const jobstore::Member& m);
    // After the set was packed into the record array for a save: the
    // records only unread values went into hold again what they held.
    void keepUnreadRecords(const jobstore::Member& m, const QStringList& held);
    // Follows the user's edits in the value boxes (see filling).
    class UserEdits;
    friend class UserEdits;
    UserEdits* userEdits_ = nullptr;
    bool userEdit_ = false; // a user's edit in a value box is being handled
    bool takingIn_ = false; // the set is taking in what its controls hold
    void takeInControls();
    std::vector<Origin> origin_; // element 0 unused
    bool readingUnread_ = false;
    // The firmware version whose layout the set was last filled in (from
    // the board file, or by a read the board answered whole); -1 before.
    double filledFor_ = -1;
    // The version the board answered lays out the set otherwise than it was
    // filled.
    bool laidOutOtherwise() const;
    // Fills the set again from the board file, whose records are now in the
    // board's layout.
    void fillAgainForVersion();
    // The user typed values into the set since Edit.
    bool typedSinceEdit() const;
    bool readingBack_ = false;
    bool backAnswered_ = false; // a frame of the read-back was answered
    bool backFailed_ = false;   // or failed
    QStringList back_; // the set as read back (element 0 unused)
    // Whether a frame of the read routine running answered, or failed.
    bool readAnswered_ = false;
    bool readFailed_ = false;
    // The press's Send wrote nothing: its refusal, told by the send-all.
    QString withheld_;
    bool refusedAtPress_ = false;
    Unstored unstored_ = Unstored::No;
    command::Tie unstoredTie_;
    // What fills the set now; Typed outside a fill. Showing keeps origins.
    From filling_ = From::Typed;
    bool showing_ = false;
    std::vector<HiddenList> lists_;
    std::vector<QWidget*> frames_;
    QPushButton* saveall_ = nullptr;
    QPushButton* exit_ = nullptr;
    QComboBox* inputlist_ = nullptr;
    QStringList inputTexts_;
    bool closing_ = false;
    // The close step under way was refused for a refresh's read.
    bool closeDeferred_ = false;
    bool sending_ = false;
    QString straysTold_; // what nameStraysAtSend told last while loaded
    bool closedWhileSending_ = false;
    unsigned moves_ = 0;     // user moves that make a running read stale
    int readDepth_ = 0;      // read routines running
    unsigned readMoves_ = 0; // moves_ when the outermost read began
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

} // namespace tvx
