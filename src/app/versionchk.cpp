// The version check: command 7 to the board at timedate.address, a 14-byte
// reply with the board's clock and firmware version.

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/recordlayout.h"
#include "app/scaling.h"
#include "app/versioncheck.h"
#include "common/format.h"
#include "common/numtext.h"
#include "link/form6.h"
#include "link/frame.h"
#include "link/frameheader.h"

#include <QFileInfo>

namespace tvx {

namespace {
int g_quiet = 0;

QString dayName(int weekday)
{
    static const char* const names[] = {"Sun", "Mon", "Tue", "Wed", "Thur", "Fri", "Sat"};
    return weekday >= 0 && weekday <= 6 ? QString::fromLatin1(names[weekday]) : QString();
}
} // namespace

QuietVersionFailure::QuietVersionFailure()
{
    ++g_quiet;
}

QuietVersionFailure::~QuietVersionFailure()
{
    --g_quiet;
}

bool QuietVersionFailure::active()
{
    return g_quiet > 0;
}

bool laidOutByFirmware(const QString& window)
{
    // Layouts, frames or whether the set goes at all follow the version.
    static const char* const names[] = {"setpoint", "reset",   "analogout", "litecontrol", "alarm",       "kwh_int",
                                        "locking",  "iosetup", "hismode",   "globalcomm",  "assignpoint", "didoalarms"};
    for (const char* n : names)
        if (window == QLatin1String(n))
            return true;
    return false;
}

bool firmwareAnswered(int address)
{
    return form1().woffline || answeredSetUp(address).firmware.has_value();
}

bool versionLacking(const QString& window, int address)
{
    if (!laidOutByFirmware(window) || firmwareAnswered(address))
        return false;
    return !(window == QLatin1String("assignpoint") && form1().btype >= 2);
}

bool versionCheckFailed()
{
    return form6().failed() && !firmwareAnswered(frameHeader().address);
}

void checkVersionBeforeRun()
{
    form1().version_chk();
    if (versionCheckFailed())
        form1().version_chk();
}

QString firmwareUnreadText(const QString& what, int board)
{
    return QStringLiteral("%1 Was Not Sent To Board %2: Its Firmware Version Could Not Be Read, And The Version "
                          "Lays Out What Is Sent. Nothing Was Written. Press Send To Controller Again Once The "
                          "Board Answers: The Version Is Read First.")
        .arg(what)
        .arg(board);
}

QString Form1::firmwareRefusal(const QString& window, const QString& what)
{
    // What the board answered on this connection lays out the reads the
    // Send makes first, and what it writes.
    const int address = frameHeader().address;
    useAnsweredVersion(address);
    if (!versionLacking(window, address))
        return {};
    // Read first: the send's own check is this one.
    setPanel(2, QStringLiteral("Checking Controller Firmware Version"));
    version_chk();
    if (form6().failed())
        version_chk();
    versionTriedForSend_ = true;
    useAnsweredVersion(address);
    if (!versionLacking(window, address))
        return {};
    return firmwareUnreadText(what, address);
}

void Form1::version_chk()
{
    FrameHeader& t = frameHeader();
    t.header(txd, 7, 0, 14);
    Form6& f6 = form6();
    const bool marked = f6.gfail;
    const bool commFailed = commfailflg;
    const int address = t.address;
    f6.sendit(txd);
    f6.receive(rxd);
    if (f6.failed()) {
        // Once the board answered its version on this connection, a check
        // that goes unanswered changes nothing: that version stands, and
        // the read or send the check opens is judged by its own frames
        // (the caption is left as it is, as after any failed check).
        if (answeredSetUp(address).firmware) {
            f6.gfail = marked;
            commfailflg = commFailed;
        } else if (QuietVersionFailure::active()) {
            f6.gfail = marked;
        }
        return;
    }
    // A version that does not fit the board's 16-bit signed value marks a
    // garbled reply: nothing of it is used.
    const std::optional<BoardClock> c = clockFromReply(rxd);
    if (!c)
        return;

    btype = 1;
    const QString month = fmt(c->month, u"00");
    const QString day = fmt(c->day, u"00");
    const QString year = fmt(c->year, u"00");
    const QString hour = fmt(c->hour, u"00");
    const QString minute = fmt(c->minute, u"00");
    yre = year;
    setPanel(3, dayName(c->weekday) + QStringLiteral("  ") + month + QLatin1Char('/') + day +
                    QLatin1Char('/') + year + QStringLiteral("  ") + hour + QLatin1Char(':') + minute);
    // The scaling takes the sensor set-up again for the version read
    // (currentSensorSetup), as after every other change of the caption; a
    // board whose file is not the open one is scaled for it too.
    boardAnswered(t.address, c->version);
}

void Form1::boardAnswered(int address, double version)
{
    answeredSetUp(address).firmware = version;
    layOutFor(address, version);
}

void Form1::layOutFor(int address, double version)
{
    if (boardFileOpen() && versionValue() != version) {
        const std::optional<int> fileBoard = jobstore::boardAddressFromName(QFileInfo(boardFilePath()).fileName());
        if (fileBoard && *fileBoard == address) {
            const QStringList asFile = dbdata;
            const QString asFileVersion = this->version();
            for (const QString& w : jobstore::relayRecords(dbdata, versionValue(), version))
                if (!blankedForVersion_.contains(w))
                    blankedForVersion_ << w;
            // The file keeps its own text of every record moved, until a
            // save of its set in the board's layout replaces it (dbsave).
            if (keptFile_ == boardFilePath()) {
                if (keptRecords_.isEmpty())
                    keptVersion_ = asFileVersion;
                for (int i = 0; i < dbdata.size() && i < asFile.size(); ++i)
                    if (dbdata[i] != asFile[i] && !keptRecords_.contains(i + 1))
                        keptRecords_.insert(i + 1, asFile[i]);
            }
        }
    }
    setVersion(QString::number(version));
}

void Form1::useAnsweredVersion(int address)
{
    // The caption may hold a board file's version (one opened since the
    // board answered, a new job's blank "000"): what the board answered on
    // this connection lays out its sets, not that.
    const std::optional<double> answered = answeredSetUp(address).firmware;
    if (answered && numval(version()) != *answered)
        layOutFor(address, *answered);
}

} // namespace tvx
