// The meter status window: the poll on its timer, the meter display, the
// labels, the reset (asked, refused or at once by the password state), and
// the close.

#include "meteringfixture.h"

#include "app/refresh.h"
#include "common/wait.h"
#include "link/frameheader.h"
#include "setup/alarms/kwstat.h"
#include "setup/alarms/metering.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

// w's timer polls the board. Tests that drive ticks themselves stop it first.
class MeterStatus : public MeteringTest {
protected:
    Kwstat& w = kwstat();

    void TearDown() override
    {
        // The log callback captures the test's locals and the timer may still be running. Both are
        // cleared so nothing fires after the test's objects are gone.
        board->logSink = nullptr;
        if (w.isLoaded())
            w.dmTimer1()->stop();
        MeteringTest::TearDown();
    }
    QStringList texts()
    {
        return {w.dmText(1)->text(), w.dmText(2)->text(), w.dmText(3)->text(), w.dmText(4)->text()};
    }
    QStringList units()
    {
        QStringList out;
        for (int k = 0; k < 4; ++k)
            out << w.meterlb(k)->text();
        return out;
    }
    // Builds a 56-byte reading block. Each pair puts bytes at a 1-based position, so position 1
    // fills bytes 0 to 3.
    static QByteArray reading(std::initializer_list<std::pair<int, std::vector<int>>> at)
    {
        QByteArray b(56, '\0');
        for (const auto& [p, bytes] : at)
            for (size_t i = 0; i < bytes.size(); ++i)
                b[p - 1 + static_cast<int>(i)] = char(bytes[i]);
        return b;
    }
};

} // namespace

TEST_F(MeterStatus, TimerPollsEverySecondAndShowsTheReading)
{
    board->writeMemory(boardsim::kReadingMemory,
                       reading({{1, {16, 39, 0, 0}}, {17, {5, 0, 0, 0}}, {33, {0, 1, 0, 0}}, {37, {7, 5}}}));
    w.load();
    EXPECT_EQ(form6().comm.autorxd, 1); // loading ticks "Auto - Update"
    EXPECT_EQ(form1().updatestat(), "ON");
    EXPECT_TRUE(w.autorec()->isChecked());
    ASSERT_TRUE(w.dmTimer1()->isActive());
    // realMs maps the window's one-second interval onto the run's time scale.
    EXPECT_EQ(w.dmTimer1()->interval(), realMs(1000));
    QStringList colours;
    // Records the exit button's colour each time the log shows a reply arriving, which is while
    // the poll is still in progress.
    board->logSink = [&](const QString& line) {
        if (line.startsWith("<- "))
            colours << QString::number(refresh::backColor(w.exitButton()));
    };
    ASSERT_TRUE(waitFor(20, [&] { return w.dmpollcnt >= 2; }));
    w.dmTimer1()->stop();
    const QList<QByteArray> polls = framesOf(36);
    ASSERT_GE(polls.size(), 2);
    EXPECT_EQ(polls[0], bytesOf({0x05, 0x01, 0x24, 0x00, 0x2D, 0x03}));
    // The reply is 56 data bytes plus 6 frame bytes.
    EXPECT_EQ(board->replies()[0].size(), 62);
    // kWh is padded to seven digits and kW and peak to five. The time is shown as two-digit hours
    // and minutes.
    EXPECT_EQ(texts(), (QStringList{"0010000", "00005", "00256", "07:05"}));
    EXPECT_EQ(colours.mid(0, 2), (QStringList{"255", "255"})); // red while a poll waits
    EXPECT_EQ(refresh::backColor(w.exitButton()), 65280);
    EXPECT_EQ(w.dmpollflg, 1);
    EXPECT_TRUE(w.pollCount()->isHidden());
    EXPECT_EQ(w.pollCount()->text(), metering::pollCountText(w.dmpollcnt));
    // With the count reset to zero, a single tick shows a count of 1 as "00,001".
    w.dmpollcnt = 0;
    w.dmTimer1_Timer();
    EXPECT_EQ(w.pollCount()->text(), "00,001");

    // Unticked from code, as the status report does: the timer stops and
    // the program-wide state goes off.
    w.dmTimer1()->start();
    w.autorec()->setChecked(false);
    EXPECT_FALSE(w.dmTimer1()->isActive());
    EXPECT_EQ(form6().comm.autorxd, 0);
    EXPECT_EQ(form1().updatestat(), "OFF");
}

TEST_F(MeterStatus, MetersLabelsAndDefaults)
{
    // Meter n's label k is record 1160 + 4*(n-1) + k. So meter 2's kWh label is 1164 and meter 4's
    // time label is 1175.
    rec(1160 + 4) = "MWh"; // meter 2, kWh label
    rec(1160 + 5) = "   "; // meter 2, kW label: blanks are no empty label
    rec(1160 + 15) = "o'clock";
    for (int n = 0; n < 4; ++n)
        form1().globals.dilog[n] = QStringLiteral("Meter In %1").arg(n + 1);
    board->writeMemory(boardsim::kReadingMemory,
                       reading({{5, {0, 0, 0, 1}}, {43, {12, 30}}, {51, {255, 255, 0, 0}}, {55, {0, 0}}}));
    w.load();
    w.dmTimer1()->stop();
    ASSERT_TRUE(form1().openkwstat());
    w.diassign();
    w.dmdisplay();
    EXPECT_EQ(w.dmOption(3)->text(), "Meter In 3");
    EXPECT_TRUE(w.dmOption(1)->isChecked());
    EXPECT_FALSE(w.control<QLabel>("lbmone")->isHidden());
    EXPECT_TRUE(w.control<QLabel>("lbmtwo")->isHidden());
    EXPECT_EQ(units(), (QStringList{"kwh", "kw", "kw Peak", "Peak Time"}));
    w.dmreceive();

    struct Case {
        int meter;
        QStringList texts;
        QStringList units;
        const char* heading;
    } cases[] = {
        {2, {"16777216", "00000", "00000", "12:30"}, {"MWh", "   ", "kw Peak", "Peak Time"}, "lbmtwo"},
        {4, {"0000000", "00000", "65535", "00:00"}, {"kwh", "kw", "kw Peak", "o'clock"}, "lbmfour"},
        {1, {"0000000", "00000", "00000", "00:00"}, {"kwh", "kw", "kw Peak", "Peak Time"}, "lbmone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.meter);
        w.dmOption(c.meter)->setChecked(true);
        EXPECT_EQ(w.dmmeter, c.meter);
        EXPECT_EQ(texts(), c.texts);
        EXPECT_EQ(units(), c.units);
        EXPECT_FALSE(w.control<QLabel>(c.heading)->isHidden());
    }

    // Edit shows the label boxes; a typed label lands under the readings
    // at Apply, and in the record array when the window closes.
    w.dmOption(3)->setChecked(true);
    QPushButton* edit = w.control<QPushButton>("dmedit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text(), "Edit");
    edit->click();
    EXPECT_EQ(edit->text(), "Apply");
    EXPECT_FALSE(w.control<QWidget>("editwindow")->isHidden());
    w.editbox(1)->setText("kVA");
    // dmlabel counts from 1 at record 1160, so meter 3's kW label, record 1169, is index 10.
    EXPECT_EQ(w.dmlabel(10), "kVA");
    edit->click();
    EXPECT_EQ(edit->text(), "Edit");
    EXPECT_TRUE(w.control<QWidget>("editwindow")->isHidden());
    EXPECT_EQ(w.meterlb(1)->text(), "kVA");
    // Apply changes only the display. The record array gets the label when the window closes.
    EXPECT_EQ(rec(1169), "");
    w.dmdone_Click();
    EXPECT_FALSE(w.isLoaded());
    EXPECT_EQ(rec(1169), "kVA");
    EXPECT_EQ(rec(1165), "   ");
    EXPECT_EQ(form6().comm.autorxd, 0);
    EXPECT_EQ(form1().updatestat(), "OFF");
}

TEST_F(MeterStatus, ResetAskedRefusedOrAtOnceByPasswordCheckedAndReported)
{
    // These are the frames a reset sends: command 31 with 8 zero bytes, then command 35 with 56
    // zero bytes.
    const QByteArray counters = wire(1, 31, QByteArray(8, '\0'));
    const QByteArray readings = wire(1, 35, QByteArray(56, '\0'));
    EXPECT_EQ(counters.left(4), bytesOf({0x05, 0x01, 0x1F, 0x08}));
    EXPECT_EQ(counters.right(2), bytesOf({0x30, 0x03}));
    EXPECT_EQ(readings.left(4), bytesOf({0x05, 0x01, 0x23, 0x38}));
    EXPECT_EQ(readings.right(2), bytesOf({0x64, 0x03}));
    const char* const question = " Do you want Reset All Meters to Zero ";
    const char* const refused = "You Must Have A (Meter Reset) Password To Reset Meters";
    const char* const failedText = "Data Transfer Failed Please Try Again!";

    struct Case {
        const char* what;
        int passwords;
        int level;
        std::optional<Answer> answer; // nothing: no question
        int naks;                     // replies refused
        QStringList shown;
        QList<QByteArray> sent;
    } cases[] = {
        {"passwords off, yes", 0, 0, Answer::Yes, 0, {question}, {counters, readings}},
        {"passwords off, no", 0, 0, Answer::No, 0, {question}, {}},
        {"passwords on, level 4", 1, 4, std::nullopt, 0, {refused}, {}},
        {"passwords on, meter reset level: no question", 1, 5, std::nullopt, 0, {}, {counters, readings}},
        {"first frame refused", 0, 0, Answer::Yes, 1, {question, failedText}, {counters}},
        {"meter reset level, first frame refused", 1, 5, std::nullopt, 1, {failedText}, {counters}},
    };
    // One loaded window serves every case. Its timer is stopped so only the reset sends frames.
    w.load();
    w.dmTimer1()->stop();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        form1().passwordenb = static_cast<std::uint8_t>(c.passwords);
        form1().pwlevel = static_cast<std::uint8_t>(c.level);
        // The readings are filled with ones, so the check after the click shows whether the reset
        // cleared them.
        board->writeMemory(boardsim::kReadingMemory, QByteArray(56, char(1)));
        board->clearLog();
        Dialogs::clear();
        if (c.answer)
            Dialogs::queueAnswer(*c.answer);
        if (c.naks)
            board->inject({boardsim::Fault::Nak, -1, 0, c.naks});
        w.control<QPushButton>("dmCommand3")->click();
        EXPECT_EQ(Dialogs::shownTexts(), c.shown);
        if (c.answer) {
            EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::YesNo);
        }
        EXPECT_EQ(board->requests(), c.sent);
        // The board's readings are cleared only when both frames went out.
        const bool cleared = c.sent.size() == 2;
        EXPECT_EQ(board->readMemory(boardsim::kReadingMemory, 56), QByteArray(56, char(cleared ? 0 : 1)));
        form1().commfailflg = false;
    }

    // A reset frame lost on the way is reported too.
    form1().passwordenb = 0;
    board->clearLog();
    Dialogs::clear();
    Dialogs::queueAnswer(Answer::Yes);
    // With command 35 unanswered, both requests are still sent, and the failure is reported after
    // the question.
    board->commands().add(35, [](boardsim::Board&, const boardsim::Request&) { return std::optional<QByteArray>(); });
    w.dmCommand3_Click();
    EXPECT_EQ(Dialogs::shownTexts(), (QStringList{question, failedText}));
    EXPECT_EQ(board->requests().size(), 2);
}

TEST_F(MeterStatus, ExitAndCloseBoxWaitForARunningPollAndStoreTheLabels)
{
    for (bool closeBox : {false, true}) {
        SCOPED_TRACE(closeBox ? "close box" : "exit");
        rec(1160) = "";
        w.load();
        w.dmTimer1()->stop();
        w.dmOption(1)->setChecked(true);
        w.editbox(0)->setText(closeBox ? "kWh(c)" : "kWh(e)");
        // Pressed while the poll waits for the board, the close is refused
        // and a second tick meanwhile starts no poll.
        bool pressed = false;
        bool refused = false;
        // This runs when the poll request appears in the log, so the nested tick and close happen
        // inside dmTimer1_Timer's exchange.
        board->logSink = [&](const QString& line) {
            if (pressed || !line.startsWith("<- 05 01 24"))
                return;
            pressed = true;
            w.dmTimer1_Timer();
            if (closeBox) {
                w.form()->close();
            } else {
                w.dmdone_Click();
            }
            refused = w.isLoaded();
        };
        w.dmTimer1_Timer();
        board->logSink = nullptr;
        ASSERT_TRUE(pressed);
        EXPECT_TRUE(refused);
        // Only the outer tick polled; the nested tick started no poll.
        EXPECT_EQ(framesOf(36).size(), 1);
        EXPECT_FALSE(w.dmTimer1()->isActive());
        EXPECT_EQ(rec(1160), "");
        // Once the poll is over the same press closes the window.
        if (closeBox)
            w.form()->close();
        else
            w.dmdone_Click();
        EXPECT_FALSE(w.isLoaded());
        // A close that goes through stores the typed label in record 1160 and turns auto-update
        // off.
        EXPECT_EQ(rec(1160), closeBox ? "kWh(c)" : "kWh(e)");
        EXPECT_EQ(form6().comm.autorxd, 0);
        board->clearLog();
    }
}

TEST_F(MeterStatus, NoPollWhileTheLinkIsBusy)
{
    w.load();
    w.dmTimer1()->stop();
    // Another window's exchange is waiting for its reply when the tick comes.
    board->setReplyDelay(0.5);
    board->logSink = [&](const QString& line) {
        // When the command 34 request shows in the log, a tick is queued for the event loop to run
        // while receive waits.
        if (line.startsWith("<- 05 01 22"))
            QTimer::singleShot(0, [&] { w.dmTimer1_Timer(); });
    };
    TransferArray tx = makeTransfer();
    TransferArray rx = makeTransfer();
    frameHeader().header(tx, 34, 0, 9);
    form6().sendit(tx);
    form6().receive(rx);
    board->logSink = nullptr;
    EXPECT_TRUE(framesOf(36).isEmpty());
    EXPECT_EQ(w.dmpollcnt, 0);
}

// Under a box that waits for the user the meter window's timer polls
// nothing; once the box has gone it polls again.
TEST_F(MeterStatus, NoPollUnderAMessageBox)
{
    w.load();
    ASSERT_TRUE(w.dmTimer1()->isActive());
    board->clearLog();
    // While the real box is up, the running timer sends no poll and the count stays 0.
    showRealBoxFor(QStringLiteral("Supply Fan Failure"), 3.5);
    EXPECT_TRUE(framesOf(36).isEmpty());
    EXPECT_EQ(w.dmpollcnt, 0);
    // Once the box has gone, the still-active timer polls again within the wait.
    EXPECT_TRUE(waitFor(20, [&] { return w.dmpollcnt >= 1; }));
    w.dmTimer1()->stop();
}

TEST_F(MeterStatus, Screenshot)
{
    for (int n = 0; n < 4; ++n)
        form1().globals.dilog[n] = QStringLiteral("Tenant %1").arg(QChar('A' + n));
    board->writeMemory(boardsim::kReadingMemory,
                       reading({{1, {16, 39, 0, 0}}, {17, {12, 0, 0, 0}}, {33, {40, 0, 0, 0}}, {37, {14, 45}}}));
    w.load();
    w.dmTimer1()->stop();
    w.dmreceive();
    screenshot(w.form(), "kwstat-window.png");
}

TEST_F(MeterStatus, BoardFileRefreshAndCollectionCarryTheLabelsAsText)
{
    w.load();
    w.dmTimer1()->stop();
    rec(1160) = "kWh total";
    rec(1163) = "0100";
    // updateform puts the record array's labels into the label boxes.
    form1().updateform();
    EXPECT_EQ(w.meterlb(0)->text(), "kWh total");
    EXPECT_EQ(w.meterlb(3)->text(), "0100");
    w.editbox(1)->setText("kW now");
    rec(1161) = "";
    // saveform collects the edit boxes back into the record array. The billing window's fields are
    // not collected this way.
    ASSERT_TRUE(form1().saveform());
    EXPECT_EQ(rec(1161), "kW now");
    EXPECT_EQ(rec(1163), "0100"); // kept as typed, not as a number
}
