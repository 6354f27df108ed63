// The carriers over real sockets: raw TCP and the HTTP gateway on loopback,
// and the serial port on a pseudo-terminal, each against the simulated board.

#include "support/linkfixture.h"

#include "common/dialogs.h"
#include "common/wait.h"
#include "link/carriers.h"
#include "link/gateway.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

// Real sockets need real time to move bytes, also on a busy machine: a 4 s
// reply wait lasts 200 ms, the gateway's 1 s pass-through answer 50 ms.
constexpr double kSocketClock = 0.05;

class Carriers : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        setTimeScale(kSocketClock);
        form6().plugCarrier(LinkKind::Serial, nullptr);
    }
    void connectTcp(quint16 port)
    {
        Form6& f = form6();
        f.comm.internetflg = true;
        f.comm.spvipaddress = "127.0.0.1";
        f.comm.spvport = port;
        f.tcpClient().setRemoteHost("127.0.0.1");
        f.tcpClient().setRemotePort(port);
        f.tcpClient().connectToRemote();
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
    }
};

TEST_F(Carriers, RawTcpExchange)
{
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    connectTcp(server.port());
    board->clock() = {9, 5, 15, 6, 23, 4};
    form1().version_chk();
    EXPECT_FALSE(failed());
    EXPECT_EQ(form6().tdelay, 4.0);
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    EXPECT_EQ(form1().panel(3), "Thur  06/15/23  09:05");
    EXPECT_TRUE(shown("Waiting...Incoming bytes: 0"));

    exchange(57, bytesOf({0x01, 0x2C, 0x02}), 8);
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->requests().back(), bytesOf({0x05, 0x01, 0x39, 0x03, 0x01, 0x2C, 0x02, 0x74, 0x03}));
}

TEST_F(Carriers, RawTcpReplyInPiecesAndOverLong)
{
    boardsim::TcpServer server(*board);
    server.setPieces(3, 0.2);
    ASSERT_TRUE(server.listen());
    connectTcp(server.port());
    exchange(7, {}, 14);
    EXPECT_FALSE(failed());
    EXPECT_EQ(rxd[12], 18);
    EXPECT_EQ(rxd[111 - 1], 0); // the rest of the 110 elements is cleared

    board->inject({boardsim::Fault::Extra, 1});
    exchange(7, {}, 14);
    EXPECT_TRUE(failed());
    EXPECT_TRUE(shown("Critical Comm Error  15  "));
}

// A read that timed out: its reply comes late, and the read after it, to
// another board and command, takes its own reply, on raw TCP and through the
// gateway alike.
TEST_F(Carriers, LateReplyIsNotTakenByTheNextRead)
{
    board->addAddress(2);
    board->writeMemory(0x012C, bytesOf({11, 12, 13, 14, 15, 16, 17, 18}));
    for (const bool gateway : {false, true}) {
        SCOPED_TRACE(gateway ? "gateway" : "raw TCP");
        boardsim::TcpServer tcp(*board);
        boardsim::GatewayServer gw(*board);
        if (gateway) {
            ASSERT_TRUE(gw.listen());
            form6().comm.supervisorflg = true;
            form6().comm.spvipaddress = "127.0.0.1";
            form6().comm.spvport = gw.port();
            form6().comm.internetflg = true;
        } else {
            ASSERT_TRUE(tcp.listen());
            connectTcp(tcp.port());
        }
        timedate().address = 1;
        board->clearLog();
        board->inject({boardsim::Fault::Delay, -1, 4.5}); // half a second after the 4 s wait
        exchange(7, {}, 14);
        ASSERT_TRUE(failed());
        timedate().address = 2;
        exchange(57, bytesOf({0x01, 0x2C, 8}), 14);
        EXPECT_FALSE(failed());
        EXPECT_EQ(rxd[2], 2);
        EXPECT_EQ(rxd[3], 57);
        EXPECT_EQ(rxd[5], 11);
        // Once it has come, the clock read gets a reply of its own request.
        ASSERT_TRUE(waitFor(10, [this] { return board->replies().size() == 2; }));
        timedate().address = 1;
        exchange(7, {}, 14);
        EXPECT_FALSE(failed());
        EXPECT_EQ(rxd[2], 1);
        EXPECT_EQ(rxd[3], 7);
        form6().tcpClient().close();
        form6().comm = {};
    }
}

// A reply the socket already holds is taken at a wait's end without the
// event loop having reported it: a busy machine may come to it late, and it
// came in its wait all the same.
TEST_F(Carriers, AReplyTheSocketHoldsIsTakenWithoutTheEventLoop)
{
    QTcpServer peer;
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost));
    TcpClient client;
    TcpCarrier carrier(client);
    client.onData = [&carrier](const QByteArray& b) { carrier.dataArrived(b); };
    client.setRemoteHost("127.0.0.1");
    client.setRemotePort(peer.serverPort());
    client.connectToRemote();
    ASSERT_TRUE(waitFor(50, [&] { return client.state() == TcpClient::Connected && peer.hasPendingConnections(); }));
    QTcpSocket* far = peer.nextPendingConnection();
    ASSERT_NE(far, nullptr);
    carrier.expect(14);
    far->write(QByteArray(14, '\x05'));
    far->flush();
    // On the machine, but not yet looked at: no event has run.
    QThread::msleep(100);
    EXPECT_EQ(carrier.count(), 0);
    carrier.takeWhatCame();
    EXPECT_EQ(carrier.count(), 14);
    EXPECT_EQ(carrier.take(0), QByteArray(14, '\x05'));
}

TEST_F(Carriers, RawTcpSendOnAClosedSocketDropsTheLink)
{
    form6().comm.internetflg = true;
    form1().online = 1;
    exchange(7, {}, 14);
    EXPECT_EQ(form6().timeout, 5000);
    EXPECT_FALSE(form6().comm.internetflg);
    EXPECT_EQ(form1().online, 0);
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts().front().startsWith("Communications Error  40006  "));
    EXPECT_EQ(form1().combox(), Dialogs::shownTexts().front()); // not "Sending Data ......"
}

class Gateway : public Carriers {
protected:
    void useGateway(boardsim::GatewayServer& server)
    {
        ASSERT_TRUE(server.listen());
        Form6& f = form6();
        f.comm.internetflg = true;
        f.comm.supervisorflg = true;
        f.comm.spvipaddress = "127.0.0.1";
        f.comm.spvport = server.port();
    }
};

TEST_F(Gateway, RequestIsWrittenByteForByte)
{
    boardsim::GatewayServer server(*board);
    useGateway(server);
    form1().version_chk();
    EXPECT_FALSE(failed());
    EXPECT_EQ(form1().btype, 1);
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(
        server.requests().front(),
        QByteArray(
            "POST / HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 25\r\n"
            "Expect: 100-continue\r\nConnection: Keep-Alive\r\n\r\n<data>050107001003</data>"));
    // The line end after the body is sent too (not counted in the length).
    EXPECT_TRUE(form6().comrxd().endsWith("</data>\r\n"));
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
}

// A reply split over many TCP segments, or shorter than 100 characters, is
// collected until its payload is complete.
TEST_F(Gateway, ReplyInSmallPiecesIsCollected)
{
    setTimeScale(0.2); // many small pieces: give the sockets time, even on a busy machine
    struct Case {
        const char* what;
        int piece;
        bool lower;
        bool cont;
    } cases[] = {
        {"whole", 0, false, false},
        {"7-byte pieces", 7, false, false},
        {"lower-case hex after 100 Continue", 0, true, true},
        {"3-byte pieces", 3, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boardsim::GatewayServer server(*board);
        server.setPieces(c.piece, 0.01); // 3-byte pieces: about 0.5 s for a whole reply
        server.setLowerCase(c.lower);
        server.setSendContinue(c.cont);
        useGateway(server);
        form6().tcpClient().close();
        exchange(7, {}, 14);
        EXPECT_FALSE(failed());
        EXPECT_EQ(rxd[12], 18);
        statuses.clear();
        exchange(57, bytesOf({0x01, 0x2C, 0x02}), 8);
        EXPECT_FALSE(failed()) << statuses.join(" | ").toStdString();
    }
}

TEST_F(Gateway, SilentBoardTimesOutAfterFourSeconds)
{
    boardsim::GatewayServer server(*board);
    useGateway(server);
    board->inject({boardsim::Fault::Silence});
    const double start = programSeconds();
    exchange(7, {}, 14);
    EXPECT_TRUE(failed());
    EXPECT_GE(programSeconds() - start, 4.0);
    EXPECT_TRUE(shown("No Response...0  4.00"));
}

TEST_F(Gateway, PassThroughSwitch)
{
    boardsim::GatewayServer server(*board);
    useGateway(server);
    ASSERT_TRUE(form6().sockstate());
    form6().pthrustat = "ONOK"; // left from an earlier connection
    form6().passthru_on();
    EXPECT_EQ(form6().pthrustat, "ONOK");
    EXPECT_TRUE(server.passThrough());
    // The Host header names the gateway's address with the gateway port 9001,
    // whatever port the connection itself uses.
    ASSERT_NE(server.port(), 9001);
    const QString host = "Host: 127.0.0.1:9001\r\n";
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().front(),
              ("POST / HTTP/1.0\r\nContent-Type: application/x-www-form-urlencoded\r\n" + host +
               "Content-Length: 15\r\nExpect: 100-continue\r\nConnection: Keep-Alive\r\n\r\n<pass>ON</pass>")
                  .toLatin1());
    form6().passthru_off();
    EXPECT_EQ(form6().pthrustat, "OFFOK");
    EXPECT_EQ(form1().combox(), "OFFOK");
    EXPECT_FALSE(server.passThrough());
    EXPECT_TRUE(server.requests().back().contains("Content-Length: 16"));
    EXPECT_TRUE(server.requests().back().contains(host.toLatin1()));
}

// Without an answer, a stale "ONOK" from an earlier switch must not pass for
// this one.
TEST_F(Gateway, PassThroughWithoutAnswerLeavesNoWord)
{
    QTcpServer mute;
    ASSERT_TRUE(mute.listen(QHostAddress::LocalHost));
    form6().comm.internetflg = true;
    form6().comm.supervisorflg = true;
    form6().comm.spvipaddress = "127.0.0.1";
    form6().comm.spvport = mute.serverPort();
    ASSERT_TRUE(form6().sockstate());
    form6().pthrustat = "ONOK";
    form6().passthru_on();
    EXPECT_EQ(form6().pthrustat, "");
}

TEST_F(Gateway, UnreachableGatewayDropsTheLink)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close(); // nothing listens there now
    setTimeScale(0.002);
    form6().comm.internetflg = true;
    form6().comm.supervisorflg = true;
    form6().comm.spvipaddress = "127.0.0.1";
    form6().comm.spvport = port;
    const double start = programSeconds();
    EXPECT_FALSE(form6().sockstate());
    EXPECT_GE(programSeconds() - start, 60.0);
    EXPECT_FALSE(form6().comm.internetflg);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
}

TEST(GatewayText, HostValueIsTheConfiguredGateway)
{
    EXPECT_EQ(gateway::hostValue("10.1.2.3"), "10.1.2.3:9001");
    EXPECT_EQ(gateway::hostValue("gw.example\r\nX-Evil: 1", 80), "gw.exampleX-Evil:1:80");
    EXPECT_EQ(gateway::hostValue("::1", 9001), "[::1]:9001");
}

TEST(GatewayText, HexPayloadDecoding)
{
    struct Case {
        QByteArray payload;
        QByteArray bytes;
        int pairs;
    } cases[] = {
        {"0501070010", bytesOf({5, 1, 7, 0, 0x10}), 5},
        {"0a0B", bytesOf({10, 11}), 2},
        {"12345", bytesOf({0x12, 0x34}), 2},
        {"1234567", bytesOf({0x12, 0x34, 0x56, 0x07}), 4},
        {"zz01", bytesOf({0, 1}), 2},
    };
    for (const Case& c : cases) {
        int pairs = 0;
        EXPECT_EQ(gateway::decodeHex(c.payload, 110, &pairs), c.bytes) << c.payload.constData();
        EXPECT_EQ(pairs, c.pairs);
    }
    int pairs = 0;
    EXPECT_EQ(gateway::decodeHex(QByteArray(300, 'A'), 110, &pairs).size(), 110);
    EXPECT_EQ(pairs, 150);
}

TEST(GatewayText, ParserWaitsForTheWholePayload)
{
    gateway::ReplyParser p;
    p.append("HTTP/1.1 200 OK\r\n\r\n<html><da");
    EXPECT_FALSE(p.next());
    p.append("ta>0501");
    EXPECT_FALSE(p.next());
    p.append("07</data></html>");
    EXPECT_EQ(p.next().value_or("none"), "050107");
    EXPECT_FALSE(p.next());
    // The tail of that reply does not disturb the next one.
    p.append("\r\n");
    p.append("HTTP/1.1 200 OK\r\n\r\n<html><pass>ONOK");
    EXPECT_EQ(p.next().value_or("none"), "ONOK");
}

// Two replies that come in one piece (a retry answered by its first try's
// late reply, its own right behind) are both taken and counted.
TEST(GatewayText, TwoRepliesInOnePieceAreBothTaken)
{
    const QByteArray ack = "HTTP/1.1 200 OK\r\nContent-Length: 26\r\n\r\n<html><data>06</data></html>";
    gateway::ReplyParser p;
    p.append(ack + ack);
    EXPECT_EQ(p.next().value_or("none"), "06");
    EXPECT_EQ(p.next().value_or("none"), "06");
    EXPECT_FALSE(p.next());

    TcpClient client;
    GatewayCarrier carrier(client, {});
    carrier.expect(1);
    carrier.dataArrived(ack + ack);
    EXPECT_EQ(carrier.count(), 2);
    EXPECT_EQ(carrier.received(), 2u);
}

// ---------------------------------------------------------------------------
// Serial port on a pseudo-terminal

TEST(SerialDevice, PortNumberToDevice)
{
    qunsetenv("TOLVANEX_PORT3");
    EXPECT_EQ(serialDevicePath(1), "/dev/ttyS0");
    EXPECT_EQ(serialDevicePath(3), "/dev/ttyS2");
    qputenv("TOLVANEX_PORT3", "/dev/ttyUSB0");
    EXPECT_EQ(serialDevicePath(3), "/dev/ttyUSB0");
    qunsetenv("TOLVANEX_PORT3");
}

class Serial : public Carriers {
protected:
    void openPty(boardsim::PtyPort& pty)
    {
        ASSERT_TRUE(pty.open());
        qputenv("TOLVANEX_PORT7", pty.devicePath().toLocal8Bit());
        SerialPort& port = form6().MSComm1();
        port.setCommPort(7);
        ASSERT_FALSE(port.setSettings("9600,N,8,1"));
        ASSERT_FALSE(port.setPortOpen(true));
        form6().comset = 7;
    }
    void TearDown() override
    {
        qunsetenv("TOLVANEX_PORT7");
        Carriers::TearDown();
    }
};

TEST_F(Serial, ExchangeOverAPseudoTerminal)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    board->clock() = {9, 5, 15, 6, 23, 4};
    form1().version_chk();
    EXPECT_FALSE(failed());
    EXPECT_EQ(form6().tdelay, 2.0);
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    EXPECT_EQ(form1().panel(3), "Thur  06/15/23  09:05");

    exchange(59, bytesOf({0x04, 0xD2, 0x05}), 2);
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->requests().back(), bytesOf({0x05, 0x01, 0x3B, 0x03, 0x04, 0xD2, 0x05, 0x22, 0x03}));
}

TEST_F(Serial, ByteDelayAndRefusalOverAPseudoTerminal)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    // The pause after the last byte swallows what has come in by then, so
    // the board's reply must take its wire time.
    board->setBaud(9600);
    form6().mtime = 0.002;
    exchange(57, bytesOf({0x01, 0x2C, 0x02}), 8);
    EXPECT_FALSE(failed());
    board->inject({boardsim::Fault::Nak});
    exchange(60, bytesOf({4, 7, 142, 1}), 1);
    EXPECT_TRUE(failed());
    EXPECT_EQ(rxd[1], 21);
    EXPECT_TRUE(shown("Data Transfer Failed NAK "));
}

// On a slow line the bytes come one by one: a reply that comes after its
// wait must not run into the replies of the reads after it.
TEST_F(Serial, LateReplyOnASlowLineDoesNotSpoilTheReadsAfterIt)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    // The late reply has come whole some 1.3 s before the hold for it
    // ends: 130 ms of real time, for a busy machine's late timers.
    setTimeScale(0.1);
    ASSERT_FALSE(form6().MSComm1().setSettings("1200,N,8,1"));
    board->setBaud(1200);
    pty.line().setPieces(1, board->wireTime(1));
    for (int k = 0; k < 64; ++k)
        board->poke(0x0100 + k, static_cast<std::uint8_t>(k + 1));
    // The first read's reply starts half a second after its wait.
    board->inject({boardsim::Fault::Delay, -1, 2.5});
    exchange(57, bytesOf({0x01, 0x00, 20}), 26);
    ASSERT_TRUE(failed());
    for (int k = 1; k <= 3; ++k) {
        SCOPED_TRACE(k);
        statuses.clear();
        exchange(57, bytesOf({0x01, static_cast<char>(16 * k), 8}), 14);
        EXPECT_FALSE(failed()) << statuses.join(" | ").toStdString();
        EXPECT_EQ(rxd[3], 57);
        EXPECT_EQ(rxd[5], 16 * k + 1);
        EXPECT_EQ(rxd[12], 16 * k + 8);
        EXPECT_FALSE(shown("Checksum Error..."));
    }
}

// A board that answers 2.3 s after each frame (a reply wait of 2 s) at
// 9600 baud with a Port Delay of 0.1 s: a reply that comes while a frame
// goes out is kept, not read away as its echo, and the board is read, and
// read again, well within a minute.
TEST_F(Serial, ABoardSlowerThanTheReplyWaitWithAPortDelayIsRead)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    board->setBaud(9600);
    board->setReplyDelay(2.3);
    form6().mtime = 0.1;
    const double start = programSeconds();
    int good = 0;
    int tries = 0;
    while (good < 3 && tries < 30 && programSeconds() - start < 60) {
        exchange(7, {}, 14);
        ++tries;
        if (!failed()) {
            ++good;
            EXPECT_EQ(rxd[3], 7);
        }
    }
    form6().mtime = 0;
    EXPECT_EQ(good, 3) << tries << " tries";
    EXPECT_LT(programSeconds() - start, 60.0);
}

// Bytes the driver holds when the input is cleared are read out and
// counted as they go: every byte that came pays what is owed.
TEST_F(Serial, ClearingTheInputCountsWhatTheDriverHeld)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    SerialPort& port = form6().MSComm1();
    const std::uint64_t before = port.received();
    pty.line().send(QByteArray(26, '\x11'));
    QThread::msleep(20); // into the driver, with no event pass to read them
    port.clearInput();
    waitFor(0.2, [] { return false; });
    EXPECT_EQ(port.received(), before + 26);
    EXPECT_EQ(port.inBufferCount(), 0);
}

// A read cut by the abort flag once its reply has begun to come, the rest
// of the reply coming whole: the next request, of another command, reaches
// the board only once the link has taken every byte of that reply, and
// goes with no wait for bytes that will not come. With a Port Delay, a
// read cut as its frame goes out is waited for as well. How soon after the
// reply it goes is the bench's figure (bench_link 10); here a reply wait
// after the reply's last byte is a stall.
TEST_F(Serial, ACutReadsReplyThatComesWholeCostsNothingAndIsNotSentInto)
{
    boardsim::PtyPort pty(*board);
    openPty(pty);
    setTimeScale(0.2);
    ASSERT_FALSE(form6().MSComm1().setSettings("2400,N,8,1"));
    board->setBaud(2400);
    pty.line().setPieces(1, board->wireTime(1));
    SerialPort& port = form6().MSComm1();
    // What the port had taken since `mark` when the board got the write.
    std::uint64_t mark = 0;
    std::int64_t takenAtWrite = -1;
    board->commands().add(41, [&](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        takenAtWrite = static_cast<std::int64_t>(port.received() - mark);
        return boardsim::Board::ack();
    });
    const auto at = [this](int cmd, bool reply) {
        for (auto it = board->log().rbegin(); it != board->log().rend(); ++it)
            if (it->fromBoard == reply && it->bytes.size() > 2 && (it->bytes[2] & 0xFF) == cmd)
                return it->at;
        return -1.0;
    };
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    for (const double portDelay : {0.0, 0.1}) {
        SCOPED_TRACE(portDelay > 0 ? "cut as the frame goes out, with a Port Delay" : "cut in the reply");
        form6().mtime = portDelay;
        board->clearLog();
        mark = port.received();
        takenAtWrite = -1;
        // When the port had taken the whole reply (26 bytes), as the link's
        // own event passes see it.
        double replyTaken = -1;
        bool cutDone = false;
        QTimer cut;
        cut.setInterval(0);
        const double start = programSeconds();
        QObject::connect(&cut, &QTimer::timeout, &cut, [&] {
            if (replyTaken < 0 && port.received() - mark >= 26)
                replyTaken = programSeconds();
            if (cutDone || (portDelay > 0 ? programSeconds() - start < 0.25 : port.inBufferCount() == 0))
                return;
            cutDone = true;
            form6().flush = 1;
        });
        cut.start();
        exchange(57, bytesOf({0x01, 0x00, 20}), 26);
        EXPECT_TRUE(failed());
        const double cutAt = programSeconds();
        form6().flush = 0;
        form6().mtime = 0;
        exchange(41, QByteArray(15, '\x01'), 1);
        cut.stop();
        EXPECT_FALSE(failed());
        if (at(57, false) < 0)
            continue; // the frame never went out
        ASSERT_GE(at(57, true), 0) << "the board did not answer the read";
        EXPECT_GE(takenAtWrite, 26) << "the write reached the board before the link had taken the reply";
        ASSERT_GE(replyTaken, 0);
        EXPECT_GE(at(41, false), replyTaken);
        if (portDelay == 0) {
            EXPECT_LT(at(41, false), std::max(replyTaken, cutAt) + 0.5 * form6().tdelay)
                << "reply taken at " << replyTaken << ", cut at " << cutAt << ", reply sent at " << at(57, true)
                << ", read at " << at(57, false);
        }
    }
}

TEST_F(Serial, ClosedPortSkipsTheExchange)
{
    form6().MSComm1().setCommPort(7);
    exchange(7, {}, 14);
    EXPECT_TRUE(failed());
    EXPECT_EQ(form1().linestat(), "OFF LINE");
}

TEST_F(Serial, MissingDeviceIsRefused)
{
    qputenv("TOLVANEX_PORT7", "/dev/does-not-exist");
    form6().MSComm1().setCommPort(7);
    const LinkFault f = form6().MSComm1().setPortOpen(true);
    EXPECT_EQ(f.number, 8002);
    EXPECT_FALSE(form6().MSComm1().portOpen());
}

TEST_F(Serial, CarrierEventsOnAModemLink)
{
    form6().comm.cdirect = 1;
    form6().MSComm1_OnComm(SerialPort::EvCd);
    EXPECT_EQ(form1().combox(), "Carrier Detected");
    form6().MSComm1_OnComm(SerialPort::EvCd);
    EXPECT_EQ(form1().combox(), "Lost Carrier!!!");
    EXPECT_EQ(form1().linestat(), "OFF LINE");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Lost Carrier Unit Offline"});
    EXPECT_EQ(form6().cdetect, 0);
    form6().MSComm1_OnComm(SerialPort::EvRing);
    EXPECT_EQ(form1().combox(), "Ringing");

    form6().comm.cdirect = 0; // a direct cable has no carrier
    form6().MSComm1_OnComm(SerialPort::EvCd);
    EXPECT_EQ(form6().cdetect, 0);
}

} // namespace
