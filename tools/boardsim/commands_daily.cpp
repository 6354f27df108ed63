// Daily-schedule commands of the simulated board.

#include "commands_daily.h"

#include "commands.h"

namespace boardsim {

void addDailyCommands(Board& board)
{
    CommandTable& t = board.commands();
    for (int n = 1; n <= 8; ++n) {
        // Output n's block sits 28 bytes after output n-1's; output 3 uses commands 12 and 13 and
        // starts at kDailyMemory + 56.
        const int at = kDailyMemory + 28 * (n - 1);
        t.add(8 + 2 * (n - 1), memoryWrite(at, 28));
        t.add(9 + 2 * (n - 1), [at](Board& b, const Request& r) -> std::optional<QByteArray> {
            return b.replyFrame(r, b.readMemory(at, 28));
        });
    }
}

void neverAnswerDailyRead(Board& board, int n)
{
    // The handler returns an empty optional, which means no reply is sent.
    board.commands().add(9 + 2 * (n - 1), [](Board&, const Request&) { return std::optional<QByteArray>(); });
}

} // namespace boardsim
