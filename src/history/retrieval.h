#pragma once
// The retrieval of one board's history: the set-up read, then item by item
// the requests with their block transfers, the record lines and the lines
// around them, and the billing statements.
//
// The board is reached through HistoryLink, so the run needs no window; the
// retrieval window adapts the link to it and shows what the run reports
// through RetrievalView.
#include "history/blockstore.h"
#include "history/blockwaits.h"
#include "history/csvsections.h"
#include "history/decoders.h"
#include "history/histsetup.h"
#include "history/retrievalplan.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace tvx::history {

// What the run needs of the link: one exchange at a time.
class HistoryLink {
public:
    virtual ~HistoryLink() = default;
    // Reads the board's clock and firmware version; false when it failed.
    virtual bool versionCheck(int& firmware, int& boardYear) = 0;
    // One request frame (command and data bytes) and its reply of the given
    // length; nothing when the exchange failed.
    virtual std::optional<QByteArray> exchange(int cmd, const std::vector<int>& data, int replyLength) = 0;
    // The raw next-block byte, then the next block.
    virtual std::optional<QByteArray> nextBlock(int replyLength) = 0;
    // Waits once more for the reply of the request on the line, sending
    // nothing (the reply taken was another's); nothing when none came.
    virtual std::optional<QByteArray> again(int /*replyLength*/) { return std::nullopt; }
    // While a request or byte is held back for a late reply still due from
    // the board, `shown` is told the seconds held so far, and once more with
    // `over` when the hold has ended.
    virtual void showHolds(std::function<void(double seconds, bool over)> /*shown*/) {}
};

// Check-box colours of a running item.
enum class ItemState { Running, Done, Failed, Plain };

// What the run shows while it goes.
class RetrievalView {
public:
    virtual ~RetrievalView() = default;
    virtual void status(const QString&) {}
    virtual void itemState(int, ItemState) {}
    virtual void blocks(int /*count*/, int /*number*/) {}
    // The link's wait figures after that reply of the block transfer.
    virtual void waited(BlockReply) {}
    // The seconds a request has been held back so far for a late reply.
    virtual void held(double /*seconds*/) {}
    virtual void recordCount(int) {}
    virtual void linkStatus(const QString&) {}
    virtual void untick(int) {}
    // Keeps the program alive between steps; the run reads cancelled() after it.
    virtual void events() {}
    virtual bool cancelled() { return false; }
};

// The captions of the items, by check-box index.
QString itemCaption(int item);

struct RetrievalSettings {
    std::array<bool, 12> selected{};
    bool submeter = false;
    int tryagain = 20;        // raised to 20 by the run when lower
    DateRange range;          // as checked
    int pcMonth = 1;
    QString system;
    QString boardFile;        // the board file's name, as the record lines carry it
    Titles titles;
    std::function<BillingFields(int meter)> billing; // billing data of meters 1-4
    QString statementBase;    // chosen file name without its extension
    std::function<double(int input, int count)> scale;
    // When set, a request's decoded records go here instead of into record
    // lines (a chart rather than a file).
    std::function<void(const Stamp&, const std::vector<RecordValue>&)> values;
};

struct RetrievalResult {
    bool setupFailed = false;
    bool cancelled = false;
    // Captions of items with a request that failed (with the dates of
    // each failed request when others of the item succeeded).
    QStringList failedItems;
    int lines = 0;
    QString error;            // a file that could not be written, and why
    QString refused;          // why the board was asked nothing (its file named)
    // Why the file was passed over on purpose (a copy beside its board's
    // own file): named, and no failure.
    QString passedOver;
    bool ok() const
    {
        return !setupFailed && !cancelled && failedItems.isEmpty() && error.isEmpty() && refused.isEmpty();
    }
};

// Set-up values the run keeps from the board.
struct BoardSetup {
    int firmware = 0;
    int boardYear = 0;
    int mode = 0;
    HistSetup record;
};

class Retrieval {
public:
    Retrieval(HistoryLink& link, RetrievalView& view, RetrievalSettings settings);
    ~Retrieval();
    Retrieval(const Retrieval&) = delete;
    Retrieval& operator=(const Retrieval&) = delete;

    // Runs every ticked item for the current board; the history file's text
    // is appended to csv.
    RetrievalResult run(QByteArray& csv);

    // One request with its block transfer; false when it failed. On success
    // the record lines are in csv. A try is taken when it is whole: its
    // blocks and their end marker came. An end marker names no request: one
    // that an earlier try was still owed when its wait ended may come later
    // than the link holds the next try back. So while one is owed, an end
    // marker that comes as the whole answer to a request is taken as that
    // one and the wait goes on for the request's own reply. The board
    // answers in order: once a block answers a later request, the owed end
    // marker can no longer come.
    bool receive(int cmd, const Request& q, QByteArray& csv);

    // Reads the board's history set-up (firmware, mode, record).
    bool readSetup();

    const BoardSetup& board() const { return board_; }
    const BlockStore& store() const { return store_; }
    const std::array<double, 4>& totals() const { return totals_; }
    int tryagain() const { return s_.tryagain; }
    const std::array<bool, 12>& selected() const { return s_.selected; }

    // Shows text on the view's status line; it is shown again when a hold's
    // word ends.
    void status(const QString& text);

private:
    bool attempt(int cmd, const Request& q, QByteArray& csv, int& retries);
    void write(QByteArray& csv, const QString& text);
    void endKwhSection(QByteArray& csv, bool fresh);
    bool cancelled();
    void holding(double seconds, bool over);

    HistoryLink& link_;
    RetrievalView& view_;
    RetrievalSettings s_;
    BoardSetup board_;
    BlockStore store_;
    std::array<double, 4> totals_{};
    RetrievalResult result_;
    int lines_ = 0;
    QString pointName_;
    QString shown_;       // the status text last shown by the run
    bool holdShown_ = false;
    int owedEnd_ = 0;     // command whose end marker an earlier try is still owed (0: none)
};

// The final status text of a retrieval of one or more boards.
QString finalStatus(const std::vector<std::pair<QString, RetrievalResult>>& boards);

// The refusal shown when the link cannot carry the next-block byte.
QString gatewayRefusal();

} // namespace tvx::history
