#pragma once
// The logic window's work without the window: writing and reading board
// memory with retries, and the six operations behind the window's buttons
// (compile, clear and view, for the program and the global data). The
// window supplies the exchange (over the link) and shows the two texts and
// the messages; the session keeps its state across the window's reopening.

#include "screens/logic/globaldata.h"
#include "screens/logic/logicprogram.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace tvx::logic {

// One exchange with the board: the command, its data bytes and the expected
// reply length. attempted is false when the link did not put the request on
// the line (offline, closed port, abort flag); reply holds the reply array's
// elements 1 to the reply length as they stand after the exchange.
struct ExchangeResult {
    bool attempted = true;
    bool ok = false;
    std::vector<int> reply;
};
using Exchange = std::function<ExchangeResult(int cmd, const std::vector<std::uint8_t>& data, int reccount)>;

constexpr int kMemoryRead = 57;
constexpr int kMemoryWrite = 60;
constexpr int kTries = 5;

// Board-memory access with up to five tries an access.
class BoardMemory {
public:
    explicit BoardMemory(Exchange exchange) : exchange_(std::move(exchange)) {}
    // Writes bytes at addr; false when every try failed (or none was made).
    bool write(int addr, const std::uint8_t* bytes, int n);
    struct Read {
        bool ok = false;
        bool attempted = false;
        std::vector<int> reply;             // elements 1.. of the reply array
        int byte(int i) const;              // memory byte i (1-based), 0 when absent
        QString raw() const;                // every reply element followed by "*"
    };
    Read read(int addr, int n);

private:
    Exchange exchange_;
};

class LogicSession {
public:
    explicit LogicSession(Exchange exchange) : memory_(std::move(exchange)) {}

    // The window's two text boxes.
    QString currentline; // program text, listings, progress and results
    QString compiledat;  // kind lines, raw replies, global progress
    // Called after every change of the texts (the window shows them and lets
    // events run).
    std::function<void()> textChanged;
    // A message box: the text, and whether it is a failure (critical icon;
    // else information).
    std::function<void(const QString& text, bool critical)> message;

    // The program file's lines compiled and written at the program area.
    void compileProgram(const QStringList& lines, bool extended);
    // The file read first; a file that cannot be read shows the file error.
    void compileProgramFile(const QString& path, bool extended);
    void clearProgram(bool extended);
    void viewProgram();
    void compileGlobal(const QStringList& lines, bool extended);
    void compileGlobalFile(const QString& path, bool extended);
    void clearGlobal(bool extended);
    // stamp: the date and time shown in the listing's title.
    void viewGlobal(const QString& stamp);

private:
    void changed();
    void say(const QString& text, bool critical);
    void finalMessage(bool failed, const QString& failText);
    // Writes the area's `count` entries of `size` zero bytes from base.
    void clearArea(int base, int size, int count, const QString& failText);
    // Lists at most `count` entries of `size` bytes from start, one text
    // line each, up to the first empty one; false when a read failed.
    bool listArea(int start, int size, int count, const std::function<QString(const BoardMemory::Read&)>& text);
    // Appends one read's raw bytes to compiledat and returns the read.
    BoardMemory::Read readShown(int addr, int n);
    // Notes the line count of a program or global-data file just read.
    void noteLinesRead(const QStringList& lines);

    BoardMemory memory_;
    int lineCount_ = 0; // lines of the last file read (0 before any)
    QString lastOp_; // text of the last comparison listed
};

} // namespace tvx::logic
