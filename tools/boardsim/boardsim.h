#pragma once
// A simulated controller board for tests, benchmarks and for running the
// program without hardware.
//
// Board holds what a board holds (address, firmware version, clock, 64 KiB
// of memory, the heater data) and answers request frames through a table of
// command handlers. Each data set adds its commands to the table with a
// registration function of its own (see commands.h). Faults can be injected
// for the next replies: silence, a refusal (0x15), a wrong checksum, a
// partial or an over-long reply, an extra delay; standing rules make some
// replies late, jittering, refused or lost; a board may handle one frame at
// a time; an emulated baud rate makes every exchange take as long as its
// bytes would on the wire.
//
// Line is one connection's byte stream to what is on the line (a Bus: one
// board, or a site of several boards at their own addresses): it gathers
// frames from the bytes it receives and hands the replies back after the
// reply time. The transports (in-process carrier, raw TCP, HTTP gateway,
// pseudo-terminal) each drive a Line.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace boardsim {

struct Request {
    int address = 0;
    int cmd = 0;
    QByteArray data;
    QByteArray frame; // the whole frame as received
};

class Board;
// A handler returns the reply bytes, or nothing for no reply at all.
using Handler = std::function<std::optional<QByteArray>(Board&, const Request&)>;

class CommandTable {
public:
    void add(int cmd, Handler h) { handlers_[cmd] = std::move(h); }
    void remove(int cmd) { handlers_.erase(cmd); }
    const Handler* find(int cmd) const;
    bool has(int cmd) const { return handlers_.count(cmd) != 0; }

private:
    std::map<int, Handler> handlers_;
};

enum class Fault {
    Silence,     // no reply
    Nak,         // the single byte 0x15 in place of the reply
    BadChecksum, // the reply's checksum byte is off by one
    Partial,     // only the first `bytes` bytes of the reply (default: all but the last)
    Extra,       // `bytes` more bytes (default 1) after the reply
    Delay,       // the reply comes `seconds` later than it would
};

struct FaultSpec {
    Fault kind = Fault::Silence;
    int bytes = -1;
    double seconds = 0;
    int times = 1; // replies it applies to; -1: until cleared
};

// A standing rule for the replies to the requests it matches (command -1:
// every command; no data: every request of the command, else only those
// carrying that data; address -1: at every address the board answers, else
// only at that one), as a box that answers one command late, never, or
// refuses it, or a line that loses a frame now and then.
struct ReplyRule {
    int cmd = -1;
    std::optional<QByteArray> data;
    double late = 0;     // the reply comes this many seconds later
    bool never = false;  // no reply at all
    bool refuse = false; // the refusal 0x15 in place of the reply
    int lose = 0;        // the next `lose` replies it matches are lost
    int address = -1;
    // Replies that jitter: the replies it matches come this many seconds
    // later still, one after the other, starting over at the end.
    std::vector<double> jitter{};
    std::size_t matched = 0; // replies matched so far
    // The reply goes out once more this many seconds after it (negative:
    // once), as a board that sends its acknowledgement twice.
    double again = -1;
    // The reply is cut to this many bytes (a short reply; negative: whole).
    int cut = -1;
};

struct LogEntry {
    bool fromBoard = false; // false: a frame the board received
    QByteArray bytes;
    double at = 0; // program seconds
};

struct Clock {
    int hour = 12, minute = 0, day = 15, month = 6, year = 23, weekday = 4;
};

// What answers on a line: a board alone, or a site whose boards share the
// line and each answer their own address.
class Bus {
public:
    // The answer to one whole frame: the reply bytes (empty for none) and
    // when they start, in seconds after the frame's last byte arrived.
    struct Answer {
        QByteArray reply;
        double delay = 0;
        bool silent = true;
        // The same reply once more, this many seconds after the frame
        // (empty: none).
        QByteArray again;
        double againDelay = 0;
    };
    virtual ~Bus() = default;
    virtual Answer respond(const QByteArray& frame) = 0;
    // A single byte outside any frame (the history transfer's next-block
    // byte); takesRawBytes() tells whether anything on the line answers one.
    virtual Answer respondRaw(std::uint8_t byte) = 0;
    virtual bool takesRawBytes() const = 0;
    // Logs a reply as it goes out.
    virtual void noteReply(const QByteArray& bytes) = 0;
};

class Board : public QObject, public Bus {
    Q_OBJECT
public:
    explicit Board(int address = 1, int firmware = 18, QObject* parent = nullptr);

    // Identity. The board answers frames addressed to any of its addresses.
    int address() const { return address_; }
    void setAddress(int a);
    void addAddress(int a) { addresses_.insert(a); }
    // The board no longer answers frames to that address (a box gone silent).
    void dropAddress(int a) { addresses_.remove(a); }
    int firmware() const { return firmware_; }
    void setFirmware(int v) { firmware_ = v; }
    Clock& clock() { return clock_; }

    // Memory (addresses wrap at 64 KiB).
    std::uint8_t peek(int addr) const { return memory_[addr & 0xFFFF]; }
    void poke(int addr, std::uint8_t v) { memory_[addr & 0xFFFF] = v; }
    QByteArray readMemory(int addr, int n) const;
    void writeMemory(int addr, const QByteArray& bytes);
    std::array<std::uint8_t, 22>& heater() { return heater_; }

    CommandTable& commands() { return commands_; }

    // Faults and timing.
    void inject(const FaultSpec& f) { faults_.push_back(f); }
    void clearFaults() { faults_.clear(); }
    void addRule(const ReplyRule& r) { rules_.push_back(r); }
    void clearRules() { rules_.clear(); }
    void setReplyDelay(double seconds) { replyDelay_ = seconds; }
    double replyDelay() const { return replyDelay_; }
    void setBaud(int baud) { baud_ = baud; } // 0: no wire time
    int baud() const { return baud_; }
    // Seconds the bytes take on the emulated line (10 bits a byte).
    double wireTime(int bytes) const { return baud_ > 0 ? bytes * 10.0 / baud_ : 0.0; }
    // A board that handles one frame at a time: a frame that comes while it
    // is still busy with an earlier one waits until that one is answered,
    // and takes its own time from then on.
    void setOneAtATime(bool on) { oneAtATime_ = on; }
    // The next reply is held back and goes out right in front of the reply
    // after it, both at once.
    void glueNextReply() { glue_ = true; }

    // The answer to one whole frame.
    Answer respond(const QByteArray& frame) override;
    // The answer to a single byte outside any frame, from rawByte (none when
    // it is not set). Injected faults apply as to a frame's reply.
    Answer respondRaw(std::uint8_t byte) override;
    bool takesRawBytes() const override { return bool(rawByte); }
    void noteReply(const QByteArray& bytes) override { note(true, bytes); }
    // Whether the frame's address is one of this board's.
    bool answers(int address) const { return addresses_.contains(address); }
    std::function<std::optional<QByteArray>(Board&, std::uint8_t)> rawByte;

    // Log of the frames received and sent.
    const QList<LogEntry>& log() const { return log_; }
    QList<QByteArray> requests() const; // the frames received, in order
    QList<QByteArray> replies() const;  // the replies sent, in order
    void clearLog() { log_.clear(); }
    void note(bool fromBoard, const QByteArray& bytes);
    // Every log line also goes here ("<- 05 01 07 00 10 03").
    std::function<void(const QString&)> logSink;

    // Reply helpers for handlers.
    QByteArray replyFrame(const Request& r, const QByteArray& data) const;
    static QByteArray ack() { return QByteArray(1, char(0x06)); }
    static QByteArray nak() { return QByteArray(1, char(0x15)); }

private:
    Answer answer(std::optional<QByteArray> reply, int received, double late = 0);

    int address_;
    QSet<int> addresses_;
    int firmware_;
    Clock clock_;
    QByteArray memory_;
    std::array<std::uint8_t, 22> heater_{};
    CommandTable commands_;
    std::deque<FaultSpec> faults_;
    std::vector<ReplyRule> rules_;
    double replyDelay_ = 0.0;
    int baud_ = 0;
    bool oneAtATime_ = false;
    double busyUntil_ = 0; // program seconds: the last reply has gone out
    bool glue_ = false;
    QByteArray held_; // a reply held back, to go out with the next
    QList<LogEntry> log_;
};

// One connection's byte stream to the board.
// Bytes cut into pieces of at most size bytes (size 0: one piece), as a
// slow or fragmenting line hands them over.
QList<QByteArray> splitPieces(const QByteArray& bytes, int size);

class Line : public QObject {
    Q_OBJECT
public:
    Line(Bus& bus, QObject* parent = nullptr);
    // Bytes from the program.
    void receive(const QByteArray& bytes);
    // Bytes to the program.
    std::function<void(const QByteArray&)> send;
    // Replies go out in pieces of this many bytes (0: whole), `gap` seconds apart.
    void setPieces(int size, double gap)
    {
        pieceSize_ = size;
        pieceGap_ = gap;
    }
    // Replies go out at their time to a few microseconds instead of on the
    // event loop's millisecond timers (which come up to a millisecond late):
    // the line's thread stays awake through the last part of each wait, as a
    // board's own clock does. For a board on a thread of its own, where
    // that holds up nothing else.
    void setExact(bool on) { exact_ = on; }

private:
    void deliver(const QByteArray& bytes, double delay);
    // Sends the queued pieces up to and including piece `seq`, in order.
    void sendUpTo(std::uint64_t seq);

    struct Piece {
        std::uint64_t seq = 0;
        QByteArray bytes;
        QByteArray reply; // the whole reply, noted with its first piece
    };
    std::deque<Piece> queue_;
    std::uint64_t nextSeq_ = 0;
    Bus& bus_;
    QByteArray pending_;
    int pieceSize_ = 0;
    double pieceGap_ = 0;
    double nextFree_ = 0; // when the line's output is done
    bool exact_ = false;
};

QString hexLine(const QByteArray& bytes); // "05 01 07 00 10 03"
// A log line: "<- " and the bytes for a frame received, "-> " for a reply.
QString logLine(bool fromBoard, const QByteArray& bytes);

} // namespace boardsim
