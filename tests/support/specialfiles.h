#pragma once
// What may stand where a user's file is expected: a FIFO, a link to
// /dev/zero, a regular file of `size` zero bytes. False when not made.

#include <QByteArray>
#include <QString>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace tvx::test {

bool makeFifo(const QString& path);
bool makeDeviceLink(const QString& path);
bool makeSizedFile(const QString& path, qint64 size);

// An ACL entry: its tag, its permissions (rwx as 4, 2, 1) and the user or
// group it names (for named entries).
struct AclEntry {
    enum Tag : unsigned short { Owner = 0x01, User = 0x02, OwningGroup = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
    Tag tag;
    unsigned short perm;
    unsigned id = 0xFFFFFFFFu;
};
// Gives the file or folder at path the ACL (kind "access", or "default"
// for a folder's files to come), entries in the order the system keeps
// them (by tag, then id). False when the system refused it.
bool setAcl(const QString& path, const char* kind, std::initializer_list<AclEntry> entries);
// The extended attribute name of the file at path as the system holds it
// (empty when it has none), and setting it.
QByteArray attributeOf(const QString& path, const char* name);
bool setAttribute(const QString& path, const char* name, const QByteArray& value);

// For its lifetime, the file at path is another user's, readable by that
// user alone (mode 0600), as a second user of a shared program folder meets
// it. Run as root (who reads every file), the program runs meanwhile as an
// ordinary user: the folders from home down to the file's folder are handed
// to that user, so the program may write there as it would. Run as an
// ordinary user, the file loses its modes (0000) instead.
class OtherUsersFile {
public:
    OtherUsersFile(const QString& home, const QString& path);
    ~OtherUsersFile();
    OtherUsersFile(const OtherUsersFile&) = delete;
    OtherUsersFile& operator=(const OtherUsersFile&) = delete;
    bool made() const { return made_; }

private:
    QString path_;
    bool asRoot_ = false;
    bool made_ = false;
};

// For its lifetime the program runs as the ordinary user id (user and group)
// instead of root; ok() tells whether it could (only root can). The second
// form gives the user a group of its own and the supplementary groups
// listed, as a member of a team's group logs in.
class AsUser {
public:
    explicit AsUser(unsigned id);
    AsUser(unsigned id, unsigned group, std::vector<unsigned> groups);
    ~AsUser();
    AsUser(const AsUser&) = delete;
    AsUser& operator=(const AsUser&) = delete;
    bool ok() const { return ok_; }

private:
    bool ok_ = false;
    bool groupsSet_ = false;
    std::vector<unsigned> rootGroups_;
};

} // namespace tvx::test

namespace tvx::test {

// A user the user database knows: its id, its own group and the groups it
// is a member of besides.
struct KnownUser {
    unsigned id;
    unsigned group;
    std::vector<unsigned> groups;
};
// For the rest of the process (its main thread and the processes it
// starts), the user database knows these users besides the system's, named
// "u<id>", and their groups, named "g<id>": /etc/passwd and /etc/group are
// shown so in a mount namespace of the thread's own. False where the
// system gives none (only root may).
bool knowUsers(const std::vector<KnownUser>& users);

// A later entry for a user already known replaces it (a member who left a
// group); forgetting users removes them from the database (accounts
// deleted).
bool forgetUsers(const std::vector<unsigned>& ids);

// Runs save in a process of its own as the ordinary user id (of its own
// group and groups), ended just before the save's step-th step that changes
// the disk (setSaveStepHook): a save killed there. Whether the save was
// done before it.
bool savedUnlessKilledAt(int step, unsigned id, std::vector<unsigned> groups, const std::function<bool()>& save);
// The step of a save in place of oldBytes by savedBytes (two chunks at
// least) just after the file's first chunk is written: a save killed in the
// middle of the file.
int midFileStep(qint64 oldBytes, qint64 savedBytes);

// Runs check in a process of its own with a mount namespace of its own
// (where it may mount as it likes); what check returns (empty when all is
// well), or why it could not run.
std::string inOwnNamespace(const std::function<std::string()>& check);

} // namespace tvx::test
