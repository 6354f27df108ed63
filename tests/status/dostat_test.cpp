// The "System Status" window against the simulated board through the link:
// opening, the tick through the window's timer, the buttons, the close rules
// and the board-file stepping.

#include "app/livedata.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "status/dostat.h"
#include "status/register.h"
#include "support/setupfixture.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

using namespace tvx;
using namespace tvx::test;

namespace {

class DostatWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        status::registerWindows();
        openjob().jobpath = homeFile("Site");
        form1().btype = 1;
        rec(1602) = "1";
    }
    void TearDown() override
    {
        if (d.isLoaded())
            d.discardControls();
        SetupTest::TearDown();
    }
    void open()
    {
        ASSERT_TRUE(openers::open("dostat"));
        ASSERT_TRUE(d.isLoaded());
        board->clearLog();
    }
    // Runs something while the board handles a command (inside the tick).
    void during(int cmd, std::function<void()> fn)
    {
        const boardsim::Handler old = *board->commands().find(cmd);
        board->commands().add(cmd, [old, fn](boardsim::Board& b, const boardsim::Request& r) {
            fn();
            return old(b, r);
        });
    }
    QString text(const char* name) { return d.control<QLineEdit>(name)->text(); }

    Dostat& d = dostat();
};

TEST_F(DostatWindow, OpensTicksAndShowsTheBoard)
{
    form1().globals.digiout[0] = "Fan";
    form1().globals.alog[0] = "Space";
    boardsim::setOutputBits(*board, 0x01);
    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({14}));
    open();
    EXPECT_EQ(d.form()->windowTitle().left(12), "Board Status");
    EXPECT_TRUE(d.control<QCheckBox>("autorec")->isChecked());
    EXPECT_TRUE(d.timerEnabled());
    EXPECT_EQ(form1().updatestat(), "ON");
    EXPECT_FALSE(form1().udstop);
    EXPECT_TRUE(d.control<QCheckBox>("globalenb")->isHidden());
    EXPECT_EQ(d.control<QLabel>("oiLabel1")->text(), "Fan");
    EXPECT_EQ(d.control<QLabel>("aiLabel1")->text(), "Space");

    d.ditimer_Timer();
    EXPECT_EQ(text("oiText9"), "ON");
    EXPECT_EQ(text("oiText10"), "OFF");
    EXPECT_EQ(d.control<QLabel>("control1")->text(), "Clockvane");
    EXPECT_EQ(d.control<QLabel>("boardtype")->text(), "PLM-100");
    EXPECT_EQ(d.control<QTabWidget>("SSTab1")->tabText(0), "Zentrova Status");
    EXPECT_EQ(text("diuptb"), "0,005");
    EXPECT_EQ(d.control<QPushButton>("iodone")->text(), "&Exit");
    EXPECT_EQ(board->requests().size(), 9);
    d.show();
    pumpEvents(30);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("dostat-window.png")));
}

TEST_F(DostatWindow, ResetNeedsLevelFourAndAStoppedUpdate)
{
    open();
    form1().passwordenb = 1;
    form1().pwlevel = 3;
    d.Command1_Click();
    form1().pwlevel = 4;
    d.Command1_Click();
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"You Must Have A Level 4 Password To Reset Meters",
                           "You must stop Update before Reseting Time Accumulation !"}));
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
    EXPECT_TRUE(board->requests().isEmpty());

    // A tick reads the time accumulation from the board; the update is
    // stopped, and the values typed then go.
    d.ditimer_Timer();
    d.control<QCheckBox>("autorec")->click();
    EXPECT_FALSE(d.timerEnabled());
    EXPECT_EQ(form1().updatestat(), "OFF");
    Dialogs::clear();
    d.control<QLineEdit>("oiText1")->setText("");
    QTest::keyClicks(d.control<QLineEdit>("oiText1"), "1000");
    d.control<QPushButton>("Command1")->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    ASSERT_EQ(framesOf(41).size(), 1);
    EXPECT_EQ(framesOf(41)[0].mid(7, 2), bytesOf({3, 232}));
    // A minor unit past its byte: the message, and nothing is sent.
    QTest::keyClicks(d.control<QLineEdit>("oiText2"), "999");
    d.control<QPushButton>("Command1")->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_EQ(framesOf(41).size(), 1);
}

TEST_F(DostatWindow, ExitDuringATickClosesOnlyAfterIt)
{
    open();
    // One press during the tick stops the timer; the window stays.
    during(30, [this] { d.iodone_Click(); });
    d.ditimer_Timer();
    EXPECT_TRUE(d.isLoaded());
    EXPECT_FALSE(d.timerEnabled());
    d.iodone_Click();
    EXPECT_FALSE(d.isLoaded());
    EXPECT_TRUE(form1().udstop);
    EXPECT_EQ(form1().updatestat(), "OFF");

    // Four presses during one tick: the message, and the window goes off
    // the screen at once; the unload waits for the tick's end instead of
    // pulling the window from under it.
    boardsim::addStatusCommands(*board);
    open();
    during(30, [this] {
        for (int i = 0; i < 4; ++i)
            d.iodone_Click();
        EXPECT_TRUE(d.isLoaded());
        EXPECT_FALSE(d.form()->isVisible());
    });
    d.ditimer_Timer();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Press Auto Update then Press Exit!!!!"});
    EXPECT_FALSE(d.isLoaded());
    // The reads after the presses were not sent, and the link is free again.
    EXPECT_EQ(framesOf(65).size(), 0);
    EXPECT_EQ(form6().flush, 0);
}

TEST_F(DostatWindow, BoardTypeButtonDuringACycle)
{
    open();
    during(42, [this] { d.mbtype_Click(1); });
    d.ditimer_Timer();
    EXPECT_EQ(framesOf(30).size(), 0); // the rest of the cycle was skipped
    EXPECT_EQ(form1().btype, 2);
    EXPECT_EQ(fileRecord(1602), "2");
    EXPECT_EQ(form6().flush, 0);
}

TEST_F(DostatWindow, GlobalEnableLengthensTheTickAndWritesTheFlag)
{
    open();
    EXPECT_TRUE(d.control<QCheckBox>("globalenb")->isHidden());
    d.Frame3_DblClick();
    EXPECT_FALSE(d.control<QCheckBox>("globalenb")->isHidden());
    d.control<QCheckBox>("globalenb")->setChecked(true);
    board->writeMemory(6 * 256 + 78, bytesOf({9}));
    d.ditimer_Timer();
    EXPECT_EQ(d.intervalMs(), 1500);
    EXPECT_EQ(board->peek(6 * 256 + 78), 0);
    d.control<QCheckBox>("globalenb")->setChecked(false);
    d.ditimer_Timer();
    EXPECT_EQ(d.intervalMs(), 1000);
}

TEST_F(DostatWindow, AutonextFindsTheBoardOrKeepsTheCurrentOne)
{
    QStringList records(1695);
    records[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(homeFile("Site/board3.KVL"), 128, records, nullptr));
    open();
    int wanted = 3;
    d.live().graphic.addresspos = [&wanted] { return wanted; };
    d.autonext();
    EXPECT_EQ(d.live().listcnt, 1);
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/board3.KVL"));
    EXPECT_EQ(timedate().address, 3);
    wanted = 9;
    d.autonext();
    EXPECT_EQ(d.live().listcnt, 1);
    EXPECT_EQ(timedate().address, 3);
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/board3.KVL"));
    // Closing hands the stepped board back to the main window.
    d.iodone_Click();
    d.iodone_Click();
    d.iodone_Click();
    d.iodone_Click();
    EXPECT_EQ(form1().filecnt, 1);
}

// A file-manager copy naming board 3 sorts before its board's file: the
// graphic screen's board goes to site_003.KVL. Board 4, named by two plain
// names none has chosen, keeps the current board; Next stepping onto one of
// them asks, and Yes makes it board 4's.
TEST_F(DostatWindow, AutonextAndSteppingNeverTakeAFileThatIsNotItsBoards)
{
    QStringList records(1695);
    records[1601] = "1";
    for (const char* name : {"Copy of site_003.KVL", "site_003.KVL", "site_004.KVL", "x_004.KVL"})
        ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Site/") + name), 128, records, nullptr));
    open();
    int wanted = 3;
    d.live().graphic.addresspos = [&wanted] { return wanted; };
    d.autonext();
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/site_003.KVL"));
    EXPECT_EQ(timedate().address, 3);
    wanted = 4;
    d.autonext();
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/site_003.KVL"));
    EXPECT_EQ(timedate().address, 3);
    // The list: Copy of site_003.KVL, board1.KVL, site_003.KVL,
    // site_004.KVL, x_004.KVL.
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    d.donext_Click();
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/site_004.KVL"));
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith(
        "site_004.KVL And x_004.KVL Both Name Board 4, And One Board Has One File. Is site_004.KVL Board 4's File?"));
    EXPECT_EQ(timedate().address, 4);
    wanted = 3;
    d.autonext();
    wanted = 4;
    d.autonext();
    EXPECT_EQ(form1().boardFilePath(), homeFile("Site/site_004.KVL"));
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
}

TEST_F(DostatWindow, AnEnableFlagOfTwoLeavesBothButtonsClearAndIsSentBack)
{
    board->writeMemory(boardsim::kOutputStatusMemory, bytesOf({0, 1}));
    open();
    d.ditimer_Timer();
    EXPECT_TRUE(d.control<QRadioButton>("oiOption1")->isChecked());
    board->writeMemory(boardsim::kOutputStatusMemory, bytesOf({0, 2}));
    d.ditimer_Timer();
    EXPECT_FALSE(d.control<QRadioButton>("oiOption1")->isChecked());
    EXPECT_FALSE(d.control<QRadioButton>("oiOption2")->isChecked());
    d.control<QCheckBox>("autorec")->click();
    board->clearLog();
    d.Command1_Click();
    ASSERT_EQ(framesOf(41).size(), 1);
    EXPECT_EQ(static_cast<int>(framesOf(41)[0][5]), 2);
}

TEST_F(DostatWindow, LiveValuesByNameForOtherWindows)
{
    board->writeMemory(boardsim::kReadingMemory, bytesOf({0x39, 0x30, 0x00, 0x00}));
    dataSetWindow("dostat")->run("meterreceive");
    EXPECT_EQ(livedata::value("kwhmeter1"), "12345");
    EXPECT_EQ(livedata::value("metercommflg"), "True");
    EXPECT_TRUE(livedata::setValue("setpoint8", "71.5"));
    EXPECT_EQ(d.live().setpoint[8], "71.5");
    EXPECT_TRUE(livedata::setValue("kwmeter2", "5"));
    EXPECT_EQ(d.live().kwmeter[2], "5");
    EXPECT_EQ(d.live().kwhmeter[2], "0000");
    EXPECT_TRUE(livedata::setValue("lvpos", "7"));
    EXPECT_TRUE(livedata::setValue("cmdenb", "128"));
    EXPECT_EQ(dataSetWindow("dostat")->intVariable("cmdenb"), 128);
    EXPECT_FALSE(livedata::setValue("adrcnt", "300"));
    EXPECT_FALSE(livedata::setValue("setpoint9", "1"));
    EXPECT_FALSE(livedata::value("nosuch"));
}

// A heat-pump variable written by name says whether it went: a value the
// variable cannot hold goes nowhere, with the range message.
TEST_F(DostatWindow, HeatPumpVariableWriteByNameReportsARefusedValue)
{
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    livedata::LiveData* live = livedata::liveData();
    ASSERT_NE(live, nullptr);
    // The box the writes go to, as a graphic screen names it.
    struct Restore {
        livedata::GraphicHooks hooks = livedata::graphicHooks();
        ~Restore() { livedata::setGraphicHooks(hooks); }
    } restore;
    int address = 1;
    livedata::GraphicHooks hooks = restore.hooks;
    hooks.lvaddress = [&address] { return address; };
    livedata::setGraphicHooks(hooks);
    struct Case {
        const char* var;
        const char* value;
        bool sent;
        int stored;
    } cases[] = {{"72", "7", true, 7}, {"72", "300", false, 7}, {"73", "-200", false, 0}, {"101", "5", true, 0}};
    for (const Case& c : cases) {
        Dialogs::clear();
        board->clearLog();
        ASSERT_TRUE(live->setVariable("lvpos", c.var));
        ASSERT_TRUE(live->setVariable("logicvardata", c.value));
        EXPECT_EQ(live->run("qorlogicloadvar"), c.sent) << c.var << "=" << c.value;
        EXPECT_EQ(box.vars[static_cast<std::size_t>(QString(c.var).toInt())], c.stored) << c.var << "=" << c.value;
        const QStringList said = c.sent ? QStringList{}
                                        : QStringList{"Transmit Error Setting May Be Out of Range  6  Overflow"};
        EXPECT_EQ(Dialogs::shownTexts(), said) << c.var << "=" << c.value;
        if (!c.sent) {
            EXPECT_TRUE(board->requests().isEmpty());
        }
    }
    // No box answers at that address: the write did not go either.
    address = 9;
    ASSERT_TRUE(live->setVariable("logicvardata", "9"));
    ASSERT_TRUE(live->setVariable("lvpos", "72"));
    EXPECT_FALSE(live->run("qorlogicloadvar"));
}

TEST_F(DostatWindow, AHiddenWindowUnloadsAfterItsTick)
{
    d.load();
    EXPECT_FALSE(d.isVisible());
    d.ditimer_Timer();
    EXPECT_FALSE(d.isLoaded());
}

} // namespace

TEST_F(DostatWindow, TicksTouchOnlyTheControlsWhoseValueChanged)
{
    boardsim::setOutputBits(*board, 0x00);
    open();
    d.show();
    d.ditimer_Timer();
    d.ditimer_Timer();
    pumpEvents(30);
    EXPECT_EQ(text("oiText9"), "OFF");

    // Ticks that bring the same values leave those controls alone.
    struct Count : QObject {
        QStringList touched;
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Paint || e->type() == QEvent::LayoutRequest)
                touched << o->objectName();
            return false;
        }
    } count;
    QTabBar* tabs = d.control<QTabWidget>("SSTab1")->tabBar();
    tabs->setObjectName("SSTab1 tabs");
    QList<QWidget*> watched = {tabs, d.control<QWidget>("oiText9"), d.control<QWidget>("oiText10"),
                               d.control<QWidget>("control1"), d.control<QWidget>("boardtype"),
                               d.control<QWidget>("aitb1")};
    for (QWidget* w : watched)
        w->installEventFilter(&count);
    for (int i = 0; i < 2; ++i) {
        d.ditimer_Timer();
        pumpEvents(30);
    }
    EXPECT_EQ(count.touched, QStringList());

    // A value that changes is shown.
    boardsim::setOutputBits(*board, 0x01);
    d.ditimer_Timer();
    pumpEvents(30);
    EXPECT_EQ(text("oiText9"), "ON");
    EXPECT_TRUE(count.touched.contains("oiText9"));
}
