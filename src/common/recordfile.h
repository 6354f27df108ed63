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
// Files are written whole or not at all: to a temporary file in the same
// folder, flushed to disk and renamed over the old file, so a failure leaves
// the old file as it was. The new file has the owner, group and mode of the
// file it replaces (a save by root leaves another user's file to that user).
// Where a rename cannot keep them (a member of a shared folder saving a file
// another member made), where the folder takes no new file, and for a file
// with other names (hard links), the file is written in place instead, as
// editors do: after a copy of what it held beside it, with the room the new
// content needs set aside first; a write that fails puts the old content
// back. It keeps its owner, group, mode and names. A save writes the file it
// names: through a symbolic link (the temporary file beside the link's
// target, renamed there) where the link may be trusted (the user's own, or
// its folder owner's: userfile.h); another user's link is refused, naming
// it and its owner. A new file is made as any file of the user's: 0666 less
// the umask, in the folder's group where the folder gives its files its
// group. A file whose mode forbids writing, one that is no regular file, and
// one that could not be read (userfile.h) are refused and kept. Refusals name
// the file and why.

#include "common/fileerror.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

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

// Whether a save of path would be done now: the checks a save makes before it
// writes, with its temporary file made and removed again. A run that ends in
// writing a file asks this before its first request, so that nothing is
// fetched for a file that could not take it.
bool checkWritable(const QString& path, FileError* err);

// Writes data as the file's whole new content (temporary file, flush, rename;
// or in place, see above). The file keeps its owner, group and mode;
// privateNew makes a new file without the world's bits, from before its
// first byte is written.
bool writeFileAtomic(const QString& path, const QByteArray& data, FileError* err, bool privateNew = false);
// The same, but data only replaces the file's first data.size() bytes:
// whatever the file holds past them follows in the new file as it was.
bool writeFileHead(const QString& path, const QByteArray& data, FileError* err);
// The same, for a head whose length changes: data replaces the file's first
// oldHeadBytes bytes, and what the file holds past them follows.
bool writeFileOverHead(const QString& path, const QByteArray& data, qint64 oldHeadBytes, FileError* err,
                       bool privateNew = false);

// Test seam: when set, called with the number of bytes about to be written in
// each chunk's end offset; returning false makes that write fail with 61.
void setWriteFailureHook(std::function<bool(qint64 endOffset)> hook);

} // namespace tvx
