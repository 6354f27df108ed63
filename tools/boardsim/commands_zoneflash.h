#pragma once
// A zone box as the firmware update sees it: its two CPUs, their versions
// and flash, and the commands that load new firmware.
//
//   131  CPU versions: no data; reply of 10 bytes (CPU 1 version high, low,
//        CPU 2 version high, low), four 4-bit digits each
//   240  start: [cpu x 4] with cpu 1 or 2; ack
//   241  confirm: no data; reply of 10 bytes (cpu, cpu, revision high, low)
//   242  load pair: [block, pair 0-31, byte, byte] into the page buffer; ack
//   243  write block: [block]; the page buffer into the flash; ack (the
//        buffer is kept, so a write sent again writes the same)
//   244  checksum: no data; reply of 10 bytes (checksum high, low, revision
//        high, low), the checksum making the sum of the CPU's program
//        blocks come to 0 mod 65536
//   245  end: no data; ack
//   137  CPU reset: [0]; no reply
//
// The box's own values (set-up and status):
//   108 110 112 118 119 120 121 122 123 124 128 130 135 140  reads: no data;
//        reply of 10 bytes, four data bytes from `reads`
//   109 111 113 114 115 116 117 125 127 129 136 138 139 145  writes: their
//        data bytes kept in `writes`; ack. A write of values that a read
//        gives back (111 -> 118 with the two values swapped, 113 -> 119,
//        114 -> 120, 115 -> 121, 116 -> 122, 127 -> 128, 129 -> 130 bytes
//        1-2, 109 -> 112 bytes 3-4 and 123 bytes 1-2) changes that read.
//   141  heat-pump logic variable read: [n]; reply of 8 bytes (d1, value),
//        d1 by `firstByte`: n, 0, or the high byte of the value n belongs
//        to (variable n for the first of a pair, n - 1 for the second, 0
//        for a variable of one byte)
//   142  heat-pump logic variable write: [n, value]; ack
// A frame with the wrong number of data bytes is refused.
//
// 241-245 are refused (0x15) unless 240 came first; 240 with anything but
// four equal CPU numbers 1 or 2 is refused. The program blocks of a CPU
// (summed by 244) follow its installed version, as the box's memory map
// does.

#include "boardsim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <array>
#include <map>

namespace boardsim {

class ZoneFlash : public QObject {
public:
    using QObject::QObject;
    static constexpr int kFlashBytes = 256 * 64;

    // Versions as their two bytes: 0x2106 reads "2106".
    int version[3] = {0, 0x1205, 0x2106};
    // The flash of CPU 1 and CPU 2 (index 1, 2), erased (255) at first.
    std::array<QByteArray, 3> flash{QByteArray(), QByteArray(kFlashBytes, char(0xFF)),
                                    QByteArray(kFlashBytes, char(0xFF))};
    bool versionAnswered = true; // false: 131 gets no reply at all
    bool cpuMismatch = false;    // 241 answers two different CPU numbers
    int checksumSkew = 0;     // added to what 244 reports
    // Blocks written by 243, in order; resets seen.
    QList<int> written;
    int resets = 0;
    int completed = 0; // updates ended with 245

    // The next `times` frames of cmd (of that block for 242 / 243, -1: any)
    // get no reply.
    void silence(int cmd, int times, int block = -1) { silences_.append({cmd, block, times}); }
    // The program blocks of a CPU at its installed version.
    std::pair<int, int> programBlocks(int cpu) const;
    int checksum(int cpu) const; // what 244 reports

    // The four data bytes of each read, the data of each write received
    // (latest last) and the heat-pump logic variables.
    std::map<int, std::array<int, 4>> reads;
    std::map<int, QList<QByteArray>> writes;
    std::array<std::uint8_t, 256> vars{};
    // What the first data byte of a variable read's reply holds.
    enum class FirstByte { Variable, Zero, HighByte };
    FirstByte firstByte = FirstByte::Variable;
    // The first data byte of the reply to a read of variable n.
    int firstByteOf(int n) const;

    // Used by the handlers.
    bool silenced(int cmd, const QByteArray& data);
    int cpu = 0; // 0: no update running
    bool confirmed = false;
    QByteArray page = QByteArray(64, char(0xFF));

private:
    struct Silence {
        int cmd, block, times;
    };
    QList<Silence> silences_;
};

// Adds the commands; the box's state lives as long as the board.
ZoneFlash& addZoneFlashCommands(Board& board);

} // namespace boardsim
