// End to end over a loopback TCP port: the zone-box page of Board Status
// while its own tick waits for the box. What the user presses there (Update
// Flash of the firmware window opened from the page, the heat-pump Edit and
// "Send To Controller") runs once the tick has ended, in full, and only to
// the box of the page.

#include "app/openjob.h"
#include "boardsim/commands_zoneflash.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "connection/timedate.h"
#include "status/zones/flashwindow.h"
#include "status/zones/hexfiles.h"
#include "shell/toolbar.h"
#include "support/busyroadfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QRadioButton>
#include <QTabWidget>

using namespace tvx;
using namespace tvx::test;

namespace {

constexpr int kBox = 4;

class BusyZone : public BusyRoad {
protected:
    void SetUp() override
    {
        BusyRoad::SetUp();
        box = &boardsim::addZoneFlashCommands(*board);
        board->addAddress(kBox);
    }

    // Connected, with the job's board4.KVL open (board type btype); the box
    // at address 4 answers no clock read.
    void openBox(int btype)
    {
        connectWithoutJob();
        if (HasFatalFailure())
            return;
        QStringList records(1695);
        records[1601] = QString::number(btype);
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board4.KVL"), 128, records, nullptr));
        Form1& f = form1();
        openjob().jobpath = homeFile("Plaza");
        ASSERT_TRUE(f.openBoardFile(homeFile("Plaza/board4.KVL")));
        ASSERT_TRUE(f.dbopen());
        ASSERT_EQ(f.btype, btype);
        f.jobstat = 1;
        f.sysmode = 1;
        timedate().address = kBox;
        board->commands().remove(7);
        board->clearLog();
        Dialogs::clear();
    }

    static QWidget* zonePage() { return dostat().form()->findChild<QWidget*>(QStringLiteral("zonepage")); }
    template <class T> static T* onPage(const char* name)
    {
        return zonePage()->findChild<T*>(QString::fromLatin1(name));
    }
    // A tab of the page: 0 status, 1 programming, 2 flash update.
    static void showZoneTab(int index) { onPage<QTabWidget>("SSTab2")->setCurrentIndex(index); }

    // Board Status on the box's page, its first tick over; the firmware
    // window from the page's "Flash Update" tab with fw/2302.hex loaded for
    // CPU 2; then back to the status tab, which the ticks read.
    FlashWindow* openFirmwareWindow()
    {
        Dostat& d = openBoardStatus();
        if (!waitFor(30, [&d] { return d.zoneBox().text("vavaistat0") == "72.5" && !d.live().ticking(); }))
            return nullptr;
        showZoneTab(2);
        onPage<QPushButton>("loadf")->click();
        if (!settle())
            return nullptr;
        FlashWindow& w = flashWindow();
        if (!w.isVisible())
            return nullptr;
        w.cputoggle(1)->setChecked(true);
        Dialogs::queueFile(homeFile("fw/2302.hex"));
        w.loadf()->click();
        if (!w.fupdate()->isEnabled())
            return nullptr;
        showZoneTab(0);
        return &w;
    }
    // Box 2 at firmware 2301, its image in fw/2301.hex, and fw/2302.hex the
    // same but for a byte more at each of `changed`: that image (empty when
    // a file could not be written).
    QByteArray putFirmware(std::initializer_list<int> changed)
    {
        box->version[2] = 0x2301;
        box->reads[108] = {0x02, 0xD5, 0x02, 0x8A};
        const QByteArray old = firmwareBytes(255 * 64, 9);
        QByteArray fw = old;
        for (int at : changed)
            fw[at] = char(fw[at] + 1);
        box->flash[2].replace(0, old.size(), old);
        const bool written = QDir().mkpath(homeFile("fw")) && writeFile(homeFile("fw/2301.hex"), hexText(old)) &&
                             writeFile(homeFile("fw/2302.hex"), hexText(fw));
        return written ? fw : QByteArray();
    }
    // The next status read of the page (108) answers late; act runs while
    // it is awaited.
    void duringALateStatusRead(std::function<void()> act)
    {
        whenBoardGets(
            [this](const QByteArray& f) {
                if (commandOf(f) != 108)
                    return false;
                board->inject({boardsim::Fault::Delay, -1, 1.5});
                return true;
            },
            std::move(act));
    }

    boardsim::ZoneFlash* box = nullptr;
};

// Update Flash pressed while a status read of the page's tick waits for a
// late reply: the update starts once the tick has ended, reads the box's
// versions (answered) and loads the new blocks, nothing else between its
// frames.
TEST_F(BusyZone, UpdateFlashPressedDuringATickReadRunsAfterTheTick)
{
    const QByteArray fw = putFirmware({150 * 64 + 3, 200 * 64 + 60});
    ASSERT_FALSE(fw.isEmpty());
    openBox(2);
    FlashWindow* fwin = openFirmwareWindow();
    ASSERT_NE(fwin, nullptr);
    FlashWindow& w = *fwin;
    Dostat& d = dostat();
    w.filecompare()->setChecked(true);

    bool pressedInTick = false;
    duringALateStatusRead(
        [&] {
            pressedInTick = d.live().ticking();
            w.fupdate()->click();
        });
    ASSERT_TRUE(waitFor(60, [this] { return fired; }));
    ASSERT_TRUE(settle(120));

    EXPECT_TRUE(pressedInTick);
    EXPECT_EQ(w.flasherr, 0) << w.log().toStdString();
    const QString shown = Dialogs::shownTexts().join('|');
    EXPECT_FALSE(shown.contains("Version Unknown")) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith("VAV FLASH DOWNLOAD 100% SUCCESSFUL")) << shown.toStdString();
    EXPECT_EQ(box->completed, 1);
    EXPECT_EQ(box->flash[2].left(fw.size()), fw);
    const QList<QByteArray> frames = board->requests();
    qsizetype start = -1, end = -1;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        if (commandOf(frames[i]) == 240 && start < 0)
            start = i;
        if (commandOf(frames[i]) == 245)
            end = i;
    }
    ASSERT_GT(start, 0) << "the update never started";
    // Its own version read went just before its start and was answered.
    EXPECT_EQ(commandOf(frames[start - 1]), 131);
    ASSERT_GT(end, start);
    for (qsizetype i = start; i <= end; ++i) {
        const int cmd = commandOf(frames[i]);
        EXPECT_TRUE(cmd >= 240 && cmd <= 245) << "frame " << i << ": " << cmd;
    }

    w.unload();
    closeBoardStatus();
}

// Update Flash pressed while the poll's version read (131) waits for the
// box, which answers every frame 0.3 reply waits after it: the update's own
// version read, the same bytes from another window, goes out only after the
// poll's reply, as every frame goes out only after the reply to the one
// before it.
TEST_F(BusyZone, UpdateFlashPressedDuringThePollsVersionReadWaitsForItsReply)
{
    ASSERT_FALSE(putFirmware({150 * 64 + 3}).isEmpty());
    openBox(2);
    FlashWindow* fwin = openFirmwareWindow();
    ASSERT_NE(fwin, nullptr);
    FlashWindow& w = *fwin;
    Dostat& d = dostat();
    w.filecompare()->setChecked(true);
    board->setReplyDelay(0.3 * 4.0);
    board->clearLog();

    bool pressedInTick = false;
    whenBoardGets([&d](const QByteArray& f) { return commandOf(f) == 131 && d.live().ticking(); },
                  [&] {
                      pressedInTick = d.live().ticking();
                      w.fupdate()->click();
                  });
    ASSERT_TRUE(waitFor(60, [this] { return fired; }));
    ASSERT_TRUE(settle(120));
    board->setReplyDelay(0);

    EXPECT_TRUE(pressedInTick);
    EXPECT_EQ(box->completed, 1) << w.log().toStdString();
    int versionReads = 0;
    bool owed = false;
    for (const boardsim::LogEntry& e : board->log()) {
        if (e.fromBoard) {
            owed = false;
            continue;
        }
        EXPECT_FALSE(owed) << "a frame went out before the reply due: " << e.bytes.toHex(' ').toStdString();
        owed = true;
        versionReads += commandOf(e.bytes) == 131 ? 1 : 0;
    }
    EXPECT_GE(versionReads, 2);
    w.unload();
    closeBoardStatus();
}

// Update Flash pressed while a status read of the page's tick waits, then
// board1.KVL clicked in the board-file list: the update, made for the box
// at address 4, loads nothing into any board, and the user is told why.
TEST_F(BusyZone, UpdateFlashWaitingWhenTheBoardFileChangesGoesNowhere)
{
    box->version[2] = 0x2301;
    box->reads[108] = {0x02, 0xD5, 0x02, 0x8A};
    const QByteArray old = firmwareBytes(255 * 64, 9);
    QByteArray fw = old;
    fw[150 * 64 + 3] = char(fw[150 * 64 + 3] + 1);
    box->flash[2].replace(0, old.size(), old);
    ASSERT_TRUE(QDir().mkpath(homeFile("fw")));
    ASSERT_TRUE(writeFile(homeFile("fw/2302.hex"), hexText(fw)));
    QStringList records(1695);
    records[1601] = "1";
    ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, records, nullptr));
    openBox(2);
    Form1& f = form1();
    f.getpath();
    f.jobfile()->setListIndex(1);
    FlashWindow* fwin = openFirmwareWindow();
    ASSERT_NE(fwin, nullptr);
    FlashWindow& w = *fwin;
    Dialogs::clear();

    duringALateStatusRead(
        [&] {
            w.fupdate()->click();
            f.jobfile()->setListIndex(0);
            toolbar::jobfile_Click();
        });
    ASSERT_TRUE(waitFor(60, [this] { return fired; }));
    ASSERT_TRUE(settle(120));

    EXPECT_EQ(f.panel(4), "board1.KVL");
    for (const QByteArray& fr : board->requests())
        EXPECT_LT(commandOf(fr), 240) << fr.toHex(' ').toStdString();
    EXPECT_EQ(box->completed, 0);
    EXPECT_EQ(Dialogs::shownTexts(),
              QStringList{command::notCarriedOutText(
                  "Update Flash", "Another Board File Was Opened While It Waited For The Link")});
    if (w.isLoaded())
        w.unload();
    closeBoardStatus();
}

// The heat-pump Send of the page ("Send To Controller" after Edit) writes
// the nine set-up variables (14 frames) to the page's box and to it alone,
// never to address 0, and never inside a tick: pressed at once on opening
// Board Status, while the first tick finds out what the box is (the type is
// then unknown: the user is told, and the Send pressed again goes), or while
// a set-up read of a tick waits for a late reply.
enum class Press { AtOnce, WhileTheBoxIsFound, DuringALateRead };
struct SendCase {
    const char* name;
    int fileType; // the board type the board file gives
    Press press;
};

void PrintTo(const SendCase& c, std::ostream* os)
{
    *os << c.name;
}

class HeatPumpSend : public BusyZone, public ::testing::WithParamInterface<SendCase> {};

TEST_P(HeatPumpSend, WritesReachTheBoxAfterTheTick)
{
    const SendCase& c = GetParam();
    box->version[2] = 0x2201;
    openBox(c.fileType);
    Dostat& d = openBoardStatus();
    showZoneTab(1);
    QPushButton* send = onPage<QPushButton>("saveall");
    const auto editAndSend = [send] {
        send->click();
        send->click();
    };
    int writesInTick = 0;
    onFrame = [&](const QByteArray& f) {
        if (commandOf(f) == 142 && d.live().ticking())
            ++writesInTick;
    };
    switch (c.press) {
    case Press::AtOnce:
        editAndSend();
        break;
    case Press::WhileTheBoxIsFound:
        whenBoardGets([](const QByteArray& f) { return commandOf(f) == 7; }, editAndSend);
        break;
    case Press::DuringALateRead:
        whenBoardGets(
            [this](const QByteArray& f) {
                if (commandOf(f) != 141 || f.size() < 5 || static_cast<std::uint8_t>(f[4]) != 80)
                    return false;
                board->inject({boardsim::Fault::Delay, -1, 1.5});
                return true;
            },
            editAndSend);
        break;
    }
    if (c.press != Press::AtOnce) {
        ASSERT_TRUE(waitFor(60, [this] { return fired; }));
    }
    ASSERT_TRUE(settle(60));
    if (c.press == Press::WhileTheBoxIsFound) {
        // The finding gave way after its first try: the Send found the
        // type unknown, sent nothing, said so and stays to be pressed
        // again; once the box is found it goes.
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Data Transfer Failed !!!!"});
        EXPECT_TRUE(framesWithCommand(*board, 142).isEmpty());
        EXPECT_TRUE(d.zoneBox().vaveditflg);
        EXPECT_EQ(send->text(), "Send To Controller");
        ASSERT_TRUE(waitFor(60, [&d] { return form1().btype == 3 && !d.live().ticking(); }));
        Dialogs::clear();
        send->click();
        ASSERT_TRUE(settle(60));
    }

    EXPECT_EQ(form1().btype, 3);
    const QList<QByteArray> writes = framesWithCommand(*board, 142);
    EXPECT_EQ(writes.size(), 14);
    int elsewhere = 0, toNone = 0;
    for (const QByteArray& f : writes)
        elsewhere += static_cast<std::uint8_t>(f[1]) != kBox ? 1 : 0;
    for (const QByteArray& f : board->requests())
        toNone += f.size() > 1 && f[1] == 0 ? 1 : 0;
    EXPECT_EQ(elsewhere, 0) << "writes not to the box";
    EXPECT_EQ(toNone, 0) << "frames to address 0";
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{});
    EXPECT_EQ(writesInTick, 0);
    if (c.press == Press::DuringALateRead) {
        // The tick gave way once the late read was in; the Send first
        // reads what the tick left unread (the last of them variable 74),
        // then writes.
        const QList<QByteArray> frames = board->requests();
        qsizetype firstWrite = 0;
        while (firstWrite < frames.size() && commandOf(frames[firstWrite]) != 142)
            ++firstWrite;
        ASSERT_GT(firstWrite, 0);
        EXPECT_EQ(frames[firstWrite - 1].mid(2, 3), bytesOf({141, 1, 74}));
    }
    EXPECT_FALSE(d.zoneBox().vaveditflg);
    EXPECT_EQ(send->text(), "&Edit");
    closeBoardStatus();
}

INSTANTIATE_TEST_SUITE_P(
    Zone, HeatPumpSend,
    ::testing::Values(SendCase{"AtOnceOnAHeatPumpFile", 3, Press::AtOnce},
                      SendCase{"WhileTheFirstTickFindsTheBox", 0, Press::WhileTheBoxIsFound},
                      SendCase{"DuringALateSetupRead", 3, Press::DuringALateRead}),
    [](const ::testing::TestParamInfo<SendCase>& i) { return std::string(i.param.name); });

} // namespace
