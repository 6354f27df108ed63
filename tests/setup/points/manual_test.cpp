// Manual output control: output states and control sources read from the
// board, and the manual set that only a click sends.

#include "support/setupfixture.h"

#include "app/jobstore.h"
#include "app/openers.h"
#include "common/command.h"
#include "boardsim/commands_manual.h"
#include "boardsim/commands_status.h"
#include "link/frameheader.h"
#include "setup/points/backcolour.h"
#include "setup/points/manual.h"
#include "setup/points/manualdata.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

TEST(ManualData, OutputStatesAndSources)
{
    struct Case {
        int status, mask;
        double firmware;
        const char* states; // outputs 1-8
    };
    for (const Case& c : {Case{0x05, 0x01, 18, "00100000"}, Case{0x05, 0x01, 17, "10100000"},
                          Case{0x80, 0x81, 20, "10000000"}, Case{0x00, 0x00, 20, "00000000"}}) {
        QString got;
        for (int n = 1; n <= 8; ++n)
            got += manualdata::outputOn(c.status, c.mask, c.firmware, n) ? '1' : '0';
        EXPECT_EQ(got, c.states) << c.status << " " << c.mask << " " << c.firmware;
    }
    EXPECT_EQ(manualdata::controlSource(1), "Manual ");
    EXPECT_EQ(manualdata::controlSource(11), "OAT Locked");
    EXPECT_EQ(manualdata::controlSource(23), "HOA Switch");
    EXPECT_EQ(manualdata::controlSource(0), "");
    EXPECT_EQ(manualdata::controlSource(24), "");
}

namespace {

class ManualWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addManualCommands(*board);
        boardsim::addStatusCommands(*board);
        setFirmware(20);
        boardSet({1, 3, 3, 3, 3, 3, 3, 3, 3});
    }
    void TearDown() override
    {
        m.unload();
        SetupTest::TearDown();
    }
    void setFirmware(int fw)
    {
        board->setFirmware(fw);
        form1().setVersion(QString::number(fw));
    }
    void boardSet(std::initializer_list<int> v) { board->writeMemory(boardsim::kManualMemory, bytesOf(v)); }
    // Opens the window as Alt+M does and works in it while it is modal.
    void openAnd(const std::function<void()>& work)
    {
        // The work starts once the window is up (the opening's reads let
        // events through before that), at a moment when a click runs at once
        // (not while something waits below it, when the click would wait).
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            if (!m.isModalRunning() || !command::mayRunNow())
                return;
            timer.stop();
            work();
            m.unload();
        });
        timer.start();
        openers::open(QStringLiteral("Manual"));
        EXPECT_FALSE(timer.isActive());
    }
    QPushButton* button(const char* name) { return m.control<QPushButton>(QString::fromLatin1(name)); }

    Manual& m = manual();
};

} // namespace

TEST_F(ManualWindow, OnlyAClickSendsTheWholeSet)
{
    openAnd([&] {
        EXPECT_TRUE(framesOf(47).isEmpty());
        EXPECT_TRUE(m.manOption(1)->isChecked());
        board->clearLog();
        button("twoon")->click();
        EXPECT_EQ(board->requests(),
                  QList<QByteArray>{bytesOf({0x05, 0x01, 0x2F, 0x09, 0x01, 0x03, 0x01, 0x03, 0x03, 0x03, 0x03,
                                             0x03, 0x03, 0x58, 0x03})});
        // A board-file switch shows the set again and sends nothing.
        board->clearLog();
        form1().updateform();
        EXPECT_TRUE(framesOf(47).isEmpty());
        EXPECT_FALSE(button("fouron")->isVisible());
        EXPECT_TRUE(button("eightoff")->isVisible());
    });
    EXPECT_EQ(board->readMemory(boardsim::kManualMemory, 9), bytesOf({1, 3, 1, 3, 3, 3, 3, 3, 3}));
}

TEST_F(ManualWindow, DisabledBoardResetsToAutoWithoutSending)
{
    boardSet({0, 1, 0, 1, 1, 1, 1, 1, 1});
    openAnd([&] {
        EXPECT_TRUE(m.manOption(2)->isChecked());
        EXPECT_TRUE(framesOf(47).isEmpty());
        for (int n = 1; n <= 8; ++n) {
            EXPECT_EQ(m.manText(n)->text(), "Auto");
            EXPECT_EQ(backcolour::of(m.manText(n)), QColor(0, 0, 255));
        }
        button("oneoff")->click();
    });
    EXPECT_EQ(framesOf(47), QList<QByteArray>{wire(1, 47, bytesOf({1, 0, 3, 3, 3, 3, 3, 3, 3}))});
}

TEST_F(ManualWindow, AFailedReadIsNotTakenAsTheSet)
{
    board->commands().remove(48);
    openAnd([&] {
        // Nothing read: no reset to AUTO and no send on a click.
        EXPECT_TRUE(m.manOption(1)->isChecked());
        EXPECT_NE(m.manText(1)->text(), "Auto");
        button("threeon")->click();
        EXPECT_TRUE(framesOf(47).isEmpty());
        // Once the board answers, the click reads the set first.
        boardsim::addManualCommands(*board);
        board->clearLog();
        button("threeon")->click();
        EXPECT_EQ(board->requests(),
                  (QList<QByteArray>{wire(1, 48, {}), wire(1, 47, bytesOf({1, 3, 3, 1, 3, 3, 3, 3, 3}))}));
    });
}

TEST_F(ManualWindow, ASwitchToAnotherBoardReadsItsSetBeforeSending)
{
    board->addAddress(2);
    openAnd([&] {
        frameHeader().address = 2;
        frameHeader().adrs = "2";
        boardSet({1, 0, 0, 0, 3, 3, 3, 3, 0});
        board->clearLog();
        button("eighton")->click();
        EXPECT_EQ(board->requests(),
                  (QList<QByteArray>{wire(2, 48, {}), wire(2, 47, bytesOf({1, 0, 0, 0, 3, 3, 3, 3, 1}))}));
    });
}

// After a switch to a board file that could not be opened there is no
// board to act on: the opening reads nothing, a click is refused as a Send
// is, and the refresh reads nothing.
TEST_F(ManualWindow, AfterAFailedSwitchNothingGoesToTheBoard)
{
    ASSERT_TRUE(QDir(home()).mkpath("Site/board2.KVL")); // a folder: it cannot open
    EXPECT_FALSE(jobstore::switchBoardFile(homeFile("Site/board2.KVL"), "board2.KVL"));
    ASSERT_FALSE(form1().boardFileOpen());
    board->clearLog();
    openAnd([&] {
        EXPECT_TRUE(board->requests().isEmpty());
        Dialogs::clear();
        button("twoon")->click();
        EXPECT_EQ(Dialogs::shownTexts(),
                  (QStringList{"Bad Filename or Number", "File Error 52   Bad file name or number"}));
        form1().autoupdate();
        EXPECT_TRUE(board->requests().isEmpty());
    });
    EXPECT_EQ(board->readMemory(boardsim::kManualMemory, 9), bytesOf({1, 3, 3, 3, 3, 3, 3, 3, 3}));
}

struct StatusCase {
    int firmware;
    int statusLength;
    int blockLength;
    const char* shown; // outputs 1-3
};

class ManualStatus : public ManualWindow, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ManualStatus, RefreshShowsStatesAndSources)
{
    const StatusCase& c = GetParam();
    setFirmware(c.firmware);
    boardsim::setOutputBits(*board, 0x05);
    board->poke(boardsim::kBlockMemory + 75 * 8 + 56, 0x01);
    QByteArray sources(10, '\0');
    sources[0] = 9;
    sources[1] = 24; // names no source: the label says so
    sources[2] = 11;
    board->writeMemory(boardsim::kControlSourceMemory, sources);
    openAnd([&] {
        board->clearLog();
        form1().autoupdate();
        QList<QByteArray> asked;
        for (const QByteArray& f : board->requests())
            if (f[2] != 7)
                asked << f;
        EXPECT_EQ(asked, (QList<QByteArray>{wire(1, 87, bytesOf({9})), wire(1, 42, {}), wire(1, 52, {})}));
        EXPECT_EQ(framesOf(87).size(), 1);
        int i = 0;
        for (const QByteArray& f : board->requests()) {
            if (f[2] == 87) {
                EXPECT_EQ(board->replies()[i].size(), c.blockLength);
            }
            if (f[2] == 42) {
                EXPECT_EQ(board->replies()[i].size(), c.statusLength);
            }
            ++i;
        }
        QString shown;
        for (int n = 1; n <= 3; ++n)
            shown += m.manText(n)->text() + " ";
        EXPECT_EQ(shown.trimmed(), c.shown);
        EXPECT_EQ(backcolour::of(m.manText(3)), QColor(0, 255, 0));
        EXPECT_EQ(m.controlLabel(1)->text(), "Daily");
        EXPECT_EQ(m.controlLabel(2)->text(), "*************");
        EXPECT_EQ(m.controlLabel(3)->text(), "OAT Locked");
        m.form()->show();
        pumpEvents(30);
        EXPECT_TRUE(m.form()->grab().toImage().save(
            QDir(QCoreApplication::applicationDirPath()).filePath("manual-window.png")));
    });
}

INSTANTIATE_TEST_SUITE_P(Firmware, ManualStatus,
                         ::testing::Values(StatusCase{17, 21, 63, "ON OFF ON"},
                                           StatusCase{19, 21, 64, "OFF OFF ON"},
                                           StatusCase{20, 45, 64, "OFF OFF ON"}),
                         [](const auto& info) { return "Firmware" + std::to_string(info.param.firmware); });

// The board names a source for outputs 1-3, then none (code 0, 24 or 255)
// for one of them: that label shows "*************", not the source from
// before, and the others keep theirs. A read of the sources that is not
// answered changes no label.
TEST_F(ManualWindow, AnAnsweredCodeThatNamesNoSourceReplacesTheOldOne)
{
    struct Case {
        int output;
        int code;
    };
    const Case cases[] = {{1, 0}, {2, 24}, {3, 255}, {2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "output " << c.output << " code " << c.code);
        board->clearRules();
        board->writeMemory(boardsim::kControlSourceMemory, bytesOf({1, 2, 23, 0, 0, 0, 0, 0, 0, 0}));
        openAnd([&] {
            form1().autoupdate();
            EXPECT_EQ(m.controlLabel(1)->text(), "Manual ");
            EXPECT_EQ(m.controlLabel(2)->text(), "Pushbutton ");
            EXPECT_EQ(m.controlLabel(3)->text(), "HOA Switch");
            board->poke(boardsim::kControlSourceMemory + c.output - 1, static_cast<std::uint8_t>(c.code));
            form1().autoupdate();
            const QStringList before = {"Manual ", "Pushbutton ", "HOA Switch"};
            for (int n = 1; n <= 3; ++n)
                EXPECT_EQ(m.controlLabel(n)->text(), n == c.output ? "*************" : before[n - 1]) << n;
            // Not answered: every label as it was.
            board->writeMemory(boardsim::kControlSourceMemory, bytesOf({9, 9, 9, 0, 0, 0, 0, 0, 0, 0}));
            boardsim::ReplyRule silent;
            silent.cmd = 52;
            silent.never = true;
            board->addRule(silent);
            board->clearLog();
            form1().autoupdate();
            EXPECT_FALSE(framesOf(52).isEmpty());
            for (int n = 1; n <= 3; ++n)
                EXPECT_EQ(m.controlLabel(n)->text(), n == c.output ? "*************" : before[n - 1]) << n;
        });
    }
}

// Opened on board 1, whose output 1 acts in reverse as it answers, then on
// board 2, whose own file says output 1 acts in reverse too: while board 2
// does not answer its action block, its output 1, on, shows "ON", as a
// failed read means (no mask; neither board 1's mask nor its file decodes
// it); once it answers (reverse, as board 1) output 1 shows off through its
// own mask.
TEST_F(ManualWindow, EachBoardsOutputsShowThroughItsOwnReverseMask)
{
    setFirmware(19);
    boardsim::setOutputBits(*board, 0x01);
    board->poke(boardsim::kBlockMemory + 75 * 8 + 56, 0x01);
    openAnd([&] {
        form1().autoupdate();
        EXPECT_EQ(m.manText(1)->text(), "OFF");
    });

    board->addAddress(2);
    boardsim::ReplyRule silent;
    silent.cmd = 87;
    silent.address = 2;
    silent.never = true;
    board->addRule(silent);
    QStringList records(1695);
    records[1278] = "19";
    records[1279] = "1"; // record 1280: output 1 acts in reverse
    const QString path2 = homeFile("Site/board2.KVL");
    ASSERT_TRUE(record::writeTextFile(path2, 128, records, nullptr));
    ASSERT_TRUE(form1().openBoardFile(path2));
    ASSERT_TRUE(form1().dbopen());
    frameHeader().address = 2;
    openAnd([&] {
        form1().autoupdate();
        EXPECT_FALSE(framesOf(87).isEmpty());
        EXPECT_EQ(m.manText(1)->text(), "ON");
        board->clearRules();
        form1().autoupdate();
        EXPECT_EQ(m.manText(1)->text(), "OFF");
    });
}

TEST_F(ManualWindow, OfflineOpensNothing)
{
    form1().online = 0;
    openers::open(QStringLiteral("Manual"));
    EXPECT_FALSE(m.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"You must be Online before opening this Window"});
}
