#pragma once
// Logic programs: IF/THEN/ELSE statement text compiled into 27-byte blocks of
// board memory, the enable block that tells the board where the program
// lies, and the way back from a block to statement text.
//
// A statement reads (single blanks, upper-case keywords, ";" right after the
// last value):
//
//   IF VARa op b [AND|OR VAR c op d] THEN VAR t = v [ELSE VAR e = w];
//
// where b, d, v and w are each a number (a constant) or "VAR n" (a
// variable), and op is one of > < >= <= =. Empty lines and lines starting
// with ";" are comments. The whole file is checked before anything is
// written: a file with an error yields no block at all.

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tvx::logic {

constexpr int kEnableAddr = 0xEE80;      // 7-byte logic enable block
constexpr int kProgramBase = 0xEE87;     // program area, normal mode
constexpr int kProgramBaseExt = 0x36FC;  // program area, Extended Mode
constexpr int kBlockSize = 27;
constexpr int kMaxBlocks = 100;          // blocks the normal program area holds
constexpr int kMaxLines = 1001;          // lines a program or data file may have
constexpr qint64 kMaxFileBytes = 1024 * 1024; // bytes of a program or data file: 1001 long lines

using Block = std::array<std::uint8_t, kBlockSize>;
using EnableBlock = std::array<std::uint8_t, 7>;

inline int programBase(bool extended) { return extended ? kProgramBaseExt : kProgramBase; }

// Kind byte of a board variable by its address: 1, 5 or 9.
int varKind(long long address);

// Comparison code of an operator text: > 1, < 2, >= 3, <= 4, = 5, else 0.
int opCode(const QString& op);

// The fifteen parts of a scanned statement (index 1-15; 0 unused):
// 1 A, 2 first operator, 3 "VAR" or empty (B a constant), 4 B, 5 connective,
// 6 C, 7 second operator, 8 "VAR"/empty, 9 D, 10 T, 11 "VAR"/empty, 12 V,
// 13 E, 14 "VAR"/empty, 15 W. Numbers are held as decimal text.
using Tokens = std::array<QString, 16>;

// A failure of a compile: the message as the user sees it.
struct CompileError {
    QString message;
};

// The file error message: "File Creation Error  " number "   " description.
QString fileErrorText(int number, const QString& description);
// Standard run-time error numbers of the file errors.
constexpr int kErrOverflow = 6;
constexpr int kErrSubscript = 9;

// Scans statement line n (0-based in the file). Nothing and *error set on a
// syntax error.
std::optional<Tokens> scanStatement(const QString& line, int n, QString* error);

// One compiled statement.
struct CompiledStatement {
    int line = 0;      // position in the file, from 0
    QString echo;      // the line up to its first ";"
    QString kindsLine; // kinds and numbers, each followed by "*"
    Block block{};
};

struct CompiledProgram {
    int base = kProgramBase;
    int lineCount = 0;  // every line of the file, blank and comment lines too
    int endAddr = 0;    // base + 27 x lineCount
    EnableBlock enable{};
    std::vector<CompiledStatement> statements;
};

// Builds one statement's block and its kinds line from scanned tokens.
// Nothing and *error set when a value does not fit its bytes.
std::optional<CompiledStatement> buildStatement(const Tokens& t, int n, QString* error);

// Compiles a whole program file given as its lines. Either every statement
// compiles and the program fits its area, or nothing is returned and
// *error holds the first fault.
std::optional<CompiledProgram> compileProgram(const QStringList& lines, bool extended, CompileError* error);

EnableBlock enableBlock(int base, int endAddr);

// Statement text of a block read back from the board. lastOp is the text of
// the last comparison turned into text; an unknown code keeps it.
QString statementText(const std::uint8_t* block, QString& lastOp);

// Reads a text file (Windows-1252) into its lines. Nothing and *error set
// (the file error message) when it is not a regular file, cannot be read, is
// larger than kMaxFileBytes or has more than kMaxLines lines.
std::optional<QStringList> readLines(const QString& path, QString* error);
// The same on bytes already read.
std::optional<QStringList> splitLines(const QByteArray& bytes, QString* error);

} // namespace tvx::logic
