// A board that is off, against the tries its callers ask for (not a test).
// On each carrier (a pseudo-terminal at 9600 baud, loopback TCP, the gateway
// on loopback), the waits at a tenth:
//  1. Synchronize All Clocks over three boards, board 2 off (three tries of
//     the clock frame and the flag frame): from board 2's first frame to
//     board 3's, against the six reply waits of those tries (aim: at most
//     1.25), board 2 never heard on the connection and board 2 heard
//     before it went off;
//  2. a write board 1 never answers, asked three times after it had
//     answered: each try against a reply wait (aim: at most 1.25);
//  3. one window's Send (the holidays) to board 1 off: from the press to
//     the end against a reply wait for each frame it sent (the reads it
//     makes first and the writes after Yes; aim: at most 1.25 each), board
//     1 never heard and heard before;
//  4. Send File Data To Controller of the holidays, setpoints and
//     pushbutton overrides to board 1 off the whole run: the same figure
//     (the setpoints, laid out by the firmware, are named not sent once the
//     version read goes unanswered: its tries count as frames);
//  5. the same send to a board that answered quickly, then takes one frame
//     at a time 1.05, 1.5, 2 and 2.5 reply waits each: the sets named
//     failed though the board stored them (aim: none: no reply taken by the
//     wrong request), and the time against the Part's one try a set;
//  6. the same send to a board that takes one frame at a time 1.05, 1.5, 2
//     and 2.5 reply waits each from its first frame on the connection
//     (Connect's version check included): the same figures (aim: no set
//     named failed that the board stored).
// A try that is held for a late reply between tries costs about 2.05 reply
// waits; a board never heard may be held once, a reply wait and a
// twentieth, before it has shown it is off.

#include "benchsupport.h"
#include "../tools/boardsim/commands_setpoint.h"
#include "../tools/boardsim/commands_overrides.h"
#include "../tools/boardsim/commands_tempalarm.h"
#include "connection/comm.h"
#include "link/frameheader.h"
#include "setup/schedules/holiday.h"
#include "shell/startup.h"
#include "transfer/dwnload.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <cstdio>
#include <vector>

using namespace tvx;

namespace {

using bench::Carried;
using bench::kCarriers;
using bench::Lines;

void resetLink()
{
    Form6& f = form6();
    f.plugCarrier(LinkKind::Serial, nullptr);
    f.comm = CommLink{};
    f.tcpClient().close();
    if (f.MSComm1().portOpen())
        f.MSComm1().setPortOpen(false);
    f.newConnection();
    setTimeScale(1);
}

void off(boardsim::Board& board, int address)
{
    boardsim::ReplyRule never;
    never.never = true;
    never.address = address;
    board.addRule(never);
}

// Frames the board received from `from` on (to `address`; -1: any).
std::vector<double> framesTo(const boardsim::Board& board, int address, double from)
{
    std::vector<double> at;
    for (const boardsim::LogEntry& e : board.log())
        if (!e.fromBoard && e.at >= from && e.bytes.size() > 2 &&
            (address < 0 || static_cast<std::uint8_t>(e.bytes[1]) == address))
            at.push_back(e.at);
    return at;
}

// Board 1 (or `address`) answers its clock read.
void clockRead(int address)
{
    timedate().address = static_cast<std::uint8_t>(address);
    timedate().tdreceive();
    timedate().address = 1;
}

void synchronize(const QString& folder)
{
    const QString dir = QDir(folder).filePath(QStringLiteral("Sync"));
    QDir().mkpath(dir);
    for (int b = 1; b <= 3; ++b)
        record::writeTextFile(QDir(dir).filePath(QStringLiteral("board%1.KVL").arg(b)), 128, QStringList(1695),
                              nullptr);
    form1().openBoardFile(QDir(dir).filePath(QStringLiteral("board1.KVL")));
    openjob().jobpath = dir;
    form1().getpath();
    form1().setVersion(QStringLiteral("24"));
    for (const Carried& c : kCarriers)
        for (const bool heard : {false, true}) {
            boardsim::Board board(1, 24);
            board.addAddress(2);
            board.addAddress(3);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            Timedate& t = timedate();
            t.load();
            t.comptime();
            board.poke(Timedate::kDstCell, 1);
            t.address = 1;
            t.dstrxd(); // the flag is known: each try is the clock frame and the flag frame
            if (heard)
                clockRead(2);
            off(board, 2);
            board.clearLog();
            const double start = programSeconds();
            t.syncclk_Click();
            const std::vector<double> two = framesTo(board, 2, start), three = framesTo(board, 3, start);
            if (two.empty() || three.empty()) {
                std::printf("%s: no frames\n", c.name);
                continue;
            }
            const double took = three.front() - two.front();
            std::printf("%s, Synchronize All Clocks, board 2 of 3 off%s: %zu frames to it, %.2f s, %.3f of its "
                        "tries' %.0f reply waits (aim: at most 1.25)\n",
                        c.name, heard ? ", heard before" : ", never heard", two.size(), took,
                        took / (6 * c.wait), 6.0);
            t.unload();
            resetLink();
        }
}

void unansweredWrite()
{
    for (const Carried& c : kCarriers) {
        boardsim::Board board(1, 24);
        board.commands().add(90, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
            return boardsim::Board::ack();
        });
        Lines lines(board);
        if (!lines.use(c)) {
            std::printf("%s: no line\n", c.name);
            return;
        }
        clockRead(1);
        off(board, 1);
        TransferArray txd = makeTransfer(), rxd = makeTransfer();
        FrameHeader& h = frameHeader();
        h.address = 1;
        const double start = programSeconds();
        for (int t = 0; t < 3; ++t) {
            h.header(txd, 90, 3, 1);
            txd[5] = 1;
            txd[6] = 2;
            txd[7] = 3;
            form6().sendit(txd);
            form6().receive(rxd);
        }
        h.header(txd, 7, 0, 14);
        form6().sendit(txd); // the next request: when it goes out
        form6().receive(rxd);
        const std::vector<double> at = framesTo(board, 1, start);
        const double took = at.size() == 4 ? at.back() - at.front() : -1;
        std::printf("%s, a write never answered on a board heard before: 3 tries in %.2f s to the next request, "
                    "%.3f reply waits a try (aim: at most 1.25)\n",
                    c.name, took, took / (3 * c.wait));
        resetLink();
    }
}

void windowSend(const QString& folder)
{
    bench::openBoard1(folder, "Send");
    for (const Carried& c : kCarriers)
        for (const bool heard : {false, true}) {
            boardsim::Board board(1, 24);
            boardsim::addHolidayCommands(board);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            if (heard)
                clockRead(1);
            off(board, 1);
            Holiday& h = holiday();
            form1().openhol();
            h.hsassignout();
            h.hsdisplay();
            h.saveall()->click();
            board.clearLog();
            Dialogs::clear();
            Dialogs::queueAnswer(Answer::Yes);
            const double start = programSeconds();
            h.saveall()->click();
            const double took = programSeconds() - start;
            const std::size_t n = framesTo(board, 1, start).size();
            std::printf("%s, a window's Send (holidays) to a board off%s: %zu frames in %.2f s, %.3f reply waits a "
                        "frame (aim: at most 1.25; the question answered at once)\n",
                        c.name, heard ? ", heard before" : ", never heard", n, took, took / (double(n) * c.wait));
            h.unload();
            resetLink();
        }
}

// Send File Data To Controller of the holidays, the setpoints and the
// pushbutton overrides: how long it took.
double sendThreeSets(Dwnload& d)
{
    d.dlmode = false;
    d.load();
    d.dlall()->click();
    for (transfer::Box b : {transfer::Box::Holiday, transfer::Box::Occupied, transfer::Box::Pushbutton})
        d.box(b)->setChecked(true);
    const double start = programSeconds();
    d.dlapply_Click();
    return programSeconds() - start;
}

void bulkSend(const QString& folder)
{
    bench::openBoard1(folder, "Bulk");
    for (const Carried& c : kCarriers)
        for (const bool heard : {false, true}) {
            boardsim::Board board(1, 24);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            if (heard) {
                boardsim::addHolidayCommands(board);
                clockRead(1);
            }
            off(board, 1);
            board.clearLog();
            Dwnload& d = dwnload();
            const double start = programSeconds();
            const double took = sendThreeSets(d);
            const std::size_t n = framesTo(board, 1, start).size();
            std::printf("%s, Send File Data To Controller (three sets) to a board off%s: %zu frames in %.2f s, %.3f "
                        "reply waits a frame (aim: at most 1.25), %s failed\n",
                        c.name, heard ? ", heard before" : ", never heard", n, took, took / (double(n) * c.wait),
                        qPrintable(d.tally().failcount()));
            d.unload();
            resetLink();
        }
}

// Each set's board memory after the send, against what the board held
// before: the sets named failed that the board nonetheless changed. The
// board is late from a later frame on (its time learnt from a quick version
// read first) or from its first frame on the connection (Connect's version
// check, tried up to seven times, included).
void behindSend(const QString& folder, bool fromFirstFrame)
{
    bench::openBoard1(folder, fromFirstFrame ? "BehindFromFirst" : "Behind");
    for (const Carried& c : kCarriers)
        for (const double frame : {1.05, 1.5, 2.0, 2.5}) {
            boardsim::Board board(1, 24);
            boardsim::addHolidayCommands(board);
            boardsim::addSetpointCommands(board);
            boardsim::addOverrideCommands(board);
            Lines lines(board);
            if (!lines.use(c)) {
                std::printf("%s: no line\n", c.name);
                return;
            }
            if (!fromFirstFrame)
                form1().version_chk(); // answered quickly: its time is learnt
            for (const int memory : {boardsim::kHolidayMemory, boardsim::kSetpointMemory, boardsim::kPushbuttonMemory})
                board.writeMemory(memory, QByteArray(80, char(3))); // the board's own, before the send
            board.setOneAtATime(true);
            boardsim::ReplyRule r;
            r.jitter.push_back(frame * c.wait);
            board.addRule(r);
            for (int t = 0; fromFirstFrame && t < 7; ++t) {
                form1().version_chk();
                if (!form6().failed())
                    break;
            }
            board.clearLog();
            Dwnload& d = dwnload();
            const double start = programSeconds();
            const double took = sendThreeSets(d);
            const QString log = d.logtext();
            int storedNamedFailed = 0;
            const struct {
                const char* name;
                int memory;
                int bytes;
            } sets[] = {{"Holiday Schedules  Failed", boardsim::kHolidayMemory, 38},
                        {"Setpoint Schedules  Failed", boardsim::kSetpointMemory, 80},
                        {"Pushbutton Override Schedules  Failed", boardsim::kPushbuttonMemory, 17}};
            for (const auto& set : sets)
                if (log.contains(QLatin1String(set.name)) &&
                    board.readMemory(set.memory, set.bytes) != QByteArray(set.bytes, char(3)))
                    ++storedNamedFailed;
            const std::size_t n = framesTo(board, 1, start).size();
            std::printf("%s, Send File Data To Controller (three sets) to a board %s %.2f reply waits a frame one "
                        "at a time: %zu frames in %.2f s, %.2f reply waits a frame, %s failed, %d changed yet named "
                        "failed (aim: 0)\n",
                        c.name, fromFirstFrame ? "from its first frame" : "learnt quick, then", frame, n, took, n > 0 ? took / (double(n) * c.wait) : 0.0,
                        qPrintable(d.tally().failcount()), storedNamedFailed);
            d.unload();
            resetLink();
        }
}

} // namespace

int main(int argc, char** argv)
{
    // bench_boardoff [item ...]: those items only (their numbers above), else all.
    const bench::Items item(argc, argv);
    int noArgs = 1;
    const bench::Program program(noArgs, argv);
    bench::printBuild("bench_boardoff");
    startup::registerOpeners();
    const QString home = program.home().path();
    if (item(1))
        synchronize(home);
    if (item(2))
        unansweredWrite();
    if (item(3))
        windowSend(home);
    if (item(4))
        bulkSend(home);
    if (item(5))
        behindSend(home, false);
    if (item(6))
        behindSend(home, true);
    return 0;
}
