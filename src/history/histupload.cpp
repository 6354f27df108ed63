/*
 * Runs the "Retrieve History Data" window, which turns the chosen date range, retry count,
 * sub-metering and item ticks into history retrievals. huCommand1_Click checks the dates, the link
 * and the output files, then runs one Retrieval per board through uploaddata: either the open
 * board, or each board file of the job in turn. Every board's data go into one CSV buffer that is
 * written once at the end, and each board's outcome is collected in results_ for the final status.
 * View carries the run's progress onto the controls and reports cancelflg_, which hucancel_Click
 * sets. Because the run spins the event loop, the window may be released mid-run, so the code
 * rechecks ui_ after each wait.
 */
#include "history/histupload.h"

#include "app/billingdate.h"
#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/command.h"
#include "common/cp1252.h"
#include "common/dialogs.h"
#include "common/filelistbox.h"
#include "common/userfile.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/recordfile.h"
#include "common/wait.h"
#include "history/formlink.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace tvx {

using namespace history;

namespace {
// First board-file record of each meter's nine billing fields.
constexpr int kBillingFirst[4] = {1658, 1667, 1676, 1686};
} // namespace

// Plain pointers to widgets parented to the form; the struct itself is deleted in
// controlsReleased, after which ui_ is null.
struct Histupload::Ui {
    QLineEdit* uretry = nullptr;
    QCheckBox* submeter = nullptr;
    QRadioButton* brdupload = nullptr;
    QRadioButton* supload = nullptr;
    QComboBox* huText[5] = {};
    QCheckBox* uploadsel[12] = {};
    QLabel* rcount = nullptr;
    QLabel* hutbtout = nullptr;
    QLabel* tstat = nullptr;
    QLabel* hublock = nullptr;
    QProgressBar* barblock = nullptr;
    QLabel* uploadstatus = nullptr;
    QPushButton* retrieve = nullptr;
    QPushButton* cancel = nullptr;
    QPushButton* done = nullptr;
    FileListBox* jobfile = nullptr;
    QLineEdit* currentfile = nullptr;
};

// What the run shows, on the window's controls.
class Histupload::View : public RetrievalView {
public:
    // Each callback tests ui_ before touching a control, because events() lets the window be
    // unloaded while the run is still going.
    explicit View(Histupload& w) : w_(w) {}
    void status(const QString& t) override
    {
        if (w_.ui_)
            w_.ui_->uploadstatus->setText(t);
    }
    // setItemColour does its own ui_ and index checks.
    void itemState(int item, ItemState st) override { w_.setItemColour(item, st); }
    void blocks(int count, int number) override
    {
        if (!w_.ui_)
            return;
        // The count appears as text, while the block number drives the bar, whose range is set to
        // 0-255 in createForm.
        w_.ui_->hublock->setText(QString::number(count));
        w_.ui_->barblock->setValue(number);
    }
    void waited(BlockReply reply) override
    {
        if (w_.ui_)
            showWaits(reply, w_.ui_->hutbtout, w_.ui_->tstat);
    }
    void held(double seconds) override
    {
        if (w_.ui_)
            showHeld(seconds, w_.ui_->hutbtout);
    }
    void recordCount(int n) override
    {
        if (w_.ui_)
            w_.ui_->rcount->setText(QString::number(n));
    }
    // Link status goes to the main window's combo box, not to this window, so it needs no ui_
    // check.
    void linkStatus(const QString& t) override { form1().setCombox(t); }
    void untick(int item) override
    {
        if (w_.ui_)
            w_.ui_->uploadsel[item]->setChecked(false);
    }
    // The event loop runs here between the run's steps; this is where a Cancel press or an unload
    // can arrive.
    void events() override { tvx::doEvents(); }
    bool cancelled() override { return w_.cancelflg_; }

private:
    Histupload& w_;
};

// The default range runs from the 1st of the current month to today. hutext[2] and [3] hold the
// start month and day, and [4] and [5] hold the end month and day, in the order uploaddata reads
// them.
Histupload::Histupload() : Window(QString::fromLatin1(kName))
{
    hutext[2] = hutext[4] = QString::number(QDate::currentDate().month());
    hutext[3] = QStringLiteral("1");
    hutext[5] = QString::number(QDate::currentDate().day());
}

Histupload::~Histupload() = default;

Histupload& histupload()
{
    return win<Histupload>();
}

// ---------------------------------------------------------------------------
// The form

QWidget* Histupload::createForm()
{
    ui_ = new Ui;
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Retrieve History Data"));
    auto* top = new QVBoxLayout(w);
    auto* row = new QHBoxLayout;

    auto* setup = new QGroupBox(QStringLiteral("System Setup"), w);
    auto* g = new QGridLayout(setup);
    ui_->uretry = new QLineEdit(setup);
    ui_->uretry->setObjectName(QStringLiteral("uretry"));
    ui_->uretry->setFixedWidth(40);
    g->addWidget(new QLabel(QStringLiteral("Retrys")), 0, 0);
    g->addWidget(ui_->uretry, 0, 1);
    ui_->submeter = new QCheckBox(QStringLiteral("Sub-Metering"), setup);
    ui_->submeter->setObjectName(QStringLiteral("submeter"));
    g->addWidget(ui_->submeter, 0, 2, 1, 2);
    ui_->brdupload = new QRadioButton(QStringLiteral("Retrieve Data From One Board"), setup);
    ui_->brdupload->setObjectName(QStringLiteral("brdupload"));
    ui_->supload = new QRadioButton(QStringLiteral("Retrieve Data All Boards"), setup);
    ui_->supload->setObjectName(QStringLiteral("supload"));
    g->addWidget(ui_->brdupload, 1, 0, 1, 4);
    g->addWidget(ui_->supload, 2, 0, 1, 4);
    g->addWidget(new QLabel(QStringLiteral("Month")), 3, 1);
    g->addWidget(new QLabel(QStringLiteral("Day")), 3, 2);
    g->addWidget(new QLabel(QStringLiteral("Start Date")), 4, 0);
    g->addWidget(new QLabel(QStringLiteral("End Date")), 5, 0);
    // Odd n are month boxes (1-12) and even n are day boxes (1-31). n 1-2 sit on the start row and
    // 3-4 on the end row.
    for (int n = 1; n <= 4; ++n) {
        auto* c = new QComboBox(setup);
        c->setObjectName(QStringLiteral("huText") + QString::number(n));
        c->setEditable(true);
        const bool month = n % 2 == 1;
        for (int v = 1; v <= (month ? 12 : 31); ++v)
            c->addItem(fmt(v, u" 00"));
        // Box n writes hutext[n + 1], so huText1 feeds the start month and huText4 the end day.
        connect(c, &QComboBox::currentTextChanged, this, [this, n](const QString& t) { hutext[n + 1] = t; });
        ui_->huText[n] = c;
        g->addWidget(c, n <= 2 ? 4 : 5, n % 2 == 1 ? 1 : 2);
    }
    row->addWidget(setup);

    auto* sel = new QGroupBox(QStringLiteral("History Selections"), w);
    auto* v = new QVBoxLayout(sel);
    for (int i = 0; i < 12; ++i) {
        auto* b = new QCheckBox(itemCaption(i), sel);
        b->setObjectName(QStringLiteral("uploadsel(%1)").arg(i));
        b->setAutoFillBackground(true);
        // The meter items and "Select All" are kept but never shown.
        b->setVisible(i == Inputs || i == Runtimes);
        // Uses `clicked` rather than `toggled`, so the setChecked calls in uploadsel_Click do not
        // call back into the handler.
        connect(b, &QCheckBox::clicked, this, [this, i] { uploadsel_Click(i); });
        ui_->uploadsel[i] = b;
        v->addWidget(b);
    }
    v->addStretch(1);
    row->addWidget(sel);
    top->addLayout(row);

    auto* stat = new QGroupBox(QStringLiteral("History Data Status"), w);
    auto* s = new QGridLayout(stat);
    ui_->rcount = new QLabel(QStringLiteral("0"), stat);
    ui_->rcount->setObjectName(QStringLiteral("rcount"));
    ui_->hutbtout = new QLabel(QStringLiteral("0"), stat);
    ui_->hutbtout->setObjectName(QStringLiteral("hutbtout"));
    ui_->tstat = new QLabel(QStringLiteral("0"), stat);
    ui_->tstat->setObjectName(QStringLiteral("tstat"));
    ui_->hublock = new QLabel(QStringLiteral("0"), stat);
    ui_->hublock->setObjectName(QStringLiteral("hublock"));
    ui_->barblock = new QProgressBar(stat);
    ui_->barblock->setObjectName(QStringLiteral("barblock"));
    ui_->barblock->setRange(0, 255);
    ui_->barblock->setToolTip(QStringLiteral("Data Blocks Received"));
    ui_->uploadstatus = new QLabel(stat);
    ui_->uploadstatus->setObjectName(QStringLiteral("uploadstatus"));
    ui_->uploadstatus->setWordWrap(true);
    s->addWidget(new QLabel(QStringLiteral("Record Count")), 0, 0);
    s->addWidget(ui_->rcount, 0, 1);
    s->addWidget(new QLabel(QStringLiteral("Wait Cycles")), 0, 2);
    s->addWidget(ui_->hutbtout, 0, 3);
    s->addWidget(ui_->tstat, 0, 4);
    s->addWidget(ui_->barblock, 1, 0, 1, 3);
    s->addWidget(ui_->hublock, 1, 3);
    s->addWidget(ui_->uploadstatus, 2, 0, 1, 5);
    top->addWidget(stat);

    auto* buttons = new QHBoxLayout;
    ui_->retrieve = new QPushButton(QStringLiteral("&Retrieve Data"), w);
    ui_->retrieve->setObjectName(QStringLiteral("huCommand1"));
    ui_->cancel = new QPushButton(QStringLiteral("&Cancel"), w);
    ui_->cancel->setObjectName(QStringLiteral("hucancel"));
    ui_->done = new QPushButton(QStringLiteral("&Exit"), w);
    ui_->done->setObjectName(QStringLiteral("hudone"));
    command::connectPress(ui_->retrieve, this, [this] { huCommand1_Click(); });
    connect(ui_->cancel, &QPushButton::clicked, this, [this] { hucancel_Click(); });
    connect(ui_->done, &QPushButton::clicked, this, [this] { hudone_Click(); });
    buttons->addWidget(ui_->retrieve);
    buttons->addWidget(ui_->cancel);
    buttons->addWidget(ui_->done);
    top->addLayout(buttons);

    // Hidden list of the job's board files, read in all-boards mode. The hidden currentfile line
    // keeps the base name of the chosen CSV file.
    ui_->jobfile = new FileListBox(w);
    ui_->jobfile->setObjectName(QStringLiteral("hujobfile"));
    ui_->jobfile->hide();
    ui_->currentfile = new QLineEdit(w);
    ui_->currentfile->setObjectName(QStringLiteral("currentfile"));
    ui_->currentfile->hide();

    // Connected last, so filling the form does not fire it. The setText in hudisplay does fire it
    // later, storing the same count back into tryagain.
    connect(ui_->uretry, &QLineEdit::textChanged, this, [this] { uretry_Change(); });
    connect(ui_->submeter, &QCheckBox::clicked, this, [this] { submeter_Click(); });
    return w;
}

void Histupload::Form_Load()
{
    ui_->uploadstatus->setText(QStringLiteral("Status"));
    // A retry count of 0 is replaced with 20 before hudisplay shows it.
    if (form1().globals.tryagain == 0)
        form1().globals.tryagain = 20;
    hudisplay();
    ui_->jobfile->setPath(openjob().jobpath);
    ui_->jobfile->setPattern(QStringLiteral("*.KVL"));
    // Only items 0-9 are restored from the saved ticks; items 10 and 11 start each load unticked.
    for (int i = 0; i < 10; ++i)
        ui_->uploadsel[i]->setChecked(selsave_[static_cast<size_t>(i)]);
    ui_->brdupload->setChecked(true);
}

bool Histupload::Form_QueryUnload(UnloadMode)
{
    // The ticks are saved even when the unload is then refused.
    for (int i = 0; i < 10; ++i)
        selsave_[static_cast<size_t>(i)] = ui_->uploadsel[i]->isChecked();
    // Exit is disabled for the length of a run, so a close during a run is refused with a beep.
    if (!ui_->done->isEnabled()) {
        Dialogs::beep();
        return false;
    }
    return true;
}

void Histupload::controlsReleased()
{
    delete ui_;
    ui_ = nullptr;
}

// ---------------------------------------------------------------------------
// Controls

QCheckBox* Histupload::uploadsel(int index)
{
    // Every control accessor calls load() first, so asking for a control builds the form if
    // needed. An index outside 0-11 gives nullptr.
    load();
    return index >= 0 && index < 12 ? ui_->uploadsel[index] : nullptr;
}
QCheckBox* Histupload::submeter() { load(); return ui_->submeter; }
QLineEdit* Histupload::uretry() { load(); return ui_->uretry; }
QRadioButton* Histupload::brdupload() { load(); return ui_->brdupload; }
QRadioButton* Histupload::supload() { load(); return ui_->supload; }
QComboBox* Histupload::huText(int n) { load(); return n >= 1 && n <= 4 ? ui_->huText[n] : nullptr; }
QLabel* Histupload::uploadstatus() { load(); return ui_->uploadstatus; }
QLabel* Histupload::rcount() { load(); return ui_->rcount; }
QLabel* Histupload::hublock() { load(); return ui_->hublock; }
QProgressBar* Histupload::barblock() { load(); return ui_->barblock; }
QPushButton* Histupload::huCommand1() { load(); return ui_->retrieve; }
QPushButton* Histupload::hucancel() { load(); return ui_->cancel; }
QPushButton* Histupload::hudone() { load(); return ui_->done; }
FileListBox* Histupload::hujobfile() { load(); return ui_->jobfile; }

void Histupload::hudisplay()
{
    load();
    for (QCheckBox* b : ui_->uploadsel)
        b->setPalette(QPalette());
    for (int n = 1; n <= 4; ++n) {
        const QString t = fmt(numval(hutext[static_cast<size_t>(n + 1)]), u" 00");
        ui_->huText[n]->setCurrentText(t);
    }
    ui_->uretry->setText(fmt(form1().globals.tryagain, u"00"));
}

void Histupload::uploadsel_Click(int index)
{
    // Only "Select All" acts: it sets every box, the hidden ones included, to its own state.
    if (index != SelectAll)
        return;
    const bool on = ui_->uploadsel[SelectAll]->isChecked();
    for (QCheckBox* b : ui_->uploadsel)
        b->setChecked(on);
}

void Histupload::submeter_Click()
{
    // The statements read the billing data from the board file's records.
    if (ui_->submeter->isChecked())
        tvx::doEvents();
}

void Histupload::uretry_Change()
{
    double v = numval(ui_->uretry->text());
    // A count above 255 puts "1" in the box; that setText fires this handler again, which stores
    // 1. Other values are rounded half to even, so 2.5 gives 2.
    if (v > 255) {
        ui_->uretry->setText(QStringLiteral("1"));
        return;
    }
    // A negative count is no count: it reads as 0.
    form1().globals.tryagain = static_cast<std::uint8_t>(std::max(0.0, roundEven(v)));
}

void Histupload::setItemColour(int item, ItemState st)
{
    if (!ui_ || item < 0 || item >= 12)
        return;
    QPalette p;
    switch (st) {
    // The colours are yellow while an item runs, green when it is done and red when it fails;
    // Plain keeps the default palette.
    case ItemState::Running: p.setColor(QPalette::Window, QColor(255, 255, 0)); break;
    case ItemState::Done: p.setColor(QPalette::Window, QColor(0, 255, 0)); break;
    case ItemState::Failed: p.setColor(QPalette::Window, QColor(255, 0, 0)); break;
    case ItemState::Plain: break;
    }
    ui_->uploadsel[item]->setPalette(p);
}

BillingFields Histupload::billingOf(int meter) const
{
    const QStringList& d = form1().dbdata;
    // Meters outside 1-4 are clamped to 1-4. Field k is record first + k - 1, read at zero-based
    // index first + k - 2. For meter 1, the tenant is at index 1657 and the comments at 1665. An
    // index past the list gives an empty text.
    const int first = kBillingFirst[std::clamp(meter, 1, 4) - 1];
    auto field = [&](int k) { return d.value(first + k - 2); };
    BillingFields b;
    b.tenant = field(1);
    b.address = field(2);
    b.city = field(3);
    b.state = field(4);
    b.zip = field(5);
    b.price = billPriceText(field(6));
    b.billdate = billDateText(field(7));
    b.duedate = billDateText(field(8));
    b.comments = field(9);
    return b;
}

QString Histupload::unwritableOutput(const QString& csvPath, const QString& base, FileError* err)
{
    // Collects the CSV path plus one statement path per meter when statements will be made. It
    // returns the first path that cannot be written, with why, or an empty text when all can.
    // `err` is written through whenever a path fails, so it must point at a FileError.
    QStringList paths;
    if (!csvPath.isEmpty())
        paths << csvPath;
    // The statements follow the first kWh meter's section.
    if (!base.isEmpty() && ui_ && ui_->submeter->isChecked() && ui_->uploadsel[KwhMeter1]->isChecked())
        for (int n = 1; n <= 4; ++n)
            paths << statementPath(base, n, billingOf(n).tenant);
    for (const QString& path : paths)
        if (!checkWritable(path, err))
            return err->fileAndWhy(QFileInfo(path).fileName(), QStringLiteral("written"));
    return {};
}

bool Histupload::outputsWritable(const QString& csvPath, const QString& base)
{
    FileError err;
    // Only the error number and description reach the dialog; the file-and-why text is dropped
    // here.
    if (unwritableOutput(csvPath, base, &err).isEmpty())
        return true;
    Dialogs::message(QStringLiteral("File Error  ") + QString::number(err.number) + QStringLiteral("   ") +
                         err.description,
                     MsgButtons::Ok, MsgIcon::Critical);
    return false;
}

// ---------------------------------------------------------------------------
// The run

RetrievalResult Histupload::uploaddata(const QString& boardFile, QByteArray& csv, const QString& base)
{
    // The settings are a snapshot taken before the run: the ticks, dates, retry count, titles and
    // the billing lookup. With ui_ null, every tick reads as unticked.
    Form1& f = form1();
    RetrievalSettings s;
    for (int i = 0; i < 12; ++i)
        s.selected[static_cast<size_t>(i)] = ui_ && ui_->uploadsel[i]->isChecked();
    s.submeter = ui_ && ui_->submeter->isChecked();
    s.tryagain = f.globals.tryagain;
    s.range = {static_cast<int>(numval(hutext[2])), static_cast<int>(numval(hutext[3])),
               static_cast<int>(numval(hutext[4])), static_cast<int>(numval(hutext[5]))};
    s.pcMonth = QDate::currentDate().month();
    s.system = openjob().systemname;
    s.boardFile = boardFile;
    for (int n = 0; n < 4; ++n)
        s.titles.dilog[static_cast<size_t>(n)] = f.globals.dilog[n];
    for (int n = 0; n < 8; ++n) {
        s.titles.alog[static_cast<size_t>(n)] = f.globals.alog[n];
        s.titles.digiout[static_cast<size_t>(n)] = f.globals.digiout[n];
    }
    s.billing = [this](int meter) { return billingOf(meter); };
    s.statementBase = base;
    s.scale = scaledCount;
    FormLink link;
    View view(*this);
    // The link, view and run live only for this call. The run appends its output to `csv`, which
    // the caller owns across boards.
    Retrieval run(link, view, s);
    RetrievalResult r = run.run(csv);
    // The retry count the run ends with becomes the global count, so the next board in an
    // all-boards run starts from it.
    f.globals.tryagain = static_cast<std::uint8_t>(run.tryagain());
    // ydat is worked out from the start month, the PC's month and the board's year after the run.
    ydat = yearText(s.range.startMonth, s.pcMonth, run.board().boardYear);
    return r;
}

void Histupload::huCommand1_Click()
{
    load();
    // Opened online without a job, the window retrieves the board on line;
    // every board of a job needs the job.
    if (ui_->supload->isChecked() && form1().sysmode != 1) {
        Dialogs::message(QString::fromLatin1(kAllBoardsNeedJob), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The open board file talks to no board (its name gives no address):
    // its one board is refused, saying why, before anything is asked.
    if (!ui_->supload->isChecked() && jobstore::refuseWithoutBoard())
        return;
    cancelflg_ = false;
    ui_->rcount->setText(QStringLiteral("0"));
    hudisplay();
    const QDate today = QDate::currentDate();
    // checkDates may correct the end day. The corrected day is written to both the box and hutext
    // before validity is checked, so it stays even when the range is refused.
    const DateCheck c = checkDates({static_cast<int>(numval(hutext[2])), static_cast<int>(numval(hutext[3])),
                                    static_cast<int>(numval(hutext[4])), static_cast<int>(numval(hutext[5]))},
                                   today.month(), today.day());
    if (c.range.endDay != static_cast<int>(numval(hutext[5]))) {
        ui_->huText[4]->setCurrentText(QString::number(c.range.endDay));
        hutext[5] = QString::number(c.range.endDay);
    }
    if (!c.valid) {
        Dialogs::message(c.message, MsgButtons::Ok, c.critical ? MsgIcon::Critical : MsgIcon::None);
        return;
    }
    // When FormLink cannot carry the next-block request, the run is refused before any file is
    // chosen.
    if (!FormLink::carriesNextBlock()) {
        Dialogs::message(gatewayRefusal(), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const QString chosen = Dialogs::saveFile(QStringLiteral("Open File"), QStringLiteral("KVL 100 (*.csv)"),
                                             openjob().jobpath, QStringLiteral("*.csv"));
    if (chosen.isEmpty()) {
        Dialogs::message(QStringLiteral("Bad Filname"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    const ChosenFile file = chosenFile(chosen);
    ui_->currentfile->setText(file.base);
    // What the run ends in writing is looked at before its first request:
    // a file that cannot take it is told now, not after the whole run.
    if (!outputsWritable(file.csvPath, ui_->supload->isChecked() ? QString() : file.base))
        return;

    // Set before the stray-copy questions so Cancel counts as having a run. It is reset if the
    // window is released while the questions are asked.
    running_ = true;
    // A copy a cut save left beside a board file is asked about now: the
    // run waits on no question, and reads a file still unanswered for
    // viewing.
    if (ui_->supload->isChecked()) {
        ui_->jobfile->refresh();
        QStringList paths;
        for (int i = 0; i < ui_->jobfile->listCount(); ++i)
            paths << openjob().jobpath + u'/' + ui_->jobfile->fileName(i);
        jobstore::askStrayCopiesFirst(paths);
        if (!ui_) {
            running_ = false;
            return;
        }
    }
    // Keeps further stray-copy questions from being asked until this handler returns.
    const StrayQuestionsHeld unasked;
    // Nothing of the polls comes between the run's blocks; a press in
    // another window waits for the run's end.
    std::optional<Form6::Hold> hold(std::in_place, form6());
    ui_->retrieve->setEnabled(false);
    ui_->done->setEnabled(false);
    // A run needs one mode chosen; with neither radio set, it defaults to one board.
    if (!ui_->brdupload->isChecked() && !ui_->supload->isChecked())
        ui_->brdupload->setChecked(true);
    tvx::doEvents();

    results_.clear();
    QByteArray csv;
    if (ui_ && ui_->supload->isChecked()) {
        FileListBox* list = ui_->jobfile;
        list->refresh();
        const int count = list->listCount();
        // Each board waits 1.5 s first. The loop stops on Cancel or when the window is released,
        // and after any refusal it moves on to the next file.
        for (int idx = 0; idx < count && !cancelflg_; ++idx) {
            ui_->uploadstatus->setText(QStringLiteral("Initializing "));
            Wait(1.5);
            if (cancelflg_ || !ui_)
                break;
            hudisplay();
            const QString name = list->fileName(idx);
            jobstore::SwitchOptions o;
            o.captionLead = QStringLiteral(" ");
            // A board that cannot be served is named in the status with
            // why; the boards after it go on.
            auto refuse = [&](const QString& why) {
                RetrievalResult bad;
                bad.refused = why;
                results_.emplace_back(name, bad);
            };
            // A file that is no board's (a copy kept beside the board
            // files, another file naming its board) is passed over as the
            // bulk transfer passes it over: a copy beside its board's own
            // file on purpose, named but no failure, for the board's own
            // file serves it.
            if (const QString why = jobstore::passedOverReason(openjob().jobpath, name); !why.isEmpty()) {
                // A passed-over file with no copied board file behind it is a refusal. A copy of a
                // board file is recorded only as passed over, not as a failure.
                if (jobstore::copiedBoardFile(openjob().jobpath, name).isEmpty()) {
                    refuse(why);
                } else {
                    RetrievalResult copy;
                    copy.passedOver = why;
                    results_.emplace_back(name, copy);
                }
                continue;
            }
            if (!jobstore::switchBoardFile(openjob().jobpath + u'/' + name, name, o)) {
                refuse(name + QStringLiteral(" could not be opened"));
                continue;
            }
            if (!ui_ || cancelflg_)
                break;
            // Retrieve is disabled again after the switch, before this board's data are read.
            ui_->retrieve->setEnabled(false);
            // Its titles, sensor set-up and billing data decode and name
            // what the board sends: they must be its own.
            if (!form1().boardFileReadWhole()) {
                refuse(name + QStringLiteral(" was not read completely"));
                continue;
            }
            // This board's statements, before its first request.
            FileError err;
            if (const QString why = unwritableOutput(QString(), file.base, &err); !why.isEmpty()) {
                refuse(why);
                continue;
            }
            // Results keep the board's file name; every board appends to the same csv buffer.
            results_.emplace_back(name, uploaddata(name, csv, file.base));
        }
    } else {
        // The single board is named by form1().panel(4), both in its result and as the run's board
        // file.
        results_.emplace_back(form1().panel(4), uploaddata(form1().panel(4), csv, file.base));
    }
    // If Cancel was pressed but the last result does not already say so, a cancelled entry is
    // added so finalStatus reports the cancel.
    if (cancelflg_ && (results_.empty() || !results_.back().second.cancelled)) {
        RetrievalResult c;
        c.cancelled = true;
        results_.emplace_back(QString(), c);
    }

    FileError err;
    // Whatever was gathered is written even after a cancel or a refused board; the file is
    // replaced as a whole.
    const bool written = writeFileAtomic(file.csvPath, csv, &err);
    // The hold is released and running_ cleared before ui_ is tested, so both happen even if the
    // window is gone.
    hold.reset();
    running_ = false;
    if (!ui_)
        return;
    ui_->retrieve->setEnabled(true);
    ui_->done->setEnabled(true);
    if (!written) {
        Dialogs::message(QStringLiteral("File Error  ") + QString::number(err.number) + QStringLiteral("   ") + err.description,
                         MsgButtons::Ok, MsgIcon::Critical);
        ui_->uploadstatus->setText(QStringLiteral("History Upload Failed"));
        return;
    }
    // The status line is built from every board's entry in results_.
    ui_->uploadstatus->setText(finalStatus(results_));
}

void Histupload::hucancel_Click()
{
    load();
    if (!running_) {
        Dialogs::message(QStringLiteral("Nothing To Cancel Press Ok"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // The running exchange counts as failed; the run stops at its next check.
    Form6& l = form6();
    // Pushing the timeout past tdelay makes the current exchange count as failed, so the run
    // reaches its next cancelled() check.
    l.timeout = static_cast<std::int32_t>(l.tdelay + 1);
    cancelflg_ = true;
    // "Select All" is unticked; the other boxes keep their ticks.
    ui_->uploadsel[SelectAll]->setChecked(false);
    ui_->uploadstatus->setText(QStringLiteral(" Cancel "));
}

void Histupload::hudone_Click()
{
    load();
    // Closes through unload with UnloadMode::Code, which goes through Form_QueryUnload, so it is
    // refused while a run has Exit disabled.
    unload(UnloadMode::Code);
}

// ---------------------------------------------------------------------------

namespace history {
void registerHistupload()
{
    // Registers the opener under kName, which shows the window modally over the main window.
    openers::setOpener(QString::fromLatin1(Histupload::kName), [] { histupload().showModal(&form1()); });
}
} // namespace history

} // namespace tvx
