// End to end over a loopback TCP port: what Board Status read from one
// board and keeps in its boxes (the time accumulation) belongs to that board
// and to the link it was read over. After a board-file switch or a new
// connection, "&Reset" writes nothing of it: it is refused, saying why, until
// the open board has been read; then it writes what was read from that board
// and typed for it.

#include "app/form1.h"
#include "boardsim/commands_status.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "shell/toolbar.h"
#include "support/busyroadfixture.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

// The accumulator block as the board holds it (from the enable flag on):
// enable, then minor, major high, major low of accumulators 1-4.
const QByteArray kBoard1Counts = bytesOf({1, 30, 1, 44, 0, 0, 7, 0, 0, 0, 0, 0, 0});
const QByteArray kBoard2Counts = bytesOf({0, 12, 3, 40, 2, 0, 0, 0, 0, 0, 0, 0, 0});

class KeptState : public BusyRoad {
protected:
    void SetUp() override
    {
        BusyRoad::SetUp();
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        board->addAddress(2);
        board->writeMemory(boardsim::kOutputStatusMemory + 1, kBoard1Counts);
    }

    // Plaza holds board1.KVL and board2.KVL; board1.KVL is open and Board
    // Status has read it.
    Dostat& boardStatusOnBoard1()
    {
        QStringList records(1695);
        records[1601] = "1";
        EXPECT_TRUE(record::writeTextFile(homeFile("Plaza/board2.KVL"), 128, records, nullptr));
        connectAndOpenJob("board1.KVL");
        Form1& f = form1();
        f.getpath();
        f.jobfile()->setListIndex(0);
        f.filecnt = 0;
        Dostat& d = openBoardStatus();
        EXPECT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
        Dialogs::clear();
        return d;
    }

    // Auto - Update unticked once the running tick is over.
    static void stopUpdate(Dostat& d)
    {
        ASSERT_TRUE(pumpUntil(60, [&d] { return !d.live().ticking(); }));
        if (d.control<QCheckBox>("autorec")->isChecked())
            d.control<QCheckBox>("autorec")->click();
        ASSERT_TRUE(pumpUntil(60, [&d] { return !d.live().ticking(); }));
    }
    static void typeInto(Dostat& d, const char* box, const QString& text)
    {
        d.control<QLineEdit>(box)->clear();
        QTest::keyClicks(d.control<QLineEdit>(box), text);
    }
    static void pressReset(Dostat& d)
    {
        d.control<QPushButton>("Command1")->click();
        settle(60);
    }
    // Auto - Update unticked, then Reset: refused, saying why, and nothing
    // written; the window is closed after.
    void expectResetRefused(Dostat& d)
    {
        ASSERT_NO_FATAL_FAILURE(stopUpdate(d));
        board->clearLog();
        Dialogs::clear();
        pressReset(d);
        EXPECT_TRUE(framesWithCommand(*board, 41).isEmpty());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(Dostat::kResetNotRead)});
        closeBoardStatus();
    }
    // The data of the accumulator writes the board received, by address.
    QList<QByteArray> resetsTo(int address) const
    {
        QList<QByteArray> out;
        for (const QByteArray& f : framesWithCommand(*board, 41))
            if (static_cast<std::uint8_t>(f[1]) == address)
                out << f.mid(4, f.size() - 6);
        return out;
    }
};

// The Reset as the Part has it, with nobody switching: board 1's counts as
// read, the first accumulator as typed (300.6: high 1, low 44.6 sent as 45).
TEST_F(KeptState, ResetWithoutASwitchWritesWhatWasReadAndTyped)
{
    Dostat& d = boardStatusOnBoard1();
    ASSERT_NO_FATAL_FAILURE(stopUpdate(d));
    typeInto(d, "oiText1", "300.6");
    board->clearLog();
    pressReset(d);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    ASSERT_EQ(resetsTo(1).size(), 1);
    EXPECT_EQ(resetsTo(1)[0].left(14), bytesOf({0, 1, 30, 1, 45, 0, 0, 7, 0, 0, 0, 0, 0, 0}));
    closeBoardStatus();
}

// Board 1 read, Auto - Update unticked, 300.6 typed; then the board file or
// the link changes by each road. Reset writes nothing and says why; once the
// open board is read again, Reset writes that board's own counts.
TEST_F(KeptState, ResetAfterASwitchOrANewConnectionWritesNothingOfTheBoardBefore)
{
    struct Case {
        const char* name;
        std::function<void()> change;
        int address; // the board open afterwards
    };
    const Case cases[] = {
        {"board2.KVL clicked in the main list",
         [] {
             form1().jobfile()->setListIndex(1);
             toolbar::jobfile_Click();
         },
         2},
        {"Next Board File on the toolbar", [] { toolbar::buttonClick("nextfile"); }, 2},
        {"the window's own next board", [] { dostat().donext_Click(); }, 2},
        {"Hangup, Connect anew, board1.KVL clicked again",
         [this] {
             menuItem("mnuhangup")->trigger();
             Form6& f6 = form6();
             f6.newConnection();
             f6.tcpClient().connectToRemote();
             ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
             // Hangup leaves no TCP link in use: the new one is named again.
             f6.comm.internetflg = true;
             form1().version_chk();
             form1().setOnline(true);
             form1().jobfile()->setListIndex(0);
             toolbar::jobfile_Click();
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        board->writeMemory(boardsim::kOutputStatusMemory + 1, kBoard1Counts);
        Dostat& d = boardStatusOnBoard1();
        ASSERT_NO_FATAL_FAILURE(stopUpdate(d));
        typeInto(d, "oiText1", "300.6");
        ASSERT_NO_FATAL_FAILURE(c.change());
        ASSERT_TRUE(settle(60));
        ASSERT_EQ(timedate().address, c.address);
        // The board open now holds other counts.
        board->writeMemory(boardsim::kOutputStatusMemory + 1, kBoard2Counts);
        board->clearLog();
        Dialogs::clear();

        pressReset(d);
        EXPECT_TRUE(framesWithCommand(*board, 41).isEmpty());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(Dostat::kResetNotRead)});
        EXPECT_EQ(d.control<QLineEdit>("oiText1")->text(), "");

        // Read again, then Reset: the open board's own counts.
        d.control<QCheckBox>("autorec")->click();
        ASSERT_TRUE(pumpUntil(60, [&] { return !framesWithCommand(*board, 42).isEmpty(); }));
        ASSERT_NO_FATAL_FAILURE(stopUpdate(d));
        ASSERT_EQ(d.control<QLineEdit>("oiText1")->text(), "808");
        Dialogs::clear();
        board->clearLog();
        pressReset(d);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        const QList<QByteArray> sent = resetsTo(c.address);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent[0].left(14), QByteArray(1, '\0') + kBoard2Counts);
        EXPECT_EQ(framesWithCommand(*board, 41).size(), 1);

        closeBoardStatus();
        form6().tcpClient().close();
        Dialogs::clear();
    }
}

} // namespace

namespace {

// The board leaves a command unanswered for one address: that board is
// silent to the window's read, the other answers.
void silentTo(boardsim::Board& board, int cmd, int address)
{
    const boardsim::Handler* h = board.commands().find(cmd);
    ASSERT_NE(h, nullptr);
    board.commands().add(cmd, [inner = *h, address](boardsim::Board& b,
                                                   const boardsim::Request& r) -> std::optional<QByteArray> {
        if (r.address == address)
            return std::nullopt;
        return inner(b, r);
    });
}

} // namespace

// Board Status read on board 1 and closed; board2.KVL clicked, board 2 silent
// to 42; Board Status opened again, Auto - Update unticked, Reset: the zeros
// the window starts from were read from no board, so nothing is written.
TEST_F(KeptState, ResetAfterAClosedWindowSwitchWritesNothingUnread)
{
    Dostat& d = boardStatusOnBoard1();
    closeBoardStatus();
    ASSERT_NO_FATAL_FAILURE(silentTo(*board, 42, 2));
    form1().jobfile()->setListIndex(1);
    toolbar::jobfile_Click();
    ASSERT_TRUE(settle(60));
    ASSERT_EQ(timedate().address, 2);
    openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&] { return !framesWithCommand(*board, 42).isEmpty() || d.live().idleflg == 1; }));
    expectResetRefused(d);
}

// Right after connecting, board 1 silent to 42: Board Status opened, Auto -
// Update unticked, Reset writes nothing.
TEST_F(KeptState, ResetOnAFirstOpenOfASilentBoardWritesNothing)
{
    ASSERT_NO_FATAL_FAILURE(silentTo(*board, 42, 1));
    connectAndOpenJob("board1.KVL");
    Dostat& d = openBoardStatus();
    ASSERT_TRUE(pumpUntil(60, [&] { return !framesWithCommand(*board, 42).isEmpty(); }));
    expectResetRefused(d);
}
