/*
 * Edits the pushbutton override data set one output at a time. Element 1 is the enable shared by
 * every output, and output n keeps its sensor input in element 2n and its override minutes in 2n+1
 * (output 3 uses elements 6 and 7). The step wiring walks the outputs. showData fills the controls
 * for the output on screen and records their texts. takeInFromControls stores only the texts
 * changed since then, and only when they fit. idiotproof then checks every stored value before the
 * whole set goes to the board in one frame.
 */
#include "setup/schedules/pboverride.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/stepwindow.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "common/entrybox.h"
#include "common/numtext.h"
#include "setup/schedules/overridedata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kSendCmd = 49;
constexpr int kReadCmd = 50;
// Used as the expected reply length of the single read frame.
constexpr int kReplyLength = 23;
constexpr int kZero = 9; // the "Zero" entry of the sensor list
const QString kHint = QStringLiteral("Hint: Enter Pushbutton Override data for Output  #");

// Registers the window under kName during static initialization; registerPboverride names
// kRegistered so that this initializer is referenced.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Pboverride::kName), [] { return &pboverride(); });
    return true;
}();
} // namespace

Pboverride::Pboverride() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("pb"))
{
    // The hidden list gets one entry per element of the data set.
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("pbList"), kElements}});
    publishRoutines({QStringLiteral("pbassignout"), QStringLiteral("ldpbvar"), true});

    // Callbacks in order: take in the screen and report whether it fit, select option button n
    // when it exists, the hint label, the hint text, and the save routine of form1.
    stepwindow::wire(steps_, *this,
                     {[this] {
                          takeIn();
                          return screenFits_;
                      },
                      [this](int n) {
                          if (options_[n])
                              options_[n]->setChecked(true);
                      },
                      [this] { return hint_; }, kHint, [] { return form1().savepboverride(); }});
}

Pboverride::~Pboverride() = default;

QRadioButton* Pboverride::pbOption(int n)
{
    // Each accessor loads the window first, so the control it returns exists; pbOption gives null
    // for n outside 1 to kOutputs.
    load();
    return n >= 1 && n <= kOutputs ? options_[n] : nullptr;
}
QRadioButton* Pboverride::pbenable()
{
    load();
    return enable_;
}
QRadioButton* Pboverride::pbdisable()
{
    load();
    return disable_;
}
QComboBox* Pboverride::inputlist()
{
    load();
    return inputlist_;
}
QLineEdit* Pboverride::pbText2()
{
    load();
    return sensor_;
}
QLineEdit* Pboverride::pbtext3()
{
    load();
    return minutes_;
}
QCheckBox* Pboverride::copyenb()
{
    load();
    return copy_;
}

// ---------------------------------------------------------------------------
// The form

void Pboverride::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;
    auto* outputs = new QGroupBox(QStringLiteral("Output in Process"), form);
    outputs->setObjectName(QStringLiteral("Frame2"));
    auto* ov = new QVBoxLayout(outputs);
    for (int n = 1; n <= kOutputs; ++n) {
        auto* b = new QRadioButton(QStringLiteral("Output ") + QString::number(n), outputs);
        b->setObjectName(QStringLiteral("pbOption") + QString::number(n));
        b->setMinimumWidth(180);
        connect(b, &QRadioButton::clicked, this, [this, n] { pbOption_Click(n); });
        options_[n] = b;
        ov->addWidget(b);
    }
    ov->addStretch(1);
    top->addWidget(outputs);

    auto* setup = new QGroupBox(QStringLiteral("Pushbutton Override Setup"), form);
    setup->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(setup);
    disable_ = new QRadioButton(QStringLiteral("Disable"), setup);
    disable_->setObjectName(QStringLiteral("pbdisable"));
    enable_ = new QRadioButton(QStringLiteral("Enable"), setup);
    enable_->setObjectName(QStringLiteral("pbenable"));
    g->addWidget(disable_, 0, 0);
    g->addWidget(enable_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("Sensor Input"), setup), 1, 0);
    inputlist_ = new QComboBox(setup);
    inputlist_->setObjectName(QStringLiteral("inputlist"));
    inputlist_->setEditable(true);
    inputlist_->setMinimumWidth(180);
    connect(inputlist_, &QComboBox::activated, this, [this](int index) { inputlist_Click(index); });
    g->addWidget(inputlist_, 1, 1);
    sensor_ = new QLineEdit(setup);
    sensor_->setObjectName(QStringLiteral("pbText2"));
    sensor_->setFixedWidth(26);
    sensor_->setReadOnly(true);
    limitTyping(sensor_, 1);
    g->addWidget(sensor_, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Override Time"), setup), 2, 0);
    minutes_ = new QLineEdit(setup);
    minutes_->setObjectName(QStringLiteral("pbtext3"));
    minutes_->setFixedWidth(46);
    limitTyping(minutes_, 3);
    selectAllOnFocus(minutes_);
    connect(minutes_, &QLineEdit::textChanged, this,
            [this](const QString& text) { minutes_->setCursorPosition(static_cast<int>(text.size())); });
    g->addWidget(minutes_, 2, 1, Qt::AlignLeft);
    g->addWidget(new QLabel(QStringLiteral("minutes"), setup), 2, 2);
    top->addWidget(setup, 1);
    addValueFrame(setup);
    area->addLayout(top);

    // The wizard's own controls, hidden as designed.
    const stepwindow::Row row =
        stepwindow::addHiddenRow(form, area, QStringLiteral("pbprev"), QStringLiteral("pbdone"),
                                 QStringLiteral("Copy Enabled"), QStringLiteral("pbhint"),
                                 QStringLiteral("Hint: Press the Next button to Start !"));
    copy_ = row.copy;
    hint_ = row.hint;
    connect(row.back, &QPushButton::clicked, this, [this] { pbprev_Click(); });
    connect(row.next, &QPushButton::clicked, this, [this] { pbdone_Click(); });
}

void Pboverride::releaseControls()
{
    // Forgets every control pointer set by buildValues, so no pointer is left to a control of an
    // earlier window.
    for (auto*& b : options_)
        b = nullptr;
    enable_ = disable_ = nullptr;
    inputlist_ = nullptr;
    sensor_ = minutes_ = nullptr;
    copy_ = nullptr;
    hint_ = nullptr;
}

void Pboverride::Form_Load()
{
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    assignout();
    loadinputlist();
    errflg = 0;
    // The loaded texts are the baseline that takeInFromControls compares against; without it, the
    // first take-in would count the loaded texts as edits.
    shownSensor_ = sensor_->text();
    shownMinutes_ = minutes_->text();
    // The step position is reset each time the window opens.
    named_.opening([this] { steps_.reset(); });
}

void Pboverride::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        options_[n]->setText(titles::digiout(n));
}

// ---------------------------------------------------------------------------
// The output on screen

void Pboverride::showData()
{
    const int n = steps_.shown();
    const double enable = numval(dat(1));
    // An enable other than 0 or 1 leaves both buttons as they were.
    if (enable == 0)
        disable_->setChecked(true);
    else if (enable == 1)
        enable_->setChecked(true);
    minutes_->setText(overrides::minutesText(numval(dat(2 * n + 1))));
    // The sensor is rounded and only inputs 1-8 keep their number; anything else reads as input 0,
    // which maps to the "Zero" entry. For example, sensor 3 selects texts[2] and sensor 0 selects
    // texts[8].
    const double sensor = roundEven(numval(dat(2 * n)));
    const int input = sensor >= 1 && sensor <= 8 ? static_cast<int>(sensor) : 0;
    const QStringList& texts = inputTexts();
    const int entry = input == 0 ? kZero : input;
    // A sensor number that names no input shows as it is, with no title
    // chosen, so that the user sees what to mend.
    if (!strayOf(2 * n).isEmpty()) {
        inputlist_->setCurrentIndex(-1);
        inputlist_->setEditText(QString());
        sensor_->setText(numstr(numval(dat(2 * n))));
    } else {
        // Guards against an input list shorter than the chosen entry.
        if (entry - 1 < texts.size())
            inputlist_->setCurrentText(texts[entry - 1]);
        sensor_->setText(QString::number(input));
    }
    // Taken after the controls are filled, so only later typing counts as an edit.
    shownSensor_ = sensor_->text();
    shownMinutes_ = minutes_->text();
    screenFits_ = true;
    nameStrays();
}

void Pboverride::nameStrays()
{
    // The values of this output (and the enable every output shows) that no
    // send would take are named once.
    const int n = steps_.shown();
    // Checks only the enable and the two values of the output on screen.
    const QString named = named_.shown(
        *this, {1, 2 * n, 2 * n + 1}, [this](int k) { return strayOf(k); }, [this](int k) { return dat(k); });
    if (!named.isEmpty())
        tell(*this, named, invalidIcon());
}

void Pboverride::inputlist_Click(int index)
{
    // The number of the chosen title; with equal titles the higher input
    // wins, and an input titled "Zero" reads as none.
    const QStringList& texts = inputTexts();
    // An index outside the list leaves the sensor box unchanged, as does a negative number from
    // chosenNumber.
    if (index < 0 || index >= texts.size())
        return;
    const int number = titles::chosenNumber(texts, texts[index]);
    if (number >= 0)
        sensor_->setText(QString::number(number));
}

void Pboverride::takeInFromControls()
{
    // The screen goes into the data set only when it passes the check: a
    // refused value is never stored.
    // Only the values the user changed are taken: a stored value out of
    // range stays as it is until the user mends it.
    const int n = steps_.shown();
    // An edit is detected by comparing texts, so retyping the shown value counts as no edit.
    const bool sensorEdited = sensor_->text() != shownSensor_;
    const bool minutesEdited = minutes_->text() != shownMinutes_;
    const QString sensor = numstr(numval(sensor_->text()));
    const QString minutes = numstr(numval(minutes_->text()));
    const Range s = rangeOf(2 * n);
    const Range m = rangeOf(2 * n + 1);
    const double sv = numval(sensor);
    const double mv = numval(minutes);
    // Example: minutes edited to 300 exceeds the 0-255 range, so screenFits_ becomes false and
    // neither value is stored.
    screenFits_ = (!sensorEdited || (sv >= s.lo && sv <= s.hi)) &&
                  (!minutesEdited || (mv >= m.lo && mv <= m.hi && toByte(mv)));
    if (!screenFits_)
        return;
    if (sensorEdited)
        setDat(2 * n, sensor);
    if (minutesEdited)
        setDat(2 * n + 1, minutes);
    // The enable is written from whichever button is checked, whether or not it changed; with
    // neither checked it stays as stored.
    if (enable_->isChecked())
        setDat(1, QStringLiteral("1"));
    else if (disable_->isChecked())
        setDat(1, QStringLiteral("0"));
}

void Pboverride::refuse(const QString& detail)
{
    stepwindow::refuse(errflg, detail, invalidIcon());
}

bool Pboverride::idiotproof()
{
    errflg = 0;
    // A screen that did not fit is refused with no detail.
    if (!screenFits_) {
        refuse(QString());
        return false;
    }
    // A value stored for an output not on screen is named, so that the user
    // knows which output to mend.
    for (int k : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 1}) {
        if (const QString d = strayOf(k); !d.isEmpty()) {
            refuse(d);
            return false;
        }
    }
    return true;
}

QString Pboverride::strayOf(int k) const
{
    const double v = numval(dat(k));
    // The enable is checked only for fitting a byte, not against a range.
    if (k == 1)
        return toByte(v) ? QString() : QStringLiteral("Enable is ") + numstr(v);
    // Example: k = 7 holding 300 is outside 0-255 and is named "Output 3 override time", because k
    // / 2 gives the output for both 2n and 2n + 1.
    const Range r = rangeOf(k);
    if (v >= r.lo && v <= r.hi && toByte(v))
        return {};
    return stepwindow::outOfRange(QStringLiteral("Output ") + QString::number(k / 2) +
                                      (k % 2 == 0 ? QStringLiteral(" sensor input") : QStringLiteral(" override time")),
                                  v, 0, r.hi);
}

bool Pboverride::checkPress()
{
    // The check runs through the step wiring with this window's fit flag, full check and stray
    // naming.
    return stepwindow::checkPress(*this, screenFits_, [this] { return idiotproof(); }, [this] { nameStrays(); },
                                  invalidIcon());
}

DataSetPattern::Range Pboverride::rangeOf(int k) const
{
    // Even elements from 2 up are sensor inputs, limited to 0-8; the enable and the minutes take
    // 0-255.
    if (k >= 2 && k % 2 == 0)
        return {0, 8};
    return {0, 255};
}

void Pboverride::pbOption_Click(int n)
{
    // "Copy Enabled": the output on screen goes into the chosen one as well.
    stepwindow::pick(steps_, *this, n, copy_, [this](int from, int to) {
        setDat(2 * to, dat(2 * from));
        setDat(2 * to + 1, dat(2 * from + 1));
    });
}

void Pboverride::pbdone_Click()
{
    load();
    steps_.next();
    // dbload runs only if the window is still loaded after the step.
    if (isLoaded())
        dbload();
}

void Pboverride::pbprev_Click()
{
    load();
    steps_.back();
}

// ---------------------------------------------------------------------------
// Frames

QString Pboverride::valueName(int k) const
{
    if (k == 1)
        return QStringLiteral("Pushbutton Override Enable");
    return QStringLiteral("Output %1 %2").arg(k / 2).arg(k % 2 == 0 ? u"Sensor Input" : u"Override Time");
}

std::vector<DataSetPattern::SendFrame> Pboverride::sendFrames()
{
    // A single frame carries the whole data set.
    return {{kSendCmd, dataSet()}};
}

std::vector<DataSetPattern::ReadFrame> Pboverride::readFrames()
{
    // The read frame sends no data and expects kReplyLength bytes back.
    return {{kReadCmd, {}, kReplyLength}};
}

void Pboverride::sendDataSet()
{
    DataSetPattern::sendDataSet();
    // errflg is cleared after the base send, whatever it held before.
    errflg = 0;
}

void Pboverride::receiveDataSet()
{
    DataSetPattern::receiveDataSet();
    // errflg is likewise cleared after the base receive.
    errflg = 0;
}

// ---------------------------------------------------------------------------

void registerPboverride()
{
    (void)kRegistered;
    // The opener opens the window through form1, assigns the outputs, then shows it modally over
    // form1.
    openers::setOpener(QString::fromLatin1(Pboverride::kName), [] {
        Form1& f = form1();
        f.openpboverride();
        Pboverride& w = pboverride();
        w.pbassignout();
        w.showModal(&f);
    });
}

} // namespace tvx
