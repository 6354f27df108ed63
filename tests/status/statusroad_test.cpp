// End to end: the program started, connected to the simulated board over a
// loopback TCP port, a job open, "&Board Status" from the menu, the window's
// own timer polling the board, and the window closed again.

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
#include "history/histupload.h"
#include "setup/points/tolvanex.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <cstring>

using namespace tvx;
using namespace tvx::test;

namespace {

class StatusRoad : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        QFile pw(homeFile("Kestrix.dll"));
        ASSERT_TRUE(pw.open(QIODevice::WriteOnly));
        pw.write(QByteArray("\r\n").repeated(6) + " 0 \r\n");
    }
};

TEST_F(StatusRoad, BoardStatusFromTheMenuPollsTheBoardOverTcp)
{
    // The main window with its menus (start-up's own windows are not needed),
    // connected over TCP with the job's board file open.
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();

    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({0, 0, 14}));
    boardsim::setOutputBits(*board, 0x04);
    board->clearLog();
    QAction* item = f.mainWindow()->findChild<QAction*>("mnuIo");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());
    EXPECT_EQ(f.updatestat(), "ON");

    // The window's own timer brings the board's outputs and sources.
    ASSERT_TRUE(waitFor(20, [&d] {
        return d.isLoaded() && d.control<QLabel>("control3")->text() == "Clockvane" && !d.live().ticking();
    }));
    EXPECT_EQ(d.control<QLineEdit>("oiText11")->text(), "ON");
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "PLM-100");
    EXPECT_FALSE(framesWithCommand(*board, 42).isEmpty());
    EXPECT_EQ(framesWithCommand(*board, 42).first(), bytesOf({0x05, 0x01, 0x2A, 0x00, 0x33, 0x03}));
    EXPECT_EQ(board->replies().at(board->requests().indexOf(framesWithCommand(*board, 42).first())).size(), 45);
    EXPECT_TRUE(f.panel(3).contains("/"));

    // Exit: the first press stops the timer; once no tick runs the next
    // press closes the window and the main window's refresh goes on.
    QPushButton* exit = d.control<QPushButton>("iodone");
    exit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_EQ(f.updatestat(), "OFF");
    EXPECT_TRUE(f.udstop);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// Online without a job, the items that only warn about the missing job open
// their windows after the online-and-job message; what needs a board file is
// refused there with a message of its own.
TEST_F(StatusRoad, WarningItemsOpenOnlineWithoutAJob)
{
    connectWithoutJob();
    Form1& f = form1();
    ASSERT_EQ(f.sysmode, 0);
    f.mainWindow()->show();
    const QString job = "You Must Be ONLINE and have a JOB FILE Open Before Accessing this Window !";
    struct Case {
        const char* way; // a menu item, or the letter of an Alt key
        const char* window;
    } cases[] = {
        {"mnuIo", "dostat"}, {"mnutolvanex", "tolvanex"}, {"mnudownload", "histupload"},
        {"M", "Manual"},     {"T", "timeoverride"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        Dialogs::clear();
        bool seen = false;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            Window* w = WindowRegistry::instance().find(QString::fromLatin1(c.window));
            if (!w || !w->isVisible())
                return;
            seen = true;
            watch.stop();
            if (w->isModalRunning())
                w->unload();
        });
        watch.start();
        if (std::strlen(c.way) == 1)
            QTest::keyClick(f.mainWindow(), c.way[0], Qt::AltModifier);
        else
            f.mainWindow()->findChild<QAction*>(c.way)->trigger();
        ASSERT_TRUE(waitFor(10, [&seen] { return seen; }));
        EXPECT_EQ(Dialogs::shownTexts().value(0), job);
    }

    // The status window polls the board as with a job.
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(20, [&d] { return d.control<QLabel>("boardtype")->text() == "PLM-100"; }));

    // The heater set-up shows the board's values, but sends nothing without
    // a board file to store them in first.
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    Dialogs::clear();
    t.saveall()->click();
    t.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{Tolvanex::kSendNeedsJob});
    EXPECT_FALSE(t.tvxsendflg);
    t.unload();

    // The history retrieval refuses every board of a job that is not open.
    QTimer::singleShot(0, [] {
        Histupload& h = histupload();
        h.supload()->setChecked(true);
        Dialogs::clear();
        h.huCommand1_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{Histupload::kAllBoardsNeedJob});
        h.unload();
    });
    f.mainWindow()->findChild<QAction*>("mnudownload")->trigger();
    EXPECT_FALSE(histupload().isLoaded());

    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    d.control<QPushButton>("iodone")->click();
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

// A slow tick shows each part as it happens: "Negotiating" while the board
// type is found, the Exit button "Updating" on red while the cycle reads,
// and the values read so far, all painted before the tick ends.
TEST_F(StatusRoad, ASlowTickShowsEachPartAsItHappens)
{
    connectAndOpenJob("board1.KVL");
    Form1& f = form1();
    f.btype = 0;
    boardsim::setOutputBits(*board, 0x04);
    board->setReplyDelay(0.5);
    f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(d.isVisible());

    // What each control showed whenever it was painted, with the Exit
    // button's caption at that moment.
    struct Painted : QObject {
        QPushButton* exit = nullptr;
        QStringList seen;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                QString text;
                if (auto* l = qobject_cast<QLabel*>(o))
                    text = l->text();
                else if (auto* b = qobject_cast<QLineEdit*>(o))
                    text = b->text();
                else if (auto* b = qobject_cast<QPushButton*>(o))
                    text = b->text() + (b->property("backColour") == QVariant(255) ? " on red" : "");
                seen << o->objectName() + "=" + text + " / " + exit->text();
            }
            return false;
        }
    } painted;
    painted.exit = d.control<QPushButton>("iodone");
    for (QWidget* w : {static_cast<QWidget*>(d.control<QLabel>("boardtype")), static_cast<QWidget*>(painted.exit),
                       static_cast<QWidget*>(d.control<QLineEdit>("oiText11"))})
        w->installEventFilter(&painted);

    ASSERT_TRUE(waitFor(20, [&d] {
        return d.control<QLineEdit>("oiText11")->text() == "ON" && !d.live().ticking();
    }));
    const QStringList& seen = painted.seen;
    EXPECT_TRUE(seen.contains("boardtype=Negotiating / &Exit")) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("iodone=Updating on red / Updating")) << seen.join('\n').toStdString();
    EXPECT_TRUE(seen.contains("oiText11=ON / Updating")) << seen.join('\n').toStdString();
    EXPECT_EQ(d.control<QPushButton>("iodone")->text(), "&Exit");

    board->setReplyDelay(0);
    d.control<QPushButton>("iodone")->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    if (d.isLoaded())
        d.control<QPushButton>("iodone")->click();
    EXPECT_FALSE(d.isLoaded());
}

} // namespace
