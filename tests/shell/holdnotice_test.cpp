// End to end over a loopback TCP port: whatever window the user looks at, a
// request the link holds back for more than two seconds for a late reply
// still owed says so on the main window's status line, naming the board
// waited for, and the status line shows again what it showed before once
// the request has gone.

#include "app/form1.h"
#include "app/datasetwindow.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_zoneflash.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "screens/graphic.h"
#include "status/dostat.h"
#include "support/liveroadfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

struct Case {
    const char* window;
    int firstCommand; // the command of the window's first request on the road
    // Gets the board and the window ready (the window may already read).
    std::function<void(boardsim::Board&)> ready;
    // What the window does next: its requests go out after the hold.
    std::function<void()> road;
};

class HoldNotice : public LiveRoad, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        writePlantScreen();
        board->writeMemory(24, QByteArray::fromHex("E803")); // 1000: shown as 100.0
    }
};

// A memory read of board 1 whose reply begins late in its wait (three
// quarters of it) and stops after its first three bytes: the rest of a
// reply still coming as its wait ended holds every request, so the window's
// first request is held a reply wait and a twentieth past the read's wait
// (4 s on TCP). (A read left unanswered holds nothing on a board whose time
// is learnt: it has lost the frame; nor does a reply cut short long before
// its wait ended: its rest is not coming.)
void leaveAReplyBegun(boardsim::Board& board, int)
{
    boardsim::ReplyRule rule;
    rule.cmd = 57;
    rule.late = 0.75 * 4.0;
    rule.cut = 3;
    board.addRule(rule);
    TransferArray txd = makeTransfer();
    TransferArray rxd = makeTransfer();
    frameHeader().address = 1;
    frameHeader().header(txd, 57, 3, 8);
    txd[5] = 1;
    txd[6] = 0x2C;
    txd[7] = 2;
    form6().sendit(txd);
    form6().receive(rxd);
    ASSERT_TRUE(form6().failed());
    board.clearRules();
}

TEST_P(HoldNotice, AHoldOverTwoSecondsIsShownNamingTheBoardAndTheTextBeforeComesBack)
{
    const Case& c = GetParam();
    connectAndOpenJob("Plaza_001.KVL");
    form1().setAddressbox("1");
    c.ready(*board);
    ASSERT_FALSE(HasFatalFailure());
    QStringList shown;
    double longest = 0;
    QString before; // the status line as the hold began
    bool began = false;
    const auto a = QObject::connect(&form6(), &Form6::statusShown, [&](const QString& t) { shown << t; });
    const auto b = QObject::connect(&form6(), &Form6::holdTold, [&](int board, double s, bool over) {
        EXPECT_EQ(board, 1);
        if (!over && !began)
            before = form1().combox();
        began = true;
        longest = std::max(longest, s);
    });
    leaveAReplyBegun(*board, c.firstCommand);
    ASSERT_FALSE(HasFatalFailure());
    shown.clear();
    const qsizetype logged = board->log().size();
    c.road();
    QObject::disconnect(a);
    QObject::disconnect(b);

    ASSERT_GT(longest, Form6::kHoldShown);
    // The request held is the window's own, and it went out after the hold.
    ASSERT_LT(logged, board->log().size());
    EXPECT_FALSE(board->log()[logged].fromBoard);
    EXPECT_EQ(static_cast<std::uint8_t>(board->log()[logged].bytes[2]), c.firstCommand);
    const QString lead = QStringLiteral("Waiting For A Late Reply From Board 1 Before The Next Request...");
    EXPECT_TRUE(Form6::holdText(1, 3).startsWith(lead));
    // The seconds count from 1: a hold shown from its start never reads 0 s.
    EXPECT_EQ(Form6::holdText(1, 0), lead + QStringLiteral("1 s"));
    EXPECT_EQ(Form6::holdText(1, 2.3), lead + QStringLiteral("3 s"));
    for (const QString& t : shown)
        EXPECT_FALSE(t.startsWith(lead) && t.endsWith(QStringLiteral("...0 s"))) << t.toStdString();
    qsizetype first = 0;
    while (first < shown.size() && !shown[first].startsWith(lead))
        ++first;
    ASSERT_LT(first, shown.size()) << shown.join('\n').toStdString();
    qsizetype last = first;
    while (last + 1 < shown.size() && shown[last + 1].startsWith(lead))
        ++last;
    ASSERT_LT(last + 1, shown.size());
    EXPECT_EQ(shown[last + 1], before);
    EXPECT_FALSE(form1().combox().startsWith(lead));
}

const Case kCases[] = {
    {"BoardStatus", 7, // the clock
     [](boardsim::Board&) {
         form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
         ASSERT_TRUE(waitFor(20, [] { return dostat().isLoaded() && !dostat().live().ticking(); }));
         dostat().control<QCheckBox>("autorec")->click(); // its own timer off
     },
     [] { dostat().ditimer_Timer(); }},
    {"ZoneBoxPages", 108,
     [](boardsim::Board& board) {
         boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(board);
         box.version[2] = 0x2302;
         board.commands().remove(7);
         form1().btype = 0;
         form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
         Dostat& d = dostat();
         ASSERT_TRUE(waitFor(20, [&d] { return form1().btype == 2 && !d.live().ticking(); }));
         d.control<QCheckBox>("autorec")->click();
     },
     [] { dostat().ditimer_Timer(); }},
    {"GraphicScreen", 7, // the clock
     [](boardsim::Board& board) {
         form1().mainWindow()->findChild<QAction*>("mnugraphic")->trigger();
         ASSERT_TRUE(waitFor(20, [] {
             Graphic& g = graphic();
             return g.box(101) && g.box(101)->text() == "100.0" && !dostat().live().ticking();
         }));
         dostat().control<QCheckBox>("autorec")->click(); // the refresh tick by hand
         board.writeMemory(24, QByteArray::fromHex("4C04")); // 1100: shown as 110.0
     },
     [] {
         dostat().ditimer_Timer();
         ASSERT_TRUE(waitFor(20, [] { return graphic().box(101)->text() == "110.0" && !dostat().live().ticking(); }));
     }},
    {"DataSetWindow", 25,
     [](boardsim::Board& board) { boardsim::addHolidayCommands(board); },
     [] {
         DataSetWindow* w = dataSetWindow(QStringLiteral("holiday"));
         ASSERT_NE(w, nullptr);
         w->run(QStringLiteral("hsreceive"));
     }},
};

INSTANTIATE_TEST_SUITE_P(EachKindOfWindow, HoldNotice, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.window); });

} // namespace
