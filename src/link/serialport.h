#pragma once
// The serial port of the link, with the operations the link, the connection
// window and the modem control use: port number and "<baud>,N,8,1" settings,
// open and close, the input buffer (count, read, empty), byte output, and the
// line events. Carrier detect, ring and clear-to-send are read from the
// port's pin signals; framing, parity and overrun errors are not reported by
// the serial library and so raise no event.

#include "common/serialdevice.h"
#include "link/carrier.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

class QSerialPort;
class QTimer;

namespace tvx {

class SerialPort : public QObject {
    Q_OBJECT
public:
    // Line event codes, as the link's event handler receives them.
    enum Event { EvCts = 3, EvCd = 5, EvRing = 6 };

    explicit SerialPort(QObject* parent = nullptr);
    ~SerialPort() override;

    void setCommPort(int n) { commPort_ = n; }
    int commPort() const { return commPort_; }
    // "2400,N,8,1": the baud rate, no parity, 8 data bits, 1 stop bit.
    // A text that is not of that form is refused (error 380).
    LinkFault setSettings(const QString& settings);
    QString settings() const { return settings_; }
    QString devicePath() const { return serialDevicePath(commPort_); }

    // Opens or closes the port; opening a missing device or one in use fails
    // (error 8002 "Invalid port number" or 8005 "Port already open").
    LinkFault setPortOpen(bool open);
    bool portOpen() const;

    int inBufferCount() const;
    // Reads at most n waiting bytes (all of them when n is 0).
    QByteArray read(int n = 0);
    // The first n waiting bytes, left waiting.
    QByteArray peek(int n) const;
    void clearInput();
    // Takes in at once what the driver holds and the port has not yet
    // reported, without waiting.
    void readWaiting();
    // Every byte that has come in while the port was open.
    std::uint64_t received() const;
    // Pushes what was written towards the device (never discards it).
    void clearOutput();
    LinkFault output(const QByteArray& bytes);

    bool carrierDetect() const { return cd_; }
    bool ring() const { return ring_; }

    // Line events (carrier detect, ring, clear to send).
    std::function<void(int event)> onComm;

signals:
    void dataArrived();

private:
    void pollPins(bool raiseEvents);

    std::unique_ptr<QSerialPort> port_;
    QTimer* pinTimer_ = nullptr;
    int commPort_ = 1;
    QString settings_ = QStringLiteral("2400,N,8,1");
    int baud_ = 2400;
    bool pinsReadable_ = true;
    bool cd_ = false, ring_ = false, cts_ = false;
    std::uint64_t gone_ = 0; // bytes read or cleared so far
};

} // namespace tvx
