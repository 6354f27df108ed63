#pragma once
// The zone-box firmware update: the frame sequence and its log.
//
// On the box the sequence is 240 start (the CPU number four times), 241
// confirm, for every block sent 32 x 242 (block, pair, two bytes) and 243
// (block), then 244 checksum and 245 end. A step that is not answered is
// sent again at once: 240 up to 11 sends in all, the others up to 21, and an
// answer to the 21st send of 242, 243, 244 or 245 never counts. The update
// passes when the sum of the image bytes of the send range plus the 16-bit
// checksum the box reports is 0 mod 65536.
//
// Every step appends its text and a line break (carriage return, line feed)
// to the log; a failed step leaves its code, whose text stands in the log:
//   1 "No Record Mark Invalid File Format"   7 "Flash Load Block Command Failed"
//   2 "Extended File Format Not Supported"   8 "Flash Write Block Command Failed"
//   3 "Unknown File Format"                  9 "Flash Read Check Sum Command Failed"
//   4 "Flash Start Command Failed"          10 "Flash End Command Failed"
//   5 "Flash Confirm Command Failed"        11 "Flash Checksum Failed"
//   6 "Flash Confirm Command CPU MisMatch"
//
// The versions installed on the box are read afresh before the update's
// first frame (with "Flash Failed" ticked, those read before the failed
// update are kept). Nothing of the update reaches the box while the installed version
// is unknown, before both images are read without fault, or before the user
// has said yes to the update.

#include "status/zones/blocktable.h"
#include "status/zones/flashimage.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace tvx::zones {

// The reply of one exchange.
struct Reply {
    bool failed = true;              // no right reply in time, or the box refused (first byte 21)
    std::vector<std::uint8_t> bytes; // reply byte n at index n - 1
    int byte(int n) const
    {
        return n >= 1 && n <= static_cast<int>(bytes.size()) ? bytes[static_cast<std::size_t>(n - 1)] : 0;
    }
};

// The way to the box at the current address.
class FlashChannel {
public:
    virtual ~FlashChannel() = default;
    // One exchange: the frame of cmd with the data, then a reply of
    // replyLength bytes (0: none expected).
    virtual Reply exchange(int cmd, const std::vector<std::uint8_t>& data, int replyLength) = 0;
    // The short reply wait of the block transfer.
    virtual void setFlashMode(bool on) = 0;
    // A wait of that many seconds that keeps window events going.
    virtual void wait(double seconds) = 0;
};

// Commands and their reply lengths.
enum FlashCmd : int {
    kCpuVersionCmd = 131, // reply 10: CPU 1 version (2 bytes), CPU 2 version (2 bytes)
    kStartCmd = 240,      // reply 1
    kConfirmCmd = 241,    // reply 10
    kLoadPairCmd = 242,   // reply 1
    kWriteBlockCmd = 243, // reply 1
    kChecksumCmd = 244,   // reply 10
    kEndCmd = 245,        // reply 1
    kResetCmd = 137,      // no reply
};

// The text of an error code (empty for 0).
QString flashErrorText(int code);

// Four 4-bit digits of two bytes (high and low half of the first, then of
// the second), each written as its decimal number, joined by sep: 0x21 0x06
// gives "2106" with no separator, "2.1.0.6" with ".".
QString nibbleText(int first, int second, const QString& sep = {});

// The CPU versions of the box (command 131, up to 21 sends; an answer to the
// 21st does not count). Nothing when the box did not answer.
struct CpuVersions {
    QString cpu1, cpu2;
};
std::optional<CpuVersions> readCpuVersions(FlashChannel& channel);

// The CPU reset (137): one frame, no reply looked at.
void resetCpu(FlashChannel& channel);

// Largest firmware file read: a whole image in one-byte records is under 1 MB.
constexpr qint64 kMaxHexFileBytes = 2 * 1024 * 1024;

// What an update starts from: the window's choices and the box's versions.
struct FlashSettings {
    QString flashfile;  // the chosen firmware file
    QString fileprefix; // flashfile without its last 8 characters
    // The chosen file's content as read from the file held open since it
    // was chosen; nothing: read flashfile.
    std::optional<QByteArray> flashContent;
    int cpunum = 1;
    bool optimum = false;     // "Optimum Flash Update"
    bool flashFailed = false; // "Flash Failed": use the versions read before
    QString cpu1ver, cpu2ver; // the versions read before (empty: none read)
    QString address;          // the box's address as text
};

struct FlashOutcome {
    int flasherr = 0;
    // The update stopped before the box heard of it for a reason that is
    // not an error code: a file that could not be read, a refused file, or
    // the user said no. The message box has been shown.
    bool stoppedEarly = false;
    bool optimum = false; // "Optimum Flash Update" as the update leaves it
    enum class FailedBox { Unchanged, TickAndEnable, ClearAndDisable } flashFailed = FailedBox::Unchanged;
    QString cpu1ver, cpu2ver; // as the update leaves them
    bool succeeded() const { return flasherr == 0 && !stoppedEarly; }
};

class FlashUpdate {
public:
    FlashUpdate(FlashChannel& channel, FlashSettings settings);

    // Runs the update to its end, message boxes included (through the
    // dialog service).
    FlashOutcome run();

    // The log as it stands (lines end with carriage return and line feed).
    const QString& log() const { return log_; }
    // Called whenever the log changed.
    std::function<void(const QString&)> logChanged;

    // Inspection after a run.
    const BlockFlags& blockFlags() const { return flags_; }
    const QString& blockcnt() const { return blockcnt_; }
    long long filesum() const { return filesum_; }
    const BlockRange& range() const { return range_; }

private:
    // Procedures, each leaving its code in flasherr_.
    void flashstart();
    void flashconfirm();
    void flashloadpair(int blocknum, int pairnum, std::uint8_t a, std::uint8_t b);
    void flashwriteblock(int blocknum);
    void flashchecksum();
    void flashend();
    void flashsendblocks();
    void flasherrlist();
    // Sends until answered or maxSends are used; the sends made.
    int command(int cmd, const std::vector<std::uint8_t>& data, int replyLength, int maxSends, Reply& last);

    // Reads one file (or the content given for it) into an image; false
    // (after the message box) when it cannot be read or is refused. A format
    // code lands in flasherr_.
    bool readImage(const QString& path, const QByteArray* content, FlashImage& image, HexResult& result);
    // The installed version of the target CPU: read from the box, or the
    // one read before when "Flash Failed" is ticked. False (after the
    // message box) while it is unknown.
    bool takeInstalledVersion();
    const QString& installedVersion() const;
    void runtimeError(int number, const QString& description);
    void refuse(const QString& text);

    void logLine(const QString& text);
    void logEmpty();
    void changed();

    FlashChannel& channel_;
    FlashSettings s_;
    QString log_;
    int flasherr_ = 0;
    FlashImage image1_, image2_;
    BlockFlags flags_{};
    BlockRange range_;
    QString blockcnt_;
    long long filesum_ = 0;
    long boardsum_ = 0;
};

} // namespace tvx::zones
