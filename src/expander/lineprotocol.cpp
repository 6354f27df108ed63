#include "expander/lineprotocol.h"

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
    if (t.isEmpty() || t.size() > maxLen)
        return false;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

bool isWholeNumber(QStringView text)
{
    return allDigits(text, 9);
}

bool isDottedQuad(QStringView text)
{
    int parts = 0;
    qsizetype start = 0;
    while (true) {
        qsizetype dot = text.indexOf(u'.', start);
        const QStringView part = text.mid(start, dot < 0 ? text.size() - start : dot - start);
        if (!allDigits(part, 3) || part.toInt() > 255)
            return false;
        ++parts;
        if (dot < 0)
            break;
        start = dot + 1;
    }
    return parts == 4;
}

bool isPortNumber(QStringView text)
{
    if (!allDigits(text, 5))
        return false;
    const int n = text.toInt();
    return n >= 1 && n <= 65535;
}

std::optional<QString> serialSettings(QStringView baud)
{
    if (!isWholeNumber(baud) || baud.toInt() <= 0)
        return std::nullopt;
    return baud.toString() + QStringLiteral(",N,8,1");
}

std::optional<QByteArray> encodeLine(QStringView text)
{
    QByteArray out;
    out.reserve(text.size() + 1);
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return std::nullopt;
        out.append(char(c.unicode()));
    }
    out.append('\r');
    return out;
}

std::optional<SettingError> checkSettings(const Settings& s, Variant v)
{
    struct Check {
        const QString& text;
        bool (*ok)(QStringView);
        const char* caption;
        const char* reason;
    };
    static const char* const quad = "four numbers 0-255 separated by dots";
    const Check quadChecks[] = {
        {s.ipAddress, isDottedQuad, "IP Address", quad},
        {s.netMask, isDottedQuad, "Network Mask", quad},
        {s.gateway, isDottedQuad, "Gateway", quad},
        {s.port, isPortNumber, "Port", "a number from 1 to 65535"},
    };
    const Check fullChecks[] = {
        {s.zone, isWholeNumber, "Zone", "a whole number"},
        {s.portBaud, isWholeNumber, "Port Baud", "a whole number"},
    };
    for (const Check& c : quadChecks)
        if (!c.ok(c.text))
            return SettingError{QString::fromLatin1(c.caption), QString::fromLatin1(c.reason)};
    if (v == Variant::Full)
        for (const Check& c : fullChecks)
            if (!c.ok(c.text))
                return SettingError{QString::fromLatin1(c.caption), QString::fromLatin1(c.reason)};
    return std::nullopt;
}

std::vector<SendStep> sendPlan(const Settings& s, Variant v)
{
    const bool full = v == Variant::Full;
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
        plan.push_back({line(s.tcpIpEnable ? on : off), QStringLiteral("TCP IP Enable"), 0});
    }
    return plan;
}

} // namespace tvx::expander
