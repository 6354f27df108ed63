#include "status/dostat.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/livedata.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/format.h"
#include "common/showtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "status/decoders.h"
#include "status/pagewidgets.h"
#include "status/zones/zonepages.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace tvx {

using namespace jobstore;
using status::DoubleClick;
using status::label;
using status::n;
using status::named;
using status::setBackColour;

namespace {

const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Dostat::kName), [] { return &dostat(); });
    return true;
}();


QLineEdit* box(const QString& name, bool readOnly = true)
{
    auto* e = named(new QLineEdit, name);
    e->setReadOnly(readOnly);
    e->setAlignment(Qt::AlignHCenter);
    e->setMaximumWidth(90);
    return e;
}

// The sensor set-up window shows the open board file's set-up, then goes.
void showSensorSetup()
{
    if (DataSetWindow* io = dataSetWindow(QStringLiteral("iosetup"))) {
        if (io->hasRoutine(QStringLiteral("iodisplay")))
            io->run(QStringLiteral("iodisplay"));
        io->unload(UnloadMode::Code);
    }
}


} // namespace

Dostat& dostat()
{
    return win<Dostat>();
}

Dostat::Dostat() : DataSetWindow(QString::fromLatin1(kName)), ditimer_(std::make_unique<QTimer>())
{
    ditimer_->setObjectName(QStringLiteral("ditimer"));
    ditimer_->setInterval(realMs(intervalMs_));
    QObject::connect(ditimer_.get(), &QTimer::timeout, this, [this] { ditimer_Timer(); });

    // Display steps come in bursts: they are shown together once the events
    // are processed. A tick's reply waits process them, so the shown window
    // follows its tick step by step (only the texts that change are set,
    // and painting is left to the event loop); a window loaded hidden to
    // serve the screens shows its tick once, at its end.
    live_.changed = [this] {
        if (renderPending_ || (live_.ticking() && !isVisible()))
            return;
        renderPending_ = true;
        QTimer::singleShot(0, this, [this] {
            renderPending_ = false;
            render();
        });
    };
    live_.slowMode = [this] { return slowmode_ && slowmode_->isChecked(); };
    live_.globalEnable = [this] { return globalenb_ && globalenb_->isChecked() ? 1 : 0; };
    live_.setInterval = [this](int ms) {
        intervalMs_ = ms;
        ditimer_->setInterval(realMs(ms));
    };

    // The zone-box half.
    zones_.address = [] { return int(frameHeader().address); };
    zones_.firmware = [] { return form1().versionValue(); };
    zones_.btype = [] { return int(form1().btype); };
    // A Send's CPU-version read has the tries of the box's other reads, and
    // stops with the Send.
    zones_.readcpuversion = [this] {
        live_.readcpuversion(zones_.sendReading() ? zones_.vavretry + 1 : status::LiveStatus::kCpuVersionSends,
                             [this] { return !zones_.sendCut(); });
    };
    zones_.sendOver = [this] { sendOver(); };
    zones_.savevav = [] {
        form1().savevav();
        form1().dbsave();
    };
    zones_.changed = live_.changed;
    zones_.cycleEnd = [this] { live_.autocnt = 4; };
    live_.zones.vavpoll = [this] { zones_.vavpoll(); };
    live_.zones.qorpoll = [this] {
        zones_.lvaddress = frameHeader().address;
        zones_.qorpoll();
    };
    live_.zones.vavdata = [this](bool heating) { return zones_.vavdata(heating); };
    live_.zones.vavmodes = [this] { return zones_.vavmodes(); };
    live_.zones.clear = [this] { zones_.clearReadings(); };
    live_.zones.newReads = [this] { zones_.newReads(); };
    // What the window keeps for the open board (the zone-box page's edit,
    // unlock and choices, what was read from the main board) ends with its
    // board file or connection, also while the window is closed.
    command::onMomentChange(this, [this] {
        zones_.momentChanged();
        dropBoardValues();
        jobChanged();
    });

    status::LiveStatus& l = live_;
    const std::pair<const char*, std::function<void()>> routines[] = {
        {"newnext", [&l] { l.newnext(); }},
        {"oiload", [&l] { l.oiload(); }},
        {"cfreceive", [&l] { l.cfreceive(); }},
        {"oireceive", [&l] { l.oireceive(); }},
        {"assignout", [&l] { l.assignout(); }},
        {"oidisplay", [&l] { l.oidisplay(); }},
        {"ctrlreceive", [&l] { l.ctrlreceive(); }},
        {"ctrldisplay", [&l] { l.ctrldisplay(); }},
        {"aireceive", [&l] { l.aireceive(); }},
        {"aidisplay", [&l] { l.aidisplay(); }},
        {"degload", [this] { render(); }},
        {"aiassignin", [&l] { l.aiassignin(); }},
        {"aoload", [&l] { l.aoload(); }},
        {"aoreceive", [&l] { l.aoreceive(); }},
        {"updatechk", [] {}},
        {"datlink", [] {}},
        {"filechange", [this] { filechange(); }},
        {"autonext", [this] { autonext(); }},
        {"actionreceive", [&l] { l.actionreceive(); }},
        {"soreceive", [&l] { l.soreceive(); }},
        {"soload", [&l] { l.soload(); }},
        {"displayclr", [&l] { l.displayclr(); }},
        {"sreceive", [&l] { l.sreceive(); }},
        {"lsload2", [&l] { l.lsload2(); }},
        {"lsload", [&l] { l.lsload(); }},
        {"schsave", [&l] { l.schsave(); }},
        {"meterreceive", [&l] { l.meterreceive(); }},
        {"logicloadvar", [&l] { l.logicloadvar(); }},
        {"logicvarreceive", [&l] { l.logicvarreceive(); }},
        {"vavdbload", [this] { vavdbload(); }},
        {"vavdbopen", [this] { vavdbopen(); }},
        {"qorlogicvarreceive", [this] { qorlogicvarreceive(); }},
        {"qorlogicloadvar", [this] { qorlogicloadvar(); }},
        {"sendall", [this] { zones_.sendall(); }},
    };
    for (const auto& [name, fn] : routines)
        addRoutine(QString::fromLatin1(name), fn);
    auto intVar = [this](const char* name, auto get, auto set) {
        addIntVariable(QString::fromLatin1(name), get, set);
    };
    intVar("adrcnt", [&l] { return int(l.adrcnt); }, [&l](int v) { l.adrcnt = static_cast<std::uint8_t>(v & 0xFF); });
    intVar("autocnt", [&l] { return int(l.autocnt); }, [&l](int v) { l.autocnt = v; });
    intVar("listcnt", [&l] { return int(l.listcnt); }, [&l](int v) { l.listcnt = static_cast<std::int16_t>(v); });
    intVar("cmdenb", [&l] { return int(l.cmdenb); }, [&l](int v) { l.cmdenb = static_cast<std::int16_t>(v); });
    intVar("temp", [&l] { return int(l.temp); }, [&l](int v) { l.temp = static_cast<std::int16_t>(v); });
    intVar("socnt", [&l] { return int(l.socnt); }, [&l](int v) { l.socnt = static_cast<std::uint8_t>(v & 0xFF); });
    intVar("lvdatacnt", [&l] { return int(l.lvdatacnt); },
           [&l](int v) { l.lvdatacnt = static_cast<std::uint8_t>(v & 0xFF); });
}

Dostat::~Dostat() = default;

// ---------------------------------------------------------------------------
// The form

QWidget* Dostat::createForm()
{
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("System Status"));
    auto* outer = new QVBoxLayout(w);

    auto* tabs = named(new QTabWidget, QStringLiteral("SSTab1"));
    // The pages scroll on a screen lower than they are.
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(tabs);
    outer->addWidget(scroll);
    auto* main = new QWidget;
    tabs->addTab(main, QStringLiteral("Zentrova Status"));
    auto* zone = named(new QWidget, QStringLiteral("zonepage"));
    tabs->addTab(zone, QStringLiteral("Zone Box Status"));
    zones::ZonePageActions actions;
    actions.changed = [this] { render(); };
    actions.sending = [this](bool on) {
        pageSending_ = on;
        if (iodone_)
            iodone_->setEnabled(!on);
        if (auto* t = zonePage_.get<QTabWidget>(QStringLiteral("SSTab2")))
            t->setEnabled(!on);
        if (auto* b = zonePage_.get<QPushButton>(QStringLiteral("saveall")))
            b->setEnabled(!on);
        tvx::doEvents();
    };
    actions.openFlash = [] { openers::open(QStringLiteral("loadf")); };
    zones::buildZonePages(zone, zones_, actions);
    auto* grid = new QGridLayout(main);

    // Analog inputs.
    auto* inputs = named(new QGroupBox(QStringLiteral("Analog Inputs")), QStringLiteral("Frame2"));
    auto* ig = new QGridLayout(inputs);
    for (int k = 1; k <= 8; ++k) {
        ig->addWidget(label(n("aiLabel", k)), k - 1, 0);
        ig->addWidget(box(n("aitb", k)), k - 1, 1);
        ig->addWidget(label(n("tempunit", k - 1)), k - 1, 2);
    }
    auto* f = named(new QRadioButton(QStringLiteral("Fahrenheit")), QStringLiteral("aiOption1"));
    auto* c = named(new QRadioButton(QStringLiteral("Celsius")), QStringLiteral("aiOption2"));
    QObject::connect(f, &QRadioButton::clicked, this, [this] { live_.degunit = 1; });
    QObject::connect(c, &QRadioButton::clicked, this, [this] { live_.degunit = 2; });
    ig->addWidget(f, 8, 0);
    ig->addWidget(c, 8, 1);
    grid->addWidget(inputs, 0, 0, 2, 1);

    // Digital outputs with their control sources.
    QStringList sources;
    for (int code = 0; code <= 24; ++code)
        sources << status::ctrlMessage(code);
    auto* outputs = named(new QGroupBox(QStringLiteral("Digital Output Status")), QStringLiteral("Frame1"));
    auto* og = new QGridLayout(outputs);
    for (int k = 1; k <= 8; ++k) {
        og->addWidget(label(n("oiLabel", k)), k - 1, 0);
        og->addWidget(box(n("oiText", 8 + k)), k - 1, 1);
        QLabel* source = label(n("control", k), QStringLiteral(" "));
        status::roomFor(source, sources);
        og->addWidget(source, k - 1, 2);
    }
    outputs->installEventFilter(new DoubleClick(outputs, [this] { Frame1_DblClick(); }));
    grid->addWidget(outputs, 0, 1);

    // Digital inputs.
    auto* dis = named(new QGroupBox(QStringLiteral("Digital Input Status")), QStringLiteral("Frame4"));
    auto* dg = new QGridLayout(dis);
    for (int k = 1; k <= 4; ++k) {
        dg->addWidget(label(n("dilb", k)), k - 1, 0);
        dg->addWidget(box(n("di", k)), k - 1, 1);
    }
    grid->addWidget(dis, 1, 1);

    // Time accumulation.
    auto* acc = named(new QGroupBox(QStringLiteral("Digital/Meter InputTime Accumulation")), QStringLiteral("Frame3"));
    auto* ag = new QGridLayout(acc);
    ag->addWidget(label(QStringLiteral("Label3"), QStringLiteral(" Hours      Minutes")), 0, 1, 1, 2);
    for (int a = 1; a <= 4; ++a) {
        ag->addWidget(label(n("dilb", a + 4), QStringLiteral("Digital Input  ") + QString::number(a)), a, 0);
        for (int part = 0; part < 2; ++part) {
            const int number = 2 * a - 1 + part;
            QLineEdit* e = box(n("oiText", number), false);
            QObject::connect(e, &QLineEdit::textEdited, this,
                             [this, number](const QString& t) { live_.oiTextChanged(number, t); });
            ag->addWidget(e, a, 1 + part);
        }
    }
    auto* en = named(new QRadioButton(QStringLiteral("Enable")), QStringLiteral("oiOption1"));
    auto* dis2 = named(new QRadioButton(QStringLiteral("Disable")), QStringLiteral("oiOption2"));
    QObject::connect(en, &QRadioButton::clicked, this, [this] { live_.oiOption(true); });
    QObject::connect(dis2, &QRadioButton::clicked, this, [this] { live_.oiOption(false); });
    ag->addWidget(en, 5, 0);
    ag->addWidget(dis2, 5, 1);
    auto* reset = named(new QPushButton(QStringLiteral("&Reset")), QStringLiteral("Command1"));
    command::connectPress(reset, this, [this] { Command1_Click(); });
    ag->addWidget(reset, 5, 2);
    acc->installEventFilter(new DoubleClick(acc, [this] { Frame3_DblClick(); }));
    grid->addWidget(acc, 2, 0);

    // Analog outputs, each value with room for its widest text: the volts
    // of every level, a byte, "ON" / "OFF", "Direct" / "Reverse".
    QStringList volts, bytes;
    for (int level = 0; level <= 255; ++level) {
        volts << status::aoVolts(level);
        bytes << QString::number(level);
    }
    const QStringList onOff = {QStringLiteral("ON"), QStringLiteral("OFF")};
    const QStringList directions = {QStringLiteral("Direct"), QStringLiteral("Reverse")};
    auto* aos = named(new QGroupBox(QStringLiteral("Analog Outputs")), QStringLiteral("Frame5"));
    auto* aog = new QGridLayout(aos);
    const auto value = [](const QString& name, const QStringList& texts) {
        QLabel* l = label(name);
        status::roomFor(l, texts);
        return l;
    };
    for (int k = 1; k <= 4; ++k) {
        const int r = k - 1;
        aog->addWidget(label(n("aolb", k)), r, 0);
        aog->addWidget(value(n("ao", k), volts), r, 1);
        aog->addWidget(value(n("raw", r), bytes), r, 2);
        auto* bar = named(new QProgressBar, n("aometer", r));
        bar->setRange(0, 100);
        bar->setValue(0);
        bar->setTextVisible(false);
        aog->addWidget(bar, r, 3);
        aog->addWidget(value(n("status", r), onOff), r, 4);
        aog->addWidget(value(n("action", r), directions), r, 5);
        aog->addWidget(value(n("minmax", r), bytes), r, 6);
        aog->addWidget(value(n("minmax", r + 4), bytes), r, 7);
    }
    grid->addWidget(aos, 2, 1);

    // Setpoints and setbacks of zones 1-3.
    auto* sps = named(new QGroupBox(QStringLiteral("Setpoints")), QStringLiteral("Frame6"));
    auto* sg = new QGridLayout(sps);
    sg->addWidget(label(QStringLiteral("Label90"), QStringLiteral("Zone")), 0, 0);
    sg->addWidget(label(QStringLiteral("Label81"), QStringLiteral("Setpoint")), 1, 0);
    sg->addWidget(label(QStringLiteral("Label82"), QStringLiteral("Setback")), 2, 0);
    for (int z = 0; z < 3; ++z) {
        sg->addWidget(new QLabel(QString::number(z + 1)), 0, z + 1);
        sg->addWidget(box(n("setpoint", z)), 1, z + 1);
        sg->addWidget(box(n("setback", z)), 2, z + 1);
    }
    grid->addWidget(sps, 3, 0, 1, 2);

    // Bottom row.
    auto* bottom = new QHBoxLayout;
    autorec_ = named(new QCheckBox(QStringLiteral("Auto - Update")), QStringLiteral("autorec"));
    QObject::connect(autorec_, &QCheckBox::clicked, this, [this] { autorec_Click(); });
    slowmode_ = named(new QCheckBox(QStringLiteral("Slow Mode")), QStringLiteral("slowmode"));
    globalenb_ = named(new QCheckBox(QStringLiteral("Global Enable")), QStringLiteral("globalenb"));
    globalenb_->setVisible(false);
    bottom->addWidget(autorec_);
    bottom->addWidget(slowmode_);
    bottom->addWidget(globalenb_);
    QLabel* type = label(QStringLiteral("boardtype"));
    status::roomFor(type, {QStringLiteral("Negotiating"), QStringLiteral("PLM-100"), QStringLiteral("HBW"),
                           QStringLiteral("JRD"), QStringLiteral("NDX-100"), QStringLiteral("QOR-100"),
                           QStringLiteral("None")});
    bottom->addWidget(type);
    bottom->addWidget(box(QStringLiteral("diuptb")));
    const char* types[] = {"HBW/100", "VAV/VVR", "QOR-100"};
    for (int i = 0; i < 3; ++i) {
        auto* b = named(new QPushButton(QString::fromLatin1(types[i])), n("mbtype", i));
        b->setVisible(false);
        QObject::connect(b, &QPushButton::clicked, this, [this, i] { mbtype_Click(i); });
        bottom->addWidget(b);
    }
    auto* prev = named(new QPushButton(QStringLiteral("<")), QStringLiteral("doprev"));
    auto* next = named(new QPushButton(QStringLiteral(">")), QStringLiteral("donext"));
    prev->setVisible(false);
    next->setVisible(false);
    QObject::connect(prev, &QPushButton::clicked, this, [this] { doprev_Click(); });
    QObject::connect(next, &QPushButton::clicked, this, [this] { donext_Click(); });
    bottom->addWidget(prev);
    bottom->addWidget(next);
    bottom->addStretch();
    iodone_ = named(new QPushButton(QStringLiteral("&Exit")), QStringLiteral("iodone"));
    QObject::connect(iodone_, &QPushButton::clicked, this, [this] { iodone_Click(); });
    bottom->addWidget(iodone_);
    outer->addLayout(bottom);

    dojobfile_ = named(new FileListBox(w), QStringLiteral("dojobfile"));
    dojobfile_->setVisible(false);
    makeHiddenList(w, QStringLiteral("vavlist"));

    // As large as the pages ask, but with its frame no higher than the
    // screen's work area.
    const QSize pages = tabs->sizeHint();
    scroll->setMinimumWidth(pages.width() + scroll->verticalScrollBar()->sizeHint().width());
    const int whole = w->sizeHint().height() - scroll->sizeHint().height() + pages.height();
    const QMargins frame = frameMargins(w);
    const QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    const int room = screen ? screen->availableGeometry().height() - frame.top() - frame.bottom() : whole;
    w->resize(w->sizeHint().width(), std::min(whole, room));
    // The controls the ticks show their values in, found once.
    page_ = ControlIndex(w);
    zonePage_ = ControlIndex(zone);
    return w;
}

void Dostat::controlsReleased()
{
    autorec_ = nullptr;
    slowmode_ = nullptr;
    globalenb_ = nullptr;
    iodone_ = nullptr;
    dojobfile_ = nullptr;
    page_ = ControlIndex();
    zonePage_ = ControlIndex();
}

QAbstractButton* Dostat::exitButton()
{
    form();
    return iodone_;
}

void Dostat::render()
{
    if (!isLoaded())
        return;
    QWidget* w = form();
    status::showAll(page_, live_.shown);
    for (const auto& [name, on] : live_.checked) {
        auto* b = page_.get<QRadioButton>(name);
        if (!b || b->isChecked() == on)
            continue;
        // A value the pair does not know leaves both clear: an exclusive
        // button cannot be cleared on its own.
        b->setAutoExclusive(on);
        b->setChecked(on);
        b->setAutoExclusive(true);
    }
    for (const auto& [name, v] : live_.bars)
        if (auto* b = page_.get<QProgressBar>(name))
            b->setValue(std::clamp(v, 0, 100));
    for (const auto& [name, on] : live_.visible)
        if (auto* c = page_.find(name); c && c->isHidden() == on)
            c->setVisible(on);
    zones::renderZonePages(zonePage_, zones_);
    // While a zone-box Send reads from the box, Exit ends it; while the
    // set-up Send writes, Exit waits.
    if (iodone_ && zones_.sendRunning())
        iodone_->setEnabled(zones_.sendReading() || !pageSending_);
    if (auto* t2 = page_.get<QTabWidget>(QStringLiteral("SSTab2")))
        for (int i = 0; i < 4; ++i)
            if (auto it = live_.shown.find(n("SSTab2_", i)); it != live_.shown.end())
                showTabText(t2, i, it->second.text);
    auto* tabs = page_.get<QTabWidget>(QStringLiteral("SSTab1"));
    if (live_.tab)
        tabs->setCurrentIndex(*live_.tab);
    if (!live_.tabCaption.isEmpty())
        showTabText(tabs, 0, live_.tabCaption);
    if (!live_.windowCaption.isEmpty() && w->windowTitle() != live_.windowCaption)
        w->setWindowTitle(live_.windowCaption);
}

// ---------------------------------------------------------------------------
// Load, tick, close

void Dostat::Form_Load()
{
    Form1& f = form1();
    zones_.vavretry = 3;
    zones_.vaveditflg = false;
    live_.listcnt = f.filecnt;
    live_.ctrlviewflg = false;
    setjoblist();
    f.udstop = false;
    exitcnt_ = 0;
    closeAfterTick_ = false;
    closeAfterSend_ = false;
    pageSending_ = false;
    stopSending_ = false;
    reopen_ = false;
    live_.reset();
    // The accumulators read from the board open now stay; else the window
    // starts from zeros that nobody read, which Reset does not write.
    if (!live_.oidatTie.holds()) {
        live_.oidat = QStringList(41, QStringLiteral("0"));
        live_.oidatTie.clear();
    }
    autorec_->setChecked(false);
    autorec_Click();
    autorec_->setChecked(true);
    autorec_Click();
    live_.idleflg = 0;
    live_.aiassignin();
    live_.aidisplay();
    live_.ctrldisplay();
    live_.oidisplay();
    live_.assignout();
    live_.autocnt = 0;
    live_.displayclr();
    live_.boardChanged();
    render();
}

bool Dostat::timerEnabled() const
{
    return ditimer_->isActive();
}

void Dostat::ditimer_Timer()
{
    try {
        if (!live_.tick())
            return;
    } catch (const RunFailure& e) {
        Dialogs::message(QStringLiteral("Timer Update Error ditimer   ") + QString::number(e.error().number) +
                             QStringLiteral("  ") + e.error().description,
                         MsgButtons::Ok, MsgIcon::Critical);
    }
    render();
    aftertick();
}

void Dostat::aftertick()
{
    if (closeAfterTick_) {
        // A close asked for while the tick waited on the link.
        closeAfterTick_ = false;
        if (stopSending_) {
            // The tick was told to stop sending; the link is free again.
            stopSending_ = false;
            form6().flush = 0;
        }
        const bool again = reopen_;
        reopen_ = false;
        unload(UnloadMode::Code);
        if (again)
            openers::open(QString::fromLatin1(kName));
        return;
    }
    if (live_.graphicVisible()) {
        if (live_.graphic.loadvalue)
            live_.graphic.loadvalue();
    } else if (isLoaded() && !isVisible()) {
        unload(UnloadMode::Code);
    }
}

void Dostat::autorec_Click()
{
    live_.autocnt = 0;
    tvx::doEvents();
    if (autorec_ && autorec_->isChecked()) {
        form1().setUpdatestat(QStringLiteral("ON"));
        ditimer_->start();
    } else {
        form1().setUpdatestat(QStringLiteral("OFF"));
        ditimer_->stop();
    }
}

void Dostat::Command1_Click()
{
    Form1& f = form1();
    if (f.passwordenb == 1 && f.pwlevel != 4) {
        Dialogs::message(QStringLiteral("You Must Have A Level 4 Password To Reset Meters"));
        return;
    }
    if (ditimer_->isActive()) {
        Dialogs::message(QStringLiteral("You must stop Update before Reseting Time Accumulation !"), MsgButtons::Ok,
                         MsgIcon::Critical);
        return;
    }
    // Only what was read from the open board, over this link, and typed
    // for it goes back.
    if (!live_.oidatTie.holds()) {
        Dialogs::message(QString::fromLatin1(kResetNotRead), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    // An accumulator that does not fit its bytes is not sent at all.
    if (!status::accumulatorWrite(live_.oidat, form1().versionValue())) {
        Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    live_.oiload();
}

void Dostat::iodone_Click()
{
    ++exitcnt_;
    ditimer_->stop();
    if (exitcnt_ > 3) {
        live_.idleflg = 1;
        Dialogs::message(QStringLiteral("Press Auto Update then Press Exit!!!!"), MsgButtons::Ok, MsgIcon::Critical);
    }
    if (live_.idleflg == 1) {
        Form6& f6 = form6();
        f6.timeout = static_cast<std::int32_t>(std::lround(f6.tdelay));
        if (autorec_) {
            autorec_->setChecked(false);
            autorec_Click();
        }
        exitcnt_ = 0;
        unload(UnloadMode::Code);
    }
}

bool Dostat::Form_QueryUnload(UnloadMode)
{
    Form1& f = form1();
    f.filecnt = live_.listcnt;
    f.udstop = true;
    ditimer_->stop();
    const bool goes = live_.idleflg == 1 || form6().comm.autorxd == 0;
    // A zone-box Send under way: the window leaves the screen and closes
    // once the Send has ended. While the Send still reads, nothing has been
    // written: its reads end now (the reply waited for is no longer waited
    // for), and it writes and saves nothing. Writes under way go to their end.
    if (zones_.sendRunning()) {
        if (zones_.sendReading() && !stopSending_) {
            zones_.endSendReads();
            stopSending_ = true;
            form6().flush = 1;
        }
        closeAfterSend_ = true;
        if (QWidget* w = form(); w && w->isVisible())
            w->hide();
        return false;
    }
    // The tick still waits on the link: the close is carried out when it
    // ends, for the tick still uses the window. A close that goes ahead
    // (the fourth Exit press) takes the window off the screen at once and
    // stops the tick's sending.
    if (live_.ticking()) {
        closeAfterTick_ = true;
        if (goes) {
            stopSending_ = true;
            form6().flush = 1;
            if (QWidget* w = form(); w && w->isVisible())
                w->hide();
        }
        return false;
    }
    return goes;
}

void Dostat::sendOver()
{
    // The Send's reads were ended for a close: the link is free again.
    if (stopSending_ && !live_.ticking()) {
        stopSending_ = false;
        form6().flush = 0;
    }
    if (!closeAfterSend_)
        return;
    // Closed once the Send's own steps are over.
    QTimer::singleShot(0, this, [this] {
        if (!closeAfterSend_)
            return;
        closeAfterSend_ = false;
        const bool again = reopen_;
        reopen_ = false;
        unload(UnloadMode::Code);
        if (again)
            openers::open(QString::fromLatin1(kName));
    });
}

void Dostat::dropBoardValues()
{
    // The accumulators and their boxes, and the setpoint and analog-output
    // sets a write would send back.
    live_.oidatTie.clear();
    live_.oidat = QStringList(41, QStringLiteral("0"));
    for (int k = 1; k <= 8; ++k)
        live_.shown[status::n("oiText", k)].text.clear();
    live_.checked[QStringLiteral("oiOption1")] = false;
    live_.checked[QStringLiteral("oiOption2")] = false;
    live_.sodatBoard = -1;
    live_.aodatBoard = -1;
    // Nor does the set-up read of the board decode another's values.
    live_.boardChanged();
    if (live_.changed)
        live_.changed();
}

void Dostat::mbtype_Click(int index)
{
    Form1& f = form1();
    f.btype = static_cast<std::uint8_t>(index + 1);
    form6().flush = 1;
    if (f.boardFileOpen())
        f.dbsave();
}

void Dostat::Frame1_DblClick()
{
    live_.ctrlviewflg = !live_.ctrlviewflg;
}

void Dostat::Frame3_DblClick()
{
    if (globalenb_)
        globalenb_->setVisible(true);
}

// ---------------------------------------------------------------------------
// Board-file stepping

void Dostat::setjoblist()
{
    showBoardFiles(dojobfile_, openjob().jobpath);
    listJob_ = openjob().jobpath;
}

void Dostat::jobChanged()
{
    if (!isLoaded() || !dojobfile_ || openjob().jobpath == listJob_)
        return;
    setjoblist();
    // Stepping goes on from the board file open now.
    const QString open = QFileInfo(form1().boardFilePath()).fileName();
    live_.listcnt = 0;
    for (int i = 0; i < dojobfile_->listCount(); ++i)
        if (dojobfile_->fileName(i) == open)
            live_.listcnt = static_cast<std::int16_t>(i);
}

void Dostat::step(int delta)
{
    live_.boardChanged();
    if (live_.inpflg) {
        Dialogs::beep();
    } else {
        const int count = dojobfile_ ? dojobfile_->listCount() : 0;
        const int next = live_.listcnt + delta;
        if (next >= 0 && next <= count - 1)
            live_.listcnt = static_cast<std::int16_t>(next);
        filechange(true);
        live_.displayclr();
    }
    live_.boardChanged();
}

void Dostat::donext_Click()
{
    step(1);
}

void Dostat::doprev_Click()
{
    step(-1);
}

void Dostat::autonext()
{
    form();
    const int wanted = live_.graphic.addresspos ? live_.graphic.addresspos() : -1;
    // The wanted board's own file; with none known (two files naming it and
    // neither chosen) the current board stays.
    for (int i = 0; i < dojobfile_->listCount(); ++i) {
        const BoardOfFile b = boardOfFile(openjob().jobpath, dojobfile_->fileName(i));
        if (b.boards && *b.named == wanted) {
            live_.listcnt = static_cast<std::int16_t>(i);
            filechange();
            break;
        }
    }
    live_.boardChanged();
}

void Dostat::filechange(bool userOpens)
{
    form();
    const QString entry = dojobfile_->fileName(live_.listcnt);
    SwitchOptions o;
    o.asksViewerAgain = userOpens;
    o.asksBoardFile = userOpens;
    if (!switchBoardFile(joinPath(openjob().jobpath, entry), entry, o))
        return;
    Form1& f = form1();
    f.openiosetup();
    showSensorSetup();
    live_.aiassignin();
    live_.assignout();
    f.setPanel(7, fmt(form6().comset, u"00"));
}

// ---------------------------------------------------------------------------
// The zone-box set-up list: set-up boxes 0-20 as the board file holds them.

namespace {
// The board-file record of the zone box's set-up box 0 (the others follow).
constexpr int kVavRecord = 1603;
} // namespace

void Dostat::vavdbopen()
{
    QStringList items;
    form();
    if (auto* list = page_.get<QListWidget>(QStringLiteral("vavlist")))
        for (int i = 0; i < list->count(); ++i)
            items << list->item(i)->text();
    // The list shows 0 for a set-up value the board file has never been
    // given: that one is no value of the box's.
    const QStringList& records = form1().dbdata;
    std::vector<bool> held;
    for (int i = 0; i < items.size(); ++i)
        held.push_back(kVavRecord - 1 + i < records.size() && !records[kVavRecord - 1 + i].trimmed().isEmpty());
    zones_.vavdbopen(items, held);
    render();
}

void Dostat::vavdbload()
{
    form();
    if (auto* list = page_.get<QListWidget>(QStringLiteral("vavlist"))) {
        list->clear();
        list->addItems(zones_.vavdbload());
    }
}

// The heat-pump logic variables share lvpos, logicvardata and lvcommflg
// with the main board's and the graphic screens.
bool Dostat::qorlogicvarreceive()
{
    zones_.lvpos = live_.lvpos;
    zones_.logicvardata = live_.logicvardata;
    zones_.lvaddress = live_.graphic.lvaddress ? live_.graphic.lvaddress() : frameHeader().address;
    zones_.qorlogicvarreceive();
    live_.logicvardata = zones_.logicvardata;
    live_.lvcommflg = zones_.lvcommflg;
    return live_.lvcommflg;
}

bool Dostat::qorlogicloadvar()
{
    zones_.lvpos = live_.lvpos;
    zones_.logicvardata = live_.logicvardata;
    zones_.lvaddress = live_.graphic.lvaddress ? live_.graphic.lvaddress() : frameHeader().address;
    return zones_.qorlogicloadvar();
}

void registerDostat()
{
    (void)kRegistered;
    livedata::install({[](const QString& name) { return dostat().live().variable(name); },
                       [](const QString& name, const QString& v) { return dostat().live().setVariable(name, v); }});
    openers::setOpener(QString::fromLatin1(Dostat::kName), [] {
        // A window on its way out (its close waits for the running tick)
        // opens anew once it has gone.
        if (dostat().closing()) {
            dostat().reopenAfterClose();
            return;
        }
        Form1& f = form1();
        f.openvav();
        f.openiosetup();
        showSensorSetup();
        dostat().show();
    });
}

} // namespace tvx
