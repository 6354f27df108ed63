/*
 * Keeps the two alarm tables of one window and shows one alarm of each at a time. Each table's
 * values are elements of the data set and travel to the board, to the board file through the
 * hidden list didolist, and to the screen. The firmware version picks the layout, which decides
 * where each alarm's values start, how wide they are and how the delay is stored. Choosing another
 * alarm first stores the current one's controls (in edit mode), then moves the positions and
 * redraws. A read fetches table 1, then table 2, and shows them only if the window is loaded.
 */
#include "setup/alarms/didoalarms.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/scaling.h"
#include "app/titles.h"
#include "common/entrybox.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/wait.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace tvx {

using dido::Layout;

namespace {
// Commands 100 and 102 send tables 1 and 2, and 101 and 103 read them.
constexpr int kSend1 = 100;
constexpr int kRead1 = 101;
constexpr int kSend2 = 102;
constexpr int kRead2 = 103;
// One element per table value: table 1 first, then table 2.
constexpr int kElements = dido::kTable1 + dido::kTable2;

// Runs at static initialisation and registers the window's factory under kName. registerDidoalarms
// names it so that it stays referenced.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Didoalarms::kName), [] { return &didoalarms(); });
    return true;
}();

// The five alarm actions, used by lists 5 and 10 at indexes 0-4.
const QStringList& actionTexts()
{
    static const QStringList t = {QStringLiteral("OFF"), QStringLiteral("ON"), QStringLiteral("Dialout"),
                                  QStringLiteral("ON and Dialout"), QStringLiteral("OFF and Dialout")};
    return t;
}

// A stored value as the whole number the lists and bytes work with.
int wholeOf(const QString& text)
{
    // Rounds to even, so a stored "2.5" becomes 2 and "3.5" becomes 4.
    return static_cast<int>(roundEven(numval(text)));
}

double firmware()
{
    return form1().versionValue();
}
} // namespace

Didoalarms::Didoalarms() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("dido"))
{
    // The hidden list carries exactly as many items as the data set has elements.
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("didolist"), kElements}});
    publishRoutines({});
    // The routine names are published so they can be called by name.
    addRoutine(QStringLiteral("lddidovar"), [this] { lddidovar(); });
    addRoutine(QStringLiteral("progmanual"), [this] { progmanual(); });
}

Didoalarms::~Didoalarms() = default;

QComboBox* Didoalarms::alarmdat(int i)
{
    // Each accessor builds the form first, so the control it returns exists. An index outside
    // 0..kLists-1 gives nullptr.
    load();
    return i >= 0 && i < kLists ? alarmdat_[i] : nullptr;
}
QComboBox* Didoalarms::almnumber()
{
    load();
    return almnumber_;
}
QLineEdit* Didoalarms::didodelay()
{
    load();
    return didodelay_;
}
QLineEdit* Didoalarms::doaidelay()
{
    load();
    return doaidelay_;
}
QLineEdit* Didoalarms::doaisetpoint()
{
    load();
    return doaisetpoint_;
}
QCheckBox* Didoalarms::didoenb()
{
    load();
    return didoenb_;
}
QCheckBox* Didoalarms::doaienb()
{
    load();
    return doaienb_;
}

// ---------------------------------------------------------------------------
// The form

void Didoalarms::buildValues(QWidget* form, QBoxLayout* area)
{
    // Lists 0, 2, 4, 7, 9 and 11 get the widest minimum, lists 5 and 10 get 140, and the rest get
    // 90.
    auto list = [this, form](int i) {
        auto* c = new QComboBox(form);
        c->setObjectName(QStringLiteral("alarmdat") + QString::number(i));
        // Point lists wide, state lists narrow, action lists in between.
        const bool points = i == 0 || i == 2 || i == 4 || i == 7 || i == 9 || i == 11;
        c->setMinimumWidth(points ? 170 : i == 5 || i == 10 ? 140 : 90);
        c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        alarmdat_[i] = c;
        return c;
    };
    // A centred box of at most five characters that selects all on focus. After each change its
    // cursor moves to the end.
    auto entry = [form](const char* name) {
        auto* e = new QLineEdit(form);
        e->setObjectName(QString::fromLatin1(name));
        e->setAlignment(Qt::AlignCenter);
        e->setFixedWidth(70);
        limitTyping(e, 5);
        selectAllOnFocus(e);
        QObject::connect(e, &QLineEdit::textChanged, e,
                         [e](const QString& t) { e->setCursorPosition(static_cast<int>(t.size())); });
        return e;
    };
    auto heading = [](const char* text) {
        auto* l = new QLabel(QString::fromLatin1(text));
        l->setAlignment(Qt::AlignCenter);
        return l;
    };

    auto* top = new QHBoxLayout;
    auto* tables = new QVBoxLayout;

    // A table's frame: the headings over three list pairs, then a row for
    // the delay (and setpoint), the enable box and the Clear button.
    struct TableFrame {
        QGroupBox* frame;
        QHBoxLayout* row;
    };
    // Each heading spans two grid columns over one pair of lists. The left list of each pair holds
    // the pair's low part and the right list its high part, which is why table 2 passes 7 before
    // 6.
    auto tableFrame = [&](const char* name, const char* title, const char* const (&heads)[3],
                          const int (&lists)[6], const char* delayName, QLineEdit*& delay) {
        auto* frame = new QGroupBox(QString::fromLatin1(title), form);
        frame->setObjectName(QString::fromLatin1(name));
        auto* g = new QGridLayout(frame);
        for (int h = 0; h < 3; ++h)
            g->addWidget(heading(heads[h]), 0, 2 * h, 1, 2);
        for (int c = 0; c < 6; ++c)
            g->addWidget(list(lists[c]), 1, c);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Alarm Delay")));
        delay = entry(delayName);
        row->addWidget(delay);
        row->addSpacing(20);
        g->addLayout(row, 2, 0, 1, 6);
        tables->addWidget(frame);
        addValueFrame(frame);
        return TableFrame{frame, row};
    };
    // Adds the enable box and the Clear button to the table's bottom row, after its delay entry.
    auto finish = [](TableFrame t, const char* enbName, QCheckBox*& enb, const char* clrName) {
        enb = new QCheckBox(QStringLiteral("Enable Alarm"), t.frame);
        enb->setObjectName(QString::fromLatin1(enbName));
        t.row->addWidget(enb);
        t.row->addStretch(1);
        auto* clr = new QPushButton(QStringLiteral("Clear Alarms"), t.frame);
        clr->setObjectName(QString::fromLatin1(clrName));
        clr->setAutoDefault(false);
        t.row->addWidget(clr);
        return clr;
    };

    // Frame1: the first table. Frame2: the second; output, analog input /
    // mode, action.
    const TableFrame t1 = tableFrame("Frame1", "Digital Input / Digital Output Alarms",
                                     {"Digital Input", "Digital Output", "Alarm Action"}, {0, 1, 2, 3, 4, 5},
                                     "didodelay", didodelay_);
    QPushButton* clr1 = finish(t1, "didoenb", didoenb_, "clralarms");
    const TableFrame t2 = tableFrame("Frame2", "Digital Output / Temperature Setpoint Alarms",
                                     {"Digital Output", "Analog Input / Mode", "Alarm Action"},
                                     {7, 6, 9, 8, 11, 10}, "doaidelay", doaidelay_);
    // Only table 2 has a setpoint box, placed between its delay and its enable box.
    t2.row->addWidget(new QLabel(QStringLiteral("Alarm Setpoint")));
    doaisetpoint_ = entry("doaisetpoint");
    t2.row->addWidget(doaisetpoint_);
    t2.row->addSpacing(20);
    QPushButton* clr2 = finish(t2, "doaienb", doaienb_, "clrdoaialarms");
    top->addLayout(tables, 1);

    // Frame3: the alarm selector, always enabled.
    auto* frame3 = new QGroupBox(QStringLiteral("Alarm Number"), form);
    frame3->setObjectName(QStringLiteral("Frame3"));
    auto* v3 = new QVBoxLayout(frame3);
    v3->addWidget(new QLabel(QStringLiteral("Alarm Number")));
    almnumber_ = new QComboBox(frame3);
    almnumber_->setObjectName(QStringLiteral("almnumber"));
    v3->addWidget(almnumber_);
    v3->addStretch(1);
    top->addWidget(frame3, 0, Qt::AlignTop);
    area->addLayout(top);

    // activated fires only on a user's choice, so setting the index in code does not switch
    // alarms.
    connect(almnumber_, &QComboBox::activated, this, [this](int) { almnumber_Click(); });
    connect(clr1, &QPushButton::clicked, this, [this] { clralarms_Click(); });
    connect(clr2, &QPushButton::clicked, this, [this] { clrdoaialarms_Click(); });
    // A click writes value 1 of its table at once, with "1" for checked and "0" for unchecked. It
    // does not wait for lddidovar.
    connect(didoenb_, &QCheckBox::clicked, this,
            [this](bool on) { setDidat(1, on ? QStringLiteral("1") : QStringLiteral("0")); });
    connect(doaienb_, &QCheckBox::clicked, this,
            [this](bool on) { setDoaidat(1, on ? QStringLiteral("1") : QStringLiteral("0")); });
}

void Didoalarms::releaseControls()
{
    // Sets every stored control pointer to null, so no stored pointer is left to a released
    // control.
    for (QComboBox*& c : alarmdat_)
        c = nullptr;
    almnumber_ = nullptr;
    didodelay_ = doaidelay_ = doaisetpoint_ = nullptr;
    didoenb_ = doaienb_ = nullptr;
}

void Didoalarms::fillLists()
{
    auto fill = [](QComboBox* c, const QStringList& entries) {
        c->clear();
        c->addItems(entries);
        // Index -1 leaves the list blank until showPair or showData picks an entry.
        c->setCurrentIndex(-1);
    };
    const QStringList offOn = {QStringLiteral("OFF"), QStringLiteral("ON")};
    // Nine entries: the "none" text at index 0, then outputs 1-8.
    auto outputs = [](const QString& none) {
        QStringList l{none};
        for (int n = 1; n <= 8; ++n)
            l << titles::digiout(n);
        return l;
    };
    // Indexes 0-5: "Disable Alarm", four input titles and "DISABLE". lddidovar stores index 5 as
    // 0.
    QStringList inputs{QStringLiteral("Disable Alarm")};
    for (int n = 1; n <= 4; ++n)
        inputs << titles::dilog(n);
    inputs << QStringLiteral("DISABLE");
    QStringList analog{QStringLiteral("Disable")};
    for (int n = 1; n <= 8; ++n)
        analog << titles::alog(n);

    fill(alarmdat_[0], inputs);
    fill(alarmdat_[1], offOn);
    fill(alarmdat_[2], outputs(QStringLiteral("Disable")));
    fill(alarmdat_[3], offOn);
    fill(alarmdat_[4], outputs(QStringLiteral("Disable")));
    fill(alarmdat_[5], actionTexts());
    fill(alarmdat_[6], offOn);
    fill(alarmdat_[7], outputs(QStringLiteral("Disable Alarm")));
    fill(alarmdat_[8], {QStringLiteral("Disable"), QStringLiteral("Below"), QStringLiteral("Above")});
    fill(alarmdat_[9], analog);
    fill(alarmdat_[10], actionTexts());
    fill(alarmdat_[11], outputs(QStringLiteral("Disable")));
    QStringList alarms;
    // Entry n-1 is alarm n, which almnumber_Click turns back into alarm_.
    for (int n = 1; n <= dido::kAlarms; ++n)
        alarms << QStringLiteral("Alarm ") + QString::number(n);
    fill(almnumber_, alarms);
}

void Didoalarms::Form_Load()
{
    // Nothing is read or shown until a selection, a read or a Clear button.
    saveall()->setText(QStringLiteral("Edit"));
    // The window opens in browsing mode, so takeInFromControls collects nothing until Edit is
    // pressed.
    editflg = false;
    setPositions(1);
    fillLists();
}

bool Didoalarms::closeStep()
{
    // A Send that stored nothing keeps the changes until the user decides.
    askForUnstored();
    // Closing, in edit mode or not, lets the periodic refresh run again.
    form1().udstop = true;
    // Closing always goes ahead.
    return true;
}

// ---------------------------------------------------------------------------
// Showing and collecting

void Didoalarms::setPositions(int alarm)
{
    alarm_ = alarm;
    // didopos and doaipos become the first element of the alarm's values in table 1 and table 2.
    const Layout l = dido::screenLayout(firmware());
    didopos = dido::table1Pos(l, alarm);
    doaipos = dido::table2Pos(l, alarm);
}

void Didoalarms::showPair(int value, int bound, QComboBox* low, QComboBox* high)
{
    // A value the lists cannot show leaves them empty, so that no earlier
    // alarm's choices stand in for it.
    if (value < 0 || value > bound) {
        // Both lists are blanked, so the previous alarm's choices do not show under the new
        // alarm's number.
        low->setCurrentIndex(-1);
        high->setCurrentIndex(-1);
        return;
    }
    // The list entries come from splitPair's low and high parts. A part beyond its list's entries
    // blanks only that list.
    const dido::Pair p = dido::splitPair(value);
    low->setCurrentIndex(p.low < low->count() ? p.low : -1);
    high->setCurrentIndex(p.high < high->count() ? p.high : -1);
}

// A blank list reads as its first entry, 0.
int Didoalarms::indexOf(int list) const
{
    const int i = alarmdat_[list]->currentIndex();
    return i < 0 ? 0 : i;
}

QString Didoalarms::valueName(int k) const
{
    // Table 1's values, then table 2's; each alarm's pairs by the headings
    // over their lists.
    const Layout l = dido::screenLayout(firmware());
    // Example: k = kTable1 + 3 falls in table 2 with v = 3.
    const bool first = k <= dido::kTable1;
    const int v = first ? k : k - dido::kTable1;
    const QString table = first ? QStringLiteral("Digital Input / Digital Output Alarms")
                                : QStringLiteral("Digital Output / Temperature Setpoint Alarms");
    // Value 1 of each table is its enable. In layout A, value 2 is the table's single delay.
    if (v == 1)
        return table + QStringLiteral(" Enable Alarm");
    if (l == Layout::A && v == 2)
        return table + QStringLiteral(" Alarm Delay");
    // Layout B: a zero byte before each alarm's delay.
    static const char* const parts1[] = {"Digital Input", "Digital Output", "Alarm Action",
                                         "Spare Byte",    "Alarm Delay",    "Alarm Delay"};
    static const char* const parts2[] = {"Digital Output", "Analog Input / Mode", "Alarm Setpoint", "Alarm Setpoint",
                                         "Alarm Action",   "Spare Byte",          "Alarm Delay",    "Alarm Delay"};
    // The width is how many values one alarm takes. In layout B, for example, v = at + 2 of table
    // 1 names that alarm's Alarm Action.
    const int width = l == Layout::B ? (first ? 6 : 8) : (first ? 3 : 5);
    // Searches from the highest alarm down and names v by the first alarm whose range holds it.
    // Layout None skips the search, so every value other than the enable, and the layout A delay,
    // is a spare value.
    for (int n = dido::kAlarms; n >= 1 && l != Layout::None; --n) {
        const int at = first ? dido::table1Pos(l, n) : dido::table2Pos(l, n);
        if (v >= at && v < at + width)
            return table + QStringLiteral(" Alarm %1 ").arg(n) +
                   QLatin1String(first ? parts1[v - at] : parts2[v - at]);
    }
    return table + QStringLiteral(" Spare Value %1").arg(v);
}

void Didoalarms::showData()
{
    // The positions follow the firmware of the moment: a board file or a
    // board of another version may have come since the alarm was chosen.
    setPositions(alarm_);
    // Lists 1 to 11 that are blank are set to their first entry before the pairs are shown. List 0
    // is left as it is.
    const Layout l = dido::screenLayout(firmware());
    for (int i = 1; i < kLists; ++i)
        if (alarmdat_[i]->currentIndex() < 0)
            alarmdat_[i]->setCurrentIndex(0);
    if (l == Layout::A)
        didodelay_->setText(fmt(numval(didat(2)), u"00"));
    // An enable value other than 0 or 1 leaves the box as it was.
    if (numval(didat(1)) <= 1)
        didoenb_->setChecked(numval(didat(1)) == 1);
    if (numval(doaidat(1)) <= 1)
        doaienb_->setChecked(numval(doaidat(1)) == 1);

    // The pair at p+3 in layout B is a zero spare byte and is not shown.
    const int p = didopos;
    showPair(wholeOf(didat(p)), dido::kInputBound, alarmdat_[0], alarmdat_[1]);
    showPair(wholeOf(didat(p + 1)), dido::kOutputBound, alarmdat_[2], alarmdat_[3]);
    showPair(wholeOf(didat(p + 2)), dido::kActionBound, alarmdat_[4], alarmdat_[5]);
    if (l == Layout::B)
        didodelay_->setText(fmt(dido::joinDelay(wholeOf(didat(p + 4)), wholeOf(didat(p + 5))), u"00"));

    const int q = doaipos;
    if (l == Layout::A)
        doaidelay_->setText(fmt(numval(doaidat(2)), u"00"));
    showPair(wholeOf(doaidat(q)), dido::kOutputBound, alarmdat_[7], alarmdat_[6]);
    showPair(wholeOf(doaidat(q + 1)), dido::kOutputBound, alarmdat_[9], alarmdat_[8]);
    // The setpoint in the units of the analog input shown now.
    const int raw = dido::joinSetpoint(wholeOf(doaidat(q + 2)), wholeOf(doaidat(q + 3)));
    doaisetpoint_->setText(scaling().scale(indexOf(9), fmt(raw, u"00.0")));
    showPair(wholeOf(doaidat(q + 4)), dido::kActionBound, alarmdat_[11], alarmdat_[10]);
    if (l == Layout::B)
        doaidelay_->setText(fmt(dido::joinDelay(wholeOf(doaidat(q + 6)), wholeOf(doaidat(q + 7))), u"00"));

    // On the first show no alarm is chosen yet, so alarm 1 is selected and its Click runs.
    if (almnumber_->currentIndex() < 0) {
        almnumber_->setCurrentIndex(0);
        almnumber_Click();
    }
}

// A delay box still showing the two bytes it was filled from was not
// touched: those bytes go back as they came, whatever they read as.
bool Didoalarms::delayTyped(const QLineEdit* box, const QString& high, const QString& low) const
{
    // The delay is formatted exactly as showData formats it, so an untouched box compares equal.
    return box->text() != fmt(dido::joinDelay(wholeOf(high), wholeOf(low)), u"00");
}

void Didoalarms::lddidovar()
{
    // The positions are worked out again so the values go to the current alarm under the current
    // firmware's layout.
    load();
    setPositions(alarm_);
    const Layout l = dido::screenLayout(firmware());
    const int p = didopos;
    const int q = doaipos;
    auto num = [](long long v) { return QString::number(v); };
    if (l == Layout::A)
        setDidat(2, numstr(numval(didodelay_->text())));
    // List 0's index 5 ("DISABLE") and list 5's index 6 or higher are stored as 0. Every other
    // index goes straight into its half of the pair.
    const int input = indexOf(0) >= 5 ? 0 : indexOf(0); // "DISABLE" is stored as 0
    setDidat(p, num(dido::joinPair(input, indexOf(1))));
    setDidat(p + 1, num(dido::joinPair(indexOf(2), indexOf(3))));
    setDidat(p + 2, num(dido::joinPair(indexOf(4), indexOf(5) >= 6 ? 0 : indexOf(5))));
    if (l == Layout::B) {
        setDidat(p + 3, QStringLiteral("0"));
        // A delay that was not typed keeps its two stored bytes even if they do not round-trip
        // through the text.
        if (delayTyped(didodelay_, didat(p + 4), didat(p + 5))) {
            const dido::DelayBytes d = dido::splitDelay(numval(didodelay_->text()));
            setDidat(p + 4, num(d.high));
            setDidat(p + 5, num(d.low));
        }
    }
    if (l == Layout::A)
        setDoaidat(2, numstr(numval(doaidelay_->text())));
    setDoaidat(q, num(dido::joinPair(indexOf(7) >= 9 ? 0 : indexOf(7), indexOf(6))));
    setDoaidat(q + 1, num(dido::joinPair(indexOf(9), indexOf(8))));
    // The inverse of showData: the setpoint is unscaled through the chosen analog input, then
    // split into a low byte at q+2 and a high byte at q+3.
    const dido::SetpointBytes s =
        dido::splitSetpoint(numval(scaling().unscale(indexOf(9), doaisetpoint_->text())));
    setDoaidat(q + 2, num(s.low));
    setDoaidat(q + 3, num(s.high));
    setDoaidat(q + 4, num(dido::joinPair(indexOf(11), indexOf(10))));
    if (l == Layout::B) {
        // Table 2's spare byte in layout B is at q+5 and is always written as 0.
        setDoaidat(q + 5, QStringLiteral("0"));
        if (delayTyped(doaidelay_, doaidat(q + 6), doaidat(q + 7))) {
            const dido::DelayBytes d = dido::splitDelay(numval(doaidelay_->text()));
            setDoaidat(q + 6, num(d.high));
            setDoaidat(q + 7, num(d.low));
        }
    }
}

void Didoalarms::takeInFromControls()
{
    // Only what the user may have changed: in browsing mode the lists show
    // the tables and are not taken back.
    if (editflg)
        lddidovar();
}

void Didoalarms::progmanual()
{
    // The controls are stored into the tables and then into the hidden list, so a board file
    // written next carries them.
    takeInFromControls();
    dbload();
    // Lets pending events run before the caller continues.
    tvx::doEvents();
}

void Didoalarms::almnumber_Click()
{
    load();
    const int k = almnumber_->currentIndex();
    // The alarm being left is stored before the positions move. Doing it later would write its
    // controls into the new alarm's values.
    progmanual();
    if (!isLoaded())
        return;
    // Index 2 ("Alarm 3") selects alarm 3. No selection falls back to alarm 1.
    setPositions(k < 0 ? 1 : k + 1);
    display();
}

void Didoalarms::clralarms_Click()
{
    // Every value of table 1 becomes 0, including its enable and the delay bytes of every alarm.
    for (int i = 1; i <= dido::kTable1; ++i)
        setDidat(i, QStringLiteral("0"));
    display();
}

void Didoalarms::clrdoaialarms_Click()
{
    for (int i = 1; i <= dido::kTable2; ++i)
        setDoaidat(i, QStringLiteral("0"));
    display();
}

// ---------------------------------------------------------------------------
// Board file and board

void Didoalarms::dbload()
{
    // A leading empty item makes each table 1-based: t1[i] is value i.
    QStringList t1{QString()}, t2{QString()};
    for (int i = 1; i <= dido::kTable1; ++i)
        t1 << didat(i);
    for (int i = 1; i <= dido::kTable2; ++i)
        t2 << doaidat(i);
    // listOrder arranges both tables into didolist by the firmware's layout.
    fillList(hiddenList(QStringLiteral("didolist")), dido::listOrder(t1, t2, firmware()));
}

void Didoalarms::dbopen()
{
    QListWidget* list = hiddenList(QStringLiteral("didolist"));
    QStringList items;
    for (int i = 0; i < list->count(); ++i)
        items << listItem(list, i);
    // The arrays start from the current values, so fromList works over the tables as they stand.
    QStringList t1(dido::kTable1 + 1), t2(dido::kTable2 + 1);
    for (int i = 1; i <= dido::kTable1; ++i)
        t1[i] = didat(i);
    for (int i = 1; i <= dido::kTable2; ++i)
        t2[i] = doaidat(i);
    dido::fromList(items, firmware(), t1, t2);
    for (int i = 1; i <= dido::kTable1; ++i)
        setDidat(i, t1[i]);
    for (int i = 1; i <= dido::kTable2; ++i)
        setDoaidat(i, t2[i]);
}

std::vector<DataSetPattern::SendFrame> Didoalarms::sendFrames()
{
    // A firmware with no send layout sends nothing.
    const Layout l = dido::sendLayout(firmware());
    if (l == Layout::None)
        return {};
    SendFrame f1{kSend1, {}}, f2{kSend2, {}};
    // Only as many values as the layout's table holds are sent, counted from value 1.
    for (int i = 1; i <= dido::tableSize(l, 1); ++i)
        f1.values << didat(i);
    for (int i = 1; i <= dido::tableSize(l, 2); ++i)
        f2.values << doaidat(i);
    return {f1, f2};
}

void Didoalarms::receiveDataSet()
{
    Form1& f = form1();
    // The version is checked first, so the read layout follows the board that answers.
    f.version_chk();
    const Layout l = dido::readLayout(f.versionValue());
    if (l == Layout::None)
        return;
    // The first exchange that fails ends the read; a good first table stays.
    const int n1 = dido::tableSize(l, 1);
    // The reply is the table plus six bytes. Value i is at byte 4+i, so value 1 is at byte 5.
    if (!exchange(kRead1, {}, n1 + 6))
        return;
    for (int i = 1; i <= n1; ++i)
        setDidat(i, QString::number(rxd()[4 + i]));
    const int n2 = dido::tableSize(l, 2);
    if (!exchange(kRead2, {}, n2 + 6))
        return;
    for (int i = 1; i <= n2; ++i)
        setDoaidat(i, QString::number(rxd()[4 + i]));
    // The tables are filled even when the window is not loaded. They are shown only if it is.
    if (isLoaded())
        display();
}

// ---------------------------------------------------------------------------

void registerDidoalarms()
{
    (void)kRegistered;
    // Opening runs opendidoalarm, shows the data, then runs the window modally over the main form.
    openers::setOpener(QString::fromLatin1(Didoalarms::kName), [] {
        Form1& f = form1();
        f.opendidoalarm();
        Didoalarms& d = didoalarms();
        d.didodisplay();
        d.showModal(&f);
    });
}

} // namespace tvx
