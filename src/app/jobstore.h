#pragma once
// The job store: the record map that ties every data set to its fixed
// records of the board file, the refresh and collection tables of the main
// window, job and board-file names, and the board-file switch that the main
// window and the status, history, transfer and diagnostic windows share.
//
// The board file and the record array themselves belong to the main window
// (form1.h, "job store" section); this header holds the tables and the
// helpers around them.

#include "common/fileerror.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tvx {
class FileListBox;
class Window;
}

namespace tvx::jobstore {

// ---------------------------------------------------------------------------
// Board file

constexpr int kRecordLength = 128;
constexpr int kRecordCount = 1695;
constexpr const char* kBoardPattern = "*.KVL";

// ---------------------------------------------------------------------------
// Record map: one member a data set.

enum class Copy {
    Numeric, // opening gives the list item the decimal text of the record's numeric value
    Text,    // opening gives the list item the record's text unchanged
};

// A run of records r1..r2 filled from consecutive list items. A list's item
// numbers continue from one of its segments to the next.
struct Segment {
    int first;
    int last;
};

struct ListMap {
    const char* list; // object name of the window's hidden list box
    std::vector<Segment> segments;
};

struct Member {
    const char* window;   // object name of the data-set window
    const char* saveProc; // form1 procedure that stores the window
    const char* openProc; // form1 procedure that fills the window
    const char* pack;     // the window's pack routine
    // The unpack routine, then the routines an open runs after it.
    std::vector<const char*> unpack;
    Copy copy;
    std::vector<ListMap> lists;
    // The digital alarms move to other records from firmware version 32.
    std::vector<ListMap> listsFrom32 = {};
    enum class Extra {
        None,
        HistoryMode,    // record 611 also sets form1.histmode
        AccessPosition, // record 805 holds Access.dbposition
    } extra = Extra::None;
};

const std::vector<Member>& recordMap();
const Member* memberForWindow(const QString& window);
const Member* memberForProcedure(const QString& saveOrOpenProc);

// The lists and segments a member uses at the given firmware version.
const std::vector<ListMap>& listsAt(const Member& m, double firmwareVersion);

// Whether the record array holds the member's set as a save of that set
// wrote it: one of its records (in the lists named, or any) is filled. A
// record another set shares (1470 and 1487, written by Sensor Setup) tells
// nothing of this set, and a blank record was never written by a save.
bool setSaved(const Member& m, const QStringList& records, double firmwareVersion, const QStringList& lists = {});

// Store the window's data set into the record array / fill the window from
// it. Both load the window (without showing it) when needed. A window the
// program does not have is passed over. Errors of the window's routines end
// the copy and come back in err (nothing is shown).
bool saveDataSet(const Member& m, FileError* err);
bool openDataSet(const Member& m, FileError* err);

// ---------------------------------------------------------------------------
// Window refresh (after a board file has been read) and collection (before
// the whole board file is written): the steps run for each loaded window.

struct Step {
    enum Kind {
        Store,   // a form1 save<X> / open<X> procedure (name)
        Routine, // a routine of a window (window.name)
        Unload,  // unload the window
        Focus,   // move the input focus to the window's box (name) when visible
    } kind;
    const char* window;
    const char* name;
};

struct Row {
    const char* window;
    std::vector<Step> steps;
};

const std::vector<Row>& refreshTable();
const std::vector<Row>& collectionTable();
const Row* refreshRow(const QString& window);
const Row* collectionRow(const QString& window);
// Runs the steps in order; the first error ends the row (err is set).
bool runSteps(const std::vector<Step>& steps, FileError* err);

// ---------------------------------------------------------------------------
// Names typed by the user

// A plain file or folder name: not empty or blank, no path separator, not
// "." or "..", no control character.
bool isPlainName(const QString& name);
// True when the path lies inside the program folder (the job area), never
// the folder itself: where it resolves to, or by its name where every link
// on the way down from the program folder may be trusted (the user's own,
// root's, or its folder owner's; a job folder that is such a link leads
// anywhere). why names a link that may not, when one kept the path out.
bool insideJobArea(const QString& path, QString* why = nullptr);
// Which links lead into the job area by name: those trusted for a change
// made there, or any link for a file only read.
enum class LinksFollowed { Trusted, Any };
// True when the name at path stands in a folder of the job area: the folder
// is resolved, or reached by links as above; the last component is not
// resolved (a link there may lead anywhere).
bool nameInsideJobArea(const QString& path, QString* why = nullptr, LinksFollowed links = LinksFollowed::Trusted);
// The one rule for a job (site) name, wherever one is typed: the name
// becomes a folder of the program folder and the key of the job's site
// record, a 32-byte field of Windows-1252 text with trailing blanks cut, so
// a name that field cannot hold as typed would never be found again. The
// refusal's text, as the New Job window words it; empty when the name is
// accepted. An empty name is left to each window's own message.
QString jobNameRefusal(const QString& name);

// Joins a folder and a name with one separator.
QString joinPath(const QString& dir, const QString& name);
// The last component of a path (blanks kept; trailing separators ignored).
QString lastComponent(const QString& path);

// Board address of a board file by its name: "board<N>.KVL" (N = 1..255,
// letter case counts), or any name with an underscore whose three following
// characters begin with the address ("plant_012.KVL" is board 12). Nothing
// when the name yields no address or one above 255.
std::optional<int> boardAddressFromName(const QString& fileName);

// Whether a board file's name is a plain name of its board: boardN.KVL, or
// a name whose first underscore is followed by the address's digits and
// ".KVL" alone, with no "copy" before it. The names a file manager gives a
// copy ("plant_001 - Copy.KVL", "Copy of plant_001.KVL", "plant_001
// (2).KVL") are not plain, though their address is the original's.
bool plainBoardName(const QString& fileName);
// The plain board-file name a file manager's copy was made of
// ("board1 - Copy.KVL", "Copy of board1.KVL", "board1 (2).KVL", "board1
// copy.KVL" and "board1 (copy).KVL" were made of board1.KVL); empty for a
// name that is no such copy's.
QString copiedName(const QString& fileName);

// One board, one file: what the board file fileName of the job folder is
// to the board its name gives. A file alone in naming its address is that
// board's file. Of two or more naming one address, the board's file is the
// one the user chose in this run of the program, else the one plain name
// among them; where none is known, none of them is. A file that is not its
// board's talks to no board: nothing goes to a board from it, and it is not
// saved (it is opened for viewing), and bulk runs pass it over, saying why.
// A file manager's copy of a board file is a backup: where it is not the
// board's file (a copy of boardN.KVL never is: its name gives no address),
// it is only viewed, and why says how to use what it holds. A name that
// leads to another board's file (by device and inode: a link into it, or a
// second name of it) is no board's file either: written, it would change
// that board's file.
struct BoardOfFile {
    std::optional<int> named; // the address the name gives
    bool boards = false;      // it is the board's file of that address
    QStringList sharing;      // the job's board files naming that address, this one among them
    QString boardFile;        // the board's file of that address, where one is known
    QString copyOf;           // the board file it is a file manager's copy of, where it is viewed as one
    // Another board's file of the folder that this name is (a symbolic link
    // into it, or a second name of that file): no board's own file.
    QString leadsTo;
    // Why it talks to no board though its name gives one, or is a copy
    // viewed: nothing of it is then sent or saved.
    QString why;
    bool viewedOnly() const { return !boards && !why.isEmpty(); }
};
BoardOfFile boardOfFile(const QString& folder, const QString& fileName);
// The user's word that fileName is the board's file of the address its
// name gives, among the files of folder naming it; it holds for the run
// while each of those files stands in the folder (a copy added beside them
// does not undo it).
void chooseBoardFile(const QString& folder, const QString& fileName);
// Asks whether fileName, one of the files of folder naming one address
// where none is known to be the board's, is that board's file; a Yes is
// chosen as above. True when it is the board's file now.
bool askBoardFile(const QString& folder, const QString& fileName);

// The entry of a list of board files that "the first board file of the
// job" means: the first that is its board's file (a copy an installer left
// beside the board files, "board1 - Copy.KVL" or "Copy of plant_001.KVL",
// sorts before them and is not); else the first whose name gives an address
// (its open asks which file is the board's); the first entry when none does.
int firstBoardEntry(const FileListBox* list);

// One board of the open job: the address a board file the job lists gives,
// and the board's own file of that address (empty where two or more files
// name it and none is known as the board's: boardOfFile).
struct JobBoard {
    QString fileName;
    int address = 0;
};
// The boards of the open job, as every action over "all boards" reaches
// them: the board files of the main window's board-file list (the job's
// files as they are now, with those added or deleted since the job was
// opened), in the list's order, each at the address its own name gives. A
// file whose name gives no address has no board and is left out; each
// address comes once, with its board's own file: never a copy naming it
// that sorts first, and none where none is known (jobBoardClashes says
// why). Empty while no job's list is shown.
std::vector<JobBoard> jobBoards();
// Why the addresses the open job's list names more than once, with no file
// known to be the board's, are passed over: one text an address.
QStringList jobBoardClashes();

// ---------------------------------------------------------------------------
// Board-file switch

// Points a board-file list at a job folder: its "*.KVL" files.
void showBoardFiles(FileListBox* list, const QString& dir);

enum class SwitchErrors {
    FixedTexts,       // only "Bad Filename or Number", "File not Found", ... by number
    FileErrorTexts,   // "File Error " number, three blanks, description
    FileErrorTwoGaps, // "File Error  " number, two blanks, description
};

struct SwitchOptions {
    // Blanks before "Kestrix" in the window caption, and the text between
    // the version and the path.
    QString captionLead = QStringLiteral("  ");
    QString captionGap = QStringLiteral("    (");
    bool refreshWindows = true; // run form1.updateform after reading
    bool setPanel4 = true;
    bool setJobState = true; // sysmode and jobstat := 1
    SwitchErrors errors = SwitchErrors::FixedTexts;
    // The user opens the file by name (Open Job): one who chose to view
    // what a stray copy beside it holds is asked again (savecopy.h).
    bool asksViewerAgain = false;
    // The user opens the file (a list click, Previous or Next, Open Job, a
    // site pick): where it is one of the files naming one address and none
    // is known to be the board's, the user is asked whether it is.
    bool asksBoardFile = false;
};

// True (after the message "No Board Address In File Name ...") when the open
// board file's name carries no board address: connecting, sending and
// reading need a board and are refused.
bool refuseWithoutBoard();
// Why a run over all boards (a bulk transfer, a history retrieval) passes
// over the board file fileName of the job folder, in the words its log and
// status give: its name gives no board address, or it is not its board's
// file (see BoardOfFile). Empty for a board's file.
QString passedOverReason(const QString& folder, const QString& fileName);
// The board's own file that the board file fileName of folder stands beside
// as a copy, where it does: a file naming the board of a file known to be
// that board's (see BoardOfFile), or a file manager's copy of a boardN.KVL
// that is its board's ("board1 - Copy.KVL", "Copy of board1.KVL", "board1
// (2).KVL"), whose name gives no address. A run over all boards passes such
// a file over on purpose: it names it and counts no failure, for the board
// is served from its own file. Empty for any other file.
QString copiedBoardFile(const QString& folder, const QString& fileName);
// True (after the messages a save shows for it) when no board file is open,
// as after a switch to one that could not be opened: the board last open is
// not the current one any more, so nothing is sent to or read from a board.
bool refuseWithoutBoardFile();

// The caption of the main window while a board file is open.
QString openFileCaption(const QString& lead, const QString& gap, const QString& path);

// Makes the board file at path (bare name fileName) the open board file:
// checks the name, opens (a missing file is not made anew) and
// reads it, publishes its path, name and address, refreshes the
// loaded windows and names it in the status bar and caption. The board file
// that was open is closed first: when the new one cannot be opened, a
// message names it and what is wrong with it, no board file is open (saves
// fail with 52) and the caption and status bar name none. True when the new
// file is open.
bool switchBoardFile(const QString& path, const QString& fileName, const SwitchOptions& options = {});

// Before a run over the board files at paths (a bulk run, a print of every
// file) no one may be there to answer during: asks now about each copy a
// cut save left beside one that nobody has answered for (savecopy.h). The
// run then holds such questions (StrayQuestionsHeld) and passes over a file
// still unanswered (strayCopyUnanswered), saying why. The open board file,
// when asked about, is read again as its answer has it.
void askStrayCopiesFirst(const QStringList& paths);
// Why a run passes over the board file fileName: a copy beside it waits
// for an answer.
QString strayUnansweredText(const QString& fileName);

// Shows a file error as a switch or job window reports it.
void reportFileError(const FileError& e, SwitchErrors style);

// ---------------------------------------------------------------------------
// The connection window as the job store uses it. The connection window
// installs these when it loads; until then the job store keeps the values
// itself (fallback()) and the Open Job window goes on without it.

struct Links {
    std::function<QString()> phonedat;                      // comm.phonedat
    std::function<QString()> setstring;                     // comm.setstring
    std::function<QString()> baudbox;                       // text of comm.baudbox
    std::function<void()> loadConnection;                   // load comm without showing it
    std::function<void()> addsystem;                        // comm.addsystem
    std::function<void(const QString&)> findSite;           // AutoType1 := text; comm.findsysname
    std::function<void(Window* owner)> showConnectionModal; // show comm modal
};
Links& links();
void resetLinks();

struct FallbackValues {
    QString phonedat;
    QString setstring;
    QString baudbox;
};
FallbackValues& fallback();

} // namespace tvx::jobstore
