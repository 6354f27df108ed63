#include "app/sitefiles.h"

#include "common/cp1252.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "common/userfile.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <unistd.h>

namespace tvx {

namespace {

// Seed-table field names.
const QString kSystemNumbers = QStringLiteral("System Numbers");
const QString kBoardData = QStringLiteral("BoardData");

// Each change of the site directory is read, made and written by one member
// at a time, for as long as one of these lives: two members changing two
// sites at once, or making two jobs, both keep their change. The hold is on
// the folder that holds the directory (where a link leads to it), since the
// file itself is replaced by each save. A folder that cannot be opened is
// changed without.
class ChangeHold {
public:
    ChangeHold()
    {
        const QFileInfo site(sitefiles::siteDirectoryPath());
        const QString target = site.canonicalFilePath();
        const QString folder = target.isEmpty() ? site.absolutePath() : QFileInfo(target).absolutePath();
        fd_ = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd_ >= 0)
            holdWhileInUse(fd_, true);
    }
    ~ChangeHold()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    ChangeHold(const ChangeHold&) = delete;
    ChangeHold& operator=(const ChangeHold&) = delete;

private:
    int fd_ = -1;
};

// The name a lookup compares: the stored name without its trailing blanks.
QString lookupName(const siterecord& rec)
{
    QString name = record::fieldText(rec.bytes, siterecord::kName.offset, siterecord::kName.width);
    while (name.endsWith(u' '))
        name.chop(1);
    return name;
}

// The first of the records a lookup examines that is named name, or -1.
qsizetype firstNamed(const QList<siterecord>& recs, const QString& name)
{
    const qsizetype examined = std::min<qsizetype>(recs.size(), sitefiles::kMaxSites);
    for (qsizetype i = 0; i < examined; ++i)
        if (lookupName(recs[i]) == name)
            return i;
    return -1;
}

} // namespace

// ---------------------------------------------------------------------------
// Files

namespace sitefiles {

QString siteDirectoryPath()
{
    return inProgramFolder(QStringLiteral("systemdat.txt"));
}
QString portSettingsPath()
{
    return inProgramFolder(QStringLiteral("commdat.txt"));
}
QString seedDatabasePath()
{
    return inProgramFolder(QStringLiteral("plist.mdb"));
}

bool nameFits(const QString& name)
{
    const QByteArray bytes = toCp1252(name);
    return bytes.size() <= siterecord::kName.width && fromCp1252(bytes) == name && !name.endsWith(u' ');
}

QString unfitNameText(const QString& name)
{
    return QStringLiteral("The Settings Of ") + name +
           QStringLiteral(
               " Cannot Be Kept: A Site Name May Hold At Most 32 Characters Of The Windows Character "
               "Set, With No Blank At Its End. Rename The Job Folder (Edit Job) To Keep Them");
}

namespace {
// The whole records of the site directory's content.
QList<siterecord> recordsOf(const QByteArray& data)
{
    QList<siterecord> out;
    out.reserve(data.size() / siterecord::kLength);
    for (qsizetype off = 0; off + siterecord::kLength <= data.size(); off += siterecord::kLength)
        out.append(siterecord::fromBytes(QByteArrayView(data).sliced(off, siterecord::kLength)));
    return out;
}
} // namespace

bool readSites(QList<siterecord>& out, FileError* err, bool* cut)
{
    QByteArray data;
    if (!readUserFile(siteDirectoryPath(), kSiteDirectoryBytes, data, err))
        return false;
    out = recordsOf(data);
    if (cut)
        *cut = data.size() % siterecord::kLength != 0;
    return true;
}

int newSiteRecord(const QList<siterecord>& sites, bool cut)
{
    // A record cut short keeps its bytes: the new one goes after it.
    return int(sites.size()) + (cut ? 2 : 1);
}

bool putSite(int recNo, const siterecord& rec, FileError* err)
{
    return record::putRecord(siteDirectoryPath(), siterecord::kLength, kSiteDirectoryBytes, recNo, rec.bytes, err);
}

bool appendSite(const siterecord& rec, int* recNo, FileError* err)
{
    const ChangeHold hold;
    QList<siterecord> sites;
    bool cut = false;
    if (namePresent(siteDirectoryPath()) && !readSites(sites, err, &cut))
        return false;
    const int n = newSiteRecord(sites, cut);
    if (!putSite(n, rec, err))
        return false;
    if (recNo)
        *recNo = n;
    return true;
}

bool renameJobSite(const QString& oldName, const QString& newName, const std::function<bool()>& renameFolder,
                   FileError* err)
{
    const ChangeHold hold;
    if (!renameFolder())
        return true;
    if (err)
        *err = {};
    if (!namePresent(siteDirectoryPath()))
        return true;
    QByteArray data;
    if (!readUserFile(siteDirectoryPath(), kSiteDirectoryBytes, data, err))
        return false;
    const QList<siterecord> recs = recordsOf(data);
    const qsizetype from = firstNamed(recs, oldName);
    if (from < 0)
        return true;
    siterecord moved = recs[from];
    moved.setName(newName);
    const qsizetype before = firstNamed(recs, newName);
    qsizetype to = from;
    if (before >= 0 && before < from) {
        data.replace(from * siterecord::kLength, siterecord::kLength, recs[before].bytes);
        to = before;
    }
    data.replace(to * siterecord::kLength, siterecord::kLength, moved.bytes);
    return writeFileAtomic(siteDirectoryPath(), data, err);
}

bool readPortSettings(portrecord& out, FileError* err)
{
    // One record of fixed length: the file's size is no bar, and what it
    // holds past the record is kept by every save.
    QByteArray data;
    if (!readUserFileHead(portSettingsPath(), portrecord::kLength, data, nullptr, err))
        return false;
    out = portrecord::fromBytes(data);
    return true;
}

bool writePortSettings(const portrecord& rec, FileError* err)
{
    return writeFileHead(portSettingsPath(), rec.bytes, err);
}

bool convertsysfile(FileError* err)
{
    constexpr int kOldLength = 181;
    QList<QByteArray> old;
    if (namePresent(siteDirectoryPath()) &&
        !record::readRecords(siteDirectoryPath(), kOldLength, kSiteDirectoryBytes, old, err))
        return false;
    const QString target = inProgramFolder(QStringLiteral("systemdat2.txt"));
    QByteArray data;
    if (namePresent(target) && !readUserFile(target, kSiteDirectoryBytes, data, err))
        return false;
    for (qsizetype k = 0; k < old.size(); ++k) {
        const qsizetype off = k * siterecord::kLength;
        if (data.size() < off + siterecord::kLength)
            data.append(QByteArray(off + siterecord::kLength - data.size(), '\0'));
        data.replace(off, siterecord::kLength, old[k].left(siterecord::kLength));
    }
    return writeFileAtomic(target, data, err);
}

QString unreadSiteDirectoryText(const FileError& e)
{
    return QStringLiteral("The Site Directory ") + QFileInfo(siteDirectoryPath()).fileName() +
           QStringLiteral(" Cannot Be Read (") + e.description +
           QStringLiteral("): Neither It Nor The Port Settings Will Be Saved\r\n");
}

QString databaseReport(const QString& reason)
{
    return QStringLiteral("Database Error  ") + reason;
}

QString seedField(const SeedRecord& row, const QString& name)
{
    const auto exact = row.constFind(name);
    if (exact != row.constEnd())
        return exact.value();
    for (auto it = row.constBegin(); it != row.constEnd(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return {};
}

bool newJobDefaults(QString& ipAddress, QString& port, QString* error)
{
    ipAddress.clear();
    port.clear();
    QList<SeedRecord> rows;
    if (!openSeedDatabase(seedDatabasePath())->readTable(kSystemNumbers, rows, error))
        return false;
    if (!rows.isEmpty()) {
        ipAddress = seedField(rows.first(), QStringLiteral("ipaddress"));
        port = seedField(rows.first(), QStringLiteral("port"));
    }
    return true;
}

} // namespace sitefiles

// ---------------------------------------------------------------------------
// The connection window's file side

const QString SiteDirectory::kSystemFileOpened = QStringLiteral("System File Opened \r\n");
const QString SiteDirectory::kSystemAdded = QStringLiteral(
    "The Current System and System Name did not match Current System Name was Added to Database. \r\n");
const QString SiteDirectory::kDirectoryFull =
    QStringLiteral("The System File is Full (500 Systems) Current System Name was not Added. \r\n");

SiteDirectory::OpenResult SiteDirectory::openfile()
{
    OpenResult res;
    current_ = 1;
    chosen_ = false;
    port_ = portrecord();
    auto note = [&res](const FileError& e) {
        if (!res.error)
            res.error = e;
        res.reports.append(e.text());
    };

    const QString sitePath = sitefiles::siteDirectoryPath();
    const QString portPath = sitefiles::portSettingsPath();

    // A site directory that is there, even as a link whose target cannot be
    // reached, is no first start.
    auto openExisting = [&]() {
        OpenResult there;
        FileError e;
        QList<siterecord> sites;
        if (!sitefiles::readSites(sites, &e)) {
            // Neither it nor the port settings are written until it can be
            // read (savecommdat reads it again first).
            there.error = e;
            there.reports.append(sitefiles::unreadSiteDirectoryText(e));
            if (namePresent(portPath) && sitefiles::readPortSettings(port_, &e))
                there.fillPortBoxes = true;
            return there;
        }
        if ((!namePresent(portPath) && !writeFileAtomic(portPath, {}, &e)) ||
            !sitefiles::readPortSettings(port_, &e)) {
            there.error = e;
            there.reports.append(e.text());
        }
        there.fillPortBoxes = true;
        return there;
    };
    if (namePresent(sitePath))
        return openExisting();

    // First start: a new site directory, seeded from "System Numbers". The
    // table's first row is passed over: rows 2, 3, ... become records 1, 2, ...
    res.seeded = true;
    const QString dbPath = sitefiles::seedDatabasePath();
    const bool haveDb = QFileInfo::exists(dbPath);
    QByteArray sites;
    if (haveDb) {
        QList<SeedRecord> rows;
        QString why;
        if (!openSeedDatabase(dbPath)->readTable(kSystemNumbers, rows, &why)) {
            res.reports.append(sitefiles::databaseReport(why));
        } else {
            for (qsizetype i = 1; i < rows.size(); ++i) {
                if (res.seededSites >= sitefiles::kMaxSites) {
                    res.reports.append(sitefiles::databaseReport(
                        QStringLiteral("only the first %1 systems were taken").arg(sitefiles::kMaxSites)));
                    break;
                }
                const SeedRecord& row = rows[i];
                siterecord rec;
                auto copy = [&](RecordField f, const char* name) {
                    const QString v = sitefiles::seedField(row, QString::fromLatin1(name));
                    if (!v.isEmpty())
                        rec.setField(f, v);
                };
                copy(siterecord::kName, "System Name");
                copy(siterecord::kPhone, "Phone#");
                copy(siterecord::kBaud, "pollfilename");
                // Older seed tables have no address fields.
                if (row.size() >= 7) {
                    copy(siterecord::kIpAddress, "ipaddress");
                    copy(siterecord::kPort, "port");
                }
                sites += rec.bytes;
                ++res.seededSites;
            }
        }
    }
    FileError e;
    {
        // Another member's first start may have made it meanwhile: theirs
        // is kept, and read.
        const ChangeHold hold;
        if (namePresent(sitePath))
            return openExisting();
        if (!writeFileAtomic(sitePath, sites, &e)) {
            note(e);
            res.seededSites = 0;
        }
    }
    current_ = res.seededSites + 1;

    // The port settings take the first "BoardData" row's board address and
    // board name as direct port and set-up string.
    if (haveDb) {
        QList<SeedRecord> rows;
        QString why;
        if (!openSeedDatabase(dbPath)->readTable(kBoardData, rows, &why)) {
            res.reports.append(sitefiles::databaseReport(why));
        } else if (!rows.isEmpty()) {
            const QString address = sitefiles::seedField(rows.first(), QStringLiteral("boardaddress"));
            const QString name = sitefiles::seedField(rows.first(), QStringLiteral("boardname"));
            if (!address.isEmpty())
                port_.setDirectPort(address);
            if (!name.isEmpty())
                port_.setSetupString(name);
        }
    }
    if (!sitefiles::writePortSettings(port_, &e))
        note(e);
    return res;
}

QStringList SiteDirectory::addsystem(const QStringList& jobFolderPaths)
{
    jobPaths_.clear();
    jobNames_.clear();
    for (const QString& path : jobFolderPaths) {
        QString p = path;
        while (p.size() > 1 && (p.endsWith(u'/') || p.endsWith(u'\\')))
            p.chop(1);
        jobPaths_.append(path);
        jobNames_.append(QFileInfo(p).fileName());
    }
    return jobNames_;
}

QString SiteDirectory::Lookup::errorText(const QString& mark) const
{
    return QString::number(error.number) + error.description + QStringLiteral("    Prg Pos = ") + mark;
}

SiteDirectory::Lookup SiteDirectory::findsysname(const QString& searchName, const QString& autoTypeText)
{
    Lookup res;
    const ChangeHold hold; // an addition goes where the directory ends when it is written
    QList<siterecord> recs;
    bool cut = false;
    FileError e;
    if (namePresent(sitefiles::siteDirectoryPath()) && !sitefiles::readSites(recs, &e, &cut)) {
        res.outcome = Lookup::Failed;
        res.error = e;
        return res;
    }
    // Not found (or not to be looked for): the next record is the place of
    // an addition.
    auto notFound = [&] {
        current_ = sitefiles::newSiteRecord(recs, cut);
        chosen_ = false;
        res.recordNumber = current_;
    };
    // A name a record cannot hold: no record is this site's (one that looks
    // like it is another folder's), and one added for it would be stored
    // under another name, never to be found by this one. The boxes show a
    // new site's values, kept nowhere.
    auto unfit = [&](const QString& name) {
        notFound();
        res.outcome = Lookup::Unfit;
        res.record = newSite(QString());
        res.statusTexts = {sitefiles::unfitNameText(name) + QStringLiteral("\r\n")};
        return res;
    };
    if (!sitefiles::nameFits(searchName))
        return unfit(searchName);

    // Only the stored name loses its trailing blanks before the comparison.
    if (const qsizetype i = firstNamed(recs, searchName); i >= 0) {
        current_ = int(i) + 1;
        chosen_ = true;
        held_ = recs[i];
        res.outcome = Lookup::Found;
        res.recordNumber = current_;
        res.record = recs[i];
        res.statusTexts = {kSystemFileOpened};
        return res;
    }

    notFound();
    if (autoTypeText.isEmpty()) {
        res.outcome = Lookup::NotAdded;
        return res;
    }
    if (!sitefiles::nameFits(autoTypeText))
        return unfit(autoTypeText);
    if (current_ > sitefiles::kMaxSites) {
        res.outcome = Lookup::Full;
        res.statusTexts = {kDirectoryFull};
        return res;
    }
    const siterecord rec = newSite(autoTypeText);
    if (!sitefiles::putSite(current_, rec, &e)) {
        res.outcome = Lookup::Failed;
        res.error = e;
        return res;
    }
    chosen_ = true;
    held_ = rec;
    res.outcome = Lookup::Added;
    res.record = rec;
    res.statusTexts = {kSystemAdded, kSystemFileOpened};
    return res;
}

siterecord SiteDirectory::newSite(const QString& name)
{
    siterecord rec;
    if (!name.isEmpty())
        rec.setName(name);
    rec.setPhone(QString());
    rec.setBaud(QString::fromLatin1(sitefiles::kDefaultBaud));
    rec.setIpAddress(QString::fromLatin1(sitefiles::kDefaultIpAddress));
    rec.setPort(QString::fromLatin1(sitefiles::kDefaultPort));
    return rec;
}

int SiteDirectory::chkpath(const QString& sysnameText) const
{
    if (const qsizetype exact = jobNames_.indexOf(sysnameText); exact >= 0)
        return int(exact);
    QString name = sysnameText;
    while (name.endsWith(u' '))
        name.chop(1);
    return int(jobNames_.indexOf(name));
}

QString SiteDirectory::chkpathErrorText(const FileError& err, int mark)
{
    return QString::number(err.number) + err.description + QStringLiteral("    chkpath Prg Pos = ") +
           QString::number(mark);
}

bool SiteDirectory::savecommdat(const SiteFields& site, const PortFields& ports, FileError* err,
                                bool* siteWritten, QString* notKept)
{
    if (siteWritten)
        *siteWritten = false;
    if (notKept)
        notKept->clear();
    auto trimmed = [](QString s) {
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    };
    const ChangeHold hold; // the record is written into the directory as it is now
    // A site directory that is there and cannot be read: nothing is
    // written, the port settings neither.
    QList<siterecord> recs;
    bool cut = false;
    if (namePresent(sitefiles::siteDirectoryPath()) && !sitefiles::readSites(recs, err, &cut))
        return false;
    port_.setDirectPort(trimmed(ports.directPort));
    port_.setSetupString(trimmed(ports.setupString));
    port_.setModemType(trimmed(ports.modemType));
    port_.setModemPort(trimmed(ports.modemPort));
    port_.setModemDelay(trimmed(ports.modemDelay));
    port_.setDirectDelay(trimmed(ports.directDelay));
    if (!sitefiles::writePortSettings(port_, err))
        return false;

    // Which record may be written: the site the lookup found or added, or
    // a new record right after the last one. Anything else would replace
    // another site's record with this site's name and settings.
    if (err)
        *err = {};
    if (chosen_) {
        // The site's own record, as it is on disk now, takes the fields the
        // user changed; its name stays.
        if (current_ > recs.size() || recs[current_ - 1].name() != held_.name())
            return true;
        siterecord rec = recs[current_ - 1];
        const struct {
            RecordField field;
            const QString& box;
        } fields[] = {{siterecord::kBaud, site.baud},
                      {siterecord::kIpAddress, site.ipAddress},
                      {siterecord::kPhone, site.phone},
                      {siterecord::kPort, site.port}};
        for (const auto& f : fields)
            if (f.box != held_.field(f.field))
                rec.setField(f.field, f.box);
        if (rec.bytes == recs[current_ - 1].bytes)
            return true;
        if (!sitefiles::putSite(current_, rec, err))
            return false;
        held_ = rec;
    } else {
        const bool append = current_ == sitefiles::newSiteRecord(recs, cut) && current_ <= sitefiles::kMaxSites;
        if (!append)
            return true;
        if (!sitefiles::nameFits(site.systemName)) {
            if (notKept)
                *notKept = sitefiles::unfitNameText(site.systemName);
            return true;
        }
        siterecord rec;
        rec.setName(site.systemName);
        rec.setBaud(site.baud);
        rec.setIpAddress(site.ipAddress);
        rec.setPhone(site.phone);
        rec.setPort(site.port);
        if (!sitefiles::putSite(current_, rec, err))
            return false;
        chosen_ = true; // later saves keep to this record
        held_ = rec;
    }
    if (siteWritten)
        *siteWritten = true;
    return true;
}

} // namespace tvx
