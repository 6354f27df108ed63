/*
 * Builds the four tabs of the zone-box page (status, programming, flash update, calibration) and
 * copies a ZoneBox's page state into them. Control flows one way each time: a user action calls
 * the matching ZoneBox handler and then the lent changed callback, and renderZonePages later
 * pushes shown, setupdat, checked, enabled, the Edit caption and the tab back into the widgets.
 * Every control is found again by object name, so each name given here must match a key the
 * ZoneBox maps use ("vavaistat3", "aomode0", "Frame10"...). Presses that talk to the box (Send,
 * Send Calibration Data) are queued through command::run rather than run at once.
 */
#include "status/zones/zonepages.h"

#include "common/command.h"
#include "common/entrybox.h"
#include "status/pagewidgets.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <tuple>

namespace tvx::zones {

using status::label;
using status::n;
using status::named;

namespace {

// A read-only, centred value box for a reading the box reports; the user cannot type into it, and
// it is filled only through the page state's shown entries.
QLineEdit* field(const QString& name)
{
    auto* e = named(new QLineEdit, name);
    e->setReadOnly(true);
    e->setAlignment(Qt::AlignHCenter);
    e->setMaximumWidth(90);
    return e;
}

// The captions of the set-up boxes as the design gives them; the board
// type's captions replace them when the window is set up.
struct SetupRow {
    int box;
    const char* label;
    const char* caption;
};

} // namespace

// zb is captured by reference in every handler, so it must outlive the page and its widgets; the
// actions are copied into each lambda by value.
void buildZonePages(QWidget* page, ZoneBox& zb, ZonePageActions a)
{
    auto* outer = new QVBoxLayout(page);
    auto* tabs = named(new QTabWidget, QStringLiteral("SSTab2"));
    outer->addWidget(tabs);
    // Wraps the optional changed action so each handler can call it whether or not the window lent
    // one.
    const auto changed = [a] {
        if (a.changed)
            a.changed();
    };

    // ---- status ----
    auto* status = new QWidget;
    tabs->addTab(status, QStringLiteral("Status"));
    auto* sg = new QGridLayout(status);
    auto* cooling = named(new QGroupBox(QStringLiteral("Cooling / Damper Control Status")), QStringLiteral("Frame7"));
    auto* cg = new QGridLayout(cooling);
    // Each pair gives a row's label name and the vavaistat index it shows; row keeps counting
    // across the next loop, so the four digital fields stack below the eight status labels.
    const std::pair<int, const char*> stats[] = {{0, "Label12"}, {1, "Label17"}, {2, "Label15"}, {3, "Label13"},
                                                 {4, "Label16"}, {5, "Label18"}, {6, "Label41"}, {7, "Label46"}};
    int row = 0;
    for (auto [i, l] : stats) {
        cg->addWidget(label(QString::fromLatin1(l)), row, 0);
        cg->addWidget(label(n("vavaistat", i)), row++, 1);
    }
    const std::pair<const char*, const char*> fields[] = {{"Label21", "damperclose"}, {"Label22", "damperopen"},
                                                          {"Label19", "vavdi1"},      {"Label20", "vavdi2"}};
    for (auto [l, f] : fields) {
        cg->addWidget(label(QString::fromLatin1(l)), row, 0);
        cg->addWidget(field(QString::fromLatin1(f)), row++, 1);
    }
    sg->addWidget(cooling, 0, 0, 3, 1);

    auto* heating = named(new QGroupBox(QStringLiteral("Heating Control Status")), QStringLiteral("Frame9"));
    auto* hg = new QGridLayout(heating);
    row = 0;
    // vavaistat9 is the current heating setpoint and vavaistat11 the control setpoint that ZoneBox
    // derives from it plus the box's control offset.
    for (auto [i, l, c] : {std::tuple{9, "Label52", "Current Heating Setpoint"}, {11, "Label51", "Heating Control Setpoint"}}) {
        hg->addWidget(label(QString::fromLatin1(l), QString::fromLatin1(c)), row, 0);
        hg->addWidget(label(n("vavaistat", i)), row++, 1);
    }
    const std::pair<const char*, const char*> outs[] = {
        {"Label23", "vavout1"}, {"Label26", "vavout2"}, {"Label25", "vavout3"}, {"Label24", "vavout4"}, {"Label92", "vavao1"}};
    for (auto [l, f] : outs) {
        hg->addWidget(label(QString::fromLatin1(l)), row, 0);
        hg->addWidget(field(QString::fromLatin1(f)), row++, 1);
    }
    sg->addWidget(heating, 0, 1);

    auto* modes = new QGroupBox(QStringLiteral("Modes"));
    auto* mg = new QGridLayout(modes);
    for (int i = 0; i < 3; ++i)
        mg->addWidget(label(n("bmode", i)), i, 0, 1, 3);
    const char* occ[] = {"Occupied", "Unoccupied"};
    for (int i = 0; i < 2; ++i) {
        // The clicked signal fires only for a press by the user, not for setChecked, so
        // renderZonePages checking these buttons does not call occupiedchkbox_Click again.
        auto* b = named(new QRadioButton(QString::fromLatin1(occ[i])), n("occupiedchkbox", i));
        QObject::connect(b, &QRadioButton::clicked, page, [&zb, i, changed] {
            zb.occupiedchkbox_Click(i);
            changed();
        });
        mg->addWidget(b, 3, i);
    }
    auto* drive = new QWidget;
    auto* dl = new QHBoxLayout(drive);
    const char* drives[] = {"Automatic", "Close Damper", "Open Damper"};
    for (int i = 0; i < 3; ++i) {
        auto* b = named(new QRadioButton(QString::fromLatin1(drives[i])), n("motordrive", i));
        QObject::connect(b, &QRadioButton::clicked, page, [&zb, i, changed] {
            zb.motordrive_Click(i);
            changed();
        });
        dl->addWidget(b);
    }
    mg->addWidget(drive, 4, 0, 1, 3);
    auto* damperenb = named(new QCheckBox(QStringLiteral("Damper Enable")), QStringLiteral("damperenb"));
    // Unlike the other boxes this one listens to toggled, which also fires when renderZonePages
    // sets it; the lambda then writes back the value the page state already held.
    QObject::connect(damperenb, &QCheckBox::toggled, page, [&zb](bool on) { zb.checked[QStringLiteral("damperenb")] = on; });
    mg->addWidget(damperenb, 5, 0);
    sg->addWidget(modes, 1, 1);
    mg->addWidget(label(QStringLiteral("cpuversion0"), QStringLiteral("CPU 1 Version: 0000")), 6, 0, 1, 3);
    mg->addWidget(label(QStringLiteral("cpuversion1"), QStringLiteral("CPU 2  Version: 0000")), 7, 0, 1, 3);

    // ---- set-up boxes ----
    QLineEdit* boxes[26] = {};
    // Box 21 gets no control: boxes[21] stays null and no row below lists it.
    for (int i = 0; i <= 25; ++i) {
        if (i == 21)
            continue;
        auto* e = named(new QLineEdit, n("setupdat", i));
        e->setMaximumWidth(90);
        e->setAlignment(Qt::AlignHCenter);
        selectAllOnFocus(e);
        // textEdited fires for keys and pastes but not for setText, so only the user's own typing
        // reaches typed() and marks the box as the user's against reads running meanwhile.
        QObject::connect(e, &QLineEdit::textEdited, page, [&zb, i](const QString& t) { zb.typed(i, t); });
        boxes[i] = e;
    }
    // Lays out one label and its set-up box per row in the order given and returns the grid, so a
    // caller can add cells beside a row; e.g. the eighth entry of the Vav Setup list (box 16, VAV
    // Override) sits in row 7, where the "min" label is added.
    const auto rows = [&boxes](QGroupBox* frame, std::initializer_list<SetupRow> list) {
        auto* g = new QGridLayout(frame);
        int r = 0;
        for (const SetupRow& s : list) {
            g->addWidget(label(QString::fromLatin1(s.label), QString::fromLatin1(s.caption)), r, 0);
            g->addWidget(boxes[s.box], r++, 1);
        }
        return g;
    };

    // ---- programming ----
    auto* prog = new QWidget;
    tabs->addTab(prog, QStringLiteral("Programming"));
    auto* pg = new QGridLayout(prog);
    auto* setup = named(new QGroupBox(QStringLiteral("Vav Setup")), QStringLiteral("Frame10"));
    auto* setupGrid = rows(setup, {{0, "Label37", "Cooling Setpoint"},
                                   {1, "Label35", "Minimum Air Flow"},
                                   {2, "Label36", "Maximum Air Flow"},
                                   {3, "Label28", "Reverse Setpoint Heating"},
                                   {11, "Label34", "Reverse Setpoint Cooling"},
                                   {4, "Label33", "Duct Area (sq ft.)"},
                                   {5, "Label86", "Box Constant (K)"},
                                   {16, "Label43", "VAV Override"},
                                   {18, "Label47", "Unoccupied Cooling Setpoint"},
                                   {20, "Label49", "Time Schedule  (1-12)"}});
    setupGrid->addWidget(label(QStringLiteral("Label45"), QStringLiteral("min")), 7, 2);
    const QString reverseTip = QStringLiteral("Reverse Cooling Setpoint must be lower than Reverse Heating Setpoint");
    for (const char* l : {"Label34", "Label49"})
        setup->findChild<QLabel*>(QString::fromLatin1(l))->setToolTip(reverseTip);
    setup->findChild<QLabel*>(QStringLiteral("Label28"))
        ->setToolTip(QStringLiteral("Reverse Heating Setpoint must be Greater Than Reverse Cooling Setpoint"));
    // Frame10 starts disabled; renderZonePages enables it when the enabled map's "vavsetup" entry
    // is true.
    setup->setEnabled(false);
    pg->addWidget(setup, 0, 0, 3, 1);
    auto* heat = named(new QGroupBox(QStringLiteral("VAV Heating Setup")), QStringLiteral("Frame13"));
    rows(heat, {{6, "Label27", "Heating Setpoint"},
                {7, "Label31", "Stage 1 Offset"},
                {8, "Label32", "Stage 2 Offset"},
                {9, "Label30", "Stage 3 Offset"},
                {10, "Label29", "Stage 4 Offset"},
                {15, "Label42", "Analog Output Gain"},
                {19, "Label48", "Heating Setback Setpoint"}});
    pg->addWidget(heat, 0, 1);
    auto* opts = new QWidget;
    auto* og = new QGridLayout(opts);
    auto* constantvol = named(new QCheckBox(QStringLiteral("Constant Volume Box")), QStringLiteral("constantvol"));
    auto* setbackenb = named(new QCheckBox(QStringLiteral("Enable Unoccupied Setpoints")), QStringLiteral("setbackenb"));
    // Both boxes store their state under their object name; only constantvol also records the
    // option as chosen, since optionsKnown() asks about constantvol and aomode alone.
    for (QCheckBox* c : {constantvol, setbackenb})
        QObject::connect(c, &QCheckBox::clicked, page, [&zb, c](bool on) {
            zb.checked[c->objectName()] = on;
            if (c->objectName() == QLatin1String("constantvol"))
                zb.optionChosen("constantvol");
        });
    og->addWidget(constantvol, 0, 0, 1, 2);
    og->addWidget(setbackenb, 1, 0, 1, 2);
    const char* actions[] = {"Direct", "Reverse"};
    for (int i = 0; i < 2; ++i) {
        auto* b = named(new QRadioButton(QString::fromLatin1(actions[i])), n("aomode", i));
        // Both aomode keys are written on every press so exactly one is true, and the choice marks
        // the aomode option as the user's.
        QObject::connect(b, &QRadioButton::clicked, page, [&zb, i] {
            zb.checked[QStringLiteral("aomode0")] = i == 0;
            zb.checked[QStringLiteral("aomode1")] = i == 1;
            zb.optionChosen("aomode");
        });
        og->addWidget(b, 2, i);
    }
    auto* saveall = named(new QPushButton(QStringLiteral("&Edit")), QStringLiteral("saveall"));
    // The first press (no edit running) calls saveall_Click at once to start the edit and then
    // saveallFirst; any later press is a Send and is queued.
    QObject::connect(saveall, &QPushButton::clicked, page, [&zb, a, changed, saveall] {
        const bool first = !zb.vaveditflg;
        if (first) {
            zb.saveall_Click();
            if (a.saveallFirst)
                a.saveallFirst();
            changed();
            return;
        }
        // The Send talks to the box: once the line is free.
        command::run([&zb, a, changed, b = QPointer<QPushButton>(saveall)] {
            // By the time the line is free the button may be gone or the edit may have ended
            // (another board file, the link hung up), so the queued Send does nothing then.
            if (!b || !zb.vaveditflg)
                return;
            if (a.sending)
                a.sending(true);
            zb.saveall_Click();
            if (a.sending)
                a.sending(false);
            changed();
        }, {}, {saveall->text().remove(QLatin1Char('&')), {}, saveall});
    });
    og->addWidget(saveall, 3, 0);
    og->addWidget(label(QStringLiteral("sendstat")), 4, 0, 1, 2);
    pg->addWidget(opts, 1, 1);

    // ---- flash update ----
    auto* flash = new QWidget;
    tabs->addTab(flash, QStringLiteral("Flash Update"));
    auto* fl = new QVBoxLayout(flash);
    auto* open = named(new QPushButton(QStringLiteral("Flash Update")), QStringLiteral("loadf"));
    command::connectPress(open, page, [a] {
        if (a.openFlash)
            a.openFlash();
    });
    fl->addWidget(open);
    fl->addStretch();

    // ---- calibration ----
    auto* cal = new QWidget;
    tabs->addTab(cal, QStringLiteral("Calibration"));
    auto* calg = new QGridLayout(cal);
    auto* frame12 = named(new QGroupBox(QStringLiteral("Calibration Setup")), QStringLiteral("Frame12"));
    auto* f12 = rows(frame12, {{12, "Label38", "Air Flow Vgain"},
                               {13, "Label39", "Air Flow Voffset"},
                               {14, "Label40", "AD1 Setting"},
                               {17, "Label44", "ADC Offset"}});
    auto* readcal = named(new QPushButton(QStringLiteral("Read Calibration Data")), QStringLiteral("readcalibrate"));
    auto* sendcal = named(new QPushButton(QStringLiteral("Send Calibration Data")), QStringLiteral("sendcalibrate"));
    readcal->setEnabled(false);
    sendcal->setEnabled(false);
    command::connectPress(readcal, page, [&zb, changed] {
        zb.readcalibrate_Click();
        changed();
    });
    // The Send talks to the box once the line is free; from the press on,
    // no read running or waiting changes the values it sends.
    QObject::connect(sendcal, &QPushButton::clicked, page, [&zb, changed, b = QPointer<QPushButton>(sendcal)] {
        if (!b)
            return;
        zb.holdCalibration(true);
        command::run(
            [&zb, changed, b] {
                if (b)
                    zb.sendcalibrate_Click();
                zb.holdCalibration(false);
                changed();
            },
            [&zb] { zb.holdCalibration(false); }, {b->text().remove(QLatin1Char('&')).simplified(), {}, b.data()});
    });
    f12->addWidget(readcal, 4, 0);
    f12->addWidget(sendcal, 4, 1);
    // A double click on the Calibration Setup frame goes to Frame12_DblClick, followed by changed.
    frame12->installEventFilter(new status::DoubleClick(frame12, [&zb, changed] {
        zb.Frame12_DblClick();
        changed();
    }));
    calg->addWidget(frame12, 0, 0, 2, 1);
    // From here on the name field is this group box and hides the helper field(), so the helper
    // cannot be called further down in this function.
    auto* field = named(new QGroupBox(QStringLiteral("Field Calibration")), QStringLiteral("Frame14"));
    auto* fg = rows(field, {{22, "Label55", "Actual Field CFM Reading"}});
    fg->addWidget(label(QStringLiteral("Label54"), QStringLiteral("Current CFM Reading")), 1, 0);
    fg->addWidget(label(QStringLiteral("vavaistat12")), 1, 1);
    fg->addWidget(label(QStringLiteral("Label56"), QStringLiteral("Calibration Accuracy +/-")), 2, 0);
    // Editable, so an accuracy outside 1%-10% can be typed; the text is set before the signal is
    // connected, so zb.pcent keeps its own matching default of "1%".
    auto* pcent = named(new QComboBox, QStringLiteral("pcent"));
    pcent->setEditable(true);
    for (int i = 1; i <= 10; ++i)
        pcent->addItem(QString::number(i) + QLatin1Char('%'));
    pcent->setCurrentText(QStringLiteral("1%"));
    // Every edit of the accuracy text is copied into zb.pcent, from which the field calibration's
    // tolerance is taken.
    QObject::connect(pcent, &QComboBox::currentTextChanged, page, [&zb](const QString& t) { zb.pcent = t; });
    fg->addWidget(pcent, 2, 1);
    auto* fcal = named(new QCheckBox(QStringLiteral("Field Calibrate")), QStringLiteral("fcalibrate"));
    QObject::connect(fcal, &QCheckBox::clicked, page, [&zb](bool on) { zb.fcalibrate_Click(on); });
    fg->addWidget(fcal, 3, 0);
    calg->addWidget(field, 0, 1);
    auto* defaults = named(new QGroupBox(QStringLiteral("Default Sensor Readings")), QStringLiteral("Frame15"));
    rows(defaults, {{23, "Label57", "Air Flow Vgain"}, {24, "Label58", "Air Flow Voffset"}, {25, "Label59", "AD1 Setting"}});
    // Frame15 stays disabled unless the enabled map names it.
    defaults->setEnabled(false);
    calg->addWidget(defaults, 1, 1);

    QObject::connect(tabs, &QTabWidget::currentChanged, page, [&zb, changed](int i) {
        // renderZonePages' setCurrentIndex also emits currentChanged; the index then already
        // equals zb.tab, so SSTab2_Click is not run a second time.
        if (zb.tab == i)
            return;
        zb.SSTab2_Click(i);
        changed();
    });
}

void renderZonePages(const ControlIndex& page, const ZoneBox& zb)
{
    // Copies the page state into the controls and reads nothing back; each step finds its control
    // by name and leaves a control that is absent alone.
    status::showAll(page, zb.shown);
    for (int i = 0; i <= 25; ++i)
        showText(page.get<QLineEdit>(n("setupdat", i)), zb.setupdat[i]);
    for (const auto& [name, on] : zb.checked) {
        auto* b = page.get<QAbstractButton>(name);
        // Buttons already in the wanted state are skipped, so no needless toggled or clicked side
        // effects run.
        if (!b || !b->isCheckable() || b->isChecked() == on)
            continue;
        // An auto-exclusive radio button that is checked cannot be cleared by setChecked(false),
        // so exclusivity is turned off just for clearing (e.g. showing neither occupied button)
        // and restored afterwards; checking keeps it on so siblings clear.
        const bool exclusive = b->autoExclusive();
        b->setAutoExclusive(on && exclusive);
        b->setChecked(on);
        b->setAutoExclusive(exclusive);
    }
    for (const auto& [name, on] : zb.enabled) {
        // The enabled key "vavsetup" stands for the Vav Setup frame, Frame10; other keys are
        // object names already.
        const QString control = name == QLatin1String("vavsetup") ? QStringLiteral("Frame10") : name;
        if (auto* c = page.find(control))
            c->setEnabled(on);
    }
    // The plain caption "Edit" gets its keyboard mnemonic back; any other caption is shown as
    // given.
    const QString caption = zb.saveallCaption == QLatin1String("Edit") ? QStringLiteral("&Edit") : zb.saveallCaption;
    showText(page.get<QPushButton>(QStringLiteral("saveall")), caption);
    // The tab is switched only when it differs from zb.tab, which keeps currentChanged from firing
    // on every render.
    if (auto* tabs = page.get<QTabWidget>(QStringLiteral("SSTab2")); tabs && tabs->currentIndex() != zb.tab)
        tabs->setCurrentIndex(zb.tab);
}

} // namespace tvx::zones
