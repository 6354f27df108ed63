#pragma once
// The history run's link straight to a simulated board, in-process: no
// carrier, no line, no wait. For tests and benchmarks of the retrieval.
#include "boardsim.h"
#include "history/retrieval.h"

#include <QList>

namespace boardsim {

class HistoryBoardLink : public tvx::history::HistoryLink {
public:
    explicit HistoryBoardLink(Board& b) : board(b) {}
    bool versionCheck(int& firmware, int& year) override
    {
        firmware = board.firmware();
        year = board.clock().year;
        return true;
    }
    std::optional<QByteArray> exchange(int cmd, const std::vector<int>& data, int len) override
    {
        QByteArray f;
        f += char(5);
        f += char(board.address());
        f += char(cmd);
        f += char(data.size());
        for (int d : data)
            f += char(d);
        int sum = 3;
        for (char c : f)
            sum += static_cast<std::uint8_t>(c);
        f += char(sum & 0xFF);
        f += char(3);
        return take(board.respond(f), len);
    }
    std::optional<QByteArray> nextBlock(int len) override { return take(board.respondRaw(0x0D), len); }

    Board& board;
    QList<QByteArray> replies; // the replies taken, in order

private:
    std::optional<QByteArray> take(const Board::Answer& a, int len)
    {
        if (a.silent || a.reply.size() != len)
            return std::nullopt;
        replies << a.reply;
        return a.reply;
    }
};

} // namespace boardsim
