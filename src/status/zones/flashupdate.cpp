/*
 * Runs one zone-box firmware update over a FlashChannel and keeps its log. run reads the new HEX
 * file, and for an Optimum update also the installed version's file. It takes the installed
 * version to pick the block range and marks all blocks or only those that differ. After asking the
 * user, it sends the start, confirm, pair-load, block-write, checksum and end commands in that
 * order. Each step clears flasherr_ and sets a code from 1 to 11 on failure; flasherrlist logs its
 * text, and run stops at the first nonzero code. The log lives in log_ and goes to logChanged
 * after every change.
 */
#include "status/zones/flashupdate.h"

#include "app/report/boardreport.h"
#include "common/dialogs.h"
#include "common/fileerror.h"
#include "common/userfile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <cerrno>

namespace tvx::zones {

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// Value mod 65536 as four upper-case hexadecimal digits.
QString hex4(long long v)
{
    // The double modulo keeps negatives in range: -1 gives FFFF and 65537 gives 0001.
    return QStringLiteral("%1")
        .arg(static_cast<unsigned>(((v % 65536) + 65536) % 65536), 4, 16, QLatin1Char('0'))
        .toUpper();
}

std::uint8_t low(int v)
{
    // Only the low byte goes into a frame, so 257 becomes 1.
    return static_cast<std::uint8_t>(v & 0xFF);
}
} // namespace

QString flashErrorText(int code)
{
    // Codes 1-3 come from the HEX file through HexResult::formatCode, 4-10 from the box commands,
    // and 11 from the final checksum compare.
    switch (code) {
    case 1:
        return QStringLiteral("No Record Mark Invalid File Format");
    case 2:
        return QStringLiteral("Extended File Format Not Supported");
    case 3:
        return QStringLiteral("Unknown File Format");
    case 4:
        return QStringLiteral("Flash Start Command Failed");
    case 5:
        return QStringLiteral("Flash Confirm Command Failed");
    case 6:
        return QStringLiteral("Flash Confirm Command CPU MisMatch");
    case 7:
        return QStringLiteral("Flash Load Block Command Failed");
    case 8:
        return QStringLiteral("Flash Write Block Command Failed");
    case 9:
        return QStringLiteral("Flash Read Check Sum Command Failed");
    case 10:
        return QStringLiteral("Flash End Command Failed");
    case 11:
        return QStringLiteral("Flash Checksum Failed");
    default:
        return {};
    }
}

QString nibbleText(int first, int second, const QString& sep)
{
    const int digits[4] = {(first >> 4) & 15, first & 15, (second >> 4) & 15, second & 15};
    QStringList parts;
    for (int d : digits)
        parts << QString::number(d);
    return parts.join(sep);
}

std::optional<CpuVersions> readCpuVersions(FlashChannel& channel)
{
    Reply r;
    int sends = 0;
    // Up to 21 sends are made. A reply counts only if it comes before the 21st send, and its bytes
    // 5-8 then give the cpu1 and cpu2 versions.
    do {
        r = channel.exchange(kCpuVersionCmd, {}, 10);
        ++sends;
    } while (r.failed && sends < 21);
    if (r.failed || sends == 21)
        return std::nullopt;
    return CpuVersions{nibbleText(r.byte(5), r.byte(6)), nibbleText(r.byte(7), r.byte(8))};
}

void resetCpu(FlashChannel& channel)
{
    // Sent once, with no reply expected and nothing checked.
    channel.exchange(kResetCmd, {0}, 0);
}

// ---------------------------------------------------------------------------

FlashUpdate::FlashUpdate(FlashChannel& channel, FlashSettings settings)
    : channel_(channel), s_(std::move(settings))
{
}

void FlashUpdate::changed()
{
    // Every log change is passed whole to the listener, when one is set.
    if (logChanged)
        logChanged(log_);
}

void FlashUpdate::logLine(const QString& text)
{
    log_ += text + kCrLf;
    changed();
}

void FlashUpdate::logEmpty()
{
    log_ += kCrLf;
    changed();
}

void FlashUpdate::flasherrlist()
{
    if (flasherr_ != 0)
        logLine(flashErrorText(flasherr_));
}

int FlashUpdate::command(int cmd, const std::vector<std::uint8_t>& data, int replyLength, int maxSends,
                         Reply& last)
{
    // Returns how many sends were made. It stops at the first reply that did not fail, or after
    // maxSends; last holds the final reply either way.
    int sends = 0;
    do {
        last = channel_.exchange(cmd, data, replyLength);
        ++sends;
    } while (last.failed && sends < maxSends);
    return sends;
}

void FlashUpdate::flashstart()
{
    flasherr_ = 0;
    const std::uint8_t c = low(s_.cpunum);
    Reply r;
    // The CPU number fills all four data bytes. Start gets at most 11 sends, while the other
    // commands get 21.
    command(kStartCmd, {c, c, c, c}, 1, 11, r);
    if (r.failed)
        flasherr_ = 4;
}

void FlashUpdate::flashconfirm()
{
    flasherr_ = 0;
    Reply r;
    const int sends = command(kConfirmCmd, {}, 10, 21, r);
    if (r.failed) {
        flasherr_ = 5;
        return;
    }
    // Bytes 5 and 6 must name the same CPU, or else code 6 replaces code 5; the revision is logged
    // in either case.
    if (sends == 21)
        flasherr_ = 5;
    if (r.byte(5) != r.byte(6))
        flasherr_ = 6;
    logLine(QStringLiteral("Firmware Revision:  ") + nibbleText(r.byte(7), r.byte(8), QStringLiteral(".")));
}

void FlashUpdate::flashloadpair(int blocknum, int pairnum, std::uint8_t a, std::uint8_t b)
{
    flasherr_ = 0;
    Reply r;
    // Code 7 is set also when the reply came only on the 21st send.
    if (command(kLoadPairCmd, {low(blocknum), low(pairnum), a, b}, 1, 21, r) == 21 || r.failed)
        flasherr_ = 7;
}

void FlashUpdate::flashwriteblock(int blocknum)
{
    flasherr_ = 0;
    Reply r;
    if (command(kWriteBlockCmd, {low(blocknum)}, 1, 21, r) == 21 || r.failed)
        flasherr_ = 8;
}

void FlashUpdate::flashchecksum()
{
    flasherr_ = 0;
    Reply r;
    if (command(kChecksumCmd, {}, 10, 21, r) == 21 || r.failed) {
        flasherr_ = 9;
        return;
    }
    // The box's checksum is bytes 5 and 6, high byte first: 0x12 and 0x34 give 0x1234.
    boardsum_ = r.byte(5) * 256 + r.byte(6);
    logLine(QStringLiteral("Firmware Checksum:  ") + QString::number(boardsum_, 16).toUpper());
    logLine(QStringLiteral("Firmware Revision:  ") + nibbleText(r.byte(7), r.byte(8), QStringLiteral(".")));
}

void FlashUpdate::flashend()
{
    flasherr_ = 0;
    Reply r;
    if (command(kEndCmd, {}, 1, 21, r) == 21 || r.failed)
        flasherr_ = 10;
}

void FlashUpdate::flashsendblocks()
{
    // filesum_ takes every pair of the send range, marked or not, so it equals rangeSum of image1_
    // over the send range when every block gets through.
    filesum_ = 0;
    logEmpty();
    // The fixed block is sent even when the compare found it unchanged.
    if (range_.fixedBlock >= 0)
        flags_[static_cast<std::size_t>(range_.fixedBlock)] = true;
    // The progress lines begin here; each block's progress replaces the previous block's from this
    // point.
    const qsizetype start = log_.size();
    for (int block = range_.sendFirst; block <= range_.sendLast; ++block) {
        const bool marked = flags_[static_cast<std::size_t>(block)];
        for (int pair = 0; pair < kPairsPerBlock; ++pair) {
            const std::size_t i = static_cast<std::size_t>(block * kBlockBytes + 2 * pair);
            const std::uint8_t a = image1_[i];
            const std::uint8_t b = image1_[i + 1];
            filesum_ += a + b;
            if (marked) {
                // An unmarked block's pairs are added to the sum but not sent.
                flashloadpair(block, pair, a, b);
                flasherrlist();
                // The first failed pair ends the send, and filesum_ then covers only the blocks
                // reached.
                if (flasherr_ != 0)
                    return;
            }
        }
        QString progress = QStringLiteral("Writing Block: ") + QString::number(block) +
                           QStringLiteral(" To Flash Please Wait ! ") + kCrLf;
        if (marked) {
            // A block is written only after all 32 of its pairs have been loaded.
            flashwriteblock(block);
            flasherrlist();
            if (flasherr_ != 0)
                return;
        }
        progress += QStringLiteral("Block: ") + QString::number(block) + QStringLiteral(" of ") +
                    QString::number(range_.sendLast) + QStringLiteral(" Blocks Complete: ") + kCrLf + kCrLf;
        // The log ends with the progress of the latest block only.
        log_.truncate(start);
        log_ += progress;
        changed();
    }
}

void FlashUpdate::runtimeError(int number, const QString& description)
{
    // A file-read error goes straight to a message box and is not logged.
    Dialogs::message(QStringLiteral(" Error = ") + QString::number(number) + QStringLiteral("    ") +
                         description,
                     MsgButtons::Ok, MsgIcon::Critical);
}

void FlashUpdate::refuse(const QString& text)
{
    logLine(text);
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
}

const QString& FlashUpdate::installedVersion() const
{
    // The version of the CPU being updated.
    return s_.cpunum == 1 ? s_.cpu1ver : s_.cpu2ver;
}

bool FlashUpdate::takeInstalledVersion()
{
    // The installed version decides which blocks are sent. It is read from
    // the box, unless "Flash Failed" says to keep the versions read before
    // the failed update. While it is unknown nothing goes to the box.
    QString why;
    // A version read replaces both stored versions. With Flash Failed set, the stored versions are
    // used instead, as long as the one needed is not empty.
    if (!s_.flashFailed) {
        if (const auto v = readCpuVersions(channel_)) {
            s_.cpu1ver = v->cpu1;
            s_.cpu2ver = v->cpu2;
            return true;
        }
        why = QStringLiteral("the zone box did not answer the version read");
    } else if (installedVersion().isEmpty()) {
        why = QStringLiteral("no version has been read from the zone box");
    } else {
        return true;
    }
    refuse(QStringLiteral("Cpu %1 Version Unknown: ").arg(s_.cpunum) + why +
           QStringLiteral(". Flash Update Not Started"));
    return false;
}

bool FlashUpdate::readImage(const QString& path, const QByteArray* content, FlashImage& image,
                            HexResult& result)
{
    QByteArray text;
    // Content handed in is used instead of reading the file at path.
    if (content) {
        text = *content;
    } else {
        FileError e;
        if (!readUserFile(path, kMaxHexFileBytes, text, &e)) {
            runtimeError(e.number, e.description);
            return false;
        }
    }
    result = readHex(text, image);
    // Faults with a format code (no record mark, extended address, unknown type) return true with
    // flasherr_ set, so run logs them and ends through finish with the failure message. Other
    // faults are refused and stop the update early.
    if (result.formatCode() != 0) {
        flasherr_ = result.formatCode();
        return true;
    }
    if (!result.ok()) {
        refuse(refusalText(path, result));
        return false;
    }
    return true;
}

FlashOutcome FlashUpdate::run()
{
    FlashOutcome out;
    out.optimum = s_.optimum;
    // finish reports flasherr_ and shows the failure box when it is nonzero, while stopEarly
    // reports 0 and shows nothing. Both turn flash mode off and hand back the versions held now.
    const auto finish = [&]() -> FlashOutcome {
        channel_.setFlashMode(false);
        out.flasherr = flasherr_;
        out.cpu1ver = s_.cpu1ver;
        out.cpu2ver = s_.cpu2ver;
        if (flasherr_ != 0)
            Dialogs::message(QStringLiteral("VAV FLASH DOWNLOAD FAILED"), MsgButtons::Ok, MsgIcon::Critical);
        return out;
    };
    const auto stopEarly = [&]() -> FlashOutcome {
        out.stoppedEarly = true;
        channel_.setFlashMode(false);
        out.flasherr = 0;
        out.cpu1ver = s_.cpu1ver;
        out.cpu2ver = s_.cpu2ver;
        return out;
    };

    // Runs one step and reports its code; true when it failed.
    const auto failed = [this](void (FlashUpdate::*step)()) {
        (this->*step)();
        flasherrlist();
        return flasherr_ != 0;
    };

    const QDateTime now = QDateTime::currentDateTime();
    // The log starts afresh on each run.
    log_ = QStringLiteral("Flash Update ") + QStringLiteral("    ") + report::headerDate(now) +
           QStringLiteral("       ") + report::headerTime(now) + kCrLf;
    changed();
    logLine(QStringLiteral("File Name:  ") + s_.flashfile);

    // Flags, both images and the block count start blank, so nothing from an earlier run carries
    // over.
    flasherr_ = 0;
    clearAll(flags_);
    image1_ = blankImage();
    image2_ = blankImage();
    blockcnt_.clear();

    // The installed version is read before the first frame of the update:
    // for an Optimum update before its compare file is chosen, else once the
    // new file has been read without fault.
    bool versionTaken = false;
    HexResult r2;
    if (out.optimum) {
        if (!takeInstalledVersion())
            return stopEarly();
        versionTaken = true;
        channel_.wait(0.5);
        const QString& version = installedVersion();
        // CPU 1 accepts versions 1000 to 2000 and CPU 2 accepts 2000 to 2999. For example, "2106"
        // on CPU 2 names the file prefix + "2106.hex".
        const int lowest = s_.cpunum == 1 ? 1000 : 2000;
        const int highest = s_.cpunum == 1 ? 2000 : 2999;
        // Only four digits may name the installed version's file.
        const bool valid = isVersionText(version) && version.toInt() >= lowest && version.toInt() <= highest;
        if (!valid) {
            // An invalid version turns Optimum off, so every block is marked later instead of
            // compared.
            out.optimum = false;
            logLine(QStringLiteral("Cpu %1 Version ").arg(s_.cpunum) + version +
                    QStringLiteral(" Invalid Optimize disabled"));
        } else {
            const QString compfile = s_.fileprefix + version + QStringLiteral(".hex");
            logLine(QStringLiteral("File Image 2:  ") + compfile);
            // image2_ is the installed version's image; a refused or unreadable file stops the
            // update before any update command is sent.
            if (!readImage(compfile, nullptr, image2_, r2))
                return stopEarly();
            flasherrlist();
            if (flasherr_ != 0)
                return finish();
            logLine(QStringLiteral("File Image2 Built"));
            logEmpty();
        }
    }

    logLine(QStringLiteral("Building File Image"));
    HexResult r1;
    if (!readImage(s_.flashfile, s_.flashContent ? &*s_.flashContent : nullptr, image1_, r1))
        return stopEarly();
    flasherrlist();
    if (flasherr_ != 0)
        return finish();
    logLine(QStringLiteral("File Image1 Built"));
    logEmpty();
    // For a plain update the version is taken only now, after the new file has been read without
    // fault.
    if (!versionTaken && !takeInstalledVersion())
        return stopEarly();

    // A version that blockRange does not know gives block 0 only, both for the compare and for the
    // send.
    range_ = blockRange(s_.cpunum, installedVersion());

    if (out.optimum) {
        logLine(QStringLiteral("Compare Image1 To Image2"));
        logEmpty();
        const int count = compareImages(image1_, image2_, range_, flags_);
        // A compare with no differing block leaves blockcnt_ empty, so the sending line shows no
        // number.
        if (count > 0)
            blockcnt_ = QString::number(count);
        logLine(QStringLiteral("Compare Complete"));
        logEmpty();
        logLine(QStringLiteral("Sending: ") + blockcnt_ + QStringLiteral(" Blocks of Data"));
        logEmpty();
    } else {
        // A plain update marks every block, but only those in the send range go out.
        markAll(flags_);
    }

    logLine(QStringLiteral("Sending File To CPU: ") + QString::number(s_.cpunum) +
            QStringLiteral("  Board Address: ") + s_.address);

    // New firmware goes into the equipment only when the user says so.
    if (Dialogs::message(QStringLiteral("Load ") + QFileInfo(s_.flashfile).fileName() +
                             QStringLiteral(" into CPU ") + QString::number(s_.cpunum) +
                             QStringLiteral(" of the zone box at address ") + s_.address +
                             QStringLiteral("?"),
                         MsgButtons::YesNo, MsgIcon::Question) != Answer::Yes) {
        // Answering No ends the run as stopped early, with no failure box and no update command
        // sent.
        logLine(QStringLiteral("Flash Update Cancelled"));
        return stopEarly();
    }

    logLine(QStringLiteral("Send VAV FLASH Start Command"));
    if (failed(&FlashUpdate::flashstart))
        return finish();

    logLine(QStringLiteral("VAV FLASH Start Command Successful"));
    channel_.wait(1.0);
    logLine(QStringLiteral("Send VAV FLASH Confirm Command"));
    if (failed(&FlashUpdate::flashconfirm))
        return finish();

    logLine(QStringLiteral("VAV FLASH Confirm Command Successful"));
    channel_.wait(1.0);
    // Flash mode is on only while the blocks are sent, and it is turned off again before the
    // checksum read.
    channel_.setFlashMode(true);
    if (failed(&FlashUpdate::flashsendblocks))
        return finish();

    logLine(QStringLiteral("ALL BLOCKS HAVE BEEN SENT  File Checksum: ") + hex4(filesum_));
    channel_.wait(1.0);
    channel_.setFlashMode(false);
    logLine(QStringLiteral("Read VAV FLASH Checksum Command"));
    if (failed(&FlashUpdate::flashchecksum))
        return finish();

    logLine(QStringLiteral("VAV FLASH Checksum Command Successful"));
    // The file sum plus the board sum must be 0 mod 65536; a file sum of 0x1234 passes only with a
    // board sum of 0xEDCC.
    const QString result = hex4(filesum_ + boardsum_);
    if (result != QStringLiteral("0000")) {
        flasherr_ = 11;
        logLine(QStringLiteral("Checksum Failed Value = ") + result);
        Dialogs::message(QStringLiteral("Checksum Failed Please Try Again"), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        out.optimum = false;
        // A checksum failure turns Optimum off and asks for the Flash Failed box to be ticked and
        // enabled.
        out.flashFailed = FlashOutcome::FailedBox::TickAndEnable;
        return finish();
    }
    logLine(QStringLiteral("Checksum Passed Value = ") + result);
    channel_.wait(1.0);
    logLine(QStringLiteral("Send VAV FLASH End Command"));
    if (failed(&FlashUpdate::flashend))
        return finish();

    logLine(QStringLiteral("VAV FLASH End Command Successful"));
    logLine(QStringLiteral("VAV FLASH DOWNLOAD 100% SUCCESSFUL"));
    logEmpty();
    Dialogs::message(QStringLiteral("VAV FLASH DOWNLOAD 100% SUCCESSFUL"), MsgButtons::Ok,
                     MsgIcon::Information);
    // Success asks for the Flash Failed box to be cleared and disabled.
    out.flashFailed = FlashOutcome::FailedBox::ClearAndDisable;
    logLine(QStringLiteral("Flash Update Complete !!! "));
    logEmpty();
    return finish();
}

} // namespace tvx::zones
