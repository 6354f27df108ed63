// Link benchmark against the simulated board (not a test):
//  1. CPU time per second of reply wait (a silent board, a 2 s wait);
//  2. mean time of an exchange over loopback TCP next to the round trip of
//     a bare socket echo of the same bytes;
//  3. on an emulated 9600-baud line (pseudo-terminal), the time of 100
//     exchanges divided by the pure wire time of their bytes;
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
//     loopback), what a lost write, a refused write and a refused read cost
//     beyond a clean run, in seconds and reply waits.

#include "benchsupport.h"
#include "../tools/boardsim/commands_zoneflash.h"
#include "common/wait.h"
#include "connection/comm.h"
#include "link/frameheader.h"
#include "link/tcpclient.h"
#include "status/zones/zonebox.h"

#include <QLineEdit>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <cstdio>
#include <optional>
#include <tuple>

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
    QElapsedTimer t;
    t.start();
    int failures = 0;
    for (int i = 0; i < kRounds; ++i) {
        versionRead();
        failures += form6().failed() ? 1 : 0;
    }
    const double took = t.nsecsElapsed() / 1e9;
    const double wire = kRounds * board.wireTime(6 + 14);
    std::printf("9600-baud line: 100 exchanges in %.3f s, wire time %.3f s, ratio %.3f (%d failed)\n", took,
                wire, took / wire, failures);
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

// The cost of a lost or refused frame on each carrier: 50 writes (41,
// acknowledged at once) or 50 reads (57, a 10-byte reply), one in ten of
// them (the 5th, 15th, ...: each has others after it) lost once (the board
// takes the frame, but its reply is lost) or refused once (the one byte 21);
// each is tried again up to three times. The cost of one is the run's time
// beyond a clean run of the same frames, divided by the five, in seconds and
// in reply waits. A lost frame costs its reply wait and the hold for the
// retry's own reply (as long after the answer as the answer came after the
// first try, and half a reply wait more, three reply waits from the first
// try at most); a refused write costs nothing beyond its retry, a refused
// read its own reply wait.
struct Carried {
    LinkKind kind;
    const char* name;
    double wait; // an ordinary command's reply wait
};

enum class Mishap { None, Lost, Refused };

double frameRun(const Carried& c, bool write, Mishap mishap, int& failed)
{
    constexpr int kFrames = 50;
    boardsim::Board board(1, 18);
    board.commands().add(41, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    const int cmd = write ? 41 : 57;
    const auto dataOf = [write](int i) {
        return write ? QByteArray(1, char(i)) + QByteArray(14, '\x01') : QByteArray("\x01", 1) + char(i) + char(4);
    };
    for (int i = 5; i <= kFrames && mishap != Mishap::None; i += 10) {
        boardsim::ReplyRule r;
        r.cmd = cmd;
        r.data = dataOf(i);
        if (mishap == Mishap::Lost) {
            r.lose = 1;
        } else {
            // Refused once: the board's own handler answers the retry.
            const boardsim::Handler h = *board.commands().find(cmd);
            board.commands().add(cmd, [h, i, dataOf, refused = false](boardsim::Board& b, const boardsim::Request& q) mutable
                                     -> std::optional<QByteArray> {
                if (!refused && q.data == dataOf(i)) {
                    refused = true;
                    return boardsim::Board::nak();
                }
                return h(b, q);
            });
            continue;
        }
        board.addRule(r);
    }
    boardsim::TcpServer tcp(board);
    boardsim::GatewayServer gateway(board);
    boardsim::PtyPort pty(board);
    Form6& f = form6();
    f.newConnection();
    setTimeScale(0.1);
    if (c.kind == LinkKind::Serial) {
        if (!bench::openEmulatedLine(pty, board, 9600))
            return -1;
        board.setBaud(0);
    } else if (c.kind == LinkKind::Tcp) {
        tcp.listen();
        connectTcp(tcp.port());
    } else {
        gateway.listen();
        f.comm.internetflg = true;
        f.comm.supervisorflg = true;
        f.comm.spvipaddress = QStringLiteral("127.0.0.1");
        f.comm.spvport = gateway.port();
        f.sockstate();
    }
    timedate().address = 1;
    Timedate& t = timedate();
    const double start = programSeconds();
    failed = 0;
    for (int i = 1; i <= kFrames; ++i) {
        bool good = false;
        const QByteArray data = dataOf(i);
        for (int tries = 0; tries < 3 && !good; ++tries) {
            t.header(txd, cmd, static_cast<int>(data.size()), write ? 1 : 10);
            for (int k = 0; k < data.size(); ++k)
                txd[5 + k] = static_cast<std::uint8_t>(data[k]);
            f.sendit(txd);
            f.receive(rxd);
            good = !f.failed();
        }
        failed += good ? 0 : 1;
    }
    const double took = programSeconds() - start;
    setTimeScale(1);
    resetLink();
    return took;
}

void frameCosts()
{
    const Carried carriers[] = {
        {LinkKind::Serial, "serial", 2.0}, {LinkKind::Tcp, "raw TCP", 4.0}, {LinkKind::Gateway, "gateway", 4.0}};
    for (const Carried& c : carriers) {
        for (const auto& [write, mishap, what] :
             {std::tuple{true, Mishap::Lost, "lost write"}, std::tuple{true, Mishap::Refused, "refused write"},
              std::tuple{false, Mishap::Lost, "lost read"}, std::tuple{false, Mishap::Refused, "refused read"}}) {
            int failedClean = 0, failed = 0;
            const double clean = frameRun(c, write, Mishap::None, failedClean);
            const double took = frameRun(c, write, mishap, failed);
            if (clean < 0 || took < 0) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            const double each = (took - clean) / 5;
            std::printf("%s, %s: %.2f s a frame beyond a clean run, %.2f reply waits of %.0f s (runs of %.2f s "
                        "and %.2f s clean; %d failed)\n",
                        c.name, what, each, each / c.wait, c.wait, took, clean, failed + failedClean);
        }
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

int main(int argc, char** argv)
{
    const bench::Program program(argc, argv);

    boardsim::Board board(1, 18);
    cpuWhileWaiting(board);
    tcpAgainstEcho(board);
    emulatedLine(board);
    unansweredRead();
    lateBox();
    refusedRead();
    frameCosts();
    silentConnection();
    return 0;
}
