/*
 * Builds and runs the keypad access window: eight time levels of hours, minutes and seconds, plus
 * a table of access records kept in three-slot groups (name, code, binary output). The time boxes
 * write straight into acctime, while record edits reach accrec only through Add then Save. accpos
 * is the record on display and dbposition is the first free slot. ldaccessvar and accessdbload
 * carry both tables into the numbered data set and its hidden list, and accessdbopen brings them
 * back. accsnd turns the values into two board frames, or refuses to send when any value is out of
 * range.
 */
#include "setup/alarms/keypadaccess.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/qa.h"
#include "app/unattended.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/wait.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kStored = keypad::kRecordValues; // accrec 0-149 are stored and sent

// Runs during static initialization and registers the window's factory under its name;
// registerAccess names this flag so the object counts as used.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Access::kName), [] { return &access(); });
    return true;
}();

// A level word and a part are joined to name each time box, so level 3 minutes becomes "threemin".
const char* const kLevelWords[keypad::kLevels] = {"one", "two", "three", "four", "five", "six", "seven", "eight"};
const char* const kParts[3] = {"hr", "min", "sec"};

// Passes text through numval and numstr so stored values share one numeric spelling.
QString numberText(const QString& text)
{
    return numstr(numval(text));
}
} // namespace

Access::Access() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("access"))
{
    setElementCount(keypad::kValues);
    // The hidden list has one item per data-set element, which lets accessdbload and accessdbopen
    // copy them one to one.
    setHiddenLists({{QStringLiteral("accList"), keypad::kValues}});
    addRoutine(QStringLiteral("accsnd"), [this] { accsnd(); });
    addRoutine(QStringLiteral("accessdbload"), [this] { accessdbload(); });
    addRoutine(QStringLiteral("accessdbopen"), [this] { accessdbopen(); });
    addRoutine(QStringLiteral("ldaccessvar"), [this] { ldaccessvar(); });
    addRoutine(QStringLiteral("dbdisplay"), [this] { dbdisplay(); });
    addRoutine(QStringLiteral("idiotproof"), [this] { idiotproof(); });
    // dbposition is an int16 field but is exposed as an int, so the setter narrows whatever value
    // it is given.
    addIntVariable(
        QStringLiteral("dbposition"), [this] { return static_cast<int>(dbposition); },
        [this](int v) { dbposition = static_cast<std::int16_t>(v); });
}

Access::~Access() = default;

QLineEdit* Access::timeBox(int level, int part)
{
    load();
    // Time boxes are indexed 1-24 as 3*level-2+part, matching acctime: level 1 hours is 1 and
    // level 8 seconds is 24. Any level or part out of range returns null.
    return level >= 1 && level <= keypad::kLevels && part >= 0 && part < 3 ? time_[3 * level - 2 + part] : nullptr;
}
QLineEdit* Access::cname()
{
    load();
    return cname_;
}
QLineEdit* Access::idcode()
{
    load();
    return idcode_;
}
QLineEdit* Access::binout()
{
    load();
    return binout_;
}
QLabel* Access::recnttext()
{
    load();
    return recnttext_;
}
QLabel* Access::dbtext()
{
    load();
    return dbtext_;
}

// ---------------------------------------------------------------------------
// The form

void Access::buildValues(QWidget* form, QBoxLayout* area)
{
    auto box = [form](const QString& name, int width) {
        auto* e = new QLineEdit(form);
        e->setObjectName(name);
        e->setFixedWidth(width);
        return e;
    };
    auto button = [form](const char* name, const char* text) {
        auto* b = new QPushButton(QString::fromLatin1(text), form);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false);
        return b;
    };
    auto* top = new QHBoxLayout;

    auto* times = new QGroupBox(QStringLiteral("Time Code Setup"), form);
    times->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(times);
    g->addWidget(new QLabel(QStringLiteral("hr.")), 0, 1, Qt::AlignCenter);
    g->addWidget(new QLabel(QStringLiteral("min")), 0, 2, Qt::AlignCenter);
    g->addWidget(new QLabel(QStringLiteral("sec")), 0, 3, Qt::AlignCenter);
    for (int level = 1; level <= keypad::kLevels; ++level) {
        g->addWidget(new QLabel(QStringLiteral("Time Level   ") + QString::number(level)), level, 0);
        for (int part = 0; part < 3; ++part) {
            const int k = 3 * level - 2 + part;
            QLineEdit* e = box(QString::fromLatin1(kLevelWords[level - 1]) + QString::fromLatin1(kParts[part]), 44);
            e->setAlignment(Qt::AlignCenter);
            // Every keystroke goes straight into acctime[k], so the time values need no separate
            // store step.
            connect(e, &QLineEdit::textChanged, this, [this, k](const QString& t) { acctime[k] = t; });
            time_[k] = e;
            g->addWidget(e, level, 1 + part);
        }
    }
    top->addWidget(times);

    auto* codes = new QGroupBox(QStringLiteral("Access Code Setup"), form);
    codes->setObjectName(QStringLiteral("Frame2"));
    auto* c = new QGridLayout(codes);
    c->addWidget(new QLabel(QStringLiteral("Customer Name")), 0, 0);
    cname_ = box(QStringLiteral("cname"), 200);
    c->addWidget(cname_, 0, 1, 1, 2);
    c->addWidget(new QLabel(QStringLiteral("Access Code")), 1, 0);
    idcode_ = box(QStringLiteral("idcode"), 80);
    c->addWidget(idcode_, 1, 1);
    c->addWidget(new QLabel(QStringLiteral("Binary Output")), 2, 0);
    binout_ = box(QStringLiteral("binout"), 80);
    c->addWidget(binout_, 2, 1);
    recnttext_ = new QLabel(form);
    recnttext_->setObjectName(QStringLiteral("recnttext"));
    dbtext_ = new QLabel(form);
    dbtext_->setObjectName(QStringLiteral("dbtext"));
    c->addWidget(recnttext_, 3, 0);
    c->addWidget(dbtext_, 3, 1);
    auto* buttons = new QGridLayout;
    QPushButton* add = button("accessadd", "Add");
    QPushButton* del = button("accessdel", "Delete");
    QPushButton* list = button("accesslist", "List");
    QPushButton* prev = button("accessprev", "Previous");
    QPushButton* next = button("accessnext", "Next");
    QPushButton* save = button("accsave", "&Save");
    buttons->addWidget(add, 0, 0);
    buttons->addWidget(del, 0, 1);
    buttons->addWidget(list, 0, 2);
    buttons->addWidget(prev, 1, 0);
    buttons->addWidget(next, 1, 1);
    buttons->addWidget(save, 1, 2);
    c->addLayout(buttons, 4, 0, 1, 3);
    c->setRowStretch(5, 1);
    top->addWidget(codes, 1);
    area->addLayout(top);

    auto* row = new QHBoxLayout;
    QPushButton* key = button("keybut", "Keypad Emulation");
    row->addWidget(key);
    row->addStretch(1);
    area->addLayout(row);

    connect(add, &QPushButton::clicked, this, [this] { accessadd_Click(); });
    connect(del, &QPushButton::clicked, this, [this] { accessdel_Click(); });
    connect(prev, &QPushButton::clicked, this, [this] { accessprev_Click(); });
    connect(next, &QPushButton::clicked, this, [this] { accessnext_Click(); });
    connect(save, &QPushButton::clicked, this, [this] { accsave_Click(); });
    // The keypad emulation button is wired through command::connectPress rather than the clicked
    // signal that the other buttons use.
    command::connectPress(key, this, [this] { keybut_Click(); });
}

void Access::releaseControls()
{
    // Nulls every control pointer once the widgets are gone, so the accessors and handlers never
    // reach a deleted widget.
    for (QLineEdit*& e : time_)
        e = nullptr;
    cname_ = idcode_ = binout_ = nullptr;
    recnttext_ = dbtext_ = nullptr;
}

void Access::Form_Load()
{
    // No Edit button: "&Done" hands the values on.
    saveall()->hide();
    QAbstractButton* done = exitButton();
    done->setText(QStringLiteral("&Done"));
    // Drops every connection from the exit button to this window before adding the new one, so a
    // click runs only accexit_Click.
    disconnect(done, nullptr, this, nullptr);
    connect(done, &QAbstractButton::clicked, this, [this] { accexit_Click(); });
    // Display starts at the first record, and the remembered refusal is cleared, so the first
    // refused send after opening is always reported.
    accpos = 0;
    refusalTold_.clear();
    display();
}

bool Access::closeStep()
{
    // A Send that stored nothing keeps the changes until the user decides.
    askForUnstored();
    form1().udstop = true;
    return true;
}

// ---------------------------------------------------------------------------
// Showing and packing

void Access::showData()
{
    // Each time value is rewritten in the " 00" format before it is shown. Setting the box text
    // then writes the same text back into acctime through textChanged.
    for (int k = 1; k <= keypad::kTimeValues; ++k)
        acctime[k] = fmt(numval(acctime[k]), u" 00");
    for (int k = 1; k <= keypad::kTimeValues; ++k)
        time_[k]->setText(acctime[k]);
    // QStringList::value returns an empty string for an index out of range, so an accpos near the
    // end shows blank boxes. With accpos 3 the boxes show accrec[3], accrec[4] and accrec[5],
    // which is record 2.
    cname_->setText(accrec.value(accpos));
    idcode_->setText(accrec.value(accpos + 1));
    binout_->setText(accrec.value(accpos + 2));
    recnttext_->setText(QString::number(accpos));
    dbtext_->setText(QString::number(dbposition));
}

QString Access::valueName(int k) const
{
    static const char* const times[] = {"hr.", "min", "sec"};
    static const char* const fields[] = {"Customer Name", "Access Code", "Binary Output"};
    // For k = 5, (5-1)/3+1 = 2 and times[4 % 3] = "min", giving "Time Level 2 min".
    if (k >= 1 && k <= keypad::kTimeValues)
        return QStringLiteral("Time Level %1 %2").arg((k - 1) / 3 + 1).arg(QLatin1String(times[(k - 1) % 3]));
    const int i = k - keypad::kTimeValues - 1;
    // Elements after the time values map to accrec slots. The first element past the time values
    // is slot 0, which becomes "Record 1 Customer Name".
    if (i >= 0 && i < kStored)
        return QStringLiteral("Record %1 %2").arg(i / 3 + 1).arg(QLatin1String(fields[i % 3]));
    return DataSetPattern::valueName(k);
}

void Access::ldaccessvar()
{
    for (int k = 1; k <= keypad::kTimeValues; ++k)
        setDat(k, numberText(acctime[k]));
    // Only slots 0 to kStored-1 go into the data set; the slots above kStored are never written
    // here.
    for (int i = 0; i < kStored; ++i)
        setDat(keypad::kTimeValues + 1 + i, accrec[i]);
}

void Access::accessdbload()
{
    fillList(hiddenList(QStringLiteral("accList")), dataSet());
}

void Access::accessdbopen()
{
    QListWidget* list = hiddenList(QStringLiteral("accList"));
    // Copies the list items into the data set, then from the data set into acctime (normalized as
    // numbers) and accrec. The order matters, because both tables are read from the data set just
    // filled.
    for (int k = 1; k <= keypad::kValues; ++k)
        setDat(k, listItem(list, k - 1));
    for (int k = 1; k <= keypad::kTimeValues; ++k)
        acctime[k] = numberText(dat(k));
    for (int i = 0; i < kStored; ++i)
        accrec[i] = dat(keypad::kTimeValues + 1 + i);
}

bool Access::idiotproof()
{
    // accerr and errflg both hold the outcome, with errflg as 1 for invalid and 0 for valid.
    accerr = !keypad::valid(acctime, accrec);
    errflg = accerr ? 1 : 0;
    if (accerr)
        Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, MsgIcon::None);
    return !accerr;
}

void Access::accsnd()
{
    // A value out of its range sends nothing: the board would take it cut
    // to its bytes.
    const std::optional<QByteArray> p = keypad::payload(acctime, accrec);
    if (!p) {
        markFailed();
        // Which value stopped it, once (in a bulk run a line of its log).
        const QString told = command::notCarriedOutText(
            QStringLiteral("Send"),
            QStringLiteral("Invalid Input: ") + keypad::outOfRange(acctime, accrec).join(QStringLiteral(", ")));
        // Only a message that differs from the last one told is shown, so retrying the same bad
        // values stays silent.
        if (told != refusalTold_) {
            refusalTold_ = told;
            tell(*this, told, MsgIcon::Exclamation);
        }
        return;
    }
    // A successful payload clears the remembered refusal, so a later refusal of the same values is
    // reported again.
    refusalTold_.clear();
    std::vector<SendFrame> frames;
    for (int frame = 1; frame <= 2; ++frame) {
        SendFrame f{keypad::kCommand, {}};
        for (char b : keypad::frameData(*p, frame))
            f.values << QString::number(static_cast<std::uint8_t>(b));
        frames.push_back(f);
    }
    sendAll(frames);
}

// ---------------------------------------------------------------------------
// The record list

void Access::accessadd_Click()
{
    load();
    // accadd arms the Save button; without a prior Add, Save only warns.
    accadd = true;
    cname_->clear();
    idcode_->clear();
    binout_->clear();
    cname_->setFocus();
}

void Access::accsave_Click()
{
    load();
    if (!accadd) {
        Dialogs::message(QStringLiteral("Press Add botton Enter record then press Save"), MsgButtons::Ok,
                         MsgIcon::Critical);
        return;
    }
    // The Add is used up even when the boxes are empty or the list is full, so the next record
    // needs a fresh Add.
    accadd = false;
    if (cname_->text().isEmpty() && idcode_->text().isEmpty() && binout_->text().isEmpty())
        return;
    if (dbposition < 0 || dbposition >= kStored) {
        Dialogs::message(QStringLiteral("The list is full: 50 records are stored."), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        return;
    }
    // The record goes into the first free group. With dbposition 0 it fills slots 0-2, dbposition
    // becomes 3, and the display moves to that free group.
    accrec[dbposition] = cname_->text();
    accrec[dbposition + 1] = numberText(idcode_->text());
    accrec[dbposition + 2] = numberText(binout_->text());
    dbposition = static_cast<std::int16_t>(dbposition + 3);
    accpos = dbposition;
    recnttext_->setText(QString::number(accpos));
    dbtext_->setText(QString::number(dbposition));
}

void Access::accessdel_Click()
{
    load();
    // Only a stored record can go: deleting a free slot would drop the last
    // stored record into the free area.
    if (accpos >= dbposition) {
        Dialogs::message(QStringLiteral("There is no record here to delete."), MsgButtons::Ok,
                         MsgIcon::Exclamation);
        return;
    }
    // Every later group slides down by three slots up to the end of the table. Deleting at accpos
    // 3 with dbposition 9 moves slots 6-8 into 3-5 and leaves dbposition at 6.
    for (int i = accpos; i + 3 < kSlots; ++i)
        accrec[i] = accrec[i + 3];
    if (dbposition >= 3)
        dbposition = static_cast<std::int16_t>(dbposition - 3);
    display();
}

void Access::accessprev_Click()
{
    // Moves one record back and stops at the first record.
    if (accpos >= 3) {
        accpos -= 3;
        display();
    }
}

void Access::accessnext_Click()
{
    // Moves one record forward while accpos is at most kStored-3.
    if (accpos <= kStored - 3) {
        accpos += 3;
        display();
    }
}

void Access::keybut_Click()
{
    openers::open(QStringLiteral("keyemul"));
}

void Access::accexit_Click()
{
    // Invalid values leave the window open, with the message already shown by idiotproof. Valid
    // values are packed into the data set and its list, saved by form1, and the window is
    // unloaded.
    if (idiotproof()) {
        ldaccessvar();
        accessdbload();
        form1().saveaccess();
        tvx::doEvents();
        // The qa window is shown only when form1's jobstat is 0.
        if (form1().jobstat == 0)
            qa().show();
        unload(UnloadMode::Code);
    }
    // accerr is reset on both paths, so a failed check does not carry over to the next press.
    accerr = false;
}

// ---------------------------------------------------------------------------

void registerAccess()
{
    (void)kRegistered;
    // The opener lets form1 prepare the data first, refreshes the display, and then shows the
    // window modally over form1.
    openers::setOpener(QString::fromLatin1(Access::kName), [] {
        Form1& f = form1();
        f.openaccess();
        Access& a = access();
        a.dbdisplay();
        a.showModal(&f);
    });
}

} // namespace tvx
