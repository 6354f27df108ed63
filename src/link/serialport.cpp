#include "link/serialport.h"

#include "link/waiting.h"

#include <QSerialPort>
#include <QTimer>

#include <algorithm>

namespace tvx {

SerialPort::SerialPort(QObject* parent) : QObject(parent), port_(std::make_unique<QSerialPort>())
{
    connect(port_.get(), &QSerialPort::readyRead, this, &SerialPort::dataArrived);
    pinTimer_ = new QTimer(this);
    pinTimer_->setInterval(100);
    connect(pinTimer_, &QTimer::timeout, this, [this] { pollPins(true); });
}

SerialPort::~SerialPort()
{
    if (port_->isOpen())
        port_->close();
}

LinkFault SerialPort::setSettings(const QString& settings)
{
    const QStringList parts = settings.split(QLatin1Char(','));
    bool ok = false;
    const int baud = parts.value(0).trimmed().toInt(&ok);
    if (!ok || baud <= 0 || parts.size() != 4 ||
        parts[1].trimmed().compare(QLatin1String("N"), Qt::CaseInsensitive) ||
        parts[2].trimmed() != QLatin1String("8") || parts[3].trimmed() != QLatin1String("1"))
        return {380, QStringLiteral("Invalid property value")};
    settings_ = settings;
    baud_ = baud;
    if (port_->isOpen())
        port_->setBaudRate(baud_);
    return {};
}

LinkFault SerialPort::setPortOpen(bool open)
{
    if (!open) {
        pinTimer_->stop();
        if (port_->isOpen()) {
            gone_ += static_cast<std::uint64_t>(port_->bytesAvailable());
            port_->close();
        }
        cd_ = ring_ = cts_ = false;
        return {};
    }
    if (port_->isOpen())
        return {8005, QStringLiteral("Port already open")};
    port_->setPortName(devicePath());
    if (!port_->open(QIODevice::ReadWrite)) {
        const auto err = port_->error();
        port_->clearError();
        if (err == QSerialPort::PermissionError)
            return {8005, QStringLiteral("Port already open")};
        return {8002, QStringLiteral("Invalid port number")};
    }
    port_->setBaudRate(baud_);
    port_->setDataBits(QSerialPort::Data8);
    port_->setParity(QSerialPort::NoParity);
    port_->setStopBits(QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    port_->clearError();
    pinsReadable_ = true;
    cd_ = ring_ = cts_ = false;
    pollPins(false); // the lines as they are now raise no event
    if (pinsReadable_)
        pinTimer_->start();
    return {};
}

bool SerialPort::portOpen() const
{
    return port_->isOpen();
}

int SerialPort::inBufferCount() const
{
    return port_->isOpen() ? static_cast<int>(port_->bytesAvailable()) : 0;
}

QByteArray SerialPort::read(int n)
{
    // Only what waits: a read of everything with nothing waiting would still
    // set aside a read buffer of its own.
    const qint64 waiting = port_->isOpen() ? port_->bytesAvailable() : 0;
    if (waiting <= 0)
        return {};
    const QByteArray b = port_->read(n > 0 ? std::min<qint64>(n, waiting) : waiting);
    gone_ += static_cast<std::uint64_t>(b.size());
    return b;
}

QByteArray SerialPort::peek(int n) const
{
    return port_->isOpen() && n > 0 ? port_->peek(n) : QByteArray();
}

void SerialPort::clearInput()
{
    if (!port_->isOpen())
        return;
    // Everything the driver holds is read out and counted as it goes, never
    // thrown away unseen: the link counts every byte against the replies
    // still owed. A few rounds: the line may still be bringing more.
    read(0);
    for (int round = 0; round < 8 && port_->waitForReadyRead(0); ++round)
        read(0);
    // Nothing more waiting reads as a timeout: not a fault of the port.
    if (port_->error() == QSerialPort::TimeoutError)
        port_->clearError();
}

void SerialPort::readWaiting()
{
    if (!port_->isOpen())
        return;
    // Only a port whose driver holds bytes is asked to read them.
    if (!bytesWaiting(port_->handle()))
        return;
    port_->waitForReadyRead(0);
    if (port_->error() == QSerialPort::TimeoutError)
        port_->clearError();
}

std::uint64_t SerialPort::received() const
{
    return gone_ + static_cast<std::uint64_t>(inBufferCount());
}

void SerialPort::clearOutput()
{
    // The frame just written must reach the board: hand it to the driver
    // instead of throwing away what is still queued.
    if (port_->isOpen())
        port_->flush();
}

LinkFault SerialPort::output(const QByteArray& bytes)
{
    if (!port_->isOpen())
        return {8012, QStringLiteral("The device is not open")};
    if (port_->write(bytes) != bytes.size()) {
        port_->clearError();
        return {8020, QStringLiteral("Error reading comm device")};
    }
    port_->flush();
    return {};
}

void SerialPort::pollPins(bool raiseEvents)
{
    if (!port_->isOpen() || !pinsReadable_)
        return;
    const QSerialPort::PinoutSignals s = port_->pinoutSignals();
    if (port_->error() != QSerialPort::NoError) {
        // A pseudo-terminal or an adapter without modem lines.
        port_->clearError();
        pinsReadable_ = false;
        pinTimer_->stop();
        return;
    }
    const bool cd = s.testFlag(QSerialPort::DataCarrierDetectSignal);
    const bool ring = s.testFlag(QSerialPort::RingIndicatorSignal);
    const bool cts = s.testFlag(QSerialPort::ClearToSendSignal);
    const bool cdChanged = cd != cd_, ringStarted = ring && !ring_, ctsChanged = cts != cts_;
    cd_ = cd;
    ring_ = ring;
    cts_ = cts;
    if (!onComm || !raiseEvents)
        return;
    if (ctsChanged)
        onComm(EvCts);
    if (cdChanged)
        onComm(EvCd);
    if (ringStarted)
        onComm(EvRing);
}

} // namespace tvx
