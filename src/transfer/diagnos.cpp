/*
 * Builds the status report over the open job's board files. sdstart_Click walks the hidden file
 * list: for each entry filechange opens the board file, sdload tests the link with a version check
 * and reads outputs, inputs, analog outputs and meters through the hidden "dostat", "kwstat" and
 * "iosetup" windows, and sysprint turns what those windows show into report rows. The per-board
 * success flags sdload sets decide which cells sysprint fills and which stay "NA". rows_ outlives
 * the form and is what sdprint_Click prints; cancelflg and retrycnt are shared by the loop, the
 * Cancel button and tryRead.
 */
#include "transfer/diagnos.h"

#include "common/command.h"
#include "transfer/routines.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openjob.h"
#include "app/titles.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/userfile.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <optional>

namespace tvx {

using transfer::BoardValues;
using transfer::kNotAvailable;

namespace {

void events() { tvx::doEvents(); }

// The text a control of another window shows now (loads that window).
QString shownText(const char* window, const QString& control)
{
    // A window name the registry does not know gives "NA", as does a control that is missing or is
    // none of the three text-bearing kinds.
    Window* w = WindowRegistry::instance().find(QString::fromLatin1(window));
    if (!w)
        return kNotAvailable;
    QWidget* c = w->control<QWidget>(control);
    if (auto* e = qobject_cast<QLineEdit*>(c))
        return e->text();
    if (auto* l = qobject_cast<QLabel*>(c))
        return l->text();
    if (auto* b = qobject_cast<QAbstractButton*>(c))
        return b->text();
    return kNotAvailable;
}

// numbered("oiText", 9) gives "oiText9"; indexed("meterlb", 0) gives "meterlb(0)".
QString numbered(const char* name, int n) { return QString::fromLatin1(name) + QString::number(n); }
QString indexed(const char* name, int i)
{
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// Clears a window's "Auto - Update" box, which stops its refresh timer.
void stopAutoUpdate(const char* window)
{
    // A window that cannot be had is left alone; so is one without the box.
    if (DataSetWindow* w = dataSetWindow(QString::fromLatin1(window)))
        if (auto* box = w->control<QCheckBox>(QStringLiteral("autorec")))
            box->setChecked(false);
}

} // namespace

// Raw pointers to widgets parented to the form; the struct is created with each form and deleted
// in controlsReleased, and the widgets go with their Qt parent.
struct Diagnos::Ui {
    QTableWidget* grid = nullptr;
    FileListBox* sdjobfile = nullptr;
    QGroupBox* frame1 = nullptr;
    QProgressBar* sdprogress = nullptr;
    QLabel* sdmessage = nullptr;
    QLabel* brdcnt = nullptr;
    QPushButton* sdstart = nullptr;
    QPushButton* sdcancel = nullptr;
    QPushButton* sdprint = nullptr;
    QPushButton* sdexit = nullptr;
};

Diagnos& diagnos() { return win<Diagnos>(); }

Diagnos::Diagnos() : Window(QString::fromLatin1(kName)) {}

void Diagnos::Wait(double seconds) { tvx::Wait(seconds); }

QWidget* Diagnos::createForm()
{
    ui_ = new Ui;
    auto* form = new QWidget;
    form->setWindowTitle(QStringLiteral("System Status"));
    auto* top = new QVBoxLayout(form);
    ui_->grid = new QTableWidget(form);
    ui_->grid->setObjectName(QStringLiteral("Grid1"));
    ui_->grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui_->grid->horizontalHeader()->hide();
    ui_->grid->verticalHeader()->hide();
    top->addWidget(ui_->grid);

    ui_->sdjobfile = new FileListBox(form);
    ui_->sdjobfile->setObjectName(QStringLiteral("sdjobfile"));
    // Never shown: it only lists the board files a run walks.
    ui_->sdjobfile->hide();

    ui_->frame1 = new QGroupBox(form);
    ui_->frame1->setObjectName(QStringLiteral("Frame1"));
    auto* fl = new QHBoxLayout(ui_->frame1);
    ui_->sdmessage = new QLabel(QStringLiteral("Downloading Please Wait"), ui_->frame1);
    ui_->sdmessage->setObjectName(QStringLiteral("sdmessage"));
    ui_->brdcnt = new QLabel(QStringLiteral(" "), ui_->frame1);
    ui_->brdcnt->setObjectName(QStringLiteral("brdcnt"));
    ui_->sdprogress = new QProgressBar(ui_->frame1);
    ui_->sdprogress->setObjectName(QStringLiteral("sdprogress"));
    ui_->sdprogress->setRange(0, 100);
    fl->addWidget(ui_->sdmessage);
    fl->addWidget(ui_->brdcnt);
    fl->addWidget(ui_->sdprogress);
    // Shown only while a run is going.
    ui_->frame1->hide();
    top->addWidget(ui_->frame1);

    auto* buttons = new QHBoxLayout;
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(QString::fromLatin1(text), form);
        b->setObjectName(QString::fromLatin1(name));
        buttons->addWidget(b);
    };
    button(ui_->sdstart, "sdstart", "&Retrieve Status");
    button(ui_->sdcancel, "sdcancel", "&Cancel");
    button(ui_->sdprint, "sdprint", "&Print");
    button(ui_->sdexit, "sdexit", "&Exit");
    top->addLayout(buttons);
    command::connectPress(ui_->sdstart, form, [this] { sdstart_Click(); });
    QObject::connect(ui_->sdcancel, &QPushButton::clicked, form, [this] { sdcancel_Click(); });
    QObject::connect(ui_->sdprint, &QPushButton::clicked, form, [this] { sdprint_Click(); });
    QObject::connect(ui_->sdexit, &QPushButton::clicked, form, [this] { sdexit_Click(); });
    return form;
}

void Diagnos::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

// Each accessor calls load() first, so a caller reaches a control even before the form was created
// and ui_ set.
QTableWidget* Diagnos::Grid1() { load(); return ui_->grid; }
FileListBox* Diagnos::sdjobfile() { load(); return ui_->sdjobfile; }
QGroupBox* Diagnos::Frame1() { load(); return ui_->frame1; }
QProgressBar* Diagnos::sdprogress() { load(); return ui_->sdprogress; }
QLabel* Diagnos::sdmessage() { load(); return ui_->sdmessage; }
QLabel* Diagnos::brdcnt() { load(); return ui_->brdcnt; }
QPushButton* Diagnos::sdstart() { load(); return ui_->sdstart; }
QPushButton* Diagnos::sdcancel() { load(); return ui_->sdcancel; }
QPushButton* Diagnos::sdprint() { load(); return ui_->sdprint; }
QPushButton* Diagnos::sdexit() { load(); return ui_->sdexit; }

void Diagnos::Form_Load()
{
    // Twips divided by 15 give pixels: 2000 gives 133, 1200 gives 80; columns 1-5 take them,
    // column 0 keeps its default.
    static constexpr int kWidths[] = {2000, 1200, 2000, 1200, 2000}; // twips
    // Called first so the columns exist before their widths are set.
    showRows();
    for (int c = 1; c <= 5; ++c)
        ui_->grid->setColumnWidth(c, kWidths[c - 1] / 15);
    jobstore::showBoardFiles(ui_->sdjobfile, openjob().jobpath);
}

bool Diagnos::Form_QueryUnload(UnloadMode)
{
    // sdload disables Exit for each board and only the run's end enables it again, so closing is
    // refused mid-run.
    if (!ui_->sdexit->isEnabled() || running_) {
        Dialogs::beep();
        return false;
    }
    return true;
}

void Diagnos::showRows()
{
    QTableWidget* g = ui_->grid;
    // Items already there are reused and only their text is set; missing cells get a new left-top
    // aligned item.
    g->setColumnCount(transfer::kReportColumns);
    g->setRowCount(static_cast<int>(rows_.size()));
    for (int r = 0; r < g->rowCount(); ++r)
        for (int c = 0; c < transfer::kReportColumns; ++c) {
            const QString& t = rows_[static_cast<std::size_t>(r)][static_cast<std::size_t>(c)];
            auto* item = g->item(r, c);
            if (!item) {
                item = new QTableWidgetItem;
                item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
                g->setItem(r, c, item);
            }
            item->setText(t);
        }
}

void Diagnos::appendRows(const std::vector<transfer::ReportRow>& rows)
{
    // Rows are kept even while the form is unloaded; the grid catches up at the next showRows.
    rows_.insert(rows_.end(), rows.begin(), rows.end());
    if (ui_)
        showRows();
}

void Diagnos::sdcancel_Click()
{
    // A retrycnt of 5 is past the limit of 2 checked in sdload and tryRead, so no further retry of
    // the current read starts.
    cancelflg = 1;
    retrycnt = 5;
}

void Diagnos::sdexit_Click()
{
    cancelflg = 1;
    unload(UnloadMode::Code);
}

void Diagnos::sdstart_Click()
{
    // One run at a time over the one link.
    if (running_) {
        Dialogs::beep();
        return;
    }
    // Set before the questions below, so a second press during them is refused too.
    running_ = true;
    // A copy a cut save left beside a board file is asked about now: the
    // run waits on no question, and reads a file still unanswered for
    // viewing.
    {
        FileListBox* files = sdjobfile();
        files->refresh();
        QStringList paths;
        for (int i = 0; i < files->listCount(); ++i)
            paths << jobstore::joinPath(openjob().jobpath, files->fileName(i));
        jobstore::askStrayCopiesFirst(paths);
    }
    const StrayQuestionsHeld unasked;
    // Nothing of the polls comes between the run's frames; a press in
    // another window waits for the run's end.
    std::optional<Form6::Hold> hold(std::in_place, form6());
    cancelflg = 0;
    // Each run starts from the report head: an earlier run's rows are dropped.
    rows_ = transfer::reportHead();
    showRows();
    // Both status windows are loaded first so stopAutoUpdate finds them and their timers cannot
    // refresh values while the run reads them.
    dataSetWindow(QStringLiteral("kwstat"));
    dataSetWindow(QStringLiteral("dostat"));
    stopAutoUpdate("dostat");
    stopAutoUpdate("kwstat");
    Wait(1);
    Frame1()->show();
    events();
    FileListBox* list = sdjobfile();
    list->refresh();
    const int files = list->listCount();
    // An empty list would give the range 0..0, which Qt shows as a busy bar; 1 is used instead.
    sdprogress()->setRange(0, files > 0 ? files : 1);
    sdprogress()->setValue(0);
    sdmessage()->setText(QStringLiteral("Downloading Please Wait"));
    brdcnt()->setText(QStringLiteral("0"));
    // brdindex is the member filechange reads; a cancel ends the loop before the next file.
    for (brdindex = 0; brdindex < files && cancelflg != 1; ++brdindex) {
        events();
        const bool opened = filechange();
        if (cancelflg == 1)
            break;
        // A board file that did not open leaves no board file open:
        // nothing is reported under this file's name.
        if (opened)
            sdload();
        if (cancelflg == 1)
            break;
        // The count is read back from the label and raised each file, opened or not: after the
        // third file it shows "3" and the bar stands at 3.
        const int done = brdcnt()->text().toInt() + 1;
        brdcnt()->setText(QString::number(done));
        sdprogress()->setValue(done);
        events();
    }
    sdmessage()->setText(QStringLiteral("Download Complete"));
    events();
    Frame1()->hide();
    sdexit()->setEnabled(true);
    sdprint()->setEnabled(true);
    // The link hold is released before running_ clears and before the status windows are unloaded,
    // not at scope end.
    hold.reset();
    running_ = false;
    transfer::unloadStatusWindows();
}

// Returns false without switching for a file passed over; otherwise the switch's own result.
bool Diagnos::filechange()
{
    jobstore::SwitchOptions o;
    o.captionLead = QStringLiteral("  ");
    o.captionGap = QStringLiteral("   (");
    o.refreshWindows = false;
    const QString entry = sdjobfile()->fileName(brdindex);
    const QString path = jobstore::joinPath(openjob().jobpath, entry);
    // A file that is no board's (its name gives no board address, or
    // another file is its board's) has no board to test: passed over as
    // every run over all boards passes it.
    if (!jobstore::passedOverReason(openjob().jobpath, entry).isEmpty())
        return false;
    return jobstore::switchBoardFile(path, entry, o);
}

bool Diagnos::tryRead(const char* window, const char* routine)
{
    // retrycnt is not reset between reads of one board: a first read failing three times (retrycnt
    // 0, 1, 2) leaves it at 2, and each later read of that board then gets a single try.
    for (;;) {
        if (cancelflg == 1)
            return false;
        events();
        DataSetWindow* w = dataSetWindow(QString::fromLatin1(window));
        if (!w)
            return false;
        // Cleared before each try so only this try's failures count.
        form6().gfail = false;
        const bool ran = transfer::runRoutine(w, QString::fromLatin1(routine));
        if (ran && !form6().failed() && !form6().gfail)
            return true;
        if (retrycnt >= 2)
            return false;
        ++retrycnt;
    }
}

void Diagnos::sdload()
{
    Form1& f = form1();
    // Disabled per board; only sdstart_Click enables them again at the run's end.
    sdexit()->setEnabled(false);
    sdprint()->setEnabled(false);
    form6().comm.autorxd = 0;
    f.setUpdatestat(QStringLiteral("OFF"));
    retrycnt = 0;
    commOk_ = outputsOk_ = inputsOk_ = aoOk_ = metersOk_ = false;
    const int address = frameHeader().address;
    for (;;) {
        if (cancelflg == 1)
            break;
        // Written "Pass" before each check and replaced by "Fail" only after the third failed try
        // (retrycnt 0, 1, 2).
        commtest_[static_cast<std::size_t>(address)] = QStringLiteral("Pass");
        f.version_chk();
        if (!form6().failed()) {
            commOk_ = true;
            break;
        }
        if (retrycnt < 2) {
            ++retrycnt;
            continue;
        }
        commtest_[static_cast<std::size_t>(address)] = QStringLiteral("Fail");
        break;
    }
    // Without a passed link test every read flag stays false and sysprint fills those cells with
    // "NA".
    if (commOk_) {
        events();
        retrycnt = 0;
        stopAutoUpdate("dostat");
        outputsOk_ = tryRead("dostat", "oireceive");
        inputsOk_ = tryRead("dostat", "aireceive");
        // The I/O setup window is skipped after a cancel; when opened it runs iodisplay if it has
        // it and is unloaded again.
        if (cancelflg != 1) {
            f.openiosetup();
            if (DataSetWindow* io = dataSetWindow(QStringLiteral("iosetup"))) {
                if (io->hasRoutine(QStringLiteral("iodisplay")))
                    io->run(QStringLiteral("iodisplay"));
                io->unload(UnloadMode::Code);
            }
        }
        aoOk_ = tryRead("dostat", "aoreceive");
        stopAutoUpdate("kwstat");
        metersOk_ = tryRead("kwstat", "dmreceive");
    }
    // Runs even after a failed link test or a cancel, so each board that opened gets its rows.
    sysprint();
    events();
}

void Diagnos::sysprint()
{
    Form1& f = form1();
    BoardValues v;
    v.fileName = f.panel(4);
    const QDateTime now = QDateTime::currentDateTime();
    v.pcDate = QLocale::system().toString(now.date(), QLocale::ShortFormat);
    v.pcTime = QLocale::system().toString(now.time(), QLocale::LongFormat);
    v.version = f.panel(5);
    v.boardClock = f.panel(3);
    // "Pass" stands only when the version check succeeded in sdload.
    v.commPassed = commtest(frameHeader().address) == u"Pass";
    // Each cell shows what this board's read gave, never an earlier
    // board's value: a read that failed leaves "NA".
    auto cell = [](bool ok, const char* window, const QString& control) {
        return ok ? shownText(window, control) : kNotAvailable;
    };
    for (int n = 1; n <= 8; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        v.doTitle[i] = titles::digiout(n);
        // Controls oiText9 to oiText16 give the eight output states; oiText1 to oiText8 serve the
        // input times below.
        v.doStatus[i] = cell(outputsOk_, "dostat", numbered("oiText", 8 + n));
        v.doControl[i] = cell(outputsOk_, "dostat", numbered("control", n));
        v.aiTitle[i] = titles::alog(n);
        v.aiStatus[i] = cell(inputsOk_, "dostat", numbered("aitb", n));
        v.aiUnit[i] = f.globals.unitlog[i];
    }
    for (int n = 1; n <= 4; ++n) {
        const auto i = static_cast<std::size_t>(n - 1);
        v.diTitle[i] = titles::dilog(n);
        v.diStatus[i] = cell(outputsOk_, "dostat", numbered("di", n));
        // Pairs of controls: input 1 reads oiText1 ":" oiText2, input 4 reads oiText7 ":" oiText8.
        v.diTime[i] = outputsOk_ ? shownText("dostat", numbered("oiText", 2 * n - 1)) + QLatin1Char(':') +
                                       shownText("dostat", numbered("oiText", 2 * n))
                                 : kNotAvailable;
        v.aoTitle[i] = titles::aolog(n);
        v.aoStatus[i] = cell(aoOk_, "dostat", numbered("ao", n));
    }
    // A failed meter read leaves kw null: selectMeter then does nothing and every meter cell is
    // "NA".
    DataSetWindow* kw = metersOk_ ? dataSetWindow(QStringLiteral("kwstat")) : nullptr;
    auto selectMeter = [kw](int m) {
        if (!kw)
            return;
        if (auto* o = kw->control<QAbstractButton>(numbered("dmOption", m)))
            o->setChecked(true);
        events();
    };
    for (int m = 1; m <= 4; ++m) {
        // Meter 1 may already be selected: switching away and back makes
        // its readings current too.
        if (m == 1)
            selectMeter(2);
        selectMeter(m);
        // Four readings per meter: dmText1 to dmText4, each followed by its label meterlb(0) to
        // meterlb(3).
        for (int k = 0; k < 4; ++k)
            v.meter[static_cast<std::size_t>(m - 1)][static_cast<std::size_t>(k)] =
                kw ? shownText("kwstat", numbered("dmText", k + 1)) + QLatin1Char(' ') +
                         shownText("kwstat", indexed("meterlb", k))
                   : kNotAvailable;
    }
    appendRows(transfer::boardRows(v));
}

void Diagnos::sdprint_Click()
{
    QPrinter printer;
    // A set printFile writes a PDF without asking; otherwise a declined dialog prints nothing.
    if (!printFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(printFile);
    } else {
        QPrintDialog dialog(&printer, form());
        if (dialog.exec() != QDialog::Accepted)
            return;
    }
    QPainter p;
    if (!p.begin(&printer)) {
        Dialogs::message(QStringLiteral("Printer Error 482"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSize(8);
    p.setFont(font);
    const QFontMetrics fm(font, &printer);
    const int lineHeight = fm.lineSpacing();
    // Page height in the printer's own pixels, matched with the font metrics taken for the
    // printer.
    const int pageHeight = printer.pageLayout().paintRectPixels(printer.resolution()).height();
    // drawText places y at the baseline, so the first line starts one line height down.
    int y = lineHeight;
    for (const QString& line : transfer::printLines(rows_)) {
        // A line whose baseline would pass the page's bottom starts a new page at the top.
        if (y > pageHeight) {
            printer.newPage();
            y = lineHeight;
        }
        // A fixed-pitch font: character n of the line is character column n + 1.
        p.drawText(0, y, line);
        y += lineHeight;
    }
    p.end();
}

} // namespace tvx
