#pragma once
// The copy a save in place (filesave.h) keeps beside the file from before
// the file's first byte is changed until the new content is on disk: a
// header (a mark, both lengths, a check sum), then what the file held, then
// what is being written over it. The header is written last, so a copy
// without it was cut short before the file was touched.
//
// Its rules, as a database keeps its journal's. Every road that meets the
// file settles its copy first, under the file's lock: an open (as a
// database rolls back its journal), a save, a rename or removal
// (SettledFile), a run that writes the file (checkWritable). A copy counts
// when its maker (its owner) may write the file, judged by the file's mode
// and ACL as the system judges a write (mayWriteAs). A copy anyone else
// made never changes the file nor what is read of it unasked. The file is
// its save cut short when each of its bytes is the old content's or the new
// one's at that place and it is neither whole (compareWithCopy): judged by
// what the file holds, never by where it is.
//
//   the copy found              | the file    | what is done
//   ----------------------------+-------------+------------------------------
//   without its header, and it  | any         | it goes; the file is read
//   counts                      |             |
//   whole, and it counts        | its save    | the old content is put back
//                               | cut short   | and the copy goes
//   whole, and it counts        | anything    | the file is kept (a backup put
//                               | else        | back, a file made anew); the
//                               |             | stale copy goes
//   its maker may not write the | its save    | a stray copy (strayCopyOf):
//   file (left the group,       | cut short   | never used nor removed
//   account gone)               |             | unasked, see below
//   its check sum fails         | of a length | the same
//   (a byte of it changed)      | between its |
//                               | two, neither|
//                               | whole       |
//   of the first format (the    | that file,  | the same: such a copy cannot
//   file's device and inode,    | changed     | tell a save cut short from a
//   the old content only)       | since       | later edit in place
//   any other                   | any other   | left as it is, read as it is
//
// - A reader who cannot put a counting copy back (read-only media, no right
//   to write, the lock held past its cap by a stopped save, no /proc) reads
//   the old content from it, and it stays for one who can; a save that
//   cannot put it back is refused, naming why.
// - A stray copy: the reader is told whose save left it, why it is not put
//   back and what it holds. One who may write the file views what it held
//   before, puts that back, or keeps the file as it stands (the copy goes at
//   its save or rename); any other views it or reads the file as it stands.
//   Until then a save, a rename or removal and a run that writes the file
//   are refused, naming it and the way on: open the file and choose.
// - Who may read it: whoever the file lets read or write it, as the file
//   lets them: it takes the file's group, mode and ACL, and the file's owner
//   and group have entries of their own where the copy's are others
//   (shareCopy), so the file's owner puts back a colleague's cut save.
// - Its name: ".name.tvxcopy", or where a file stands there that is not an
//   emptied copy this save may use, the first of ".name.tvxcopy-1" .. "-8"
//   free or holding one (copyNamesOf); what stands there is left as it is,
//   never emptied nor written. Readers look under every name; where all
//   are taken, the save is refused, naming the first.
// - A folder that takes no new file has no room for a copy: the file is
//   written in place without one once the user, told what a save cut short
//   would then leave, agrees (filesave.h).

#include "common/fileerror.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>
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
// Every name a save may keep that copy under: copyNameOf's first, then
// others ("-1" .. added) for a save that finds the first taken by a file
// that is not a copy it may use. Readers look under each.
constexpr int kOtherCopyNames = 8;
std::vector<QByteArray> copyNamesOf(const QByteArray& fileName);

// A copy's body (what the file held, then what is written over it) and the
// header that makes it whole, written after the body.
constexpr qint64 kCopyHeaderBytes = 32;
QByteArray copyBody(const QByteArray& old, const QByteArray& saved);
QByteArray copyHeader(const QByteArray& old, const QByteArray& saved);

// How what a file holds stands to the save a copy belongs to.
enum class CopyFit {
    Old,   // the old content whole
    New,   // the new content whole
    Mixed, // the save cut short: part of each, byte for byte in place
    Other, // neither: the file has been replaced or written since
};
CopyFit compareWithCopy(const QByteArray& file, const QByteArray& old, const QByteArray& saved);

// The groups of user uid in the user database (its own first); none for a
// user the database does not know.
std::vector<unsigned> groupsOf(unsigned uid);

// Whether user uid, a member of groups, may write a file of the mode and
// owner st and the access ACL acl (the system.posix_acl_access attribute's
// value; empty for none), as the system judges a write.
bool mayWriteAs(unsigned uid, const std::vector<unsigned>& groups, const struct stat& st, const QByteArray& acl);

// Gives the copy open at cfd, made by the saver, the rights the file open
// at fd gives: its owner and its group, where the copy's are others, and
// each user and group the file's ACL names read or write the copy as they
// may the file (an ACL on the copy where its mode cannot say it). 0 or an
// errno; none where the file system keeps no ACL.
int shareCopy(int cfd, int fd);

// Makes a copy unusable: removes it, or empties it where its folder keeps
// it (a sticky folder, another member's copy). cfd is the copy open to
// write, or -1.
void dropCopy(int dirFd, const QByteArray& copyName, int cfd);

// Whether the copy open at cfd counts for the file open at fd: its maker
// may write the file (see above).
bool copyCounts(int cfd, int fd);
bool copyCounts(const struct stat& copySt, int fd);

// Puts back what a save cut short left beside the file open at fd (path is
// its name, for finding the copy and for messages), holding the file
// meanwhile. Where the reader cannot put it back, *instead gets what is to
// be read in the file's place (the old or the new content, whole); a save
// passes no instead and is refused then. False, with the error naming the
// file and the copy, when neither can be done.
bool putBackCutSave(int fd, const QString& path, FileError* err, std::optional<QByteArray>* instead = nullptr);

// A copy beside a file that no longer counts and bears on what the file
// holds (see the rules above): it is never used nor removed unasked.
struct StrayCopy {
    enum Why {
        MakerMayNotWrite, // its maker may not write the file (left its group, gone)
        CheckSumFails,    // its body is not what its header tells
        EarlierFormat,    // of the first format, and the file changed since
    } why = MakerMayNotWrite;
    unsigned maker = 0;     // the copy's owner
    QByteArray copyName;    // its name beside the file
    QString copyPath;       // as shown
    QByteArray old;         // what it holds of what the file held before
    qint64 savedBytes = -1; // the length of what the save was writing; -1: it holds none
    // The copy as found, and the file beside it: where either has changed
    // since, it is asked about anew.
    quint64 dev = 0, ino = 0;
    qint64 size = 0, mtimeNs = 0;
    quint64 fileDev = 0, fileIno = 0;
    qint64 fileSize = 0, fileMtimeNs = 0;
};
// The stray copy beside the file open at fd (path names it), if any.
std::optional<StrayCopy> strayCopyOf(int fd, const QString& path);
// What the reader is told of it: whose save, why it is not put back, and
// what it holds.
QString strayCopyText(const QString& fileName, const StrayCopy& s);
// Why the file is not changed while what the copy held is viewed in its
// place (`chosen`: the user chose to view it; else nobody has chosen yet),
// and the way on: open it again and choose, then `toDo` ("save it").
QString strayViewedText(const QString& fileName, const StrayCopy& s, bool chosen, const QString& toDo);
// The same for a reader who may not write the file: neither way is his, and
// a member who may write it (its owner, named) settles it by opening it.
QString strayViewedByReaderText(const QString& fileName, const StrayCopy& s, unsigned ownerUid);

// What the user chose for a stray copy: to view what it holds in the
// file's place (the file is not saved meanwhile), to put that back into
// the file, or to keep the file as it stands.
// Unanswered: the question was closed without an answer (Esc, the title
// bar's X, the program's end) or not asked (a run no one may be there to
// answer): read as View, which changes nothing on disk, and asked again
// where the user opens the file by name or starts a run over it.
enum class StrayChoice { View, PutBack, AsItStands, Unanswered };
// Does what the user chose, holding the file meanwhile: PutBack writes
// what the copy holds over the file and removes the copy; AsItStands (at
// the file's save or rename) removes the copy where this user may (empties
// it where the folder keeps it). False, with the error, when the copy or
// the file changed since, or the file cannot be written; nothing is
// changed then.
bool settleStrayCopy(int fd, const QString& path, const StrayCopy& s, StrayChoice how, FileError* err);
// The choice made for the copy s of the file at path in this run of the
// program, while the copy and the file stay as they were: whatever opens
// the file again meanwhile (a board-file switch, a bulk run's pass, a print
// of every file) takes it unasked.
void rememberStrayChoice(const QString& path, const StrayCopy& s, StrayChoice choice);
std::optional<StrayChoice> strayChoice(const QString& path, const StrayCopy& s);
// Forgets a choice to view the copy of the file at path, or a question
// closed unanswered, which changed nothing: the file's next reader is
// asked again, and may then put it back or keep the file, and save it.
void forgetViewChoice(const QString& path);

// The file at path held against saves in place for the object's lifetime,
// once what a cut save left beside it is settled as a save settles it: for
// renaming or removing it, so that no copy is left behind under its old
// name. A file that is not there, or is no regular file, is not held and
// no error.
class SettledFile {
public:
    explicit SettledFile(const QString& path);
    ~SettledFile();
    SettledFile(const SettledFile&) = delete;
    SettledFile& operator=(const SettledFile&) = delete;
    // Why it could not be settled (nothing may be done to it then).
    const FileError& error() const { return error_; }

private:
    int fd_ = -1;
    FileError error_;
};

// The refusal of a save that finds the file held by another save past the
// lock's cap.
FileError heldUpError(const QString& fileName);

// For a reader a save holds out past the lock's cap: *instead gets the old
// or the new content whole, as the file and its copy tell. False, with the
// error, when the file kept changing while it was read.
bool readPastSave(int fd, const QString& path, FileError* err, std::optional<QByteArray>& instead);

} // namespace tvx
