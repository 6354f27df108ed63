#pragma once
// The board report: a plain text listing of the data sets held in one board
// file, section by section, in columns a person can read or print. Installers
// hand a site over with it, and compare it line by line with reports of
// earlier versions, so every blank of the layout matters.
//
// The writer works on the board record array alone (record r at index r - 1)
// and the point titles; it touches no window and no file.

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <array>

namespace tvx::report {

// The sections of the report, in the order they are written.
enum class Section {
    PointAssignments,    // printassignments
    DailySchedules,      // printdaily
    HolidaySchedules,    // printholiday
    SetpointLinking,     // printlinking
    SetpointSchedules,   // printsetpoint
    ResetSchedules,      // printreset
    TemperatureAlarms,   // printalarm
    DiDoAlarms,          // printdido
    DoAiAlarms,          // printdoai
    TimeSchedules,       // printspecial
    LoadShedding,        // printkwh
    PushbuttonOverrides, // printpushbutton
    OutputLocks,         // printlock
    HistoryMode,         // printhistory
    SensorSetup,         // printsensor
    LeadLag,             // printleadlag
    AnalogOutputs,       // printanalog
};
constexpr int kSectionCount = 17;

using Sections = std::array<bool, kSectionCount>;
inline Sections noSections()
{
    Sections s{};
    s.fill(false);
    return s;
}
inline Sections allSections()
{
    Sections s{};
    s.fill(true);
    return s;
}

// The 24 point titles in board-file order: outputs 1-8, analog inputs 1-8,
// digital inputs 1-4, analog outputs 1-4.
struct PointTitles {
    QStringList titles; // 24 entries

    QString output(int n) const { return titles.value(n - 1); }            // 1..8
    QString analogInput(int n) const { return titles.value(8 + n - 1); }   // 1..8
    QString digitalInput(int n) const { return titles.value(16 + n - 1); } // 1..4
    QString analogOutput(int n) const { return titles.value(20 + n - 1); } // 1..4
};

// The point titles as the board file keeps them (records 615-630 and
// 924-931); these are the titles the title set-up holds after the board
// file has been opened.
PointTitles titlesFromRecords(const QStringList& records);

struct Input {
    QStringList records; // the board record array, record r at index r - 1
    PointTitles titles;  // the title set-up's point titles
    Sections sections = noSections();
    QString boardPath; // full path of the board file, shown in the header
    QString dateText;  // header date
    QString timeText;  // header time
};

// Date and time of the header in the system's short date and time formats
// (the time with seconds).
QString headerDate(const QDateTime& when);
QString headerTime(const QDateTime& when);

// The whole report text, every line ended by CR LF.
QString write(const Input& in);

// The report file's name from the name the user chose: the file's own
// extension is replaced by ".txt" (a name without one gets ".txt"); a name
// holding "#" is used as it stands.
QString reportFileName(const QString& chosen);
// The name without the file's own extension, for the per-board names of an
// all-files print ("/out/job1.txt" gives "/out/job1").
QString reportBaseName(const QString& fileName);
// The part of each board file's name (without folder) its report in an
// all-files print is named by, in the same order: the name up to its first
// "." (board3.KVL gives board3). Where board files would share one, those a
// longer part tells apart take it: the name without its last extension
// (board1.old.KVL gives board1.old beside board1.KVL), then the whole name;
// board1.KVL keeps board1.
QStringList reportNames(const QStringList& boardFiles);

} // namespace tvx::report
