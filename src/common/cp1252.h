#pragma once
// Files and frames carry one byte a character in the Windows-1252 code page.

#include <QByteArray>
#include <QString>

namespace tvx {

// Characters with no Windows-1252 byte become '?'.
QByteArray toCp1252(QStringView text);
// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D (undefined) map to U+0081.. as is.
QString fromCp1252(const QByteArray& bytes);
QString fromCp1252(const char* data, qsizetype size);

} // namespace tvx
