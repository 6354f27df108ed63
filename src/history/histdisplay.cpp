/*
 * Runs the Display History Data window, which fetches one day's history of one chart kind from the
 * board and charts it by quarter hour. The tab sets the kind and the series boxes.
 * gethistory_Click holds back the link's polls and runs uploaddata. uploaddata reads the board's
 * set-up through a Retrieval and requests the kind's items; each decoded record reaches the values
 * callback, which stores it in that kind's DayValues. hdchart builds an HdGrid from the kind's
 * values and the ticked boxes, and setChart swaps in a new chart. View passes the run's progress
 * to the labels and checks ui_ first, since a run's events can close the window.
 */
#include "history/histdisplay.h"

#include "app/form1.h"
#include "app/openers.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/wait.h"
#include "link/form6.h"

#include <QBarSeries>
#include <QBarSet>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace tvx {

using namespace history;

namespace {
// One colour a series, so that no two inputs look alike.
const QColor kColours[kSeries] = {QColor(31, 119, 180), QColor(255, 127, 14), QColor(44, 160, 44),
                                  QColor(214, 39, 40),  QColor(148, 103, 189), QColor(140, 86, 75),
                                  QColor(227, 119, 194), QColor(23, 190, 207)};
} // namespace

// Owned by the window: created in createForm and deleted in controlsReleased.
struct Histdisplay::Ui {
    QDateEdit* date = nullptr;
    QPushButton* gethistory = nullptr;
    QPushButton* hdexit = nullptr;
    QTabBar* tabs = nullptr;
    QCheckBox* check[kSeries] = {};
    QRadioButton* ctype[2] = {};
    QChartView* chart = nullptr;
    QLabel* current = nullptr;
    QLabel* uploadstatus = nullptr;
    QLabel* hublock = nullptr;
    QLabel* hutbtout = nullptr;
    QLabel* tstat = nullptr;
    bool quiet = false; // boxes set by a tab: one redraw at the end
};

// What the request shows, on the window's controls.
class Histdisplay::View : public RetrievalView {
public:
    // Every label method checks ui_ first, because events handled during a run can close the form.
    explicit View(Histdisplay& w) : w_(w) {}
    void status(const QString& t) override
    {
        if (w_.ui_)
            w_.ui_->uploadstatus->setText(t);
    }
    void blocks(int, int number) override
    {
        if (!w_.ui_)
            return;
        // Only the block number is shown; the other figure is not used.
        w_.ui_->hublock->setText(QString::number(number));
    }
    void waited(BlockReply reply) override
    {
        if (w_.ui_)
            showWaits(reply, w_.ui_->hutbtout, w_.ui_->tstat);
    }
    void held(double seconds) override
    {
        if (w_.ui_)
            showHeld(seconds, w_.ui_->hutbtout);
    }
    // The link's state goes to the main window's combo, not to this window.
    void linkStatus(const QString& t) override { form1().setCombox(t); }
    void events() override { tvx::doEvents(); }

private:
    Histdisplay& w_;
};

Histdisplay::Histdisplay() : Window(QString::fromLatin1(kName)), view_(std::make_unique<View>(*this)) {}

Histdisplay::~Histdisplay() = default;

Histdisplay& histdisplay()
{
    return win<Histdisplay>();
}

// ---------------------------------------------------------------------------
// The form

QWidget* Histdisplay::createForm()
{
    ui_ = new Ui;
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Display History Data"));
    w->resize(900, 620);
    auto* top = new QVBoxLayout(w);

    ui_->tabs = new QTabBar(w);
    ui_->tabs->setObjectName(QStringLiteral("TabStrip1"));
    // The tab order is the one TabStrip1_Click maps to chart kinds.
    for (const char* t : {"Temperartures", "Kwh Meters", "Kw Meter", "Kw Peak and Time"})
        ui_->tabs->addTab(QString::fromLatin1(t));
    top->addWidget(ui_->tabs);

    auto* boxes = new QHBoxLayout;
    for (int i = 0; i < kSeries; ++i) {
        auto* b = new QCheckBox(w);
        b->setObjectName(QStringLiteral("Check1(%1)").arg(i));
        // A toggle caused by a tab setting the boxes is ignored; the tab redraws once itself.
        connect(b, &QCheckBox::toggled, this, [this, i] {
            if (ui_ && !ui_->quiet)
                Check1_Click(i);
        });
        ui_->check[i] = b;
        boxes->addWidget(b);
    }
    boxes->addStretch(1);
    top->addLayout(boxes);

    ui_->chart = new QChartView(w);
    ui_->chart->setObjectName(QStringLiteral("MSChart1"));
    ui_->chart->setRenderHint(QPainter::Antialiasing);
    ui_->chart->setMinimumHeight(360);
    top->addWidget(ui_->chart, 1);

    auto* row = new QHBoxLayout;
    auto* when = new QVBoxLayout;
    ui_->date = new QDateEdit(w);
    ui_->date->setObjectName(QStringLiteral("DTPicker1"));
    ui_->date->setCalendarPopup(true);
    when->addWidget(ui_->date);
    ui_->gethistory = new QPushButton(QStringLiteral("Retrieve Data"), w);
    ui_->gethistory->setObjectName(QStringLiteral("gethistory"));
    ui_->gethistory->setToolTip(QStringLiteral("Retrieve History Data From Board"));
    when->addWidget(ui_->gethistory);
    ui_->hdexit = new QPushButton(QStringLiteral("Exit"), w);
    ui_->hdexit->setObjectName(QStringLiteral("hdexit"));
    when->addWidget(ui_->hdexit);
    row->addLayout(when);

    auto* options = new QGroupBox(QStringLiteral("Display  Options"), w);
    auto* ov = new QVBoxLayout(options);
    for (int i = 0; i < 2; ++i) {
        auto* r = new QRadioButton(i == 0 ? QStringLiteral("Line Graph") : QStringLiteral("Bar Graph"), options);
        r->setObjectName(QStringLiteral("ctype(%1)").arg(i));
        // Only the button being turned on acts, so one choice redraws once.
        connect(r, &QRadioButton::toggled, this, [this, i](bool on) {
            if (on)
                ctype_Click(i);
        });
        ui_->ctype[i] = r;
        ov->addWidget(r);
    }
    row->addWidget(options);

    auto* status = new QGroupBox(QStringLiteral("Data Status"), w);
    auto* g = new QGridLayout(status);
    auto label = [&](const char* name, const QString& text) {
        auto* l = new QLabel(text, status);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    ui_->uploadstatus = label("uploadstatus", QString());
    ui_->uploadstatus->setMinimumWidth(260);
    ui_->hublock = label("hublock", QStringLiteral("0"));
    ui_->hutbtout = label("hutbtout", QString());
    ui_->tstat = label("tstat", QString());
    ui_->current = label("current", QString());
    g->addWidget(ui_->uploadstatus, 0, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Data Blocks Received"), status), 1, 0);
    g->addWidget(ui_->hublock, 1, 1);
    g->addWidget(ui_->hutbtout, 1, 2);
    g->addWidget(ui_->tstat, 1, 3);
    g->addWidget(ui_->current, 2, 0, 1, 2);
    g->addWidget(label("dlow", QStringLiteral("Low")), 2, 2);
    g->addWidget(label("dhigh", QStringLiteral("High")), 2, 3);
    g->addWidget(label("sdata", QString()), 3, 0);
    row->addWidget(status, 1);
    top->addLayout(row);

    connect(ui_->tabs, &QTabBar::currentChanged, this, [this] { TabStrip1_Click(); });
    command::connectPress(ui_->gethistory, this, [this] { gethistory_Click(); });
    connect(ui_->hdexit, &QPushButton::clicked, this, [this] { hdexit_Click(); });
    return w;
}

void Histdisplay::Form_Load()
{
    ui_->date->setDate(QDate::currentDate());
    // bars_ outlives the form, so the last chart type comes back. Checking the button runs
    // ctype_Click.
    ui_->ctype[bars_ ? 1 : 0]->setChecked(true);
    strtup();
}

bool Histdisplay::Form_QueryUnload(UnloadMode)
{
    // While a retrieval runs the button is disabled: the close is refused with a beep.
    if (!ui_->gethistory->isEnabled()) {
        Dialogs::beep();
        return false;
    }
    return true;
}

void Histdisplay::controlsReleased()
{
    // Clearing ui_ tells View and the handlers that the form is gone.
    delete ui_;
    ui_ = nullptr;
}

// ---------------------------------------------------------------------------
// Controls

QDateEdit* Histdisplay::DTPicker1() { load(); return ui_->date; }
QPushButton* Histdisplay::gethistory() { load(); return ui_->gethistory; }
QPushButton* Histdisplay::hdexit() { load(); return ui_->hdexit; }
QTabBar* Histdisplay::TabStrip1() { load(); return ui_->tabs; }
QCheckBox* Histdisplay::Check1(int index)
{
    load();
    return index >= 0 && index < kSeries ? ui_->check[index] : nullptr;
}
QRadioButton* Histdisplay::ctype(int index)
{
    load();
    return index >= 0 && index < 2 ? ui_->ctype[index] : nullptr;
}
QChartView* Histdisplay::MSChart1() { load(); return ui_->chart; }
QLabel* Histdisplay::current() { load(); return ui_->current; }
QLabel* Histdisplay::uploadstatus() { load(); return ui_->uploadstatus; }
QLabel* Histdisplay::hublock() { load(); return ui_->hublock; }
QLabel* Histdisplay::hutbtout() { load(); return ui_->hutbtout; }
QLabel* Histdisplay::tstat() { load(); return ui_->tstat; }

const DayValues& Histdisplay::values(ChartKind kind) const
{
    // Kinds 1-4 map to slots 0-3; callers clamp hdmode into that range.
    return values_[static_cast<size_t>(static_cast<int>(kind) - 1)];
}

DayValues& Histdisplay::valuesOf(ChartKind kind)
{
    return values_[static_cast<size_t>(static_cast<int>(kind) - 1)];
}

// ---------------------------------------------------------------------------
// Tabs, boxes and the chart

void Histdisplay::setBox(int index, bool enabled, const QString& caption, const QString& tip)
{
    QCheckBox* b = ui_->check[index];
    // Unticking here emits toggled, which the quiet flag keeps from redrawing.
    b->setChecked(false);
    b->setEnabled(enabled);
    b->setText(caption);
    b->setToolTip(tip);
}

void Histdisplay::strtup()
{
    load();
    clrall();
    // clrall has just cleared the previous kind. The tab is then set with its signals blocked, so
    // TabStrip1_Click runs only once, below.
    hdmode = static_cast<int>(ChartKind::Temperatures);
    ui_->tabs->blockSignals(true);
    ui_->tabs->setCurrentIndex(0);
    ui_->tabs->blockSignals(false);
    TabStrip1_Click();
}

void Histdisplay::TabStrip1_Click()
{
    load();
    const auto& g = form1().globals;
    const int tab = ui_->tabs->currentIndex();
    static const ChartKind kinds[4] = {ChartKind::Temperatures, ChartKind::Kwh, ChartKind::Kw, ChartKind::KwPeak};
    // Tab 0 is temperatures, 1 kWh, 2 kW and 3 kW peak. The kW tab offers meter 1 only, the other
    // meter tabs offer meters 1-4, and the remaining boxes are disabled with "NA".
    hdmode = static_cast<int>(kinds[std::clamp(tab, 0, 3)]);
    // One redraw for the whole tab, not one for every box it clears.
    ui_->quiet = true;
    for (int i = 0; i < kSeries; ++i) {
        if (tab == 0) {
            setBox(i, true, QStringLiteral("Input %1").arg(i + 1), g.alog[i]);
        } else {
            const int meters = tab == 2 ? 1 : 4;
            if (i < meters)
                setBox(i, true, QStringLiteral("Meter %1").arg(i + 1), g.dilog[i]);
            else
                setBox(i, false, QString(), QStringLiteral("NA"));
        }
    }
    ui_->quiet = false;
    // Every tab redraws, so that a meter tab never shows another kind's values.
    hdchart();
}

void Histdisplay::Check1_Click(int)
{
    // Pending events are handled before the redraw.
    tvx::doEvents();
    hdchart();
}

void Histdisplay::ctype_Click(int index)
{
    bars_ = index == 1;
    // The button can be toggled before the form's chart exists, so the chart is only replaced once
    // it does.
    if (ui_ && ui_->chart)
        setChart();
}

void Histdisplay::clrall()
{
    // Only the current kind's values are cleared.
    valuesOf(static_cast<ChartKind>(std::clamp(hdmode, 1, 4))).clear();
    hdchart();
}

void Histdisplay::hdchart()
{
    if (!ui_)
        return;
    const auto kind = static_cast<ChartKind>(std::clamp(hdmode, 1, 4));
    int last = kQuarters - 1;
    // The last row follows the board file's history mode, and lastRow_ keeps it for modes other
    // than 0-2. Mode 2 gives 47, so 48 half-hour rows.
    if (kind == ChartKind::Temperatures)
        last = lastRow_ = lastRowForMode(form1().histmode, lastRow_);
    std::array<bool, kSeries> shown{};
    for (int i = 0; i < kSeries; ++i)
        shown[static_cast<size_t>(i)] = ui_->check[i]->isChecked() && ui_->check[i]->isEnabled();
    grid_ = HdGrid::build(values(kind), shown, last);
    setChart();
}

void Histdisplay::setChart()
{
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    // A time label every two hours: all of them do not fit under the chart.
    auto* x = new QCategoryAxis;
    x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    x->setRange(-0.5, grid_.rows() - 0.5);
    // 96 rows label every 8th row and 48 rows every 4th: both every two hours.
    const int every = std::max(1, grid_.rows() / 12);
    for (int r = 0; r < grid_.rows(); r += every)
        x->append(grid_.text(r, 0), r);
    auto* y = new QValueAxis;
    // Both bounds start at 0, so the axis always includes 0. A flat chart gets a range one unit
    // high.
    double lo = 0, hi = 0;
    for (int r = 0; r < grid_.rows(); ++r)
        for (int k = 1; k <= kSeries; ++k) {
            lo = std::min(lo, grid_.value(r, k));
            hi = std::max(hi, grid_.value(r, k));
        }
    y->setRange(lo, hi > lo ? hi : lo + 1);
    y->applyNiceNumbers();
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    // A series is named by its box caption, or by its number when the caption is empty.
    auto nameOf = [this](int k) {
        const QString t = ui_->check[k - 1]->text();
        return t.isEmpty() ? QString::number(k) : t;
    };
    if (bars_) {
        auto* series = new QBarSeries;
        series->setBarWidth(0.9);
        for (int k = 1; k <= kSeries; ++k) {
            auto* set = new QBarSet(nameOf(k));
            set->setColor(kColours[k - 1]);
            set->setBorderColor(kColours[k - 1]);
            for (int r = 0; r < grid_.rows(); ++r)
                *set << grid_.value(r, k);
            series->append(set);
            // Clicking a bar shows that row's value of that series.
            connect(set, &QBarSet::clicked, this, [this, k](int index) { pointChosen(k, index); });
        }
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    } else {
        for (int k = 1; k <= kSeries; ++k) {
            auto* series = new QLineSeries;
            series->setName(nameOf(k));
            series->setColor(kColours[k - 1]);
            for (int r = 0; r < grid_.rows(); ++r)
                series->append(r, grid_.value(r, k));
            chart->addSeries(series);
            series->attachAxis(x);
            series->attachAxis(y);
            // A click on a line is taken to the nearest row.
            connect(series, &QLineSeries::clicked, this, [this, k](const QPointF& p) { pointChosen(k, qRound(p.x())); });
        }
    }
    QChart* old = ui_->chart->chart();
    ui_->chart->setChart(chart);
    // The old chart is deleted only after the view has taken the new one.
    delete old;
}

void Histdisplay::pointChosen(int series, int row, bool withLabel)
{
    load();
    // A series or row outside the grid is ignored.
    if (series < 1 || series > kSeries || row < 0 || row >= grid_.rows())
        return;
    QString t = QString::number(grid_.value(row, series)) + QStringLiteral(" @ ");
    if (withLabel)
        t += grid_.text(row, 0);
    ui_->current->setText(t);
}

// ---------------------------------------------------------------------------
// The retrieval

void Histdisplay::gethistory_Click()
{
    load();
    // A second press during a run does nothing.
    if (running_)
        return;
    // The gateway cannot pass the next-block byte the run needs, so the user is told and nothing
    // is sent.
    if (!FormLink::carriesNextBlock()) {
        Dialogs::message(gatewayRefusal(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    running_ = true;
    ui_->gethistory->setEnabled(false);
    clrall();
    const QDate d = ui_->date->date();
    // The chosen day is both the start and the end of the request; item reads slots 2 and 3.
    hutext[2] = hutext[4] = QString::number(d.month());
    hutext[3] = hutext[5] = QString::number(d.day());
    {
        // Nothing of the polls comes between the run's blocks.
        const Form6::Hold hold(form6());
        uploaddata();
    }
    running_ = false;
    // The window may have closed during the run.
    if (!ui_)
        return;
    hdchart();
    tvx::doEvents();
    if (ui_) // the events may have closed the window
        ui_->gethistory->setEnabled(true);
}

bool Histdisplay::item(int cmd, int p, const QString& status, int meter)
{
    run_->status(status); // what the line shows again after a hold's word
    hutext[1] = QString::number(p);
    const int month = hutext[2].toInt();
    const int day = hutext[3].toInt();
    // The request covers only the chosen day, from its start to its end.
    const Request q{p, month, day, month, day};
    decodingMeter_ = meter;
    checking_ = false;
    QByteArray none;
    const int tries = form1().globals.tryagain;
    // One try plus tryagain retries; for example, tryagain 2 allows up to 3 receives. A closed
    // window stops the retries.
    for (int n = 0;; ++n) {
        if (run_->receive(cmd, q, none))
            return true;
        if (!ui_ || n >= tries)
            return false;
    }
}

void Histdisplay::uploaddata()
{
    if (!run_) {
        RetrievalSettings s;
        s.scale = scaledCount;
        // The status changes once for each item, on its first record, because item clears
        // checking_. Each record is stored under the kind and meter being decoded.
        s.values = [this](const Stamp& st, const std::vector<RecordValue>& v) {
            if (!checking_ && ui_) {
                run_->status(QStringLiteral("Checking For Valid Data Please Wait"));
                checking_ = true;
            }
            valuesOf(decoding_).take(decoding_, st, v, decodingMeter_);
        };
        // The Retrieval is built on the first run and reused after it.
        run_ = std::make_unique<Retrieval>(link_, *view_, s);
    }
    const int tries = form1().globals.tryagain;
    // The set-up read is tried like every item; a board that keeps failing
    // it is asked with the set-up of the last good read.
    for (int n = 0; !run_->readSetup() && n < tries && ui_; ++n) {
    }
    const BoardSetup& b = run_->board();
    const bool fresh = newLayout(b.firmware);
    decoding_ = static_cast<ChartKind>(std::clamp(hdmode, 1, 4));
    if (decoding_ == ChartKind::Temperatures) {
        // Temperatures are requested only when the board's input record has a size.
        const int airec = b.record.recordSize(Group::Inputs);
        if (airec > 0)
            item(kCmdInputs, requestParameter(airec), QStringLiteral("Uploading Temperature Inputs.."), 0);
        return;
    }
    struct Meters {
        int cmd;
        Group group;
        const char* status;
        int count; // old-layout requests, one a meter
    };
    static const Meters kMeters[3] = {{kCmdKwh, Group::Kwh, "Uploading KwH Meter ", 1},
                                      {kCmdKw, Group::Kw, "Uploading Kw Meter ", 1},
                                      {kCmdKwPeak, Group::KwPeak, "Uploading Kw Peak Meter ", 4}};
    static const char* kNumbers[4] = {"One", "Two", "Three", "Four"};
    // Kinds Kwh, Kw and KwPeak (1-3) pick rows 0-2 of the table.
    const Meters& m = kMeters[static_cast<int>(decoding_) - 1];
    auto status = [&](int n) { return QString::fromLatin1(m.status) + QString::fromLatin1(kNumbers[n - 1]) + QStringLiteral(".."); };
    // A new-layout request carries every meter of its group and is sized by
    // the group's record; an old-layout request names its meter.
    if (fresh) {
        const int p = requestParameter(b.record.recordSize(m.group));
        if (p > 0)
            item(m.cmd, p, status(1), 0);
        return;
    }
    // With the old layout each meter is asked for on its own: kWh and kW ask for meter 1 only, kW
    // peak for meters 1-4. A closed window stops the loop.
    for (int n = 1; n <= m.count && ui_; ++n)
        item(m.cmd, n, status(n), n);
}

void Histdisplay::hdexit_Click()
{
    load();
    unload(UnloadMode::Code);
}

// ---------------------------------------------------------------------------

namespace history {
void registerHistdisplay()
{
    // Opening only shows the window; the form's load sets today's date and the first tab.
    openers::setOpener(QString::fromLatin1(Histdisplay::kName), [] { histdisplay().show(); });
}
} // namespace history

} // namespace tvx
