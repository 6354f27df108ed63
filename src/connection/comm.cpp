/*
 * Builds and runs the Communications window. It creates the controls and layout, wires them to
 * their handlers, and opens a serial or TCP link to a board, then runs the connect handshake on
 * it. It also keeps the site directory and port settings in step with the fields. Connect presses
 * and site picks pass through command::run; the other buttons call their _Click handlers directly.
 * The handlers work through form6's link objects, form1's panels and flags, and openjob's job
 * data. ui_ is null once the controls are released, so handlers recheck it after every doEvents.
 * hangups_ counts Hang-up presses, so a connect can compare its own count with the current one.
 */
#include "connection/comm.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/scaling.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/format.h"
#include "common/listclick.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/wait.h"
#include "connection/autotype.h"
#include "connection/register.h"
#include "connection/timedate.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <cmath>
#include <functional>

namespace tvx {

namespace {
// Line status texts that the connect, Hang-up and Work Offline paths pass to form1().setLinestat.
const QString kOnLine = QStringLiteral("ON LINE");
const QString kOffLine = QStringLiteral("OFF LINE");

// Runs a function when its widget gets the focus.
class FocusHook : public QObject {
public:
    // Parented to the watched widget, so the hook is deleted together with it and needs no owner
    // of its own.
    FocusHook(QWidget* w, std::function<void()> fn) : QObject(w), fn_(std::move(fn))
    {
        w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::FocusIn && fn_)
            fn_();
        // Returning false lets the focus event still reach the widget: the hook only watches, it
        // never consumes.
        return false;
    }

private:
    std::function<void()> fn_;
};

// Maps 0..6 to Sunday..Saturday. Any other byte, such as 9 from a failed reply, gives an empty
// name, so the status line simply starts without a day.
QString dayName(int weekday)
{
    static const char* const names[] = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                        "Thursday", "Friday", "Saturday"};
    return weekday >= 0 && weekday <= 6 ? QString::fromLatin1(names[weekday]) : QString();
}

// Turns a link fault into a RunFailure with the same number and description, so port-opening
// faults reach the catch in inimodem.
[[noreturn]] void raiseFault(const LinkFault& f)
{
    throw RunFailure(f.number, f.description);
}
// Throws only when the fault tests true; a clear fault returns and the caller goes on.
void check(const LinkFault& f)
{
    if (f)
        raiseFault(f);
}
} // namespace

// Plain pointers into the dialog's widget tree. Deleting a Ui frees only this struct; the widgets
// belong to the dialog through its layouts, and the timer is a direct child of it.
struct Comm::Ui {
    QPushButton* cominitial = nullptr;
    QPushButton* comconnect = nullptr;
    QPushButton* internet = nullptr;
    QPushButton* comclose = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* commdone = nullptr;
    QPushButton* addbutton = nullptr;
    QPushButton* delbutton = nullptr;
    QPushButton* nxtbut = nullptr;
    QPushButton* prvbutt = nullptr;
    QPushButton* commdl = nullptr;
    QRadioButton* commodem = nullptr;
    QRadioButton* comdirect = nullptr;
    QCheckBox* autorec = nullptr;
    QCheckBox* supenb = nullptr;
    QCheckBox* vav_qor = nullptr;
    QComboBox* comText1 = nullptr;
    QLineEdit* dtime = nullptr;
    QComboBox* modemcomm = nullptr;
    QLineEdit* mtim = nullptr;
    QComboBox* comText2 = nullptr;
    QComboBox* mtype = nullptr;
    QComboBox* baudbox = nullptr;
    QLineEdit* Phonenum = nullptr;
    QLineEdit* ipaddress = nullptr;
    QLineEdit* portbox = nullptr;
    QLineEdit* sysname = nullptr;
    AutoType* AutoType1 = nullptr;
    QListWidget* syslist = nullptr;
    QLineEdit* syspath = nullptr;
    QPlainTextEdit* comrxd = nullptr;
    QLabel* Label5 = nullptr;
    QTimer* comTimer1 = nullptr;
};

// Only names the window; its controls do not exist until createForm runs.
Comm::Comm() : Window(QString::fromLatin1(kName)) {}
Comm::~Comm()
{
    delete ui_;
}

// ---------------------------------------------------------------------------
// Controls

QWidget* Comm::createForm()
{
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("Communications"));
    // A new Ui is made for each dialog and any older one is dropped first, so ui_ always points at
    // the controls of the latest form.
    delete ui_;
    ui_ = new Ui;
    Ui& u = *ui_;

    auto button = [](const char* name, const char* caption, const char* tip) {
        auto* b = new QPushButton(QString::fromLatin1(caption));
        b->setObjectName(QString::fromLatin1(name));
        // Without this a focused push button in a QDialog becomes the default, and Enter in a
        // field would press it.
        b->setAutoDefault(false);
        if (tip)
            b->setToolTip(QString::fromLatin1(tip));
        return b;
    };
    // Editable boxes whose list never grows from typing (NoInsert, no completer). They start with
    // no current item and show the given text, for example " " for the port boxes.
    auto combo = [](const char* name, const QStringList& items, const QString& text) {
        auto* c = new QComboBox;
        c->setObjectName(QString::fromLatin1(name));
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setCompleter(nullptr);
        c->addItems(items);
        c->setCurrentIndex(-1);
        c->setEditText(text);
        return c;
    };
    auto edit = [](const char* name, const QString& text) {
        auto* e = new QLineEdit(text);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    // Port numbers 1 to 7, offered by both the direct and the modem port boxes.
    const QStringList ports = {"1", "2", "3", "4", "5", "6", "7"};

    u.cominitial = button("cominitial", "Direct Connect", "Connect Via Direct Cable (serial link cable)");
    u.comconnect = button("comconnect", "Modem Connect", "Connect Via Modem");
    u.internet = button("internet", "Internet Connect", nullptr);
    u.comclose = button("comclose", "Hang-up", "Close Communication Connection");
    u.Command1 = button("Command1", "Work Offline", nullptr);
    u.commdone = button("commdone", "&Exit", "Exit Communications Window");
    u.addbutton = button("addbutton", "&Save", "Add New System Name");
    u.addbutton->setProperty("index", 0);
    u.delbutton = button("delbutton", "Delete", "Delete System Name and Phone#");
    u.delbutton->setProperty("index", 1);
    u.nxtbut = button("nxtbut", "&Next", nullptr);
    u.prvbutt = button("prvbutt", "&Previous", nullptr);
    u.commdl = button("commdl", "&Send Data", "Send Data File To Kvl100");
    u.commodem = new QRadioButton(QStringLiteral("Modem"));
    u.commodem->setObjectName(QStringLiteral("commodem"));
    u.comdirect = new QRadioButton(QStringLiteral("Direct"));
    u.comdirect->setObjectName(QStringLiteral("comdirect"));
    u.autorec = new QCheckBox(QStringLiteral("Auto - Update"));
    u.autorec->setObjectName(QStringLiteral("autorec"));
    u.supenb = new QCheckBox(QStringLiteral("Supervisor Enable"));
    u.supenb->setObjectName(QStringLiteral("supenb"));
    u.vav_qor = new QCheckBox(QStringLiteral("VAV / QOR Connect"));
    u.vav_qor->setObjectName(QStringLiteral("vav_qor"));
    u.comText1 = combo("comText1", ports, QStringLiteral(" "));
    u.dtime = edit("dtime", QString());
    u.modemcomm = combo("modemcomm", ports, QStringLiteral(" "));
    u.mtim = edit("mtim", QString());
    u.comText2 = combo("comText2", {}, QString());
    u.mtype = combo("mtype", {}, QString());
    u.baudbox = combo("baudbox", {"2400", "9600", "14400", "19200", "38400", "57600"}, QString());
    u.Phonenum = edit("Phonenum", QStringLiteral(" "));
    u.ipaddress = edit("ipaddress", QString());
    u.ipaddress->setMaxLength(25);
    u.portbox = edit("portbox", QString());
    u.sysname = edit("sysname", QStringLiteral(" "));
    // Only shows the site name. When form1().qconflg is set, Form_Load hides it and shows
    // AutoType1 for typing instead.
    u.sysname->setEnabled(false);
    u.AutoType1 = new AutoType;
    u.AutoType1->setObjectName(QStringLiteral("AutoType1"));
    // The AutoType keeps at most size - 1 entries, so this allows up to 4419 site names.
    u.AutoType1->setHistorySize(4420);
    u.syslist = new QListWidget;
    u.syslist->setObjectName(QStringLiteral("syslist"));
    u.syslist->setMaximumWidth(170);
    for (QWidget* w :
         std::initializer_list<QWidget*>{u.AutoType1, u.sysname, u.Phonenum, u.ipaddress, u.portbox})
        w->setMinimumWidth(190);
    u.dtime->setMaximumWidth(60);
    u.mtim->setMaximumWidth(60);
    u.syspath = edit("syspath", QStringLiteral(" "));
    u.comrxd = new QPlainTextEdit(QStringLiteral(" "));
    u.comrxd->setObjectName(QStringLiteral("comrxd"));
    u.comrxd->setToolTip(QStringLiteral("Show Current Connection Status"));
    u.comrxd->setReadOnly(true);
    u.Label5 = new QLabel(QStringLiteral("Current System"));
    u.Label5->setObjectName(QStringLiteral("Label5"));
    u.Label5->setToolTip(QStringLiteral("Current System Folder Open"));
    u.comTimer1 = new QTimer(d);
    u.comTimer1->setObjectName(QStringLiteral("comTimer1"));
    // While this timer is active, connectUnderWay treats a second Modem Connect press as part of
    // the one already running.
    u.comTimer1->setInterval(realMs(10));

    // "Connection Status": the connect buttons and the status box.
    auto* status = new QGroupBox(QStringLiteral("Connection Status"));
    status->setObjectName(QStringLiteral("Frame1"));
    auto* sv = new QVBoxLayout(status);
    auto* brow = new QHBoxLayout;
    for (QPushButton* b : {u.cominitial, u.comconnect, u.internet, u.comclose, u.Command1})
        brow->addWidget(b);
    sv->addLayout(brow);
    auto* frow = new QHBoxLayout;
    for (QWidget* w :
         std::initializer_list<QWidget*>{u.supenb, u.autorec, u.vav_qor, u.commodem, u.comdirect})
        frow->addWidget(w);
    frow->addStretch(1);
    sv->addLayout(frow);
    sv->addWidget(u.comrxd);
    sv->addWidget(u.Label5);

    auto* ports1 = new QWidget;
    auto* pg = new QGridLayout(ports1);
    // Grid row counter, advanced by the row lambda after each call.
    int r = 0;
    // Puts a label in column 0 and its field in column 1, and an optional second pair in columns 2
    // and 3, then moves to the next row.
    auto row = [&](const char* label, QWidget* w, const char* label2 = nullptr, QWidget* w2 = nullptr) {
        pg->addWidget(new QLabel(QString::fromLatin1(label)), r, 0);
        pg->addWidget(w, r, 1);
        if (label2) {
            pg->addWidget(new QLabel(QString::fromLatin1(label2)), r, 2);
            pg->addWidget(w2, r, 3);
        }
        ++r;
    };
    row("Direct Port", u.comText1, "Port Delay", u.dtime);
    row("Modem Port", u.modemcomm, "Port Delay", u.mtim);
    row("Modem Type", u.mtype);
    row("Setup String", u.comText2);
    row("Baudrate", u.baudbox);

    // "System  Name Entry": the site fields, the site list, the record buttons.
    auto* site = new QGroupBox(QStringLiteral("System  Name Entry"));
    site->setObjectName(QStringLiteral("Frame2"));
    auto* sg = new QGridLayout(site);
    sg->addWidget(new QLabel(QStringLiteral("System Name")), 0, 0);
    // sysname and AutoType1 share one cell; Form_Load keeps only one of them visible.
    auto* nameBox = new QVBoxLayout;
    nameBox->addWidget(u.sysname);
    nameBox->addWidget(u.AutoType1);
    sg->addLayout(nameBox, 0, 1, Qt::AlignTop);
    sg->addWidget(new QLabel(QStringLiteral("Phone #")), 1, 0);
    sg->addWidget(u.Phonenum, 1, 1);
    sg->addWidget(new QLabel(QStringLiteral("IP Address")), 2, 0);
    sg->addWidget(u.ipaddress, 2, 1);
    sg->addWidget(new QLabel(QStringLiteral("Port")), 3, 0);
    sg->addWidget(u.portbox, 3, 1);
    // The site list spans rows 0 to 3 of column 2, beside the name, phone, address and port
    // fields.
    sg->addWidget(u.syslist, 0, 2, 4, 1);
    sg->addWidget(u.syspath, 4, 0, 1, 3);
    auto* rb = new QHBoxLayout;
    for (QPushButton* b : {u.addbutton, u.delbutton, u.prvbutt, u.nxtbut, u.commdl})
        rb->addWidget(b);
    rb->addStretch(1);
    sg->addLayout(rb, 5, 0, 1, 3);

    auto* outer = new QVBoxLayout(d);
    outer->addWidget(status);
    auto* mid = new QHBoxLayout;
    mid->addWidget(ports1, 1);
    mid->addWidget(site, 1);
    outer->addLayout(mid);
    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    bottom->addWidget(u.commdone);
    outer->addLayout(bottom);

    // Hidden in the stored layout, and nothing shows them.
    for (QWidget* w : std::initializer_list<QWidget*>{u.delbutton, u.nxtbut, u.prvbutt, u.commdl, u.commodem,
                                                      u.comdirect, u.autorec, u.vav_qor})
        w->setVisible(false);

    // A connect press that waits for the line makes the connection for the
    // board file open when it runs: it writes nothing to a board, so it
    // needs nothing of its moment (a site picked just before it opens the
    // job the press is for), only its window. Pressed again while the
    // connect it started is under way, it is one press with it.
    const auto connectPress = [this](QPushButton* b, void (Comm::*click)()) {
        // The QPointer turns into null if the button is deleted with its dialog, so the press and
        // the deferred run both check it before use. The command's label is the caption with '&'
        // removed and spaces simplified, for example "Direct Connect".
        connect(b, &QPushButton::clicked, this, [this, b = QPointer<QPushButton>(b), click] {
            if (!b || connectUnderWay(b))
                return;
            command::run(
                [this, b, click] {
                    // By the time the command runs the button may be gone; then the handler is not
                    // called at all.
                    if (b)
                        (this->*click)();
                },
                {}, {b->text().remove(QLatin1Char('&')).simplified(), {}, b.data(), {command::kNoPart}});
        });
    };
    connectPress(u.cominitial, &Comm::cominitial_Click);
    connectPress(u.comconnect, &Comm::comconnect_Click);
    connectPress(u.internet, &Comm::internet_Click);
    // Hang-up and the other buttons bypass command::run and act at once, so Hang-up can bump
    // hangups_ while a connect is still waiting.
    connect(u.comclose, &QPushButton::clicked, this, [this] { comclose_Click(); });
    connect(u.Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(u.commdone, &QPushButton::clicked, this, [this] { commdone_Click(); });
    connect(u.addbutton, &QPushButton::clicked, this, [this] { addbutton_Click(); });
    connect(u.delbutton, &QPushButton::clicked, this, [this] { delbutton_Click(); });
    connect(u.nxtbut, &QPushButton::clicked, this, [this] { nxtbut_Click(); });
    connect(u.prvbutt, &QPushButton::clicked, this, [this] { prvbutt_Click(); });
    connect(u.commdl, &QPushButton::clicked, this, [this] { commdl_Click(); });
    connect(u.commodem, &QRadioButton::clicked, this, [this] { commodem_Click(); });
    connect(u.comdirect, &QRadioButton::clicked, this, [this] { comdirect_Click(); });
    // A change of the box's value, by the user or by code, runs the handler.
    connect(u.autorec, &QCheckBox::toggled, this, [this] { autorec_Click(); });
    // Form_Load's setChecked calls also fire these handlers, which write the same values back.
    connect(u.supenb, &QCheckBox::toggled, this, [this] { supenb_Click(); });
    // A site picked, by a click or a keyboard move, opens its board file:
    // once the line is free.
    connectListClick(u.syslist, this, [this](int) {
        // The site's text is read at press time, for the command's label only; the handler reads
        // the current row again when it runs.
        QListWidgetItem* site = ui_ ? ui_->syslist->currentItem() : nullptr;
        command::run(
            [this] {
                // The window may have closed between the pick and the run.
                if (ui_)
                    syslist_Click();
            },
            {}, {site ? site->text() : QString(), QStringLiteral("comm:syslist"), ui_ ? ui_->syslist : nullptr});
    });
    connect(u.AutoType1, &AutoType::Click, this, [this] { AutoType1_Click(); });
    connect(u.comTimer1, &QTimer::timeout, this, [this] { comTimer1_Timer(); });

    // Typing and picking from the list both update form6().comset; true also refreshes panel 7.
    connect(u.comText1, &QComboBox::editTextChanged, this, [this] { comText1Changed(true); });
    connect(u.comText1, &QComboBox::activated, this, [this] { comText1Changed(true); });
    // On focus, panel 7 shows the port currently in use, formatted with "00", whether or not the
    // box text is a valid port.
    new FocusHook(u.comText1, [this] {
        if (ui_)
            form1().setPanel(7, fmt(form6().comset, u"00"));
    });
    // Panel 6 follows the baud box's text on editing, on a pick from the list and on focus.
    auto baudPanel = [this] {
        if (ui_)
            form1().setPanel(6, ui_->baudbox->currentText());
    };
    connect(u.baudbox, &QComboBox::editTextChanged, this, baudPanel);
    connect(u.baudbox, &QComboBox::activated, this, baudPanel);
    new FocusHook(u.baudbox, baudPanel);
    // phonedat mirrors the Phone # field on every change.
    connect(u.Phonenum, &QLineEdit::textChanged, this, [this](const QString& t) { phonedat = t; });
    // setstring mirrors the setup-string box, and modemtype() runs after every change to it.
    connect(u.comText2, &QComboBox::editTextChanged, this, [this](const QString& t) {
        setstring = t;
        modemtype();
    });
    connect(u.mtype, &QComboBox::activated, this, [this] { mtype_Click(); });
    for (QLineEdit* e : {u.dtime, u.mtim, u.ipaddress, u.portbox}) {
        // The selectAll is deferred to the event loop, so it runs after the focus change itself
        // has been handled.
        new FocusHook(e, [e] { QTimer::singleShot(0, e, [e] { e->selectAll(); }); });
        // Each text change, including one set by code such as openfile, leaves the cursor at the
        // end of the field.
        connect(e, &QLineEdit::textChanged, e,
                [e](const QString& t) { e->setCursorPosition(int(t.size())); });
    }
    // The link's pass-through texts.
    connect(&form6(), &Form6::comrxdChanged, d, [this](const QString& t) { setComrxd(t); });
    return d;
}

bool Comm::connectUnderWay(const QPushButton* b) const
{
    // A Hang-up ended the connect: a press now is a new one.
    if (!ui_ || hungUp())
        return false;
    // The command of the press runs (its replies and polls are waited for),
    // or, for the modem, the dial it made is watched until the board answers.
    return command::pressRunning(b) || (b == ui_->comconnect && (ui_->comTimer1->isActive() || inMonitor_));
}

// After this every handler sees a null ui_ and returns early, while comrxd_ keeps the last status
// text.
void Comm::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

// The status text survives the controls, so it is returned from comrxd_ rather than read from the
// box.
QString Comm::comrxdText()
{
    load();
    return comrxd_;
}
// Each accessor below calls load() and then dereferences ui_, so it relies on load() having built
// the controls.
AutoType* Comm::AutoType1()
{
    load();
    return ui_->AutoType1;
}
QLineEdit* Comm::sysname()
{
    load();
    return ui_->sysname;
}
QLineEdit* Comm::syspath()
{
    load();
    return ui_->syspath;
}
QLineEdit* Comm::Phonenum()
{
    load();
    return ui_->Phonenum;
}
QLineEdit* Comm::ipaddress()
{
    load();
    return ui_->ipaddress;
}
QLineEdit* Comm::portbox()
{
    load();
    return ui_->portbox;
}
QLineEdit* Comm::dtime()
{
    load();
    return ui_->dtime;
}
QLineEdit* Comm::mtim()
{
    load();
    return ui_->mtim;
}
QComboBox* Comm::comText1()
{
    load();
    return ui_->comText1;
}
QComboBox* Comm::modemcomm()
{
    load();
    return ui_->modemcomm;
}
QComboBox* Comm::comText2()
{
    load();
    return ui_->comText2;
}
QComboBox* Comm::mtype()
{
    load();
    return ui_->mtype;
}
QComboBox* Comm::baudbox()
{
    load();
    return ui_->baudbox;
}
QListWidget* Comm::syslist()
{
    load();
    return ui_->syslist;
}
QLabel* Comm::Label5()
{
    load();
    return ui_->Label5;
}
QCheckBox* Comm::supenb()
{
    load();
    return ui_->supenb;
}
QCheckBox* Comm::autorec()
{
    load();
    return ui_->autorec;
}
QCheckBox* Comm::vav_qor()
{
    load();
    return ui_->vav_qor;
}
QTimer* Comm::comTimer1()
{
    load();
    return ui_->comTimer1;
}
// Does not load the window; with no controls the dial monitor counts as stopped.
bool Comm::dialMonitorRunning()
{
    return ui_ && ui_->comTimer1->isActive();
}

void Comm::setComrxd(const QString& text)
{
    // The status box holds one text at a time. A status written while the
    // window is not loaded (a link that outlives the window) is only passed on.
    comrxd_ = text;
    // An unchanged text is not written to the box again, but statusShown is still emitted for
    // every call.
    if (ui_ && ui_->comrxd->toPlainText() != text)
        ui_->comrxd->setPlainText(text);
    emit statusShown(text);
}

// Runs pending events. Callers recheck ui_ and hungUp() afterwards, because the window may close
// or Hang-up may be pressed meanwhile.
void Comm::doEvents()
{
    tvx::doEvents();
}

// ---------------------------------------------------------------------------
// Window start and close

void Comm::Form_Load()
{
    // From now on the job store reaches this window.
    connection::installLinks();
    Ui& u = *ui_;
    // Starts the stored status from the box's initial text (" ").
    comrxd_ = u.comrxd->toPlainText();
    // The seed database path used later by loadSeedRows.
    dbPath_ = inProgramFolder(QStringLiteral("plist.mdb"));
    u.Label5->setText(QStringLiteral("Current System  = ") + openjob().systemname);
    u.autorec->setChecked(autorxd() == 1);
    // The box shows the gateway setting the link is using.
    u.supenb->setChecked(supervisorflg());
    // With no setup string yet, the default one is put in the box.
    if (setstring.isEmpty())
        setstring = QString::fromLatin1(kDefaultSetupString);
    u.comText2->setEditText(setstring);
    loadcmds();
    // A port text reading as 0 is replaced by port 1. The editTextChanged connection then also
    // runs comText1Changed.
    if (numval(u.comText1->currentText()) == 0)
        u.comText1->setEditText(QStringLiteral("1"));
    // textToByte gives no value for a text that does not fit a byte, so comset then stays as it
    // was.
    if (const auto b = textToByte(u.comText1->currentText()))
        form6().comset = *b;
    // openfile may fill the port boxes from the stored settings, overriding the defaults above. It
    // reports through setComrxd, and the window can be gone afterwards, hence the check.
    openfile();
    if (!ui_)
        return;
    // With qconflg set, the site name is typed into AutoType1 and addsystem fills its history and
    // the site list; otherwise only the fixed sysname field shows.
    if (form1().qconflg) {
        u.AutoType1->setText(openjob().systemname);
        u.AutoType1->setVisible(true);
        u.sysname->setVisible(false);
        addsystem();
    } else {
        u.AutoType1->setVisible(false);
        u.sysname->setVisible(true);
    }
}

bool Comm::Form_QueryUnload(UnloadMode)
{
    // The site directory and the port settings are written whole at every
    // save, so no file stays open to be closed here. The link itself
    // outlives the window.
    return true;
}

// ---------------------------------------------------------------------------
// Port boxes

void Comm::comText1Changed(bool panel)
{
    if (!ui_)
        return;
    // Kept even when the text is not a valid port.
    comText1Text_ = ui_->comText1->currentText();
    // A number that does not fit a port number leaves the port as it was.
    if (const auto b = textToByte(comText1Text_))
        form6().comset = *b;
    if (panel)
        form1().setPanel(7, fmt(form6().comset, u"00"));
}

void Comm::autorec_Click()
{
    if (!ui_)
        return;
    // autorxd stores 1 or 0, and the main window shows ON or OFF to match.
    autorxd() = ui_->autorec->isChecked() ? 1 : 0;
    form1().setUpdatestat(autorxd() == 1 ? QStringLiteral("ON") : QStringLiteral("OFF"));
}

void Comm::supenb_Click()
{
    if (ui_)
        supervisorflg() = ui_->supenb->isChecked();
}

// ---------------------------------------------------------------------------
// Direct Connect, link opening and the connect handshake

void Comm::closeSerial()
{
    // Only an open port is closed, so a second call, or a call on a TCP connection, does nothing.
    SerialPort& p = form6().MSComm1();
    if (p.portOpen())
        p.setPortOpen(false);
}

// Direct Connect: it resets the link state, closes the serial port, then reopens it through
// inimodem with the port in the box. This way the new baud and port settings always take effect.
void Comm::cominitial_Click()
{
    if (jobstore::refuseWithoutBoard())
        return;
    Form6& f6 = form6();
    f6.newConnection();
    f6.flush = 0;
    cdirect() = 0;
    // A negative delay is clamped, for example "-5" gives 0.
    f6.mtime = std::max(0.0, numval(dtime()->text()));
    internetflg() = false;
    // Records the Hang-up count at the start of this connect.
    connectRun_ = hangups_;
    Label5()->setText(QStringLiteral("Current System  = ") + openjob().systemname);
    doEvents();
    closeSerial();
    doEvents();
    // Each doEvents may have closed the window or seen Hang-up pressed; either ends the connect
    // here.
    if (!ui_ || hungUp())
        return;
    // The port is read again because the box may have been edited during the doEvents calls.
    if (const auto b = textToByte(ui_->comText1->currentText()))
        f6.comset = *b;
    inimodem();
}

// Any RunFailure from opening or the handshake is shown as a message with its number and
// description, for example "Modem Initialize Error = 8002    ...".
void Comm::inimodem()
{
    try {
        linkOpening();
    } catch (const RunFailure& e) {
        // Hang-up closed the port under the opening: nothing failed.
        if (hungUp())
            return;
        Dialogs::message(QStringLiteral("Modem Initialize Error = ") + QString::number(e.error().number) +
                             QStringLiteral("    ") + e.error().description,
                         MsgButtons::Ok, MsgIcon::Critical);
    }
}

// Resets the per-connection counters, opens the serial port when needed, then either takes the
// modem branch or runs up to seven handshakes.
void Comm::linkOpening()
{
    Form6& f6 = form6();
    f6.timeout = 0;
    answer_.clear();
    lastPiece_.clear();
    initfail_ = 0;
    f6.noresponsecnt = 0;
    load();

    SerialPort& port = f6.MSComm1();
    // A port already open is reused as it is, and on a TCP link the serial port is never opened.
    if (!port.portOpen() && !internetflg()) {
        // Port 0 means none was set, so port 1 is used.
        if (f6.comset == 0)
            f6.comset = 1;
        port.setCommPort(f6.comset);
        // An empty baud box becomes 2400, giving the settings "2400,N,8,1".
        if (ui_->baudbox->currentText().isEmpty())
            ui_->baudbox->setEditText(QStringLiteral("2400"));
        // Settings are applied before opening; a fault from either call throws to inimodem.
        check(port.setSettings(ui_->baudbox->currentText() + QStringLiteral(",N,8,1")));
        check(port.setPortOpen(true));
    }

    // Both connect handlers here set cdirect() to 0, so only code elsewhere can choose the modem
    // branch.
    if (cdirect() == 1) {
        modemBranch();
    } else {
        // Also on a TCP link, where the number is that of the unused serial port.
        setComrxd(QStringLiteral("Com# ") + QString::number(f6.comset) + QStringLiteral(" Opened!!!"));
        doEvents();
        setComrxd(QStringLiteral("Connecting With Board #") + qa().boardnum);
        doEvents();
        // tries_ is a member, so it counts across the calls to connectcheck. The loop ends on
        // Hang-up, on online, on the first reply that did not fail, or after the 7th failure;
        // "Please Wait" shows only between failed tries 1 to 6.
        for (tries_ = 1; tries_ <= 7; ++tries_) {
            connectcheck();
            if (hungUp())
                break;
            // With VAV / QOR ticked the connection counts as online whatever the reply was.
            if (ui_ && ui_->vav_qor->isChecked())
                form1().setOnline(true);
            if (form1().online == 1)
                break;
            if (!f6.failed() || tries_ == 7) {
                doEvents();
                break;
            }
            setComrxd(QStringLiteral("Please Wait Trying To Connect"));
        }
    }
    doEvents();
    // Leftover bytes from the handshake are discarded before normal traffic starts.
    port.clearInput();
}

// One handshake. It sends a request header, reads the reply, sets the main window's year, version
// and clock panel from the reply bytes, and marks the line online or offline.
void Comm::connectcheck()
{
    Form6& f6 = form6();
    Timedate& t = timedate();
    t.header(txd_, 7, 0, 14);
    // The gateway forwards to the board it serves, addressed as board 2.
    if (supervisorflg())
        txd_[2] = 2;
    // If hangups_ differs from this snapshot after the exchange, Hang-up was pressed during it.
    const std::uint64_t run = hangups_;
    f6.sendit(txd_);
    f6.receive(rxd_);
    // Hang-up pressed during the exchange: the line is closed and stays so.
    if (hangups_ != run)
        return;

    // From the reply array whatever the outcome (after a failure it holds
    // what the link left there).
    const QString hour = fmt(rxd_[5], u"00");
    const QString minute = fmt(rxd_[6], u"00");
    const QString day = fmt(rxd_[7], u"00");
    const QString month = fmt(rxd_[8], u"00");
    const QString year = fmt(rxd_[9], u"00");
    Form1& f = form1();
    f.yre = year;
    const QString weekday = dayName(rxd_[10]);
    // A version high byte of 128 or more fits no board's signed 16-bit
    // version: the caption stays as it is.
    if ((rxd_[11] & 0xFF) < 128) {
        // Big-endian from bytes 11 and 12: for example 1 and 44 give 1 * 256 + 44 = 300.
        const int version = (rxd_[11] & 0xFF) * 256 + (rxd_[12] & 0xFF);
        // Only an answer is the board's version on this connection (the
        // sets laid out by it wait for one).
        if (!f6.failed())
            f.boardAnswered(txd_[2], version);
        else
            f.setVersion(QString::number(version));
    }
    // With VAV / QOR ticked the link's timeout is cleared after each handshake.
    if (ui_ && ui_->vav_qor->isChecked())
        f6.timeout = 0;

    // Shaped MM/DD/YY and HH:MM from the two-digit fields above.
    const QString date = month + QLatin1Char('/') + day + QLatin1Char('/') + year;
    const QString time = hour + QLatin1Char(':') + minute;
    if (!f6.failed()) {
        // udstop is true only while the board answers, and is cleared on a failed handshake.
        f.udstop = true;
        f.setPanel(3, date + QStringLiteral("  ") + time);
        setComrxd(weekday + QStringLiteral("        ") + date + QStringLiteral("         ") + time +
                  QStringLiteral("   CONNECTED TO Zentrova"));
        f.setOnline(true);
        f.setLinestat(kOnLine);
    } else {
        f.udstop = false;
        setComrxd(QStringLiteral("Connection Failed"));
        f.setOnline(false);
        f.setLinestat(kOffLine);
        // cdetect is cleared only on failure; a good reply leaves it as it was.
        f6.cdetect = 0;
    }
}

// ---------------------------------------------------------------------------
// Internet Connect

QString Comm::addressAndPort()
{
    // Dereferences ui_: every caller checks it first.
    return ui_->ipaddress->text() + QStringLiteral("  Port: ") + ui_->portbox->text();
}

// Internet Connect: it opens a TCP connection to the typed address and port and polls its state
// for up to a minute. With the gateway flag on it then turns on pass-through, and finally runs the
// same handshake as Direct Connect.
void Comm::internet_Click()
{
    if (jobstore::refuseWithoutBoard())
        return;
    Form6& f6 = form6();
    f6.newConnection();
    // A Hang-up from here on ends this connect.
    connectRun_ = hangups_;
    cdirect() = 0;
    f6.flush = 0;
    Label5()->setText(QStringLiteral("Current System  = ") + openjob().systemname);
    doEvents();
    doEvents();
    if (!ui_)
        return;
    TcpClient& c = f6.tcpClient();
    const int st = c.state();
    // A client stuck between Closed and Open is closed and reported; the poll below then sees its
    // new state.
    if (st != TcpClient::Closed && st != TcpClient::Open) {
        setComrxd(QStringLiteral("Socket Error No Connection") + addressAndPort());
        c.close();
        // The press disconnects: the main window shows it at once.
        if (internetflg()) {
            internetflg() = false;
            form1().setOnline(false);
            form1().setLinestat(kOffLine);
        }
    } else if (st == TcpClient::Open) {
        setComrxd(QStringLiteral("Socket Already Open: ") + addressAndPort());
    } else if (!internetflg()) {
        const double port = numval(ui_->portbox->text());
        // Only a whole number from 0 to 65535 is used: "8080" passes, while "8080.5" or "70000"
        // stop here.
        if (port < 0 || port > 65535 || port != std::floor(port)) {
            // The client takes a 16-bit port: anything else would reach
            // another port than the one typed.
            setComrxd(QStringLiteral("Invalid Port: ") + ui_->portbox->text());
            return;
        }
        c.setRemoteHost(ui_->ipaddress->text());
        // The address and port that were used are kept as the gateway's.
        spvipaddress() = ui_->ipaddress->text();
        c.setRemotePort(static_cast<int>(port));
        spvport() = static_cast<int>(port);
        c.connectToRemote();
        setComrxd(QStringLiteral("Trying Open Socket IP address: ") + addressAndPort());
    }

    // Poll the client's state for about a minute.
    const bool stopped = waitFor(60.0, [&] {
        if (!ui_)
            return true;
        const QString ap = addressAndPort();
        switch (c.state()) {
        case TcpClient::Closed:
            setComrxd(QStringLiteral("No Connection At Socket:  ") + ap);
            internetflg() = false;
            return true;
        case TcpClient::Open:
            setComrxd(QStringLiteral("Socket Open At: ") + ap);
            internetflg() = false;
            return false;
        case TcpClient::Listening:
            setComrxd(QStringLiteral("Connect Error Client is in Listening State "));
            return false;
        case TcpClient::Pending:
            setComrxd(QStringLiteral("Connection Pending Please Wait.... "));
            return false;
        case TcpClient::Resolving:
            setComrxd(QStringLiteral("Resolving Host Please Wait"));
            return false;
        case TcpClient::Resolved:
            setComrxd(QStringLiteral("Host Resolved Please Wait.... "));
            return false;
        case TcpClient::Connecting:
            setComrxd(QStringLiteral("Connection In Progress At: ") + ap);
            internetflg() = false;
            return false;
        case TcpClient::Connected:
            setComrxd(QStringLiteral("Socket Connected At: ") + ap);
            internetflg() = true;
            return true;
        case TcpClient::Closing:
            setComrxd(QStringLiteral("Peer is Closing Connection"));
            internetflg() = false;
            return true;
        default:
            setComrxd(QStringLiteral("Connection Error Control in Unknown state Try Again"));
            // An unknown state closes the client and goes on polling, so the next pass normally
            // sees Closed and stops.
            c.close();
            return false;
        }
    });
    // A false result is treated as a time-out: the minute passed with no stopping state.
    if (!stopped) {
        internetflg() = false;
        setComrxd(QStringLiteral("No Connection Software Time Out"));
        if (c.state() != TcpClient::Closed)
            c.close();
        return;
    }
    // Only the Connected outcome carries on to the handshake.
    if (!internetflg() || !ui_)
        return;
    if (supervisorflg()) {
        f6.passthru_on();
        if (f6.pthrustat.isEmpty()) // garbage, an HTTP error or a closed connection
            setComrxd(QString::fromLatin1(kNoPassAnswer));
        // Without the reply "ONOK" the handshake is not attempted, and the status shows what was
        // received.
        if (f6.pthrustat != QLatin1String("ONOK"))
            return;
    }
    if (hungUp())
        return;
    // The handshake runs over the TCP link; linkOpening leaves the serial port shut because
    // internetflg() is set.
    inimodem();
}

// ---------------------------------------------------------------------------
// Hang-up and Work Offline

void Comm::stopDialMonitor()
{
    if (ui_)
        ui_->comTimer1->stop();
}

// Hang-up: it marks every connect under way as ended, closes TCP (turning pass-through off first
// for the gateway), stops the dial monitor, closes the serial port and shows the line offline.
void Comm::comclose_Click()
{
    // A connect under way ends at its next step.
    ++hangups_;
    Form6& f6 = form6();
    f6.newConnection();
    Form1& f = form1();
    f.woffline = false;
    internetflg() = false;
    TcpClient& c = f6.tcpClient();
    if (c.state() != TcpClient::Closed) {
        if (supervisorflg())
            f6.passthru_off();
        c.close();
    }
    stopDialMonitor();
    // 5000 holds only while the port closes; it is then replaced below.
    f6.timeout = 5000;
    closeSerial();
    setComrxd(QStringLiteral("CONNECTION TERMINATED!"));
    f.setOnline(false);
    f.setLinestat(kOffLine);
    f6.cdetect = 0;
    // The last exchange reads as failed.
    f6.timeout = static_cast<std::int32_t>(std::lround(f6.tdelay));
}

// Work Offline: the main window counts as online with no link, with woffline set; the next Hang-up
// clears it.
void Comm::Command1_Click()
{
    Form1& f = form1();
    form6().newConnection();
    f.woffline = true;
    f.setOnline(true);
    f.setLinestat(kOnLine);
    // The windows take the layouts of firmware version 50.
    f.setVersion(QStringLiteral("0"));
    f.setVersion(QStringLiteral("50"));
}

// ---------------------------------------------------------------------------
// Site directory and port settings

void Comm::openfile()
{
    // Each report replaces the one before it in the status box, so only the last stays visible,
    // though statusShown fires for each.
    const SiteDirectory::OpenResult res = sites_.openfile();
    for (const QString& r : res.reports)
        setComrxd(r);
    // Without fillPortBoxes the boxes keep their current texts.
    if (!res.fillPortBoxes || !ui_)
        return;
    const portrecord& p = sites_.port();
    ui_->comText1->setEditText(p.directPort());
    ui_->comText2->setEditText(p.setupString());
    ui_->modemcomm->setEditText(p.modemPort());
    ui_->mtype->setEditText(p.modemType());
    ui_->mtim->setText(p.modemDelay());
    ui_->dtime->setText(p.directDelay());
}

// Rebuilds the site list from the job folders and adds their names to the AutoType history. That
// history is not cleared here, so a name is skipped when an entry already begins with it: "Plant"
// is not added after "Plant 2".
void Comm::addsystem()
{
    // Loading the Open Job window may ask for the sites again.
    if (addingSystems_)
        return;
    addingSystems_ = true;
    load();
    ui_->syslist->clear();
    OpenJob& oj = openjob();
    JobDirList* dirs = oj.jobdir();
    // The folders as they are now: a job made since the list was last read
    // is a site too.
    dirs->refresh();
    const int count = dirs->listCount();
    QStringList paths;
    for (int i = 0; i < count; ++i) {
        const QString path = dirs->entryPath(i);
        // Each folder's site name comes from Open Job's own lookup: the path goes into its sysname
        // field, getsystem runs, and the field is read back.
        oj.sysname()->setText(path);
        oj.getsystem();
        const QString name = oj.sysname()->text();
        paths.append(path);
        // The window may have closed while Open Job worked; the paths are still collected.
        if (ui_) {
            ui_->AutoType1->AddItem(name);
            ui_->syslist->addItem(name);
        }
    }
    // The paths follow the same order as the list rows, one per folder.
    sites_.addsystem(paths);
    addingSystems_ = false;
}

// Fills the site fields from a record. It dereferences ui_, so callers check it first.
void Comm::showSite(const siterecord& rec)
{
    ui_->sysname->setText(rec.name());
    ui_->baudbox->setEditText(rec.baud());
    ui_->Phonenum->setText(rec.phone());
    ui_->ipaddress->setText(rec.ipAddress());
    ui_->portbox->setText(rec.port());
}

// Looks up the current job's site by the job name and the typed name, shows it, then links the
// window to the site's folder through chkpath. NotAdded, Full and Failed return before that step.
void Comm::findsysname()
{
    Label5()->setText(QStringLiteral("Current System  = ") + openjob().systemname);
    doEvents();
    if (!ui_)
        return;
    const SiteDirectory::Lookup lk = sites_.findsysname(openjob().systemname, ui_->AutoType1->Text());
    switch (lk.outcome) {
    case SiteDirectory::Lookup::Found:
        showSite(lk.record);
        setComrxd(SiteDirectory::kSystemFileOpened);
        break;
    case SiteDirectory::Lookup::Added:
        setComrxd(SiteDirectory::kSystemAdded);
        doEvents();
        // doEvents may have closed the window while the "added" status was showing.
        if (!ui_)
            return;
        showSite(lk.record);
        setComrxd(SiteDirectory::kSystemFileOpened);
        break;
    case SiteDirectory::Lookup::Unfit:
        // The folder picked is the site: its own name, a new site's values
        // (never another site's address), and how to keep them.
        showSite(lk.record);
        // showSite wrote the record's name, which this replaces with the job's own name.
        ui_->sysname->setText(openjob().systemname);
        setComrxd(lk.statusTexts.first());
        break;
    case SiteDirectory::Lookup::NotAdded:
        return;
    case SiteDirectory::Lookup::Full:
        if (!lk.statusTexts.isEmpty())
            setComrxd(lk.statusTexts.first());
        return;
    case SiteDirectory::Lookup::Failed:
        setComrxd(lk.errorText());
        return;
    }
    chkpath();
}

void Comm::chkpath()
{
    if (!ui_)
        return;
    // A negative index means the name has no folder, and nothing changes.
    const int idx = sites_.chkpath(ui_->sysname->text());
    if (idx < 0)
        return;
    // mark records the last step reached, so the error text can name where it failed. For example,
    // an overflow from the board-file count leaves mark at 7.
    int mark = 0;
    try {
        OpenJob& oj = openjob();
        QA& q = qa();
        Form1& f = form1();
        mark = 0;
        // value() gives an empty path for an index past the list's end, and an empty path keeps
        // currentpath as it was.
        const QString path = sites_.jobPaths().value(idx);
        ui_->syspath->setText(path);
        if (!path.isEmpty())
            q.currentpath = path;
        mark = 1;
        // The job's first board file: the first that names a board.
        oj.setFilesel(oj.jobfile()->fileName(jobstore::firstBoardEntry(oj.jobfile())));
        mark = 2;
        q.filname = jobstore::joinPath(q.currentpath, oj.filesel()->text());
        mark = 3;
        oj.jobpath = q.currentpath;
        mark = 4;
        oj.jobfile()->setPattern(QString::fromLatin1(jobstore::kBoardPattern));
        mark = 5;
        f.jobfile()->setPath(ui_->syspath->text());
        mark = 6;
        f.jobfile()->setPattern(QString::fromLatin1(jobstore::kBoardPattern));
        mark = 7;
        const int count = f.jobfile()->listCount();
        // More than 255 board files in the folder fail as an overflow.
        if (count > 255)
            throw RunFailure(runerror::make(runerror::kOverflow));
        mark = 8;
        // firstBoardEntry is the same rule used for Open Job's file list above, now applied to the
        // main window's list.
        f.filecnt = static_cast<std::int16_t>(jobstore::firstBoardEntry(f.jobfile()));
        mark = 9;
        f.filechange();
        mark = 10;
    } catch (const RunFailure& e) {
        setComrxd(SiteDirectory::chkpathErrorText(e.error(), mark));
    }
}

// The site record takes the job's systemname rather than the sysname field's text, and the port
// record takes all six port boxes as typed.
void Comm::savecommdat(FileError* err, QString* notKept)
{
    load();
    Ui& u = *ui_;
    SiteDirectory::SiteFields site{openjob().systemname, u.baudbox->currentText(), u.ipaddress->text(),
                                   u.Phonenum->text(), u.portbox->text()};
    SiteDirectory::PortFields ports{u.comText1->currentText(),
                                    u.comText2->currentText(),
                                    u.mtype->currentText(),
                                    u.modemcomm->currentText(),
                                    u.mtim->text(),
                                    u.dtime->text()};
    sites_.savecommdat(site, ports, err, nullptr, notKept);
}

void Comm::addbutton_Click()
{
    FileError e;
    QString notKept;
    savecommdat(&e, &notKept);
    // A file error shows its number; otherwise any note on values that were not kept is shown,
    // ending in CRLF.
    if (e)
        setComrxd(QStringLiteral("File Error  ") + QString::number(e.number));
    else if (!notKept.isEmpty())
        setComrxd(notKept + QStringLiteral("\r\n"));
}

void Comm::commdone_Click()
{
    FileError e;
    QString notKept;
    savecommdat(&e, &notKept);
    // A file that cannot be written (a full disk) must not keep the window
    // open: the error is shown once, with what it cost, and the window closes.
    if (e)
        Dialogs::message(e.text() + QStringLiteral("\r\nThe Communication Settings Were Not Saved"),
                         MsgButtons::Ok, MsgIcon::Critical);
    else if (!notKept.isEmpty())
        Dialogs::message(notKept, MsgButtons::Ok, MsgIcon::Exclamation);
    // The window closes even after a failed save, once the message has been shown.
    unload(UnloadMode::Code);
}

void Comm::commdl_Click()
{
    FileError e;
    // A failed conversion shows only the error number in the status box.
    if (!sitefiles::convertsysfile(&e))
        setComrxd(QStringLiteral("File Error  ") + QString::number(e.number));
}

void Comm::syslist_Click()
{
    if (!ui_ || !ui_->syslist->currentItem())
        return;
    // The selected row's text becomes the job's site name before the lookup.
    openjob().systemname = ui_->syslist->currentItem()->text();
    findsysname();
}

void Comm::AutoType1_Click()
{
    if (!ui_)
        return;
    const QString text = ui_->AutoType1->Text();
    // Only a whole site name is looked up: a half-typed name would be added
    // to the site directory as a new site.
    if (!ui_->AutoType1->history().contains(text))
        return;
    openjob().systemname = text;
    findsysname();
}

bool Comm::loadSeedRows(QString* why)
{
    // The rows are read once per Comm. A failed read leaves them unloaded, so the next press tries
    // again.
    if (seedLoaded_)
        return true;
    QList<SeedRecord> rows;
    // Before Form_Load sets dbPath_, the same file in the program folder is used.
    if (!openSeedDatabase(dbPath_.isEmpty() ? inProgramFolder(QStringLiteral("plist.mdb")) : dbPath_)
             ->readTable(QStringLiteral("System Numbers"), rows, why))
        return false;
    seedRows_ = rows;
    seedLoaded_ = true;
    // Every load starts at the first row.
    seedRow_ = 0;
    return true;
}

void Comm::nxtbut_Click()
{
    QString why;
    if (!loadSeedRows(&why)) {
        // The reason from readTable follows the text "3024".
        setComrxd(QStringLiteral("3024") + why);
        return;
    }
    ++seedRow_;
    // Wraps to the first row past the end: with 3 rows, row 2 goes to 0. With no rows it always
    // stays 0.
    if (seedRow_ >= seedRows_.size())
        seedRow_ = 0;
}

void Comm::prvbutt_Click()
{
    QString why;
    if (!loadSeedRows(&why)) {
        setComrxd(QStringLiteral("3024") + why);
        return;
    }
    --seedRow_;
    // Stops at the first row instead of wrapping, unlike Next.
    if (seedRow_ < 0)
        seedRow_ = 0;
}

} // namespace tvx
