// The README's first connection on a fresh install, followed as it is
// written, against the simulated board on a loopback TCP port: the
// connection window that start-up shows is left with its Exit, a job is made
// with File > New Job, Communications > Connect lists it, picking it fills
// the address and port and opens its first board file, and "Internet
// Connect" reaches board 1.

#include "app/form1.h"
#include "app/qa.h"
#include "connection/comm.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "support/roadfixture.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class ReadmeRoad : public RoadTest {
protected:
    static void menu(const char* item)
    {
        QAction* a = form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }
    template <class T> static T* child(Window& w, const char* name)
    {
        return w.form()->findChild<T*>(QString::fromLatin1(name));
    }
};

} // namespace

TEST_F(ReadmeRoad, FirstConnectionMakesTheJobThenPicksItThenConnects)
{
    start(); // the connection window start-up shows is left at once
    Form1& f = form1();

    // Connecting first, with no job open, has no board to address.
    menu("mnuconnectl");
    comm().ipaddress()->setText("127.0.0.1");
    comm().portbox()->setText(QString::number(server->port()));
    child<QPushButton>(comm(), "internet")->click();
    EXPECT_TRUE(Dialogs::shownTexts().contains(" invalid Address = 0 "));
    child<QPushButton>(comm(), "comclose")->click();
    child<QPushButton>(comm(), "commdone")->click();
    EXPECT_FALSE(comm().isLoaded());
    Dialogs::clear();

    // File > New Job: "Add New Job", the site's name, address, port and
    // board count, "Save".
    menu("mnunew");
    QA& q = qa();
    ASSERT_TRUE(q.isVisible());
    child<QPushButton>(q, "ssnobut")->click();
    q.ssanswer()->setEditText("Sim");
    q.ipaddress()->setText("127.0.0.1");
    q.portbox()->setText(QString::number(server->port()));
    q.brdconnect()->setEditText("4");
    child<QPushButton>(q, "ssyesbut")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"All Board Files Have Been Created"});
    EXPECT_FALSE(q.isLoaded());

    // Communications > Connect, the site picked in its list, then
    // "Internet Connect".
    Dialogs::clear();
    menu("mnuconnectl");
    Comm& c = comm();
    ASSERT_TRUE(c.isVisible());
    QListWidget* sites = c.syslist();
    const QList<QListWidgetItem*> sim = sites->findItems("Sim", Qt::MatchExactly);
    ASSERT_EQ(sim.size(), 1);
    sites->setCurrentItem(sim.front());
    emit sites->itemClicked(sim.front());
    EXPECT_EQ(c.ipaddress()->text(), "127.0.0.1");
    EXPECT_EQ(c.portbox()->text(), QString::number(server->port()));
    EXPECT_EQ(f.jobstat, 1);
    child<QPushButton>(c, "internet")->click();
    EXPECT_EQ(f.online, 1);
    EXPECT_FALSE(Dialogs::shownTexts().contains(" invalid Address = 0 ")) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    bool toBoard1 = false;
    for (const QByteArray& r : board->requests())
        toBoard1 = toBoard1 || (r.size() > 2 && r[1] == 1);
    EXPECT_TRUE(toBoard1);
    c.unload();
}

// Internet Connect pressed at once after the site is picked, while the
// pick still opens the site's first board file: the press waits for it and
// then runs for the job the pick opened.
TEST_F(ReadmeRoad, InternetConnectPressedWhileThePickOpensTheJobRuns)
{
    start();
    Form1& f = form1();
    menu("mnunew");
    QA& q = qa();
    child<QPushButton>(q, "ssnobut")->click();
    q.ssanswer()->setEditText("Sim");
    q.ipaddress()->setText("127.0.0.1");
    q.portbox()->setText(QString::number(server->port()));
    q.brdconnect()->setEditText("4");
    child<QPushButton>(q, "ssyesbut")->click();
    ASSERT_FALSE(q.isLoaded());
    f.sysmode = 0;
    ASSERT_EQ(f.jobstat, 0);
    Dialogs::clear();

    menu("mnuconnectl");
    Comm& c = comm();
    ASSERT_TRUE(c.isVisible());
    QListWidget* sites = c.syslist();
    const QList<QListWidgetItem*> sim = sites->findItems("Sim", Qt::MatchExactly);
    ASSERT_EQ(sim.size(), 1);
    // The press comes while the pick's board file opens.
    QTimer::singleShot(0, &c, [&c] { child<QPushButton>(c, "internet")->click(); });
    sites->setCurrentItem(sim.front());
    emit sites->itemClicked(sim.front());
    ASSERT_TRUE(settle());
    EXPECT_EQ(f.jobstat, 1);
    EXPECT_EQ(f.online, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    c.unload();
}
