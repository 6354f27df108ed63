#pragma once
// The ways to reach a simulated board: an in-process carrier that plugs
// straight into the link, a raw TCP server, an HTTP gateway server and a
// pseudo-terminal for the serial port. All listen on this machine only.

#include "boardsim.h"
#include "link/carrier.h"

#include <QByteArray>
#include <algorithm>
#include <cstdint>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <termios.h>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;

namespace boardsim {

// In-process carrier: the frame goes to the board at once, the reply comes
// back through the event loop after the reply time.
class DirectCarrier : public QObject, public tvx::Carrier {
    Q_OBJECT
public:
    explicit DirectCarrier(Bus& bus, QObject* parent = nullptr);
    bool isOpen() const override { return open_; }
    void setOpen(bool open) { open_ = open; }
    void close() override { open_ = false; }
    void clearInput() override { input_.clear(); }
    tvx::LinkFault send(const QByteArray& frame, const tvx::SendContext& ctx) override;
    int count() const override { return static_cast<int>(input_.size()); }
    QByteArray take(int n) override;
    QByteArray peek(int n) const override { return input_.left(n); }
    void drop(int n) override { input_.remove(0, std::min<qsizetype>(n, input_.size())); }
    std::uint64_t received() const override { return received_; }
    Line& line() { return line_; }
    // Bytes put on the line, in order (every send).
    const QList<QByteArray>& sent() const { return sent_; }
    // The next send fails with this fault (once).
    void failNextSend(const tvx::LinkFault& f) { nextFault_ = f; }

private:
    Line line_;
    QByteArray input_;
    std::uint64_t received_ = 0;
    QList<QByteArray> sent_;
    bool open_ = true;
    tvx::LinkFault nextFault_;
};

// Raw TCP on 127.0.0.1: bytes in, bytes out.
class TcpServer : public QObject {
    Q_OBJECT
public:
    explicit TcpServer(Bus& bus, QObject* parent = nullptr);
    ~TcpServer() override;
    bool listen(quint16 port = 0); // 0: any free port
    quint16 port() const;
    void setPieces(int size, double gap)
    {
        pieceSize_ = size;
        pieceGap_ = gap;
    }
    int connections() const { return connections_; }

private:
    Bus& bus_;
    QTcpServer* server_;
    int pieceSize_ = 0;
    double pieceGap_ = 0;
    int connections_ = 0;
};

// HTTP gateway on 127.0.0.1: frames arrive as "<data>hex</data>" in POST
// requests and go back as "<html><data>hex</data></html>"; "<pass>ON</pass>"
// and "<pass>OFF</pass>" switch the pass-through ("ONOK", "OFFOK").
class GatewayServer : public QObject {
    Q_OBJECT
public:
    explicit GatewayServer(Bus& bus, QObject* parent = nullptr);
    ~GatewayServer() override;
    bool listen(quint16 port = 0);
    quint16 port() const;
    // Every request as received, byte for byte (without leading line ends).
    const QList<QByteArray>& requests() const { return requests_; }
    bool passThrough() const { return pass_; }
    // Frames are answered only while the pass-through is on ("FAIL" else).
    void setRequirePass(bool on) { requirePass_ = on; }
    // Each response goes out in pieces of this many bytes, `gap` s apart.
    void setPieces(int size, double gap)
    {
        pieceSize_ = size;
        pieceGap_ = gap;
    }
    // Answer "HTTP/1.1 100 Continue" before each response.
    void setSendContinue(bool on) { sendContinue_ = on; }
    // Payloads in lower-case hex.
    void setLowerCase(bool on) { lowerCase_ = on; }
    // The next reply's response is held back and goes out in one piece with
    // the response after it.
    void holdNextResponse() { holdNext_ = true; }

private:
    void handle(QTcpSocket* s, const QByteArray& body);
    void respond(QTcpSocket* s, const QByteArray& payload, const QByteArray& tag, double delay);

    Bus& bus_;
    QTcpServer* server_;
    QList<QByteArray> requests_;
    bool pass_ = false;
    bool requirePass_ = false;
    bool sendContinue_ = false;
    bool lowerCase_ = false;
    int pieceSize_ = 0;
    double pieceGap_ = 0;
    QHash<QTcpSocket*, double> nextFree_; // when each connection's output is done
    bool holdNext_ = false;
    QHash<QTcpSocket*, QByteArray> held_; // a response held back, by connection
};

// The two ends of a raw pseudo-terminal: the simulator reads and writes the
// master end, the program opens devicePath() as its serial port. The
// simulator keeps the terminal end open too, so that the line stays up while
// the program closes and opens its port.
class PseudoTerminal : public QObject {
    Q_OBJECT
public:
    explicit PseudoTerminal(QObject* parent = nullptr);
    ~PseudoTerminal() override;
    bool open();
    QString devicePath() const { return path_; }
    bool isOpen() const { return master_ >= 0; }
    // The settings the program's port gave the line (speed, size, parity),
    // read through this side: a port opened for one user alone cannot be
    // opened a second time to look.
    bool lineSettings(termios& out) const;
    // Writes every byte to the program's side.
    void write(const QByteArray& bytes);
    // What the program wrote, as it arrives.
    std::function<void(const QByteArray&)> onRead;
    // Looks at the line at every turn of the thread's event loop instead of
    // being woken when bytes come: a board's serial port takes each byte as
    // it comes, and the wake of a sleeping thread (a tenth of a millisecond
    // or more on a virtual machine) is no part of a real line. The thread
    // stays busy; for a board on a thread of its own.
    void setPolled(bool on);
    // Closes this side's own hold on the program's end of the line, so that
    // the program closing its port is seen, as a modem sees DTR drop:
    // onClosed runs then (and once at the start, before the program opens
    // the line). While nobody has the line open it is looked at every 20 ms
    // for the program opening it again.
    void watchClose();
    std::function<void()> onClosed;

private:
    void readMaster();
    void closed();
    void lookForOpen();

    int master_ = -1;
    int slave_ = -1;
    QString path_;
    QSocketNotifier* notifier_ = nullptr;
    QTimer* poll_ = nullptr;
    QTimer* reopen_ = nullptr; // while nobody has the line open
};

// The board on a pseudo-terminal, as on a direct cable.
class PtyPort : public QObject {
    Q_OBJECT
public:
    explicit PtyPort(Bus& bus, QObject* parent = nullptr);
    bool open() { return pty_->open(); }
    QString devicePath() const { return pty_->devicePath(); }
    bool lineSettings(termios& out) const { return pty_->lineSettings(out); }
    Line& line() { return *line_; }
    // The board answers as on a real line, to a few microseconds: requests
    // are taken as they come and replies go out at their time (see
    // Line::setExact and PseudoTerminal::setPolled). For a board on a thread
    // of its own.
    void setExact(bool on)
    {
        line_->setExact(on);
        pty_->setPolled(on);
    }

private:
    Line* line_;
    PseudoTerminal* pty_;
};

} // namespace boardsim
