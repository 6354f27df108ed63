/*
 * Runs the History Mode Setup window: a 51-element data set holding the history mode and the 50
 * set-up record bytes. Each box or slider handler reads record(), changes one byte or channel,
 * writes it back with setRecord and then calls calcai, which sizes the group areas from the days
 * sliders and refreshes the memory bar. While showData fills the controls from the data, showing_
 * holds back those recalculations until the end. Sending writes the mode and, from firmware 20 on,
 * the record. After a Send, a ticked reset box clears the board's history pointers once.
 */
#include "history/hismode.h"

#include "app/form1.h"
#include "app/openers.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

namespace tvx {

using namespace history;

namespace {
// Command numbers of the board requests this window sends.
constexpr int kModeSend = 43;
constexpr int kModeRead = 44;
constexpr int kSetupSend = 94;
constexpr int kSetupRead = 95;
constexpr int kMemoryWrite = 60;
// The mode value of each option button 1-6, with index 0 unused: Mode One is 0, Mode Two 1, Mode
// Three 2, and the three resets are 4, 5 and 6.
const int kModeValues[7] = {0, 0, 1, 2, 4, 5, 6};
const char* const kModeCaptions[7] = {"",
                                      "Mode  One",
                                      "Mode Two",
                                      "Mode Three",
                                      "Reset (kwh) Database",
                                      "Reset (kw) Database",
                                      "Reset (kwpeak) Database"};

// Registers the window's factory during this file's static initialisation; registerHismode refers
// to the flag so it is used.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Hismode::kName), [] { return &hismode(); });
    return true;
}();
} // namespace

Hismode::Hismode() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("hm"))
{
    // One element for the mode and one for each record byte, all carried by the hidden list
    // hmList. The only routine added is calcai.
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("hmList"), kElements}});
    publishRoutines({});
    addRoutine(QStringLiteral("calcai"), [this] { calcai(); });
}

Hismode::~Hismode() = default;

Hismode& hismode()
{
    return win<Hismode>();
}

bool Hismode::fresh() const
{
    // Uses the firmware value from the main window's last version check.
    return form1().versionValue() > 19;
}

HistSetup Hismode::record() const
{
    HistSetup s;
    // Element k + 1 holds byte k, and only the low byte of its number is kept. For example, a held
    // 300 reads as 44.
    for (int k = 1; k <= kRecordBytes; ++k)
        s.setByte(k, lowByte(static_cast<long long>(numval(dat(k + 1)))));
    return s;
}

void Hismode::setRecord(const HistSetup& s)
{
    for (int k = 1; k <= kRecordBytes; ++k) {
        // A value no byte holds stays as held where only its low byte would
        // be put back: it is named, and nothing made from it goes out.
        const double held = numval(dat(k + 1));
        // A held 300 whose low byte 44 comes back unchanged keeps its text 300 instead of being
        // rewritten as 44.
        if (!toByte(held) && s.byte(k) == lowByte(static_cast<long long>(held)))
            continue;
        setDat(k + 1, QString::number(s.byte(k)));
    }
}

bool Hismode::shownToUser(int k) const
{
    // The enable box and the interval sliders show their bytes; the enable
    // bits are the channel boxes, the sizes are worked out from the screen.
    const int b = k - 1;
    // Element k holds record byte k - 1, so b is the record byte. Bytes 1, 3, 10 and 32 are the
    // enable box and the three interval sliders.
    if (b == 1 || b == 3 || b == 10 || b == 32)
        return true;
    for (Group g : {Group::Inputs, Group::Kw, Group::Kwh, Group::KwPeak, Group::DiDo}) {
        const GroupLayout& l = layoutOf(g);
        if (b == l.bits || (g == Group::DiDo && b == l.bits + 1) || b == l.size || b == l.size + 1 || b == l.end ||
            b == l.end + 1 || b == l.rec)
            return true;
    }
    return false;
}

QString Hismode::valueName(int k) const
{
    return k == 1 ? QStringLiteral("History Mode") : QStringLiteral("History Set-up Byte ") + QString::number(k - 1);
}

// ---------------------------------------------------------------------------
// Controls

QCheckBox* Hismode::ai(int n) { load(); return n >= 0 && n < 32 ? ai_[n] : nullptr; }
// Each accessor loads the form first and gives nullptr for an index outside its array.
QSlider* Hismode::days(int n) { load(); return n >= 0 && n < 5 ? days_[n] : nullptr; }
QSlider* Hismode::Slider1(int n) { load(); return n >= 0 && n < 3 ? slider_[n] : nullptr; }
QLabel* Hismode::dval(int n) { load(); return n >= 0 && n < 8 ? dval_[n] : nullptr; }
QCheckBox* Hismode::Check1() { load(); return check1_; }
QCheckBox* Hismode::genable() { load(); return genable_; }
QCheckBox* Hismode::rsthistory() { load(); return rst_; }
QProgressBar* Hismode::resources() { load(); return resources_; }
QLabel* Hismode::pcent() { load(); return pcent_; }
QRadioButton* Hismode::hmOption(int n) { load(); return n >= 1 && n <= 6 ? option_[n] : nullptr; }

void Hismode::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* frame = new QGroupBox(QStringLiteral("History Database Setup"), form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame);
    g->addWidget(new QLabel(QStringLiteral("Enable boxes")), 0, 1, 1, 8);
    g->addWidget(new QLabel(QStringLiteral("Days")), 0, 9);
    g->addWidget(new QLabel(QStringLiteral("Intervals")), 0, 10);

    auto box = [&](int n, const QString& caption) {
        auto* b = new QCheckBox(caption, frame);
        b->setObjectName(QStringLiteral("ai(%1)").arg(n));
        // Sets or clears channel bit n in the record, then resizes unless showData is the one
        // setting the box.
        connect(b, &QCheckBox::toggled, this, [this, n](bool on) {
            HistSetup s = record();
            s.setChannel(n, on);
            setRecord(s);
            if (!showing_)
                calcai();
        });
        ai_[n] = b;
        return b;
    };
    auto daysSlider = [&](int n) {
        auto* s = new QSlider(Qt::Horizontal, frame);
        s->setObjectName(QStringLiteral("days(%1)").arg(n));
        s->setRange(0, kMaxDays);
        // Any of the five days sliders refreshes every day label: labels 0-3 show sliders 0-3 and
        // label 6 shows slider 4.
        connect(s, &QSlider::valueChanged, this, [this] {
            for (int i = 0; i < 4; ++i)
                dval_[i]->setText(QString::number(days_[i]->value()));
            dval_[6]->setText(QString::number(days_[4]->value()));
            if (!showing_)
                calcai();
        });
        days_[n] = s;
        return s;
    };
    auto intervalSlider = [&](int n) {
        auto* s = new QSlider(Qt::Horizontal, frame);
        s->setObjectName(QStringLiteral("Slider1(%1)").arg(n));
        s->setRange(0, 2);
        s->setPageStep(1);
        connect(s, &QSlider::valueChanged, this, [this, n](int pos) {
            // Sliders 0, 1 and 2 write record bytes 3, 10 and 32 and show them on labels 4, 5 and
            // 7.
            static constexpr int kByte[3] = {3, 10, 32};
            static constexpr int kLabel[3] = {4, 5, 7};
            HistSetup r = record();
            r.setByte(kByte[n], intervalOfPosition(pos));
            setRecord(r);
            dval_[kLabel[n]]->setText(QString::number(r.byte(kByte[n])));
            if (!showing_)
                calcai();
        });
        slider_[n] = s;
        return s;
    };
    for (int i = 0; i < 8; ++i) {
        dval_[i] = new QLabel(QStringLiteral("0"), frame);
        dval_[i]->setObjectName(QStringLiteral("dval(%1)").arg(i));
    }

    // Rows: analog inputs, the meter rows (never shown), DI and DO run times.
    struct Row {
        const char* title;
        int first, count, daysIndex, interval, dayLabel, intervalLabel;
        bool shown;
    };
    // Each row gives its title, first box index, box count, days slider, interval slider, day
    // label, interval label and whether it is shown; -1 means the row has no such control.
    const Row rows[] = {{"Analog Inputs ", 0, 8, 0, 0, 0, 4, true},  {"kw Meters", 8, 4, 1, 1, 1, 5, false},
                        {"kwh Meters", 12, 4, 2, -1, 2, -1, false},   {"kw Peak Meters", 16, 4, 3, -1, 3, -1, false},
                        {"DI Time Accum.", 20, 4, 4, 2, 6, 7, true},  {"DO Time Accum.", 24, 8, -1, -1, -1, -1, true}};
    int r = 1;
    for (const Row& row : rows) {
        auto* title = new QLabel(QString::fromLatin1(row.title), frame);
        g->addWidget(title, r, 0);
        for (int i = 0; i < row.count; ++i) {
            const int n = row.first + i;
            // DI boxes 20-23 are captioned 1-4 and DO boxes 24-31 are captioned 1-8; every other
            // box is numbered by its place in its row.
            QCheckBox* b = box(n, QString::number(n >= 24 ? n - 23 : n >= 20 ? n - 19 : i + 1));
            g->addWidget(b, r, 1 + i);
            // DO 4-7 and the meter rows are kept but never shown.
            b->setVisible(row.shown && !(n >= 27 && n <= 30));
        }
        if (row.daysIndex >= 0) {
            auto* cell = new QVBoxLayout;
            cell->addWidget(dval_[row.dayLabel]);
            cell->addWidget(daysSlider(row.daysIndex));
            g->addLayout(cell, r, 9);
            dval_[row.dayLabel]->setVisible(row.shown);
            days_[row.daysIndex]->setVisible(row.shown);
        }
        if (row.interval >= 0) {
            auto* cell = new QVBoxLayout;
            cell->addWidget(dval_[row.intervalLabel]);
            cell->addWidget(intervalSlider(row.interval));
            g->addLayout(cell, r, 10);
            dval_[row.intervalLabel]->setVisible(row.shown);
            slider_[row.interval]->setVisible(row.shown);
        } else if (row.daysIndex == 2 || row.daysIndex == 3) {
            auto* daily = new QLabel(QStringLiteral("Daily Only"), frame);
            daily->setVisible(false);
            g->addWidget(daily, r, 10);
        }
        title->setVisible(row.shown);
        ++r;
    }
    check1_ = new QCheckBox(QStringLiteral("History Enable"), frame);
    check1_->setObjectName(QStringLiteral("Check1"));
    connect(check1_, &QCheckBox::toggled, this, [this](bool on) {
        HistSetup s = record();
        // Writes byte 1 as 1 or 0 and does not resize the areas.
        s.setByte(1, on ? 1 : 0);
        setRecord(s);
    });
    genable_ = new QCheckBox(QStringLiteral("Global Enable"), frame);
    genable_->setObjectName(QStringLiteral("genable"));
    genable_->setToolTip(QStringLiteral("Allows Global Comm and History"));
    // The global enable is not in the record; it only changes the memory figure.
    connect(genable_, &QCheckBox::toggled, this, [this] { memcheck(); });
    resources_ = new QProgressBar(frame);
    resources_->setObjectName(QStringLiteral("resources"));
    // The bar runs from kMemoryStart to kMemoryLimit, and memcheck sets its value.
    resources_->setRange(kMemoryStart, kMemoryLimit);
    resources_->setTextVisible(false);
    pcent_ = new QLabel(QStringLiteral("0%"), frame);
    pcent_->setObjectName(QStringLiteral("pcent"));
    g->addWidget(check1_, r, 0, 1, 3);
    g->addWidget(genable_, r, 3, 1, 4);
    g->addWidget(resources_, r + 1, 0, 1, 9);
    g->addWidget(pcent_, r + 1, 9, 1, 2);
    area->addWidget(frame);
    addValueFrame(frame);

    // The mode frame is kept but never shown.
    auto* modes = new QGroupBox(QStringLiteral("History  Database Selections"), form);
    modes->setObjectName(QStringLiteral("Frame2"));
    auto* mv = new QVBoxLayout(modes);
    for (int n = 1; n <= 6; ++n) {
        auto* o = new QRadioButton(QString::fromLatin1(kModeCaptions[n]), modes);
        o->setObjectName(QStringLiteral("hmOption%1").arg(n));
        // Only a button being turned on sets the mode, and not while showData is setting the
        // buttons.
        connect(o, &QRadioButton::toggled, this, [this, n](bool on) {
            if (on && !showing_)
                setHmmode(QString::number(kModeValues[n]));
        });
        option_[n] = o;
        mv->addWidget(o);
    }
    modnum_ = new QLabel(modes);
    modnum_->setObjectName(QStringLiteral("modnum"));
    mv->addWidget(modnum_);
    modes->hide();
    area->addWidget(modes);
    addValueFrame(modes);

    rst_ = new QCheckBox(QStringLiteral("Reset History Database"), form);
    rst_->setObjectName(QStringLiteral("rsthistory"));
    area->addWidget(rst_);
    // The value frames start disabled.
    setValueFramesEnabled(false);
}

void Hismode::releaseControls()
{
    // Called when the form's widgets are gone: the pointers are cleared so that the accessors load
    // a new form.
    for (auto*& p : ai_)
        p = nullptr;
    for (auto*& p : days_)
        p = nullptr;
    for (auto*& p : slider_)
        p = nullptr;
    for (auto*& p : dval_)
        p = nullptr;
    for (auto*& p : option_)
        p = nullptr;
    check1_ = genable_ = rst_ = nullptr;
    resources_ = nullptr;
    pcent_ = modnum_ = nullptr;
}

// ---------------------------------------------------------------------------
// Sizing and display

std::array<int, 5> Hismode::daysShown() const
{
    std::array<int, 5> d{};
    for (int i = 0; i < 5; ++i)
        d[static_cast<size_t>(i)] = days_[i] ? days_[i]->value() : 0;
    return d;
}

void Hismode::calcai()
{
    load();
    HistSetup s = record();
    // size works out the record's size and end bytes from the days shown. The record is written
    // back and the memory figure rechecked.
    size(s, daysShown());
    setRecord(s);
    memcheck();
}

void Hismode::memcheck()
{
    load();
    // The end of the DiDo area is taken as the end of the whole history.
    const MemoryCheck m = history::memcheck(record().areaEnd(Group::DiDo), genable_->isChecked());
    resources_->setValue(static_cast<int>(m.value));
    pcent_->setText(m.label);
}

void Hismode::showData()
{
    // The mode is first rewritten in modeText's form, and then showing_ holds back the handlers'
    // recalculations.
    setHmmode(modeText(hmmode()));
    showing_ = true;
    if (fresh()) {
        const HistSetup s = record();
        const std::array<int, 5> d = daysOf(s);
        check1_->setChecked(s.byte(1) == 1);
        for (int n = 0; n < 32; ++n)
            ai_[n]->setChecked(s.channel(n));
        static constexpr int kByte[3] = {3, 10, 32};
        static constexpr int kLabel[3] = {4, 5, 7};
        for (int i = 0; i < 3; ++i) {
            dval_[kLabel[i]]->setText(QString::number(s.byte(kByte[i])));
            const int pos = positionOfInterval(s.byte(kByte[i]));
            // An interval that no slider position gives leaves the slider where it is.
            if (pos >= 0)
                slider_[i]->setValue(pos);
        }
        for (int i = 0; i < 5; ++i)
            days_[i]->setValue(std::min(d[static_cast<size_t>(i)], kMaxDays));
        // The interval sliders wrote the bytes they show back: put the
        // record's own interval bytes back where no position shows them.
        HistSetup back = record();
        for (int k : kByte)
            back.setByte(k, s.byte(k));
        setRecord(back);
        showing_ = false;
        // showing_ is cleared first, so the areas are sized once after every control is set.
        calcai();
    } else {
        // Below firmware 20 only the mode is shown: each option button is checked by its mode
        // value, and the days sliders are zeroed.
        const int mode = static_cast<int>(numval(hmmode()));
        for (int n = 1; n <= 6; ++n)
            option_[n]->setChecked(kModeValues[n] == mode && !(n == 1 && mode != 0));
        modnum_->setText(hmmode());
        for (QSlider* s : days_)
            s->setValue(0);
        showing_ = false;
    }
}

// ---------------------------------------------------------------------------
// Board traffic

void Hismode::sendDataSet()
{
    // The mode frame goes first; the record frame is added only from firmware 20 on.
    std::vector<SendFrame> frames{{kModeSend, {hmmode()}}};
    if (fresh()) {
        QStringList bytes;
        for (int k = 1; k <= kRecordBytes; ++k)
            bytes << dat(k + 1);
        frames.push_back({kSetupSend, bytes});
    }
    sendAll(frames);
}

void Hismode::receiveDataSet()
{
    // The version check comes first so that fresh() tells whether the board has the set-up record
    // to read.
    form1().version_chk();
    bool ok = exchange(kModeRead, {}, 7);
    const bool fresh56 = fresh();
    if (fresh56)
        ok = exchange(kSetupRead, {}, 56);
    if (!ok)
        return;
    setHmmode(QString::number(rxd()[5]));
    if (fresh56)
        for (int k = 1; k <= kRecordBytes; ++k)
            setDat(k + 1, QString::number(rxd()[static_cast<size_t>(4 + k)] & 0xFF));
    // The controls are refreshed only when the form is loaded.
    if (isLoaded())
        display();
}

void Hismode::hmreset()
{
    // For each history pointer address the clear data is written with up to five tries, stopping
    // at the first success. A pointer that fails all five tries is left and the next one is tried.
    for (int address : kPointers) {
        const std::array<int, 5> d = pointerClearData(address);
        for (int tries = 0; tries < 5; ++tries)
            if (exchange(kMemoryWrite, {d.begin(), d.end()}, 1))
                break;
    }
}

// ---------------------------------------------------------------------------
// Edit / Send and the close

void Hismode::storedInBoardFile()
{
    // The change check's copy is the mode as last stored.
    hmmodesav_ = modeText(hmmode());
}

void Hismode::afterSend()
{
    // An unticked box leaves the history as it is.
    if (!rst_->isChecked())
        return;
    // The tick is the user's word to clear the pointers: done once per tick,
    // so that a box left ticked does not erase the history at every Send.
    hmreset();
    if (isLoaded())
        rst_->setChecked(false);
}

bool Hismode::closeStep()
{
    Form1& f = form1();
    // The refusal is decided before anything else. The data is then shown and reloaded from the
    // board file, and a change is the mode's number differing from the copy last stored. A refusal
    // returns false after the save question.
    const bool refuse = closeWaitsForRefresh();
    display();
    tvx::doEvents();
    dbload();
    const bool chgflg = numval(hmmode()) != numval(hmmodesav_);
    if (asksAtClose(chgflg) && askToSave())
        storeInBoardFile();
    // Set whether or not the close goes ahead.
    f.udstop = true;
    return !refuse;
}

// ---------------------------------------------------------------------------

namespace history {
void registerHismode()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Hismode::kName), [] {
        // The main window opens the data set first; the controls are then filled and the window is
        // shown modally over the main window.
        Form1& f = form1();
        f.openhismode();
        Hismode& h = hismode();
        h.hmdisplay();
        h.showModal(&f);
    });
}
} // namespace history

} // namespace tvx
