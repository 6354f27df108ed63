#pragma once
// The failure tally of a bulk transfer and the lines it writes to the status
// log: the failure entries of one board's pass, the count and the failure
// lines collected over a run, and the summary after each pass.

#include <QString>
#include <array>
#include <cstdint>

namespace tvx::transfer {

// Failure entries 1..23. Entries 6-13 are the daily schedules of outputs
// 1-8; entry 23 is the input and output titles, which have an entry of
// their own so that a titles failure is never reported as a holiday one.
constexpr int kHolidayEntry = 1;
constexpr int kDailyEntry1 = 6;
constexpr int kTitlesEntry = 23;
constexpr int kEntryCount = 23;

// The failure text of an entry ("Holiday Schedules", ...); empty outside 1..23.
QString failureText(int entry);

// Line texts of the log (each line ends with carriage return, line feed).
inline const QString kLineEnd = QStringLiteral("\r\n");
inline const QString kSuccessLine = QStringLiteral("Data Sent 100% Successful !");
inline const QString kCountLine = QStringLiteral("Send Data Failure Count = ");
inline const QString kCanceledText = QStringLiteral("Send Data Canceled");
inline const QString kOfflineText = QStringLiteral("System Must Be Online To Send Data");

// "<file>  <failure text>  Failed \r\n"
QString failureLine(const QString& fileName, int entry);
// The failure text of a board file skipped whole.
inline const QString kSkippedText = QStringLiteral("Board File Skipped");

class Tally {
public:
    // The start of a run: no failures counted, no failure lines.
    void startRun();
    // The start of a board's pass: every entry clear (clrerror).
    void clear();
    void mark(int entry);
    // The pass's board file was skipped before anything was transferred:
    // one failure of its own, with the line "<file>  Board File Skipped  Failed ".
    void markSkipped();
    bool marked(int entry) const;
    bool skipped() const { return skipped_; }
    // The marked entries, and the skip.
    int markedCount() const;

    // The summary of one pass (errorstatus): counts the marked entries (from
    // 0 for the current board, adding up over an all-boards run), adds their
    // failure lines to the run's lines and returns the text to append to
    // the log: the success line, or every failure line of the run and the
    // count line; either followed by one empty line.
    QString summary(bool currentBoardOnly, const QString& fileName);

    const QString& failcount() const { return failcount_; }
    const QString& failtext() const { return failtext_; }

private:
    std::array<std::uint8_t, kEntryCount + 1> errflag_{};
    bool skipped_ = false;
    QString failcount_ = QStringLiteral("0");
    QString failtext_;
};

} // namespace tvx::transfer
