// The firmware loader of the simulated zone box.

#include "commands_zoneflash.h"

namespace boardsim {

namespace {
// Returns byte i as unsigned, or 0 past the end, so handlers can read fields of a short frame
// without bounds checks.
int at(const QByteArray& d, int i)
{
    return i < d.size() ? static_cast<std::uint8_t>(d[i]) : 0;
}
} // namespace

std::pair<int, int> ZoneFlash::programBlocks(int which) const
{
    // The box's memory map: by CPU and version range, the first and last
    // program block.
    struct Area {
        int cpu, low, high, first, last;
    };
    // The first row whose CPU and version range match wins; for example, CPU 1 at 0x1205 falls in
    // 0x1100-0x1299 and gets blocks 0-223.
    static const Area areas[] = {
        {1, 0x1100, 0x1299, 0, 223}, {1, 0x1300, 0x1301, 51, 255},  {1, 0x1302, 0x1399, 52, 255},
        {2, 0x2100, 0x2299, 0, 175}, {2, 0x2300, 0x2499, 119, 254},
    };
    // Any value other than 1 reads CPU 2's version.
    const int v = version[which == 1 ? 1 : 2];
    for (const Area& a : areas)
        if (a.cpu == which && v >= a.low && v <= a.high)
            return {a.first, a.last};
    // With no matching row the result is {0, 0}, so the checksum covers block 0 alone.
    return {0, 0};
}

int ZoneFlash::checksum(int which) const
{
    const auto [first, last] = programBlocks(which);
    int sum = 0;
    // Blocks first through last are summed inclusive, 64 bytes each; blocks 0-223 cover 14336
    // bytes.
    for (int i = first * 64; i < (last + 1) * 64; ++i)
        sum += static_cast<std::uint8_t>(flash[static_cast<std::size_t>(which)][i]);
    // This is the value that brings the sum to 0 mod 65536, plus the skew. A sum of 0x12345 leaves
    // 0x2345 and gives 0xDCBB; a sum of exactly 0x10000 gives 65536 % 65536 = 0.
    return (65536 - sum % 65536 + checksumSkew) % 65536;
}

int ZoneFlash::firstByteOf(int n) const
{
    // Variable returns n's low byte and Zero returns 0; HighByte drops out of the switch into the
    // pair lookup below.
    switch (firstByte) {
    case FirstByte::Variable:
        return n & 0xFF;
    case FirstByte::Zero:
        return 0;
    case FirstByte::HighByte:
        break;
    }
    // The pairs the box keeps: the five set-up pairs from 75 and the status
    // pairs from 99.
    const auto firstOfPair = [](int v) {
        // The first members of pairs are 75, 80, 85, 90 and 95, and the odd numbers 99, 101, ...
        // 113.
        return v == 75 || v == 80 || v == 85 || v == 90 || v == 95 || (v >= 99 && v <= 113 && (v - 99) % 2 == 0);
    };
    // Both halves of a pair report the first variable's value: n = 99 and n = 100 both return
    // vars[99], and a lone variable gives 0.
    if (firstOfPair(n))
        return vars[static_cast<std::size_t>(n & 0xFF)];
    if (n > 0 && firstOfPair(n - 1))
        return vars[static_cast<std::size_t>((n - 1) & 0xFF)];
    return 0;
}

bool ZoneFlash::silenced(int cmd, const QByteArray& data)
{
    // Only the first matching entry is used, so one frame uses up one count from one entry. A
    // block of -1 matches any frame; otherwise the frame's first data byte must equal the block,
    // so silence(243, 2, 5) swallows the next two writes of block 5 and then removes itself.
    for (int i = 0; i < silences_.size(); ++i) {
        Silence& s = silences_[i];
        if (s.cmd != cmd || (s.block >= 0 && s.block != at(data, 0)))
            continue;
        if (--s.times <= 0)
            silences_.removeAt(i);
        return true;
    }
    return false;
}

ZoneFlash& addZoneFlashCommands(Board& board)
{
    // The box is parented to the board, so its lifetime follows the board's; every handler keeps
    // this raw pointer.
    auto* z = new ZoneFlash(&board);
    CommandTable& t = board.commands();
    using R = std::optional<QByteArray>;
    // Each value is cut to its low 8 bits, so version >> 8 yields the high byte: 0x2106 becomes
    // 0x21, 0x06.
    const auto bytes = [](std::initializer_list<int> v) {
        QByteArray b;
        for (int x : v)
            b.append(char(x & 0xFF));
        return b;
    };
    t.add(131, [z, bytes](Board& b, const Request& r) -> R {
        // With versionAnswered false or a silence pending, the frame gets no reply at all, and its
        // data are not checked.
        if (!z->versionAnswered || z->silenced(131, r.data))
            return std::nullopt;
        return b.replyFrame(r, bytes({z->version[1] >> 8, z->version[1], z->version[2] >> 8, z->version[2]}));
    });
    for (int cmd : {108, 110, 112, 118, 119, 120, 121, 122, 123, 124, 128, 130, 135, 140}) {
        t.add(cmd, [z, bytes, cmd](Board& b, const Request& r) -> R {
            if (!r.data.isEmpty())
                return Board::nak();
            // Looking up a read that has never been set creates it zero-filled, so that read
            // replies with four zeros.
            const std::array<int, 4> d = z->reads[cmd];
            return b.replyFrame(r, bytes({d[0], d[1], d[2], d[3]}));
        });
    }
    static const std::map<int, int> writeCounts{{109, 4}, {111, 4}, {113, 4}, {114, 4}, {115, 4},
                                                {116, 4}, {117, 1}, {125, 1}, {127, 4}, {129, 4},
                                                {136, 1}, {138, 2}, {139, 1}, {145, 1}};
    for (const auto& [cmd, count] : writeCounts) {
        t.add(cmd, [z, cmd, count](Board&, const Request& r) -> R {
            if (r.data.size() != count)
                return Board::nak();
            // Every accepted write is logged before any read is changed.
            z->writes[cmd].append(r.data);
            const auto copy = [&](int read, int to, int from, int n) {
                for (int i = 0; i < n; ++i)
                    z->reads[read][static_cast<std::size_t>(to + i)] = at(r.data, from + i);
            };
            static const std::map<int, int> echoes{{113, 119}, {114, 120}, {115, 121}, {116, 122}, {127, 128}};
            // The four written bytes become the whole of the matching read.
            if (const auto e = echoes.find(cmd); e != echoes.end())
                copy(e->second, 0, 0, 4);
            if (cmd == 111) {
                // Data [a, b, c, d] make read 118 [c, d, a, b].
                copy(118, 0, 2, 2);
                copy(118, 2, 0, 2);
            }
            if (cmd == 129)
                copy(130, 0, 0, 2);
            if (cmd == 109) {
                // Bytes 1-2 go to bytes 3-4 of read 112, and bytes 3-4 go to bytes 1-2 of read
                // 123.
                copy(112, 2, 0, 2);
                copy(123, 0, 2, 2);
            }
            return Board::ack();
        });
    }
    t.add(141, [z, bytes](Board& b, const Request& r) -> R {
        if (r.data.size() != 1)
            return Board::nak();
        const int n = at(r.data, 0);
        return b.replyFrame(r, bytes({z->firstByteOf(n), z->vars[static_cast<std::size_t>(n)]}));
    });
    t.add(142, [z](Board&, const Request& r) -> R {
        if (r.data.size() != 2)
            return Board::nak();
        // The value is cut to one byte; the index, being a byte, always falls within the 256
        // variables.
        z->vars[static_cast<std::size_t>(at(r.data, 0))] = static_cast<std::uint8_t>(at(r.data, 1));
        return Board::ack();
    });
    t.add(240, [z](Board&, const Request& r) -> R {
        if (z->silenced(240, r.data))
            return std::nullopt;
        const int c = at(r.data, 0);
        // All four bytes must be the same 1 or 2: [2, 2, 2, 2] starts CPU 2, while [2, 2, 2, 1] is
        // refused.
        if (r.data.size() != 4 || (c != 1 && c != 2) || r.data.count(char(c)) != 4)
            return Board::nak();
        z->cpu = c;
        // A new start drops any earlier confirmation, so 241 must come again before any loading.
        z->confirmed = false;
        return Board::ack();
    });
    t.add(241, [z, bytes](Board& b, const Request& r) -> R {
        if (z->silenced(241, r.data))
            return std::nullopt;
        // 241 needs only a start; 242-245 also need this confirmation.
        if (z->cpu == 0)
            return Board::nak();
        z->confirmed = true;
        const int v = z->version[z->cpu];
        // With cpuMismatch set, the second byte names the other CPU (3 - 1 = 2, 3 - 2 = 1).
        return b.replyFrame(r, bytes({z->cpu, z->cpuMismatch ? 3 - z->cpu : z->cpu, v >> 8, v}));
    });
    t.add(242, [z](Board&, const Request& r) -> R {
        if (z->silenced(242, r.data))
            return std::nullopt;
        const int pair = at(r.data, 1);
        // The pair byte is unsigned and at most 31, so 2 * pair + 1 stays within the 64-byte page;
        // the block byte is not used here.
        if (!z->confirmed || r.data.size() != 4 || pair > 31)
            return Board::nak();
        z->page[2 * pair] = r.data[2];
        z->page[2 * pair + 1] = r.data[3];
        return Board::ack();
    });
    t.add(243, [z](Board&, const Request& r) -> R {
        if (z->silenced(243, r.data))
            return std::nullopt;
        if (!z->confirmed || r.data.size() != 1)
            return Board::nak();
        const int block = at(r.data, 0);
        // The page buffer stays as it is: a write sent again writes the same.
        z->flash[static_cast<std::size_t>(z->cpu)].replace(block * 64, 64, z->page);
        // Repeated writes of one block are each recorded, in order.
        z->written.append(block);
        return Board::ack();
    });
    t.add(244, [z, bytes](Board& b, const Request& r) -> R {
        if (z->silenced(244, r.data))
            return std::nullopt;
        if (!z->confirmed)
            return Board::nak();
        // The checksum follows the installed version, which loading never changes.
        const int sum = z->checksum(z->cpu);
        const int v = z->version[z->cpu];
        return b.replyFrame(r, bytes({sum >> 8, sum, v >> 8, v}));
    });
    t.add(245, [z](Board&, const Request& r) -> R {
        if (z->silenced(245, r.data))
            return std::nullopt;
        if (!z->confirmed)
            return Board::nak();
        // Clearing the CPU refuses 241-244 until a new 240.
        z->cpu = 0;
        z->confirmed = false;
        ++z->completed;
        return Board::ack();
    });
    // A reset always goes unanswered, is never silenced, and abandons any update under way.
    t.add(137, [z](Board&, const Request&) -> R {
        ++z->resets;
        z->cpu = 0;
        z->confirmed = false;
        return std::nullopt;
    });
    return *z;
}

} // namespace boardsim
