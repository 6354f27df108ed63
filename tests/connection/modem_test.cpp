// Modem Connect against the simulated Hayes modem on a pseudo-terminal:
// reset, set-up string, answer test, dial, dial monitor and handshake, and
// the checks of the typed phone number and set-up string.

#include "support/commfixture.h"

#include "boardsim/modem.h"
#include "common/dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <memory>

using namespace tvx;
using namespace tvx::test;

namespace {

class ModemConnect : public CommTest {
protected:
    void SetUp() override
    {
        CommTest::SetUp();
        // The modem's waits (2 s answer waits, 1 s and 0.5 s pauses, the
        // 2 s pause before each handshake) last 5% of their time.
        setTimeScale(0.05);
        modem = std::make_unique<boardsim::ModemPty>(*board);
        ASSERT_TRUE(modem->open());
        qputenv("TOLVANEX_PORT1", modem->devicePath().toLocal8Bit());
        Comm& c = window();
        c.modemcomm()->setEditText("1");
        c.Phonenum()->setText("555-0101");
        c.sysname()->setText("Plant A");
    }
    void TearDown() override
    {
        if (comm().isLoaded())
            comm().comclose_Click();
        modem.reset();
        CommTest::TearDown();
    }
    // Modem Connect, then the dial monitor until it has stopped.
    void connect()
    {
        Comm& c = comm();
        c.comconnect_Click();
        waitFor(30, [&c] { return !c.dialMonitorRunning(); });
    }

    std::unique_ptr<boardsim::ModemPty> modem;
};

TEST_F(ModemConnect, ResetSetUpDialAndHandshake)
{
    Comm& c = comm();
    connect();
    const QByteArray setup = Comm::kDefaultSetupString;
    EXPECT_EQ(modem->commandBytes(), "ATZ\r" + setup + "\rATDT555-0101\r");
    EXPECT_EQ(modem->commands(), (QList<QByteArray>{"ATZ", setup, "ATDT555-0101"}));
    EXPECT_TRUE(statuses.contains("  Modem Reset"));
    EXPECT_TRUE(shownWith("\r\nOK\r\n  Modem Initialized !"));
    EXPECT_TRUE(shown("Calling    Plant A   555-0101\r\nPlease Wait    "));
    EXPECT_FALSE(c.initFailed());
    EXPECT_EQ(c.cdirect(), 1);
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    EXPECT_EQ(form1().online, 1);
    EXPECT_EQ(form1().linestat(), "ON LINE");
    EXPECT_TRUE(shown("Thursday"));
    EXPECT_EQ(c.ctimeout, 0);
    EXPECT_TRUE(form6().MSComm1().portOpen());
}

TEST_F(ModemConnect, NumericResultModemInitialises)
{
    modem->setNumericResults(true);
    comm().comText2()->setEditText("ATE0V0");
    connect();
    EXPECT_EQ(modem->commands().value(1), "ATE0V0");
    EXPECT_TRUE(statuses.contains("  Modem Reset"));
    EXPECT_TRUE(shownWith("0\r  Modem Initialized !"));
    EXPECT_TRUE(modem->commandBytes().contains("ATDT555-0101\r"));
}

TEST_F(ModemConnect, DialFailureWordsEndTheDialAtOnce)
{
    for (const char* word : {"BUSY", "NO CARRIER", "NO DIALTONE", "NO ANSWER"}) {
        SCOPED_TRACE(word);
        modem->setDialResult(word);
        statuses.clear();
        const double start = programSeconds();
        connect();
        // Long before the monitor's own limit, and without a handshake.
        EXPECT_LT(programSeconds() - start, 30.0);
        EXPECT_EQ(comm().comrxdText(), "Connection Error Try Again");
        EXPECT_FALSE(form6().MSComm1().portOpen());
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_EQ(form1().online, 0);
    }
}

TEST_F(ModemConnect, SilentModemIsNeverDialled)
{
    modem->setSilent(true);
    Comm& c = comm();
    connect();
    EXPECT_EQ(count("Trying To Intialize Please Wait !"), 4);
    EXPECT_EQ(count("No Response From PLM100"), 4);
    EXPECT_EQ(count("No Response From PLM100   "), 4);
    EXPECT_EQ(c.comrxdText(), "Modem Not Initialized");
    // The refused dial clears the flag.
    EXPECT_FALSE(c.initFailed());
    EXPECT_FALSE(modem->commandBytes().contains("ATDT"));
    EXPECT_FALSE(c.dialMonitorRunning());
}

TEST_F(ModemConnect, ErrorAnswerToTheSetUpStringFailsTheAttempt)
{
    modem->setCommandReply("ERROR");
    Comm& c = comm();
    connect();
    EXPECT_EQ(count("  Modem Reset"), 4);
    int invalid = 0;
    for (const QString& s : statuses)
        if (s.startsWith("Invalid Response!  Error = ") && s.endsWith("\r\nERROR\r\n"))
            ++invalid;
    EXPECT_EQ(invalid, 4);
    EXPECT_EQ(c.comrxdText(), "Modem Not Initialized");
    EXPECT_FALSE(modem->commandBytes().contains("ATDT"));
}

TEST_F(ModemConnect, FailedResetFailsTheAttemptEvenWhenTheSetUpPasses)
{
    modem->setResetReply("ERROR");
    Comm& c = comm();
    connect();
    EXPECT_EQ(count("Trying To Intialize Please Wait !"), 4);
    int invalid = 0;
    for (const QString& s : statuses)
        if (s.startsWith("Invalid Response!  Error = ") && s.endsWith("\r\nERROR\r\n"))
            ++invalid;
    EXPECT_EQ(invalid, 4);
    EXPECT_TRUE(shownWith("  Modem Initialized !"));
    EXPECT_EQ(c.comrxdText(), "Modem Not Initialized");
    EXPECT_FALSE(modem->commandBytes().contains("ATDT"));
}

TEST_F(ModemConnect, HangUpStopsTheDialMonitor)
{
    modem->setDialTime(1000); // the modem never reports
    Comm& c = comm();
    c.comconnect_Click();
    ASSERT_TRUE(c.dialMonitorRunning());
    c.comclose_Click();
    EXPECT_FALSE(c.dialMonitorRunning());
    EXPECT_FALSE(form6().MSComm1().portOpen());
    EXPECT_EQ(c.comrxdText(), "CONNECTION TERMINATED!");
}

// Hang-up pressed at any moment of a Modem Connect ends it: the port is not
// opened again, nothing is dialled after the press, a dial under way is
// hung up, no handshake follows, and the program stays off line without an
// error about a closed port.
TEST_F(ModemConnect, HangUpEndsTheConnectAtAnyPoint)
{
    struct Case {
        const char* when;   // a status shown, or empty for a moment
        double seconds = 0; // program seconds after the press of Modem Connect
        int nth = 1;        // the status's nth showing
    } cases[] = {
        {"", 0.5},
        {"", 0.8},
        {"", 1.0},
        {"", 1.2},
        {"Reseting Modem Please Wait"},
        {"Modem Response Received Please Wait    "}, // the pause after the reset's answer
        {"Sending Setup String Please Wait    "},
        {"Trying To Intialize Please Wait !"},
        {"Calling    "}, // dialling
        {"\r\nCONNECT", 0, 1},  // the modem's word, still counted by the monitor
        {"\r\nCONNECT", 0, 50}, // the pause before the handshake
    };
    modem->setDialTime(1.0);
    Comm& c = comm();
    for (const Case& k : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(k.when).arg(k.seconds).toStdString());
        c.comclose_Click();
        // Bounds that tell a stall: a busy machine runs the monitor's ticks
        // late, and the dial's steps with them.
        ASSERT_TRUE(waitFor(100, [&] { return !modem->online(); }));
        board->clearLog();
        Dialogs::clear();
        statuses.clear();
        qsizetype commandsAtPress = -1;
        bool pressed = false;
        auto press = [&] {
            if (pressed)
                return;
            pressed = true;
            commandsAtPress = modem->commands().size();
            c.comclose_Click();
        };
        QMetaObject::Connection watch;
        if (*k.when) {
            auto seen = std::make_shared<int>(0);
            watch = QObject::connect(&c, &Comm::statusShown, &c, [&, k, seen](const QString& t) {
                if (t.startsWith(QString::fromLatin1(k.when)) && ++*seen == k.nth)
                    QTimer::singleShot(0, &c, press);
            });
        } else {
            QTimer::singleShot(realMs(k.seconds), &c, press);
        }
        c.comconnect_Click();
        ASSERT_TRUE(waitFor(100, [&] { return pressed; }));
        // Long enough for a dial and its handshake to have come.
        waitFor(8, [] { return false; });
        QObject::disconnect(watch);
        const QList<QByteArray> after = modem->commands().mid(commandsAtPress);
        for (const QByteArray& cmd : after)
            EXPECT_FALSE(cmd.startsWith("AT")) << cmd.constData();
        EXPECT_FALSE(form6().MSComm1().portOpen());
        EXPECT_FALSE(c.dialMonitorRunning());
        EXPECT_FALSE(modem->online());
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_EQ(form1().online, 0);
        EXPECT_EQ(form1().linestat(), "OFF LINE");
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
        EXPECT_EQ(c.comrxdText(), "CONNECTION TERMINATED!") << statuses.join(" | ").toStdString();
    }
}

// "Modem Connect" pressed twice, the second press while the first resets
// the modem, while its dial is watched, or in the pause before the
// handshake: one press. The modem is reset, set up and dialled once, the
// board answers one handshake, and the user is ON LINE.
TEST_F(ModemConnect, ASecondPressWhileConnectingIsOnePress)
{
    struct Case {
        const char* when;
        int nth = 1; // the status's nth showing
    } cases[] = {
        {"Reseting Modem Please Wait"},
        {"Trying To Intialize Please Wait !"},
        {"Calling    "},
        {"\r\nCONNECT", 50}, // the pause before the handshake
    };
    modem->setDialTime(1.0);
    Comm& c = comm();
    c.show();
    QPushButton* b = c.control<QPushButton>("comconnect");
    const QByteArray setup = Comm::kDefaultSetupString;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.when);
        c.comclose_Click();
        ASSERT_TRUE(waitFor(100, [&] { return !modem->online(); }));
        board->clearLog();
        statuses.clear();
        Dialogs::clear();
        const qsizetype before = modem->commands().size();
        bool pressed = false;
        auto seen = std::make_shared<int>(0);
        const QMetaObject::Connection watch = QObject::connect(&c, &Comm::statusShown, &c, [&, seen](const QString& t) {
            if (!pressed && t.startsWith(QString::fromLatin1(k.when)) && ++*seen == k.nth) {
                pressed = true;
                QTimer::singleShot(0, &c, [b] { b->click(); });
            }
        });
        b->click();
        ASSERT_TRUE(pumpUntil(100, [&] { return form1().online == 1 && !c.dialMonitorRunning(); }))
            << statuses.join(" | ").toStdString();
        // Long enough for a second dial and handshake to have come.
        ASSERT_TRUE(settle());
        pumpUntil(8, [] { return false; });
        QObject::disconnect(watch);
        EXPECT_TRUE(pressed);
        EXPECT_EQ(modem->commands().mid(before), (QList<QByteArray>{"ATZ", setup, "ATDT555-0101"}));
        EXPECT_EQ(board->requests().size(), 1);
        EXPECT_EQ(form1().online, 1);
        EXPECT_EQ(form1().linestat(), "ON LINE");
        EXPECT_TRUE(form6().MSComm1().portOpen());
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join(" | ").toStdString();
    }
}

TEST_F(ModemConnect, TypedTextNeverAddsModemCommands)
{
    Comm& c = comm();
    c.Phonenum()->setText("5550101\rATH");
    c.comconnect_Click();
    EXPECT_TRUE(shown("Invalid Phone #"));
    EXPECT_TRUE(modem->commandBytes().isEmpty());
    EXPECT_FALSE(form6().MSComm1().portOpen());

    c.Phonenum()->setText("555-0101");
    c.comText2()->setEditText("ATE0\r\nATDT999");
    EXPECT_EQ(c.setstring, "ATE0\r\nATDT999");
    statuses.clear();
    c.comconnect_Click();
    EXPECT_TRUE(shown("Invalid Setup String"));
    EXPECT_TRUE(modem->commandBytes().isEmpty());
}

TEST_F(ModemConnect, StandardDialCharactersAreDialled)
{
    comm().Phonenum()->setText("9,555@1234");
    connect();
    EXPECT_FALSE(shown("Invalid Phone #"));
    EXPECT_EQ(modem->commands().value(2), "ATDT9,555@1234");
}

TEST_F(ModemConnect, ModemTypePutsItsSetUpString)
{
    Comm& c = comm();
    ASSERT_EQ(c.mtype()->count(), 11);
    ASSERT_EQ(c.comText2()->count(), 11);
    EXPECT_EQ(c.mtype()->itemText(8), "Intel HAM Data Fax Modem");
    EXPECT_EQ(c.comText2()->itemText(2), "ATE0\\Q0\\J1V1");
    c.mtim()->setText("");
    c.mtype()->setCurrentIndex(1);
    c.mtype_Click();
    EXPECT_EQ(c.setstring, "ATE0&K0X3V1");
    EXPECT_EQ(c.mtim()->text(), "");
    c.mtype()->setCurrentIndex(8);
    c.mtype_Click();
    EXPECT_EQ(c.setstring, "ATE0X4&K0W2+MS=V22B,0,2400,2400");
    EXPECT_EQ(c.mtim()->text(), ".009");
    // A typed set-up string is used as typed.
    c.mtim()->setText("");
    modem->setDialResult("CONNECT 9600");
    c.comText2()->setEditText("ATE0V1");
    connect();
    EXPECT_EQ(modem->commands().value(1), "ATE0V1");
    EXPECT_EQ(form1().online, 1);
}

// Hangup closes the port, which drops the modem's line as DTR does on a
// real port; a new Modem Connect then resets, sets up and dials the modem
// afresh and reaches the board again.
TEST_F(ModemConnect, TheSiteRedialsAfterHangup)
{
    Comm& c = comm();
    connect();
    ASSERT_EQ(form1().online, 1);
    c.comclose_Click();
    EXPECT_FALSE(form6().MSComm1().portOpen());
    EXPECT_TRUE(waitFor(5, [&] { return !modem->online(); }));
    board->clearLog();
    statuses.clear();
    connect();
    const QByteArray setup = Comm::kDefaultSetupString;
    EXPECT_EQ(modem->commands().mid(3), (QList<QByteArray>{"ATZ", setup, "ATDT555-0101"}));
    EXPECT_TRUE(statuses.contains("  Modem Reset"));
    EXPECT_FALSE(c.initFailed());
    EXPECT_EQ(board->requests().size(), 1);
    EXPECT_EQ(form1().online, 1);
}

// A fresh program folder's own port settings dial the modem: the set-up
// string the window starts with, and the one the settings file keeps (its
// field holds 32 characters) at the window's next start.
TEST_F(ModemConnect, AFreshProgramFolderDialsTheModem)
{
    Comm& c = comm();
    c.modemcomm()->setEditText(QString());
    connect();
    EXPECT_FALSE(c.initFailed());
    EXPECT_EQ(form1().online, 1) << statuses.join(" | ").toStdString();
    c.comclose_Click();
    EXPECT_TRUE(waitFor(5, [&] { return !modem->online(); }));
    c.commdone_Click();
    statuses.clear();
    Comm& again = window();
    EXPECT_EQ(again.setstring, QString(Comm::kDefaultSetupString).left(32));
    again.Phonenum()->setText("555-0101");
    connect();
    EXPECT_FALSE(again.initFailed());
    EXPECT_EQ(form1().online, 1) << statuses.join(" | ").toStdString();
}

TEST(ModemAnswer, OnlyAnOkOrNumericOkLinePasses)
{
    struct Case {
        const char* answer;
        bool passes;
    } cases[] = {
        {"ATZ\r\r\nOK\r\n", true},
        {"\r\nOK\r\n", true},
        {"OK", true},
        {"\r\nERROR\r\n", false},
        {"ABCDEF", false}, // six characters are no answer
        {"0", true},       // numeric result mode
        {"0\r", true},
        {"ATZ\r0\r", true},
        {"4\r", false},   // numeric ERROR
        {"10\r", false},
        {"K", false},
        {"", false},
        {"\r\nNOT OK\r\n", false},
        {"ATS0=0\r\r\nERROR\r\n", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        EXPECT_EQ(Comm::answerPasses(QString::fromLatin1(c.answer)), c.passes);
    }
}

TEST(ModemAnswer, PhoneNumberAndSetUpStringChecks)
{
    for (const char* ok : {"", "555-0101", "1 (800) 555-0199", "9,,555*12#", "W555P1T2+44", "9,555@1234", "555!1",
                           "555;"})
        EXPECT_TRUE(Comm::validPhoneNumber(QString::fromLatin1(ok))) << ok;
    for (const char* bad : {"555\r", "555\nATH", "555\tATH", "555\x1b", "555\x7f", "\x00"})
        EXPECT_FALSE(Comm::validPhoneNumber(QString::fromLatin1(bad, bad[0] ? -1 : 1))) << bad;
    EXPECT_TRUE(Comm::validSetupString(Comm::kDefaultSetupString));
    EXPECT_FALSE(Comm::validSetupString("ATE0\rATDT1"));
    EXPECT_FALSE(Comm::validSetupString("ATE0\n"));
    EXPECT_TRUE(Comm::dialFailed("\r\nNO CARRIER\r\n"));
    EXPECT_FALSE(Comm::dialFailed("\r\nCONNECT 2400\r\n"));
}

} // namespace
