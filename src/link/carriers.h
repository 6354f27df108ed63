#pragma once
// The three carriers of the link: the serial port (direct cable or modem),
// raw TCP, and the HTTP gateway on the same TCP client.

#include "link/carrier.h"
#include "link/gateway.h"

#include <QByteArray>
#include <functional>

namespace tvx {

class SerialPort;
class TcpClient;

// Bytes travel unchanged. After each byte the line pauses for the byte delay
// and then reads back what has come in, swallowing the echo of a line that
// returns what it is sent.
class SerialCarrier : public Carrier {
public:
    explicit SerialCarrier(SerialPort& port) : port_(port) {}
    bool isOpen() const override;
    void clearInput() override;
    LinkFault send(const QByteArray& frame, const SendContext& ctx) override;
    int count() const override;
    QByteArray take(int n) override;
    QByteArray peek(int n) const override;
    void drop(int n) override;
    std::uint64_t received() const override;
    void takeWhatCame() override;

private:
    SerialPort& port_;
};

// The reply of a TCP carrier is collected in a buffer and counted; the
// count runs on past the reply's length so that an over-long reply is seen,
// and at most 110 bytes are taken.
class BufferedCarrier : public Carrier {
public:
    bool isOpen() const override { return true; }
    void clearInput() override;
    void expect(int replyLength) override { expected_ = replyLength; }
    int count() const override { return count_; }
    QByteArray take(int n) override;
    void clearReplyBuffer() override { reply_.clear(); }
    std::uint64_t received() const override { return received_; }

protected:
    int expected_ = 0;
    int count_ = 0;
    QByteArray reply_;
    std::uint64_t received_ = 0;
};

// Raw TCP: each byte goes out with its own send call; the reply is stored
// once exactly the expected number of bytes has come.
class TcpCarrier : public BufferedCarrier {
public:
    explicit TcpCarrier(TcpClient& client) : client_(client) {}
    void clearInput() override;
    LinkFault send(const QByteArray& frame, const SendContext& ctx) override;
    void expect(int replyLength) override;
    QByteArray take(int n) override;
    QByteArray peek(int n) const override { return raw_.left(n); }
    void drop(int n) override;
    void takeWhatCame() override;
    void dataArrived(const QByteArray& piece);

private:
    TcpClient& client_;
    // The bytes received since the request and not yet taken or dropped (the
    // first 1,024 of them).
    QByteArray raw_;
};

// HTTP gateway: the frame is posted as hex text after its last byte; the
// reply is collected until its payload is complete, then decoded.
class GatewayCarrier : public BufferedCarrier {
public:
    struct Hooks {
        std::function<bool()> ensureConnected;           // connects the socket when needed
        std::function<void(const QByteArray&)> shown;    // every request built
        std::function<void(const QByteArray&)> passWord; // "ONOK", "OFFOK", "FAIL"
    };
    GatewayCarrier(TcpClient& client, Hooks hooks) : client_(client), hooks_(std::move(hooks)) {}
    void clearInput() override;
    LinkFault send(const QByteArray& frame, const SendContext& ctx) override;
    QByteArray peek(int n) const override { return reply_.left(n); }
    void drop(int n) override;
    // The count is of the bytes kept: a reply thrown away (over-long, or
    // its checksum wrong) leaves nothing counted to be looked at.
    void clearReplyBuffer() override
    {
        reply_.clear();
        count_ = 0;
    }
    void takeWhatCame() override;
    void dataArrived(const QByteArray& piece);
    // Starts a new reply collection (before a pass-through request).
    void resetParser() { parser_.reset(); }

private:
    TcpClient& client_;
    Hooks hooks_;
    gateway::ReplyParser parser_;
};

} // namespace tvx
