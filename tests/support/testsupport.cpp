/*
 * Test support: files of special kinds, ACLs and extended attributes, switches of the effective
 * user, the WindowTest fixture, event pumping and modal-window drivers, the test runner's main,
 * and helpers that fork a process to run a save or a check as another user or in a mount namespace
 * of its own. WindowTest::SetUp gives each test a fresh temporary program folder and scripted
 * dialogs; TearDown drops waiting commands and resets the window registry before that folder goes.
 * knowUsers and forgetUsers share static state: the first successful call bind-mounts temporary
 * files over /etc/passwd and /etc/group, and each call after it rewrites those files from the
 * saved originals.
 */
#include "testsupport.h"
#include "specialfiles.h"

#include "app/form1.h"
#include "app/openjob.h"
#include "common/filelistbox.h"
#include "common/command.h"
#include "common/ending.h"
#include "common/filesave.h"

#include "shell/startup.h"

#include <QApplication>
#include <QFile>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QDir>
#include <QFileInfo>
#include <grp.h>
#include <netdb.h>
#include <map>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tvx::test {

bool makeFifo(const QString& path)
{
    // Mode 0600 leaves the FIFO to its owner; mkfifo fails when something already stands at path.
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

bool makeDeviceLink(const QString& path)
{
    // On Unix QFile::link makes a symbolic link.
    return QFile::link(QStringLiteral("/dev/zero"), path);
}

bool makeSizedFile(const QString& path, qint64 size)
{
    QFile f(path);
    // Truncate empties a file that is already there, then resize extends it with zero bytes; false
    // if either step fails.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.resize(size);
}

bool setAcl(const QString& path, const char* kind, std::initializer_list<AclEntry> entries)
{
    QByteArray value;
    // Appends n little-endian in `bytes` bytes: put(2, 4) appends 02 00 00 00.
    auto put = [&value](quint64 n, int bytes) {
        for (int i = 0; i < bytes; ++i)
            value.append(char((n >> (8 * i)) & 0xFF));
    };
    // The POSIX ACL attribute layout: this 4-byte header, then 8 bytes per entry (tag 2,
    // permissions 2, id 4), written in the order given, so the caller keeps the system's order.
    put(2, 4); // the layout's version
    for (const AclEntry& e : entries) {
        put(e.tag, 2);
        put(e.perm, 2);
        put(e.id, 4);
    }
    // kind "access" gives the attribute system.posix_acl_access.
    return setAttribute(path, (QByteArray("system.posix_acl_") + kind).constData(), value);
}

QByteArray attributeOf(const QString& path, const char* name)
{
    // A value larger than 64 KiB makes getxattr fail, and that reads as empty, the same as no
    // attribute.
    QByteArray value(64 * 1024, '\0');
    const ssize_t n = ::getxattr(QFile::encodeName(path).constData(), name, value.data(), size_t(value.size()));
    return n < 0 ? QByteArray() : value.left(n);
}

bool setAttribute(const QString& path, const char* name, const QByteArray& value)
{
    return ::setxattr(QFile::encodeName(path).constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

namespace {
constexpr uid_t kProgramUser = 4242; // the user running the program
constexpr uid_t kOwnerUser = 4343;   // the file's owner
} // namespace

OtherUsersFile::OtherUsersFile(const QString& home, const QString& path) : path_(path)
{
    const QByteArray name = QFile::encodeName(path);
    asRoot_ = ::geteuid() == 0;
    if (!asRoot_) {
        made_ = ::chmod(name.constData(), 0) == 0;
        return;
    }
    // The file goes to kOwnerUser with mode 0600, so only that user reads it.
    bool ok = ::chown(name.constData(), kOwnerUser, kOwnerUser) == 0 && ::chmod(name.constData(), 0600) == 0;
    const QString top = QDir(home).absolutePath();
    // Climbs from the file's folder upward, handing each folder to the program user; it stops at
    // home, or once the path is no longer than home's.
    for (QString dir = QFileInfo(path).absolutePath(); ok; dir = QFileInfo(dir).absolutePath()) {
        ok = ::chown(QFile::encodeName(dir).constData(), kProgramUser, kProgramUser) == 0;
        if (dir == top || dir.size() <= top.size())
            break;
    }
    // The group is set first: once the effective user is no longer root, setegid would be refused.
    made_ = ok && ::setegid(kProgramUser) == 0 && ::seteuid(kProgramUser) == 0;
}

OtherUsersFile::~OtherUsersFile()
{
    if (asRoot_) {
        // Root comes back first, since only root may then set the group back.
        [[maybe_unused]] const int u = ::seteuid(0);
        [[maybe_unused]] const int g = ::setegid(0);
    } else {
        ::chmod(QFile::encodeName(path_).constData(), 0600);
    }
}

AsUser::AsUser(unsigned id)
{
    ok_ = ::geteuid() == 0 && ::setegid(gid_t(id)) == 0 && ::seteuid(uid_t(id)) == 0;
}

AsUser::AsUser(unsigned id, unsigned group, std::vector<unsigned> groups)
{
    if (::geteuid() != 0)
        return;
    // getgroups(0, nullptr) returns the count; root's groups are kept so that the destructor can
    // restore them.
    const int n = ::getgroups(0, nullptr);
    std::vector<gid_t> mine(size_t(n > 0 ? n : 0));
    if (n > 0 && ::getgroups(n, mine.data()) != n)
        return;
    rootGroups_.assign(mine.begin(), mine.end());
    std::vector<gid_t> theirs(groups.begin(), groups.end());
    // setgroups needs privilege, so it runs while the effective user is still root.
    groupsSet_ = ::setgroups(theirs.size(), theirs.data()) == 0;
    ok_ = groupsSet_ && ::setegid(gid_t(group)) == 0 && ::seteuid(uid_t(id)) == 0;
}

AsUser::~AsUser()
{
    // Runs even when only setgroups succeeded, so a half-made switch is undone too.
    if (ok_ || groupsSet_) {
        [[maybe_unused]] const int u = ::seteuid(0);
        [[maybe_unused]] const int g = ::setegid(0);
    }
    if (groupsSet_) {
        const std::vector<gid_t> back(rootGroups_.begin(), rootGroups_.end());
        [[maybe_unused]] const int s = ::setgroups(back.size(), back.data());
    }
}

void WindowTest::SetUp()
{
    // Each test gets a new folder, removed by home_.reset() in TearDown.
    home_ = std::make_unique<QTemporaryDir>();
    ASSERT_TRUE(home_->isValid());
    setProgramFolder(home_->path());
    Dialogs::setScripted(true);
    Dialogs::clear();
    setTimeScale(kFastClock);
    setProgramEnding(false);
    Form1::setStartupOnLoad(false);
}

void WindowTest::TearDown()
{
    // What waits for the line belongs to this test's windows.
    command::dropAll();
    WindowRegistry::instance().reset();
    setProgramEnding(false);
    // Delivers what the reset left posted, deferred deletes included, before dialogs are cleared
    // and the folder goes.
    pumpEvents();
    Dialogs::clear();
    // The program folder is cleared before the temporary folder is deleted.
    setProgramFolder({});
    home_.reset();
}

void pumpEvents(int realMs)
{
    QElapsedTimer t;
    t.start();
    // do-while: one pass runs even when realMs is 0.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // processEvents run outside an event loop leaves deleteLater objects pending; this call
        // deletes them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    } while (t.elapsed() < realMs);
}

bool writePasswordsOff(const QString& path)
{
    QFile pw(path);
    return pw.open(QIODevice::WriteOnly) && pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n") > 0;
}

bool showJobBoards(const QString& dir, int boards)
{
    if (!QDir().mkpath(dir))
        return false;
    for (int b = 1; b <= boards; ++b) {
        QFile f(QDir(dir).filePath(QStringLiteral("board%1.KVL").arg(b)));
        // Files already there are kept as they are; missing ones are made empty.
        if (!f.exists() && !f.open(QIODevice::WriteOnly))
            return false;
    }
    openjob().jobpath = dir;
    form1().getpath();
    // True only when the main window lists exactly `boards` files, so any other board file in dir
    // makes it false.
    return form1().jobfile()->listCount() == boards;
}

bool pumpUntil(double seconds, const std::function<bool()>& done)
{
    const double end = programSeconds() + seconds;
    // done is checked before the deadline, so a condition already true returns true without
    // pumping.
    while (!done()) {
        if (programSeconds() > end)
            return false;
        pumpEvents(1);
    }
    return true;
}

bool settle(double seconds)
{
    // True once no command is waiting, within `seconds` of program time.
    return pumpUntil(seconds, [] { return !command::waiting(); });
}

void whenAnyModal(std::function<void(const QString&)> fn, const QString& except)
{
    auto* t = new QTimer;
    t->setInterval(1);
    QObject::connect(t, &QTimer::timeout, [t, fn, except] {
        // Ticks every millisecond until a modal window other than `except` is up at a moment when
        // commands may run; it then stops, passes the window's name to fn and closes that window
        // if it is still modal, so that the modal wait ends.
        for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
            // At a moment when a press runs at once, not while something
            // waits below it.
            if (!w->isModalRunning() || w->name() == except || !command::mayRunNow())
                continue;
            t->stop();
            t->deleteLater();
            fn(w->name());
            if (w->isLoaded() && w->isModalRunning() && !w->unload())
                w->hide();
            return;
        }
    });
    t->start();
}

void showRealBoxFor(const QString& text, double seconds)
{
    // Acts as the user: after realMs(seconds) it clicks Ok on a visible message box; dialogs are
    // unscripted meanwhile so that a real box shows, and the scripted state is put back
    // afterwards.
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&user] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                user.stop();
                box->button(QMessageBox::Ok)->click();
            }
    });
    user.setSingleShot(true);
    user.start(realMs(seconds));
    const bool scripted = Dialogs::scripted();
    Dialogs::setScripted(false);
    Dialogs::message(text);
    Dialogs::setScripted(scripted);
}

void fromEventLoop(const std::function<void()>& fn)
{
    QEventLoop loop;
    // fn runs from inside the loop; quit is two zero-timer passes later, so zero-delay timers that
    // fn posted run first.
    QTimer::singleShot(0, &loop, [&] {
        fn();
        // What fn left to the loop runs before it ends.
        QTimer::singleShot(0, &loop, [&] { QTimer::singleShot(0, &loop, &QEventLoop::quit); });
    });
    loop.exec();
}

} // namespace tvx::test

int main(int argc, char** argv)
{
    // offscreen unless the environment names a platform.
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tolvanex");
    tvx::Dialogs::setScripted(true);
    tvx::setTimeScale(tvx::test::kFastClock);
    tvx::Form1::setStartupOnLoad(false);
    tvx::startup::install();
    ::testing::InitGoogleTest(&argc, argv);
    const int rc = RUN_ALL_TESTS();
    // Windows are destroyed while the QApplication still exists.
    tvx::WindowRegistry::instance().reset();
    return rc;
}

namespace tvx::test {

namespace {
// Writes bytes over the file at path, keeping the file (a mount's target).
bool overwrite(const QByteArray& path, const QByteArray& bytes)
{
    // O_TRUNC keeps the same file, which a bind mount needs as its target; without O_CREAT, a
    // missing file fails.
    const int fd = ::open(path.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return false;
    // A short write counts as a failure.
    const bool ok = ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ::close(fd);
    return ok;
}
} // namespace

namespace {
std::vector<unsigned>& forgotten()
{
    static std::vector<unsigned> ids;
    return ids;
}
} // namespace

bool forgetUsers(const std::vector<unsigned>& ids)
{
    // The next knowUsers call drops these ids and clears the list.
    forgotten() = ids;
    return knowUsers({});
}

bool localhostKnown()
{
    // The lookup runs once per process and its result is kept.
    static const bool known = [] {
        addrinfo hints{};
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo("localhost", nullptr, &hints, &found) != 0)
            return false;
        ::freeaddrinfo(found);
        return true;
    }();
    return known;
}

bool savedUnlessKilledAt(int step, unsigned id, std::vector<unsigned> groups, const std::function<bool()>& save)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        const AsUser u(id, id, std::move(groups));
        int steps = 0;
        // The child counts the save's disk-changing steps and exits with status 3 at the step-th,
        // so step 0 or a number past the last step never kills it.
        setSaveStepHook([&] {
            if (++steps == step)
                ::_exit(3);
        });
        ::_exit(u.ok() && save() ? 0 : 1);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // True only for exit status 0: the switch to the user worked and save returned true.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

int midFileStep(qint64 oldBytes, qint64 savedBytes)
{
    // The copy's chunks, its header, the file's first chunk.
    constexpr qint64 kChunk = 4096;
    // Old 5000 and saved 3000 bytes: (8000 + 4095) / 4096 = 2 chunks, + 1 + 2 = step 5.
    return int((oldBytes + savedBytes + kChunk - 1) / kChunk) + 1 + 2;
}

bool knowUsers(const std::vector<KnownUser>& users)
{
    if (::geteuid() != 0)
        return false;
    // The files the database is read from, shown over the system's.
    static QByteArray shown;
    static QByteArray passwd, group;
    static std::vector<KnownUser> known;
    // Runs only on the first successful call: unshare gives the calling thread its own mount
    // namespace, and private propagation keeps the binds from reaching the system's mounts.
    if (shown.isEmpty()) {
        char dir[] = "/tmp/tvx-users-XXXXXX";
        if (!::mkdtemp(dir) || ::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return false;
        QFile p("/etc/passwd"), g("/etc/group");
        if (!p.open(QIODevice::ReadOnly) || !g.open(QIODevice::ReadOnly))
            return false;
        // The original contents, kept so that every call rebuilds from them.
        passwd = p.readAll();
        group = g.readAll();
        shown = dir;
        for (const char* name : {"/passwd", "/group"}) {
            const QByteArray file = shown + name;
            const QByteArray over = QByteArray("/etc") + name;
            // overwrite fails on a file that is not there yet, so the file is then created empty.
            if (!overwrite(file, {}) && ::close(::open(file.constData(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644)) != 0)
                return false;
            if (::mount(file.constData(), over.constData(), nullptr, MS_BIND, nullptr) != 0)
                return false;
        }
    }
    for (const KnownUser& u : users) {
        // A later entry with the same id replaces the earlier one.
        std::erase_if(known, [&](const KnownUser& k) { return k.id == u.id; });
        known.push_back(u);
    }
    for (unsigned id : forgotten())
        std::erase_if(known, [&](const KnownUser& k) { return k.id == id; });
    forgotten().clear();
    QByteArray p = passwd, g = group;
    if (!p.endsWith('\n'))
        p += '\n';
    if (!g.endsWith('\n'))
        g += '\n';
    std::map<unsigned, QList<QByteArray>> members;
    for (const KnownUser& u : known) {
        const QByteArray id = QByteArray::number(u.id);
        // Id 4242 in group 4242 gives u4242:x:4242:4242::/nonexistent:/usr/sbin/nologin.
        p += "u" + id + ":x:" + id + ":" + QByteArray::number(u.group) + "::/nonexistent:/usr/sbin/nologin\n";
        // Gives the user's own group a line even when it lists no members.
        members[u.group];
        for (unsigned gid : u.groups)
            members[gid].append("u" + id);
    }
    for (const auto& [gid, names] : members)
        g += "g" + QByteArray::number(gid) + ":x:" + QByteArray::number(gid) + ":" + names.join(',') + "\n";
    return overwrite(shown + "/passwd", p) && overwrite(shown + "/group", g);
}

std::string inOwnNamespace(const std::function<std::string()>& check)
{
    int out[2];
    if (::pipe(out) != 0)
        return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(out[0]);
        std::string said = "no mount namespace";
        // check runs only once the namespace is made; otherwise the child reports why it could
        // not.
        if (::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0)
            said = check();
        [[maybe_unused]] const ssize_t w = ::write(out[1], said.data(), said.size());
        ::_exit(0);
    }
    ::close(out[1]);
    std::string said;
    char buf[4096];
    // Reads until end of file, which comes when the child exits; the parent closed its own write
    // end first, or this loop would never see the end.
    for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
        said.append(buf, size_t(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child killed by a signal gives a message; otherwise what it wrote, empty when the check
    // passed.
    if (!WIFEXITED(status))
        return "the check's process ended by a signal";
    return said;
}

} // namespace tvx::test
