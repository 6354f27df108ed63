// boardsim: a simulated controller board to run the program against without
// hardware.
//
//   boardsim [--address N] [--firmware V] [--baud B] [--delay S]
//            [--tcp PORT] [--gateway PORT] [--pty] [--modem]
//
// --tcp serves raw frames on 127.0.0.1:PORT, --gateway serves the HTTP
// gateway on 127.0.0.1:PORT, --pty opens a pseudo-terminal and prints its
// path (point the program's serial port at it with TOLVANEX_PORT<n>=path),
// --modem does the same with a Hayes modem in front of the board.
// Every frame received and sent is printed.

#include "boardsim/boardsim.h"
#include "boardsim/commands_alarms.h"
#include "boardsim/commands_comm.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_daily.h"
#include "boardsim/commands_locking.h"
#include "boardsim/commands_manual.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_tempalarm.h"
#include "boardsim/modem.h"
#include "boardsim/transports.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("boardsim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated controller board"));
    p.addHelpOption();
    const QCommandLineOption addr(QStringLiteral("address"), QStringLiteral("Board address (default 1)."),
                                  QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption fw(QStringLiteral("firmware"), QStringLiteral("Firmware version (default 18)."),
                                QStringLiteral("V"), QStringLiteral("18"));
    const QCommandLineOption baud(QStringLiteral("baud"), QStringLiteral("Emulated baud rate (0: none)."),
                                  QStringLiteral("B"), QStringLiteral("0"));
    const QCommandLineOption delay(QStringLiteral("delay"), QStringLiteral("Reply delay in seconds."),
                                   QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption tcp(QStringLiteral("tcp"), QStringLiteral("Raw TCP port on 127.0.0.1."),
                                 QStringLiteral("PORT"));
    const QCommandLineOption gw(QStringLiteral("gateway"), QStringLiteral("HTTP gateway port on 127.0.0.1."),
                                QStringLiteral("PORT"));
    const QCommandLineOption pty(QStringLiteral("pty"),
                                 QStringLiteral("Open a pseudo-terminal for the serial port."));
    const QCommandLineOption modem(QStringLiteral("modem"),
                                   QStringLiteral("Open a pseudo-terminal with a modem in front of the board."));
    p.addOptions({addr, fw, baud, delay, tcp, gw, pty, modem});
    p.process(app);

    QTextStream out(stdout);
    boardsim::Board board(p.value(addr).toInt(), p.value(fw).toInt());
    board.setBaud(p.value(baud).toInt());
    board.setReplyDelay(p.value(delay).toDouble());
    boardsim::addHolidayCommands(board);
    boardsim::addBlockCommands(board);
    boardsim::addCommCommands(board);
    boardsim::addHistoryCommands(board);
    boardsim::addLightingCommands(board);
    boardsim::addMeteringCommands(board);
    boardsim::addIosetupCommands(board);
    boardsim::addStatusCommands(board);
    boardsim::addZoneFlashCommands(board);
    boardsim::addAlarmCommands(board);
    boardsim::addSetpointCommands(board);
    boardsim::addAnalogOutCommands(board);
    boardsim::addOverrideCommands(board);
    boardsim::addTempAlarmCommands(board);
    boardsim::addDailyCommands(board);
    boardsim::addManualCommands(board);
    boardsim::addLockingCommands(board);
    board.logSink = [&out](const QString& line) { out << line << Qt::endl; };

    std::unique_ptr<boardsim::TcpServer> tcpServer;
    std::unique_ptr<boardsim::GatewayServer> gwServer;
    std::unique_ptr<boardsim::PtyPort> ptyPort;
    std::unique_ptr<boardsim::ModemPty> modemPort;
    if (p.isSet(tcp)) {
        tcpServer = std::make_unique<boardsim::TcpServer>(board);
        if (!tcpServer->listen(static_cast<quint16>(p.value(tcp).toUInt()))) {
            std::fprintf(stderr, "boardsim: cannot listen on TCP port %s\n", qPrintable(p.value(tcp)));
            return 1;
        }
        out << "raw TCP on 127.0.0.1:" << tcpServer->port() << Qt::endl;
    }
    if (p.isSet(gw)) {
        gwServer = std::make_unique<boardsim::GatewayServer>(board);
        if (!gwServer->listen(static_cast<quint16>(p.value(gw).toUInt()))) {
            std::fprintf(stderr, "boardsim: cannot listen on gateway port %s\n", qPrintable(p.value(gw)));
            return 1;
        }
        out << "HTTP gateway on 127.0.0.1:" << gwServer->port() << Qt::endl;
    }
    if (p.isSet(pty)) {
        ptyPort = std::make_unique<boardsim::PtyPort>(board);
        if (!ptyPort->open()) {
            std::fprintf(stderr, "boardsim: cannot open a pseudo-terminal\n");
            return 1;
        }
        out << "serial line on " << ptyPort->devicePath() << Qt::endl;
    }
    if (p.isSet(modem)) {
        modemPort = std::make_unique<boardsim::ModemPty>(board);
        if (!modemPort->open()) {
            std::fprintf(stderr, "boardsim: cannot open a pseudo-terminal\n");
            return 1;
        }
        out << "modem line on " << modemPort->devicePath() << Qt::endl;
    }
    if (!tcpServer && !gwServer && !ptyPort && !modemPort) {
        std::fprintf(stderr, "boardsim: give --tcp, --gateway, --pty or --modem\n");
        return 2;
    }
    return app.exec();
}
