#pragma once
// The bulk transfer window: sends the ticked data sets of the open board
// file, or of every board file of the job, to the boards, or retrieves them
// from the boards into the board files, in one run.
//
// Each data set travels through its own window, reached by name: the main
// window fills it from the record array, the window sends or reads it, and
// on a retrieve the main window stores it back. A data set whose window is
// not in the program is logged and counted as failed.

#include "app/datasetwindow.h"
#include "transfer/passsteps.h"
#include "transfer/tally.h"

#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

class QTextDocument;

namespace tvx {

class FileListBox;

class Dwnload : public DataSetWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "dwnload";
    Dwnload();

    // ---- public variables ----
    std::uint8_t dlcnt = 0;  // output 1-8 of the daily schedule being sent or read
    std::int16_t delay = 0;  // milliseconds waited by secdelay
    bool dlmode = false;     // false send, true retrieve

    // ---- public procedures ----
    void dlload();    // send pass over the current board file
    void dlreceive(); // retrieve pass over the current board file
    void chekall();   // "Clear All" applied to the boxes
    void clrerror() { tally_.clear(); }
    void errorstatus();
    bool filechange(); // entry brdindex of the job-file list; true when it opened
    void dldisplay();
    void dlldvar();
    void secdelay();

    // ---- buttons ----
    void dlapply_Click();
    void dlcancel_Click();
    void dlexit_Click();

    // Opens the window modal as the main window's menu does.
    void openAs(bool retrieve);

    // ---- state ----
    const QString& logtext() const { return logtext_; }
    const transfer::Tally& tally() const { return tally_; }
    bool running() const { return running_; }
    int retryCount() const;

    // ---- controls ----
    QCheckBox* box(transfer::Box b);
    QCheckBox* dlall();
    QRadioButton* brddl();
    QRadioButton* sysdl();
    QLabel* brdcnt();
    FileListBox* jobfile();
    QPlainTextEdit* dlstat();
    QPushButton* dlapply();
    QPushButton* dlcancel();
    QAbstractButton* exitButton() override;

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    enum class Outcome { Done, Stopped };
    void pass(bool retrieve);
    bool prologue(const QString& fileName, bool retrieve);
    Outcome runStep(const transfer::PassStep& s, bool retrieve, const QString& fileName);
    Outcome runDaily(const transfer::PassStep& s, bool retrieve, const QString& fileName);
    // One try of a data set; true when it failed.
    bool tryOnce(const transfer::PassStep& s, const std::function<void()>& attempt);
    // One data set's tries; true when its last try failed.
    bool tries(const transfer::PassStep& s, bool logEachTry, const std::function<void()>& attempt, bool* stopped);
    // What a read of the board gives back of a data set just sent: the
    // window's own read-back, as its Send makes it (a board that refuses
    // the read has stored what it took).
    BoardHolds readBack(const transfer::PassStep& s, DataSetWindow* w, int entry);
    // A sent data set the link cannot be certain of is decided by the
    // board's memory: read back, sent again while it differs and the tries
    // allow, failed then. `failed`: the link's verdict, which stands where
    // the line was certain, and where no read gives the set back. `refill`
    // puts the board file's data set back in the window; `attempt` is one
    // try. True when the set failed.
    bool settle(const transfer::PassStep& s, DataSetWindow* w, bool failed, int entry, bool logEachTry,
                const std::function<void()>& refill, const std::function<void()>& attempt, bool* stopped);
    // The pass's frames so far left the link uncertain.
    bool doubtful() const;
    // Sets the pass called stored while the link was certain: read back at
    // the pass's end when it is no longer (a reply that came late, or one
    // too many, may have been one of theirs).
    struct Unsettled {
        const transfer::PassStep* step;
        int output; // daily output 1-8, 0 for none
        int tries;  // its retries spent
    };
    void settleLeftovers(const QString& fileName);
    void logWrite(const QString& text);
    // A board file the run could not serve: the line why, and a summary
    // that counts it, unless it is passed over on purpose (not counted).
    void skipBoard(const QString& fileName, const QString& why, bool counted = true);
    // Copies a read data set into the record array (a retrieve's store);
    // false, with a log line naming it, when it could not be stored.
    bool storeStep(const char* saveProc, int entry, const QString& fileName);
    QString passFileName() const;
    bool boxTicked(transfer::Box b);

    struct Ui;
    Ui* ui_ = nullptr;
    std::uint8_t dlstop = 0;
    std::int16_t brdindex = 0;
    std::uint8_t retrycnt = 0;
    QString logtext_;
    // The log box as the last log line left it (its document and that
    // document's revision): while it is so, the next line is added at its
    // end instead of the whole log being put in again.
    QPointer<QTextDocument> logDoc_;
    int logRevision_ = -1;
    QString passFile_; // the board file of the running pass
    QList<int> stored_; // failure entries of the data sets the running pass stored
    std::uint64_t passDoubts_ = 0; // the link's doubts when the running pass started
    std::vector<Unsettled> unsettled_;
    transfer::Tally tally_;
    QStringList dlsel = QStringList(14);
    bool running_ = false;
};

Dwnload& dwnload();

} // namespace tvx
