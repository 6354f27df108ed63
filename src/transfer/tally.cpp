/*
 * Keeps a bulk transfer's failure state: per-entry flags and a skip flag for one board's pass,
 * and, across a run, a failure count held as text and the collected failure lines. startRun resets
 * the run, clear resets a pass, mark and markSkipped record failures, and summary folds the pass
 * into the run and returns the log text.
 */
#include "transfer/tally.h"

#include "common/numtext.h"

namespace tvx::transfer {

QString failureText(int entry)
{
    // Index 0 is unused, so an entry number indexes its text directly.
    static const char* const texts[kEntryCount + 1] = {
        "",
        "Holiday Schedules",
        "Setpoint Schedules",
        "Reset Schedules",
        "Leadlag Schedules",
        "Analog Output Schedules",
        "Daily Schedules Output 1",
        "Daily Schedules Output 2",
        "Daily Schedules Output 3",
        "Daily Schedules Output 4",
        "Daily Schedules Output 5",
        "Daily Schedules Output 6",
        "Daily Schedules Output 7",
        "Daily Schedules Output 8",
        "Alarm Schedules",
        "Kwh Schedules",
        "Demand Schedules",
        "Pushbutton Override Schedules",
        "Keypad Schedules",
        "Output Locking Schedules",
        "History Mode Schedules",
        "Lighting Control",
        "Sensor Setup",
        "Input Output Titles",
    };
    if (entry < 1 || entry > kEntryCount)
        return {};
    return QString::fromLatin1(texts[entry]);
}

namespace {
QString lineOf(const QString& fileName, const QString& text)
{
    return fileName + QStringLiteral("  ") + text + QStringLiteral("  Failed ") + kLineEnd;
}
} // namespace

QString failureLine(const QString& fileName, int entry)
{
    return lineOf(fileName, failureText(entry));
}

void Tally::startRun()
{
    failcount_ = QStringLiteral("0");
    failtext_.clear();
}

void Tally::clear()
{
    errflag_.fill(0);
    skipped_ = false;
}

void Tally::markSkipped() { skipped_ = true; }

void Tally::mark(int entry)
{
    if (entry >= 1 && entry <= kEntryCount)
        errflag_[static_cast<std::size_t>(entry)] = 1;
}

bool Tally::marked(int entry) const
{
    return entry >= 1 && entry <= kEntryCount && errflag_[static_cast<std::size_t>(entry)] == 1;
}

int Tally::markedCount() const
{
    int n = skipped_ ? 1 : 0;
    for (int e = 1; e <= kEntryCount; ++e)
        n += marked(e) ? 1 : 0;
    return n;
}

QString Tally::summary(bool currentBoardOnly, const QString& fileName)
{
    if (currentBoardOnly)
        failcount_ = QStringLiteral("0");
    // The run's count lives only as text between passes and is parsed back here; for example, "2"
    // plus 3 marked gives "5".
    const long long count = static_cast<long long>(numval(failcount_)) + markedCount();
    failcount_ = QString::number(count);
    if (skipped_)
        failtext_ += lineOf(fileName, kSkippedText);
    for (int e = 1; e <= kEntryCount; ++e)
        if (marked(e))
            failtext_ += failureLine(fileName, e);
    // A zero count means nothing was marked or skipped in this pass, so no line was added above.
    if (count == 0)
        return kSuccessLine + kLineEnd + kLineEnd;
    return failtext_ + kCountLine + failcount_ + kLineEnd + kLineEnd;
}

} // namespace tvx::transfer
