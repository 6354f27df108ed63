#pragma once
// Whether the system holds bytes a descriptor (a socket, a serial port) has
// received and the program has not read yet: a look that does not wait. A
// carrier asks its Qt device to read only then, since Qt reports a read that
// finds nothing as a timed-out device.

#include <poll.h>

namespace tvx {

inline bool bytesWaiting(long long descriptor)
{
    if (descriptor < 0)
        return false;
    pollfd p{};
    p.fd = static_cast<int>(descriptor);
    p.events = POLLIN;
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

} // namespace tvx
