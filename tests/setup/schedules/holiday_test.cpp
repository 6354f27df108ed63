// The holiday schedule window: its data set through the board file, the
// board and the screen, its checks, the Edit presses and the close.

#include "support/setupfixture.h"

#include "app/datasetwindow.h"
#include "app/refresh.h"
#include "common/numtext.h"
#include "setup/schedules/holiday.h"
#include "shell/startup.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class HolidayWindow : public SetupTest {
protected:
    Holiday& h = holiday();

    QStringList texts()
    {
        QStringList out;
        for (int k = 1; k <= 30; ++k)
            out << h.hsText(k)->text();
        return out;
    }
    void expectViewMode()
    {
        EXPECT_EQ(h.saveall()->text(), "Edit");
        EXPECT_FALSE(h.editflg);
        EXPECT_FALSE(h.control<QWidget>("Frame1")->isEnabled());
        EXPECT_FALSE(h.control<QWidget>("Frame2")->isEnabled());
    }
    // Opens the window as the menu does, without showing it.
    void open()
    {
        ASSERT_TRUE(form1().openhol());
        h.hsassignout();
        h.hsdisplay();
    }
};

} // namespace

TEST_F(HolidayWindow, FreshWindowShowsZerosAndTheOpenerShowsTheRecords)
{
    h.load();
    EXPECT_EQ(h.form()->windowTitle(), "Holiday Schedule");
    EXPECT_EQ(texts(), QStringList(30, "00"));
    for (int n = 1; n <= 8; ++n)
        EXPECT_FALSE(h.hsCheck(n)->isChecked());
    expectViewMode();
    EXPECT_EQ(h.saveall()->toolTip(), "Save Data To The Board File");
    EXPECT_EQ(h.exitButton()->objectName(), "hsdone");
    EXPECT_EQ(h.exitButton()->text(), "&Exit");
    auto* read = h.control<QPushButton>("hsupdate");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->text(), "&Read Controller Data");
    EXPECT_TRUE(read->isHidden());
    EXPECT_EQ(h.control<QGroupBox>("Frame2")->title(), "Output In Process");
    EXPECT_TRUE(h.hsText(1)->alignment().testFlag(Qt::AlignHCenter));

    rec(1) = "05";
    rec(2) = "";
    rec(3) = "12.0";
    rec(4) = "7 deg";
    rec(31) = "1";
    rec(32) = "2"; // a flag the box cannot show
    open();
    EXPECT_EQ(texts().mid(0, 5), (QStringList{"05", "00", "12", "07", "00"}));
    EXPECT_TRUE(h.hsCheck(1)->isChecked());
    EXPECT_FALSE(h.hsCheck(2)->isChecked());
    EXPECT_EQ(h.dat(1), "05");  // the data set keeps the formatted text
    EXPECT_EQ(h.saved(1), "5"); // the saved copy the number's text
    EXPECT_EQ(h.saved(2), "0");
    EXPECT_EQ(h.dat(32), "2"); // kept, though shown unticked
}

TEST_F(HolidayWindow, ReadFillsTheBoxesButNotTheSavedCopy)
{
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({12, 25, 1, 1, 7, 4}, {1, 0, 3}));
    open();
    h.errflg = 1;
    board->clearLog();
    h.hsreceive();
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x01, 0x19, 0x00, 0x22, 0x03}));
    EXPECT_EQ(board->replies()[0].size(), 44);
    EXPECT_FALSE(failed());
    EXPECT_EQ(texts().mid(0, 7), (QStringList{"12", "25", "01", "01", "07", "04", "00"}));
    EXPECT_TRUE(h.hsCheck(1)->isChecked());
    EXPECT_FALSE(h.hsCheck(3)->isChecked()); // 3 is no tick
    EXPECT_EQ(h.errflg, 0);
    EXPECT_EQ(h.saved(1), "0");

    // Closing after the link went down asks, because the read changed what
    // the board file holds.
    form1().online = 0;
    Dialogs::queueAnswer(Answer::No);
    EXPECT_TRUE(h.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
    EXPECT_EQ(rec(1), "");
}

TEST_F(HolidayWindow, FailedReadChangesNothing)
{
    rec(1) = "3";
    open();
    h.errflg = 1;
    const QStringList before = h.dataSet();
    for (auto fault : {boardsim::Fault::Silence, boardsim::Fault::Nak, boardsim::Fault::BadChecksum}) {
        SCOPED_TRACE(static_cast<int>(fault));
        board->inject({fault});
        h.hsreceive();
        EXPECT_TRUE(failed());
        EXPECT_EQ(h.dataSet(), before);
        EXPECT_EQ(h.saved(1), "3");
        EXPECT_EQ(h.hsText(1)->text(), "03");
        EXPECT_EQ(h.errflg, 0);
        form1().commfailflg = false;
    }
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(HolidayWindow, SendFrameCarriesTheThirtyEightValues)
{
    rec(1) = "12";
    rec(2) = "25";
    rec(3) = "2.5"; // halves go to the even neighbour
    rec(4) = "3.5";
    rec(31) = "1";
    rec(38) = "1";
    ASSERT_TRUE(form1().openhol());
    h.errflg = 1;
    board->clearLog();
    h.hsload();
    const QList<QByteArray> frames = framesOf(24);
    ASSERT_EQ(frames.size(), 1);
    QByteArray data = holidayBytes({12, 25, 2, 4}, {1, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_EQ(frames[0], wire(1, 24, data));
    EXPECT_EQ(frames[0].size(), 44);
    EXPECT_EQ(frames[0].left(6), bytesOf({0x05, 0x01, 0x18, 0x26, 0x0C, 0x19}));
    EXPECT_EQ(board->replies().last(), bytesOf({0x06}));
    EXPECT_FALSE(failed());
    EXPECT_EQ(h.errflg, 0);
    EXPECT_EQ(boardsim::holidayBytes(*board), data);
    EXPECT_EQ(h.dat(3), "2.5"); // the send changes no value of the window
}

TEST_F(HolidayWindow, InputCheckCases)
{
    struct Case {
        int element;
        const char* text;
        bool passes;
    } cases[] = {
        {1, "12", true},    {1, "13", false}, {1, "0", true},    {1, "-1", false},   {1, "-0", true},
        {1, "abc", true},   {1, "", true},    {1, "1.", true},   {1, "11.6", true},  {1, "12.4", false},
        {2, "31", true},    {2, "32", false}, {30, "31", true},  {30, "32", false},  {29, "13", false},
        {2, "31.5", false}, {31, "2", true},  {31, "255", true}, {31, "256", false}, {38, "300", false},
        {38, "-1", false},
    };
    h.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.element) + " = " + c.text);
        for (int k = 1; k <= 38; ++k)
            h.setDat(k, "0");
        h.setDat(c.element, c.text);
        Dialogs::clear();
        EXPECT_EQ(h.idiotproof(), c.passes);
        EXPECT_EQ(h.errflg, c.passes ? 0 : 1);
        if (c.passes) {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        } else {
            ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Critical);
            EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::Ok);
        }
    }
}

TEST_F(HolidayWindow, BoxesKeepTheDataSetInStep)
{
    h.load();
    h.hsText(5)->setText("7");
    EXPECT_EQ(h.dat(5), "7");
    EXPECT_EQ(h.hsText(5)->cursorPosition(), 1);
    h.hsCheck(4)->setChecked(true);
    EXPECT_EQ(h.dat(34), "1");
    h.hsCheck(4)->setChecked(false);
    EXPECT_EQ(h.dat(34), "0");

    // Two characters can be typed; a wider value the program puts there is
    // shown whole, so the check sees it.
    h.form()->show();
    h.saveall()->click();
    QLineEdit* box = h.hsText(1);
    box->setText("");
    QTest::keyClicks(box, "123");
    EXPECT_EQ(box->text(), "12");
    h.setDat(1, "200");
    h.hsdisplay();
    EXPECT_EQ(box->text(), "200");
    EXPECT_FALSE(h.idiotproof());
}

TEST_F(HolidayWindow, EditThenSendStoresAndSendsOnline)
{
    open();
    h.form()->show();
    h.saveall()->click();
    EXPECT_EQ(h.saveall()->text(), "Send To Controller");
    EXPECT_TRUE(h.editflg);
    EXPECT_TRUE(h.control<QWidget>("Frame1")->isEnabled());
    EXPECT_TRUE(h.control<QWidget>("Frame2")->isEnabled());
    EXPECT_FALSE(form1().udstop);

    h.hsText(1)->setText("12");
    h.hsText(2)->setText("25");
    h.hsText(3)->setText("05");
    h.hsCheck(1)->setChecked(true);
    board->clearLog();
    h.saveall()->click();

    const QList<QByteArray> frames = framesOf(24);
    ASSERT_EQ(frames.size(), 1);
    EXPECT_EQ(frames[0], wire(1, 24, holidayBytes({12, 25, 5}, {1})));
    EXPECT_EQ(boardsim::holidayBytes(*board), holidayBytes({12, 25, 5}, {1}));
    EXPECT_EQ(fileRecord(1), "12");
    EXPECT_EQ(fileRecord(2), "25");
    EXPECT_EQ(fileRecord(3), "5"); // "05" is stored as its number
    EXPECT_EQ(fileRecord(4), "0");
    EXPECT_EQ(fileRecord(31), "1");
    EXPECT_EQ(fileRecord(32), "0");
    EXPECT_EQ(h.saved(3), "5");
    EXPECT_EQ(h.hsText(3)->text(), "05");
    expectViewMode();
    EXPECT_TRUE(form1().udstop);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(HolidayWindow, SendPressedWhileARefreshWaitsOnASilentBoardGoesOutAfterThatWait)
{
    open();
    h.form()->show();
    form1().udstop = true;
    board->inject({boardsim::Fault::Silence}); // the refresh's read is never answered
    board->clearLog();
    QStringList order;
    bool pressed = false;
    board->logSink = [&](const QString& line) {
        if (line.startsWith("<- "))
            order << line.mid(3, 8);
        if (!pressed && line.startsWith("<- 05 01 19")) {
            pressed = true;
            // The user edits and sends while the refresh waits for the reply.
            QTimer::singleShot(0, [this] {
                h.saveall()->click();
                h.hsText(1)->setText("7");
                h.hsText(2)->setText("4");
                h.saveall()->click();
            });
        }
    };
    form1().autoupdate();
    ASSERT_TRUE(settle()); // the press runs once the refresh has unwound
    board->logSink = nullptr;
    ASSERT_TRUE(pressed);
    // The read went out and waited its whole reply wait; then the send,
    // which first reads what the board file never held (no save wrote it),
    // and goes after send-all's firmware check.
    EXPECT_EQ(order, (QStringList{"05 01 19", "05 01 19", "05 01 07", "05 01 18"}));
    ASSERT_EQ(framesOf(24).size(), 1);
    EXPECT_EQ(boardsim::holidayBytes(*board), holidayBytes({7, 4}, {}));
    EXPECT_EQ(fileRecord(1), "7");
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    expectViewMode();
}

TEST_F(HolidayWindow, WindowClosedWhileItsSendWaitsForTheLineStillSendsThePressValues)
{
    open();
    h.form()->show();
    form1().udstop = true;
    board->inject({boardsim::Fault::Delay, -1, 1.0}); // the refresh's read answers late
    board->clearLog();
    bool pressed = false;
    bool hiddenWhileWaiting = false;
    board->logSink = [&](const QString& line) {
        if (!pressed && line.startsWith("<- 05 01 19")) {
            pressed = true;
            QTimer::singleShot(0, [&] {
                h.saveall()->click();
                h.hsText(1)->setText("7");
                h.hsText(2)->setText("4");
                h.saveall()->click();
                h.exitButton()->click(); // not refused, not dropped
                hiddenWhileWaiting = h.isLoaded() && !h.isVisible();
            });
        }
    };
    form1().autoupdate();
    ASSERT_TRUE(settle()); // the press runs once the refresh has unwound
    board->logSink = nullptr;
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(hiddenWhileWaiting);
    ASSERT_EQ(framesOf(24).size(), 1);
    EXPECT_EQ(boardsim::holidayBytes(*board), holidayBytes({7, 4}, {}));
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_FALSE(h.isLoaded());
}

// A board file that cannot be written does not keep the board from being
// set: the file's error is shown, the holidays go, and the close asks
// whether to save them (online too), since the file does not hold them.
TEST_F(HolidayWindow, SendPressThatCannotStoreStillSendsAndTheCloseAsks)
{
    open();
    h.saveall()->click();
    h.hsText(1)->setText("9");
    board->clearLog();
    Dialogs::clear();
    setWriteFailureHook([](qint64) { return false; });
    h.saveall()->click();
    setWriteFailureHook(nullptr);
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Disk Full");
    ASSERT_EQ(framesOf(24).size(), 1);
    EXPECT_EQ(static_cast<unsigned char>(framesOf(24)[0][4]), 9);
    expectViewMode();
    EXPECT_NE(fileRecord(1), "9");
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    EXPECT_TRUE(h.unload(UnloadMode::User));
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Would You Like To Save Your Changes ?");
    EXPECT_EQ(fileRecord(1), "9");
}

// A date out of range on screen (as the board file or the board holds it):
// the first press names it and opens the boxes for the user to correct it;
// the second press refuses it until it is corrected.
TEST_F(HolidayWindow, OutOfRangeDateIsNamedAtEditAndRefusedAtSend)
{
    struct Case {
        int box;
        const char* text;
        const char* named;
    } cases[] = {{1, "13", "Invalid Input: Holiday 1 Month is 13 (allowed 0 - 12)"},
                 {2, "32", "Invalid Input: Holiday 1 Day is 32 (allowed 0 - 31)"},
                 {29, "-1", "Invalid Input: Holiday 15 Month is -1 (allowed 0 - 12)"}};
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // First press: the value named once, and the boxes open.
        h.hsText(c.box)->setText(c.text);
        Dialogs::clear();
        h.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.named)});
        ASSERT_TRUE(h.editflg);
        EXPECT_EQ(h.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(h.control<QWidget>("Frame1")->isEnabled());

        // Second press: the message once, still in edit mode; nothing reaches
        // the board file or the board.
        board->clearLog();
        Dialogs::clear();
        h.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
        EXPECT_EQ(h.saveall()->text(), "Send To Controller");
        EXPECT_TRUE(h.editflg);
        EXPECT_EQ(h.hsText(c.box)->text(), c.text);
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_EQ(fileRecord(c.box), "");
        EXPECT_EQ(rec(c.box), "");

        h.hsText(c.box)->setText("0");
        form1().online = 0;
        ASSERT_TRUE(h.unload());
        form1().online = 1;
        open();
    }
}

TEST_F(HolidayWindow, SendPressOfflineOnlyStores)
{
    Form1& f = form1();
    f.online = 0;
    open();
    h.saveall()->click();
    h.hsText(7)->setText("6");
    board->clearLog();
    h.saveall()->click();
    EXPECT_EQ(fileRecord(7), "6");
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_FALSE(f.udstop); // stays paused until the window closes
    expectViewMode();
    EXPECT_TRUE(h.unload());
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()); // stored: nothing to ask
    EXPECT_TRUE(f.udstop);
}

TEST_F(HolidayWindow, CloseAsksOnlyOfflineAndOnlyAfterAChange)
{
    struct Case {
        const char* what;
        int online;
        const char* typed; // nullptr: nothing typed
        Answer answer;
        bool asks;
        const char* record; // record 9 in the file afterwards
    } cases[] = {
        {"offline, changed, yes", 0, "4", Answer::Yes, true, "4"},
        {"offline, changed, no", 0, "4", Answer::No, true, ""},
        {"offline, changed in form only", 0, "08", Answer::Yes, false, ""},
        {"offline, unchanged", 0, nullptr, Answer::Yes, false, ""},
        {"online, changed", 1, "4", Answer::Yes, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rec(9) = "";
        ASSERT_TRUE(form1().dbsave());
        rec(9) = "8"; // in the record array only
        form1().online = static_cast<std::uint8_t>(c.online);
        form1().udstop = false;
        open();
        h.form()->show();
        if (c.typed)
            h.hsText(9)->setText(c.typed);
        Dialogs::clear();
        Dialogs::queueAnswer(c.answer);
        h.form()->close();
        EXPECT_FALSE(h.isLoaded());
        if (c.asks) {
            ASSERT_EQ(Dialogs::shownTexts(), QStringList{"Would You Like To Save Your Changes ?"});
            EXPECT_EQ(Dialogs::shown()[0].icon, MsgIcon::Question);
            EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::YesNo);
        } else {
            EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        }
        EXPECT_EQ(fileRecord(9), c.record);
        EXPECT_TRUE(form1().udstop);
        Dialogs::clear();
    }
}

TEST_F(HolidayWindow, CloseDuringARefreshIsRefusedButStillPacks)
{
    open();
    h.form()->show();
    h.hsText(1)->setText("09");
    form1().updone = true;
    form1().udstop = false;
    EXPECT_FALSE(h.unload(UnloadMode::User));
    EXPECT_TRUE(h.isLoaded());
    EXPECT_TRUE(form1().udstop);
    EXPECT_EQ(listItem(h.hiddenList("holiList"), 0), "9");
    EXPECT_EQ(h.hiddenList("holiList")->count(), 38);
    form1().updone = false;
    EXPECT_TRUE(h.unload());
}

TEST_F(HolidayWindow, ExitChecksTheInputFirst)
{
    form1().online = 1;
    open();
    h.form()->show();
    h.hsText(1)->setText("13");
    h.errflg = 0;
    h.hsdone_Click();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(h.isLoaded());
    EXPECT_EQ(h.errflg, 0);
    h.hsText(1)->setText("11");
    h.exitButton()->click();
    EXPECT_FALSE(h.isLoaded());
    EXPECT_EQ(Dialogs::shownTexts().size(), 1);
}

TEST_F(HolidayWindow, SaveJobTakesTheWindowsOwnData)
{
    // A reply was read, then the user typed over it: Save Job stores what
    // the window holds, not the last reply.
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({9, 9}, {1}));
    open();
    h.hsreceive();
    ASSERT_EQ(h.hsText(1)->text(), "09");
    h.saveall()->click();
    h.hsText(1)->setText("11");
    h.hsCheck(1)->setChecked(false);
    startup::saveJob();
    EXPECT_EQ(fileRecord(1), "11");
    EXPECT_EQ(fileRecord(2), "9");
    EXPECT_EQ(fileRecord(31), "0");

    // Nothing was ever read: the typed values, not zeros.
    h.unload();
    form1().online = 0;
    rec(5) = "3";
    open();
    h.hsText(6)->setText("21");
    startup::saveJob();
    EXPECT_EQ(fileRecord(5), "3");
    EXPECT_EQ(fileRecord(6), "21");
}

TEST_F(HolidayWindow, AValueTheByteCannotHoldIsNeverSent)
{
    rec(1) = "12";
    rec(33) = "300"; // a flag from a damaged board file
    ASSERT_TRUE(form1().openhol());
    board->clearLog();
    form1().commfailflg = false;
    h.hsload();
    EXPECT_TRUE(framesOf(24).isEmpty());
    EXPECT_TRUE(failed());
    EXPECT_TRUE(form1().commfailflg);

    // Send-all reports it as a failed transfer; what stopped it is named once.
    form1().globals.tryagain = 1;
    form1().savetoboard();
    EXPECT_TRUE(framesOf(24).isEmpty());
    EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
    EXPECT_EQ(Dialogs::shownTexts(),
              (QStringList{"Holiday Schedule Send Was Not Carried Out: Invalid Input: Output 3 is 300 (allowed 0 - 255)",
                           "Data Transfer Failed Please Try Again!"}));
}

TEST_F(HolidayWindow, ChangeCheckComparesEveryElementByNumber)
{
    struct Case {
        int element;
        const char* now;
        const char* saved;
        bool dirty;
    } cases[] = {
        {1, "12.0", "12", false}, {1, "", "0", false},  {1, "05", "5", false}, {1, "6", "5", true},
        {30, "1", "0", true},     {31, "1", "0", true}, {38, "1", "0", true},  {38, "abc", "0", false},
    };
    h.load();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        fillList(h.hiddenList("holiList"), QStringList(38, "0"));
        setListItem(h.hiddenList("holiList"), c.element - 1, c.saved);
        h.hsdbopen();
        h.setDat(c.element, c.now);
        h.changed();
        EXPECT_EQ(h.dirtyflg, c.dirty);
    }
}

TEST_F(HolidayWindow, OutputTitlesLabelTheBoxes)
{
    Form1& f = form1();
    f.globals.digiout[0] = "Boiler";
    f.globals.digiout[7] = "   ";
    f.globals.digiout[1].clear(); // never defaulted: shown as it stands
    h.load();
    EXPECT_EQ(h.hsCheck(1)->text(), "Boiler");
    EXPECT_EQ(h.hsCheck(2)->text(), "");
    EXPECT_EQ(h.hsCheck(8)->text(), "   ");
    f.globals.digiout[0] = "Chiller";
    h.hsassignout();
    EXPECT_EQ(h.hsCheck(1)->text(), "Chiller");
}

TEST_F(HolidayWindow, RefreshReadsTheShownWindowAndMarksItsExitButton)
{
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({3, 17}, {0, 1}));
    open();
    h.form()->show();
    QStringList seen;
    board->logSink = [&](const QString& line) {
        if (line.startsWith("<- 05 01 19"))
            seen << h.exitButton()->text() + " " + QString::number(refresh::backColor(h.exitButton()));
    };
    form1().autoupdate();
    EXPECT_EQ(seen, QStringList{"&Updating 255"});
    EXPECT_EQ(h.exitButton()->text(), "&Exit");
    EXPECT_EQ(refresh::backColor(h.exitButton()), 65280);
    EXPECT_EQ(texts().mid(0, 2), (QStringList{"03", "17"}));
    EXPECT_TRUE(h.hsCheck(2)->isChecked());
    EXPECT_TRUE(h.isLoaded());

    // Pressing Edit freezes the screen: the next pass reads nothing.
    h.saveall()->click();
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({4}, {}));
    seen.clear();
    form1().autoupdate();
    EXPECT_TRUE(seen.isEmpty());
    EXPECT_EQ(h.hsText(1)->text(), "03");
    board->logSink = nullptr;
}

TEST_F(HolidayWindow, SendAllReloadsFromTheRecordsAndRetries)
{
    rec(1) = "10";
    open();
    h.hsText(1)->setText("11"); // not stored: send-all sends the board file's
    form1().globals.tryagain = 2;
    // The board refuses the first two holiday frames.
    int refusals = 2;
    const boardsim::Handler take = *board->commands().find(24);
    board->commands().add(24, [&refusals, take](boardsim::Board& b, const boardsim::Request& r) {
        return refusals-- > 0 ? std::optional<QByteArray>(boardsim::Board::nak()) : take(b, r);
    });
    board->clearLog();
    form1().savetoboard();
    const QList<QByteArray> frames = framesOf(24);
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(static_cast<int>(frames.last()[4]), 10);
    EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!");
}

TEST_F(HolidayWindow, Screenshot)
{
    const char* names[] = {"Boiler",         "Chiller",     "AHU-1 Supply Fan", "Lobby Lights",
                           "Parking Lights", "Exhaust Fan", "Pump P-2",         "Signage"};
    for (int n = 0; n < 8; ++n)
        form1().globals.digiout[n] = names[n];
    const int dates[] = {1, 1, 5, 29, 7, 4, 9, 4, 11, 23, 11, 24, 12, 24, 12, 25, 12, 31};
    for (int k = 0; k < 18; ++k)
        rec(k + 1) = QString::number(dates[k]);
    for (int n : {1, 2, 4, 5, 8})
        rec(30 + n) = "1";
    open();
    QWidget* w = h.form();
    w->show();
    pumpEvents(50);
    const QImage shot = w->grab().toImage();
    EXPECT_EQ(shot.width(), w->width());
    EXPECT_GT(shot.height(), 200);
    // The boxes sit inside the window and do not overlap one another.
    for (int k = 1; k <= 30; ++k) {
        QRect r(h.hsText(k)->mapTo(w, QPoint(0, 0)), h.hsText(k)->size());
        EXPECT_TRUE(w->rect().contains(r)) << k;
        for (int j = k + 1; j <= 30; ++j)
            EXPECT_FALSE(r.intersects(QRect(h.hsText(j)->mapTo(w, QPoint(0, 0)), h.hsText(j)->size())))
                << k << j;
    }
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("holiday-window.png")));
    // And in edit mode, the boxes open for typing.
    h.saveall()->click();
    pumpEvents(20);
    EXPECT_TRUE(w->grab().toImage().save(
        QDir(QCoreApplication::applicationDirPath()).filePath("holiday-window-edit.png")));
}

// The board holds month 13 for holiday 1: the refresh shows it; Edit names
// it and opens the boxes; Send refuses it and sends nothing; once the user
// has put it right, Send stores and sends the correction with the board's
// other values.
TEST_F(HolidayWindow, AMonthTheBoardHoldsOutOfRangeCanBeCorrectedAndSent)
{
    board->writeMemory(boardsim::kHolidayMemory, holidayBytes({13, 25, 7, 4}, {1}));
    open();
    h.form()->show();
    form1().autoupdate();
    ASSERT_EQ(h.hsText(1)->text(), "13");
    ASSERT_EQ(h.hsText(3)->text(), "07");
    Dialogs::clear();
    h.saveall()->click(); // Edit
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input: Holiday 1 Month is 13 (allowed 0 - 12)"});
    ASSERT_TRUE(h.editflg);
    EXPECT_TRUE(h.control<QWidget>("Frame1")->isEnabled());

    board->clearLog();
    Dialogs::clear();
    h.saveall()->click(); // Send, not corrected
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Invalid Input"});
    EXPECT_TRUE(h.editflg);
    EXPECT_TRUE(framesOf(24).isEmpty());
    EXPECT_EQ(fileRecord(1), "");

    Dialogs::clear();
    QTest::mouseClick(h.hsText(1), Qt::LeftButton);
    h.hsText(1)->selectAll();
    QTest::keyClicks(h.hsText(1), "12");
    h.saveall()->click(); // Send
    for (int i = 0; i < 20 && h.sending(); ++i)
        QCoreApplication::processEvents();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_FALSE(h.editflg);
    const QList<QByteArray> sent = framesOf(24);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent[0], wire(1, 24, holidayBytes({12, 25, 7, 4}, {1})));
    EXPECT_EQ(boardsim::holidayBytes(*board), holidayBytes({12, 25, 7, 4}, {1}));
    EXPECT_EQ(fileRecord(1), "12");
    EXPECT_EQ(fileRecord(2), "25");
}
