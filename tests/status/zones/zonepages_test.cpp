// The zone-box pages of the "System Status" window against a simulated zone
// box through the link: detection, the status page, Edit / Send and the
// board file, frames byte for byte.

#include "app/openers.h"
#include "app/openjob.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_status.h"
#include "boardsim/commands_zoneflash.h"
#include "common/numtext.h"
#include "status/dostat.h"
#include "status/register.h"
#include "status/zones/flashwindow.h"
#include "status/zones/hexfiles.h"
#include "status/zones/pagewatch.h"
#include "status/zones/zonebox.h"
#include "support/carrierswitch.h"
#include "support/holdstold.h"
#include "support/setupfixture.h"
#include "support/slowboard.h"

#include <QCheckBox>
#include <optional>
#include <QCoreApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <set>
#include <tuple>

using namespace tvx;
using namespace tvx::test;

namespace {

class ZonePages : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        box = &boardsim::addZoneFlashCommands(*board);
        box->version[1] = 0x1205;
        box->version[2] = 0x2302;
        board->commands().remove(7); // not a main board
        status::registerWindows();
        openjob().jobpath = homeFile("Site");
        form1().btype = 0;
    }
    void TearDown() override
    {
        if (d.isLoaded())
            d.discardControls();
        SetupTest::TearDown();
    }
    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const QByteArray& f : board->requests())
            out.push_back(static_cast<std::uint8_t>(f[2]));
        return out;
    }
    QString text(const QString& name) { return d.form()->findChild<QLineEdit*>(name)->text(); }
    QString caption(const QString& name) { return d.form()->findChild<QLabel*>(name)->text(); }
    // Opens the window on a box of unknown type; the opening tick finds it.
    void expectLabelledAfterTheOpeningTick(int cpu2, int btype, const QStringList& tabs, const QString& label37,
                                           const QString& frame10)
    {
        box->version[2] = cpu2;
        ASSERT_TRUE(openers::open("dostat"));
        // The window's own timer finds the box.
        ASSERT_TRUE(waitFor(2000, [this] { return form1().btype != 0 && !d.live().ticking(); }));
        ASSERT_EQ(form1().btype, btype);
        auto* t = d.form()->findChild<QTabWidget*>("SSTab2");
        QStringList shown;
        for (int i = 0; i < t->count(); ++i)
            shown << t->tabText(i);
        EXPECT_EQ(shown, tabs);
        EXPECT_EQ(caption("Label37"), label37);
        EXPECT_EQ(d.form()->findChild<QGroupBox*>("Frame10")->title(), frame10);
    }

    // The texts typed into their set-up boxes, each replacing what it held.
    void type(std::initializer_list<std::pair<int, const char*>> typed)
    {
        for (auto [i, t] : typed) {
            auto* e = d.form()->findChild<QLineEdit*>(QStringLiteral("setupdat%1").arg(i));
            e->clear();
            QTest::keyClicks(e, QString::fromLatin1(t));
        }
    }

    // Edit on the open page, then the texts typed into their set-up boxes;
    // the log and the dialogs start afresh for the Send. The Edit button.
    QPushButton* editAndType(std::initializer_list<std::pair<int, const char*>> typed)
    {
        auto* saveall = d.form()->findChild<QPushButton*>("saveall");
        saveall->click();
        type(typed);
        board->clearLog();
        Dialogs::clear();
        return saveall;
    }

    // The frames of the log that write to the box or to board 1's memory.
    int writes() const
    {
        int n = 0;
        for (const QByteArray& f : board->requests())
            n += std::set<int>{60, 109, 111, 113, 114, 115, 116, 136, 138, 139}.count(static_cast<std::uint8_t>(f[2]));
        return n;
    }

    // How often each variable is read (141) between the log's entries
    // `from` and `to`.
    std::map<int, int> variableReads(qsizetype from, qsizetype to) const
    {
        std::map<int, int> reads;
        const QList<boardsim::LogEntry>& log = board->log();
        for (qsizetype i = from; i < to; ++i)
            if (!log[i].fromBoard && static_cast<std::uint8_t>(log[i].bytes[2]) == 141)
                ++reads[static_cast<std::uint8_t>(log[i].bytes[4])];
        return reads;
    }

    // The pair of a heat-pump box's variables `n` and `n + 1`.
    void setPair(int n, int v)
    {
        box->vars[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(v >> 8);
        box->vars[static_cast<std::size_t>(n + 1)] = static_cast<std::uint8_t>(v & 0xFF);
    }
    // The pairs a heat-pump box's status page shows (103 to 114), and what
    // the page makes of them.
    void setStatusPairs()
    {
        for (auto [n, v] : {std::pair{103, 0x0102}, {105, 0x696A}, {107, 0x000F}, {109, 0x0304}, {111, 0x6B6C},
                            {113, 0x1020}})
            setPair(n, v);
    }
    void expectStatusPairsShown()
    {
        const zones::ZoneBox& z = d.zoneBox();
        EXPECT_EQ(z.text("vavaistat0"), "25.8");
        EXPECT_EQ(z.text("vavaistat1"), "2698.6");
        EXPECT_EQ(z.text("vavaistat4"), "15");
        EXPECT_EQ(z.text("vavaistat6"), "77.2");
        EXPECT_EQ(z.text("vavdi1"), "27500");
        EXPECT_EQ(z.text("vavdi2"), "4128");
    }

    boardsim::ZoneFlash* box = nullptr;
    Dostat& d = dostat();
};

TEST_F(ZonePages, DetectsTheBoxAndShowsItsStatus)
{
    box->reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    box->reads[123] = {0x02, 0xA8, 0x01, 0x00};
    ASSERT_TRUE(openers::open("dostat"));
    // The opening tick, the window's own timer's (it may run once the window
    // is open on a busy machine): no main board answers, the zone box does.
    ASSERT_TRUE(waitFor(2000, [this] { return form1().btype != 0 && !d.live().ticking(); }));
    EXPECT_EQ(commands(), (std::vector<int>{7, 7, 131, 108, 110, 112, 123, 124, 131, 135, 130, 57}));
    EXPECT_EQ(form1().btype, 2);
    board->clearLog();
    d.ditimer_Timer();
    EXPECT_EQ(d.form()->findChild<QTabWidget*>("SSTab2")->tabText(0), "NDX100 Status");
    EXPECT_EQ(caption("Label12"), "Space Temperature");
    EXPECT_EQ(caption("cpuversion0"), "CPU 1 Version: 1205");
    // The status page's reads and the setbacks in board 1.
    EXPECT_EQ(commands(), (std::vector<int>{108, 110, 112, 123, 124, 131, 135, 130, 57}));
    EXPECT_EQ(framesWithCommand(*board, 123).value(0), QByteArray::fromHex("05017B008403"));
    EXPECT_EQ(caption("vavaistat0"), "72.5");
    EXPECT_EQ(caption("vavaistat1"), "65.0");
    EXPECT_EQ(text("vavout1"), "ON");
    EXPECT_EQ(text("vavout2"), "OFF");
    d.show();
    pumpEvents(30);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("dostat-zonebox.png")));
}

// The tick that first finds the box labels its pages, as a window opened on
// a known box is labelled.
TEST_F(ZonePages, TheTickThatFindsAVavBoxLabelsItsPages)
{
    expectLabelledAfterTheOpeningTick(0x2302, 2,
                                      {"NDX100 Status", "NDX100 Programming", "NDX100 Flash Update",
                                       "NDX100 Calibration"},
                                      "Cooling Setpoint", "NDX100 Setup");
}

TEST_F(ZonePages, TheTickThatFindsAHeatPumpBoxLabelsItsPages)
{
    expectLabelledAfterTheOpeningTick(0x2201, 3, {"QOR100 Status", "QOR100 Programming", "QOR100 Flash Update", ""},
                                      "Mode (Heat = 0 Cool = 1)", "QOR100 Setup");
}

TEST_F(ZonePages, EditSendsAndSavesTheSetup)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    auto* tabs = d.form()->findChild<QTabWidget*>("SSTab2");
    tabs->setCurrentIndex(1);
    auto* saveall = d.form()->findChild<QPushButton*>("saveall");
    saveall->click();
    EXPECT_EQ(saveall->text(), "Send To Controller");
    EXPECT_TRUE(d.form()->findChild<QWidget*>("Frame10")->isEnabled());
    type({{0, "72.5"}, {6, "68"}, {1, "400"}, {2, "420"}, {20, "7"}});
    board->clearLog();
    d.ditimer_Timer(); // editing: the box is not polled
    EXPECT_TRUE(board->requests().isEmpty());
    saveall->click();
    EXPECT_EQ(framesWithCommand(*board, 109).value(0), QByteArray::fromHex("05016D0402D502A8FB03"));
    EXPECT_EQ(framesWithCommand(*board, 111).value(0), QByteArray::fromHex("05016F04019001C2D003"));
    EXPECT_EQ(text("setupdat2"), "450");
    EXPECT_EQ(text("setupdat0"), "72.5");
    EXPECT_EQ(caption("sendstat"), "Data Tranfer Complete! ");
    EXPECT_EQ(saveall->text(), "&Edit");
    EXPECT_FALSE(d.form()->findChild<QWidget*>("Frame10")->isEnabled());
    EXPECT_EQ(rec(1603), "72.5");
    EXPECT_EQ(rec(1605), "450");
    EXPECT_EQ(rec(1623), "7");
    EXPECT_EQ(board->peek(0xFA79), 7);
    d.show();
    pumpEvents(30);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("dostat-zonebox-programming.png")));
}

// The box's connection closes during the Send: what was typed still goes
// into the open board file of the box, and the user is told the box did not
// get it all.
TEST_F(ZonePages, ASendCutByTheLinkStillSavesTheTypedSetup)
{
    rec(1603) = "72.46";
    rec(1605) = "420";
    rec(1614) = "75";
    ASSERT_TRUE(form1().dbsave());
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    auto* saveall = d.form()->findChild<QPushButton*>("saveall");
    saveall->click();
    type({{0, "72.5"}, {2, "450"}, {11, "65.5"}});
    // The connection closes once the box has answered command 113.
    const boardsim::Handler take = *board->commands().find(113);
    board->commands().add(113, [this, take](boardsim::Board& b, const boardsim::Request& r) {
        carrier->failNextSend({40006, "The connection was closed"});
        return take(b, r);
    });
    board->clearLog();
    Dialogs::clear();
    saveall->click();
    ASSERT_TRUE(settle());
    EXPECT_EQ(commands().back(), 113);
    EXPECT_TRUE(Dialogs::shownTexts().join("|").contains("Communications Error  40006"))
        << Dialogs::shownTexts().join(" | ").toStdString();
    // In the record array and on disk.
    EXPECT_EQ(rec(1603), "72.5");
    EXPECT_EQ(rec(1605), "450");
    EXPECT_EQ(rec(1614), "65.5");
    EXPECT_EQ(fileRecord(1603), "72.5");
    EXPECT_EQ(fileRecord(1605), "450");
    EXPECT_EQ(fileRecord(1614), "65.5");
    EXPECT_EQ(text("setupdat0"), "72.5");
    EXPECT_EQ(text("setupdat11"), "65.5");
    EXPECT_EQ(caption("sendstat"),
              "Saved To The Board File Only, The Box Did Not Get Every Value: The Link Was Hung Up, Lost Or "
              "Connected Anew");
    EXPECT_EQ(saveall->text(), "&Edit");
    EXPECT_TRUE(saveall->isEnabled());
}

// The Programming tab chosen and Edit pressed before any read of the tab
// has run (its tick held back, given way or failed): the boxes show what
// nobody read (0, 00.0, 0.000). The Send reads those first and writes what
// the box holds; while the box does not answer them nothing is written and
// the page names the values and the way past, which works.
TEST_F(ZonePages, TheProgrammingTabNeverSendsValuesItDidNotRead)
{
    box->reads[118] = {0x03, 0x20, 0x00, 0xC8}; // maximum 800, minimum 200
    box->reads[119] = {0x02, 0xD0, 0x02, 0xEE}; // reverse heating 72.0, cooling 75.0
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    auto* saveall = d.form()->findChild<QPushButton*>("saveall");
    saveall->click();
    ASSERT_EQ(saveall->text(), "Send To Controller");
    EXPECT_EQ(text("setupdat1"), "0");
    EXPECT_EQ(text("setupdat3"), "00.0");
    EXPECT_EQ(text("setupdat4"), "0.000");

    // The box leaves the reverse setpoints' read unanswered.
    boardsim::ReplyRule silent;
    silent.cmd = 119;
    silent.never = true;
    board->addRule(silent);
    board->clearLog();
    Dialogs::clear();
    saveall->click();
    EXPECT_EQ(writes(), 0);
    EXPECT_FALSE(framesWithCommand(*board, 118).isEmpty()); // read first
    const QString word = zones::unreadText("The Set-Up", 1, {"Reverse Setpoint Heating", "Reverse Setpoint Cooling"},
                                           "Send To Controller");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{word});
    EXPECT_EQ(caption("sendstat"), word);
    EXPECT_EQ(saveall->text(), "Send To Controller");
    EXPECT_EQ(text("setupdat1"), "200");
    EXPECT_EQ(rec(1604), ""); // the board file is not given unread values

    // The way past: the box answers again (once what its unanswered tries
    // owed can no longer come), the Send is pressed again.
    board->clearRules();
    Wait(5 * form6().tdelay);
    board->clearLog();
    Dialogs::clear();
    saveall->click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(framesWithCommand(*board, 111).value(0).mid(2, 6), QByteArray::fromHex("6F0400C80320"));
    EXPECT_EQ(framesWithCommand(*board, 113).value(0).mid(2, 6), QByteArray::fromHex("710402D002EE"));
    EXPECT_EQ(caption("sendstat"), "Data Tranfer Complete! ");
    EXPECT_EQ(saveall->text(), "&Edit");
}

TEST_F(ZonePages, SetupBoxSelectsItsWholeTextOnFocus)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.form()->findChild<QPushButton*>("saveall")->click();
    d.show();
    pumpEvents(10);
    for (int i : {0, 6, 20}) {
        SCOPED_TRACE(i);
        auto* e = d.form()->findChild<QLineEdit*>(QStringLiteral("setupdat%1").arg(i));
        ASSERT_NE(e, nullptr);
        ASSERT_FALSE(e->text().isEmpty());
        e->setCursorPosition(1);
        if (i == 6)
            QTest::mouseClick(e, Qt::LeftButton); // a click selects the text too
        else
            e->setFocus(Qt::TabFocusReason);
        pumpEvents(5);
        ASSERT_TRUE(e->hasFocus());
        EXPECT_EQ(e->selectionStart(), 0);
        EXPECT_EQ(e->selectedText(), e->text());
    }
}

TEST_F(ZonePages, CalibrationFrameUnlocksAndSends)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(3);
    auto* frame = d.form()->findChild<QWidget*>("Frame12");
    auto* send = d.form()->findChild<QPushButton*>("sendcalibrate");
    EXPECT_FALSE(send->isEnabled());
    QTest::mouseDClick(frame, Qt::LeftButton);
    EXPECT_TRUE(send->isEnabled());
    EXPECT_TRUE(d.zoneBox().vaveditflg);
    type({{12, "1.5"}, {13, "0.25"}, {14, "2"}});
    board->clearLog();
    send->click();
    EXPECT_EQ(framesWithCommand(*board, 127).value(0).mid(4, 4), QByteArray::fromHex("05DC00FA"));
    EXPECT_EQ(framesWithCommand(*board, 129).value(0).mid(4, 4), QByteArray::fromHex("07D00000"));
    EXPECT_FALSE(send->isEnabled());
    EXPECT_FALSE(d.zoneBox().vaveditflg);
    EXPECT_EQ(text("setupdat14"), "2.000");
    EXPECT_EQ(rec(1615), "1.500");
    EXPECT_EQ(rec(1617), "2.000");
    d.show();
    pumpEvents(30);
    EXPECT_TRUE(d.form()->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("dostat-zonebox-calibration.png")));
}

// The calibration Send to a box silent to the airflow read it must make
// first: a read's tries, no write, the values named; and Exit pressed while
// it reads ends it, writes and saves nothing, and closes the window.
TEST_F(ZonePages, ACalibrationSendToASilentBoxCostsAReadsTriesAndExitEndsIt)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(3);
    QTest::mouseDClick(d.form()->findChild<QWidget*>("Frame12"), Qt::LeftButton);
    auto* send = d.form()->findChild<QPushButton*>("sendcalibrate");
    ASSERT_TRUE(send->isEnabled());
    board->addRule({-1, {}, 0, true});
    board->clearLog();
    Dialogs::clear();
    send->click();
    EXPECT_LE(framesWithCommand(*board, 128).size(), d.zoneBox().vavretry + 1);
    EXPECT_TRUE(framesWithCommand(*board, 127).isEmpty());
    EXPECT_TRUE(framesWithCommand(*board, 129).isEmpty());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{zones::unreadText("The Calibration", 1, {"Air Flow Vgain", "Air Flow Voffset"},
                                                                   "Send Calibration Data")});

    board->clearLog();
    Dialogs::clear();
    double exitAt = -1;
    QObject scope;
    QTimer::singleShot(realMs(1.5 * 2.0), &scope, [this, &exitAt] {
        exitAt = programSeconds();
        d.form()->findChild<QPushButton*>("iodone")->click();
    });
    send->click();
    ASSERT_GE(exitAt, 0);
    EXPECT_TRUE(pumpUntil(5, [this] { return !d.isLoaded(); }));
    for (const boardsim::LogEntry& e : board->log())
        EXPECT_FALSE(!e.fromBoard && e.at > exitAt) << e.bytes.toHex(' ').toStdString();
    EXPECT_TRUE(framesWithCommand(*board, 127).isEmpty());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(rec(1615), "");
    EXPECT_EQ(form6().flush, 0);
}

TEST_F(ZonePages, FlashUpdateOpenedAsTheTabShowsTakesTheBoxsVersions)
{
    // CPU 2 runs 2302: blocks 119-254 go out, and block 128 is the fixed one.
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    // Bringing the flash tab on top sets the abort flag, which the next
    // tick's cycle clears; the loader opened before that tick reads nothing
    // itself.
    auto* autorec = d.control<QCheckBox>("autorec");
    autorec->setChecked(false);
    d.autorec_Click();
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(2);
    ASSERT_EQ(form6().flush, 1);
    board->clearLog();
    d.form()->findChild<QPushButton*>("loadf")->click();
    FlashWindow& w = flashWindow();
    ASSERT_TRUE(w.isVisible());
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(w.cpuversion(1)->text(), "CPU 2 Version: 2302");

    ASSERT_TRUE(QDir(home()).mkpath("fw"));
    const QByteArray fw = firmwareBytes(255 * 64, 8);
    ASSERT_TRUE(writeFile(homeFile("fw/2303.hex"), hexText(fw)));
    const auto update = [&] {
        w.cputoggle(1)->setChecked(true);
        Dialogs::queueFile(homeFile("fw/2303.hex"));
        w.loadf()->click();
        board->clearLog();
        Dialogs::clear();
        w.fupdate()->click();
    };
    update();
    EXPECT_EQ(w.flasherr, 0) << w.log().toStdString();
    ASSERT_FALSE(commands().empty());
    EXPECT_EQ(commands()[0], 131);
    EXPECT_EQ(commands()[1], 240);
    QList<int> every;
    for (int b = 119; b <= 254; ++b)
        every.append(b);
    EXPECT_EQ(box->written, every);
    EXPECT_EQ(box->flash[2].mid(119 * 64, 136 * 64), fw.mid(119 * 64, 136 * 64));
    EXPECT_TRUE(w.log().contains("Checksum Passed Value = 0000\r\n"));
    EXPECT_EQ(Dialogs::shownTexts().last(), "VAV FLASH DOWNLOAD 100% SUCCESSFUL");

    // The box stops answering its version read: no start, no block.
    box->versionAnswered = false;
    update();
    EXPECT_EQ(commands(), std::vector<int>(21, 131));
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{"Cpu 2 Version Unknown: the zone box did not answer the version read. "
                          "Flash Update Not Started"});
    EXPECT_TRUE(w.loadf()->isEnabled());
    w.unload();
}

} // namespace

// The zone-box pages over a carrier of the simulated board's own, which the
// fixture lets go of before the board.
class ZonePagesOnACarrier : public ZonePages {
protected:
    // The pages over `kind` alone, a reply wait lasting `seconds` on every
    // carrier.
    bool useCarrier(LinkKind kind, double seconds)
    {
        wait = CarrierSwitch::replyWait(kind);
        setTimeScale(seconds / wait);
        return CarrierSwitch::useAlone(carrier, *board, kind);
    }
    void TearDown() override
    {
        carrier.reset();
        ZonePages::TearDown();
    }

    double wait = 0;
    std::optional<CarrierSwitch> carrier;
};

// A zone box that never answers 07 and answers everything else 1.25 reply
// waits late, on each carrier: every read's retry takes the late reply of
// its own first try, so the page shows each value in its own field, and a
// write the box refuses is reported failed, not done.
class LateZoneBox : public ZonePagesOnACarrier, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 200 ms on every carrier: the retry's own late
        // reply comes three quarters of a reply wait before the line is
        // given to another request, ample on a busy machine.
        wait = CarrierSwitch::replyWait(GetParam());
        setTimeScale(0.2 / wait);
        carrier.emplace(*board);
        ASSERT_TRUE(carrier->use(GetParam()));
        box->reads[108] = {0x02, 0xD5, 0x02, 0x8A}; // 72.5 and 65.0
        box->reads[123] = {0x02, 0xA8, 0x01, 0x00};
        board->addRule({-1, {}, 1.25 * wait});
    }
};

TEST_P(LateZoneBox, ShowsNoValueOfAnotherCommand)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.ditimer_Timer();
    EXPECT_EQ(caption("cpuversion0"), "CPU 1 Version: 1205");
    EXPECT_EQ(caption("cpuversion1"), "CPU 2 Version: 2302");
    EXPECT_EQ(caption("vavaistat0"), "72.5");
    EXPECT_EQ(caption("vavaistat1"), "65.0");
    EXPECT_EQ(text("vavout1"), "ON");
    EXPECT_EQ(text("vavout2"), "OFF");
}

TEST_P(LateZoneBox, AWriteTheBoxRefusesIsReportedFailed)
{
    board->addRule({111, {}, 0, false, true});
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    editAndType({{0, "72.5"}, {6, "68"}, {1, "400"}, {2, "420"}})->click();
    // Every try of 111 was refused: none of them is taken as done.
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed !!!!"});
    EXPECT_NE(caption("sendstat"), "Data Tranfer Complete! ");
    EXPECT_GE(framesWithCommand(*board, 111).size(), 2);
    // Each write carries what was typed for it.
    for (const QByteArray& f : framesWithCommand(*board, 109))
        EXPECT_EQ(f, QByteArray::fromHex("05016D0402D502A8FB03"));
    for (const QByteArray& f : framesWithCommand(*board, 111))
        EXPECT_EQ(f, QByteArray::fromHex("05016F04019001C2D003"));
}

// A heat-pump box whose reads of variable 105 jitter (1.1 and 1.225 reply
// waits) or that is busy 1.325 reply waits with each of them, one frame at a
// time, on each carrier: the retry of 105 is answered by its first try's
// reply, and its own reply comes after that; every variable shows its own
// value.
class BusyHeatPump : public ZonePagesOnACarrier, public ::testing::WithParamInterface<std::tuple<LinkKind, bool>> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        const auto [kind, busy] = GetParam();
        // A reply wait lasts 800 ms on every carrier: the retry's own reply
        // comes more than a quarter of a reply wait before the line is given
        // to another request, ample on a busy machine.
        ASSERT_TRUE(useCarrier(kind, 0.8));
        box->version[2] = 0x2201;
        setStatusPairs();
        // Every reply takes a twentieth of a reply wait.
        board->setReplyDelay(0.05 * wait);
        boardsim::ReplyRule r105;
        r105.cmd = 141;
        r105.data = QByteArray(1, char(105));
        if (busy) {
            r105.late = 1.275 * wait; // 5.3 s in all over TCP
            board->setOneAtATime(true);
        } else {
            r105.jitter = {1.05 * wait, 1.175 * wait}; // 4.4 s and 4.9 s in all over TCP
        }
        board->addRule(r105);
    }
};

TEST_P(BusyHeatPump, EveryVariableShowsItsOwnValue)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 3);
    // A whole rotation of the status page's reads.
    for (int tick = 0; tick < 5; ++tick)
        d.ditimer_Timer();
    EXPECT_GE(framesWithCommand(*board, 141).size(), 24);
    expectStatusPairsShown();
}

// A heat-pump box on a clean line whose variables all hold the same value
// (every pair 0x0007, the outputs and modes 7), on each carrier: a whole
// rotation of the status page's reads and a round of the programming page.
// No reply is held for a copy no board sent: each variable is read once a
// round, and from a reply to the next request no gap reaches half a reply
// wait.
class AlikeHeatPump : public ZonePagesOnACarrier, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts a second on every carrier: half of one is far
        // more than a busy machine takes from a reply to the next request.
        // A wait for a copy is a hold, and told.
        ASSERT_TRUE(useCarrier(GetParam(), 1.0));
        box->version[2] = 0x2201;
        for (int n = 72; n <= 121; ++n)
            box->vars[static_cast<std::size_t>(n)] = n % 2 == 0 ? 0 : 7;
        for (int cmd : {108, 110, 112, 118, 119, 120, 121, 122, 123, 124, 128, 130, 135, 140})
            box->reads[cmd] = {0, 7, 0, 7};
    }
};

TEST_P(AlikeHeatPump, ReadsEachVariableOnceARoundWithNoWaitForACopy)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 3);
    const HoldsTold holds;
    // Two whole rotations of the status page's reads read the same
    // variables as often, then a round of the programming page's.
    std::vector<qsizetype> at{board->log().size()};
    for (int rotation = 0; rotation < 2; ++rotation) {
        for (int tick = 0; tick < 5; ++tick)
            d.ditimer_Timer();
        at.push_back(board->log().size());
    }
    const std::map<int, int> first = variableReads(at[0], at[1]);
    EXPECT_GE(first.size(), 6u);
    EXPECT_EQ(variableReads(at[1], at[2]), first);
    for (const auto& [n, count] : first)
        EXPECT_LE(count, 2) << "reads of variable " << n << " in a rotation";
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    pumpEvents(20);
    EXPECT_FALSE(variableReads(at[2], board->log().size()).empty());
    int gaps = 0;
    const QList<boardsim::LogEntry>& log = board->log();
    for (qsizetype i = 1; i < log.size(); ++i) {
        if (!log[i - 1].fromBoard || log[i].fromBoard)
            continue;
        ++gaps;
        EXPECT_LT(log[i].at - log[i - 1].at, 0.5 * wait) << "from the reply " << log[i - 1].bytes.toHex(' ').toStdString()
                                                         << " to the request " << log[i].bytes.toHex(' ').toStdString();
    }
    EXPECT_GE(gaps, 20);
    EXPECT_EQ(holds.count(), 0);
}

INSTANTIATE_TEST_SUITE_P(Carriers, AlikeHeatPump, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// A heat-pump box whose replies to variable reads (141) carry in their first
// data byte the variable read, 0, or the high byte of the value the variable
// belongs to, on each carrier, its replies a little late (a fifth of a reply
// wait): nothing names the reply by that byte but its board's echo, so
// every status field and set-up box shows the box's own value, and a whole
// rotation of the status page's reads asks each variable at most twice
// (three variables are read twice a rotation by the page), never again and
// again for a byte no read gives meaning.
using FirstByte = boardsim::ZoneFlash::FirstByte;

class HeatPumpFirstByte : public ZonePagesOnACarrier,
                          public ::testing::WithParamInterface<std::tuple<LinkKind, FirstByte>> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        const auto [kind, first] = GetParam();
        ASSERT_TRUE(useCarrier(kind, 0.2));
        box->version[2] = 0x2201;
        box->firstByte = first;
        for (auto [n, v] : {std::pair{75, 0x0014}, {80, 0x02BC}, {85, 0x02D0}, {90, 0x02E4}, {95, 0x02C6}, {99, 0x0140}})
            setPair(n, v);
        setStatusPairs();
        for (auto [n, v] : {std::pair{72, 1}, {73, 2}, {74, 4}, {98, 3}, {117, 1}, {121, 1}})
            box->vars[static_cast<std::size_t>(n)] = static_cast<std::uint8_t>(v);
        board->setReplyDelay(0.2 * wait);
    }
};

TEST_P(HeatPumpFirstByte, EveryFieldShowsTheBoxsValueAndEachVariableIsAskedOnceARound)
{
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 3);
    const qsizetype from = board->log().size();
    for (int tick = 0; tick < 5; ++tick)
        d.ditimer_Timer();
    const std::map<int, int> reads = variableReads(from, board->log().size());
    EXPECT_GE(reads.size(), 12u);
    for (const auto& [n, count] : reads)
        EXPECT_LE(count, 2) << "reads of variable " << n << " in a rotation";
    expectStatusPairsShown();
    const zones::ZoneBox& z = d.zoneBox();
    EXPECT_EQ(z.text("vavaistat2"), "2.0");
    EXPECT_EQ(z.text("vavaistat3"), "72"); // 70.0 and the offset 2.0
    EXPECT_EQ(z.text("vavout1"), "ON");
    EXPECT_EQ(z.text("vavout2"), "OFF");
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    pumpEvents(20);
    const QStringList setup = z.setupdat;
    EXPECT_EQ(setup[0], "1");
    EXPECT_EQ(numval(setup[1]), 70.0);
    EXPECT_EQ(numval(setup[2]), 72.0);
    EXPECT_EQ(numval(setup[4]), 74.0);
    EXPECT_EQ(numval(setup[16]), 71.0);
    EXPECT_EQ(numval(setup[3]), 32.0);
    EXPECT_EQ(setup[5], "3");
    EXPECT_EQ(setup[11], "2");
    EXPECT_EQ(setup[20], "4");
    EXPECT_EQ(numval(setup[18]), 20.0);
}

INSTANTIATE_TEST_SUITE_P(Boxes, HeatPumpFirstByte,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::Values(FirstByte::Variable, FirstByte::Zero, FirstByte::HighByte)),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, FirstByte>>& i) {
                             const FirstByte f = std::get<1>(i.param);
                             return carrierName(std::get<0>(i.param)) +
                                    (f == FirstByte::Variable ? "EchoesTheVariable" : f == FirstByte::Zero ? "Zero" : "HighByte");
                         });

// A heat-pump box that takes one frame at a time and 0.9 to 1.4 reply waits
// over each (the rows of slowBoards()), loses a reply and refuses every read
// of one variable, on each carrier: a whole rotation of the status page's
// reads and a round of the programming page. Every byte
// the box holds is its own, so a reply taken by the next variable's read
// shows. At every step of the reads each field holds the box's own value,
// what it held before, or what the page shows for a read that failed; at the
// end each field shows the box's own value.
class SlowHeatPump : public ZonePagesOnACarrier,
                     public ::testing::WithParamInterface<std::tuple<LinkKind, SlowBoard>> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        const auto& [kind, row] = GetParam();
        // A reply wait lasts 200 ms on every carrier: what the board owes
        // is held for at least half a reply wait more than it takes,
        // 100 ms, ample on a busy machine.
        ASSERT_TRUE(useCarrier(kind, 0.2));
        box->version[2] = 0x2201;
        for (int n = 72; n <= 121; ++n)
            var(n) = static_cast<std::uint8_t>((n * 37 + 11) & 0xFF); // no two alike
        // The outputs and modes read one byte each: neighbours differ.
        const std::pair<int, int> states[] = {{72, 0},   {115, 254}, {116, 253}, {117, 1},
                                              {118, 0},  {119, 1},   {120, 0},   {121, 5}};
        for (auto [n, v] : states)
            var(n) = static_cast<std::uint8_t>(v);
        makeSlow(*board, row, wait);
        // The first reply to a read of 109 is lost; every read of 113 is
        // refused, so its field keeps its text.
        boardsim::ReplyRule lost;
        lost.cmd = 141;
        lost.data = QByteArray(1, char(109));
        lost.lose = 1;
        board->addRule(lost);
        boardsim::ReplyRule refused;
        refused.cmd = 141;
        refused.data = QByteArray(1, char(113));
        refused.refuse = true;
        board->addRule(refused);
    }
    std::uint8_t& var(int n) { return box->vars[static_cast<std::size_t>(n)]; }

    // A field of the pages: its name, its set-up box (-1: a status field),
    // the box's own value and what a failed read shows ("": the field keeps
    // its text).
    struct Field {
        QString name;
        int setup;
        QString value;
        QString unread;
    };
    std::vector<Field> fields()
    {
        const auto pair = [this](int n) { return var(n) * 256 + var(n + 1); };
        const auto tenths = [&](int n) {
            const int v = pair(n) > 32767 ? pair(n) - 65536 : pair(n);
            return QString::number(v / 10.0, 'f', 1);
        };
        const auto times = [&](int n, double k) { return numstr(numval(tenths(n)) * k); };
        const auto plus75 = [&](int n) { return numstr(numval(tenths(n)) + numval(tenths(75))); };
        const auto is = [this](int n, int v) { return QString::fromLatin1(var(n) == v ? "ON" : "OFF"); };
        const auto bit = [this](int n, int mask, const char* yes, const char* no) {
            return QString::fromLatin1(var(n) & mask ? yes : no);
        };
        const QString off = QStringLiteral("OFF");
        return {
            {"vavaistat0", -1, tenths(103), ""},
            {"vavaistat1", -1, tenths(105), ""},
            {"vavaistat4", -1, times(107, 10), ""},
            {"vavaistat6", -1, tenths(109), ""},
            {"vavdi1", -1, QString::number(pair(111)), ""},
            {"vavdi2", -1, "", ""}, // refused
            {"damperclose", -1, is(115, 254), off},
            {"damperopen", -1, is(116, 254), off},
            {"vavout1", -1, is(117, 1), off},
            {"vavout2", -1, is(118, 1), off},
            {"vavout3", -1, is(119, 1), off},
            {"vavout4", -1, is(120, 1), off},
            {"bmode0", -1, bit(121, 1, "Mode = Occupied", "Mode = UnOccupied"), "Mode = UnOccupied"},
            {"bmode1", -1, bit(72, 1, "Control = Cooling", "Control = Heating"), "Control = Heating"},
            {"bmode2", -1, bit(121, 4, "De-Ice Enable", "De-Ice Disable"), "De-Ice Disable"},
            {"vavaistat2", -1, tenths(75), ""},
            {"vavaistat3", -1, plus75(80), ""},
            {"vavaistat5", -1, plus75(95), ""},
            {"vavaistat7", -1, plus75(90), ""},
            {"vavao1", -1, plus75(85), ""},
            {"setupdat0", 0, QString::number(var(72)), ""},
            {"setupdat18", 18, times(75, 10), ""},
            {"setupdat1", 1, tenths(80), ""},
            {"setupdat2", 2, tenths(85), ""},
            {"setupdat16", 16, tenths(95), ""},
            {"setupdat4", 4, tenths(90), ""},
            {"setupdat5", 5, QString::number(var(98)), ""},
            {"setupdat3", 3, tenths(99), ""},
            {"setupdat11", 11, QString::number(var(73)), ""},
            {"setupdat20", 20, QString::number(var(74)), ""},
        };
    }
    // What the page holds for the field, and what its control shows.
    QString held(const Field& f)
    {
        return f.setup >= 0 ? d.zoneBox().setupdat[f.setup] : d.zoneBox().text(f.name);
    }
    QString shown(const Field& f)
    {
        if (auto* l = d.form()->findChild<QLabel*>(f.name))
            return l->text();
        if (auto* e = d.form()->findChild<QLineEdit*>(f.name))
            return e->text();
        return QStringLiteral("<no control>");
    }
    // A whole rotation of the status page's reads and a round of the
    // programming page: at every step each field holds its own value, what
    // it held before, or what the page shows for a failed read.
    void readsShowOnlyOwnValues()
    {
        ASSERT_TRUE(openers::open("dostat"));
        const std::vector<Field> all = fields();
        std::map<QString, QSet<QString>> held;
        const auto look = [&] {
            for (const Field& f : all)
                held[f.name].insert(this->held(f));
        };
        look();
        const std::map<QString, QSet<QString>> before = held;
        // Every step of the reads: what the page holds as the window is told.
        zones::ZoneBox& z = d.zoneBox();
        z.changed = [look, render = z.changed] {
            look();
            if (render)
                render();
        };
        d.ditimer_Timer();
        ASSERT_EQ(form1().btype, 3);
        for (int tick = 0; tick < 5; ++tick)
            d.ditimer_Timer();
        d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
        d.ditimer_Timer();
        pumpEvents(20);
        look();

        for (const Field& f : all) {
            SCOPED_TRACE(f.name.toStdString());
            EXPECT_EQ(shown(f), f.value);
            QSet<QString> own = before.at(f.name);
            own << QString() << f.value << f.unread;
            EXPECT_TRUE(held[f.name].subtract(own).isEmpty())
                << "also held: " << QStringList(held[f.name].values()).join(" | ").toStdString() << "; own "
                << f.value.toStdString();
        }
    }
};

TEST_P(SlowHeatPump, EveryFieldShowsOnlyTheBoxsOwnValue)
{
    readsShowOnlyOwnValues();
}

// The same box with 0 in the first data byte of every variable's reply:
// nothing names a late reply by its variable, the holds alone keep each to
// its read.
TEST_P(SlowHeatPump, EveryFieldShowsOnlyTheBoxsOwnValueWhenItsFirstByteIsZero)
{
    box->firstByte = FirstByte::Zero;
    readsShowOnlyOwnValues();
}
INSTANTIATE_TEST_SUITE_P(Carriers, SlowHeatPump,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::ValuesIn(onceBoards())),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, SlowBoard>>& i) {
                             return carrierName(std::get<0>(i.param)) + std::get<1>(i.param).name;
                         });

INSTANTIATE_TEST_SUITE_P(Carriers, BusyHeatPump,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, bool>>& i) {
                             return carrierName(std::get<0>(i.param)) +
                                    (std::get<1>(i.param) ? "BusyOneFrameAtATime" : "Jitter");
                         });

INSTANTIATE_TEST_SUITE_P(Carriers, LateZoneBox, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// Box 3 that never answers 07 and answers every frame (its own and the main
// board's setback memory reads) 1.25 or 1.5 reply waits late, refusing the
// airflow write, on each carrier (the rules each test adds). Its cooling setpoint (read 112, and the
// first pair of its setback record in board 1's memory) is 70.0, its
// heating setpoint (read 123, and the record's second pair) 67.0. Edit then
// Send without typing writes the box's own set-up, never a pair another
// read answered.
struct SlowSendCase {
    LinkKind kind;
    double late;       // reply waits a frame
    double again = -1; // each reply sent once more this many reply waits after it (<0: once)
};

class SlowZoneBoxSend : public ZonePagesOnACarrier, public ::testing::WithParamInterface<SlowSendCase> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        // A reply wait lasts 200 ms on every carrier.
        ASSERT_TRUE(useCarrier(GetParam().kind, 0.2));
        board->addAddress(3);
        frameHeader().address = 3;
        box->reads[112] = {0x02, 0xBC, 0x02, 0xBC}; // 700, 70.0
        box->reads[123] = {0x02, 0x9E, 0x01, 0x00}; // 67.0
        // Occupied cooling 70.0, heating 67.0; setbacks 65.0 and 75.0.
        board->writeMemory(zones::setbackAddress(3), QByteArray::fromHex("02BC029E028A02EE"));
    }

    // Edit then Send without typing: each setpoint write carries the box's
    // own pair, and the refused airflow write is told.
    void sendUntyped()
    {
        auto* saveall = d.form()->findChild<QPushButton*>("saveall");
        board->clearLog();
        Dialogs::clear();
        saveall->click();
        saveall->click();
        const QList<QByteArray> setpoints = framesWithCommand(*board, 109);
        ASSERT_FALSE(setpoints.isEmpty());
        for (const QByteArray& f : setpoints)
            EXPECT_EQ(f.toHex().toStdString(), wire(3, 109, QByteArray::fromHex("02BC029E")).toHex().toStdString());
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed !!!!"});
    }

    // Every frame answered late, and twice where the row says so.
    boardsim::ReplyRule lateRule() const
    {
        boardsim::ReplyRule r;
        r.late = GetParam().late * wait;
        r.again = GetParam().again < 0 ? -1 : GetParam().again * wait;
        return r;
    }
};

TEST_P(SlowZoneBoxSend, AnUntypedSendWritesOnlyTheBoxsOwnValues)
{
    board->addRule({111, {}, 0, false, true});
    board->addRule(lateRule());
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    sendUntyped();
}

// The box answers its current heating setpoint (read 123) 70.0, though its
// own, kept with the setbacks in board 1's memory, is 67.0. Board 1 leaves
// the status page's memory reads unanswered (three tries, then the
// programming page's first), so whether the setbacks are on is not known as
// the page reads 123; Edit is pressed before a programming round and the
// Send reads what it lacks. The heating setpoint comes from the setback
// record, never from read 123 while the setbacks may be on: over the gateway
// too, which reads the record but sends no setbacks.
TEST_P(SlowZoneBoxSend, AHeatingSetpointIsTakenFromReadOnlyOnceTheSetbacksAreKnownOff)
{
    box->reads[123] = {0x02, 0xBC, 0x01, 0x00}; // 70.0 now
    board->setOneAtATime(true);
    const auto slow = [this] {
        board->addRule({111, {}, 0, false, true});
        board->addRule(lateRule());
    };
    slow();
    boardsim::ReplyRule unanswered;
    unanswered.cmd = 57;
    unanswered.never = true;
    board->addRule(unanswered);
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    // Board 1 answers its memory reads from now on.
    board->clearRules();
    slow();
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    sendUntyped();
    // The setback record goes back as it was read.
    for (const QByteArray& f : framesWithCommand(*board, 60).mid(0, 1))
        EXPECT_EQ(f.mid(4, 11).toHex().toStdString(), "0b1f6902bc029e028a02ee");
    if (GetParam().kind == LinkKind::Gateway)
        EXPECT_TRUE(framesWithCommand(*board, 60).isEmpty());
}

// Over the gateway with board 1 leaving its memory reads unanswered: whether
// the box's setbacks are on is not known, so read 123 is not taken for its
// heating setpoint. The untyped Send writes nothing and names the heating
// setpoint; typed, it goes as typed, and no setback is sent.
TEST_F(ZonePages, OverTheGatewayAHeatingSetpointNotKnownIsNamedAndTypingItSendsIt)
{
    std::optional<CarrierSwitch> carrier;
    setTimeScale(0.2 / CarrierSwitch::replyWait(LinkKind::Gateway));
    ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, LinkKind::Gateway));
    board->addAddress(3);
    frameHeader().address = 3;
    box->reads[112] = {0x02, 0xBC, 0x02, 0xBC};
    box->reads[123] = {0x02, 0xBC, 0x01, 0x00}; // 70.0 now, setbacks or not
    boardsim::ReplyRule unanswered;
    unanswered.cmd = 57;
    unanswered.never = true;
    board->addRule(unanswered);
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    auto* saveall = d.form()->findChild<QPushButton*>("saveall");
    saveall->click();
    board->clearLog();
    Dialogs::clear();
    saveall->click();
    EXPECT_TRUE(framesWithCommand(*board, 109).isEmpty());
    const QString word = zones::unreadText("The Set-Up", 3, {"Heating Setpoint"}, "Send To Controller");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{word});
    // The way past: the heating setpoint typed.
    auto* heating = d.form()->findChild<QLineEdit*>("setupdat6");
    heating->clear();
    QTest::keyClicks(heating, "67.0");
    board->clearLog();
    Dialogs::clear();
    saveall->click();
    const QList<QByteArray> setpoints = framesWithCommand(*board, 109);
    ASSERT_FALSE(setpoints.isEmpty());
    EXPECT_EQ(setpoints.last().mid(4, 4).toHex().toStdString(), "02bc029e");
    EXPECT_TRUE(framesWithCommand(*board, 60).isEmpty());
    carrier.reset();
}

INSTANTIATE_TEST_SUITE_P(Carriers, SlowZoneBoxSend,
                         ::testing::Values(SlowSendCase{LinkKind::Serial, 1.5}, SlowSendCase{LinkKind::Tcp, 1.25},
                                           SlowSendCase{LinkKind::Gateway, 1.5},
                                           SlowSendCase{LinkKind::Serial, 1.25}, SlowSendCase{LinkKind::Tcp, 1.5},
                                           SlowSendCase{LinkKind::Gateway, 1.25},
                                           SlowSendCase{LinkKind::Serial, 1.25, 0.15},
                                           SlowSendCase{LinkKind::Tcp, 1.5, 0.15},
                                           SlowSendCase{LinkKind::Gateway, 1.25, 0.15}),
                         [](const ::testing::TestParamInfo<SlowSendCase>& i) {
                             return carrierName(i.param.kind) + (i.param.late < 1.3 ? "Late1_25" : "Late1_5") +
                                    (i.param.again < 0 ? "" : "Twice");
                         });

// A box on the programming page that was off for a minute or more, or that
// answers only the 11th try of its CPU-version read, on each carrier: once
// it answers, the page reads on and a Send pressed then reaches the box
// with no try lost (every frame answered) and no hold for a late reply
// (unless a reply came after its wait on a busy machine), writing what the
// box answered, byte for byte as a Send before the silence wrote it. How
// soon (within half a reply wait) is the bench's figure (bench_link 12);
// here a gap of a few reply waits is a stall.
// The zone-box pages over one carrier alone, a reply wait lasting 200 ms on
// every carrier.
template <class Case>
class CarrierZonePages : public ZonePagesOnACarrier,
                         public ::testing::WithParamInterface<std::tuple<LinkKind, Case>> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(useCarrier(std::get<0>(this->GetParam()), 0.2));
    }
};

struct BackCase {
    const char* name;
    bool offAMinute; // else: only the 11th try of 131 is answered
};

// A reply wait of 200 ms: a minute of silence lasts 3 s, and half a reply
// wait is 100 ms, ample on a busy machine for frames that follow an answer
// at once.
class ZoneBoxBack : public CarrierZonePages<BackCase> {
protected:
    // Edit, then Send To Controller, of the programming page; the writes
    // that reached the box.
    QList<QByteArray> editAndSend()
    {
        auto* saveall = d.form()->findChild<QPushButton*>("saveall");
        saveall->click();
        saveall->click();
        QList<QByteArray> writes;
        for (const QByteArray& f : board->requests())
            if (const int c = static_cast<std::uint8_t>(f[2]); c == 109 || c == 111)
                writes << f;
        return writes;
    }

};

TEST_P(ZoneBoxBack, IsReadOnAndASendReachesItWithinHalfAReplyWait)
{
    const BackCase& c = std::get<1>(GetParam());
    const HoldsTold holds;
    box->reads[118] = {0x00, 0xC8, 0x03, 0x20};
    box->reads[120] = {0x02, 0xD0, 0x02, 0xEE};
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    board->clearLog();
    const QList<QByteArray> clean = editAndSend();
    ASSERT_FALSE(clean.isEmpty());
    Dialogs::clear();

    board->clearLog();
    const double off = programSeconds();
    if (c.offAMinute) {
        board->addRule({-1, {}, 0, true});
        // Back after a minute and a bit, in the middle of a read's tries.
        QTimer::singleShot(realMs(63.0), [this] { board->clearRules(); });
    } else {
        board->addRule({131, {}, 0, false, false, 10});
    }
    const auto answered = [this, off] {
        for (const boardsim::LogEntry& e : board->log())
            if (e.fromBoard)
                return e.at;
        return -1.0;
    };
    for (int tick = 0; tick < 40 && answered() < 0; ++tick)
        d.ditimer_Timer();
    const double answer = answered();
    ASSERT_GE(answer, 0) << "the box never answered";
    if (c.offAMinute)
        EXPECT_GE(answer - off, 60.0);
    else
        EXPECT_EQ(framesWithCommand(*board, 131).size(), 11);
    Dialogs::clear();
    const qsizetype before = board->requests().size();
    const double pressed = programSeconds();
    auto* saveall = d.form()->findChild<QPushButton*>("saveall");
    saveall->click();
    saveall->click();
    QList<QByteArray> writes;
    double firstWrite = -1;
    double last = answer, longest = 0;
    int unanswered = 0;
    const QList<boardsim::LogEntry>& log = board->log();
    for (qsizetype i = 0; i < log.size(); ++i) {
        const boardsim::LogEntry& e = log[i];
        if (e.fromBoard || e.at < answer)
            continue;
        longest = std::max(longest, e.at - last);
        last = e.at;
        if (i + 1 == log.size() || !log[i + 1].fromBoard)
            ++unanswered;
        if (const int cmd = static_cast<std::uint8_t>(e.bytes[2]); cmd == 109 || cmd == 111) {
            if (firstWrite < 0)
                firstWrite = e.at;
            writes << e.bytes;
        }
    }
    EXPECT_GT(board->requests().size(), before);
    EXPECT_EQ(unanswered, 0) << "frames after the answer that the box did not answer";
    // A reply the box sent in time may still come after its wait on a
    // busy machine: that try, and only that, may be held for; so may the
    // try whose wait ended as the box came back (within a reply wait of
    // its answer), whose reply the link cannot tell from a late one.
    EXPECT_LE(holds.since(answer), holds.missedSince(answer - wait)) << "holds for a late reply after the answer";
    // A few reply waits: a stall, not a busy machine.
    const double stall = 5 * wait;
    EXPECT_LE(longest, stall) << "the longest gap between frames after the answer";
    ASSERT_GE(firstWrite, 0) << "the Send wrote nothing";
    EXPECT_LE(firstWrite - pressed, stall) << "from the press to the first write";
    EXPECT_EQ(writes, clean);
}

INSTANTIATE_TEST_SUITE_P(Carriers, ZoneBoxBack,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                           ::testing::Values(BackCase{"OffAMinute", true},
                                                             BackCase{"AnswersThe11thVersionRead", false})),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, BackCase>>& i) {
                             return carrierName(std::get<0>(i.param)) + std::get<1>(i.param).name;
                         });


// The zone-box pages over each carrier with a reply wait of 200 ms.
class ZoneBoxCarrier : public ZonePagesOnACarrier, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        ZonePages::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(useCarrier(GetParam(), 0.2));
    }
    double sentAt(int cmd, int n = 0) const
    {
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard && e.bytes.size() > 2 && static_cast<std::uint8_t>(e.bytes[2]) == cmd && n-- == 0)
                return e.at;
        return -1;
    }
};

// The opening tick finds a box behind a silent main-board address within
// the two tries of the main board's version read and half a reply wait: a
// hold at most before the retry, for the first try's late reply, and none
// before the CPU-version read. How long the hold lasts is the bench's
// figure (bench_link 12); a few reply waits more is a stall.
TEST_P(ZoneBoxCarrier, TheBoxsTypeIsFoundWithinTwoVersionTriesAndHalfAWait)
{
    const HoldsTold holds;
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    ASSERT_EQ(framesWithCommand(*board, 7).size(), 2);
    const double first = sentAt(7), retry = sentAt(7, 1), found = sentAt(131);
    ASSERT_GE(found, 0);
    EXPECT_LE(holds.endedWithin(first, retry), 1);
    EXPECT_EQ(holds.endedWithin(retry, found), 0) << "a hold before the CPU-version read";
    // The board takes the first frame a little after it went out.
    EXPECT_GE(found - first, 2 * wait - 0.25 * wait);
    EXPECT_LT(found - first, 2 * wait + 5 * wait);
}

INSTANTIATE_TEST_SUITE_P(Carriers, ZoneBoxCarrier, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) { return carrierName(i.param); });

// The programming page's Send to a box that does not answer what the Send
// must read first (Edit pressed before the tab's reads: the airflow read of
// a box silent to it, or every read of a box that is off), on each carrier:
// the Send asks each read the tries of the box's reads and no more once
// the box has left two reads unanswered, so it ends within a few reply
// waits; past 2 s the page says which values it reads from which board,
// Exit stays usable (the tabs and the Send do not), nothing is written and
// the refusal names what is missing.
// A box that sends each reply twice, half a reply wait apart, and keeps its
// stage offsets, refusing their write (114): whichever acknowledgement the
// link takes for which write, what the box holds decides. The offsets are
// named failed and the Send says so; the writes the box took are stored,
// each read back no more than its tries allow, on each carrier.
struct DoubledCase {
    const char* name;
};

class DoubledReplyZoneBox : public CarrierZonePages<DoubledCase> {};

TEST_P(DoubledReplyZoneBox, AWriteIsCalledStoredOnlyWhenTheBoxHoldsIt)
{
    box->reads[112] = {0x02, 0xBC, 0x02, 0xBC};
    box->reads[123] = {0x02, 0x9E, 0x01, 0x00};
    box->reads[120] = {0x00, 0x0A, 0x00, 0x14}; // 1.0 and 2.0
    board->commands().add(114, [](boardsim::Board&, const boardsim::Request&) { return boardsim::Board::nak(); });
    // Half a reply wait over each frame; the second acknowledgement of a
    // write comes into the next write's wait, before its own reply.
    board->setReplyDelay(0.5 * wait);
    boardsim::ReplyRule twice;
    twice.again = 0.5 * wait;
    board->addRule(twice);
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    ASSERT_EQ(form1().btype, 2);
    d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
    d.ditimer_Timer();
    auto* saveall = editAndType({{3, "75"}, {11, "65"}, {7, "3"}, {8, "4"}, {9, "5"}, {10, "6"}});
    saveall->click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed !!!!"});
    EXPECT_EQ(saveall->text(), "Send To Controller");
    // The box kept its offsets; it took the others.
    EXPECT_EQ(box->reads[120], (std::array<int, 4>{0x00, 0x0A, 0x00, 0x14}));
    EXPECT_EQ(box->reads[119], (std::array<int, 4>{0x02, 0xEE, 0x02, 0x8A}));
    EXPECT_EQ(box->reads[121], (std::array<int, 4>{0x00, 0x32, 0x00, 0x3C}));
    // A write is read back at most as its tries allow.
    EXPECT_LE(framesWithCommand(*board, 114).size(), 3 * (1 + 3));
}

INSTANTIATE_TEST_SUITE_P(Carriers, DoubledReplyZoneBox,
                         ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                                            ::testing::Values(DoubledCase{"AckedTwice"})),
                         [](const ::testing::TestParamInfo<std::tuple<LinkKind, DoubledCase>>& i) {
                             return carrierName(std::get<0>(i.param)) + std::get<1>(i.param).name;
                         });

struct SilentCase {
    const char* name;
    int silentTo;           // the command the box leaves unanswered (-1: every one)
    QStringList told;       // the values the page names while it waits
};

class SilentBoxSend : public CarrierZonePages<SilentCase> {
protected:
    void SetUp() override
    {
        CarrierZonePages::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(openers::open("dostat"));
        d.ditimer_Timer();
        ASSERT_EQ(form1().btype, 2);
        d.form()->findChild<QTabWidget*>("SSTab2")->setCurrentIndex(1);
        saveall = d.form()->findChild<QPushButton*>("saveall");
        saveall->click();
        ASSERT_EQ(saveall->text(), "Send To Controller");
        auto* e = d.form()->findChild<QLineEdit*>("setupdat0");
        e->clear();
        QTest::keyClicks(e, "72.5");
        board->addRule({std::get<1>(GetParam()).silentTo, {}, 0, true});
        board->clearLog();
        Dialogs::clear();
    }
    int framesSince(double from, int cmd = -1) const
    {
        int n = 0;
        for (const boardsim::LogEntry& e : board->log())
            n += !e.fromBoard && e.at >= from && (cmd < 0 || static_cast<std::uint8_t>(e.bytes[2]) == cmd) ? 1 : 0;
        return n;
    }
    QPushButton* saveall = nullptr;
};

TEST_P(SilentBoxSend, EndsWithinAFewTriesSayingWhatItReadsAndExitStaysUsable)
{
    const SilentCase& c = std::get<1>(GetParam());
    const int tries = d.zoneBox().vavretry + 1;
    PageWatch watch(d);
    const double pressed = programSeconds();
    saveall->click();
    const double ended = programSeconds();

    // A few reads' tries, not a minute: no read is tried more than the box's
    // reads are, and a box that is off is asked a read's tries and one more.
    std::map<int, int> sent;
    for (const boardsim::LogEntry& e : board->log())
        if (!e.fromBoard)
            ++sent[static_cast<std::uint8_t>(e.bytes[2])];
    for (auto [cmd, n] : sent)
        EXPECT_LE(n, tries) << "command " << cmd;
    if (c.silentTo < 0)
        EXPECT_LE(framesSince(pressed), tries + 1);
    EXPECT_LE(ended - pressed, 2.5 * tries * wait);

    // Past 2 s the page says what the Send reads, from which board; Exit
    // may be pressed, the tabs and the Send may not.
    bool toldTheValues = false;
    int late = 0;
    for (const PageWatch::Seen& s : watch.since(pressed + 2)) {
        if (s.at > ended || s.saveallText != "Please Wait")
            continue;
        ++late;
        EXPECT_TRUE(s.sendstat.startsWith("Reading ") && s.sendstat.endsWith(" From Board 1 Before The Send..."))
            << s.sendstat.toStdString();
        EXPECT_TRUE(s.exit);
        EXPECT_FALSE(s.tabs);
        EXPECT_FALSE(s.saveall);
        toldTheValues = toldTheValues ||
                        s.sendstat == QStringLiteral("Reading %1 From Board 1 Before The Send...").arg(c.told.join(", "));
    }
    EXPECT_GT(late, 0) << "the wait lasted less than 2 s";
    EXPECT_TRUE(toldTheValues) << c.told.join(", ").toStdString();

    // Nothing written nor saved; the refusal names what is missing.
    EXPECT_EQ(writes(), 0);
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    const QString word = Dialogs::shownTexts().first();
    EXPECT_TRUE(word.startsWith("The Set-Up Was Not Sent To Board 1: ")) << word.toStdString();
    if (c.silentTo >= 0)
        EXPECT_EQ(word, zones::unreadText("The Set-Up", 1, c.told, "Send To Controller"));
    EXPECT_EQ(caption("sendstat"), word);
    EXPECT_EQ(saveall->text(), "Send To Controller");
    EXPECT_TRUE(saveall->isEnabled());
    EXPECT_TRUE(d.form()->findChild<QPushButton*>("iodone")->isEnabled());
    EXPECT_EQ(rec(1603), "");
}

// Exit pressed while the Send waits for the box: the wait ends at once, no
// frame goes out after the press, nothing is written nor saved, no message
// comes, and the window closes. Opened again, it reads the box.
TEST_P(SilentBoxSend, ExitEndsTheWaitAndClosesTheWindowHavingWrittenNothing)
{
    double exitAt = -1;
    QObject scope;
    QTimer::singleShot(realMs(2.5 * wait), &scope, [this, &exitAt] {
        exitAt = programSeconds();
        d.form()->findChild<QPushButton*>("iodone")->click();
    });
    saveall->click();
    const double ended = programSeconds();
    ASSERT_GE(exitAt, 0);
    EXPECT_LE(ended - exitAt, wait) << "from Exit to the end of the Send";
    EXPECT_TRUE(pumpUntil(2 * wait, [this] { return !d.isLoaded(); }));
    EXPECT_EQ(framesSince(exitAt), 0);
    EXPECT_EQ(writes(), 0);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(rec(1603), "");
    EXPECT_EQ(form6().flush, 0);

    board->clearRules();
    Wait(3 * wait);
    board->clearLog();
    ASSERT_TRUE(openers::open("dostat"));
    d.ditimer_Timer();
    bool answered = false;
    for (const boardsim::LogEntry& e : board->log())
        answered = answered || e.fromBoard;
    EXPECT_TRUE(answered);
}

INSTANTIATE_TEST_SUITE_P(
    Carriers, SilentBoxSend,
    ::testing::Combine(::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                       ::testing::Values(SilentCase{"ToItsAirflowRead", 118, {"Minimum Air Flow", "Maximum Air Flow"}},
                                         SilentCase{"Altogether", -1, {"The CPU Versions"}})),
    [](const ::testing::TestParamInfo<std::tuple<LinkKind, SilentCase>>& i) {
        return carrierName(std::get<0>(i.param)) + std::get<1>(i.param).name;
    });
