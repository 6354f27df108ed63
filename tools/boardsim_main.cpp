// boardsim: a simulated site to run the program against without hardware.
//
//   boardsim [--mains LIST] [--vav LIST] [--heatpump LIST] [--address N]
//            [--firmware V] [--baud B] [--delay S] [--jitter S]
//            [--one-at-a-time] [--heatpump-first-byte variable|zero|high]
//            [--tcp PORT] [--gateway PORT] [--pty] [--modem]
//
// By default the line holds main boards at addresses 1 and 2 (2 is the board
// that the program's handshake through the HTTP gateway addresses), a VAV
// zone box at 3 and a heat-pump zone box at 4, each with its own memory.
// --mains, --vav and --heatpump give other addresses (comma-separated, empty
// for none); --address N serves a single main board at N and nothing else.
// --delay makes every reply that late; --jitter spreads the replies over up
// to that many seconds more; --one-at-a-time makes each board handle one
// frame at a time (a frame that comes while it is busy waits for it).
// --heatpump-first-byte sets what the first data byte of a heat-pump box's
// variable read reply holds: the variable read, 0, or the high byte of the
// value the variable belongs to.
//
// --tcp serves raw frames on 127.0.0.1:PORT, --gateway serves the HTTP
// gateway on 127.0.0.1:PORT (0: any free port), --pty opens a
// pseudo-terminal and prints its path (point the program's serial port at it
// with TOLVANEX_PORT<n>=path), --modem does the same with a Hayes modem in
// front of the line. Every transport reaches the whole site.
// Every frame received and sent is printed.

#include "boardsim/commands_zoneflash.h"
#include "boardsim/modem.h"
#include "boardsim/site.h"
#include "boardsim/transports.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <map>
#include <memory>

namespace {

// The site the options ask for; nothing (after a message) for bad options.
std::optional<QList<boardsim::Station>> stations(const QCommandLineParser& p, const QCommandLineOption& address,
                                                 const QCommandLineOption& mains, const QCommandLineOption& vav,
                                                 const QCommandLineOption& heatpump)
{
    using boardsim::BoardKind;
    QList<boardsim::Station> out;
    if (p.isSet(address)) {
        const auto a = boardsim::parseAddresses(p.value(address));
        if (!a || a->size() != 1) {
            std::fprintf(stderr, "boardsim: --address takes one address 1-255\n");
            return std::nullopt;
        }
        out.append({a->front(), BoardKind::Main});
        return out;
    }
    const std::pair<const QCommandLineOption*, BoardKind> lists[] = {
        {&mains, BoardKind::Main}, {&vav, BoardKind::Vav}, {&heatpump, BoardKind::HeatPump}};
    for (const auto& [option, kind] : lists) {
        const auto a = boardsim::parseAddresses(p.value(*option));
        if (!a) {
            std::fprintf(stderr, "boardsim: --%s takes addresses 1-255, comma-separated, each once\n",
                         qPrintable(option->names().front()));
            return std::nullopt;
        }
        for (int n : *a)
            out.append({n, kind});
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("boardsim"));
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral("Simulated site: main boards and zone boxes on one line"));
    p.addHelpOption();
    const QCommandLineOption mains(QStringLiteral("mains"), QStringLiteral("Main-board addresses (default 1,2)."),
                                   QStringLiteral("LIST"), QStringLiteral("1,2"));
    const QCommandLineOption vav(QStringLiteral("vav"), QStringLiteral("VAV zone-box addresses (default 3)."),
                                 QStringLiteral("LIST"), QStringLiteral("3"));
    const QCommandLineOption heatpump(QStringLiteral("heatpump"),
                                      QStringLiteral("Heat-pump zone-box addresses (default 4)."),
                                      QStringLiteral("LIST"), QStringLiteral("4"));
    const QCommandLineOption addr(QStringLiteral("address"),
                                  QStringLiteral("A single main board at this address, nothing else."),
                                  QStringLiteral("N"));
    const QCommandLineOption fw(QStringLiteral("firmware"),
                                QStringLiteral("Main-board firmware version (default 18)."), QStringLiteral("V"),
                                QStringLiteral("18"));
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
                                   QStringLiteral("Open a pseudo-terminal with a modem in front of the line."));
    const QCommandLineOption jitter(QStringLiteral("jitter"),
                                    QStringLiteral("Replies come up to this many seconds later still, spread."),
                                    QStringLiteral("S"), QStringLiteral("0"));
    const QCommandLineOption oneAtATime(QStringLiteral("one-at-a-time"),
                                        QStringLiteral("Each board handles one frame at a time."));
    const QCommandLineOption firstByte(
        QStringLiteral("heatpump-first-byte"),
        QStringLiteral("What the first data byte of a heat-pump variable read's reply holds: variable (the "
                       "variable read, default), zero, or high (the high byte of the value it belongs to)."),
        QStringLiteral("WHAT"), QStringLiteral("variable"));
    p.addOptions({mains, vav, heatpump, addr, fw, baud, delay, jitter, oneAtATime, tcp, gw, pty, modem, firstByte});
    p.process(app);

    const auto plan = stations(p, addr, mains, vav, heatpump);
    if (!plan)
        return 2;
    using FirstByte = boardsim::ZoneFlash::FirstByte;
    const std::map<QString, FirstByte> firstBytes{
        {QStringLiteral("variable"), FirstByte::Variable},
        {QStringLiteral("zero"), FirstByte::Zero},
        {QStringLiteral("high"), FirstByte::HighByte}};
    const auto first = firstBytes.find(p.value(firstByte));
    if (first == firstBytes.end()) {
        std::fprintf(stderr, "boardsim: --heatpump-first-byte is variable, zero or high\n");
        return 2;
    }
    if (plan->isEmpty()) {
        std::fprintf(stderr, "boardsim: no board on the line\n");
        return 2;
    }

    QTextStream out(stdout);
    boardsim::Site site;
    for (const boardsim::Station& s : *plan) {
        boardsim::Board* b = site.add(s.address, s.kind, p.value(fw).toInt());
        if (!b) {
            std::fprintf(stderr, "boardsim: address %d is given twice\n", s.address);
            return 2;
        }
        b->setBaud(p.value(baud).toInt());
        b->setReplyDelay(p.value(delay).toDouble());
        b->setOneAtATime(p.isSet(oneAtATime));
        if (s.kind == boardsim::BoardKind::HeatPump)
            site.zoneBox(s.address)->firstByte = first->second;
        if (const double spread = p.value(jitter).toDouble(); spread > 0) {
            boardsim::ReplyRule r;
            for (int k : {0, 5, 2, 7, 4, 1, 6, 3})
                r.jitter.push_back(spread * k / 7);
            b->addRule(r);
        }
    }
    for (const boardsim::Station& s : *plan)
        out << "board " << s.address << ": " << boardsim::kindName(s.kind) << Qt::endl;
    site.setLogSink([&out](const QString& text) { out << text << Qt::endl; });

    std::unique_ptr<boardsim::TcpServer> tcpServer;
    std::unique_ptr<boardsim::GatewayServer> gwServer;
    std::unique_ptr<boardsim::PtyPort> ptyPort;
    std::unique_ptr<boardsim::ModemPty> modemPort;
    if (p.isSet(tcp)) {
        tcpServer = std::make_unique<boardsim::TcpServer>(site);
        if (!tcpServer->listen(static_cast<quint16>(p.value(tcp).toUInt()))) {
            std::fprintf(stderr, "boardsim: cannot listen on TCP port %s\n", qPrintable(p.value(tcp)));
            return 1;
        }
        out << "raw TCP on 127.0.0.1:" << tcpServer->port() << Qt::endl;
    }
    if (p.isSet(gw)) {
        gwServer = std::make_unique<boardsim::GatewayServer>(site);
        if (!gwServer->listen(static_cast<quint16>(p.value(gw).toUInt()))) {
            std::fprintf(stderr, "boardsim: cannot listen on gateway port %s\n", qPrintable(p.value(gw)));
            return 1;
        }
        out << "HTTP gateway on 127.0.0.1:" << gwServer->port() << Qt::endl;
    }
    if (p.isSet(pty)) {
        ptyPort = std::make_unique<boardsim::PtyPort>(site);
        if (!ptyPort->open()) {
            std::fprintf(stderr, "boardsim: cannot open a pseudo-terminal\n");
            return 1;
        }
        out << "serial line on " << ptyPort->devicePath() << Qt::endl;
    }
    if (p.isSet(modem)) {
        modemPort = std::make_unique<boardsim::ModemPty>(site);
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
