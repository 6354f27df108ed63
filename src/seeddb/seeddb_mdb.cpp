#include "seeddb/seeddb.h"

// The seed database is read with mdbtools' libmdb. libmdb trusts the file
// it reads: pointers inside a damaged file can make it read outside its
// buffers and crash. A damaged plist.mdb must never take the program down,
// so every table is read in a short-lived child process (fork, no exec):
// the child opens the file read only, reads the one table and hands the
// rows back through a pipe, then ends. When the child dies or takes too
// long, the read fails with a reason and the program goes on.
//
// libmdb gives every value as text (numbers in decimal); a NULL value and an
// empty text both come back as an empty text. Long binary columns are not
// read: they come back empty. The file is opened for each read and closed
// again, so nothing stays open between reads.

// glib must come before mdbtools.h: the header uses glib types in C++ mode.
#include <glib.h>

#include <mdbtools.h>

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace tvx {

namespace {

std::function<std::unique_ptr<SeedDatabase>(const QString&)>& factory()
{
    static std::function<std::unique_ptr<SeedDatabase>(const QString&)> f;
    return f;
}

constexpr qint64 kPageSize = 4096;            // Jet 4 and later
constexpr qint64 kMinimumPages = 3;           // header, a page, the catalog definition
constexpr std::uint32_t kMaxRows = 1'000'000; // far beyond any seed table
constexpr std::size_t kMaxReply = 256u << 20; // bytes of rows handed back
constexpr int kReadTimeoutMs = 30'000;        // a sound file takes milliseconds

bool fail(QString* error, const QString& reason)
{
    if (error)
        *error = reason;
    return false;
}

// The file must exist, be readable and carry a Jet (or ACE) header.
bool looksLikeDatabase(const QString& path, QString* error)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fail(error, QStringLiteral("%1: file not found").arg(path));
    if (!info.isFile())
        return fail(error, QStringLiteral("%1: not a file").arg(path));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return fail(error, QStringLiteral("%1: cannot be opened (%2)").arg(path, f.errorString()));
    if (f.size() < kMinimumPages * kPageSize)
        return fail(error, QStringLiteral("%1: not an Access database (file too short)").arg(path));
    const QByteArray head = f.read(0x20);
    if (head.size() < 0x20 || head.at(0) != 0 ||
        (head.mid(4, 15) != "Standard Jet DB" && head.mid(4, 15) != "Standard ACE DB"))
        return fail(error, QStringLiteral("%1: not an Access database").arg(path));
    // Jet 3 files use 2048-byte pages and another text encoding; the seed
    // database is a Jet 4 file. Later versions share the Jet 4 layout.
    const unsigned char version = static_cast<unsigned char>(head.at(0x14));
    if (version < 1 || version > 6)
        return fail(error, QStringLiteral("%1: unsupported Access database version").arg(path));
    return true;
}

// ---------------------------------------------------------------------------
// The child's side: plain C and libmdb only (no Qt), the reply built in
// memory and written at the end.
//
// Reply: one status byte. 'R': column count, then each column name, then
// for each row 'r' and one value a column, then 'Z'. Any other status is a
// failure code. Counts and lengths are 32-bit little endian; a text is its
// length and its UTF-8 bytes.

enum : char {
    kRows = 'R',
    kRow = 'r',
    kEnd = 'Z',
    kCannotOpen = 'O',
    kNoCatalog = 'C',
    kNoTable = 'T',
    kBadTable = 'B',
    kTooLarge = 'L',
};

void put32(std::string& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(char((v >> (8 * i)) & 0xFF));
}

void putText(std::string& out, const char* s, std::size_t n)
{
    put32(out, std::uint32_t(n));
    out.append(s, n);
}

bool readableType(int type)
{
    return type != MDB_OLE && type != MDB_BINARY && type != MDB_COMPLEX;
}

std::string readInChild(const char* path, const char* tableName)
{
    MdbHandle* mdb = mdb_open(path, MDB_NOFLAGS);
    if (!mdb)
        return std::string(1, kCannotOpen);
    mdb_set_boolean_fmt_numbers(mdb);
    GPtrArray* catalog = mdb_read_catalog(mdb, MDB_TABLE);
    if (!catalog)
        return std::string(1, kNoCatalog);

    // Jet compares table names without regard to letter case; an exact
    // match is preferred.
    MdbCatalogEntry* entry = nullptr;
    for (int pass = 0; pass < 2 && !entry; ++pass) {
        for (guint i = 0; i < catalog->len; ++i) {
            auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(catalog, i));
            if (!e || e->object_type != MDB_TABLE)
                continue;
            if (pass == 0 ? std::strcmp(e->object_name, tableName) == 0
                          : g_ascii_strcasecmp(e->object_name, tableName) == 0) {
                entry = e;
                break;
            }
        }
    }
    if (!entry)
        return std::string(1, kNoTable);

    MdbTableDef* table = mdb_read_table(entry);
    if (!table || !mdb_read_columns(table) || !table->columns)
        return std::string(1, kBadTable);

    const guint columns = table->columns->len;
    std::string out(1, kRows);
    put32(out, columns);
    std::unique_ptr<std::unique_ptr<char[]>[]> values(new std::unique_ptr<char[]>[columns]);
    std::unique_ptr<int[]> lengths(new int[columns]());
    for (guint c = 0; c < columns; ++c) {
        auto* col = static_cast<MdbColumn*>(g_ptr_array_index(table->columns, c));
        putText(out, col->name, std::strlen(col->name));
        if (!readableType(col->col_type))
            continue;
        values[c].reset(new char[mdb->bind_size + 1]());
        mdb_bind_column(table, int(c) + 1, values[c].get(), &lengths[c]);
    }
    mdb_rewind_table(table);
    std::uint32_t rows = 0;
    while (rows < kMaxRows && mdb_fetch_row(table)) {
        out.push_back(kRow);
        for (guint c = 0; c < columns; ++c) {
            if (!values[c]) {
                putText(out, "", 0);
                continue;
            }
            const std::size_t n = std::min<std::size_t>(std::size_t(std::max(lengths[c], 0)), mdb->bind_size);
            putText(out, values[c].get(), n);
        }
        if (out.size() > kMaxReply)
            return std::string(1, kTooLarge);
        ++rows;
    }
    out.push_back(kEnd);
    // The process ends right after; libmdb's memory goes with it.
    return out;
}

[[noreturn]] void childMain(int fd, const char* path, const char* tableName)
{
    // libmdb reports damage on the standard streams; the parent reports it
    // its own way.
    const int devnull = ::open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        ::dup2(devnull, STDOUT_FILENO);
        ::dup2(devnull, STDERR_FILENO);
    }
    const std::string reply = readInChild(path, tableName);
    const char* p = reply.data();
    std::size_t left = reply.size();
    while (left > 0) {
        const ssize_t w = ::write(fd, p, left);
        if (w < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        p += w;
        left -= std::size_t(w);
    }
    ::_exit(0);
}

// ---------------------------------------------------------------------------
// The parent's side

// Runs the child and collects its reply; false when the child could not be
// started, died or ran out of time.
bool runChild(const QByteArray& path, const QByteArray& table, QByteArray& reply, QString& why)
{
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        why = QStringLiteral("cannot start the database reader (%1)")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        why = QStringLiteral("cannot start the database reader (%1)")
                  .arg(QString::fromLocal8Bit(std::strerror(errno)));
        ::close(fds[0]);
        ::close(fds[1]);
        return false;
    }
    if (pid == 0) {
        ::close(fds[0]);
        childMain(fds[1], path.constData(), table.constData());
    }
    ::close(fds[1]);

    QDeadlineTimer deadline(kReadTimeoutMs);
    bool timedOut = false;
    char buf[65536];
    for (;;) {
        pollfd pfd{fds[0], POLLIN, 0};
        const int r = ::poll(&pfd, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0) {
            timedOut = r == 0;
            break;
        }
        const ssize_t n = ::read(fds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        reply.append(buf, n);
        if (std::size_t(reply.size()) > kMaxReply + 16) {
            timedOut = true; // treat as runaway
            break;
        }
    }
    ::close(fds[0]);
    if (timedOut)
        ::kill(pid, SIGKILL);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (timedOut) {
        why = QStringLiteral("the database could not be read in time");
        return false;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        why = QStringLiteral("the database is damaged and cannot be read");
        return false;
    }
    return true;
}

class ReplyReader {
public:
    explicit ReplyReader(const QByteArray& d) : d_(d) {}
    bool u32(std::uint32_t& v)
    {
        if (pos_ + 4 > d_.size())
            return false;
        v = 0;
        for (int i = 0; i < 4; ++i)
            v |= std::uint32_t(static_cast<unsigned char>(d_[pos_ + i])) << (8 * i);
        pos_ += 4;
        return true;
    }
    bool text(QString& s)
    {
        std::uint32_t n = 0;
        if (!u32(n) || pos_ + qsizetype(n) > d_.size())
            return false;
        s = QString::fromUtf8(d_.constData() + pos_, qsizetype(n));
        pos_ += n;
        return true;
    }
    bool byte(char& c)
    {
        if (pos_ >= d_.size())
            return false;
        c = d_[pos_++];
        return true;
    }

private:
    const QByteArray& d_;
    qsizetype pos_ = 0;
};

class MdbSeedDatabase : public SeedDatabase {
public:
    explicit MdbSeedDatabase(QString path) : path_(std::move(path)) {}

    bool readTable(const QString& tableName, QList<SeedRecord>& rows, QString* error) override
    {
        rows.clear();
        if (!looksLikeDatabase(path_, error))
            return false;
        QByteArray reply;
        QString why;
        if (!runChild(QFile::encodeName(path_), tableName.toUtf8(), reply, why))
            return fail(error, QStringLiteral("%1: %2").arg(path_, why));

        ReplyReader in(reply);
        char status = 0;
        if (!in.byte(status))
            return fail(error, QStringLiteral("%1: the database is damaged and cannot be read").arg(path_));
        switch (status) {
        case kRows:
            break;
        case kCannotOpen:
            return fail(error, QStringLiteral("%1: cannot be read as an Access database").arg(path_));
        case kNoCatalog:
            return fail(error, QStringLiteral("%1: the table list cannot be read").arg(path_));
        case kNoTable:
            return fail(error, QStringLiteral("%1: table \"%2\" not found").arg(path_, tableName));
        case kTooLarge:
            return fail(error, QStringLiteral("%1: table \"%2\" is too large").arg(path_, tableName));
        default:
            return fail(error, QStringLiteral("%1: table \"%2\" cannot be read").arg(path_, tableName));
        }

        const QString damaged = QStringLiteral("%1: table \"%2\" cannot be read").arg(path_, tableName);
        std::uint32_t columns = 0;
        if (!in.u32(columns) || columns > 4096)
            return fail(error, damaged);
        QStringList names;
        for (std::uint32_t c = 0; c < columns; ++c) {
            QString n;
            if (!in.text(n))
                return fail(error, damaged);
            names.append(n);
        }
        QList<SeedRecord> read;
        for (;;) {
            char tag = 0;
            if (!in.byte(tag))
                return fail(error, damaged);
            if (tag == kEnd)
                break;
            if (tag != kRow)
                return fail(error, damaged);
            SeedRecord rec;
            rec.reserve(int(columns));
            for (std::uint32_t c = 0; c < columns; ++c) {
                QString value;
                if (!in.text(value))
                    return fail(error, damaged);
                rec.insert(names[int(c)], value);
            }
            read.append(std::move(rec));
        }
        rows = std::move(read);
        if (error)
            error->clear();
        return true;
    }

private:
    QString path_;
};

} // namespace

std::unique_ptr<SeedDatabase> openSeedDatabase(const QString& path)
{
    if (factory())
        return factory()(path);
    return std::make_unique<MdbSeedDatabase>(path);
}

void setSeedDatabaseFactory(std::function<std::unique_ptr<SeedDatabase>(const QString&)> f)
{
    factory() = std::move(f);
}

} // namespace tvx
