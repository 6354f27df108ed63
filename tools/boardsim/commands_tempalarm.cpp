// Temperature-alarm and dial-out commands of the simulated board.

#include "commands_tempalarm.h"

namespace boardsim {

namespace {
constexpr int kPadding = 6; // further bytes after the table in command 39
} // namespace

int tempAlarmValues(int firmware)
{
    // From firmware 18 the table has 34 values; below that it has 26.
    return firmware >= 18 ? 34 : 26;
}

int dialOutBytes(int firmware)
{
    if (firmware < 17)
        return 0;
    // Firmware 17 keeps 28 bytes and 18 on keeps 56; the 0 returned below 17 is what commands 82
    // and 83 treat as unknown.
    return firmware == 17 ? 28 : 56;
}

void addTempAlarmCommands(Board& board)
{
    CommandTable& t = board.commands();
    t.add(39, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int n = tempAlarmValues(b.firmware());
        // For example, firmware 18 expects 34 + 6 = 40 data bytes.
        if (r.data.size() != n + kPadding)
            return Board::nak();
        // Only the table values are stored; the padding bytes are checked for length and then
        // dropped, so command 40 returns n bytes.
        b.writeMemory(kTempAlarmMemory, r.data.left(n));
        return Board::ack();
    });
    t.add(40, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(kTempAlarmMemory, tempAlarmValues(b.firmware())));
    });
    t.add(82, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int n = dialOutBytes(b.firmware());
        // The n == 0 test comes first, so an empty frame sent to firmware below 17 is refused
        // rather than matching a length of zero.
        if (n == 0 || r.data.size() != n)
            return Board::nak();
        b.writeMemory(kDialOutMemory, r.data);
        return Board::ack();
    });
    t.add(83, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int n = dialOutBytes(b.firmware());
        if (n == 0)
            return Board::nak();
        return b.replyFrame(r, b.readMemory(kDialOutMemory, n));
    });
}

} // namespace boardsim
