/*
 * Checks the entered retrieval dates against today, turns a checked range into the requests one
 * item sends, and gives the two-digit year a month's records carry. checkDates first clips the end
 * day, then refuses fields out of range or a forward span over two months. requestsFor sends one
 * request per pass, or splits each pass into fixed day chunks through chunks. yearText stands
 * apart from both.
 */
#include "history/retrievalplan.h"

#include "common/format.h"

namespace tvx::history {

DateCheck checkDates(const DateRange& entered, int todayMonth, int todayDay)
{
    DateCheck c;
    c.range = entered;
    DateRange& r = c.range;
    // The end day is clipped before the range test, so today 3/10 with an entered end of 3/40
    // becomes 3/10 and passes.
    if (r.endMonth == todayMonth && r.endDay > todayDay)
        r.endDay = todayDay;
    const bool inRange = r.startMonth > 0 && r.startMonth <= 12 && r.endMonth > 0 && r.endMonth <= 12
                         && r.startDay > 0 && r.startDay <= 31 && r.endDay > 0 && r.endDay <= 31;
    if (!inRange) {
        c.valid = false;
        c.message = QStringLiteral("Invalid Input");
    } else if (r.startMonth < r.endMonth && r.endMonth - r.startMonth > 1) {
        c.valid = false;
        c.critical = true;
        c.message = QStringLiteral("End Month Invalid (Two Month Span Maxium)");
    }
    return c;
}

namespace {
void chunks(int p, int month, int first, int last, std::vector<Request>& out)
{
    // Chunks ending before first are skipped and the loop stops at the first one starting after
    // last, so first 4 and last 12 give 4-5, 6-10 and 11-12.
    static constexpr int kChunks[6][2] = {{1, 5}, {6, 10}, {11, 15}, {16, 20}, {21, 25}, {26, 31}};
    for (const auto& ch : kChunks) {
        if (ch[1] < first)
            continue;
        if (last < ch[0])
            break;
        out.push_back({p, month, std::max(first, ch[0]), month, std::min(last, ch[1])});
    }
}
} // namespace

std::vector<Request> requestsFor(bool wholeRange, int p, const DateRange& r)
{
    std::vector<Request> out;
    if (wholeRange) {
        if (r.twoMonths()) {
            out.push_back({p, r.startMonth, r.startDay, r.startMonth, 31});
            out.push_back({p, r.endMonth, 1, r.endMonth, r.endDay});
        } else {
            out.push_back({p, r.startMonth, r.startDay, r.endMonth, r.endDay});
        }
        return out;
    }
    if (r.twoMonths()) {
        chunks(p, r.startMonth, r.startDay, 31, out);
        chunks(p, r.endMonth, 1, r.endDay, out);
    } else {
        // One month: the months go out as entered.
        std::vector<Request> one;
        chunks(p, r.startMonth, r.startDay, r.endDay, one);
        for (Request& q : one)
            q.endMonth = r.endMonth;
        out = std::move(one);
    }
    return out;
}

QString yearText(int month, int pcMonth, int boardYear)
{
    int y = boardYear;
    // December fetched in January takes the year before, and a result of zero or less becomes 99,
    // so board year 0 gives "99".
    if (month == 12 && pcMonth == 1) {
        y = boardYear - 1;
        if (y <= 0)
            y = 99;
    }
    return fmt(y, u"00");
}

} // namespace tvx::history
