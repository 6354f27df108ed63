/*
 * Builds the status report as rows of six text cells and lays them out as print lines. reportHead
 * gives three empty rows with the title in row 1, column 3. boardRows gives one board's block of
 * 44 rows. printLines pads each cell to its character column, starting at row 1 and column 1, so
 * row 0 and column 0 never print. spacer pads a cell text to 31 characters.
 */
#include "transfer/statusreport.h"

namespace tvx::transfer {

namespace {

// Cells fill from column 0 in order and the rest stay empty; row({kBlank}) has one space in column
// 0 only, which printLines never prints, so it gives an empty line.
ReportRow row(std::initializer_list<QString> cells)
{
    ReportRow r;
    int i = 0;
    for (const QString& c : cells)
        r[static_cast<std::size_t>(i++)] = c;
    return r;
}

const QString kArrow = QStringLiteral("---->");
const QString kBlank = QStringLiteral(" ");

} // namespace

std::vector<ReportRow> reportHead()
{
    std::vector<ReportRow> rows(3);
    rows[1][3] = QStringLiteral("System Status Report");
    return rows;
}

std::vector<ReportRow> boardRows(const BoardValues& v)
{
    std::vector<ReportRow> rows;
    rows.reserve(kBlockRows);
    rows.push_back(row({{}, v.fileName, QStringLiteral("PC ") + v.pcDate, v.pcTime, v.version, v.boardClock}));
    rows.push_back(row({{}, QStringLiteral("Comm Test--->") + (v.commPassed ? "Pass" : "Fail")}));
    rows.push_back(row({kBlank}));
    rows.push_back(row({kArrow, "Digital Outputs Description", "Status", "Control by"}));
    for (std::size_t n = 0; n < 8; ++n)
        rows.push_back(row({kArrow, v.doTitle[n], v.doStatus[n], v.doControl[n]}));
    rows.push_back(row({kBlank}));
    rows.push_back(row({kArrow, "Analog Input Description", "Status", "Type"}));
    for (std::size_t n = 0; n < 8; ++n)
        rows.push_back(row({kArrow, v.aiTitle[n], v.aiStatus[n], v.aiUnit[n]}));
    rows.push_back(row({kBlank}));
    rows.push_back(row({kArrow, "Digital Input Description", "Status", "Time Accumulation"}));
    for (std::size_t n = 0; n < 4; ++n)
        rows.push_back(row({kArrow, v.diTitle[n], v.diStatus[n], v.diTime[n]}));
    rows.push_back(row({kBlank}));
    rows.push_back(row({kArrow, "Analog Outputs Description", "Status"}));
    for (std::size_t n = 0; n < 4; ++n)
        rows.push_back(row({kArrow, v.aoTitle[n], v.aoStatus[n]}));
    rows.push_back(row({kBlank}));
    rows.push_back(row({kArrow, "Meter Description", "Accumulated", "Average", "Peak", "Time Of Occurrence"}));
    for (std::size_t n = 0; n < 4; ++n)
        rows.push_back(
            row({kArrow, v.diTitle[n], v.meter[n][0], v.meter[n][1], v.meter[n][2], v.meter[n][3]}));
    for (int i = 0; i < 4; ++i)
        rows.push_back(row({kBlank}));
    return rows;
}

QStringList printLines(const std::vector<ReportRow>& rows)
{
    // kColumn[c] is the 1-based character column of cell c; the entry for column 0 is never read.
    static constexpr int kColumn[kReportColumns] = {0, 1, 40, 60, 80, 100};
    QStringList out;
    for (std::size_t r = 1; r < rows.size(); ++r) {
        QString line;
        for (int c = 1; c < kReportColumns; ++c) {
            // Example: cell 2 starts at column 40, so 39 characters precede it; if cell 1's text
            // is already 45 long, that line is emitted and cell 2 follows 39 spaces on a fresh
            // line.
            const int at = kColumn[c] - 1; // characters before the column
            if (line.size() > at) {
                out << line;
                line.clear();
            }
            line += QString(at - line.size(), QLatin1Char(' '));
            line += rows[r][static_cast<std::size_t>(c)];
        }
        // Trailing blanks carry nothing on paper.
        while (line.endsWith(QLatin1Char(' ')))
            line.chop(1);
        out << line;
    }
    return out;
}

QString spacer(const QString& cellText)
{
    // A text of 31 characters or more gets no padding; a 20-character one gets 11 spaces.
    const int n = 31 - static_cast<int>(cellText.size());
    return n > 0 ? QString(n, QLatin1Char(' ')) : QString();
}

} // namespace tvx::transfer
