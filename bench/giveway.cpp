// Polls that give way to a user who keeps starting things, against the
// simulated board on a loopback TCP port (not a test):
//  1. the age of the oldest value: while the user starts a command every
//     2.5 s and one read of each board is answered 2.5 s late (the line's
//     slowest), the longest any of a window's reads went unmade over the
//     run, for Board Status (a main board, in Slow Mode, a zone box), a
//     graphic screen of two boards, and data-set windows under the main
//     window's refresh; aim: every value read within 30 s; then the same
//     with a read the board never answers (Board Status on a main board,
//     in Slow Mode, on a zone box) and on a graphic screen of two main
//     boards and a zone box; aim: every other value read within 30 s;
//  2. click to window with a silent zone box: Board Status on a heat-pump
//     box that falls silent while the main board answers, Setpoint Setup
//     clicked while the box's reads wait; aim: within three reply waits
//     (4 s on TCP) and 2 s of the click.
//
//   bench_giveway [program seconds a case runs, 150 by default]
// Program time runs at a tenth of real time (the reply waits and the late
// replies with it).

#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_zoneflash.h"
#include "benchsupport.h"
#include "common/command.h"
#include "screens/graphic.h"
#include "setup/points/setpoint.h"
#include "setup/points/tolvanex.h"
#include "setup/schedules/holiday.h"
#include "shell/startup.h"
#include "status/dostat.h"

#include <QAction>
#include <QCheckBox>
#include <QPushButton>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <set>
#include <vector>

using namespace tvx;

namespace {

using Read = std::pair<int, int>; // the board's address, the command

constexpr double kLate = 2.5;      // the slowest read, seconds
constexpr double kEvery = 2.5;     // a command started this often
constexpr double kReplyWait = 4.0; // on TCP
constexpr double kAimAge = 30.0;   // the oldest a value may get while the user works

// The board and what reached it: every frame's address and command, when.
struct Line {
    boardsim::Board board{1, 20};
    boardsim::TcpServer server{board};
    std::map<Read, std::vector<double>> seen;
    std::set<Read> late;
    std::function<void(const Read&)> onFrame;
    Line()
    {
        bench::statusCommands(board);
        boardsim::addHolidayCommands(board);
        board.logSink = [this](const QString& line) {
            if (!line.startsWith(QLatin1String("<- ")))
                return;
            const QByteArray f = QByteArray::fromHex(line.mid(3).toLatin1());
            if (f.size() < 4)
                return;
            const Read r{static_cast<std::uint8_t>(f[1]), static_cast<std::uint8_t>(f[2])};
            seen[r].push_back(programSeconds());
            if (late.count(r))
                board.inject({boardsim::Fault::Delay, -1, kLate, 1});
            if (onFrame)
                onFrame(r);
        };
        server.listen();
    }
};

// The program's own event loop for that many program seconds.
void run(double seconds)
{
    QEventLoop loop;
    QTimer::singleShot(realMs(seconds), &loop, &QEventLoop::quit);
    loop.exec();
}

// Runs the program for `seconds` with a user starting a command every
// kEvery s, then prints the longest time one of `reads` went unmade.
void measureAge(Line& line, const char* what, const std::set<Read>& reads, double seconds)
{
    line.seen.clear();
    QTimer user;
    user.setInterval(realMs(kEvery));
    QObject::connect(&user, &QTimer::timeout, [] { command::run([] {}); });
    const double from = programSeconds();
    user.start();
    run(seconds);
    user.stop();
    const double to = programSeconds();
    double oldest = 0;
    Read worst{};
    int made = 0;
    for (const Read& r : reads) {
        double last = from, gap = 0;
        for (double t : line.seen[r]) {
            gap = std::max(gap, t - last);
            last = t;
        }
        gap = std::max(gap, to - last);
        made += static_cast<int>(line.seen[r].size());
        if (gap > oldest) {
            oldest = gap;
            worst = r;
        }
    }
    std::printf("%s: oldest value %.1f s old (board %d command %d) over %.0f s, %d reads of %d kinds (aim: within "
                "%.0f s: %s)\n",
                what, oldest, worst.first, worst.second, to - from, made, static_cast<int>(reads.size()), kAimAge,
                oldest <= kAimAge ? "held" : "MISSED");
    std::fflush(stdout);
    run(10); // what the last command started has run
}

QAction* menuItem(const char* name)
{
    return form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(name));
}

void closeBoardStatus()
{
    Dostat& d = dostat();
    for (int press = 0; press < 4 && d.isLoaded(); ++press) {
        d.control<QPushButton>(QStringLiteral("iodone"))->click();
        waitFor(20, [&d] { return !d.live().ticking(); });
    }
}

void writeBoardFile(const QString& dir, const QString& name, const char* type)
{
    QStringList records(1695);
    records[1278] = QStringLiteral("20");
    records[1601] = QString::fromLatin1(type);
    record::writeTextFile(QDir(dir).filePath(name), 128, records, nullptr);
}

void openBoardFile(const QString& dir, const QString& name, int address)
{
    Form1& f = form1();
    openjob().jobpath = dir;
    f.openBoardFile(QDir(dir).filePath(name));
    f.dbopen();
    f.jobstat = 1;
    f.sysmode = 1;
    timedate().address = static_cast<std::uint8_t>(address);
}

// Setpoint Setup clicked while Board Status waits for a silent box's reply,
// five times: the worst time from a click to its window.
void measureSilentBox(Line& line)
{
    constexpr int kClicks = 5;
    struct Trial {
        double clicked = -1, opened = -1;
    };
    std::vector<Trial> trials;
    QObject context;
    Setpoint& w = setpoint();
    QObject::connect(&w, &Window::windowLoaded, &context, [&trials] {
        if (!trials.empty() && trials.back().opened < 0)
            trials.back().opened = programSeconds();
    });
    bool armed = true;
    line.onFrame = [&](const Read& r) {
        if (!armed || r.first != 4 || static_cast<int>(trials.size()) >= kClicks)
            return;
        armed = false;
        QTimer::singleShot(0, &context, [&trials] {
            trials.push_back({programSeconds()});
            menuItem("mnutemp")->trigger();
        });
    };
    QEventLoop loop;
    QTimer user;
    user.setInterval(5);
    QObject::connect(&user, &QTimer::timeout, &context, [&] {
        if (bench::closeIfUp(w))
            return;
        if (trials.empty() || trials.back().opened < 0 || w.isLoaded())
            return;
        if (static_cast<int>(trials.size()) == kClicks)
            loop.quit();
        else
            armed = true;
    });
    QTimer::singleShot(realMs(kClicks * 120.0), &loop, &QEventLoop::quit);
    user.start();
    loop.exec();
    user.stop();
    line.onFrame = nullptr;
    double worst = 0;
    int opened = 0;
    for (const Trial& t : trials)
        if (t.opened > 0) {
            ++opened;
            worst = std::max(worst, t.opened - t.clicked);
        }
    std::printf("Setpoint Setup clicked while Board Status waits for a silent heat-pump box: %d of %d opened, at "
                "worst %.1f s after the click (aim: within %.0f s, three reply waits and 2 s)\n",
                opened, kClicks, worst, 3 * kReplyWait + 2);
    std::fflush(stdout);
}

// The graphic screen "Plant": the inputs, outputs, analog outputs,
// setpoints and a logic variable of each main board, the temperatures and
// outputs of each zone box.
void writeScreen(const QString& dir, const std::vector<int>& mainBoards, const std::vector<int>& zoneBoxes)
{
    QStringList graphics(2001);
    graphics[0] = QStringLiteral("Plant");
    int r = 101;
    const auto add = [&](int b, const char* tag) {
        graphics[r] = QStringLiteral("0,%1,%1%2,%2,1,%3,2000,655,255,%4,0,0000")
                          .arg(QString::fromLatin1(tag))
                          .arg(b)
                          .arg(1000 + 300 * (r - 101))
                          .arg(r);
        ++r;
    };
    for (int b : mainBoards)
        for (const char* tag : {"DIDATA", "AIDATA", "AODATA", "SETPOINTDATA", "LOGICVAR"})
            add(b, tag);
    for (int b : zoneBoxes)
        for (const char* tag : {"VAVDATA", "VAVAODODIDATA"})
            add(b, tag);
    graphics[100] = QString::number(r);
    record::writeTextFile(QDir(dir).filePath(QStringLiteral("graphics.txt")), 128, graphics, nullptr);
}

// A read the board never answers, for as long as `fn` runs.
void neverAnswered(Line& line, int cmd, const std::function<void()>& fn)
{
    const boardsim::Handler h = *line.board.commands().find(cmd);
    line.board.commands().remove(cmd);
    fn();
    line.board.commands().add(cmd, h);
}

} // namespace

int main(int argc, char** argv)
{
    const double seconds = argc > 1 && QString::fromLocal8Bit(argv[1]).toDouble() > 0
                               ? QString::fromLocal8Bit(argv[1]).toDouble()
                               : 150;
    bench::offscreenByDefault();
    QApplication app(argc, argv);
    QTemporaryDir home;
    startup::install();
    bench::setUpProgram(home.path());
    bench::printBuild("bench_giveway");
    {
        QFile pw(QDir(home.path()).filePath(QStringLiteral("Kestrix.dll")));
        if (pw.open(QIODevice::WriteOnly))
            pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n");
    }
    setTimeScale(0.1);
    Line line;
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(line.board);
    line.board.addAddress(2);
    if (!bench::connectOverTcp(line.server.port())) {
        std::printf("the simulated board did not answer over TCP\n");
        return 1;
    }
    const QString dir = QDir(home.path()).filePath(QStringLiteral("Site"));
    QDir().mkpath(dir);
    for (const char* name : {"Site_001.KVL", "Site_002.KVL"})
        writeBoardFile(dir, QString::fromLatin1(name), "1");
    openBoardFile(dir, QStringLiteral("Site_001.KVL"), 1);
    form1().setAddressbox(QStringLiteral("1"));
    form1().setLinestat(QStringLiteral("ON LINE"));
    form1().mainWindow()->show();
    Dialogs::clear();

    // 1. Board Status on the main board, then in Slow Mode.
    line.late = {{1, 42}};
    menuItem("mnuIo")->trigger();
    Dostat& d = dostat();
    run(10);
    measureAge(line, "Board Status, main board, its outputs read 2.5 s late",
               {{1, 7}, {1, 42}, {1, 52}, {1, 27}, {1, 30}, {1, 65}}, seconds);
    d.control<QCheckBox>(QStringLiteral("slowmode"))->setChecked(true);
    measureAge(line, "Board Status in Slow Mode, its outputs read 2.5 s late", {{1, 7}, {1, 42}, {1, 52}, {1, 30}, {1, 65}},
               seconds);
    d.control<QCheckBox>(QStringLiteral("slowmode"))->setChecked(false);
    // The outputs never answered (their control sources are read only
    // after them).
    line.late.clear();
    neverAnswered(line, 42, [&] {
        measureAge(line, "Board Status, main board, its outputs never answered",
                   {{1, 7}, {1, 57}, {1, 27}, {1, 30}, {1, 65}}, seconds);
        d.control<QCheckBox>(QStringLiteral("slowmode"))->setChecked(true);
        measureAge(line, "Board Status in Slow Mode, its outputs never answered", {{1, 7}, {1, 30}, {1, 65}},
                   seconds);
        d.control<QCheckBox>(QStringLiteral("slowmode"))->setChecked(false);
    });
    closeBoardStatus();

    // A graphic screen of two boards' inputs, outputs, setpoints and a
    // logic variable each.
    writeScreen(dir, {1, 2}, {});
    line.late = {{1, 42}, {2, 42}};
    menuItem("mnugraphic")->trigger();
    run(10);
    std::set<Read> reads;
    for (int b : {1, 2})
        for (int cmd : {42, 52, 30, 65, 27, 57})
            reads.insert({b, cmd});
    measureAge(line, "graphic screen of two boards, their outputs read 2.5 s late", reads, seconds);
    graphic().selector(33)->click();
    waitFor(20, [] { return !dostat().isLoaded(); });

    // The same with a variable-air-volume zone box at address 4 on the screen.
    box.version[2] = 0x2302;
    box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    line.board.addAddress(4);
    writeBoardFile(dir, QStringLiteral("Site_004.KVL"), "2");
    writeScreen(dir, {1, 2}, {4});
    openBoardFile(dir, QStringLiteral("Site_001.KVL"), 1);
    form1().setAddressbox(QStringLiteral("1"));
    menuItem("mnugraphic")->trigger();
    run(20);
    for (int cmd : {108, 110, 112, 135, 124, 123})
        reads.insert({4, cmd});
    measureAge(line, "graphic screen of two main boards and a zone box, the main boards' outputs read 2.5 s late",
               reads, seconds);
    graphic().selector(33)->click();
    waitFor(20, [] { return !dostat().isLoaded(); });
    line.board.dropAddress(4);

    // Data-set windows under the main window's refresh.
    line.late = {{1, 27}};
    openBoardFile(dir, QStringLiteral("Site_001.KVL"), 1);
    setpoint().show();
    holiday().show();
    win<Tolvanex>().show();
    form1().udstop = true;
    // Every 2 s of program time, as the main window's refresh goes.
    form1().Timer1()->setInterval(realMs(2.0));
    form1().Timer1()->start();
    measureAge(line, "Setpoint Setup, Holiday Schedule and the heater under the refresh, the setpoints read 2.5 s late",
               {{1, 27}, {1, 25}, {1, 107}}, seconds);
    form1().Timer1()->stop();
    waitFor(30, [] { return !form1().refreshRunning(); });
    setpoint().unload();
    holiday().unload();
    win<Tolvanex>().unload();

    // A variable-air-volume zone box at address 4, its temperatures read late.
    box.version[2] = 0x2302;
    box.reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    line.board.addAddress(4);
    line.board.commands().remove(7);
    writeBoardFile(dir, QStringLiteral("Site_004.KVL"), "2");
    openBoardFile(dir, QStringLiteral("Site_004.KVL"), 4);
    line.late = {{4, 110}};
    menuItem("mnuIo")->trigger();
    run(20);
    measureAge(line, "Board Status, a zone box, its temperatures read 2.5 s late",
               {{4, 108}, {4, 110}, {4, 112}, {4, 123}, {4, 124}, {4, 131}, {4, 135}, {4, 130}}, seconds);
    line.late.clear();
    neverAnswered(line, 108, [&] {
        measureAge(line, "Board Status, a zone box, its first temperature read never answered",
                   {{4, 110}, {4, 112}, {4, 123}, {4, 124}, {4, 131}, {4, 135}, {4, 130}}, seconds);
    });
    closeBoardStatus();

    // 2. A heat-pump box that falls silent under Board Status.
    box.version[2] = 0x2201;
    writeBoardFile(dir, QStringLiteral("Site_004.KVL"), "3");
    openBoardFile(dir, QStringLiteral("Site_004.KVL"), 4);
    line.late.clear();
    menuItem("mnuIo")->trigger();
    run(30);
    line.board.dropAddress(4);
    measureSilentBox(line);
    closeBoardStatus();

    form6().tcpClient().close();
    WindowRegistry::instance().reset();
    return 0;
}
