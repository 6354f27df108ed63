#pragma once
// The zone-box half of the status window, in plain code: the fourteen
// reads, the writes and their preps, the set-up boxes, the heat-pump logic
// variables, the setbacks and schedules kept in main board 1's memory, the
// send-all, the calibration and the two poll cycles. The pages copy the
// page state (texts, colours, ticks) into their controls; nothing here
// touches a widget.
//
// Values travel high byte first; a scaled value is the box's number times 1,
// 10 or 1000, rounded (halves to even), as 16-bit two's complement, so a
// negative value goes out the way the reads take it back (-0.1 x 10 is
// FF FF). A value that does not fit 16 bits (or a byte, where one byte
// goes) raises RangeError before anything is sent.

#include "common/command.h"
#include "status/livestatus.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace tvx::zones {

// A value the box cannot take: the run-time overflow error.
struct RangeError {
    int number = 6;
    QString description = QStringLiteral("Overflow");
};

// The way to the boards.
class ZoneLink {
public:
    struct Reply {
        bool failed = true;   // no reply in time, or refused
        bool refused = false; // first reply byte 21
        std::vector<int> bytes; // reply byte n at index n - 1
        int byte(int n) const
        {
            return n >= 1 && n <= static_cast<int>(bytes.size()) ? bytes[static_cast<std::size_t>(n - 1)] : 0;
        }
    };
    virtual ~ZoneLink() = default;
    virtual Reply exchange(int address, int cmd, const std::vector<int>& data, int replyLength) = 0;
    virtual void wait(double seconds) = 0;
    virtual bool flushed() const = 0; // the abort flag is set
    // The running poll gave way to what the user started: its link makes no
    // more exchanges.
    virtual bool gaveWay() const { return false; }
    virtual void clearFlush() = 0;
    virtual bool supervisor() const = 0; // the link goes through the HTTP gateway
    // The last exchange had no answer at all (a refusal is one).
    virtual bool lastUnanswered() const { return false; }
    // Moves whenever the link cannot be sure which reply answered which
    // frame (see Form6::doubts()).
    virtual std::uint64_t doubts() const { return 0; }
};

// The link of the program (Form6, the frame header, the shared wait).
class FormZoneLink : public ZoneLink {
public:
    Reply exchange(int address, int cmd, const std::vector<int>& data, int replyLength) override;
    void wait(double seconds) override;
    bool flushed() const override;
    bool gaveWay() const override;
    void clearFlush() override;
    bool supervisor() const override;
    bool lastUnanswered() const override;
    std::uint64_t doubts() const override;
};

// ---------------- plain conversions ----------------

// The scaled value of a box's text as its two bytes (high, low).
std::array<int, 2> encodeScaled(const QString& text, double scale);
// A box's text rounded to one byte (0-255).
int encodeByte(const QString& text);
// Two bytes (high first) as signed / unsigned 16-bit values.
int s16(int hi, int lo);
int u16(int hi, int lo);
// Set-up box i (0-19) rewritten in its display format; others unchanged.
QString setupFormatted(int box, const QString& text);
// The field calibration's tolerance fraction from the accuracy text.
double tolerance(const QString& pcent);
// Where the memory of main board 1 keeps zone box b's entries.
int setbackAddress(int box);
int setbackScheduleAddress(int box);
int timeScheduleAddress(int box);
constexpr int kSetbackEnable = 0xFB98;
constexpr int kTimeScheduleEnable = 0xFA78;

// What a Send refused for values not read tells: `what` (the set) was not
// sent to `board`, the values, and the way past (`press` again).
QString unreadText(const QString& what, int board, const QStringList& values, const QString& press);

// What a Send tells while it reads from the box before it writes: the
// values (of `box`) it reads from `board`.
QString readingText(int box, int board, const QStringList& values);

// The heat-pump logic variables: pairs read and written.
bool qorReadsPair(int n);
bool qorWritesPair(int n);
bool qorWriteSkipped(int n);

// ---------------- the zone-box pages ----------------

class ZoneBox {
public:
    // What the window lends.
    std::function<int()> address;          // the current board
    std::function<double()> firmware;      // the firmware caption's value
    std::function<int()> btype;            // the board type
    std::function<void()> readcpuversion;  // the CPU-version read
    std::function<void()> savevav;         // boxes 0-20 into the board file
    std::function<void()> changed;         // the page changed
    std::function<void()> cycleEnd;        // a cycle ended (the tick counter goes to 4)
    std::function<void()> sendOver;        // a Send (set-up or calibration) has ended

    explicit ZoneBox(ZoneLink& link);

    // ---- state ----
    QStringList setupdat = QStringList(26);
    std::array<int, 25> pairdat{};
    std::array<int, 25> vavdat{};
    std::map<QString, status::Shown> shown; // "vavaistat3", "vavout1", "bmode0", "sendstat", ...
    std::map<QString, bool> checked;        // "damperenb", "setbackenb", "constantvol", "aomode0",
                                            // "occupiedchkbox0", "motordrive1", "fcalibrate", ...
    std::map<QString, bool> enabled;        // "readcalibrate", "sendcalibrate", "vavsetup"
    QString saveallCaption = QStringLiteral("Edit");
    QString pcent = QStringLiteral("1%");
    int tab = 0; // SSTab2
    bool vaveditflg = false;
    bool occupiedflg = false;
    bool motordriveflg = false;
    bool sendfailflg = false;
    std::uint8_t vavretry = 3;
    std::uint8_t calcnt = 0;
    std::uint8_t qorcnt = 0;
    QString qoroffset;
    // Shared with the main-board logic variables and the graphic screens.
    double lvpos = 0;
    QString logicvardata;
    bool lvcommflg = false;
    int lvaddress = 0;

    QString text(const QString& name) const;
    // Blanks every value read from the box (the board changed): the fields
    // stay blank until the new box's are read.
    void clearReadings();
    // The field was filled by a read the box at the current address
    // answered since newReads(). The pages carry one box's fields into the
    // next box's reads, so a field whose read went unanswered still holds
    // what it held; a graphic screen's element copies only answered ones.
    bool answered(const QString& name) const;
    void newReads() { answeredNow_.clear(); }

    // ---- reads (command 108 ... 140); true when the box answered ----
    bool read(int cmd);
    // ---- writes: pairdat 1.. into the frame; true when acknowledged ----
    bool write(int cmd);
    // ---- preps (RangeError when a value cannot go) ----
    void setpointprep();
    void setbackprep();
    void airflowprep();
    void reversespprep();
    void stage12prep();
    void stage34prep();
    void ductprep();
    void gainprep();
    void overrideprep();
    void optionsprep();
    void airflowcalprep();
    void ad1prep();
    void setupformat();

    // ---- board file ----
    QStringList vavdbload() const;          // boxes 0-20
    // Boxes 0-20, then formatted; `held`: whether the board file holds each
    // (by default each entry that is not blank).
    void vavdbopen(const QStringList& list, const std::vector<bool>& held = {});

    // ---- heat-pump logic variables ----
    void qorlogicvarreceive();
    // False when the value was refused (with the range message) or the box
    // did not take a frame.
    bool qorlogicloadvar();
    bool qorsendall();

    // ---- setbacks and schedules in main board 1 ----
    bool vavsetbackreceive();
    bool vavsetbackenable();
    bool vavschedulereceive();
    bool vavtimeschedulereceive();
    void vavsetbackload();
    void vavscheduleget();
    void vavscheduleload();
    void vavtimescheduleload();

    // ---- what a Send writes ----
    // A Send writes only what is this box's: a set-up box's text read from
    // the box on this connection, typed for it, or taken from its own board
    // file. A box that holds none of these (blank, formatted from nothing,
    // left from another box or an earlier connection) is read first; a Send
    // that still lacks one sends nothing and says which values and how to
    // get past (press it again once the box answers, or type them).
    bool known(int box) const;
    // The box options ("constantvol", "aomode"): read or chosen.
    bool optionsKnown() const { return optionKnown("constantvol") && optionKnown("aomode"); }
    // The user chose option `name` on the page.
    void optionChosen(const char* name) { options_[name].make(); }

    // ---- operations ----
    // False when nothing was sent: values the box's set-up needs were
    // neither read nor typed nor from its board file.
    bool sendall();
    void saveall_Click();
    void SSTab2_Click(int newTab);
    void Frame12_DblClick();
    void occupiedchkbox_Click(int index);
    void motordrive_Click(int index);
    void fcalibrate_Click(bool on);
    void readcalibrate_Click();
    void sendcalibrate_Click();
    void fieldcalibrate();
    void vavpoll();
    void qorpoll();
    // The graphic cycle's zone-box reads (poll-mask bits 32 and 64).
    // True when the box answered any of them. The heating control setpoint
    // (VAVDATA point 8) is the heating setpoint of 123 plus the offset of
    // 135: with `heating` 123 is read after 135 here, for a screen that
    // shows a VAV box's point 8 and whose bit 64 reads do not come.
    bool vavdata(bool heating = false);
    bool vavmodes();

    bool lastFailed() const { return lastFailed_; }

    // ---- a Send under way (the set-up's or the calibration's) ----
    // Before it writes, a Send reads what it needs (the CPU versions, the
    // values nobody read), each read with the tries of vavretry (one after a
    // read the box left unanswered), and tells on the page which values it
    // reads from which board. A box that leaves two reads in a row
    // unanswered is silent: the Send asks it no more and says which values
    // it lacks. Until the first write Exit may end it: no try goes out
    // after, and nothing is written nor saved. A Send whose edit ended
    // (another board file, the link hung up, lost or connected anew) stops
    // at once, and the page says so once.
    bool sendRunning() const { return sending_ != nullptr; }
    bool sendReading() const { return sendReading_ > 0; }
    void endSendReads() { sendEnded_ = true; }
    // The Send was ended by Exit, or its edit or unlock has ended.
    bool sendCut() const { return sendEnded_ || (sending_ && !sending_->holds()); }

    // What the page keeps for the open box (an edit, the calibration
    // unlock, a chosen override or meter reset, a field calibration) ends
    // when another board file is opened or the link is hung up, lost or
    // connected anew: the edit and the unlock end, the choices are dropped.
    // An edit ended so says so in the page's send status.
    void momentChanged();

    // What the user gives is the user's: a read running meanwhile (a press
    // of "Read Calibration Data", a poll cycle) changes no box the user has
    // typed in since it began, nor a set the user has pressed Send for
    // (the set-up boxes from the first press of Edit until the edit ends;
    // the calibration boxes from the press of "Send Calibration Data",
    // which may wait for the line, until it has run or was dropped).
    // The user typed (a key, a paste) in set-up box `box`.
    void typed(int box, const QString& text);
    void holdCalibration(bool on) { calibrationHeld_ = on; }

private:
    // A read of the box runs for as long as it lives (reads nest: a press's
    // two reads, a poll cycle's reads).
    class Reading {
    public:
        explicit Reading(ZoneBox& z) : z_(z)
        {
            if (z_.readDepth_++ == 0)
                z_.readFrom_ = z_.moves_;
        }
        ~Reading() { --z_.readDepth_; }
        Reading(const Reading&) = delete;
        Reading& operator=(const Reading&) = delete;

    private:
        ZoneBox& z_;
    };
    // Whether a read may change set-up box `box` now, and the change.
    bool mayFill(int box) const;
    // The user edits the set-up (from the first press of Edit).
    bool editHeld() const { return vaveditflg && editTie_.made(); }
    void fill(int box, const QString& text);
    // The Send's boxes not known: read first; false (told, nothing sent)
    // when some are still not known. `what`: the set, `press`: the button.
    bool readFirst(const std::vector<int>& boxes, bool options, const QString& what, const QString& press);
    QStringList unreadValues(const std::vector<int>& boxes, bool options) const;
    void readUnknown(const std::vector<int>& boxes, bool options);
    std::vector<int> sendallBoxes() const;
    ZoneLink::Reply exchange(int address, int cmd, const std::vector<int>& data, int replyLength);
    bool memRead(int addr, int count, ZoneLink::Reply& r);
    bool memWrite(int addr, const std::vector<int>& bytes);
    void put(const QString& name, const QString& text, std::optional<int> colour = std::nullopt);
    void onOff(const QString& name, bool on);
    void encodePair(int first, int box1, int box2, double scale);
    void validateSendAll();
    void decode(int cmd);
    void setbackdisplay(const ZoneLink::Reply& r);
    double v() const { return firmware ? firmware() : 0; }
    int boxAddress() const { return address ? address() : 0; }
    void logicRead(int n);
    void check();
    void endEdit();
    void lockCalibration();
    void dropOverrides();
    void dropFieldCalibration();
    bool chosenHolds();
    bool mayWrite();

    // A setpoint's control setpoint (item 6 from item 4, item 11 from item
    // 9): this box's setpoint plus this box's control offset, once both are
    // this box's answered values; until then the field keeps its text.
    void controlSetpoint(const QString& name, const QString& source);

    // A reply fills a field only when it is certainly the read's own: it
    // names the board and command it was asked of (a memory read also the
    // count; a logic variable read's variable is named by the link, from a
    // box seen echoing it). Another read's reply taken for this one is as
    // good as none.
    static bool ownReply(const ZoneLink::Reply& r, int address, int cmd);
    // The heating setpoint is read 123's only while the setbacks are off:
    // with them on, it is the one kept with the setbacks in board 1, and
    // read 123 gives what the box works to now. Over the gateway too: it
    // sends no setbacks, but the programming page and a Send read the
    // setback record to know whether they are on.
    bool heatingFromRead() const;
    // Where the link could not be sure which reply answered a write
    // (doubts() moved meanwhile), what the box or board holds decides:
    // the write's data is read back with its own named read and compared.
    enum class Holds { NoRead, Sent, Other, Unread };
    Holds readBack(int cmd, const std::vector<int>& data);
    Holds memReadBack(int addr, const std::vector<int>& bytes);
    // Sends a write with `send` (true: called stored) and settles it: a
    // write called stored while the link had doubts is read back with
    // `back`; what differs or went unread is sent again while vavretry
    // allows, then named failed. A failure stands.
    bool settled(const std::function<bool()>& send, const std::function<Holds()>& back);

    ZoneLink& link_;
    bool lastFailed_ = false;
    // Whose each set-up box's text is (see known()).
    std::array<command::Tie, 26> known_;
    std::map<std::string, command::Tie> options_;
    bool readingFirst_ = false; // a Send reads what it lacks
    bool optionKnown(const char* name) const
    {
        const auto it = options_.find(name);
        return it != options_.end() && it->second.holds();
    }
    // While an answered read's reply is shown: the board whose reply each
    // field shows, and the fields filled since newReads().
    bool decoding_ = false;
    std::map<QString, int> answeredBy_;
    std::set<QString> answeredNow_;
    std::vector<int> lastReply_;
    // The control offset of read 135 and the box that answered it (-1: none).
    double offset_ = 0;
    int offsetBox_ = -1;
    // The setbacks as board 1 last gave them for a box on this connection
    // (-1: none read).
    int setbackBox_ = -1;
    bool setbacksOn_ = false;
    command::Tie setbackTie_;
    // The box whose variable 75 qoroffset holds (-1: none).
    int qoroffsetBox_ = -1;
    // Each kept piece is tied to the board file, job and connection it was
    // made under; it reaches no box once that has changed.
    command::Tie editTie_;
    command::Tie calibrationTie_;
    command::Tie chosenTie_; // the occupancy, damper-drive or meter-reset choice
    command::Tie fieldTie_;
    // The tie of the Send under way: its writes go only while it holds.
    const command::Tie* sending_ = nullptr;
    // The Send's reads run (they nest), and what they tell on the page.
    class SendReads {
    public:
        explicit SendReads(ZoneBox& z);
        ~SendReads();
        SendReads(const SendReads&) = delete;
        SendReads& operator=(const SendReads&) = delete;

    private:
        ZoneBox& z_;
        QString before_; // the page's send status as the reads began
    };
    int sendReading_ = 0;
    QString readingShown_;
    bool sendEnded_ = false; // Exit ended the Send's reads
    int unanswered_ = 0;     // the Send's reads in a row the box left unanswered
    bool sendReady_ = false; // every value the Send writes was the box's
    // A Send runs under `tie` for as long as it lives.
    class Sending {
    public:
        Sending(ZoneBox& z, const command::Tie& tie);
        ~Sending();
        Sending(const Sending&) = delete;
        Sending& operator=(const Sending&) = delete;

    private:
        ZoneBox& z_;
    };
    void tellReading(int board, const QStringList& values);
    // What the user typed and pressed, against the reads running.
    std::uint64_t moves_ = 0;
    std::array<std::uint64_t, 26> typedAt_{};
    int readDepth_ = 0;
    std::uint64_t readFrom_ = 0; // moves_ as the outermost read began
    bool calibrationHeld_ = false;
    QStringList editMoment_;  // the moment of the first press of Edit
    QString endedWord_;       // why the last edit ended unsent (empty: it did not)
};

} // namespace tvx::zones
