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
// 241-245 are refused (0x15) unless 240 came first; 240 with anything but
// four equal CPU numbers 1 or 2 is refused. The program blocks of a CPU
// (summed by 244) follow its installed version, as the box's memory map
// does.

#include "boardsim.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <array>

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
    bool cpuMismatch = false; // 241 answers two different CPU numbers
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
