/*
 * The "Flash Update" page: it builds the dialog, checks and opens a chosen HEX file, runs
 * FlashUpdate over a LinkChannel, and then sets the controls from the outcome. loadf_Click fills
 * flashfile and fileprefix and keeps file_ open. fupdate_Click reads that file's content into
 * FlashSettings, adds the versions and the address, and runs the update; updating_ blocks a second
 * start and the page's unload until the run ends. Each control getter calls load() first, while
 * setLog and showVersions skip the widgets when ui_ is null. The log is kept with CRLF breaks and
 * shown with LF.
 */
#include "status/zones/flashwindow.h"

#include "app/form1.h"
#include "app/openers.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/fileerror.h"
#include "common/numtext.h"
#include "common/userfile.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "status/zones/flashupdate.h"
#include "status/zones/linkchannel.h"

#include <QCheckBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tvx {

using namespace zones;

namespace {
// The log's line break; setLog swaps it for "\n" before showing the text, and loadf_Click ends
// each of its lines with it.
const QString kCrLf = QStringLiteral("\r\n");
}

struct FlashWindow::Ui {
    QPushButton* loadf = nullptr;
    QPushButton* fupdate = nullptr;
    QPushButton* rstcpu = nullptr;
    QRadioButton* cputoggle[2] = {};
    QCheckBox* filecompare = nullptr;
    QCheckBox* flashfail = nullptr;
    QCheckBox* autoupdate = nullptr;
    QGroupBox* Frame11 = nullptr;
    QPlainTextEdit* fstatus = nullptr;
    QLabel* cpuversion[2] = {};
};

FlashWindow::FlashWindow() : Window(QString::fromLatin1(kName)) {}

FlashWindow::~FlashWindow() = default;

QWidget* FlashWindow::createForm()
{
    // ui_ holds raw pointers into this dialog; controlsReleased drops them, so code that may run
    // without a form checks ui_ before using them.
    auto* d = new QDialog;
    d->setWindowTitle(QStringLiteral("NDX100 Flash Update"));
    ui_ = std::make_unique<Ui>();
    Ui& u = *ui_;
    auto* outer = new QHBoxLayout(d);

    auto* left = new QVBoxLayout;
    u.cpuversion[0] = new QLabel(QStringLiteral("CPU 1 Version: 0000"));
    u.cpuversion[1] = new QLabel(QStringLiteral("CPU 2  Version: 0000"));
    for (int i = 0; i < 2; ++i) {
        u.cpuversion[i]->setObjectName(QStringLiteral("cpuversion%1").arg(i));
        left->addWidget(u.cpuversion[i]);
    }
    u.cputoggle[0] = new QRadioButton(QStringLiteral("CPU 1"));
    u.cputoggle[1] = new QRadioButton(QStringLiteral("CPU 2"));
    for (int i = 0; i < 2; ++i) {
        u.cputoggle[i]->setObjectName(QStringLiteral("cputoggle%1").arg(i));
        left->addWidget(u.cputoggle[i]);
    }
    // CPU 1 is the default target; loadf_Click compares the file name's CPU digit against this
    // choice.
    u.cputoggle[0]->setChecked(true);
    u.filecompare = new QCheckBox(QStringLiteral("Optimum Flash Update"));
    u.filecompare->setObjectName(QStringLiteral("filecompare"));
    u.autoupdate = new QCheckBox(QStringLiteral("Update Enable"));
    u.autoupdate->setObjectName(QStringLiteral("autoupdate"));
    u.flashfail = new QCheckBox(QStringLiteral("Flash Failed"));
    u.flashfail->setObjectName(QStringLiteral("flashfail"));
    // "Flash Failed" starts disabled; a double-click on the status frame or an update's outcome is
    // what enables it.
    u.flashfail->setEnabled(false);
    u.loadf = new QPushButton(QStringLiteral("Load File"));
    u.loadf->setObjectName(QStringLiteral("loadf"));
    u.fupdate = new QPushButton(QStringLiteral("Update Flash"));
    u.fupdate->setObjectName(QStringLiteral("fupdate"));
    // Stays disabled until loadf_Click has opened a file whose CPU digit matches.
    u.fupdate->setEnabled(false);
    u.rstcpu = new QPushButton(QStringLiteral("Reset CPU"));
    u.rstcpu->setObjectName(QStringLiteral("rstcpu"));
    for (QWidget* w : std::initializer_list<QWidget*>{u.filecompare, u.autoupdate, u.flashfail, u.loadf,
                                                      u.fupdate, u.rstcpu})
        left->addWidget(w);
    left->addStretch(1);
    outer->addLayout(left);

    u.Frame11 = new QGroupBox(QStringLiteral("Update Status"));
    u.Frame11->setObjectName(QStringLiteral("Frame11"));
    // The frame's double-clicks go through eventFilter to Frame11_DblClick.
    u.Frame11->installEventFilter(this);
    auto* fv = new QVBoxLayout(u.Frame11);
    u.fstatus = new QPlainTextEdit;
    u.fstatus->setObjectName(QStringLiteral("fstatus"));
    u.fstatus->setReadOnly(true);
    u.fstatus->setMinimumSize(420, 300);
    fv->addWidget(u.fstatus);
    outer->addWidget(u.Frame11, 1);

    connect(u.loadf, &QPushButton::clicked, this, [this] { loadf_Click(); });
    command::connectPress(u.fupdate, this, [this] { fupdate_Click(); });
    command::connectPress(u.rstcpu, this, [this] { rstcpu_Click(); });
    // Fills the labels with versions already known, such as those takeStatusVersions took before
    // the page was shown.
    showVersions();
    return d;
}

void FlashWindow::Form_Unload()
{
    // A file chosen but not sent is let go with the page.
    closeFile();
}

void FlashWindow::controlsReleased()
{
    ui_.reset();
}

bool FlashWindow::Form_QueryUnload(UnloadMode)
{
    // The update runs to its end: a box left half written does not start.
    return !updating_;
}

bool FlashWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The double-click is consumed (true); every other event goes on to Window's filter.
    if (ui_ && watched == ui_->Frame11 && event->type() == QEvent::MouseButtonDblClick) {
        Frame11_DblClick();
        return true;
    }
    return Window::eventFilter(watched, event);
}

QPushButton* FlashWindow::loadf()
{
    load();
    return ui_->loadf;
}
QPushButton* FlashWindow::fupdate()
{
    load();
    return ui_->fupdate;
}
QPushButton* FlashWindow::rstcpu()
{
    load();
    return ui_->rstcpu;
}
QRadioButton* FlashWindow::cputoggle(int index)
{
    load();
    // An index other than 0 or 1 gives nullptr, not an out-of-range read.
    return index == 0 || index == 1 ? ui_->cputoggle[index] : nullptr;
}
QCheckBox* FlashWindow::filecompare()
{
    load();
    return ui_->filecompare;
}
QCheckBox* FlashWindow::flashfail()
{
    load();
    return ui_->flashfail;
}
QCheckBox* FlashWindow::autoupdate()
{
    load();
    return ui_->autoupdate;
}
QPlainTextEdit* FlashWindow::fstatus()
{
    load();
    return ui_->fstatus;
}
QGroupBox* FlashWindow::Frame11()
{
    load();
    return ui_->Frame11;
}
QLabel* FlashWindow::cpuversion(int index)
{
    load();
    return index == 0 || index == 1 ? ui_->cpuversion[index] : nullptr;
}

bool FlashWindow::fileOpen() const
{
    return file_ && file_->isOpen();
}

void FlashWindow::closeFile()
{
    file_.reset();
}

void FlashWindow::setLog(const QString& text)
{
    // log_ keeps the CRLF text even with no form, so log() is right while the controls are
    // released.
    log_ = text;
    if (!ui_)
        return;
    QString shown = text;
    shown.replace(kCrLf, QStringLiteral("\n"));
    ui_->fstatus->setPlainText(shown);
    // Scrolls to the end so the newest line is in view.
    ui_->fstatus->verticalScrollBar()->setValue(ui_->fstatus->verticalScrollBar()->maximum());
}

void FlashWindow::showVersions()
{
    if (!ui_)
        return;
    // An empty version leaves the label's text as it is, so a missing read does not blank a
    // version already shown.
    if (!cpu1ver.isEmpty())
        ui_->cpuversion[0]->setText(QStringLiteral("CPU 1 Version: ") + cpu1ver);
    if (!cpu2ver.isEmpty())
        ui_->cpuversion[1]->setText(QStringLiteral("CPU 2 Version: ") + cpu2ver);
}

// ---------------------------------------------------------------------------

void FlashWindow::readcpuversion()
{
    flasherr = 0;
    LinkChannel channel;
    // When the box does not answer, the versions and labels stay as they were.
    if (const auto v = readCpuVersions(channel)) {
        cpu1ver = v->cpu1;
        cpu2ver = v->cpu2;
        showVersions();
    }
}

void FlashWindow::takeStatusVersions()
{
    if (!statusVersions)
        return;
    QString cpu1, cpu2;
    statusVersions(cpu1, cpu2);
    if (!cpu1.isEmpty())
        cpu1ver = cpu1;
    if (!cpu2.isEmpty())
        cpu2ver = cpu2;
    showVersions();
}

void FlashWindow::loadf_Click()
{
    load();
    Ui& u = *ui_;
    // Each load clears "Update Enable" and the log before the file dialog opens.
    u.autoupdate->setChecked(false);
    setLog({});
    const QString name = Dialogs::openFile(QStringLiteral("Open File"), QStringLiteral("VAV(*.hex)"), {},
                                           QStringLiteral("*.hex"));
    if (name.isEmpty()) {
        Dialogs::message(QStringLiteral("Bad Filname"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const auto openError = [&](const FileError& e) {
        Dialogs::message(QStringLiteral("Open File Error  ") + QString::number(e.number) +
                             QStringLiteral("  ") + e.description,
                         MsgButtons::Ok, MsgIcon::Critical);
        u.fupdate->setEnabled(false);
        u.cputoggle[0]->setEnabled(true);
        u.cputoggle[1]->setEnabled(true);
    };
    flashfile = name;
    // The last 8 characters must exist. For example, "C:/fw/1206.hex" gives the suffix "1206.hex",
    // the CPU digit 1 and the prefix "C:/fw/". A shorter name is reported as error 5.
    if (name.size() < 8) {
        openError({5, QStringLiteral("Invalid procedure call or argument")});
        return;
    }
    fileprefix = name.left(name.size() - 8);
    // The first of the four version digits names the CPU.
    const int digit = static_cast<int>(numval(name.mid(name.size() - 8, 1)));
    const bool cpu1 = u.cputoggle[0]->isChecked();
    if (digit != (cpu1 ? 1 : 2)) {
        setLog(QStringLiteral("Flash File Cpu Number MisMatch  = ") +
               (cpu1 ? QStringLiteral("0") : QString()) + kCrLf + QStringLiteral("Flash Update Aborted !") +
               kCrLf);
        // On a mismatch no file is opened and the buttons stay as they were.
        return;
    }
    auto f = std::make_unique<QFile>();
    FileError e;
    // The open is capped at kMaxHexFileBytes; file_ is replaced only once this open succeeds.
    if (!openUserFile(*f, name, kMaxHexFileBytes, &e)) {
        openError(e);
        return;
    }
    file_ = std::move(f);
    setLog(QStringLiteral("Flash File Cpu Number Matched File Loaded ") + kCrLf +
           QStringLiteral("Press Update Flash To Start !") + kCrLf);
    // Loading and the CPU choice are locked so the target cannot change between loading and the
    // update.
    u.loadf->setEnabled(false);
    u.cputoggle[0]->setEnabled(false);
    u.cputoggle[1]->setEnabled(false);
    u.fupdate->setEnabled(true);
}

void FlashWindow::fupdate_Click()
{
    load();
    // The run's waits keep window events going, so a second press could arrive mid-update;
    // updating_ turns it away.
    if (updating_)
        return;
    Ui& u = *ui_;
    form6().flush = 0;
    for (QWidget* w : std::initializer_list<QWidget*>{u.loadf, u.filecompare, u.fupdate})
        w->setEnabled(false);

    FlashSettings s;
    s.flashfile = flashfile;
    s.fileprefix = fileprefix;
    // A file that cannot be read now is read by name, which reports why.
    QByteArray content;
    if (file_ && readOpenUserFile(*file_, kMaxHexFileBytes, content, nullptr))
        s.flashContent = content;
    s.cpunum = u.cputoggle[0]->isChecked() ? 1 : 2;
    s.optimum = u.filecompare->isChecked();
    s.flashFailed = u.flashfail->isChecked();
    s.cpu1ver = cpu1ver;
    s.cpu2ver = cpu2ver;
    const FrameHeader& h = frameHeader();
    // The address text wins; the numeric address is used only when it is empty.
    s.address = h.adrs.isEmpty() ? QString::number(h.address) : h.adrs;

    updating_ = true;
    FlashOutcome o;
    {
        LinkChannel channel;
        FlashUpdate update(channel, s);
        // Mirrors each log change on the page while the run is going; the line after the run takes
        // the finished log.
        update.logChanged = [this](const QString& text) { setLog(text); };
        o = update.run();
        setLog(update.log());
    }
    updating_ = false;
    flasherr = o.flasherr;
    // Versions come from the outcome, which may keep the ones read before the update when "Flash
    // Failed" was ticked.
    cpu1ver = o.cpu1ver;
    cpu2ver = o.cpu2ver;
    showVersions();
    // u refers into *ui_, so the controls are touched only if the form still exists after the run.
    if (!ui_)
        return;

    // The file is let go after every run, whether it passed or failed, so another update needs a
    // new "Load File".
    closeFile();
    u.filecompare->setChecked(o.optimum);
    // The outcome decides the "Flash Failed" box; Unchanged leaves both its tick and its enabled
    // state as the user left them.
    switch (o.flashFailed) {
    case FlashOutcome::FailedBox::TickAndEnable:
        u.flashfail->setChecked(true);
        u.flashfail->setEnabled(true);
        break;
    case FlashOutcome::FailedBox::ClearAndDisable:
        u.flashfail->setChecked(false);
        u.flashfail->setEnabled(false);
        break;
    case FlashOutcome::FailedBox::Unchanged:
        break;
    }
    if (o.succeeded())
        u.fstatus->selectAll();
    // Puts the buttons back in their before-load state, with "Update Flash" off until the next
    // file is loaded.
    u.fupdate->setEnabled(false);
    u.loadf->setEnabled(true);
    u.cputoggle[0]->setEnabled(true);
    u.cputoggle[1]->setEnabled(true);
    form6().flashmode = false;
    u.filecompare->setEnabled(true);
}

void FlashWindow::rstcpu_Click()
{
    LinkChannel channel;
    resetCpu(channel);
}

void FlashWindow::Frame11_DblClick()
{
    load();
    // Each double-click flips whether "Flash Failed" can be ticked; its tick itself is unchanged.
    ui_->flashfail->setEnabled(!ui_->flashfail->isEnabled());
}

// ---------------------------------------------------------------------------

void registerFlashWindow()
{
    openers::setOpener(QStringLiteral("loadf"), [] {
        FlashWindow& w = flashWindow();
        // The status window's versions go in before show(), so the labels have values even when
        // the box is offline and no read follows.
        w.takeStatusVersions();
        w.show();
        // The page shows the box's versions; the update reads them again
        // before its first frame.
        if (form1().online == 1)
            w.readcpuversion();
    });
}

} // namespace tvx
