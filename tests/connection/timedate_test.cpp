// The board clock window: digits from the boxes, the clock read and set, the
// daylight-saving flag and country in board memory, and the clock sync.

#include "support/linkfixture.h"
#include "support/roadfixture.h"
#include "app/jobdirlist.h"
#include "app/jobedit.h"
#include "common/filelistbox.h"
#include "shell/menus.h"

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/site.h"
#include "common/dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <vector>

using namespace tvx;
using namespace tvx::test;

namespace {

class ClockWindow : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A job's board file is open: the refresh and the sends need one.
        ASSERT_TRUE(QDir(home()).mkpath("Site"));
        ASSERT_TRUE(QFile(homeFile("Site/board1.KVL")).open(QIODevice::WriteOnly));
        ASSERT_TRUE(form1().openBoardFile(homeFile("Site/board1.KVL")));
        timedate().load();
    }
    QLineEdit* box(const char* name) { return timedate().control<QLineEdit>(QString::fromLatin1(name)); }
    void type(const char* hour, const char* minute, const char* month, const char* day, const char* year,
              const char* weekday)
    {
        box("tdText2")->setText(hour);
        box("tdText3")->setText(minute);
        box("tdText4")->setText(month);
        box("tdText5")->setText(day);
        box("tdText6")->setText(year);
        box("tdText7")->setText(weekday);
    }
    // Edit Job on the job "Site": board files added, then one deleted.
    static void editSite(int added, const QString& deleted = {})
    {
        test::whenModal("Jobedit", [added, deleted] {
            JobEdit& e = jobedit();
            JobDirList* dirs = e.jobdir();
            for (int i = 0; i < dirs->listCount(); ++i)
                if (dirs->item(i)->text() == "Site")
                    dirs->setPath(dirs->entryPath(i));
            for (int k = 0; k < added; ++k) {
                e.jobfile()->setListIndex(0);
                e.jobfile_Click();
                e.addboard_Click();
            }
            if (deleted.isEmpty())
                return;
            for (int i = 0; i < e.jobfile()->listCount(); ++i)
                if (e.jobfile()->fileName(i) == deleted)
                    e.jobfile()->setListIndex(i);
            e.jobfile_Click();
            e.deletebrd_Click();
        });
        menus::click("mnuedit");
    }
    QByteArray digitsSent()
    {
        for (const QByteArray& f : board->requests())
            if (f[2] == char(6))
                return f.mid(4, 11);
        return {};
    }
};

TEST_F(ClockWindow, OpensInViewMode)
{
    EXPECT_EQ(timedate().control<QPushButton>("saveall")->text(), "Edit");
    EXPECT_FALSE(timedate().control<QWidget>("Frame2")->isEnabled());
    EXPECT_TRUE(board->requests().isEmpty()); // no "Auto - Update"
}

TEST_F(ClockWindow, ReadShowsTheBoardClockAndVersion)
{
    board->clock() = {7, 3, 9, 2, 5, 1};
    board->setFirmware(9);
    timedate().Command2_Click();
    EXPECT_EQ(box("tdText2")->text(), "07");
    EXPECT_EQ(box("tdText3")->text(), "03");
    EXPECT_EQ(box("tdText5")->text(), "09");
    EXPECT_EQ(box("tdText4")->text(), "02");
    EXPECT_EQ(box("tdText6")->text(), "05");
    EXPECT_EQ(box("tdText7")->text(), "01");
    EXPECT_EQ(box("tdtext8")->text(), "009");
    EXPECT_EQ(form1().version(), "009");
    EXPECT_EQ(timedate().ht, 0);
    EXPECT_EQ(timedate().ho, 7);
}

TEST_F(ClockWindow, FailedReadLeavesTheBoxes)
{
    type("10", "20", "03", "04", "22", "2");
    board->inject({boardsim::Fault::Silence});
    timedate().tdreceive();
    EXPECT_EQ(box("tdText2")->text(), "10");
    EXPECT_EQ(box("tdtext8")->text(), "");
}

TEST_F(ClockWindow, DigitsFollowTheBoxes)
{
    type("25", "7", "13", "0", "-5", "9");
    Timedate& t = timedate();
    EXPECT_EQ(t.ht, 2);
    EXPECT_EQ(t.ho, 4);
    EXPECT_EQ(t.mten, 0);
    EXPECT_EQ(t.mo, 7);
    EXPECT_EQ(t.mtht, 0);
    EXPECT_EQ(t.mtho, 0);
    EXPECT_EQ(t.dt, 0);
    EXPECT_EQ(t.don, 1);
    EXPECT_EQ(t.yeart, 0);
    EXPECT_EQ(t.yearo, 0);
    EXPECT_EQ(t.dwk, 1);
}

TEST_F(ClockWindow, SetClockSendsTheDigits)
{
    type("14", "7", "11", "23", "24", "5");
    timedate().tdload();
    EXPECT_EQ(digitsSent(), bytesOf({1, 4, 0, 7, 1, 1, 2, 3, 2, 4, 5}));
    EXPECT_EQ(board->clock().hour, 14);
    EXPECT_EQ(board->clock().minute, 7);
    EXPECT_EQ(board->clock().month, 11);
    EXPECT_EQ(board->clock().day, 23);
    EXPECT_FALSE(form6().failed());
}

// Edit checks the digits the boxes give; the calendar is checked when the
// clock is sent: an entry out of range is refused there, naming its box, and
// nothing is sent, instead of going out as the digits of some other value.
TEST_F(ClockWindow, OutOfRangeEntriesAreRefusedAtSend)
{
    struct Case {
        const char* what;
        const char* h;
        const char* m;
        const char* mo;
        const char* d;
        const char* y;
        const char* w;
        const char* refusal;
    } cases[] = {
        {"hour 24", "24", "0", "1", "1", "23", "0", "Hour is 24 (allowed 0 - 23)"},
        {"hour 25", "25", "0", "1", "1", "23", "0", "Hour is 25 (allowed 0 - 23)"},
        {"minute 60", "1", "60", "1", "1", "23", "0", "Minute is 60 (allowed 0 - 59)"},
        {"month 13", "1", "0", "13", "1", "23", "0", "Month is 13 (allowed 1 - 12)"},
        {"month 0", "1", "0", "0", "1", "23", "0", "Month is 0 (allowed 1 - 12)"},
        {"day 32", "1", "0", "1", "32", "23", "0", "Day is 32 (allowed 1 - 31)"},
        {"day 0", "1", "0", "1", "0", "23", "0", "Day is 0 (allowed 1 - 31)"},
        {"year -5", "1", "0", "1", "1", "-5", "0", "Year is -5 (allowed 0 - 99)"},
        {"a zero clock", "00", "00", "00", "00", "00", "00", "Month is 0 (allowed 1 - 12)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        timedate().unload();
        timedate().load();
        Dialogs::clear();
        board->clearLog();
        type(c.h, c.m, c.mo, c.d, c.y, c.w);
        timedate().saveall_Click(); // Edit
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        ASSERT_TRUE(timedate().editMode());
        timedate().saveall_Click(); // Send To Controller
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QStringLiteral("Invalid Input: ") + c.refusal});
        EXPECT_TRUE(timedate().invalidInput());
        EXPECT_TRUE(timedate().editMode());
        EXPECT_TRUE(board->requests().isEmpty());
    }
    // The digit check: a day of week of 7 is refused at Edit already.
    timedate().unload();
    timedate().load();
    type("1", "0", "1", "1", "23", "7");
    Dialogs::clear();
    timedate().saveall_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_FALSE(timedate().editMode());
    type("23", "59", "12", "31", "99", "6");
    Dialogs::clear();
    timedate().saveall_Click();
    timedate().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(timedate().editMode());
    EXPECT_EQ(board->clock().month, 12);
}

// A board whose clock reads all zeros, or boxes never filled, can be edited.
TEST_F(ClockWindow, EditWorksOnAZeroClockAndBeforeTheFirstRead)
{
    Dialogs::clear();
    timedate().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(timedate().editMode());
    timedate().unload();

    board->clock() = {0, 0, 0, 0, 0, 0};
    timedate().load();
    timedate().Command2_Click();
    ASSERT_EQ(box("tdText4")->text(), "00");
    timedate().saveall_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_TRUE(timedate().editMode());
    EXPECT_TRUE(timedate().control<QWidget>("Frame2")->isEnabled());
}

TEST_F(ClockWindow, EditCycleSendsClockFlagAndCountry)
{
    type("09", "30", "04", "12", "24", "3");
    form1().udstop = true;
    timedate().saveall_Click();
    EXPECT_EQ(timedate().control<QPushButton>("saveall")->text(), "Send To Controller");
    EXPECT_TRUE(timedate().control<QWidget>("Frame2")->isEnabled());
    EXPECT_FALSE(form1().udstop);
    timedate().control<QCheckBox>("dstbox")->setChecked(true);
    timedate().control<QComboBox>("country")->setCurrentIndex(2);
    timedate().saveall_Click();
    EXPECT_EQ(timedate().control<QPushButton>("saveall")->text(), "Edit");
    EXPECT_FALSE(timedate().control<QWidget>("Frame2")->isEnabled());
    // The main window's send of every loaded window: the version check
    // first, then this window's clock, flag and country.
    const QList<QByteArray> r = board->requests();
    ASSERT_EQ(r.size(), 4);
    EXPECT_EQ(r[0][2], char(7));
    EXPECT_EQ(r[1][2], char(6));
    EXPECT_EQ(r[2].mid(0, 8), bytesOf({5, 1, 60, 4, 4, 7, 142, 0}));
    EXPECT_EQ(r[3].mid(0, 8), bytesOf({5, 1, 60, 4, 4, 253, 13, 2}));
    EXPECT_EQ(board->clock().hour, 9);
    EXPECT_EQ(board->peek(Timedate::kDstCell), 0);
    EXPECT_EQ(board->peek(Timedate::kCountryCell), 2);
    timedate().unload();
    EXPECT_TRUE(form1().udstop);
}

// The flag and the country are read by the periodic refresh, which the
// status window pauses: a Send from a window that has not read them reads
// them first and writes back the board's own, keeping what the user set; what
// cannot be read is not written.
TEST_F(ClockWindow, SendReadsTheFlagAndCountryItHasNotReadAndKeepsWhatWasSet)
{
    struct Case {
        const char* name;
        bool tickBox;     // the user ticks "DST Enable"
        bool silentReads; // the flag and country reads are not answered
        std::vector<int> commands;
        int dst;
        int country;
    } cases[] = {
        {"nothing set", false, false, {7, 6, 57, 57, 60, 60}, 0, 2},
        {"DST Enable ticked", true, false, {7, 6, 57, 57, 60, 60}, 0, 2},
        {"reads unanswered", false, true, {7, 6, 57, 57}, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timedate().unload();
        timedate().load();
        board->poke(Timedate::kDstCell, c.tickBox ? 1 : 0); // 0: saving on
        board->poke(Timedate::kCountryCell, 2);
        type("09", "30", "04", "12", "24", "3");
        timedate().saveall_Click();
        if (c.tickBox)
            timedate().control<QCheckBox>("dstbox")->setChecked(true);
        board->clearLog();
        const boardsim::Handler read = *board->commands().find(57);
        if (c.silentReads)
            board->commands().remove(57);
        timedate().saveall_Click();
        board->commands().add(57, read);
        std::vector<int> commands;
        for (const QByteArray& f : board->requests())
            commands.push_back(static_cast<unsigned char>(f[2]));
        // Send-all tries a window again after a failure: the first try tells.
        commands.resize(std::min(commands.size(), c.commands.size()));
        EXPECT_EQ(commands, c.commands);
        EXPECT_EQ(board->clock().hour, 9);
        EXPECT_EQ(board->peek(Timedate::kDstCell), c.dst);
        EXPECT_EQ(board->peek(Timedate::kCountryCell), c.country);
    }
}

// With no board file open the board last open is not the current one: the
// send is refused as a data-set window's Send is, and edit mode is kept.
TEST_F(ClockWindow, SendWithoutABoardFileSendsNothing)
{
    form1().closeBoardFile();
    type("09", "30", "04", "12", "24", "3");
    timedate().saveall_Click();
    board->clearLog();
    Dialogs::clear();
    timedate().saveall_Click();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"Bad Filename or Number", "File Error 52   Bad file name or number"}));
    EXPECT_EQ(timedate().control<QPushButton>("saveall")->text(), "Send To Controller");
}

TEST_F(ClockWindow, NoCountryGoesOutAs255)
{
    timedate().dsttxd();
    EXPECT_EQ(board->requests().at(1).at(7), char(255));
    EXPECT_EQ(board->requests().at(0).at(7), char(1)); // box not ticked: saving off
}

TEST_F(ClockWindow, ReadFlagAndCountry)
{
    board->poke(Timedate::kDstCell, 1);
    board->poke(Timedate::kCountryCell, 1);
    timedate().control<QCheckBox>("dstbox")->setChecked(true);
    timedate().dstrxd();
    EXPECT_EQ(board->requests().at(0), bytesOf({5, 1, 57, 3, 7, 142, 1, 219, 3}));
    EXPECT_FALSE(timedate().control<QCheckBox>("dstbox")->isChecked());
    EXPECT_EQ(timedate().control<QComboBox>("country")->currentIndex(), 1);
}

// A failed read leaves the boxes as they were rather than showing the zeroed
// reply as "saving on, USA".
TEST_F(ClockWindow, FailedFlagOrCountryReadLeavesTheBoxes)
{
    timedate().control<QComboBox>("country")->setCurrentIndex(2);
    board->inject({boardsim::Fault::Silence, -1, 0, 2});
    timedate().dstrxd();
    EXPECT_FALSE(timedate().control<QCheckBox>("dstbox")->isChecked());
    EXPECT_EQ(timedate().control<QComboBox>("country")->currentIndex(), 2);
}

// The refresh reads the clock from a board that answers late; Edit is
// pressed and the boxes typed into while that read waits. The late reply
// changes no box, nor does the flag and country read after it, and Send
// carries what was typed.
TEST_F(ClockWindow, ReplyLandingAfterEditChangesNoBox)
{
    board->clock() = {7, 3, 9, 2, 5, 1};
    board->poke(Timedate::kDstCell, 1);
    board->poke(Timedate::kCountryCell, 1);
    Timedate& t = timedate();
    t.show();
    t.control<QCheckBox>("dstbox")->setChecked(true);
    t.control<QComboBox>("country")->setCurrentIndex(2);
    Form1& f = form1();
    f.online = 1;
    f.udstop = true;
    board->inject({boardsim::Fault::Delay, -1, 1.0});
    bool ran = false;
    board->logSink = [&](const QString& line) {
        if (!ran && line.startsWith("<- 05 01 07")) {
            ran = true;
            QTimer::singleShot(0, [&] {
                t.saveall_Click();
                type("09", "30", "04", "12", "24", "3");
            });
        }
    };
    f.autoupdate();
    board->logSink = nullptr;
    ASSERT_TRUE(ran);
    ASSERT_TRUE(t.editMode());
    EXPECT_EQ(box("tdText2")->text(), "09");
    EXPECT_EQ(box("tdText7")->text(), "3");
    EXPECT_TRUE(t.control<QCheckBox>("dstbox")->isChecked());
    EXPECT_EQ(t.control<QComboBox>("country")->currentIndex(), 2);
    board->clearLog();
    t.saveall_Click();
    EXPECT_EQ(board->clock().hour, 9);
    EXPECT_EQ(board->clock().minute, 30);
    EXPECT_EQ(board->peek(Timedate::kCountryCell), 2);
}

TEST_F(ClockWindow, SynchronizeAllClocks)
{
    ASSERT_TRUE(showJobBoards(homeFile("Job"), 3));
    board->addAddress(2);
    board->addAddress(3);
    type("08", "15", "05", "06", "24", "4");
    // The flag shown was read (saving off): it goes to every board.
    board->poke(Timedate::kDstCell, 1);
    timedate().dstrxd();
    board->clearLog();
    form1().setVersion("9");
    board->inject({boardsim::Fault::Silence, -1, 0, 2}); // board 1 misses its first try
    const double start = programSeconds();
    timedate().syncclk_Click();
    const QList<QByteArray> r = board->requests();
    // Board 1: two tries (each a clock frame and a flag frame), boards 2 and 3 one each.
    ASSERT_EQ(r.size(), 8);
    EXPECT_EQ(r[0][1], char(1));
    EXPECT_EQ(r[4][1], char(2));
    EXPECT_EQ(r[6][1], char(3));
    EXPECT_EQ(r[6][2], char(6));
    EXPECT_EQ(r[7].mid(0, 8), bytesOf({5, 3, 60, 4, 4, 7, 142, 1}));
    EXPECT_GE(programSeconds() - start, 1.5); // 0.5 s after each board below firmware 10
    EXPECT_TRUE(timedate().control<QPushButton>("syncclk")->isEnabled());
}

// A job opened with four boards, then given two more in Edit Job: every
// clock of the six the main list shows is set.
TEST_F(ClockWindow, SynchronizeReachesBoardFilesAddedSinceTheJobWasOpened)
{
    for (int b = 2; b <= 4; ++b)
        ASSERT_TRUE(QFile(homeFile(QStringLiteral("Site/board%1.KVL").arg(b))).open(QIODevice::WriteOnly));
    for (int a = 2; a <= 6; ++a)
        board->addAddress(a);
    form1().online = 1;
    test::chooseInOpenJob("Site", "board1.KVL").ojapply_Click();
    editSite(2);
    ASSERT_EQ(form1().jobfile()->listCount(), 6);
    type("08", "15", "05", "06", "24", "4");
    board->clearLog();
    timedate().syncclk_Click();
    QList<int> reached;
    for (const QByteArray& r : board->requests())
        if (r[2] == char(6))
            reached << static_cast<std::uint8_t>(r[1]);
    EXPECT_EQ(reached, (QList<int>{1, 2, 3, 4, 5, 6}));
}

// The boards a job lists are reached at their own addresses, whatever their
// number: a job whose files are not board1 to boardN, and a four-board job
// given board5 and board6 in Edit Job with board3 then deleted there. No
// other address gets a clock.
TEST_F(ClockWindow, SynchronizeReachesEachListedBoardAtItsOwnAddressAndNoOther)
{
    for (int a = 2; a <= 6; ++a)
        board->addAddress(a);
    const auto clocksTo = [this] {
        QList<int> reached;
        for (const QByteArray& r : board->requests())
            if (r[2] == char(6))
                reached << static_cast<std::uint8_t>(r[1]);
        return reached;
    };
    type("08", "15", "05", "06", "24", "4");

    // board1, board2 and board5.
    ASSERT_TRUE(QDir(homeFile("Gaps")).mkpath("."));
    for (int b : {1, 2, 5})
        ASSERT_TRUE(QFile(homeFile(QStringLiteral("Gaps/board%1.KVL").arg(b))).open(QIODevice::WriteOnly));
    openjob().jobpath = homeFile("Gaps");
    form1().getpath();
    board->clearLog();
    timedate().syncclk_Click();
    EXPECT_EQ(clocksTo(), (QList<int>{1, 2, 5}));

    // Four boards, two added and board3 deleted in Edit Job.
    for (int b = 2; b <= 4; ++b)
        ASSERT_TRUE(QFile(homeFile(QStringLiteral("Site/board%1.KVL").arg(b))).open(QIODevice::WriteOnly));
    form1().online = 1;
    test::chooseInOpenJob("Site", "board1.KVL").ojapply_Click();
    editSite(2, "board3.KVL");
    ASSERT_EQ(form1().jobfile()->listCount(), 5);
    board->clearLog();
    timedate().syncclk_Click();
    EXPECT_EQ(clocksTo(), (QList<int>{1, 2, 4, 5, 6}));
}

TEST_F(ClockWindow, SynchronizeSendsAZeroClock)
{
    ASSERT_TRUE(showJobBoards(homeFile("Job"), 1));
    board->clock() = {0, 0, 0, 0, 0, 0};
    timedate().Command2_Click();
    board->clearLog();
    Dialogs::clear();
    timedate().syncclk_Click();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_EQ(digitsSent(), bytesOf({0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0}));
}

TEST_F(ClockWindow, SynchronizeGivesUpOnASilentBoardAfterThreeTries)
{
    ASSERT_TRUE(showJobBoards(homeFile("Job"), 1));
    type("08", "15", "05", "06", "24", "4");
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    timedate().syncclk_Click();
    EXPECT_EQ(board->requests().size(), 6);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// Boards 1 and 2 of a job, each with its own clock and memory on one line,
// and the clock window opened as over the status window, whose polling
// pauses the refresh: nothing is read when it opens.
class ClockSync : public ClockWindow {
protected:
    void SetUp() override
    {
        ClockWindow::SetUp();
        for (int a : {1, 2})
            ASSERT_NE(site.add(a, boardsim::BoardKind::Main), nullptr);
        siteCarrier = std::make_unique<boardsim::DirectCarrier>(site);
        form6().plugCarrier(LinkKind::Serial, siteCarrier.get());
        ASSERT_TRUE(showJobBoards(homeFile("Job"), 2));
    }
    // Each board holds 09:05 06/15/23 (a Thursday) and its daylight-saving flag.
    void boardsHold(int flag1, int flag2)
    {
        const int flags[2] = {flag1, flag2};
        for (int a : {1, 2}) {
            boardsim::Board* b = site.board(a);
            b->clock() = {9, 5, 15, 6, 23, 4};
            b->poke(Timedate::kDstCell, static_cast<std::uint8_t>(flags[a - 1]));
            b->clearLog();
        }
    }
    void synchronize() { timedate().control<QPushButton>("syncclk")->click(); }

    boardsim::Site site;
    std::unique_ptr<boardsim::DirectCarrier> siteCarrier;
};

// Synchronize All Clocks sends only a clock the boxes show in full: one never
// read (nor typed, nor the computer's) is refused as a Send refuses it, and
// no board is touched.
TEST_F(ClockSync, AClockNotShownInFullIsRefused)
{
    struct Case {
        const char* name;
        std::function<void()> fill;
        const char* refusal;
    } cases[] = {
        {"nothing read", [] {}, "Invalid Input: Month is 0 (allowed 1 - 12)"},
        {"the hour left blank, read in an earlier opening",
         [this] {
             timedate().Command2_Click();
             timedate().unload();
             timedate().load();
             type("", "30", "04", "12", "24", "3");
         },
         "Invalid Input: Hour is empty"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timedate().unload();
        timedate().load();
        boardsHold(0, 0);
        c.fill();
        boardsHold(0, 0);
        Dialogs::clear();
        synchronize();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.refusal)});
        for (int a : {1, 2}) {
            boardsim::Board* b = site.board(a);
            EXPECT_TRUE(b->requests().isEmpty()) << a;
            EXPECT_EQ(b->clock().hour, 9);
            EXPECT_EQ(b->clock().month, 6);
            EXPECT_EQ(b->peek(Timedate::kDstCell), 0);
        }
        EXPECT_TRUE(timedate().control<QPushButton>("syncclk")->isEnabled());
    }
}

// After Read Controller Data the clock read goes to every board. The flag
// goes as the user set it; one neither read nor set is each board's own,
// read and written back, and not written when it cannot be read.
TEST_F(ClockSync, SendsTheClockReadAndAFlagReadOrSet)
{
    struct Case {
        const char* name;
        std::function<void(QCheckBox*)> set; // the user and "DST Enable"
        bool board2Unread;                   // board 2 does not answer the flag read
        std::vector<int> commands[2];        // per board
        int flags[2];                        // the boards' flags after
    } cases[] = {
        {"flag neither read nor set", [](QCheckBox*) {}, false, {{6, 57, 60}, {6, 57, 60}}, {0, 1}},
        {"DST Enable ticked", [](QCheckBox* b) { b->setChecked(true); }, false, {{6, 60}, {6, 60}}, {0, 0}},
        {"DST Enable ticked and unticked",
         [](QCheckBox* b) {
             b->setChecked(true);
             b->setChecked(false);
         },
         false,
         {{6, 60}, {6, 60}},
         {1, 1}},
        {"flag read unanswered on board 2",
         [](QCheckBox*) {},
         true,
         {{6, 57, 60}, {6, 57, 6, 57, 6, 57}},
         {0, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timedate().unload();
        timedate().load();
        boardsHold(0, 1);
        timedate().Command2_Click(); // Read Controller Data: board 1
        ASSERT_EQ(box("tdText2")->text(), "09");
        timedate().saveall_Click(); // Edit
        c.set(timedate().control<QCheckBox>("dstbox"));
        const boardsim::Handler read = *site.board(2)->commands().find(57);
        if (c.board2Unread)
            site.board(2)->commands().remove(57);
        for (int a : {1, 2})
            site.board(a)->clearLog();
        Dialogs::clear();
        synchronize();
        site.board(2)->commands().add(57, read);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        for (int a : {1, 2}) {
            SCOPED_TRACE(a);
            boardsim::Board* b = site.board(a);
            const QList<QByteArray> r = b->requests();
            const std::vector<int>& commands = c.commands[a - 1];
            ASSERT_EQ(r.size(), static_cast<qsizetype>(commands.size()));
            for (std::size_t k = 0; k < commands.size(); ++k) {
                const QByteArray want =
                    commands[k] == 6    ? bytesOf({5, a, 6, 11, 0, 9, 0, 5, 0, 6, 1, 5, 2, 3, 4})
                    : commands[k] == 57 ? bytesOf({5, a, 57, 3, 7, 142, 1})
                                        : bytesOf({5, a, 60, 4, 4, 7, 142, c.flags[a - 1]});
                EXPECT_EQ(r[k].left(want.size()), want) << k;
            }
            EXPECT_EQ(b->clock().hour, 9);
            EXPECT_EQ(b->clock().minute, 5);
            EXPECT_EQ(b->peek(Timedate::kDstCell), c.flags[a - 1]);
        }
    }
}

TEST_F(ClockWindow, ComputerTime)
{
    timedate().Computime_Click();
    const QDateTime now = QDateTime::currentDateTime();
    EXPECT_EQ(box("tdText6")->text(), now.toString("yy"));
    EXPECT_EQ(box("tdText7")->text().toInt(), now.date().dayOfWeek() % 7);
}

} // namespace

