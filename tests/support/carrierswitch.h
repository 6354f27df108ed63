#pragma once
// The link switched to one carrier of a simulated board: the serial slot as
// plugged (or the serial port itself on a pseudo-terminal), raw TCP or the
// HTTP gateway on loopback ports of their own.

#include "boardsim/boardsim.h"
#include "boardsim/transports.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <optional>

namespace tvx::test {

class CarrierSwitch {
public:
    explicit CarrierSwitch(boardsim::Bus& bus) : tcp_(bus), gateway_(bus), pty_(bus) {}
    ~CarrierSwitch()
    {
        if (serialLine_) {
            form6().MSComm1().setPortOpen(false);
            qunsetenv("TOLVANEX_PORT7");
        }
        form6().tcpClient().close();
        form6().comm = {};
        form6().newConnection();
    }
    // The link goes over the carrier (false: its server did not start or the
    // socket did not connect).
    bool use(LinkKind kind)
    {
        Form6& f6 = form6();
        if (kind == LinkKind::Tcp) {
            if (!tcp_.listen())
                return false;
            f6.comm.internetflg = true;
            f6.tcpClient().setRemoteHost("127.0.0.1");
            f6.tcpClient().setRemotePort(tcp_.port());
            f6.tcpClient().connectToRemote();
            return waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; });
        }
        if (kind == LinkKind::Gateway) {
            if (!gateway_.listen())
                return false;
            f6.comm.internetflg = true;
            f6.comm.supervisorflg = true;
            f6.comm.spvipaddress = "127.0.0.1";
            f6.comm.spvport = gateway_.port();
        }
        return true;
    }
    // The link goes over the serial port itself, the board on a
    // pseudo-terminal at port 7 (nothing plugged into the serial slot).
    bool useSerialLine()
    {
        form6().plugCarrier(LinkKind::Serial, nullptr);
        if (!pty_.open())
            return false;
        serialLine_ = true;
        qputenv("TOLVANEX_PORT7", pty_.devicePath().toLocal8Bit());
        SerialPort& port = form6().MSComm1();
        port.setCommPort(7);
        if (port.setSettings(QStringLiteral("9600,N,8,1")) || port.setPortOpen(true))
            return false;
        form6().comset = 7;
        return true;
    }
    // The HTTP gateway's server (in use once the gateway is).
    boardsim::GatewayServer& gatewayServer() { return gateway_; }
    // The reply wait of an ordinary command on the carrier.
    static double replyWait(LinkKind kind) { return kind == LinkKind::Serial ? 2.0 : 4.0; }
    // The link goes over `kind` alone (a socket carrier with the serial slot
    // emptied), the switch made in `carrier`.
    static bool useAlone(std::optional<CarrierSwitch>& carrier, boardsim::Bus& bus, LinkKind kind)
    {
        if (kind != LinkKind::Serial)
            form6().plugCarrier(LinkKind::Serial, nullptr);
        carrier.emplace(bus);
        return carrier->use(kind);
    }

private:
    boardsim::TcpServer tcp_;
    boardsim::GatewayServer gateway_;
    boardsim::PtyPort pty_;
    bool serialLine_ = false;
};

} // namespace tvx::test
