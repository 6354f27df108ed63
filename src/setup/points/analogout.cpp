/*
 * Window for the Analog Output Setup over the 48-element analog-output data set, showing one of
 * four outputs at a time. showData fills the controls from analogdata::show and keeps two equal
 * copies of that Screen. The control signals then write each edit into screen_, and storeScreen
 * hands screen_ with shown_ to the shared takeScreen. fields() maps every Screen member to its
 * element for a given output and firmware. receiveDataSet reads the values and, from firmware 24,
 * the limits over the link, and sendFrames builds the matching frames for a send.
 */
#include "setup/points/analogout.h"

#include "app/form1.h"
#include "app/titles.h"
#include "common/numtext.h"
#include "link/form6.h"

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
// Send and read commands with their reply lengths: the values pair always, the limits pair only
// from firmware 24.
constexpr int kSendValues = 66;
constexpr int kSendLimits = 104;
constexpr int kReadValues = 65;
constexpr int kReadLimits = 105;
constexpr int kValuesReply = 54;
constexpr int kLimitsReply = 14;
constexpr int kValuesFrom = 13; // reply byte of value 1
// showData appends the shown output's number to this text.
const QString kHint = QStringLiteral("Hint: Enter Analog Output data for Output  #");

// Registers the window's maker under kName while the program's statics are initialised, before any
// code asks for the window.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Analogout::kName), [] { return &analogout(); });
    return true;
}();

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

// The set holds 48 elements and so does the hidden list aolist; loadtempvar redisplays the output
// on screen.
Analogout::Analogout() : PerOutputPattern(QString::fromLatin1(kName), QStringLiteral("ao"), analogdata::kOutputs)
{
    setElementCount(analogdata::kElements);
    setHiddenLists({{QStringLiteral("aolist"), analogdata::kElements}});
    publishRoutines({QStringLiteral("aoassign"), QStringLiteral("ldaovar"), true});
    addRoutine(QStringLiteral("loadtempvar"), [this] { display(); });

}

Analogout::~Analogout() = default;

double Analogout::firmware() const
{
    return form1().versionValue();
}

QLineEdit* Analogout::box(const QString& name)
{
    return control<QLineEdit>(name);
}

QCheckBox* Analogout::check(const QString& name)
{
    return control<QCheckBox>(name);
}

void Analogout::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;
    top->addWidget(makeOutputButtons(form, QStringLiteral("Frame2"), QStringLiteral("aoOption"),
                                     QStringLiteral("Analog Output "), analogdata::kOutputs));

    auto* group = new QGroupBox(QStringLiteral("Setpoint Setup"), form);
    group->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(group);
    int row = 0;
    // Each text box writes straight into its Screen member on every change, so screen_ holds what
    // the boxes show. This includes text placed by showData; the cursor is put back at the end
    // after each change.
    auto valueBox = [&](const char* name, const char* label, const char* unit, QString analogdata::Screen::*field) {
        auto* b = new QLineEdit(group);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(70);
        selectAllOnFocus(b);
        connect(b, &QLineEdit::textChanged, this, [this, b, field](const QString& text) {
            b->setCursorPosition(static_cast<int>(text.size()));
            screen_.*field = text;
        });
        g->addWidget(new QLabel(QString::fromLatin1(label), group), row, 0);
        g->addWidget(b, row, 1);
        if (unit)
            g->addWidget(new QLabel(QString::fromLatin1(unit), group), row, 2);
        ++row;
    };
    auto* enable = new QCheckBox(QStringLiteral("Enable"), group);
    enable->setObjectName(QStringLiteral("aoenb"));
    // A click stores "1" or "0", the same values showData reads back to check the box.
    connect(enable, &QCheckBox::clicked, this, [this](bool on) { screen_.enable = flag(on); });
    g->addWidget(enable, row++, 0);
    g->addWidget(new QLabel(QStringLiteral("Sensor Input"), group), row, 0);
    auto* inputlist = new QComboBox(group);
    inputlist->setObjectName(QStringLiteral("inputlist"));
    inputlist->setMinimumWidth(180);
    g->addWidget(inputlist, row, 1, 1, 2);
    auto* aoText1 = new QLineEdit(group);
    aoText1->setObjectName(QStringLiteral("aoText1"));
    aoText1->setReadOnly(true);
    aoText1->setFixedWidth(40);
    g->addWidget(aoText1, row++, 3);
    // The sensor is the chosen list position: inputs 1-8, then "Zero".
    connect(inputlist, &QComboBox::activated, this, [this, aoText1](int index) {
        // List positions 0..7 give sensors 1..8; any other position, such as 8 for "Zero", gives
        // sensor 0.
        screen_.sensor = QString::number(index >= 0 && index < 8 ? index + 1 : 0);
        aoText1->setText(screen_.sensor);
    });
    valueBox("aotext2", "Setpoint ", nullptr, &analogdata::Screen::setpoint);
    valueBox("aodelay", "Delay", "sec,", &analogdata::Screen::delay);
    valueBox("gainao", "Gain", nullptr, &analogdata::Screen::gain);
    valueBox("aodefault", "Off Position", "raw", &analogdata::Screen::offPosition);
    valueBox("aolink", "Output Link", nullptr, &analogdata::Screen::link);
    valueBox("aomin", "Minimum Position", "raw", &analogdata::Screen::minimum);
    valueBox("aomax", "Maximum Postion", "raw", &analogdata::Screen::maximum);
    // Hidden as designed: the action and the economizer.
    for (const auto& [name, caption, code] : {std::tuple{"Direct", "Direct Acting", 0},
                                              std::tuple{"reverse", "Reverse Acting", 1}}) {
        // Direct acting writes action 0 and reverse acting writes 1, matching the values showData
        // checks for.
        auto* b = new QRadioButton(QString::fromLatin1(caption), group);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        connect(b, &QRadioButton::clicked, this, [this, c = code] { screen_.action = QString::number(c); });
    }
    auto* econ = new QCheckBox(QStringLiteral("Economizer"), group);
    econ->setObjectName(QStringLiteral("aoecono"));
    econ->hide();
    connect(econ, &QCheckBox::clicked, this, [this](bool on) { screen_.economizer = flag(on); });
    g->setRowStretch(row, 1);
    top->addWidget(group, 1);
    addValueFrame(group);
    area->addLayout(top);

    hint_ = new QLabel(QStringLiteral("Hint: Press Next button to Start !"), form);
    hint_->setObjectName(QStringLiteral("aohint"));
    area->addWidget(hint_);
    for (const auto& [name, caption] : {std::pair{"aodone", "&Done"}, std::pair{"aoprev", "&Back"}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        b->setEnabled(false);
        b->hide();
    }
    auto* copy = new QCheckBox(QStringLiteral("Copy Enabled"), form);
    copy->setObjectName(QStringLiteral("copyenb"));
    copy->hide();
}

void Analogout::releaseControls()
{
    PerOutputPattern::releaseControls();
    hint_ = nullptr;
}

void Analogout::showTitles()
{
    // Each output button carries the analog output's own title.
    for (int n = 1; n <= analogdata::kOutputs; ++n)
        outputButton(n)->setText(titles::aolog(n));
}

void Analogout::showData()
{
    // Reads the output that the step-through has on screen now.
    const analogdata::Screen s = analogdata::show(set(), steps().shown(), firmware());
    // A stored value other than 0 or 1 leaves the check box as it was; the action and the
    // economizer below follow the same rule.
    if (numval(s.enable) == 1 || numval(s.enable) == 0)
        check(QStringLiteral("aoenb"))->setChecked(numval(s.enable) == 1);
    if (numval(s.action) == 0)
        control<QRadioButton>(QStringLiteral("Direct"))->setChecked(true);
    else if (numval(s.action) == 1)
        control<QRadioButton>(QStringLiteral("reverse"))->setChecked(true);
    if (numval(s.economizer) == 1 || numval(s.economizer) == 0)
        check(QStringLiteral("aoecono"))->setChecked(numval(s.economizer) == 1);
    box(QStringLiteral("aotext2"))->setText(s.setpoint);
    box(QStringLiteral("aodelay"))->setText(s.delay);
    box(QStringLiteral("gainao"))->setText(s.gain);
    box(QStringLiteral("aodefault"))->setText(s.offPosition);
    box(QStringLiteral("aolink"))->setText(s.link);
    box(QStringLiteral("aomin"))->setText(s.minimum);
    box(QStringLiteral("aomax"))->setText(s.maximum);
    const int sensor = static_cast<int>(numval(s.sensor));
    const bool input = sensor >= 1 && sensor <= 8;
    // Sensor 3 selects position 2, and sensor 0 or any value above 8 selects position 8 and shows
    // 0.
    control<QComboBox>(QStringLiteral("inputlist"))->setCurrentIndex(input ? sensor - 1 : 8);
    box(QStringLiteral("aoText1"))->setText(QString::number(input ? sensor : 0));
    // The hint names the output on screen.
    if (hint_)
        hint_->setText(kHint + QString::number(steps().shown()));
    // screen_ and shown_ start equal, so screenEdited stays false until a control changes screen_.
    screen_ = s;
    shown_ = s;
    screenShown();
}

// The table is built on the first call and shared by every later call; each entry pairs a Screen
// member with the element it occupies for output n and firmware fw.
const ScreenFields<analogdata::Screen>& Analogout::fields()
{
    using S = analogdata::Screen;
    using analogdata::pos;
    // From 18 the setpoint takes two elements: the values after it start
    // one later than below 18, where value 9 is carried unchanged (none
    // from 18: -1, no element).
    static const ScreenFields<S> f{
        analogdata::show,
        analogdata::store,
        analogdata::kOutputs,
        {{[](S& s) -> QString& { return s.enable; }, [](int n, double) { return pos(n); }},
         {[](S& s) -> QString& { return s.sensor; }, [](int n, double) { return pos(n) + 1; }},
         {[](S& s) -> QString& { return s.setpoint; }, [](int n, double) { return pos(n) + 2; }},
         {[](S& s) -> QString& { return s.delay; }, [](int n, double fw) { return pos(n) + (fw >= 18 ? 4 : 3); }},
         {[](S& s) -> QString& { return s.action; }, [](int n, double fw) { return pos(n) + (fw >= 18 ? 5 : 4); }},
         {[](S& s) -> QString& { return s.gain; }, [](int n, double fw) { return pos(n) + (fw >= 18 ? 6 : 5); }},
         {[](S& s) -> QString& { return s.offPosition; }, [](int n, double fw) { return pos(n) + (fw >= 18 ? 7 : 6); }},
         {[](S& s) -> QString& { return s.economizer; }, [](int n, double fw) { return pos(n) + (fw >= 18 ? 8 : 7); }},
         {[](S& s) -> QString& { return s.carried; }, [](int n, double fw) { return fw >= 18 ? -1 : pos(n) + 8; }},
         {[](S& s) -> QString& { return s.link; }, [](int n, double) { return pos(n) + 9; }},
         {[](S& s) -> QString& { return s.minimum; }, [](int n, double) { return analogdata::limitPos(n); }},
         {[](S& s) -> QString& { return s.maximum; }, [](int n, double) { return analogdata::limitPos(n) + 1; }}}};
    return f;
}

bool Analogout::storeScreen(QStringList& dat, QString& why)
{
    // shown_ is the baseline that tells takeScreen which fields were changed on screen.
    return takeScreen(fields(), screen_, shown_, firmware(), dat, why);
}

bool Analogout::retype(int k, const QString& text, QStringList& dat) const
{
    // The element for k is found through the same field table that storeScreen uses.
    return fields().retype(k, text, firmware(), dat);
}

PerOutputPattern::Field Analogout::fieldOf(int k) const
{
    Field f;
    // fieldName fills f.output with the element's output, or 0 outside 1..48.
    f.name = analogdata::fieldName(k, firmware(), &f.output);
    return f;
}

// ---------------------------------------------------------------------------
// Frames

std::vector<DataSetPattern::SendFrame> Analogout::sendFrames()
{
    const QStringList d = dataSet();
    std::vector<SendFrame> f{{kSendValues, d.mid(0, analogdata::kValues)}};
    // Elements 41-48, the eight position limits, go out only from firmware 24.
    if (firmware() >= 24)
        f.push_back({kSendLimits, d.mid(analogdata::kValues, 8)});
    return f;
}

void Analogout::sendDataSet()
{
    DataSetPattern::sendDataSet();
    // errflg is set to 0 after the shared send returns, whatever that send did.
    errflg = 0;
}

void Analogout::receiveDataSet()
{
    form1().version_chk();
    const double fw = firmware();
    errflg = 0;
    // Boards below firmware 6 are not read; errflg has already been cleared by then.
    if (fw < 6)
        return;
    if (!exchange(kReadValues, {}, kValuesReply))
        return;
    // Value k is reply byte 12 + k: value 1 is byte 13 and value 40 is byte 52.
    for (int k = 1; k <= analogdata::kValues; ++k)
        setDat(k, QString::number(rxd()[kValuesFrom + k - 1]));
    if (fw >= 24) {
        // A failed limits read keeps the values read, unshown.
        if (!exchange(kReadLimits, {}, kLimitsReply))
            return;
        // Limit k is reply byte 4 + k, so bytes 5 to 12 fill elements 41 to 48.
        for (int k = 1; k <= 8; ++k)
            setDat(analogdata::kValues + k, QString::number(rxd()[4 + k]));
    }
    // The window redisplays only when it is loaded; otherwise the values stay in the set.
    if (isLoaded())
        display();
}

// ---------------------------------------------------------------------------

void registerAnalogout()
{
    (void)kRegistered;
}

} // namespace tvx
