#pragma once
// Saving a file whole.
//
// Files are written whole or not at all: to a temporary file in the same
// folder, flushed to disk and renamed over the old file, so a failure leaves
// the old file as it was. The new file has the owner, group, mode, ACL and
// extended attributes of the file it replaces (a save by root leaves another
// user's file to that user). Where a rename cannot keep them (a member of a
// shared folder saving a file another member made), where the folder takes
// no new file, and for a file with other names (hard links), the file is
// written in place instead, as editors do: after a copy of what it held
// beside it (savecopy.h), with the room the new content needs set aside
// first; a write that fails puts the old content back, and a save killed
// on the way leaves the copy, which the file's next open puts back. A file
// written in place keeps its owner, group, mode, ACL and names. Where the
// folder takes no new file, no copy can be made beside it: the user is told
// that a save cut short would leave the file part old and part new, and
// asked whether to save it without a copy (once a session for each folder);
// declined, the save is refused, naming the folder. A write that fails
// still puts the old content back.
//
// A save writes the file it names: every folder of its path and the name
// itself are looked at, each symbolic link on the way followed (the
// temporary file beside the link's target, renamed there) where the link
// may be trusted (the user's own, root's, or its folder owner's:
// userfile.h); another user's link is refused, naming it, its owner and
// where it leads. The folder is
// then held open, reached one folder at a time without following links,
// and written through: a folder changed into a link meanwhile is refused,
// naming it.
//
// A new file gets the mode the system gives it: 0666 narrowed by the umask
// or by the folder's default ACL, in the folder's group where the folder
// gives its files its group; the program never sets it. A file whose mode
// forbids writing, one that is no regular file, and one that could not be
// read (userfile.h) are refused and kept. Refusals name the file and why.

#include "common/fileerror.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace tvx {

// Whether a save of path would be done now: the checks a save makes before it
// writes, with its temporary file made and removed again. A run that ends in
// writing a file asks this before its first request, so that nothing is
// fetched for a file that could not take it.
bool checkWritable(const QString& path, FileError* err);

// Writes data as the file's whole new content (temporary file, flush, rename;
// or in place, see above). The file keeps its owner, group and mode;
// privateNew makes a new file without the world's bits (asking the system
// for 0660), from before its first byte is written.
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
// Test seam: when set, called before each step of a save that changes what
// is on disk (each chunk written, a header, a truncation, a rename, a copy's
// removal), so that a test may end the process there.
void setSaveStepHook(std::function<void()> hook);

} // namespace tvx
