// End to end: the program starts, connects to the simulated board over a
// loopback TCP port, Alt+L opens the logic window, a program file is
// compiled into the board's memory and read back as text.

#include "app/form1.h"
#include "boardsim/boardsim.h"
#include "boardsim/transports.h"
#include "common/dialogs.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "screens/blogic.h"
#include "support/testsupport.h"

#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

// Closes the first window that comes up modal (the connection window that
// start-up ends with).
void closeFirstModal()
{
    auto* t = new QTimer;
    t->setInterval(1);
    QObject::connect(t, &QTimer::timeout, [t] {
        for (Window* w : WindowRegistry::instance().loadedSnapshot()) {
            if (w->isModalRunning()) {
                t->stop();
                t->deleteLater();
                if (!w->unload())
                    w->hide();
                return;
            }
        }
    });
    t->start();
}

class LogicRoad : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setTimeScale(0.02); // real sockets need real time
        board = std::make_unique<boardsim::Board>(1, 18);
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        QFile pw(homeFile("Kestrix.dll")); // no passwords
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n");
    }
    void TearDown() override
    {
        form1().Timer1()->stop();
        form6().tcpClient().close();
        Form1::setWorkAreaTwips(0, 0);
        WindowTest::TearDown();
        server.reset();
        board.reset();
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::TcpServer> server;
};

} // namespace

TEST_F(LogicRoad, AltLCompilesAndListsOverTcp)
{
    Form1::setWorkAreaTwips(15360, 11520);
    Form1& f = form1();
    closeFirstModal();
    f.load();
    f.startup();
    ASSERT_TRUE(f.mainWindow()->isVisible());

    Form6& f6 = form6();
    f6.comm.internetflg = true;
    f6.comm.spvipaddress = "127.0.0.1";
    f6.comm.spvport = server->port();
    f6.tcpClient().setRemoteHost("127.0.0.1");
    f6.tcpClient().setRemotePort(server->port());
    f6.tcpClient().connectToRemote();
    ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
    timedate().address = 1;
    f.version_chk();
    ASSERT_FALSE(f6.failed());
    f.online = 1;
    f.udstop = true;

    QTest::keyClick(f.mainWindow(), Qt::Key_L, Qt::AltModifier);
    Blogic& w = blogic();
    ASSERT_TRUE(w.isVisible());
    EXPECT_FALSE(f.udstop); // the refresh pauses

    QFile prog(homeFile("boiler.txt"));
    ASSERT_TRUE(prog.open(QIODevice::WriteOnly));
    prog.write("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n");
    prog.close();
    Dialogs::queueFile(prog.fileName());
    w.control<QPushButton>("compile")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download 100% Successful"});
    EXPECT_EQ(board->readMemory(0xEE80, 7), QByteArray::fromHex("01EE87EEA2EE87"));
    EXPECT_EQ(board->readMemory(0xEE87, 27),
              QByteArray::fromHex("01051801" "0B0064" "06" "050007" "05" "0106AF" "010018" "030001" "010018" "030000"));

    Dialogs::clear();
    w.control<QPushButton>("view_logic")->click();
    EXPECT_TRUE(w.currentline()->toPlainText().endsWith(
        "IF VAR 1304 > 100 AND VAR 7 = VAR 1711  THEN VAR 24 = 1  ELSE VAR 24 = 0 \n"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    w.control<QPushButton>("exitall")->click();
    EXPECT_TRUE(f.udstop);
}
