#include "link/frame.h"

namespace tvx {

int frameChecksum(const std::uint8_t* bytes, int n)
{
    int sum = 3;
    for (int i = 0; i < n; ++i)
        sum += bytes[i];
    return sum % 256;
}

int frameChecksum(const QByteArray& bytes, int n)
{
    return frameChecksum(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                         std::min<int>(n, static_cast<int>(bytes.size())));
}

QByteArray buildFrame(int address, int cmd, const QByteArray& data)
{
    QByteArray f;
    f.append(char(kStx));
    f.append(char(address & 0xFF));
    f.append(char(cmd & 0xFF));
    f.append(char(data.size() & 0xFF));
    f.append(data);
    f.append(char(frameChecksum(f, static_cast<int>(f.size()))));
    f.append(char(kEtx));
    return f;
}

QString hexText(const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

std::optional<BoardClock> clockFromReply(const TransferArray& rxd)
{
    if (rxd.size() < 13)
        return std::nullopt;
    auto b = [&](int i) { return rxd[i] & 0xFF; };
    if (b(11) >= 128)
        return std::nullopt;
    BoardClock c;
    c.hour = b(5);
    c.minute = b(6);
    c.day = b(7);
    c.month = b(8);
    c.year = b(9);
    c.weekday = b(10);
    c.version = b(11) * 256 + b(12);
    return c;
}

} // namespace tvx
