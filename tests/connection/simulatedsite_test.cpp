// The simulated site: boards at their own addresses on one line, in process
// and as the README starts the simulator (the real program, with free ports
// in place of the README's fixed ones), reached by the connection window
// over raw TCP, through the HTTP gateway and on the pseudo-terminal.

#include "app/openjob.h"
#include "app/qa.h"
#include "boardsim/commands_zoneflash.h"
#include "boardsim/site.h"
#include "common/recordfile.h"
#include "connection/comm.h"
#include "status/decoders.h"
#include "status/dostat.h"
#include "support/commfixture.h"
#include "support/linkfixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QProcess>
#include <QRegularExpression>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

using boardsim::BoardKind;

QByteArray frame(int address, int cmd, const QByteArray& data = {})
{
    QByteArray f = bytesOf({0x05, address, cmd, static_cast<int>(data.size())}) + data;
    int sum = 3;
    for (char c : f)
        sum += static_cast<std::uint8_t>(c);
    return f + bytesOf({sum % 256, 0x03});
}

TEST(Site, AddressListsAreReadOrRefusedWhole)
{
    const std::pair<const char*, std::optional<QList<int>>> cases[] = {
        {"1,2", QList<int>{1, 2}}, {" 7 ", QList<int>{7}}, {"", QList<int>{}},   {"255", QList<int>{255}},
        {"0", std::nullopt},       {"256", std::nullopt},  {"1,1", std::nullopt}, {"1,,2", std::nullopt},
        {"x", std::nullopt},       {"-3", std::nullopt},
    };
    for (const auto& [text, want] : cases)
        EXPECT_EQ(boardsim::parseAddresses(QString::fromLatin1(text)), want) << text;
}

TEST(Site, EachBoardAnswersItsOwnAddressFromItsOwnMemory)
{
    boardsim::Site site;
    for (const boardsim::Station& s : boardsim::defaultSite())
        ASSERT_NE(site.add(s.address, s.kind), nullptr);
    EXPECT_EQ(site.add(3, BoardKind::Main), nullptr); // taken
    EXPECT_EQ(site.add(0, BoardKind::Main), nullptr);
    QStringList printed;
    site.setLogSink([&printed](const QString& l) { printed << l; });

    // Main boards answer the clock and version read; zone boxes do not, but
    // tell their kind by their CPU versions.
    EXPECT_EQ(site.respond(frame(1, 7)).reply.size(), 14);
    EXPECT_EQ(site.respond(frame(2, 7)).reply.size(), 14);
    EXPECT_TRUE(site.respond(frame(3, 7)).silent);
    EXPECT_TRUE(site.respond(frame(4, 7)).silent);
    const QByteArray vav = site.respond(frame(3, 131)).reply;
    const QByteArray heatPump = site.respond(frame(4, 131)).reply;
    ASSERT_EQ(vav.size(), 10);
    ASSERT_EQ(heatPump.size(), 10);
    EXPECT_EQ(status::zoneBoxType(status::cpuVersionText(vav[6], vav[7]).toDouble()), 2);
    EXPECT_EQ(status::zoneBoxType(status::cpuVersionText(heatPump[6], heatPump[7]).toDouble()), 3);
    EXPECT_EQ(site.zoneBox(4)->vars[121], 1);
    EXPECT_EQ(site.zoneBox(1), nullptr);

    // A frame for nobody: printed, no reply.
    EXPECT_TRUE(site.respond(frame(9, 7)).silent);
    EXPECT_EQ(printed.last(), boardsim::logLine(false, frame(9, 7)));

    // Memory written on board 1 is not on board 2.
    const QByteArray written = bytesOf({7, 0x10, 0x00, 0xAB, 0xCD, 0xEF, 0x12});
    EXPECT_EQ(site.respond(frame(1, 60, written)).reply, boardsim::Board::ack());
    EXPECT_EQ(site.board(1)->readMemory(0x1000, 4), bytesOf({0xAB, 0xCD, 0xEF, 0x12}));
    EXPECT_EQ(site.board(2)->readMemory(0x1000, 4), QByteArray(4, '\0'));

    // A reply is logged by its own board, an acknowledgement by the board
    // that took the last frame.
    site.noteReply(boardsim::Board::ack());
    EXPECT_EQ(site.board(1)->replies().size(), 1);
    site.noteReply(vav);
    EXPECT_EQ(site.board(3)->replies().size(), 1);
    EXPECT_EQ(site.board(1)->requests().size(), 2);
    EXPECT_EQ(site.board(3)->requests().size(), 2);
}

TEST(Site, SingleBytesGoToTheBoardThatTookTheLastFrame)
{
    boardsim::Site site;
    site.add(1, BoardKind::Main);
    site.add(2, BoardKind::Main);
    EXPECT_FALSE(site.takesRawBytes()) << "no frame yet";
    EXPECT_TRUE(site.respondRaw(0x06).silent);
    site.board(1)->rawByte = nullptr;
    int byBoard2 = 0;
    site.board(2)->rawByte = [&byBoard2](boardsim::Board& b, std::uint8_t) -> std::optional<QByteArray> {
        ++byBoard2;
        return b.ack();
    };
    site.respond(frame(1, 7));
    EXPECT_FALSE(site.takesRawBytes());
    site.respond(frame(2, 7));
    EXPECT_TRUE(site.takesRawBytes());
    EXPECT_FALSE(site.respondRaw(0x06).silent);
    EXPECT_EQ(byBoard2, 1);
}

// The simulator program as the README starts it.
class SimulatorProgram : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        form6().plugCarrier(LinkKind::Serial, nullptr); // the real serial port
        // A separate process answers over real sockets, on a machine that
        // may be busy: a 4 s reply wait lasts 1 s.
        setTimeScale(0.25);
        qunsetenv("TOLVANEX_PORT1");
        qa().boardnum = "1";
        QObject::connect(&sim, &QProcess::readyReadStandardOutput, &sim,
                         [this] { printed += sim.readAllStandardOutput(); });
        sim.start(QStringLiteral(BOARDSIM_PROGRAM), {"--tcp", "0", "--gateway", "0", "--pty", "--modem"});
        ASSERT_TRUE(sim.waitForStarted(10000));
        ASSERT_TRUE(waitFor(240, [this] { return printed.contains("modem line on "); })) << printed.constData();
        tcpPort = found(R"(raw TCP on 127\.0\.0\.1:(\d+))");
        gatewayPort = found(R"(HTTP gateway on 127\.0\.0\.1:(\d+))");
        serialLine = found(R"(serial line on (\S+))");
    }
    void TearDown() override
    {
        closeCommLinks();
        form1().Timer1()->stop();
        sim.kill();
        sim.waitForFinished(10000);
        LinkTest::TearDown();
    }
    QString found(const char* pattern) const
    {
        return QRegularExpression(QString::fromLatin1(pattern)).match(QString::fromLocal8Bit(printed)).captured(1);
    }
    Comm& internet(const QString& port, bool supervisor)
    {
        Comm& c = comm();
        c.load();
        c.ipaddress()->setText("127.0.0.1");
        c.portbox()->setText(port);
        c.supenb()->setChecked(supervisor);
        c.internet_Click();
        return c;
    }
    // What answers at the address: a main board's clock and version read,
    // else a zone box's CPU versions (nothing when neither is answered).
    std::optional<int> kindAt(int address)
    {
        timedate().address = static_cast<std::uint8_t>(address);
        exchange(7, {}, 14);
        if (!failed())
            return 1;
        exchange(131, {}, 10);
        if (failed())
            return std::nullopt;
        return status::zoneBoxType(status::cpuVersionText(rxd[7], rxd[8]).toDouble());
    }

    QProcess sim;
    QByteArray printed;
    QString tcpPort, gatewayPort, serialLine;
};

TEST_F(SimulatorProgram, RawTcpReachesEveryBoardAsItsKind)
{
    EXPECT_TRUE(printed.contains("board 1: main board\nboard 2: main board\nboard 3: VAV zone box\n"
                                 "board 4: heat-pump zone box\n"));
    internet(tcpPort, false);
    ASSERT_EQ(form1().online, 1);
    const std::pair<int, std::optional<int>> site[] = {{1, 1}, {2, 1}, {3, 2}, {4, 3}, {5, std::nullopt}};
    for (const auto& [address, kind] : site)
        EXPECT_EQ(kindAt(address), kind) << address;
    // Every frame is printed, the site's replies too.
    EXPECT_TRUE(printed.contains("<- " + frame(4, 131).toHex(' ').toUpper()));
    EXPECT_TRUE(printed.contains("-> 05 04 83 04 12 05 22 01"));
    EXPECT_TRUE(printed.contains("<- " + frame(5, 7).toHex(' ').toUpper()));
}

TEST_F(SimulatorProgram, GatewayWithSupervisorEnableReachesBoardTwoAndTheZoneBoxes)
{
    internet(gatewayPort, true);
    ASSERT_EQ(form1().online, 1);
    EXPECT_TRUE(printed.contains("<- " + frame(2, 7).toHex(' ').toUpper()));
    EXPECT_EQ(kindAt(3), 2);
    EXPECT_EQ(kindAt(4), 3);
}

TEST_F(SimulatorProgram, DirectConnectOnThePrintedSerialLine)
{
    ASSERT_FALSE(serialLine.isEmpty());
    qputenv("TOLVANEX_PORT1", serialLine.toLocal8Bit());
    Comm& c = comm();
    c.load();
    c.cominitial_Click();
    ASSERT_EQ(form1().online, 1);
    EXPECT_EQ(kindAt(2), 1);
    EXPECT_EQ(kindAt(4), 3);
}

TEST_F(SimulatorProgram, BoardStatusFindsEachBoardsKindAndShowsItsPage)
{
    internet(tcpPort, false);
    ASSERT_EQ(form1().online, 1);
    Form1& f = form1();
    f.udstop = true;
    ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
    openjob().jobpath = homeFile("Plaza");
    struct Case {
        int address;
        int btype;
        const char* caption;
        const char* label; // a status value the page shows
        const char* value;
    };
    const Case cases[] = {
        {2, 1, "PLM-100", "boardtype", "PLM-100"},
        {3, 2, "NDX-100", "vavaistat0", "72.5"},
        {4, 3, "QOR-100", "vavaistat0", "71.0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        // The job's board file of that address, its board kind not yet known.
        const QString file = homeFile(QStringLiteral("Plaza/board%1.KVL").arg(c.address));
        QStringList records(1695);
        records[1601] = "0";
        ASSERT_TRUE(record::writeTextFile(file, 128, records, nullptr));
        ASSERT_TRUE(f.openBoardFile(file));
        ASSERT_TRUE(f.dbopen());
        f.jobstat = 1;
        f.sysmode = 1;
        timedate().address = static_cast<std::uint8_t>(c.address);
        f.btype = 0;

        f.mainWindow()->findChild<QAction*>("mnuIo")->trigger();
        Dostat& d = dostat();
        ASSERT_TRUE(d.isVisible());
        const QString label = QString::fromLatin1(c.label);
        QString seen;
        ASSERT_TRUE(waitFor(120, [&d, &c, &label, &seen] {
            auto* shown = d.isLoaded() ? d.form()->findChild<QLabel*>(label) : nullptr;
            seen = shown ? shown->text() : QString();
            return seen == QLatin1String(c.value) && !d.live().ticking() && d.live().idleflg == 1;
        })) << seen.toStdString();
        EXPECT_EQ(f.btype, c.btype);
        EXPECT_EQ(d.control<QLabel>("boardtype")->text(), c.caption);

        d.control<QPushButton>("iodone")->click();
        ASSERT_TRUE(waitFor(30, [&d] { return !d.live().ticking(); }));
        if (d.isLoaded())
            d.control<QPushButton>("iodone")->click();
        ASSERT_FALSE(d.isLoaded());
    }
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

} // namespace
