/*
 * The alarm window's data set has two parts: a table of kTable values (the mode in dat(1), the
 * output in dat(2), then each alarm's values), and a byte block ado_ of dial-out settings and
 * status. steps_ picks the alarm on screen. showData fills the controls from the table, and
 * takeInFromControls writes them back only when the setpoint fits. idiotproof and strayOf refuse
 * values that no send could carry. dbload and dbopen move the table and the first kStoredDialOut
 * block bytes to and from hidden board-file lists. sendDataSet and receiveDataSet exchange the
 * table (commands 39 and 40) and the block (82 and 83). showing_ keeps the control handlers from
 * writing back values while they are being displayed.
 */
#include "setup/alarms/alarm.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/stepwindow.h"
#include "app/scaling.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "common/entrybox.h"
#include "common/format.h"
#include "common/numtext.h"
#include "setup/alarms/alarmdata.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <vector>

namespace tvx {

namespace {
constexpr int kSendTable = 39;
constexpr int kReadTable = 40;
constexpr int kSendDialOut = 82;
constexpr int kReadDialOut = 83;
constexpr int kFlags = 58; // bit 0 "Dial Prefix", bit 1 "Dail Area Code"
const QString kHint = QStringLiteral("Hint: Enter Alarm  #");
const QString kUpgrade = QStringLiteral("Upgrade Firmware");

// Runs at static initialization and registers the window under kName. registerAlarm names the
// value so that its definition is used.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Alarm::kName), [] { return &alarmWindow(); });
    return true;
}();

// The text form in which a check box's state is stored in ado_.
QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// Every table value starts as "0". The hidden lists alList and adolist are the board file's copies
// of the table and of the dial-out block.
Alarm::Alarm() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("al"))
{
    setElementCount(kTable);
    for (int k = 1; k <= kTable; ++k)
        setDat(k, QStringLiteral("0"));
    setHiddenLists({{QStringLiteral("alList"), alarmdata::kItems}, {QStringLiteral("adolist"), alarmdata::kStoredDialOut}});
    publishRoutines({QString(), QStringLiteral("ldalvar"), false});
    addRoutine(QStringLiteral("loadinputlist"), [this] { loadinputlist(); });
    // The opener's copy of the alarm on display: the display that follows
    // shows it.
    addRoutine(QStringLiteral("loadtempvar"), [] {});

    // The callbacks, in order: take in the screen and report whether it fit; check alarm n's radio
    // button; return the hint label; save the alarm.
    stepwindow::wire(steps_, *this,
                     {[this] {
                          takeIn();
                          return screenFits_;
                      },
                      [this](int n) {
                          if (alarms_[n])
                              alarms_[n]->setChecked(true);
                      },
                      [this] { return hint_; }, kHint, [] { return form1().savealarm(); }});
}

Alarm::~Alarm() = default;

double Alarm::firmware() const
{
    return form1().versionValue();
}

// Puts an empty entry at index 0, so that t[k] and dat(k) name the same value.
QStringList Alarm::table() const
{
    return QStringList{QString()} + dataSet();
}

// ado_ is used from index 1. Byte 0 and any byte past the block are ignored.
void Alarm::setAdo(int byte, const QString& v)
{
    if (byte >= 1 && byte < ado_.size())
        ado_[byte] = v;
}

// load() comes first so that the radio buttons exist. Any number outside 1 to kAlarms gives null.
QRadioButton* Alarm::alarmOption(int n)
{
    load();
    return n >= 1 && n <= alarmdata::kAlarms ? alarms_[n] : nullptr;
}
QRadioButton* Alarm::option(const QString& name)
{
    return control<QRadioButton>(name);
}
QComboBox* Alarm::inputlist()
{
    return control<QComboBox>(QStringLiteral("inputlist"));
}
QComboBox* Alarm::outputlist()
{
    return control<QComboBox>(QStringLiteral("outputlist"));
}
QLineEdit* Alarm::box(const QString& name)
{
    return control<QLineEdit>(name);
}
QCheckBox* Alarm::check(const QString& name)
{
    return control<QCheckBox>(name);
}
QLabel* Alarm::alarmstat()
{
    return control<QLabel>(QStringLiteral("alarmstat"));
}

// ---------------------------------------------------------------------------
// The form

void Alarm::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;
    auto* alarms = new QGroupBox(QStringLiteral("Alarm in Process"), form);
    alarms->setObjectName(QStringLiteral("Frame2"));
    auto* av = new QVBoxLayout(alarms);
    for (int n = 1; n <= alarmdata::kAlarms; ++n) {
        auto* b = new QRadioButton(QStringLiteral("Alarm ") + QString::number(n), alarms);
        // Alarm n is named alOption(4 + n), so alarm 1 is alOption5. This keeps it clear of
        // alOption1-4, which the type and mode options use.
        b->setObjectName(QStringLiteral("alOption") + QString::number(4 + n));
        connect(b, &QRadioButton::clicked, this, [this, n] { alOption_Click(n); });
        alarms_[n] = b;
        av->addWidget(b);
    }
    av->addStretch(1);
    top->addWidget(alarms);

    auto* settings = new QGroupBox(QStringLiteral("Analog Input Alarms Settings"), form);
    settings->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(settings);
    auto* mode = new QGroupBox(QStringLiteral("Alarm Enable"), settings);
    mode->setObjectName(QStringLiteral("Frame4"));
    auto* mv = new QVBoxLayout(mode);
    // Only the option being turned on writes anything. It stores 2 for global, 1 for local or 0
    // for disabled in dat(1).
    auto modeOption = [&](const char* name, const char* text, int value) {
        auto* b = new QRadioButton(QString::fromLatin1(text), mode);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QRadioButton::toggled, this, [this, value](bool on) {
            if (!on)
                return;
            setDat(1, QString::number(value));
            // Global alarms go out on the board's own output.
            if (QComboBox* out = outputlist())
                out->setEnabled(value != 2);
        });
        mv->addWidget(b);
    };
    modeOption("Option1", "Enable Global Alarms", 2);
    modeOption("alOption3", "Enable Local Alarms", 1);
    modeOption("alOption4", "Disable", 0);
    g->addWidget(mode, 0, 0, 3, 1);

    auto* inLabel = new QLabel(QStringLiteral("Universal Inputs"), settings);
    g->addWidget(inLabel, 0, 1);
    auto* in = new QComboBox(settings);
    in->setObjectName(QStringLiteral("inputlist"));
    in->setMinimumWidth(170);
    connect(in, &QComboBox::activated, this, [this](int i) { inputlist_Click(i); });
    g->addWidget(in, 0, 2);
    auto* inNumber = new QLineEdit(settings);
    inNumber->setObjectName(QStringLiteral("altext1"));
    inNumber->setFixedWidth(26);
    inNumber->setReadOnly(true);
    g->addWidget(inNumber, 0, 3);

    g->addWidget(new QLabel(QStringLiteral("Alarm Output"), settings), 1, 1);
    auto* out = new QComboBox(settings);
    out->setObjectName(QStringLiteral("outputlist"));
    out->setEditable(true); // shows "Zero" for no output, though no entry holds it
    out->setMinimumWidth(170);
    connect(out, &QComboBox::activated, this, [this](int i) { outputlist_Click(i); });
    g->addWidget(out, 1, 2);
    auto* outNumber = new QLineEdit(settings);
    outNumber->setObjectName(QStringLiteral("altext3"));
    outNumber->setFixedWidth(26);
    outNumber->setReadOnly(true);
    g->addWidget(outNumber, 1, 3);

    auto* type = new QGroupBox(settings);
    type->setObjectName(QStringLiteral("Frame5"));
    auto* tv = new QVBoxLayout(type);
    // These type options have no handlers. takeInFromControls reads which one is checked.
    for (auto [name, text] : {std::pair{"alOption2", "Alarm Below Sepoint"},
                              {"alOption1", "Alarm Above Setpoint"},
                              {"aldisable", "Disable Individual Alarms"}}) {
        auto* b = new QRadioButton(QString::fromLatin1(text), type);
        b->setObjectName(QString::fromLatin1(name));
        tv->addWidget(b);
    }
    g->addWidget(type, 3, 0, 1, 2);
    g->addWidget(new QLabel(QStringLiteral("Setpoint"), settings), 3, 2, Qt::AlignRight);
    auto* setpoint = new QLineEdit(settings);
    setpoint->setObjectName(QStringLiteral("altext2"));
    setpoint->setFixedWidth(64);
    limitTyping(setpoint, 5);
    selectAllOnFocus(setpoint);
    // Moves the cursor to the end after each change, including the text that showData sets.
    connect(setpoint, &QLineEdit::textChanged, this,
            [setpoint](const QString& text) { setpoint->setCursorPosition(static_cast<int>(text.size())); });
    g->addWidget(setpoint, 3, 3);
    top->addWidget(settings, 1);
    addValueFrame(settings);
    area->addLayout(top);

    // Alarm status and its reset.
    auto* status = new QHBoxLayout;
    status->addWidget(new QLabel(QStringLiteral("Global Alarm Status"), form));
    auto* stat = new QLabel(QStringLiteral("None"), form);
    stat->setObjectName(QStringLiteral("alarmstat"));
    stat->setAutoFillBackground(true);
    stat->setMinimumWidth(120);
    stat->setFrameShape(QFrame::Panel);
    status->addWidget(stat);
    auto* ack = new QPushButton(QStringLiteral("Reset Alarm"), form);
    ack->setObjectName(QStringLiteral("alarmack"));
    ack->setAutoDefault(false);
    connect(ack, &QPushButton::clicked, this, [this] { alarmack_Click(); });
    status->addWidget(ack);
    status->addStretch(1);
    area->addLayout(status);

    // The dial-out settings, hidden as designed.
    auto* dial = new QGroupBox(QStringLiteral("Alarm DialOut Settings"), form);
    dial->setObjectName(QStringLiteral("Frame3"));
    auto* d = new QGridLayout(dial);
    auto* enable = new QCheckBox(QStringLiteral("Alarm Dialout Enable"), dial);
    enable->setObjectName(QStringLiteral("adoenb"));
    // Writes block byte 3 only on a user's toggle, not while showDialOut is setting the box.
    connect(enable, &QCheckBox::toggled, this, [this](bool on) {
        if (!showing_)
            setAdo(3, flag(on));
    });
    d->addWidget(enable, 0, 0, 1, 2);
    // The number of characters each box ado0-ado5 takes: redial 2, pager code, prefix 1, area code
    // 3, then 3 and 4 for the pager number.
    const int chars[] = {2, alarmdata::kPagerMax, 1, 3, 3, 4};
    for (int i = 0; i <= 5; ++i) {
        auto* b = new QLineEdit(dial);
        b->setObjectName(QStringLiteral("ado") + QString::number(i));
        limitTyping(b, chars[i]);
        selectAllOnFocus(b);
        connect(b, &QLineEdit::textChanged, this, [this, i](const QString& text) { dialOutEdited(i, text); });
        d->addWidget(b, 1 + i, 1);
    }
    d->addWidget(new QLabel(QStringLiteral("Redial Every"), dial), 1, 0);
    d->addWidget(new QLabel(QStringLiteral("Enter Pager Code (Up to 40 digits)"), dial), 2, 0);
    d->addWidget(new QLabel(QStringLiteral("Prefix  Area Code      Pager Number"), dial), 3, 0);
    // Bit 1 is the prefix and bit 2 the area code, both in block byte kFlags. The boxes sit in
    // grid rows 8 and 9.
    for (auto [name, text, bit] : {std::tuple{"prefixenb1", "Dial Prefix", 1}, {"areaenb1", "Dail Area Code", 2}}) {
        auto* c = new QCheckBox(QString::fromLatin1(text), dial);
        c->setObjectName(QString::fromLatin1(name));
        connect(c, &QCheckBox::toggled, this, [this, bit](bool on) {
            if (showing_)
                return;
            // Reads the flags byte as it is now and sets or clears only this box's bit. For
            // example, flags 3 with the area code turned off gives 3 & ~2 = 1.
            const int v = static_cast<int>(numval(ado(kFlags)));
            setAdo(kFlags, QString::number(on ? (v | bit) : (v & ~bit)));
        });
        d->addWidget(c, 7 + bit, 0);
    }
    area->addWidget(dial);
    // firstEditPress enables the frame only for firmware 17 or later.
    dial->setEnabled(false);
    dial->hide();
    dialOutFrame_ = dial;

    // The wizard's own controls, hidden as designed.
    const stepwindow::Row row =
        stepwindow::addHiddenRow(form, area, QStringLiteral("alprev"), QStringLiteral("aldone"),
                                 QStringLiteral("Copy Disabled"), QStringLiteral("alhint"), kHint + QStringLiteral("0"));
    QCheckBox* copy = row.copy;
    connect(copy, &QCheckBox::toggled, copy,
            [copy](bool on) { copy->setText(on ? QStringLiteral("Copy Enabled") : QStringLiteral("Copy Disabled")); });
    hint_ = row.hint;
    connect(row.back, &QPushButton::clicked, this, [this] { alprev_Click(); });
    connect(row.next, &QPushButton::clicked, this, [this] { aldone_Click(); });
}

// Clears the pointers to the form's controls, so that later calls find null in place of widgets
// that are gone.
void Alarm::releaseControls()
{
    for (auto*& b : alarms_)
        b = nullptr;
    dialOutFrame_ = nullptr;
    hint_ = nullptr;
}

void Alarm::Form_Load()
{
    // The dial flags belong to the window on screen: a new window starts
    // with both off.
    setAdo(kFlags, QStringLiteral("0"));
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    errflg = 0;
    // Fills the input list before its box is read, so that shownInput_ holds the displayed text.
    loadinputlist();
    // The starting point against which takeInFromControls tells whether the user chose an input.
    shownInput_ = box(QStringLiteral("altext1"))->text();
    named_.opening([this] { steps_.reset(); });
}

// Fills the output list with kAlarms output titles. outputlist_Click builds the same list again to
// turn a row into a number.
void Alarm::loadinputlist()
{
    load();
    DataSetPattern::loadinputlist();
    QComboBox* out = outputlist();
    out->clear();
    for (int n = 1; n <= alarmdata::kAlarms; ++n)
        out->addItem(titles::digiout(n));
}

// ---------------------------------------------------------------------------
// The alarm on screen

void Alarm::showData()
{
    const double fw = firmware();
    const QStringList t = table();
    const int n = steps_.shown();
    const int start = alarmdata::alarmStart(n, fw);

    // A mode other than 0, 1 or 2 leaves the mode options as they were.
    switch (static_cast<int>(numval(dat(1)))) {
    case 0: option(QStringLiteral("alOption4"))->setChecked(true); break;
    case 1: option(QStringLiteral("alOption3"))->setChecked(true); break;
    case 2: option(QStringLiteral("Option1"))->setChecked(true); break;
    default: break;
    }

    // The input is rounded first. Any value outside 1-8 counts as 0 (no input), and the setpoint
    // is scaled by that input.
    const double inputValue = roundEven(numval(t.value(start)));
    const int input = inputValue >= 1 && inputValue <= 8 ? static_cast<int>(inputValue) : 0;
    const double raw = alarmdata::rawSetpoint(t, n, fw);
    const double shown = numval(scaling().scale(input, numstr(raw)));
    // Type 1 shows "below" and type 2 shows "above". Any other type, such as 0 or 3, shows
    // "disable".
    const int type = static_cast<int>(numval(t.value(start + 1)));
    option(type == 1 ? QStringLiteral("alOption2")
                     : type == 2 ? QStringLiteral("alOption1") : QStringLiteral("aldisable"))
        ->setChecked(true);
    box(QStringLiteral("altext2"))->setText(fmt(shown, u"#00.0"));
    // The starting point against which takeInFromControls tells whether the setpoint was typed.
    shownSetpoint_ = box(QStringLiteral("altext2"))->text();

    // An input number that names no input shows as it is, with no title
    // chosen, so that the user sees what to mend.
    const bool strayInput = !strayOf(start).isEmpty();
    QComboBox* in = inputlist();
    // Input 0 picks the last entry of the input list; input n picks entry n - 1.
    in->setCurrentIndex(strayInput ? -1 : input == 0 ? in->count() - 1 : input - 1);
    // A stray input shows its own number, for example "12" with no entry chosen. Otherwise the box
    // shows the chosen input's number.
    box(QStringLiteral("altext1"))->setText(strayInput ? numstr(numval(t.value(start))) : QString::number(input));
    shownInput_ = box(QStringLiteral("altext1"))->text();

    const double outValue = roundEven(numval(dat(2)));
    const int output = outValue >= 1 && outValue <= 8 ? static_cast<int>(outValue) : 0;
    QComboBox* out = outputlist();
    // Output 0 has no entry, so the editable text shows "Zero" in its place.
    if (output == 0)
        out->setEditText(QStringLiteral("Zero"));
    else
        out->setCurrentIndex(output - 1);
    box(QStringLiteral("altext3"))->setText(QString::number(output));

    showDialOut();
    showStatus();
    // The values just shown came from the table, so the screen counts as fitting until the next
    // take-in.
    screenFits_ = true;
    nameStrays();
}

void Alarm::nameStrays()
{
    // The values of this alarm (and the mode and output every alarm shows)
    // that no send would take are named once.
    const double fw = firmware();
    const int start = alarmdata::alarmStart(steps_.shown(), fw);
    std::vector<int> shownElements = {1, 2};
    // With firmware 18 or later each alarm has four values; before that it has three.
    for (int k = start; k < start + (fw >= 18 ? 4 : 3); ++k)
        shownElements.push_back(k);
    const QString named = named_.shown(
        *this, shownElements, [this](int k) { return strayOf(k); }, [this](int k) { return dat(k); });
    if (!named.isEmpty())
        tell(*this, named, MsgIcon::None);
}

void Alarm::showDialOut()
{
    showing_ = true;
    // A byte 3 value of 2 or more leaves the check box as it was.
    if (numval(ado(3)) < 2)
        check(QStringLiteral("adoenb"))->setChecked(numval(ado(3)) == 1);
    // Block byte 4 holds the redial setting. Bytes 6 (one digit), 7-9, 10-12 and 13-16 hold the
    // prefix, the area code and the pager number.
    box(QStringLiteral("ado0"))->setText(numstr(numval(ado(4))));
    box(QStringLiteral("ado1"))->setText(alarmdata::pagerCode(ado_));
    box(QStringLiteral("ado2"))->setText(alarmdata::digits(ado_, 6, 1));
    box(QStringLiteral("ado3"))->setText(alarmdata::digits(ado_, 7, 3));
    box(QStringLiteral("ado4"))->setText(alarmdata::digits(ado_, 10, 3));
    box(QStringLiteral("ado5"))->setText(alarmdata::digits(ado_, 13, 4));
    const int flags = static_cast<int>(numval(ado(kFlags)));
    check(QStringLiteral("prefixenb1"))->setChecked(flags & 1);
    check(QStringLiteral("areaenb1"))->setChecked(flags & 2);
    showing_ = false;
}

void Alarm::showStatus()
{
    QLabel* stat = alarmstat();
    auto paint = [stat](const QString& text, const QColor& back) {
        stat->setText(text);
        QPalette p = stat->palette();
        p.setColor(QPalette::Window, back);
        stat->setPalette(p);
    };
    // Block byte 1 set to 0 shows "None" and set to 1 shows "Global Alarm". Other values leave the
    // label as it was. A byte 2 of 1 then overrides both with "Local Alarm".
    const double global = numval(ado(1));
    if (global == 0)
        paint(QStringLiteral("None"), QColor(255, 255, 255));
    else if (global == 1)
        paint(QStringLiteral("Global Alarm"), QColor(0, 255, 0));
    if (numval(ado(2)) == 1)
        paint(QStringLiteral("Local Alarm"), QColor(0, 255, 0));
}

// Writes each box back to the same block bytes that showDialOut reads it from.
void Alarm::dialOutEdited(int i, const QString& text)
{
    if (showing_)
        return;
    switch (i) {
    case 0: setAdo(4, numstr(numval(text))); break;
    case 1: alarmdata::setPagerCode(ado_, text); break;
    case 2: {
        // The digit of the text's numeric value.
        const QString value = numstr(numval(text));
        // Keeps only the first character of the number's text, for the one prefix digit.
        alarmdata::setDigits(ado_, 6, 1, value.isEmpty() ? QString() : value.left(1));
        break;
    }
    case 3: alarmdata::setDigits(ado_, 7, 3, text); break;
    case 4: alarmdata::setDigits(ado_, 10, 3, text); break;
    case 5: alarmdata::setDigits(ado_, 13, 4, text); break;
    default: break;
    }
}

// Only the box text changes here. takeInFromControls stores the input once that text differs from
// shownInput_.
void Alarm::inputlist_Click(int index)
{
    const QStringList& texts = inputTexts();
    if (index < 0 || index >= texts.size())
        return;
    const int number = titles::chosenNumber(texts, texts[index]);
    if (number >= 0)
        box(QStringLiteral("altext1"))->setText(QString::number(number));
}

// Unlike the input, the output is written to dat(2) at once.
void Alarm::outputlist_Click(int index)
{
    QStringList texts;
    for (int n = 1; n <= alarmdata::kAlarms; ++n)
        texts << titles::digiout(n);
    if (index < 0 || index >= texts.size())
        return;
    const int number = titles::chosenNumber(texts, texts[index]);
    if (number < 0)
        return;
    setDat(2, QString::number(number));
    box(QStringLiteral("altext3"))->setText(QString::number(number));
}

void Alarm::takeInFromControls()
{
    // The alarm on screen goes into the table only when the board can hold
    // its setpoint.
    const double fw = firmware();
    const int n = steps_.shown();
    const int start = alarmdata::alarmStart(n, fw);
    // The input is taken only when the user chose one: a stored number
    // that names no input stays as it is until then.
    const QString inputText = box(QStringLiteral("altext1"))->text();
    // If the text is unchanged, the input stays as stored, even a value that names no input.
    const bool inputChosen = inputText != shownInput_;
    QStringList t = table();
    const int input = static_cast<int>(numval(inputChosen ? inputText : t.value(start)));
    const QString setpointText = box(QStringLiteral("altext2"))->text();
    // The typed setpoint is unscaled by the same input it will be stored with.
    const double raw = numval(scaling().unscale(input, setpointText));
    // When the setpoint cannot be held, nothing on screen is stored, neither the input nor the
    // type.
    screenFits_ = alarmdata::storeSetpoint(t, n, raw, fw);
    if (!screenFits_)
        return;
    if (inputChosen)
        t[start] = QString::number(input);
    // Disable stores 3 only over a stored 1 or 2. Any other stored type, such as 0 or 3, stays as
    // it is.
    const int stored = static_cast<int>(numval(t[start + 1]));
    if (option(QStringLiteral("alOption2"))->isChecked())
        t[start + 1] = QStringLiteral("1");
    else if (option(QStringLiteral("alOption1"))->isChecked())
        t[start + 1] = QStringLiteral("2");
    else if (stored == 1 || stored == 2)
        t[start + 1] = QStringLiteral("3"); // "disabled" keeps a stored 0 as it is
    // The whole table is written back. The other alarms' values are written back unchanged.
    for (int k = 1; k <= kTable; ++k)
        setDat(k, t[k]);
    // Kept as typed: a Send that reads the alarm's input first scales it by
    // the input the board answered (retype).
    if (setpointText != shownSetpoint_ && editflg)
        keepTyped(start + 2, setpointText);
}

void Alarm::refuse(const QString& detail)
{
    stepwindow::refuse(errflg, detail);
}

bool Alarm::idiotproof()
{
    // Clears errflg first, so each check starts from no error.
    errflg = 0;
    if (!screenFits_) {
        // An empty detail: the setpoint on screen is the value that could not be held.
        refuse(QString());
        return false;
    }
    // A value stored for an alarm not on screen is named, so that the user
    // knows which alarm to mend.
    const int values = alarmdata::tableValues(firmware());
    // Checks every value that a send takes, and refuses with the first stray one found.
    for (int k = 1; k <= values; ++k) {
        if (const QString d = strayOf(k); !d.isEmpty()) {
            refuse(d);
            return false;
        }
    }
    return true;
}

// Example with firmware 18 (width 4): k = 7 is alarm 2's input, since (7 - 3) % 4 == 0 and n = 1 +
// 4/4 = 2; k = 8 is one of its values. An input must lie in 0-8, and every value must also pass
// toByte.
QString Alarm::strayOf(int k) const
{
    const double fw = firmware();
    const int width = fw >= 18 ? 4 : 3;
    const double v = numval(dat(k));
    const bool input = k >= 3 && (k - 3) % width == 0;
    if ((!input || (v >= 0 && v <= 8)) && toByte(v))
        return {};
    const int n = k <= 2 ? 0 : 1 + (k - 3) / width;
    const QString what = k == 1   ? QStringLiteral("Alarm mode")
                         : k == 2 ? QStringLiteral("Alarm output")
                                  : QStringLiteral("Alarm ") + QString::number(n) +
                                        (input ? QStringLiteral(" input") : QStringLiteral(" value"));
    return stepwindow::outOfRange(what, v, 0, input ? 8 : 255);
}

bool Alarm::checkPress()
{
    return stepwindow::checkPress(*this, screenFits_, [this] { return idiotproof(); }, [this] { nameStrays(); });
}

void Alarm::alOption_Click(int n)
{
    // "Copy Enabled": the alarm on screen (input, type, setpoint) goes into
    // the chosen one as well.
    stepwindow::pick(steps_, *this, n, check(QStringLiteral("copyenb")), [this](int from, int to) {
        const double fw = firmware();
        const int a = alarmdata::alarmStart(from, fw);
        const int b = alarmdata::alarmStart(to, fw);
        for (int i = 0; i < (fw >= 18 ? 4 : 3); ++i)
            setDat(b + i, dat(a + i));
    });
}

void Alarm::aldone_Click()
{
    load();
    // When the window is loaded, the board-file lists are refreshed after each step, so they
    // follow the table.
    steps_.next();
    if (isLoaded())
        dbload();
}

void Alarm::alprev_Click()
{
    load();
    steps_.back();
    if (isLoaded())
        dbload();
}

void Alarm::alarmack_Click()
{
    load();
    // Clears status bytes 1 and 2 here only; no frame goes to the board.
    setAdo(1, QStringLiteral("0"));
    setAdo(2, QStringLiteral("0"));
    showStatus();
}

bool Alarm::retype(int k, const QString& text, QStringList& dat) const
{
    // A setpoint typed while its alarm's input was unread was scaled by no
    // input: it is scaled by the input the set holds now.
    const double fw = firmware();
    // Looks for the alarm whose setpoint index is k. Returns false when k is no setpoint or when
    // storeSetpoint refuses the value.
    for (int n = 1; n <= alarmdata::kAlarms; ++n) {
        const int start = alarmdata::alarmStart(n, fw);
        if (start + 2 != k)
            continue;
        const double inputValue = roundEven(numval(dat.value(start)));
        // The same input rule as showData: anything outside 1-8 scales as input 0.
        const int input = inputValue >= 1 && inputValue <= 8 ? static_cast<int>(inputValue) : 0;
        return alarmdata::storeSetpoint(dat, n, numval(scaling().unscale(input, text)), fw);
    }
    return false;
}

void Alarm::firstEditPress()
{
    DataSetPattern::firstEditPress();
    // Only firmware 17 or later has dial-out settings to edit.
    if (dialOutFrame_ && firmware() >= 17)
        dialOutFrame_->setEnabled(true);
}

void Alarm::secondEditPress()
{
    DataSetPattern::secondEditPress();
    // Disabled with the values, also while the press's send waits.
    if (isLoaded() && (!editflg || sending()) && dialOutFrame_)
        dialOutFrame_->setEnabled(false);
}

// ---------------------------------------------------------------------------
// Board file

void Alarm::dbload()
{
    const double fw = firmware();
    // The table is packed for the firmware. Only the first kStoredDialOut block bytes go to
    // adolist, each kept as the text of its number.
    fillList(hiddenList(QStringLiteral("alList")), alarmdata::packTable(table(), fw));
    QStringList items;
    for (int b = 1; b <= alarmdata::kStoredDialOut; ++b)
        items << numstr(numval(ado(b)));
    fillList(hiddenList(QStringLiteral("adolist")), items);
}

void Alarm::dbopen()
{
    const double fw = firmware();
    QStringList t = table();
    // The firmware tells unpackTable how the list maps onto the table.
    alarmdata::unpackTable(listItems(hiddenList(QStringLiteral("alList"))), fw, t);
    for (int k = 1; k <= kTable; ++k)
        setDat(k, t[k]);
    QListWidget* list = hiddenList(QStringLiteral("adolist"));
    for (int b = 1; b <= alarmdata::kStoredDialOut; ++b)
        setAdo(b, listItem(list, b - 1));
    // The rest of the pager code is not kept in the board file: it must not
    // carry over from the board file opened before.
    for (int b = alarmdata::kStoredDialOut + 1; b <= alarmdata::kDialOut; ++b)
        setAdo(b, QStringLiteral("0"));
    // The block is now the board file's: what was read before is gone.
    adoHeld_ = heldInBoardFile({QStringLiteral("adolist")});
    // Marks the block as the job's board-file copy. adoBoard_ is cleared because no board read
    // stands behind it.
    adoFile_.make({moment::kJob, moment::kBoardFile});
    adoBoard_.clear();
    savecopy();
}

// The block is known if it was read from the board now connected. Otherwise it is known if the
// board file held it and this firmware's block fits in the stored bytes.
bool Alarm::dialOutKnown() const
{
    if (!adoFile_.holds())
        return false;
    if (!adoBoard_.isEmpty() && adoBoard_ == boardNow())
        return true;
    // A board file keeps the first 28 bytes only.
    return adoHeld_ && alarmdata::dialOutCount(firmware()) <= alarmdata::kStoredDialOut;
}

void Alarm::dialOutFromBoard()
{
    adoBoard_ = boardNow();
    adoFile_.make({moment::kJob, moment::kBoardFile});
}

// Names the dial-out settings as unread only when the firmware has a block and it is not known.
QStringList Alarm::unreadBeside() const
{
    if (alarmdata::dialOutCount(firmware()) == 0 || dialOutKnown())
        return {};
    return {QStringLiteral("Alarm DialOut Settings")};
}

void Alarm::nothingMoreToRead()
{
    // When nothing more will be read, a block that is still unknown is taken as the connected
    // board's.
    DataSetPattern::nothingMoreToRead();
    if (!dialOutKnown())
        dialOutFromBoard();
}

QString Alarm::valueName(int k) const
{
    const double fw = firmware();
    if (k == 1)
        return QStringLiteral("Alarm Mode");
    if (k == 2)
        return QStringLiteral("Alarm Output");
    // Searches from the last alarm down, so the nearest alarm start at or below k wins. Any value
    // after an alarm's type is named its setpoint.
    for (int n = alarmdata::kAlarms; n >= 1; --n) {
        const int at = alarmdata::alarmStart(n, fw);
        if (k >= at) {
            const QString alarm = QStringLiteral("Alarm ") + QString::number(n);
            if (k == at)
                return alarm + QStringLiteral(" Input");
            if (k == at + 1)
                return alarm + QStringLiteral(" Type");
            return alarm + QStringLiteral(" Setpoint");
        }
    }
    return DataSetPattern::valueName(k);
}

void Alarm::savecopy()
{
    DataSetPattern::savecopy();
    // Stored as the text of each number, so that changed() compares the values, not their
    // spelling.
    for (int b = 1; b <= alarmdata::kStoredDialOut; ++b)
        adoSaved_[b] = numstr(numval(ado(b)));
}

void Alarm::changed()
{
    DataSetPattern::changed();
    // Compares numerically, so "05" and "5" count as equal. Any real difference marks the set
    // changed.
    for (int b = 1; b <= alarmdata::kStoredDialOut; ++b)
        if (numval(ado(b)) != numval(adoSaved_[b]))
            dirtyflg = true;
}

// ---------------------------------------------------------------------------
// Frames

void Alarm::sendDataSet()
{
    // The table frame is padded with zeros up to tableSendCount. The dial-out frame goes only when
    // the firmware has a block. Below firmware 17, an upgrade is offered after the send.
    const double fw = firmware();
    // The table, then zeros for the frame's further bytes.
    SendFrame tableFrame{kSendTable, {}};
    for (int k = 1; k <= alarmdata::tableValues(fw); ++k)
        tableFrame.values << dat(k);
    while (tableFrame.values.size() < alarmdata::tableSendCount(fw))
        tableFrame.values << QStringLiteral("0");
    std::vector<SendFrame> frames{tableFrame};
    if (const int count = alarmdata::dialOutCount(fw)) {
        SendFrame dial{kSendDialOut, {}};
        for (int b = 1; b <= count; ++b)
            dial.values << ado(b);
        frames.push_back(dial);
    }
    sendAll(frames);
    if (fw < 17)
        form1().setCombox(kUpgrade);
    errflg = 0;
}

void Alarm::receiveDataSet()
{
    errflg = 0;
    // A fresh read turns the copy option off; a read-back leaves it as it was.
    if (QCheckBox* copy = isLoaded() && !readingBack() ? check(QStringLiteral("copyenb")) : nullptr)
        copy->setChecked(false);
    Form1& f = form1();
    // The version is checked first, so firmware() gives the layout of the board being read.
    f.version_chk();
    const double fw = firmware();
    const int values = alarmdata::tableValues(fw);
    // The reply should hold values + 6 bytes. Its values start at rxd()[5], so dat(k) comes from
    // rxd()[4 + k].
    if (!exchange(kReadTable, {}, values + 6))
        return;
    for (int k = 1; k <= values; ++k)
        setDat(k, QString::number(rxd()[4 + k]));
    if (const int count = alarmdata::dialOutCount(fw)) {
        // A failed block read keeps the new table, unshown.
        if (!exchange(kReadDialOut, {}, count + 6))
            return;
        // A read for the values nobody read keeps a block already known; a
        // read-back compares the table and keeps the block as it was sent.
        if (!readingBack() && (!readingUnread() || !dialOutKnown())) {
            for (int b = 1; b <= count; ++b)
                setAdo(b, QString::number(rxd()[4 + b]));
            dialOutFromBoard();
        }
    } else {
        // This firmware has no dial-out block, so an upgrade is offered.
        f.setCombox(kUpgrade);
    }
    if (isLoaded())
        display();
}

// ---------------------------------------------------------------------------

void registerAlarm()
{
    (void)kRegistered;
    // The opener loads the alarm, fills the input and output lists, displays it, and shows the
    // window modally over form1.
    openers::setOpener(QString::fromLatin1(Alarm::kName), [] {
        Form1& f = form1();
        f.openalarm();
        Alarm& w = alarmWindow();
        w.loadinputlist();
        w.aldisplay();
        w.showModal(&f);
    });
}

} // namespace tvx
