#pragma once
// Random-access record files.
//
// Text records: each record is recLen bytes: a 16-bit little-endian length,
// that many Windows-1252 bytes, then zero fill. Records past the end of the
// file read as empty. A text of recLen - 1 or more bytes does not fit
// (error 59 "Bad record length").
//
// Fixed-field records: a record is recLen bytes of blank-padded fields.
//
// Files are saved as filesave.h saves them.

#include "common/filesave.h"
#include "common/fileerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace tvx {

namespace record {

// Largest text that fits a text record of recLen bytes.
inline int maxText(int recLen) { return recLen - 2; }

// Encodes one text record; fails with 59 when the text is too long.
bool encodeText(QStringView text, int recLen, QByteArray& out, FileError* err = nullptr);
// Decodes one text record (a short or zero record reads as empty text).
QString decodeText(QByteArrayView record);

// Reads every text record of a file; the list holds at least minCount
// entries (records past the end are empty). A missing file is error 53. Only
// a regular file of at most maxBytes is read (see userfile.h); a negative
// maxBytes stands for minCount records, the size of a file of that kind.
bool readTextFile(const QString& path, int recLen, int minCount, QStringList& out, FileError* err,
                  qint64 maxBytes = -1);
// The first count records of a file of any size (fewer records read as
// empty); more tells whether the file holds bytes past them.
bool readTextFileHead(const QString& path, int recLen, int count, QStringList& out, bool* more, FileError* err);
// Writes the records in order as a whole new file. Every record is checked
// before anything is written. With keepTail, whatever the file held past
// the records' length stays after them as it was.
bool writeTextFile(const QString& path, int recLen, const QStringList& records, FileError* err,
                   bool keepTail = false);

// Fixed-field records.
QByteArray padField(QStringView text, int width); // cut or blank-padded
QString fieldText(QByteArrayView record, int offset, int width); // as stored, blanks kept
QString fieldTrimmed(QByteArrayView record, int offset, int width); // trailing blanks and NULs removed

// Whole records of recLen bytes, record r at index r-1; a trailing partial
// record is left out. Only a regular file of at most maxBytes is read.
bool readRecords(const QString& path, int recLen, qint64 maxBytes, QList<QByteArray>& out, FileError* err);
// Puts record recNo (1-based) of recLen bytes, extending the file with zero
// records when needed, and writes the file whole. An existing file is read
// first, as readRecords reads it.
bool putRecord(const QString& path, int recLen, qint64 maxBytes, int recNo, const QByteArray& record,
               FileError* err);

} // namespace record

} // namespace tvx
