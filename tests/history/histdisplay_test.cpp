// The one-day history chart window against the simulated board through the
// link.
#include "boardsim/commands_history.h"
#include "app/openers.h"
#include "history/histdisplay.h"
#include "history/register.h"
#include "support/setupfixture.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTimer>

namespace tvx::test {

namespace {
// Bytes as upper-case hex pairs separated by spaces, so that compared frames show readably in a
// failed expectation's message.
QString hex(const QByteArray& b)
{
    return QString::fromLatin1(b.toHex(' ')).toUpper();
}
// Every record logged in SetUp is stamped with this month and day, and `retrieve` asks for that
// same day.
constexpr int kMonth = 5;
constexpr int kDay = 3;
} // namespace

class HistdisplayWindow : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        board->setFirmware(21);
        boardsim::addHistoryCommands(*board);
        form1().version_chk();
        // History mode 0 gives the 96 quarter-hour rows; HalfHourModeUntickAndLineOrBar changes it
        // to 2 to get 48 rows.
        form1().histmode = 0;
        form1().globals.tryagain = 2;
        // These names become the tooltips of the temperature boxes ("Zone 8" on box 7), and
        // `dilog[0]` becomes the tooltip of the first meter box.
        for (int n = 0; n < 8; ++n)
            form1().globals.alog[n] = QStringLiteral("Zone %1").arg(n + 1);
        form1().globals.dilog[0] = "Main Meter";
        Dialogs::setScripted(true);
        // Inputs 1, 2 and 4 every 15 minutes (8-byte records); kW meter 1
        // every 15 minutes; kWh meters 1 and 2; kW peak meters 1 and 3.
        QByteArray s(50, '\0');
        // Each pair sets record byte k (counted from 1), hence `s[k - 1]`.
        for (auto [k, v] : {std::pair{2, 0b1011}, {3, 15}, {8, 8}, {9, 0b1}, {10, 15}, {15, 6},
                            {16, 0b11}, {22, 10}, {23, 0b101}, {29, 14}})
            s[k - 1] = char(v);
        boardsim::historyOf(*board).setup = s;
        // Input k at quarter q reads 10k + q + 0.4 (input 4: -q - 0.4); the
        // day after has other values.
        QByteArray inputs;
        // Values are in tenths, so 10 * (10 + q) + 4 is 10 + q + 0.4. On the day after, input 1
        // gets 5.0 more, so a value from the wrong day would show up in the grid.
        for (int day : {kDay, kDay + 1})
            for (int q = 0; q < 96; ++q)
                inputs += boardsim::historyStamp(kMonth, day, q) + littleEndian(10 * (10 + q) + 4 + 50 * (day - kDay), 2)
                          + littleEndian(10 * (20 + q) + 4, 2) + littleEndian(-10 * q - 4, 2);
        // The third argument is the record length: 8 is a stamp plus three 2-byte inputs, 6 a
        // stamp plus one 4-byte kW value, 10 two kWh values, 14 two peaks each with an hour and a
        // minute.
        boardsim::logRecords(*board, 56, 0, 8, inputs);
        QByteArray kw;
        for (int q = 0; q < 96; ++q)
            kw += boardsim::historyStamp(kMonth, kDay, q) + littleEndian(300 + q, 4);
        boardsim::logRecords(*board, 54, 0, 6, kw);
        boardsim::logRecords(*board, 53, 0, 10, boardsim::historyStamp(kMonth, kDay, 0) + littleEndian(1500, 4) + littleEndian(2500, 4));
        // Peak meter 1 reads 640 at 17:20 and meter 3 reads 820 at 06:00;
        // MeterTabsChartTheirOwnValues expects them at rows 69 (17:15) and 24.
        boardsim::logRecords(*board, 55, 0, 14,
                             boardsim::historyStamp(kMonth, kDay, 0) + littleEndian(640, 4) + char(17) + char(20) + littleEndian(820, 4)
                                 + char(6) + char(0));
    }
    void TearDown() override
    {
        // Controls are discarded only while the window is loaded, and before the base fixture
        // tears down the board and form.
        if (w.isLoaded())
            w.discardControls();
        SetupTest::TearDown();
    }
    void retrieve()
    {
        w.DTPicker1()->setDate(QDate(2026, kMonth, kDay));
        w.gethistory()->click();
    }
    // The y values of chart series k (1-8), lines or bars.
    QList<double> chartSeries(int k)
    {
        QList<double> out;
        const auto all = w.MSChart1()->chart()->series();
        // Bars keep all eight series as bar sets in one QBarSeries, while lines have one
        // QLineSeries per series. `value()` gives null past the end, so a series that is not there
        // yields an empty list.
        if (auto* bars = qobject_cast<QBarSeries*>(all.value(0))) {
            QBarSet* set = bars->barSets().value(k - 1);
            for (int i = 0; set && i < set->count(); ++i)
                out << set->at(i);
        } else if (auto* line = qobject_cast<QLineSeries*>(all.value(k - 1))) {
            for (const QPointF& p : line->points())
                out << p.y();
        }
        return out;
    }
    Histdisplay& w = histdisplay();
};

TEST_F(HistdisplayWindow, FifteenMinuteDayRetrievedAndCharted)
{
    w.load();
    EXPECT_EQ(w.form()->windowTitle(), "Display History Data");
    EXPECT_EQ(w.DTPicker1()->date(), QDate::currentDate());
    EXPECT_EQ(w.Check1(7)->text(), "Input 8");
    EXPECT_EQ(w.Check1(7)->toolTip(), "Zone 8");
    // Clicking box 2 a second time leaves inputs 1, 2 and 4 ticked and input 3 unticked, which the
    // checks on column 3 rely on.
    for (int i : {0, 1, 2, 3})
        w.Check1(i)->click();
    w.Check1(2)->click(); // input 3 shown and hidden again
    // Frames sent before this point (such as the version check) are left out of the wire checked
    // below.
    const int before = static_cast<int>(carrier->sent().size());
    retrieve();

    // The set-up read, one request for the day, then a next-block byte after
    // each of the 8 data blocks (96 records, 12 a block).
    QStringList wire;
    for (int i = before; i < carrier->sent().size(); ++i)
        wire << hex(carrier->sent()[i]);
    const int at = static_cast<int>(wire.indexOf(hex(SetupTest::wire(1, 56, bytesOf({101, kMonth, kDay, kMonth, kDay})))));
    ASSERT_GE(at, 0) << wire.join(" | ").toStdString();
    // Twelve 8-byte records fill a 96-byte block, so the 96 quarters take 8 blocks.
    EXPECT_EQ(wire.mid(at + 1), QStringList(8, "0D"));
    EXPECT_EQ(framesOf(95).size(), 1);
    EXPECT_EQ(w.uploadstatus()->text(), "History Retrieval Complete!");
    EXPECT_TRUE(w.gethistory()->isEnabled());

    const history::HdGrid& g = w.grid();
    ASSERT_EQ(g.rows(), 96);
    EXPECT_EQ(g.text(0, 0), "00:00");
    EXPECT_EQ(g.text(95, 0), "23:45");
    for (int q = 0; q < 96; ++q) {
        // 10 + q + 0.4 rounds down to 10 + q, so row 95 holds 105, the value `one[95]` and
        // `pointChosen` show.
        EXPECT_EQ(g.value(q, 1), 10 + q) << q;
        EXPECT_EQ(g.value(q, 2), 20 + q) << q;
        EXPECT_EQ(g.value(q, 3), 0) << q;  // unticked
        EXPECT_EQ(g.value(q, 4), -q) << q; // -0.4 rounds to 0
        EXPECT_EQ(g.value(q, 5), 0) << q;  // not logged
    }
    const QList<double> one = chartSeries(1);
    ASSERT_EQ(one.size(), 96);
    EXPECT_EQ(one[95], 105);
    EXPECT_EQ(w.MSChart1()->chart()->series().size(), 8);

    w.pointChosen(1, 95);
    EXPECT_EQ(w.current()->text(), "105 @ 23:45");
    // With its third argument false, the reading is shown with no time after the "@".
    w.pointChosen(4, 10, false);
    EXPECT_EQ(w.current()->text(), "-10 @ ");

    QWidget* f = w.form();
    f->show();
    pumpEvents(50);
    const QImage shot = f->grab().toImage();
    EXPECT_GT(shot.height(), 400);
    EXPECT_TRUE(shot.save(QDir(QCoreApplication::applicationDirPath()).filePath("histdisplay-window.png")));
}

// The day's transfer ended by the end marker: `hutbtout` shows 0, `tstat`
// the outcome of the link's last wait, 0 for a good one.
TEST_F(HistdisplayWindow, TheWaitFiguresAfterTheEndMarker)
{
    w.load();
    w.Check1(0)->click();
    // Only input 1 is ticked, which is enough for a full transfer to run up to its end marker.
    retrieve();
    EXPECT_EQ(w.uploadstatus()->text(), "History Retrieval Complete!");
    EXPECT_EQ(w.hutbtout()->text(), "0");
    EXPECT_EQ(w.tstat()->text(), "0");
}

TEST_F(HistdisplayWindow, HalfHourModeUntickAndLineOrBar)
{
    w.load();
    w.Check1(0)->click();
    w.Check1(1)->click();
    retrieve();
    ASSERT_EQ(w.grid().rows(), 96);

    // History mode 2 in the board file: 48 half-hour rows over the day.
    form1().histmode = 2;
    // The click rebuilds the grid under the new mode. Row 47 is quarter 94, so input 1 shows 10 +
    // 94 = 104 and input 4 shows -94.
    w.Check1(3)->click();
    ASSERT_EQ(w.grid().rows(), 48);
    EXPECT_EQ(w.grid().text(47, 0), "23:30");
    EXPECT_EQ(w.grid().value(47, 1), 104);
    EXPECT_EQ(w.grid().value(47, 4), -94);
    EXPECT_EQ(chartSeries(1).size(), 48);

    // Unticking an input puts its series at 0.
    w.Check1(1)->click();
    for (int r = 0; r < 48; ++r)
        EXPECT_EQ(w.grid().value(r, 2), 0) << r;
    EXPECT_EQ(chartSeries(2), QList<double>(48, 0.0));

    // Bars and back to lines, from the same grid.
    w.ctype(1)->click();
    auto* bars = qobject_cast<QBarSeries*>(w.MSChart1()->chart()->series().value(0));
    ASSERT_NE(bars, nullptr);
    EXPECT_EQ(bars->barSets().size(), 8);
    EXPECT_EQ(chartSeries(1).value(47), 104);
    QWidget* f = w.form();
    f->show();
    pumpEvents(50);
    EXPECT_TRUE(f->grab().toImage().save(QDir(QCoreApplication::applicationDirPath()).filePath("histdisplay-bars.png")));
    // Bars and lines are drawn from one grid, so going back to lines keeps row 47 of input 4.
    w.ctype(0)->click();
    EXPECT_NE(qobject_cast<QLineSeries*>(w.MSChart1()->chart()->series().value(0)), nullptr);
    EXPECT_EQ(chartSeries(4).value(47), -94);
}

TEST_F(HistdisplayWindow, MeterTabsChartTheirOwnValues)
{
    w.load();
    w.Check1(0)->click();
    retrieve(); // temperatures first: none of them may show under a meter
    struct Case {
        const char* what;
        int tab, cmd, p;
        // Boxes given by index from 0, box i naming meter i + 1.
        std::vector<int> boxes;            // enabled boxes
        std::vector<std::array<int, 3>> points; // series, row, value
    };
    const Case cases[] = {
        {"kWh meters 1 and 2", 1, 53, 95, {0, 1, 2, 3}, {{1, 0, 1500}, {2, 0, 2500}}},
        {"kW meter 1", 2, 54, 101, {0}, {{1, 0, 300}, {1, 95, 395}}},
        {"kW peak meters 1 and 3 at their times", 3, 55, 89, {0, 1, 2, 3}, {{1, 69, 640}, {3, 24, 820}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        w.TabStrip1()->setCurrentIndex(c.tab);
        // Each tab switch leaves every box unticked, so the first click on box 0 ticks meter 1.
        EXPECT_EQ(w.hdmode, c.tab);
        for (int i = 0; i < 8; ++i) {
            const bool on = std::find(c.boxes.begin(), c.boxes.end(), i) != c.boxes.end();
            EXPECT_EQ(w.Check1(i)->isEnabled(), on) << i;
            EXPECT_FALSE(w.Check1(i)->isChecked()) << i;
            EXPECT_EQ(w.Check1(i)->text(), on ? QStringLiteral("Meter %1").arg(i + 1) : QString()) << i;
            if (!on) {
                EXPECT_EQ(w.Check1(i)->toolTip(), "NA") << i;
            }
        }
        EXPECT_EQ(w.Check1(0)->toolTip(), "Main Meter");
        // Before its own retrieval the tab shows nothing of the temperatures.
        w.Check1(0)->click();
        EXPECT_EQ(chartSeries(1), QList<double>(96, 0.0));
        for (int i : c.boxes)
            if (i > 0)
                w.Check1(i)->click();
        board->clearLog();
        retrieve();
        ASSERT_EQ(framesOf(c.cmd).size(), 1);
        EXPECT_EQ(hex(framesOf(c.cmd)[0]), hex(SetupTest::wire(1, c.cmd, bytesOf({c.p, kMonth, kDay, kMonth, kDay}))));
        double total = 0;
        for (const auto& [series, row, value] : c.points) {
            EXPECT_EQ(w.grid().value(row, series), value) << series << "," << row;
            total += value;
        }
        double all = 0;
        for (int r = 0; r < 96; ++r)
            for (int k = 1; k <= 8; ++k)
                all += w.grid().value(r, k);
        // For the kW tab all 96 quarters hold values (300 + q), so the two checked points cannot
        // make up the whole chart sum.
        if (c.cmd != 54) {
            EXPECT_EQ(all, total); // nothing else on the chart
        }
    }

    // A kW retrieval that fails leaves its series empty, not the last day's.
    w.TabStrip1()->setCurrentIndex(2);
    w.Check1(0)->click();
    // With command 54 removed the board gives no reply. At `tryagain` 1 the request goes out
    // twice, as the frame count shows, and the shortened time scale keeps the waits short.
    board->commands().remove(54);
    form1().globals.tryagain = 1;
    setTimeScale(0.002);
    board->clearLog();
    retrieve();
    EXPECT_EQ(framesOf(54).size(), 2);
    // The failed transfer leaves the status at its in-progress text rather than the completion
    // text.
    EXPECT_EQ(w.uploadstatus()->text(), "Uploading Kw Meter One..");
    EXPECT_EQ(chartSeries(1), QList<double>(96, 0.0));

    // Back on the temperatures tab the retrieved inputs are still there.
    w.TabStrip1()->setCurrentIndex(0);
    // The click ticks input 1 again (boxes come back unticked on a tab switch) and rebuilds the
    // grid from values that were retrieved on this tab earlier.
    w.Check1(0)->click();
    EXPECT_EQ(w.grid().value(95, 1), 105);
}

TEST_F(HistdisplayWindow, OldBoardPeakMetersOneRequestEach)
{
    board->setFirmware(19);
    form1().version_chk();
    // The second argument gives each record set to one meter. Meter m reads 100m at m:15, which is
    // row 4m + 1.
    for (int m = 1; m <= 4; ++m)
        boardsim::logRecords(*board, 55, m, 8, boardsim::historyStamp(kMonth, kDay, 0) + littleEndian(100 * m, 4) + char(m) + char(15));
    w.load();
    w.TabStrip1()->setCurrentIndex(3);
    for (int i = 0; i < 4; ++i)
        w.Check1(i)->click();
    retrieve();
    const QList<QByteArray> frames = framesOf(55);
    ASSERT_EQ(frames.size(), 4);
    for (int m = 1; m <= 4; ++m) {
        // On firmware 19 each ticked meter is requested on its own, with the meter number as the
        // first data byte.
        EXPECT_EQ(hex(frames[m - 1]), hex(SetupTest::wire(1, 55, bytesOf({m, kMonth, kDay, kMonth, kDay})))) << m;
        EXPECT_EQ(w.grid().value(m * 4 + 1, m), 100 * m) << m; // m:15
    }
    EXPECT_EQ(framesOf(44).size(), 1);
}

TEST_F(HistdisplayWindow, CloseRefusedDuringRetrieval)
{
    // Registering the windows is needed before `openers::open` can find "histdisplay" by name.
    history::registerWindows();
    ASSERT_TRUE(openers::open("histdisplay")); // opened by name only
    EXPECT_TRUE(w.isVisible());
    const int beeps = Dialogs::beeps();
    bool tried = false;
    QTimer poll;
    // The check runs only after the input request (command 56) has been logged, that is, while the
    // transfer is in progress.
    QObject::connect(&poll, &QTimer::timeout, &w, [&] {
        if (framesOf(56).isEmpty())
            return;
        poll.stop();
        tried = true;
        EXPECT_FALSE(w.gethistory()->isEnabled());
        EXPECT_FALSE(w.unload(UnloadMode::User));
        w.hdexit()->click();
        EXPECT_TRUE(w.isLoaded());
    });
    poll.start(1);
    // `retrieve` returns only when the transfer is over, so the timer can fire during it only if
    // the retrieval lets events run while it waits; `tried` shows that it did.
    retrieve();
    EXPECT_TRUE(tried);
    // Two beeps are expected during the retrieval, alongside the two close attempts that are
    // refused while it runs.
    EXPECT_EQ(Dialogs::beeps(), beeps + 2);
    EXPECT_EQ(w.uploadstatus()->text(), "History Retrieval Complete!");
    // Once the retrieval has ended, the same exit button unloads the window.
    w.hdexit()->click();
    EXPECT_FALSE(w.isLoaded());
}

} // namespace tvx::test
