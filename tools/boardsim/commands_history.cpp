// History logging and retrieval of the simulated board.

#include "commands_history.h"

namespace boardsim {

namespace {

// Keeps the HistoryLog as a named direct child of the board, so historyOf finds it by object name
// and it goes away with the board.
class HistoryHolder : public QObject {
public:
    explicit HistoryHolder(QObject* parent) : QObject(parent) { setObjectName(QStringLiteral("boardsim.history")); }
    HistoryLog log;
};

// Matches a record's month and day against the request's start (bytes 1-2) and end (bytes 3-4).
// Within one month both bounds apply; across months only the start month from its day and the end
// month up to its day match, so months in between never match. Example: 3/28 to 4/2 takes 3/30 and
// 4/1, but not 5/1.
bool inRange(const Request& r, int month, int day)
{
    const int sm = static_cast<std::uint8_t>(r.data[1]);
    const int sd = static_cast<std::uint8_t>(r.data[2]);
    const int em = static_cast<std::uint8_t>(r.data[3]);
    const int ed = static_cast<std::uint8_t>(r.data[4]);
    if (sm == em)
        return month == sm && day >= sd && day <= ed;
    return (month == sm && day >= sd) || (month == em && day <= ed);
}

// Pops the oldest pending block and frames it as a reply to the request that queued it; with
// nothing pending there is no reply.
std::optional<QByteArray> nextOf(Board& b)
{
    HistoryLog& h = historyOf(b);
    if (h.pending.empty())
        return std::nullopt;
    QByteArray block = h.pending.front();
    h.pending.pop_front();
    return b.replyFrame(h.last, block);
}

std::optional<QByteArray> request(Board& b, const Request& r)
{
    if (r.data.size() != 5)
        return Board::nak();
    // Firmware 19 and below uses the fixed block sizes and does not know 96.
    const bool fresh = b.firmware() > 19;
    const int cmd = r.cmd;
    if (!fresh && cmd == 96)
        return std::nullopt;
    const int p = static_cast<std::uint8_t>(r.data[0]);
    // Example: on the new layout P = 50 gives 45 data bytes a block; P of 5 or less is refused.
    const int dataBytes = fresh ? p - 5 : (cmd == 56 ? 90 : 96);
    if (dataBytes <= 0)
        return Board::nak();
    HistoryLog& h = historyOf(b);
    // Old-layout meter commands key by P (the meter); 56 and every new-layout request key by 0, as
    // logRecords' meter argument expects.
    const std::pair<int, int> key{cmd, (!fresh && cmd != 56) ? p : 0};
    // operator[] creates empty entries for an unknown key; size 0 then selects nothing.
    const QByteArray& all = h.records[key];
    const int size = h.recordSize[key];
    QByteArray chosen;
    if (size > 0) {
        for (qsizetype i = 0; i + size <= all.size(); i += size) {
            const auto d = static_cast<std::uint8_t>(all[i]);
            const auto t = static_cast<std::uint8_t>(all[i + 1]);
            // Decodes the stamp built by historyStamp: the month is the high nibble of the first
            // byte, the day its low nibble shifted left plus bit 7 of the second byte.
            if (inRange(r, d >> 4, ((d & 15) << 1) | (t >> 7)))
                chosen += all.mid(i, size);
        }
    }
    // Whole records to a block.
    const int perBlock = size > 0 ? dataBytes / size : 0;
    // Example: 45 data bytes and 6-byte records give 7 records, 42 bytes, per block, padded with 3
    // zeros.
    const int used = perBlock * size;
    // A new request drops any blocks still pending from the one before.
    h.pending.clear();
    h.last = r;
    int number = 0;
    for (qsizetype i = 0; used > 0 && i < chosen.size(); i += used) {
        // Block numbers count from 1 and wrap from 255 to 0.
        number = (number + 1) & 0xFF;
        QByteArray blk(1, char(number));
        blk += chosen.mid(i, used).leftJustified(dataBytes, '\0');
        h.pending.push_back(blk);
    }
    // The all-zero closing block is always queued, so a range with no records answers with it at
    // once.
    h.pending.push_back(QByteArray(dataBytes + 1, '\0'));
    return nextOf(b);
}

} // namespace

HistoryLog& historyOf(Board& board)
{
    auto* holder = board.findChild<HistoryHolder*>(QStringLiteral("boardsim.history"), Qt::FindDirectChildrenOnly);
    if (!holder)
        holder = new HistoryHolder(&board);
    return holder->log;
}

// Month goes to the top nibble of byte 1, day >> 1 to its low nibble, the day's low bit to bit 7
// of byte 2 and the quarter to its low seven bits. Example: month 3, day 17, quarter 40 gives 0x38
// and 0xA8.
QByteArray historyStamp(int month, int day, int quarter)
{
    QByteArray s;
    s += char(((month & 15) << 4) | ((day >> 1) & 15));
    s += char(((day & 1) << 7) | (quarter & 127));
    return s;
}

void logRecords(Board& board, int cmd, int meter, int size, const QByteArray& records)
{
    HistoryLog& h = historyOf(board);
    // Records are appended; the size from the latest call replaces any earlier one for that key.
    h.records[{cmd, meter}] += records;
    h.recordSize[{cmd, meter}] = size;
}

void addHistoryCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(43, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (r.data.size() != 1)
            return Board::nak();
        historyOf(b).mode = static_cast<std::uint8_t>(r.data[0]);
        return Board::ack();
    });
    t.add(44, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, QByteArray(1, char(historyOf(b).mode)));
    });
    t.add(94, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() <= 19)
            return std::nullopt;
        if (r.data.size() != 50)
            return Board::nak();
        historyOf(b).setup = r.data;
        return Board::ack();
    });
    t.add(95, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() <= 19)
            return std::nullopt;
        return b.replyFrame(r, historyOf(b).setup);
    });
    for (int cmd : {53, 54, 55, 56, 96})
        t.add(cmd, request);
    // Only a bare 0x0D is answered, with the next pending block; any other raw byte gets no reply.
    board.rawByte = [](Board& b, std::uint8_t byte) -> std::optional<QByteArray> {
        if (byte != 0x0D)
            return std::nullopt;
        return nextOf(b);
    };
}

int logFullHistory(Board& board, int month, int firstDay, int days)
{
    HistoryLog& h = historyOf(board);
    // Set-up byte numbers are 1-based: byte(2) is setup[1].
    auto byte = [&](int k) { return static_cast<std::uint8_t>(h.setup[k - 1]); };
    // An interval of 15, 30 or 60 minutes gives 96, 48 or 24 samples a day; any other value gives
    // 0, and that group logs no records.
    auto samples = [](int interval) { return interval == 15 ? 96 : interval == 30 ? 48 : interval == 60 ? 24 : 0; };
    auto bits = [](int v, int n) {
        int c = 0;
        for (int i = 0; i < n; ++i)
            c += (v >> i) & 1;
        return c;
    };
    // Each group holds its command, the set-up byte whose low bitsCount bits enable channels, the
    // set-up byte holding the interval (daily groups log one record a day instead), and the bytes
    // per channel value.
    struct G { int cmd, bitsByte, bitsCount, intervalByte, width; bool daily; };
    const G groups[5] = {{56, 2, 8, 3, 2, false}, {54, 9, 4, 10, 4, false}, {53, 16, 4, 0, 4, true},
                         {55, 23, 4, 0, 6, true}, {96, 30, 8, 32, 3, false}};
    int total = 0;
    quint32 value = 1000;
    for (const G& g : groups) {
        int channels = bits(byte(g.bitsByte), g.bitsCount);
        // Run times also count the low four bits of set-up byte 31.
        if (g.cmd == 96)
            channels += bits(byte(31), 4);
        if (channels == 0)
            continue;
        // Example: 3 enabled channels of width 4 give 14-byte records.
        const int size = 2 + channels * g.width;
        const int perDay = g.daily ? 1 : samples(byte(g.intervalByte));
        QByteArray recs;
        for (int d = 0; d < days; ++d) {
            for (int s = 0; s < perDay; ++s) {
                // Sample s lands on quarter s * (96 / perDay): at 30 minutes that is quarters 0,
                // 2, 4, ...
                const int quarter = g.daily ? 0 : s * (96 / perDay);
                recs += historyStamp(month, firstDay + d, quarter);
                for (int c = 0; c < channels; ++c) {
                    // One counter runs across all groups, so no two channel values repeat; only
                    // its low two bytes are written, low byte first, and wider values are padded
                    // with zeros.
                    ++value;
                    for (int k = 0; k < g.width; ++k)
                        recs += char(k < 2 ? (value >> (8 * k)) & 0xFF : 0);
                }
            }
        }
        logRecords(board, g.cmd, 0, size, recs);
        total += static_cast<int>(recs.size());
    }
    return total;
}

} // namespace boardsim
