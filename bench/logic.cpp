// Logic program benchmark (not a test):
//  1. the time to compile and check a 1001-line program file (100
//     statements among comment and blank lines), and to scan and build 1001
//     statement lines one by one;
//  2. the download of that program (enable block and 100 blocks) by the
//     logic window on an emulated 9600-baud line (pseudo-terminal), divided
//     by the pure wire time of its bytes.

#include "../tools/boardsim/boardsim.h"
#include "../tools/boardsim/transports.h"
#include "app/form1.h"
#include "benchsupport.h"
#include "common/dialogs.h"
#include "common/programfolder.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "screens/blogic.h"
#include "screens/logic/logicprogram.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <cstdio>

using namespace tvx;

namespace {

QStringList programLines()
{
    QStringList lines;
    for (int i = 0; i < 1001; ++i) {
        if (i % 10 == 0 && lines.size() < 1000)
            lines << QStringLiteral("IF VAR1304 > %1 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;").arg(i);
        else if (i % 2)
            lines << QStringLiteral("; step %1").arg(i);
        else
            lines << QString();
    }
    return lines;
}

void compileTime(const QStringList& lines)
{
    constexpr int kRounds = 50;
    QElapsedTimer t;
    t.start();
    std::size_t blocks = 0;
    for (int r = 0; r < kRounds; ++r) {
        logic::CompileError err;
        const auto p = logic::compileProgram(lines, true, &err);
        blocks += p ? p->statements.size() : 0;
    }
    const double ms = t.nsecsElapsed() / 1e6 / kRounds;

    const QString stmt = QStringLiteral("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;");
    t.restart();
    for (int r = 0; r < kRounds; ++r)
        for (int n = 0; n < 1001; ++n) {
            QString e;
            if (auto tok = logic::scanStatement(stmt, n, &e))
                blocks += logic::buildStatement(*tok, n, &e) ? 1 : 0;
        }
    const double allMs = t.nsecsElapsed() / 1e6 / kRounds;
    std::printf("compile and check: 1001-line file (100 statements) %.3f ms; 1001 statement lines %.3f ms (%zu)\n",
                ms, allMs, blocks);
}

void download(boardsim::Board& board, const QString& path)
{
    boardsim::PtyPort pty(board);
    if (!bench::openEmulatedLine(pty, board, 9600))
        return;

    Blogic& w = blogic();
    w.load();
    w.bmode()->setChecked(true);
    Dialogs::clear();
    Dialogs::queueFile(path);
    board.clearLog();
    QElapsedTimer t;
    t.start();
    w.control<QPushButton>(QStringLiteral("compile"))->click();
    const double took = t.nsecsElapsed() / 1e9;
    int bytes = 0;
    for (const QByteArray& f : board.requests())
        bytes += static_cast<int>(f.size()) + 1; // the frame and its acknowledgement
    const double wire = board.wireTime(bytes);
    std::printf("9600-baud line: %lld frames in %.3f s, wire time %.3f s, ratio %.3f (%s)\n",
                static_cast<long long>(board.requests().size()), took, wire, took / wire,
                qPrintable(Dialogs::shownTexts().join(QStringLiteral(" / "))));
    bench::closeEmulatedLine(board);
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Program program(argc, argv);

    const QStringList lines = programLines();
    compileTime(lines);

    const QString path = program.home().filePath(QStringLiteral("program.txt"));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(lines.join(QStringLiteral("\r\n")).toLatin1());
    f.close();
    boardsim::Board board(1, 18);
    download(board, path);
    return 0;
}
