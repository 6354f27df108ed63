#include "common/savecopy.h"

#include <gtest/gtest.h>

using namespace tvx;

// What a file holds is the cut save of a copy only when each of its bytes
// is the old content's or the new one's at its place, and it is neither
// whole: a backup put back, or a file made anew, is something else.
TEST(SaveCopy, AFileIsTheCutSaveOnlyWhenEachByteIsTheOldOrTheNewAtItsPlace)
{
    const QByteArray old = "old content, longer";
    const QByteArray saved = "NEW CONTENT";
    const QByteArray longer = "NEW CONTENT, LONGER THAN THE OLD";
    const struct {
        const char* what;
        QByteArray file, old, saved;
        CopyFit fit;
    } rows[] = {
        {"the old whole", old, old, saved, CopyFit::Old},
        {"the new whole", saved, old, saved, CopyFit::New},
        {"the new written over the start", saved + old.sliced(saved.size()), old, saved, CopyFit::Mixed},
        {"a part of the new written", "NEW" + old.sliced(3), old, saved, CopyFit::Mixed},
        {"a longer new half written", longer.left(25), old, longer, CopyFit::Mixed},
        {"a longer new written, not cut", longer.left(10) + old.sliced(10), old, longer, CopyFit::Mixed},
        {"the old put back over a part", "old" + saved.sliced(3) + old.sliced(saved.size()), old, saved, CopyFit::Mixed},
        {"a backup put back", "old content, earlie", old, saved, CopyFit::Other},
        {"a file made anew", "other", old, saved, CopyFit::Other},
        {"shorter than either", "NEW", old, saved, CopyFit::Other},
        {"an empty file of a copy of an empty old", "", "", saved, CopyFit::Old},
        {"the new of an empty old half written", "NE", "", saved, CopyFit::Mixed},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(compareWithCopy(r.file, r.old, r.saved), r.fit);
    }
}

namespace {
// An access ACL as the system keeps it: version 2, then tag, permissions
// and id of each entry.
QByteArray acl(std::initializer_list<std::tuple<unsigned, unsigned, unsigned>> entries)
{
    QByteArray a;
    auto put = [&](unsigned n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            a.append(char((n >> (8 * i)) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(id, 4);
    }
    return a;
}

constexpr unsigned kAny = 0xFFFFFFFFu;
enum : unsigned { UserObj = 0x01, User = 0x02, GroupObj = 0x04, Group = 0x08, Mask = 0x10, Other = 0x20 };
} // namespace

// Whether a copy's maker may write the file, as the system judges a write:
// its owner by the owner's bits, a named user by that entry under the mask
// (never by the groups), a member of a group entry by those entries, and
// anyone else by the world's bits; root always.
TEST(SaveCopy, AMakerMayWriteTheFileAsTheSystemJudgesAWrite)
{
    constexpr unsigned kTeam = 5100, kA = 5101, kB = 5102, kC = 5104, kOther = 5105;
    struct stat file {};
    file.st_uid = kA;
    file.st_gid = kTeam;
    const QByteArray deniedB = acl({{UserObj, 6, kAny}, {User, 4, kB}, {GroupObj, 6, kAny}, {Mask, 6, kAny}, {Other, 4, kAny}});
    const QByteArray otherGroup =
        acl({{UserObj, 6, kAny}, {GroupObj, 4, kAny}, {Group, 6, kOther}, {Mask, 6, kAny}, {Other, 4, kAny}});
    const QByteArray maskedC =
        acl({{UserObj, 6, kAny}, {User, 6, kC}, {GroupObj, 6, kAny}, {Mask, 4, kAny}, {Other, 4, kAny}});
    const struct {
        const char* what;
        unsigned mode;
        QByteArray acl;
        unsigned uid;
        std::vector<unsigned> groups;
        bool may;
    } rows[] = {
        {"a member, the group may write", 0664, {}, kB, {kB, kTeam}, true},
        {"one outside the group", 0664, {}, kC, {kC}, false},
        {"a member, the group may not write", 0644, {}, kB, {kB, kTeam}, false},
        {"the owner of a read-only file", 0444, {}, kA, {kA, kTeam}, false},
        {"root", 0444, {}, 0, {0}, true},
        {"a member denied by a named-user entry", 0664, deniedB, kB, {kB, kTeam}, false},
        {"another member beside that entry", 0664, deniedB, 5103, {5103, kTeam}, true},
        {"the owning group's member, a named group may write", 0664, otherGroup, kB, {kB, kTeam}, false},
        {"a member of the named group", 0664, otherGroup, kC, {kC, kOther}, true},
        {"a named user under a read-only mask", 0644, maskedC, kC, {kC}, false},
        {"a user the database does not know", 0664, {}, 6000, {}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.what);
        file.st_mode = S_IFREG | r.mode;
        EXPECT_EQ(mayWriteAs(r.uid, r.groups, file, r.acl), r.may);
    }
}
