// End to end over a loopback TCP port, against the simulated site (a VAV
// box at 3, a heat-pump box at 4, main board 1 keeping the boxes'
// setbacks): what the zone-box page keeps for the open box (an edit, a
// calibration unlock, a chosen override or meter reset) ends when another
// board file is opened or the link is hung up and connected anew. Nothing
// of it reaches a box afterwards; the page shows that it ended.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/site.h"
#include "boardsim/transports.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "shell/toolbar.h"
#include "status/dostat.h"
#include "status/zones/pagewatch.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>
#include <set>

using namespace tvx;
using namespace tvx::test;

namespace {

int commandOf(const QByteArray& frame)
{
    return frame.size() >= 4 ? static_cast<std::uint8_t>(frame[2]) : -1;
}

// Every write of a zone box's set-up, calibration and overrides, and the
// setback tables in main board 1's memory.
const std::set<int> kWrites = {60, 109, 111, 113, 114, 115, 116, 117, 125, 127, 129, 136, 138, 139, 142, 145};

// A control of the zone-box page of Board Status.
template <class T> T* onPage(const QString& name)
{
    return dostat().form()->findChild<QWidget*>("zonepage")->findChild<T*>(name);
}
// 0 status, 1 programming, 3 calibration.
void showTab(int index)
{
    onPage<QTabWidget>("SSTab2")->setCurrentIndex(index);
}
void type(int box, const QString& text)
{
    auto* e = onPage<QLineEdit>(QStringLiteral("setupdat%1").arg(box));
    e->clear();
    QTest::keyClicks(e, text);
}
void press(const char* name)
{
    onPage<QAbstractButton>(QString::fromLatin1(name))->click();
}

class ZoneMoment : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        setTimeScale(0.1);
        ASSERT_TRUE(writePasswordsOff(homeFile("Kestrix.dll")));
        for (const boardsim::Station& s : boardsim::defaultSite())
            ASSERT_NE(site.add(s.address, s.kind), nullptr);
        site.setLogSink([this](const QString& line) {
            if (line.startsWith(QLatin1String("<- ")))
                frames << QByteArray::fromHex(line.mid(3).toLatin1());
        });
        server = std::make_unique<boardsim::TcpServer>(site);
        ASSERT_TRUE(server->listen());
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        for (auto [file, type] : {std::pair{"board3.KVL", "2"}, {"board4.KVL", "3"}}) {
            QStringList records(1695);
            records[1601] = QString::fromLatin1(type);
            ASSERT_TRUE(record::writeTextFile(homeFile(QStringLiteral("Plaza/") + file), 128, records, nullptr));
        }
    }
    void TearDown() override
    {
        form1().Timer1()->stop();
        form6().tcpClient().close();
        WindowTest::TearDown();
        server.reset();
    }

    // Connects over TCP as the connection window does, with the job Plaza
    // in the main window's list.
    void connect()
    {
        Form1& f = form1();
        f.load();
        form6().tcpClient().setRemoteHost("127.0.0.1");
        form6().tcpClient().setRemotePort(server->port());
        openSocket();
        ASSERT_FALSE(HasFatalFailure());
        timedate().address = 1;
        f.version_chk();
        ASSERT_FALSE(form6().failed());
        f.setOnline(true);
        f.udstop = true;
        openjob().jobpath = homeFile("Plaza");
        f.jobstat = 1;
        f.sysmode = 1;
        f.getpath();
        Dialogs::clear();
    }

    // A new connection's socket.
    static void openSocket()
    {
        Form6& f6 = form6();
        f6.newConnection();
        f6.tcpClient().connectToRemote();
        ASSERT_TRUE(waitFor(50, [] { return form6().tcpClient().state() == TcpClient::Connected; }));
        f6.comm.internetflg = true;
    }

    // The board file clicked in the main window's list.
    static void click(const QString& file)
    {
        FileListBox* list = form1().jobfile();
        for (int i = 0; i < list->listCount(); ++i)
            if (list->fileName(i) == file)
                list->setListIndex(i);
        toolbar::jobfile_Click();
        settle(30);
    }

    // Board Status on the file's box, its first tick over and its timer
    // stopped: the test runs the ticks.
    Dostat& openBoardStatus(const QString& file)
    {
        click(file);
        form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        Dostat& d = dostat();
        EXPECT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
        d.control<QCheckBox>("autorec")->click();
        EXPECT_FALSE(d.timerEnabled());
        return d;
    }

    boardsim::Site site;
    std::unique_ptr<boardsim::TcpServer> server;
    QList<QByteArray> frames; // every frame a board received
};

// What the user keeps on the page, then another road to a board: the
// page's Send (when it has one) and two ticks reach no board with a write.
struct Case {
    std::string name;
    const char* file;                 // the page is on this board file
    std::function<void()> keep; // what the user does on it
    std::function<void()> send;        // then presses (none: the cycle writes)
    bool newConnection;                // hung up and connected anew, else the other file clicked
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class WhatThePageKeeps : public ZoneMoment, public ::testing::WithParamInterface<Case> {};

TEST_P(WhatThePageKeeps, EndsWithTheBoardFileOrTheConnection)
{
    const Case& c = GetParam();
    connect();
    ASSERT_FALSE(HasFatalFailure());
    const QString file = QString::fromLatin1(c.file);
    Dostat& d = openBoardStatus(file);
    ASSERT_FALSE(HasFatalFailure());
    c.keep();
    ASSERT_FALSE(HasFatalFailure());
    frames.clear();

    const QString other = file == "board3.KVL" ? "board4.KVL" : "board3.KVL";
    if (c.newConnection) {
        form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
        settle(30);
        openSocket();
        ASSERT_FALSE(HasFatalFailure());
        form1().setOnline(true);
        click(file);
    } else {
        click(other);
    }
    const int open = (c.newConnection ? file : other) == "board3.KVL" ? 3 : 4;
    ASSERT_EQ(timedate().address, open);

    // The page has left what it kept.
    EXPECT_FALSE(d.zoneBox().vaveditflg);
    EXPECT_EQ(onPage<QPushButton>("saveall")->text(), "&Edit");
    EXPECT_FALSE(onPage<QGroupBox>("Frame10")->isEnabled());
    EXPECT_FALSE(onPage<QPushButton>("sendcalibrate")->isEnabled());
    EXPECT_FALSE(onPage<QPushButton>("readcalibrate")->isEnabled());
    for (const char* name : {"occupiedchkbox0", "occupiedchkbox1", "motordrive0", "motordrive1", "motordrive2"})
        EXPECT_FALSE(onPage<QRadioButton>(QString::fromLatin1(name))->isChecked()) << name;
    // The next tick reads the open box (a heat-pump box's calibration tab
    // has nothing to read).
    d.ditimer_Timer();
    // An edit ended so says so on its page, once.
    const bool edit = c.name.find("SetupEdited") != std::string::npos;
    const QString why = c.newConnection ? "The Link Was Hung Up, Lost Or Connected Anew" : "Another Board File Was Opened";
    EXPECT_EQ(onPage<QLabel>("sendstat")->text(),
              edit ? command::notCarriedOutText("The Set-Up Edit", why) : QString());
    if (form1().btype == 2 || onPage<QTabWidget>("SSTab2")->currentIndex() != 3) {
        int toTheOpenBox = 0;
        for (const QByteArray& f : frames)
            toTheOpenBox += f.size() > 2 && static_cast<std::uint8_t>(f[1]) == open ? 1 : 0;
        EXPECT_GT(toTheOpenBox, 0);
    }

    // The user's Send, then two more ticks: no write reaches any board.
    if (c.send)
        c.send();
    settle(30);
    d.ditimer_Timer();
    d.ditimer_Timer();
    settle(30);
    for (const QByteArray& f : frames)
        EXPECT_FALSE(kWrites.count(commandOf(f))) << f.toHex(' ').toStdString();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    if (d.isLoaded())
        d.unload();
}

// The set-up edit of the programming tab, a value typed.
void editSetup(int box)
{
    showTab(1);
    dostat().ditimer_Timer();
    press("saveall");
    ASSERT_EQ(onPage<QPushButton>("saveall")->text(), "Send To Controller");
    type(box, "12.5");
}

void unlockCalibration()
{
    showTab(3);
    dostat().ditimer_Timer();
    QTest::mouseDClick(onPage<QWidget>("Frame12"), Qt::LeftButton);
    ASSERT_TRUE(onPage<QPushButton>("sendcalibrate")->isEnabled());
}

std::vector<Case> cases()
{
    const auto vav = [] { editSetup(0); };
    const auto heatPump = [] { editSetup(1); };
    const auto calibration = [] { unlockCalibration(); };
    const auto unoccupied = [] {
        showTab(0);
        press("occupiedchkbox1");
    };
    const auto closeDamper = [] {
        showTab(0);
        press("occupiedchkbox0");
        press("motordrive1");
    };
    const auto resetMeter1 = [] {
        showTab(0);
        ASSERT_EQ(onPage<QRadioButton>("occupiedchkbox0")->text(), "Reset Meter 1");
        press("occupiedchkbox0");
    };
    const auto send = [] { press("saveall"); };
    const auto sendCalibration = [] { press("sendcalibrate"); };
    std::vector<Case> all;
    for (bool anew : {false, true}) {
        const std::string road = anew ? "ThenANewConnection" : "ThenTheOtherBoardFile";
        const auto add = [&](const char* what, const char* file, std::function<void()> keep,
                             std::function<void()> then) {
            all.push_back({what + road, file, std::move(keep), std::move(then), anew});
        };
        add("VavSetupEdited", "board3.KVL", vav, send);
        add("CalibrationUnlocked", "board3.KVL", calibration, sendCalibration);
        add("HeatPumpSetupEdited", "board4.KVL", heatPump, send);
        add("Unoccupied", "board3.KVL", unoccupied, {});
        add("CloseDamper", "board3.KVL", closeDamper, {});
        add("ResetMeter1", "board4.KVL", resetMeter1, {});
    }
    return all;
}

INSTANTIATE_TEST_SUITE_P(Zone, WhatThePageKeeps, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) { return i.param.name; });

} // namespace

namespace {

// The VAV set-up edit with 12.5 typed, then board3.KVL clicked again: no
// change. The edit stays with what was read and typed, and the Send writes
// it to box 3, not the zeros of a reloaded page.
TEST_F(ZoneMoment, TheSameBoardFileAgainKeepsTheSetupEdit)
{
    connect();
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = openBoardStatus("board3.KVL");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_NO_FATAL_FAILURE(editSetup(0));
    const QString second = onPage<QLineEdit>("setupdat1")->text();
    ASSERT_NE(second.trimmed(), "00.0");
    click("board3.KVL");
    ASSERT_EQ(timedate().address, 3);

    EXPECT_TRUE(d.zoneBox().vaveditflg);
    EXPECT_EQ(onPage<QPushButton>("saveall")->text(), "Send To Controller");
    EXPECT_EQ(onPage<QLineEdit>("setupdat0")->text(), "12.5");
    EXPECT_EQ(onPage<QLineEdit>("setupdat1")->text(), second);
    frames.clear();
    press("saveall");
    settle(30);
    bool anyWrite = false;
    for (const QByteArray& f : frames) {
        const int cmd = commandOf(f);
        if (f.size() < 7 || static_cast<std::uint8_t>(f[1]) != 3 || cmd < 109 || cmd > 116)
            continue;
        anyWrite = true;
        const QByteArray data = f.mid(4, f.size() - 6);
        EXPECT_NE(data, QByteArray(data.size(), '\0')) << f.toHex(' ').toStdString();
    }
    EXPECT_TRUE(anyWrite);
    if (d.isLoaded())
        d.unload();
}

} // namespace

namespace {

// The calibration of the VAV box at 3, the page ticking as it does for the
// user, the box answering the airflow read 1.5 s late: Read Calibration
// Data, and while the read runs (during the airflow read's reply wait, or
// in the pause before the AD1 read) the user types new values into the
// calibration boxes and presses Send Calibration Data, which waits for the
// line. The read's replies change no box the user typed in, and the Send
// carries what was typed, to the box and to board3.KVL, with no message.
class ZoneCalibration : public ZoneMoment, public ::testing::WithParamInterface<double> {};

TEST_P(ZoneCalibration, TheSendCarriesWhatWasTypedWhileTheReadRan)
{
    connect();
    ASSERT_FALSE(HasFatalFailure());
    // The box holds Vgain 1.100, Voffset 0.100, AD1 1.000.
    boardsim::ZoneFlash* box = site.zoneBox(3);
    box->reads[128] = {1100 >> 8, 1100 & 0xFF, 0, 100};
    box->reads[130] = {1000 >> 8, 1000 & 0xFF, 0, 0};
    boardsim::ReplyRule slow;
    slow.cmd = 128;
    slow.late = 1.5;
    site.board(3)->addRule(slow);
    click("board3.KVL");
    form1().mainWindow()->findChild<QAction*>("mnuIo")->trigger();
    Dostat& d = dostat();
    ASSERT_TRUE(pumpUntil(60, [&d] { return d.live().idleflg == 1 && !d.live().ticking(); }));
    ASSERT_TRUE(d.timerEnabled());
    showTab(3);
    ASSERT_TRUE(pumpUntil(30, [] { return onPage<QLineEdit>("setupdat12")->text().toDouble() == 1.1; }));
    QTest::mouseDClick(onPage<QWidget>("Frame12"), Qt::LeftButton);
    ASSERT_TRUE(onPage<QPushButton>("readcalibrate")->isEnabled());
    frames.clear();

    bool typed = false;
    QTimer::singleShot(realMs(GetParam()), [&typed] {
        type(12, "1.2");
        type(13, "0.5");
        type(14, "1.05");
        press("sendcalibrate");
        typed = true;
    });
    press("readcalibrate");
    ASSERT_TRUE(pumpUntil(60, [&] {
        return typed && !onPage<QPushButton>("sendcalibrate")->isEnabled() && !command::waiting();
    }));
    ASSERT_TRUE(settle(30));

    QList<QByteArray> airflow, ad1;
    for (const QByteArray& f : frames) {
        if (f.size() < 10 || static_cast<std::uint8_t>(f[1]) != 3)
            continue;
        if (commandOf(f) == 127)
            airflow << f.mid(4, 4);
        if (commandOf(f) == 129)
            ad1 << f.mid(4, 2);
    }
    ASSERT_EQ(airflow.size(), 1);
    ASSERT_EQ(ad1.size(), 1);
    EXPECT_EQ(airflow[0].toHex(' '), QByteArray("04 b0 01 f4")); // 1200, 500
    EXPECT_EQ(ad1[0].toHex(' '), QByteArray("04 1a"));           // 1050
    const QString file = homeFile("Plaza/board3.KVL");
    EXPECT_EQ(boardFileRecord(file, 1615), "1.200");
    EXPECT_EQ(boardFileRecord(file, 1616), "0.500");
    EXPECT_EQ(boardFileRecord(file, 1617), "1.050");
    EXPECT_EQ(onPage<QLineEdit>("setupdat12")->text(), "1.200");
    EXPECT_EQ(onPage<QLineEdit>("setupdat13")->text(), "0.500");
    EXPECT_EQ(onPage<QLineEdit>("setupdat14")->text(), "1.050");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    if (d.isLoaded())
        d.unload();
}

// Typed 1 s after the Read (the airflow reply not in yet) and 2.5 s after
// it (between the two reads).
INSTANTIATE_TEST_SUITE_P(Zone, ZoneCalibration, ::testing::Values(1.0, 2.5),
                         [](const ::testing::TestParamInfo<double>& i) {
                             return "TypedAfter" + std::to_string(static_cast<int>(i.param * 10)) + "Tenths";
                         });

} // namespace

namespace {

// Hangup pressed while the set-up Send of box 3 runs: as the box takes a
// write (every value was read or typed), or while the Send still reads
// what nobody read. The Send stops at once: no frame, no "Sending" caption
// after the press, and one word on the page: the typed set-up saved to
// board3.KVL only when every value the Send writes was the box's, else the
// edit not carried out.
struct HangUpCase {
    const char* name;
    bool tabRead;    // the programming tab's reads ran before Edit
    int at;          // Hangup is pressed as box 3 takes this command
    bool saved;
};

void PrintTo(const HangUpCase& c, std::ostream* os)
{
    *os << c.name;
}

class SendHungUp : public ZoneMoment, public ::testing::WithParamInterface<HangUpCase> {};

TEST_P(SendHungUp, StopsAtOnceWithOneWord)
{
    const HangUpCase& c = GetParam();
    connect();
    ASSERT_FALSE(HasFatalFailure());
    Dostat& d = openBoardStatus("board3.KVL");
    ASSERT_FALSE(HasFatalFailure());
    const QString file = homeFile("Plaza/board3.KVL");
    showTab(1);
    if (c.tabRead)
        d.ditimer_Timer();
    press("saveall");
    type(0, "12.5");

    PageWatch watch(d);
    double hungUp = -1;
    QString showing;
    QObject scope;
    site.setLogSink([&](const QString& line) {
        if (!line.startsWith(QLatin1String("<- ")))
            return;
        const QByteArray f = QByteArray::fromHex(line.mid(3).toLatin1());
        frames << f;
        if (hungUp >= 0 || f.size() < 3 || static_cast<std::uint8_t>(f[1]) != 3 || commandOf(f) != c.at)
            return;
        hungUp = programSeconds();
        QTimer::singleShot(0, &scope, [&] {
            hungUp = programSeconds();
            showing = onPage<QLabel>("sendstat")->text();
            form1().mainWindow()->findChild<QAction*>("mnuhangup")->trigger();
        });
    });
    frames.clear();
    Dialogs::clear();
    press("saveall");
    settle(30);
    pumpEvents(5);
    watch.look();
    ASSERT_GE(hungUp, 0) << "box 3 never took command " << c.at;
    const double wait = form6().tdelay;

    const QString word =
        c.saved ? QStringLiteral("Saved To The Board File Only, The Box Did Not Get Every Value: The Link Was Hung Up, "
                                 "Lost Or Connected Anew")
                : command::notCarriedOutText("The Set-Up Edit", "The Link Was Hung Up, Lost Or Connected Anew");
    double ended = -1;
    QStringList told;
    for (const PageWatch::Seen& s : watch.since(hungUp)) {
        if (ended < 0 && s.at > hungUp && s.saveall)
            ended = s.at;
        if (s.sendstat != showing && !told.contains(s.sendstat))
            told << s.sendstat;
    }
    EXPECT_EQ(told, QStringList{word});
    EXPECT_EQ(onPage<QLabel>("sendstat")->text(), word);
    ASSERT_GE(ended, 0);
    // A bound that tells a stall: a Send that went on would take its
    // tries' reply waits; a busy machine shows the end of one that stopped
    // a little late.
    EXPECT_LE(ended - hungUp, 2 * wait) << "from Hangup to the end of the Send";
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(onPage<QPushButton>("saveall")->text(), "&Edit");
    EXPECT_EQ(boardFileRecord(file, 1603), c.saved ? "12.5" : "");
    if (d.isLoaded())
        d.unload();
}

INSTANTIATE_TEST_SUITE_P(Zone, SendHungUp,
                         ::testing::Values(HangUpCase{"AsTheBoxTakesAWrite", true, 111, true},
                                           HangUpCase{"WhileItReadsTheCpuVersions", true, 131, true},
                                           HangUpCase{"WhileItReadsWhatNobodyRead", false, 122, false}),
                         [](const ::testing::TestParamInfo<HangUpCase>& i) { return std::string(i.param.name); });

} // namespace
