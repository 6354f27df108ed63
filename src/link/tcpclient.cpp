#include "link/tcpclient.h"

#include "link/waiting.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace tvx {

namespace {
// Error numbers of the socket errors, as the status line shows them.
int errorNumber(QAbstractSocket::SocketError e)
{
    switch (e) {
    case QAbstractSocket::ConnectionRefusedError:
        return 10061;
    case QAbstractSocket::RemoteHostClosedError:
        return 10054;
    case QAbstractSocket::HostNotFoundError:
        return 11001;
    case QAbstractSocket::SocketTimeoutError:
        return 10060;
    case QAbstractSocket::NetworkError:
        return 10051;
    case QAbstractSocket::SocketAccessError:
        return 10013;
    case QAbstractSocket::SocketResourceError:
        return 10055;
    case QAbstractSocket::AddressInUseError:
        return 10048;
    default:
        return 10004; // any other failure of the socket
    }
}
} // namespace

TcpClient::TcpClient(QObject* parent) : QObject(parent), sock_(new QTcpSocket(this))
{
    connect(sock_, &QTcpSocket::connected, this,
            [this] { sock_->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
    connect(sock_, &QTcpSocket::readyRead, this, [this] {
        const QByteArray data = sock_->readAll();
        if (!data.isEmpty() && onData)
            onData(data);
    });
    connect(sock_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) {
            peerClosed_ = true;
            return;
        }
        failed_ = true;
        if (onError)
            onError(errorNumber(e), sock_->errorString());
    });
    connect(sock_, &QTcpSocket::disconnected, this, [this] { peerClosed_ = true; });
}

TcpClient::~TcpClient()
{
    sock_->abort();
}

int TcpClient::state() const
{
    if (failed_)
        return Error;
    switch (sock_->state()) {
    case QAbstractSocket::UnconnectedState:
        return peerClosed_ ? Closing : Closed;
    case QAbstractSocket::HostLookupState:
        return Resolving;
    case QAbstractSocket::ConnectingState:
        return Connecting;
    case QAbstractSocket::ConnectedState:
        return Connected;
    case QAbstractSocket::BoundState:
        return Open;
    case QAbstractSocket::ListeningState:
        return Listening;
    case QAbstractSocket::ClosingState:
        return Closing;
    }
    return Closed;
}

QString TcpClient::peer() const
{
    if (sock_->state() != QAbstractSocket::ConnectedState)
        return {};
    QHostAddress a = sock_->peerAddress();
    bool v4 = false;
    const quint32 mapped = a.toIPv4Address(&v4);
    if (v4)
        a = QHostAddress(mapped);
    else if (a.isLoopback())
        a = QHostAddress(QHostAddress::LocalHost);
    return a.toString() + QLatin1Char(':') + QString::number(sock_->peerPort());
}

void TcpClient::connectToRemote()
{
    // Dropping the old connection reports its end; that end is ours, not
    // the peer's.
    sock_->abort();
    failed_ = false;
    peerClosed_ = false;
    sock_->connectToHost(host_, static_cast<quint16>(port_));
}

void TcpClient::close()
{
    sock_->abort();
    failed_ = false;
    peerClosed_ = false;
}

void TcpClient::readWaiting()
{
    if (sock_->state() != QAbstractSocket::ConnectedState)
        return;
    // A look without waiting: only a socket that holds bytes is asked to
    // read them (a look that finds none would be reported as a timed-out
    // socket). What it reads is reported through readyRead as usual.
    if (!bytesWaiting(sock_->socketDescriptor()))
        return;
    sock_->waitForReadyRead(0);
}

LinkFault TcpClient::sendData(const QByteArray& bytes)
{
    if (sock_->state() != QAbstractSocket::ConnectedState)
        return {40006, QStringLiteral(
                           "Wrong protocol or connection state for the requested transaction or request")};
    if (sock_->write(bytes) != bytes.size())
        return {40006, sock_->errorString()};
    return {};
}

} // namespace tvx
