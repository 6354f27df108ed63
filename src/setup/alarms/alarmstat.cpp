/*
 * The "System Alarm Status" window: a grid over rows_, the job's alarm list, which is loaded from
 * and saved to the list file through alarmlist. Form_Load clears the state and opens the file. The
 * Edit button toggles grid editing, and leaving edit mode saves the file. Cell edits reach rows_
 * through onItemChanged, while program updates go through setCell and showRow under filling_, so
 * they are not taken as typing. The named routines getalmstatus and getalarmtimestamp poll each
 * row's board through form1's alarm fields. closeStep and passEnds share closing_ and flushSet_ so
 * that a close can end a running pass.
 */
#include "setup/alarms/alarmstat.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "common/recordfile.h"
#include "common/userfile.h"
#include "common/wait.h"
#include "link/form6.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>

#include <algorithm>

namespace tvx {

namespace {
// Column widths in pixels (the designed twips / 15).
constexpr int kWidths[alarmlist::kColumns] = {40, 267, 133, 50, 50, 63, 67, 75};
// Lower bound on the grid width before frames and margin are added.
constexpr int kGridWidth = 750;
// Checkbox column that feeds ackflg. It is shown, but encode does not store it.
constexpr int kAckColumn = 7;

// Runs during this file's static initialization and puts the window's factory under kName.
// registerAlarmstat names the variable so that it is used.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Alarmstat::kName), [] { return &alarmstat(); });
    return true;
}();

QString unknown()
{
    return QString::fromLatin1(alarmlist::kUnknown);
}

void fileMessage(const FileError& e)
{
    Dialogs::message(QStringLiteral("File Creation Error  ") + QString::number(e.number) + QStringLiteral("   ") +
                         e.description,
                     MsgButtons::Ok, MsgIcon::Critical);
}

void tooManyMessage()
{
    Dialogs::message(QStringLiteral("The alarm list holds at most 255 alarms."), MsgButtons::Ok,
                     MsgIcon::Exclamation);
}
} // namespace

Alarmstat::Alarmstat() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("alm"))
{
    addRoutine(QStringLiteral("alarmsave"), [this] { alarmsave(); });
    addRoutine(QStringLiteral("alarmopen"), [this] { alarmopen(); });
    addRoutine(QStringLiteral("getalmstatus"), [this] { getalmstatus(); });
    addRoutine(QStringLiteral("getalarmtimestamp"), [this] { getalarmtimestamp(); });
}

Alarmstat::~Alarmstat() = default;

// load() comes first because grid_ is null whenever releaseControls has run.
QTableWidget* Alarmstat::CoolFlex1()
{
    load();
    return grid_;
}

QPushButton* Alarmstat::addalarm()
{
    load();
    return addalarm_;
}

QString Alarmstat::alarmstatfile()
{
    return QDir(openjob().jobpath).filePath(QString::fromLatin1(alarmlist::kFileName));
}

// Out-of-range row or column gives an empty string rather than touching rows_.
QString Alarmstat::cell(int r, int c) const
{
    if (r < 1 || r > static_cast<int>(rows_.size()) || c < 0 || c >= alarmlist::kColumns)
        return {};
    return rows_[r - 1][c];
}

// ---------------------------------------------------------------------------
// The form

void Alarmstat::buildValues(QWidget* form, QBoxLayout* area)
{
    grid_ = new QTableWidget(0, alarmlist::kColumns, form);
    grid_->setObjectName(QStringLiteral("CoolFlex1"));
    grid_->setHorizontalHeaderLabels({QString(), QStringLiteral("Alarm Description"), QStringLiteral("Board Name"),
                                      QStringLiteral("Address"), QStringLiteral("Alarm # "),
                                      QStringLiteral("Alarm State"), QStringLiteral("Time Stamp"),
                                      QStringLiteral("Acknowledge")});
    grid_->verticalHeader()->hide();
    grid_->setWordWrap(false);
    // The designed widths, widened where this font's caption needs more.
    int total = 0;
    // Each column takes its designed width or the header caption's size hint, whichever is larger.
    // The sum then sets the minimum width: columns totalling 745 still give 750 plus frames and
    // 20.
    for (int c = 0; c < alarmlist::kColumns; ++c) {
        grid_->setColumnWidth(c, std::max(kWidths[c], grid_->horizontalHeader()->sectionSizeHint(c)));
        total += grid_->columnWidth(c);
    }
    grid_->setMinimumWidth(std::max(kGridWidth, total) + 2 * grid_->frameWidth() + 20);
    grid_->setMinimumHeight(260);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // The grid starts read-only, and setGridEditing opens it on the first Edit press.
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every text or check change comes here, including those made by showRow; filling_ tells the
    // two apart.
    connect(grid_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) { onItemChanged(item); });
    area->addWidget(grid_, 1);

    auto* row = new QHBoxLayout;
    addalarm_ = new QPushButton(QStringLiteral("&Add Alarm"), form);
    addalarm_->setObjectName(QStringLiteral("addalarm"));
    addalarm_->setAutoDefault(false);
    connect(addalarm_, &QPushButton::clicked, this, [this] { addalarm_Click(); });
    row->addWidget(addalarm_);
    row->addStretch(1);
    area->addLayout(row);
}

void Alarmstat::releaseControls()
{
    grid_ = nullptr;
    addalarm_ = nullptr;
}

void Alarmstat::Form_Load()
{
    // Every load starts out of edit mode, with Add Alarm off and no pending close or abort.
    saveall()->setText(QStringLiteral("&Edit"));
    addalarm_->setEnabled(false);
    editflg = almedit = false;
    closing_ = flushSet_ = false;
    fileUnread_ = entered_ = false;
    ackflg.fill(0);
    // The list is the job's file: nothing of an earlier load stays.
    almrows = 0;
    // gridRows() is 1 when almrows is 0, so the list shows one blank row until alarmopen fills it.
    rows_.assign(1, alarmlist::Row{});
    showData();
    alarmopen();
}

void Alarmstat::setGridEditing(bool on)
{
    // When on, editing starts on a double click, the edit key or any typed key.
    grid_->setEditTriggers(on ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                    QAbstractItemView::AnyKeyPressed
                              : QAbstractItemView::NoEditTriggers);
}

void Alarmstat::showRow(int r)
{
    // Saving and restoring filling_ lets showRow run inside showData, which has already set it,
    // without clearing it too early.
    const bool was = filling_;
    filling_ = true;
    for (int c = 0; c < alarmlist::kColumns; ++c) {
        QTableWidgetItem* item = grid_->item(r - 1, c);
        // Items are created on first show. Only columns 1-4 can be typed into, and only column 7
        // gets a checkbox.
        if (!item) {
            item = new QTableWidgetItem;
            // Row numbers and the states the passes read are not typed.
            Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
            if (c >= 1 && c <= 4)
                flags |= Qt::ItemIsEditable;
            if (c == kAckColumn)
                flags |= Qt::ItemIsUserCheckable;
            item->setFlags(flags);
            if (c != 1 && c != 2)
                item->setTextAlignment(Qt::AlignCenter);
            grid_->setItem(r - 1, c, item);
        }
        item->setText(rows_[r - 1][c]);
        if (c == kAckColumn)
            item->setCheckState(r <= alarmlist::kMaxRows && ackflg[r] ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = was;
}

void Alarmstat::showData()
{
    // Without a grid, rows_ is not resized either. showData only syncs rows_ and the grid while
    // the form is built.
    if (!grid_)
        return;
    filling_ = true;
    // rows_ follows almrows here: almrows 5 gives 4 data rows, and extra rows are dropped.
    rows_.resize(gridRows());
    grid_->setRowCount(gridRows());
    for (int r = 1; r <= gridRows(); ++r)
        showRow(r);
    filling_ = false;
}

// The column is not checked, so callers pass 0-7. The grid is refreshed only when the row is
// already shown.
void Alarmstat::setCell(int r, int c, const QString& text)
{
    if (r < 1 || r > static_cast<int>(rows_.size()))
        return;
    rows_[r - 1][c] = text;
    if (isLoaded() && grid_ && r <= grid_->rowCount())
        showRow(r);
}

void Alarmstat::onItemChanged(QTableWidgetItem* item)
{
    if (filling_)
        return;
    const int r = item->row() + 1;
    const int c = item->column();
    if (r > static_cast<int>(rows_.size()))
        return;
    // The acknowledgement only sets ackflg; the next getalmstatus pass acts on it.
    if (c == kAckColumn) {
        if (r <= alarmlist::kMaxRows)
            ackflg[r] = item->checkState() == Qt::Checked ? 1 : 0;
        return;
    }
    const QString text = item->text();
    if (!alarmlist::storable(text)) {
        // One line a cell in the file: a line break would shift every row
        // after it.
        showRow(r);
        Dialogs::message(QStringLiteral("A cell cannot hold a line break."), MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    rows_[r - 1][c] = text;
    entered_ = true;
}

// Goes through the grid item so the same checks as typing apply via onItemChanged. Text is refused
// outside edit mode or in a non-editable column. The acknowledgement column is set in either mode,
// with any non-zero value checking it.
void Alarmstat::typeCell(int r, int c, const QString& text)
{
    load();
    QTableWidgetItem* item = grid_->item(r - 1, c);
    if (!item)
        return;
    if (c == kAckColumn) {
        item->setCheckState(numval(text) != 0 ? Qt::Checked : Qt::Unchecked);
        return;
    }
    if (grid_->editTriggers() == QAbstractItemView::NoEditTriggers || !(item->flags() & Qt::ItemIsEditable))
        return;
    item->setText(text);
}

// ---------------------------------------------------------------------------
// Edit mode, rows, closing

void Alarmstat::firstEditPress()
{
    saveall()->setText(QStringLiteral("Save To File"));
    almedit = editflg = true;
    addalarm_->setEnabled(true);
    setGridEditing(true);
    // udstop is cleared while editing. Leaving edit mode and closeStep set it true again.
    form1().udstop = false;
}

void Alarmstat::secondEditPress()
{
    // A list that could not be written stays in edit mode, as typed.
    if (!alarmsave())
        return;
    setGridEditing(false);
    saveall()->setText(QStringLiteral("Edit"));
    addalarm_->setEnabled(false);
    almedit = editflg = false;
    form1().udstop = true;
}

void Alarmstat::addalarm_Click()
{
    load();
    if (!almedit)
        return;
    // almrows counts the caption row, so 256 means 255 data rows, the most allowed.
    if (almrows > alarmlist::kMaxRows) {
        tooManyMessage();
        return;
    }
    // An empty list starts at 1 for the caption, so the first add gives almrows 2 and one data
    // row. That row's column 0 becomes "1".
    if (almrows == 0)
        almrows = 1;
    ++almrows;
    entered_ = true;
    rows_.resize(gridRows());
    rows_[almrows - 2][0] = QString::number(almrows - 1);
    showData();
}

bool Alarmstat::closeStep()
{
    // A pass of this window waiting for the board is aborted; the abort ends
    // with that exchange (passEnds).
    closing_ = true;
    // The abort is raised only while this window's pass waits on the board. flushSet_ records that
    // this window raised it, so passEnds can clear it.
    if (passRunning_ && form6().busy()) {
        form6().flush = 1;
        flushSet_ = true;
    }
    // The list is saved whatever the result. closeStep always lets the window close.
    alarmsave();
    form1().udstop = true;
    return true;
}

bool Alarmstat::passEnds()
{
    // While closing, any pass ends, and the flush this window raised is cleared so other windows'
    // exchanges are not aborted. Otherwise a flush of 1 raised elsewhere ends the pass.
    if (closing_) {
        if (flushSet_) {
            form6().flush = 0;
            flushSet_ = false;
        }
        return true;
    }
    return form6().flush == 1;
}

// ---------------------------------------------------------------------------
// The file

bool Alarmstat::alarmsave()
{
    // A file that could not be read is never overwritten silently. With nothing entered the old
    // file is kept and saving counts as done, and with entries it is replaced only on Yes.
    if (fileUnread_) {
        if (!entered_)
            return true; // nothing of the file was read, nothing new to keep
        const Answer a = Dialogs::message(
            alarmstatfile() + QStringLiteral(" could not be read when the list was opened.\n"
                                             "Replace it with the rows shown?"),
            MsgButtons::YesNo, MsgIcon::Exclamation);
        if (a != Answer::Yes)
            return false;
        forgetUnread(alarmstatfile());
    }
    QByteArray bytes;
    if (!alarmlist::encode(almrows, rows_, bytes)) {
        fileMessage({75, QStringLiteral("A cell holds a line break")});
        return false;
    }
    FileError err;
    // The file is replaced only when the write completes, and fileUnread_ is cleared only after
    // that succeeds.
    if (!writeFileAtomic(alarmstatfile(), bytes, &err)) {
        fileMessage(err);
        return false;
    }
    fileUnread_ = false;
    return true;
}

void Alarmstat::alarmopen()
{
    const QString path = alarmstatfile();
    FileError err;
    // A missing file is created empty, and the list stays the blank one from Form_Load.
    if (!QFile::exists(path)) {
        if (!writeFileAtomic(path, {}, &err))
            fileMessage(err);
        return;
    }
    QByteArray bytes;
    if (!readUserFile(path, alarmlist::kMaxFileBytes, bytes, &err)) {
        // Marks the file as unreadable so that alarmsave asks the user before replacing it.
        fileUnread_ = true;
        fileMessage(err);
        return;
    }
    const alarmlist::ReadResult res = alarmlist::decode(bytes);
    if (res.empty || res.almrows <= 0)
        return;
    // A count above the rows the file holds, or above the rows the list
    // holds, is damage: the list takes the rows that were read.
    almrows = res.truncated || res.error ? static_cast<int>(res.rows.size()) + 1 : res.almrows;
    rows_ = res.rows;
    showData();
    if (res.truncated)
        tooManyMessage();
    if (res.error)
        fileMessage(res.error);
}

// ---------------------------------------------------------------------------
// The passes

void Alarmstat::getalmstatus()
{
    // Passes run only while the window is loaded; otherwise there are no grid or rows to update.
    if (!isLoaded())
        return;
    Form1& f = form1();
    f.almdatareturn = 1;
    almseen = 0;
    passRunning_ = true;
    // Both bounds apply, because rows_ can hold fewer rows than almrows - 1 while almrows only
    // grows.
    for (int i = 1; i < almrows && i <= static_cast<int>(rows_.size()); ++i) {
        // Lets events run between boards. A close is then seen through closing_, and a click on
        // Add Alarm may resize rows_.
        tvx::doEvents();
        if (closing_)
            break;
        // Copied rather than referenced, because doEvents or setCell can resize rows_ during the
        // pass.
        const alarmlist::Row row = rows_[i - 1];
        if (alarmlist::notPolled(row[3]))
            continue;
        const int adr = alarmlist::boardAddress(row[3]);
        const int n = alarmlist::alarmNumber(row[4]);
        // Nothing goes to a board or an address that the cells do not name
        // plainly.
        if (adr == 0 || n == 0) {
            setCell(i, 5, unknown());
            continue;
        }
        f.alm_adr = static_cast<std::int16_t>(adr);
        f.almpos = alarmlist::stateAddress(n);
        // An acknowledged alarm is reset instead of read. Its flag clears, and column 7 shows "U",
        // only when the exchange did not fail.
        if (i <= alarmlist::kMaxRows && ackflg[i] != 0) {
            f.almreset();
            if (!form6().failed()) {
                ackflg[i] = 0;
                setCell(i, kAckColumn, QStringLiteral("U"));
            }
        } else {
            f.almreceive();
            // On a failed exchange the previous state stays.
            if (!form6().failed()) {
                if (f.almdat == 1) {
                    almseen = 1;
                    setCell(i, 5, QStringLiteral("ALARM"));
                } else {
                    setCell(i, 5, QStringLiteral("OK"));
                }
            }
        }
        if (passEnds())
            break;
    }
    passRunning_ = false;
    // If no row was read as ALARM during this pass, the alarm picture is turned off.
    if (almseen == 0)
        f.setAlarmPicture(false);
}

void Alarmstat::getalarmtimestamp()
{
    if (!isLoaded())
        return;
    Form1& f = form1();
    f.almdatareturn = 3;
    passRunning_ = true;
    for (int i = 1; i < almrows && i <= static_cast<int>(rows_.size()); ++i) {
        const alarmlist::Row row = rows_[i - 1];
        if (alarmlist::notPolled(row[3]))
            continue;
        const int adr = alarmlist::boardAddress(row[3]);
        const int n = alarmlist::alarmNumber(row[4]);
        if (adr == 0 || n == 0)
            continue;
        f.alm_adr = static_cast<std::int16_t>(adr);
        f.almpos = alarmlist::stampAddress(n);
        // Only rows that the last status pass marked ALARM are read. The reply's three values
        // (almdat, almdat2, almdat3) are passed to stampText as day, hour and minute.
        if (row[5] == QLatin1String("ALARM")) {
            f.almreceive();
            if (!form6().failed())
                setCell(i, 6, alarmlist::stampText(f.almdat, f.almdat2, f.almdat3));
        } else {
            setCell(i, 6, unknown());
        }
        if (passEnds())
            break;
    }
    passRunning_ = false;
}

// ---------------------------------------------------------------------------

void registerAlarmstat()
{
    (void)kRegistered;
    // The window opens modally with form1 as its parent.
    openers::setOpener(QString::fromLatin1(Alarmstat::kName), [] { alarmstat().showModal(&form1()); });
}

} // namespace tvx
