#pragma once
// Serial port numbers and their devices, shared by every program that opens
// a serial port.

#include <QString>

namespace tvx {

// The device of serial port number n: the environment variable
// TOLVANEX_PORT<n> when it is set (for example TOLVANEX_PORT1=/dev/ttyUSB0,
// or a pseudo-terminal), else /dev/ttyS<n-1>.
QString serialDevicePath(int port);

} // namespace tvx
