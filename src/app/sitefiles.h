#pragma once
// The site directory and the port settings of the program folder.
//
// "systemdat.txt" holds one 138-byte record a site (job): how to reach it by
// modem and over TCP. "commdat.txt" holds one 86-byte record: the serial
// ports, port delays and modem of this installation. Both are random-access
// files of fixed-width fields: a field is written left-aligned, blank-padded
// and cut at its width; a field never given a value holds NUL bytes and
// reads as empty; readers strip trailing blanks. Record numbers start at 1.
//
// When the site directory does not exist yet, both files are created and
// seeded from the seed database "plist.mdb".
//
// SiteDirectory is the file side of the connection window: it opens and
// seeds the files, collects the job folders as sites, looks a site up (adding
// it when missing), finds a site's job folder and saves the records. It
// touches no window; the connection window shows what it returns.

#include "common/fileerror.h"
#include "common/recordfile.h"
#include "seeddb/seeddb.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <functional>

namespace tvx {

// A fixed-width field of a record.
struct RecordField {
    int offset;
    int width;
};

// A record of Length bytes of fixed-width fields, as stored.
template <class Derived, int Length> struct FixedFieldRecord {
    static constexpr int kLength = Length;

    QByteArray bytes = QByteArray(kLength, '\0'); // as stored; NULs: never given

    // Cut or NUL-filled to kLength.
    static Derived fromBytes(QByteArrayView data)
    {
        Derived r;
        r.bytes = QByteArray(data.data(), std::min<qsizetype>(data.size(), kLength));
        r.bytes.append(QByteArray(kLength - r.bytes.size(), '\0'));
        return r;
    }
    // Field text with trailing blanks (and NULs) stripped.
    QString field(RecordField f) const { return record::fieldTrimmed(bytes, f.offset, f.width); }
    // Blank-padded and cut at the field's width (Windows-1252).
    void setField(RecordField f, const QString& text)
    {
        bytes.replace(f.offset, f.width, record::padField(text, f.width));
    }
};

// One record of the site directory.
struct siterecord : FixedFieldRecord<siterecord, 138> {
    static constexpr RecordField kName{0, 32};
    static constexpr RecordField kPhone{32, 32};
    static constexpr RecordField kBaud{64, 10};
    static constexpr RecordField kIpAddress{74, 32};
    static constexpr RecordField kPort{106, 32};

    QString name() const { return field(kName); }
    QString phone() const { return field(kPhone); }
    QString baud() const { return field(kBaud); }
    QString ipAddress() const { return field(kIpAddress); }
    QString port() const { return field(kPort); }
    void setName(const QString& t) { setField(kName, t); }
    void setPhone(const QString& t) { setField(kPhone, t); }
    void setBaud(const QString& t) { setField(kBaud, t); }
    void setIpAddress(const QString& t) { setField(kIpAddress, t); }
    void setPort(const QString& t) { setField(kPort, t); }
};

// The single record of the port settings.
struct portrecord : FixedFieldRecord<portrecord, 86> {
    static constexpr RecordField kDirectPort{0, 2};   // comText1
    static constexpr RecordField kSetupString{2, 32}; // comText2
    static constexpr RecordField kModemPort{34, 2};   // modemcomm
    static constexpr RecordField kModemType{36, 40};  // mtype
    static constexpr RecordField kModemDelay{76, 5};  // mtim
    static constexpr RecordField kDirectDelay{81, 5}; // dtime

    QString directPort() const { return field(kDirectPort); }
    QString setupString() const { return field(kSetupString); }
    QString modemPort() const { return field(kModemPort); }
    QString modemType() const { return field(kModemType); }
    QString modemDelay() const { return field(kModemDelay); }
    QString directDelay() const { return field(kDirectDelay); }
    void setDirectPort(const QString& t) { setField(kDirectPort, t); }
    void setSetupString(const QString& t) { setField(kSetupString, t); }
    void setModemPort(const QString& t) { setField(kModemPort, t); }
    void setModemType(const QString& t) { setField(kModemType, t); }
    void setModemDelay(const QString& t) { setField(kModemDelay, t); }
    void setDirectDelay(const QString& t) { setField(kDirectDelay, t); }
};

namespace sitefiles {

// The site directory holds at most this many sites.
constexpr int kMaxSites = 500;
// The largest site directory (and its converted copy) that is read: room
// for several times the sites it holds in the older, longer records. The
// port settings are one record of fixed length, read from a file of any
// size.
constexpr qint64 kSiteDirectoryBytes = 1024 * 1024;
// A site added by a lookup: baud rate, TCP port and the address. The address
// is the loopback address, so a new site never points at somebody's host
// until the user enters the site's own address.
inline constexpr const char* kDefaultBaud = "2400";
inline constexpr const char* kDefaultPort = "4765";
inline constexpr const char* kDefaultIpAddress = "127.0.0.1";

QString siteDirectoryPath(); // systemdat.txt in the program folder
QString portSettingsPath();  // commdat.txt in the program folder
QString seedDatabasePath();  // plist.mdb in the program folder

// Whether the name field of a site record holds name exactly: at most 32
// bytes of Windows-1252 and no blank at its end (a stored name is read
// without its trailing blanks). A site stored under a name cut, changed or
// stripped would never be found again, and could be found by the folder
// whose name it was made into.
bool nameFits(const QString& name);
// What the user is told of a job folder whose name does not fit: its
// settings are not kept until it is renamed.
QString unfitNameText(const QString& name);

// Every whole record of the site directory (a trailing record cut short is
// left out; cut tells whether there is one). A missing file is error 53.
bool readSites(QList<siterecord>& out, FileError* err, bool* cut = nullptr);
// The record number a new site takes: after the last record, after one cut
// short too (whose bytes stay, completed with NULs).
int newSiteRecord(const QList<siterecord>& sites, bool cut);
// Writes record recNo (1-based), extending the file when needed.
bool putSite(int recNo, const siterecord& rec, FileError* err);
// Appends the record after the last record (see newSiteRecord); recNo
// receives its number. Like every change of the site directory, it is read,
// made and written by one member at a time, so two members' new sites take
// two records.
bool appendSite(const siterecord& rec, int* recNo, FileError* err);

// Renames a job with its site record, under the hold every change of the
// site directory takes. renameFolder renames the job's folder; when it
// fails (false), nothing else is changed. Then the record a lookup of
// oldName finds becomes the one a lookup of newName finds: named newName,
// with its phone, baud, address and port as they were. It is renamed in
// its place; where a record of newName stands before it (one left by a
// folder gone since), the two change places, so that nothing stored is
// lost. False, with err, when the folder was renamed and the record could
// not be moved: it stays under oldName.
bool renameJobSite(const QString& oldName, const QString& newName, const std::function<bool()>& renameFolder,
                   FileError* err);

// Record 1 of the port settings, from a file of any size; a short or empty
// file leaves the missing bytes NUL. A missing file is error 53.
bool readPortSettings(portrecord& out, FileError* err);
// Writes record 1 of the port settings (bytes after it are kept).
bool writePortSettings(const portrecord& rec, FileError* err);

// The status text of a site directory that is there and cannot be read.
QString unreadSiteDirectoryText(const FileError& e);

// Converts a site directory of the older format (181-byte records: the five
// fields followed by a 3- and a 40-character field) into "systemdat2.txt"
// of 138-byte records: record k of the new file gets the five fields of
// every whole older record k; records of the new file past them are kept.
bool convertsysfile(FileError* err);

// What is shown when the seed database cannot be read: "Database Error  "
// and the reason.
QString databaseReport(const QString& reason);

// A field of a seed-table row; the database compares field names without
// regard to letter case. A missing field reads as empty.
QString seedField(const SeedRecord& row, const QString& name);

// The defaults a new job's site takes: "ipaddress" and "port" of the first
// row of "System Numbers". False with a reason when the database or table
// cannot be read; true with empty texts when the table is empty.
bool newJobDefaults(QString& ipAddress, QString& port, QString* error);

} // namespace sitefiles

class SiteDirectory {
public:
    // Status texts of the lookup.
    static const QString kSystemFileOpened;
    static const QString kSystemAdded;
    static const QString kDirectoryFull;

    // ---- Opening (window start) ---------------------------------------

    struct OpenResult {
        bool seeded = false;        // the site directory was created (and seeded when possible)
        bool fillPortBoxes = false; // show port() in the six port boxes
        int seededSites = 0;
        // Problems while opening or seeding, for the status box; the
        // window goes on with what could be done.
        QStringList reports;
        FileError error; // the first file error, if any
    };
    // Opens the site directory and port settings; creates and seeds both
    // from plist.mdb when the site directory does not exist.
    OpenResult openfile();

    // ---- Collecting the sites -------------------------------------------

    // The job folders (full paths, in list order); returns the job names
    // (each folder's own name) for the site list and the autocomplete box.
    QStringList addsystem(const QStringList& jobFolderPaths);
    const QStringList& jobPaths() const { return jobPaths_; }
    const QStringList& jobNames() const { return jobNames_; }
    int lastJob() const { return int(jobNames_.size()) - 1; }

    // ---- Looking up a site ---------------------------------------------

    struct Lookup {
        enum Outcome {
            Found,    // record shown; the status texts, then chkpath
            Added,    // new record written and shown; the status texts, then chkpath
            NotAdded, // not found and nothing to add: the lookup ends
            Full,     // not found and the directory is full: nothing added
            Failed,   // file error: show errorText() and end
            // The name searched for (or the one to be added) does not fit a
            // record (sitefiles::nameFits): no record is taken as the site's
            // and none is added. The boxes show a new site's values, which
            // are not kept; the status text tells the user to rename the
            // folder; then chkpath.
            Unfit,
        } outcome = NotAdded;
        int recordNumber = 0;
        siterecord record;       // Found / Added: the five boxes show its fields
        QStringList statusTexts; // in order, each replacing the previous one
        FileError error;
        // The status text of a failed lookup: error number, description,
        // "    Prg Pos = " and the position mark.
        QString errorText(const QString& mark = QString()) const;
        bool runChkpath() const { return outcome == Found || outcome == Added || outcome == Unfit; }
    };
    // Looks searchName up among records 1-500 (record names stripped of
    // trailing blanks, exact and case-sensitive). When missing and
    // autoTypeText is not empty, adds a record for autoTypeText after the
    // last record. A name that does not fit a record is never looked up nor
    // added (Unfit).
    Lookup findsysname(const QString& searchName, const QString& autoTypeText);

    // ---- Pointing the job store at the site --------------------------

    // The first collected job whose name equals the text (trailing blanks
    // stripped), or -1. A job named exactly as the text comes first: a
    // folder whose name ends in a blank is its own site, not the one of the
    // name without it.
    int chkpath(const QString& sysnameText) const;
    // The status text of a failed step of the job selection.
    static QString chkpathErrorText(const FileError& err, int mark);

    // ---- Saving -----------------------------------------------------------

    struct SiteFields {
        QString systemName; // openjob.systemname
        QString baud;       // baudbox
        QString ipAddress;  // ipaddress
        QString phone;      // Phonenum
        QString port;       // portbox
    };
    struct PortFields {
        QString directPort;  // comText1
        QString setupString; // comText2
        QString modemType;   // mtype
        QString modemPort;   // modemcomm
        QString modemDelay;  // mtim
        QString directDelay; // dtime
    };
    // Writes the port settings, then the site record at the current record
    // number. The site record is written only when the current record is
    // the site last found or added by a lookup (or last saved), or when it
    // is the record right after the directory's last one (an addition that
    // replaces nothing); so a save before any lookup never overwrites
    // another site's record.
    // A site found or added keeps its name: of its fields, only those whose
    // box text differs from what the window was shown are written, into the
    // bytes the record has on disk, and only while that record still holds
    // the site. A job picked elsewhere meanwhile (site.systemName) never
    // goes into this site's place, and a save with nothing changed writes
    // nothing.
    // A site whose name does not fit a record (sitefiles::nameFits) is not
    // added: notKept gets the text that tells the user why.
    // A site directory that is there and cannot be read: nothing is
    // written, the port settings neither.
    // siteWritten tells whether it was written. The site directory is read
    // and written by one member at a time, as by every change of it.
    bool savecommdat(const SiteFields& site, const PortFields& ports, FileError* err,
                     bool* siteWritten = nullptr, QString* notKept = nullptr);

    // ---- State ---------------------------------------------------------------

    int currentRecord() const { return current_; }
    bool siteChosen() const { return chosen_; }
    const portrecord& port() const { return port_; }

private:
    // A site as a lookup adds it (without a name when name is empty).
    static siterecord newSite(const QString& name);

    int current_ = 1;
    bool chosen_ = false; // current_ was found or added by a lookup
    siterecord held_;     // chosen_: the record as the window was shown it
    portrecord port_;
    QStringList jobPaths_;
    QStringList jobNames_;
};

} // namespace tvx
