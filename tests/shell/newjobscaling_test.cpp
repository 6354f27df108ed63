// A new job's first session, as an installer walks it with the simulated
// board on a loopback TCP port: File > New Job, Open Job, Internet Connect
// from the connection window the job offers, then the first window opened
// from the menu takes a typed value and sends it. What reaches the board is
// the value scaled as the board's set-up gives it, whichever window is the
// first, and the same value is shown after the program is started again.

#include "app/datasetpattern.h"
#include "app/form1.h"
#include "app/qa.h"
#include "app/report/boardreport.h"
#include "app/report/printjob.h"
#include "app/scaling.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_tempalarm.h"
#include "boardsim/site.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "common/recordfile.h"
#include "connection/comm.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/tcpclient.h"
#include "setup/points/iosetup.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QToolBar>

#include <ostream>

using namespace tvx;
using namespace tvx::test;

namespace {

// A window that scales the value typed into one box, and where the board
// keeps that value (for output or alarm 1, on input 1).
struct FirstWindow {
    const char* menuItem;
    const char* window;
    const char* box;
    int memory;      // board memory of the data set
    int wideAt;      // offset of the value's low byte from firmware 18
    int narrowAt;    // offset of its byte below 18
    int sensorWide;  // offset of the input number from firmware 18
    int sensorNarrow;
    int readCommand; // the refresh's read of the data set
};

const FirstWindow kSetpointSetup{"mnutemp", "setpoint", "sotext2", boardsim::kSetpointMemory, 2, 2, 1, 1, 27};
const FirstWindow kSetpointRange{"mnuspunocc", "reset", "tempmin", boardsim::kRangeMemory, 1, 1, 72, 40, 29};
const FirstWindow kTemperatureAlarms{"mnualrm", "alarm", "altext2", boardsim::kTempAlarmMemory, 4, 4, 2, 2, 40};

struct Case {
    const FirstWindow* w;
    const char* name;
    int fw;
    const char* typed;
};

std::ostream& operator<<(std::ostream& os, const Case& c)
{
    return os << c.name << " fw " << c.fw << " " << c.typed;
}

// The count the scaling gives a typed value on a new job's input: one
// decimal from firmware 18 (an empty decimals record), a thermistor's value
// unchanged below (rounded to a whole count by the window).
int countOf(const Case& c)
{
    const double v = numval(QString::fromLatin1(c.typed));
    return static_cast<int>(roundEven(c.fw >= 18 ? v / 0.1 : v));
}

class NewJobRoad : public RoadTest {
protected:
    // The port and board a test connects to: the fixture's board unless a
    // test serves a site of its own.
    quint16 port() const { return site ? siteServer->port() : server->port(); }
    int firmware() const { return site ? site->board(timedate().address)->firmware() : board->firmware(); }
    std::unique_ptr<boardsim::Site> site;
    std::unique_ptr<boardsim::TcpServer> siteServer;

    void SetUp() override
    {
        RoadTest::SetUp();
        boardsim::addSetpointCommands(*board);
        boardsim::addTempAlarmCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addBlockCommands(*board);
        // A process that has not opened a board file yet.
        sensorSetup() = SensorSetup{};
    }

    void menu(const char* item)
    {
        QAction* a = form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(item));
        ASSERT_NE(a, nullptr) << item;
        a->trigger();
    }

    // File > New Job "Sim" with four boards at the board's port.
    void newJob()
    {
        menu("mnunew");
        QA& q = qa();
        ASSERT_TRUE(q.isVisible());
        q.ssnobut_Click();
        q.ssanswer()->setEditText("Sim");
        q.brdconnect()->setEditText("4");
        q.ipaddress()->setText("127.0.0.1");
        q.portbox()->setText(QString::number(port()));
        ASSERT_TRUE(q.setaction());
        form1().sysmode = 0;
        Dialogs::clear();
    }

    // Open Job "Sim" board1.KVL; offline, the job offers the connection
    // window, where Internet Connect is pressed.
    void openAndConnect()
    {
        pickInOpenJob("Sim", "board1.KVL");
        bool connected = false;
        whenModal("comm", [&] {
            Comm& c = comm();
            c.ipaddress()->setText("127.0.0.1");
            c.portbox()->setText(QString::number(port()));
            c.internet_Click();
            connected = form1().online == 1;
        });
        QAction* open = form1().Toolbar1()->findChild<QAction*>("openjob");
        ASSERT_NE(open, nullptr);
        open->trigger();
        ASSERT_TRUE(form1().boardFileOpen());
        ASSERT_TRUE(connected);
        ASSERT_EQ(form1().versionValue(), firmware());
        Dialogs::clear();
    }

    // Closes the program's link and job, and forgets what the process held,
    // as a new start does; then opens and connects again.
    void restart()
    {
        form6().tcpClient().close();
        form6().comm.internetflg = false;
        form1().setOnline(false);
        form1().closeBoardFile();
        form1().jobstat = 0;
        form1().sysmode = 0;
        form1().setVersion("0");
        sensorSetup() = SensorSetup{};
        openAndConnect();
    }

    // Opens the window from the menu and runs fn on it once the refresh has
    // shown the board's values.
    void inWindow(const FirstWindow& fw, const std::function<void(DataSetPattern&, QLineEdit*)>& fn)
    {
        bool done = false;
        (site ? *site->board(timedate().address) : *board).clearLog();
        whenModal(fw.window, [&] {
            auto* w = dynamic_cast<DataSetPattern*>(WindowRegistry::instance().find(fw.window));
            ASSERT_NE(w, nullptr);
            QLineEdit* box = w->form()->findChild<QLineEdit*>(fw.box);
            ASSERT_NE(box, nullptr);
            const boardsim::Board& b = site ? *site->board(timedate().address) : *board;
            ASSERT_TRUE(waitFor(20, [&] {
                return !framesWithCommand(b, fw.readCommand).isEmpty() && w->exitButton()->text() == "&Exit";
            }));
            fn(*w, box);
            done = true;
        });
        menu(fw.menuItem);
        ASSERT_TRUE(done);
    }
};

class NewJobFirstSession : public NewJobRoad, public ::testing::WithParamInterface<Case> {
protected:
    int boardCount() const
    {
        const Case& c = GetParam();
        const QByteArray m = board->readMemory(c.w->memory, 80);
        if (c.fw < 18)
            return static_cast<std::uint8_t>(m[c.w->narrowAt]);
        const int v = static_cast<std::uint8_t>(m[c.w->wideAt]) + 256 * static_cast<std::uint8_t>(m[c.w->wideAt + 1]);
        return v >= 32768 ? v - 65536 : v;
    }
};

TEST_P(NewJobFirstSession, ATypedValueReachesTheBoardScaledAndShowsAgainAfterARestart)
{
    const Case& c = GetParam();
    board->setFirmware(c.fw);
    // Output (alarm) 1 on input 1, mode 2.
    QByteArray mem(90, '\0');
    mem[0] = 2;
    mem[c.fw >= 18 ? c.w->sensorWide : c.w->sensorNarrow] = 1;
    board->writeMemory(c.w->memory, mem);
    start();
    newJob();
    openAndConnect();

    QString shownAfterSend;
    inWindow(*c.w, [&](DataSetPattern& w, QLineEdit* box) {
        w.saveall()->click();
        type(box, QString::fromLatin1(c.typed));
        board->clearLog();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        shownAfterSend = box->text();
        w.exitButton()->click();
    });
    EXPECT_EQ(boardCount(), countOf(c));
    if (c.fw >= 18) {
        EXPECT_EQ(shownAfterSend, QString::fromLatin1(c.typed));
    }

    restart();
    inWindow(*c.w, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), shownAfterSend);
        w.exitButton()->click();
    });
}

std::vector<Case> cases()
{
    const std::pair<const FirstWindow*, const char*> windows[] = {
        {&kSetpointSetup, "SetpointSetup"}, {&kSetpointRange, "SetpointRange"}, {&kTemperatureAlarms, "TemperatureAlarms"}};
    std::vector<Case> out;
    for (const auto& [w, name] : windows)
        for (int fw : {17, 18, 19, 24, 33}) {
            out.push_back({w, name, fw, "72.5"});
            if (fw >= 18)
                out.push_back({w, name, fw, "-20.5"});
        }
    return out;
}

INSTANTIATE_TEST_SUITE_P(EachWindowFirst, NewJobFirstSession, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& i) {
                             return std::string(i.param.name) + "Fw" + std::to_string(i.param.fw) +
                                    (i.param.typed[0] == '-' ? "Negative" : "");
                         });

// Boards of different firmware and decimals in one job: after each
// board-file switch, Setpoint Setup scales with the board's own set-up.
TEST_F(NewJobRoad, ABoardFileSwitchScalesEachBoardWithItsOwnSetUp)
{
    site = std::make_unique<boardsim::Site>();
    boardsim::Board* one = site->add(1, boardsim::BoardKind::Main, 24);
    boardsim::Board* two = site->add(2, boardsim::BoardKind::Main, 33);
    QByteArray mem(80, '\0');
    mem[0] = 2; // output 1 heats on input 1
    mem[1] = 1;
    for (boardsim::Board* b : {one, two})
        b->writeMemory(boardsim::kSetpointMemory, mem);
    siteServer = std::make_unique<boardsim::TcpServer>(*site);
    ASSERT_TRUE(siteServer->listen());
    start();
    newJob();
    // Board 2's file: input 1 with two decimals.
    QStringList records(1695);
    records[1470 - 1] = "1";
    ASSERT_TRUE(record::writeTextFile(homeFile("Sim/board2.KVL"), 128, records, nullptr));
    openAndConnect();

    auto sendSetpoint = [&](const QString& typed, const QString& shown) {
        inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
            w.saveall()->click();
            type(box, typed);
            w.saveall()->click();
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
            EXPECT_EQ(box->text(), shown);
            w.exitButton()->click();
        });
    };
    auto countOn = [](const boardsim::Board* b) {
        const QByteArray m = b->readMemory(boardsim::kSetpointMemory, 4);
        return static_cast<std::uint8_t>(m[2]) + 256 * static_cast<std::uint8_t>(m[3]);
    };
    auto switchTo = [](int index) {
        Form1& f = form1();
        f.getpath();
        f.filecnt = index;
        f.filechange();
        Dialogs::clear();
    };
    sendSetpoint("72.5", "72.5");
    EXPECT_EQ(countOn(one), 725);
    switchTo(1);
    ASSERT_TRUE(form1().boardFilePath().endsWith("board2.KVL"));
    sendSetpoint("6.80", "6.80");
    EXPECT_EQ(countOn(two), 680);
    EXPECT_EQ(countOn(one), 725);
    switchTo(0);
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "72.5");
        w.exitButton()->click();
    });
    switchTo(1);
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "6.80");
        w.exitButton()->click();
    });
}

// In a new job, Setpoint Setup shows the board's count 725 as 72.5, Sensor
// Setup shows one decimal for every input while the values are scaled with
// it, and after a Send with nothing changed Setpoint Setup still shows 72.5.
TEST_F(NewJobRoad, SensorSetupShowsTheDecimalsTheScalingUses)
{
    board->setFirmware(24);
    QByteArray mem(80, '\0');
    mem[0] = 2;
    mem[1] = 1;
    mem[2] = char(0xD5); // 725
    mem[3] = 2;
    board->writeMemory(boardsim::kSetpointMemory, mem);
    start();
    newJob();
    openAndConnect();
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "72.5");
        w.exitButton()->click();
    });
    bool done = false;
    board->clearLog();
    whenModal("iosetup", [&] {
        Iosetup& io = iosetup();
        ASSERT_TRUE(waitFor(20, [&] { return !framesWithCommand(*board, 85).isEmpty() && io.exitButton()->text() == "&Exit"; }));
        for (int n = 0; n < 8; ++n)
            EXPECT_EQ(io.digit(n)->currentText(), "000.0") << n;
        EXPECT_EQ(scaling().scale(1, "725"), "72.5");
        io.saveall()->click();
        io.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        io.exitButton()->click();
        done = true;
    });
    menu("mnusensesetup");
    ASSERT_TRUE(done);
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "72.5");
        w.exitButton()->click();
    });
}

// Output 1 holds 725 on input 1, whose decimals code is 0. In Sensor Setup
// the decimals of input 1 are set to two and the window is left without a
// Send: Setpoint Setup still shows 72.5, and 72.5 typed and sent reaches the
// board as 725, is stored so, shows 72.5 again and prints so in the report.
TEST_F(NewJobRoad, AnUnsentDecimalsChangeScalesNothingOutsideSensorSetup)
{
    board->setFirmware(24);
    QByteArray mem(80, '\0');
    mem[0] = 2;
    mem[1] = 1;
    mem[2] = char(0xD5); // 725
    mem[3] = 2;
    board->writeMemory(boardsim::kSetpointMemory, mem);
    start();
    newJob();
    openAndConnect();
    bool done = false;
    board->clearLog();
    whenModal("iosetup", [&] {
        Iosetup& io = iosetup();
        ASSERT_TRUE(waitFor(20, [&] { return !framesWithCommand(*board, 85).isEmpty() && io.exitButton()->text() == "&Exit"; }));
        io.saveall()->click();
        io.digit(0)->setCurrentIndex(1);
        EXPECT_EQ(io.digit(0)->currentText(), "00.00");
        Dialogs::clear();
        io.exitButton()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        done = true;
    });
    menu("mnusensesetup");
    ASSERT_TRUE(done);
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "72.5");
        w.saveall()->click();
        type(box, "72.5");
        board->clearLog();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
        EXPECT_EQ(box->text(), "72.5");
        w.exitButton()->click();
    });
    const QByteArray held = board->readMemory(boardsim::kSetpointMemory, 4);
    EXPECT_EQ(static_cast<std::uint8_t>(held[2]) + 256 * static_cast<std::uint8_t>(held[3]), 725);
    EXPECT_EQ(boardFileRecord(form1().boardFilePath(), 451), "725");
    EXPECT_EQ(numval(boardFileRecord(form1().boardFilePath(), 1470)), 0); // one decimal, as before
    report::Input in;
    in.records = form1().dbdata;
    in.sections[static_cast<std::size_t>(report::Section::SetpointSchedules)] = true;
    const QString text = report::write(in);
    const qsizetype at = text.indexOf("Setpoint Schedules");
    ASSERT_GE(at, 0);
    const QStringList rows = text.mid(at).split("\r\n");
    EXPECT_EQ(rows.value(4).mid(39, 10).trimmed(), "72.5") << rows.value(4).toStdString();
    inWindow(kSetpointSetup, [&](DataSetPattern& w, QLineEdit* box) {
        EXPECT_EQ(box->text(), "72.5");
        w.exitButton()->click();
    });
}

} // namespace

namespace {

const FirstWindow kSensorSetup{"mnusensesetup", "iosetup", "sensunit0", 0, 0, 0, 0, 0, 87};

class NewJobPrint : public NewJobRoad {
protected:
    // Print Job > "Print All System Files" into name (in the home folder).
    void printAll(const QString& name)
    {
        menu("mnuprint");
        Printjob& p = printjob();
        ASSERT_TRUE(p.isVisible());
        p.box(QStringLiteral("allfiles"))->setChecked(true);
        p.box(QStringLiteral("printsensor"))->setChecked(true);
        Dialogs::queueFile(homeFile(name));
        p.control<QPushButton>("printnow")->click();
        p.unload();
    }
};

} // namespace

// What Sensor Setup read from the board when it was opened is not the
// user's: the print of every board file asks nothing and prints them all.
TEST_F(NewJobPrint, SensorSetupOnlyOpenedAsksNothingAndEveryBoardFileIsPrinted)
{
    board->setFirmware(24);
    start();
    newJob();
    openAndConnect();
    inWindow(kSensorSetup, [](DataSetPattern& w, QLineEdit*) { w.exitButton()->click(); });
    Dialogs::clear();
    printAll("rep.txt");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    for (int b = 1; b <= 4; ++b)
        EXPECT_TRUE(QFile::exists(homeFile(QStringLiteral("rep_board%1.txt").arg(b)))) << b;
}

// Right after New Job no board file is open and the main list shows none:
// nothing is printed, and the print says so instead of calling itself
// complete.
TEST_F(NewJobPrint, RightAfterNewJobNothingIsCalledComplete)
{
    start();
    newJob();
    form1().sysmode = 1; // as New Job leaves it
    printAll("rep.txt");
    const QStringList texts = Dialogs::shownTexts();
    EXPECT_FALSE(texts.contains("Print To File Complete")) << texts.join('|').toStdString();
    ASSERT_FALSE(texts.isEmpty());
    EXPECT_TRUE(texts.first().contains("Open The Job")) << texts.join('|').toStdString();
    EXPECT_FALSE(QFile::exists(homeFile("rep_board1.txt")));
    // The way the message gives: the job opened, the same print writes
    // every board file's report.
    openAndConnect();
    Dialogs::clear();
    printAll("rep.txt");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Print To File Complete"});
    for (int b = 1; b <= 4; ++b)
        EXPECT_TRUE(QFile::exists(homeFile(QStringLiteral("rep_board%1.txt").arg(b)))) << b;
}
