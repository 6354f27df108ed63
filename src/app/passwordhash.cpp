/*
 * Writes and checks password hash lines with Qt's PBKDF2 over HMAC-SHA-256. hashPassword draws 16
 * bytes of salt from the system generator and stores a 32-byte key. verifyPassword parses a line
 * and rejects any malformed part. It then derives the key again from the typed text, using the
 * line's own salt and count, and compares without stopping at the first difference. The iteration
 * count for new lines is one process-wide setting.
 */
#include "app/passwordhash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>
#include <algorithm>

namespace tvx {

namespace {

constexpr QLatin1StringView kMarker("$pbkdf2-sha256$");
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;

// Shared by hashPassword and by the upper limit that verifyPassword allows.
int g_iterations = kDefaultPasswordHashIterations;

// Used both to write and to read, so lines written here always decode with the same options.
const auto kB64 = QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals;

QByteArray derive(const QString& password, const QByteArray& salt, int iterations, int keyBytes)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt, iterations,
                                              keyBytes);
}

// Compares without stopping at the first difference, so the time taken says
// nothing about how much of the key matched.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace

int passwordHashIterations()
{
    return g_iterations;
}

void setPasswordHashIterations(int iterations)
{
    // Zero or a negative count restores the default, so the count in use is never below 1.
    g_iterations = iterations > 0 ? iterations : kDefaultPasswordHashIterations;
}

QString hashPassword(const QString& password)
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    const QByteArray key = derive(password, salt, g_iterations, kKeyBytes);
    return kMarker + QStringLiteral("i=%1$").arg(g_iterations) + QString::fromLatin1(salt.toBase64(kB64)) +
           QLatin1Char('$') + QString::fromLatin1(key.toBase64(kB64));
}

bool isPasswordHash(QStringView line)
{
    return line.startsWith(kMarker);
}

bool verifyPassword(const QString& typed, const QString& hashLine)
{
    if (!isPasswordHash(hashLine))
        return false;
    const QStringList parts = hashLine.mid(kMarker.size()).split(QLatin1Char('$'));
    // Exactly three parts, as in "i=100000", salt and key; an extra '$' anywhere makes the line
    // fail.
    if (parts.size() != 3 || !parts[0].startsWith(QLatin1String("i=")))
        return false;
    bool ok = false;
    const int iterations = parts[0].mid(2).toInt(&ok);
    // A line asking for more than this program ever writes is damaged (or
    // planted) and never passes: no password file can stall the login.
    if (!ok || iterations < 1 || iterations > std::max(kDefaultPasswordHashIterations, g_iterations))
        return false;
    const auto salt =
        QByteArray::fromBase64Encoding(parts[1].toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    const auto key =
        QByteArray::fromBase64Encoding(parts[2].toLatin1(), kB64 | QByteArray::AbortOnBase64DecodingErrors);
    // The salt may be shorter than 16 bytes but not empty or longer; the key must be exactly 32
    // bytes, the size hashPassword writes.
    if (!salt || !key || salt.decoded.isEmpty() || salt.decoded.size() > kSaltBytes ||
        key.decoded.size() != kKeyBytes)
        return false;
    return sameBytes(derive(typed, salt.decoded, iterations, int(key.decoded.size())), key.decoded);
}

} // namespace tvx
