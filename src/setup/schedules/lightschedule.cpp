/*
 * Window-free schedule logic. Text helpers convert between stored schedule values and the slot and
 * time boxes. ScheduleSet applies the window's edits, builds the read and send frames, and unpacks
 * replies over element storage supplied by a deriving class.
 */
#include "setup/schedules/lightschedule.h"

#include "common/format.h"

namespace tvx::lighting {

namespace {
// Normalises a text to the decimal text of its number.
QString numText(QStringView text)
{
    return numstr(numval(text));
}

long long wholeOf(QStringView text)
{
    return static_cast<long long>(roundEven(numval(text)));
}
} // namespace

// ---------------------------------------------------------------------------
// Grid and time boxes

QString packSlots(QStringView first, QStringView second)
{
    // For example, slots "3" and "5" pack to 53.
    return numstr(numval(first) * 16 + numval(second));
}

QString firstSlotText(QStringView value)
{
    // Bits 4-7 only: 53 gives 48 / 16 = 3, shown as "03". Bits above them are dropped, so 320
    // gives 64 / 16 = 4.
    return fmt(static_cast<double>((wholeOf(value) & 240) / 16), u"00");
}

QString secondSlotText(QStringView value)
{
    // The low four bits: 53 gives 5, shown as "05".
    return fmt(static_cast<double>(wholeOf(value) & 15), u"00");
}

QString timeText(QStringView hour, QStringView minute)
{
    return fmt(numval(hour), u"00") + QLatin1Char(':') + fmt(numval(minute), u"00");
}

TimeEntry parseTimeBox(QStringView text)
{
    TimeEntry e;
    // "7:30" gives hour "7" and minute "30". In "12:345" only "34" is read as the minute, and a
    // leading colon skips the minute.
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return e;
    e.hour = numText(text.left(colon));
    if (colon > 0)
        e.minute = numText(text.mid(colon + 1, 2));
    return e;
}

std::optional<QString> completeTyping(QStringView text)
{
    // Only a text of exactly two characters is completed, so the completed "07:" is not completed
    // again.
    if (text.size() != 2)
        return std::nullopt;
    return fmt(text, u"00:");
}

// ---------------------------------------------------------------------------
// The data set

QStringList ScheduleSet::scheduleOf(int n) const
{
    QStringList out;
    for (int p = 0; p < kPerOutput; ++p)
        out.append(numText(value(firstValueOf(n) + p)));
    return out;
}

void ScheduleSet::storeOutput(int n, const QStringList& work, int dutyMask, int linkBoxes)
{
    // An n outside 1-8 stores nothing, not even the links.
    if (n < 1 || n > kOutputs)
        return;
    auto storeInto = [&](int out) {
        setDuty(dutyIndexOf(out), dutyMask);
        for (int p = 0; p < kPerOutput; ++p)
            setValue(firstValueOf(out) + p, numText(work.value(p)));
    };
    // Output n is stored first, then each ticked output. For example, linkBoxes 5 (bits 0 and 2)
    // copies to outputs 1 and 3 and sets lslink(n) to 5.
    storeInto(n);
    int mask = 0;
    for (int i = 1; i <= kOutputs; ++i) {
        if (!(linkBoxes & (1 << (i - 1))))
            continue;
        mask += 1 << (i - 1);
        storeInto(i);
    }
    setLink(n, mask);
}

void ScheduleSet::storeTimes(const QStringList& boxes)
{
    int k = kFirstTimeValue;
    // Box j writes values 114+2j and 115+2j, so box 23 writes 160 and 161.
    for (int j = 0; j < kTimeBoxes; ++j, k += 2) {
        const TimeEntry e = parseTimeBox(boxes.value(j));
        if (e.hour)
            setValue(k, *e.hour);
        if (e.minute)
            setValue(k + 1, *e.minute);
    }
}

std::vector<Frame> ScheduleSet::readFrames(double version)
{
    // Block 1 has no request data and block 2 sends "2"; the duty frame is added only from
    // firmware 19.
    std::vector<Frame> f = {{kReadCmd, {}, kBlockReply}, {kReadCmd, {QStringLiteral("2")}, kBlockReply}};
    if (version >= kDutyFrom)
        f.push_back({kDutyReadCmd, {QStringLiteral("2")}, kDutyReply});
    return f;
}

void ScheduleSet::takeReply(int index, const std::vector<int>& data)
{
    // Reply 0 fills values 1-84 and reply 1 fills 85-168; shorter data fills only as far as it
    // goes.
    if (index == 0 || index == 1) {
        for (int i = 1; i <= kBlockValues && i <= static_cast<int>(data.size()); ++i)
            setValue(kBlockValues * index + i, QString::number(data[i - 1]));
    } else if (index == 2) {
        for (int i = 1; i <= kDuty && i <= static_cast<int>(data.size()); ++i)
            setDuty(i, data[i - 1]);
    }
}

std::vector<Frame> ScheduleSet::prepareSend(double version)
{
    // The enable is set before the blocks are built, so block 1 carries it.
    setValue(1, QStringLiteral("1"));
    auto block = [this](int number) {
        Frame f{kSendCmd, {QString::number(number)}, 1};
        for (int i = 1; i <= kBlockValues; ++i)
            f.data.append(value(kBlockValues * (number - 1) + i));
        return f;
    };
    std::vector<Frame> frames = {block(1), block(2)};
    if (version >= kDutyFrom) {
        setDuty(1, 1);
        Frame d{kDutySendCmd, {}, 1};
        for (int i = 1; i <= kDuty; ++i)
            d.data.append(element(dutyElement(i)));
        // The rest of the frame repeats the tail of the second block.
        for (int i = 2 * kBlockValues - (kDutySendCount - kDuty) + 1; i <= 2 * kBlockValues; ++i)
            d.data.append(value(i));
        frames.push_back(d);
    }
    return frames;
}

Frame ScheduleSet::backupFrame()
{
    Frame f{kMemoryWriteCmd, {QStringLiteral("7"), QString::number(kBackupHigh), QString::number(kBackupLow)}, 1};
    for (const char* c = kBackupMarker; *c; ++c)
        f.data.append(QString::number(static_cast<int>(*c)));
    return f;
}

QStringList ScheduleSet::pack() const
{
    QStringList out;
    out.reserve(kElements);
    // Every element, empty ones included, becomes the text of its number.
    for (int k = 1; k <= kElements; ++k)
        out.append(numText(element(k)));
    return out;
}

} // namespace tvx::lighting
