#pragma once
// The status report's rows and their printed layout, free of windows: the
// 44 rows of one board's block built from the values read, and the lines
// of the print with each cell at its character column.

#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace tvx::transfer {

constexpr int kReportColumns = 6;
constexpr int kBlockRows = 44;
using ReportRow = std::array<QString, kReportColumns>;

// What one board's block shows. A value that could not be read is "NA".
struct BoardValues {
    QString fileName, pcDate, pcTime, version, boardClock;
    bool commPassed = false;
    std::array<QString, 8> doTitle, doStatus, doControl;
    std::array<QString, 8> aiTitle, aiStatus, aiUnit;
    std::array<QString, 4> diTitle, diStatus, diTime;
    std::array<QString, 4> aoTitle, aoStatus;
    // Per meter: accumulated, average, peak, time of occurrence.
    std::array<std::array<QString, 4>, 4> meter;
};

// The text a cell shows when its value could not be read.
inline const QString kNotAvailable = QStringLiteral("NA");

// The 44 rows of a board's block.
std::vector<ReportRow> boardRows(const BoardValues& v);

// The first rows of a report: row 1 holds "System Status Report" in column 3.
std::vector<ReportRow> reportHead();

// Print lines: columns 1-5 of every row from row 1 on, column 1 at the
// left margin (character column 1) and columns 2-5 at character columns
// 40, 60, 80 and 100. A cell whose column the line has already passed
// starts at that column of a new line.
QStringList printLines(const std::vector<ReportRow>& rows);

// getspace: the spaces that pad a cell text to 31 characters.
QString spacer(const QString& cellText);

} // namespace tvx::transfer
