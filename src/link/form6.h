#pragma once
// Form6: the frame exchange of the link. It is a window that is never shown;
// it holds the serial port and the TCP client, and its public variables are
// the link's result state that every caller tests.
//
// One exchange: the caller fills the frame header (timedate), copies it into
// elements 1-4 of its request array with the data from element 5, calls
// sendit and then receive, and treats the exchange as failed when
// timeout >= tdelay. The link never retries.
//
// Only one exchange is on the line at a time. The reply wait keeps window
// events going, so a timer or a click could ask for another exchange while
// one waits: that one is refused without touching the line and reads as
// failed, the waiting exchange carries on undisturbed, and the user is told
// once the line is free. Nothing should ask so: timers that poll boards test
// mayPoll() and skip their pass, and what the user starts goes through the
// command queue (common/command.h), which runs it once the line is free.

#include "common/window.h"
#include "link/carrier.h"
#include "link/duereplies.h"
#include "link/frame.h"
#include "link/owedsteps.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace tvx {

class SerialPort;
class TcpClient;
class SerialCarrier;
class TcpCarrier;
class GatewayCarrier;

// The connection window's link settings that the link reads at every step:
// which carrier, the gateway's address, whether the serial link is a modem.
// The connection window owns them; they live here so that the link works
// before that window is ever opened.
struct CommLink {
    std::uint8_t cdirect = 0;   // 1: modem link on the serial port
    bool internetflg = false;   // the link is TCP
    bool supervisorflg = false; // the TCP peer is the HTTP gateway
    QString spvipaddress;       // the TCP peer
    int spvport = 0;
    std::uint8_t autorxd = 0; // "Auto - Update": windows read the board when they open
};

enum class LinkKind { Serial, Tcp, Gateway };

// What the link tells the main window and reads from it: the on-line state,
// the link label ("ON LINE" / "OFF LINE"), the failure flag, the status line
// and "work offline". The main window installs itself at start-up; until
// then the link keeps these to itself.
class LinkHost {
public:
    virtual ~LinkHost() = default;
    virtual bool workOffline() = 0;
    virtual void setOnline(bool on) = 0;
    virtual void showLinkState(const QString& text) = 0;
    virtual void commFailed() = 0;
    virtual QString statusLine() = 0;
    virtual void showStatusLine(const QString& text) = 0;
};
// Installs the function that gives the host (nullptr: none).
void setLinkHost(std::function<LinkHost*()> host);

class Form6 : public Window {
    Q_OBJECT
public:
    static constexpr const char* kName = "Form6";
    Form6();
    ~Form6() override;

    // ---------------- result and link state ----------------
    std::int32_t timeout = 0; // 0 waiting or good, >= tdelay failed, 5000 run-time fault
    double tdelay = 0;        // reply wait of the last exchange, seconds
    bool gfail = false;       // set by every failed reply, cleared by its readers
    std::uint8_t flush = 0;   // 1: abort the running exchange, send nothing
    bool flashmode = false;   // every serial reply wait is 1 s
    QString recwait;          // seconds waited, "0.00"
    std::int16_t noresponsecnt = 0;
    std::uint8_t cdetect = 0; // carrier-detect events on a modem link
    std::uint8_t comset = 0;  // serial port number chosen in the connection window
    double mtime = 0;         // pause after each serial byte, seconds
    std::uint8_t zonedata = 0;
    std::uint8_t zoneflg = 0; // zone mode is never switched on
    QString pthrustat;        // the gateway's last pass-through word
    CommLink comm;

    // ---------------- the exchange ----------------
    void sendit(TransferArray& txd);
    void receive(TransferArray& rxd);
    // A Send the user pressed while the line is in use: the task runs at
    // once when a command may (idle()); otherwise it waits in the command
    // queue and runs from the top of the event loop once the line is free
    // and whatever used it has unwound. At most one such task waits: while
    // one does, another is refused (false, nothing kept). A waiting task
    // that can no longer run (the exchange it waited behind was aborted, the
    // link is being closed, the program is ending) is dropped: `dropped`
    // runs in its place.
    bool whenIdle(std::function<void()> task, std::function<void()> dropped = {});
    // A task waits for the line.
    bool taskWaiting() const { return bool(waiting_.run); }
    // Drops the waiting task (its `dropped` runs), if any.
    void dropWaitingTask();
    // Told once the line is free when an exchange was refused as busy.
    static inline const QString kRefusedText =
        QStringLiteral("The Link Was Busy: A Request Was Not Sent To The Controller");
    // Puts bytes on the line as they stand, outside any frame (the history
    // transfer's next-block byte); the reply is then taken with receive(),
    // whose length and wait are those of the frame header in force.
    void sendRaw(const QByteArray& bytes);
    // Told, while a request or byte is held back for a late reply still due,
    // the seconds held so far; once more with `over` when the hold ended.
    std::function<void(double seconds, bool over)> holding;
    // Any number of listeners may take the same from holdTold, with the board
    // whose reply is waited for.
    // A hold longer than kHoldShown seconds is also told where the user
    // looks, whatever window is open: the status line names the board waited
    // for while the hold lasts (from its start when it is to last that long
    // or longer), and shows again what it showed before once it has ended.
    static constexpr double kHoldShown = 2.0;
    static QString holdText(int board, double seconds);
    // Sorts a failed reply out, counts it and writes the status line.
    void recerrlist();
    // Drops the TCP reply buffer.
    void clrbuff();
    // The shared delay.
    void Wait(double seconds);
    // Reply bytes received so far over TCP.
    int ibytes() const;
    // An exchange is running (its request is going out or its reply
    // awaited), or a reservation holds the line between its own exchanges.
    bool busy() const { return depth_ > 0 || (reservations_ > 0 && !ownTurn_); }

    // A long operation (a firmware update) that must not have any other
    // frame between its own holds the link with a reservation for as long as
    // it runs: only the exchanges it makes through the reservation reach the
    // line; every other one is refused as if the line were busy (and reads
    // as failed), also during the operation's waits.
    class Reservation {
    public:
        explicit Reservation(Form6& link);
        ~Reservation();
        Reservation(const Reservation&) = delete;
        Reservation& operator=(const Reservation&) = delete;
        void sendit(TransferArray& txd);
        void receive(TransferArray& rxd);

    private:
        Form6& f_;
    };
    bool reserved() const { return reservations_ > 0; }
    // A long operation holds the line (a hold or a reservation).
    bool held() const { return reservations_ > 0 || holds_ > 0; }

    // A long operation whose exchanges must follow one another with nothing
    // between them (a history retrieval, a logic download, a bulk run, the
    // diagnostics run, a graphic screen's send) holds the line for as long
    // as it runs. Its own exchanges go out as usual; the polling timers skip
    // their ticks (mayPoll) and a user's press waits in view for the hold to
    // end (whenIdle), then runs.
    class Hold {
    public:
        explicit Hold(Form6& link);
        ~Hold();
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;

    private:
        Form6& f_;
    };
    // No exchange runs or is held for and no box waits for the user: a
    // polling timer may start its tick.
    bool mayPoll() const;

    // A polling pass (a status tick, a zone-box cycle, a refresh pass, a
    // meter poll) holds a Poll for as long as it runs. Once what the user
    // started waits for the line, the pass gives way: the exchange on the
    // line ends as usual, but the pass's next exchange is not made, nor any
    // after it until the pass ends. Such an exchange reads as failed, as one
    // the abort flag stops, and nobody is told: the board did nothing wrong.
    // A long operation (a hold, a reservation) never gives way.
    class Poll {
    public:
        explicit Poll(Form6& link);
        ~Poll();
        Poll(const Poll&) = delete;
        Poll& operator=(const Poll&) = delete;

    private:
        Form6& f_;
    };
    // The running pass has given way: it makes no more exchanges.
    bool gaveWay() const { return gaveWay_; }

    // The steps of a pass, in their order, so that giving way never keeps a
    // value from being read: the step a pass gave way in is owed, to that
    // poller and that board, until it is made. The next pass of the poller
    // for the board (of the same kind: a pass of another kind or for another
    // board leaves it owed) starts at the owed step and makes it before it
    // may give way again; only a failed exchange of the step lets the pass
    // give way within it (a read tried again gives way between its tries),
    // and the step stays owed with the tries its read has spent: the next
    // pass goes on with the next try, not the first, so a read that never
    // answers spends its tries across passes, and once they are spent the
    // pass goes on with its next step. A step is any read or group of reads, named
    // by a number that is the same in every pass of its kind (by default its
    // place in the pass). What is owed ends with the connection.
    class Steps {
    public:
        Steps(Form6& link, QString poller, int board, int kind = 0);
        ~Steps();
        Steps(const Steps&) = delete;
        Steps& operator=(const Steps&) = delete;
        // Runs the pass's next step, unless the pass starts past it or has
        // given way; true when it was made.
        bool step(const std::function<void()>& fn);
        bool step(std::uintptr_t id, const std::function<void()>& fn);
        // A step that is not owed gives way as it starts once what the user
        // started waits, not only at its next exchange.
        void giveWayBetweenSteps() { between_ = true; }
        // The step owed by an earlier pass (0: none).
        std::uintptr_t owed() const { return from_; }
        // The owed step is not one of this pass's: the pass starts at its first.
        void fromTheStart() { from_ = 0; }
        // The pass gave way.
        bool stopped() const { return stopped_; }

    private:
        Form6& f_;
        OwedSteps::Key key_;
        std::uintptr_t from_ = 0;
        std::uintptr_t count_ = 0;
        bool reached_ = false;
        bool stopped_ = false;
        bool between_ = false;
    };
    // A user's press may run at once (else it waits with whenIdle).
    bool idle() const;
    // The exchange failed (the caller's test).
    bool failed() const { return timeout >= tdelay; }
    // How long a reply to a request of that command to that board would be
    // waited for now, seconds (what the board's replies taught included).
    double replyWaitFor(int address, int cmd) const;
    // The last exchange's reply began with the refusal byte (a NAK), also
    // when it was shorter than the reply asked for.
    bool refused() const { return refused_; }
    // Exchanges so far whose outcome the link cannot be certain of: a reply
    // wait that ended without a whole reply of its own (a refusal byte is
    // one), bytes of a reply that came after its wait, a retry answered by
    // its earlier try's reply. While it stays the same, every reply was its
    // own request's; once it moved, what a write stored is a question for
    // the board (a read of what was written).
    std::uint64_t doubts() const { return doubts_ + due_.dropped(); }

    // ---------------- carriers ----------------
    SerialPort& MSComm1();
    TcpClient& tcpClient();
    // The carrier the link uses now (by comm.internetflg / supervisorflg).
    LinkKind linkKind() const;
    // Puts another carrier in place of the built-in one of that kind (tests,
    // the simulated board); nullptr puts the built-in one back. Not owned.
    void plugCarrier(LinkKind kind, Carrier* carrier);
    // Waits until the gateway socket is connected (connecting it when it is
    // closed), at most about 60 s; false when it gave up and dropped the link.
    bool sockstate();
    void passthru_on();
    void passthru_off();
    // Closes the link at exit. full: the gateway's pass-through is switched
    // off first (when the gateway is in use) and the TCP client is closed too.
    void closeLinks(bool full);
    // The request texts shown in the connection window's text box.
    QString comrxd() const { return comrxd_; }
    // The connection: a Hang-up, a lost link and a new Connect each start a
    // new one. What waited for the line since an earlier one is not for it.
    // No two connections of the run have the same number, even of another
    // link made after this one.
    std::uint64_t connection() const { return connection_; }
    void newConnection();
    // Where the link reaches now, however the user named it: the TCP peer
    // (or the gateway) the socket is connected to, its address and port; the
    // serial port's device; a modem connection counts as its own, since the
    // number dialled may be another site's.
    QString farEnd() const;

    // ---------------- line events ----------------
    void MSComm1_OnComm(int event);
    void tcpClient_Error(int number, const QString& description);

    // ---------------- heater data relay ----------------
    // The 22 heater values pass through here between the heater window and
    // the board (1-based arrays, positions 1-22).
    void tvxdataload(std::vector<std::uint8_t>& data) const;
    void tvxdatasend(const std::vector<std::uint8_t>& data);
    void tvxload();    // command 106
    void tvxreceive(); // command 107
    // Answered command-107 reads so far: a window sees whether the buffer
    // took the board's values since it last looked.
    std::uint64_t heaterReads() const { return heaterReads_; }

signals:
    void comrxdChanged(const QString& text);
    // Every status text the link writes to the main window's status line.
    void statusShown(const QString& text);
    // A hold for a late reply of `board`: the seconds held so far, and once
    // more with `over` when it ended.
    void holdTold(int board, double seconds, bool over);

protected:
    QWidget* createForm() override;

private:
    struct Header {
        std::uint8_t stx, address, cmd, cnt;
        std::int16_t reccount;
        QString adrs;
    };
    class Running;
    class OwnTurn;
    Carrier& active() const;
    Carrier& builtin(LinkKind kind) const;
    void showComrxd(const QString& text);
    void setStatus(const QString& text);
    // Tells the listeners of a hold for a late reply of `board` (see holding
    // and holdTold), held `seconds` so far and to last `expected` seconds in
    // all as far as is known now.
    void tellHold(int board, double seconds, bool over, double expected = 0);
    QString shownStatus_;   // the last status text the link showed
    QString holdShown_;     // the hold's own text on the status line (empty: none)
    QString beforeHold_;    // what the status line showed before it
    int sentBoard_ = 0;     // the board of the last frame put on the line
    void doEvents();
    void afterEvents(std::int32_t timeoutBefore);
    void putOnLine(const QByteArray& bytes);
    void refuse(TransferArray* rxd);
    void skipped(TransferArray* rxd);
    std::int32_t failValue() const;
    void runtimeFault(const LinkFault& f);
    void hangUp(const QString& message);
    bool needsElements(const TransferArray& a, int last);
    void onTcpData(const QByteArray& piece);

    std::unique_ptr<SerialPort> serial_;
    std::unique_ptr<TcpClient> tcp_;
    std::unique_ptr<SerialCarrier> serialCarrier_;
    std::unique_ptr<TcpCarrier> tcpCarrier_;
    std::unique_ptr<GatewayCarrier> gatewayCarrier_;
    std::array<Carrier*, 3> plugged_{};

    void receiveReply(TransferArray& rxd);
    // The replies still due: each reply is its own request's and no other's
    // (see link/duereplies.h).
    DueReplies due_;
    // The request on the line (empty: raw bytes or none), and who sent it
    // (its request array; none for raw bytes): the same caller sending the
    // same bytes again is a retry.
    QByteArray request_;
    const void* caller_ = nullptr;
    // Before a request: lets the replies it could take for its own go by,
    // keeping events going. Go when it may go out; Answered when it is its
    // caller's retry and the earlier try's reply came meanwhile (it is in
    // the input, the answer: the frame need not go out); Wait when the wait
    // was broken off (the abort flag, the program ending, a polling pass
    // giving way): then nothing may go out.
    DueReplies::Hold letLateRepliesBy(const QByteArray& request, const void* caller);
    // After a reply wait that started at `start`: `got` bytes of `r` had
    // come when it ended, the carrier having received `mark` then.
    void afterReplyWait(DueReplies::Ended e, int r, const Carrier& in);
    std::uint64_t waitConnection_ = 0; // the connection the wait was on
    // A frame went out and nobody has waited for its reply yet.
    bool sent_ = false;
    int sentCmd_ = 0;    // its command and reply length
    int sentLength_ = 0;
    const Carrier* sentOn_ = nullptr; // the line it went on
    std::uint64_t sentConnection_ = 0;
    // Its reply is owed as if its wait had ended now.
    void oweUnwaitedReply();
    // The reply wait of a command on the carrier in use, seconds.
    double replyWaitOf(int cmd) const;
    // The history transfer under way: its request, and the number of the
    // block last taken (the first block asked for is 1, or the end marker).
    struct Blocks {
        QByteArray request;
        int last = 0;
    };
    Blocks blocks_;
    void runWaitingTask();
    struct WaitingTask {
        std::function<void()> run;
        std::function<void()> dropped;
    };
    WaitingTask waiting_;
    bool refusalTold_ = false; // the refusal's message waits to be shown
    int depth_ = 0;    // sendit / receive running
    int reservations_ = 0;
    int holds_ = 0;
    int polls_ = 0;        // polling passes running
    bool gaveWay_ = false; // the running pass has given way
    // The owed step of each poller, board and kind, and the running step's
    // tries (see Steps).
    OwedSteps owed_;
    int owedRunning_ = 0;  // an owed step runs: the pass does not give way...
    bool owedFailed_ = false; // ...until one of its exchanges failed
    bool givesWay();
    bool triedBefore(const TransferArray& txd);
    void noteTry();
    bool ownTurn_ = false; // the reservation's own exchange is starting
    int refusals_ = 0; // exchanges refused while one was running
    int refusalsSeen_ = 0;
    Header header_{};          // the running exchange's frame header
    int lastInputLen_ = 0;     // reply length of the last wait (serial echo reads)
    bool runFault_ = false;    // the running exchange met a run-time fault
    bool refused_ = false;
    std::uint64_t doubts_ = 0; // see doubts()
    bool noBoard_ = false;     // the last request was held back: no board address
    bool passPending_ = false; // a pass-through switch awaits its word
    QString comrxd_;
    std::uint64_t connection_ = 0;
    // The serial device farEnd() last named, and what that name leads to.
    mutable QString serialPath_;
    mutable QString serialDevice_;

    std::array<std::uint8_t, 23> heater_{}; // positions 1-22
    std::uint64_t heaterReads_ = 0;
    TransferArray htxd_ = makeTransfer();
    TransferArray hrxd_ = makeTransfer();
};

inline Form6& form6()
{
    return win<Form6>();
}

} // namespace tvx
