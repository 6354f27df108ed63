#pragma once
// The connection window against the simulated board over real lines: a
// pseudo-terminal for the serial port (direct or through the simulated
// modem), loopback TCP and the HTTP gateway. The window's status texts are
// collected in order.

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/qa.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_comm.h"
#include "boardsim/transports.h"
#include "common/wait.h"
#include "connection/comm.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/serialport.h"
#include "link/tcpclient.h"
#include "support/testsupport.h"

#include <QStringList>
#include <memory>

namespace tvx::test {

// Closes the serial port and the TCP client and forgets the link settings
// and the port device.
inline void closeCommLinks()
{
    Form6& f = form6();
    if (f.MSComm1().portOpen())
        f.MSComm1().setPortOpen(false);
    f.tcpClient().close();
    f.comm = CommLink{};
    qunsetenv("TOLVANEX_PORT1");
    jobstore::resetLinks();
}

class CommTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Real lines need real time: a 2 s reply wait lasts 40 ms.
        setTimeScale(0.02);
        board = std::make_unique<boardsim::Board>(1, 18);
        boardsim::addCommCommands(*board);
        form1().load();
        timedate().address = 1;
        qa().boardnum = "1";
        qunsetenv("TOLVANEX_PORT1");
    }
    void TearDown() override
    {
        closeCommLinks();
        WindowTest::TearDown();
        board.reset();
        setTimeScale(kFastClock);
    }
    // The window, loaded, with its status texts collected.
    Comm& window()
    {
        Comm& c = comm();
        if (!watching_) {
            watching_ = true;
            QObject::connect(&c, &Comm::statusShown, &c, [this](const QString& t) { statuses << t; });
        }
        c.load();
        return c;
    }
    int count(const QString& text) const { return int(statuses.count(text)); }
    bool shown(const QString& prefix) const
    {
        for (const QString& s : statuses)
            if (s.startsWith(prefix))
                return true;
        return false;
    }

    bool shownWith(const QString& part) const
    {
        for (const QString& s : statuses)
            if (s.contains(part))
                return true;
        return false;
    }

    std::unique_ptr<boardsim::Board> board;
    QStringList statuses;

private:
    bool watching_ = false;
};

} // namespace tvx::test
