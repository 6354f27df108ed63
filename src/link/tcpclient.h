#pragma once
// The TCP client of the link, with the operations the link and the
// connection window use: remote host and port, connect, state (as the codes
// 0 closed, 1 open, 2 listening, 3 connection pending, 4 resolving host,
// 5 host resolved, 6 connecting, 7 connected, 8 closing, 9 error), send,
// close, and the data-arrival and error callbacks (run on the window thread
// while events are processed).

#include "link/carrier.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>

class QTcpSocket;

namespace tvx {

class TcpClient : public QObject {
    Q_OBJECT
public:
    enum State {
        Closed = 0,
        Open = 1,
        Listening = 2,
        Pending = 3,
        Resolving = 4,
        Resolved = 5,
        Connecting = 6,
        Connected = 7,
        Closing = 8,
        Error = 9
    };

    explicit TcpClient(QObject* parent = nullptr);
    ~TcpClient() override;

    void setRemoteHost(const QString& host) { host_ = host; }
    QString remoteHost() const { return host_; }
    void setRemotePort(int port) { port_ = port; }
    int remotePort() const { return port_; }

    int state() const;
    // The far end the connected socket reached, "address:port" (empty while
    // not connected): the same peer however its host was named. The
    // loopback is one machine, named "127.0.0.1" or "::1".
    QString peer() const;
    // Starts connecting to the remote host and port (state 4 or 6, then 7 or 9).
    void connectToRemote();
    void close();
    // Reads in at once what the socket holds and has not yet reported (the
    // data callback runs for it).
    void readWaiting();
    // Sends the bytes; error 40006 when the socket is not connected.
    LinkFault sendData(const QByteArray& bytes);

    std::function<void(const QByteArray&)> onData;
    std::function<void(int number, const QString& description)> onError;

private:
    QTcpSocket* sock_ = nullptr;
    QString host_;
    int port_ = 0;
    bool failed_ = false;     // an error was reported since the last connect or close
    bool peerClosed_ = false; // the peer ended the connection
};

} // namespace tvx
