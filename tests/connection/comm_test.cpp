// The connection window: Direct Connect on a pseudo-terminal, Internet
// Connect over loopback TCP and through the HTTP gateway, Hang-up and Work
// Offline.

#include "support/commfixture.h"
#include "support/holdstold.h"

#include "app/jobstore.h"
#include "app/openjob.h"
#include "common/recordfile.h"
#include "common/dialogs.h"
#include "connection/register.h"
#include "shell/menus.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QPushButton>
#include <vector>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

using namespace tvx;
using namespace tvx::test;

namespace {

class DirectConnect : public CommTest {
protected:
    void usePty(boardsim::PtyPort& pty)
    {
        ASSERT_TRUE(pty.open());
        qputenv("TOLVANEX_PORT1", pty.devicePath().toLocal8Bit());
    }
};

TEST_F(DirectConnect, GoodReplyPutsTheSystemOnLine)
{
    boardsim::PtyPort pty(*board);
    usePty(pty);
    board->clock() = {9, 5, 15, 6, 23, 4};
    Comm& c = window();
    c.baudbox()->setEditText("2400");
    c.cominitial_Click();

    // The port is open at the settings the terminal now has.
    SerialPort& port = form6().MSComm1();
    ASSERT_TRUE(port.portOpen());
    EXPECT_EQ(port.commPort(), 1);
    EXPECT_EQ(port.settings(), "2400,N,8,1");
    termios tio{};
    ASSERT_TRUE(pty.lineSettings(tio));
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B2400));
    EXPECT_EQ(cfgetispeed(&tio), speed_t(B2400));
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_EQ(tio.c_cflag & PARENB, tcflag_t(0));
    EXPECT_EQ(tio.c_cflag & CSTOPB, tcflag_t(0));

    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    Form1& f = form1();
    EXPECT_EQ(f.online, 1);
    EXPECT_TRUE(f.udstop);
    EXPECT_EQ(f.linestat(), "ON LINE");
    EXPECT_EQ(f.panel(1), "Status: ON LINE");
    EXPECT_EQ(f.panel(3), "06/15/23  09:05");
    EXPECT_EQ(f.version(), "018");
    EXPECT_EQ(f.yre, "23");
    EXPECT_EQ(c.comrxdText(), "Thursday        06/15/23         09:05   CONNECTED TO Zentrova");
    EXPECT_EQ(statuses.mid(0, 2), (QStringList{"Com# 1 Opened!!!", "Connecting With Board #1"}));
    EXPECT_EQ(count("Please Wait Trying To Connect"), 0);
    EXPECT_EQ(c.cdirect(), 0);
    EXPECT_FALSE(c.internetflg());
}

// "Direct Connect" pressed twice, the second press while the port opens or
// while the board's answer to the handshake is awaited: one press. The
// board answers one handshake and the user is ON LINE. (The 2 s reply wait
// lasts 200 ms, the answer comes a quarter of it late: a loaded machine that
// read a 20 ms late answer after a 40 ms wait sent the handshake's retry.)
TEST_F(DirectConnect, ASecondPressWhileConnectingIsOnePress)
{
    setTimeScale(0.1);
    boardsim::PtyPort pty(*board);
    usePty(pty);
    board->addRule({7, std::nullopt, 0.5});
    Comm& c = window();
    c.show();
    c.baudbox()->setEditText("2400");
    QPushButton* direct = c.control<QPushButton>("cominitial");
    for (const char* when : {"Com# 1 Opened!!!", "Connecting With Board #"}) {
        SCOPED_TRACE(when);
        c.comclose_Click();
        board->clearLog();
        statuses.clear();
        bool pressed = false;
        const QMetaObject::Connection watch = QObject::connect(&c, &Comm::statusShown, &c, [&](const QString& t) {
            if (!pressed && t.startsWith(QString::fromLatin1(when))) {
                pressed = true;
                QTimer::singleShot(0, &c, [direct] { direct->click(); });
            }
        });
        direct->click();
        QObject::disconnect(watch);
        ASSERT_TRUE(pressed);
        ASSERT_TRUE(settle());
        pumpUntil(4, [] { return false; });
        EXPECT_EQ(board->requests().size(), 1);
        EXPECT_EQ(count("Connecting With Board #1"), 1);
        EXPECT_EQ(form1().online, 1);
        EXPECT_EQ(form1().linestat(), "ON LINE");
        EXPECT_TRUE(form6().MSComm1().portOpen());
        EXPECT_TRUE(c.comrxdText().endsWith("CONNECTED TO Zentrova")) << c.comrxdText().toStdString();
    }
    // Over: the next press connects anew.
    board->clearLog();
    direct->click();
    EXPECT_EQ(board->requests().size(), 1);
    EXPECT_EQ(form1().online, 1);
}

TEST_F(DirectConnect, BoardFileWithoutAddressNeverReachesTheWire)
{
    boardsim::PtyPort pty(*board);
    usePty(pty);
    ASSERT_TRUE(QDir(home()).mkdir("Plant A"));
    for (const char* name : {"spare.KVL", "board1.KVL"})
        ASSERT_TRUE(record::writeTextFile(homeFile("Plant A/") + name, 128, QStringList(1695), nullptr));
    Form1& f = form1();
    ASSERT_TRUE(jobstore::switchBoardFile(homeFile("Plant A/spare.KVL"), "spare.KVL"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()); // it opens like any other file
    EXPECT_EQ(timedate().address, 0);             // never another board's address
    EXPECT_EQ(f.addressbox(), "");

    const QStringList refused{unaddressedText("spare.KVL")};
    EXPECT_TRUE(refused.front().startsWith("No Board Address In File Name spare.KVL: "));
    Comm& c = window();
    c.cominitial_Click(); // connect
    EXPECT_EQ(Dialogs::shownTexts(), refused);
    EXPECT_FALSE(form6().MSComm1().portOpen());
    EXPECT_EQ(f.online, 0);

    // Had the link been up from an earlier file: send, read and refresh.
    ASSERT_TRUE(form6().MSComm1().setPortOpen(true).number == 0);
    f.online = 1;
    Dialogs::clear();
    f.savetoboard();
    EXPECT_EQ(Dialogs::shownTexts(), refused);
    timedate().tdreceive();
    EXPECT_TRUE(form6().failed());
    EXPECT_EQ(f.combox(), refused.front());
    f.udstop = true;
    f.autoupdate();
    EXPECT_TRUE(board->requests().isEmpty());

    // A file with an address brings the board back.
    ASSERT_TRUE(jobstore::switchBoardFile(homeFile("Plant A/board1.KVL"), "board1.KVL"));
    EXPECT_EQ(timedate().address, 1);
    timedate().tdreceive();
    EXPECT_FALSE(form6().failed());
    EXPECT_EQ(board->requests().size(), 1);
    f.closeBoardFile();
}

TEST_F(DirectConnect, SilentBoardFailsAfterSevenTries)
{
    boardsim::PtyPort pty(*board);
    usePty(pty);
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    Comm& c = window();
    c.cominitial_Click();
    EXPECT_EQ(board->requests().size(), 7);
    EXPECT_EQ(count("Connection Failed"), 7);
    EXPECT_EQ(count("Please Wait Trying To Connect"), 6);
    EXPECT_EQ(c.comrxdText(), "Connection Failed");
    EXPECT_EQ(form1().online, 0);
    EXPECT_FALSE(form1().udstop);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
    // The link stays open.
    EXPECT_TRUE(form6().MSComm1().portOpen());
}

TEST_F(DirectConnect, BlankPortAndBaudTakeTheirDefaults)
{
    boardsim::PtyPort pty(*board);
    usePty(pty);
    Comm& c = window();
    // Opening the window with a blank port selects port 1.
    EXPECT_EQ(c.comText1()->currentText(), "1");
    EXPECT_EQ(form6().comset, 1);
    EXPECT_EQ(form1().panel(7), "01");
    c.comText1()->setEditText("0");
    EXPECT_EQ(form6().comset, 0);
    c.baudbox()->setEditText("");
    c.dtime()->setText("");
    c.cominitial_Click();
    EXPECT_EQ(form6().comset, 1);
    EXPECT_EQ(c.baudbox()->currentText(), "2400");
    EXPECT_EQ(form6().mtime, 0.0);
    EXPECT_EQ(form1().panel(6), "2400");
    EXPECT_EQ(form1().online, 1);
}

TEST_F(DirectConnect, MissingPortIsReportedAndEndsTheOpening)
{
    qputenv("TOLVANEX_PORT1", "/dev/does-not-exist");
    Comm& c = window();
    c.cominitial_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Modem Initialize Error = 8002    Invalid port number"});
    EXPECT_FALSE(shown("Com# "));
    EXPECT_TRUE(board->requests().isEmpty());
}

// ---------------------------------------------------------------------------
// Internet Connect

class InternetConnect : public CommTest {
protected:
    void address(quint16 port)
    {
        Comm& c = window();
        c.ipaddress()->setText("127.0.0.1");
        c.portbox()->setText(QString::number(port));
    }
    QString at(quint16 port) const { return "127.0.0.1  Port: " + QString::number(port); }
};

TEST_F(InternetConnect, RawTcpConnectsAndShakesHands)
{
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    address(server.port());
    Comm& c = window();
    c.internet_Click();
    EXPECT_TRUE(shown("Trying Open Socket IP address: " + at(server.port())));
    EXPECT_TRUE(statuses.contains("Socket Connected At: " + at(server.port())));
    EXPECT_TRUE(c.internetflg());
    EXPECT_EQ(c.spvipaddress(), "127.0.0.1");
    EXPECT_EQ(c.spvport(), server.port());
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    EXPECT_EQ(form6().tdelay, 4.0);
    EXPECT_EQ(form1().online, 1);
    EXPECT_EQ(form1().linestat(), "ON LINE");

    // Pressed again while connected: the press disconnects.
    statuses.clear();
    c.internet_Click();
    EXPECT_EQ(statuses.value(0), "Socket Error No Connection" + at(server.port()));
    EXPECT_TRUE(statuses.contains("No Connection At Socket:  " + at(server.port())));
    EXPECT_FALSE(c.internetflg());
    EXPECT_EQ(form6().tcpClient().state(), TcpClient::Closed);
    // The main window says so at once.
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
}

// The seven tries of the handshake with a board that never answers cost
// their seven reply waits, no wait for a late reply between them: no hold
// is told, and the press lasts the seven waits and less than a wait more
// for each. The board's log stamps each try when the board read it, on a
// loaded machine tens of milliseconds after it went: one gap is only told
// from a try that went without its wait or after a second one (two); over
// the six gaps the mean is a reply wait (no less than nine tenths: the first
// try's lateness spread over them), under 1.4 where a wait taken twice or
// backed off makes 1.5 and more.
TEST_F(InternetConnect, ASilentBoardCostsOnlyTheHandshakesReplyWaits)
{
    setTimeScale(0.05); // a 4 s reply wait lasts 200 ms
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    address(server.port());
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    const HoldsTold holds;
    const double pressed = programSeconds();
    window().internet_Click();
    const double took = programSeconds() - pressed;
    ASSERT_EQ(board->requests().size(), 7);
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(holds.count(), 0);
    EXPECT_GE(took, 7 * 4.0);
    EXPECT_LT(took, 7 * (4.0 + 0.5 * 4.0));
    std::vector<double> at;
    for (const boardsim::LogEntry& e : board->log())
        if (!e.fromBoard)
            at.push_back(e.at);
    ASSERT_EQ(at.size(), 7u);
    for (std::size_t i = 1; i < at.size(); ++i) {
        EXPECT_GT(at[i] - at[i - 1], 0.25 * 4.0) << "try " << i;
        EXPECT_LT(at[i] - at[i - 1], 2 * 4.0) << "try " << i;
    }
    EXPECT_GT((at.back() - at.front()) / 6, 0.9 * 4.0);
    EXPECT_LT((at.back() - at.front()) / 6, 1.4 * 4.0);
}

TEST_F(InternetConnect, RefusedConnectionEndsWithNoConnection)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 port = probe.serverPort();
    probe.close();
    address(port);
    Comm& c = window();
    c.internet_Click();
    EXPECT_TRUE(shown("No Connection At Socket:  " + at(port)));
    EXPECT_FALSE(c.internetflg());
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(form1().online, 0);
}

TEST_F(InternetConnect, FlagStillSetWithTheClientClosedStartsNothing)
{
    address(1);
    Comm& c = window();
    c.internetflg() = true;
    c.internet_Click();
    EXPECT_FALSE(shown("Trying Open Socket"));
    EXPECT_EQ(statuses.last(), "No Connection At Socket:  " + at(1));
    EXPECT_FALSE(c.internetflg());
}

TEST_F(InternetConnect, PortOutsideTheSixteenBitRangeIsRefused)
{
    Comm& c = window();
    c.ipaddress()->setText("127.0.0.1");
    c.portbox()->setText("70000");
    c.internet_Click();
    EXPECT_TRUE(shown("Invalid Port: 70000"));
    EXPECT_EQ(form6().tcpClient().state(), TcpClient::Closed);
}

TEST_F(InternetConnect, GatewayPassThroughThenHandshakeToBoardTwo)
{
    setTimeScale(0.1); // the gateway's 1 s to answer the pass-through is 100 ms
    boardsim::GatewayServer gw(*board);
    ASSERT_TRUE(gw.listen());
    gw.setRequirePass(true);
    board->addAddress(2);
    timedate().address = 7; // the gateway's board is board 2 whatever the current board
    address(gw.port());
    Comm& c = window();
    c.supenb()->setChecked(true);
    EXPECT_TRUE(c.supervisorflg());
    c.internet_Click();
    ASSERT_GE(gw.requests().size(), 2);
    EXPECT_TRUE(gw.requests()[0].endsWith("<pass>ON</pass>"));
    EXPECT_EQ(form6().pthrustat, "ONOK");
    EXPECT_TRUE(gw.requests()[1].endsWith("<data>050207001103</data>"));
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x02, 0x07, 0x00, 0x11, 0x03}));
    EXPECT_EQ(form1().online, 1);

    // Hang-up switches the pass-through off and closes the socket.
    c.comclose_Click();
    EXPECT_TRUE(gw.requests().last().endsWith("<pass>OFF</pass>"));
    EXPECT_FALSE(gw.passThrough());
    EXPECT_EQ(form6().tcpClient().state(), TcpClient::Closed);
    EXPECT_FALSE(c.internetflg());
    EXPECT_EQ(c.comrxdText(), "CONNECTION TERMINATED!");
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
}

TEST_F(InternetConnect, GatewayThatRefusesThePassThroughGetsNoHandshake)
{
    setTimeScale(0.1); // the gateway's 1 s to answer the pass-through is 100 ms
    // A gateway that answers every request with "FAIL".
    QTcpServer refusing;
    ASSERT_TRUE(refusing.listen(QHostAddress::LocalHost));
    QList<QByteArray> received;
    QByteArray pending;
    QObject::connect(&refusing, &QTcpServer::newConnection, &refusing, [&] {
        QTcpSocket* s = refusing.nextPendingConnection();
        QObject::connect(s, &QTcpSocket::readyRead, s, [s, &received, &pending] {
            pending += s->readAll();
            if (!pending.contains("</pass>"))
                return;
            received << pending;
            pending.clear();
            const QByteArray body = "<html><pass>FAIL</pass></html>";
            s->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " +
                     QByteArray::number(body.size()) + "\r\nConnection: Keep-Alive\r\n\r\n" + body);
        });
    });
    address(refusing.serverPort());
    Comm& c = window();
    c.supenb()->setChecked(true);
    form1().setLinestat("before");
    c.internet_Click();
    ASSERT_EQ(received.size(), 1);
    EXPECT_TRUE(received.front().contains("\r\n\r\n<pass>ON</pass>"));
    EXPECT_EQ(form6().pthrustat, "FAIL");
    EXPECT_TRUE(c.internetflg());
    EXPECT_EQ(form6().tcpClient().state(), TcpClient::Connected);
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "before");
    EXPECT_FALSE(shown("Connecting With Board #"));
}

TEST_F(InternetConnect, GatewayThatGivesNoPassThroughWordSaysSo)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nConnection: Keep-Alive\r\n";
    const QByteArray answers[] = {
        "garbage\r\n\r\n",
        "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n",
        ok + "Content-Length: 23\r\n\r\n<html><p>hello</p></html>",
        "", // the gateway closes the connection
    };
    for (const QByteArray& answer : answers) {
        SCOPED_TRACE(answer.constData());
        QTcpServer gw;
        ASSERT_TRUE(gw.listen(QHostAddress::LocalHost));
        QObject::connect(&gw, &QTcpServer::newConnection, &gw, [&] {
            QTcpSocket* s = gw.nextPendingConnection();
            QObject::connect(s, &QTcpSocket::readyRead, s, [s, answer] {
                if (!s->readAll().contains("</pass>"))
                    return;
                if (answer.isEmpty())
                    s->close();
                else
                    s->write(answer);
            });
        });
        address(gw.serverPort());
        Comm& c = window();
        c.supenb()->setChecked(true);
        c.internet_Click();
        EXPECT_EQ(c.comrxdText(), Comm::kNoPassAnswer);
        EXPECT_EQ(form1().online, 0);
        EXPECT_FALSE(shown("Connecting With Board #"));
        c.comclose_Click();
    }
}

// "Internet Connect" pressed twice through the button, the second press
// while the connect of the first is under way (20 ms and 0.3 s after it,
// while the socket opens, while the gateway is asked for the pass-through,
// while the board's answer to the handshake is awaited), on raw TCP and
// through the gateway: one press. The board answers one handshake and the
// user is ON LINE, the socket open. A press after the connect ended is a
// press of its own, as before: it disconnects, and the next one connects.
TEST_F(InternetConnect, ASecondPressWhileConnectingIsOnePress)
{
    setTimeScale(0.1); // the gateway's 1 s to answer the pass-through is 100 ms
    boardsim::TcpServer tcp(*board);
    ASSERT_TRUE(tcp.listen());
    boardsim::GatewayServer gw(*board);
    ASSERT_TRUE(gw.listen());
    gw.setRequirePass(true);
    board->addAddress(2);
    // The board answers the handshake a second late: the connect lasts.
    board->addRule({7, std::nullopt, 1.0});
    struct Case {
        bool gateway;
        const char* when;   // a status shown, or empty for a moment
        double seconds = 0; // program seconds after the first press
    } cases[] = {
        {false, "", 0.02},
        {false, "", 0.3},
        {false, "Trying Open Socket IP address: "},
        {false, "Connecting With Board #"},
        {true, "", 0.02},
        {true, "", 0.3},
        {true, "Trying Open Socket IP address: "},
        {true, "Socket Connected At: "}, // the pass-through is asked for
        {true, "Connecting With Board #"},
    };
    Comm& c = window();
    c.show();
    QPushButton* internet = c.control<QPushButton>("internet");
    ASSERT_NE(internet, nullptr);
    auto handshakes = [this] {
        int n = 0;
        for (const QByteArray& r : board->requests())
            n += r.size() > 2 && r[2] == 7 ? 1 : 0;
        return n;
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(QString("%1 %2 %3").arg(k.gateway).arg(k.when).arg(k.seconds).toStdString());
        c.comclose_Click();
        c.supenb()->setChecked(k.gateway);
        address(k.gateway ? gw.port() : tcp.port());
        board->clearLog();
        statuses.clear();
        Dialogs::clear();
        bool pressed = false;
        bool connectedBefore = true;
        auto again = [&] {
            if (pressed)
                return;
            pressed = true;
            connectedBefore = shownWith("CONNECTED TO");
            internet->click();
        };
        QMetaObject::Connection watch;
        if (*k.when) {
            watch = QObject::connect(&c, &Comm::statusShown, &c, [&, k](const QString& t) {
                if (t.startsWith(QString::fromLatin1(k.when)))
                    QTimer::singleShot(0, &c, again);
            });
        } else {
            QTimer::singleShot(realMs(k.seconds), &c, again);
        }
        internet->click();
        QObject::disconnect(watch);
        ASSERT_TRUE(pressed);
        EXPECT_FALSE(connectedBefore); // the second press came during the connect
        // Nothing of the second press runs later either.
        ASSERT_TRUE(settle());
        pumpUntil(2, [] { return false; });
        EXPECT_EQ(handshakes(), 1);
        EXPECT_EQ(form1().online, 1);
        EXPECT_EQ(form1().linestat(), "ON LINE");
        EXPECT_TRUE(c.internetflg());
        EXPECT_EQ(form6().tcpClient().state(), TcpClient::Connected);
        EXPECT_TRUE(c.comrxdText().endsWith("CONNECTED TO Zentrova")) << c.comrxdText().toStdString();
        EXPECT_FALSE(shown("No Connection At Socket")) << statuses.join(" | ").toStdString();
        EXPECT_FALSE(shown("Socket Error No Connection")) << statuses.join(" | ").toStdString();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        if (k.gateway)
            EXPECT_TRUE(gw.passThrough());
    }
    // The connect has ended: a press now is one of its own and disconnects,
    // and the press after it connects again.
    for (bool gateway : {false, true}) {
        SCOPED_TRACE(gateway);
        c.comclose_Click();
        c.supenb()->setChecked(gateway);
        address(gateway ? gw.port() : tcp.port());
        internet->click();
        ASSERT_EQ(form1().online, 1);
        statuses.clear();
        internet->click();
        EXPECT_EQ(statuses.value(0).left(26), "Socket Error No Connection");
        EXPECT_EQ(form1().online, 0);
        EXPECT_EQ(form1().linestat(), "OFF LINE");
        board->clearLog();
        internet->click();
        EXPECT_EQ(handshakes(), 1);
        EXPECT_EQ(form1().online, 1);
        EXPECT_EQ(form1().linestat(), "ON LINE");
    }
}

// Hang-up during a connect ends it: the press of Internet Connect after it
// is a new connect, and connects. A connect that failed is over too: the
// next press connects.
TEST_F(InternetConnect, APressAfterAHangUpOrAFailedConnectConnects)
{
    setTimeScale(0.1);
    boardsim::TcpServer tcp(*board);
    ASSERT_TRUE(tcp.listen());
    board->addRule({7, std::nullopt, 1.0});
    Comm& c = window();
    c.show();
    QPushButton* internet = c.control<QPushButton>("internet");
    address(tcp.port());
    bool pressed = false;
    const QMetaObject::Connection watch = QObject::connect(&c, &Comm::statusShown, &c, [&](const QString& t) {
        if (!pressed && t.startsWith("Connecting With Board #")) {
            pressed = true;
            QTimer::singleShot(0, &c, [&] {
                c.control<QPushButton>("comclose")->click();
                internet->click();
            });
        }
    });
    internet->click();
    QObject::disconnect(watch);
    ASSERT_TRUE(pressed);
    // The press waited for the connect to end, and ran then.
    ASSERT_TRUE(pumpUntil(20, [] { return form1().online == 1; })) << statuses.join(" | ").toStdString();
    EXPECT_EQ(form1().linestat(), "ON LINE");
    EXPECT_EQ(form6().tcpClient().state(), TcpClient::Connected);
    EXPECT_TRUE(c.comrxdText().endsWith("CONNECTED TO Zentrova")) << c.comrxdText().toStdString();

    // A refused connect, then a press at the board's port.
    c.comclose_Click();
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    const quint16 closed = probe.serverPort();
    probe.close();
    address(closed);
    internet->click();
    EXPECT_TRUE(shown("No Connection At Socket:  " + at(closed)));
    EXPECT_EQ(form1().online, 0);
    address(tcp.port());
    internet->click();
    EXPECT_EQ(form1().online, 1);
    EXPECT_EQ(form1().linestat(), "ON LINE");
}

// ---------------------------------------------------------------------------
// Hang-up and Work Offline

TEST_F(CommTest, HangUpWithNothingOpenChangesOnlyState)
{
    Comm& c = window();
    form6().tdelay = 2.0;
    form6().cdetect = 1;
    form1().woffline = true;
    form1().online = 1;
    c.comclose_Click();
    EXPECT_FALSE(form1().woffline);
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
    EXPECT_EQ(form6().cdetect, 0);
    EXPECT_EQ(form6().timeout, 2);
    EXPECT_EQ(c.comrxdText(), "CONNECTION TERMINATED!");
}

TEST_F(CommTest, WorkOfflineReadsEveryExchangeAsFailedWithoutTheWire)
{
    boardsim::TcpServer server(*board);
    ASSERT_TRUE(server.listen());
    Comm& c = window();
    c.Command1_Click();
    Form1& f = form1();
    EXPECT_TRUE(f.woffline);
    EXPECT_EQ(f.online, 1);
    EXPECT_EQ(f.linestat(), "ON LINE");
    EXPECT_EQ(f.version(), "050");
    // Whatever link is set, nothing reaches the board.
    c.internetflg() = true;
    c.spvipaddress() = "127.0.0.1";
    c.spvport() = server.port();
    f.version_chk();
    EXPECT_TRUE(form6().failed());
    EXPECT_EQ(server.connections(), 0);
    EXPECT_TRUE(board->requests().isEmpty());
    // Hang-up ends the offline mode.
    c.comclose_Click();
    EXPECT_FALSE(f.woffline);
}

TEST_F(CommTest, ConnectMenuLooksTheSiteUpAndShowsTheWindowModeless)
{
    connection::registerWindows();
    openjob().systemname = "Nowhere";
    menus::open("comm");
    Comm& c = comm();
    EXPECT_TRUE(c.isVisible());
    EXPECT_FALSE(c.isModalRunning());
    EXPECT_EQ(c.Label5()->text(), "Current System  = Nowhere");
    // The job store now reaches the window.
    ASSERT_TRUE(bool(jobstore::links().showConnectionModal));
    c.Phonenum()->setText("555");
    EXPECT_EQ(jobstore::links().phonedat(), "555");
    c.baudbox()->setEditText("9600");
    EXPECT_EQ(jobstore::links().baudbox(), "9600");
    EXPECT_EQ(jobstore::links().setstring(), Comm::kDefaultSetupString);
}

TEST_F(CommTest, AutoUpdateBoxFollowsTheFlag)
{
    form6().comm.autorxd = 1;
    Comm& c = window();
    EXPECT_TRUE(c.autorec()->isChecked());
    EXPECT_EQ(form1().updatestat(), "ON");
    c.autorec()->setChecked(false);
    EXPECT_EQ(c.autorxd(), 0);
    EXPECT_EQ(form1().updatestat(), "OFF");
    // Supervisor Enable sets the gateway flag.
    c.supenb()->setChecked(true);
    EXPECT_TRUE(form6().comm.supervisorflg);
    c.supenb()->setChecked(false);
    EXPECT_FALSE(form6().comm.supervisorflg);
}

} // namespace
