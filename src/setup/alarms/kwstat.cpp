/*
 * Drives the "Meter Status" window. It builds the readings grid, the meter choice, a hidden label
 * editor, the auto-update box, the Reset button and a one-second timer. Each timer tick reads the
 * board through dmreceive, which stores the reply bytes in dmdat and redraws the selected meter
 * through showData. Choosing a meter sets dmmeter, then runs labshow and dmdisplay. The 16 labels
 * live in the data set through dat and setDat and move to and from the hidden list dmlist. The
 * flag polling_ is shared by the tick and closeStep, so the window stays open while a read waits
 * for the board.
 */
#include "setup/alarms/kwstat.h"

#include "app/form1.h"
#include "app/titles.h"
#include "common/buttonface.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "setup/alarms/metering.h"
#include "setup/alarms/meterwidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

namespace tvx {

namespace {
// Command 36 is exchanged with an expected reply of kReplyLength; receiveDataSet takes its
// kReadingBytes values from offset 5 of that reply.
constexpr int kReadCmd = 36;
constexpr int kReplyLength = 62;
constexpr int kResetCountersCmd = 31;
// The number of zero bytes sent with the first reset frame (command 31).
constexpr int kResetCounters = 8;
constexpr int kResetReadingsCmd = 35;
constexpr int kMeterResetLevel = 5;
constexpr int kPollMs = 1000;

// Runs during static initialisation and registers kName with a factory that returns the instance
// kwstat() gives.
[[maybe_unused]] const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Kwstat::kName), [] { return &kwstat(); });
    return true;
}();

// The exit button's colour while a poll runs (red) and after it (green).
void paint(QAbstractButton* b, bool red)
{
    if (!b)
        return;
    b->setProperty("BackColor", red ? 255 : 65280);
    setButtonFace(b, red ? QColor(255, 0, 0) : QColor(0, 255, 0));
}
} // namespace

// The arrays heading, text and option are indexed from 1, leaving slot 0 unused, so an index
// equals its meter or row number; unit and edit start at 0, like their object names.
struct Kwstat::Ui {
    QLabel* heading[5] = {};
    QLineEdit* text[5] = {};
    QLabel* unit[4] = {};
    QRadioButton* option[5] = {};
    QGroupBox* editwindow = nullptr;
    QLineEdit* edit[4] = {};
    QCheckBox* autorec = nullptr;
    QLineEdit* update = nullptr;
    QTimer* timer = nullptr;
};

// Declares 16 elements and one hidden list, dmlist, of 16 rows. It also adds dmdbload, dmdbopen
// and labshow as named routines, so they can be run by name the way the openers run diassign and
// dmdisplay.
Kwstat::Kwstat() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("dm"))
{
    setElementCount(kLabels);
    setHiddenLists({{QStringLiteral("dmlist"), kLabels}});
    publishRoutines({QStringLiteral("diassign"), {}});
    // The labels travel as typed.
    addRoutine(QStringLiteral("dmdbload"), [this] { dmdbload(); });
    addRoutine(QStringLiteral("dmdbopen"), [this] { dmdbopen(); });
    addRoutine(QStringLiteral("labshow"), [this] { labshow(); });
}

Kwstat::~Kwstat()
{
    delete ui_;
}

// Each control accessor calls load() first so the controls exist. An index outside the commented
// range gives nullptr; for dmText and dmOption that includes 0, because slot 0 is unused.
QLineEdit* Kwstat::dmText(int n)
{
    load();
    return n >= 1 && n <= 4 ? ui_->text[n] : nullptr;
}

QLabel* Kwstat::meterlb(int k)
{
    load();
    return k >= 0 && k < 4 ? ui_->unit[k] : nullptr;
}

QRadioButton* Kwstat::dmOption(int m)
{
    load();
    return m >= 1 && m <= 4 ? ui_->option[m] : nullptr;
}

QLineEdit* Kwstat::editbox(int k)
{
    load();
    return k >= 0 && k < 4 ? ui_->edit[k] : nullptr;
}

QCheckBox* Kwstat::autorec()
{
    load();
    return ui_->autorec;
}

QLineEdit* Kwstat::pollCount()
{
    load();
    return ui_->update;
}

QTimer* Kwstat::dmTimer1()
{
    load();
    return ui_->timer;
}

// ---------------------------------------------------------------------------
// The form

void Kwstat::buildValues(QWidget* form, QBoxLayout* area)
{
    // Building again replaces the previous pointer set instead of leaving the old one allocated.
    delete ui_;
    ui_ = new Ui;
    Ui& u = *ui_;

    auto* readings = new QGroupBox(QStringLiteral("Meter Readings"), form);
    readings->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(readings);
    const char* headings[] = {"lbmone", "lbmtwo", "lbmthree", "lbmfour"};
    const char* captions[] = {"Meter  One", "Meter Two", "Meter Three", "Meter Four"};
    auto* headingRow = new QHBoxLayout;
    for (int m = 1; m <= 4; ++m) {
        auto* h = new QLabel(QString::fromLatin1(captions[m - 1]), readings);
        h->setObjectName(QString::fromLatin1(headings[m - 1]));
        h->setAlignment(Qt::AlignCenter);
        h->hide(); // labshow shows the selected meter's
        headingRow->addWidget(h);
        u.heading[m] = h;
    }
    // The four headings share row 0 across both columns, and the four readings take rows 1 to 4.
    g->addLayout(headingRow, 0, 0, 1, 2);
    for (int n = 1; n <= 4; ++n) {
        auto* box = new QLineEdit(readings);
        box->setObjectName(QStringLiteral("dmText") + QString::number(n));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignRight);
        box->setFixedWidth(110);
        g->addWidget(box, n, 0);
        auto* unit = new QLabel(readings);
        unit->setObjectName(alarms::indexedName("meterlb", n - 1));
        unit->setMinimumWidth(90);
        g->addWidget(unit, n, 1);
        u.text[n] = box;
        u.unit[n - 1] = unit;
    }

    // meterChoice fills u.option[1..4]; turning an option on runs selectMeter with its number.
    QGroupBox* process =
        alarms::meterChoice(form, QStringLiteral("Frame2"), u.option, [this](int m) { selectMeter(m); });

    auto* top = new QHBoxLayout;
    top->addWidget(readings);
    top->addWidget(process);
    area->addLayout(top);

    u.editwindow = new QGroupBox(QStringLiteral("Edit Meter Labels"), form);
    u.editwindow->setObjectName(QStringLiteral("editwindow"));
    auto* e = new QHBoxLayout(u.editwindow);
    for (int k = 0; k < 4; ++k) {
        auto* box = new QLineEdit(u.editwindow);
        box->setObjectName(alarms::indexedName("editbox", k));
        limitTyping(box, 10);
        selectAllOnFocus(box);
        // Each label box writes straight into the data set at the selected meter's first label
        // plus k. meterPositions(m).kwh is 1 + 4(m - 1), so for meter 3 box 2 writes element 9 + 2
        // = 11. showData's setText also fires this, writing back the same value.
        connect(box, &QLineEdit::textChanged, this, [this, k](const QString& t) {
            setDat(metering::meterPositions(dmmeter).kwh + k, t);
        });
        e->addWidget(box);
        u.edit[k] = box;
    }
    u.editwindow->hide();
    area->addWidget(u.editwindow);

    auto* bottom = new QHBoxLayout;
    u.autorec = new QCheckBox(QStringLiteral("Auto - Update"), form);
    u.autorec->setObjectName(QStringLiteral("autorec"));
    // Ticking or unticking from code runs the same step as a click.
    connect(u.autorec, &QCheckBox::toggled, this, [this] { autorecClicked(); });
    bottom->addWidget(u.autorec);
    u.update = new QLineEdit(form);
    u.update->setObjectName(QStringLiteral("update"));
    u.update->setReadOnly(true);
    // Stays hidden; each finished tick writes the poll count into it.
    u.update->hide();
    bottom->addWidget(u.update);
    bottom->addStretch(1);
    auto* reset = new QPushButton(QStringLiteral("Reset"), form);
    reset->setObjectName(QStringLiteral("dmCommand3"));
    reset->setAutoDefault(false);
    command::connectPress(reset, this, [this] { dmCommand3_Click(); });
    bottom->addWidget(reset);
    area->addLayout(bottom);

    u.timer = new QTimer(form);
    u.timer->setObjectName(QStringLiteral("dmTimer1"));
    u.timer->setInterval(realMs(kPollMs));
    connect(u.timer, &QTimer::timeout, this, [this] { dmTimer1_Timer(); });
}

void Kwstat::releaseControls()
{
    // Drops the control pointers. Accessors call load() before using ui_ again.
    delete ui_;
    ui_ = nullptr;
}

void Kwstat::Form_Load()
{
    // The poll state is cleared before the base load, whose diassign and dmdisplay may already
    // redraw the window.
    dmpollflg = 0;
    dmpollcnt = 0;
    DataSetPattern::Form_Load(); // diassign, dmdisplay (meter 1 when none yet)
    // The base save-all button becomes "dmedit", the Edit/Apply button driven by firstEditPress
    // and secondEditPress.
    saveall()->setObjectName(QStringLiteral("dmedit"));
    // Ticking an unticked box fires toggled, so autorecClicked sets autorxd to 1, shows ON in the
    // main window and starts the timer.
    ui_->autorec->setChecked(true); // auto-update on, timer on
    labshow();
}

// ---------------------------------------------------------------------------
// Display

void Kwstat::showData()
{
    Ui& u = *ui_;
    const metering::MeterTexts t = metering::meterTexts(dmdat, dmmeter);
    u.text[1]->setText(t.kwh);
    u.text[2]->setText(t.kw);
    u.text[3]->setText(t.peak);
    u.text[4]->setText(t.time);
    // A dmmeter below 2 (0 before any choice) shows as meter 1.
    const int m = dmmeter < 2 ? 1 : dmmeter;
    // Checking the option fires toggled, then selectMeter, then dmdisplay, which redraws including
    // the labels. Returning here avoids drawing twice. For example, the first display with dmmeter
    // 0 checks option 1 and leaves dmmeter at 1.
    if (!u.option[m]->isChecked()) {
        u.option[m]->setChecked(true); // its click shows the meter again
        return;
    }
    // Meter m's labels are elements 1 + 4(m - 1) to 4 + 4(m - 1). An empty label shows the default
    // unit text instead, such as "kw Peak" for k = 2.
    const int first = metering::meterPositions(dmmeter).kwh;
    for (int k = 0; k < 4; ++k) {
        const QString label = dat(first + k);
        u.edit[k]->setText(label);
        u.unit[k]->setText(label.isEmpty() ? metering::defaultUnitLabel(k) : label);
    }
}

void Kwstat::showTitles()
{
    // The digital-input titles replace the "Meter 1".."Meter 4" captions.
    for (int m = 1; m <= 4; ++m)
        ui_->option[m]->setText(titles::dilog(m));
}

void Kwstat::labshow()
{
    load();
    // Clamped to 1..4, so exactly one heading is visible.
    const int m = dmmeter < 2 ? 1 : std::min(dmmeter, 4);
    for (int i = 1; i <= 4; ++i)
        ui_->heading[i]->setVisible(i == m);
}

void Kwstat::selectMeter(int meter)
{
    // dmmeter must be set first, because both labshow and dmdisplay read it.
    dmmeter = meter;
    labshow();
    dmdisplay();
}

// ---------------------------------------------------------------------------
// Labels

void Kwstat::dmdbload()
{
    // Element k goes to row k - 1 of dmlist; dmdbopen reads the rows back the same way.
    QStringList labels;
    for (int k = 1; k <= kLabels; ++k)
        labels << dat(k);
    fillList(hiddenList(QStringLiteral("dmlist")), labels);
}

void Kwstat::dmdbopen()
{
    QListWidget* list = hiddenList(QStringLiteral("dmlist"));
    for (int k = 1; k <= kLabels; ++k)
        setDat(k, listItem(list, k - 1));
}

void Kwstat::firstEditPress()
{
    // Opens the label editor; the button now reads "Apply" and editflg marks the editing state.
    ui_->editwindow->show();
    saveall()->setText(QStringLiteral("Apply"));
    editflg = true;
}

void Kwstat::secondEditPress()
{
    ui_->editwindow->hide();
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    // Redisplays so the unit labels pick up what was typed.
    dmdisplay();
}

// ---------------------------------------------------------------------------
// Polling

void Kwstat::receiveDataSet()
{
    // On a failed exchange, dmdat keeps the last good reading and nothing is redrawn.
    if (!exchange(kReadCmd, {}, kReplyLength))
        return;
    // The 56 reading values are rxd()[5] to rxd()[60] of the 62-byte reply.
    for (int i = 0; i < metering::kReadingBytes; ++i)
        dmdat[i] = QString::number(rxd()[5 + i]);
    // The reading is stored even while the window is not loaded; only the redraw needs the
    // controls.
    if (isLoaded())
        dmdisplay();
}

void Kwstat::dmTimer1_Timer()
{
    // A tick never starts a poll while an exchange (a poll still waiting, a
    // reset, another window's read) or the refresh holds the link, nor
    // under a box that waits for the user.
    if (polling_ || !form6().mayPoll() || form1().refreshRunning())
        return;
    // dmpollflg is 0 while a poll runs and 1 after it.
    dmpollflg = 0;
    polling_ = true;
    // The exit button is red for the length of the poll, matching closeStep's refusal to close
    // while polling_ is set.
    paint(exitButton(), true);
    {
        // The read gives way to what the user starts meanwhile (while a late
        // reply of another exchange is let by); the next tick makes it.
        Form6::Poll poll(form6());
        Form6::Steps steps(form6(), QStringLiteral("meter"), frameHeader().address);
        steps.step([this] { dmreceive(); });
    }
    polling_ = false;
    // The count rises once for each tick that started a read, whether or not the reply came.
    dmpollcnt += 1;
    dmpollflg = 1;
    // The controls are touched only while the window is loaded; ui_ is null after releaseControls.
    if (!isLoaded())
        return;
    ui_->update->setText(metering::pollCountText(dmpollcnt));
    paint(exitButton(), false);
}

void Kwstat::autorecClicked()
{
    Form6& f6 = form6();
    // The program-wide autorxd follows the box, and the main window's status shows ON or OFF to
    // match.
    f6.comm.autorxd = ui_->autorec->isChecked() ? 1 : 0;
    if (f6.comm.autorxd == 1) {
        form1().setUpdatestat(QStringLiteral("ON"));
        ui_->timer->start();
    } else {
        form1().setUpdatestat(QStringLiteral("OFF"));
        ui_->timer->stop();
    }
}

// ---------------------------------------------------------------------------
// Reset

void Kwstat::sendDataSet()
{
    // Repeats the last frame the reset stored in dmcmd and dmcnt. Both are 0 until a reset has
    // run.
    resetFrame(dmcmd, dmcnt);
}

bool Kwstat::resetFrame(int cmd, int count)
{
    // A frame of count zero bytes, expecting a 1-byte reply.
    return exchange(cmd, std::vector<int>(static_cast<size_t>(count), 0), 1);
}

void Kwstat::dmCommand3_Click()
{
    Form1& f = form1();
    // With passwords enabled, only password level 5 may reset, and there is no question. Without
    // passwords, the user must answer Yes.
    if (f.passwordenb == 1) {
        // The "Meter Reset" password is the user's say-so: no question.
        if (f.pwlevel != kMeterResetLevel) {
            Dialogs::message(QStringLiteral("You Must Have A (Meter Reset) Password To Reset Meters"),
                             MsgButtons::Ok, MsgIcon::None);
            return;
        }
    } else if (Dialogs::message(QStringLiteral(" Do you want Reset All Meters to Zero "), MsgButtons::YesNo,
                                MsgIcon::Question) == Answer::No) {
        return;
    }
    // The command and count are stored as well as passed, so sendDataSet can repeat the frame.
    dmcmd = kResetCountersCmd;
    dmcnt = kResetCounters;
    bool done = resetFrame(dmcmd, dmcnt);
    // Command 35 with 56 zeros is sent only after command 31 succeeded. A failure of either frame
    // gives the one message below.
    if (done) {
        dmcmd = kResetReadingsCmd;
        dmcnt = metering::kReadingBytes;
        done = resetFrame(dmcmd, dmcnt);
    }
    if (!done)
        Dialogs::message(QStringLiteral("Data Transfer Failed Please Try Again!"), MsgButtons::Ok,
                         MsgIcon::Critical);
}

// ---------------------------------------------------------------------------
// Closing

bool Kwstat::closeStep()
{
    // The exit button and the close box close alike: the timer stops; a
    // poll still waiting for the board keeps the window open; otherwise
    // auto-update goes off and the labels go into the record array.
    ui_->timer->stop();
    // The timer is already stopped, so no new tick starts. Closing is refused only while a poll
    // waits with auto-update on.
    if (polling_ && form6().comm.autorxd != 0)
        return false;
    // Unticking fires toggled, so autorecClicked sets autorxd to 0, shows OFF and stops the timer
    // before the labels are stored.
    ui_->autorec->setChecked(false); // auto-update off
    form1().savekwstat();
    return true;
}

} // namespace tvx
