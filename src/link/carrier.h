#pragma once
// A carrier puts one request frame on the line and collects the reply bytes
// that come back. The frame exchange (Form6) decides what to send and how
// long to wait; the carrier only knows its own line: the serial port, a raw
// TCP connection, the HTTP gateway, or (in tests) a simulated board.

#include <QByteArray>
#include <QString>
#include <cstdint>

namespace tvx {

// A failure of the line itself (the port or socket refused an operation).
// The exchange that meets one drops the link.
struct LinkFault {
    int number = 0; // 0: no fault
    QString description;
    explicit operator bool() const { return number != 0; }
};

struct SendContext {
    int expected = 0;     // reply length the caller will wait for
    int echoLimit = 0;    // serial: most bytes one echo read takes (0: all waiting)
    double byteDelay = 0; // serial: pause in seconds after each byte
};

class Carrier {
public:
    virtual ~Carrier() = default;

    // Serial: the port is open. Network carriers connect by themselves and
    // answer true.
    virtual bool isOpen() const = 0;
    // Forgets everything received so far: a new exchange starts.
    virtual void clearInput() = 0;
    // Puts the frame on the line.
    virtual LinkFault send(const QByteArray& frame, const SendContext& ctx) = 0;
    // The reply length the running wait expects (may differ from the one
    // given to send when the caller changed the header in between).
    virtual void expect(int replyLength) { (void)replyLength; }
    // Reply bytes received so far for the running exchange.
    virtual int count() const = 0;
    // Takes the reply in: at most n bytes (all when n is 0), at most 110.
    virtual QByteArray take(int n) = 0;
    // The first n bytes received and not yet taken or dropped, left in place.
    virtual QByteArray peek(int n) const = 0;
    // Drops the first n bytes received and not yet taken (all of them when
    // fewer have come): a reply that was not this exchange's.
    virtual void drop(int n) = 0;
    // Every reply byte that has come on this carrier since it was made,
    // whatever has been taken, dropped or cleared since.
    virtual std::uint64_t received() const = 0;
    // Reads in, at once, what the line has already brought to this machine
    // and the program has not yet looked at (bytes a socket or the port's
    // driver holds): a wait's end takes them before it decides, however
    // late the event loop came to them.
    virtual void takeWhatCame() {}
    // Drops a reply taken in or half collected without touching the count.
    virtual void clearReplyBuffer() {}
    // The link is dropped (a line fault): a serial carrier closes its port.
    virtual void close() {}
};

} // namespace tvx
