#include "link/gateway.h"

#include <QHostAddress>

namespace tvx::gateway {

namespace {
constexpr const char* kCrlf = "\r\n";
// A reply longer than this is no gateway reply: the collection starts over.
constexpr int kMaxCollected = 64 * 1024;

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The request text exactly as the gateway expects it, header by header; the
// pass-through switch names its host, a data request does not.
QByteArray post(const char* version, const QByteArray& host, const QByteArray& body)
{
    QByteArray r;
    r += QByteArray("POST / ") + version + kCrlf;
    r += QByteArray("Content-Type: application/x-www-form-urlencoded") + kCrlf;
    if (!host.isEmpty())
        r += "Host: " + host + kCrlf;
    r += "Content-Length: " + QByteArray::number(body.size()) + kCrlf;
    r += QByteArray("Expect: 100-continue") + kCrlf;
    r += QByteArray("Connection: Keep-Alive") + kCrlf;
    r += kCrlf;
    r += body + kCrlf;
    return r;
}
} // namespace

QByteArray postRequest(const QByteArray& frame)
{
    return post("HTTP/1.1", {}, "<data>" + frame.toHex().toUpper() + "</data>");
}

QString hostValue(const QString& address, int port)
{
    QString a;
    for (const QChar c : address.trimmed())
        if (c.unicode() > 0x20 && c.unicode() != 0x7F)
            a += c;
    if (QHostAddress(a).protocol() == QAbstractSocket::IPv6Protocol)
        a = QLatin1Char('[') + a + QLatin1Char(']');
    return a + QLatin1Char(':') + QString::number(port);
}

QByteArray passRequest(bool on, const QString& host)
{
    return post("HTTP/1.0", host.toLatin1(), on ? QByteArray("<pass>ON</pass>") : QByteArray("<pass>OFF</pass>"));
}

QByteArray decodeHex(const QByteArray& payload, int maxStored, int* pairs)
{
    // Half the length rounded to the nearest whole number, halves to even:
    // 5 digits give 2 bytes, 7 give 4 (the last from the single digit).
    const int len = static_cast<int>(payload.size());
    int n = len / 2;
    if (len % 2 == 1 && n % 2 == 1)
        ++n;
    QByteArray out;
    for (int k = 0; k < n && k < maxStored; ++k) {
        int v = 0;
        for (int j = 2 * k; j < 2 * k + 2 && j < len; ++j) {
            const int d = hexDigit(payload[j]);
            if (d < 0) {
                v = 0;
                break;
            }
            v = v * 16 + d;
        }
        out.append(char(v));
    }
    if (pairs)
        *pairs = n;
    return out;
}

bool ReplyParser::isPassWord(const QByteArray& payload)
{
    return payload == "ONOK" || payload == "OFFOK" || payload == "FAIL";
}

void ReplyParser::append(const QByteArray& piece)
{
    text_ += piece;
    if (text_.size() > kMaxCollected)
        text_ = text_.right(kMaxCollected / 2);
}

std::optional<QByteArray> ReplyParser::next()
{
    const qsizetype http = text_.indexOf("HTTP/");
    const qsizetype start = http < 0 ? 0 : http;
    const qsizetype first = text_.indexOf('>', start);
    if (first < 0)
        return std::nullopt;
    const qsizetype second = text_.indexOf('>', first + 1);
    if (second < 0)
        return std::nullopt;
    const qsizetype end = text_.indexOf('<', second + 1);
    QByteArray payload;
    if (end < 0) {
        payload = text_.mid(second + 1);
        if (!isPassWord(payload))
            return std::nullopt;
        text_.clear();
        return payload;
    }
    payload = text_.mid(second + 1, end - second - 1);
    // The rest of this reply ("/data>" and whatever closes it) must not be
    // taken for the start of the next one; a next reply that came in the
    // same piece is kept.
    const qsizetype following = text_.indexOf("HTTP/", end);
    if (following < 0)
        text_.clear();
    else
        text_.remove(0, following);
    return payload;
}

} // namespace tvx::gateway
