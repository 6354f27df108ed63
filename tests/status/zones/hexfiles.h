#pragma once
// Intel HEX texts for the firmware tests.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <cstdint>

namespace tvx::test {

// One record: ":" count, address, type, data, checksum (upper-case hex).
inline QByteArray hexRecord(int address, int type, const QByteArray& data)
{
    QByteArray rec;
    rec.append(char(data.size()));
    rec.append(char((address >> 8) & 0xFF));
    rec.append(char(address & 0xFF));
    rec.append(char(type));
    rec.append(data);
    int sum = 0;
    for (char c : rec)
        sum += static_cast<std::uint8_t>(c);
    rec.append(char((256 - sum % 256) % 256));
    return ":" + rec.toHex().toUpper();
}

// The bytes as data records of `perRecord` bytes from address 0, and the
// end-of-file record; lines end with CR LF.
inline QByteArray hexText(const QByteArray& bytes, int perRecord = 16)
{
    QByteArray out;
    for (int i = 0; i < bytes.size(); i += perRecord)
        out += hexRecord(i & 0xFFFF, 0, bytes.mid(i, perRecord)) + "\r\n";
    return out + ":00000001FF\r\n";
}

// A firmware image of n bytes whose values follow from the seed.
inline QByteArray firmwareBytes(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + seed * 13 + (i >> 6) * seed) & 0xFF);
    return b;
}

inline bool writeFile(const QString& path, const QByteArray& content)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(content) == content.size();
}

} // namespace tvx::test
