#include "app/report/printjob.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/qa.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/recordfile.h"
#include "common/userfile.h"
#include "common/wait.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {

struct Box {
    const char* name;
    const char* caption;
};

// The boxes row by row: left column, right column.
const Box kBoxes[12][2] = {
    {{"printassignments", "Point Assignments"}, {"printkwh", "Kwh / Loadshedding"}},
    {{"printspecial", "Time Schedules"}, {"printpushbutton", "Pushbutton Overrides"}},
    {{"printholiday", "Holiday Schedules"}, {"printlock", "Output Lock"}},
    {{"printsetpoint", "Setpoint Occupied"}, {"printhistory", "History Mode"}},
    {{"printlinking", "Setpoint Linking"}, {"printsensor", "Sensor Setup"}},
    {{"printreset", "Reset Schedules"}, {"printleadlag", "Lead Lag Schedules"}},
    {{"printalarm", "Temperature Alarms"}, {"printanalog", "Analog Output Schedules"}},
    {{"printdido", "DI/DO Alarms"}, {"printdoai", "DO/AI Alarms"}},
    {{"printoutputaction", "Output Action"}, {"printminonoff", "Minimum ON/OFF"}},
    {{"printaverage", "Sensor Averaging"}, {"printdecimal", "Decimal Position"}},
    {{"printdaily", "Daily Schedules"}, {"printdialout", "Alarm Dialout"}},
    {{"allfiles", "Print All System Files"}, {"printall", "Select All"}},
};

// The box of each report section, in section order.
const char* const kSectionBoxes[report::kSectionCount] = {
    "printassignments", "printdaily",   "printholiday", "printlinking", "printsetpoint", "printreset",
    "printalarm",       "printdido",    "printdoai",    "printspecial", "printkwh",      "printpushbutton",
    "printlock",        "printhistory", "printsensor",  "printleadlag", "printanalog",
};

} // namespace

Printjob::Printjob() : Window(QString::fromLatin1(kName))
{
}

Printjob::~Printjob() = default;

QStringList Printjob::boxNames()
{
    QStringList names;
    for (const auto& row : kBoxes)
        for (const Box& b : row)
            names << QString::fromLatin1(b.name);
    return names;
}

QCheckBox* Printjob::box(const QString& objectName)
{
    return control<QCheckBox>(objectName);
}

QWidget* Printjob::createForm()
{
    auto* form = new QWidget(nullptr, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                          Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint);
    form->setWindowTitle(QStringLiteral("Print To File"));

    auto* frame = new QGroupBox(QStringLiteral("Print Selections"), form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* grid = new QGridLayout(frame);
    for (int row = 0; row < 12; ++row)
        for (int col = 0; col < 2; ++col) {
            const Box& b = kBoxes[row][col];
            auto* check = new QCheckBox(QString::fromLatin1(b.caption), frame);
            check->setObjectName(QString::fromLatin1(b.name));
            grid->addWidget(check, row, col);
        }

    auto* printnow = new QPushButton(QStringLiteral("&Print To File"), form);
    printnow->setObjectName(QStringLiteral("printnow"));
    auto* printexit = new QPushButton(QStringLiteral("&Exit"), form);
    printexit->setObjectName(QStringLiteral("printexit"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(printnow);
    buttons->addWidget(printexit);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(form);
    layout->addWidget(frame);
    layout->addLayout(buttons);

    QObject::connect(form->findChild<QCheckBox*>(QStringLiteral("printall")), &QCheckBox::clicked, this,
                     [this] { printall_Click(); });
    QObject::connect(printnow, &QPushButton::clicked, this, [this] { printnow_Click(); });
    QObject::connect(printexit, &QPushButton::clicked, this, [this] { printexit_Click(); });
    return form;
}

void Printjob::Form_Load()
{
    // Every box starts unticked; the icon comes with the form.
}

void Printjob::quickparse(QString& name)
{
    const qsizetype dot = name.indexOf(u'.');
    if (dot >= 0)
        name.truncate(dot);
    scratch_ = name;
}

report::Sections Printjob::sections()
{
    report::Sections s = report::noSections();
    for (int i = 0; i < report::kSectionCount; ++i)
        s[i] = box(QString::fromLatin1(kSectionBoxes[i]))->isChecked();
    return s;
}

void Printjob::printall_Click()
{
    printcheckall();
}

void Printjob::printcheckall()
{
    const bool on = box(QStringLiteral("printall"))->isChecked();
    for (const QString& name : boxNames()) {
        if (name != u"allfiles" && name != u"printall")
            box(name)->setChecked(on);
    }
}

void Printjob::printexit_Click()
{
    unload(UnloadMode::Code);
}

void Printjob::printnow_Click()
{
    if (box(QStringLiteral("allfiles"))->isChecked())
        printAllBoards();
    else
        printOpenBoard();
}

void Printjob::printOpenBoard()
{
    Form1& f = form1();
    if (!f.printdbox())
        return; // no name: nothing is written
    // An existing report file of that name is replaced without asking, as
    // the reports of every board file are.
    if (f.printdat())
        Dialogs::message(QStringLiteral("Print To File Complete"));
}

// The record array holds the user's changes that are not in the open board
// file yet when it, or one of the titles or typed unit texts the save puts
// into it, differs from what the file holds. Unit texts Sensor Setup read
// from the board are the board's: they are no question.
static bool boardHasUnsavedChanges()
{
    Form1& f = form1();
    if (!f.boardFileOpen())
        return false;
    QStringList disk;
    FileError err;
    if (!record::readTextFileHead(f.boardFilePath(), jobstore::kRecordLength, jobstore::kRecordCount, disk,
                                  nullptr, &err))
        return true;
    if (disk.mid(0, f.dbdata.size()) != f.dbdata)
        return true;
    const auto differs = [&disk](int firstRecord, const QString* values, int count) {
        for (int i = 0; i < count; ++i)
            if (disk.value(firstRecord - 1 + i) != values[i])
                return true;
        return false;
    };
    const Form1::GlobalFields& g = f.globals;
    return differs(615, g.digiout, 8) || differs(623, g.alog, 8) || differs(924, g.dilog, 4) ||
           differs(928, g.aolog, 4) || (f.unitsTyped && differs(1151, g.unitlog, 8));
}

// Printing every board file switches board files, which drops changes not
// saved to the open one: the user decides whether they are saved first. No
// prints without them, as the print does where nothing is asked.
bool Printjob::confirmUnsavedChanges()
{
    if (!boardHasUnsavedChanges())
        return true;
    const QString name = QFileInfo(form1().boardFilePath()).fileName();
    const Answer a = Dialogs::message(QStringLiteral("The board file ") + name +
                                          QStringLiteral(" has unsaved changes.\n"
                                                         "Save them before printing all system files?\n"
                                                         "(No prints without them, and they are lost.)"),
                                      MsgButtons::YesNo, MsgIcon::Question);
    if (a != Answer::Yes)
        return true;
    return form1().dbsave();
}

void Printjob::printAllBoards()
{
    Form1& f = form1();
    if (openjob().filcount() < 1) {
        // No job's board files are shown (as right after New Job, before
        // the job is opened): there is nothing to print.
        Dialogs::message(QStringLiteral("No Report Was Written: No Board File Of A Job Is Shown.\r\n"
                                        "Open The Job (File, Open Job) And Print Again."),
                         MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (!f.printdbox())
        return;
    // A copy a cut save left beside a board file is asked about now, once:
    // the print itself asks nothing, and passes over a file still
    // unanswered.
    {
        QStringList paths;
        for (int i = 0; i < openjob().filcount(); ++i)
            paths << jobstore::joinPath(openjob().jobpath, f.jobfile()->fileName(i));
        jobstore::askStrayCopiesFirst(paths);
    }
    const StrayQuestionsHeld unasked;
    if (!confirmUnsavedChanges())
        return;
    basename_ = report::reportBaseName(f.pfile);

    OpenJob& job = openjob();
    QStringList notWritten; // the boards whose report is missing
    QStringList writtenPaths; // the reports of this run
    // The board files the main list shows as the print starts.
    const int boards = job.filcount();
    if (boards >= 1) {
        f.filecnt = 0;
        f.filechange();
    }
    for (counter_ = 1; counter_ <= boards; ++counter_) {
        // A board file that could not be opened has no report: the array
        // holds no board file's data, or another one's.
        const QString expected = f.jobfile()->fileName(f.filecnt);
        const QString open = QFileInfo(f.boardFilePath()).fileName();
        QString board = job.filesel()->text();
        if (expected.isEmpty() || open != expected || board != expected) {
            notWritten << (expected.isEmpty() ? QStringLiteral("Board File %1").arg(counter_) : expected);
        } else if (strayCopyUnanswered(f.boardFilePath())) {
            notWritten << expected + QStringLiteral(" (") + jobstore::strayUnansweredText(expected) + u')';
        } else {
            // Each board file's report under a name of its own: a copy kept
            // as board1.old.KVL does not overwrite board1.KVL's.
            QStringList files;
            for (int i = 0; i < f.jobfile()->listCount(); ++i)
                files << f.jobfile()->fileName(i);
            quickparse(board);
            board = report::reportNames(files).value(f.filecnt, board);
            f.pfile = basename_ + u'_' + board + QStringLiteral(".txt");
            if (writtenPaths.contains(f.pfile)) {
                // The list changed during the run: never over a report of it.
                notWritten << expected + QStringLiteral(" (") + QFileInfo(f.pfile).fileName() +
                                  QStringLiteral(" holds the report of another board file)");
            } else if (f.printdat()) {
                writtenPaths << f.pfile;
            } else {
                notWritten << expected;
            }
        }
        f.printnext();
    }
    // Complete only when every board file's report was written; else the
    // missing ones are named instead.
    if (!notWritten.isEmpty())
        Dialogs::message(QStringLiteral("No Report Was Written For:\r\n") + notWritten.join(QStringLiteral("\r\n")),
                         MsgButtons::Ok, MsgIcon::Critical);
    else if (!writtenPaths.isEmpty())
        Dialogs::message(QStringLiteral("Print To File Complete"));
}

// ---------------------------------------------------------------------------
// The main window's part of the print

namespace {

// A write error as the report names it.
QString printerErrorText(const FileError& e)
{
    switch (e.number) {
    case 396:
        return QStringLiteral("Property Cannot Be Set Within a Page 396");
    case 482:
        return QStringLiteral("Printer Error 482");
    case 483:
        return QStringLiteral("Printer Driver Does not support the Property 483");
    case 484:
        return QStringLiteral("Printer Driver Unavailable 484");
    default:
        return QStringLiteral("Printer Error  ") + QString::number(e.number) + u' ' + e.description;
    }
}

} // namespace

bool Form1::printdbox()
{
    // The dialog does not ask before replacing a file: the report's own
    // name may be another file than the one chosen, and the print of every
    // board file writes others again.
    const QString chosen = Dialogs::saveFile(QStringLiteral("Open File"), QStringLiteral("KVL 100(*.txt)"),
                                             QString(), QStringLiteral("*.txt"), false);
    if (chosen.isEmpty()) {
        Dialogs::message(QStringLiteral("Bad Filname"), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    pfile = report::reportFileName(chosen);
    return true;
}

bool Form1::printdat()
{
    const Form1::GlobalFields& g = globals;
    report::Input in;
    in.records = dbdata;
    for (const QString& t : g.digiout)
        in.titles.titles << t;
    for (const QString& t : g.alog)
        in.titles.titles << t;
    for (const QString& t : g.dilog)
        in.titles.titles << t;
    for (const QString& t : g.aolog)
        in.titles.titles << t;
    in.sections = printjob().sections();
    in.boardPath = qa().filname;
    const QDateTime now = QDateTime::currentDateTime();
    in.dateText = report::headerDate(now);
    in.timeText = report::headerTime(now);

    FileError err;
    if (pfile.isEmpty())
        err = FileError::make(75);
    else
        writeFileAtomic(pfile, toCp1252(report::write(in)), &err);
    if (err.failed()) {
        Dialogs::message(printerErrorText(err), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    return true;
}

void Form1::printnext()
{
    getpath();
    tvx::doEvents();
    if (filecnt < jobfile()->listCount() - 1)
        ++filecnt;
    filechange();
}

} // namespace tvx
