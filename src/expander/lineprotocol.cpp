/*
 * Builds the sending side of the module's line protocol. It picks the variant from the two check
 * boxes and refuses settings that hold control characters. It encodes each value as a Windows-1252
 * line closed by a carriage return, and lists the steps of a send with their status texts and
 * pauses. checkSettings and sendPlan walk the fields in the same order, so a checked set is also a
 * sendable plan. serialSettings uses isWholeNumber to check the Baudrate entry before the port
 * opens.
 */
#include "expander/lineprotocol.h"

#include "common/cp1252.h"

#include <iterator>
#include <utility>

namespace tvx::expander {

Variant variantOf(bool qtvOnly, bool qtvWithMac)
{
    if (qtvOnly)
        return Variant::QtvOnly;
    return qtvWithMac ? Variant::QtvWithMac : Variant::Full;
}

QString SettingError::message() const
{
    return QStringLiteral("Invalid Input\n%1: %2").arg(caption, reason);
}

namespace {

bool allDigits(QStringView t, qsizetype maxLen)
{
    // An empty text fails, so an empty Baudrate is never accepted. At most 9 digits keeps the
    // value below 1,000,000,000, inside the range of int for toInt.
    if (t.isEmpty() || t.size() > maxLen)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// A carriage return, line feed or any other control character.
bool holdsControl(QStringView text)
{
    for (QChar c : text)
        if (c.category() == QChar::Other_Control)
            return true;
    return false;
}

} // namespace

bool isWholeNumber(QStringView text)
{
    return allDigits(text, 9);
}

std::optional<QString> serialSettings(QStringView baud)
{
    if (!isWholeNumber(baud) || baud.toInt() <= 0)
        return std::nullopt;
    // For example "2400" gives "2400,N,8,1". "0" fails the positive test, and " 9600" or "+9600"
    // fail the digit test.
    return baud.toString() + QStringLiteral(",N,8,1");
}

std::optional<QByteArray> encodeLine(QStringView text)
{
    if (holdsControl(text))
        return std::nullopt;
    return toCp1252(text) + '\r';
}

std::optional<SettingError> checkSettings(const Settings& s, Variant v)
{
    const std::pair<const QString&, const char*> sent[] = {
        {s.ipAddress, "IP Address"}, {s.netMask, "Network Mask"}, {s.gateway, "Gateway"},
        {s.port, "Port"},            {s.zone, "Zone"},            {s.portBaud, "Port Baud"},
    };
    // The zone and the port baud go only to the full module.
    const std::size_t count = v == Variant::Full ? std::size(sent) : 4;
    // For QtvOnly and QtvWithMac only the first four pairs are checked, the same four lines
    // sendPlan sends for them.
    for (std::size_t i = 0; i < count; ++i)
        if (holdsControl(sent[i].first))
            return SettingError{QString::fromLatin1(sent[i].second),
                                QStringLiteral("a line break or other control character cannot be sent")};
    return std::nullopt;
}

std::vector<SendStep> sendPlan(const Settings& s, Variant v)
{
    const bool full = v == Variant::Full;
    // A refused text falls back to a bare carriage return; this does not happen for settings that
    // passed checkSettings.
    auto line = [](const QString& t) { return encodeLine(t).value_or(QByteArray("\r")); };
    std::vector<SendStep> plan{
        {line(s.ipAddress), QStringLiteral("Sending IP Address"), 1},
        {line(s.netMask), QStringLiteral("Sending Network Mask"), 1},
        {line(s.gateway), QStringLiteral("Sending Gateway"), 1},
        // The full module gets a pause before its fifth line.
        {line(s.port), QStringLiteral("Sending Port Number"), full ? 1.0 : 0.0},
    };
    if (full) {
        const QString on = QStringLiteral("1"), off = QStringLiteral("0");
        plan.push_back({line(s.zone), QStringLiteral("Zone Number"), 1});
        plan.push_back({line(s.zoneEnable ? on : off), QStringLiteral("Zone Enable"), 1});
        plan.push_back({line(s.portBaud), QStringLiteral("Service Port Baud Rate"), 1});
        // The last step has no pause, so dataout shows "Data Sent" right after it.
        plan.push_back({line(s.tcpIpEnable ? on : off), QStringLiteral("TCP IP Enable"), 0});
    }
    return plan;
}

} // namespace tvx::expander
