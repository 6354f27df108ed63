/*
 * Fills the expander's default settings from one "BoardData" row, and turns the "Comm Port" text
 * into a serial port number.
 */
#include "expander/defaults.h"

#include "common/numtext.h"

#include <limits>

namespace tvx::expander {

Defaults defaultsFromRow(const QHash<QString, QString>& row)
{
    Defaults d;
    Settings& s = d.settings;
    s.ipAddress = row.value(QStringLiteral("pointassigndo1"));
    s.netMask = row.value(QStringLiteral("pointassigndo2"));
    s.gateway = row.value(QStringLiteral("pointassigndo3"));
    s.port = row.value(QStringLiteral("pointassigndo5"));
    s.zone = row.value(QStringLiteral("pointassigndo6"));
    s.portBaud = row.value(QStringLiteral("pointassigndo7"));
    // Only the six text settings and the port are filled; zoneEnable and tcpIpEnable keep their
    // false defaults.
    d.commPort = row.value(QStringLiteral("boardaddress"));
    return d;
}

int commPortNumber(QStringView text)
{
    const double v = roundEven(numval(text));
    // Far outside any port number: no port (the control refuses it).
    if (v < 0 || v > std::numeric_limits<int>::max())
        return 0;
    // A text without a number, or a negative one, gives 0, which openport refuses as port number
    // below 1.
    return int(v);
}

} // namespace tvx::expander
