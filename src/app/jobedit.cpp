#include "app/jobedit.h"

#include "app/form1.h"
#include "app/jobdirlist.h"
#include "app/jobstore.h"
#include "app/qa.h"
#include "app/sitefiles.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/listclick.h"
#include "common/programfolder.h"
#include "common/savecopy.h"
#include "common/wait.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <cerrno>
#include <cstdio>

namespace tvx {

namespace {

void critical(const QString& text)
{
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
}

// The error rule of the delete and rename buttons: the fixed text of the
// error number, nothing for other numbers.
void report(const FileError& e)
{
    jobstore::reportFileError(e, jobstore::SwitchErrors::FixedTexts);
}

FileError make58()
{
    FileError e;
    e.number = 58;
    e.description = QStringLiteral("File already exists");
    return e;
}

// A path kept out of the job area: the fixed text, and the link that kept it
// out when one did.
void reportOutside(const QString& why)
{
    if (why.isEmpty())
        report(FileError::make(75));
    else
        critical(FileError::make(75).knownText() + QStringLiteral("\r\n") + why);
}

// Renames a file or directory; an existing target is never replaced.
FileError renameNoReplace(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from))
        return FileError::make(53);
    if (QFileInfo::exists(to))
        return make58();
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
        return FileError::fromErrno(errno);
    return {};
}

} // namespace

struct JobEdit::Ui {
    JobDirList* jobdir = nullptr;
    QLineEdit* sysname = nullptr;
    QPushButton* editapply = nullptr;
    FileListBox* jobfile = nullptr;
    QLineEdit* filesel = nullptr;
    QPushButton* fileapply = nullptr;
    QPushButton* addboard = nullptr;
    QPushButton* deletebrd = nullptr;
    QPushButton* editxit = nullptr;
    QLineEdit* systemp = nullptr;
};

JobEdit::JobEdit() : Window(QString::fromLatin1(kName)) {}

QWidget* JobEdit::createForm()
{
    ui_ = new Ui;
    auto* f = new QWidget(nullptr, Qt::Dialog);
    f->setWindowTitle(QStringLiteral("Edit Job"));
    const QString yellow = QStringLiteral("background-color: #ffff00;");

    auto* jobFrame = new QGroupBox(QStringLiteral("Edit Job Name"));
    auto* jv = new QVBoxLayout(jobFrame);
    ui_->jobdir = new JobDirList;
    ui_->jobdir->setObjectName(QStringLiteral("jobdir"));
    jv->addWidget(ui_->jobdir);
    jv->addWidget(new QLabel(QStringLiteral("Enter New Job Name")));
    ui_->sysname = new QLineEdit;
    ui_->sysname->setObjectName(QStringLiteral("sysname"));
    ui_->sysname->setStyleSheet(yellow);
    jv->addWidget(ui_->sysname);
    ui_->editapply = new QPushButton(QStringLiteral("&Save Job Name"));
    ui_->editapply->setObjectName(QStringLiteral("editapply"));
    jv->addWidget(ui_->editapply);

    auto* fileFrame = new QGroupBox(QStringLiteral("Edit Board File Name"));
    auto* fv = new QVBoxLayout(fileFrame);
    ui_->jobfile = new FileListBox;
    ui_->jobfile->setObjectName(QStringLiteral("jobfile"));
    ui_->jobfile->setPattern(QString::fromLatin1(jobstore::kBoardPattern));
    fv->addWidget(ui_->jobfile);
    fv->addWidget(new QLabel(QStringLiteral("Enter New Board Name")));
    ui_->filesel = new QLineEdit;
    ui_->filesel->setObjectName(QStringLiteral("filesel"));
    ui_->filesel->setStyleSheet(yellow);
    fv->addWidget(ui_->filesel);
    ui_->fileapply = new QPushButton(QStringLiteral("&Save  Board File Name"));
    ui_->fileapply->setObjectName(QStringLiteral("fileapply"));
    fv->addWidget(ui_->fileapply);

    ui_->addboard = new QPushButton(QStringLiteral("Add New Board File"));
    ui_->addboard->setObjectName(QStringLiteral("addboard"));
    ui_->addboard->setEnabled(false);
    ui_->deletebrd = new QPushButton(QStringLiteral("Delete Current Board File"));
    ui_->deletebrd->setObjectName(QStringLiteral("deletebrd"));
    ui_->deletebrd->setEnabled(false);
    ui_->editxit = new QPushButton(QStringLiteral("&Exit"));
    ui_->editxit->setObjectName(QStringLiteral("editxit"));
    // Work box in which the new job path is put together.
    ui_->systemp = new QLineEdit(QStringLiteral("Text1"));
    ui_->systemp->setObjectName(QStringLiteral("systemp"));
    ui_->systemp->hide();

    auto* lists = new QHBoxLayout;
    lists->addWidget(jobFrame);
    lists->addWidget(fileFrame);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui_->addboard);
    buttons->addWidget(ui_->deletebrd);
    buttons->addWidget(ui_->editxit);
    auto* v = new QVBoxLayout(f);
    v->addLayout(lists);
    v->addLayout(buttons);
    v->addWidget(ui_->systemp);

    ui_->sysname->installEventFilter(this);
    ui_->filesel->installEventFilter(this);
    connect(ui_->jobdir, &JobDirList::pathChanged, this, [this] { jobdir_Change(); });
    connectListClick(ui_->jobfile, this, [this](int) { jobfile_Click(); });
    connect(ui_->editapply, &QPushButton::clicked, this, [this] { editapply_Click(); });
    connect(ui_->fileapply, &QPushButton::clicked, this, [this] { fileapply_Click(); });
    connect(ui_->addboard, &QPushButton::clicked, this, [this] { addboard_Click(); });
    connect(ui_->deletebrd, &QPushButton::clicked, this, [this] { deletebrd_Click(); });
    connect(ui_->editxit, &QPushButton::clicked, this, [this] { editxit_Click(); });
    return f;
}

void JobEdit::Form_Load()
{
    getjname();
    ui_->filesel->clear();
}

void JobEdit::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

bool JobEdit::eventFilter(QObject* watched, QEvent* event)
{
    // The two name boxes select their whole text when they get the focus.
    if (ui_ && event->type() == QEvent::FocusIn && (watched == ui_->sysname || watched == ui_->filesel)) {
        auto* box = static_cast<QLineEdit*>(watched);
        QTimer::singleShot(0, box, [box] { box->selectAll(); });
    }
    return Window::eventFilter(watched, event);
}

JobDirList* JobEdit::jobdir()
{
    load();
    return ui_->jobdir;
}
QLineEdit* JobEdit::sysname()
{
    load();
    return ui_->sysname;
}
FileListBox* JobEdit::jobfile()
{
    load();
    return ui_->jobfile;
}
QLineEdit* JobEdit::filesel()
{
    load();
    return ui_->filesel;
}
QLineEdit* JobEdit::systemp()
{
    load();
    return ui_->systemp;
}
QPushButton* JobEdit::editapply()
{
    load();
    return ui_->editapply;
}
QPushButton* JobEdit::fileapply()
{
    load();
    return ui_->fileapply;
}
QPushButton* JobEdit::addboard()
{
    load();
    return ui_->addboard;
}
QPushButton* JobEdit::deletebrd()
{
    load();
    return ui_->deletebrd;
}
QPushButton* JobEdit::editxit()
{
    load();
    return ui_->editxit;
}

void JobEdit::enableFileButtons(bool on)
{
    ui_->deletebrd->setEnabled(on);
    ui_->addboard->setEnabled(on);
    ui_->fileapply->setEnabled(on);
}

void JobEdit::getjname()
{
    load();
    QA& q = qa();
    q.currentpath = programFolder() + QLatin1Char('/');
    ui_->jobdir->setPath(q.currentpath);
    jobstore::showBoardFiles(ui_->jobfile, q.currentpath);
}

void JobEdit::getsystem()
{
    load();
    ui_->sysname->setText(jobstore::lastComponent(ui_->jobdir->path()));
}

void JobEdit::jobdir_Change()
{
    getsystem();
    ui_->filesel->clear();
    QA& q = qa();
    q.currentpath = ui_->jobdir->path();
    jobstore::showBoardFiles(ui_->jobfile, q.currentpath);
    enableFileButtons(false);
}

void JobEdit::jobfile_Click()
{
    load();
    QA& q = qa();
    ui_->filesel->setText(ui_->jobfile->selectedFileName());
    q.filname = jobstore::joinPath(q.currentpath, ui_->filesel->text());
    jobpath = q.currentpath;
    enableFileButtons(true);
}

namespace {
// The main window's board-file list shows what is on disk: a board file
// deleted or renamed here leaves it at once.
void showMainListAsOnDisk()
{
    Form1& f = form1();
    if (f.isLoaded())
        f.jobfile()->refresh();
}
} // namespace

void JobEdit::refreshlists()
{
    showMainListAsOnDisk();
    load();
    QA& q = qa();
    const QString remembered = q.currentpath;
    q.currentpath = programFolder() + QLatin1Char('/');
    ui_->jobdir->setPath(q.currentpath);
    ui_->jobfile->setPath(q.currentpath);
    tvx::doEvents();
    if (!ui_)
        return;
    ui_->jobdir->setPath(remembered);
    jobstore::showBoardFiles(ui_->jobfile, remembered);
}

void JobEdit::addboard_Click()
{
    load();
    QA& q = qa();
    const int n = ui_->jobfile->listCount() + 1;
    const QString name = jobstore::joinPath(q.currentpath, QStringLiteral("board") + QString::number(n) +
                                                               QStringLiteral(".KVL"));
    if (QString why; !jobstore::insideJobArea(name, &why)) {
        reportOutside(why);
        return;
    }
    // An absent file is created empty; an existing one is left as it is.
    QFile f(name);
    errno = 0;
    if (!f.exists() && !f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        report(FileError::fromDevice(f, errno));
        return;
    }
    f.close();
    tvx::doEvents();
    refreshlists();
}

void JobEdit::deletebrd_Click()
{
    load();
    const QString sel = ui_->filesel->text();
    if (sel.isEmpty()) {
        critical(QStringLiteral("Select A Board File Then Press Delete"));
    } else if (const qsizetype p = sel.indexOf(QLatin1Char('.')); p >= 0) {
        const QString deleted = sel.left(p) + QStringLiteral(".DVL");
        ui_->filesel->setText(deleted);
        if (!renameBoardFile(deleted) || !ui_)
            return;
    }
    ui_->deletebrd->setEnabled(false);
}

bool JobEdit::hasBoardExtension(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const qsizetype k = name.indexOf(QLatin1Char('K'), dot);
    if (k < 0)
        return false;
    const qsizetype v = name.indexOf(QLatin1Char('V'), k);
    if (v < 0)
        return false;
    return name.indexOf(QLatin1Char('L'), v) >= 0;
}

void JobEdit::fileapply_Click()
{
    load();
    const QString name = ui_->filesel->text();
    if (!hasBoardExtension(name)) {
        critical(QStringLiteral("Invalid File Name All Board Files Must Have A  (.KVL) Extension."));
        return;
    }
    renameBoardFile(name);
}

bool JobEdit::renameBoardFile(const QString& name)
{
    // The new name is a plain name in the job's own folder; an existing file
    // is never replaced.
    const QA& q = qa();
    const QString target = jobstore::joinPath(q.currentpath, name);
    // A board file that is a link is renamed as a name of the job: the link.
    QString why;
    if (!jobstore::isPlainName(name) || !jobstore::nameInsideJobArea(q.filname, &why) ||
        !jobstore::nameInsideJobArea(target, &why)) {
        reportOutside(why);
        return false;
    }
    // What a cut save left beside the file is put back first, or the user
    // is told and nothing is renamed: no copy stays under the old name, and
    // no save in place starts until the file has its new one.
    FileError cut, e;
    {
        const SettledFile settled(q.filname);
        cut = settled.error();
        if (!cut.failed())
            e = renameNoReplace(q.filname, target);
    }
    if (cut.failed()) {
        critical(cut.text());
        return false;
    }
    if (e.failed()) {
        report(e);
        return false;
    }
    refreshlists();
    return true;
}

void JobEdit::editapply_Click()
{
    load();
    if (ui_->sysname->text().isEmpty()) {
        critical(QStringLiteral("Invalid Filename"));
        return;
    }
    if (!renamejob())
        return;
    showMainListAsOnDisk();
    if (ui_)
        getjname();
}

bool JobEdit::renamejob()
{
    const QString oldPath = ui_->jobdir->path();
    const QString newName = ui_->sysname->text();
    // The new path: the job's parent (the program folder), a separator and
    // the new name.
    ui_->systemp->setText(jobstore::joinPath(QFileInfo(oldPath).absolutePath(), newName));
    const QString newPath = ui_->systemp->text();
    // A job name follows the one rule of the New Job window, with its words.
    if (const QString why = jobstore::jobNameRefusal(newName); !why.isEmpty()) {
        critical(why);
        return false;
    }
    // Only a job directory can be renamed, and the result stays in the
    // program folder.
    if (QString why; !jobstore::insideJobArea(oldPath, &why) || !jobstore::insideJobArea(newPath, &why)) {
        reportOutside(why);
        return false;
    }
    // A job folder of the program folder is a site: its record (how the
    // job is reached) goes with it, under the site directory's hold, so
    // that nobody's lookup of either name comes in between.
    const QString oldName = jobstore::lastComponent(oldPath);
    const QString parent = QFileInfo(QFileInfo(oldPath).absolutePath()).canonicalFilePath();
    const bool isSite = !parent.isEmpty() && parent == QFileInfo(programFolder()).canonicalFilePath();
    FileError e;
    auto renameFolder = [&] {
        e = renameNoReplace(oldPath, newPath);
        if (e.number == 58)
            e = FileError::make(75); // an existing directory of that name
        return !e.failed();
    };
    FileError siteError;
    const bool siteMoved = isSite ? sitefiles::renameJobSite(oldName, newName, renameFolder, &siteError)
                                  : renameFolder();
    if (e.failed()) {
        report(e);
        return false;
    }
    if (!siteMoved)
        critical(QStringLiteral("The Job Was Renamed, But Its Site Settings (Address, Port, Phone) Were Not Moved "
                                "With It (") +
                 siteError.description + QStringLiteral("): They Stay Under ") + oldName +
                 QStringLiteral(". Rename The Job Back To ") + oldName + QStringLiteral(" To Use Them"));
    return true;
}

void JobEdit::editxit_Click()
{
    unload(UnloadMode::Code);
}

} // namespace tvx
