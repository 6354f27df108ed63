/*
 * Runs the per-output setpoint window. It builds the controls, shows one output's values from the
 * data set, writes edits back through setpointdata, and supplies the send and read frames. Typed
 * edits land in screen_, while shown_ keeps what showData last displayed, so takeScreen can store
 * only the fields that changed. The hidden soList is filled from the set and parsed back into it
 * with setpointdata's pack and unpack. A static initialiser registers the window by name, and
 * registerSetpoint installs the opener that prepares the window and shows it modally.
 */
#include "setup/points/setpoint.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/stepkeys.h"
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
constexpr int kSendCmd = 26;
constexpr int kReadCmd = 27;
constexpr int kZeroPadding = 6; // zero bytes after the set in the send frame

// Runs during static initialisation, so the window is registered before any opener is set;
// registerSetpoint refers to it.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Setpoint::kName), [] { return &setpoint(); });
    return true;
}();

struct Mode {
    const char* name;
    const char* caption;
    int code;
    bool shown;
};
// Only Heating is visible at first. Heating and Lighting share code 2, so a stored 2 selects
// Heating through modeButtonOf.
const Mode kModes[] = {{"sodisable", "Disable", 0, false}, {"socool", "Cooling", 1, false},
                       {"soheat", "Heating", 2, true},     {"lighting", "Lighting", 2, false},
                       {"heatcool", "Heat/Cool", 3, false}, {"soauto", "Automatic", 4, false}};
// The button a stored code selects.
const char* modeButtonOf(int code)
{
    // A code outside 0-4 selects no button.
    switch (code) {
    case 0: return "sodisable";
    case 1: return "socool";
    case 2: return "soheat";
    case 3: return "heatcool";
    case 4: return "soauto";
    default: return nullptr;
    }
}

} // namespace

Setpoint::Setpoint() : PerOutputPattern(QString::fromLatin1(kName), QStringLiteral("so"), kOutputs)
{
    // The element count and the soList size both come from setpointdata, so the window and the
    // packing agree on the layout.
    setElementCount(setpointdata::kElements);
    setHiddenLists({{QStringLiteral("soList"), setpointdata::kItems}});
    publishRoutines({QStringLiteral("soassignout"), QStringLiteral("ldsovar"), true});
    // The loadtempvar routine redraws the current output through display().
    addRoutine(QStringLiteral("loadtempvar"), [this] { display(); });
}

Setpoint::~Setpoint() = default;

double Setpoint::firmware() const
{
    return form1().versionValue();
}

// ---------------------------------------------------------------------------
// Controls

QRadioButton* Setpoint::modeButton(const QString& name)
{
    return control<QRadioButton>(name);
}

QLineEdit* Setpoint::box(const QString& name)
{
    return control<QLineEdit>(name);
}

QLabel* Setpoint::label(const QString& name)
{
    return control<QLabel>(name);
}

void Setpoint::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;
    // The output on screen.
    QWidget* outputs = makeOutputButtons(form, QStringLiteral("Frame5"), QStringLiteral("soOption"),
                                         QStringLiteral("Output"), 3);
    outputs->setToolTip(QStringLiteral("Click The Output You Want To Program"));
    top->addWidget(outputs);

    // Each box writes its text, normalised through numstr(numval()), into its screen_ field on
    // every change. screen_ therefore follows typing, while shown_ stays as displayed.
    auto valueBox = [this](QWidget* parent, const char* name, int chars, QString setpointdata::Screen::*field) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(QString::fromLatin1(name));
        b->setFixedWidth(70);
        limitTyping(b, chars);
        selectAllOnFocus(b);
        connect(b, &QLineEdit::textChanged, this, [this, b, field](const QString& text) {
            // Keeps the cursor at the end after every change, including changes made by setText.
            b->setCursorPosition(static_cast<int>(text.size()));
            screen_.*field = numstr(numval(text));
        });
        return b;
    };
    auto* right = new QVBoxLayout;

    auto* sp = new QGroupBox(QStringLiteral("Setpoint Setup"), form);
    sp->setObjectName(QStringLiteral("Frame1"));
    auto* sg = new QGridLayout(sp);
    sg->addWidget(new QLabel(QStringLiteral("Occupied Setpoint"), sp), 0, 0);
    QLineEdit* sotext2 = valueBox(sp, "sotext2", 5, &setpointdata::Screen::setpoint);
    sotext2->setToolTip(QStringLiteral("Enter Setpoint Here"));
    sg->addWidget(sotext2, 0, 1);
    sg->addWidget(new QLabel(QStringLiteral("Sensor Input"), sp), 1, 0);
    auto* inputlist = new QComboBox(sp);
    inputlist->setObjectName(QStringLiteral("inputlist"));
    inputlist->setMinimumWidth(200);
    sg->addWidget(inputlist, 1, 1, 1, 2);
    auto* soText1 = new QLineEdit(sp);
    soText1->setObjectName(QStringLiteral("soText1"));
    soText1->setFixedWidth(40);
    soText1->setReadOnly(true);
    sg->addWidget(soText1, 1, 3);
    // The sensor is the chosen list position: inputs 1-8, then "Zero".
    connect(inputlist, &QComboBox::activated, this, [this, soText1](int index) {
        // Row 2 stores sensor 3; row 8 ("Zero") or any row past it stores 0.
        const int sensor = index >= 0 && index < 8 ? index + 1 : 0;
        screen_.sensor = QString::number(sensor);
        soText1->setText(screen_.sensor);
    });
    right->addWidget(sp);
    addValueFrame(sp);

    auto* offsets = new QGroupBox(QStringLiteral("Setpoint Offset"), form);
    offsets->setObjectName(QStringLiteral("Frame2"));
    auto* og = new QGridLayout(offsets);
    og->addWidget(valueBox(offsets, "sotext3", 4, &setpointdata::Screen::offset1), 0, 0);
    og->addWidget(valueBox(offsets, "sotext4", 4, &setpointdata::Screen::offset2), 1, 0);
    const char* const onLabels[][2] = {{"on1", "On"}, {"onabove", "On - Above"}, {"onbelow", "On - Below"}};
    const char* const offLabels[][2] = {{"off1", "Off"}, {"offabove", "Off - Above"}, {"offbelow", "Off - Below"}};
    for (int row = 0; row < 2; ++row) {
        auto* stack = new QHBoxLayout;
        for (const auto& l : row == 0 ? onLabels : offLabels) {
            auto* lab = new QLabel(QString::fromLatin1(l[1]), offsets);
            lab->setObjectName(QString::fromLatin1(l[0]));
            lab->setMinimumWidth(90);
            // Only "on1" and "off1" start visible; showModeLabels picks the pair once a mode is
            // shown.
            lab->setVisible(QByteArray(l[0]).endsWith('1'));
            stack->addWidget(lab);
        }
        stack->addStretch(1);
        og->addLayout(stack, row, 1);
    }
    right->addWidget(offsets);
    addValueFrame(offsets);

    auto* unocc = new QGroupBox(QStringLiteral("Unoccupied"), form);
    unocc->setObjectName(QStringLiteral("Frame3"));
    auto* ug = new QGridLayout(unocc);
    auto* coolLabel = new QLabel(QStringLiteral("Cooling"), unocc);
    QLineEdit* cool = valueBox(unocc, "coolsetback", 5, &setpointdata::Screen::cool);
    // Cooling setback stays hidden, though its box still feeds screen_.cool.
    coolLabel->hide();
    cool->hide();
    ug->addWidget(coolLabel, 0, 0);
    ug->addWidget(cool, 1, 0);
    ug->addWidget(new QLabel(QStringLiteral("Heating"), unocc), 0, 1);
    ug->addWidget(valueBox(unocc, "heatsetback", 5, &setpointdata::Screen::heat), 1, 1);
    right->addWidget(unocc);
    addValueFrame(unocc);

    auto* modes = new QGroupBox(QStringLiteral("Control Mode"), form);
    modes->setObjectName(QStringLiteral("Frame4"));
    auto* mv = new QVBoxLayout(modes);
    for (const Mode& m : kModes) {
        auto* b = new QRadioButton(QString::fromLatin1(m.caption), modes);
        b->setObjectName(QString::fromLatin1(m.name));
        b->setVisible(m.shown);
        const int code = m.code;
        // Each button passes its own code, so Lighting and Heating both choose 2.
        connect(b, &QRadioButton::clicked, this, [this, code] { chooseMode(code); });
        mv->addWidget(b);
    }
    right->addWidget(modes);
    addValueFrame(modes);
    top->addLayout(right, 1);
    area->addLayout(top);

    // Hidden as designed: sending to every board and copying.
    for (const char* name : {"systemsave", "copyenb"}) {
        // The first letter of the name picks the caption.
        auto* box = new QCheckBox(QString::fromLatin1(name[0] == 's' ? "Send To All Controllers" : "Copy Enabled"),
                                  form);
        box->setObjectName(QString::fromLatin1(name));
        box->hide();
    }
    auto* all = new QPushButton(QStringLiteral("Send To All Controllers"), form);
    all->setEnabled(false);
    all->hide();
    auto* hint = new QLabel(form);
    hint->setObjectName(QStringLiteral("sohint"));
    hint->hide();
    for (const auto& [name, caption] : {std::pair{"sodone", "&Done"}, std::pair{"soprev", "&Back"}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        b->hide();
        // The third letter separates sodone from soprev.
        const bool next = name[2] == 'd';
        connect(b, &QPushButton::clicked, this, [this, next] { next ? sodone_Click() : soprev_Click(); });
    }

    // The step keys call the same handlers as the hidden Done and Back buttons.
    installStepKeys(form, [this] { sodone_Click(); }, [this] { soprev_Click(); });
}

// ---------------------------------------------------------------------------
// Showing and taking in

void Setpoint::showTitles()
{
    // Each output button takes its digital-output title.
    for (int n = 1; n <= kOutputs; ++n)
        outputButton(n)->setText(titles::digiout(n));
}

void Setpoint::chooseMode(int code)
{
    screen_.mode = QString::number(code);
    showModeLabels(code);
    // Disable writes "NA" into both offset boxes. Their textChanged handlers then also store
    // numstr(numval("NA")) in screen_.offset1 and offset2.
    if (code == 0) {
        box(QStringLiteral("sotext3"))->setText(QStringLiteral("NA"));
        box(QStringLiteral("sotext4"))->setText(QStringLiteral("NA"));
    }
}

void Setpoint::showModeLabels(int code)
{
    struct Labels {
        const char* on;
        const char* off;
        const char* offCaption;
    };
    // The table is indexed by mode code, so code must be 0-4. Code 0 hides all six labels. Code 3
    // shows onabove and off1 captioned "On - Below". Code 4 shows on1 and off1 with the caption
    // "Off" set back.
    static const Labels table[] = {{nullptr, nullptr, nullptr},
                                   {"onabove", "offbelow", nullptr},
                                   {"onbelow", "offabove", nullptr},
                                   {"onabove", "off1", "On - Below"},
                                   {"on1", "off1", "Off"}};
    const Labels& l = table[code];
    for (const char* name : {"on1", "onabove", "onbelow", "off1", "offabove", "offbelow"}) {
        QLabel* lab = label(QString::fromLatin1(name));
        const bool shown = (l.on && qstrcmp(name, l.on) == 0) || (l.off && qstrcmp(name, l.off) == 0);
        lab->setVisible(shown);
    }
    // off1 is shown only for codes 3 and 4, and each of them sets its caption.
    if (l.offCaption)
        label(QStringLiteral("off1"))->setText(QString::fromLatin1(l.offCaption));
}

void Setpoint::showData()
{
    const setpointdata::Screen s = setpointdata::show(set(), steps().shown(), firmware());
    const int code = static_cast<int>(numval(s.mode));
    // Only a whole-number mode selects a button: 2.5 truncates to 2, fails this test, and leaves
    // the previous button checked.
    if (numval(s.mode) == code)
        if (const char* name = modeButtonOf(code)) {
            modeButton(QString::fromLatin1(name))->setChecked(true);
            showModeLabels(code);
        }
    box(QStringLiteral("sotext2"))->setText(s.setpoint);
    box(QStringLiteral("sotext3"))->setText(s.offset1);
    box(QStringLiteral("sotext4"))->setText(s.offset2);
    box(QStringLiteral("coolsetback"))->setText(s.cool);
    box(QStringLiteral("heatsetback"))->setText(s.heat);
    // A sensor number that names no input shows as it is, with no title
    // chosen, so that the user sees what to correct.
    const int sensor = static_cast<int>(numval(s.sensor));
    auto* list = control<QComboBox>(QStringLiteral("inputlist"));
    // Sensor 3 selects row 2, sensor 0 selects row 8 ("Zero"), and any other value clears the
    // selection with -1.
    list->setCurrentIndex(sensor >= 1 && sensor <= 8 ? sensor - 1 : sensor == 0 ? 8 : -1);
    // A negative sensor shows as 0 in the read-only box.
    box(QStringLiteral("soText1"))->setText(QString::number(sensor >= 0 ? sensor : 0));
    // The edit values are the output's own, whatever the boxes made of them.
    screen_ = s;
    shown_ = s;
    screenShown();
}

const ScreenFields<setpointdata::Screen>& Setpoint::fields()
{
    using S = setpointdata::Screen;
    using setpointdata::pos;
    using setpointdata::sbpos;
    // Built once on first call. Each entry pairs a Screen field with its position. From firmware
    // 18, the offsets sit one place further on (pos + 4 and pos + 5 instead of pos + 3 and pos +
    // 4), and heating is two past the cooling setback instead of one.
    static const ScreenFields<S> f{
        setpointdata::show,
        setpointdata::store,
        kOutputs,
        {{[](S& s) -> QString& { return s.mode; }, [](int n, double fw) { return pos(n, fw); }},
         {[](S& s) -> QString& { return s.sensor; }, [](int n, double fw) { return pos(n, fw) + 1; }},
         {[](S& s) -> QString& { return s.setpoint; }, [](int n, double fw) { return pos(n, fw) + 2; }},
         {[](S& s) -> QString& { return s.offset1; }, [](int n, double fw) { return pos(n, fw) + (fw >= 18 ? 4 : 3); }},
         {[](S& s) -> QString& { return s.offset2; }, [](int n, double fw) { return pos(n, fw) + (fw >= 18 ? 5 : 4); }},
         {[](S& s) -> QString& { return s.cool; }, [](int n, double fw) { return sbpos(n, fw); }},
         {[](S& s) -> QString& { return s.heat; }, [](int n, double fw) { return sbpos(n, fw) + (fw >= 18 ? 2 : 1); }}}};
    return f;
}

bool Setpoint::storeScreen(QStringList& dat, QString& why)
{
    // Passes shown_, so only fields that differ from what was displayed are taken.
    return takeScreen(fields(), screen_, shown_, firmware(), dat, why);
}

bool Setpoint::retype(int k, const QString& text, QStringList& dat) const
{
    return fields().retype(k, text, firmware(), dat);
}

PerOutputPattern::Field Setpoint::fieldOf(int k) const
{
    Field f;
    f.name = setpointdata::fieldName(k, firmware(), &f.output);
    return f;
}

bool Setpoint::written(int k) const
{
    // With firmware 18 the bound is kElements; below it, kItems.
    return k <= (firmware() >= 18 ? setpointdata::kElements : setpointdata::kItems);
}

std::optional<double> Setpoint::replacementOf(int k) const
{
    // Reports 255 for cooling-setback positions and nothing for any other position.
    if (setpointdata::isCoolingSetbackIndex(k, firmware()))
        return 255;
    return std::nullopt;
}

DataSetPattern::Range Setpoint::rangeOf(int k) const
{
    // A sensor byte names input 1-8, or 0 for none.
    return setpointdata::isSensorIndex(k, firmware()) ? Range{0, 8} : Range{};
}

// ---------------------------------------------------------------------------
// Hidden list

void Setpoint::dbload()
{
    // Fills soList from the set, in the item form that matches the current firmware.
    fillList(hiddenList(QStringLiteral("soList")), setpointdata::pack(set(), firmware()));
}

void Setpoint::dbopen()
{
    // Unpacks into a copy, stores it with setSet, then calls savecopy, so savecopy runs on the
    // loaded values.
    QStringList dat = set();
    setpointdata::unpack(listItems(hiddenList(QStringLiteral("soList"))), firmware(), dat);
    setSet(dat);
    savecopy();
}

// ---------------------------------------------------------------------------
// Frames

std::vector<DataSetPattern::SendFrame> Setpoint::sendFrames()
{
    const int count = firmware() >= 18 ? setpointdata::kElements : setpointdata::kItems;
    // The first count values go out, followed by six "0" texts, as one frame of count + 6 values.
    QStringList values = dataSet().mid(0, count);
    for (int i = 0; i < kZeroPadding; ++i)
        values.append(QStringLiteral("0"));
    return {{kSendCmd, values}};
}

std::vector<DataSetPattern::ReadFrame> Setpoint::readFrames()
{
    const int count = firmware() >= 18 ? setpointdata::kElements : setpointdata::kItems;
    // The reply length is count + 6, matching the send frame's size.
    return {{kReadCmd, {}, count + 6}};
}

void Setpoint::takeReply(int, const TransferArray& rxd)
{
    const int count = firmware() >= 18 ? setpointdata::kElements : setpointdata::kItems;
    // Reply element 4 + k holds value k, so the data starts at index 5 and the reply must hold at
    // least 4 + count elements.
    for (int k = 1; k <= count; ++k)
        setDat(k, QString::number(rxd[4 + k]));
}

void Setpoint::sendDataSet()
{
    PerOutputPattern::sendDataSet();
    // errflg is cleared after the send, whatever it reached.
    errflg = 0;
}

void Setpoint::receiveDataSet()
{
    // The version check runs before the receive, whose frame sizes depend on firmware().
    form1().version_chk();
    DataSetPattern::receiveDataSet();
    errflg = 0;
}

// ---------------------------------------------------------------------------
// Edit press, steps

void Setpoint::afterSend()
{
    // Nothing sent at all has been told already.
    const Form1& f = form1();
    // Returns unless a send ran, failed, and form1's online equals 1.
    if (!f.lastSendRan() || !f.lastSendFailed() || f.online != 1)
        return;
    // The board file is written; the next press sends again. A send refused
    // for values not the board's has said why already.
    if (!f.lastSendRefused())
        Dialogs::message(QStringLiteral("Data Transfer Failed Please Try Again"), MsgButtons::Ok, MsgIcon::None);
    // Clears udstop and restarts the first edit press, so the next press sends again.
    form1().udstop = false;
    firstEditPress();
}

// ---------------------------------------------------------------------------

void registerSetpoint()
{
    (void)kRegistered;
    // The opener runs opensetpoint, then soassignout and sodisplay, before showing the window
    // modally over form1.
    openers::setOpener(QString::fromLatin1(Setpoint::kName), [] {
        Form1& f = form1();
        f.opensetpoint();
        Setpoint& w = setpoint();
        w.soassignout();
        w.sodisplay();
        w.showModal(&f);
    });
}

} // namespace tvx
