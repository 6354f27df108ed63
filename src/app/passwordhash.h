#pragma once
// Password lines of the password file.
//
// A password is never stored as typed: each password line holds a salted,
// slow hash of it in one self-describing text,
//
//     $pbkdf2-sha256$i=<iterations>$<salt>$<key>
//
// (PBKDF2 with HMAC-SHA-256 over the UTF-8 bytes of the password; salt and
// key in base64 without padding). The iteration count travels in the line, so
// lines written with another count still verify. An empty line means "no
// password" and never matches.

#include <QString>

namespace tvx {

// A new hash line for the password, with a fresh random salt.
QString hashPassword(const QString& password);
// True when the text is a hash line (starts with the hash marker), well
// formed or not; anything else in a password line is an older clear text.
bool isPasswordHash(QStringView line);
// True when the typed password gives the key held in the hash line. A
// malformed hash line matches nothing.
bool verifyPassword(const QString& typed, const QString& hashLine);

// Iterations of new hash lines. Tests lower it to keep runs short.
int passwordHashIterations();
void setPasswordHashIterations(int iterations); // 0 restores the default
constexpr int kDefaultPasswordHashIterations = 100000;

} // namespace tvx
