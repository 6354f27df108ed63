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
//  7. over loopback TCP, a bulk send of 100 writes of which every tenth has
//     its acknowledgement lost and is tried again: the time divided by the
//     reply wait each lost frame costs (aim at most 1.05), and divided by
//     that and the one reply wait after the answered retry that its own
//     acknowledgement may still take.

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

// A bulk send: 100 writes acknowledged at once, but the acknowledgement of
// every tenth is lost (the board stores the frame); the sender tries a
// write again up to three times.
void bulkSendLost()
{
    constexpr double kWait = 4.0; // the TCP reply wait
    constexpr int kWrites = 100;
    boardsim::Board board(1, 18);
    board.commands().add(41, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    for (int i = 10; i <= kWrites; i += 10)
        board.addRule({41, QByteArray(1, char(i)) + QByteArray(14, '\x01'), 0, false, false, 1});
    boardsim::TcpServer server(board);
    server.listen();
    setTimeScale(0.1);
    connectTcp(server.port());
    timedate().address = 1;
    Timedate& t = timedate();
    const double start = programSeconds();
    int failed = 0, lost = 0;
    for (int i = 1; i <= kWrites; ++i) {
        bool good = false;
        for (int tries = 0; tries < 3 && !good; ++tries) {
            t.header(txd, 41, 15, 1);
            txd[5] = static_cast<std::int16_t>(i);
            for (int k = 6; k <= 19; ++k)
                txd[k] = 1;
            form6().sendit(txd);
            form6().receive(rxd);
            good = !form6().failed();
            lost += good ? 0 : 1;
        }
        failed += good ? 0 : 1;
    }
    const double took = programSeconds() - start;
    std::printf("bulk send over TCP, %d writes, %d acknowledgements lost: %.2f s for %.2f s of reply waits, "
                "ratio %.3f (aim: at most 1.05); with one reply wait held after each answered retry %.2f s, "
                "ratio %.3f (%d failed)\n",
                kWrites, lost, took, lost * kWait, took / (lost * kWait), 2 * lost * kWait,
                took / (2 * lost * kWait), failed);
    setTimeScale(1);
    resetLink();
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
    bulkSendLost();
    silentConnection();
    return 0;
}
