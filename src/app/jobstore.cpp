#include "app/jobstore.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/recordlayout.h"
#include "app/scaling.h"
#include "app/sitefiles.h"
#include "app/titles.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "common/savecopy.h"
#include "common/userfile.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>

namespace tvx::jobstore {

void showBoardFiles(FileListBox* list, const QString& dir)
{
    list->setPath(dir);
    list->setPattern(QString::fromLatin1(kBoardPattern));
}

// ---------------------------------------------------------------------------
// Record map

namespace {
using E = Member::Extra;
} // namespace

const std::vector<Member>& recordMap()
{
    static const std::vector<Member> map = {
        {"holiday", "savehol", "openhol", "hsdbload", {"hsdbopen"}, Copy::Numeric, {{"holiList", {{1, 38}}}}},
        {"daily",
         "savedaily",
         "opendaily",
         "dsdbload",
         {"dsdbopen", "loadtempvar"},
         Copy::Numeric,
         {{"dsList", {{39, 448}}}}},
        {"tolvanex",
         "savetolvanex",
         "opentolvanex",
         "tvxdbload",
         {"tvxdbopen"},
         Copy::Text,
         {{"tvxList", {{1487, 1508}}}}},
        {"setpoint",
         "savesetpoint",
         "opensetpoint",
         "sodbload",
         {"sodbopen", "loadinputlist", "loadtempvar"},
         Copy::Numeric,
         {{"soList", {{449, 504}}}}},
        {"dostat",
         "savevav",
         "openvav",
         "vavdbload",
         {"vavdbopen"},
         Copy::Numeric,
         {{"vavlist", {{1603, 1639}}}}},
        {"kwh_int",
         "savekwh",
         "openkwh",
         "kwhdbload",
         {"kwhdbopen"},
         Copy::Numeric,
         {{"kwhList", {{513, 515}}}, {"meterlist", {{932, 937}}}}},
        {"pboverride",
         "savepboverride",
         "openpboverride",
         "pbdbload",
         {"pbdbopen", "loadinputlist", "pbdisplay"},
         Copy::Numeric,
         {{"pbList", {{516, 532}}}}},
        {"demand",
         "savedemand",
         "opendemand",
         "lsdbload",
         {"lsdbopen"},
         Copy::Numeric,
         {{"lslist", {{533, 584}, {1641, 1657}}}}},
        {"alarm",
         "savealarm",
         "openalarm",
         "aldbload",
         {"aldbopen", "loadtempvar"},
         Copy::Numeric,
         {{"alList", {{585, 610}}}, {"adolist", {{1234, 1261}}}}},
        {"didoalarms",
         "savedidoalarm",
         "opendidoalarm",
         "didodbload",
         {"didodbopen"},
         Copy::Numeric,
         {{"didolist", {{1380, 1418}, {1419, 1461}}}},
         {{"didolist", {{1488, 1536}, {1537, 1601}}}}},
        {"hismode",
         "savehismode",
         "openhismode",
         "hmdbload",
         {"hmdbopen"},
         Copy::Numeric,
         {{"hmList", {{611, 611}, {1299, 1348}}}},
         {},
         E::HistoryMode},
        {"Access",
         "saveaccess",
         "openaccess",
         "accessdbload",
         {"accessdbopen"},
         Copy::Text,
         {{"accList", {{631, 804}}}},
         {},
         E::AccessPosition},
        {"locking",
         "savelocking",
         "openlocking",
         "oldbload",
         {"oldbopen"},
         Copy::Text,
         {{"lockList", {{1265, 1277}, {1349, 1379}}}}},
        {"reset",
         "savereset",
         "openreset",
         "rstdbload",
         {"rstdbopen"},
         Copy::Text,
         {{"rstList", {{816, 865}}}}},
        {"leadlag",
         "saveleadlag",
         "openleadlag",
         "lldbload",
         {"lldbopen"},
         Copy::Text,
         {{"ldlglist", {{866, 883}}}}},
        {"analogout",
         "saveanalogout",
         "openanalogout",
         "aodbload",
         {"aodbopen", "loadtempvar"},
         Copy::Text,
         {{"aolist", {{884, 923}, {1479, 1486}}}}},
        {"litecontrol",
         "savelitecontrol",
         "openlitecontrol",
         "lsdbload",
         {"lsdbopen", "lsdisplay"},
         Copy::Text,
         {{"lslist", {{938, 1110}, {1281, 1298}, {1463, 1470}}}}},
        {"iosetup",
         "saveiosetup",
         "openiosetup",
         "iodbload",
         {"iodbopen"},
         Copy::Text,
         {{"ioList", {{1111, 1150}}},
          {"moflist", {{1208, 1224}, {1470, 1478}}},
          {"salist", {{1225, 1233}, {1487, 1487}}}}},
        {"kwstat",
         "savekwstat",
         "openkwstat",
         "dmdbload",
         {"dmdbopen"},
         Copy::Text,
         {{"dmlist", {{1160, 1175}}}}},
        {"kwhbilling",
         "savebillstat",
         "openbillstat",
         "billdbload",
         {"billdbopen"},
         Copy::Text,
         {{"billList", {{1658, 1695}}}}},
        {"globalcomm",
         "saveglobalcomm",
         "openglobalcomm",
         "gsdbload",
         {"gsdbopen"},
         Copy::Text,
         {{"gslist", {{1262, 1264}}}}},
    };
    return map;
}

const Member* memberForWindow(const QString& window)
{
    for (const Member& m : recordMap())
        if (window == QLatin1String(m.window))
            return &m;
    return nullptr;
}

const Member* memberForProcedure(const QString& proc)
{
    for (const Member& m : recordMap())
        if (proc == QLatin1String(m.saveProc) || proc == QLatin1String(m.openProc))
            return &m;
    return nullptr;
}

const std::vector<ListMap>& listsAt(const Member& m, double firmwareVersion)
{
    if (!m.listsFrom32.empty() && firmwareVersion >= 32)
        return m.listsFrom32;
    return m.lists;
}

bool setSaved(const Member& m, const QStringList& records, double firmwareVersion, const QStringList& lists)
{
    const auto shared = [&m, firmwareVersion](int r) {
        for (const Member& other : recordMap()) {
            if (&other == &m)
                continue;
            for (const ListMap& l : listsAt(other, firmwareVersion))
                for (const Segment& seg : l.segments)
                    if (r >= seg.first && r <= seg.last)
                        return true;
        }
        return false;
    };
    for (const ListMap& l : listsAt(m, firmwareVersion)) {
        if (!lists.isEmpty() && !lists.contains(QString::fromLatin1(l.list)))
            continue;
        for (const Segment& seg : l.segments)
            for (int r = seg.first; r <= seg.last; ++r) {
                QString text = records.value(r - 1);
                text.remove(QChar(0));
                if (!text.trimmed().isEmpty() && !shared(r))
                    return true;
            }
    }
    return false;
}

namespace {

[[noreturn]] void raise(int number)
{
    throw RunFailure(runerror::make(number));
}

// The window of that name as a data-set window; nullptr when the program has
// none. A window of that name that is no data-set window cannot serve.
DataSetWindow* findDataSetWindow(const QString& name)
{
    if (Window* w = WindowRegistry::instance().find(name)) {
        auto* d = qobject_cast<DataSetWindow*>(w);
        if (!d)
            raise(runerror::kNoSuchMember);
        return d;
    }
    return dataSetWindow(name);
}

std::uint8_t byteOf(const QString& text)
{
    const auto v = textToByte(text);
    if (!v)
        raise(runerror::kOverflow);
    return *v;
}

std::int16_t int16Of(const QString& text)
{
    const auto v = textToInt16(text);
    if (!v)
        raise(runerror::kOverflow);
    return *v;
}

QString& recordRef(int r)
{
    QStringList& a = form1().dbdata;
    while (a.size() < kRecordCount)
        a.append(QString());
    return a[r - 1];
}

// The copies themselves; errors are thrown.
void saveMember(const Member& m)
{
    DataSetWindow* w = findDataSetWindow(QString::fromLatin1(m.window));
    if (!w)
        return;
    w->load(); // hidden when it was not loaded: its routines work on its controls
    Form1& f = form1();
    w->run(QString::fromLatin1(m.pack));
    const double fw = f.versionValue();
    // From firmware 32 the digital alarms are packed once more before they
    // are copied.
    if (!m.listsFrom32.empty() && fw >= 32)
        w->run(QString::fromLatin1(m.pack));
    f.savedInBoardLayout(QString::fromLatin1(m.window));
    for (const ListMap& lm : listsAt(m, fw)) {
        QListWidget* list = w->hiddenList(QString::fromLatin1(lm.list));
        int j = 0;
        for (const Segment& s : lm.segments) {
            for (int r = s.first; r <= s.last; ++r, ++j) {
                recordRef(r) = listItem(list, j);
                if (m.extra == E::HistoryMode && r == 611)
                    f.histmode = byteOf(recordRef(611));
            }
        }
    }
    if (m.extra == E::AccessPosition) {
        const int pos = w->intVariable(QStringLiteral("dbposition"));
        recordRef(805) = QString::number(static_cast<std::int16_t>(pos));
    }
}

void openMember(const Member& m)
{
    DataSetWindow* w = findDataSetWindow(QString::fromLatin1(m.window));
    if (!w)
        return;
    w->load();
    const double fw = form1().versionValue();
    for (const ListMap& lm : listsAt(m, fw)) {
        QListWidget* list = w->hiddenList(QString::fromLatin1(lm.list));
        int j = 0;
        for (const Segment& s : lm.segments) {
            for (int r = s.first; r <= s.last; ++r, ++j) {
                const QString& text = recordRef(r);
                setListItem(list, j, m.copy == Copy::Numeric ? numstr(numval(text)) : text);
            }
        }
    }
    for (const char* routine : m.unpack)
        w->run(QString::fromLatin1(routine));
    if (m.extra == E::AccessPosition)
        w->setIntVariable(QStringLiteral("dbposition"), int16Of(recordRef(805)));
}

bool guarded(const std::function<void()>& body, FileError* err)
{
    try {
        body();
    } catch (const RunFailure& e) {
        if (err)
            *err = e.error();
        return false;
    }
    if (err)
        *err = {};
    return true;
}

} // namespace

bool saveDataSet(const Member& m, FileError* err)
{
    return guarded([&] { saveMember(m); }, err);
}

bool openDataSet(const Member& m, FileError* err)
{
    return guarded([&] { openMember(m); }, err);
}

// ---------------------------------------------------------------------------
// Refresh and collection tables

namespace {
constexpr Step::Kind S = Step::Store;
constexpr Step::Kind R = Step::Routine;
} // namespace

const std::vector<Row>& refreshTable()
{
    static const std::vector<Row> rows = {
        {"daily", {{S, "", "opendaily"}, {R, "daily", "dsassignout"}, {R, "daily", "dsdisplay"}}},
        {"assignpoint", {{R, "assignpoint", "padisplay"}}},
        {"Access", {{S, "", "openaccess"}, {R, "Access", "dbdisplay"}}},
        {"alarm", {{S, "", "openalarm"}, {R, "alarm", "loadinputlist"}, {R, "alarm", "aldisplay"}}},
        {"setpoint",
         {{S, "", "opensetpoint"},
          {R, "setpoint", "loadinputlist"},
          {R, "setpoint", "soassignout"},
          {R, "setpoint", "sodisplay"}}},
        {"demand", {{S, "", "opendemand"}, {R, "demand", "lsassignout"}, {R, "demand", "lsdisplay"}}},
        {"dostat",
         {{S, "", "openvav"},
          {R, "dostat", "newnext"},
          {S, "", "openiosetup"},
          {R, "iosetup", "iodisplay"},
          {Step::Unload, "iosetup", ""},
          {R, "dostat", "aiassignin"},
          {R, "dostat", "assignout"}}},
        {"hismode", {{S, "", "openhismode"}, {R, "hismode", "hmdisplay"}}},
        {"holiday", {{S, "", "openhol"}, {R, "holiday", "hsassignout"}, {R, "holiday", "hsdisplay"}}},
        {"iosetup", {{S, "", "openiosetup"}, {R, "iosetup", "aiassignin"}, {R, "iosetup", "iodisplay"}}},
        {"kwh_int", {{S, "", "openkwh"}, {R, "kwh_int", "mpassignin"}, {R, "kwh_int", "kwhdisplay"}}},
        {"leadlag", {{S, "", "openleadlag"}, {R, "leadlag", "diassign"}, {R, "leadlag", "lldisplay"}}},
        {"litecontrol",
         {{S, "", "openlitecontrol"}, {R, "litecontrol", "lsassignout"}, {R, "litecontrol", "lsdisplay"}}},
        {"locking", {{S, "", "openlocking"}, {R, "locking", "olassignout"}, {R, "locking", "oldisplay"}}},
        {"Manual", {{R, "Manual", "manassignout"}, {R, "Manual", "mandisplay"}}},
        {"pboverride",
         {{S, "", "openpboverride"}, {R, "pboverride", "pbassignout"}, {R, "pboverride", "pbdisplay"}}},
        {"reset", {{S, "", "openreset"}, {R, "reset", "rstassignout"}, {R, "reset", "rstdisplay"}}},
        {"timeoverride", {{R, "timeoverride", "timoassignout"}}},
        {"analogout",
         {{S, "", "openanalogout"}, {R, "analogout", "aoassign"}, {R, "analogout", "aodisplay"}}},
        {"kwstat", {{S, "", "openkwstat"}, {R, "kwstat", "diassign"}, {R, "kwstat", "dmdisplay"}}},
        {"kwhbilling",
         {{S, "", "openbillstat"}, {R, "kwhbilling", "diassign"}, {R, "kwhbilling", "billdisplay"}}},
        {"globalcomm", {{S, "", "openglobalcomm"}, {R, "globalcomm", "gsdisplay"}}},
        {"tolvanex", {{S, "", "opentolvanex"}, {R, "tolvanex", "tvxdisplay"}}},
    };
    return rows;
}

const std::vector<Row>& collectionTable()
{
    static const std::vector<Row> rows = {
        {"daily", {{R, "daily", "dsloadvar"}, {R, "daily", "dsdbload"}, {S, "", "savedaily"}}},
        // The titles themselves are global records that dbsave takes directly.
        {"assignpoint", {{R, "assignpoint", "padisplay"}}},
        {"Access", {{R, "Access", "ldaccessvar"}, {R, "Access", "accessdbload"}, {S, "", "saveaccess"}}},
        {"alarm", {{R, "alarm", "ldalvar"}, {R, "alarm", "aldbload"}, {S, "", "savealarm"}}},
        {"setpoint",
         {{R, "setpoint", "ldsovar"},
          {Step::Focus, "setpoint", "sotext2"},
          {R, "setpoint", "sodbload"},
          {S, "", "savesetpoint"}}},
        {"demand", {{R, "demand", "lsdbload"}, {S, "", "savedemand"}}},
        {"hismode", {{R, "hismode", "hmdbload"}, {S, "", "savehismode"}}},
        {"holiday", {{R, "holiday", "hsloadvar"}, {R, "holiday", "hsdbload"}, {S, "", "savehol"}}},
        {"iosetup", {{R, "iosetup", "iodbload"}, {S, "", "saveiosetup"}}},
        {"kwh_int", {{R, "kwh_int", "kwhdbload"}, {S, "", "savekwh"}}},
        {"leadlag", {{R, "leadlag", "lldbload"}, {S, "", "saveleadlag"}}},
        {"litecontrol",
         {{R, "litecontrol", "schsave"},
          {R, "litecontrol", "lsloadvar"},
          {R, "litecontrol", "lsdbload"},
          {S, "", "savelitecontrol"}}},
        {"locking", {{R, "locking", "oldbload"}, {S, "", "savelocking"}}},
        {"pboverride",
         {{R, "pboverride", "ldpbvar"}, {R, "pboverride", "pbdbload"}, {S, "", "savepboverride"}}},
        {"reset",
         {{R, "reset", "ldrstvar"},
          {Step::Focus, "reset", "tempmin"},
          {R, "reset", "rstdbload"},
          {S, "", "savereset"}}},
        {"analogout", {{R, "analogout", "ldaovar"}, {R, "analogout", "aodbload"}, {S, "", "saveanalogout"}}},
        {"kwstat", {{R, "kwstat", "dmdisplay"}, {R, "kwstat", "dmdbload"}, {S, "", "savekwstat"}}},
    };
    return rows;
}

namespace {
const Row* findRow(const std::vector<Row>& rows, const QString& window)
{
    for (const Row& r : rows)
        if (window == QLatin1String(r.window))
            return &r;
    return nullptr;
}

void runStep(const Step& s)
{
    const QString window = QString::fromLatin1(s.window);
    const QString name = QString::fromLatin1(s.name);
    switch (s.kind) {
    case Step::Store: {
        const Member* m = memberForProcedure(name);
        if (!m)
            raise(runerror::kNoSuchMember);
        if (name == QLatin1String(m->saveProc))
            saveMember(*m);
        else
            openMember(*m);
        break;
    }
    case Step::Routine:
        if (DataSetWindow* w = findDataSetWindow(window))
            w->run(name);
        break;
    case Step::Unload:
        if (Window* w = WindowRegistry::instance().find(window))
            w->unload(UnloadMode::Code);
        break;
    case Step::Focus:
        // The focus move serves a window whose box is being edited; a window
        // loaded hidden has nothing being edited and cannot take the focus.
        if (Window* w = WindowRegistry::instance().find(window); w && w->isVisible())
            if (QWidget* box = w->control<QWidget>(name))
                box->setFocus(Qt::OtherFocusReason);
        break;
    }
}
} // namespace

const Row* refreshRow(const QString& window)
{
    return findRow(refreshTable(), window);
}
const Row* collectionRow(const QString& window)
{
    return findRow(collectionTable(), window);
}

bool runSteps(const std::vector<Step>& steps, FileError* err)
{
    return guarded(
        [&] {
            for (const Step& s : steps)
                runStep(s);
        },
        err);
}

// ---------------------------------------------------------------------------
// Names

bool isPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return false;
    if (name.trimmed().isEmpty())
        return false;
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

QString jobNameRefusal(const QString& name)
{
    if (name.size() > 50)
        return QStringLiteral("Job Name to is Long");
    if (!isPlainName(name))
        return QStringLiteral("Invalid File Name");
    if (!sitefiles::nameFits(name) || name.trimmed() != name)
        return QStringLiteral("A Job Name May Hold At Most 32 Characters Of The Windows Character Set, With "
                              "No Blank At Its Start Or End");
    return {};
}

namespace {
QString canonicalOrClean(const QString& path)
{
    QFileInfo fi(path);
    const QString canon = fi.canonicalFilePath();
    if (!canon.isEmpty())
        return canon;
    // A path that does not exist yet: resolve the folder it goes into.
    const QString parent = QFileInfo(fi.absolutePath()).canonicalFilePath();
    if (!parent.isEmpty())
        return QDir::cleanPath(parent + QLatin1Char('/') + fi.fileName());
    return QDir::cleanPath(fi.absoluteFilePath());
}
} // namespace

namespace {
// Whether path lies below the program folder by its name, every link on the
// way down from the program folder (the last component among them) one the
// user may trust: the user's own, root's, or one its folder's owner made
// (linkTrusted). A job folder that is the user's own link leads to the
// team's share wherever it is. To read, any link is followed: reading
// through a member's link writes nothing, and a save through it is judged
// by the save. The program folder itself is not below it. why names the
// first link that is not trusted.
bool belowByLinks(const QString& path, QString* why, LinksFollowed links)
{
    const QString abs = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath());
    const QString roots[] = {QDir::cleanPath(QFileInfo(programFolder()).absoluteFilePath()),
                             canonicalOrClean(programFolder())};
    for (const QString& root : roots) {
        if (abs != root && !abs.startsWith(root + QLatin1Char('/')))
            continue;
        const QStringList parts = abs.mid(root.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // A way back up leads where the name does not say; the program
        // folder itself is no place below it.
        if (parts.contains(QStringLiteral("..")) || parts.count(QStringLiteral(".")) == parts.size())
            return false;
        QString at = root;
        for (const QString& part : parts) {
            if (part == QLatin1String("."))
                continue;
            at += QLatin1Char('/') + part;
            if (!namePresent(at))
                break; // nothing there yet, nor below it
            unsigned owner = 0;
            if (links == LinksFollowed::Trusted && !linkTrusted(QFile::encodeName(at), &owner)) {
                if (why)
                    *why = QStringLiteral("Its Folder ") + at + QStringLiteral(" Is A Link Made By ") +
                           userName(owner) +
                           QStringLiteral(": Only Your Own Links, Root's And Those Of The Folder's Owner Are "
                                          "Followed. Make A Link Of Your Own To The Job");
                return false;
            }
        }
        return true;
    }
    return false;
}
} // namespace

bool insideJobArea(const QString& path, QString* why)
{
    if (path.isEmpty())
        return false;
    const QString root = canonicalOrClean(programFolder());
    const QString p = canonicalOrClean(path);
    if (p.startsWith(root + QLatin1Char('/')) && p.size() > root.size() + 1)
        return true;
    return p != root && belowByLinks(path, why, LinksFollowed::Trusted);
}

bool nameInsideJobArea(const QString& path, QString* why, LinksFollowed links)
{
    if (path.isEmpty())
        return false;
    const QString name = lastComponent(path);
    if (!isPlainName(name))
        return false;
    // The folder the name stands in, with its links resolved; the name
    // itself as it is, whatever it leads to.
    const QString root = canonicalOrClean(programFolder());
    const QString folder = canonicalOrClean(QFileInfo(path).absolutePath());
    if (folder == root || folder.startsWith(root + QLatin1Char('/')))
        return true;
    return belowByLinks(QFileInfo(path).absolutePath(), why, links);
}

QString joinPath(const QString& dir, const QString& name)
{
    QString d = dir;
    while (d.size() > 1 && (d.endsWith(QLatin1Char('/')) || d.endsWith(QLatin1Char('\\'))))
        d.chop(1);
    return d + QLatin1Char('/') + name;
}

QString lastComponent(const QString& path)
{
    QString p = path;
    while (p.size() > 1 && (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\'))))
        p.chop(1);
    const qsizetype i = std::max(p.lastIndexOf(QLatin1Char('/')), p.lastIndexOf(QLatin1Char('\\')));
    return i < 0 ? p : p.mid(i + 1);
}

std::optional<int> boardAddressFromName(const QString& fileName)
{
    const qsizetype p = fileName.indexOf(QLatin1Char('_'));
    if (p >= 0) {
        const QString three = fileName.mid(p + 1, 3);
        qsizetype n = 0;
        while (n < three.size() && three[n] >= u'0' && three[n] <= u'9')
            ++n;
        if (n == 0)
            return std::nullopt;
        const int v = three.left(n).toInt();
        if (v > 255)
            return std::nullopt;
        return v;
    }
    static const QRegularExpression re(QStringLiteral("^board([1-9][0-9]{0,2})\\.KVL$"));
    const auto m = re.match(fileName);
    if (!m.hasMatch())
        return std::nullopt;
    const int v = m.captured(1).toInt();
    if (v > 255)
        return std::nullopt;
    return v;
}

bool plainBoardName(const QString& fileName)
{
    static const QRegularExpression board(QStringLiteral("^board[1-9][0-9]{0,2}\\.KVL$"));
    static const QRegularExpression underscore(QStringLiteral("^[^_]*_[0-9]{1,3}\\.KVL$"));
    if (board.match(fileName).hasMatch())
        return true;
    return underscore.match(fileName).hasMatch() && !fileName.contains(QLatin1String("copy"), Qt::CaseInsensitive);
}

QString copiedName(const QString& fileName)
{
    // The names file managers give a copy: Windows ("x - Copy.KVL", "x -
    // Copy (2).KVL", and before it "Copy of x.KVL", "Copy (2) of x.KVL"),
    // a download or KDE ("x (2).KVL"), macOS ("x copy.KVL", "x copy
    // 2.KVL") and GNOME ("x (copy).KVL", "x (another copy).KVL", "x (3rd
    // copy).KVL").
    static const QRegularExpression forms[] = {
        QRegularExpression(QStringLiteral("^(.+) - copy(?: \\([0-9]+\\))?\\.KVL$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^copy (?:\\([0-9]+\\) )?of (.+)\\.KVL$"),
                           QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^(.+) \\([0-9]+\\)\\.KVL$")),
        QRegularExpression(QStringLiteral("^(.+) copy(?: [0-9]+)?\\.KVL$"), QRegularExpression::CaseInsensitiveOption),
        QRegularExpression(QStringLiteral("^(.+) \\((?:another |[0-9]+(?:st|nd|rd|th) )?copy\\)\\.KVL$"),
                           QRegularExpression::CaseInsensitiveOption),
    };
    for (const QRegularExpression& form : forms) {
        const QRegularExpressionMatch m = form.match(fileName);
        if (!m.hasMatch())
            continue;
        const QString original = m.captured(1) + QStringLiteral(".KVL");
        if (plainBoardName(original))
            return original;
        // A copy of a copy.
        const QString further = copiedName(original);
        if (!further.isEmpty())
            return further;
    }
    return {};
}

namespace {
// Why a file manager's copy of a board file is only viewed, and how to use
// what it holds: copied over the board's file, or renamed to its name once
// that name is free.
QString copyViewedWhy(const QString& fileName, const QString& original, int board, bool originalStands)
{
    const QString text = fileName + QStringLiteral(" Is A Copy Of ") + original + QStringLiteral(", Board ") +
                         QString::number(board) +
                         QStringLiteral("'s File: A Copy Is Only Viewed, So Nothing Of It Is Sent Or Saved. To Use "
                                        "What It Holds, ");
    if (!originalStands)
        return text + QStringLiteral("Rename It ") + original +
               QStringLiteral(" (In Edit Job Or A File Manager) And Open ") + original + u'.';
    return text + QStringLiteral("Copy It Over ") + original + QStringLiteral(" In A File Manager, Or Rename ") +
           original + QStringLiteral(" Or Remove It In Edit Job And Then Rename The Copy ") + original +
           QStringLiteral("; Then Open ") + original + u'.';
}

// The user's word on which file is a board's, by folder and address, with
// the files that named the address then.
struct BoardChoice {
    QString folder;
    int address;
    QString file;
    QStringList sharing;
};
std::vector<BoardChoice>& boardChoices()
{
    static std::vector<BoardChoice> c;
    return c;
}

QString folderKey(const QString& folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
}

// "a", "a And b", "a, b And c".
QString namesText(const QStringList& names)
{
    if (names.size() <= 1)
        return names.value(0);
    return QStringList(names.mid(0, names.size() - 1)).join(QStringLiteral(", ")) + QStringLiteral(" And ") +
           names.last();
}

// The board files of the folder, as the job's lists show them.
QStringList boardFileNames(const QString& folder)
{
    if (folder.isEmpty())
        return {};
    return QDir(folder).entryList(QStringList{QString::fromLatin1(kBoardPattern)}, QDir::Files, QDir::Name);
}

// Another board's file of the folder that the board file fileName (naming
// address) is, by device and inode, where fileName is not that file's own
// name: a link into it, or a second name of it (a hard link), where the
// name leads to a file whose own name gives another board. *link tells
// which. Empty for a file of its own. A regular file with one name, the
// most of them, costs one lstat.
QString anotherBoardsFile(const QString& key, const QStringList& names, const QString& fileName, int address,
                          bool* link)
{
    const QByteArray path = QFile::encodeName(joinPath(key, fileName));
    struct stat own {};
    if (::lstat(path.constData(), &own) != 0)
        return {};
    *link = S_ISLNK(own.st_mode);
    if (!*link && (!S_ISREG(own.st_mode) || own.st_nlink < 2))
        return {};
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return {};
    for (const QString& n : names) {
        const std::optional<int> a = n == fileName ? std::nullopt : boardAddressFromName(n);
        if (!a || *a == address)
            continue;
        const QByteArray other = QFile::encodeName(joinPath(key, n));
        struct stat o {};
        if (::stat(other.constData(), &o) != 0 || o.st_dev != st.st_dev || o.st_ino != st.st_ino)
            continue;
        // The file's own name, which a link of the folder leads to, is
        // still its own.
        if (struct stat ol {}; !*link && ::lstat(other.constData(), &ol) == 0 && S_ISLNK(ol.st_mode))
            continue;
        return n;
    }
    return {};
}

// Why a name leading to another board's file is no board's file, naming
// both and a way to give its board a file of its own.
QString anotherBoardsFileWhy(const QString& fileName, int address, const QString& other, bool link)
{
    const QString board = QStringLiteral("Board ") + QString::number(address);
    return fileName + (link ? QStringLiteral(" Is A Link To ") : QStringLiteral(" Is The Same File As ")) + other +
           QStringLiteral(", Board ") + QString::number(boardAddressFromName(other).value_or(0)) +
           QStringLiteral("'s File: One Board Has One File, So ") + fileName +
           QStringLiteral(" Is Only Viewed, And Nothing Of It Is Sent Or Saved. To Give ") + board +
           QStringLiteral(" A File Of Its Own, Delete ") + fileName + QStringLiteral(" In Edit Job (") + other +
           QStringLiteral(" Stays As It Is) And Save: Yes Then Saves It As A New ") + fileName + u'.';
}

BoardOfFile boardOfFileAmong(const QString& key, const QStringList& names, const QString& fileName)
{
    BoardOfFile b;
    b.named = boardAddressFromName(fileName);
    const QString original = copiedName(fileName);
    if (!b.named) {
        // A copy of boardN.KVL: its name gives no address, and it is no
        // board's file however the folder stands.
        if (const std::optional<int> of = boardAddressFromName(original); !original.isEmpty() && of) {
            b.copyOf = original;
            b.why = copyViewedWhy(fileName, original, *of, names.contains(original));
        }
        return b;
    }
    for (const QString& n : names)
        if (n == fileName || boardAddressFromName(n) == b.named)
            b.sharing << n;
    if (!b.sharing.contains(fileName))
        b.sharing << fileName;
    // A name that leads to another board's file is no board's: written, it
    // would change that board's file. Nor does it contend for its own
    // board with the files naming it.
    if (b.sharing.size() > 1)
        b.sharing.removeIf([&](const QString& n) {
            bool l = false;
            return n != fileName && !anotherBoardsFile(key, names, n, *b.named, &l).isEmpty();
        });
    bool link = false;
    if (const QString other = anotherBoardsFile(key, names, fileName, *b.named, &link); !other.isEmpty()) {
        b.leadsTo = other;
        b.why = anotherBoardsFileWhy(fileName, *b.named, other, link);
        // Its board's file, where another name of the job is (that name
        // leads nowhere else, so it weighs this one no more).
        b.sharing.removeAll(fileName);
        if (!b.sharing.isEmpty())
            b.boardFile = boardOfFileAmong(key, names, b.sharing.front()).boardFile;
        b.sharing << fileName;
        return b;
    }
    if (b.sharing.size() == 1) {
        b.boards = true;
        b.boardFile = fileName;
        return b;
    }
    // A choice holds while every file it chose between stands: a file
    // added beside them since (another member's copy) does not undo it.
    for (const BoardChoice& c : boardChoices())
        if (c.folder == key && c.address == *b.named &&
            std::all_of(c.sharing.begin(), c.sharing.end(), [&](const QString& n) { return b.sharing.contains(n); }))
            b.boardFile = c.file;
    const bool chosen = !b.boardFile.isEmpty();
    if (!chosen) {
        QStringList plain;
        for (const QString& n : b.sharing)
            if (plainBoardName(n))
                plain << n;
        if (plain.size() == 1)
            b.boardFile = plain.front();
    }
    b.boards = b.boardFile == fileName;
    const QString board = QStringLiteral("Board ") + QString::number(*b.named);
    if (b.boardFile.isEmpty()) {
        b.why = namesText(b.sharing) + QStringLiteral(" All Name ") + board +
                QStringLiteral(" And None Is Chosen As Its File: One Board Has One File, So None Of Them Is Sent Or "
                               "Saved. Open The One That Is ") +
                board + QStringLiteral("'s File And Answer Yes When Asked, Or Rename Or Remove The Others In Edit Job.");
        if (b.sharing.size() == 2)
            b.why.replace(QStringLiteral(" All Name "), QStringLiteral(" Both Name "))
                .replace(QStringLiteral("None Is Chosen"), QStringLiteral("Neither Is Chosen"))
                .replace(QStringLiteral("None Of Them"), QStringLiteral("Neither"))
                .replace(QStringLiteral("The Others"), QStringLiteral("The Other"));
    } else if (!b.boards && original == b.boardFile) {
        b.copyOf = original;
        b.why = copyViewedWhy(fileName, original, *b.named, true);
    } else if (!b.boards) {
        b.why = fileName + QStringLiteral(" Is Not ") + board + QStringLiteral("'s File: ") + b.boardFile +
                (chosen ? QStringLiteral(" Is, As You Chose") : QStringLiteral(" Is")) +
                QStringLiteral(". One Board Has One File, So ") + fileName +
                QStringLiteral(" Is Neither Sent Nor Saved; Rename Or Remove It In Edit Job To Use It.");
    }
    return b;
}
} // namespace

BoardOfFile boardOfFile(const QString& folder, const QString& fileName)
{
    return boardOfFileAmong(folderKey(folder), boardFileNames(folder), fileName);
}

void chooseBoardFile(const QString& folder, const QString& fileName)
{
    const BoardOfFile b = boardOfFile(folder, fileName);
    if (!b.named)
        return;
    const QString key = folderKey(folder);
    std::erase_if(boardChoices(), [&](const BoardChoice& c) { return c.folder == key && c.address == *b.named; });
    boardChoices().push_back({key, *b.named, fileName, b.sharing});
}

bool askBoardFile(const QString& folder, const QString& fileName)
{
    const BoardOfFile b = boardOfFile(folder, fileName);
    if (!b.named || b.boards || !b.boardFile.isEmpty() || !b.leadsTo.isEmpty())
        return b.boards;
    QStringList others = b.sharing;
    others.removeAll(fileName);
    const QString board = QStringLiteral("Board ") + QString::number(*b.named);
    const QString text =
        namesText(b.sharing) + (b.sharing.size() == 2 ? QStringLiteral(" Both Name ") : QStringLiteral(" All Name ")) +
        board + QStringLiteral(", And One Board Has One File. Is ") + fileName + QStringLiteral(" ") + board +
        QStringLiteral("'s File?\r\n\r\nYes makes it ") + board.toLower() + QStringLiteral("'s file (") +
        namesText(others) +
        QStringLiteral(" is then neither sent nor saved). No opens it for viewing only: none of them is sent or "
                       "saved until one is chosen, or the others are renamed or removed in Edit Job.");
    if (Dialogs::ask(text, MsgButtons::YesNo, MsgIcon::Question, Answer::No) != Answer::Yes)
        return false;
    chooseBoardFile(folder, fileName);
    return true;
}

int firstBoardEntry(const FileListBox* list)
{
    const QString key = folderKey(list->path());
    QStringList names;
    for (int i = 0; i < list->listCount(); ++i)
        names << list->fileName(i);
    for (int i = 0; i < names.size(); ++i)
        if (boardOfFileAmong(key, names, names[i]).boards)
            return i;
    for (int i = 0; i < names.size(); ++i)
        if (boardAddressFromName(names[i]))
            return i;
    return 0;
}

std::vector<JobBoard> jobBoards()
{
    std::vector<JobBoard> boards;
    Form1& f = form1();
    if (!f.isLoaded())
        return boards;
    FileListBox* list = f.jobfile();
    const QString key = folderKey(list->path());
    QStringList names;
    for (int i = 0; i < list->listCount(); ++i)
        names << list->fileName(i);
    for (const QString& name : names) {
        const BoardOfFile b = boardOfFileAmong(key, names, name);
        if (!b.named || std::any_of(boards.begin(), boards.end(),
                                    [&](const JobBoard& j) { return j.address == *b.named; }))
            continue;
        boards.push_back({b.boardFile, *b.named});
    }
    return boards;
}

QStringList jobBoardClashes()
{
    QStringList texts;
    Form1& f = form1();
    if (!f.isLoaded())
        return texts;
    FileListBox* list = f.jobfile();
    const QString key = folderKey(list->path());
    QStringList names;
    for (int i = 0; i < list->listCount(); ++i)
        names << list->fileName(i);
    QList<int> told;
    for (const QString& name : names) {
        const BoardOfFile b = boardOfFileAmong(key, names, name);
        if (b.named && b.boardFile.isEmpty() && !told.contains(*b.named)) {
            told << *b.named;
            texts << b.why;
        }
    }
    return texts;
}

// ---------------------------------------------------------------------------
// Links to other windows

Links& links()
{
    static Links l;
    return l;
}

FallbackValues& fallback()
{
    static FallbackValues v;
    return v;
}

void resetLinks()
{
    links() = Links{};
    fallback() = FallbackValues{};
}

namespace {
int comset()
{
    return form6().comset;
}
int zonedata()
{
    return form6().zonedata;
}
void setZonedata(int v)
{
    form6().zonedata = static_cast<std::uint8_t>(v);
}
QString phonedat()
{
    return links().phonedat ? links().phonedat() : fallback().phonedat;
}
QString setstring()
{
    return links().setstring ? links().setstring() : fallback().setstring;
}
QString baudbox()
{
    return links().baudbox ? links().baudbox() : fallback().baudbox;
}
} // namespace

// ---------------------------------------------------------------------------
// Board-file switch

QString openFileCaption(const QString& lead, const QString& gap, const QString& path)
{
    return lead + QStringLiteral("Kestrix System Programing Software  Version:") + ProgramVersion::text() +
           gap + path + QLatin1Char(')');
}

namespace {
// A file error in a switch or job window's words; empty when it shows none.
QString switchErrorText(const FileError& e, SwitchErrors style)
{
    switch (style) {
    case SwitchErrors::FixedTexts:
        return e.knownText();
    case SwitchErrors::FileErrorTexts:
        return QStringLiteral("File Error ") + QString::number(e.number) + QStringLiteral("   ") + e.description;
    case SwitchErrors::FileErrorTwoGaps:
        return QStringLiteral("File Error  ") + QString::number(e.number) + QStringLiteral("  ") + e.description;
    }
    return {};
}
} // namespace

void reportFileError(const FileError& e, SwitchErrors style)
{
    const QString text = switchErrorText(e, style);
    if (!text.isEmpty())
        Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
}

bool refuseWithoutBoard()
{
    const QString& name = frameHeader().unaddressedFile;
    if (name.isEmpty())
        return false;
    Dialogs::message(noBoardText(frameHeader()), MsgButtons::Ok, MsgIcon::Critical);
    return true;
}

QString copiedBoardFile(const QString& folder, const QString& fileName)
{
    const BoardOfFile b = boardOfFile(folder, fileName);
    if (b.named)
        return b.boards ? QString() : b.boardFile;
    // A file manager's copy of a boardN.KVL, beside that file while it is
    // its board's.
    if (b.copyOf.isEmpty() || !QFileInfo(joinPath(folder, b.copyOf)).isFile())
        return {};
    return boardOfFile(folder, b.copyOf).boards ? b.copyOf : QString();
}

QString passedOverReason(const QString& folder, const QString& fileName)
{
    const BoardOfFile b = boardOfFile(folder, fileName);
    if (!b.named)
        return b.why.isEmpty() ? QStringLiteral("No Board Address In File Name") : b.why;
    return b.boards ? QString() : b.why;
}

namespace {
// What keeps the board file at path from opening, as the user can put it
// right; badName holds why its name is refused, when that is known.
QString whyNotOpened(const QString& path, const QString& fileName, const FileError& err, bool badName,
                     const QString& nameWhy)
{
    if (fileName.isEmpty())
        return QStringLiteral("The Job Folder Holds No Board File");
    if (badName && !nameWhy.isEmpty())
        return nameWhy;
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("It Is Not A Regular File");
    if (badName)
        return QStringLiteral("It Is Not A Board File Of The Job");
    if (!info.exists())
        return QStringLiteral("The File Is Missing");
    if (!info.isReadable() || err.number == 75)
        return QStringLiteral("It Cannot Be Read");
    return err.description;
}

// One message: the window's own text for the error, then the file and what
// is wrong with it.
void reportUnopened(const QString& path, const QString& fileName, const FileError& err, bool badName,
                    const QString& nameWhy, SwitchErrors style)
{
    QString text = switchErrorText(err, style);
    if (!text.isEmpty())
        text += QStringLiteral("\r\n");
    text += QStringLiteral("Board File ") + path + QStringLiteral(" Was Not Opened: ") +
            whyNotOpened(path, fileName, err, badName, nameWhy);
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
}
} // namespace

void askStrayCopiesFirst(const QStringList& paths)
{
    bool openOneAsked = false;
    const QString open = form1().boardFilePath();
    for (const QString& path : paths) {
        if (!strayCopyUnanswered(path))
            continue;
        // A question closed unanswered before is asked again.
        forgetViewChoice(path);
        QFile file;
        openUserFile(file, path, std::numeric_limits<qint64>::max(), nullptr);
        openOneAsked = openOneAsked ||
                       (!open.isEmpty() && QFileInfo(path).absoluteFilePath() == QFileInfo(open).absoluteFilePath());
    }
    // The open board file is read again as its answer has it (what it held
    // before, or as it stands), so that nothing read before the answer is
    // sent or saved in its place.
    if (openOneAsked && form1().boardFilePath() == open) {
        const StrayQuestionsHeld unasked;
        switchBoardFile(open, QFileInfo(open).fileName());
    }
}

QString strayUnansweredText(const QString& fileName)
{
    return QStringLiteral("a copy a save cut short left beside it waits for an answer: open ") + fileName +
           QStringLiteral(" and choose what it is to hold first");
}

bool switchBoardFile(const QString& path, const QString& fileName, const SwitchOptions& o)
{
    Form1& f = form1();
    // The board file open now opened again is no change: the windows keep
    // what they show, what was read and what was typed, and their mode.
    const QStringList before = command::moment();
    // What was said of the file when it opened is not said again.
    const bool again = f.boardFileOpen() && f.boardFilePath() == path;
    QString nameWhy;
    auto refuse = [&](const FileError& err, bool badName) {
        reportUnopened(path, fileName, err, badName, nameWhy, o.errors);
        f.setCaption(Form1::kJobClosedCaption());
        if (o.setPanel4)
            f.setPanel(4, QString());
        return false;
    };
    {
        // The windows hear of the switch once the new file is open, before
        // they are shown it, and not at all when the same board file opened
        // again: they drop what they kept for the board that was open.
        command::MomentChange change;
        // The board file that was open is closed first: whatever happens to
        // the new one, no later save can reach the previous board's file.
        // Until a board file opens, nothing names one.
        f.closeBoardFile();
        // An empty or bad list entry, or a name outside a job folder, is
        // refused before anything is opened. A board file that is a link
        // opens wherever the link leads, and so does a job folder that is a
        // link, whoever made it: the board file is read to be viewed, and
        // saved through the link only where the link may be trusted.
        if (!isPlainName(fileName) || !nameInsideJobArea(path, &nameWhy, LinksFollowed::Any) ||
            lastComponent(path) != fileName)
            return refuse(FileError::make(75), true);
        // A name without a board address opens like any other; brdadr then
        // leaves no current board, so nothing reaches another board.
        FileError err;
        if (o.asksViewerAgain)
            forgetViewChoice(path);
        if (!f.openBoardFile(path, &err))
            return refuse(err, false);
        // One of the files naming one address, none known as the board's:
        // the user opening it says whether it is. What came meanwhile and
        // opened another file has the last word.
        if (o.asksBoardFile) {
            askBoardFile(QFileInfo(path).absolutePath(), fileName);
            if (f.boardFilePath() != path)
                return false;
        }
        // The job is open with its board file, before any event runs: a
        // press that comes meanwhile waits with the job it will run for.
        if (o.setJobState) {
            f.sysmode = 1;
            f.jobstat = 1;
        }
        // The new file is open: name it everywhere and read it.
        qa().filname = path;
        OpenJob& oj = openjob();
        oj.setFilesel(fileName);
        oj.brdadr();
        f.dbopen(!again);
        oj.brdadr();
        command::momentChanged();
    }
    if (o.setPanel4)
        f.setPanel(4, fileName);
    if (o.refreshWindows && command::moment() != before)
        f.updateform();
    tvx::doEvents();
    f.setCaption(openFileCaption(o.captionLead, o.captionGap, path));
    return true;
}

} // namespace tvx::jobstore

// ===========================================================================
// The main window's job-store procedures

namespace tvx {

using namespace jobstore;

bool Form1::openBoardFile(const QString& path, FileError* err)
{
    FileError e;
    if (QFileInfo(path).isDir()) {
        // A folder is no board file (an empty list entry names the job folder).
        if (err)
            *err = FileError::make(75);
        return false;
    }
    QFile file(path);
    errno = 0;
    // A board file opens only when it is there (one that has gone is not
    // made anew: the windows that make board files make them) and is a
    // regular file (no waiting on a FIFO or a device). Its size is no bar:
    // only its first records are read.
    // About a copy a cut save left beside it that no longer counts the
    // user is asked once a run: every later open (a switch, a bulk run's
    // pass, a print) takes the answer.
    if (!openUserFile(file, path, std::numeric_limits<qint64>::max(), &e)) {
        if (!e.failed())
            e = FileError::fromDevice(file, errno);
        if (!e.failed())
            e = FileError::make(75);
        if (err)
            *err = e;
        return false;
    }
    // The folder the open chose, links followed.
    struct stat folder {};
    boardFolder_ = {};
    if (::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) == 0)
        boardFolder_ = {quint64(folder.st_dev), quint64(folder.st_ino)};
    file.close();
    boardfile = 1;
    boardFilePath_ = path;
    takeBoardFileId();
    if (err)
        *err = {};
    return true;
}

void Form1::closeBoardFile()
{
    const bool wasOpen = boardfile != 0 || !boardFilePath_.isEmpty();
    boardfile = 0;
    boardFilePath_.clear();
    frameHeader().unaddressedFile.clear();
    frameHeader().noBoardWhy.clear();
    if (wasOpen)
        command::momentChanged();
}

void Form1::setOnline(bool on)
{
    const std::uint8_t now = on ? 1 : 0;
    if (now == online)
        return;
    online = now;
    command::momentChanged();
}

namespace {
// A record no save wrote: empty, or blanks and NULs.
bool blankRecord(QString text)
{
    return text.remove(QChar(0)).trimmed().isEmpty();
}

// The low 8 bits of a number rounded to a whole one, for any size of number.
int low8(double v)
{
    const double m = std::fmod(roundEven(v), 256.0);
    return static_cast<int>(m < 0 ? m + 256.0 : m);
}

// "a folder" as a message's words are written: "A Folder".
QString titleCase(const QString& words)
{
    QStringList parts = words.split(u' ');
    for (QString& w : parts)
        if (!w.isEmpty())
            w[0] = w[0].toUpper();
    return parts.join(u' ');
}

void showBoardFileError(const FileError& e)
{
    switch (e.number) {
    case 52:
    case 53:
    case 61:
    case 71:
        Dialogs::message(e.knownText(), MsgButtons::Ok, MsgIcon::Critical);
        break;
    default:
        break;
    }
    Dialogs::message(QStringLiteral("File Error ") + QString::number(e.number) + QStringLiteral("   ") +
                         e.description,
                     MsgButtons::Ok, MsgIcon::Critical);
}
} // namespace

bool jobstore::refuseWithoutBoardFile()
{
    if (form1().boardFileOpen())
        return false;
    showBoardFileError(FileError::make(52));
    return true;
}

bool Form1::dbsave() { return dbsave(nullptr); }

bool Form1::dbsave(QString* why)
{
    while (dbdata.size() < kRecordCount)
        dbdata.append(QString());
    auto put = [this](int r, const QString& text) { dbdata[r - 1] = text; };
    put(612, QString::number(comset()));
    put(613, phonedat());
    put(614, setstring());
    for (int i = 0; i < 8; ++i)
        put(615 + i, globals.digiout[i]);
    for (int i = 0; i < 8; ++i)
        put(623 + i, globals.alog[i]);
    for (int i = 0; i < 4; ++i)
        put(924 + i, globals.dilog[i]);
    for (int i = 0; i < 4; ++i)
        put(928 + i, globals.aolog[i]);
    for (int i = 0; i < 8; ++i)
        put(1151 + i, globals.unitlog[i]);
    put(1159, QString::number(globals.tryagain));
    put(1279, version());
    put(1280, QString::number(globals.doactiondat));
    put(1462, cascade);
    put(1602, QString::number(btype));
    put(1640, QString::number(zonedata()));

    const QString name = QFileInfo(boardFilePath_).fileName();
    FileError err;
    // The name the file opened has now, where the user chose to save it
    // there.
    QString movedTo;
    QString nowName;
    QString found;
    const AtName at = boardFileOpen() ? boardFileAtName(&nowName, &found) : AtName::Opened;
    if (!boardFileOpen())
        err = FileError::make(52);
    else if (boardFilePath_ == unreadBoardFile_) {
        // Writing now would put stale titles, units and settings over the
        // part of the file that was never read.
        if (why)
            *why = name + QStringLiteral(" was not read completely");
        else
            Dialogs::message(QStringLiteral("Board File ") + name +
                                 QStringLiteral(" Was Not Read Completely And Has Not Been Saved"),
                             MsgButtons::Ok, MsgIcon::Critical);
        return false;
    } else if (const BoardOfFile b = boardOfFile(QFileInfo(boardFilePath_).absolutePath(), name); b.viewedOnly()) {
        // Not its board's file, or a copy only viewed: written, it would
        // stand for the board, or a backup would change.
        if (why)
            *why = b.why;
        else
            Dialogs::message(QStringLiteral("Board File ") + name + QStringLiteral(" Has Not Been Saved: ") + b.why,
                             MsgButtons::Ok, MsgIcon::Critical);
        return false;
    } else if (at == AtName::Gone) {
        // Renamed or removed under the user: nothing is made anew unasked.
        const bool renamed = nowName.endsWith(QLatin1String(".KVL"));
        if (why) {
            *why = notSavedWhy();
            return false;
        }
        const QString told =
            QStringLiteral("Board File ") + name +
            (renamed ? QStringLiteral(" Has Been Renamed To ") + nowName + QStringLiteral(" Since It Was Opened")
                     : QStringLiteral(" Has Been Removed From The Job Since It Was Opened") +
                           (nowName.isEmpty() ? QString() : QStringLiteral(" (It Is ") + nowName + QStringLiteral(" Now)"))) +
            QStringLiteral(", And Nothing Has Been Saved.\r\n\r\n");
        if (renamed) {
            const Answer a = Dialogs::ask(told + QStringLiteral("Yes saves it into ") + nowName +
                                              QStringLiteral(", where it is now, and opens it there; No saves it as a new ") +
                                              name + QStringLiteral("; Cancel saves nothing."),
                                          MsgButtons::YesNoCancel, MsgIcon::Exclamation, Answer::Cancel);
            if (a == Answer::Cancel)
                return false;
            if (a == Answer::Yes) {
                movedTo = nowName;
                // Under its new name it may stand beside another file of
                // that board: then it is not written there either.
                if (const BoardOfFile b = boardOfFile(QFileInfo(boardFilePath_).absolutePath(), movedTo);
                    b.viewedOnly()) {
                    Dialogs::message(QStringLiteral("Board File ") + movedTo +
                                         QStringLiteral(" Has Not Been Saved: ") + b.why,
                                     MsgButtons::Ok, MsgIcon::Critical);
                    return false;
                }
            }
        } else if (Dialogs::ask(told + QStringLiteral("Yes saves it as a new ") + name +
                                    QStringLiteral("; No saves nothing."),
                                MsgButtons::YesNo, MsgIcon::Exclamation, Answer::No) != Answer::Yes) {
            return false;
        }
    } else if (at != AtName::Opened) {
        // Another file at its name (the file read deleted and one made
        // anew, renamed and a copy put back, another file moved over it),
        // or the file read written by another save since: it is written
        // over only when the user says so.
        if (why) {
            *why = notSavedWhy();
            return false;
        }
        const QString told =
            QStringLiteral("Board File ") + name +
            (at == AtName::Replaced
                 ? QStringLiteral(" Has Been Replaced Since It Was Opened") +
                       (nowName.isEmpty() ? QString() : QStringLiteral(" (It Is ") + nowName + QStringLiteral(" Now)")) +
                       QStringLiteral(": ") +
                       (found.isEmpty() ? QStringLiteral("Another File") : titleCase(found)) +
                       QStringLiteral(" Stands At Its Name")
                 : QStringLiteral(" Has Been Changed By Another Save Since It Was Opened")) +
            QStringLiteral(", And Nothing Has Been Saved.");
        // Where what stands there could not be written either, that is
        // said, and nothing is asked.
        if (FileError cannot; !checkWritable(boardFilePath_, &cannot)) {
            Dialogs::message(told + QStringLiteral("\r\n\r\n") + cannot.fileAndWhy(name, QStringLiteral("written")),
                             MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        const QString over = at == AtName::Replaced
                                 ? QStringLiteral("Yes saves over the ") + name +
                                       QStringLiteral(" that stands there now (what it holds is lost); No saves nothing.")
                                 : QStringLiteral("Yes saves over it (what that save wrote is lost); No saves nothing.");
        if (Dialogs::askSafe(told + QStringLiteral("\r\n\r\n") + over, MsgButtons::YesNo, MsgIcon::Exclamation,
                             Answer::No) != Answer::Yes)
            return false;
    }
    // Where the board's layout moved records the file held (see
    // jobstore::relayRecords), the file keeps its own version and layout
    // while no set laid out otherwise was saved in the board's; once one
    // was, it can hold only the board's, and what it holds for the other
    // sets is dropped only when the user says so.
    QStringList records = dbdata.mid(0, kRecordCount);
    const bool keeping = !keptRecords_.isEmpty() && keptFile_ == boardFilePath_;
    bool dropKept = false;
    if (keeping && replacedForVersion_.isEmpty()) {
        records[1279 - 1] = keptVersion_;
        for (auto it = keptRecords_.cbegin(); it != keptRecords_.cend(); ++it)
            records[it.key() - 1] = it.value();
    } else if (keeping) {
        // What the board's layout leaves blank of a set no save replaced is
        // lost in it (what the relay converted or left where the board's
        // layout does not reach is carried).
        QStringList kept;
        for (auto it = keptRecords_.cbegin(); it != keptRecords_.cend(); ++it) {
            const QString w = jobstore::laidOutSetOf(it.key());
            if (!w.isEmpty() && !replacedForVersion_.contains(w) && !kept.contains(w) &&
                !blankRecord(it.value()) && blankRecord(records[it.key() - 1]))
                kept << w;
        }
        dropKept = true;
        if (!kept.isEmpty() && !err.failed()) {
            QStringList saved, dropped;
            for (const QString& w : replacedForVersion_)
                saved << jobstore::setCaption(w);
            for (const QString& w : kept)
                dropped << jobstore::setCaption(w);
            const QString fileVersion = numstr(numval(keptVersion_));
            if (why) {
                *why = QStringLiteral("saving %1 in the layout of version %2 would drop what %3 holds for %4, "
                                      "kept for version %5; retrieve %4 from the board too")
                           .arg(saved.join(QStringLiteral(", ")), numstr(versionValue()), name,
                                dropped.join(QStringLiteral(", ")), fileVersion);
                return false;
            }
            const QString text =
                QStringLiteral("Board File %1 Was Kept For Firmware Version %2, And The Board Answered %3. Saving "
                               "%4 In The Board's Layout Drops What The File Holds For %5, Which Cannot Be Carried "
                               "Into That Layout.\r\n\r\nYes saves it and drops them (retrieve them from the board "
                               "to fill them again); No saves nothing, and the file keeps them.")
                    .arg(name, fileVersion, numstr(versionValue()), saved.join(QStringLiteral(", ")),
                         dropped.join(QStringLiteral(", ")));
            if (Dialogs::askSafe(text, MsgButtons::YesNo, MsgIcon::Exclamation, Answer::No) != Answer::Yes)
                return false;
        }
    }
    if (!err.failed()) {
        // Every record is checked before anything is written, and the file is
        // replaced whole: a failure leaves the previous file as it was, and
        // the array keeps every value for the next save. What a longer file
        // holds past the records was never read: it stays as it was.
        err = boardFolderChanged();
        const QString target =
            movedTo.isEmpty() ? boardFilePath_ : joinPath(QFileInfo(boardFilePath_).absolutePath(), movedTo);
        if (!err.failed())
            record::writeTextFile(target, kRecordLength, records, &err, true);
        if (!err.failed() && !movedTo.isEmpty()) {
            // The file has its new name everywhere, with what was saved.
            unitsTyped = false;
            if (isLoaded()) {
                jobfile()->refresh();
                for (int i = 0; i < jobfile()->listCount(); ++i)
                    if (jobfile()->fileName(i) == movedTo)
                        filecnt = static_cast<std::int16_t>(i);
            }
            switchBoardFile(target, movedTo);
            return true;
        }
    }
    if (err.failed()) {
        if (why)
            *why = boardFileOpen() ? err.fileAndWhy(name, QStringLiteral("written"))
                                   : QStringLiteral("no board file is open");
        else
            showBoardFileError(err);
        return false;
    }
    unitsTyped = false;
    takeBoardFileId();
    if (dropKept) {
        // The file holds the board's layout now.
        keptVersion_ = version();
        keptRecords_.clear();
        replacedForVersion_.clear();
    }
    return true;
}

void Form1::savedInBoardLayout(const QString& window)
{
    if (keptRecords_.isEmpty() || replacedForVersion_.contains(window))
        return;
    if (!jobstore::sameSetLayout(window, numval(keptVersion_), versionValue()))
        replacedForVersion_ << window;
}

bool Form1::fileIdAt(const QByteArray& path, BoardFileId* id)
{
    struct statx st {};
    if (::statx(AT_FDCWD, path.constData(), 0, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return false;
    *id = {(quint64(st.stx_dev_major) << 32) | st.stx_dev_minor,
           quint64(st.stx_ino),
           quint32(st.stx_mode & S_IFMT),
           (st.stx_mask & STATX_BTIME) ? qint64(st.stx_btime.tv_sec) * 1000000000 + st.stx_btime.tv_nsec : -1,
           qint64(st.stx_size),
           qint64(st.stx_mtime.tv_sec) * 1000000000 + qint64(st.stx_mtime.tv_nsec)};
    return true;
}

void Form1::takeBoardFileId()
{
    boardFileId_ = {};
    const QByteArray path = QFile::encodeName(boardFilePath_);
    if (!fileIdAt(path, &boardFileId_))
        boardFileId_ = {};
    struct stat st {};
    boardFileViaLink_ = ::lstat(path.constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

Form1::AtName Form1::boardFileAtName(QString* nowName, QString* found) const
{
    nowName->clear();
    if (found)
        found->clear();
    if (boardFilePath_.isEmpty() || !boardFileId_.taken())
        return AtName::Opened;
    const QByteArray path = QFile::encodeName(boardFilePath_);
    struct stat st {};
    AtName at = AtName::Opened;
    if (BoardFileId now; fileIdAt(path, &now)) {
        if (now == boardFileId_)
            return AtName::Opened;
        // The file read, written since by a save other than ours.
        if (now.sameFile(boardFileId_))
            return AtName::Changed;
        at = AtName::Replaced;
        if (found && now.type == S_IFDIR)
            *found = QStringLiteral("a folder");
        else if (found && now.type != S_IFREG)
            *found = QStringLiteral("something that is not a file");
    } else if (errno != ENOENT) {
        // A name that cannot be looked at: the save says why it cannot
        // write it.
        return AtName::Opened;
    } else if (::lstat(path.constData(), &st) == 0) {
        // A link leading nowhere: not the file read.
        at = AtName::Replaced;
        if (found)
            *found = QStringLiteral("a link that leads nowhere");
    } else {
        at = AtName::Gone;
    }
    // In a folder other than the one it was read from, the save is refused
    // as such (boardFolderChanged), naming the folder.
    if (at != AtName::Gone && boardFolderChanged().failed())
        return AtName::Opened;
    // Where the file read is now, under another name of its folder. Read
    // through a link, the file has a name of its own, the link's target:
    // the link gone, that name is no name it was renamed to.
    if (boardFileViaLink_)
        return at;
    const QDir folder = QFileInfo(boardFilePath_).absoluteDir();
    for (const QString& n : folder.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (BoardFileId other; fileIdAt(QFile::encodeName(folder.filePath(n)), &other) &&
                               other.sameFile(boardFileId_)) {
            *nowName = n;
            break;
        }
    }
    return at;
}

QString Form1::viewedOnlyWhy() const
{
    if (!boardFileOpen())
        return {};
    const BoardOfFile b = boardOfFile(QFileInfo(boardFilePath_).absolutePath(), QFileInfo(boardFilePath_).fileName());
    return b.viewedOnly() ? b.why : QString();
}

QString Form1::notSavedWhy() const
{
    const QString name = QFileInfo(boardFilePath_).fileName();
    if (const BoardOfFile b = boardOfFile(QFileInfo(boardFilePath_).absolutePath(), name); b.viewedOnly())
        return b.why;
    QString nowName;
    QString found;
    switch (boardFileAtName(&nowName, &found)) {
    case AtName::Opened:
        return {};
    case AtName::Changed:
        return name + QStringLiteral(" has been changed by another save since it was opened");
    case AtName::Replaced:
        return name + QStringLiteral(" has been replaced since it was opened") +
               (nowName.isEmpty() ? QString() : QStringLiteral(" (it is ") + nowName + QStringLiteral(" now)")) +
               QStringLiteral(": ") + (found.isEmpty() ? QStringLiteral("another file") : found) +
               QStringLiteral(" stands at its name");
    case AtName::Gone:
        break;
    }
    if (nowName.endsWith(QLatin1String(".KVL")))
        return name + QStringLiteral(" has been renamed to ") + nowName + QStringLiteral(" since it was opened");
    return name + QStringLiteral(" has been removed from the job since it was opened") +
           (nowName.isEmpty() ? QString() : QStringLiteral(" (it is ") + nowName + QStringLiteral(" now)"));
}

FileError Form1::boardFolderChanged() const
{
    const QFileInfo file(boardFilePath_);
    struct stat now {};
    if (::stat(QFile::encodeName(file.absolutePath()).constData(), &now) == 0 &&
        std::pair<quint64, quint64>{quint64(now.st_dev), quint64(now.st_ino)} == boardFolder_)
        return {};
    // Another member may have put another folder, or a link, in its place.
    FileError e = FileError::make(70);
    e.description = file.absolutePath() + QStringLiteral(" is no longer the folder ") + file.fileName() +
                    QStringLiteral(" was opened from (it has been replaced or moved since), so ") + file.fileName() +
                    QStringLiteral(" has not been written; open the job again to save it where it is now");
    return e;
}

QString Form1::saveRefusal() const
{
    if (!boardFileOpen())
        return QStringLiteral("no board file is open");
    const QString name = QFileInfo(boardFilePath_).fileName();
    if (boardFilePath_ == unreadBoardFile_)
        return name + QStringLiteral(" was not read completely");
    if (const QString why = notSavedWhy(); !why.isEmpty())
        return why;
    FileError err = boardFolderChanged();
    if (err.failed())
        return err.fileAndWhy(name, QStringLiteral("written"));
    if (!checkWritable(boardFilePath_, &err))
        return err.fileAndWhy(name, QStringLiteral("written"));
    return {};
}

bool Form1::dbopen(bool tellLonger)
{
    FileError err;
    if (!boardFileOpen())
        err = FileError::make(52);
    QStringList records;
    bool more = false;
    // The file as it is read: a save writes over this file as it was, or
    // asks (a file changed after this look is asked about too).
    if (!err.failed())
        takeBoardFileId();
    if (!err.failed() &&
        record::readTextFileHead(boardFilePath_, kRecordLength, kRecordCount, records, &more, &err)) {
        dbdata = records.mid(0, kRecordCount);
        // A longer file opens with its first records; the rest is not read,
        // and saves keep it as it is.
        if (more && tellLonger)
            Dialogs::message(QStringLiteral("Board File ") + QFileInfo(boardFilePath_).fileName() +
                                 QStringLiteral(" Is Longer Than A Board File: Only Its First %1 Records Were "
                                                "Read, And The Rest Is Kept As It Is")
                                     .arg(kRecordCount),
                             MsgButtons::Ok, MsgIcon::Exclamation);
        const bool ok = guarded(
            [this] {
                auto rec = [this](int r) { return dbdata[r - 1]; };
                histmode = byteOf(rec(611));
                for (int i = 0; i < 8; ++i)
                    globals.digiout[i] = rec(615 + i);
                for (int i = 0; i < 8; ++i)
                    globals.alog[i] = rec(623 + i);
                for (int i = 0; i < 4; ++i)
                    globals.dilog[i] = rec(924 + i);
                for (int i = 0; i < 4; ++i)
                    globals.aolog[i] = rec(928 + i);
                titles::fromBoardFile();
                for (int i = 0; i < 8; ++i)
                    globals.unitlog[i] = rec(1151 + i);
                unitsTyped = false;
                globals.tryagain = byteOf(rec(1159));
                setVersion(numstr(numval(rec(1279))));
                blankedForVersion_.clear();
                keptFile_ = boardFilePath_;
                keptRecords_.clear();
                replacedForVersion_.clear();
                // A board that answered its version on this connection has
                // it: the records move into its layout before any window is
                // filled from them.
                if (const std::optional<int> board = boardAddressFromName(QFileInfo(boardFilePath_).fileName()))
                    if (const std::optional<double> answered = answeredSetUp(*board).firmware)
                        layOutFor(*board, *answered);
                globals.doactiondat = int16Of(rec(1280));
                cascade = numstr(numval(rec(1462)));
                btype = byteOf(rec(1602));
                setZonedata(low8(numval(rec(1640))));
                if (globals.tryagain == 0)
                    globals.tryagain = 2;
                // The sensor set-up follows the board file at once: the
                // scaling of every window depends on it. It is taken from
                // the records; a sensor window that is open is refilled, one
                // that is not stays untouched (loading and closing it would
                // end another window's edit).
                sensors::takeFromBoardFile();
                formstat(QStringLiteral("iosetup"));
                if (formLoaded_)
                    if (const Member* m = memberForWindow(QStringLiteral("iosetup")))
                        openMember(*m);
            },
            &err);
        if (ok) {
            unreadBoardFile_.clear();
            return true;
        }
    }
    if (boardFileOpen())
        unreadBoardFile_ = boardFilePath_;
    showBoardFileError(err);
    return false;
}

namespace {
bool copyByProcedure(const char* proc, bool save, FileError* err)
{
    const Member* m = memberForProcedure(QString::fromLatin1(proc));
    FileError e;
    const bool ok = m && (save ? saveDataSet(*m, &e) : openDataSet(*m, &e));
    if (!m)
        e = runerror::make(runerror::kNoSuchMember);
    if (err)
        *err = e;
    else if (!ok)
        Dialogs::message(e.text(), MsgButtons::Ok, MsgIcon::Critical);
    return ok;
}
} // namespace

#define TVX_COPY_PAIR(saveName, openName)                                                                    \
    bool Form1::saveName(FileError* err)                                                                     \
    {                                                                                                        \
        return copyByProcedure(#saveName, true, err);                                                        \
    }                                                                                                        \
    bool Form1::openName(FileError* err)                                                                     \
    {                                                                                                        \
        return copyByProcedure(#openName, false, err);                                                       \
    }

TVX_COPY_PAIR(savehol, openhol)
TVX_COPY_PAIR(savedaily, opendaily)
TVX_COPY_PAIR(savetolvanex, opentolvanex)
TVX_COPY_PAIR(savesetpoint, opensetpoint)
TVX_COPY_PAIR(savevav, openvav)
TVX_COPY_PAIR(savekwh, openkwh)
TVX_COPY_PAIR(savepboverride, openpboverride)
TVX_COPY_PAIR(savedemand, opendemand)
TVX_COPY_PAIR(savealarm, openalarm)
TVX_COPY_PAIR(savedidoalarm, opendidoalarm)
TVX_COPY_PAIR(savehismode, openhismode)
TVX_COPY_PAIR(saveaccess, openaccess)
TVX_COPY_PAIR(savelocking, openlocking)
TVX_COPY_PAIR(savereset, openreset)
TVX_COPY_PAIR(saveleadlag, openleadlag)
TVX_COPY_PAIR(saveanalogout, openanalogout)
TVX_COPY_PAIR(savelitecontrol, openlitecontrol)
TVX_COPY_PAIR(saveiosetup, openiosetup)
TVX_COPY_PAIR(savekwstat, openkwstat)
TVX_COPY_PAIR(savebillstat, openbillstat)
TVX_COPY_PAIR(saveglobalcomm, openglobalcomm)

#undef TVX_COPY_PAIR

bool Form1::passwordopen(FileError* err)
{
    return copyByProcedure("openhol", false, err);
}

// ---------------------------------------------------------------------------
// Refresh and collection

void Form1::updateform()
{
    // The loaded windows as they stand now: a window that a step loads is not
    // visited, and one that a step unloads is passed over.
    const std::vector<Window*> snapshot = WindowRegistry::instance().loadedSnapshot();
    for (Window* w : snapshot) {
        if (!w->isLoaded())
            continue;
        const Row* row = refreshRow(w->name());
        if (!row)
            continue;
        FileError err;
        if (!runSteps(row->steps, &err)) {
            Dialogs::message(QStringLiteral("Form Update Error  ") + QString::number(err.number) +
                                 QStringLiteral("   Check Form1 Press Ok to Continue!"),
                             MsgButtons::Ok, MsgIcon::Critical);
            return;
        }
    }
    setPanel(7, fmt(comset(), u"00"));
    setPanel(6, baudbox());
}

bool Form1::saveform(FileError* err)
{
    const std::vector<Window*> snapshot = WindowRegistry::instance().loadedSnapshot();
    for (Window* w : snapshot) {
        if (w->isLoaded()) {
            if (const Row* row = collectionRow(w->name())) {
                FileError e;
                if (!runSteps(row->steps, &e)) {
                    if (err)
                        *err = e;
                    else
                        Dialogs::message(e.text(), MsgButtons::Ok, MsgIcon::Critical);
                    return false;
                }
            }
        }
        tvx::doEvents();
    }
    if (err)
        *err = {};
    return true;
}

void Form1::formstat(const QString& name)
{
    formLoaded_ = false;
    for (Window* w : WindowRegistry::instance().loadedSnapshot())
        if (w->isLoaded() && w->name() == name)
            formLoaded_ = true;
}

// ---------------------------------------------------------------------------
// Board-file switch

void Form1::getpath() { showBoardFiles(jobfile(), openjob().jobpath); }

void Form1::filechange(bool userOpens)
{
    const QString entry = jobfile()->fileName(filecnt);
    SwitchOptions o;
    o.asksViewerAgain = userOpens;
    o.asksBoardFile = userOpens;
    switchBoardFile(joinPath(openjob().jobpath, entry), entry, o);
}

} // namespace tvx
