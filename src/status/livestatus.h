#pragma once
// The live status of the board at the current address: the status window's
// data engine, in plain code. It holds the public variables that the graphic
// screens read and write (setpoints, meters, logic variables, the poll mask
// and the success flags), the page state that the window shows (the text and
// colour of every status field, by control name), and the reads, writes,
// poll cycles and refresh tick that fill them. The window drives the tick
// from its timer and copies the page state into its controls; nothing here
// touches a widget.
//
// Every exchange goes through the one link, one at a time: a tick is skipped
// when it would start inside another tick or while another exchange waits.

#include "app/livedata.h"
#include "common/command.h"
#include "link/frame.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tvx::status {

// Colours as the board's windows give them (RGB numbers, red in the low byte).
constexpr int kRed = 255;
constexpr int kGreen = 65280;

// One status field as shown: its text and back colour (none: the system colour).
struct Shown {
    QString text;
    std::optional<int> colour;
};

// What the graphic screens lend the status window while they show a screen.
// Unset members stand for "no graphic window".
using GraphicHooks = livedata::GraphicHooks;

// The zone-box half of the window, lent by the zone-box pages. Unset: the
// board type's cycle does nothing.
struct ZoneBoxHooks {
    std::function<void()> vavpoll;
    std::function<void()> qorpoll;
    // Poll-mask bits 32 and 64: true when the box answered any of them.
    // Bit 32's reads take the heating setpoint too (true) for a VAV box
    // whose heating control setpoint the screen shows and whose bit-64
    // reads do not come: that control setpoint is worked out from it.
    std::function<bool(bool)> vavdata;
    std::function<bool()> vavmodes;
    std::function<void()> clear;    // blanks what was read from the box
    std::function<void()> newReads; // the tick's reads begin
};

class LiveStatus {
public:
    LiveStatus();

    // ---------------- public variables ----------------
    std::uint8_t adrcnt = 0;
    std::int16_t temp = 0;
    std::int32_t autocnt = 0;
    std::int16_t listcnt = 0;
    bool inpflg = false;
    // Occupied setpoints of outputs 1-8 as the scaling of input n shows them;
    // soload takes a setpoint put in back to a count with the same scaling.
    std::array<QString, 9> setpoint;    // 1..8
    std::array<QString, 9> setbackcool; // 1..8
    std::array<QString, 9> setbackheat; // 1..8
    std::uint8_t socnt = 0;
    std::int16_t cmdenb = 0;
    bool chktype = false;
    // Analog-output setpoints 1-4 as the board's counts, read and written.
    std::array<QString, 5> aosetpoint;                                // 1..4
    std::array<QString, 5> kwhmeter, kwmeter, kwpmeter, kwptimemeter; // 1..4
    double lvpos = 0;
    QString logicvardata;
    bool aicommflg = false;
    bool dodicommflg = false;
    bool aocommflg = false;
    bool tschcommflg1 = false;
    bool tschcommflg2 = false;
    bool setpcommflg = false;
    bool metercommflg = false;
    bool lvcommflg = false;
    std::uint8_t lvdatacnt = 0;
    // The zone box's CPU versions as the last answered CPU-version read left
    // them (empty until one is answered); the firmware loader starts from them.
    QString cpu1ver, cpu2ver;

    // The public variables by name ("setpoint3", "kwhmeter1", "lvpos",
    // "aocommflg", ...), as text; false for a name there is none of.
    std::optional<QString> variable(const QString& name) const;
    bool setVariable(const QString& name, const QString& value);

    // ---------------- window state ----------------
    std::uint8_t idleflg = 0;
    bool aicfgflg = false;
    bool actionflg = false;
    bool ctrlviewflg = false;
    std::uint8_t celsiusflg = 0;
    std::uint8_t degunit = 0;
    QStringList oidat = QStringList(41, QStringLiteral("0"));
    // The board file, job and link the accumulators in oidat belong to: a
    // read of the board made it, and so does the window's load with its
    // zeros; it ends when one of them changes.
    command::Tie oidatTie;
    QStringList aodat = QStringList(57);
    QStringList sodat = QStringList(81);
    QStringList actiondat = QStringList(76);
    QStringList aitype = QStringList(17);
    QStringList aival = QStringList(9);
    QStringList metdat = QStringList(57);
    QStringList schbytes = QStringList(169);
    QStringList schtime = QStringList(24);
    QStringList schslot = QStringList(224);
    std::array<int, 10> ctrlsrc{};
    std::array<int, 17> xtradat{};
    TransferArray txd = makeTransfer(101);
    TransferArray rxd = makeTransfer(111);

    // ---------------- page state ----------------
    std::map<QString, Shown> shown;  // by control name
    std::map<QString, bool> checked; // option buttons
    std::map<QString, bool> visible; // controls the board type shows or hides
    std::map<QString, int> bars;     // aometer0..3
    std::optional<int> tab;          // SSTab1's current tab
    QString tabCaption;              // caption of tab 0
    QString windowCaption;
    // Called when a display step changed the page (the window repaints).
    std::function<void()> changed;
    // The 31 controls that the firmware variant shows or hides.
    static const QStringList& variantControls();

    // ---------------- what the window lends ----------------
    GraphicHooks graphic;
    ZoneBoxHooks zones;
    std::function<bool()> slowMode;       // "Slow Mode" ticked
    std::function<int()> globalEnable;    // value of "Global Enable"
    std::function<void(int)> setInterval; // the timer's interval, ms
    bool graphicVisible() const { return graphic.visible && graphic.visible(); }

    // ---------------- the refresh tick ----------------
    // One tick; false when it did not start (another tick or exchange runs).
    bool tick();
    bool ticking() const { return ticking_; }
    // Resets the state of a window that has just loaded.
    void reset();
    // The polled board changed (or may have): its action block and sensor
    // types are read again, and the control sources read of the board polled
    // before decode nothing of the next one. What each board answered of its
    // set-up stays that board's for the connection (answeredSetUp).
    void boardChanged();
    // An input's or output's box ("aitb3", "oiText9") shows a value of the
    // board polled now, decoded with the set-up that board answered on this
    // connection (or with what its failed reads mean); false while it keeps
    // a text shown before.
    bool decoded(const QString& control) const;

    // ---------------- reads, writes and displays ----------------
    void newnext();
    void oireceive();
    // Its two reads, a polling step each: the outputs and inputs (42), then,
    // once they were read from the board, its control sources (52).
    void oiread();
    void oictrlreceive();
    void oidisplay();
    bool oiload();
    void ctrlreceive();
    void ctrldisplay();
    void extreceive();
    void ctrlextdisplay();
    void aireceive();
    void aidisplay();
    void cfreceive();
    void aiassignin();
    void assignout();
    void aoreceive();
    bool aoload();
    void soreceive();
    bool soload();
    void zonesetbacks();
    void actionreceive();
    void displayclr();
    void sreceive();
    void getschedule(QStringList& schedat, QStringList& schedat2) const;
    void schsave();
    bool lsload2();
    bool lsload();
    void meterreceive();
    void logicvarreceive();
    bool logicloadvar();
    // At most `sends` sends (a Send's read has fewer: the tries of the box's
    // other reads), and none more once `goOn` says no.
    static constexpr int kCpuVersionSends = 21;
    void readcpuversion(int sends = kCpuVersionSends, const std::function<bool()>& goOn = {});
    // Accumulator box n (1-8) was edited; option buttons.
    void oiTextChanged(int n, const QString& text);
    void oiOption(bool enable) { oidat[2] = enable ? QStringLiteral("1") : QStringLiteral("0"); }

    // The poll cycles (run by the tick).
    void mainpoll();
    void graphicpoll();
    void slowpoll();

    // The board whose reply filled the setpoint and analog-output sets
    // (-1: none yet); a write goes only to that board.
    int sodatBoard = -1;
    int aodatBoard = -1;
    // The setpoints (1-8) and analog-output setpoints (1-4) a graphic screen
    // put in since the last read: a write converts these for the board; the
    // others go back as they were read.
    std::array<bool, 9> setpointTyped{};
    std::array<bool, 5> aosetpointTyped{};

private:
    bool exchange(int address, int cmd, const std::vector<int>& data, int reccount);
    bool exchangeTries(int address, int cmd, const std::vector<int>& data, int reccount, int sends);
    bool writeRetrying(int address, int cmd, const std::vector<int>& data);
    void clrrxd();
    void show(const QString& name, const QString& text, std::optional<int> colour = std::nullopt);
    void showText(const QString& name, const QString& text);
    void aftershow();
    std::vector<int> replyData(int count) const;
    void detect();
    void setCaptions();
    int currentAddress() const;
    int lvAddress() const;
    bool go() const;

    bool ticking_ = false;
    // The poll-mask bits of the graphic reads the tick made and the board
    // answered, and the board they were made at: a screen's boxes take only
    // these.
    int readMask_ = 0;
    int readBoard_ = -1;
    int slowMask_ = 0; // Slow Mode: the items read in the board's round
    // The analog inputs themselves were answered by the last input read
    // (its flag is set by the input set-up's reply too).
    bool inputsAnswered_ = false;
    // The reads of the tick begin: nothing read yet.
    void newReads();
    // The board answered the read of that poll-mask bit's main-board group.
    bool answered(int bit) const;
    // The boards whose outputs the last read of each answered.
    std::set<int> outputsRead_;

    // A read of a board made since it became the polled board: the board it
    // came from, over the link, job and board file of that moment. It counts
    // only for that board, and only while none of them changed.
    struct Owned {
        int board = -1;
        command::Tie tie;
        void take(int address)
        {
            board = address;
            tie.make();
        }
        void drop()
        {
            board = -1;
            tie.clear();
        }
        bool of(int address) const { return board == address && tie.holds(); }
    };
    Owned action_;  // actiondat (the reverse-action mask)
    Owned types_;   // aitype (the sensor types)
    Owned sources_; // ctrlsrc: it decodes only that board's outputs
    // The action block is wanted: it was not read since the board became
    // the polled one.
    bool actionWanted() const;
    // The board's reverse-action mask as it last answered it on this
    // connection, none until it has; below firmware 19, which is not asked
    // for it, as its own file says until it answers.
    int reverseMask() const;
    // The boxes whose text the last display decoded, by the board decoded for.
    std::map<QString, int> decodedFor_;
};

} // namespace tvx::status
