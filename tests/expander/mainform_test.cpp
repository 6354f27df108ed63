// The expander set-up window against the simulated expander module on a
// pseudo-terminal: lines byte for byte, completions, refusals.

#include "app/form1.h"
#include "common/ending.h"
#include "expander/mainform.h"
#include "expander/program.h"
#include "expandersim/module.h"
#include "support/jet4writer.h"
#include "support/testsupport.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace tvx::expander {
namespace {

using test::jet4::Column;
using test::jet4::Table;
using test::jet4::Type;

// Names the device path the port layer uses for comm port 9; newModule points it at each new
// pseudo-terminal, and TOLVANEX_PORT8 is set the same way further down.
constexpr const char* kPortVar = "TOLVANEX_PORT9";

// Each test gets a simulated module on its own pseudo-terminal, reachable as comm port 9, plus
// helpers that drive the window's controls by object name.
class MainformTest : public test::WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        newModule();
    }
    // A fresh module on a fresh pseudo-terminal, as port 9.
    void newModule()
    {
        pty = std::make_unique<expandersim::PtyModule>();
        ASSERT_TRUE(pty->open());
        qputenv(kPortVar, pty->devicePath());
    }
    // The pseudo-terminal is released only after the window teardown, so it outlives anything the
    // window still holds open on it.
    void TearDown() override
    {
        qunsetenv(kPortVar);
        WindowTest::TearDown();
        pty.reset();
    }
    // plist.mdb with one "BoardData" row (port 9 and the given defaults).
    void writeSeed(const char* ip = "192.0.2.5", const char* mask = "255.255.255.0",
                   const char* gateway = "192.0.2.1", const char* port = "10001")
    {
        // One integer column and seven text columns, named as the window reads them.
        Table t{QStringLiteral("BoardData"),
                {{"boardaddress", Type::Integer},
                 {"pointassigndo1"},
                 {"pointassigndo2"},
                 {"pointassigndo3"},
                 {"pointassigndo4"},
                 {"pointassigndo5"},
                 {"pointassigndo6"},
                 {"pointassigndo7"}},
                {}};
        auto v = [](const char* s) { return test::jet4::Value(QString::fromLatin1(s)); };
        // The fields are, in order: board 9, address, mask, gateway, an unused fourth column,
        // port, zone "4" and port baud "19200"; the Full case later expects "4" and "19200" as its
        // fifth and seventh lines.
        t.rows.append({v("9"), v(ip), v(mask), v(gateway), v("x"), v(port), v("4"), v("19200")});
        // A second board with a different address; no test expects its values in any box.
        t.rows.append({v("1"), v("10.9.9.9"), v(""), v(""), v(""), v(""), v(""), v("")});
        ASSERT_TRUE(test::jet4::writeFile(homeFile("plist.mdb"), {t}));
    }
    Mainform& w() { return mainform(); }
    // Looks up a window control by object name, cast to the requested widget type.
    template <class T = QWidget> T* c(const char* name) { return w().control<T>(QString::fromLatin1(name)); }
    QLineEdit* box(const char* name) { return c<QLineEdit>(name); }
    QString status() { return c<QLabel>("status")->text(); }
    expandersim::Module& module() { return pty->module(); }
    // Loads the window, sets the module variant and connects.
    void connectAs(expandersim::Kind kind, bool qtvOnly, bool withMac)
    {
        // The module's variant is set before load, and the check boxes are clicked before
        // connecting, so the parser already knows the transfer length when the first reply
        // arrives.
        module().setKind(kind);
        w().load();
        if (qtvOnly)
            c<QCheckBox>("vbox")->click();
        if (withMac)
            c<QCheckBox>("macenb")->click();
        c<QPushButton>("connect")->click();
        ASSERT_TRUE(w().portOpen());
    }
    // Waits (real time, at most 5 s) until that many messages were shown.
    bool messagesShown(std::size_t n)
    {
        // Counts every text shown since the last Dialogs::clear, so callers pass a running total.
        return waitFor(5000, [n] { return size_t(Dialogs::shownTexts().size()) >= n; });
    }
    // Reports the module's settings and waits for the completion.
    void report()
    {
        // Waits for one more message than are already shown, so earlier messages do not satisfy
        // the wait.
        const auto before = Dialogs::shownTexts().size();
        module().report();
        ASSERT_TRUE(messagesShown(size_t(before) + 1));
    }

    std::unique_ptr<expandersim::PtyModule> pty;
};

TEST_F(MainformTest, QtvOnlySendPutsExactlyFourLinesOnThePort)
{
    writeSeed();
    connectAs(expandersim::Kind::QtvOnly, true, false);
    EXPECT_EQ(w().form()->windowTitle(), "Tarvo Qelnet    Version: 2.0.5");
    EXPECT_EQ(box("ipaddress0")->text(), "192.0.2.5");
    EXPECT_EQ(box("portbox0")->text(), "10001");
    // The port comes from the seed row's board address; the baud box shows 2400 even though the
    // row holds 19200, which is the module's port baud and not the link rate.
    EXPECT_EQ(c<QComboBox>("comText1")->currentText(), "9");
    EXPECT_EQ(c<QComboBox>("baudbox")->currentText(), "2400");
    EXPECT_EQ(status(), "Comm Port Open");
    EXPECT_FALSE(c<QPushButton>("connect")->isEnabled());
    // Nothing can be sent before the module has reported.
    EXPECT_FALSE(c<QPushButton>("sdat")->isEnabled());

    report();
    EXPECT_TRUE(c<QPushButton>("sdat")->isEnabled());
    EXPECT_EQ(box("ipaddress1")->text(), "192.168.1.50");
    EXPECT_EQ(status(), "Port Received Transfer Complete");
    EXPECT_EQ(box("alldat")->text(), "192.168.1.50\r255.255.255.0\r192.168.1.1\r10001\r");

    // Sends the "0" boxes; the module applies them and echoes its new settings, which produces the
    // second completion message.
    c<QPushButton>("sdat")->click();
    ASSERT_TRUE(messagesShown(2));
    EXPECT_EQ(module().received(), "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
    // Both messages have the same text: the first comes from the report and the second from the
    // echo after the send.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList({"Data Sent And Port Received Transfer Complete",
                                                  "Data Sent And Port Received Transfer Complete"}));
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Information);
    EXPECT_EQ(box("ipaddress1")->text(), "192.0.2.5");
    EXPECT_EQ(box("gway1")->text(), "192.0.2.1");
    EXPECT_EQ(box("portbox1")->text(), "10001");
    EXPECT_EQ(box("alldat")->text(), ""); // emptied by the completion after a send
    EXPECT_EQ(module().setsTaken(), 1);
    EXPECT_FALSE(w().sending());

    // Saves a picture of the shown window next to the test binary; only a successful save is
    // checked.
    QWidget* f = w().form();
    f->show();
    test::pumpEvents(50);
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("qelnet-mainform.png")));
    // Closing the window closes the port.
    EXPECT_TRUE(w().unload());
    EXPECT_FALSE(w().portOpen());
}

TEST_F(MainformTest, EachVariantSendsItsLinesAndCompletes)
{
    struct Case {
        expandersim::Kind kind;
        bool only, mac;
        QByteArray wire;
        const char* done;
    };
    const Case cases[] = {
        {expandersim::Kind::QtvWithMac, false, true, "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r",
         "Data Sent And Mac Address Received Transfer Complete"},
        // Both default enable boxes unchecked: lines 6 and 8 are "0".
        {expandersim::Kind::Full, false, false, "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r4\r0\r19200\r0\r",
         "Data Sent And TCP IP Enable Received Transfer Complete"},
    };
    writeSeed();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.done);
        // Each pass reloads the window on a fresh module, so received() holds only that variant's
        // send.
        connectAs(k.kind, k.only, k.mac);
        report();
        c<QPushButton>("sdat")->click();
        ASSERT_TRUE(messagesShown(2));
        EXPECT_EQ(module().received(), k.wire);
        EXPECT_EQ(Dialogs::shownTexts().back(), k.done);
        // In both variants the MAC box is filled from the module's own report.
        EXPECT_EQ(box("macaddress")->text(), "00-20-4A-12-34-56");
        // The MAC variant takes no zone: it reports its own.
        EXPECT_EQ(box("zone1")->text(), k.kind == expandersim::Kind::Full ? "4" : "1");
        // Unloading closes the port, and clearing the dialogs makes messagesShown(2) count from
        // zero again.
        w().unload();
        Dialogs::clear();
        newModule();
    }
}

TEST_F(MainformTest, OpenRefusalsShowTheCommError)
{
    struct Case {
        const char* port;
        const char* baud;
        const char* text;
    };
    const Case cases[] = {
        {"abc", "2400", "Comm error  8002  Invalid port number"},
        {"8", "2400", "Comm error  8002  Invalid port number"}, // no such device
        {"9", "fast", "Comm error  380  Invalid property value"},
        {"9", "9600,E,7,1", "Comm error  380  Invalid property value"},
    };
    // Port 8 is a valid number but names a missing device, so it must be refused like the
    // non-numeric "abc".
    qputenv("TOLVANEX_PORT8", "/dev/does-not-exist");
    w().load(); // no plist.mdb: its failure is reported, the window works
    // Exactly one message: the plist.mdb failure; an empty address box shows that no defaults were
    // loaded.
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_EQ(box("ipaddress0")->text(), "");
    for (const Case& k : cases) {
        Dialogs::clear();
        c<QComboBox>("comText1")->setEditText(QString::fromLatin1(k.port));
        c<QComboBox>("baudbox")->setEditText(QString::fromLatin1(k.baud));
        // Pressed through the handler directly; each refusal shows one critical message and leaves
        // the window idle and ready to connect again.
        w().connect_Click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList({k.text})) << k.port << " " << k.baud;
        EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
        EXPECT_FALSE(w().portOpen());
        EXPECT_TRUE(c<QPushButton>("connect")->isEnabled());
        EXPECT_EQ(status(), "Idle");
    }
    qunsetenv("TOLVANEX_PORT8");
    // Port 9 is still in the box from the last case, so a plain rate is enough to open it.
    c<QComboBox>("baudbox")->setEditText("9600");
    w().connect_Click();
    EXPECT_TRUE(w().portOpen());
}

TEST_F(MainformTest, EntriesGoOutAsTypedAndAnEmptyGatewayIsALoneCarriageReturn)
{
    // A short address, a trailing blank, an empty gateway and port "0": none contains a control
    // character, so all go out unchanged.
    writeSeed("192.0.2", "255.255.255.0 ", "", "0");
    connectAs(expandersim::Kind::QtvOnly, true, false);
    report();
    Dialogs::clear();
    c<QPushButton>("sdat")->click();
    ASSERT_TRUE(messagesShown(1));
    // Ten bytes from the address, fourteen from the mask with its blank kept, one from the empty
    // gateway and two from the port.
    EXPECT_EQ(module().received(), "192.0.2\r255.255.255.0 \r\r0\r");
    EXPECT_EQ(module().setsTaken(), 1);
    EXPECT_EQ(box("gway1")->text(), ""); // the module's echo of the empty line
}

TEST_F(MainformTest, AValueThatWouldBreakTheLineIsNotSent)
{
    struct Case {
        const char* box;
        const char* text;
        const char* caption;
    };
    const Case cases[] = {
        {"ipaddress0", "192.0.2.5\r10.0.0.1", "IP Address"},
        {"nmask0", "255.255.255.0\t", "Network Mask"},
        {"gway0", "192.0.2.1\n", "Gateway"},
        {"portbox0", "\n", "Port"},
        {"zone0", "1\x1b", "Zone"},
        {"portbaud0", "96\n00", "Port Baud"},
    };
    writeSeed();
    connectAs(expandersim::Kind::Full, false, false);
    report();
    for (const Case& k : cases) {
        Dialogs::clear();
        const QString kept = box(k.box)->text();
        // Each case breaks a single box and restores it afterward, so every refusal must come from
        // that box alone.
        box(k.box)->setText(QString::fromLatin1(k.text));
        // Checks that the line edit kept the control character; had it been filtered out, the send
        // would not be refused.
        ASSERT_EQ(box(k.box)->text(), QString::fromLatin1(k.text)) << k.box;
        c<QPushButton>("sdat")->click();
        // One message per press, naming the broken box through its caption.
        ASSERT_EQ(Dialogs::shownTexts().size(), 1) << k.box;
        EXPECT_TRUE(Dialogs::shownTexts()[0].startsWith(QStringLiteral("Invalid Input\n") + k.caption + ": "))
            << Dialogs::shownTexts()[0].toStdString();
        box(k.box)->setText(kept);
    }
    // Lets any late write reach the module before checking that nothing arrived.
    test::pumpEvents(20);
    EXPECT_EQ(module().received(), "");
    EXPECT_EQ(box("ipaddress1")->text(), "192.168.1.50"); // nothing cleared either
}

TEST_F(MainformTest, OneSendAtATimeAndResetEndsIt)
{
    writeSeed();
    module().setFault(expandersim::Fault::Silent);
    connectAs(expandersim::Kind::Full, false, false);
    // A silent module never reports: the window's own completion stands in.
    w().DataIn("1\r2\r3\r4\r5\r6\r7\r8\r9\r");
    ASSERT_TRUE(messagesShown(1));
    Dialogs::clear();

    // In the pause after the second line a second press is refused; in the
    // pause after the third, Reset closes the port.
    QTimer watch;
    watch.setInterval(0);
    // The timer fires during the send's pauses, while the click below has not yet returned.
    QObject::connect(&watch, &QTimer::timeout, [this] {
        // The beep count limits the second press to one; a refused press beeps rather than showing
        // a message.
        if (status() == "Sending Network Mask" && Dialogs::beeps() == 0)
            w().sdat_Click();
        else if (status() == "Sending Gateway" && w().portOpen())
            c<QPushButton>("rst")->click();
    });
    watch.start();
    c<QPushButton>("sdat")->click();
    watch.stop();
    // 34 bytes is the first three lines: 10 for the address, 14 for the mask and 10 for the
    // gateway.
    ASSERT_TRUE(waitFor(5000, [this] { return module().received().size() >= 34; }));
    EXPECT_EQ(Dialogs::beeps(), 1);
    EXPECT_EQ(module().received(), "192.0.2.5\r255.255.255.0\r192.0.2.1\r");
    // The only message is a comm error from the send, which carried on after the reset had closed
    // the port.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList({"Comm error  8012  The device is not open"}));
    EXPECT_FALSE(w().sending());
    EXPECT_FALSE(w().portOpen());
    EXPECT_TRUE(c<QPushButton>("connect")->isEnabled());
    EXPECT_FALSE(c<QPushButton>("sdat")->isEnabled());
    // Reset leaves the status line and the send flag.
    EXPECT_EQ(status(), "Sending Gateway");
    EXPECT_TRUE(w().parser().sendFlag());
}

TEST_F(MainformTest, OverlongReplyEmptiesTheRawBox)
{
    writeSeed();
    // The noise keeps the parser from completing a transfer, so the wait is for its position to
    // pass the window size instead.
    module().setFault(expandersim::Fault::Noise);
    connectAs(expandersim::Kind::QtvOnly, true, false);
    module().report();
    ASSERT_TRUE(waitFor(5000, [this] { return w().parser().parsePos() > ReplyParser::kWindow; }));
    EXPECT_EQ(box("alldat")->text(), "");
    // No transfer completed, so the status stays on receiving and sending stays disabled.
    EXPECT_EQ(status(), "Receiving Data");
    EXPECT_FALSE(c<QPushButton>("sdat")->isEnabled());
    // Reset and a sound report go through again.
    c<QPushButton>("rst")->click();
    module().setFault(expandersim::Fault::None);
    c<QPushButton>("connect")->click();
    report();
    EXPECT_TRUE(c<QPushButton>("sdat")->isEnabled());
}

TEST_F(MainformTest, VariantBoxesHideZoneAndPortBaud)
{
    w().load();
    QWidget* f = w().form();
    f->show();
    const char* const hidden[] = {"zone0", "zone1", "portbaud0", "portbaud1",
                                  "Label11", "Label12", "Label13", "Label15"};
    // Checks visibility of the zone and port baud boxes and labels, and whether the four enable
    // boxes are enabled; the MAC box is visible in every state.
    auto shown = [&](bool expect) {
        for (const char* n : hidden)
            EXPECT_EQ(c(n)->isVisible(), expect) << n;
        for (const char* n : {"Zoneenb0", "Zoneenb1", "rs485enb0", "rs485enb1"})
            EXPECT_EQ(c(n)->isEnabled(), expect) << n;
        EXPECT_TRUE(box("macaddress")->isVisible());
    };
    shown(true);
    c<QCheckBox>("macenb")->click();
    shown(false);
    // With both boxes checked, the zone and port baud controls stay hidden.
    c<QCheckBox>("vbox")->click();
    shown(false);
    c<QCheckBox>("vbox")->click(); // whatever "QTV with Mac" says
    shown(true);
    c<QCheckBox>("macenb")->click();
    // Unchecking the MAC box with "QTV Only" clear leaves everything shown.
    shown(true);
    // The caption puts four blanks between the name and "Version:", then the three numbers joined
    // by dots.
    EXPECT_EQ(Mainform::caption(1, 2, 3), "Tarvo Qelnet    Version: 1.2.3");
}

// The main program has started once in the folder (its connection window
// closed again); then Qelnet starts there.
TEST_F(MainformTest, StartsWithoutAMessageWhereTheMainProgramHasStartedOnce)
{
    // Work area in twips at 15 per pixel, so the main program's startup can lay out its window; it
    // is reset to 0, 0 right after.
    Form1::setWorkAreaTwips(1366 * 15, 728 * 15);
    QTimer closer;
    closer.setInterval(1);
    // Polls every millisecond until the main program's modal connection window runs, then unloads
    // it so startup can return.
    QObject::connect(&closer, &QTimer::timeout, [&closer] {
        if (Window* comm = WindowRegistry::instance().find("comm"); comm && comm->isModalRunning()) {
            closer.stop();
            comm->unload();
        }
    });
    closer.start();
    form1().startup();
    Form1::setWorkAreaTwips(0, 0);
    // A stopped timer shows that the connection window did appear and was closed.
    ASSERT_FALSE(closer.isActive());
    // Clears the main program's windows, so only the Qelnet window remains to load.
    WindowRegistry::instance().reset();

    w().load();
    w().form()->show();
    // Unlike the load in an empty folder in OpenRefusalsShowTheCommError, no message is shown
    // here, yet every default box stays empty.
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(w().form()->isVisible());
    EXPECT_EQ(c<QComboBox>("comText1")->currentText(), "1");
    EXPECT_EQ(c<QComboBox>("baudbox")->currentText(), "2400");
    for (const char* n : {"ipaddress0", "nmask0", "gway0", "portbox0", "zone0", "portbaud0"})
        EXPECT_EQ(box(n)->text(), "") << n;
}

// The program runs until its window is closed (the close box, which is what
// the desktop's close key does too, or the window's own code), then ends
// with status 0; also when the close comes in the middle of a send, which
// then stops quietly.
TEST_F(MainformTest, ClosingTheWindowEndsTheProgram)
{
    writeSeed();
    enum class How { CloseBox, Code, MidSend };
    for (How how : {How::CloseBox, How::Code, How::MidSend}) {
        SCOPED_TRACE(how == How::CloseBox ? "close box" : how == How::Code ? "code" : "mid-send");
        std::size_t shownBeforeClose = 0;
        // Runs once runProgram's event loop has started, while the window is shown.
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(w().isVisible());
            if (how == How::CloseBox) {
                w().form()->windowHandle()->close();
                return;
            }
            if (how == How::Code) {
                w().form()->close();
                return;
            }
            // The mid-send case connects and reports first, then closes the window through its
            // handle as soon as the send is underway.
            connectAs(expandersim::Kind::QtvOnly, true, false);
            report();
            shownBeforeClose = std::size_t(Dialogs::shownTexts().size());
            // This timer lives on this stack frame, which stays active for as long as the nested
            // send runs inside the click below.
            QTimer closer;
            QObject::connect(&closer, &QTimer::timeout, [&] {
                if (w().sending())
                    w().form()->windowHandle()->close();
            });
            closer.start(1);
            c<QPushButton>("sdat")->click();
        });
        // Only a program that does not end meets this.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // A program that never ends would make runProgram return 99 and fail the check, instead of
        // hanging the run.
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(99); });
        watchdog.start(30000);
        EXPECT_EQ(runProgram(), 0);
        EXPECT_FALSE(w().isLoaded());
        EXPECT_FALSE(w().portOpen());
        if (how == How::MidSend) {
            EXPECT_FALSE(w().sending());
            // The full send is 40 bytes (10 + 14 + 10 + 6), so any smaller count means it stopped
            // before its last line.
            EXPECT_LT(module().received().size(), QByteArray("192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r").size());
            // The interrupted send adds no message of its own.
            EXPECT_EQ(std::size_t(Dialogs::shownTexts().size()), shownBeforeClose);
        }
        // Clears the ending state and gives the next pass a fresh module, so its runProgram and
        // received() start anew.
        setProgramEnding(false);
        Dialogs::clear();
        newModule();
    }
}

} // namespace
} // namespace tvx::expander
