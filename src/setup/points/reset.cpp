/*
 * Builds and runs the setpoint-range window, one output at a time: control action, analog-output
 * mode, temperature and setpoint ranges, sensor input and the shared reset delay. Widgets write
 * straight into screen_; showData fills them from the data set through resetdata::show and copies
 * the result into both screen_ and shown_; storeScreen takes screen_ back into the set through the
 * fields table. The mode value packs the action in its low four bits and the analog-output mode in
 * its high four. Send and read use commands 28 and 29, sized by resetdata::count for the firmware
 * the main form holds.
 */
#include "setup/points/reset.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/stepkeys.h"
#include "app/titles.h"
#include "common/numtext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kSendCmd = 28;
constexpr int kReadCmd = 29;

const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Reset::kName), [] { return &reset(); });
    return true;
}();

// The analog-output mode buttons Option1(0..2), with the high four bits
// each stands for.
const char* const kAoModes[] = {"Option1_0", "Option1_1", "Option1_2"};
const int kAoBits[] = {16, 32, 0};
const char* const kAoCaptions[] = {"Analog Output Reset Mode", "Analog Output  P- Mode", "Disable Analog Output Mode"};
} // namespace

// Element count and the hidden rstList size come from resetdata; the shared routines are published
// under the rst names.
Reset::Reset() : PerOutputPattern(QString::fromLatin1(kName), QStringLiteral("rst"), kOutputs)
{
    setElementCount(resetdata::kElements);
    setHiddenLists({{QStringLiteral("rstList"), resetdata::kItems}});
    publishRoutines({QStringLiteral("rstassignout"), QStringLiteral("ldrstvar"), true});
    addRoutine(QStringLiteral("aotxt"), [this] { aotxt(); });

}

Reset::~Reset() = default;

double Reset::firmware() const
{
    return form1().versionValue();
}

QRadioButton* Reset::button(const QString& name)
{
    return control<QRadioButton>(name);
}

QLineEdit* Reset::box(const QString& name)
{
    return control<QLineEdit>(name);
}

// ---------------------------------------------------------------------------
// The form

void Reset::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;
    top->addWidget(makeOutputButtons(form, QStringLiteral("Frame6"), QStringLiteral("rstOption"),
                                     QStringLiteral("Output "), 3));

    auto* right = new QVBoxLayout;
    // Analog-output mode: hidden as designed, selected when a mode is shown.
    auto* modes = new QGroupBox(QStringLiteral("Control mode"), form);
    modes->setObjectName(QStringLiteral("Frame1"));
    auto* mv = new QVBoxLayout(modes);
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(QString::fromLatin1(kAoCaptions[i]), modes);
        b->setObjectName(QString::fromLatin1(kAoModes[i]));
        b->hide();
        const int bits = kAoBits[i];
        connect(b, &QRadioButton::clicked, this, [this, bits] {
            // Keeps the action bits and replaces the mode bits: mode 18 clicked to Option1_1
            // becomes (18 & 15) | 32 = 34.
            setMode((static_cast<int>(numval(screen_.mode)) & 15) | bits);
            // The output's caption follows the new choice.
            aotxt();
        });
        mv->addWidget(b);
    }
    modes->hide();
    right->addWidget(modes);
    addValueFrame(modes);

    auto* range = new QGroupBox(QStringLiteral("Reset Range"), form);
    range->setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(range);
    g->addWidget(new QLabel(QStringLiteral("min"), range), 0, 1);
    g->addWidget(new QLabel(QStringLiteral("max"), range), 0, 2);
    const char* const names[] = {"tempmin", "tempmax", "setpointmin", "setpointmax"};
    g->addWidget(new QLabel(QStringLiteral("Temperature Range"), range), 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Setpoint Range"), range), 2, 0);
    auto valueBox = [this, range](const char* name, QString* field) {
        auto* b = new QLineEdit(range);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(70);
        selectAllOnFocus(b);
        // Each edit keeps the cursor at the end and copies the text into the screen_ field bound
        // to this box, so screen_ always holds what is typed.
        connect(b, &QLineEdit::textChanged, this, [b, field](const QString& text) {
            b->setCursorPosition(static_cast<int>(text.size()));
            *field = text;
        });
        return b;
    };
    for (int k = 0; k < 4; ++k)
        g->addWidget(valueBox(names[k], &screen_.range[k]), 1 + k / 2, 1 + k % 2);
    g->addWidget(new QLabel(QStringLiteral("Sensor Input"), range), 3, 0);
    auto* inputlist = new QComboBox(range);
    inputlist->setObjectName(QStringLiteral("inputlist"));
    inputlist->setMinimumWidth(180);
    g->addWidget(inputlist, 3, 1, 1, 2);
    auto* rstText1 = new QLineEdit(range);
    rstText1->setObjectName(QStringLiteral("rstText1"));
    rstText1->setReadOnly(true);
    rstText1->setFixedWidth(40);
    g->addWidget(rstText1, 3, 3);
    // The sensor is the chosen list position: inputs 1-8, then "Zero".
    connect(inputlist, &QComboBox::activated, this, [this, rstText1](int index) {
        // Example: position 2 gives sensor 3; position 8, or any outside 0-7, gives 0.
        screen_.sensor = QString::number(index >= 0 && index < 8 ? index + 1 : 0);
        rstText1->setText(screen_.sensor);
    });
    g->addWidget(new QLabel(QStringLiteral("Reset Delay"), range), 4, 0);
    g->addWidget(valueBox("resetdelay", &screen_.delay), 4, 1);
    g->addWidget(new QLabel(QStringLiteral("sec"), range), 4, 2);
    right->addWidget(range);
    addValueFrame(range);

    auto* actions = new QGroupBox(form);
    actions->setObjectName(QStringLiteral("Frame3"));
    auto* av = new QHBoxLayout(actions);
    for (const auto& [name, caption, code, shown] :
         {std::tuple{"rstdirect", "Direct ", 1, true}, std::tuple{"rstreverse", "Reverse", 2, false},
          std::tuple{"rstdisable", "Disable", 0, false}}) {
        auto* b = new QRadioButton(QString::fromLatin1(caption), actions);
        b->setObjectName(QString::fromLatin1(name));
        b->setVisible(shown);
        const int action = code;
        connect(b, &QRadioButton::clicked, this, [this, action] {
            const int mode = static_cast<int>(numval(screen_.mode));
            // Direct or Reverse keep the mode bits and set the action: mode 33 with Reverse
            // becomes 32 | 2 = 34. Disable clears the whole value, mode bits too.
            setMode(action == 0 ? 0 : (mode & 240) | action);
        });
        av->addWidget(b);
    }
    av->addStretch(1);
    right->addWidget(actions);
    addValueFrame(actions);
    right->addStretch(1);
    top->addLayout(right, 1);
    area->addLayout(top);

    // Hidden as designed and never shown.
    for (const auto& [name, caption] : {std::pair{"copyenb", "Copy Disabled"}, std::pair{"systemsave", "Send To All Controllers"}}) {
        auto* c = new QCheckBox(QString::fromLatin1(caption), form);
        c->setObjectName(QString::fromLatin1(name));
        c->hide();
    }
    for (const auto& [name, caption] : {std::pair{"anlogout", "P - Control"}, std::pair{"advanced", "Lead/Lag"},
                                        std::pair{"rstdone", "&Done"}, std::pair{"rstprev", "&Back"}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
    }
    auto* hint = new QLabel(form);
    hint->setObjectName(QStringLiteral("rsthint"));
    hint->hide();
    auto* list1 = new QListWidget(form);
    list1->setObjectName(QStringLiteral("List1"));
    list1->hide();

    // The Next and Back keys go to the Done and Back handlers.
    installStepKeys(form, [this] { rstdone_Click(); }, [this] { rstprev_Click(); });
}

// ---------------------------------------------------------------------------
// Showing and taking in

void Reset::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        outputButton(n)->setText(titles::digiout(n));
}

void Reset::setMode(int mode)
{
    screen_.mode = QString::number(mode);
}

void Reset::aotxt()
{
    const int n = steps().shown();
    QRadioButton* b = outputButton(n);
    // Only outputs 1-4 are relabelled; any other output, or a missing button, keeps its title.
    if (n > 4 || !b)
        return;
    // Reset or P- mode shows the analog-output title, Disable the digital title; with no mode
    // checked the caption stays as it is.
    const bool analog = button(QString::fromLatin1(kAoModes[0]))->isChecked() ||
                        button(QString::fromLatin1(kAoModes[1]))->isChecked();
    const bool none = button(QString::fromLatin1(kAoModes[2]))->isChecked();
    if (analog)
        b->setText(titles::aolog(n));
    else if (none)
        b->setText(titles::digiout(n));
}

void Reset::showData()
{
    const double fw = firmware();
    // show picks the shown output's values out of the set by the firmware's layout.
    const resetdata::Screen s = resetdata::show(set(), steps().shown(), fw);
    const int mode = static_cast<int>(numval(s.mode));
    const int action = mode & 15;
    const int aoMode = mode & 240;
    const char* actionButton = nullptr;
    const char* aoButton = nullptr;
    // From firmware 18 every value selects a button: an action above 1 reads as Reverse, a mode
    // other than 16 or 0 as P-. Below 18 an unknown value checks nothing, so that group keeps its
    // previous check. Example: mode 34 is action 2, Reverse, and mode 32, P-.
    if (fw >= 18) {
        actionButton = action == 0 ? "rstdisable" : action == 1 ? "rstdirect" : "rstreverse";
        aoButton = aoMode == 16 ? kAoModes[0] : aoMode == 0 ? kAoModes[2] : kAoModes[1];
    } else {
        actionButton = action == 0 ? "rstdisable" : action == 1 ? "rstdirect" : action == 2 ? "rstreverse" : nullptr;
        aoButton = aoMode == 16 ? kAoModes[0] : aoMode == 32 ? kAoModes[1] : aoMode == 0 ? kAoModes[2] : nullptr;
    }
    if (actionButton)
        button(QString::fromLatin1(actionButton))->setChecked(true);
    if (aoButton)
        button(QString::fromLatin1(aoButton))->setChecked(true);
    const char* const names[] = {"tempmin", "tempmax", "setpointmin", "setpointmax"};
    for (int k = 0; k < 4; ++k)
        box(QString::fromLatin1(names[k]))->setText(s.range[k]);
    box(QStringLiteral("resetdelay"))->setText(s.delay);
    // A sensor the board does not have keeps the list as it was; the box
    // shows the number the data set holds all the same.
    const int sensor = static_cast<int>(numval(s.sensor));
    if (sensor >= 0 && sensor <= 8)
        control<QComboBox>(QStringLiteral("inputlist"))->setCurrentIndex(sensor >= 1 ? sensor - 1 : 8);
    box(QStringLiteral("rstText1"))->setText(QString::number(sensor));
    // With screen_ equal to shown_, screenEdited stays false until the user types or clicks.
    screen_ = s;
    shown_ = s;
    screenShown();
    aotxt();
}

const ScreenFields<resetdata::Screen>& Reset::fields()
{
    using S = resetdata::Screen;
    using resetdata::pos;
    // Range r starts at 2 + 2r from 18 (16-bit counts), 2 + r below.
    static const ScreenFields<S> f{
        resetdata::show,
        resetdata::store,
        resetdata::kOutputs,
        {{[](S& s) -> QString& { return s.mode; }, [](int n, double fw) { return pos(n, fw); }},
         {[](S& s) -> QString& { return s.range[0]; }, [](int n, double fw) { return pos(n, fw) + 1; }},
         {[](S& s) -> QString& { return s.range[1]; }, [](int n, double fw) { return pos(n, fw) + (fw >= 18 ? 3 : 2); }},
         {[](S& s) -> QString& { return s.range[2]; }, [](int n, double fw) { return pos(n, fw) + (fw >= 18 ? 5 : 3); }},
         {[](S& s) -> QString& { return s.range[3]; }, [](int n, double fw) { return pos(n, fw) + (fw >= 18 ? 7 : 4); }},
         {[](S& s) -> QString& { return s.sensor; }, [](int n, double fw) { return resetdata::sensorPos(n, fw); }},
         {[](S& s) -> QString& { return s.delay; }, [](int, double fw) { return resetdata::delayPos(fw); }}}};
    return f;
}

bool Reset::storeScreen(QStringList& dat, QString& why)
{
    // Fails, with the reason in why, when takeScreen refuses the typed values.
    return takeScreen(fields(), screen_, shown_, firmware(), dat, why);
}

bool Reset::retype(int k, const QString& text, QStringList& dat) const
{
    return fields().retype(k, text, firmware(), dat);
}

PerOutputPattern::Field Reset::fieldOf(int k) const
{
    Field f;
    f.name = resetdata::fieldName(k, firmware(), &f.output);
    return f;
}

bool Reset::written(int k) const
{
    // Elements past resetdata::count for the firmware are not part of the written set.
    return k <= resetdata::count(firmware());
}

std::optional<double> Reset::replacementOf(int k) const
{
    // The sensor's high byte goes out as 0; every other element keeps its value.
    if (resetdata::isSensorHighByte(k, firmware()))
        return 0;
    return std::nullopt;
}

void Reset::dbload()
{
    // The set is packed by firmware into the hidden rstList.
    fillList(hiddenList(QStringLiteral("rstList")), resetdata::pack(set(), firmware()));
}

void Reset::dbopen()
{
    QStringList dat = set();
    resetdata::unpack(listItems(hiddenList(QStringLiteral("rstList"))), firmware(), dat);
    // The unpacked copy replaces the set before savecopy runs.
    setSet(dat);
    savecopy();
}

// ---------------------------------------------------------------------------
// Frames

std::vector<DataSetPattern::SendFrame> Reset::sendFrames()
{
    // Elements past count are not sent.
    return {{kSendCmd, dataSet().mid(0, resetdata::count(firmware()))}};
}

std::vector<DataSetPattern::ReadFrame> Reset::readFrames()
{
    // The expected reply is count + 6 bytes.
    return {{kReadCmd, {}, resetdata::count(firmware()) + 6}};
}

void Reset::takeReply(int, const TransferArray& rxd)
{
    for (int k = 1; k <= resetdata::count(firmware()); ++k)
        setDat(k, QString::number(rxd[4 + k]));
}

void Reset::sendDataSet()
{
    PerOutputPattern::sendDataSet();
    // errflg is cleared after the pattern's send, whatever that send left in it.
    errflg = 0;
}

void Reset::receiveDataSet()
{
    // The firmware is checked first, since readFrames and takeReply size the exchange by
    // firmware().
    form1().version_chk();
    DataSetPattern::receiveDataSet();
}

// ---------------------------------------------------------------------------

void registerReset()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Reset::kName), [] {
        Form1& f = form1();
        // openreset on the main form runs before the window's outputs are assigned and shown.
        f.openreset();
        Reset& w = reset();
        w.rstassignout();
        w.rstdisplay();
        w.showModal(&f);
    });
}

} // namespace tvx
