/*
 * Edits a billing header for each pulse meter: nine text fields per meter, stored in a 37-element
 * data set that is mirrored into the hidden list billList. The window shows one meter at a time.
 * billpos holds the first element of the meter on display, and billscr_ holds the nine box texts.
 * Switching meters first writes the current boxes back through progmanual, then moves billpos and
 * redisplays. Saving stores the boxes, reformats them and writes the list to the board file.
 */
#include "setup/alarms/kwhbilling.h"

#include "app/form1.h"
#include "app/titles.h"
#include "setup/alarms/metering.h"
#include "setup/alarms/meterwidgets.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
// Indices into kFields and box_ for the fields that showData reformats.
constexpr int kPrice = 6;
constexpr int kBillDate = 7;
constexpr int kDueDate = 8;

[[maybe_unused]] const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(KwhBilling::kName), [] { return &kwhBilling(); });
    return true;
}();

struct FieldDef {
    const char* name;
    const char* label;
    int limit;
};
// Entry 0 is a blank placeholder so fields are numbered 1-9 like the boxes. The limit caps typing
// at what fits one board-file record, and state and zip get shorter caps.
const FieldDef kFields[10] = {
    {"", "", 0},
    {"tenant", "Tenant Name", metering::kBillRecordLength},
    {"address", "Address", metering::kBillRecordLength},
    {"city", "City", metering::kBillRecordLength},
    {"state", "State", 2},
    {"zip", "Zip", 6},
    {"price", "Price Per Pulse $", metering::kBillRecordLength},
    {"billdate", "Billing Date", metering::kBillRecordLength},
    {"duedate", "Due Date", metering::kBillRecordLength},
    {"comments", "", metering::kBillRecordLength},
};
} // namespace

KwhBilling::KwhBilling() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("bill"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("billList"), kElements}});
    addRoutine(QStringLiteral("diassign"), [this] { diassign(); });
    addRoutine(QStringLiteral("billdisplay"), [this] { billdisplay(); });
    addRoutine(QStringLiteral("billdbload"), [this] { billdbload(); });
    addRoutine(QStringLiteral("billdbopen"), [this] { billdbopen(); });
    addRoutine(QStringLiteral("progmanual"), [this] { progmanual(); });
}

KwhBilling::~KwhBilling() = default;

const char* KwhBilling::fieldName(int k)
{
    // Field numbers outside 1..kBillFields give an empty name instead of reading past the table.
    return k >= 1 && k <= metering::kBillFields ? kFields[k].name : "";
}

QRadioButton* KwhBilling::dmOption(int m)
{
    load();
    // Meter and field numbers out of range return null, not an unbuilt or foreign slot.
    return m >= 1 && m <= metering::kBillMeters ? option_[m] : nullptr;
}

QLineEdit* KwhBilling::field(int k)
{
    load();
    return k >= 1 && k <= metering::kBillFields ? box_[k] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

void KwhBilling::buildValues(QWidget* form, QBoxLayout* area)
{
    auto makeBox = [this](QWidget* parent, int k) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(QString::fromLatin1(kFields[k].name));
        // Each field is one board-file record: longer text cannot be kept.
        limitTyping(b, kFields[k].limit);
        selectAllOnFocus(b);
        // Each keystroke updates billscr_[k], which is what progmanual later stores.
        connect(b, &QLineEdit::textChanged, this, [this, k](const QString& t) { billscr_[k] = t; });
        box_[k] = b;
        return b;
    };

    // Clicking a meter option calls selectMeter with that meter's number.
    QGroupBox* process =
        alarms::meterChoice(form, QStringLiteral("Frame1"), option_, [this](int m) { selectMeter(m); });

    auto* header = new QGroupBox(QStringLiteral("Billing Header"), form);
    header->setObjectName(QStringLiteral("Frame2"));
    auto* hf = new QFormLayout(header);
    // Fields 1-5 form the header, fields 6-8 the setup, and field 9 the comments, so every box is
    // built exactly once.
    for (int k = 1; k <= 5; ++k)
        hf->addRow(QString::fromLatin1(kFields[k].label), makeBox(header, k));
    box_[4]->setMaximumWidth(40);
    box_[5]->setMaximumWidth(80);

    auto* setup = new QGroupBox(QStringLiteral("Billing Setup"), form);
    setup->setObjectName(QStringLiteral("Frame3"));
    auto* sf = new QFormLayout(setup);
    for (int k = kPrice; k <= kDueDate; ++k)
        sf->addRow(QString::fromLatin1(kFields[k].label), makeBox(setup, k));

    auto* comments = new QGroupBox(QStringLiteral("Comments"), form);
    comments->setObjectName(QStringLiteral("Frame4"));
    auto* cv = new QVBoxLayout(comments);
    cv->addWidget(makeBox(comments, 9));

    auto* grid = new QGridLayout;
    grid->addWidget(process, 0, 0, 2, 1);
    grid->addWidget(header, 0, 1);
    grid->addWidget(setup, 1, 1);
    grid->addWidget(comments, 2, 0, 1, 2);
    grid->setColumnStretch(1, 1);
    area->addLayout(grid);
}

void KwhBilling::releaseControls()
{
    for (QRadioButton*& o : option_)
        o = nullptr;
    for (QLineEdit*& b : box_)
        b = nullptr;
}

void KwhBilling::Form_Load()
{
    // billscr_ gets eleven-slot-free fresh storage of ten texts, with slot 0 unused, so stale
    // texts from an earlier opening cannot be stored.
    billscr_ = QStringList(10); // afresh at every load
    billpos = 1;
    diassign();
    billdisplay();
    option_[1]->setChecked(true); // the meter switch: store, pack, show meter 1
}

// ---------------------------------------------------------------------------
// Data set

void KwhBilling::showData()
{
    // Reads the nine elements from billpos onward; with billpos 10 these are elements 10-18.
    for (int k = 1; k <= metering::kBillFields; ++k)
        billscr_[k] = dat(billpos + k - 1);
    for (int k = 1; k <= metering::kBillFields; ++k) {
        box_[k]->setText(billscr_[k]);
        // The boxes' own text, formatted: what the next store takes.
        if (k == kPrice)
            box_[k]->setText(metering::billPriceText(box_[k]->text()));
        else if (k == kBillDate || k == kDueDate)
            box_[k]->setText(billDateText(box_[k]->text()));
    }
}

void KwhBilling::showTitles()
{
    for (int m = 1; m <= metering::kBillMeters; ++m)
        option_[m]->setText(titles::dilog(m));
}

void KwhBilling::selectMeter(int meter)
{
    // Storing comes before billpos changes, so the boxes are written to the meter they belong to.
    // Swapping the two lines would copy one meter's texts into the next.
    progmanual();
    billpos = metering::billFirstIndex(meter);
    billdisplay();
}

void KwhBilling::progmanual()
{
    // Writes the nine texts at billpos onward and then refreshes billList, so the list always
    // matches the data set.
    for (int k = 1; k <= metering::kBillFields; ++k)
        setDat(billpos + k - 1, billscr_[k]);
    billdbload();
}

void KwhBilling::billdbload()
{
    fillList(hiddenList(QStringLiteral("billList")), dataSet());
}

void KwhBilling::billdbopen()
{
    QListWidget* list = hiddenList(QStringLiteral("billList"));
    // List item i-1 becomes element i for all 37 elements, including element 28, which belongs to
    // no meter.
    for (int i = 1; i <= kElements; ++i)
        setDat(i, listItem(list, i - 1));
}

void KwhBilling::saveall_Click()
{
    load();
    // The fields saved are the texts as they stood before the redisplay;
    // its formatting reaches them at the next store.
    progmanual();
    billdisplay();
    billdbload();
    storeInBoardFile(); // savebillstat, dbsave
}

} // namespace tvx
