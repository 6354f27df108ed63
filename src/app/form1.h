#pragma once
// The main window: the start-up window, its shared state and shared controls.
// Every other window reads and writes the public variables below and the
// status labels through form1().

#include "common/fileerror.h"
#include "common/window.h"
#include "link/form6.h"

#include <QLabel>
#include <QMap>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QMainWindow;
class QLineEdit;
class QStatusBar;
class QTimer;
class QToolBar;

namespace tvx {

class FileListBox;

// The parts of the moment of a press the main window installs
// (command::setMomentPart), by the keys a press names what it needs with.
namespace moment {
inline constexpr const char* kLink = "link";
inline constexpr const char* kJob = "job";
inline constexpr const char* kBoardFile = "boardfile";
} // namespace moment

// The program's own version numbers.
struct ProgramVersion {
    static constexpr int major = 2;
    static constexpr int minor = 0;
    static constexpr int revision = 5;
    static QString text(); // "2.0.5"
};

// What the shell puts into the main window: its menus and toolbar, the
// openers of every window, and the steps of start-up and exit that belong to
// other windows. The shell installs them before the main window loads; a
// step left empty is skipped (tests that need only the shared controls).
struct ShellSteps {
    std::function<void(QMainWindow*)> buildMenus;
    std::function<void(QToolBar*, FileListBox*)> buildToolbar;
    std::function<void()> registerOpeners;
    std::function<void()> showSplash;
    std::function<void()> closeSplash;
    std::function<bool()> readPasswords; // true when passwords are enabled
    std::function<void()> showLogin;
    std::function<void()> showConnection;
};

class Form1 : public Window, public LinkHost {
    Q_OBJECT
public:
    static constexpr const char* kName = "form1";
    Form1();
    ~Form1() override;

    // ---------------- shared state ----------------
    std::int16_t boardfile = 0; // 1 while a board file is open (file number)
    std::uint8_t download = 0;
    std::uint8_t jobstat = 0;
    std::uint8_t sysmode = 0;
    std::uint8_t online = 0;
    std::uint8_t openform = 0;
    std::int16_t filecnt = 0;
    std::uint8_t histmode = 0;
    bool updone = false;
    bool udstop = false;
    bool woffline = false;
    QString cascade;
    bool qconflg = false;
    bool commfailflg = false;
    std::uint8_t pwlevel = 0;
    std::uint8_t passwordenb = 0;
    QString pfile;
    std::int32_t almpos = 0;
    std::int16_t almdat = 0, almdat2 = 0, almdat3 = 0;
    std::int16_t alm_adr = 0;
    std::uint8_t almdatareturn = 0;
    bool almupdate = false;
    std::uint8_t btype = 0;
    QString iconpath;

    // ---------------- shared controls ----------------
    // Each setter runs the control's change handler (status-bar panels).
    void setCombox(const QString& text);
    QString combox();
    void setLinestat(const QString& text);
    QString linestat();
    void setVersion(const QString& text); // kept at least three digits
    QString version();
    double versionValue(); // numeric value of the version caption
    void setUpdatestat(const QString& text);
    QString updatestat();
    void setAddressbox(const QString& text);
    QString addressbox();
    // Status-bar panels 1..8 (panel 8 holds the alarm picture).
    void setPanel(int panel, const QString& text);
    QString panel(int panel);
    void setAlarmPicture(bool alarm); // panel 8: alarm1 or alarm_ok picture
    bool alarmPicture() const { return alarmShown_; }
    void setCaption(const QString& text); // window caption
    QString caption();
    FileListBox* jobfile();
    QTimer* Timer1();
    QToolBar* Toolbar1();
    QMainWindow* mainWindow();

    // ---------------- the link's host ----------------
    bool workOffline() override { return woffline; }
    void setOnline(bool on) override;
    void showLinkState(const QString& text) override { setLinestat(text); }
    void commFailed() override { commfailflg = true; }
    QString statusLine() override { return combox(); }
    void showStatusLine(const QString& text) override { setCombox(text); }
    // Makes the main window the link's host.
    static void installLinkHost();

    // ---------------- start-up and exit ----------------
    static void installShell(ShellSteps steps);
    // The start-up sequence runs when the window loads in the program. Tests
    // that only need the shared controls leave it off.
    static void setStartupOnLoad(bool on);
    // Work-area width in twips for the resolution check (tests may set it;
    // 0 reads the desktop).
    static void setWorkAreaTwips(int widthTwips, int heightTwips);
    void startup();
    // Exit by the File menu's "&Exit".
    void mnuexit_Click();
    // Ends the program (quits the event loop); tests can watch for it.
    bool ended() const { return ended_; }

    // Steps start-up runs on other windows. They are filled in by the windows
    // that own them; until then start-up shows placeholders.
    static QString kJobClosedCaption(); // " Kestrix System Programing Software  Version:2.0.5"

    // ---------------- job store ----------------
    // (board file, record map, refresh and collection, board-file switch)

    // The board record array: record r of the open board file is element
    // r - 1; 1695 texts, replaced whole by dbopen, written whole by dbsave.
    QStringList dbdata = QStringList(1695, QString());

    // Public variables of other windows that the board file carries as
    // global records; those windows keep them here.
    struct GlobalFields {
        QString digiout[8];           // assignpoint.digiout1..8: output titles
        QString alog[8];              // assignpoint.alog1..8: analog input titles
        QString dilog[4];             // assignpoint.dilog1..4: digital input titles
        QString aolog[4];             // assignpoint.aolog1..4: analog output titles
        QString unitlog[8];           // iosetup.unitlog1..8: unit texts
        std::int16_t doactiondat = 0; // iosetup.doactiondat: reverse-action mask
        std::uint8_t tryagain = 0;    // histupload.tryagain: retry count of the job
    };
    GlobalFields globals;
    // A unit text was typed since the open board file was last read or
    // written. The unit texts also take what the board answers to Sensor
    // Setup's reads; those are the board's, not the user's changes.
    bool unitsTyped = false;

    // The open board file. Board files are read and written whole, so the
    // open file is the one dbopen has read and dbsave writes. Only a regular
    // file that is there opens (a missing one is not made anew); a failed
    // open leaves the previous file open.
    bool openBoardFile(const QString& path, FileError* err = nullptr);
    void closeBoardFile();
    bool boardFileOpen() const { return boardfile != 0 && !boardFilePath_.isEmpty(); }
    QString boardFilePath() const { return boardFilePath_; }

    // Writes the record array with the global fields to the open board file;
    // reads the open board file into the array and restores the global
    // fields. Errors are shown; false when the procedure stopped at one.
    // A file longer than every record opens with its first records (said
    // once), and saves keep what lies past them as it was.
    // After a read that stopped at an error, every save to that file is
    // refused (with a message naming it) until a board file reads whole.
    bool dbsave();
    // The same with no message shown: why it failed goes to *why, naming
    // the file ("board1.KVL was not read completely", "board1.KVL is
    // read-only: permission denied"). For runs that report in their own way.
    bool dbsave(QString* why);
    // What dbsave would refuse now, found with nothing written: no board
    // file open, a board file not read completely, or one a save cannot
    // write, in the words of dbsave(why); empty when it would write.
    QString saveRefusal() const;
    // Why the open board file is only viewed (a file manager's copy, or not
    // its board's file): nothing of it is saved or sent, and a Send takes
    // nothing of its window; empty for any other.
    QString viewedOnlyWhy() const;
    // The open board file was read whole by its last dbopen: the array and
    // the global fields are that file's own.
    bool boardFileReadWhole() const { return boardFileOpen() && boardFilePath_ != unreadBoardFile_; }
    // tellLonger: say that a longer file was read in part (not when the
    // file open now is only opened again).
    bool dbopen(bool tellLonger = true);

    // Record copies, one pair a data set: save<X> has the window pack its
    // hidden lists and copies them into the array, open<X> copies the records
    // into the lists and has the window unpack them. Neither touches the
    // file. An error of a window routine ends the copy: it is passed back in
    // err, or shown when the caller passes none.
    bool savehol(FileError* err = nullptr);
    bool openhol(FileError* err = nullptr);
    bool passwordopen(FileError* err = nullptr); // the same as openhol
    bool savedaily(FileError* err = nullptr);
    bool opendaily(FileError* err = nullptr);
    bool savetolvanex(FileError* err = nullptr);
    bool opentolvanex(FileError* err = nullptr);
    bool savesetpoint(FileError* err = nullptr);
    bool opensetpoint(FileError* err = nullptr);
    bool savevav(FileError* err = nullptr);
    bool openvav(FileError* err = nullptr);
    bool savekwh(FileError* err = nullptr);
    bool openkwh(FileError* err = nullptr);
    bool savepboverride(FileError* err = nullptr);
    bool openpboverride(FileError* err = nullptr);
    bool savedemand(FileError* err = nullptr);
    bool opendemand(FileError* err = nullptr);
    bool savealarm(FileError* err = nullptr);
    bool openalarm(FileError* err = nullptr);
    bool savedidoalarm(FileError* err = nullptr);
    bool opendidoalarm(FileError* err = nullptr);
    bool savehismode(FileError* err = nullptr);
    bool openhismode(FileError* err = nullptr);
    bool saveaccess(FileError* err = nullptr);
    bool openaccess(FileError* err = nullptr);
    bool savelocking(FileError* err = nullptr);
    bool openlocking(FileError* err = nullptr);
    bool savereset(FileError* err = nullptr);
    bool openreset(FileError* err = nullptr);
    bool saveleadlag(FileError* err = nullptr);
    bool openleadlag(FileError* err = nullptr);
    bool saveanalogout(FileError* err = nullptr);
    bool openanalogout(FileError* err = nullptr);
    bool savelitecontrol(FileError* err = nullptr);
    bool openlitecontrol(FileError* err = nullptr);
    bool saveiosetup(FileError* err = nullptr);
    bool openiosetup(FileError* err = nullptr);
    bool savekwstat(FileError* err = nullptr);
    bool openkwstat(FileError* err = nullptr);
    bool savebillstat(FileError* err = nullptr);
    bool openbillstat(FileError* err = nullptr);
    bool saveglobalcomm(FileError* err = nullptr);
    bool openglobalcomm(FileError* err = nullptr);

    // Refresh every loaded data-set window from the array (after dbopen),
    // collect every loaded data-set window into it (before dbsave), and tell
    // whether a window of that name is loaded (sets the flag dbopen reads).
    void updateform();
    bool saveform(FileError* err = nullptr);
    void formstat(const QString& name);
    bool formLoadedFlag() const { return formLoaded_; }

    // Board-file switch: point the board-file list at the job directory,
    // and make entry filecnt of the list the open board file.
    void getpath();
    // userOpens: the user steps to the file (Previous, Next), and is asked
    // what a stray copy or another file naming its board leaves open, as
    // Open Job asks.
    void filechange(bool userOpens = false);

private:
    QString boardFilePath_;
    // The folder the board file was opened from (device and inode): a save
    // writes the file there or not at all.
    std::pair<quint64, quint64> boardFolder_{};
    FileError boardFolderChanged() const;
    // The board file as read (device and inode, links followed, its type
    // and birth time, and its size and modification time), taken again
    // after each save of ours: a save goes to that file as it was read, as
    // editors keep to the file they opened. An inode number is reused once
    // its file is gone: another file (or a folder) made at the name may
    // take it, so the same file is also of the same type and, where the
    // file system keeps it, born at the same time.
    struct BoardFileId {
        quint64 dev = 0;
        quint64 ino = 0;
        quint32 type = 0;     // st_mode & S_IFMT
        qint64 birthNs = -1;  // -1 where the file system keeps no birth time
        qint64 size = -1;
        qint64 mtimeNs = 0;
        bool taken() const { return dev != 0 || ino != 0; }
        bool sameFile(const BoardFileId& o) const
        {
            return dev == o.dev && ino == o.ino && type == o.type &&
                   (birthNs < 0 || o.birthNs < 0 || birthNs == o.birthNs);
        }
        bool operator==(const BoardFileId&) const = default;
    };
    BoardFileId boardFileId_{};
    // The open board file's name was a link when it was read or last saved:
    // the file read stands under another name of its own (the link's
    // target), which is no name the file was renamed to.
    bool boardFileViaLink_ = false;
    // The identity of the file at path, links followed; false where none
    // can be looked at (errno tells why).
    static bool fileIdAt(const QByteArray& path, BoardFileId* id);
    void takeBoardFileId();
    // What stands at the open board file's name now, against the file read.
    enum class AtName {
        Opened,   // the file read, as it was read
        Gone,     // nothing: renamed or removed since
        Replaced, // another file (one made anew, renamed or copied there, or another's save put there)
        Changed,  // the file read, written since by another save (its size or time differ)
    };
    // *nowName gets the name the file read has now in its folder, where it
    // is still there under another name; *found what stands at the name in
    // its place where that is no file ("a folder"), else it is left empty.
    AtName boardFileAtName(QString* nowName, QString* found = nullptr) const;
    // True when the open board file's path names no file any more (renamed
    // or removed since it was opened).
    bool boardFileGone(QString* nowName) const { return boardFileAtName(nowName) == AtName::Gone; }
    // Why the open board file is not saved as it is named now: it is not its
    // board's file (or a copy only viewed), it has gone from its name, or
    // the file at its name is not the one read; empty when none is so.
    QString notSavedWhy() const;
    // The board file whose last read stopped at an error: the array holds
    // only part of it, so it is never written until a read succeeds.
    QString unreadBoardFile_;
    bool formLoaded_ = false;

public:
    // ---------------- version check ----------------
    // Reads the clock and firmware version of the board at timedate.address
    // (command 7) and, from a good reply only, sets the board type, status-bar
    // panel 3, the board's year and the firmware-version caption. Once the
    // board answered its version on this connection, a check that fails
    // leaves the link's failure flags as they were too: the caller's own
    // frames decide its outcome (see versionCheckFailed).
    void version_chk();
    // Before a Send of a window's set laid out by the firmware (see
    // laidOutByFirmware): a board whose version was not answered on this
    // connection is asked for it first (twice, as send-all asks); the
    // refusal to tell when it still is not, else empty.
    QString firmwareRefusal(const QString& window, const QString& what);
    // After a send's version check: the caption takes the version the board
    // at that address answered on this connection, where it answered (a
    // check that failed leaves a board file's version there, a new job's
    // "000"), so that it lays out what goes to that board.
    void useAnsweredVersion(int address);
    // The board at that address answered its firmware version on this
    // connection: it is that board's version from now on, and the caption
    // shows it (see layOutFor).
    void boardAnswered(int address, double version);
    // The caption takes the version the board at that address answered.
    // Where the open board file is that board's and was laid out for the
    // version the caption held (its own, a new job's "000"), its records
    // move into the board's layout first (jobstore::relayRecords), so that
    // every window is filled, shows and sends in the board's layout.
    void layOutFor(int address, double version);
    // The windows whose sets the open board file held for another version
    // than its board answered, left blank by layOutFor since the file was
    // read: nothing of them is the board's to send as the file holds it.
    const QStringList& blankedForVersion() const { return blankedForVersion_; }
    // The set of that window was copied into the array in the board's
    // layout (a save<X>): where the open board file was kept for a version
    // that lays the set out otherwise, the file can no longer keep its own
    // layout for it (see dbsave and jobstore::relayRecords).
    void savedInBoardLayout(const QString& window);
    // The board's two-digit year from the last good version check ("05");
    // the history retrieval dates its files with it.
    QString yre;
    // The main window's own transfer arrays (the alarm-memory procedures use
    // the same pair). Element 0 is unused; a reply needs elements 1-110.
    std::vector<std::int16_t> txd = std::vector<std::int16_t>(111, 0);
    std::vector<std::int16_t> rxd = std::vector<std::int16_t>(111, 0);

    // ---------------- periodic refresh, send-all, alarm memory ----------------
    // One pass of the periodic refresh over the loaded data-set windows.
    void autoupdate();
    // Timer1's tick: a pass, unless one is running or the link is busy.
    void Timer1_Timer();
    bool refreshRunning() const { return refreshRunning_; }
    // Sends every loaded data-set window to the current board.
    void savetoboard();
    // The "Send To Controller" press: send-all at once when the link is
    // free (true); otherwise the send waits for the line in view, panel 2
    // saying so, and runs once the running exchange has ended, with the data
    // sets the windows hold then. When it can no longer run (the link went
    // down, another board file was opened, the exchange was aborted, the
    // program ends) the user is told that nothing was sent. first runs just
    // before send-all, done after it or after the telling.
    bool sendAtPress(std::function<void()> first, std::function<void()> done);
    // The last press's send-all ran (false: nothing was sent).
    bool lastSendRan() const { return lastSendRan_; }
    static const QString kSendWaits;
    // What a Send reads first from the board, shown in panel 2 over the
    // link's own texts until it is cleared (an empty text).
    void showSendReading(const QString& text);
    // Told when a Send is pressed while another one waits for the link.
    static const QString kSecondSendRefused;
    // A Send pressed while another waits for the link is refused before it
    // stores or changes anything: true, after telling so, when it is.
    bool refuseSecondSend();
    // Whether the last send-all counted a window as failed.
    bool lastSendFailed() const { return lastSendFailed_; }
    // A data-set send refused because a value it would carry is not the
    // board's (read from another board or over another link, or from
    // another board file): nothing of it was written. Told once, by the
    // send-all or bulk pass it ran in (or at once outside them).
    void sendRefused(const QString& text);
    // The refusals noted since the last call, each once; none left after.
    QStringList takeSendRefusals();
    // The last send-all refused a window so (told already).
    bool lastSendRefused() const { return lastSendRefused_; }
    // While it lives, refusals are collected for the caller to tell.
    class CollectRefusals {
    public:
        CollectRefusals();
        ~CollectRefusals();
        CollectRefusals(const CollectRefusals&) = delete;
        CollectRefusals& operator=(const CollectRefusals&) = delete;
    };
    // Board-memory services: read almdatareturn bytes at almpos of board
    // alm_adr; write a 0 there; write the 0 at 1614 of board 1.
    void almreceive();
    void almreset();
    void enableglobalflg();

    // ---------------- print to file ----------------
    // Asks for the report file's name and keeps it in pfile. False when no
    // name was chosen: nothing is to be written then.
    bool printdbox();
    // Writes the report of the open board file to pfile with the sections
    // ticked in the "Print To File" window. False, after the message, when
    // the report could not be written.
    bool printdat();
    // Moves to the next board file of the job (stays at the last one).
    void printnext();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    bool closeEndsProgram() const override { return true; }
    void controlsReleased() override;

private:
    void endProgram();
    // The user answered Yes to Exit: what was waiting for the line is
    // dropped without a word.
    bool exitAnswered_ = false;
    bool exitQuestion();

    struct Ui;
    Ui* ui_ = nullptr;
    bool alarmShown_ = false;
    bool ended_ = false;
    bool refreshRunning_ = false;
    bool sendFailed_ = false;
    QStringList sendRefusals_;
    bool lastSendRefused_ = false;
    // The press's Send read the version just now (firmwareRefusal): send-all
    // does not ask again.
    bool versionTriedForSend_ = false;
    QStringList blankedForVersion_;
    // The board file as its records lie on disk, where the board's layout
    // moved some of them (layOutFor): the file it was read from, its
    // version record, the file's own text of each record moved, and the
    // sets laid out otherwise that were saved in the board's layout since.
    QString keptFile_;
    QString keptVersion_;
    QMap<int, QString> keptRecords_;
    QStringList replacedForVersion_;
    int collectingRefusals_ = 0;
    bool lastSendFailed_ = false;
    bool sendWaiting_ = false;
    QString sendReading_;
    bool lastSendRan_ = false;
    int sendRetry_ = 0;
    void sendAllNow();
};

inline Form1& form1()
{
    return win<Form1>();
}

} // namespace tvx
