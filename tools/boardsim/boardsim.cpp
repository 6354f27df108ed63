/*
 * Board answers whole frames: respond logs each frame, checks its length, address and checksum,
 * runs the command's handler, applies the standing ReplyRules, and then answer applies the front
 * injected fault and works out the delay from the reply delay, wire time and a one-at-a-time busy
 * time. Line gathers the program's bytes into frames that start with 0x05 and carry their data
 * length in the fourth byte, and hands each frame to its Bus. Line then schedules every reply
 * through deliver, which queues the reply's pieces in order and lets timers flush them through
 * sendUpTo.
 */
#include "boardsim.h"

#include "commands.h"
#include "common/wait.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace boardsim {

namespace {
// The sum starts at 3, not 0, and covers the first n bytes. Example: 05 01 07 00 gives 3+5+1+7+0 =
// 16, which is the 0x10 in the header's sample line.
int checksum(const QByteArray& b, int n)
{
    int sum = 3;
    for (int i = 0; i < n; ++i)
        sum += static_cast<std::uint8_t>(b[i]);
    return sum % 256;
}
} // namespace

QString hexLine(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

QString logLine(bool fromBoard, const QByteArray& bytes)
{
    return (fromBoard ? QStringLiteral("-> ") : QStringLiteral("<- ")) + hexLine(bytes);
}

// The pointer is into the map and stays valid until that command is removed.
const Handler* CommandTable::find(int cmd) const
{
    auto it = handlers_.find(cmd);
    return it == handlers_.end() ? nullptr : &it->second;
}

// Memory is 65536 zero bytes, and peek/poke mask with 0xFFFF, so every int address lands inside
// it. The core commands are registered here, so every board has them before any data set adds its
// own.
Board::Board(int address, int firmware, QObject* parent)
    : QObject(parent), address_(address), firmware_(firmware), memory_(65536, '\0')
{
    addresses_.insert(address);
    addCoreCommands(*this);
}

// Only the primary address is swapped; addresses added with addAddress keep answering.
void Board::setAddress(int a)
{
    addresses_.remove(address_);
    address_ = a;
    addresses_.insert(a);
}

// The read goes byte by byte through peek, so a read that runs past 0xFFFF wraps to address 0.
QByteArray Board::readMemory(int addr, int n) const
{
    QByteArray out;
    for (int i = 0; i < n; ++i)
        out.append(char(peek(addr + i)));
    return out;
}

void Board::writeMemory(int addr, const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i)
        poke(addr + i, static_cast<std::uint8_t>(bytes[i]));
}

// This is built from log_, so it is empty after clearLog and holds only frames since then.
QList<QByteArray> Board::requests() const
{
    QList<QByteArray> out;
    for (const LogEntry& e : log_)
        if (!e.fromBoard)
            out.append(e.bytes);
    return out;
}

QList<QByteArray> Board::replies() const
{
    QList<QByteArray> out;
    for (const LogEntry& e : log_)
        if (e.fromBoard)
            out.append(e.bytes);
    return out;
}

void Board::note(bool fromBoard, const QByteArray& bytes)
{
    log_.append({fromBoard, bytes, tvx::programSeconds()});
    if (logSink)
        logSink(logLine(fromBoard, bytes));
}

// The frame is 0x05, address, command, the data length (low 8 bits only), the data, the checksum
// over everything before it, and 0x03. Example: address 1, command 7, no data gives 05 01 07 00 10
// 03.
QByteArray Board::replyFrame(const Request& r, const QByteArray& data) const
{
    QByteArray f;
    f.append(char(0x05));
    f.append(char(r.address));
    f.append(char(r.cmd));
    f.append(char(data.size() & 0xFF));
    f.append(data);
    f.append(char(checksum(f, static_cast<int>(f.size()))));
    f.append(char(0x03));
    return f;
}

Board::Answer Board::respond(const QByteArray& frame)
{
    // Every frame is logged, including frames for other addresses and short frames.
    note(false, frame);
    Answer a;
    const int n = static_cast<int>(frame.size());
    // Six bytes is the least a frame can be: start, address, command, length, checksum and end.
    if (n < 6 || !addresses_.contains(static_cast<std::uint8_t>(frame[1])))
        return a; // not for this board
    Request r;
    r.address = static_cast<std::uint8_t>(frame[1]);
    r.cmd = static_cast<std::uint8_t>(frame[2]);
    // The data is taken as the bytes between the header and the checksum; the length byte is not
    // checked against it here.
    r.data = frame.mid(4, n - 6);
    r.frame = frame;
    std::optional<QByteArray> reply;
    // A bad checksum gets a refusal without running the handler. An unknown command leaves reply
    // empty, which means silence.
    if (checksum(frame, n - 2) != static_cast<std::uint8_t>(frame[n - 2])) {
        reply = nak();
    } else if (const Handler* h = commands_.find(r.cmd)) {
        reply = (*h)(*this, r);
    }
    double late = 0;
    double again = -1;
    // Every matching rule applies in turn, and their delays add up. A rule is skipped once there
    // is no reply, so silence uses up neither lose nor a jitter step. Jitter example: with {0.1,
    // 0.3}, successive matches add 0.1, 0.3, 0.1.
    for (ReplyRule& rule : rules_) {
        if ((rule.cmd >= 0 && rule.cmd != r.cmd) || (rule.address >= 0 && rule.address != r.address) ||
            (rule.data && *rule.data != r.data) || !reply)
            continue;
        late += rule.late;
        if (!rule.jitter.empty())
            late += rule.jitter[rule.matched % rule.jitter.size()];
        ++rule.matched;
        if (rule.again >= 0)
            again = rule.again;
        if (rule.refuse)
            reply = nak();
        if (rule.cut >= 0 && reply->size() > rule.cut)
            reply->truncate(rule.cut);
        // lose counts down one per lost reply; never loses every reply. After the reset, the later
        // rules skip this frame.
        if (rule.never || rule.lose > 0) {
            rule.lose = std::max(0, rule.lose - 1);
            reply.reset();
        }
    }
    Answer out = answer(reply, n, late);
    // A repeat is only set when something actually goes out, and its delay is measured from the
    // frame, as the first reply's is.
    if (again >= 0 && !out.silent) {
        out.again = out.reply;
        out.againDelay = out.delay + again;
    }
    return out;
}

// The byte is logged as a request even when nothing answers it. received is 1 for the wire time.
Board::Answer Board::respondRaw(std::uint8_t byte)
{
    note(false, QByteArray(1, char(byte)));
    if (!rawByte)
        return {};
    return answer(rawByte(*this, byte), 1);
}

// Only the front fault applies, and only to a reply that exists, because of the early return.
// times -1 never reaches zero, so that fault stays until clearFaults.
Board::Answer Board::answer(std::optional<QByteArray> reply, int received, double late)
{
    Answer a;
    if (!reply)
        return a;

    double extraDelay = late;
    if (!faults_.empty()) {
        FaultSpec& f = faults_.front();
        switch (f.kind) {
        case Fault::Silence:
            reply.reset();
            break;
        case Fault::Nak:
            reply = nak();
            break;
        case Fault::BadChecksum:
            // This changes the second-to-last byte, the checksum's place in a frame; a one-byte
            // ack or nak is left alone.
            if (reply->size() >= 2)
                (*reply)[reply->size() - 2] =
                    char(static_cast<std::uint8_t>((*reply)[reply->size() - 2]) + 1);
            break;
        case Fault::Partial:
            *reply = reply->left(f.bytes >= 0 ? f.bytes : reply->size() - 1);
            break;
        case Fault::Extra:
            reply->append(QByteArray(f.bytes >= 0 ? f.bytes : 1, '\0'));
            break;
        case Fault::Delay:
            // Delay replaces the lateness from the rules instead of adding to it.
            extraDelay = f.seconds;
            break;
        }
        if (f.times > 0 && --f.times == 0)
            faults_.pop_front();
    }
    // A reply cut or made partial down to zero bytes ends up as silence.
    if (!reply || reply->isEmpty())
        return a;
    // Example: baud 9600, a 7-byte request and a 1-byte ack give 8 bytes × 10 bits / 9600 ≈ 0.0083
    // s of wire time.
    double delay = replyDelay_ + extraDelay + wireTime(received + static_cast<int>(reply->size()));
    // Example: busy for 0.05 s more and an own delay of 0.02 s gives 0.07 s. busyUntil_ then marks
    // when this reply starts.
    if (oneAtATime_) {
        const double now = tvx::programSeconds();
        delay += std::max(0.0, busyUntil_ - now);
        busyUntil_ = now + delay;
    }
    // The held reply still counted its time above, but nothing goes out now. The next reply
    // carries it in front.
    if (glue_) {
        glue_ = false;
        held_ = *reply;
        return a;
    }
    a.reply = held_ + *reply;
    held_.clear();
    a.silent = false;
    a.delay = delay;
    return a;
}

// ---------------------------------------------------------------------------

Line::Line(Bus& bus, QObject* parent) : QObject(parent), bus_(bus) {}

void Line::receive(const QByteArray& bytes)
{
    // pending_ keeps the bytes across calls, so a frame split over several reads is assembled
    // here.
    pending_ += bytes;
    for (;;) {
        // Outside a frame a board takes single bytes of its own (the history
        // transfer's next-block byte); anything else before a frame is noise.
        while (!pending_.isEmpty() && pending_[0] != char(0x05)) {
            const auto byte = static_cast<std::uint8_t>(pending_[0]);
            pending_.remove(0, 1);
            if (bus_.takesRawBytes()) {
                const Bus::Answer a = bus_.respondRaw(byte);
                if (!a.silent)
                    deliver(a.reply, a.delay);
            }
        }
        const qsizetype start = pending_.indexOf(char(0x05));
        if (start < 0) {
            pending_.clear();
            return;
        }
        pending_.remove(0, start);
        // The fourth byte, the data length, is needed before the frame's size is known.
        if (pending_.size() < 4)
            return;
        // Example: a length byte of 16 gives a 22-byte frame. Dropping a single byte lets a stray
        // 0x05 in the noise be skipped without stalling the line.
        const int n = static_cast<std::uint8_t>(pending_[3]) + 6;
        if (n > 106) { // no board takes a frame that long: look for the next start
            pending_.remove(0, 1);
            continue;
        }
        // The partial frame stays in pending_ until more bytes arrive.
        if (pending_.size() < n)
            return;
        const QByteArray frame = pending_.left(n);
        pending_.remove(0, n);
        const Bus::Answer a = bus_.respond(frame);
        if (!a.silent)
            deliver(a.reply, a.delay);
        // The repeat is queued after the reply, so deliver keeps it behind the reply.
        if (!a.again.isEmpty())
            deliver(a.again, a.againDelay);
    }
}

// Example: 10 bytes in pieces of 4 give 4, 4 and 2. size 0 or less gives one piece, even for empty
// input.
QList<QByteArray> splitPieces(const QByteArray& bytes, int size)
{
    if (size <= 0)
        return {bytes};
    QList<QByteArray> pieces;
    for (qsizetype i = 0; i < bytes.size(); i += size)
        pieces.append(bytes.mid(i, size));
    return pieces;
}

void Line::deliver(const QByteArray& bytes, double delay)
{
    const QList<QByteArray> pieces = splitPieces(bytes, pieceSize_);
    // One reply after the other on the line, never interleaved: each timer
    // sends what is queued before its piece too, so timers rounded to the
    // millisecond never put a reply ahead of an earlier one.
    const double now = tvx::programSeconds();
    // A reply never starts before the previous one's last piece and gap have gone out.
    double at = std::max(now + delay, nextFree_);
    bool first = true;
    for (const QByteArray& p : pieces) {
        const std::uint64_t seq = nextSeq_++;
        queue_.push_back({seq, p, first ? bytes : QByteArray()});
        if (exact_) {
            // Woken a millisecond early at most, then awake to the time: a
            // sleep, however short, ends a wake of the thread late.
            const double ms = std::floor((at - now) * tvx::timeScale() * 1000.0) - 1.0;
            QTimer::singleShot(static_cast<int>(std::max(0.0, ms)), Qt::PreciseTimer, this, [this, seq, at] {
                while (tvx::programSeconds() < at) {
                }
                sendUpTo(seq);
            });
        } else {
            QTimer::singleShot(tvx::realMs(at - now), this, [this, seq] { sendUpTo(seq); });
        }
        first = false;
        // nextFree_ ends one gap after the last piece.
        at += pieceGap_;
    }
    nextFree_ = at;
}

// A timer that fires late is covered by the later one, which sends all earlier pieces too. When
// the late timer does fire, the front seq is past its own, so it sends nothing.
void Line::sendUpTo(std::uint64_t seq)
{
    while (!queue_.empty() && queue_.front().seq <= seq) {
        const Piece p = queue_.front();
        queue_.pop_front();
        // Only the first piece carries the whole reply, so each reply is logged once. The bytes
        // are still logged when send is unset.
        if (!p.reply.isEmpty())
            bus_.noteReply(p.reply);
        if (send)
            send(p.bytes);
    }
}

} // namespace boardsim
