// Output locking, outdoor-air changeover and setpoint linking against the
// simulated board: frames by firmware, values through input 8's scaling,
// the checks and the change check.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "boardsim/commands_locking.h"
#include "setup/points/locking.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {

class LockingWindow : public SetupTest {
protected:
    // Inputs 1 to 7 get decimals code 4 and input 8 code 0. Each code is set in both the sensor
    // set-up and the board file, so the window and the records agree.
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addLockingCommands(*board);
        for (int n = 1; n <= 8; ++n)
            sensorSetup().decdat[n] = rec(1470 + n - 1) = "4";
        sensorSetup().decdat[8] = rec(1477) = "0"; // outdoor air in tenths
        // Firmware 21 is the lowest in the frame cases that also sends and reads the linking
        // frames.
        setFirmware(21);
    }
    void TearDown() override
    {
        // Unloading here closes the window after every test, even one stopped by a failed
        // assertion.
        w.unload();
        SetupTest::TearDown();
    }
    // Sets both the simulated board and the form's version string, so the window and the board
    // agree on the firmware.
    void setFirmware(int fw)
    {
        board->setFirmware(fw);
        form1().setVersion(QString::number(fw));
    }
    void open()
    {
        ASSERT_TRUE(form1().openlocking());
        w.olassignout();
        w.oldisplay();
    }
    QString text(const QString& name) { return w.box(name)->text(); }
    void type(const QString& name, const QString& t) { w.box(name)->setText(t); }
    // Byte 2 of a frame is its command, so this drops the version-check frames (command 7) and
    // keeps only the window's own.
    QList<QByteArray> sent()
    {
        QList<QByteArray> out;
        for (const QByteArray& f : board->requests())
            if (f[2] != 7)
                out << f;
        return out;
    }

    Locking& w = locking();
};

// lockingBytes is the data length of command 62, linking says whether commands 98 and 99 go out,
// and lockingReply is the expected size of the second reply after the log is cleared.
struct FrameCase {
    int firmware;
    int lockingBytes;
    bool linking;
    int lockingReply;
};

class LockingFrames : public LockingWindow, public ::testing::WithParamInterface<FrameCase> {};

TEST_P(LockingFrames, ByFirmware)
{
    const FrameCase& c = GetParam();
    setFirmware(c.firmware);
    // The values 0 to 8 are all valid lock targets, so no refusal stops the send.
    for (int k = 0; k < 13; ++k)
        rec(1265 + k) = QString::number(k % 9);
    for (int j = 0; j < 31; ++j)
        rec(1349 + j) = QString::number(100 + j);
    open();
    board->clearLog();
    w.olload();
    EXPECT_FALSE(failed());
    QByteArray lock;
    for (int k = 0; k < c.lockingBytes; ++k)
        lock.append(char(k % 9));
    QByteArray link;
    for (int j = 0; j < 31; ++j)
        link.append(char(100 + j));
    // Record 1349 holds 100, yet the first linking byte goes out as 1.
    link[0] = 1; // always 1 when sent
    QList<QByteArray> expected{wire(1, 62, lock)};
    if (c.linking)
        expected << wire(1, 98, link);
    EXPECT_EQ(sent(), expected);

    board->clearLog();
    w.olreceive();
    QList<QByteArray> reads{wire(1, 61, {})};
    if (c.linking)
        reads << wire(1, 99, {});
    EXPECT_EQ(sent(), reads);
    EXPECT_EQ(board->replies().value(1).size(), c.lockingReply);
    // Below firmware 18 the cooling setpoint box is forced disabled after the read.
    EXPECT_EQ(w.box("ctgsetpoint")->testAttribute(Qt::WA_ForceDisabled), c.firmware < 18);
}

// Firmware 17 sends 10 locking bytes and gets a 16-byte reply; from 18 on it is 13 and 19. Linking
// is sent only from 21 on.
INSTANTIATE_TEST_SUITE_P(Firmware, LockingFrames,
                         ::testing::Values(FrameCase{17, 10, false, 16}, FrameCase{18, 13, false, 19},
                                           FrameCase{20, 13, false, 19}, FrameCase{21, 13, true, 19}),
                         [](const auto& info) { return "Firmware" + std::to_string(info.param.firmware); });

} // namespace

TEST_F(LockingWindow, ScaledValuesOutAndBack)
{
    open();
    w.saveall()->click();
    type("olcombo2", "3");
    type("olsetpoint", "65.0");
    type("ctgsetpoint", "2.5");
    type("htgsetpoint", "1.5");
    type("coolsp", "-5.0");
    type("heatsp", "21.0");
    type("mof(2)", "4");
    type("mof(3)", "-1.5");
    type("statlink", "300");
    w.control<QRadioButton>("olenb")->click();
    board->clearLog();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{});
    EXPECT_FALSE(w.editflg);
    const QList<QByteArray> lock = framesOf(62);
    ASSERT_EQ(lock.size(), 1);
    // Input 8 is in tenths, so 65.0 becomes 650, sent low byte first as 138, 2. Likewise 2.5
    // becomes 25 and 1.5 becomes 15. Byte 8 is the enable, 1.
    EXPECT_EQ(lock[0].mid(4, 13), bytesOf({0, 3, 0, 0, 0, 0, 0, 0, 1, 138, 2, 25, 15}));
    const QList<QByteArray> link = framesOf(98);
    ASSERT_EQ(link.size(), 1);
    const QByteArray d = link[0].mid(4, 31);
    // -5.0 is -50, sent as the unsigned word 65486, which is 206, 255. 21.0 is 210, 0.
    EXPECT_EQ(d.mid(1, 4), bytesOf({206, 255, 210, 0}));
    // mof(2) goes as one plain byte, 4. mof(3) -1.5 is -15, sent as 241, 255.
    EXPECT_EQ(d.mid(8, 3), bytesOf({4, 241, 255}));
    EXPECT_EQ(static_cast<std::uint8_t>(d[29]), 1);
    // 300 goes out as its low byte, 44, which is also what reads back.
    EXPECT_EQ(static_cast<std::uint8_t>(d[30]), 44);
    // The board file keeps the sent bytes: record 1275 holds the setpoint's high byte 2, and 1351
    // holds -5.0's high byte 255.
    EXPECT_EQ(fileRecord(1275), "2");
    EXPECT_EQ(fileRecord(1351), "255");

    // Read back from the board, the same values show.
    w.olreceive();
    EXPECT_EQ(text("olsetpoint"), "65.0");
    // Read-back values show at least two integer digits, so -5.0 shows as "-05.0".
    EXPECT_EQ(text("coolsp"), "-05.0");
    EXPECT_EQ(text("ctgsetpoint"), "02.5");
    EXPECT_EQ(text("mof(3)"), "-01.5");
    EXPECT_EQ(text("statlink"), "44");
}

TEST_F(LockingWindow, BelowFirmware18TheSetpointIsOneUnscaledByte)
{
    setFirmware(17);
    rec(1274) = "65";
    open();
    // Below firmware 18, record 1274 holds 65 as one unscaled byte, shown with one decimal.
    EXPECT_EQ(text("olsetpoint"), "65.0");
    w.olreceive();
    // The heating setpoint is forced disabled as well below 18.
    EXPECT_TRUE(w.box("htgsetpoint")->testAttribute(Qt::WA_ForceDisabled));
}

TEST_F(LockingWindow, Refusals)
{
    // A lock to output 9 typed: refused at the second press, edit mode kept.
    open();
    w.saveall()->click();
    // Lock targets run 0 to 8.
    type("olcombo1", "9");
    board->clearLog();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(w.editflg);
    EXPECT_TRUE(board->requests().isEmpty());
    // A negative changeover setpoint does not fit its unsigned pair.
    type("olcombo1", "0");
    // -3.0 is -30, which does not fit the unsigned pair.
    type("olsetpoint", "-3.0");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(w.editflg);
    w.unload();

    // A lock above 8 from the board: named at Edit, which opens the boxes to
    // put it right; the Send refuses it until then.
    rec(1265) = "12";
    open();
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Output 1 Locked To is 12 (allowed 0 - 8)"});
    ASSERT_TRUE(w.editflg);
    Dialogs::clear();
    board->clearLog();
    w.saveall()->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(w.editflg);
    EXPECT_TRUE(board->requests().isEmpty());
    type("olcombo1", "3");
    Dialogs::clear();
    w.saveall()->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_FALSE(w.editflg);
    EXPECT_EQ(fileRecord(1265), "3");
}

TEST_F(LockingWindow, EnableNeitherOneNorZeroSelectsNeither)
{
    // 2 is neither enable (1) nor disable (0); the raw value stays in dat(9).
    rec(1273) = "2";
    open();
    EXPECT_FALSE(w.control<QRadioButton>("olenb")->isChecked());
    EXPECT_FALSE(w.control<QRadioButton>("oldis")->isChecked());
    EXPECT_EQ(w.dat(9), "2");
}

TEST_F(LockingWindow, ChangeCheckCoversEveryValue)
{
    form1().online = 0;
    // Offline, changing only linking value 2 or 31 is enough for the close to ask about saving.
    for (int j : {2, 31}) {
        SCOPED_TRACE(j);
        open();
        w.setDat(lockdata::link(j), "7");
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        w.unload();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    }
    open();
    Dialogs::clear();
    w.unload();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(LockingWindow, SendFailsWhenEitherFrameFails)
{
    open();
    for (int silent : {62, 98}) {
        SCOPED_TRACE(silent);
        boardsim::addLockingCommands(*board);
        board->commands().remove(silent);
        form1().commfailflg = false;
        w.olload();
        // A missing reply may show as either a failed exchange or the communication-fail flag, so
        // either counts.
        EXPECT_TRUE(failed() || form1().commfailflg);
    }
}

TEST_F(LockingWindow, Screenshot)
{
    open();
    w.form()->show();
    pumpEvents(50);
    // The screenshot goes next to the test executable.
    EXPECT_TRUE(w.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("locking-window.png")));
}
