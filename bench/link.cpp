// Link benchmark against the simulated board (not a test):
//  1. CPU time per second of reply wait (a silent board, a 2 s wait);
//  2. mean time of an exchange over loopback TCP next to the round trip of
//     a bare socket echo of the same bytes;
//  3. on an emulated 9600-baud line (pseudo-terminal), the time of 100
//     exchanges divided by the pure wire time of their bytes (aim: at most
//     1.05), and the program's event-loop wakes a frame (aim: at most 5);
//  4. over loopback TCP, the time of a zone box's status cycle whose box
//     leaves one read unanswered, and of a connection to a board that never
//     answers, each divided by the reply waits (and pauses) it asks for:
//     aim at most 1.05, after the first cycle. Their waits run at a tenth;
//  5. over loopback TCP, a zone box's status cycle whose box answers every
//     read 1.25 reply waits late and never the version read (07): the cycle's
//     time divided by 1.25 reply waits a read (each read's retry is answered
//     by its first try's late reply) and the pause, after the first cycle
//     (aim at most 1.05), and the replies a read took that named another
//     request (aim none);
//  6. over loopback TCP, a zone box's status cycle whose box refuses one read
//     (123) with the one byte 21: the cycle's time divided by a reply wait
//     and the one-second pause of every refused try (aim at most 1.05);
//  7. on each carrier (a pseudo-terminal, loopback TCP, the gateway on
//     loopback), what a lost write, a refused write, a lost read and a
//     refused read cost beyond a clean run, in seconds and reply waits, and a
//     lost write and read on a board that takes half a reply wait or nine
//     tenths of one over a frame (aim: a lost frame at most three reply
//     waits);
//  8. on each carrier, what a write and a read the board never answers cost
//     against the three tries of a reply wait their caller asks for (aim: no
//     more), and how long the next frame is held beyond the last try's wait;
//  9. on each carrier, a board that handles one frame at a time and takes
//     1.05, 1.4 or 2 reply waits over a frame: the time of ten writes (reads)
//     divided by ten of its frame times (aim: near 1) and by the tries it
//     was sent, also with one of them refused on every try, and the frames
//     named done with another's reply or failed though answered (aim: none).
// 10. on each carrier, what one request of another kind or to another board
//     leaves behind: a lost write after a reply of board 1's version read or
//     of board 3's 1.8 reply waits late (aim: at most three reply waits, as
//     after no slow reply), a read whose first try's reply stops half-way
//     (the retry of the same request waits for its rest), a board that
//     answered and then goes silent (what each of its requests costs beyond
//     its three tries), and a read cut by the abort flag, answered half a
//     reply wait after its frame (the next frame waits for that reply and no
//     longer).
// 11. on each carrier, a board that answers again: the next frame after
//     its answer following 1, 3 or 10 unanswered tries (aim: at most half a
//     reply wait), the cost of each of 12 unanswered tries of four reads
//     with a version read between them (aim: at most 1.5 reply waits), ten
//     tries of a board that never answers against ten reply waits (aim: at
//     most 1.1), and a lost try after a slow episode at start and after ten
//     quick answers; each beside the documented cost.
// 12. on each carrier, the figures the tests leave to the bench (they check
//     the outcome and a bound that tells a stall from a live link): a VAV
//     box that was off a minute and more, or answers only the 11th try of
//     its CPU-version read, then read on by its status cycle: the longest
//     gap between frames after its answer, and from a write asked after
//     the cycle to its frame (aim: at most half a reply wait; documented:
//     0); two clock-and-version reads a heat-pump box leaves unanswered and
//     its CPU-version read: from the first frame to the answer (aim: at
//     most 2 x 1.5 reply waits; documented: 2); a read the board leaves
//     unanswered: the first try, its retry, and the next read of another
//     command, each against a reply wait (aim: 1, 1.5 and no wait; the
//     retry waits half a reply wait for a late reply), and a read of the
//     same command with other data after an unanswered one (aim: held at
//     most a reply wait past the unanswered one's).
// 13. the rules that keep each reply to its own request where replies may
//     be out of step (a clean line's figures are item 3's): on serial and
//     the gateway, a Send File Data To Controller pass of the holidays,
//     setpoints and temperature alarms to a board that handles one frame at
//     a time, takes 1.05, 1.5, 2 or 2.5 reply waits over each and stores every
//     set: its frames, read-backs, failed sets (aim: none) and time; and, on
//     each carrier, a board that stops answering memory reads (57), three
//     of its addresses read in turn with three tries each beside a board
//     that answers: what each of its tries costs (aim: at most 1.1 reply
//     waits; documented: 1) and the longest gap between the live board's
//     frames (aim: at most 1.1 reply waits for each of the silent reads'
//     tries, and a few more).
// 14. on each carrier, what one fault of an ordinary noisy line costs beyond
//     the same clean run, in reply waits (aim: at most 1.25): a reply cut
//     short, its rest never coming, in a run of ten reads (as a status
//     window's); a write lost once in a run of ten writes; and title block
//     4's write lost once in a Send File Data To Controller of the titles.
// 15. on each carrier, a board that takes one frame at a time and 1.05, 1.5,
//     2 or 2.5 reply waits over each from its first frame on the connection:
//     in a run of 20 reads, after how many of its frames a try is first
//     answered by its own reply, and how many tries after that are not
//     (aim: in step within ten, then stays), and the reads failed or named
//     done wrongly. (The sets named failed in a bulk send to such a
//     board though it stored them: bench_boardoff 6.)
// 16. on each carrier, the clean line: runs of 20 reads and of 20 writes and
//     a Send File Data To Controller of the titles to a board that answers
//     at once: the holds for a due reply and their seconds (aim: never
//     held, 0), and the longest turn at the board from a reply to the next
//     request. (What a try costs a board that is off: bench_boardoff 2.)
//  Items 7 to 16 run their waits at a tenth.

#include "benchsupport.h"
#include "../tests/support/holdstold.h"
#include "../tools/boardsim/commands_zoneflash.h"
#include "common/wait.h"
#include "connection/comm.h"
#include "link/frameheader.h"
#include "link/tcpclient.h"
#include "status/zones/zonebox.h"
#include "../tools/boardsim/commands_setpoint.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_tempalarm.h"
#include "shell/startup.h"
#include "transfer/dwnload.h"

#include <QAbstractEventDispatcher>
#include <QCheckBox>
#include <QPlainTextEdit>

#include <QLineEdit>

#include <QElapsedTimer>
#include <QTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

using namespace tvx;
using bench::cpuSeconds;

namespace {

TransferArray txd = makeTransfer(), rxd = makeTransfer();

void versionRead()
{
    Timedate& t = timedate();
    t.reccount = 14;
    t.stx = 5;
    t.cmd = 7;
    t.cnt = 0;
    txd[1] = 5;
    txd[2] = t.address;
    txd[3] = 7;
    txd[4] = 0;
    form6().sendit(txd);
    form6().receive(rxd);
}

void resetLink()
{
    Form6& f = form6();
    f.plugCarrier(LinkKind::Serial, nullptr);
    f.comm = CommLink{};
    f.tcpClient().close();
    if (f.MSComm1().portOpen())
        f.MSComm1().setPortOpen(false);
}

void cpuWhileWaiting(boardsim::Board& board)
{
    boardsim::DirectCarrier carrier(board);
    form6().plugCarrier(LinkKind::Serial, &carrier);
    board.inject({boardsim::Fault::Silence, -1, 0, 2});
    const double c0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    versionRead();
    versionRead();
    const double cpu = cpuSeconds() - c0;
    const double secs = wall.elapsed() / 1000.0;
    std::printf("reply wait: %.2f s waited, %.4f s CPU: %.2f%% of a core\n", secs, cpu, 100.0 * cpu / secs);
    resetLink();
}

void tcpAgainstEcho(boardsim::Board& board)
{
    constexpr int kRounds = 300;
    boardsim::TcpServer server(board);
    server.listen();
    Form6& f = form6();
    f.comm.internetflg = true;
    f.tcpClient().setRemoteHost(QStringLiteral("127.0.0.1"));
    f.tcpClient().setRemotePort(server.port());
    f.tcpClient().connectToRemote();
    waitFor(5, [&] { return f.tcpClient().state() == TcpClient::Connected; });
    versionRead();
    QElapsedTimer t;
    t.start();
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        versionRead();
        failures += f.failed() ? 1 : 0;
    }
    const double exchangeMs = t.nsecsElapsed() / 1e6 / kRounds;
    resetLink();

    // A bare echo of the same bytes: 6 out, 14 back.
    QTcpServer echo;
    echo.listen(QHostAddress::LocalHost);
    QObject::connect(&echo, &QTcpServer::newConnection, [&] {
        QTcpSocket* s = echo.nextPendingConnection();
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(s, &QTcpSocket::readyRead, s, [s] {
            if (s->bytesAvailable() >= 6) {
                s->readAll();
                s->write(QByteArray(14, '\x05'));
            }
        });
    });
    QTcpSocket c;
    c.connectToHost(QHostAddress::LocalHost, echo.serverPort());
    waitFor(5, [&] { return c.state() == QAbstractSocket::ConnectedState; });
    c.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    const QByteArray frame("\x05\x01\x07\x00\x10\x03", 6);
    QElapsedTimer e;
    e.start();
    for (int i = 0; i < kRounds; ++i) {
        int got = 0;
        c.write(frame);
        waitFor(5, [&] {
            got += static_cast<int>(c.readAll().size());
            return got >= 14;
        });
    }
    const double echoMs = e.nsecsElapsed() / 1e6 / kRounds;
    std::printf("loopback TCP: exchange %.3f ms, bare echo %.3f ms (%d failed)\n", exchangeMs, echoMs,
                failures);
}

void emulatedLine(boardsim::Board& board)
{
    constexpr int kRounds = 100;
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("emulated line: no pseudo-terminal\n");
        return;
    }
    int woke = 0;
    const auto counting =
        QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&woke] { ++woke; });
    QElapsedTimer t;
    t.start();
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        versionRead();
        failures += form6().failed() ? 1 : 0;
    }
    const double took = t.nsecsElapsed() / 1e9;
    QObject::disconnect(counting);
    const double wire = kRounds * board.wireTime(6 + 14);
    std::printf("9600-baud line: 100 exchanges in %.3f s, wire time %.3f s, ratio %.3f (aim: at most 1.05); %.1f "
                "event-loop wakes a frame (aim: at most 5); %d failed\n",
                took, wire, took / wire, double(woke) / kRounds, failures);
    resetLink();
    board.setBaud(0);
}

void connectTcp(quint16 port)
{
    Form6& f = form6();
    f.newConnection();
    f.comm.internetflg = true;
    f.tcpClient().setRemoteHost(QStringLiteral("127.0.0.1"));
    f.tcpClient().setRemotePort(port);
    f.tcpClient().connectToRemote();
    waitFor(5, [&] { return f.tcpClient().state() == TcpClient::Connected; });
}

// The box at the frame header's address is a VAV box at firmware 2106,
// its status page open.
void asVavBox(zones::ZoneBox& box)
{
    box.address = [] { return int(frameHeader().address); };
    box.firmware = [] { return 2106.0; };
    box.btype = [] { return 2; };
    box.tab = 0;
}

// A VAV box's status cycles; the box does not answer read 135, which the
// cycle tries three times.
void unansweredRead()
{
    constexpr double kWait = 4.0;  // the TCP reply wait
    constexpr double kPause = 0.1; // before the setback read
    boardsim::Board board(1, 18);
    boardsim::addZoneFlashCommands(board);
    board.commands().remove(135);
    boardsim::TcpServer server(board);
    server.listen();
    setTimeScale(0.1);
    connectTcp(server.port());
    timedate().address = 1;
    zones::FormZoneLink link;
    zones::ZoneBox box(link);
    asVavBox(box);
    const double asked = 3 * kWait + kPause;
    for (int cycle = 1; cycle <= 4; ++cycle) {
        const double start = programSeconds();
        box.vavpoll();
        const double took = programSeconds() - start;
        std::printf("zone-box cycle %d, read 135 unanswered: %.2f s for %.2f s of reply waits and pauses, "
                    "ratio %.3f%s\n",
                    cycle, took, asked, took / asked, cycle == 1 ? " (the first)" : " (aim: at most 1.05)");
    }
    setTimeScale(1);
    resetLink();
}

// A VAV box's status cycles; the box answers every read 1.25 reply waits
// late and never 07.
void lateBox()
{
    constexpr double kWait = 4.0;  // the TCP reply wait
    constexpr double kPause = 0.1; // before the setback read
    boardsim::Board board(1, 18);
    boardsim::addZoneFlashCommands(board);
    board.commands().remove(7);
    board.addRule({-1, {}, 1.25 * kWait});
    boardsim::TcpServer server(board);
    server.listen();
    setTimeScale(0.1);
    connectTcp(server.port());
    timedate().address = 1;
    // Every good reply names the address and command of its request.
    struct Checked : zones::FormZoneLink {
        int others = 0;
        Reply exchange(int address, int cmd, const std::vector<int>& data, int replyLength) override
        {
            Reply r = FormZoneLink::exchange(address, cmd, data, replyLength);
            if (!r.failed && replyLength >= 3 && (r.byte(2) != address || r.byte(3) != cmd))
                ++others;
            return r;
        }
    } link;
    zones::ZoneBox box(link);
    asVavBox(box);
    for (int cycle = 1; cycle <= 4; ++cycle) {
        board.clearLog();
        const double start = programSeconds();
        box.vavpoll();
        const double took = programSeconds() - start;
        int reads = 0;
        QByteArray last;
        for (const QByteArray& r : board.requests())
            if (r != last) {
                ++reads;
                last = r;
            }
        const double asked = reads * 1.25 * kWait + kPause;
        std::printf("zone-box cycle %d, every read 1.25 reply waits late: %d reads, %.2f s for %.2f s, "
                    "ratio %.3f%s\n",
                    cycle, reads, took, asked, took / asked, cycle == 1 ? " (the first)" : " (aim: at most 1.05)");
    }
    std::printf("replies taken that named another request: %d (aim: none)\n", link.others);
    setTimeScale(1);
    resetLink();
}

// A VAV box's status cycles; the box refuses read 123, which the cycle
// tries eleven times, pausing a second after each refusal.
void refusedRead()
{
    constexpr double kWait = 4.0;  // the TCP reply wait
    constexpr double kPause = 0.1; // before the setback read
    boardsim::Board board(1, 18);
    boardsim::addZoneFlashCommands(board);
    board.addRule({123, {}, 0, false, true});
    boardsim::TcpServer server(board);
    server.listen();
    setTimeScale(0.1);
    connectTcp(server.port());
    timedate().address = 1;
    zones::FormZoneLink link;
    zones::ZoneBox box(link);
    asVavBox(box);
    for (int cycle = 1; cycle <= 4; ++cycle) {
        board.clearLog();
        const double start = programSeconds();
        box.vavpoll();
        const double took = programSeconds() - start;
        int refused = 0;
        for (const QByteArray& r : board.requests())
            refused += static_cast<std::uint8_t>(r[2]) == 123 ? 1 : 0;
        const double asked = refused * kWait + (refused - 1) * 1.0 + kPause;
        const double waits = refused * kWait + kPause;
        std::printf("zone-box cycle %d, read 123 refused: %d tries, %.2f s for %.2f s of reply waits and pauses, "
                    "ratio %.3f (aim: at most 1.05); for the reply waits alone %.2f s, ratio %.3f\n",
                    cycle, refused, took, asked, took / asked, waits, took / waits);
    }
    setTimeScale(1);
    resetLink();
}

// Runs of frames on each carrier: writes (41, acknowledged) or reads (57, a
// 10-byte reply whose first data byte is the number of the frame it
// answers), each frame tried up to three times as long as it fails. One
// frame in ten (the 5th, 15th, ...: each has others after it) meets a
// mishap on the board: its reply lost once (the board takes the frame, but
// its reply is lost), refused once (the one byte 21), refused on every try,
// or never answered. The board may take its time over every frame and
// handle one frame at a time. Waits run at a tenth.
using bench::Carried;
using bench::kCarriers;
using bench::Lines;

enum class Mishap { None, Lost, Refused, RefusedAlways, Silent, Partial, GoneSilent };

// What the board does with the frames of a run.
struct Shape {
    bool write = true;
    Mishap mishap = Mishap::None;
    double frame = 0; // the board's time over a frame, in reply waits
    bool oneAtATime = false;
    int frames = 50;
    // Before the run: a version read (07) of this board answered this many
    // reply waits late (0: none).
    int slowBoard = 0;
    double slowLate = 0;
};


bool meetsMishap(int frame)
{
    return frame % 10 == 5;
}

struct Run {
    double took = -1; // seconds; negative: no line
    int failed = 0;   // frames named failed
    // Frames named done with no good answer of their own (the board refused
    // or never answered every try, or the reply read another frame), and
    // frames named failed that the board answered.
    int wrong = 0;
    int missed = 0;
    int tries = 0;      // tries the board received
    int fifthTries = 0; // of them, tries of the 5th frame
    double gap = 0;     // seconds from the last try of the 5th frame to the first of the 6th, at the board
    // The tries before the first one answered by its own reply (the board's
    // reply to that very try, in that try's wait; a read's naming its
    // frame): after so many of its frames the board is in step. Then the
    // tries after it not answered by their own (it fell out of step).
    // Meaningful where the board answers every try in turn.
    int offStep = 0;
    int slips = 0;
    int sent = 0; // tries sent
    int holds = 0;           // holds for a late reply the link told during the run
    double held = 0;         // their seconds
    double turn = 0;         // longest time at the board from a reply to the next request
};

// The longest time at the board from a reply going out to the next request
// it received.
double longestTurn(const boardsim::Board& board)
{
    double replied = -1, longest = 0;
    for (const boardsim::LogEntry& e : board.log()) {
        if (e.fromBoard) {
            replied = e.at;
        } else if (replied >= 0) {
            longest = std::max(longest, e.at - replied);
            replied = -1;
        }
    }
    return longest;
}

// The seconds of the holds told.
double heldSeconds(const test::HoldsTold& holds)
{
    double held = 0;
    for (const test::HoldsTold::Hold& h : holds.all())
        held += h.ended - h.began;
    return held;
}

Run frameRun(const Carried& c, const Shape& s)
{
    const int cmd = s.write ? 41 : 57;
    const auto dataOf = [&s](int i) {
        return s.write ? QByteArray(1, char(i)) + QByteArray(14, '\x01') : QByteArray("\x01", 1) + char(i) + char(4);
    };
    // The number of the frame a request is a try of (-1: another request).
    const auto numberOf = [&](const QByteArray& request) {
        return request.size() > 5 && static_cast<std::uint8_t>(request[2]) == cmd
                   ? static_cast<std::uint8_t>(request[s.write ? 4 : 5])
                   : -1;
    };
    std::set<int> answered;     // frames the board answered well
    std::map<int, int> triesOf; // tries the board received of each frame
    boardsim::Board board(1, 18);
    board.commands().add(41, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    for (int k = 0; k < 256; ++k)
        board.poke(0x100 + k, static_cast<std::uint8_t>(k));
    board.setReplyDelay(s.frame * c.wait);
    board.setOneAtATime(s.oneAtATime);
    const boardsim::Handler handler = *board.commands().find(cmd);
    board.commands().add(cmd, [&, handler](boardsim::Board& b, const boardsim::Request& q) -> std::optional<QByteArray> {
        const int i = numberOf(q.frame);
        const bool first = triesOf[i]++ == 0;
        if (s.mishap == Mishap::GoneSilent && i >= 5)
            return std::nullopt;
        if (meetsMishap(i) && (s.mishap == Mishap::Silent || (s.mishap == Mishap::Lost && first)))
            return std::nullopt;
        if (meetsMishap(i) && s.mishap == Mishap::Partial && first) {
            const std::optional<QByteArray> whole = handler(b, q);
            return whole ? std::optional<QByteArray>(whole->left(whole->size() / 2)) : whole;
        }
        if (meetsMishap(i) && (s.mishap == Mishap::RefusedAlways || (s.mishap == Mishap::Refused && first)))
            return boardsim::Board::nak();
        answered.insert(i);
        return handler(b, q);
    });
    Lines lines(board);
    Form6& f = form6();
    Run run;
    if (!lines.use(c))
        return run;
    timedate().address = 1;
    Timedate& t = timedate();
    board.addAddress(3);
    if (s.slowBoard > 0) {
        // Its wait ends before the reply comes; the next request waits for it.
        timedate().address = static_cast<std::uint8_t>(s.slowBoard);
        board.inject({boardsim::Fault::Delay, -1, s.slowLate * c.wait});
        versionRead();
        timedate().address = 1;
    }
    board.clearLog();
    struct Try {
        double sent, ended;
        bool good; // taken as answered, by a reply naming its frame
    };
    std::vector<Try> sent;
    const test::HoldsTold holds;
    const double start = programSeconds();
    for (int i = 1; i <= s.frames; ++i) {
        bool good = false;
        const QByteArray data = dataOf(i);
        for (int tries = 0; tries < 3 && !good; ++tries) {
            t.header(txd, cmd, static_cast<int>(data.size()), s.write ? 1 : 10);
            for (int k = 0; k < data.size(); ++k)
                txd[5 + k] = static_cast<std::uint8_t>(data[k]);
            const double at = programSeconds();
            f.sendit(txd);
            f.receive(rxd);
            good = !f.failed();
            sent.push_back({at, programSeconds(), good && (s.write || rxd[5] == i)});
        }
        run.failed += good ? 0 : 1;
        if (good)
            run.wrong += !answered.count(i) || (!s.write && rxd[5] != i) ? 1 : 0;
        else
            run.missed += answered.count(i) ? 1 : 0;
    }
    run.took = programSeconds() - start;
    run.holds = holds.count();
    run.held = heldSeconds(holds);
    run.turn = longestTurn(board);
    // The frames the board took and its replies, in turn (it answers each
    // frame it took, one after the other; a try the line did not bring it
    // has none).
    std::vector<double> taken, replies;
    for (const boardsim::LogEntry& e : board.log())
        (e.fromBoard ? replies : taken).push_back(e.at);
    const auto ownReply = [&](const Try& t) {
        for (std::size_t k = 0; k < taken.size() && k < replies.size(); ++k)
            if (taken[k] >= t.sent && taken[k] <= t.ended)
                return replies[k] <= t.ended;
        return false;
    };
    run.sent = static_cast<int>(sent.size());
    bool inStep = false;
    for (std::size_t j = 0; j < sent.size(); ++j) {
        const bool own = sent[j].good && ownReply(sent[j]);
        if (own)
            inStep = true;
        else if (inStep)
            ++run.slips;
        else
            ++run.offStep;
    }
    double lastTry = 0, next = -1;
    for (const boardsim::LogEntry& e : board.log()) {
        const int i = e.fromBoard ? -1 : numberOf(e.bytes);
        run.tries += i >= 0 ? 1 : 0;
        if (i == 5) {
            lastTry = e.at;
            ++run.fifthTries;
        }
        else if (i == 6 && next < 0)
            next = e.at;
    }
    run.gap = next - lastTry;
    setTimeScale(1);
    resetLink();
    return run;
}

const char* frameKind(bool write)
{
    return write ? "write" : "read";
}

// What one mishap of the shape costs: the run's time beyond a clean run of
// the same frames, divided by the mishaps, printed in seconds and reply
// waits. The mishap run is returned (took negative: no line).
Run mishapCost(const Carried& c, const Shape& s, const char* what, const char* aim)
{
    Shape cleanShape = s;
    cleanShape.mishap = Mishap::None;
    const Run clean = frameRun(c, cleanShape);
    const Run run = frameRun(c, s);
    if (clean.took < 0 || run.took < 0) {
        std::printf("%s: no line\n", c.name);
        return Run{};
    }
    const double each = (run.took - clean.took) / ((s.frames + 5) / 10);
    std::printf("%s, %s: %.2f s a frame beyond a clean run, %.2f reply waits of %.0f s%s (runs of %.2f s and %.2f "
                "s clean; %d failed, %d named done wrongly)\n",
                c.name, what, each, each / c.wait, c.wait, aim, run.took, clean.took, run.failed + clean.failed,
                run.wrong + clean.wrong);
    return run;
}

// The cost of a lost or refused frame on each carrier: runs of 50 frames,
// each mishap happening once to its frame; each is tried again up to three
// times. A lost frame costs its reply wait and the hold for the retry's own
// reply (as long after the answer as the answer came after the first try,
// and half a reply wait more); a refused write costs nothing beyond its
// retry, a refused read its own reply wait. A lost frame on a board that
// takes half a reply wait or nine tenths of one over every frame, in runs of
// ten frames (aim: at most three reply waits).
void frameCosts()
{
    for (const Carried& c : kCarriers) {
        for (const auto& [write, mishap, what] :
             {std::tuple{true, Mishap::Lost, "lost write"}, std::tuple{true, Mishap::Refused, "refused write"},
              std::tuple{false, Mishap::Lost, "lost read"}, std::tuple{false, Mishap::Refused, "refused read"}}) {
            if (mishapCost(c, {write, mishap}, what, mishap == Mishap::Lost ? " (aim: at most 3)" : "").took < 0)
                return;
        }
        for (const double frame : {0.5, 0.9})
            for (const bool write : {true, false}) {
                const std::string what = std::string("lost ") + frameKind(write) + ", the board answering in " +
                                         QString::number(frame, 'f', 2).toStdString() + " reply waits";
                mishapCost(c, {write, Mishap::Lost, frame, false, 10}, what.c_str(), " (aim: at most 3)");
            }
    }
}

// A frame a quick board never answers, among others, on each carrier: its
// cost against the three tries of a reply wait its caller asks for (aim: no
// more), and the hold beyond the last try's reply wait before the next
// frame went out (a write's reply, the one byte 06, could pass for the
// unanswered one's; a read's reply names the same address and command).
void silentRequests()
{
    for (const Carried& c : kCarriers)
        for (const bool write : {true, false}) {
            const std::string what = std::string("never answered ") + frameKind(write);
            const Run run = mishapCost(c, {write, Mishap::Silent, 0, false, 10}, what.c_str(),
                                       ", asked 3 tries of a reply wait (aim: no more)");
            if (run.took < 0)
                return;
            const double hold = run.gap - c.wait;
            std::printf("%s, never answered %s: %d tries; the next frame went out %.2f s (%.2f reply waits) after "
                        "the last try's reply wait\n",
                        c.name, frameKind(write), run.fifthTries, hold, hold / c.wait);
        }
}

// A board that handles one frame at a time and takes 1.05, 1.4 or 2 reply
// waits over every frame, on each carrier: the time of ten writes (reads)
// divided by ten of the board's frame times (aim: near 1), and divided by
// the tries the board was sent (a try sent again before the link has learnt
// the board's time costs the board's time over it); the same with the 5th
// frame refused on every try (twelve frames of the board's; a refused read
// also waits out its reply wait); frames named done wrongly (done with
// another's reply) or failed though answered (aim: none).
void slowBoards()
{
    constexpr int kFrames = 10;
    for (const Carried& c : kCarriers)
        for (const double frame : {1.05, 1.4, 2.0})
            for (const bool write : {true, false})
                for (const Mishap mishap : {Mishap::None, Mishap::RefusedAlways}) {
                    const Run run = frameRun(c, {write, mishap, frame, true, kFrames});
                    if (run.took < 0) {
                        std::printf("%s: no line\n", c.name);
                        return;
                    }
                    const int needed = kFrames + (mishap == Mishap::None ? 0 : 2);
                    const double each = frame * c.wait;
                    std::printf("%s, board taking %.2f reply waits a frame, %d %ss%s: %.2f s for %d frames of "
                                "%.2f s, ratio %.3f (aim: near 1); %d tries sent, ratio to them %.3f; %d failed, %d "
                                "named done wrongly, %d failed though answered (aim: none)\n",
                                c.name, frame, kFrames, frameKind(write),
                                mishap == Mishap::None ? "" : ", the 5th refused on every try", run.took, needed,
                                each, run.took / (needed * each), run.tries, run.took / (run.tries * each),
                                run.failed, run.wrong, run.missed);
                }
}
// A read cut by the abort flag as its wait begins, answered half a reply
// wait after its frame (or, on serial, cut once its reply has begun to
// come): how long after that reply the next frame (a write) reached the
// board.
void cutRead(const Carried& c, bool inReply = false)
{
    boardsim::Board board(1, 18);
    board.commands().add(41, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    Lines lines(board);
    Form6& f = form6();
    if (!lines.use(c))
        return;
    timedate().address = 1;
    versionRead();
    board.setReplyDelay(0.5 * c.wait);
    board.clearLog();
    QTimer cut;
    cut.setInterval(0);
    QObject::connect(&cut, &QTimer::timeout, &cut, [&] {
        if (board.requests().isEmpty() || (inReply && f.MSComm1().inBufferCount() == 0))
            return;
        cut.stop();
        f.flush = 1;
    });
    cut.start();
    versionRead();
    f.flush = 0;
    board.setReplyDelay(0);
    Timedate& t = timedate();
    t.header(txd, 41, 15, 1);
    for (int k = 0; k < 15; ++k)
        txd[5 + k] = 1;
    f.sendit(txd);
    f.receive(rxd);
    double replyAt = -1, writeAt = -1;
    for (const boardsim::LogEntry& e : board.log()) {
        if (e.fromBoard && replyAt < 0)
            replyAt = e.at + board.wireTime(static_cast<int>(e.bytes.size()));
        if (!e.fromBoard && e.bytes.size() > 2 && (e.bytes[2] & 0xFF) == 41)
            writeAt = e.at;
    }
    std::printf("%s, read cut %s, answered in half a reply wait: the next frame went out %.2f s after the "
                "reply's last byte (aim: after it, and soon)\n",
                c.name, inReply ? "once its reply began to come" : "as its wait began", writeAt - replyAt);
    setTimeScale(1);
    resetLink();
}

// What one request of another kind or board leaves behind, on each carrier.
void leftBehind()
{
    for (const Carried& c : kCarriers) {
        for (const int slow : {1, 3}) {
            const std::string what = std::string("lost write after a version read of board ") + std::to_string(slow) +
                                     " answered 1.8 reply waits late";
            Shape s{true, Mishap::Lost, 0, false, 10};
            s.slowBoard = slow;
            s.slowLate = 1.8;
            if (mishapCost(c, s, what.c_str(), " (aim: at most 3)").took < 0)
                return;
        }
        mishapCost(c, {false, Mishap::Partial, 0, false, 10},
                   "read whose first reply stops half-way (its retry waits for the rest)", "");
        for (const bool write : {true, false}) {
            Shape clean{write, Mishap::None, 0, false, 10};
            Shape gone{write, Mishap::GoneSilent, 0, false, 10};
            const Run a = frameRun(c, clean);
            const Run b = frameRun(c, gone);
            if (a.took < 0 || b.took < 0)
                return;
            // Frames 5 to 10 never answered, each tried three times.
            const double each = (b.took - a.took * 4 / 10) / 6 - 3 * c.wait;
            std::printf("%s, board that answered and then goes silent, each %s: %.2f s (%.2f reply waits) beyond "
                        "its three tries\n",
                        c.name, frameKind(write), each, each / c.wait);
        }
        cutRead(c);
        if (c.kind == LinkKind::Serial)
            cutRead(c, true);
    }
}

// Internet Connect to a board that never answers: seven tries of the
// handshake.
void silentConnection()
{
    constexpr double kWait = 4.0;
    boardsim::Board board(1, 18);
    board.inject({boardsim::Fault::Silence, -1, 0, -1});
    boardsim::TcpServer server(board);
    server.listen();
    setTimeScale(0.1);
    form6().newConnection();
    Comm& c = comm();
    c.load();
    c.ipaddress()->setText(QStringLiteral("127.0.0.1"));
    c.portbox()->setText(QString::number(server.port()));
    c.internet_Click();
    const double end = programSeconds();
    const int tries = static_cast<int>(board.requests().size());
    const double took = board.log().isEmpty() ? 0 : end - board.log().front().at;
    std::printf("connection to a silent board: %d tries in %.2f s from the first request for %.2f s of reply "
                "waits, ratio %.3f (aim: at most 1.05)\n",
                tries, took, tries * kWait, tries ? took / (tries * kWait) : 0.0);
    c.unload();
    setTimeScale(1);
    resetLink();
}

} // namespace

// The figures of a board that answers again, on each carrier, each beside
// what the documented behaviour costs. Reads (57) of board 1; board 3
// answers everything. Waits run at a tenth.
struct Again {
    boardsim::Board board{1, 18};
    Lines lines{board};
    explicit Again() { board.addAddress(3); }
    // One try of board `address`'s read; whether it was answered.
    bool read(int address, int k = 1)
    {
        Timedate& t = timedate();
        t.address = static_cast<std::uint8_t>(address);
        const QByteArray data = QByteArray("\x01", 1) + char(k) + char(4);
        t.header(txd, 57, static_cast<int>(data.size()), 10);
        for (int i = 0; i < data.size(); ++i)
            txd[5 + i] = static_cast<std::uint8_t>(data[i]);
        form6().sendit(txd);
        form6().receive(rxd);
        return !form6().failed();
    }
    double lastReply() const
    {
        double at = -1;
        for (const boardsim::LogEntry& e : board.log())
            if (e.fromBoard)
                at = e.at;
        return at;
    }
    double lastFrame() const
    {
        double at = -1;
        for (const boardsim::LogEntry& e : board.log())
            if (!e.fromBoard)
                at = e.at;
        return at;
    }
    // The seconds from the first lost try's frame to the retry's frame.
    double lostTry()
    {
        board.clearLog();
        board.addRule({57, {}, 0, false, false, 1, 1});
        read(1);
        read(1);
        board.clearRules();
        QList<double> at;
        for (const boardsim::LogEntry& e : board.log())
            if (!e.fromBoard)
                at << e.at;
        return at.size() >= 2 ? at[1] - at[0] : -1;
    }
};

void answersAgain()
{
    for (const Carried& c : kCarriers) {
        const double w = c.wait;
        // A board that answers again after n unanswered tries: from its
        // answer to the next frame (board 3's read).
        for (const int n : {1, 3, 10}) {
            Again a;
            if (!a.lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            a.read(1);
            a.board.addRule({57, {}, 0, false, false, n, 1});
            int tries = 0;
            while (!a.read(1) && ++tries < 20) {
            }
            const double answer = a.lastReply();
            a.read(3);
            const double gap = a.lastFrame() - answer;
            std::printf("%s, board answering after %d unanswered tries: next frame %.2f s (%.2f reply waits) after "
                        "the answer (aim: at most 0.5; documented: 0)\n",
                        c.name, n, gap, gap / w);
            setTimeScale(1);
            resetLink();
        }
        // A board lacking four read commands, a version read between every
        // try (a bulk retrieve): the cost of each unanswered try, from its
        // frame to the next.
        {
            Again a;
            a.lines.use(c);
            a.read(1);
            a.board.addRule({57, {}, 0, true, false, 0, 1});
            a.board.clearLog();
            const double start = programSeconds();
            for (int k = 0; k < 4; ++k)
                for (int tr = 0; tr < 3; ++tr) {
                    a.read(1, k);
                    versionRead();
                }
            double worst = 0, sum = 0;
            int n = 0;
            const QList<boardsim::LogEntry>& log = a.board.log();
            for (qsizetype i = 0; i < log.size(); ++i) {
                if (log[i].fromBoard || static_cast<std::uint8_t>(log[i].bytes[2]) != 57)
                    continue;
                for (qsizetype j = i + 1; j < log.size(); ++j)
                    if (!log[j].fromBoard) {
                        worst = std::max(worst, log[j].at - log[i].at);
                        sum += log[j].at - log[i].at;
                        ++n;
                        break;
                    }
            }
            std::printf("%s, 12 unanswered tries of four reads, a version read between them: %.2f s a try on "
                        "average, %.2f at most (%.2f / %.2f reply waits; aim: at most 1.5; documented: 1); the run "
                        "%.1f s\n",
                        c.name, sum / n, worst, sum / n / w, worst / w, programSeconds() - start);
            setTimeScale(1);
            resetLink();
        }
        // A board that never answers: the time of ten tries against ten
        // reply waits.
        {
            Again a;
            a.lines.use(c);
            for (const bool same : {false, true}) {
                const double start = programSeconds();
                for (int k = 0; k < 10; ++k)
                    a.read(9, same ? 1 : k);
                const double took = programSeconds() - start;
                std::printf("%s, board never answering, 10 tries of %s: %.2f s, %.3f of 10 reply waits (aim: at "
                            "most 1.1; documented: 1)\n",
                            c.name, same ? "one read" : "ten reads", took, took / (10 * w));
            }
            setTimeScale(1);
            resetLink();
        }
        // A slow episode at start: two tries lost, the third answered 2.25
        // reply waits late; then the cost of a lost try, and again after ten
        // quick answers.
        {
            Again a;
            a.lines.use(c);
            a.read(1);
            a.board.addRule({57, {}, 0, false, false, 2, 1});
            a.read(1);
            a.read(1);
            a.board.clearRules();
            a.board.inject({boardsim::Fault::Delay, -1, 2.25 * w});
            for (int tr = 0; tr < 3 && !a.read(1); ++tr) {
            }
            const double after = a.lostTry();
            for (int k = 0; k < 10; ++k)
                a.read(1);
            const double later = a.lostTry();
            std::printf("%s, after a slow episode (two lost, the third 2.25 reply waits late): a lost try costs "
                        "%.2f s (%.2f reply waits; aim: at most 3), after ten quick answers %.2f s (%.2f; aim: at "
                        "most 1.5); documented: 1\n",
                        c.name, after, after / w, later, later / w);
            setTimeScale(1);
            resetLink();
        }
    }
}

// The longest gap between frames the board received from `from` on, and
// how many frames it received.
std::pair<double, int> longestGap(const boardsim::Board& board, double from)
{
    double last = from, longest = 0;
    int frames = 0;
    for (const boardsim::LogEntry& e : board.log()) {
        if (e.fromBoard || e.at < from)
            continue;
        longest = std::max(longest, e.at - last);
        last = e.at;
        ++frames;
    }
    return {longest, frames};
}

double firstReply(const boardsim::Board& board)
{
    for (const boardsim::LogEntry& e : board.log())
        if (e.fromBoard)
            return e.at;
    return -1;
}

// The figures the tests of a box or board that answers again, and of an
// unanswered read, leave to the bench; on each carrier, waits at a tenth.
void testFigures()
{
    for (const Carried& c : kCarriers) {
        const double w = c.wait;
        for (const bool offAMinute : {true, false}) {
            boardsim::Board board(1, 18);
            boardsim::addZoneFlashCommands(board);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            timedate().address = 1;
            zones::FormZoneLink link;
            zones::ZoneBox box(link);
            asVavBox(box);
            box.vavpoll();
            board.clearLog();
            if (offAMinute) {
                board.addRule({-1, {}, 0, true});
                QTimer::singleShot(realMs(63.0), [&board] { board.clearRules(); });
                for (int k = 0; k < 40 && firstReply(board) < 0; ++k)
                    box.vavpoll();
            } else {
                board.addRule({131, {}, 0, false, false, 10});
                for (int k = 0; k < 20 && link.exchange(1, 131, {}, 10).failed; ++k) {
                }
            }
            const double answer = firstReply(board);
            box.vavpoll();
            const auto [longest, frames] = longestGap(board, answer);
            const double asked = programSeconds();
            link.exchange(1, 109, {0x00, 0xC8, 0x03, 0x20}, 1);
            double wrote = -1;
            for (const boardsim::LogEntry& e : board.log())
                if (!e.fromBoard && e.at >= asked)
                    wrote = e.at;
            std::printf("%s, VAV box %s: after its answer the longest gap between its %d frames %.2f s (%.2f "
                        "reply waits), a write then reached it %.2f s (%.2f) after it was asked (aim: at most 0.5; "
                        "documented: 0)\n",
                        c.name, offAMinute ? "off for 63 s" : "answering only the 11th CPU-version read", frames,
                        longest, longest / w, wrote - asked, (wrote - asked) / w);
            setTimeScale(1);
            resetLink();
        }
        {
            // A heat-pump box: the clock-and-version read twice, then the
            // CPU-version read.
            boardsim::Board board(1, 18);
            boardsim::addZoneFlashCommands(board);
            board.commands().remove(7);
            Lines lines(board);
            lines.use(c);
            timedate().address = 1;
            zones::FormZoneLink link;
            link.exchange(1, 108, {}, 10);
            board.clearLog();
            link.exchange(1, 7, {}, 14);
            link.exchange(1, 7, {}, 14);
            link.exchange(1, 131, {}, 10);
            const double first = board.log().isEmpty() ? 0 : board.log().first().at;
            double found = -1;
            for (const boardsim::LogEntry& e : board.log())
                if (e.fromBoard)
                    found = e.at;
            std::printf("%s, heat-pump box: two unanswered version reads and the CPU-version read: %.2f s from "
                        "the first frame to its answer (%.2f reply waits; aim: at most 3; documented: 2)\n",
                        c.name, found - first, (found - first) / w);
            setTimeScale(1);
            resetLink();
        }
        {
            // A read the board leaves unanswered, its retry, and the next
            // read of another command.
            boardsim::Board board(1, 18);
            Lines lines(board);
            lines.use(c);
            timedate().address = 1;
            versionRead();
            const auto timed = [](int cmd, int reply) {
                Timedate& t = timedate();
                t.header(txd, cmd, 0, reply);
                const double start = programSeconds();
                form6().sendit(txd);
                form6().receive(rxd);
                return programSeconds() - start;
            };
            const double first = timed(131, 10), retry = timed(131, 10), other = timed(7, 14);
            std::printf("%s, a read the board leaves unanswered: its first try %.2f reply waits (aim: 1), its "
                        "retry %.2f (aim: at most 1.5), the next read of another command %.2f (aim: no wait)\n",
                        c.name, first / w, retry / w, other / w);
            // A read of the same command with other data after an
            // unanswered one: its reply could pass for the other's.
            const auto read = [](int k) {
                Timedate& t = timedate();
                t.header(txd, 57, 3, 10);
                txd[5] = 1;
                txd[6] = static_cast<std::uint8_t>(k);
                txd[7] = 4;
                form6().sendit(txd);
                form6().receive(rxd);
            };
            board.inject({boardsim::Fault::Silence});
            const double asked = programSeconds();
            read(0x2C);
            board.clearLog();
            read(0x2E);
            const double held = (board.log().isEmpty() ? -1 : board.log().first().at) - asked;
            std::printf("%s, a read of the same command with other data after an unanswered one went out %.2f "
                        "reply waits after the unanswered one was asked (aim: at most 2, its wait and one more)\n",
                        c.name, held / w);
            setTimeScale(1);
            resetLink();
        }
    }
}

// Send File Data To Controller of the holidays, setpoints and temperature
// alarms, on serial and the gateway (raw TCP has the gateway's reply wait),
// to a board that handles one frame at a time and
// takes 1.5, 2 or 2.5 reply waits over every frame, and stores each set.
void behindPasses(const QString& folder)
{
    startup::registerOpeners(); // the data-set windows the pass runs
    bench::openBoard1(folder, "Behind");
    for (const Carried& c : kCarriers)
        for (const double behind : {1.05, 1.5, 2.0, 2.5}) {
            if (c.kind == LinkKind::Tcp)
                continue;
            boardsim::Board board(1, 24);
            boardsim::addHolidayCommands(board);
            boardsim::addBlockCommands(board);
            boardsim::addSetpointCommands(board);
            boardsim::addTempAlarmCommands(board);
            board.setOneAtATime(true);
            boardsim::ReplyRule late;
            late.jitter = {behind * c.wait};
            board.addRule(late);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            board.clearLog();
            Dwnload& d = dwnload();
            d.dlmode = false;
            d.load();
            d.dlall()->click();
            for (transfer::Box b : {transfer::Box::Holiday, transfer::Box::Occupied, transfer::Box::Alarm})
                d.box(b)->setChecked(true);
            const double start = programSeconds();
            d.dlapply_Click();
            const double took = programSeconds() - start;
            const int readBacks = static_cast<int>(d.dlstat()->toPlainText().count(QStringLiteral("Reading Back")));
            std::printf("%s, Send File Data To Controller (holidays, setpoints, temperature alarms) to a board "
                        "%.1f reply waits behind: %lld frames, %d read-backs, %s failed (aim: 0), %.1f s (%.1f reply "
                        "waits)\n",
                        c.name, behind, static_cast<long long>(board.requests().size()), readBacks,
                        qPrintable(d.tally().failcount()), took, took / c.wait);
            d.unload();
            setTimeScale(1);
            resetLink();
        }
}

// A board that stops answering memory reads (57) beside one that answers,
// on each carrier: rounds of a read of the live board and three reads of
// the silent one, three tries each.
void silentReads()
{
    constexpr int kRounds = 3, kAddresses = 3, kTries = 3;
    for (const Carried& c : kCarriers) {
        Again a;
        if (!a.lines.use(c)) {
            std::printf("%s: no line\n", c.name);
            return;
        }
        a.read(3);
        a.read(1);
        a.board.addRule({57, {}, 0, true, false, 0, 1});
        a.board.clearLog();
        for (int r = 0; r < kRounds; ++r) {
            a.read(3);
            for (int k = 0; k < kAddresses; ++k)
                for (int tr = 0; tr < kTries && !a.read(1, k); ++tr) {
                }
        }
        // From each try of the silent board's to the next frame; the gaps
        // between the live board's frames.
        double tries = 0, each = 0, live = -1, longest = 0;
        const QList<boardsim::LogEntry>& log = a.board.log();
        for (qsizetype i = 0; i < log.size(); ++i) {
            if (log[i].fromBoard)
                continue;
            const int board = static_cast<std::uint8_t>(log[i].bytes[1]);
            if (board == 3) {
                if (live >= 0)
                    longest = std::max(longest, log[i].at - live);
                live = log[i].at;
                continue;
            }
            for (qsizetype j = i + 1; j < log.size(); ++j)
                if (!log[j].fromBoard) {
                    each += log[j].at - log[i].at;
                    ++tries;
                    break;
                }
        }
        const double w = c.wait;
        std::printf("%s, board silent to memory reads beside a live one: %.0f tries of %d reads, %.2f reply waits a "
                    "try (aim: at most 1.1; documented: 1); the live board's longest gap %.2f reply waits (aim: at "
                    "most %.1f)\n",
                    c.name, tries, kRounds * kAddresses, each / tries / w, longest / w,
                    1.1 * kAddresses * kTries + 2);
        setTimeScale(1);
        resetLink();
    }
}

// Send File Data To Controller of the input and output titles alone (eight
// block writes after the version read), to a board on that carrier that
// answers at once and answered at connect; title block `lost`'s first write
// lost (0: none).
struct Pass {
    double took = -1; // seconds; negative: no line
    QString failed;   // the sets named failed
    int holds = 0;    // holds for a late reply the link told
    double held = 0;  // their seconds
};

Pass titlesSend(const Carried& c, int lost)
{
    boardsim::Board board(1, 24);
    boardsim::addBlockCommands(board);
    if (lost > 0) {
        const boardsim::Handler write = *board.commands().find(86);
        auto pending = std::make_shared<bool>(true);
        board.commands().add(86, [write, lost, pending](boardsim::Board& b,
                                                        const boardsim::Request& r) -> std::optional<QByteArray> {
            if (*pending && !r.data.isEmpty() && static_cast<std::uint8_t>(r.data[0]) == lost) {
                *pending = false;
                return std::nullopt;
            }
            return write(b, r);
        });
    }
    Lines lines(board);
    Pass pass;
    if (!lines.use(c))
        return pass;
    timedate().address = 1;
    form1().version_chk();
    board.clearLog();
    const test::HoldsTold holds;
    Dwnload& d = dwnload();
    d.dlmode = false;
    d.load();
    d.dlall()->click();
    d.box(transfer::Box::Titles)->setChecked(true);
    const double start = programSeconds();
    d.dlapply_Click();
    pass.took = programSeconds() - start;
    pass.failed = d.tally().failcount();
    pass.holds = holds.count();
    pass.held = heldSeconds(holds);
    d.unload();
    setTimeScale(1);
    resetLink();
    return pass;
}

// The job the titles passes run in.
void titlesJob(const QString& folder)
{
    startup::registerOpeners();
    bench::openBoard1(folder, "Titles");
}

// One cut reply in a run of reads, one lost write in a run of writes, and
// one title block's write lost once in a bulk send, on each carrier: the
// cost beyond the same clean run.
void oneFaultCosts(const QString& folder)
{
    titlesJob(folder);
    for (const Carried& c : kCarriers) {
        if (mishapCost(c, {false, Mishap::Partial, 0, false, 10},
                       "one reply cut short (its rest never coming) in a run of 10 reads", " (aim: at most 1.25)")
                .took < 0)
            return;
        mishapCost(c, {true, Mishap::Lost, 0, false, 10}, "one write lost once in a run of 10 writes",
                   " (aim: at most 1.25)");
        const Pass clean = titlesSend(c, 0), lost = titlesSend(c, 4);
        const double extra = lost.took - clean.took;
        std::printf("%s, Send File Data To Controller of the titles, block 4's write lost once: %.2f s beyond the "
                    "clean pass, %.2f reply waits (aim: at most 1.25) (passes of %.2f s and %.2f s clean; %s and %s "
                    "failed; %d holds)\n",
                    c.name, extra, extra / c.wait, lost.took, clean.took, qPrintable(lost.failed),
                    qPrintable(clean.failed), lost.holds);
    }
}

// A board that takes one frame at a time and 1.05, 1.5, 2 or 2.5 reply
// waits over each, from its first frame on the connection, on each carrier:
// 20 reads, each tried up to three times; after how many of the board's
// frames every try is answered by its own reply.
void behindFromFirstFrame()
{
    constexpr int kFrames = 20;
    for (const Carried& c : kCarriers)
        for (const double frame : {1.05, 1.5, 2.0, 2.5}) {
            const Run run = frameRun(c, {false, Mishap::None, frame, true, kFrames});
            if (run.took < 0) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            std::printf("%s, board %.2f reply waits a frame from its first frame, one at a time, %d reads: in step "
                        "after %d of its %d frames (%d tries sent), out of step again %d times (aim: within 10, then "
                        "stays); %d failed, %d named done wrongly, %d failed though answered; %.2f s, %.2f of its "
                        "frame times a frame\n",
                        c.name, frame, kFrames, run.offStep, run.tries, run.sent, run.slips, run.failed, run.wrong, run.missed,
                        run.took, run.took / (run.tries * frame * c.wait));
        }
}

// The clean line on each carrier: runs of 20 reads and of 20 writes and a
// bulk send of the titles to a board that answers at once: the time held
// for a due reply.
void cleanLine(const QString& folder)
{
    titlesJob(folder);
    for (const Carried& c : kCarriers) {
        for (const bool write : {false, true}) {
            const Run run = frameRun(c, {write, Mishap::None, 0, false, 20});
            if (run.took < 0) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            std::printf("%s, clean line, a run of 20 %ss: held %d times, %.3f s (aim: never, 0); the longest turn "
                        "at the board from a reply to the next request %.4f s (%.4f reply waits); %.3f s, %d "
                        "failed\n",
                        c.name, frameKind(write), run.holds, run.held, run.turn, run.turn / c.wait, run.took,
                        run.failed);
        }
        const Pass pass = titlesSend(c, 0);
        std::printf("%s, clean line, Send File Data To Controller of the titles: held %d times, %.3f s (aim: never, "
                    "0); %.2f s, %s failed\n",
                    c.name, pass.holds, pass.held, pass.took, qPrintable(pass.failed));
    }
}

int main(int argc, char** argv)
{
    // bench_link [item ...]: those items only (their numbers above), else all.
    const bench::Items item(argc, argv);
    int noArgs = 1;
    const bench::Program program(noArgs, argv);

    boardsim::Board board(1, 18);
    const std::pair<int, std::function<void()>> items[] = {
        {1, [&board] { cpuWhileWaiting(board); }}, {2, [&board] { tcpAgainstEcho(board); }},
        {3, [&board] { emulatedLine(board); }},    {4, unansweredRead},
        {5, lateBox},                              {6, refusedRead},
        {7, frameCosts},                           {8, silentRequests},
        {9, slowBoards},                           {10, leftBehind},
        {4, silentConnection},                     {11, answersAgain},
        {12, testFigures},
        {13, [&program] { behindPasses(program.home().path()); }},
        {13, silentReads},
        {14, [&program] { oneFaultCosts(program.home().path()); }},
        {15, behindFromFirstFrame},
        {16, [&program] { cleanLine(program.home().path()); }}};
    for (const auto& [n, run] : items)
        if (item(n))
            run();
    return 0;
}
