// The board's core commands: clock and version, memory, keypad, heater data.

#include "commands.h"

namespace boardsim {

namespace {
int byteAt(const QByteArray& d, int i)
{
    return i < d.size() ? static_cast<std::uint8_t>(d[i]) : 0;
}
} // namespace

void addCoreCommands(Board& board)
{
    CommandTable& t = board.commands();
    // 7: hour, minute, day, month, year, day of week, version high, low.
    t.add(7, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const Clock& c = b.clock();
        QByteArray d;
        for (int v : {c.hour, c.minute, c.day, c.month, c.year, c.weekday, (b.firmware() >> 8) & 0xFF,
                      b.firmware() & 0xFF})
            d.append(char(v & 0xFF));
        return b.replyFrame(r, d);
    });
    // 6: the clock as tens and ones digits, then the day of week.
    t.add(6, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const QByteArray& d = r.data;
        Clock& c = b.clock();
        c.hour = byteAt(d, 0) * 10 + byteAt(d, 1);
        c.minute = byteAt(d, 2) * 10 + byteAt(d, 3);
        c.month = byteAt(d, 4) * 10 + byteAt(d, 5);
        c.day = byteAt(d, 6) * 10 + byteAt(d, 7);
        c.year = byteAt(d, 8) * 10 + byteAt(d, 9);
        c.weekday = byteAt(d, 10);
        return Board::ack();
    });
    // 57: read n bytes of memory at [high, low].
    t.add(57, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int addr = byteAt(r.data, 0) * 256 + byteAt(r.data, 1);
        return b.replyFrame(r, b.readMemory(addr, byteAt(r.data, 2)));
    });
    // 60: [n + 3, high, low, n bytes] written to memory.
    t.add(60, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        const int addr = byteAt(r.data, 1) * 256 + byteAt(r.data, 2);
        b.writeMemory(addr, r.data.mid(3, std::max(0, byteAt(r.data, 0) - 3)));
        return Board::ack();
    });
    // 59: a code and a time keyed in; two bytes back.
    t.add(59, [](Board&, const Request&) -> std::optional<QByteArray> { return QByteArray("\x06\x06", 2); });
    // 106 / 107: the heater data.
    t.add(106, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        for (int k = 0; k < 22; ++k)
            b.heater()[k] = static_cast<std::uint8_t>(byteAt(r.data, k));
        return Board::ack();
    });
    t.add(107, [](Board& b, const Request& r) -> std::optional<QByteArray> {
        QByteArray d;
        for (std::uint8_t v : b.heater())
            d.append(char(v));
        return b.replyFrame(r, d);
    });
}

void addMemoryDataSet(Board& board, int sendCmd, int readCmd, int memAddr, int length)
{
    board.commands().add(sendCmd, [memAddr](Board& b, const Request& r) -> std::optional<QByteArray> {
        b.writeMemory(memAddr, r.data);
        return Board::ack();
    });
    board.commands().add(readCmd, [memAddr, length](Board& b, const Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, b.readMemory(memAddr, length));
    });
}

Handler memoryWrite(int memAddr, int length, int from)
{
    return [=](Board& b, const Request& r) -> std::optional<QByteArray> {
        if (b.firmware() < from)
            return std::nullopt;
        if (r.data.size() != length)
            return Board::nak();
        b.writeMemory(memAddr, r.data);
        return Board::ack();
    };
}

} // namespace boardsim
