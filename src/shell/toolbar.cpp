#include "shell/toolbar.h"

#include "app/access.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "common/command.h"
#include "common/filelistbox.h"
#include "common/listclick.h"
#include "common/wait.h"
#include "link/form6.h"
#include "shell/menus.h"
#include "shell/startup.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QStyle>
#include <QTimer>
#include <QToolBar>

namespace tvx::toolbar {

namespace {

struct Button {
    const char* key;
    const char* caption;
    const char* tip;
    QStyle::StandardPixmap icon;
};

const Button kButtons[] = {
    {"openjob", "", "Open Job File", QStyle::SP_DirOpenIcon},
    {"savejob", "", "Save Job File", QStyle::SP_DialogSaveButton},
    {"connect", "Connect", "connect with Tarvo", QStyle::SP_DriveNetIcon},
    {"prevfile", "", "Previous Board File", QStyle::SP_ArrowLeft},
    {"nextfile", "", "Next Board File", QStyle::SP_ArrowRight},
};

// Raises the link's abort flag ten times with events in between, so that a
// running exchange or poll cycle stops before the board file changes.
void flushPasses()
{
    for (int i = 0; i < 10; ++i) {
        form6().flush = 1;
        tvx::doEvents();
    }
}

// The flag has done its work once nothing runs that it was raised to stop:
// it comes down then, so that the next exchange, whoever starts it, goes
// out. A cycle still waiting for the board sees it first and stops; the flag
// is looked at again from the event loop until that cycle has unwound
// (unless someone has lowered it meanwhile).
void lowerFlagWhenSettled()
{
    if (!form6().busy() && !insideWait()) {
        form6().flush = 0;
        return;
    }
    QTimer::singleShot(realMs(0.1), qApp, [] {
        if (form6().flush == 1)
            lowerFlagWhenSettled();
    });
}

void jobfileOpenAgain();
void buttonClickNow(const QString& key);

// The list names the board file that is open (nothing when none is): a
// click on another entry was not carried out.
void showOpenBoardFile()
{
    Form1& f = form1();
    FileListBox* list = f.isLoaded() ? f.jobfile() : nullptr;
    if (!list)
        return;
    const QString open = f.boardFileOpen() ? QFileInfo(f.boardFilePath()).fileName() : QString();
    const QList<QListWidgetItem*> found = open.isEmpty() ? QList<QListWidgetItem*>() : list->findItems(open, Qt::MatchExactly);
    if (found.isEmpty()) {
        list->clearSelection();
        list->setCurrentRow(-1);
    } else {
        list->setCurrentItem(found.first());
    }
}

// What a button needs of the moment of its press: Open Job chooses a job
// and needs none of it, Save writes the open board file of the job and needs
// no link, Connect needs every part.
std::vector<std::string> needsOf(const QString& key)
{
    if (key == u"openjob")
        return {command::kNoPart};
    if (key == u"savejob")
        return {moment::kJob, moment::kBoardFile};
    return {};
}

// A press that opens the list's entry once the line is free: it needs the
// job it was pressed in, not the link (a board file opens without one).
command::Press listPress(const char* same)
{
    return {QStringLiteral("Board File ") + form1().jobfile()->selectedFileName(), QString::fromLatin1(same), {},
            {moment::kJob}};
}

void openSelected(const QString& lead, const QString& gap, jobstore::SwitchErrors errors, bool userOpens)
{
    Form1& f = form1();
    const QString name = f.jobfile()->selectedFileName();
    if (name.isEmpty())
        return;
    jobstore::SwitchOptions o;
    o.captionLead = lead;
    o.captionGap = gap;
    o.errors = errors;
    // A click opens the file as Open Job does: what a stray copy or another
    // file naming its board leaves open is asked. The double click's second
    // open, right after the click's, asks nothing again.
    o.asksViewerAgain = userOpens;
    o.asksBoardFile = userOpens;
    jobstore::switchBoardFile(jobstore::joinPath(openjob().jobpath, name), name, o);
}

} // namespace

void build(QToolBar* bar, FileListBox* jobfile)
{
    QStyle* style = QApplication::style();
    for (const Button& b : kButtons) {
        QAction* a = bar->addAction(style->standardIcon(b.icon), QString::fromLatin1(b.caption));
        a->setObjectName(QString::fromLatin1(b.key));
        a->setToolTip(QString::fromLatin1(b.tip));
        const char* key = b.key;
        QObject::connect(a, &QAction::triggered, a, [key] { buttonClick(key); });
    }
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // A click or a keyboard move in the list opens the entry.
    connectListClick(jobfile, jobfile, [](int) { jobfile_Click(); });
    QObject::connect(jobfile, &QListWidget::itemDoubleClicked, jobfile, [] { jobfile_DblClick(); });
}

void jobfile_Click()
{
    // A long operation (a firmware update, a logic download, a retrieval)
    // is never cut short by the list: the switch waits for its end.
    if (form6().held()) {
        command::run([] { jobfile_Click(); }, [] { showOpenBoardFile(); }, listPress("toolbar:jobfile"));
        return;
    }
    flushPasses();
    openSelected(QStringLiteral("   "), QStringLiteral("    ("), jobstore::SwitchErrors::FileErrorTexts, true);
    // A cycle that cleared the flag meanwhile is stopped once more.
    if (form6().flush == 0)
        flushPasses();
    lowerFlagWhenSettled();
}

void jobfile_DblClick()
{
    command::run([] { jobfileOpenAgain(); }, [] { showOpenBoardFile(); }, listPress("toolbar:jobfileagain"));
}

void buttonClick(const char* k)
{
    // Every button opens a window or changes the board file: once the line
    // is free. Pressed again while it waits, an opener or Save is one
    // command; each press of Previous or Next is one step, within the job
    // it was pressed in.
    const QString key = QString::fromLatin1(k);
    QString what;
    for (const Button& b : kButtons)
        if (key == QLatin1String(b.key))
            what = QString::fromLatin1(*b.caption ? b.caption : b.tip);
    if (key == u"prevfile" || key == u"nextfile")
        command::run([key] { buttonClickNow(key); }, {}, {what, {}, {}, {moment::kJob}});
    else
        command::run([key] { buttonClickNow(key); }, {}, {what, QStringLiteral("toolbar:") + key, {}, needsOf(key)});
}

namespace {

void jobfileOpenAgain()
{
    openSelected(QStringLiteral("  "), QStringLiteral("  ("), jobstore::SwitchErrors::FixedTexts, false);
}

void buttonClickNow(const QString& key)
{
    Form1& f = form1();
    if (key == u"openjob") {
        // The same level as the File menu's Open Job, but the link stays up.
        if (mayOpen(Way::ToolOpenJob))
            menus::open(QStringLiteral("openjob"));
    } else if (key == u"savejob") {
        startup::saveJob();
    } else if (key == u"connect") {
        if (mayOpen(Way::ToolConnect))
            menus::open(QStringLiteral("comm"));
    } else if (key == u"prevfile" || key == u"nextfile") {
        f.getpath();
        tvx::doEvents();
        if (key == u"prevfile") {
            if (f.filecnt > 0)
                --f.filecnt;
        } else if (f.filecnt < f.jobfile()->listCount() - 1) {
            ++f.filecnt;
        }
        f.filechange(true);
    }
}

} // namespace

} // namespace tvx::toolbar
