/*
 * Runs one board's history retrieval over a HistoryLink and appends the decoded records, as
 * comma-separated lines, to a caller's buffer. run() reads the board's set-up, then walks the
 * selected items; for each item it sends the date requests its plan calls for through attempt(),
 * which retries receive(). receive() collects data blocks into the block store and hands them to
 * decode. Progress, ticks, item states and cancellation go through the RetrievalView, and
 * per-meter kWh totals in totals_ feed the totals lines and, with sub-metering, one billing
 * statement per meter. finalStatus() joins the results of several boards into one status line.
 */
#include "history/retrieval.h"

#include "common/cp1252.h"
#include "common/fileerror.h"
#include "common/recordfile.h"

#include <QFileInfo>

namespace tvx::history {

namespace {

// A board's memory is 64 KiB; a request streaming far more than that is a
// line fault, not history.
constexpr int kMaxRequestBytes = 1 << 20;

// How one selection item is retrieved: its command, whether one request covers the whole range,
// the parameter used on old-layout boards, the record group whose size gives the parameter on
// new-layout boards, and its status text, with the request's dates appended when datesInStatus is
// set.
struct ItemPlan {
    int cmd;
    bool wholeRange;
    int oldP;
    Group group;
    const char* status;
    bool datesInStatus;
    bool oldLayout; // runs on old-layout boards
    bool newLayout; // runs on new-layout boards
};

// Returns the plan for an item index 0-11; null outside that range and for an entry whose command
// is 0, as item 10's, so run() skips it.
const ItemPlan* itemPlan(int item)
{
    static const ItemPlan k[12] = {
        {kCmdKwh, true, 1, Group::Kwh, "Retrieving KwH Meter One..", false, true, true},
        {kCmdKwh, true, 2, Group::Kwh, "Retrieving KwH Meter Two...", false, true, false},
        {kCmdKwh, true, 3, Group::Kwh, "Retrieving KwH Meter Three..", false, true, false},
        {kCmdKwh, true, 4, Group::Kwh, "Retrieving KwH Meter Four..", false, true, false},
        {kCmdKw, false, 1, Group::Kw, "Retrieving Kw Meter One.. Data Block# ", true, true, true},
        {kCmdKwPeak, true, 1, Group::KwPeak, "Retrieving Kw Peak Meter One..", false, true, true},
        {kCmdKwPeak, true, 2, Group::KwPeak, "Retrieving Kw Peak Meter Two..", false, true, false},
        {kCmdKwPeak, true, 3, Group::KwPeak, "Retrieving Kw Peak Meter Three..", false, true, false},
        {kCmdKwPeak, true, 4, Group::KwPeak, "Retrieving Kw Peak Meter Four..", false, true, false},
        {kCmdInputs, false, 1, Group::Inputs, "Retrieving Temperature Inputs.. ", true, true, true},
        {0, false, 0, Group::Inputs, "", false, false, false},
        {kCmdRuntimes, false, 0, Group::DiDo, "Retrieving Digital Inputs/Outputs.. ", true, false, true},
    };
    return item >= 0 && item < 12 && k[item].cmd != 0 ? &k[item] : nullptr;
}

// KWh meters and Kw Peak meters 1-4 both take dilog entries 0-3 by their position in their group,
// and the Kw meter takes entry 0.
QString pointName(int item, const Titles& t)
{
    if (item <= KwhMeter4)
        return t.dilog[static_cast<size_t>(item)];
    if (item == KwMeter)
        return t.dilog[0];
    if (item <= KwPeak4)
        return t.dilog[static_cast<size_t>(item - KwPeak1)];
    if (item == Inputs)
        return QStringLiteral("Temperature Inputs");
    return QStringLiteral("Digital Inputs/Outputs");
}

// Gives start month, start day, end month and end day joined by hyphens, e.g. 3-1-3-15; this names
// requests in status texts and failure lists.
QString datesText(const Request& q)
{
    return QStringLiteral("%1-%2-%3-%4").arg(q.startMonth).arg(q.startDay).arg(q.endMonth).arg(q.endDay);
}

} // namespace

QString itemCaption(int item)
{
    static const char* const k[12] = {"Kwh Meter 1",         "Kwh Meter 2",     "Kwh Meter 3",
                                      "Kwh Meter 4",         "KW Meter 1 ",     "Kw Peak Meter 1",
                                      "Kw Peak Meter 2",     "Kw Peak Meter 3", "Kw Peak Meter 4",
                                      "Analog Inputs (1-8)", "Select All",      "I/O Runtimes"};
    return item >= 0 && item < 12 ? QString::fromLatin1(k[item]) : QString();
}

QString gatewayRefusal()
{
    return QStringLiteral("History cannot be retrieved through this gateway: it does not carry the "
                          "next-block byte. Connect directly or over a raw TCP link.");
}

// Routes the link's hold notices to holding() while this object lives; the destructor removes the
// callback, which captures this.
Retrieval::Retrieval(HistoryLink& link, RetrievalView& view, RetrievalSettings settings)
    : link_(link), view_(view), s_(std::move(settings))
{
    link_.showHolds([this](double seconds, bool over) { holding(seconds, over); });
}

Retrieval::~Retrieval()
{
    link_.showHolds(nullptr);
}

void Retrieval::status(const QString& text)
{
    // Kept so holding() can show it again once a hold ends.
    shown_ = text;
    view_.status(text);
}

// What the window shows while the link holds a request back: what it waits
// for, and for how long; then again what the run was doing.
void Retrieval::holding(double seconds, bool over)
{
    if (over) {
        if (holdShown_)
            view_.status(shown_);
        holdShown_ = false;
        return;
    }
    // The waiting text is set once per hold; held() gets every seconds update.
    if (!holdShown_)
        view_.status(QStringLiteral("Waiting For A Late Reply From The Board Before The Next Request"));
    holdShown_ = true;
    view_.held(seconds);
}

bool Retrieval::cancelled()
{
    // Pending window events are processed first, so a Cancel click made during a long exchange is
    // seen.
    view_.events();
    return view_.cancelled();
}

void Retrieval::write(QByteArray& csv, const QString& text)
{
    csv += toCp1252(text);
}

// Firmware and year are taken over only after a successful version check; newLayout() of the
// firmware picks the request command and reply length. On a new-layout board the set-up record
// fills from reply byte 4 onward, and meters 2-4 are deselected and unticked; an old-layout board
// cannot run the runtimes item. Returns false on a failed check, no reply or a short reply.
bool Retrieval::readSetup()
{
    int firmware = board_.firmware;
    int year = board_.boardYear;
    if (!link_.versionCheck(firmware, year))
        return false;
    board_.firmware = firmware;
    board_.boardYear = year;
    const bool fresh = newLayout(firmware);
    const int len = fresh ? 56 : 7;
    const auto reply = link_.exchange(fresh ? 95 : 44, {}, len);
    if (!reply || reply->size() < len)
        return false;
    const auto* p = reinterpret_cast<const std::uint8_t*>(reply->constData());
    board_.mode = p[4];
    if (fresh) {
        for (int k = 1; k <= kRecordBytes; ++k)
            board_.record.setByte(k, p[3 + k]);
        for (int item : {KwhMeter2, KwhMeter3, KwhMeter4, KwPeak2, KwPeak3, KwPeak4}) {
            s_.selected[static_cast<size_t>(item)] = false;
            view_.untick(item);
        }
    } else {
        s_.selected[Runtimes] = false;
        view_.untick(Runtimes);
    }
    return true;
}

// Sends one request, collects its blocks until the end marker and decodes them. Returns false on
// an unusable block shape, no reply, a short or rejected block, more than kMaxRequestBytes
// collected, a missing next block, cancellation or a cancelled decode.
bool Retrieval::receive(int cmd, const Request& q, QByteArray& csv)
{
    const bool fresh = newLayout(board_.firmware);
    const BlockShape shape = blockShape(fresh, cmd, q.p);
    if (shape.dataBytes < 0 || shape.replyLength > 110)
        return false;
    // Each try starts from an empty store, so blocks of a failed try are never mixed in.
    store_.clear();
    const auto failed = [&] {
        // A blockstat above 0 means some blocks arrived, so a partial block is told apart from no
        // data.
        status(store_.blockstat() > 0 ? QStringLiteral("Did Not Receive Complete Data Block Trying Again")
                                      : QStringLiteral("Data History Failure Try Again."));
        return false;
    };
    auto reply =
        link_.exchange(cmd, {q.p, q.startMonth, q.startDay, q.endMonth, q.endDay}, shape.replyLength);
    if (reply && owedEnd_ == cmd && BlockStore::isEndMarker(*reply)) {
        // The end marker an earlier try was owed: this request's own reply
        // is still to come.
        owedEnd_ = 0;
        reply = link_.again(shape.replyLength);
    }
    if (!reply)
        return false;
    // Replies come in order: what an earlier try was owed can no longer come.
    owedEnd_ = 0;
    view_.waited(BlockReply::Request);
    for (;;) {
        if (reply->size() < shape.replyLength || !store_.add(*reply, shape.dataBytes) ||
            store_.size() > kMaxRequestBytes)
            return failed();
        view_.blocks(store_.blockstat(), store_.lastNumber());
        if (store_.ended()) {
            view_.waited(BlockReply::EndMarker);
            break;
        }
        view_.linkStatus(QStringLiteral("Data Sent..."));
        if (cancelled())
            return false;
        reply = link_.nextBlock(shape.replyLength);
        view_.waited(BlockReply::NextBlock);
        if (!reply) {
            // Its answer may still come, and may be the end marker.
            owedEnd_ = cmd;
            return failed();
        }
    }
    // The year comes from the request's start month, the PC's month and the board's year.
    DecodeInput in;
    in.cmd = cmd;
    in.firmware = board_.firmware;
    in.setup = board_.record;
    in.mode = board_.mode;
    in.month = q.startMonth;
    in.startDay = q.startDay;
    in.endDay = q.endDay;
    in.system = s_.system;
    in.boardFile = s_.boardFile;
    in.year = yearText(q.startMonth, s_.pcMonth, board_.boardYear);
    in.scale = s_.scale;
    DecodeHooks hooks;
    // lines_ counts over the whole run, not per request.
    hooks.line = [&](const QString& l) {
        write(csv, l);
        view_.recordCount(++lines_);
    };
    hooks.status = [&](const QString& t) { status(t); };
    int targets = 0;
    hooks.cancelled = [&] {
        // Window events every few targets keep the program alive during a
        // long decoding without slowing it down.
        if ((++targets & 63) == 0)
            view_.events();
        return view_.cancelled();
    };
    in.pointName = pointName_;
    // A values hook takes the decoded values instead; no CSV lines or status texts are then
    // produced.
    if (s_.values) {
        hooks.line = nullptr;
        hooks.status = nullptr;
        hooks.values = s_.values;
    }
    const DecodeResult r = decode(store_, in, hooks);
    // Totals add up over every request of a run; endKwhSection() or run() clears them.
    for (int m = 0; m < 4; ++m)
        totals_[static_cast<size_t>(m)] += r.kwh[static_cast<size_t>(m)];
    if (r.cancelled) {
        status(QStringLiteral("History Retrieval Failure!"));
        return false;
    }
    status(QStringLiteral("History Retrieval Complete!"));
    return true;
}

// retries is the caller's counter and is never reset here. Once it reaches s_.tryagain, a failed
// receive() ends the loop; with tryagain at 20, a fresh counter allows 21 tries.
bool Retrieval::attempt(int cmd, const Request& q, QByteArray& csv, int& retries)
{
    for (;;) {
        if (cancelled())
            return false;
        if (receive(cmd, q, csv))
            return true;
        if (view_.cancelled() || retries >= s_.tryagain)
            return false;
        ++retries;
    }
}

// Writes the totals line; with sub-metering and a billing source it writes one statement per meter
// 1-4 and clears that meter's total. Only the first write failure is kept in result_.error, and
// later meters are still written.
void Retrieval::endKwhSection(QByteArray& csv, bool fresh)
{
    write(csv, totalsLine(fresh, totals_));
    if (!s_.submeter || !s_.billing)
        return;
    for (int n = 1; n <= 4; ++n) {
        const BillingFields b = s_.billing(n);
        const double total = totals_[static_cast<size_t>(n - 1)];
        const QString amount = amountText(total, b.price);
        FileError err;
        const QString path = statementPath(s_.statementBase, n, b.tenant);
        if (!writeFileAtomic(path, toCp1252(statement(b, total, amount)), &err) && result_.error.isEmpty())
            result_.error = err.fileAndWhy(QFileInfo(path).fileName(), QStringLiteral("written"));
        totals_[static_cast<size_t>(n - 1)] = 0;
    }
}

RetrievalResult Retrieval::run(QByteArray& csv)
{
    result_ = {};
    owedEnd_ = 0;
    lines_ = 0;
    totals_ = {};
    int retries = 0;
    // The set-up read is retried up to tryagain times as configured, before the floor below
    // applies.
    bool read = readSetup();
    while (!read && retries < s_.tryagain && !cancelled()) {
        ++retries;
        read = readSetup();
    }
    if (!read) {
        result_.setupFailed = true;
        result_.cancelled = view_.cancelled();
        return result_;
    }
    // From here each request gets at least 20 retries; a configured 5 becomes 20.
    if (s_.tryagain < 20)
        s_.tryagain = 20;
    const bool fresh = newLayout(board_.firmware);
    for (int item = 0; item < 12; ++item) {
        const ItemPlan* plan = itemPlan(item);
        if (!plan)
            continue;
        // Cancellation is checked before the selection test, so every planned item, selected or
        // not, polls the window.
        if (cancelled()) {
            result_.cancelled = true;
            break;
        }
        if (!s_.selected[static_cast<size_t>(item)])
            continue;
        if (!(fresh ? plan->newLayout : plan->oldLayout))
            continue;
        const bool kwhItem = item <= KwhMeter4;
        // On old-layout boards each KWh meter is its own item and sums into totals_[0], so each
        // starts from 0.
        if (kwhItem && !fresh)
            totals_[0] = 0;
        // item + 1 is the meter number: item 1 gives meter 2's billing fields.
        if (!fresh && item >= KwhMeter2 && item <= KwhMeter4 && s_.submeter && s_.billing)
            write(csv, billingBlock(s_.billing(item + 1)));
        write(csv, headLine(item, fresh, board_.record, s_.titles));
        int p = plan->oldP;
        if (fresh) {
            // A parameter of 0 means the group's records take no space; the item gets only its
            // head and closing lines.
            p = requestParameter(board_.record.recordSize(plan->group));
            if (p == 0) {
                // KWh meter 1 still writes a zero totals line, plus a zero amount with
                // sub-metering; Kw Peak 1 keeps its state, and other items are marked Done.
                if (item == KwhMeter1) {
                    status(QStringLiteral("Kwh Not Enabled In History Mode"));
                    write(csv, oldTotalsLine(totals_[0]));
                    if (s_.submeter)
                        write(csv, amountLine(amountText(0, QString())));
                } else if (item != KwPeak1) {
                    view_.itemState(item, ItemState::Done);
                }
                write(csv, closingLines());
                continue;
            }
        }
        pointName_ = pointName(item, s_.titles);
        bool lastOk = true;
        retries = 0;
        const std::vector<Request> requests = requestsFor(plan->wholeRange, p, s_.range);
        QStringList failedRequests;
        for (const Request& q0 : requests) {
            view_.itemState(item, ItemState::Running);
            status(QString::fromLatin1(plan->status) + (plan->datesInStatus ? datesText(q0) : QString()));
            if (!plan->wholeRange)
                retries = 0;
            lastOk = attempt(plan->cmd, q0, csv, retries);
            if (view_.cancelled())
                break;
            if (!lastOk)
                failedRequests << datesText(q0);
        }
        if (view_.cancelled()) {
            result_.cancelled = true;
            view_.itemState(item, ItemState::Failed);
            break;
        }
        // The item shows Done when its last request succeeded, even if earlier ones failed. If
        // every request failed, only the caption is listed; if some did, their dates follow, e.g.
        // "KW Meter 1 3-1-3-15 and 3-16-3-31".
        view_.itemState(item, lastOk ? ItemState::Done : ItemState::Failed);
        // Every request whose records are missing is named.
        if (failedRequests.size() == static_cast<qsizetype>(requests.size()))
            result_.failedItems << itemCaption(item).trimmed();
        else if (!failedRequests.isEmpty())
            result_.failedItems << itemCaption(item).trimmed() + QLatin1Char(' ') +
                                       failedRequests.join(QStringLiteral(" and "));
        // Meter one's section ends with endKwhSection(); old-layout meters 2-4 write their own
        // total and, with billing, their amount, then clear the shared total.
        if (item == KwhMeter1) {
            endKwhSection(csv, fresh);
        } else if (kwhItem) {
            write(csv, oldTotalsLine(totals_[0]));
            if (s_.submeter && s_.billing) {
                write(csv, amountLine(amountText(totals_[0], s_.billing(item + 1).price)));
                totals_[0] = 0;
            }
        }
        write(csv, closingLines());
    }
    result_.lines = lines_;
    return result_;
}

// Board names prefix the entries only when more than one board is listed. Cancellation outranks
// incompleteness, and passed-over files are appended in every case. One board whose "Kwh Meter 2"
// item failed gives "History Upload Incomplete; failed: Kwh Meter 2".
QString finalStatus(const std::vector<std::pair<QString, RetrievalResult>>& boards)
{
    bool cancelled = false;
    QStringList problems;
    QStringList passedOver;
    for (const auto& [name, r] : boards) {
        cancelled = cancelled || r.cancelled;
        const QString who = boards.size() > 1 ? name + QStringLiteral(": ") : QString();
        if (!r.passedOver.isEmpty())
            passedOver << who + r.passedOver;
        if (!r.refused.isEmpty())
            problems << who + QStringLiteral("not retrieved (") + r.refused + u')';
        // A set-up read ended by cancelling is not counted as a failure.
        if (r.setupFailed && !r.cancelled)
            problems << who + QStringLiteral("history set-up not read");
        for (const QString& item : r.failedItems)
            problems << who + item;
        if (!r.error.isEmpty())
            problems << who + r.error;
    }
    // The files passed over on purpose are named after the outcome, which
    // they do not change.
    const QString named =
        passedOver.isEmpty() ? QString() : QStringLiteral("; passed over: ") + passedOver.join(QStringLiteral(", "));
    if (cancelled)
        return (problems.isEmpty() ? QStringLiteral("History Upload Cancelled")
                                   : QStringLiteral("History Upload Cancelled; failed: ") +
                                         problems.join(QStringLiteral(", "))) +
               named;
    if (!problems.isEmpty())
        return QStringLiteral("History Upload Incomplete; failed: ") + problems.join(QStringLiteral(", ")) + named;
    return QStringLiteral("History Upload Complete !!!!") + named;
}

} // namespace tvx::history
