#pragma once
// A main board that answers the status window, on a loopback TCP port, and
// a job "Plaza" in the test's program folder: the program's main window
// (without start-up) connects over TCP and opens one board file.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/transports.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "support/setupfixture.h"

#include <QDir>
#include <QTimer>
#include <memory>

namespace tvx::test {

class LiveRoad : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // Reply waits of a fifth of a second: a loaded machine still answers
        // in time over the loopback port.
        setTimeScale(0.1);
        board = std::make_unique<boardsim::Board>(1, 20);
        boardsim::addBlockCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    }
    void TearDown() override
    {
        form1().Timer1()->stop();
        form6().tcpClient().close();
        WindowTest::TearDown();
        server.reset();
        board.reset();
    }

    // Loads the main window and connects over TCP, no job open; the refresh
    // stays paused.
    void connectWithoutJob()
    {
        Form1& f = form1();
        f.load();
        Form6& f6 = form6();
        f6.comm.internetflg = true;
        f6.tcpClient().setRemoteHost("127.0.0.1");
        f6.tcpClient().setRemotePort(server->port());
        f6.tcpClient().connectToRemote();
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
        handshake();
    }
    // Board 1 answers the version check over the link in use, Connect
    // trying it up to `tries` times: online, the refresh paused.
    static void handshake(int tries = 1)
    {
        Form1& f = form1();
        timedate().address = 1;
        for (int t = 0; t < tries; ++t) {
            f.version_chk();
            if (!form6().failed())
                break;
        }
        ASSERT_FALSE(form6().failed());
        f.online = 1;
        f.udstop = true;
        Dialogs::clear();
    }

    // Loads the main window, connects over TCP and opens Plaza/<boardFile>
    // (made empty, Fahrenheit); the refresh stays paused.
    void connectAndOpenJob(const QString& boardFile)
    {
        connectWithoutJob();
        if (HasFatalFailure())
            return;
        openJob(boardFile);
    }
    // Opens Plaza/<boardFile> (made empty, Fahrenheit) over the link in use.
    void openJob(const QString& boardFile)
    {
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/" + boardFile), 128, records, nullptr));
        Form1& f = form1();
        openjob().jobpath = homeFile("Plaza");
        ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/" + boardFile)));
        ASSERT_TRUE(f.dbopen());
        f.jobstat = 1;
        f.sysmode = 1;
        Dialogs::clear();
    }

    // Plaza's graphics file: the screen "Plant" with one box showing logic
    // variable 24 of board 1.
    void writePlantScreen()
    {
        QStringList graphics(2001);
        graphics[0] = "Plant";
        graphics[100] = "102";
        graphics[101] = "0,LOGICVAR,Level,1,24,2000,2000,855,285,101,0,000.0";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::TcpServer> server;
};

} // namespace tvx::test
