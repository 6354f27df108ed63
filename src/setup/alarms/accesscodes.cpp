/*
 * Checks and packs the keypad data set, whose values are texts read as numbers through numval.
 * valid and outOfRange walk the same time and record values against the same limits: one gives a
 * single yes or no, the other one message for each value that fails. payload builds nothing unless
 * valid passes. frameData then cuts that payload into the data of frame 1 or frame 2.
 */
#include "setup/alarms/accesscodes.h"

#include "app/stepwindow.h"
#include "common/numtext.h"

namespace tvx::keypad {

namespace {
// Inclusive bounds on a value's number. The number is compared as read, not rounded, so 17.4 hours
// fails the 0-17 limit.
struct Limits {
    double lo, hi;
};
// Indexed by (k - 1) % 3, which gives hours, then minutes, then seconds for every level.
constexpr Limits kTime[3] = {{0, 17}, {0, 59}, {0, 59}};
constexpr Limits kCode{0, 9999};
constexpr Limits kOutput{0, 255};

bool within(const QString& text, Limits l)
{
    const double v = numval(text);
    return v >= l.lo && v <= l.hi;
}

long long whole(const QString& text)
{
    return static_cast<long long>(roundEven(numval(text)));
}
} // namespace

bool valid(const QStringList& times, const QStringList& records)
{
    bool ok = true;
    // The times list is read from index 1. Entry 0 is never looked at.
    for (int k = 1; k <= kTimeValues; ++k)
        if (!within(times.value(k), kTime[(k - 1) % 3]))
            ok = false;
    for (int r = 0; r < kRecords; ++r) {
        // Record r's name, at 3r, has no check. Only its code and its output are checked.
        if (!within(records.value(3 * r + 1), kCode) || !within(records.value(3 * r + 2), kOutput))
            ok = false;
    }
    return ok;
}

QStringList outOfRange(const QStringList& times, const QStringList& records)
{
    static const char* const kParts[3] = {"hours", "minutes", "seconds"};
    QStringList out;
    // Shares within with valid, so a value named here is exactly a value that makes valid false.
    const auto check = [&out](const QString& what, const QString& text, Limits l) {
        if (!within(text, l))
            out << stepwindow::outOfRange(what, numval(text), l.lo, l.hi);
    };
    for (int k = 1; k <= kTimeValues; ++k)
        check(QStringLiteral("Time Level %1 %2").arg((k - 1) / 3 + 1).arg(QString::fromLatin1(kParts[(k - 1) % 3])),
              times.value(k), kTime[(k - 1) % 3]);
    for (int r = 0; r < kRecords; ++r) {
        check(QStringLiteral("Record %1 access code").arg(r + 1), records.value(3 * r + 1), kCode);
        check(QStringLiteral("Record %1 binary output").arg(r + 1), records.value(3 * r + 2), kOutput);
    }
    return out;
}

std::optional<QByteArray> payload(const QStringList& times, const QStringList& records)
{
    if (!valid(times, records))
        return std::nullopt;
    QByteArray out;
    for (int level = 1; level <= kLevels; ++level) {
        // Each partial sum is rounded, not each value: 0.5 h is 1800 s.
        const double h = numval(times.value(3 * level - 2));
        const double m = numval(times.value(3 * level - 1));
        const double s = numval(times.value(3 * level));
        // Worked example: 0.5 h, 0 min, 0 s gives 1800. The largest allowed level, 17:59:59, gives
        // 64799, which still fits the two bytes.
        const auto d = static_cast<long long>(roundEven(roundEven(roundEven(h * 3600) + m * 60) + s));
        // The duration goes out high byte first. For example, 1800 gives the bytes 7 and 8.
        out.append(char(d / 256));
        out.append(char(d % 256));
    }
    for (int r = 0; r < kRecords; ++r) {
        // A code of 1234 gives the high byte 4 and the low byte 210.
        const long long code = whole(records.value(3 * r + 1));
        out.append(char(code / 256));
        out.append(char(code % 256));
        out.append(char(whole(records.value(3 * r + 2))));
    }
    return out;
}

QByteArray frameData(const QByteArray& payload, int frame)
{
    // Each frame carries 83 payload bytes. Frame 1 has block number 2 and payload bytes 0-82;
    // frame 2 has block number 3 and payload bytes 83-165.
    const int half = kFrameData - 1;
    return QByteArray(1, char(frame == 1 ? 2 : 3)) + payload.mid(frame == 1 ? 0 : half, half);
}

} // namespace tvx::keypad
