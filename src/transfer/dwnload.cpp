#include "transfer/dwnload.h"

#include "common/command.h"
#include "transfer/routines.h"

#include "app/datasetpattern.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "app/unattended.h"
#include "app/versioncheck.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/numtext.h"
#include "common/userfile.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QVBoxLayout>
#include <array>
#include <optional>
#include <utility>

namespace tvx {

using transfer::Box;
using transfer::PassStep;
using transfer::StepKind;

namespace {

constexpr int kBoxCount = 13;
constexpr std::array<Box, kBoxCount> kAllBoxes = {Box::Holiday, Box::Occupied, Box::Unoccupied, Box::Daily,
                                                  Box::Lite,    Box::Alarm,    Box::Kwh,        Box::Pushbutton,
                                                  Box::Keypad,  Box::Lock,     Box::Sensor,     Box::History,
                                                  Box::Titles};

struct BoxCaption {
    Box box;
    const char* caption;
};
constexpr BoxCaption kCaptions[] = {
    {Box::Holiday, "Holiday Schedules"},
    {Box::Occupied, "Setpoint Setup"},
    {Box::Unoccupied, "Reset Control"},
    {Box::Daily, "Daily Schedules"},
    {Box::Lite, "Time Schedules"},
    {Box::Alarm, "Temperature Alarms"},
    {Box::Kwh, "Kwh / Loadshedding"},
    {Box::Pushbutton, "Pushbutton Overrides"},
    {Box::Keypad, "Keypad idCodes"},
    {Box::Lock, "Output Lock,Setpoint Link"},
    {Box::Sensor, "Sensor Setup"},
    {Box::History, "History and Global IO"},
    {Box::Titles, "Input Output Titles"},
};

// The stored selection: entry n (1-13) and its box; entry 12 is the scope.
constexpr std::array<Box, 14> kSelBoxes = {Box::Titles, Box::Daily,      Box::Holiday, Box::Keypad, Box::Occupied,
                                           Box::Unoccupied, Box::Alarm,  Box::Kwh,     Box::Pushbutton,
                                           Box::History, Box::Lock,      Box::Lite,    Box::Titles, Box::Sensor};

void events() { tvx::doEvents(); }

bool runFormProc(const char* proc)
{
    if (!*proc)
        return true;
    const jobstore::Member* m = jobstore::memberForProcedure(QString::fromLatin1(proc));
    if (!m)
        return false;
    FileError err;
    const bool save = QLatin1String(proc).startsWith(QLatin1String("save"));
    return save ? jobstore::saveDataSet(*m, &err) : jobstore::openDataSet(*m, &err);
}

} // namespace

struct Dwnload::Ui {
    std::array<QCheckBox*, kBoxCount> boxes{};
    QCheckBox* dlall = nullptr;
    QRadioButton* brddl = nullptr;
    QRadioButton* sysdl = nullptr;
    QLabel* brdcnt = nullptr;
    FileListBox* jobfile = nullptr;
    QPlainTextEdit* dlstat = nullptr;
    QPushButton* dlapply = nullptr;
    QPushButton* dlcancel = nullptr;
    QPushButton* dlexit = nullptr;
};

Dwnload& dwnload() { return win<Dwnload>(); }

Dwnload::Dwnload() : DataSetWindow(QString::fromLatin1(kName))
{
    addIntVariable(QStringLiteral("dlcnt"), [this] { return int(dlcnt); },
                   [this](int v) { dlcnt = static_cast<std::uint8_t>(v); });
    addIntVariable(QStringLiteral("delay"), [this] { return int(delay); },
                   [this](int v) { delay = static_cast<std::int16_t>(v); });
    addIntVariable(QStringLiteral("dlmode"), [this] { return dlmode ? 1 : 0; }, [this](int v) { dlmode = v != 0; });
    addRoutine(QStringLiteral("dlload"), [this] { dlload(); });
    addRoutine(QStringLiteral("dlreceive"), [this] { dlreceive(); });
    addRoutine(QStringLiteral("secdelay"), [this] { secdelay(); });
    addRoutine(QStringLiteral("chekall"), [this] { chekall(); });
}

// ---------------------------------------------------------------------------
// Controls

QWidget* Dwnload::createForm()
{
    ui_ = new Ui;
    auto* form = new QWidget;
    form->setWindowTitle(QStringLiteral("Restore System Data"));
    auto* top = new QVBoxLayout(form);

    auto* sel = new QGroupBox(QStringLiteral("Selections"), form);
    sel->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(sel);
    for (int i = 0; i < kBoxCount; ++i) {
        const BoxCaption& c = kCaptions[i];
        auto* cb = new QCheckBox(QString::fromLatin1(c.caption), sel);
        cb->setObjectName(transfer::boxName(c.box));
        ui_->boxes[static_cast<std::size_t>(c.box)] = cb;
        grid->addWidget(cb, i / 2, i % 2);
    }
    ui_->dlall = new QCheckBox(QStringLiteral("Clear All"), sel);
    ui_->dlall->setObjectName(QStringLiteral("dlall"));
    grid->addWidget(ui_->dlall, 7, 0);
    top->addWidget(sel);

    auto* scope = new QHBoxLayout;
    ui_->brddl = new QRadioButton(QStringLiteral("Current Board File"), form);
    ui_->brddl->setObjectName(QStringLiteral("brddl"));
    ui_->brddl->setToolTip(QStringLiteral("Send Data To Current Kvl 100"));
    ui_->sysdl = new QRadioButton(QStringLiteral("All Board Files"), form);
    ui_->sysdl->setObjectName(QStringLiteral("sysdl"));
    ui_->sysdl->setToolTip(QStringLiteral("Send Data to All Kvl 100 Boards"));
    scope->addWidget(ui_->brddl);
    scope->addWidget(ui_->sysdl);
    scope->addWidget(new QLabel(QStringLiteral("System Board Count:"), form));
    ui_->brdcnt = new QLabel(form);
    ui_->brdcnt->setObjectName(QStringLiteral("brdcnt"));
    // The count is written when a run starts, on a window laid out without
    // it: it has room for three digits from the opening.
    ui_->brdcnt->setMinimumWidth(ui_->brdcnt->fontMetrics().horizontalAdvance(QStringLiteral("000")) + 4);
    scope->addWidget(ui_->brdcnt);
    top->addLayout(scope);

    ui_->jobfile = new FileListBox(form);
    ui_->jobfile->setObjectName(QStringLiteral("jobfile"));
    ui_->jobfile->setMaximumHeight(60);
    top->addWidget(ui_->jobfile);

    ui_->dlstat = new QPlainTextEdit(form);
    ui_->dlstat->setObjectName(QStringLiteral("dlstat"));
    ui_->dlstat->setReadOnly(true);
    top->addWidget(ui_->dlstat);

    auto* buttons = new QHBoxLayout;
    ui_->dlapply = new QPushButton(QStringLiteral("&Restore System Data"), form);
    ui_->dlapply->setObjectName(QStringLiteral("dlapply"));
    ui_->dlapply->setToolTip(QStringLiteral("Send File Data To Kvl100 Board"));
    ui_->dlcancel = new QPushButton(QStringLiteral("&Cancel"), form);
    ui_->dlcancel->setObjectName(QStringLiteral("dlcancel"));
    ui_->dlcancel->setToolTip(QStringLiteral("Stop Sending Data To Kvl100 Board"));
    ui_->dlexit = new QPushButton(QStringLiteral("Exit"), form);
    ui_->dlexit->setObjectName(QStringLiteral("dlexit"));
    ui_->dlexit->setToolTip(QStringLiteral("Exit "));
    buttons->addWidget(ui_->dlapply);
    buttons->addWidget(ui_->dlcancel);
    buttons->addWidget(ui_->dlexit);
    top->addLayout(buttons);

    // "Reset Control" and "Keypad idCodes" exclude each other, also when
    // the program sets one of them.
    QCheckBox* reset = ui_->boxes[static_cast<std::size_t>(Box::Unoccupied)];
    QCheckBox* keypad = ui_->boxes[static_cast<std::size_t>(Box::Keypad)];
    QObject::connect(reset, &QCheckBox::toggled, form, [keypad](bool on) {
        if (on)
            keypad->setChecked(false);
    });
    QObject::connect(keypad, &QCheckBox::toggled, form, [reset](bool on) {
        if (on)
            reset->setChecked(false);
    });
    QObject::connect(ui_->dlall, &QCheckBox::clicked, form, [this] { chekall(); });
    command::connectPress(ui_->dlapply, form, [this] { dlapply_Click(); });
    QObject::connect(ui_->dlcancel, &QPushButton::clicked, form, [this] { dlcancel_Click(); });
    QObject::connect(ui_->dlexit, &QPushButton::clicked, form, [this] { dlexit_Click(); });
    return form;
}

void Dwnload::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

QCheckBox* Dwnload::box(Box b)
{
    load();
    return ui_->boxes[static_cast<std::size_t>(b)];
}
QCheckBox* Dwnload::dlall() { load(); return ui_->dlall; }
QRadioButton* Dwnload::brddl() { load(); return ui_->brddl; }
QRadioButton* Dwnload::sysdl() { load(); return ui_->sysdl; }
QLabel* Dwnload::brdcnt() { load(); return ui_->brdcnt; }
FileListBox* Dwnload::jobfile() { load(); return ui_->jobfile; }
QPlainTextEdit* Dwnload::dlstat() { load(); return ui_->dlstat; }
QPushButton* Dwnload::dlapply() { load(); return ui_->dlapply; }
QPushButton* Dwnload::dlcancel() { load(); return ui_->dlcancel; }
QAbstractButton* Dwnload::exitButton() { load(); return ui_->dlexit; }

bool Dwnload::boxTicked(Box b) { return box(b)->isChecked(); }

// ---------------------------------------------------------------------------
// Opening, selection, closing

void Dwnload::Form_Load()
{
    form6().flush = 0;
    if (dlmode)
        ui_->dlapply->setText(QStringLiteral("Retrieve Data"));
    dldisplay();
    form1().udstop = false;
    jobstore::showBoardFiles(ui_->jobfile, openjob().jobpath);
    // Every opening starts from the current board file and every box ticked.
    ui_->brddl->setChecked(true);
    chekall();
}

void Dwnload::openAs(bool retrieve)
{
    load();
    dlmode = retrieve;
    ui_->dlapply->setText(retrieve ? QStringLiteral("Retrieve Data") : QStringLiteral("Restore System Data"));
    form()->setWindowTitle(retrieve ? QStringLiteral("Retrieve Controller Data To File")
                                    : QStringLiteral("Send File Data To Controller"));
    showModal(&form1());
}

void Dwnload::chekall()
{
    const bool on = !dlall()->isChecked();
    for (Box b : {Box::Daily, Box::Holiday, Box::Keypad, Box::Occupied, Box::Unoccupied, Box::Alarm, Box::Kwh,
                  Box::Pushbutton, Box::History, Box::Lock, Box::Lite, Box::Sensor, Box::Titles})
        box(b)->setChecked(on);
    if (box(Box::Unoccupied)->isChecked())
        box(Box::Keypad)->setChecked(false);
}

void Dwnload::dldisplay()
{
    for (int n = 1; n <= 13; ++n) {
        if (n == 12) {
            (dlsel[12] == u"True" ? brddl() : sysdl())->setChecked(true);
            continue;
        }
        box(kSelBoxes[static_cast<std::size_t>(n)])->setChecked(numval(dlsel[n]) != 0);
    }
}

void Dwnload::dlldvar()
{
    for (int n = 1; n <= 13; ++n) {
        if (n == 12)
            dlsel[12] = brddl()->isChecked() ? QStringLiteral("True") : QStringLiteral("False");
        else
            dlsel[n] = box(kSelBoxes[static_cast<std::size_t>(n)])->isChecked() ? QStringLiteral("1")
                                                                              : QStringLiteral("0");
    }
}

bool Dwnload::Form_QueryUnload(UnloadMode)
{
    dlldvar();
    if (!ui_->dlexit->isEnabled() || running_) {
        Dialogs::beep();
        return false;
    }
    form1().udstop = true;
    return true;
}

void Dwnload::dlexit_Click()
{
    dlstop = 2;
    unload(UnloadMode::Code);
}

void Dwnload::dlcancel_Click()
{
    dlstop = 2;
    brdindex = static_cast<std::int16_t>(jobfile()->listCount() - 1);
}

void Dwnload::secdelay()
{
    events();
    // A pause of no length ends at once instead of waiting for a tick that
    // never comes.
    if (delay <= 0)
        return;
    Wait(delay / 1000.0);
}

// ---------------------------------------------------------------------------
// The log

void Dwnload::logWrite(const QString& text)
{
    QPlainTextEdit* box = dlstat();
    // A line break split between the log and the line ("\r" | "\n") would
    // read as two: then the whole log goes in again.
    const bool split = logtext_.endsWith(QLatin1Char('\r')) && text.startsWith(QLatin1Char('\n'));
    logtext_ += text;
    QTextDocument* doc = box->document();
    if (doc && doc == logDoc_ && doc->revision() == logRevision_ && !split) {
        // The box still shows the log: the line goes at its end, as putting
        // in the whole log would show it (no undo step either).
        const bool undo = doc->isUndoRedoEnabled();
        doc->setUndoRedoEnabled(false);
        QTextCursor end(doc);
        end.movePosition(QTextCursor::End);
        end.insertText(text);
        doc->setUndoRedoEnabled(undo);
        doc->setModified(false);
    } else {
        box->setPlainText(logtext_);
    }
    logDoc_ = doc;
    logRevision_ = doc ? doc->revision() : -1;
    box->setFocus();
    QTextCursor c = box->textCursor();
    c.movePosition(QTextCursor::End);
    box->setTextCursor(c);
    box->ensureCursorVisible();
    events();
}

void Dwnload::errorstatus()
{
    logWrite(tally_.summary(brddl()->isChecked(), passFile_.isEmpty() ? passFileName() : passFile_));
    if (dlstop == 2) {
        dlstat()->setPlainText(transfer::kCanceledText);
        logDoc_ = nullptr;
    }
    dlstop = 0;
}

QString Dwnload::passFileName() const
{
    if (ui_ && ui_->sysdl->isChecked())
        return ui_->jobfile->fileName(brdindex);
    return QFileInfo(form1().boardFilePath()).fileName();
}

int Dwnload::retryCount() const
{
    const int n = form1().globals.tryagain;
    return n == 0 ? 2 : n;
}

// ---------------------------------------------------------------------------
// The run

void Dwnload::dlapply_Click()
{
    // One run at a time over the one link.
    if (running_) {
        Dialogs::beep();
        return;
    }
    dlstop = 0;
    logtext_.clear();
    dlstat()->clear();
    logDoc_ = nullptr;
    tally_.startRun();
    if (form1().online == 0) {
        dlstat()->setPlainText(transfer::kOfflineText);
        return;
    }
    running_ = true;
    FileListBox* list = jobfile();
    list->refresh();
    const int entries = list->listCount();
    // What a copy a cut save left beside a board file is to hold is asked
    // now, while the user who pressed Start is there: the run itself waits
    // on no question, and passes over a file still unanswered.
    {
        QStringList paths;
        if (brddl()->isChecked()) {
            paths << form1().boardFilePath();
        } else {
            for (int i = 0; i < entries; ++i)
                paths << jobstore::joinPath(openjob().jobpath, list->fileName(i));
        }
        jobstore::askStrayCopiesFirst(paths);
    }
    const StrayQuestionsHeld unasked;
    // Nothing of the polls comes between the run's frames; a press in
    // another window waits for the run's end.
    std::optional<Form6::Hold> hold(std::in_place, form6());
    brdcnt()->setText(QString::number(entries));
    if (brddl()->isChecked()) {
        pass(dlmode);
    } else {
        for (brdindex = 0; brdindex <= entries - 1; ++brdindex) {
            logWrite(list->fileName(brdindex) + transfer::kLineEnd);
            events();
            if (dlstop == 2)
                break;
            const bool opened = filechange();
            if (dlstop == 2)
                break;
            if (!opened) {
                // No board file is open now: nothing may be sent or stored
                // under this file's name.
                skipBoard(list->fileName(brdindex), QStringLiteral(" Not Opened, Skipped"));
                continue;
            }
            pass(dlmode);
            if (dlstop == 2)
                break;
        }
    }
    hold.reset();
    running_ = false;
    if (ui_)
        ui_->dlexit->setEnabled(true);
    transfer::unloadStatusWindows();
}

bool Dwnload::filechange()
{
    jobstore::SwitchOptions o;
    o.captionLead = QStringLiteral("   ");
    o.refreshWindows = false;
    const QString entry = jobfile()->fileName(brdindex);
    return jobstore::switchBoardFile(jobstore::joinPath(openjob().jobpath, entry), entry, o);
}

void Dwnload::dlload() { pass(false); }
void Dwnload::dlreceive() { pass(true); }

bool Dwnload::prologue(const QString& fileName, bool retrieve)
{
    Form1& f = form1();
    f.udstop = false;
    exitButton()->setEnabled(false);
    clrerror();
    form6().comm.autorxd = 0;
    f.setUpdatestat(QStringLiteral("OFF"));
    events();
    // A board file whose name carries no board address has no board of its
    // own: nothing of it may go to whatever board was addressed before.
    // Nor has a file that is not its board's (another file of the job names
    // the board too): it is neither sent nor written.
    const std::optional<int> address = jobstore::boardAddressFromName(fileName);
    const QString folder = QFileInfo(f.boardFilePath()).absolutePath();
    if (const QString why = jobstore::passedOverReason(folder, fileName); !why.isEmpty()) {
        // A copy beside its board's own file is passed over on purpose in a
        // run over all boards, which serves that board from its own file: it
        // is named, and no failure. Sending the current board file that is
        // a copy sends nothing the user asked for: that is one.
        const bool copy = !jobstore::copiedBoardFile(folder, fileName).isEmpty();
        skipBoard(fileName,
                  address || copy ? QStringLiteral(" Not Passed (") + why + QStringLiteral("), Skipped")
                                  : u' ' + why + QStringLiteral(", Skipped"),
                  !copy || brddl()->isChecked());
        return false;
    }
    // A board file read for viewing while nobody has answered for a copy a
    // cut save left beside it is neither sent nor written.
    if (strayCopyUnanswered(f.boardFilePath())) {
        skipBoard(fileName, QStringLiteral(" Not Passed (") + jobstore::strayUnansweredText(fileName) +
                                QStringLiteral("), Skipped"));
        return false;
    }
    // A retrieve ends in saving the board file: one the save would refuse
    // (one it cannot write, or one not read completely) is skipped before
    // anything is asked of the board.
    if (retrieve) {
        if (const QString why = f.saveRefusal(); !why.isEmpty()) {
            skipBoard(fileName, QStringLiteral(" Cannot Be Written (") + why + QStringLiteral("), Skipped"));
            return false;
        }
    } else if (!f.boardFileReadWhole()) {
        // What was not read of it would go to the board as the board file
        // before it left it: its titles, units and settings.
        skipBoard(fileName, QStringLiteral(" Cannot Be Sent (") + fileName +
                                QStringLiteral(" was not read completely), Skipped"));
        return false;
    }
    FrameHeader& h = frameHeader();
    h.adrs = QString::number(*address);
    h.address = static_cast<std::uint8_t>(*address);
    qa().boardnum = h.adrs;
    if (f.versionValue() < 10)
        Wait(1.5);
    checkVersionBeforeRun();
    // What the board answered on this connection lays out its sets.
    f.useAnsweredVersion(*address);
    events();
    retrycnt = 0;
    dlstop = 0;
    return true;
}

void Dwnload::pass(bool retrieve)
{
    Form1& f = form1();
    // The name is taken once: a Cancel moves brdindex to the last entry, and
    // the summary still names the board this pass served.
    const QString fileName = passFileName();
    passFile_ = fileName;
    // The version check is one of the pass's frames: a try of it the board
    // answers late answers into the frames after it.
    passDoubts_ = form6().doubts();
    unsettled_.clear();
    if (!prologue(fileName, retrieve)) {
        passFile_.clear();
        f.udstop = true;
        return;
    }
    // The zone address is the board file's own: a retrieve never replaces
    // it (the link and the global-communication read change the copy the
    // board file is written from).
    const auto zoneAddress = static_cast<std::uint8_t>(static_cast<long long>(numval(f.dbdata.value(1640 - 1))) & 0xFF);
    auto keepZoneAddress = [&] {
        if (retrieve)
            form6().zonedata = zoneAddress;
    };
    // A read counts by its own exchanges: the opening version check of a
    // data set's read may fail and the read after it still succeed.
    std::optional<QuietVersionFailure> quiet;
    if (retrieve)
        quiet.emplace();
    // The data-set windows run hidden: what one of them would tell the user
    // goes into the log, under this board file's name.
    const Unattended unattended(
        [this, &fileName](const QString& text) { logWrite(fileName + QStringLiteral("  ") + text + transfer::kLineEnd); });
    bool stopped = false;
    stored_.clear();
    // A set laid out by the firmware (or sent only from some version on)
    // goes to the board, or is read from it, only once the board answered
    // its version on this connection: otherwise it is named, not sent, and
    // counted, never sent in the layout of a version nobody read.
    const int address = frameHeader().address;
    QList<int> versionNamed;
    for (const PassStep& s : retrieve ? transfer::retrieveSteps() : transfer::sendSteps()) {
        retrycnt = 0;
        if (dlstop == 2) {
            stopped = true;
            break;
        }
        if (!boxTicked(s.box))
            continue;
        if (versionLacking(QString::fromLatin1(s.window), address)) {
            if (!versionNamed.contains(s.entry)) {
                versionNamed.append(s.entry);
                logWrite(fileName + QStringLiteral("  ") + transfer::failureText(s.entry) +
                         (retrieve ? QStringLiteral("  Not Read") : QStringLiteral("  Not Sent")) +
                         QStringLiteral(": The Firmware Version Of Board %1 Could Not Be Read").arg(address) +
                         transfer::kLineEnd);
            }
            tally_.mark(s.entry);
            continue;
        }
        // A set the board file held for another version than the board
        // answered was left blank: the file holds nothing of it to send.
        if (!retrieve && f.blankedForVersion().contains(QString::fromLatin1(s.window))) {
            if (!versionNamed.contains(s.entry)) {
                versionNamed.append(s.entry);
                logWrite(fileName + QStringLiteral("  ") + transfer::failureText(s.entry) +
                         QStringLiteral("  Not Sent: %1 Was Kept For Another Firmware Version Than Board %2 "
                                        "Answered (%3); Retrieve It From The Board First")
                             .arg(fileName)
                             .arg(address)
                             .arg(numstr(f.versionValue())) +
                         transfer::kLineEnd);
            }
            tally_.mark(s.entry);
            continue;
        }
        if (f.versionValue() < s.minVersion)
            continue;
        const Outcome o = s.kind == StepKind::Daily ? runDaily(s, retrieve, fileName) : runStep(s, retrieve, fileName);
        keepZoneAddress();
        if (o == Outcome::Stopped) {
            stopped = true;
            break;
        }
    }
    if (!retrieve && !stopped)
        settleLeftovers(fileName);
    unsettled_.clear();
    if (retrieve) {
        keepZoneAddress();
        // What was read reaches the board file only here: when it cannot be
        // saved, every data set stored in the pass is lost, and counted. The
        // log tells it before the pass's end, which follows it.
        QString why;
        if (!f.dbsave(&why)) {
            logWrite(fileName + QStringLiteral(" Was Not Saved (") + why + u')' + transfer::kLineEnd);
            for (int entry : stored_)
                tally_.mark(entry);
        }
    }
    if (!stopped)
        logWrite(fileName + QStringLiteral(" Complete") + transfer::kLineEnd);
    stored_.clear();
    errorstatus();
    passFile_.clear();
    f.udstop = true;
}

void Dwnload::skipBoard(const QString& fileName, const QString& why, bool counted)
{
    // Counted in the run's summary: a run that skipped a board file is not
    // all sent, and the boards after it go on.
    logWrite(fileName + why + transfer::kLineEnd);
    clrerror();
    if (counted)
        tally_.markSkipped();
    passFile_ = fileName;
    errorstatus();
    passFile_.clear();
}

bool Dwnload::storeStep(const char* saveProc, int entry, const QString& fileName)
{
    // A data set without a copy procedure (the titles) is kept in the
    // global fields the board-file save writes.
    if (*saveProc) {
        const jobstore::Member* m = jobstore::memberForProcedure(QString::fromLatin1(saveProc));
        FileError err;
        if (!m || !jobstore::saveDataSet(*m, &err)) {
            logWrite(fileName + QStringLiteral("  ") + transfer::failureText(entry) + QStringLiteral("  Not Stored (") +
                     (err.failed() ? err.text() : QStringLiteral("no store for it in this program")) + u')' +
                     transfer::kLineEnd);
            return false;
        }
    }
    if (!stored_.contains(entry))
        stored_.append(entry);
    return true;
}

bool Dwnload::tryOnce(const PassStep& s, const std::function<void()>& attempt)
{
    Form1& f = form1();
    Form6& link = form6();
    // Every failed reply of the try sets gfail (a read's opening version
    // check aside), so a try fails when any of its exchanges failed, not
    // only its last one. The link's failure flag is this try's too: one
    // an earlier step left (a step whose rule does not look at it, such
    // as the keypad codes refused unsent) fails nothing here.
    link.gfail = false;
    f.commfailflg = false;
    attempt();
    bool failed = link.failed() || link.gfail;
    if (s.rule == transfer::Rule::LinkOrRefusal) {
        failed = failed || f.commfailflg;
        if (failed)
            f.commfailflg = false;
    }
    return failed;
}

bool Dwnload::tries(const PassStep& s, bool logEachTry, const std::function<void()>& attempt, bool* stopped)
{
    const int limit = retryCount();
    for (;;) {
        if (logEachTry) {
            if (*s.logLine)
                logWrite(QString::fromLatin1(s.logLine) + transfer::kLineEnd);
            if (dlstop == 2) {
                *stopped = true;
                return false;
            }
            events();
        }
        if (!tryOnce(s, attempt))
            return false;
        if (retrycnt >= limit)
            return true;
        ++retrycnt;
    }
}

Dwnload::Outcome Dwnload::runStep(const PassStep& s, bool retrieve, const QString& fileName)
{
    Form1& f = form1();
    const QString name = QString::fromLatin1(s.window);
    DataSetWindow* w = dataSetWindow(name);
    if (!w) {
        if (*s.logLine)
            logWrite(QString::fromLatin1(s.logLine) + transfer::kLineEnd);
        logWrite(fileName + QStringLiteral("  ") + transfer::failureText(s.entry) +
                 QStringLiteral("  Not Available In This Program") + transfer::kLineEnd);
        tally_.mark(s.entry);
        return Outcome::Done;
    }
    if (s.fillOnce)
        runFormProc(s.openProc);
    bool stopped = false;
    const auto attempt = [&] {
        if (!s.fillOnce)
            runFormProc(s.openProc);
        for (const char* r : s.routines)
            if (!transfer::runRoutine(w, QString::fromLatin1(r)))
                return;
    };
    bool failed = tries(s, true, attempt, &stopped);
    if (stopped)
        return Outcome::Stopped;
    if (!retrieve) {
        failed = settle(s, w, failed, s.entry, true, [&] { runFormProc(s.openProc); }, attempt, &stopped);
        if (stopped)
            return Outcome::Stopped;
    }
    bool kept = true;
    if (s.kind == StepKind::Titles && retrieve) {
        if (w->hasRoutine(QStringLiteral("padisplay")))
            w->run(QStringLiteral("padisplay"));
        // The pass's own save at its end writes the titles again and tells
        // whether they reached the board file.
        QString why;
        f.dbsave(&why);
    }
    if (retrieve)
        kept = storeStep(s.saveProc, s.entry, fileName);
    w->unload(UnloadMode::Code);
    f.udstop = false;
    if (failed || !kept)
        tally_.mark(s.entry);
    return Outcome::Done;
}

Dwnload::Outcome Dwnload::runDaily(const PassStep& s, bool retrieve, const QString& fileName)
{
    Form1& f = form1();
    logWrite(QString::fromLatin1(s.logLine) + transfer::kLineEnd);
    DataSetWindow* w = dataSetWindow(QString::fromLatin1(s.window));
    if (!w) {
        logWrite(fileName + QStringLiteral("  Daily Schedules  Not Available In This Program") + transfer::kLineEnd);
        for (int n = 0; n < 8; ++n)
            tally_.mark(s.entry + n);
        return Outcome::Done;
    }
    w->load();
    if (dlstop == 2)
        return Outcome::Stopped;
    const QString routine = QString::fromLatin1(s.routines.front());
    for (int n = 1; n <= 8; ++n) {
        auto setBlock = [&] {
            dlcnt = static_cast<std::uint8_t>(n);
            if (w->hasIntVariable(QStringLiteral("varcount"))) {
                w->setIntVariable(QStringLiteral("varcount"), 28 * (n - 1) + 1);
                w->setIntVariable(QStringLiteral("varcalc"), 28 * (n - 1) + 28);
            }
        };
        setBlock();
        if (!retrieve)
            runFormProc(s.openProc);
        retrycnt = 0;
        bool stopped = false;
        const auto attempt = [&] {
            // Every try is for output n, whatever the read did to dlcnt.
            setBlock();
            if (retrieve)
                runFormProc(s.openProc);
            transfer::runRoutine(w, routine);
        };
        bool failed = tries(s, false, attempt, &stopped);
        if (!retrieve) {
            const auto refill = [&] {
                setBlock();
                runFormProc(s.openProc);
            };
            failed = settle(s, w, failed, s.entry + n - 1, false, refill, attempt, &stopped);
        }
        // The read itself put the values read into the output's block; a
        // failed read left the block as the board file held it. Nothing of
        // the hidden window's boxes goes into the store.
        bool kept = true;
        if (retrieve) {
            setBlock();
            kept = storeStep(s.saveProc, s.entry + n - 1, fileName);
        }
        if (failed || !kept)
            tally_.mark(s.entry + n - 1);
    }
    dlcnt = 9;
    w->unload(UnloadMode::Code);
    f.udstop = false;
    return Outcome::Done;
}

// ---------------------------------------------------------------------------
// What the board holds

bool Dwnload::doubtful() const
{
    return form6().doubts() != passDoubts_;
}

Dwnload::BoardHolds Dwnload::readBack(const PassStep& s, DataSetWindow* w, int entry)
{
    // The window's own read-back, as its Send makes it: only a set whose
    // read gives back what its write sent is compared (the others' reads
    // give back values the board keeps its own way, and the link's verdict
    // stands for them); the titles are read into the board file's titles,
    // not into a set to compare. A board that refuses the read (old
    // firmware) gives nothing back: the write it took stands.
    if (s.kind == StepKind::Titles || !w->readGivesSetBack())
        return BoardHolds::NoRead;
    logWrite(QStringLiteral("Reading Back ") + transfer::failureText(entry) + QStringLiteral(" ...") +
             transfer::kLineEnd);
    return w->readBack();
}

bool Dwnload::settle(const PassStep& s, DataSetWindow* w, bool failed, int entry, bool logEachTry,
                     const std::function<void()>& refill, const std::function<void()>& attempt, bool* stopped)
{
    // A failure stands: only a set called stored is put to the board (a
    // failure reported as success is the worse fault).
    if (failed)
        return true;
    if (!doubtful()) {
        unsettled_.push_back({&s, entry - s.entry + (s.kind == StepKind::Daily ? 1 : 0), retrycnt});
        return false;
    }
    const int limit = retryCount();
    for (;;) {
        // The read runs over the window as it was sent.
        switch (readBack(s, w, entry)) {
        case BoardHolds::NoRead:
            return false;
        case BoardHolds::Sent:
            return false;
        case BoardHolds::Other:
        case BoardHolds::Unread:
            break;
        }
        // Sent again from the board file while the tries allow, until a
        // try is called stored; that one is read back again.
        for (;;) {
            if (retrycnt >= limit)
                return true;
            ++retrycnt;
            refill();
            if (logEachTry && *s.logLine)
                logWrite(QString::fromLatin1(s.logLine) + transfer::kLineEnd);
            if (dlstop == 2) {
                *stopped = true;
                return true;
            }
            events();
            if (!tryOnce(s, attempt))
                break;
        }
    }
}

void Dwnload::settleLeftovers(const QString& fileName)
{
    Q_UNUSED(fileName);
    if (!doubtful() || unsettled_.empty())
        return;
    Form1& f = form1();
    const std::vector<Unsettled> sets = std::exchange(unsettled_, {});
    for (const Unsettled& u : sets) {
        if (dlstop == 2)
            return;
        const PassStep& s = *u.step;
        DataSetWindow* w = dataSetWindow(QString::fromLatin1(s.window));
        if (!w)
            continue;
        w->load();
        const int entry = s.entry + (u.output > 0 ? u.output - 1 : 0);
        const auto setBlock = [&] {
            if (u.output == 0)
                return;
            dlcnt = static_cast<std::uint8_t>(u.output);
            if (w->hasIntVariable(QStringLiteral("varcount"))) {
                w->setIntVariable(QStringLiteral("varcount"), 28 * (u.output - 1) + 1);
                w->setIntVariable(QStringLiteral("varcalc"), 28 * (u.output - 1) + 28);
            }
        };
        const auto refill = [&] {
            setBlock();
            runFormProc(s.openProc);
        };
        const auto attempt = [&] {
            setBlock();
            for (const char* r : s.routines)
                if (!transfer::runRoutine(w, QString::fromLatin1(r)))
                    return;
        };
        refill();
        retrycnt = static_cast<std::uint8_t>(u.tries);
        bool stopped = false;
        if (settle(s, w, false, entry, u.output == 0, refill, attempt, &stopped))
            tally_.mark(entry);
        if (u.output > 0)
            dlcnt = 9;
        w->unload(UnloadMode::Code);
        f.udstop = false;
        if (stopped)
            return;
    }
}

} // namespace tvx
