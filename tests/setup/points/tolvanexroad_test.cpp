// The installer's road to the heater set-up: start, connect over a loopback
// TCP port, open the job, open "Zentrova Setup" from the Program menu, see
// the board's values arrive with the refresh, edit, have a value refused,
// send, and find the board and the board file changed.

#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "setup/points/register.h"
#include "setup/points/tolvanex.h"
#include "shell/toolbar.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class TolvanexRoad : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        points::registerWindows();
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        boardPath = homeFile("Plaza/board1.KVL");
        QStringList records(1695);
        records[1487] = "100"; // the board file: pump 1 external 10.0
        records[1488] = "0";
        ASSERT_TRUE(record::writeTextFile(boardPath, 128, records, nullptr));
    }
    void TearDown() override
    {
        tolvanex().unload();
        RoadTest::TearDown();
    }
    QString fileRecord(int r) const { return boardFileRecord(boardPath, r); }

    QString boardPath;
};

} // namespace

TEST_F(TolvanexRoad, HeaterFromTheBoardToTheBoardAndTheBoardFile)
{
    // The board: pump 1 external -10.0, internal 20.0, level 128.
    const int bytes[22] = {1, 155, 255, 200, 0, 0, 0, 0, 0, 0, 128};
    for (int k = 0; k < 22; ++k)
        board->heater()[k] = static_cast<std::uint8_t>(bytes[k]);
    start();
    connect();
    openJob();

    QAction* item = form1().mainWindow()->findChild<QAction*>("mnutolvanex");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    EXPECT_FALSE(t.isModalRunning());
    QLineEdit* edt = t.box("edt(0)");
    // First the board file's values, then the board's with the refresh.
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-10.0"; }));
    EXPECT_EQ(t.box("idt(0)")->text(), "20.0");
    EXPECT_EQ(t.label("ao1")->text(), "50.2%");

    t.saveall()->click();
    ASSERT_EQ(t.saveall()->text(), "Send To Controller");
    type(edt, "7000");
    t.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_EQ(fileRecord(1488), "100");
    type(edt, "-12.5");
    t.saveall()->click();
    EXPECT_EQ(fileRecord(1488), "130");
    EXPECT_EQ(fileRecord(1489), "255");
    // The refresh sends and ends the edit mode.
    ASSERT_TRUE(waitFor(6, [&t] { return t.saveall()->text() == "Edit"; }));
    EXPECT_EQ(board->heater()[1], 130);
    EXPECT_EQ(board->heater()[2], 255);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-12.5"; }));
}

// A Send pressed while the refresh that makes it is paused, then board2.KVL
// clicked in the board-file list: the send, made for board 1, goes to no
// board, and the user is told why.
TEST_F(TolvanexRoad, APendingSendWhoseBoardFileChangedGoesNowhereAndSaysSo)
{
    QStringList records(1695);
    records[1487] = "50";
    records[1488] = "0";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
    board->addAddress(2);
    start();
    connect();
    openJob();
    Form1& f = form1();
    f.mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
    Tolvanex& t = tolvanex();
    ASSERT_TRUE(t.isVisible());
    QLineEdit* edt = t.box("edt(0)");
    ASSERT_TRUE(waitFor(6, [edt] { return edt->text() == "-10.0" || edt->text() == "10.0"; }));
    ASSERT_TRUE(waitFor(6, [&f] { return !f.updone; }));
    f.Timer1()->stop(); // the refresh pauses, as under Board Status

    t.saveall()->click();
    type(edt, "-12.5");
    t.saveall()->click();
    ASSERT_EQ(t.tvxsendflg, true);
    f.getpath();
    f.jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    ASSERT_EQ(f.panel(4), "board2.KVL");
    board->clearLog();
    f.autoupdate();

    EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());
    EXPECT_FALSE(t.tvxsendflg);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{command::notCarriedOutText(
                  "Send To Controller", "Another Board File Was Opened While It Waited For The Link")});
}

namespace {

// Board 1 read into the heater window, Edit, 55.5 typed; then the board
// file or the link changes. After another board file is opened the window
// has left edit mode and the 55.5 goes nowhere: the window shows that file's
// own values, and a Send writes them with what was typed for them. After a
// new connection to the same board file the edit goes on, but what was read
// over the old link goes nowhere: the Send reads the board reached now first
// and writes its own values with the 55.5.
class HeaterOverASwitch : public TolvanexRoad {
protected:
    void SetUp() override
    {
        TolvanexRoad::SetUp();
        board->addAddress(2);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, QStringList(1695), nullptr));
        // Board 1: pump 1 external -10.0, internal 20.0, level 128.
        setHeater({1, 155, 255, 200, 0, 0, 0, 0, 0, 0, 128});
    }
    void setHeater(std::initializer_list<int> bytes)
    {
        board->heater().fill(0);
        int k = 0;
        for (int b : bytes)
            board->heater()[static_cast<std::size_t>(k++)] = static_cast<std::uint8_t>(b);
    }

    // Edit, the value typed into pump 1's external design temperature, Send.
    static void editAndSend(Tolvanex& t, const QString& value)
    {
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        type(t.box("edt(0)"), value);
        t.saveall()->click();
    }
    // The refresh has sent the heater bytes (1-22, the rest 0) to the
    // address, once, and nothing was told.
    void expectSent(int address, std::initializer_list<int> bytes)
    {
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        const QList<QByteArray> sent = framesWithCommand(*board, 106);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(static_cast<int>(sent[0][1]), address);
        QByteArray expected(22, '\0');
        int k = 0;
        for (int b : bytes)
            expected[k++] = char(b);
        EXPECT_EQ(sent[0].mid(4, 22).toHex(' '), expected.toHex(' '));
    }
    // Board 1's heater window open and read.
    void openOnBoard1(Tolvanex& t)
    {
        start();
        connect();
        openJob();
        form1().mainWindow()->findChild<QAction*>("mnutolvanex")->trigger();
        ASSERT_TRUE(t.isVisible());
        ASSERT_TRUE(waitFor(6, [&t] { return t.box("edt(0)")->text() == "-10.0"; }));
    }

    void editOnBoard1(Tolvanex& t)
    {
        ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        type(t.box("edt(0)"), "55.5");
    }

    // What the window shows after the change, and so what its Send does.
    enum class Shown {
        File,      // the board file's own values: sent (a blank file's read from the board first)
        ReadAgain, // what was read over the old connection: the board reached now is read first
    };
    void sendAfter(const std::function<void()>& change, int address, const QString& file, Shown shown)
    {
        Tolvanex& t = tolvanex();
        ASSERT_NO_FATAL_FAILURE(editOnBoard1(t));
        // The refresh pauses until the Send below has been tried.
        Form1& f = form1();
        ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
        f.Timer1()->stop();
        ASSERT_NO_FATAL_FAILURE(change());
        ASSERT_TRUE(settle(60));
        ASSERT_EQ(form1().panel(4), file);
        ASSERT_EQ(timedate().address, address);
        // The board open now holds: pump 1 external 30.0, internal 18.0.
        setHeater({0, 44, 1, 180, 0, 7, 0, 0, 0, 0, 64});
        board->clearLog();
        Dialogs::clear();

        if (shown == Shown::File) {
            // The edit mode has ended.
            EXPECT_EQ(t.saveall()->text().remove('&'), "Edit");
            EXPECT_FALSE(t.control<QWidget>("cframe")->isEnabled());
            EXPECT_EQ(t.intVariable("tolvanexstop"), 0);
            ASSERT_NO_FATAL_FAILURE(editAndSend(t, "12.5"));
            // The board file shown holds nothing of the board's (no save
            // wrote board2.KVL's heater records): the Send reads the board
            // first, lays the 12.5 typed over its bytes, stores and sends them.
            f.Timer1()->start();
            ASSERT_TRUE(waitFor(6, [&t] { return t.saveall()->text() == "Edit"; }));
            EXPECT_EQ(boardFileRecord(homeFile("Plaza/" + file), 1488), "125");
            expectSent(address, {0, 125, 0, 180, 0, 7, 0, 0, 0, 0, 64});
            return;
        }
        // The edit goes on, with the 55.5.
        EXPECT_EQ(t.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(t.control<QWidget>("cframe")->isEnabled());
        EXPECT_EQ(t.intVariable("tolvanexstop"), 1);
        EXPECT_EQ(t.box("edt(0)")->text(), "55.5");
        const QString fileBefore = boardFileRecord(homeFile("Plaza/" + file), 1488);
        t.saveall()->click();
        // What was read over the old connection is stored in the board file
        // with the 55.5, as the Send stores before it sends, but none of it
        // goes: the board reached now is read first, and its own values go
        // with the 55.5 (555: 43, 2), to it and to the board file.
        EXPECT_NE(fileBefore, "43");
        EXPECT_EQ(boardFileRecord(homeFile("Plaza/" + file), 1488), "43");
        EXPECT_EQ(t.intVariable("tvxsendflg"), 1);
        f.Timer1()->start();
        ASSERT_TRUE(waitFor(6, [&t] { return t.saveall()->text() == "Edit"; }));
        EXPECT_EQ(boardFileRecord(homeFile("Plaza/" + file), 1490), "180");
        EXPECT_EQ(t.box("edt(0)")->text(), "55.5");
        EXPECT_EQ(t.box("idt(0)")->text(), "18.0");
        expectSent(address, {0, 43, 2, 180, 0, 7, 0, 0, 0, 0, 64});
    }
};

} // namespace

TEST_F(HeaterOverASwitch, Board2ClickedInTheList)
{
    sendAfter(
        [] {
            form1().getpath();
            form1().jobfile()->setListIndex(1);
            toolbar::jobfile_Click();
        },
        2, "board2.KVL", Shown::File);
}

TEST_F(HeaterOverASwitch, NextBoardFileOnTheToolbar)
{
    sendAfter([] { toolbar::buttonClick("nextfile"); }, 2, "board2.KVL", Shown::File);
}

TEST_F(HeaterOverASwitch, HangupAndConnectAnewToTheSameBoard)
{
    sendAfter(
        [this] {
            form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
            ASSERT_EQ(form1().online, 0);
            form6().newConnection();
            connect();
            form1().getpath();
            form1().jobfile()->setListIndex(0);
            toolbar::jobfile_Click();
        },
        1, "board1.KVL", Shown::ReadAgain);
}

// The same board reached again, named "localhost" where it was "127.0.0.1":
// it gets its own values back with the edit, as the Send reads them first.
TEST_F(HeaterOverASwitch, HangupAndConnectToTheSameBoardNamedLocalhost)
{
    if (!localhostKnown())
        GTEST_SKIP() << "this machine does not know the name localhost";
    sendAfter(
        [this] {
            form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
            ASSERT_EQ(form1().online, 0);
            ASSERT_NO_FATAL_FAILURE(connectAnew(server->port(), QStringLiteral("localhost")));
            form1().getpath();
            form1().jobfile()->setListIndex(0);
            toolbar::jobfile_Click();
        },
        1, "board1.KVL", Shown::ReadAgain);
}

// The same board file, but the new connection reaches another site's board 1:
// what was read from the first one is not sent there; the Send reads the
// board reached and its values go.
TEST_F(HeaterOverASwitch, HangupAndConnectToAnotherSite)
{
    auto other = std::make_unique<boardsim::Board>(1, 18);
    boardsim::TcpServer otherServer(*other);
    ASSERT_TRUE(otherServer.listen());
    // From the new connection on, the fixture's board is the one reached.
    struct SwapBack {
        std::unique_ptr<boardsim::Board>& a;
        std::unique_ptr<boardsim::Board>& b;
        bool swapped = false;
        ~SwapBack()
        {
            if (swapped)
                std::swap(a, b);
        }
    } swapBack{board, other};
    sendAfter(
        [&otherServer, &swapBack] {
            form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
            ASSERT_EQ(form1().online, 0);
            ASSERT_NO_FATAL_FAILURE(connectAnew(otherServer.port()));
            std::swap(swapBack.a, swapBack.b);
            swapBack.swapped = true;
            form1().getpath();
            form1().jobfile()->setListIndex(0);
            toolbar::jobfile_Click();
        },
        1, "board1.KVL", Shown::ReadAgain);
    // The first site's board got nothing.
    EXPECT_TRUE(framesWithCommand(*other, 106).isEmpty());
}

// Board 1 read, Edit, 55.5 typed; then board1.KVL opened again by a road
// that opens the file already open. That is no change: the window keeps the
// edit and its values, and Send writes 55.5 with the rest as read.
class HeaterSameFileAgain : public HeaterOverASwitch {
protected:
    void sendAfterTheSameFile(const std::function<void()>& again)
    {
        Tolvanex& t = tolvanex();
        ASSERT_NO_FATAL_FAILURE(editOnBoard1(t));
        Form1& f = form1();
        ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
        f.Timer1()->stop();
        f.getpath();
        f.jobfile()->setListIndex(0);
        ASSERT_NO_FATAL_FAILURE(again());
        ASSERT_TRUE(settle(60));
        ASSERT_EQ(f.panel(4), "board1.KVL");
        EXPECT_EQ(t.saveall()->text(), "Send To Controller");
        EXPECT_EQ(t.box("edt(0)")->text(), "55.5");
        EXPECT_EQ(t.box("idt(0)")->text(), "20.0");
        board->clearLog();
        Dialogs::clear();
        t.saveall()->click();
        f.Timer1()->start();
        ASSERT_TRUE(waitFor(6, [&t] { return t.saveall()->text() == "Edit"; }));
        expectSent(1, {1, 43, 2, 200, 0, 0, 0, 0, 0, 0, 128});
    }
};

TEST_F(HeaterSameFileAgain, ClickedInTheList)
{
    sendAfterTheSameFile([] { toolbar::jobfile_Click(); });
}

TEST_F(HeaterSameFileAgain, DoubleClickedInTheList)
{
    sendAfterTheSameFile([] { toolbar::jobfile_DblClick(); });
}

TEST_F(HeaterSameFileAgain, PreviousOnTheFirstEntry)
{
    sendAfterTheSameFile([] { toolbar::buttonClick("prevfile"); });
}

namespace {

// The heater window left open on board 1, read; board2.KVL clicked in the
// main list, and board 2 never answers the heater read. The window shows
// board2.KVL's own values; Edit, 55.5, Send writes them with the 55.5 to
// board 2 and to board2.KVL, as Exit and opening the window again would.
class HeaterOnASilentBoard : public HeaterOverASwitch {};

} // namespace

TEST_F(HeaterOnASilentBoard, SendsItsOwnFileValuesWithTheEdit)
{
    // board2.KVL: pump 1 external 30.0, internal 18.0, override 0.7, level
    // 64; pump 2 external 2.5 and the bytes nothing shows.
    const int file2[22] = {0, 44, 1, 180, 0, 7, 0, 9, 0, 3, 64, 1, 25, 0, 0, 0, 0, 0, 0, 0, 6, 200};
    QStringList records(1695);
    for (int k = 0; k < 22; ++k)
        records[1486 + k] = QString::number(file2[k]); // record 1487 + k
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
    Tolvanex& t = tolvanex();
    ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
    Form1& f = form1();

    boardsim::ReplyRule silent;
    silent.cmd = 107;
    silent.never = true;
    board->addRule(silent);
    ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
    f.getpath();
    f.jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    ASSERT_TRUE(settle(60));
    ASSERT_EQ(f.panel(4), "board2.KVL");
    ASSERT_EQ(timedate().address, 2);
    EXPECT_EQ(t.box("edt(0)")->text(), "30.0");
    // The refresh asks board 2 in vain.
    ASSERT_TRUE(waitFor(20, [this] { return framesWithCommand(*board, 107).size() >= 2; }));
    ASSERT_TRUE(waitFor(10, [&f] { return !f.refreshRunning(); }));
    EXPECT_EQ(t.box("edt(0)")->text(), "30.0");
    board->clearLog();
    Dialogs::clear();

    ASSERT_NO_FATAL_FAILURE(editAndSend(t, "55.5"));
    ASSERT_TRUE(waitFor(20, [&t] { return t.saveall()->text() == "Edit"; }));
    // 55.5 is 555: 43, 2.
    expectSent(2, {0, 43, 2, 180, 0, 7, 0, 9, 0, 3, 64, 1, 25, 0, 0, 0, 0, 0, 0, 0, 6, 200});
    const QString path = homeFile("Plaza/board2.KVL");
    EXPECT_EQ(boardFileRecord(path, 1488), "43");
    EXPECT_EQ(boardFileRecord(path, 1489), "2");
    EXPECT_EQ(boardFileRecord(path, 1508), "200");
}

namespace {

// Board A read into the heater window; Hangup; board B now answers at the
// same host and port (a port forward, a gateway in front of several sites,
// a board replaced during service); Connect; Edit at once, before the
// refresh reads B; 55.5 typed; Send. B gets none of the bytes read from A:
// the Send reads B first and writes B's own values with the 55.5, or, when
// B does not answer that read, writes nothing and says why. What was typed
// is stored in the board file either way.
class HeaterOnAnotherBoardAtTheSamePort : public HeaterOverASwitch {
protected:
    void editAndSendToB(bool bAnswers)
    {
        Tolvanex& t = tolvanex();
        ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
        Form1& f = form1();
        ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
        f.mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
        ASSERT_EQ(f.online, 0);
        // B, at address 1: pump 1 external 30.0, internal 18.0, override
        // 0.7, level 64.
        const quint16 port = server->port();
        server.reset();
        boardB = std::make_unique<boardsim::Board>(1, 18);
        const int bytes[22] = {0, 44, 1, 180, 0, 7, 0, 0, 0, 0, 64};
        for (int k = 0; k < 22; ++k)
            boardB->heater()[static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(bytes[k]);
        boardsim::ReplyRule silent;
        silent.cmd = 107;
        silent.never = true;
        if (!bAnswers)
            boardB->addRule(silent);
        server = std::make_unique<boardsim::TcpServer>(*boardB);
        ASSERT_TRUE(server->listen(port));
        // The refresh does not read B before the Edit.
        f.Timer1()->stop();
        ASSERT_NO_FATAL_FAILURE(connectAnew(port));
        f.udstop = true;
        ASSERT_EQ(t.box("edt(0)")->text(), "-10.0");
        board->clearLog();
        Dialogs::clear();

        ASSERT_NO_FATAL_FAILURE(editAndSend(t, "55.5"));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        // Stored before anything is sent: 55.5 is 555, that is 43, 2.
        EXPECT_EQ(fileRecord(1488), "43");
        EXPECT_EQ(fileRecord(1489), "2");
        f.Timer1()->start();
        ASSERT_TRUE(waitFor(20, [&t] { return t.saveall()->text().remove('&') == "Edit"; }));
        EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());
        const QList<QByteArray> sent = framesWithCommand(*boardB, 106);
        if (bAnswers) {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].mid(4, 22).toHex(' '),
                      bytesOf({0, 43, 2, 180, 0, 7, 0, 0, 0, 0, 64, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}).toHex(' '));
            EXPECT_EQ(fileRecord(1490), "180");
            EXPECT_EQ(fileRecord(1497), "64");
            return;
        }
        EXPECT_TRUE(sent.isEmpty()) << sent.value(0).toHex(' ').toStdString();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(Tolvanex::kSendNotRead)});
        EXPECT_EQ(fileRecord(1488), "43");
        EXPECT_EQ(t.intVariable("tvxsendflg"), 0);

        // Once B answers, the window shows B's values and a Send writes them.
        boardB->clearRules();
        ASSERT_TRUE(waitFor(20, [&t] { return t.box("edt(0)")->text() == "30.0"; }));
        Dialogs::clear();
        ASSERT_NO_FATAL_FAILURE(editAndSend(t, "12.5"));
        ASSERT_TRUE(waitFor(20, [this] { return !framesWithCommand(*boardB, 106).isEmpty(); }));
        ASSERT_TRUE(waitFor(20, [&t] { return t.saveall()->text().remove('&') == "Edit"; }));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(framesWithCommand(*boardB, 106)[0].mid(4, 11).toHex(' '),
                  bytesOf({0, 125, 0, 180, 0, 7, 0, 0, 0, 0, 64}).toHex(' '));
    }

    // Declared here, it outlives the fixture's server, which ends in TearDown.
    std::unique_ptr<boardsim::Board> boardB;
};

} // namespace

TEST_F(HeaterOnAnotherBoardAtTheSamePort, BAnsweringGetsItsOwnValuesWithTheEdit)
{
    editAndSendToB(true);
}

TEST_F(HeaterOnAnotherBoardAtTheSamePort, BSilentGetsNothingAndTheEditIsStored)
{
    editAndSendToB(false);
}

// Board 1 read into the heater window; the link goes (hung up); Edit, 55.5,
// Send: the values read from board 1 and the edit are stored in
// board1.KVL, and nothing is sent or refused.
TEST_F(HeaterOverASwitch, ASendWhileNotOnlineStoresInTheBoardFile)
{
    Tolvanex& t = tolvanex();
    ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
    Form1& f = form1();
    ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
    f.mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
    ASSERT_TRUE(settle(30));
    ASSERT_EQ(f.online, 0);
    board->clearLog();
    Dialogs::clear();

    ASSERT_NO_FATAL_FAILURE(editAndSend(t, "55.5"));
    EXPECT_TRUE(Dialogs::shownTexts().filter("Not Carried Out").isEmpty())
        << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(t.saveall()->text().remove('&'), "Edit");
    EXPECT_EQ(t.intVariable("tvxsendflg"), 0);
    EXPECT_EQ(fileRecord(1488), "43");
    EXPECT_EQ(fileRecord(1489), "2");
    EXPECT_EQ(fileRecord(1490), "200"); // internal 20.0 as read
    EXPECT_EQ(fileRecord(1497), "128"); // the level as read
    EXPECT_TRUE(framesWithCommand(*board, 106).isEmpty());
}

// Board 1 read, Edit, the internal design temperature 55.5 typed; Hangup;
// Connect to the same host and port, where the board now holds 128.4; Send.
// The edit is kept through the new connection, and the Send reads the board
// reached now first: it gets its own bytes with the 55.5.
TEST_F(HeaterOverASwitch, AnEditSurvivesHangupAndConnectAndGoesOverTheBoardsOwnBytes)
{
    Tolvanex& t = tolvanex();
    ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
    Form1& f = form1();
    ASSERT_TRUE(waitFor(6, [&f] { return !f.refreshRunning(); }));
    t.saveall()->click();
    ASSERT_EQ(t.saveall()->text(), "Send To Controller");
    type(t.box("idt(0)"), "55.5");
    f.mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
    ASSERT_TRUE(settle(30));
    ASSERT_EQ(f.online, 0);
    // Pump 1 external 30.0, internal 128.4, override 0.7, level 64.
    setHeater({0, 44, 1, 4, 5, 7, 0, 0, 0, 0, 64});
    ASSERT_NO_FATAL_FAILURE(connectAnew(server->port()));
    f.udstop = true;
    ASSERT_TRUE(settle(30));
    // Passes of the refresh go by: the window stays in edit mode.
    const qsizetype versionChecks = framesWithCommand(*board, 7).size();
    ASSERT_TRUE(waitFor(20, [&] { return framesWithCommand(*board, 7).size() >= versionChecks + 2; }));
    EXPECT_EQ(t.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(t.control<QWidget>("cframe")->isEnabled());
    EXPECT_EQ(t.box("idt(0)")->text(), "55.5");
    board->clearLog();
    Dialogs::clear();

    t.saveall()->click();
    ASSERT_TRUE(waitFor(20, [&t] { return t.saveall()->text().remove('&') == "Edit"; }));
    // 55.5 is 555: 43, 2; the rest is the board's own.
    expectSent(1, {0, 44, 1, 43, 2, 7, 0, 0, 0, 0, 64});
    EXPECT_EQ(t.box("idt(0)")->text(), "55.5");
    EXPECT_EQ(t.box("edt(0)")->text(), "30.0");
    EXPECT_EQ(fileRecord(1488), "44");
    EXPECT_EQ(fileRecord(1490), "43");
    EXPECT_EQ(fileRecord(1491), "2");
}

// Board 1 read, Edit, 55.5 typed, not sent; then another board file opens.
// The edit ends, and the window says why, as the zone page does, until the
// next Edit; no message box stops anything. A Hangup leaves the edit as it
// is.
TEST_F(HeaterOverASwitch, AnEditEndedUnsentSaysWhy)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* why;
    };
    const Case cases[] = {
        {"board2.KVL clicked in the list",
         [] {
             form1().getpath();
             form1().jobfile()->setListIndex(1);
             toolbar::jobfile_Click();
         },
         "Another Board File Was Opened"},
        {"Hangup", [] { form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger(); }, nullptr},
    };
    Tolvanex& t = tolvanex();
    ASSERT_NO_FATAL_FAILURE(openOnBoard1(t));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        form1().getpath();
        form1().jobfile()->setListIndex(0);
        toolbar::jobfile_Click();
        ASSERT_TRUE(settle(60));
        ASSERT_TRUE(waitFor(6, [&t] { return t.box("edt(0)")->text() == "-10.0"; }));
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        type(t.box("edt(0)"), "55.5");
        Dialogs::clear();
        c.change();
        ASSERT_TRUE(settle(60));
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        QLabel* word = t.control<QLabel>("sendstat");
        ASSERT_NE(word, nullptr);
        if (!c.why) {
            EXPECT_EQ(t.saveall()->text(), "Send To Controller");
            EXPECT_EQ(t.box("edt(0)")->text(), "55.5");
            EXPECT_TRUE(word->text().isEmpty());
            continue;
        }
        EXPECT_EQ(t.saveall()->text().remove('&'), "Edit");
        EXPECT_EQ(word->text(), command::notCarriedOutText("The Edit", QString::fromLatin1(c.why)));
        EXPECT_TRUE(word->isVisible());
        // The next Edit takes it away.
        t.saveall()->click();
        EXPECT_EQ(t.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(word->text().isEmpty());
    }
}
