// End to end: the program connected to the simulated board over a loopback
// TCP port, a job open, "Graphic View" from the menu, the status window's
// timer filling a logic-variable box from the board, and an edited value
// sent back with "Send To Controller".

#include "app/form1.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "common/recordfile.h"
#include "link/form6.h"
#include "screens/graphic.h"
#include "screens/graphics/graphicsfile.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class GraphicRoad : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        writePlantScreen();
    }
    // The job's board of address 1, as the screens' board stepping finds it.
    void connectAndOpenJob()
    {
        LiveRoad::connectAndOpenJob("Plaza_001.KVL");
        form1().setAddressbox("1");
    }
};

TEST_F(GraphicRoad, GraphicViewFromTheMenuShowsAndWritesALogicVariable)
{
    connectAndOpenJob();
    Form1& f = form1();
    board->writeMemory(24, bytesOf({0xE8, 0x03})); // 1000: shown as 100.0
    board->clearLog();
    QAction* item = f.mainWindow()->findChild<QAction*>("mnugraphic");
    ASSERT_NE(item, nullptr);
    item->trigger();
    Graphic& g = graphic();
    ASSERT_TRUE(g.isVisible());
    EXPECT_EQ(g.selector(0)->text(), "Plant");
    Dostat& d = dostat();
    EXPECT_TRUE(d.isLoaded());
    EXPECT_FALSE(d.isVisible());

    // The status window's timer reads the variable for the screen.
    ASSERT_TRUE(waitFor(20, [&g] { return g.box(101) && g.box(101)->text() == "100.0"; }));
    EXPECT_EQ(framesWithCommand(*board, 57).value(0), bytesOf({0x05, 0x01, 0x39, 0x03, 0x00, 0x18, 0x04, 0x61, 0x03}));

    QPushButton* edit = g.control<QPushButton>("edit");
    ASSERT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));
    edit->click();
    EXPECT_EQ(edit->text(), "Send To Controller");
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    g.box(101)->setText("72.5");
    board->clearLog();
    edit->click();
    EXPECT_EQ(edit->text(), "&Edit");
    EXPECT_EQ(framesWithCommand(*board, 60),
              QList<QByteArray>{bytesOf({0x05, 0x01, 0x3C, 0x05, 0x05, 0x00, 0x18, 0xD5, 0x02, 0x3E, 0x03})});
    EXPECT_EQ(board->readMemory(24, 2), bytesOf({0xD5, 0x02}));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    // Closing the graphic window unloads the hidden status window too.
    g.selector(33)->click();
    EXPECT_FALSE(g.isLoaded());
    EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

// A heat-pump variable the box cannot take fails the send with the range
// message and stays to be sent; a value it can take then goes.
TEST_F(GraphicRoad, ARefusedHeatPumpValueFailsTheSend)
{
    QStringList graphics(2001);
    graphics[100] = "102";
    graphics[101] = "0,QORLOGICVAR,Mode,1,72,2000,2000,855,285,101,0,0000";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.vars[72] = 1;
    connectAndOpenJob();
    graphic().show();
    Graphic& g = graphic();
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(20, [&g] { return g.box(101) && g.box(101)->text() == "1"; }));
    QPushButton* edit = g.control<QPushButton>("edit");
    ASSERT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));
    edit->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
    g.box(101)->setText("300");
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        Dialogs::clear();
        board->clearLog();
        edit->click();
        EXPECT_EQ(edit->text(), "Send To Controller");
        EXPECT_EQ(form1().combox(), "Data Transfer Failed");
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Transmit Error Setting May Be Out of Range  6  Overflow"});
        EXPECT_TRUE(framesWithCommand(*board, 142).isEmpty());
    }
    g.box(101)->setText("7");
    edit->click();
    EXPECT_EQ(edit->text(), "&Edit");
    EXPECT_EQ(box.vars[72], 7);
    g.selector(33)->click();
    EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

// Edit pressed while the second half of a heat-pump pair is being read: the
// pair's box keeps the value it showed and is not marked, so the send writes
// only the box the user typed into.
TEST_F(GraphicRoad, EditDuringAHeatPumpReadSendsOnlyWhatWasTyped)
{
    QStringList graphics(2001);
    graphics[100] = "103";
    graphics[101] = "0,QORLOGICVAR,Mode,1,72,2000,2000,855,285,101,0,0000";
    graphics[102] = "0,QORLOGICVAR,Compressor,1,80,3000,2000,855,285,102,0,0000";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    box.vars[72] = 7;
    box.vars[80] = 7; // 7 x 256 + 7 = 1799
    box.vars[81] = 7;
    connectAndOpenJob();
    graphic().show();
    Graphic& g = graphic();
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(20, [&g] { return g.box(102) && g.box(101)->text() == "7" && g.box(102)->text() == "179.9"; }));
    QPushButton* edit = g.control<QPushButton>("edit");
    ASSERT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));

    // The press comes while the box answers the next read of variable 81.
    const boardsim::Handler read = *board->commands().find(141);
    bool pressed = false;
    board->commands().add(141, [&](boardsim::Board& b, const boardsim::Request& r) {
        if (!pressed && r.data.size() == 1 && r.data[0] == 81) {
            pressed = true;
            edit->click();
        }
        return read(b, r);
    });
    ASSERT_TRUE(waitFor(20, [&] { return pressed && !d.live().ticking(); }));
    EXPECT_EQ(edit->text(), "Send To Controller");
    EXPECT_EQ(g.box(102)->text(), "179.9");

    g.box(101)->setText("8");
    board->clearLog();
    edit->click();
    EXPECT_EQ(edit->text(), "&Edit");
    const QList<QByteArray> writes = framesWithCommand(*board, 142);
    ASSERT_EQ(writes.size(), 1);
    EXPECT_EQ(writes[0].mid(4, 2), bytesOf({72, 8}));
    EXPECT_EQ(box.vars[72], 8);
    EXPECT_EQ(box.vars[80], 7);
    EXPECT_EQ(box.vars[81], 7);
    g.selector(33)->click();
    EXPECT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

// A setpoint entry goes back with the board's own setpoint set, read just
// before the write, in the length its firmware takes.
TEST_F(GraphicRoad, SetpointEntryIsWrittenAfterReadingTheBoardsOwnSet)
{
    QStringList graphics(2001);
    graphics[100] = "102";
    graphics[101] = "0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    connectAndOpenJob();
    const struct {
        int firmware;
        int set; // setpoint bytes in the read reply and the write
    } cases[] = {{20, 80}, {17, 56}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.firmware);
        board->setFirmware(c.firmware);
        form1().version_chk();
        const QByteArray memory(80, '\0');
        board->writeMemory(boardsim::kSetpointMemory, memory);
        graphic().show();
        Graphic& g = graphic();
        Dostat& d = dostat();
        ASSERT_TRUE(waitFor(20, [&g] { return g.box(101) && g.box(101)->text() != "NA"; }));
        QPushButton* edit = g.control<QPushButton>("edit");
        edit->click();
        ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
        const QString before = g.box(101)->text();
        g.box(101)->setText(QString::number(before.toDouble() + 5));
        board->clearLog();
        edit->click();
        EXPECT_EQ(edit->text(), "&Edit") << form1().combox().toStdString();
        // The read first, then the write of the whole set to board 1.
        ASSERT_GE(board->requests().size(), 2);
        EXPECT_EQ(board->requests().value(0), bytesOf({0x05, 0x01, 0x1B, 0x00, 0x24, 0x03}));
        const QList<QByteArray> writes = framesWithCommand(*board, 26);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(writes[0].size(), 4 + c.set + 6 + 2);
        EXPECT_EQ(static_cast<unsigned char>(writes[0][3]), c.set + 6);
        const QByteArray after = board->readMemory(boardsim::kSetpointMemory, c.set);
        EXPECT_EQ(after, writes[0].mid(4, c.set));
        EXPECT_NE(after, memory.left(c.set));
        g.selector(33)->click();
        ASSERT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
    }
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// Values typed on a screen in "Send To Controller" mode are the job's: the
// edit goes on through Hangup and Connect anew, and its Send reads the board
// over the new link and writes the value typed over what the board holds.
TEST_F(GraphicRoad, AnEditGoesOnThroughANewConnectionAndItsSendReadsTheBoardFirst)
{
    struct Case {
        const char* name;
        QString element;
        int memory; // where the board keeps the value
        QByteArray held;
    };
    const Case cases[] = {
        {"a logic variable", "0,LOGICVAR,Level,1,24,2000,2000,855,285,101,0,000.0", 24, bytesOf({0xE8, 0x03})},
        {"a setpoint", "0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000", boardsim::kSetpointMemory,
         QByteArray(80, '\0')},
    };
    connectAndOpenJob();
    Form1& f = form1();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList graphics(2001);
        graphics[100] = "102";
        graphics[101] = c.element;
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
        board->writeMemory(c.memory, c.held);
        graphic().show();
        Graphic& g = graphic();
        Dostat& d = dostat();
        ASSERT_TRUE(waitFor(20, [&g] { return g.box(101) && g.box(101)->text() != "NA" && !g.box(101)->text().isEmpty(); }));
        QPushButton* edit = g.control<QPushButton>("edit");
        ASSERT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));
        edit->click();
        ASSERT_EQ(edit->text(), "Send To Controller");
        ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
        g.box(101)->setText("72.5");

        f.mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
        ASSERT_EQ(f.online, 0);
        form6().newConnection();
        form6().tcpClient().connectToRemote();
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
        // Hangup leaves no TCP link in use: the new one is named again.
        form6().comm.internetflg = true;
        f.version_chk();
        f.setOnline(true);
        ASSERT_TRUE(settle(30));
        EXPECT_EQ(edit->text(), "Send To Controller");
        EXPECT_EQ(g.box(101)->text(), "72.5");

        board->clearLog();
        edit->click();
        ASSERT_TRUE(settle(60));
        EXPECT_EQ(edit->text(), "&Edit") << f.combox().toStdString();
        EXPECT_NE(board->readMemory(c.memory, c.held.size()).toHex(' '), c.held.toHex(' '));
        // The setpoint set is read over the new link before it is written.
        if (c.memory == boardsim::kSetpointMemory) {
            ASSERT_EQ(framesWithCommand(*board, 26).size(), 1);
            EXPECT_EQ(board->requests().value(0), bytesOf({0x05, 0x01, 0x1B, 0x00, 0x24, 0x03}));
        }
        g.selector(33)->click();
        ASSERT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
        Dialogs::clear();
    }
}

// A screen with a setpoint entry of board 1 and one of board 3, in a job of
// two board files (boards 1 and 2); board 3 answers on the line. The user
// types into both and sends: board 1's setpoints are read and written
// once, nothing at all goes to board 3, whose entry is named once as
// passed over, and the Send ends: the screen is in Edit with the refresh
// on, and a later Edit and Send writes board 1 once more.
TEST_F(GraphicRoad, AnEntryOfABoardWithNoFileIsPassedOverAndTheSendEnds)
{
    QStringList graphics(2001);
    graphics[100] = "103";
    graphics[101] = "0,SETPOINTDATA,Heat,1,1,2000,2600,655,255,101,0,0000";
    graphics[102] = "0,SETPOINTDATA,Zone,3,1,2000,3400,655,255,102,0,0000";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/graphics.txt"), 128, graphics, nullptr));
    board->addAddress(3);
    connectAndOpenJob();
    QStringList second(1695);
    second[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/Plaza_002.KVL"), 128, second, nullptr));
    board->writeMemory(boardsim::kSetpointMemory, QByteArray(80, '\0'));
    graphic().show();
    Graphic& g = graphic();
    Dostat& d = dostat();
    ASSERT_TRUE(waitFor(20, [&g] { return g.box(101) && g.box(101)->text() != "NA"; }));
    QPushButton* edit = g.control<QPushButton>("edit");
    const QString passed = "Typed Values Were Passed Over:\nBoard 3: Setpoints (Zone = 70): The Job Has No Board "
                           "File Of Board 3\nA Screen Writes Only The Boards Of The Job's Board Files.";
    for (int press = 0; press < 2; ++press) {
        SCOPED_TRACE(press);
        ASSERT_TRUE(waitFor(10, [edit] { return edit->isEnabled(); }));
        edit->click();
        ASSERT_EQ(edit->text(), "Send To Controller");
        ASSERT_TRUE(waitFor(10, [&d] { return !d.live().ticking(); }));
        g.box(101)->setText(QString::number(75 + press));
        g.box(102)->setText("70");
        board->clearLog();
        Dialogs::clear();
        edit->click();
        ASSERT_TRUE(settle(60));
        EXPECT_EQ(edit->text(), "&Edit") << form1().combox().toStdString();
        EXPECT_NE(form1().combox(), "Data Transfer Failed");
        const QList<QByteArray> writes = framesWithCommand(*board, 26);
        ASSERT_EQ(writes.size(), 1);
        EXPECT_EQ(static_cast<unsigned char>(writes[0][1]), 1);
        for (const QByteArray& r : board->requests())
            EXPECT_TRUE(r.size() < 2 || static_cast<unsigned char>(r[1]) != 3) << r.toHex(' ').toStdString();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{passed});
        // The refresh is on again.
        EXPECT_TRUE(d.timerEnabled());
    }
    g.selector(33)->click();
    ASSERT_TRUE(waitFor(10, [&d] { return !d.isLoaded(); }));
}

} // namespace
