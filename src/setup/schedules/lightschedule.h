#pragma once
// The lighting time schedules of a main board, free of windows: the data set,
// its hidden-list packing, the frames that read and send it, and the edits
// the schedule window makes to it.
//
// The data set has 199 elements, in the order of the hidden list lslist:
//   1-173    lsvals: 1 the enable value; 2-113 the schedules of outputs
//            1-8, 14 values each (two per weekday, Monday first, each value
//            slot a x 16 + slot b); 114-161 time frames 1-12 (ON hour, ON
//            minute, OFF hour, OFF minute); 162-168 kept and sent; 169-173
//            kept in the board file only
//   174-191  lsduty 1-18: 1 the duty enable, 3-10 the quarter-hour masks of
//            outputs 1-8 (bit 1, 2, 4, 8 = the quarter-hour the output is
//            held off)
//   192-199  lslink 1-8: bit i-1 of lslink(n) links output i to output n;
//            never sent
//
// The board takes the schedules in two blocks of 84 values (command 70,
// first data byte the block number; read back with 69) and, from firmware
// 19, the duty block (93, read with 91). Below firmware 100 every send ends
// with a four-byte guard marker written into board memory at 0xFCFE.

#include "common/numtext.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvx::lighting {

constexpr int kValues = 173;
constexpr int kDuty = 18;
constexpr int kLinks = 8;
constexpr int kElements = kValues + kDuty + kLinks; // 199
constexpr int kOutputs = 8;
constexpr int kPerOutput = 14; // values of one output's schedule
constexpr int kTimeFrames = 12;
constexpr int kTimeBoxes = 2 * kTimeFrames;
constexpr int kFirstTimeValue = 114;

// Board commands and reply lengths.
constexpr int kReadCmd = 69;
constexpr int kSendCmd = 70;
constexpr int kDutyReadCmd = 91;
constexpr int kDutySendCmd = 93;
constexpr int kMemoryWriteCmd = 60;
constexpr int kBlockValues = 84;
constexpr int kBlockReply = 90;
constexpr int kDutyReply = 24;
constexpr int kDutySendCount = 85; // the 18 duty values, then values 102-168
constexpr int kBackupHigh = 252;   // board-memory address of the guard marker
constexpr int kBackupLow = 254;
constexpr int kBackupTries = 5;
// The guard marker: the same four capital letters in every backup.
inline constexpr char kBackupMarker[] = "LSBK";

// Firmware switches.
constexpr double kDutyFrom = 19;       // duty block read and sent
constexpr double kBackupBelow = 100;   // schedule backup written
constexpr double kSendFrom = 9;        // send-all sends the set at all
constexpr double kPauseBelow = 10;     // send-to-all pauses between boards

// Element numbers of the flat data set.
constexpr int valueElement(int i) { return i; }
constexpr int dutyElement(int i) { return kValues + i; }
constexpr int linkElement(int n) { return kValues + kDuty + n; }
// First value of output n's schedule (2 + 14(n-1)), and its duty index.
constexpr int firstValueOf(int n) { return 2 + kPerOutput * (n - 1); }
constexpr int dutyIndexOf(int n) { return n + 2; }

// One frame of an exchange: the command, the request's data values (texts
// of numbers) and the length of the whole reply (1: an acknowledgement).
struct Frame {
    int cmd = 0;
    QStringList data;
    int replyLength = 1;
};

// ---- the schedule grid and time boxes ----

// A weekday's slot pair as one value: first x 16 + second (nothing limits
// it: 20 in the first slot gives 320 plus the second).
QString packSlots(QStringView first, QStringView second);
// The two slot texts ("00") of a value: its high and its low nibble.
QString firstSlotText(QStringView value);
QString secondSlotText(QStringView value);

// A time box's text: two-digit hours, ":", two-digit minutes.
QString timeText(QStringView hour, QStringView minute);
// What a time box holds as hour and minute: the number before the first
// colon, and the number of the (at most) two characters after it. A box
// without a colon gives neither; one starting with the colon gives hour 0
// and no minute.
struct TimeEntry {
    std::optional<QString> hour;
    std::optional<QString> minute;
};
TimeEntry parseTimeBox(QStringView text);
// Typing into a time box: a text of exactly two characters becomes those
// digits and a colon ("07" -> "07:"); anything else stays.
std::optional<QString> completeTyping(QStringView text);

// ---- the data set ----

// The logic of the data set over its 199 elements; where they live is the
// deriving class's.
class ScheduleSet {
public:
    virtual ~ScheduleSet() = default;
    virtual QString element(int k) const = 0;
    virtual void setElement(int k, const QString& text) = 0;

    QString value(int i) const { return element(valueElement(i)); }
    void setValue(int i, const QString& text) { setElement(valueElement(i), text); }
    int duty(int i) const { return byteOf(dutyElement(i)); }
    void setDuty(int i, int v) { setElement(dutyElement(i), QString::number(v)); }
    int link(int n) const { return byteOf(linkElement(n)); }
    void setLink(int n, int v) { setElement(linkElement(n), QString::number(v)); }

    // Output n's 14 schedule values as decimal texts of their numbers.
    QStringList scheduleOf(int n) const;
    // Stores output n from the screen: its 14 values (the texts' numbers)
    // and duty mask; then the link copy: lslink(n) becomes the mask of the
    // ticked link boxes (bit i-1: box of output i), and every linked output
    // receives n's 14 values and duty mask.
    void storeOutput(int n, const QStringList& work, int dutyMask, int linkBoxes);
    // Stores the 24 time boxes (ON and OFF of frames 1-12) into values
    // 114-161, each as parseTimeBox gives it.
    void storeTimes(const QStringList& boxes);

    // The read requests for a board of that firmware version.
    static std::vector<Frame> readFrames(double version);
    // Takes the data bytes of read frame `index` (the reply's bytes from
    // its fifth on).
    void takeReply(int index, const std::vector<int>& data);
    // Marks the set enabled (value 1, and from firmware 19 duty value 1) and
    // gives the send frames for that firmware version; the schedule backup
    // is backupFrame(), sent apart with its tries.
    std::vector<Frame> prepareSend(double version);
    static bool writesBackup(double version) { return version < kBackupBelow; }
    static Frame backupFrame();

    // The hidden list's texts: every element's number as decimal text.
    QStringList pack() const;

protected:
    int byteOf(int k) const { return static_cast<int>(roundEven(numval(element(k)))); }
};

// A data set held in a plain list (element k at index k-1).
class ScheduleList : public ScheduleSet {
public:
    explicit ScheduleList(QStringList items = QStringList(kElements)) : items_(std::move(items))
    {
        while (items_.size() < kElements)
            items_.append(QString());
    }
    QString element(int k) const override { return items_.value(k - 1); }
    void setElement(int k, const QString& text) override
    {
        if (k >= 1 && k <= items_.size())
            items_[k - 1] = text;
    }
    const QStringList& items() const { return items_; }

private:
    QStringList items_;
};

} // namespace tvx::lighting
