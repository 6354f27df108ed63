/*
 * Builds the Open Job dialog and carries a pick from a job directory to an open board file.
 * Choosing a directory sets qa().currentpath and refills the board-file list. Clicking a file puts
 * its name in filesel and its full path in qa().filname. Apply hands both to
 * jobstore::switchBoardFile, records the site name, marks the job open and unloads. brdadr derives
 * the board address from the chosen file and publishes it. The widgets sit in a Ui struct made on
 * each load and deleted on release, so every control accessor loads first.
 */
#include "app/openjob.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobstore.h"
#include "app/qa.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/listclick.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/wait.h"
#include "link/frameheader.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <algorithm>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

// Exists only between createForm and controlsReleased. The layouts parent the widgets to the form,
// so only the struct itself is deleted.
struct OpenJob::Ui {
    JobDirList* jobdir = nullptr;
    QLineEdit* sysname = nullptr;
    FileListBox* jobfile = nullptr;
    QLineEdit* filesel = nullptr;
    QPushButton* ojapply = nullptr;
    QPushButton* ojcancel = nullptr;
};

OpenJob::OpenJob() : Window(QString::fromLatin1(kName)) {}

QWidget* OpenJob::createForm()
{
    ui_ = new Ui;
    auto* f = new QWidget(nullptr, Qt::Dialog);
    f->setWindowTitle(QStringLiteral("Open Job"));

    auto* jobFrame = new QGroupBox(QStringLiteral("Choose A Job Name"));
    auto* jv = new QVBoxLayout(jobFrame);
    ui_->jobdir = new JobDirList;
    ui_->jobdir->setObjectName(QStringLiteral("jobdir"));
    jv->addWidget(ui_->jobdir);
    jv->addWidget(new QLabel(QStringLiteral("System Name")));
    ui_->sysname = new QLineEdit;
    ui_->sysname->setObjectName(QStringLiteral("sysname"));
    ui_->sysname->setStyleSheet(QStringLiteral("background-color: #c0c0c0;"));
    jv->addWidget(ui_->sysname);

    auto* fileFrame = new QGroupBox(QStringLiteral("Open Board File"));
    auto* fv = new QVBoxLayout(fileFrame);
    ui_->jobfile = new FileListBox;
    ui_->jobfile->setObjectName(QStringLiteral("jobfile"));
    ui_->jobfile->setPattern(QString::fromLatin1(jobstore::kBoardPattern));
    fv->addWidget(ui_->jobfile);
    fv->addWidget(new QLabel(QStringLiteral("Board Selection")));

    ui_->filesel = new QLineEdit(QStringLiteral("Text1"));
    ui_->filesel->setObjectName(QStringLiteral("filesel"));
    ui_->filesel->setStyleSheet(QStringLiteral("background-color: #ffff00;"));

    ui_->ojapply = new QPushButton(QStringLiteral("&Apply"));
    ui_->ojapply->setObjectName(QStringLiteral("ojapply"));
    ui_->ojcancel = new QPushButton(QStringLiteral("&Cancel"));
    ui_->ojcancel->setObjectName(QStringLiteral("ojcancel"));

    auto* lists = new QHBoxLayout;
    lists->addWidget(jobFrame);
    lists->addWidget(fileFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui_->filesel, 1);
    buttons->addWidget(ui_->ojapply);
    buttons->addWidget(ui_->ojcancel);
    auto* v = new QVBoxLayout(f);
    v->addLayout(lists);
    v->addLayout(buttons);

    connect(ui_->jobdir, &JobDirList::pathChanged, this, [this] { jobdir_Change(); });
    connectListClick(ui_->jobfile, this, [this](int) { jobfile_Click(); });
    // The double click opens the board file, as Apply does: once the line is free.
    connect(ui_->jobfile, &QListWidget::itemDoubleClicked, this, [this] {
        command::run(
            [this] {
                // ui_ is null once the window has been unloaded, so a call that runs late does
                // nothing.
                if (ui_)
                    jobfile_DblClick();
            },
            {}, {ui_->filesel->text(), QStringLiteral("openjob:dblclick"), ui_->jobfile});
    });
    // Every change of the chosen name shows in the main window's status bar.
    connect(ui_->filesel, &QLineEdit::textChanged, this, [](const QString& t) { form1().setPanel(4, t); });
    command::connectPress(ui_->ojapply, this, [this] { ojapply_Click(); });
    connect(ui_->ojcancel, &QPushButton::clicked, this, [this] { ojcancel_Click(); });
    return f;
}

void OpenJob::Form_Load()
{
    // Refreshes the lists from the program folder on every load, then empties filesel so no
    // earlier pick carries over into Apply.
    getjname();
    if (ui_)
        ui_->filesel->clear();
}

void OpenJob::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

JobDirList* OpenJob::jobdir()
{
    load();
    return ui_->jobdir;
}
QLineEdit* OpenJob::sysname()
{
    load();
    return ui_->sysname;
}
FileListBox* OpenJob::jobfile()
{
    load();
    return ui_->jobfile;
}
QLineEdit* OpenJob::filesel()
{
    load();
    return ui_->filesel;
}
QPushButton* OpenJob::ojapply()
{
    load();
    return ui_->ojapply;
}
QPushButton* OpenJob::ojcancel()
{
    load();
    return ui_->ojcancel;
}

void OpenJob::setFilesel(const QString& name)
{
    filesel()->setText(name);
}

void OpenJob::getjname()
{
    load();
    QA& q = qa();
    q.currentpath = programFolder() + QLatin1Char('/');
    ui_->jobdir->setPath(q.currentpath);
    jobstore::showBoardFiles(ui_->jobfile, q.currentpath);
    if (!form1().qconflg && jobstore::links().addsystem)
        jobstore::links().addsystem();
}

void OpenJob::getsystem()
{
    load();
    // The text becomes its last path component, however deep the path.
    ui_->sysname->setText(jobstore::lastComponent(ui_->sysname->text()));
}

void OpenJob::jobdir_Change()
{
    // The site name always follows the chosen directory.
    ui_->sysname->setText(ui_->jobdir->path());
    // getsystem then cuts the full path to its last component, so a directory ".../jobs/Plant2"
    // gives the site name "Plant2".
    getsystem();
    ui_->filesel->clear();
    QA& q = qa();
    q.currentpath = ui_->jobdir->path();
    jobstore::showBoardFiles(ui_->jobfile, q.currentpath);
}

void OpenJob::jobfile_Click()
{
    load();
    QA& q = qa();
    ui_->filesel->setText(ui_->jobfile->selectedFileName());
    // jobpath records the directory the file came from, which brdadr falls back to when filname
    // names another file.
    q.filname = jobstore::joinPath(q.currentpath, ui_->filesel->text());
    jobpath = q.currentpath;
}

void OpenJob::jobfile_DblClick()
{
    // Fills filesel and filname from the clicked row first, so Apply works on the double-clicked
    // file and not on an earlier pick.
    jobfile_Click();
    ojapply_Click();
}

void OpenJob::autojobfile()
{
    load();
    QA& q = qa();
    // Unlike a click, takes the name already in filesel (for example one put there by setFilesel),
    // not the list selection.
    q.filname = jobstore::joinPath(q.currentpath, ui_->filesel->text());
    jobpath = q.currentpath;
    ojapply_Click();
}

int OpenJob::filcount() const
{
    Form1& f = form1();
    // An unloaded main window has no list to count, so the count is 0 and the window is not loaded
    // for it.
    if (!f.isLoaded())
        return 0;
    // Capped at 255: a list of 300 files still gives 255.
    return std::min(f.jobfile()->listCount(), 255);
}

bool OpenJob::brdadr()
{
    const QString name = filesel()->text();
    if (name.contains(QLatin1Char('_')))
        tvx::doEvents();
    QA& q = qa();
    // The folder of the file being opened; the job's where the path names
    // another file.
    const QFileInfo opened(q.filname);
    // With filname ".../jobA/B12" and filesel "B12" the folder is ".../jobA"; if filname names a
    // different file, jobpath is used instead.
    const QString folder = opened.fileName() == name ? opened.absolutePath() : jobpath;
    const jobstore::BoardOfFile board = jobstore::boardOfFile(folder, name);
    const auto address = board.boards ? board.named : std::nullopt;
    FrameHeader& td = frameHeader();
    if (!address) {
        // Keeping the previous board's address would send this file's data
        // to another board: the file has no board until it is renamed (or,
        // where another file names its board too, chosen as the board's
        // file), and everything that needs one is refused.
        q.boardnum.clear();
        form1().setAddressbox(QString());
        td.adrs.clear();
        td.address = 0;
        td.unaddressedFile = name;
        td.noBoardWhy = board.why;
        return false;
    }
    q.boardnum = QString::number(*address);
    form1().setAddressbox(q.boardnum);
    // The frame header addresses this board from now on.
    td.adrs = q.boardnum;
    // A name above 255 gives no address, so the narrowing to one byte loses nothing.
    td.address = static_cast<std::uint8_t>(*address);
    // Clearing both markers lifts the refusal an earlier unaddressed file left.
    td.unaddressedFile.clear();
    td.noBoardWhy.clear();
    return true;
}

void OpenJob::ojapply_Click()
{
    load();
    Form1& f = form1();
    jobstore::Links& l = jobstore::links();
    // While offline, a registered loadConnection runs first; ui_ is checked after it because the
    // window may have been unloaded meanwhile.
    if (f.online == 0 && l.loadConnection)
        l.loadConnection();
    if (!ui_)
        return;
    const int count = ui_->jobfile->listCount();
    // More than 255 board files is reported as an overflow and nothing is opened; 255 is the
    // highest board address.
    if (count > 255) {
        jobstore::reportFileError(runerror::make(runerror::kOverflow),
                                  jobstore::SwitchErrors::FileErrorTwoGaps);
        return;
    }

    const QString name = ui_->filesel->text();
    if (name.isEmpty()) {
        // Nothing chosen: the open board file stays open.
        Dialogs::message(QStringLiteral("Invalid Filename"), MsgButtons::Ok, MsgIcon::Critical);
        f.getpath();
        return;
    }

    jobstore::SwitchOptions o;
    o.captionLead = QStringLiteral("    ");
    o.refreshWindows = false;
    o.errors = jobstore::SwitchErrors::FileErrorTwoGaps;
    o.asksViewerAgain = true;
    o.asksBoardFile = true;
    // On false, sysmode and jobstat are left untouched and the window stays open.
    if (!jobstore::switchBoardFile(qa().filname, name, o))
        return;
    // Pending events can run handlers that unload this window, so ui_ is checked again.
    tvx::doEvents();
    if (!ui_)
        return;
    systemname = ui_->sysname->text();
    // sysmode and jobstat at 1 mark a job as open; ojcancel_Click sets both back to 0.
    f.sysmode = 1;
    f.jobstat = 1;
    if (f.online == 0) {
        if (l.findSite)
            l.findSite(ui_->sysname->text());
        if (l.showConnectionModal)
            l.showConnectionModal(this);
    }
    unload(UnloadMode::Code);
    tvx::doEvents();
    f.getpath();
}

void OpenJob::ojcancel_Click()
{
    Form1& f = form1();
    // Cancel only resets the flags and ends what was kept for the job's boards; it does not unload
    // the window.
    f.sysmode = 0;
    f.jobstat = 0;
    // No job is open now: what windows kept for its boards ends.
    command::momentChanged();
}

} // namespace tvx
