#pragma once
// What the benchmark programs share: the process's CPU time, the build they
// were made in, the program set up without start-up windows, a simulated
// board in a process of its own on a loopback TCP port, and the serial link
// put on an emulated line to a simulated board.

#include "../tools/boardsim/boardsim.h"
#include "../tools/boardsim/commands_iosetup.h"
#include "../tools/boardsim/commands_setup.h"
#include "../tools/boardsim/commands_status.h"
#include "../tools/boardsim/transports.h"
#include "app/form1.h"
#include "app/openjob.h"
#include "common/dialogs.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QMainWindow>
#include <QSocketNotifier>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <ctime>
#include <functional>
#include <set>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#ifndef TOLVANEX_BENCH_BUILD_TYPE
#define TOLVANEX_BENCH_BUILD_TYPE "unknown"
#endif

namespace tvx::bench {


// CPU time of the whole process (user + system, every thread), from its
// own clock.
inline double cpuSeconds()
{
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    auto sec = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
    return sec(ru.ru_utime) + sec(ru.ru_stime);
}

// The first line of every benchmark: the build it was compiled in. Only an
// optimised build (bench/run makes one) gives figures worth comparing.
inline void printBuild(const char* bench)
{
    const QString type = QStringLiteral(TOLVANEX_BENCH_BUILD_TYPE);
    const bool optimised = type == u"RelWithDebInfo" || type == u"Release";
    std::printf("%s: %s build%s\n", bench, TOLVANEX_BENCH_BUILD_TYPE,
                optimised ? ", optimised" : ", NOT optimised (bench/run builds the benchmarks optimised)");
    std::fflush(stdout);
}

// Windows are drawn off screen unless a platform is asked for (before the
// application object is made).
inline void offscreenByDefault()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The main window loaded in a fresh program folder, dialogs scripted, the
// current board 1.
inline void setUpProgram(const QString& folder)
{
    setProgramFolder(folder);
    Dialogs::setScripted(true);
    Form1::setStartupOnLoad(false);
    form1().load();
    timedate().address = 1;
}

// A benchmark program's frame: the application (off screen by default) and
// the main window set up in a temporary program folder; the windows are
// released before the application ends.
class Program {
public:
    Program(int& argc, char** argv) : app_(offscreen(argc), argv) { setUpProgram(home_.path()); }
    ~Program() { WindowRegistry::instance().reset(); }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The program folder.
    const QTemporaryDir& home() const { return home_; }

private:
    static int& offscreen(int& argc)
    {
        offscreenByDefault();
        return argc;
    }
    QApplication app_;
    QTemporaryDir home_;
};

// A simulated board in a process of its own, serving raw frames on a
// loopback TCP port, so that the benchmark's own CPU clock counts only the
// program. Made before the application object (the process forks); the
// board goes when this object goes or when the benchmark ends.
class BoardProcess {
public:
    BoardProcess(int address, int firmware, const std::function<void(boardsim::Board&)>& commands)
    {
        int portPipe[2], lifePipe[2];
        if (pipe(portPipe) != 0 || pipe(lifePipe) != 0)
            return;
        std::fflush(stdout);
        pid_ = fork();
        if (pid_ == 0) {
            ::close(portPipe[0]);
            ::close(lifePipe[1]);
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            _exit(serve(address, firmware, commands, portPipe[1], lifePipe[0]));
        }
        ::close(portPipe[1]);
        ::close(lifePipe[0]);
        life_ = lifePipe[1];
        quint16 port = 0;
        if (pid_ > 0 && ::read(portPipe[0], &port, sizeof port) == static_cast<ssize_t>(sizeof port))
            port_ = port;
        ::close(portPipe[0]);
    }
    ~BoardProcess()
    {
        if (life_ >= 0)
            ::close(life_); // the board sees its end of the pipe close and ends
        if (pid_ > 0)
            waitpid(pid_, nullptr, 0);
    }
    BoardProcess(const BoardProcess&) = delete;
    BoardProcess& operator=(const BoardProcess&) = delete;

    // The board's port; 0 when it did not start.
    quint16 port() const { return port_; }

private:
    static int serve(int address, int firmware, const std::function<void(boardsim::Board&)>& commands, int portFd,
                     int lifeFd)
    {
        int argc = 1;
        char name[] = "boardsim";
        char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        boardsim::Board board(address, firmware);
        commands(board);
        boardsim::TcpServer server(board);
        const quint16 port = server.listen() ? server.port() : 0;
        if (::write(portFd, &port, sizeof port) != static_cast<ssize_t>(sizeof port) || port == 0)
            return 1;
        ::close(portFd);
        QSocketNotifier life(lifeFd, QSocketNotifier::Read);
        QObject::connect(&life, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        return app.exec();
    }

    pid_t pid_ = -1;
    int life_ = -1;
    quint16 port_ = 0;
};

// Connects the link over TCP to the board on the loopback port and reads
// its firmware version (a main board's, unless told not to); false when it
// did not answer.
inline bool connectOverTcp(quint16 port, bool mainBoard = true)
{
    Form6& f6 = form6();
    f6.tcpClient().close();
    f6.comm.internetflg = true;
    f6.tcpClient().setRemoteHost(QStringLiteral("127.0.0.1"));
    f6.tcpClient().setRemotePort(port);
    f6.tcpClient().connectToRemote();
    if (!waitFor(10, [] { return form6().tcpClient().state() == TcpClient::Connected; }))
        return false;
    timedate().address = 1;
    form1().online = 1;
    if (!mainBoard)
        return true;
    form1().version_chk();
    if (f6.failed())
        return false;
    return true;
}

// Makes the job folder "Site" with an empty board file of board 1
// (Fahrenheit), opens it and makes it the job; returns the folder.
inline QString openSiteJob(const QString& home)
{
    const QString dir = QDir(home).filePath(QStringLiteral("Site"));
    QDir().mkpath(dir);
    QStringList records(1695);
    records[1601] = QStringLiteral("1");
    const QString path = QDir(dir).filePath(QStringLiteral("board1.KVL"));
    record::writeTextFile(path, 128, records, nullptr);
    Form1& f = form1();
    openjob().jobpath = dir;
    f.openBoardFile(path);
    f.dbopen();
    f.jobstat = 1;
    f.sysmode = 1;
    return dir;
}

// Lets the program run its own event loop for that many seconds (as the
// program does between the user's actions); returns the CPU seconds the
// process used meanwhile and the wall seconds in *wall.
inline double runEventLoop(double seconds, double* wall)
{
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    const double c0 = cpuSeconds();
    loop.exec();
    *wall = t.nsecsElapsed() / 1e9;
    return cpuSeconds() - c0;
}

// The resident memory of the process, in bytes.
inline double residentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// The seconds to poll: the first argument, else 30.
inline double pollSeconds(int argc, char** argv)
{
    const double s = argc > 1 ? QString::fromLocal8Bit(argv[1]).toDouble() : 0;
    return s > 0 ? s : 30;
}

// Opens the link's serial port on the pseudo-terminal of the board at the
// baud rate, which the board then emulates. False when there is no
// pseudo-terminal.
inline bool openEmulatedLine(boardsim::PtyPort& pty, boardsim::Board& board, int baud)
{
    if (!pty.open())
        return false;
    qputenv("TOLVANEX_PORT9", pty.devicePath().toLocal8Bit());
    SerialPort& port = form6().MSComm1();
    port.setCommPort(9);
    port.setSettings(QString::number(baud) + QStringLiteral(",N,8,1"));
    port.setPortOpen(true);
    board.setBaud(baud);
    return true;
}

// With BENCH_TRACE set: each frame of the tick that began at t0 (program
// seconds), when the board took the request and sent the reply, beside the
// wire time of its bytes, and when the tick ended.
inline void traceTick(const boardsim::Board& board, double t0)
{
    if (!qEnvironmentVariableIsSet("BENCH_TRACE"))
        return;
    for (const boardsim::LogEntry& e : board.log())
        std::printf("  %s %3d bytes at %.4f s, wire time %.4f s\n", e.fromBoard ? "reply  " : "request",
                    static_cast<int>(e.bytes.size()), e.at - t0, board.wireTime(static_cast<int>(e.bytes.size())));
    std::printf("  tick ended at %.4f s\n", programSeconds() - t0);
}

// Closes the emulated line again: the link's port, then the board's baud.
inline void closeEmulatedLine(boardsim::Board& board)
{
    form6().MSComm1().setPortOpen(false);
    board.setBaud(0);
}

// Closes a window that has come up modal, as its Exit would; true when it did.
inline bool closeIfUp(Window& w)
{
    if (!w.isModalRunning())
        return false;
    w.unload();
    if (w.isLoaded())
        w.hide();
    return true;
}

// What a main board answers to the status window's ticks.
inline void statusCommands(boardsim::Board& board)
{
    boardsim::addBlockCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addStatusCommands(board);
}

// The program as the user has it while a live window polls: connected over
// TCP to the board on the loopback port, the job "Site" open with the file
// of board 1, the main window shown. Returns the job folder; empty (after
// saying so) when the board did not answer.
inline QString startOnline(const BoardProcess& sim, const QString& home, const char* what)
{
    if (!sim.port() || !connectOverTcp(sim.port())) {
        std::printf("%s: the simulated board did not answer over TCP\n", what);
        return {};
    }
    const QString job = openSiteJob(home);
    form1().mainWindow()->show();
    return job;
}

// Moves the link from TCP to an emulated 9600-baud line to a main board of
// that firmware made here, and times ten ticks (after one that settles the
// board's set-up reads), each followed by a short pause: prints the frames
// of a tick, its time and the pure wire time of its bytes.
inline void measureTicks(const char* what, int firmware, const std::function<void()>& tick)
{
    form6().tcpClient().close();
    form6().comm.internetflg = false;
    boardsim::Board board(1, firmware);
    statusCommands(board);
    boardsim::PtyPort pty(board);
    if (!openEmulatedLine(pty, board, 9600)) {
        std::printf("%s: no pseudo-terminal\n", what);
        return;
    }
    tick();
    constexpr int kTicks = 10;
    double took = 0, wire = 0;
    int failures = 0, frames = 0;
    for (int i = 0; i < kTicks; ++i) {
        board.clearLog();
        QElapsedTimer t;
        t.start();
        const double t0 = programSeconds();
        tick();
        took += t.nsecsElapsed() / 1e9;
        traceTick(board, t0);
        failures += form6().failed() ? 1 : 0;
        for (const boardsim::LogEntry& e : board.log())
            wire += board.wireTime(static_cast<int>(e.bytes.size()));
        frames += static_cast<int>(board.requests().size());
        Wait(0.05);
    }
    std::printf("%s at firmware %d, 9600 baud: %d frames a tick, %.3f s a tick, wire time %.3f s, ratio %.3f "
                "(aim: at most 1.05; %d failed)\n",
                what, firmware, frames / kTicks, took / kTicks, wire / kTicks, wire > 0 ? took / wire : 0.0,
                failures);
    closeEmulatedLine(board);
}

// The items a benchmark program was asked for on its command line (their
// numbers), all of them when none was given.
class Items {
public:
    Items(int argc, char** argv)
    {
        for (int i = 1; i < argc; ++i)
            only_.insert(std::atoi(argv[i]));
    }
    bool operator()(int n) const { return only_.empty() || only_.count(n) > 0; }

private:
    std::set<int> only_;
};

// A blank board file for board 1 in a folder `name` of its own, open as
// the job's one board at firmware 24, on line, two tries a frame.
inline void openBoard1(const QString& folder, const char* name)
{
    const QString dir = QDir(folder).filePath(QString::fromLatin1(name));
    QDir().mkpath(dir);
    const QString path = QDir(dir).filePath(QStringLiteral("board1.KVL"));
    record::writeTextFile(path, 128, QStringList(1695), nullptr);
    Form1& f = form1();
    f.online = 1;
    f.udstop = true;
    f.jobstat = 1;
    f.sysmode = 1;
    f.openBoardFile(path);
    f.dbopen();
    openjob().jobpath = dir;
    f.setVersion(QStringLiteral("24"));
    f.globals.tryagain = 2;
}

// The carriers a figure is taken on, each with an ordinary command's reply
// wait.
struct Carried {
    LinkKind kind;
    const char* name;
    double wait; // an ordinary command's reply wait
};

inline const Carried kCarriers[] = {
    {LinkKind::Serial, "serial", 2.0}, {LinkKind::Tcp, "raw TCP", 4.0}, {LinkKind::Gateway, "gateway", 4.0}};

// The board on each carrier; the link goes over one of them, its waits at a
// tenth, with nothing exchanged yet.
struct Lines {
    explicit Lines(boardsim::Board& b) : board(b), tcp(b), gateway(b), pty(b) {}
    // False: no pseudo-terminal (time runs at its own pace again).
    bool use(const Carried& c)
    {
        Form6& f = form6();
        f.newConnection();
        setTimeScale(0.1);
        if (c.kind == LinkKind::Serial) {
            if (!openEmulatedLine(pty, board, 9600)) {
                setTimeScale(1);
                return false;
            }
            board.setBaud(0);
        } else if (c.kind == LinkKind::Tcp) {
            tcp.listen();
            f.comm.internetflg = true;
            f.tcpClient().setRemoteHost(QStringLiteral("127.0.0.1"));
            f.tcpClient().setRemotePort(tcp.port());
            f.tcpClient().connectToRemote();
            waitFor(5, [&] { return f.tcpClient().state() == TcpClient::Connected; });
        } else {
            gateway.listen();
            f.comm.internetflg = true;
            f.comm.supervisorflg = true;
            f.comm.spvipaddress = QStringLiteral("127.0.0.1");
            f.comm.spvport = gateway.port();
            f.sockstate();
        }
        return true;
    }
    boardsim::Board& board;
    boardsim::TcpServer tcp;
    boardsim::GatewayServer gateway;
    boardsim::PtyPort pty;
};

} // namespace tvx::bench
