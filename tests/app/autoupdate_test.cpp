// The periodic refresh, send-all and the alarm-memory services against the
// simulated board.

#include "app/fakedataset.h"
#include "app/form1.h"
#include "app/refresh.h"
#include "link/tcpclient.h"
#include "support/linkfixture.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QPixmap>
#include <QTimer>
#include <map>
#include <set>

using namespace tvx;
using namespace tvx::test;

namespace {
// Tag types that give Fake its window name, one for each fake window the tests load.
struct HolidayName {
    static constexpr const char* value = "holiday";
};
struct LeadlagName {
    static constexpr const char* value = "leadlag";
};
struct AnalogName {
    static constexpr const char* value = "analogout";
};

// Each test talks to a simulated board over loopback TCP, with the program online and a board file
// open; commands 24, 64 and 66 are counted in sends and refused when listed in refuse.
class MainTasks : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The board answers over loopback TCP; real sockets need real time,
        // so the clock runs 50 times fast (a 4 s reply wait is 80 ms).
        setTimeScale(0.02);
        form6().plugCarrier(LinkKind::Serial, nullptr);
        server = std::make_unique<boardsim::TcpServer>(*board);
        ASSERT_TRUE(server->listen());
        Form6& link = form6();
        link.comm.internetflg = true;
        link.comm.spvipaddress = "127.0.0.1";
        link.comm.spvport = server->port();
        link.tcpClient().setRemoteHost("127.0.0.1");
        link.tcpClient().setRemotePort(server->port());
        link.tcpClient().connectToRemote();
        // Setup stops here unless the client reaches the Connected state.
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
        // The log is cleared so each test's checks start from an empty call log.
        callLog().clear();
        Form1& f = form1();
        f.online = 1;
        // udstop true lets the refresh ticks read; a test below sets it false to stop them.
        f.udstop = true;
        // A job's board file is open: the refresh and the sends need one.
        ASSERT_TRUE(QDir(home()).mkpath("Site"));
        ASSERT_TRUE(QFile(homeFile("Site/board1.KVL")).open(QIODevice::WriteOnly));
        ASSERT_TRUE(form1().openBoardFile(homeFile("Site/board1.KVL")));
        // The board takes holidays (24) and lead-lag data (64).
        for (int cmd : {24, 64, 66})
            board->commands().add(cmd, [this, cmd](boardsim::Board&, const boardsim::Request&) {
                // Each call is counted, refused or not, so sends[cmd] is the number of tries.
                ++sends[cmd];
                return refuse.count(cmd) ? boardsim::Board::nak() : boardsim::Board::ack();
            });
    }
    // A fake window whose send routine makes a real exchange.
    template <class W> W& windowSending(const char* routine, int cmd)
    {
        // The named routine makes one real exchange of command cmd with four bytes of 1, so a send
        // through this window reaches the simulated board.
        W& w = win<W>();
        w.onRoutine(QString::fromLatin1(routine), [this, cmd] { exchange(cmd, QByteArray(4, '\1'), 1); });
        w.load();
        return w;
    }
    void TearDown() override
    {
        // The client closes before the base teardown, and the server is released last, once the
        // link no longer uses it.
        form6().tcpClient().close();
        form6().comm.internetflg = false;
        LinkTest::TearDown();
        server.reset();
    }
    std::unique_ptr<boardsim::TcpServer> server;
    std::map<int, int> sends;
    std::set<int> refuse;
};
} // namespace

TEST_F(MainTasks, RefreshReadsEveryLoadedWindowAndMarksItsExitButton)
{
    auto& hol = win<Fake<HolidayName>>();
    hol.show();
    auto& ll = win<Fake<LeadlagName>>();
    ll.show();
    QStringList seen;
    // The holiday read records its exit button's text, back colour and updone at that moment; the
    // lead-lag read records only updone.
    hol.onRoutine("hsreceive", [&] {
        QAbstractButton* b = hol.exitButton();
        seen << QStringLiteral("%1 %2 %3").arg(b->text()).arg(refresh::backColor(b)).arg(form1().updone);
    });
    ll.onRoutine("llreceive", [&] { seen << QStringLiteral("ll %1").arg(form1().updone); });

    form1().Timer1()->start();
    const double start = programSeconds();
    waitFor(60, [&] { return seen.size() >= 2; });
    EXPECT_GE(programSeconds() - start, 1.9); // the first tick comes after 2 s
    ASSERT_GE(seen.size(), 2);
    // During the first read the exit button shows &Updating with colour 255 and updone is 1; after
    // the pass it is back to &Exit with 65280.
    EXPECT_EQ(seen[0], "&Updating 255 1");
    EXPECT_EQ(seen[1], "ll 0"); // updone covers only the first read of a pass
    EXPECT_EQ(hol.exitButton()->text(), "&Exit");
    EXPECT_EQ(refresh::backColor(hol.exitButton()), 65280);

    // While a window edits (udstop False) the ticks read nothing.
    form1().udstop = false;
    // The short wait lets a tick already under way finish before seen is cleared; 4.5 s is more
    // than twice the 2 s the first tick took.
    Wait(0.1);
    seen.clear();
    Wait(4.5);
    EXPECT_TRUE(seen.isEmpty());
    form1().Timer1()->stop();
}

// Under a box that waits for the user the refresh makes no pass; once the
// box has gone it goes on.
TEST_F(MainTasks, NoRefreshPassUnderAMessageBox)
{
    auto& hol = win<Fake<HolidayName>>();
    hol.show();
    int reads = 0;
    hol.onRoutine("hsreceive", [&] { ++reads; });
    form1().Timer1()->start();
    // The box stays up for 6.5 s with no read meanwhile, and a read must follow within the wait
    // once it has closed.
    showRealBoxFor(QStringLiteral("Supply Fan Failure"), 6.5);
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(waitFor(60, [&] { return reads > 0; }));
    form1().Timer1()->stop();
}

TEST_F(MainTasks, RefreshUnloadsAHiddenWindowAfterReadingIt)
{
    auto& hol = win<Fake<HolidayName>>();
    hol.load(); // loaded, never shown
    int reads = 0;
    hol.onRoutine("hsreceive", [&] { ++reads; });
    // autoupdate is called directly here, without the timer; the second pass finds the unloaded
    // window and reads nothing.
    form1().autoupdate();
    EXPECT_EQ(reads, 1);
    EXPECT_FALSE(hol.isLoaded());
    form1().autoupdate();
    EXPECT_EQ(reads, 1);
}

TEST_F(MainTasks, RefreshSurvivesAWindowUnloadingDuringThePass)
{
    auto& hol = win<Fake<HolidayName>>();
    auto& ll = win<Fake<LeadlagName>>();
    hol.show();
    ll.show();
    // Unloading the lead-lag window from inside the holiday read: the pass must show no dialog,
    // leave updone false and no longer be running.
    hol.onRoutine("hsreceive", [&] { ll.unload(); });
    form1().autoupdate();
    EXPECT_FALSE(ll.isLoaded());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(form1().updone);
    EXPECT_FALSE(form1().refreshRunning());
}

TEST_F(MainTasks, SendAllRetriesAndReportsAFailure)
{
    // tryagain 2 gives three tries of the refused holiday send while lead-lag succeeds at once;
    // the whole send still reports failure with one critical box.
    form1().globals.tryagain = 2;
    windowSending<Fake<HolidayName>>("hsload", 24);
    windowSending<Fake<LeadlagName>>("llload", 64);
    refuse.insert(24); // the board refuses the holidays every time
    form1().savetoboard();
    EXPECT_EQ(sends[24], 3); // retry count + 1 tries
    EXPECT_EQ(sends[64], 1);
    EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed Please Try Again!"});
    EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
    EXPECT_TRUE(form1().udstop);
    EXPECT_EQ(form1().updatestat(), "OFF");
}

TEST_F(MainTasks, SendAllSucceedsAndSkipsWindowsTheFirmwareLacks)
{
    form1().globals.tryagain = 0;
    windowSending<Fake<HolidayName>>("hsload", 24);
    windowSending<Fake<AnalogName>>("aoload", 66);
    // With firmware 5 the analog-output window is left out, so command 66 never reaches the board
    // and the send still counts as successful.
    board->setFirmware(5); // analog outputs need firmware 6
    form1().savetoboard();
    EXPECT_EQ(sends[24], 1);
    EXPECT_EQ(sends[66], 0);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(MainTasks, SendAllWithNothingLoadedStillChecksTheVersion)
{
    // udstop starts false to show that the send sets it true even with no window loaded.
    form1().udstop = false;
    form1().savetoboard();
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_EQ(form1().version(), "018");
    EXPECT_TRUE(form1().udstop);
    ASSERT_FALSE(board->requests().isEmpty());
    // The version check is the first request sent, and its frame is checked byte for byte.
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
}

TEST_F(MainTasks, AlarmMemoryFrames)
{
    Form1& f = form1();
    board->addAddress(2);
    board->addAddress(3);
    // Cell 60773 of the board holds 1; alm_adr picks board 3 and almpos that cell, so almreceive
    // reads it into almdat and the alarm picture goes on.
    board->poke(60773, 1);
    f.alm_adr = 3;
    f.almpos = 60773;
    f.almdatareturn = 1;
    f.almreceive();
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x03, 0x39, 0x03, 0xED, 0x65, 0x01, 0x9A, 0x03}));
    EXPECT_EQ(board->replies()[0].size(), 7);
    EXPECT_EQ(f.almdat, 1);
    EXPECT_TRUE(f.alarmPicture());
    EXPECT_EQ(timedate().address, 1); // the current board stays

    board->clearLog();
    f.alm_adr = 2;
    // almreset on board 2 writes 0 to the same cell, as peek confirms.
    f.almreset();
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x02, 0x3C, 0x04, 0x04, 0xED, 0x65, 0x00, 0xA0, 0x03}));
    EXPECT_EQ(board->peek(60773), 0);

    board->clearLog();
    // clearLog before each call makes that call's frame the first request.
    f.enableglobalflg();
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x3C, 0x04, 0x04, 0x06, 0x4E, 0x00, 0xA1, 0x03}));
}

TEST_F(MainTasks, SilentBoardGetsThreeAlarmReadsAndOneReset)
{
    Form1& f = form1();
    // With the board silent, almreceive gives up after three requests and almdat keeps its old 7.
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    f.alm_adr = 1;
    f.almpos = 100;
    f.almdatareturn = 1;
    f.almdat = 7;
    f.almreceive();
    EXPECT_EQ(board->requests().size(), 3);
    EXPECT_EQ(f.almdat, 7);
    EXPECT_FALSE(f.alarmPicture());
    board->clearLog();
    // almreset makes a single try and leaves the link failed.
    f.almreset();
    EXPECT_EQ(board->requests().size(), 1);
    EXPECT_TRUE(form6().failed());
}

namespace {
// The heater set-up window as the refresh sees it: its flags and buttons.
class FakeHeater : public DataSetWindow {
public:
    static constexpr const char* kName = "tolvanex";
    // Exposes the flags by name as the heater window's variables and counts each routine call; the
    // read-failed routine also clears the pending send.
    FakeHeater() : DataSetWindow(QString::fromLatin1(kName))
    {
        addIntVariable(
            "tolvanexstop", [this] { return stop; }, [this](int v) { stop = v; });
        addIntVariable(
            "tvxsendflg", [this] { return sendflg; }, [this](int v) { sendflg = v; });
        addRoutine("tvxdisplay", [this] { ++displays; });
        addIntVariable(
            "tvxreadfirst", [this] { return readfirst; }, [this](int v) { readfirst = v; });
        addRoutine("tvxreadtaken", [this] { ++taken; });
        addRoutine("tvxreadfailed", [this] {
            ++readFailed;
            sendflg = 0;
        });
    }
    QAbstractButton* exitButton() override { return control<QPushButton>("exitall"); }
    int stop = 0, sendflg = 0, displays = 0;
    int readfirst = 0, taken = 0, readFailed = 0;

protected:
    // Only the two buttons and the cframe widget, found by object name.
    QWidget* createForm() override
    {
        auto* f = new QWidget;
        auto* l = new QVBoxLayout(f);
        for (const char* b : {"saveall", "exitall"}) {
            auto* p = new QPushButton(QString::fromLatin1(b), f);
            p->setObjectName(QString::fromLatin1(b));
            l->addWidget(p);
        }
        auto* frame = new QWidget(f);
        frame->setObjectName("cframe");
        l->addWidget(frame);
        return f;
    }
};
} // namespace

TEST_F(MainTasks, HeaterWindowIsReadAndItsPendingSendMade)
{
    FakeHeater& h = win<FakeHeater>();
    h.show();
    form1().autoupdate();
    EXPECT_EQ(h.displays, 1);

    // In edit mode it is not read, but a pending send goes out.
    h.stop = 1;
    h.sendflg = 1;
    form1().autoupdate();
    EXPECT_EQ(h.displays, 1);
    EXPECT_EQ(h.stop, 0);
    EXPECT_EQ(h.sendflg, 0);
    EXPECT_EQ(h.control<QPushButton>("saveall")->text(), "Edit");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// A pending send of values read over another connection: the board is
// read first (107), even in edit mode; the send (106) follows only when it
// answered, after the window has taken the reply.
TEST_F(MainTasks, AHeaterSendOfValuesReadOverAnotherConnectionReadsTheBoardFirst)
{
    struct Case {
        const char* name;
        bool answers;
        std::vector<int> commands;
    };
    // The answered case expects commands 7, 107 and 106 in order; with 107 never answered, 106 is
    // not sent.
    const Case cases[] = {{"answered", true, {7, 107, 106}}, {"silent", false, {7, 107}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeHeater& h = win<FakeHeater>();
        h.show();
        h.stop = 1;
        h.sendflg = 1;
        h.readfirst = 1;
        h.taken = h.readFailed = h.displays = 0;
        board->clearRules();
        if (!c.answers) {
            boardsim::ReplyRule silent;
            silent.cmd = 107;
            silent.never = true;
            board->addRule(silent);
        }
        board->clearLog();
        form1().autoupdate();
        std::vector<int> commands;
        // Byte 2 of each request frame is taken as its command number.
        for (const QByteArray& r : board->requests())
            commands.push_back(static_cast<std::uint8_t>(r[2]));
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(h.taken, c.answers ? 1 : 0);
        EXPECT_EQ(h.readFailed, c.answers ? 0 : 1);
        EXPECT_EQ(h.displays, 0);
        EXPECT_EQ(h.sendflg, 0);
        // readfirst is cleared and the window unloaded, so the next case starts from a fresh load.
        h.readfirst = 0;
        h.unload();
    }
}

TEST_F(MainTasks, FailedHeaterSendIsReportedAndEditModeKept)
{
    FakeHeater& h = win<FakeHeater>();
    h.show();
    h.stop = 1;
    h.sendflg = 1;
    // Every frame is refused, so the send fails: one message, edit mode kept, and the pending flag
    // still cleared so the next pass does not resend.
    board->inject({boardsim::Fault::Nak, -1, 0, -1});
    form1().autoupdate();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed Please Try Again!"});
    EXPECT_EQ(h.stop, 1); // still editing
    EXPECT_EQ(h.sendflg, 0);
    form1().autoupdate(); // no automatic resend, no second message
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
}

TEST_F(MainTasks, ScreenshotOfTheMainWindowWhenConnected)
{
    prepareProgramFolder(); // the pictures
    Form1& f = form1();
    QMainWindow* w = f.mainWindow();
    w->findChild<QLabel*>("Image1")->setPixmap(QPixmap(inProgramFolder("background.png")));
    w->resize(1024, 700);
    w->show();
    f.setLinestat("ON LINE");
    // version_chk queries the board so that panel 5 shows its version.
    f.version_chk();
    f.setCombox("ON LINE");
    f.setPanel(6, "2400");
    f.setPanel(7, "01");
    f.setAlarmPicture(false);
    pumpEvents(50);
    EXPECT_EQ(f.panel(1), "Status: ON LINE");
    EXPECT_EQ(f.panel(5), "Version: 018");
    EXPECT_FALSE(f.panel(3).isEmpty()); // the board's weekday, date and time
    // Only the grab's width is checked; the picture is saved to look at.
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(shot.width(), w->width());
    // Next to the test program, in the build folder.
    shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("main-window.png"));
}
