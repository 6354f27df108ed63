#pragma once
// The HTTP gateway ("supervisor"): each frame travels as hexadecimal text in
// a POST request, and the gateway's pass-through is switched on and off with
// "<pass>ON</pass>" and "<pass>OFF</pass>". The requests are written byte for
// byte as the gateways expect them.

#include <QByteArray>
#include <QString>
#include <optional>

namespace tvx::gateway {

// The POST that carries one frame ("<data>" hex "</data>"): Content-Length
// counts the body up to "</data>", not the line end after it.
QByteArray postRequest(const QByteArray& frame);
// The pass-through switch. host names the gateway ("address:port").
QByteArray passRequest(bool on, const QString& host);
// The port the pass-through requests name in their Host header, whatever port
// the connection itself uses: the gateways answer to it alone.
constexpr int kPassHostPort = 9001;
// The Host value for a gateway address and port: control characters are
// dropped (they would end the header), an IPv6 address is bracketed.
QString hostValue(const QString& address, int port = kPassHostPort);

// Hex payload to bytes: two digits a byte (either case), a single last digit
// makes a byte of its own, anything not hexadecimal counts as 0. Only the
// first maxStored bytes are kept; pairs counts them all.
QByteArray decodeHex(const QByteArray& payload, int maxStored, int* pairs);

// Collects what the gateway sends until one reply's payload is complete.
// The payload is the text after the second ">" of the reply (counted from
// the start of its HTTP status line when one is there) up to the next "<";
// a reply is complete once that "<" has come, or once the payload is a
// whole pass-through word ("ONOK", "OFFOK", "FAIL").
class ReplyParser {
public:
    void reset() { text_.clear(); }
    void append(const QByteArray& piece);
    // The next complete payload, removed from the collected text.
    std::optional<QByteArray> next();
    static bool isPassWord(const QByteArray& payload);

private:
    QByteArray text_;
};

} // namespace tvx::gateway
