/*
 * Connects a simulated Bus to the program over four carriers: an in-process carrier, raw TCP, an
 * HTTP gateway and a pseudo-terminal. The carrier, TCP and pseudo-terminal each feed incoming
 * bytes to a Line, and the Line's send callback writes the board's replies back out. The gateway
 * instead pulls whole HTTP requests from a per-connection buffer, answers pass commands itself,
 * gives data frames straight to the Bus and sends replies on timers. nextFree_ keeps each
 * connection's responses in order. The pseudo-terminal reads its master end on a notifier or a
 * poll timer; after watchClose, a hang-up and a 20 ms timer track the program closing and
 * reopening its port.
 */
#include "transports.h"

#include "common/wait.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace boardsim {

// ---------------------------------------------------------------------------
// In-process carrier

DirectCarrier::DirectCarrier(Bus& bus, QObject* parent) : QObject(parent), line_(bus, this)
{
    // Replies wait in input_ for take, peek or drop; received_ counts every byte ever delivered,
    // including bytes already taken.
    line_.send = [this](const QByteArray& b) {
        input_ += b;
        received_ += static_cast<std::uint64_t>(b.size());
    };
}

tvx::LinkFault DirectCarrier::send(const QByteArray& frame, const tvx::SendContext&)
{
    // A fault from failNextSend is returned once and cleared; that frame is neither recorded in
    // sent_ nor given to the line.
    if (nextFault_) {
        const tvx::LinkFault f = nextFault_;
        nextFault_ = {};
        return f;
    }
    sent_.append(frame);
    line_.receive(frame);
    return {};
}

QByteArray DirectCarrier::take(int n)
{
    // At most 110 bytes per call, and n of zero or less means whatever is buffered: with 150 bytes
    // waiting, take(0) returns 110 and leaves 40.
    const int k = n > 0 ? std::min<int>(n, 110) : std::min<int>(static_cast<int>(input_.size()), 110);
    QByteArray r = input_.left(k);
    input_.remove(0, r.size());
    return r;
}

// ---------------------------------------------------------------------------
// Raw TCP

TcpServer::TcpServer(Bus& bus, QObject* parent)
    : QObject(parent), bus_(bus), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            ++connections_;
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            // The Line is a child of the socket, so it is destroyed with the socket after the
            // disconnect's deleteLater.
            auto* line = new Line(bus_, s);
            line->setPieces(pieceSize_, pieceGap_);
            // The bytes leave as the board sends them, as on a wire: not at the
            // event loop's next pass.
            line->send = [s](const QByteArray& b) {
                s->write(b);
                s->flush();
            };
            connect(s, &QTcpSocket::readyRead, line, [s, line] { line->receive(s->readAll()); });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

TcpServer::~TcpServer()
{
    server_->close();
}

bool TcpServer::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}
quint16 TcpServer::port() const
{
    return server_->serverPort();
}

// ---------------------------------------------------------------------------
// HTTP gateway

GatewayServer::GatewayServer(Bus& bus, QObject* parent)
    : QObject(parent), bus_(bus), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* s = server_->nextPendingConnection()) {
            s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
            auto buffer = std::make_shared<QByteArray>();
            connect(s, &QTcpSocket::readyRead, this, [this, s, buffer] {
                *buffer += s->readAll();
                for (;;) {
                    // A line end after the previous body belongs to no request.
                    while (buffer->startsWith("\r\n"))
                        buffer->remove(0, 2);
                    // Parses as many complete requests as the buffer holds; an unfinished head or
                    // body returns and waits for the next readyRead.
                    const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
                    if (headEnd < 0)
                        return;
                    const QByteArray head = buffer->left(headEnd);
                    int length = 0;
                    // Header names match in any case; with no Content-Length the body is empty,
                    // and with several the last one wins.
                    for (const QByteArray& l : head.split('\n'))
                        if (l.trimmed().toLower().startsWith("content-length:"))
                            length = l.mid(l.indexOf(':') + 1).trimmed().toInt();
                    // Example: the head ends at 40 and Content-Length is 14, so 40 + 4 + 14 = 58
                    // bytes must be buffered before the request is taken.
                    if (buffer->size() < headEnd + 4 + length)
                        return;
                    const QByteArray body = buffer->mid(headEnd + 4, length);
                    requests_.append(buffer->left(headEnd + 4 + length));
                    buffer->remove(0, headEnd + 4 + length);
                    handle(s, body);
                }
            });
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
            // Clearing both maps on destruction keeps a later socket at the same pointer from
            // inheriting a schedule or a held response.
            connect(s, &QObject::destroyed, this, [this, s] {
                nextFree_.remove(s);
                held_.remove(s);
            });
        }
    });
}

GatewayServer::~GatewayServer()
{
    server_->close();
}

bool GatewayServer::listen(quint16 port)
{
    return server_->listen(QHostAddress::LocalHost, port);
}
quint16 GatewayServer::port() const
{
    return server_->serverPort();
}

void GatewayServer::handle(QTcpSocket* s, const QByteArray& body)
{
    if (body == "<pass>ON</pass>") {
        pass_ = true;
        respond(s, "ONOK", "pass", 0);
        return;
    }
    if (body == "<pass>OFF</pass>") {
        pass_ = false;
        respond(s, "OFFOK", "pass", 0);
        return;
    }
    // Anything that is neither a pass command nor wrapped in data tags gets FAIL, as does a frame
    // while the pass is required and off.
    if (!body.startsWith("<data>") || !body.endsWith("</data>") || (requirePass_ && !pass_)) {
        respond(s, "FAIL", "pass", 0);
        return;
    }
    // Strips the 6-byte "<data>" and the 7-byte "</data>": "<data>0102</data>" is 17 bytes, so
    // mid(6, 4) gives "0102".
    const QByteArray frame = QByteArray::fromHex(body.mid(6, body.size() - 13));
    const Bus::Answer a = bus_.respond(frame);
    // A silent answer sends no HTTP response at all; the request stays unanswered.
    if (a.silent)
        return;
    QByteArray hex = a.reply.toHex();
    if (!lowerCase_)
        hex = hex.toUpper();
    const QByteArray reply = a.reply;
    // The board logs the reply through noteReply when it actually goes out; the timer is a child
    // of the socket, so it is dropped if the socket goes first.
    QTimer::singleShot(tvx::realMs(a.delay), s, [this, s, hex, reply] {
        bus_.noteReply(reply);
        respond(s, hex, "data", 0);
    });
    // A second reply goes out as its own HTTP response after againDelay.
    if (!a.again.isEmpty()) {
        QByteArray again = a.again.toHex();
        if (!lowerCase_)
            again = again.toUpper();
        const QByteArray bytes = a.again;
        QTimer::singleShot(tvx::realMs(a.againDelay), s, [this, s, again, bytes] {
            bus_.noteReply(bytes);
            respond(s, again, "data", 0);
        });
    }
}

void GatewayServer::respond(QTcpSocket* s, const QByteArray& payload, const QByteArray& tag, double delay)
{
    const QByteArray body = "<html><" + tag + ">" + payload + "</" + tag + "></html>";
    QByteArray r;
    if (sendContinue_)
        r += "HTTP/1.1 100 Continue\r\n\r\n";
    r += "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
         "\r\nConnection: Keep-Alive\r\n\r\n" + body;
    // Only data responses are held; the held one is prepended to the next response on the same
    // connection, so both leave in the same pieces.
    if (holdNext_ && tag == "data") {
        holdNext_ = false;
        held_[s] = r;
        return;
    }
    r = held_.take(s) + r;
    const QList<QByteArray> pieces = splitPieces(r, pieceSize_);
    // One response after the other on a connection, never interleaved.
    const double now = tvx::programSeconds();
    // Example: the previous response ends at 10.3 s, now is 10.0 and delay is 0, so the first
    // piece goes at 10.3; with a 0.01 s gap and three pieces, nextFree_ becomes 10.33.
    double at = std::max(now + delay, nextFree_.value(s, 0.0));
    for (const QByteArray& p : pieces) {
        QTimer::singleShot(tvx::realMs(at - now), s, [s, p] {
            s->write(p);
            s->flush();
        });
        at += pieceGap_;
    }
    nextFree_[s] = at;
}

// ---------------------------------------------------------------------------
// Pseudo-terminal

PseudoTerminal::PseudoTerminal(QObject* parent) : QObject(parent) {}

PseudoTerminal::~PseudoTerminal()
{
    delete notifier_;
    if (master_ >= 0)
        ::close(master_);
    if (slave_ >= 0)
        ::close(slave_);
}

bool PseudoTerminal::open()
{
    char name[256] = {};
    termios tio{};
    cfmakeraw(&tio);
    cfsetispeed(&tio, B9600);
    cfsetospeed(&tio, B9600);
    // Raw 9600-baud settings; the simulator keeps its own slave descriptor so the line does not
    // hang up when the program closes its port.
    if (::openpty(&master_, &slave_, name, &tio, nullptr) != 0)
        return false;
    ::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
    path_ = QString::fromLocal8Bit(name);
    notifier_ = new QSocketNotifier(master_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { readMaster(); });
    return true;
}

bool PseudoTerminal::lineSettings(termios& out) const
{
    // The master end answers with the terminal end's settings.
    return master_ >= 0 && ::tcgetattr(master_, &out) == 0;
}

void PseudoTerminal::setPolled(bool on)
{
    if (!on) {
        delete poll_;
        poll_ = nullptr;
        return;
    }
    if (poll_)
        return;
    poll_ = new QTimer(this);
    // A zero-interval timer fires at every pass of the event loop; calling setPolled(true) again
    // keeps the one timer.
    poll_->setInterval(0);
    connect(poll_, &QTimer::timeout, this, [this] { readMaster(); });
    poll_->start();
}

void PseudoTerminal::write(const QByteArray& bytes)
{
    if (master_ < 0)
        return;
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t w = ::write(master_, p, static_cast<size_t>(left));
        if (w < 0) {
            // An interrupted write is retried; any other error leaves the remaining bytes
            // unwritten.
            if (errno == EINTR)
                continue;
            return;
        }
        p += w;
        left -= w;
    }
}

void PseudoTerminal::readMaster()
{
    // While waiting for a reopen, lookForOpen does the reading.
    if (reopen_ && reopen_->isActive())
        return;
    char buf[512];
    QByteArray got;
    bool hungUp = false;
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n < 0 && errno == EIO)
            hungUp = true; // nobody has the other end open
        if (n <= 0)
            break;
        got.append(buf, n);
    }
    if (!got.isEmpty() && onRead)
        onRead(got);
    // Hang-up counts only after watchClose; before it the simulator's own slave descriptor keeps
    // the line up.
    if (hungUp && slave_ < 0 && reopen_)
        closed();
}

void PseudoTerminal::watchClose()
{
    if (master_ < 0 || reopen_)
        return;
    reopen_ = new QTimer(this);
    reopen_->setInterval(20);
    connect(reopen_, &QTimer::timeout, this, [this] { lookForOpen(); });
    ::close(slave_);
    slave_ = -1;
    closed();
}

void PseudoTerminal::closed()
{
    // The master reads as hung up until the line is opened again: it is
    // looked at on a timer meanwhile, not at every turn.
    if (notifier_)
        notifier_->setEnabled(false);
    reopen_->start();
    if (onClosed)
        onClosed();
}

void PseudoTerminal::lookForOpen()
{
    pollfd p{master_, POLLIN, 0};
    // Still hung up, or poll failed: stay on the 20 ms timer.
    if (::poll(&p, 1, 0) < 0 || (p.revents & POLLHUP))
        return;
    reopen_->stop();
    if (notifier_)
        notifier_->setEnabled(true);
    // Reads at once, so bytes written since the reopen are handled without waiting for the
    // notifier.
    readMaster();
}

PtyPort::PtyPort(Bus& bus, QObject* parent)
    : QObject(parent), line_(new Line(bus, this)), pty_(new PseudoTerminal(this))
{
    // Replies go out through the master end; whatever the program writes goes to the line as it
    // arrives.
    line_->send = [this](const QByteArray& b) { pty_->write(b); };
    pty_->onRead = [this](const QByteArray& b) { line_->receive(b); };
}

} // namespace boardsim
