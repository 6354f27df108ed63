#pragma once
// The copy a save in place (filesave.h) keeps of what the file held, beside
// it as ".name.tvxcopy", from before the file's first byte is changed until
// the new content is on disk. The copy is a header (a mark, the file's
// device and inode, the length of what it held) and then that content; the
// header is written last, so a copy without it was cut short before the
// file was touched. It takes the file's group, mode and ACL, so every member
// who may write the file may read it.
//
// A copy found whole beside a file is what a save cut short left: the file
// may hold part of the old content and part of the new. The next open of
// the file by any member puts the copy back first (as a database rolls back
// its journal on its next open), under the file's lock; one who cannot
// write the file or the copy is refused the read, naming the file and the
// copy. A copy only a stranger could have made (see trustedCopy) is left
// alone.

#include "common/fileerror.h"

#include <QByteArray>
#include <QString>
#include <sys/stat.h>

namespace tvx {

// What the open file at fd holds from offset from on; 0 or an errno.
int readFrom(int fd, QByteArray& out, qint64 from = 0);
// Writes size bytes at offset at of the open file at fd; 0 or an errno.
int writeAt(int fd, qint64 at, const char* bytes, qint64 size);

// ".name" and the mark, cut so that six more characters still fit a name.
QByteArray hiddenPrefix(const QByteArray& fileName, const char* mark);

// The name of the copy a save in place keeps of the file named fileName.
QByteArray copyNameOf(const QByteArray& fileName);

// The header of a copy of the file st is about, holding size bytes.
constexpr qint64 kCopyHeaderBytes = 32;
QByteArray copyHeader(const struct stat& file, qint64 size);

// Whether the copy (copySt) may have been made by a save of the file
// (fileSt) in the folder (dirSt): by the user, root, the file's or the
// folder's owner, or a member of the file's group where the group may write
// it and the folder takes no one else's files.
bool trustedCopy(const struct stat& copySt, const struct stat& fileSt, const struct stat& dirSt);

// Makes a copy unusable: removes it, or empties it where its folder keeps
// it (a sticky folder, another member's copy). cfd is the copy open to
// write, or -1.
void dropCopy(int dirFd, const QByteArray& copyName, int cfd);

// Puts back what a save cut short left beside the file open at fd (path is
// its name, for messages), holding the file meanwhile. False, with the
// error naming the file and the copy, when a copy is there that cannot be
// put back.
bool putBackCutSave(int fd, const QString& path, FileError* err);

} // namespace tvx
