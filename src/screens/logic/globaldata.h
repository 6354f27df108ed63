#pragma once
// Global data: a table of four-number entries in board memory, switched on
// by a 3-byte global enable block. A global-data file holds one entry a line,
// "a,b,c,d;" (blanks inside the numbers ignored, text after the ";"
// ignored, empty lines skipped); each entry becomes a 6-byte block:
// a, b, then c and d high byte first.

#include "screens/logic/logicprogram.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvx::logic {

constexpr int kGlobalEnableAddr = 0xFA3F; // 3-byte global enable block
constexpr int kGlobalBase = 0xE5E2;       // global area, normal mode
constexpr int kGlobalBaseExt = 0x07E8;    // global area, Extended Mode
constexpr int kGlobalStatusAddr = 0x0642; // 14 status bytes
constexpr int kGlobalStatusBytes = 14;
constexpr int kGlobalEntrySize = 6;
constexpr int kMaxGlobalEntries = 100;    // entries the global area holds

using GlobalBlock = std::array<std::uint8_t, kGlobalEntrySize>;

inline int globalBase(bool extended) { return extended ? kGlobalBaseExt : kGlobalBase; }

std::array<std::uint8_t, 3> globalEnableBlock(int base);

struct GlobalEntry {
    int line = 0;  // position in the file, from 0
    QString echo;  // the line up to its first ";"
    GlobalBlock block{};
};

struct GlobalProgram {
    int base = kGlobalBase;
    int lineCount = 0; // every line of the file, empty ones too
    std::vector<GlobalEntry> entries;
};

// Compiles a whole global-data file given as its lines. Either every entry
// compiles and the table fits its area, or nothing is returned and *error
// holds the first fault.
std::optional<GlobalProgram> compileGlobal(const QStringList& lines, bool extended, CompileError* error);

// Labels of the 13 global status bytes shown (the 14th is not shown).
const QStringList& globalStatusLabels();

} // namespace tvx::logic
