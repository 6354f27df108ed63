#pragma once
// Files the user names: chosen in a file dialog, picked from a job's list or
// recorded in a job. They are opened only when they are regular files, never
// waiting on a FIFO or a device, and read up to a limit that fits their
// kind; a larger file is refused. Refusals are file errors: 53 for a missing
// file, 75 for anything that is not a regular file, 7 with the limit in its
// description for a file too large.

#include "common/fileerror.h"

#include <QByteArray>
#include <QFile>
#include <QPixmap>
#include <QString>

namespace tvx {

// The error of a file larger than maxBytes.
FileError tooLargeError(qint64 maxBytes);

// Opens path for reading into file (closed first). A missing file, one that
// is not a regular file and one larger than maxBytes are refused at once.
bool openUserFile(QFile& file, const QString& path, qint64 maxBytes, FileError* err);

// Reads an open file whole from its start, at most maxBytes; a file that has
// grown beyond that is refused.
bool readOpenUserFile(QFile& file, qint64 maxBytes, QByteArray& out, FileError* err);

// Both: the whole content of the file at path.
bool readUserFile(const QString& path, qint64 maxBytes, QByteArray& out, FileError* err);

// The first maxBytes bytes of the file at path (all of a shorter one), for
// files of fixed-length records whose reader takes only the records it
// knows: the file's size is no bar. more tells whether the file holds
// bytes past them. Only a regular file is read.
bool readUserFileHead(const QString& path, qint64 maxBytes, QByteArray& out, bool* more, FileError* err);

// The pictures the windows show from the program folder are optional: one
// that is refused, or that is no picture, reads as an empty pixmap.
constexpr qint64 kMaxProgramPictureBytes = 16 * 1024 * 1024;
QPixmap readUserPicture(const QString& path, qint64 maxBytes = kMaxProgramPictureBytes);

} // namespace tvx
