// End to end over a loopback TCP port, two main boards on one line with
// data of their own: what a data-set window read from board 1, or was
// chosen for it, never reaches board 2. The window is used on board 1 and
// closed, board2.KVL is clicked in the main list, and the window is opened
// again on board 2, which is silent to the window's read. A Send then
// writes only board 2's own values (its board file's, what was typed for
// it), or nothing, saying why.

#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/site.h"
#include "common/recordfile.h"
#include "setup/points/iosetup.h"
#include "setup/points/reset.h"
#include "setup/points/manual.h"
#include "setup/points/setpoint.h"
#include "setup/schedules/holiday.h"
#include "setup/schedules/timeoverride.h"
#include "shell/toolbar.h"
#include "transfer/dwnload.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include "app/openers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QMainWindow>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class BoardOrigin : public RoadTest {
protected:
    void SetUp() override
    {
        RoadTest::SetUp();
        b1 = site.add(1, boardsim::BoardKind::Main, 18);
        b2 = site.add(2, boardsim::BoardKind::Main, 18);
        server = std::make_unique<boardsim::TcpServer>(site);
        ASSERT_TRUE(server->listen());
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    }

    // Plaza's board files: board1.KVL saved at firmware 18, board2.KVL
    // never saved (every record empty) unless the test wrote it.
    void writeBoardFiles(const QStringList& board2 = QStringList(1695))
    {
        QStringList records(1695);
        records[1278] = "18";
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, board2, nullptr));
    }

    void startOnBoard1()
    {
        start();
        connect();
        openJob();
        form1().getpath();
    }

    // Opens the window from its menu and runs `fn` in it once it is up
    // modal; the window is closed afterwards.
    static void inWindow(const char* name, const std::function<void()>& fn)
    {
        whenModal(QString::fromLatin1(name), fn);
        openers::open(QString::fromLatin1(name));
        pumpEvents(5);
    }

    static void clickBoard2()
    {
        form1().getpath();
        form1().jobfile()->setListIndex(1);
        toolbar::jobfile_Click();
        ASSERT_TRUE(settle(60));
        ASSERT_EQ(form1().panel(4), "board2.KVL");
        ASSERT_EQ(timedate().address, 2);
    }

    // Timed Overrides read on board 1 (enable 1, 7 and 150 minutes) and
    // closed; board 2 holds other values and is silent to 46.
    void timedOverridesReadOnBoard1()
    {
        b1->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({1, 7, 150, 0, 0, 0, 0, 0, 0}));
        b2->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({0, 20, 30, 0, 0, 0, 0, 0, 0}));
        b2->commands().remove(46);
        ASSERT_NO_FATAL_FAILURE(writeBoardFiles());
        ASSERT_NO_FATAL_FAILURE(startOnBoard1());
        Timeoverride& t = timeoverride();
        bool read = false;
        inWindow("timeoverride", [&] {
            read = waitFor(6, [&t] { return t.timoText(3)->text().trimmed() == "150"; });
            t.exitButton()->click();
        });
        ASSERT_TRUE(read);
    }

    // In Timed Overrides in edit mode, every value typed for the board
    // (Disable, 2-9 minutes), Send: those go to it.
    static void everyValueTypedGoesTo(Timeoverride& t, const boardsim::Board& b)
    {
        for (int n = 2; n <= 9; ++n)
            t.timoText(n)->setText(QString::number(n));
        t.timoOption(2)->click();
        Dialogs::clear();
        t.saveall()->click();
        settle(60);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        const QList<QByteArray> sent = framesWithCommand(b, 45);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].mid(4, 9), bytesOf({0, 2, 3, 4, 5, 6, 7, 8, 9}));
    }

    // Edit, then "Send To Controller", in the window open now.
    static void editAndSend(DataSetPattern& w)
    {
        w.saveall()->click();
        ASSERT_EQ(w.saveall()->text(), "Send To Controller");
        w.saveall()->click();
        settle(60);
    }

    boardsim::Site site;
    boardsim::Board* b1 = nullptr;
    boardsim::Board* b2 = nullptr;
};

// Timed Overrides read on board 1 (enable 1, 7 and 150 minutes), closed;
// reopened on board 2, which is silent to 46: the boxes are empty and Send
// writes nothing of board 1's, saying why. Once every value is typed for
// board 2, Send writes them.
TEST_F(BoardOrigin, TimedOverridesKeepNothingOfBoard1ForBoard2)
{
    ASSERT_NO_FATAL_FAILURE(timedOverridesReadOnBoard1());
    Timeoverride& t = timeoverride();
    ASSERT_NO_FATAL_FAILURE(clickBoard2());
    b2->clearLog();
    Dialogs::clear();

    inWindow("timeoverride", [&] {
        ASSERT_TRUE(waitFor(60, [this] { return framesWithCommand(*b2, 46).size() >= 2; }));
        EXPECT_EQ(t.timoText(3)->text(), "");
        editAndSend(t);
        EXPECT_TRUE(framesWithCommand(*b2, 45).isEmpty());
        ASSERT_EQ(Dialogs::shownTexts().size(), 1);
        EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith("Timed Overrides Send Was Not Carried Out: "))
            << Dialogs::shownTexts()[0].toStdString();
        EXPECT_EQ(t.saveall()->text(), "Send To Controller");

        // Every value typed for board 2: those go.
        everyValueTypedGoesTo(t, *b2);
        t.exitButton()->click();
    });
    EXPECT_TRUE(framesWithCommand(*b1, 45).isEmpty());
}

// Setpoint Setup and Setpoint Range read on board 1 (every byte 2), closed;
// reopened on board 2, whose board file was never saved (its firmware reads
// as none: the narrow layout) while the board answers at 18 and is silent
// to the read. Send writes none of board 1's values, nor the blanks of a
// board file no save wrote: it asks, and on No writes nothing and names
// them.
struct WideCase {
    const char* window;
    DataSetPattern& (*win)();
    int readCmd;
    int sendCmd;
    int memory;
    int length;
};

class WideSetOnBoard2 : public BoardOrigin, public ::testing::WithParamInterface<WideCase> {};

TEST_P(WideSetOnBoard2, WritesNoByteOfBoard1)
{
    const WideCase c = GetParam();
    b1->writeMemory(c.memory, QByteArray(c.length, '\x02'));
    b2->writeMemory(c.memory, QByteArray(c.length, '\x05'));
    b2->commands().remove(c.readCmd);
    ASSERT_NO_FATAL_FAILURE(writeBoardFiles());
    ASSERT_NO_FATAL_FAILURE(startOnBoard1());
    DataSetPattern* w = &c.win();
    bool read = false;
    inWindow(c.window, [&] {
        read = waitFor(6, [w, &c] { return w->dat(c.length) == "2"; });
        w->exitButton()->click();
    });
    ASSERT_TRUE(read);
    ASSERT_NO_FATAL_FAILURE(clickBoard2());
    b2->clearLog();
    Dialogs::clear();

    inWindow(c.window, [&] {
        ASSERT_TRUE(waitFor(60, [this, &c] { return framesWithCommand(*b2, c.readCmd).size() >= 2; }));
        ASSERT_EQ(form1().versionValue(), 18);
        Dialogs::queueAnswer(Answer::No);
        editAndSend(*w);
        w->exitButton()->click();
    });
    // Board 2's file holds nothing of it and board 2 did not answer the
    // read the Send made first: nothing is written, and the values are named.
    EXPECT_TRUE(framesWithCommand(*b2, c.sendCmd).isEmpty());
    const QString told = Dialogs::shownTexts().join('|');
    EXPECT_TRUE(told.startsWith("Board 2 Could Not Be Read For ")) << told.toStdString();
    EXPECT_TRUE(told.contains(" Was Not Sent To Board 2: ")) << told.toStdString();
    EXPECT_TRUE(told.contains("Press Send To Controller Again Once The Board Answers")) << told.toStdString();
    EXPECT_TRUE(framesWithCommand(*b1, c.sendCmd).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Windows, WideSetOnBoard2,
                         ::testing::Values(WideCase{"setpoint", [] () -> DataSetPattern& { return setpoint(); }, 27, 26,
                                                    boardsim::kSetpointMemory, 80},
                                           WideCase{"reset", [] () -> DataSetPattern& { return reset(); }, 29, 28,
                                                    boardsim::kRangeMemory, 90}),
                         [](const auto& info) { return std::string(info.param.window); });

// Sensor Setup at firmware 21: "0-400 Ohm" chosen for input 1 of board 1
// and sent (option pair 157, 0); on board 2, whose input 1 is another type
// and input 2 type 6, the pairs sent are those of board 2's types, from the
// window and from the bulk send.
class SensorPairs : public BoardOrigin {
protected:
    // Both boards at firmware 21. Board 2 is silent to the types read; its
    // board file and memory hold type 6 for input 2 and type 1 elsewhere.
    // "0-400 Ohm" is chosen for input 1 of board 1 and sent (157, 0).
    void chosenOnBoard1()
    {
        b1->setFirmware(21);
        b2->setFirmware(21);
        b1->writeMemory(boardsim::kSensorTypeMemory, QByteArray(16, '\x01'));
        QByteArray types2(16, '\x01');
        types2[1] = 6;
        b2->writeMemory(boardsim::kSensorTypeMemory, types2);
        b2->commands().remove(71);
        QStringList records2(1695);
        records2[1278] = "21";
        for (int k = 0; k < 16; ++k)
            records2[1110 + k] = k == 1 ? "6" : "1";
        ASSERT_NO_FATAL_FAILURE(writeBoardFiles(records2));
        ASSERT_NO_FATAL_FAILURE(startOnBoard1());
        Iosetup& io = iosetup();
        inWindow("iosetup", [&] {
            io.saveall()->click();
            io.control<QComboBox>("sensortype0")->setCurrentIndex(5);
            io.saveall()->click();
            settle(60);
            io.exitButton()->click();
        });
        const QList<QByteArray> sent1 = framesWithCommand(*b1, 97);
        ASSERT_EQ(sent1.size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        ASSERT_EQ(sent1[0].mid(4, 2), bytesOf({157, 0}));
        ASSERT_NO_FATAL_FAILURE(clickBoard2());
        b2->clearLog();
        Dialogs::clear();
    }
    // What board 2 got: its own types, and the pairs of its own types.
    void expectBoard2sOwn()
    {
        const QList<QByteArray> types = framesWithCommand(*b2, 72);
        ASSERT_EQ(types.size(), 1) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(types[0].mid(4, 2), bytesOf({1, 6}));
        const QList<QByteArray> pairs = framesWithCommand(*b2, 97);
        ASSERT_EQ(pairs.size(), 1);
        QByteArray expected(16, '\0');
        expected[3] = 8;
        EXPECT_EQ(pairs[0].mid(4, 16).toHex(' '), expected.toHex(' '));
    }
};

TEST_F(SensorPairs, TheWindowsSendToBoard2)
{
    ASSERT_NO_FATAL_FAILURE(chosenOnBoard1());
    Iosetup& io = iosetup();
    inWindow("iosetup", [&] {
        editAndSend(io);
        io.exitButton()->click();
    });
    expectBoard2sOwn();
}

TEST_F(SensorPairs, TheBulkSendToBoard2)
{
    ASSERT_NO_FATAL_FAILURE(chosenOnBoard1());
    whenModal("dwnload", [] {
        Dwnload& d = dwnload();
        d.dlall()->click();
        d.brddl()->click();
        d.box(transfer::Box::Sensor)->setChecked(true);
        d.dlapply()->click();
    });
    form1().mainWindow()->findChild<QAction*>("mnudl")->trigger();
    expectBoard2sOwn();
}


// What the user types for a board is that board's: in Timed Overrides every
// value typed is sent, equal to what another board (or the same board over
// an earlier connection) held or not, whether typed after the window's
// read or while it waits for its reply.
class TypedValues : public BoardOrigin {
protected:
    static QAction* hangupItem()
    {
        return form1().mainWindow()->findChild<QAction*>(QStringLiteral("mnuhangup"));
    }

    // Communications > Hangup, then a new connection to the same site:
    // through the same port, or through another one (the program cannot
    // tell it reaches the same boards).
    void hangupAndConnect(bool anotherPort = false, const QString& host = QStringLiteral("127.0.0.1"))
    {
        hangupItem()->trigger();
        ASSERT_EQ(form1().online, 0);
        if (anotherPort) {
            server2 = std::make_unique<boardsim::TcpServer>(site);
            ASSERT_TRUE(server2->listen());
        }
        ASSERT_NO_FATAL_FAILURE(connectAnew(anotherPort ? server2->port() : server->port(), host));
        form1().udstop = true;
    }

    // Edit, then the enable and every output's minutes typed as board 1
    // holds them: Enable, 7, 150 and 0 six times.
    static void editAndTypeBoard1sValues(Timeoverride& t)
    {
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        QTest::mouseClick(t.timoOption(1), Qt::LeftButton);
        const char* minutes[] = {"7", "150", "0", "0", "0", "0", "0", "0"};
        for (int n = 2; n <= 9; ++n)
            type(t.timoText(n), QString::fromLatin1(minutes[n - 2]));
    }

    // Runs `act` once, from the event loop, while the link waits for the
    // reply to a 46 that `board` received.
    static void whileTheReadWaits(boardsim::Board& board, std::function<void()> act)
    {
        auto* poll = new QTimer;
        poll->setInterval(1);
        QObject::connect(poll, &QTimer::timeout, [poll, &board, act] {
            if (framesWithCommand(board, 46).isEmpty() || !form6().busy())
                return;
            poll->stop();
            poll->deleteLater();
            act();
        });
        poll->start();
    }

    static const QByteArray& board1sValues()
    {
        static const QByteArray v = bytesOf({1, 7, 150, 0, 0, 0, 0, 0, 0});
        return v;
    }

    std::unique_ptr<boardsim::TcpServer> server2;
    // Another site at the same host and port; it outlives the fixture's
    // server, which ends in TearDown.
    std::unique_ptr<boardsim::Site> otherSite;
};

struct TypedCase {
    const char* name;
    bool onBoard2;         // board2.KVL clicked (board 2 silent to 46); else board 1 only
    bool duringTheRead;    // typed while the window's read waits for its reply
    bool hangupAfterRead;  // Hangup and Connect between the first read and the reopen
    bool hangupAfterTyped; // Hangup and Connect through another port between the typing and the Send
};

class TypedInTimedOverrides : public TypedValues, public ::testing::WithParamInterface<TypedCase> {};

TEST_P(TypedInTimedOverrides, EveryValueIsSent)
{
    const TypedCase c = GetParam();
    {
        ASSERT_NO_FATAL_FAILURE(timedOverridesReadOnBoard1());
        Timeoverride& t = timeoverride();
        if (c.onBoard2) {
            ASSERT_NO_FATAL_FAILURE(clickBoard2());
        }
        if (c.hangupAfterRead) {
            ASSERT_NO_FATAL_FAILURE(hangupAndConnect());
        }
        boardsim::Board& target = c.onBoard2 ? *b2 : *b1;
        // The reopened window's reads go unanswered.
        target.commands().remove(46);
        target.clearLog();
        Dialogs::clear();
        bool typed = false;
        if (c.duringTheRead)
            whileTheReadWaits(target, [&] {
                editAndTypeBoard1sValues(t);
                typed = true;
            });
        inWindow("timeoverride", [&] {
            if (c.duringTheRead) {
                ASSERT_TRUE(waitFor(60, [&] { return typed; }));
            } else {
                ASSERT_TRUE(waitFor(60, [&] { return framesWithCommand(target, 46).size() >= 2; }));
                ASSERT_NO_FATAL_FAILURE(editAndTypeBoard1sValues(t));
            }
            ASSERT_TRUE(settle(60));
            if (c.hangupAfterTyped) {
                ASSERT_NO_FATAL_FAILURE(hangupAndConnect(true));
            }
            t.saveall()->click();
            settle(60);
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            const QList<QByteArray> sent = framesWithCommand(target, 45);
            ASSERT_EQ(sent.size(), 1);
            EXPECT_EQ(sent[0].mid(4, 9).toHex(' '), board1sValues().toHex(' '));
            t.exitButton()->click();
        });
        if (c.onBoard2) {
            EXPECT_TRUE(framesWithCommand(*b1, 45).isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Roads, TypedInTimedOverrides,
    ::testing::Values(TypedCase{"Board2TypedAfterItsReadFailed", true, false, false, false},
                      TypedCase{"Board2TypedWhileItsReadWaits", true, true, false, false},
                      TypedCase{"Board1HangupAndConnectThenTyped", false, false, true, false},
                      TypedCase{"Board1TypedWhileTheReadWaitsThenConnectedThroughAnotherPort", false, true, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// Read on board 1 over "127.0.0.1", Hangup, Connect to the same board named
// "localhost"; the reopened window reads it (it now holds 8 minutes for
// output 1); Edit, one value typed, Send: the values read from this board
// over this connection go back to it with the one typed.
TEST_F(TypedValues, TheSameBoardNamedLocalhostGetsItsOwnValuesBack)
{
    if (!localhostKnown())
        GTEST_SKIP() << "this machine does not know the name localhost";
    ASSERT_NO_FATAL_FAILURE(timedOverridesReadOnBoard1());
    Timeoverride& t = timeoverride();
    ASSERT_NO_FATAL_FAILURE(hangupAndConnect(false, QStringLiteral("localhost")));
    b1->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({1, 8, 150, 0, 0, 0, 0, 0, 0}));
    b1->clearLog();
    Dialogs::clear();
    inWindow("timeoverride", [&] {
        ASSERT_TRUE(waitFor(60, [&t] { return t.timoText(2)->text().trimmed() == "08"; }));
        ASSERT_TRUE(waitFor(60, [] { return !form1().refreshRunning(); }));
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        type(t.timoText(3), "9");
        t.saveall()->click();
        settle(60);
        t.exitButton()->click();
    });
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    const QList<QByteArray> sent = framesWithCommand(*b1, 45);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0].mid(4, 9).toHex(' '), bytesOf({1, 8, 9, 0, 0, 0, 0, 0, 0}).toHex(' '));
    EXPECT_TRUE(framesWithCommand(*b2, 45).isEmpty());
}

// Read on board 1, Hangup; another site now answers at the same host and
// port, its board 1 silent to 46; Connect; the window reopened keeps what
// it read over the old connection. Edit, one value typed, Send: nothing
// goes, the refusal names what was read over another connection, and once
// every value is typed for this board, they go.
TEST_F(TypedValues, ABoardSilentAtTheSamePortGetsNoneOfTheValuesReadOverTheOldConnection)
{
    ASSERT_NO_FATAL_FAILURE(timedOverridesReadOnBoard1());
    Timeoverride& t = timeoverride();
    hangupItem()->trigger();
    ASSERT_EQ(form1().online, 0);
    const quint16 port = server->port();
    server.reset();
    otherSite = std::make_unique<boardsim::Site>();
    boardsim::Board* b = otherSite->add(1, boardsim::BoardKind::Main, 18);
    b->writeMemory(boardsim::kTimedOverrideMemory, bytesOf({0, 20, 30, 0, 0, 0, 0, 0, 0}));
    b->commands().remove(46);
    server = std::make_unique<boardsim::TcpServer>(*otherSite);
    ASSERT_TRUE(server->listen(port));
    ASSERT_NO_FATAL_FAILURE(connectAnew(port));
    form1().udstop = true;
    Dialogs::clear();
    inWindow("timeoverride", [&] {
        ASSERT_TRUE(waitFor(60, [b] { return framesWithCommand(*b, 46).size() >= 2; }));
        t.saveall()->click();
        ASSERT_EQ(t.saveall()->text(), "Send To Controller");
        type(t.timoText(3), "9");
        t.saveall()->click();
        settle(60);
        EXPECT_TRUE(framesWithCommand(*b, 45).isEmpty());
        ASSERT_EQ(Dialogs::shownTexts().size(), 1);
        const QString text = Dialogs::shownTexts()[0];
        EXPECT_TRUE(text.startsWith("Timed Overrides Send Was Not Carried Out: Enable/Disable, Output 1,"))
            << text.toStdString();
        EXPECT_TRUE(text.contains("Were Read From Another Board Or Over Another Connection")) << text.toStdString();
        EXPECT_EQ(t.saveall()->text(), "Send To Controller");

        // Every value typed for this board: those go.
        everyValueTypedGoesTo(t, *b);
        t.exitButton()->click();
    });
    EXPECT_TRUE(framesWithCommand(*b1, 45).isEmpty());
}

// Read on board 1 and untouched, then board2.KVL clicked: the refusal names
// the values that are not board 2's and a way past that works here.
TEST_F(TypedValues, TheRefusalNamesTheValuesOfAnotherBoard)
{
    ASSERT_NO_FATAL_FAILURE(timedOverridesReadOnBoard1());
    Timeoverride& t = timeoverride();
    ASSERT_NO_FATAL_FAILURE(clickBoard2());
    Dialogs::clear();
    inWindow("timeoverride", [&] {
        ASSERT_TRUE(waitFor(60, [this] { return framesWithCommand(*b2, 46).size() >= 2; }));
        t.saveall()->click();
        type(t.timoText(2), "9"); // one value typed: only the others are named
        t.saveall()->click();
        settle(60);
        t.exitButton()->click();
    });
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    const QString text = Dialogs::shownTexts()[0];
    EXPECT_TRUE(text.startsWith("Timed Overrides Send Was Not Carried Out: Enable/Disable, Output 2,")) << text.toStdString();
    EXPECT_FALSE(text.contains("Output 1,")) << text.toStdString();
    EXPECT_TRUE(text.endsWith("Exit And Open The Window Again To Read This Board, Or Type Them")) << text.toStdString();
    EXPECT_TRUE(framesWithCommand(*b2, 45).isEmpty());
}

// Holiday read on board 1 over TCP, then the link is lost ("Communications
// Error 40006"): Edit, one date changed, Send stores the edit in the board
// file, sends nothing and ends in view mode.
TEST_F(BoardOrigin, AnOfflineSendAfterALostLinkStoresTheEdit)
{
    QByteArray dates(38, '\0');
    dates[0] = 5;
    dates[1] = 17;
    b1->writeMemory(boardsim::kHolidayMemory, dates);
    ASSERT_NO_FATAL_FAILURE(writeBoardFiles());
    ASSERT_NO_FATAL_FAILURE(startOnBoard1());
    Holiday& h = holiday();
    inWindow("holiday", [&] {
        ASSERT_TRUE(waitFor(6, [&h] { return h.hsText(2)->text() == "17"; }));
        form6().tcpClient().close();
        ASSERT_TRUE(waitFor(60, [] { return form1().online != 1; }));
        ASSERT_TRUE(settle(60));
        ASSERT_FALSE(Dialogs::shownTexts().isEmpty());
        EXPECT_TRUE(Dialogs::shownTexts().last().startsWith("Communications Error  40006"))
            << Dialogs::shownTexts().join('|').toStdString();
        Dialogs::clear();
        b1->clearLog();
        h.saveall()->click();
        type(h.hsText(2), "18");
        h.saveall()->click();
        settle(60);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(h.saveall()->text(), "Edit");
        h.exitButton()->click();
    });
    EXPECT_EQ(boardFileRecord(homeFile("Plaza/board1.KVL"), 1).trimmed(), "5");
    EXPECT_EQ(boardFileRecord(homeFile("Plaza/board1.KVL"), 2).trimmed(), "18");
    EXPECT_TRUE(framesWithCommand(*b1, 24).isEmpty());
}

// Manual on board 2, silent to 48: a click on ON sends no 47 and says the
// ON was not carried out, once.
TEST_F(BoardOrigin, ManualsClickThatIsNotCarriedOutSaysSo)
{
    b2->commands().remove(48);
    ASSERT_NO_FATAL_FAILURE(writeBoardFiles());
    ASSERT_NO_FATAL_FAILURE(startOnBoard1());
    ASSERT_NO_FATAL_FAILURE(clickBoard2());
    b2->clearLog();
    Dialogs::clear();
    Manual& m = manual();
    inWindow("Manual", [&] {
        ASSERT_TRUE(settle(60));
        Dialogs::clear();
        m.control<QPushButton>("oneon")->click();
        settle(60);
        m.exitButton()->click();
    });
    EXPECT_TRUE(framesWithCommand(*b2, 47).isEmpty());
    EXPECT_FALSE(framesWithCommand(*b2, 48).isEmpty());
    ASSERT_EQ(Dialogs::shownTexts().size(), 1) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith("Manual ON/OFF ON For Output 1 Was Not Carried Out: "))
        << Dialogs::shownTexts()[0].toStdString();
}

} // namespace
