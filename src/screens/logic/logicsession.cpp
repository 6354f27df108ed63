/*
 * Moves compiled logic programs and global data between files and board memory, and reads them
 * back as text. BoardMemory frames memory write and read requests, sends them through exchange_
 * and retries each up to kTries times. LogicSession compiles a whole file first, then writes the
 * enable block and each compiled block in order; it clears an area by writing zero blocks and
 * lists an area by reading entries back. The shown text is held in currentline and compiledat, and
 * every change to them is followed by changed(). Outcomes reach the user through message, with a
 * critical flag on failure.
 */
#include "screens/logic/logicsession.h"

#include <algorithm>

namespace tvx::logic {

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kDownloadOk = QStringLiteral("Download 100% Successful");
const QString kDownloadFailed = QStringLiteral("Download Failed Please Try Again");
const QString kCommFailed = QStringLiteral("Communictations Failed Try Again");
} // namespace

// ---------------------------------------------------------------- memory

bool BoardMemory::write(int addr, const std::uint8_t* bytes, int n)
{
    // The request is a length byte (n plus the 3 header bytes), the address high byte first, then
    // the data. For example, a 27-byte block at 0xEE87 starts 30, 0xEE, 0x87.
    std::vector<std::uint8_t> data;
    data.reserve(n + 3);
    data.push_back(static_cast<std::uint8_t>(n + 3));
    data.push_back(static_cast<std::uint8_t>(addr / 256));
    data.push_back(static_cast<std::uint8_t>(addr % 256));
    data.insert(data.end(), bytes, bytes + n);
    for (int i = 0; i < kTries; ++i) {
        const ExchangeResult r = exchange_(kMemoryWrite, data, 1);
        // Success needs a reply whose first byte is not 0x15. A try that was never attempted ends
        // the retries at once instead of repeating a send that cannot happen.
        if (r.ok && !(r.reply.empty() || r.reply[0] == 0x15))
            return true;
        if (!r.attempted)
            return false;
    }
    return false;
}

int BoardMemory::Read::byte(int i) const
{
    // Data starts 3 bytes into the reply. Any index past the reply's end reads as 0, so a short or
    // failed reply reads as empty entries.
    const std::size_t at = static_cast<std::size_t>(i) + 3;
    return at < reply.size() ? reply[at] : 0;
}

QString BoardMemory::Read::raw() const
{
    QString s;
    for (int v : reply)
        s += QString::number(v) + QLatin1Char('*');
    return s;
}

BoardMemory::Read BoardMemory::read(int addr, int n)
{
    const std::vector<std::uint8_t> data = {static_cast<std::uint8_t>(addr / 256),
                                            static_cast<std::uint8_t>(addr % 256),
                                            static_cast<std::uint8_t>(n)};
    Read out;
    for (int i = 0; i < kTries; ++i) {
        // The reply is expected to carry n data bytes plus 6 framing bytes. The last reply is kept
        // even when every try failed, and attempted records whether any try reached the board.
        ExchangeResult r = exchange_(kMemoryRead, data, n + 6);
        out.reply = std::move(r.reply);
        out.attempted = out.attempted || r.attempted;
        if (r.ok) {
            out.ok = true;
            return out;
        }
        if (!r.attempted)
            break;
    }
    return out;
}

// ---------------------------------------------------------------- session

void LogicSession::changed()
{
    if (textChanged)
        textChanged();
}

void LogicSession::say(const QString& text, bool critical)
{
    if (message)
        message(text, critical);
}

void LogicSession::finalMessage(bool failed, const QString& failText)
{
    if (failed)
        say(failText, true);
    else
        say(kDownloadOk, false);
}

BoardMemory::Read LogicSession::readShown(int addr, int n)
{
    BoardMemory::Read r = memory_.read(addr, n);
    // Every read appends its raw reply bytes to compiledat, so a listing shows the bytes beside
    // the text.
    compiledat += r.raw();
    changed();
    return r;
}

void LogicSession::compileProgramFile(const QString& path, bool extended)
{
    QString error;
    const auto lines = readLines(path, &error);
    if (!lines) {
        say(error, true);
        return;
    }
    compileProgram(*lines, extended);
}

void LogicSession::noteLinesRead(const QStringList& lines)
{
    // A file over kMaxLines keeps the previous count, which clearProgram then uses for the
    // Extended area.
    if (lines.size() <= kMaxLines)
        lineCount_ = static_cast<int>(lines.size());
}

void LogicSession::compileProgram(const QStringList& lines, bool extended)
{
    noteLinesRead(lines);
    // Nothing goes to the board unless the whole file compiles.
    CompileError error;
    const auto prog = tvx::logic::compileProgram(lines, extended, &error);
    if (!prog) {
        say(error.message, true);
        return;
    }
    // A failed enable write does not stop the statement writes; all write failures are reported
    // once, by finalMessage.
    bool failed = !memory_.write(kEnableAddr, prog->enable.data(), static_cast<int>(prog->enable.size()));
    currentline.clear();
    compiledat.clear();
    changed();
    // Blocks are packed one after another from base, one per statement, with no block for comment
    // lines. The enable block's end address counts every line, so it can lie past the last written
    // block.
    int addr = prog->base;
    for (const CompiledStatement& st : prog->statements) {
        currentline += st.echo + kCrLf;
        compiledat += st.kindsLine + kCrLf;
        changed();
        if (!memory_.write(addr, st.block.data(), kBlockSize))
            failed = true;
        addr += kBlockSize;
    }
    finalMessage(failed, kDownloadFailed);
}

void LogicSession::clearArea(int base, int size, int count, const QString& failText)
{
    const std::vector<std::uint8_t> zero(static_cast<std::size_t>(size), 0);
    bool failed = false;
    // i counts from 1 only for the progress text; block i lies at base + size × (i − 1). For
    // example, the 100th program block is at 0xEE87 + 99 × 27.
    for (int i = 1; i <= count; ++i) {
        if (!memory_.write(base + size * (i - 1), zero.data(), size))
            failed = true;
        currentline = QStringLiteral("Clearing Data Block: %1").arg(i);
        changed();
    }
    currentline = failed ? QStringLiteral("Program Clear Failed !!") : QStringLiteral("Program Clear Complete !!");
    changed();
    finalMessage(failed, failText);
}

void LogicSession::clearProgram(bool extended)
{
    // The Extended area clears as many blocks as the last file had lines,
    // at least 100; the normal area holds 100.
    const int count = extended ? std::max(kMaxBlocks, lineCount_) : kMaxBlocks;
    clearArea(programBase(extended), kBlockSize, count, QStringLiteral("Program Clear Failed Please Try Again"));
}

bool LogicSession::listArea(int start, int size, int count, const std::function<QString(const BoardMemory::Read&)>& text)
{
    // The listing ends at the first empty entry, at a failed read, and at
    // the end of the area.
    for (int k = 0; k < count && start + size * (k + 1) <= 0x10000; ++k) {
        const BoardMemory::Read r = readShown(start + size * k, size);
        if (!r.ok)
            return false;
        // byte(1) is the entry's first byte (a statement's kind byte, or a global entry's a). Zero
        // there marks an unused entry and ends the listing.
        if (r.byte(1) == 0)
            break;
        currentline += text(r) + kCrLf;
        changed();
    }
    return true;
}

void LogicSession::viewProgram()
{
    compiledat.clear();
    currentline.clear();
    changed();
    bool failed = false;
    // Five of the seven enable bytes are read: the flag, the start address and the end address,
    // each address high byte first, in the layout enableBlock writes.
    const BoardMemory::Read en = readShown(kEnableAddr, 5);
    failed = !en.ok;
    const int start = en.byte(2) * 256 + en.byte(3);
    currentline += QStringLiteral("Blogic Enable = ") + QString::number(en.byte(1)) + kCrLf;
    currentline += QStringLiteral("Logic Starting Position = ") + QString::number(start) + kCrLf + kCrLf;
    currentline += QStringLiteral("Logic Ending Position = ") + QString::number(en.byte(4) * 256 + en.byte(5)) +
                   kCrLf + kCrLf;
    changed();
    if (en.ok && en.byte(1) != 0) {
        // A program in the normal area has at most 100 blocks; one elsewhere
        // as many as a file has lines.
        const int count = start == kProgramBase ? kMaxBlocks : kMaxLines;
        const bool listed = listArea(start, kBlockSize, count, [this](const BoardMemory::Read& r) {
            // Copying bytes 1 to 27 puts the entry's first byte at index 0, as statementText
            // expects. lastOp_ carries the last known operator across blocks and across views.
            std::uint8_t block[kBlockSize];
            for (int i = 0; i < kBlockSize; ++i)
                block[i] = static_cast<std::uint8_t>(r.byte(i + 1));
            return statementText(block, lastOp_);
        });
        failed = failed || !listed;
    }
    if (failed)
        say(kCommFailed, true);
}

void LogicSession::compileGlobalFile(const QString& path, bool extended)
{
    QString error;
    const auto lines = readLines(path, &error);
    if (!lines) {
        say(error, true);
        return;
    }
    compileGlobal(*lines, extended);
}

void LogicSession::compileGlobal(const QStringList& lines, bool extended)
{
    noteLinesRead(lines);
    CompileError error;
    const auto prog = tvx::logic::compileGlobal(lines, extended, &error);
    if (!prog) {
        say(error.message, true);
        return;
    }
    const auto enable = globalEnableBlock(prog->base);
    bool failed = !memory_.write(kGlobalEnableAddr, enable.data(), static_cast<int>(enable.size()));
    currentline.clear();
    compiledat.clear();
    changed();
    int addr = prog->base;
    for (const GlobalEntry& e : prog->entries) {
        currentline += e.echo + kCrLf;
        changed();
        if (!memory_.write(addr, e.block.data(), kGlobalEntrySize))
            failed = true;
        addr += kGlobalEntrySize;
        // Progress counts file lines, comments and blank lines included, so the first figure can
        // skip numbers between entries.
        compiledat = QStringLiteral("Sending  %1  of  %2  Data Blocks").arg(e.line + 1).arg(prog->lineCount);
        changed();
    }
    finalMessage(failed, kDownloadFailed);
}

void LogicSession::clearGlobal(bool extended)
{
    clearArea(globalBase(extended), kGlobalEntrySize, kMaxGlobalEntries, kDownloadFailed);
}

void LogicSession::viewGlobal(const QString& stamp)
{
    compiledat.clear();
    currentline.clear();
    changed();
    const BoardMemory::Read st = readShown(kGlobalStatusAddr, kGlobalStatusBytes);
    bool failed = !st.ok;
    currentline = QStringLiteral("Global Data  ") + stamp + kCrLf + kCrLf;
    const QStringList& labels = globalStatusLabels();
    // Status byte i + 1 goes with label i; only as many bytes as there are labels are shown.
    for (int i = 0; i < labels.size(); ++i)
        currentline += labels[i] + QString::number(st.byte(i + 1)) + kCrLf;
    changed();

    const BoardMemory::Read en = readShown(kGlobalEnableAddr, 3);
    failed = failed || !en.ok;
    const int start = en.byte(2) * 256 + en.byte(3);
    currentline += QStringLiteral("GLC_ENB = ") + QString::number(en.byte(1)) + kCrLf;
    currentline += QStringLiteral("GLC_STARTPOS = ") + QString::number(start) + kCrLf + kCrLf;
    changed();
    if (en.ok && en.byte(1) != 0) {
        // c and d are rebuilt high byte first from two bytes each, which is the inverse of the
        // 6-byte entry layout, so the listing reads back in file form.
        const bool listed = listArea(start, kGlobalEntrySize, kMaxGlobalEntries, [](const BoardMemory::Read& r) {
            return QString::number(r.byte(1)) + QLatin1Char(',') + QString::number(r.byte(2)) + QLatin1Char(',') +
                   QString::number(r.byte(3) * 256 + r.byte(4)) + QLatin1Char(',') +
                   QString::number(r.byte(5) * 256 + r.byte(6));
        });
        failed = failed || !listed;
    }
    if (failed)
        say(kCommFailed, true);
}

} // namespace tvx::logic
