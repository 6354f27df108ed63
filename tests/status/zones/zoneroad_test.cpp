// End to end: the program connected to a simulated zone box over a loopback
// TCP port, a job open, "&Board Status" from the menu, the window's own timer
// detecting the zone box and polling its status page, and the window closed.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/transports.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "status/dostat.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class ZoneRoad : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setTimeScale(0.02);
        board = std::make_unique<boardsim::Board>(1, 20);
        boardsim::addBlockCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        box = &boardsim::addZoneFlashCommands(*board);
        box->version[2] = 0x2302;
        box->reads[108] = {0x02, 0xD5, 0x02, 0x8A};
        board->commands().remove(7); // a zone box: no clock-and-version answer
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        QStringList records(1695);
        records[1601] = "0";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
        QFile pw(homeFile("Kestrix.dll"));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n");
    }
    void TearDown() override
    {
        form1().Timer1()->stop();
        form6().tcpClient().close();
        WindowTest::TearDown();
        server.reset();
        board.reset();
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::TcpServer> server;
    boardsim::ZoneFlash* box = nullptr;
};

TEST_F(ZoneRoad, BoardStatusFromTheMenuFindsAndPollsAZoneBoxOverTcp)
{
    Form1& f = form1();
    f.load();
    Form6& f6 = form6();
    f6.comm.internetflg = true;
    f6.tcpClient().setRemoteHost("127.0.0.1");
    f6.tcpClient().setRemotePort(server->port());
    f6.tcpClient().connectToRemote();
    ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
    timedate().address = 1;
    f.online = 1;
    f.udstop = true;
    openjob().jobpath = homeFile("Plaza");
    ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board1.KVL")));
    ASSERT_TRUE(f.dbopen());
    f.btype = 0;
    f.jobstat = 1;
    f.sysmode = 1;
    Dialogs::clear();
    board->clearLog();

    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    ASSERT_TRUE(waitFor(20, [&d] {
        return d.isLoaded() && d.form()->findChild<QLabel*>("vavaistat0")->text() == "72.5" && !d.live().ticking();
    }));
    EXPECT_EQ(f.btype, 2);
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "NDX-100");
    EXPECT_EQ(d.form()->findChild<QLabel*>("vavaistat1")->text(), "65.0");
    EXPECT_EQ(framesWithCommand(*board, 108).first(), bytesOf({0x05, 0x01, 0x6C, 0x00, 0x75, 0x03}));
    EXPECT_EQ(board->replies().at(board->requests().indexOf(framesWithCommand(*board, 131).first())).size(), 10);

    QPushButton* exit = d.control<QPushButton>("iodone");
    exit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

} // namespace
