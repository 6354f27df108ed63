#include "app/qa.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/sitefiles.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "common/programfolder.h"
#include "common/recordfile.h"
#include "common/userfile.h"
#include "common/wait.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cerrno>
#include <sys/stat.h>

namespace tvx {

namespace {
const QString kCriticalEntry = QStringLiteral("Critical Entry Error Press Cancel Button !!");

void critical(const QString& text)
{
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
}

// The window's file-layer error, followed by the file and why.
QString failedOn(int err, const QString& name, const QString& doing)
{
    return kCriticalEntry + QStringLiteral(": ") + FileError::onFile(err, name, doing).about;
}

// A typed text without the blanks at its start and end.
QString withoutEndBlanks(const QString& text)
{
    qsizetype from = 0;
    qsizetype to = text.size();
    while (from < to && text.at(from) == u' ')
        ++from;
    while (to > from && text.at(to - 1) == u' ')
        --to;
    return text.mid(from, to - from);
}

} // namespace

struct QA::Ui {
    QWidget* form = nullptr;
    QGroupBox* upper = nullptr;
    QGroupBox* lower = nullptr;
    QComboBox* ssanswer = nullptr;
    QComboBox* Phonenum = nullptr;
    QLineEdit* ipaddress = nullptr;
    QLineEdit* portbox = nullptr;
    QComboBox* brdconnect = nullptr;
    QPushButton* ssnobut = nullptr;
    QPushButton* ssyesbut = nullptr;
    QPushButton* sscancelbut = nullptr;
};

QA::QA() : Window(QString::fromLatin1(kName)) {}

QWidget* QA::createForm()
{
    ui_ = new Ui;
    auto* f = new QWidget(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    ui_->form = f;
    f->setWindowTitle(QStringLiteral("System Setup"));

    auto editableCombo = [](const QString& name) {
        auto* c = new QComboBox;
        c->setObjectName(name);
        c->setEditable(true);
        c->setEditText(QStringLiteral(" "));
        return c;
    };

    ui_->upper = new QGroupBox;
    ui_->upper->setObjectName(QStringLiteral("upperframe"));
    auto* uf = new QFormLayout(ui_->upper);
    auto* ssquestion = new QLabel(QStringLiteral("System Name"));
    ssquestion->setObjectName(QStringLiteral("ssquestion"));
    ui_->ssanswer = editableCombo(QStringLiteral("ssanswer"));
    ui_->ssanswer->setEnabled(false);
    uf->addRow(ssquestion, ui_->ssanswer);
    ui_->Phonenum = editableCombo(QStringLiteral("Phonenum"));
    ui_->Phonenum->setEnabled(false);
    uf->addRow(new QLabel(QStringLiteral("Phone Number")), ui_->Phonenum);
    ui_->ipaddress = new QLineEdit;
    ui_->ipaddress->setObjectName(QStringLiteral("ipaddress"));
    uf->addRow(new QLabel(QStringLiteral("IP Address")), ui_->ipaddress);
    ui_->portbox = new QLineEdit;
    ui_->portbox->setObjectName(QStringLiteral("portbox"));
    uf->addRow(new QLabel(QStringLiteral("IP Port")), ui_->portbox);
    ui_->upper->setEnabled(false);

    ui_->lower = new QGroupBox;
    ui_->lower->setObjectName(QStringLiteral("lowerframe"));
    auto* lf = new QFormLayout(ui_->lower);
    ui_->brdconnect = editableCombo(QStringLiteral("brdconnect"));
    lf->addRow(new QLabel(QStringLiteral("How Many Boards Are Connected ?")), ui_->brdconnect);
    ui_->lower->setEnabled(false);

    auto* test = new QLabel(QStringLiteral(" "));
    test->setObjectName(QStringLiteral("test"));
    auto* label2 = new QLabel(QStringLiteral(" "));
    label2->setObjectName(QStringLiteral("Label2"));

    ui_->ssnobut = new QPushButton(QStringLiteral("&Add New Job"));
    ui_->ssnobut->setObjectName(QStringLiteral("ssnobut"));
    ui_->ssyesbut = new QPushButton(QStringLiteral("&Save"));
    ui_->ssyesbut->setObjectName(QStringLiteral("ssyesbut"));
    ui_->ssyesbut->setEnabled(false);
    ui_->sscancelbut = new QPushButton(QStringLiteral("&Exit"));
    ui_->sscancelbut->setObjectName(QStringLiteral("sscancelbut"));
    for (QPushButton* b : {ui_->ssnobut, ui_->ssyesbut, ui_->sscancelbut})
        b->setAutoDefault(false);
    connect(ui_->ssnobut, &QPushButton::clicked, this, [this] { ssnobut_Click(); });
    connect(ui_->ssyesbut, &QPushButton::clicked, this, [this] { setaction(); });
    connect(ui_->sscancelbut, &QPushButton::clicked, this, [this] { sscancelbut_Click(); });

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ui_->ssnobut);
    buttons->addWidget(ui_->ssyesbut);
    buttons->addWidget(ui_->sscancelbut);

    auto* v = new QVBoxLayout(f);
    v->addWidget(ui_->upper);
    v->addWidget(ui_->lower);
    v->addWidget(test);
    v->addWidget(label2);
    v->addLayout(buttons);
    return f;
}

void QA::Form_Load()
{
    siteOpen_ = false;
    // The IP address and port boxes show the first row of the seed table;
    // without the seed database they stay empty. A seed database that cannot
    // be read is reported, and the boxes stay empty for the user to fill.
    if (QFileInfo::exists(sitefiles::seedDatabasePath())) {
        QString ip, port, why;
        if (sitefiles::newJobDefaults(ip, port, &why)) {
            ui_->ipaddress->setText(ip);
            ui_->portbox->setText(port);
        } else {
            critical(sitefiles::databaseReport(why));
        }
    }
}

void QA::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
    siteOpen_ = false;
}

bool QA::eventFilter(QObject* watched, QEvent* event)
{
    // Enter on the window itself (not on one of its boxes) presses "&Save".
    if (ui_ && watched == ui_->form && event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        QWidget* focus = QApplication::focusWidget();
        if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && (!focus || focus == ui_->form)) {
            if (ui_->ssyesbut->isEnabled())
                ui_->ssyesbut->click();
            return true;
        }
    }
    return Window::eventFilter(watched, event);
}

QComboBox* QA::ssanswer()
{
    load();
    return ui_->ssanswer;
}
QComboBox* QA::Phonenum()
{
    load();
    return ui_->Phonenum;
}
QLineEdit* QA::ipaddress()
{
    load();
    return ui_->ipaddress;
}
QLineEdit* QA::portbox()
{
    load();
    return ui_->portbox;
}
QComboBox* QA::brdconnect()
{
    load();
    return ui_->brdconnect;
}
QPushButton* QA::ssnobut()
{
    load();
    return ui_->ssnobut;
}
QPushButton* QA::ssyesbut()
{
    load();
    return ui_->ssyesbut;
}
QPushButton* QA::sscancelbut()
{
    load();
    return ui_->sscancelbut;
}

void QA::ssnobut_Click()
{
    load();
    ui_->upper->setEnabled(true);
    ui_->lower->setEnabled(true);
    ui_->ssanswer->setEnabled(true);
    ui_->Phonenum->setEnabled(true);
    tvx::doEvents();
    if (!ui_)
        return;
    // The box takes the focus with its text selected: what the user types
    // replaces the design blank.
    ui_->ssanswer->setFocus();
    ui_->ssanswer->lineEdit()->selectAll();
    tvx::doEvents();
    if (!ui_)
        return;

    // The site directory must take the new site before the job can be
    // saved: one that is there must read, and the save must be able to write
    // it (a missing one is made in the program folder).
    const QString site = sitefiles::siteDirectoryPath();
    const QString siteName = QFileInfo(site).fileName();
    FileError err;
    QString why;
    QList<siterecord> sites;
    if (namePresent(site) && !sitefiles::readSites(sites, &err))
        why = err.fileAndWhy(siteName, QStringLiteral("read"));
    else if (!checkWritable(site, &err))
        why = err.fileAndWhy(siteName, QStringLiteral("written"));
    if (err.failed()) {
        critical(QStringLiteral("Database Error  ") + QString::number(err.number) + QStringLiteral(": ") + why);
        return;
    }
    siteOpen_ = true;
    ui_->ssyesbut->setEnabled(true);
    ui_->ssnobut->setEnabled(false);
}

bool QA::setaction()
{
    load();
    Form1& f = form1();
    // A blank at the start or end of the typed name (the box's design blank
    // among them) is not part of the name.
    jobdir = withoutEndBlanks(ui_->ssanswer->currentText());
    const qsizetype len = jobdir.size();

    // Everything typed is checked before anything is written: a refused
    // entry keeps the window open with nothing created.
    if (len == 0) {
        critical(QStringLiteral("You Must Enter A Job Name"));
        return false;
    }
    if (const QString why = jobstore::jobNameRefusal(jobdir); !why.isEmpty()) {
        critical(why);
        return false;
    }
    const auto count = textToByte(ui_->brdconnect->currentText());
    if (!count) {
        critical(kCriticalEntry);
        return false;
    }
    if (*count == 0) {
        critical(QStringLiteral("Zero is a Invalid Entry "));
        return false;
    }
    if (*count > 32) {
        critical(QStringLiteral(" Invalid Entry (max 32)"));
        return false;
    }
    if (!siteOpen_) {
        critical(kCriticalEntry);
        return false;
    }

    const QString dir = jobstore::joinPath(programFolder(), jobdir);
    if (!jobstore::insideJobArea(dir)) {
        critical(kCriticalEntry);
        return false;
    }
    // The job folder is made here, never taken over: one of that name that
    // is there already (a folder, a file or a link) is told.
    if (::mkdir(QFile::encodeName(dir).constData(), 0777) != 0) {
        critical(failedOn(errno, jobdir, QStringLiteral("made")));
        return false;
    }
    // From here a failure (a full disk) removes the job folder made above,
    // so the same name can be tried again.
    auto undo = [&dir] {
        QDir(dir).removeRecursively();
        return false;
    };
    currentpath = dir;
    brdcount = *count;

    // One empty board file a board.
    for (int i = 1; i <= brdcount; ++i) {
        boardnum = QString::number(i);
        filname =
            jobstore::joinPath(currentpath, QStringLiteral("board") + boardnum + QStringLiteral(".KVL"));
        QFile b(filname);
        errno = 0;
        if (!b.exists() && !b.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            critical(failedOn(errno ? errno : EIO, QFileInfo(filname).fileName(), QStringLiteral("made")));
            return undo();
        }
    }

    // Board 1 gets the whole record array.
    boardnum = QStringLiteral("1");
    filname = jobstore::joinPath(currentpath, QStringLiteral("board1.KVL"));
    FileError opened;
    if (!f.openBoardFile(filname, &opened)) {
        critical(kCriticalEntry + QStringLiteral(": ") +
                 opened.fileAndWhy(QStringLiteral("board1.KVL"), QStringLiteral("opened")));
        return undo();
    }
    f.setCaption(jobstore::openFileCaption(QStringLiteral("  "), QStringLiteral("    ("), filname));
    const bool written = f.dbsave();
    f.closeBoardFile();
    f.setCaption(Form1::kJobClosedCaption());
    if (!written)
        return undo(); // dbsave has shown why; the job is not announced as created

    // The site record goes after the last whole record of the site directory.
    siterecord site;
    site.setName(jobdir);
    site.setPhone(withoutEndBlanks(ui_->Phonenum->currentText()));
    site.setBaud(QString::fromLatin1(sitefiles::kDefaultBaud));
    site.setIpAddress(ui_->ipaddress->text());
    site.setPort(ui_->portbox->text());
    FileError err;
    if (!sitefiles::appendSite(site, nullptr, &err)) {
        critical(kCriticalEntry + QStringLiteral(": ") +
                 err.fileAndWhy(QFileInfo(sitefiles::siteDirectoryPath()).fileName(), QStringLiteral("written")));
        return undo();
    }
    Dialogs::message(QStringLiteral("All Board Files Have Been Created"));
    siteOpen_ = false;
    unload(UnloadMode::Code);
    return true;
}

void QA::sscancelbut_Click()
{
    Form1& f = form1();
    f.sysmode = 0;
    f.closeBoardFile();
    f.setCaption(Form1::kJobClosedCaption());
    qcount = 0;
    siteOpen_ = false; // the site directory is closed with the window
    unload(UnloadMode::Code);
}

} // namespace tvx
