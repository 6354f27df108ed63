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

class LogicRoad : public RoadTest {
protected:
    // Started, connected, the logic window opened with Alt+L.
    Blogic& openWindow()
    {
        start();
        connect();
        QTest::keyClick(form1().mainWindow(), Qt::Key_L, Qt::AltModifier);
        EXPECT_TRUE(blogic().isVisible());
        return blogic();
    }
    // A program file of the given statements.
    QString programFile(const QByteArray& text)
    {
        QFile prog(homeFile("boiler.txt"));
        EXPECT_TRUE(prog.open(QIODevice::WriteOnly));
        prog.write(text);
        return prog.fileName();
    }
};

TEST_F(LogicRoad, AltLCompilesAndListsOverTcp)
{
    Blogic& w = openWindow();
    Form1& f = form1();
    EXPECT_FALSE(f.udstop); // the refresh pauses

    Dialogs::queueFile(programFile("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n"));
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
    Blogic& w = openWindow();
    Form1& f = form1();
    const QString prog = programFile(QByteArray("IF VAR 7 = 1 THEN VAR 24 = 1 ELSE VAR 24 = 0;\r\n").repeated(6));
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
    Dialogs::queueFile(prog);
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
