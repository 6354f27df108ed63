#pragma once
// What may stand where a user's file is expected: a FIFO, a link to
// /dev/zero, a regular file of `size` zero bytes. False when not made.

#include <QString>

namespace tvx::test {

bool makeFifo(const QString& path);
bool makeDeviceLink(const QString& path);
bool makeSizedFile(const QString& path, qint64 size);

} // namespace tvx::test
