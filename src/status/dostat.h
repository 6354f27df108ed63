#pragma once
// The "System Status" window: the live view of the board at the current
// address. It is thin over the live-data object (livestatus.h): its timer
// runs the refresh tick, its controls show the page state after every step,
// and its buttons start the writes, the board-file stepping and the close.
//
// Other windows reach it by name: dataSetWindow("dostat") runs its public
// procedures ("oireceive", "soload", "logicvarreceive", ...) and reads its
// integer variables ("adrcnt", "cmdenb", ...); in this folder, live() gives
// the whole live-data object.

#include "app/datasetwindow.h"
#include "common/controlindex.h"
#include "status/livestatus.h"
#include "status/zones/zonebox.h"

#include <QString>
#include <memory>

class QCheckBox;
class QPushButton;
class QTimer;

namespace tvx {

class FileListBox;

class Dostat : public DataSetWindow {
    Q_OBJECT
public:
    static constexpr const char* kName = "dostat";
    // "&Reset" refused: the time accumulation shown was not read from the
    // board open now, over the link open now.
    static constexpr const char* kResetNotRead =
        "Reset Was Not Carried Out: The Time Accumulation Was Not Read From This Board Since It Was Opened Or "
        "Connected. Tick Auto - Update To Read It, Untick It, Then Type The New Values And Press Reset.";
    Dostat();
    ~Dostat() override;

    status::LiveStatus& live() { return live_; }
    zones::ZoneBox& zoneBox() { return zones_; }

    // ---- heat-pump logic variables (lvpos, logicvardata, lvcommflg of live()) ----
    bool qorlogicvarreceive();
    bool qorlogicloadvar(); // false: refused or not taken

    // ---- the timer and its tick ----
    void ditimer_Timer();
    bool timerEnabled() const;
    int intervalMs() const { return intervalMs_; } // in program milliseconds

    // ---- buttons and boxes ----
    void autorec_Click();
    void Command1_Click();
    void iodone_Click();
    void mbtype_Click(int index);
    void donext_Click();
    void doprev_Click();
    void Frame1_DblClick();
    void Frame3_DblClick();

    // ---- board-file stepping ----
    void autonext();
    // userOpens: a press of Previous or Next steps to it, asking what Open
    // Job asks of it.
    void filechange(bool userOpens = false);

    QAbstractButton* exitButton() override;

    // A close waits for the running tick, or the zone-box Send, to unwind;
    // the window is off the screen already when the close went ahead.
    bool closing() const { return closeAfterTick_ || closeAfterSend_; }
    void reopenAfterClose() { reopen_ = true; }

    // Copies the page state into the controls (after every display step).
    void render();

protected:
    QWidget* createForm() override;
    void Form_Load() override;
    bool Form_QueryUnload(UnloadMode mode) override;
    void controlsReleased() override;

private:
    void aftertick();
    // A zone-box Send has ended: a close asked for meanwhile is carried out.
    void sendOver();
    // The board file, job or link changed: what was read from the board
    // open until now goes.
    void dropBoardValues();
    void setjoblist();
    // Another job is open: the board-file list shows its files.
    void jobChanged();
    void step(int delta);
    void vavdbopen();
    void vavdbload();

    status::LiveStatus live_;
    std::unique_ptr<QTimer> ditimer_;
    int intervalMs_ = 1000;
    int exitcnt_ = 0;
    zones::FormZoneLink zoneLink_;
    zones::ZoneBox zones_{zoneLink_};
    bool closeAfterTick_ = false;
    bool closeAfterSend_ = false; // closed while a zone-box Send ran
    bool pageSending_ = false;    // the set-up Send of the zone-box page runs
    bool stopSending_ = false; // the link's abort flag was set for the close
    bool reopen_ = false;      // opened again while the close waited
    QString listJob_;          // the job folder the board-file list shows
    bool renderPending_ = false;

    ControlIndex page_;     // the whole window
    ControlIndex zonePage_; // the zone-box tab
    QCheckBox* autorec_ = nullptr;
    QCheckBox* slowmode_ = nullptr;
    QCheckBox* globalenb_ = nullptr;
    QPushButton* iodone_ = nullptr;
    FileListBox* dojobfile_ = nullptr;
};

Dostat& dostat();

// Registers the window by name and its opener (the "&Board Status" menu).
void registerDostat();

} // namespace tvx
