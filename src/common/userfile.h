#pragma once
// Files the user names: chosen in a file dialog, picked from a job's list or
// recorded in a job. They are opened only when they are regular files, never
// waiting on a FIFO or a device, and read up to a limit that fits their
// kind; a larger file is refused. Refusals are file errors: 53 for a missing
// file, 75 for anything that is not a regular file, 7 with the limit in its
// description for a file too large; a symbolic link that leads nowhere is
// there but cannot be read (76), never a missing file.
//
// Files not read: every read here notes its outcome. A file that is there
// and could not be read (not a regular file, too large for its kind, not the
// user's, an I/O error) stays "not read" until a later read of it succeeds,
// and no whole-file write (recordfile.h) replaces it meanwhile: what it
// holds was never seen, so nothing written from memory may take its place.
// A missing file has nothing to lose.

#include "common/fileerror.h"

#include <QByteArray>
#include <QFile>
#include <QPixmap>
#include <QString>

#include <chrono>

namespace tvx {

// Whether anything stands at path: a file, a folder, a link that leads
// nowhere.
bool namePresent(const QString& path);

// Why the file at path is "not read" (no error when it was read, or has not
// been tried).
FileError unreadError(const QString& path);
// A read done by the caller (of what the file must hold) failed: the file is
// "not read" as if the read here had failed.
void noteUnread(const QString& path, const FileError& why);
// The user agreed to replace what could not be read: writes may take its
// place again.
void forgetUnread(const QString& path);

// A file written in place is held by its writer, and one being read by its
// readers (a lock on the open file at fd), so that no reader sees part of
// the old content and part of the new. Waits while another holds it, a
// second at most; whether it is held.
bool holdWhileInUse(int fd, bool writing);
// Test seam: the longest holdWhileInUse waits (a second by default).
void setHoldCap(std::chrono::milliseconds cap);

// The name of the user with id uid, or "user <uid>" when it has none.
QString userName(unsigned uid);

// Whether the symbolic link at link (an encoded path) may be followed to
// write what it leads to: it is the user's own link, root's (an
// administrator's, who may write anything anyway), or one owned by the
// owner of the folder that holds it, who may put anything there anyway. A
// link anyone else made in a folder they may write in may have been planted
// there to make the user write another file; reading through it writes
// nothing, and needs no such trust. owner gets the link's owner. Anything
// that is no link is trusted.
bool linkTrusted(const QByteArray& link, unsigned* owner = nullptr);

// The error of a file larger than maxBytes.
FileError tooLargeError(qint64 maxBytes);

// Opens path for reading into file (closed first). A missing file, one that
// is not a regular file and one larger than maxBytes are refused at once.
// What a save cut short left is put back first (savecopy.h); about a copy
// that no longer counts the user is asked, once a run for each copy (the
// dialog service): what it holds may be read in the file's place, and the
// file is then "not read" until it is opened again and settled.
bool openUserFile(QFile& file, const QString& path, qint64 maxBytes, FileError* err);

// While one lasts (a bulk run, a print of every file: runs no one may be
// there to answer), a stray copy nobody has answered for is not asked
// about: the file is read for viewing, nothing on disk changes, and it
// stays unanswered.
class StrayQuestionsHeld {
public:
    StrayQuestionsHeld();
    ~StrayQuestionsHeld();
    StrayQuestionsHeld(const StrayQuestionsHeld&) = delete;
    StrayQuestionsHeld& operator=(const StrayQuestionsHeld&) = delete;
};
// Whether beside the file at path stands a stray copy nobody has answered
// for in this run (or since it or the file changed, or the question was
// closed unanswered).
bool strayCopyUnanswered(const QString& path);
// Whether the file at path was read from a stray copy in its place, for
// viewing (unreadError tells why it is not saved).
bool openedForViewing(const QString& path);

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
