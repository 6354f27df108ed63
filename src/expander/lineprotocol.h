#pragma once
// The sending half of the expander line protocol: the network expander
// module takes its settings as lines of ASCII text, each ended by one
// carriage return, with no checksum and no other framing.
//
// The module comes in three variants, chosen by the two check boxes of the
// window: "QTV Only" takes and reports address, mask, gateway and port;
// "QTV with Mac" takes the same four and reports its MAC address as a sixth
// line; the full module takes and reports the whole set.

#include <QByteArray>
#include <QString>
#include <optional>
#include <vector>

namespace tvx::expander {

enum class Variant { QtvOnly, QtvWithMac, Full };

// "QTV Only" wins over "QTV with Mac"; neither box gives the full module.
Variant variantOf(bool qtvOnly, bool qtvWithMac);

// The default settings as they stand in the "Default Settings" frame.
struct Settings {
    QString ipAddress;
    QString netMask;
    QString gateway;
    QString port;
    QString zone;
    QString portBaud;
    bool zoneEnable = false;
    bool tcpIpEnable = false;
};

// One line of a send: the bytes put on the wire, the status shown once they
// are out, and the pause (seconds) before the next line.
struct SendStep {
    QByteArray line;
    QString status;
    double waitAfter = 0;
};

// A setting that cannot go to the module: the caption of its box and what
// is wrong with it.
struct SettingError {
    QString caption;
    QString reason;
    QString message() const; // the text shown to the user
};

// Checks what a send of this variant would put on the wire. The values go
// out as typed (an empty box is a line of its own); only a control
// character inside one is refused, since a carriage return or line feed
// would split it into lines of its own and the module would take the rest
// as the next settings. The first fault found, in the order of the lines,
// or nothing when all can be sent.
std::optional<SettingError> checkSettings(const Settings& s, Variant v);

// The lines of a send, in order (4 lines, or 8 for the full module). The
// settings must have passed checkSettings().
std::vector<SendStep> sendPlan(const Settings& s, Variant v);

// A text as one line of the protocol: its Windows-1252 bytes and a carriage
// return. Nothing for a text holding a control character, which would end
// or garble the line on the wire.
std::optional<QByteArray> encodeLine(QStringView text);

// Digits only, at most 9 of them (exact text: no blanks around it).
bool isWholeNumber(QStringView text);

// The serial settings text of a "Baudrate" entry: "9600" gives
// "9600,N,8,1". Nothing when the entry is not a positive whole number.
std::optional<QString> serialSettings(QStringView baud);

} // namespace tvx::expander
