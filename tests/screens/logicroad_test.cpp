// End to end: the program starts, connects to the simulated board over a
// loopback TCP port, Alt+L opens the logic window, a program file is
// compiled into the board's memory and read back as text.

#include "common/dialogs.h"
#include "link/form6.h"
#include "screens/blogic.h"
#include "support/roadfixture.h"

#include <QFile>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

using LogicRoad = RoadTest;

TEST_F(LogicRoad, AltLCompilesAndListsOverTcp)
{
    start();
    connect();
    Form1& f = form1();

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

// The window is closed in every way while the program is being written
// (Escape, the close box, "&Exit"): it stays open until the download ends,
// and its result is shown in it, not over whatever comes after it.
TEST_F(LogicRoad, ClosingDuringADownloadWaitsForItsEnd)
{
    start();
    connect();
    Form1& f = form1();
    QTest::keyClick(f.mainWindow(), Qt::Key_L, Qt::AltModifier);
    Blogic& w = blogic();
    ASSERT_TRUE(w.isVisible());

    QFile prog(homeFile("boiler.txt"));
    ASSERT_TRUE(prog.open(QIODevice::WriteOnly));
    for (int i = 1; i <= 6; ++i)
        prog.write("IF VAR 7 = 1 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n");
    prog.close();
    board->setReplyDelay(0.3);

    int closes = 0;
    QTimer user;
    user.setInterval(1);
    QObject::connect(&user, &QTimer::timeout, [&] {
        if (!form6().busy() || closes == 3 || !w.isLoaded())
            return;
        // One way a pass, each while a block waits for the board's answer.
        switch (closes++) {
        case 0: QTest::keyClick(w.form(), Qt::Key_Escape); break;
        case 1: w.form()->close(); break;
        case 2: w.control<QPushButton>("exitall")->click(); break;
        }
        EXPECT_TRUE(w.isVisible()) << "close " << closes;
    });
    user.start();
    Dialogs::queueFile(prog.fileName());
    w.control<QPushButton>("compile")->click();
    user.stop();
    EXPECT_EQ(closes, 3);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Download 100% Successful"});
    EXPECT_FALSE(f.udstop);

    w.control<QPushButton>("exitall")->click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_TRUE(f.udstop);
}
