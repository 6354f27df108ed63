#pragma once
// The program started as a user starts it, with the simulated board on a
// loopback TCP port: start-up with its splash and main window (the
// connection window that start-up ends with is closed), then a TCP
// connection with the version check as the handshake, and a job opened with
// the toolbar. No passwords.

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "boardsim/transports.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "support/testsupport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <functional>
#include <memory>

namespace tvx::test {

// Real sockets need real time: a 4-second reply wait lasts 80 ms, the
// 2-second refresh 40 ms.
constexpr double kSocketClock = 0.02;

// Closes the first window that comes up modal (the connection window that
// start-up ends with).
inline void closeFirstModal()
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

// Runs fn once the window is up modal, as a user's first action: never from
// inside a refresh pass that is waiting for the board (a close would wait
// for that exchange to end, as it does for a user), nor while anything else waits below
// (a press would wait for it, and fn would look before the press ran). Whatever fn leaves, the window is
// closed afterwards so that the modal wait always ends.
inline void whenModal(const QString& name, std::function<void()> fn)
{
    auto* t = new QTimer;
    t->setInterval(1);
    QObject::connect(t, &QTimer::timeout, [t, name, fn] {
        Window* w = WindowRegistry::instance().find(name);
        if (!w || !w->isModalRunning())
            return;
        if (form1().refreshRunning() || form6().busy() || !command::mayRunNow())
            return;
        t->stop();
        t->deleteLater();
        fn();
        if (w->isLoaded() && w->isModalRunning() && !w->unload())
            w->hide();
    });
    t->start();
}

// Chooses the job directory and the board file in the Open Job window, as a
// user clicks them.
inline OpenJob& chooseInOpenJob(const QString& job, const QString& boardFile)
{
    OpenJob& oj = openjob();
    JobDirList* dirs = oj.jobdir();
    for (int i = 0; i < dirs->listCount(); ++i)
        if (dirs->item(i)->text() == job)
            dirs->setPath(dirs->entryPath(i));
    FileListBox* files = oj.jobfile();
    for (int i = 0; i < files->listCount(); ++i)
        if (files->fileName(i) == boardFile)
            files->setListIndex(i);
    oj.jobfile_Click();
    return oj;
}

// Once the Open Job window is up, the job and its board file are picked and
// applied, as a user does.
inline void pickInOpenJob(const QString& job, const QString& boardFile)
{
    whenModal("openjob", [job, boardFile] { chooseInOpenJob(job, boardFile).ojapply_Click(); });
}

// A new TCP connection to the port given, as Connect makes it after a
// Hangup (the host named as the user typed it), with the version check as
// the handshake.
inline void connectAnew(quint16 port, const QString& host = QStringLiteral("127.0.0.1"))
{
    Form6& f6 = form6();
    f6.flush = 0; // as the Connect menu item does
    f6.newConnection();
    f6.comm.spvipaddress = host;
    f6.comm.spvport = port;
    f6.tcpClient().setRemoteHost(host);
    f6.tcpClient().setRemotePort(port);
    f6.tcpClient().connectToRemote();
    ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
    f6.comm.internetflg = true;
    form1().version_chk();
    ASSERT_FALSE(f6.failed());
    form1().setOnline(true);
}

class RoadTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setTimeScale(kSocketClock);
        board = std::make_unique<boardsim::Board>(1, 18);
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
    }
    void TearDown() override
    {
        board->logSink = nullptr;
        form1().Timer1()->stop();
        form6().tcpClient().close();
        Form1::setWorkAreaTwips(0, 0);
        WindowTest::TearDown();
        server.reset();
        board.reset();
    }

    // Start: splash, main window, the connection window (closed here).
    void start()
    {
        Form1::setWorkAreaTwips(15360, 11520);
        Form1& f = form1();
        closeFirstModal();
        f.load();
        f.startup();
        ASSERT_TRUE(f.mainWindow()->isVisible());
        ASSERT_TRUE(f.Timer1()->isActive());
        ASSERT_EQ(f.online, 0);
    }

    // Connect over TCP as the connection window does: the link settings,
    // the socket, then the version check as the handshake.
    void connect() { connectAnswering(true); }
    // Connect over TCP while the board does not answer the handshake's
    // version check: the link is up, the version unknown.
    void connectUnanswered() { connectAnswering(false); }
    void connectAnswering(bool versionAnswered)
    {
        Form6& f6 = form6();
        f6.comm.internetflg = true;
        f6.comm.supervisorflg = false;
        f6.comm.spvipaddress = "127.0.0.1";
        f6.comm.spvport = server->port();
        f6.tcpClient().setRemoteHost("127.0.0.1");
        f6.tcpClient().setRemotePort(server->port());
        f6.tcpClient().connectToRemote();
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
        timedate().address = 1;
        Form1& f = form1();
        f.version_chk();
        ASSERT_EQ(f6.failed(), !versionAnswered);
        f.online = 1;
        f.udstop = true;
        f.setLinestat("ON LINE");
    }

    // Open the job "Plaza" (board file board1.KVL) with the toolbar's Open
    // Job button; the link stays up.
    void openJob()
    {
        pickInOpenJob("Plaza", "board1.KVL");
        QAction* open = form1().Toolbar1()->findChild<QAction*>("openjob");
        ASSERT_NE(open, nullptr);
        open->trigger();
        Form1& f = form1();
        ASSERT_TRUE(f.boardFileOpen());
        ASSERT_EQ(f.jobstat, 1);
        ASSERT_EQ(f.sysmode, 1);
        Dialogs::clear();
    }

    // Types into a box as a user does: click into it (which selects its
    // text), then the keys.
    static void type(QLineEdit* box, const QString& text)
    {
        QTest::mouseClick(box, Qt::LeftButton);
        pumpEvents(5);
        if (box->selectedText() != box->text())
            box->selectAll();
        QTest::keyClicks(box, text);
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::TcpServer> server;
};

} // namespace tvx::test
