// History benchmark against the simulated board (not a test):
//  1. on an emulated 9600-baud line (pseudo-terminal), the time to retrieve a
//     full logged memory (eight inputs every 15 minutes for 31 days, 53,568
//     bytes) divided by the pure wire time of the bytes exchanged;
//  2. the time to decode that memory into the history file (the same run
//     with the board answering in-process, no line at all).

#include "../tools/boardsim/commands_history.h"
#include "../tools/boardsim/historylink.h"
#include "benchsupport.h"
#include "common/wait.h"
#include "history/formlink.h"
#include "history/retrieval.h"

#include <QElapsedTimer>
#include <cstdio>

using namespace tvx;
using namespace tvx::history;

namespace {

constexpr int kMonth = 3;
constexpr int kDays = 31;

void logMemory(boardsim::Board& board)
{
    QByteArray setup(50, '\0');
    setup[0] = 1;
    setup[1] = char(0xFF); // inputs 1-8
    setup[2] = 15;
    setup[7] = 18;
    boardsim::historyOf(board).setup = setup;
    boardsim::logFullHistory(board, kMonth, 1, kDays);
}

RetrievalSettings inputs()
{
    RetrievalSettings s;
    s.selected[Inputs] = true;
    s.range = {kMonth, 1, kMonth, kDays};
    s.pcMonth = 6;
    s.system = QStringLiteral("Plant");
    s.boardFile = QStringLiteral("board1.KVL");
    return s;
}

struct Quiet : RetrievalView {};

void retrievalOnTheLine(boardsim::Board& board)
{
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600)) {
        std::printf("emulated line: no pseudo-terminal\n");
        return;
    }
    board.clearLog();
    FormLink link;
    Quiet view;
    Retrieval run(link, view, inputs());
    QByteArray csv;
    QElapsedTimer t;
    t.start();
    const RetrievalResult r = run.run(csv);
    const double took = t.nsecsElapsed() / 1e9;
    int bytes = 0;
    for (const boardsim::LogEntry& e : board.log())
        bytes += static_cast<int>(e.bytes.size());
    const double wire = board.wireTime(bytes);
    std::printf("9600-baud line: %d record lines, %d bytes on the wire, %.2f s, wire time %.2f s, ratio %.3f%s\n",
                r.lines, bytes, took, wire, took / wire, r.ok() ? "" : " (FAILED)");
    bench::closeEmulatedLine(board);
}

void decoding(boardsim::Board& board)
{
    constexpr int kRounds = 20;
    boardsim::HistoryBoardLink link(board);
    Quiet view;
    double best = 1e9;
    int lines = 0;
    qsizetype size = 0;
    for (int i = 0; i < kRounds; ++i) {
        Retrieval run(link, view, inputs());
        QByteArray csv;
        QElapsedTimer t;
        t.start();
        lines = run.run(csv).lines;
        best = std::min(best, t.nsecsElapsed() / 1e6);
        size = csv.size();
    }
    std::printf("decoding: %d record lines, %lld bytes of file, best of %d: %.2f ms\n", lines,
                static_cast<long long>(size), kRounds, best);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Program program(argc, argv);

    boardsim::Board board(1, 21);
    board.clock().year = 24;
    boardsim::addHistoryCommands(board);
    logMemory(board);
    decoding(board);
    retrievalOnTheLine(board);
    return 0;
}
