#pragma once
// The date check of a retrieval and the requests each item makes.
#include <QString>
#include <vector>

namespace tvx::history {

struct DateRange {
    int startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
    // The range covers two months: start month before the end month, or
    // December to January.
    bool twoMonths() const { return startMonth < endMonth || (startMonth == 12 && endMonth == 1); }
};

// The check of the entered dates against today. When the end is later this
// month than today the end day becomes today.
struct DateCheck {
    bool valid = true;
    QString message;   // the message box text when refused
    bool critical = false;
    DateRange range;   // as checked (end day possibly moved)
};
DateCheck checkDates(const DateRange& entered, int todayMonth, int todayDay);

// One request: the parameter P and the dates sent.
struct Request {
    int p = 0;
    int startMonth = 0, startDay = 0, endMonth = 0, endDay = 0;
    bool operator==(const Request&) const = default;
};

// The requests of an item: one per pass for the whole-range items (kWh and
// kW peak), one per day chunk (1-5, 6-10, 11-15, 16-20, 21-25, 26-31) of each
// pass for the others. A two-month range runs as two passes: the start
// month to its 31st, then the end month from the 1st.
std::vector<Request> requestsFor(bool wholeRange, int p, const DateRange& range);

// The two-digit year the records of a month carry: December retrieved in
// January is last year's.
QString yearText(int month, int pcMonth, int boardYear);

} // namespace tvx::history
