#include "link/carriers.h"

#include "common/wait.h"
#include "link/frame.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <algorithm>

namespace tvx {

namespace {
// The reply bytes a TCP carrier keeps (the reply is taken from the first
// 110): enough for a reply with another behind it.
constexpr qsizetype kRawKept = 1024;
} // namespace

// ---------------------------------------------------------------------------
// Serial

bool SerialCarrier::isOpen() const
{
    return port_.portOpen();
}

void SerialCarrier::clearInput()
{
    port_.clearInput();
}

LinkFault SerialCarrier::send(const QByteArray& frame, const SendContext& ctx)
{
    // The echo of a line that returns what it is sent is read away byte for
    // byte as it matches the frame; anything else that comes meanwhile (a
    // late reply meeting the frame) stays in the input, for the reply wait
    // to take or to find garbled.
    qsizetype echoed = 0;
    const auto readEcho = [&](qsizetype sent) {
        const int most = ctx.echoLimit > 0 ? ctx.echoLimit : static_cast<int>(frame.size());
        int read = 0;
        while (echoed < sent && read < most && port_.inBufferCount() > 0 && port_.peek(1).at(0) == frame.at(echoed)) {
            port_.read(1);
            ++echoed;
            ++read;
        }
    };
    if (!(ctx.byteDelay > 0)) {
        // No pause between the bytes: they leave back to back all the same,
        // so the frame goes to the port in one write. Nothing comes in
        // between (no events run).
        if (LinkFault f = port_.output(frame))
            return f;
        readEcho(frame.size());
        port_.clearOutput();
        return {};
    }
    for (qsizetype i = 0; i < frame.size(); ++i) {
        if (LinkFault f = port_.output(QByteArray(1, frame.at(i))))
            return f;
        Wait(ctx.byteDelay);
        // The echo of this byte, if the line returns one, has come by now:
        // an echo not seen then is none (a line that returns nothing).
        echoed = i;
        readEcho(i + 1);
        echoed = i + 1;
    }
    port_.clearOutput();
    return {};
}

int SerialCarrier::count() const
{
    return port_.inBufferCount();
}

QByteArray SerialCarrier::take(int n)
{
    return port_.read(n > 0 ? std::min(n, kMaxTaken) : kMaxTaken);
}

QByteArray SerialCarrier::peek(int n) const
{
    return port_.peek(n);
}

void SerialCarrier::drop(int n)
{
    port_.read(std::min(n, port_.inBufferCount()));
}

void SerialCarrier::takeWhatCame()
{
    port_.readWaiting();
}

std::uint64_t SerialCarrier::received() const
{
    return port_.received();
}

// ---------------------------------------------------------------------------
// TCP reply buffer

void BufferedCarrier::clearInput()
{
    count_ = 0;
    reply_.clear();
}

QByteArray BufferedCarrier::take(int n)
{
    QByteArray r = reply_.left(n > 0 ? std::min(n, kMaxTaken) : kMaxTaken);
    count_ = 0;
    reply_.clear();
    return r;
}

// ---------------------------------------------------------------------------
// Raw TCP

void TcpCarrier::clearInput()
{
    BufferedCarrier::clearInput();
    raw_.clear();
}

LinkFault TcpCarrier::send(const QByteArray& frame, const SendContext& ctx)
{
    expected_ = ctx.expected;
    for (const char b : frame)
        if (LinkFault f = client_.sendData(QByteArray(1, b)))
            return f;
    return {};
}

void TcpCarrier::expect(int replyLength)
{
    expected_ = replyLength;
    // A reply that came before the wait (a retry's earlier try's) is taken
    // as it stands.
    reply_.clear();
    if (count_ > 0 && count_ == expected_)
        reply_ = raw_.left(kMaxTaken);
}

QByteArray TcpCarrier::take(int n)
{
    raw_.clear();
    return BufferedCarrier::take(n);
}

void TcpCarrier::drop(int n)
{
    n = std::clamp(n, 0, count_);
    raw_.remove(0, n);
    count_ -= n;
    reply_.clear();
    if (count_ > 0 && count_ == expected_)
        reply_ = raw_.left(kMaxTaken);
}

void TcpCarrier::takeWhatCame()
{
    client_.readWaiting();
}

void TcpCarrier::dataArrived(const QByteArray& piece)
{
    received_ += static_cast<std::uint64_t>(piece.size());
    if (raw_.size() < kRawKept)
        raw_ += piece.left(kRawKept - raw_.size());
    count_ = static_cast<int>(std::min<qsizetype>(count_ + piece.size(), 1 << 20));
    if (count_ == expected_)
        reply_ = raw_.left(kMaxTaken);
}

// ---------------------------------------------------------------------------
// HTTP gateway

void GatewayCarrier::clearInput()
{
    BufferedCarrier::clearInput();
    parser_.reset();
}

LinkFault GatewayCarrier::send(const QByteArray& frame, const SendContext& ctx)
{
    expected_ = ctx.expected;
    const QByteArray request = gateway::postRequest(frame);
    if (hooks_.shown)
        hooks_.shown(request);
    if (hooks_.ensureConnected && !hooks_.ensureConnected())
        return {}; // the link has been dropped; the reply wait fails
    return client_.sendData(request);
}

void GatewayCarrier::dataArrived(const QByteArray& piece)
{
    parser_.append(piece);
    while (std::optional<QByteArray> payload = parser_.next()) {
        if (gateway::ReplyParser::isPassWord(*payload)) {
            if (hooks_.passWord)
                hooks_.passWord(*payload);
            continue;
        }
        int pairs = 0;
        const QByteArray bytes = gateway::decodeHex(*payload, static_cast<int>(kRawKept - reply_.size()), &pairs);
        reply_ += bytes;
        count_ += pairs;
        received_ += static_cast<std::uint64_t>(pairs);
    }
}

void GatewayCarrier::takeWhatCame()
{
    client_.readWaiting();
}

void GatewayCarrier::drop(int n)
{
    n = std::clamp(n, 0, count_);
    reply_.remove(0, n);
    count_ -= n;
}

} // namespace tvx
