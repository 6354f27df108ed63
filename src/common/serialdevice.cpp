/*
 * Maps serial port numbers to device paths, checking an environment variable first.
 */
#include "common/serialdevice.h"

#include <algorithm>

namespace tvx {

QString serialDevicePath(int port)
{
    const QByteArray env = qgetenv("TOLVANEX_PORT" + QByteArray::number(port));
    if (!env.isEmpty())
        return QString::fromLocal8Bit(env);
    // Port 3 gives /dev/ttyS2, and port 0 or below clamps to ttyS0.
    return QStringLiteral("/dev/ttyS%1").arg(std::max(0, port - 1));
}

} // namespace tvx
