/*
 * Edits the Graphic window's screens. A type combo and the list of screen buttons on the left
 * choose what is edited. One of two pages on the right shows either a screen button's caption,
 * picture and box adjustments, or one element's name, board, point, decimal format and geometry.
 * Caption and picture edits go straight into graphic().file() records as they are typed, while
 * element edits are gathered by currentEdit() and written by gdbsave(), Graphic::generate() or
 * Graphic::deleteElement(). State is shared with Graphic: editscreen is the screen chosen in the
 * list, Graphic::typedata is the element tag in use, and loaded_ with shown_ hold the element
 * whose record fills the boxes.
 */
#include "screens/graphicedit.h"

#include "app/form1.h"
#include "common/dialogs.h"
#include "common/entrybox.h"
#include "common/listclick.h"
#include "common/numtext.h"
#include "common/userfile.h"
#include "screens/graphic.h"
#include "screens/placement.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

using namespace screens;

namespace {

// Builds the indexed object names the form uses, so indexed("tabinfo", 1) gives "tabinfo(1)";
// Form_QueryUnload uses the same form to find "Label5(0)" and "Label5(1)" on the Graphic form.
QString indexed(const char* name, int i)
{
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

QPushButton* button(const QString& text, const char* name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With auto-default off, a button that takes focus does not become the default button, so
    // Enter in a text box presses nothing.
    b->setAutoDefault(false);
    return b;
}

} // namespace

GraphicEdit& graphicedit()
{
    return win<GraphicEdit>();
}

GraphicEdit::GraphicEdit() : Window(QString::fromLatin1(kName)) {}
GraphicEdit::~GraphicEdit() = default;

QWidget* GraphicEdit::createForm()
{
    auto* w = new QWidget;
    w->setWindowTitle(QStringLiteral("Graphics Edit Box"));
    auto* top = new QHBoxLayout(w);

    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("Choose Type "), w));
    labeltype_ = new QComboBox(w);
    labeltype_->setObjectName(QStringLiteral("labeltype"));
    labeltype_->setPlaceholderText(QStringLiteral("Start Here"));
    left->addWidget(labeltype_);
    left->addWidget(new QLabel(QStringLiteral("Select Button To Edit"), w));
    buttondat_ = new QListWidget(w);
    buttondat_->setObjectName(QStringLiteral("buttondat"));
    left->addWidget(buttondat_);
    top->addLayout(left);

    auto* right = new QVBoxLayout;
    auto* pages = new QWidget(w);
    auto* pagesLayout = new QVBoxLayout(pages);
    pagesLayout->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < 2; ++i) {
        auto* f = new QFrame(pages);
        f->setObjectName(indexed("tabinfo", i));
        f->setFrameShape(QFrame::StyledPanel);
        pagesLayout->addWidget(f);
        tabinfo_[static_cast<std::size_t>(i)] = f;
    }
    for (int i = 0; i < 10; ++i) {
        // Boxes 1 and 2 (caption and picture path) sit on the screen-button page tabinfo_[0]; the
        // other eight belong to the element page tabinfo_[1].
        auto* b = new QLineEdit(tabinfo_[(i == 1 || i == 2) ? 0 : 1]);
        b->setObjectName(indexed("bdat", i));
        b->setEnabled(false);
        selectAllOnFocus(b);
        // Every change puts the cursor back at the end. While loading_ is set, only the cursor
        // moves, so values read from the file are not written straight back.
        connect(b, &QLineEdit::textChanged, this, [this, b, i] {
            b->setCursorPosition(static_cast<int>(b->text().size()));
            if (loading_)
                return;
            Graphic& g = graphic();
            if (i == 1) { // the chosen selector button's caption
                // editscreen picks the caption record: the caption of screen 3 goes to record 3,
                // and its picture goes to kPictureRecord + 3.
                g.file().setRecord(editscreen, b->text());
                if (g.isLoaded() && g.selector(editscreen))
                    g.selector(editscreen)->setText(b->text());
            } else if (i == 2) { // the chosen screen's picture
                g.file().setRecord(kPictureRecord + editscreen, b->text());
            }
        });
        bdat_[static_cast<std::size_t>(i)] = b;
    }
    // Typing limits: caption 15 characters, board address 3, point 6, schedule 1, and each of X,
    // Y, Width and Height 8.
    limitTyping(bdat_[1], 15);
    limitTyping(bdat_[3], 3);
    limitTyping(bdat_[4], 6);
    limitTyping(bdat_[9], 1);
    for (int i = 5; i <= 8; ++i)
        limitTyping(bdat_[static_cast<std::size_t>(i)], 8);

    // The screen-button page.
    {
        auto* g = new QGridLayout(tabinfo_[0]);
        g->addWidget(new QLabel(QStringLiteral("Enter Button Text"), tabinfo_[0]), 0, 0);
        g->addWidget(bdat_[1], 0, 1, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Enter Image Path"), tabinfo_[0]), 1, 0);
        g->addWidget(bdat_[2], 1, 1);
        browsebut_ = button(QStringLiteral("&Browse"), "browsebut", tabinfo_[0]);
        browsebut_->setEnabled(false);
        g->addWidget(browsebut_, 1, 2);
        g->addWidget(new QLabel(QStringLiteral("Box Adjustments"), tabinfo_[0]), 2, 0);
        xadj_ = new QLineEdit(tabinfo_[0]);
        xadj_->setObjectName(QStringLiteral("xadj"));
        yadj_ = new QLineEdit(tabinfo_[0]);
        yadj_->setObjectName(QStringLiteral("yadj"));
        selectAllOnFocus(xadj_);
        selectAllOnFocus(yadj_);
        g->addWidget(xadj_, 2, 1);
        g->addWidget(yadj_, 2, 2);
    }
    // The element page.
    {
        QWidget* p = tabinfo_[1];
        auto* g = new QGridLayout(p);
        g->addWidget(new QLabel(QStringLiteral("Enter Name"), p), 0, 0);
        g->addWidget(bdat_[0], 0, 1, 1, 3);
        g->addWidget(new QLabel(QStringLiteral("Board Address"), p), 1, 0);
        g->addWidget(bdat_[3], 1, 1);
        pointPrompt_ = new QLabel(QStringLiteral("AI # (1-8)  "), p);
        pointPrompt_->setObjectName(QStringLiteral("Label4(2)"));
        g->addWidget(pointPrompt_, 1, 2);
        g->addWidget(bdat_[4], 1, 3);
        scheduleLabel_ = new QLabel(QStringLiteral("Schedule Type (1= 0n  0=Off)"), p);
        scheduleLabel_->setObjectName(QStringLiteral("Label4(7)"));
        bdat_[9]->setToolTip(QStringLiteral("Enter Schedule 1- 12"));
        g->addWidget(scheduleLabel_, 2, 0);
        g->addWidget(bdat_[9], 2, 1);
        g->addWidget(new QLabel(QStringLiteral("Decimal Position"), p), 3, 0);
        digit_ = new QComboBox(p);
        digit_->setObjectName(QStringLiteral("digit"));
        digit_->setEditable(true);
        digit_->setInsertPolicy(QComboBox::NoInsert);
        g->addWidget(digit_, 3, 1);
        const char* labels[] = {"X", "Y ", "Width", "Height"};
        for (int i = 0; i < 4; ++i) {
            // Two fields per row from row 4 on. For i = 3 (Height), the row is 4 + 3/2 = 5, the
            // label goes in column (3%2)*2 = 2 and the box in column 3.
            g->addWidget(new QLabel(QString::fromLatin1(labels[i]), p), 4 + i / 2, (i % 2) * 2);
            g->addWidget(bdat_[static_cast<std::size_t>(5 + i)], 4 + i / 2, (i % 2) * 2 + 1);
        }
        rpos_ = new QLabel(p);
        rpos_->setObjectName(QStringLiteral("rpos"));
        rpos_->setToolTip(QStringLiteral("Record Position"));
        g->addWidget(rpos_, 6, 0);
        auto* def = button(QStringLiteral("Default Settings"), "defaultbut", p);
        connect(def, &QPushButton::clicked, this, [this] { defaultbut_Click(); });
        g->addWidget(def, 6, 1);
        auto* prev = button(QStringLiteral("<----"), "prevlabel", p);
        prev->setToolTip(QStringLiteral("Previous AI Label"));
        connect(prev, &QPushButton::clicked, this, [this] { prevlabel_Click(); });
        auto* next = button(QStringLiteral("---->"), "nextlabel", p);
        next->setToolTip(QStringLiteral("Next AI Label"));
        connect(next, &QPushButton::clicked, this, [this] { nextlabel_Click(); });
        g->addWidget(prev, 6, 2);
        g->addWidget(next, 6, 3);
    }
    // The schedule prompt and box 9 start hidden, and labeltype_Click hides them again on every
    // type change.
    scheduleLabel_->hide();
    bdat_[9]->hide();
    right->addWidget(pages);

    auto* buttons = new QHBoxLayout;
    addnew_ = button(QStringLiteral("Add New"), "addnew", w);
    deletelabel_ = button(QStringLiteral("Delete"), "deletelabel", w);
    aigenerate_ = button(QStringLiteral("Create Label"), "aigenerate", w);
    saveall_ = button(QStringLiteral("&Save To File"), "saveall", w);
    auto* close = button(QStringLiteral("&Close"), "Close", w);
    aigenerate_->setEnabled(false);
    saveall_->setEnabled(false);
    for (QPushButton* b : {addnew_, deletelabel_, aigenerate_, saveall_, close})
        buttons->addWidget(b);
    right->addLayout(buttons);
    top->addLayout(right, 1);

    // activated fires only when the user picks an entry, so a type set from code must be followed
    // by an explicit labeltype_Click(), as Form_Load does.
    connect(labeltype_, &QComboBox::activated, this, [this] { labeltype_Click(); });
    connectListClick(buttondat_, this, [this](int row) { buttondat_Click(row); });
    connect(browsebut_, &QPushButton::clicked, this, [this] { browsebut_Click(); });
    connect(addnew_, &QPushButton::clicked, this, [this] { addnew_Click(); });
    connect(deletelabel_, &QPushButton::clicked, this, [this] { deletelabel_Click(); });
    connect(aigenerate_, &QPushButton::clicked, this, [this] { aigenerate_Click(); });
    connect(saveall_, &QPushButton::clicked, this, [this] { saveall_Click(); });
    connect(close, &QPushButton::clicked, this, [this] { Close_Click(); });
    return w;
}

void GraphicEdit::controlsReleased()
{
    // Runs once the form's widgets are gone; every widget pointer is cleared, so typeIndex() and
    // the isLoaded() checks are the guards against stale controls.
    labeltype_ = digit_ = nullptr;
    buttondat_ = nullptr;
    tabinfo_.fill(nullptr);
    bdat_.fill(nullptr);
    xadj_ = yadj_ = nullptr;
    pointPrompt_ = scheduleLabel_ = rpos_ = nullptr;
    addnew_ = deletelabel_ = aigenerate_ = saveall_ = browsebut_ = nullptr;
}

QLineEdit* GraphicEdit::bdat(int i)
{
    // form() is reached before the array is read, as in labeltype() and digit(). An index outside
    // 0..9 gives nullptr, which setBox() then ignores.
    form();
    return i >= 0 && i < 10 ? bdat_[static_cast<std::size_t>(i)] : nullptr;
}

QComboBox* GraphicEdit::labeltype()
{
    form();
    return labeltype_;
}

QComboBox* GraphicEdit::digit()
{
    form();
    return digit_;
}

int GraphicEdit::typeIndex()
{
    // Returns -1 while the form is not loaded, the same value an empty combo reports.
    return isLoaded() ? labeltype_->currentIndex() : -1;
}

void GraphicEdit::setBox(int i, const QString& text)
{
    if (QLineEdit* b = bdat(i))
        b->setText(text);
}

void GraphicEdit::Form_Load()
{
    if (!form1().iconpath.isEmpty())
        form()->setWindowIcon(QIcon(readUserPicture(form1().iconpath)));
    // Graphic reloads its button captions first, so the list built next shows the same captions.
    graphic().ldbuttontxt();
    fillButtonList();
    // The boxes start empty: no element is loaded.
    shown_ = Element();
    // Zero here means no element record is loaded; gdbsave() and aigenerate_Click() set it to the
    // record they stored.
    loaded_ = 0;
    // Every save writes the adjustment factors: they start as the file has them.
    xadj_->setText(graphic().file().record(kXAdjustRecord));
    yadj_->setText(graphic().file().record(kYAdjustRecord));
    tabinfo_[0]->show();
    tabinfo_[1]->hide();
    // loadtypes
    for (const TypeEntry& t : typeEntries())
        labeltype_->addItem(QString::fromLatin1(t.entry));
    digit_->addItems(numberFormats());
    digit_->setCurrentIndex(-1);
    // Opens on the button-setup type, so the screen-button page shows and all entry boxes stay
    // disabled until a screen is chosen in the list.
    labeltype_->setCurrentIndex(kTypeSetupButtons);
    labeltype_Click();
    placement().attach();
}

bool GraphicEdit::Form_QueryUnload(UnloadMode)
{
    Graphic& g = graphic();
    // Hides Graphic's two Label5 captions when the editor closes, and only if the Graphic form is
    // loaded; closing is never refused.
    if (g.isLoaded())
        for (int i = 0; i < 2; ++i)
            if (auto* l = g.form()->findChild<QLabel*>(indexed("Label5", i)))
                l->hide();
    return true;
}

void GraphicEdit::fillButtonList()
{
    if (!isLoaded())
        return;
    // Keeps the selected row across the rebuild. A screen whose caption record is empty is listed
    // as "Button N", so screen 5 with no caption shows "Button 5".
    const int row = buttondat_->currentRow();
    buttondat_->clear();
    for (int s = 0; s < kScreens; ++s) {
        const QString caption = graphic().file().record(s);
        buttondat_->addItem(caption.isEmpty() ? QStringLiteral("Button ") + QString::number(s) : caption);
    }
    buttondat_->setCurrentRow(row);
}

// A single switch for all ten boxes together with Save, Browse and Delete; Add New and Create
// Label are set separately by their own handlers.
void GraphicEdit::setEntryControls(bool on)
{
    for (QLineEdit* b : bdat_)
        b->setEnabled(on);
    saveall_->setEnabled(on);
    browsebut_->setEnabled(on);
    deletelabel_->setEnabled(on);
}

void GraphicEdit::enbtext()
{
    form();
    setEntryControls(true);
}

void GraphicEdit::disenbtext()
{
    form();
    setEntryControls(false);
}

void GraphicEdit::labeltype_Click()
{
    const int i = labeltype_->currentIndex();
    // Index 0 and the button-setup index both show the screen-button page. Indexes 2 and up within
    // typeEntries() select an element type and set Graphic::typedata to its tag. Any other index
    // leaves the pages as they are.
    if (i == 0 || i == kTypeSetupButtons) {
        tabinfo_[0]->show();
        tabinfo_[1]->hide();
        scheduleLabel_->hide();
        bdat_[9]->hide();
    } else if (i >= 2 && i < static_cast<int>(typeEntries().size())) {
        const TypeEntry& t = typeEntries()[static_cast<std::size_t>(i)];
        graphic().typedata = QString::fromLatin1(t.tag);
        tabinfo_[1]->show();
        tabinfo_[0]->hide();
        pointPrompt_->setText(QString::fromLatin1(t.prompt));
        scheduleLabel_->hide();
        bdat_[9]->hide();
    }
    // Every type change disables the entry boxes; a new choice in the button list enables them
    // again.
    disenbtext();
}

void GraphicEdit::loadeditbox(const Element& e)
{
    shown_ = e;
    // Field 10 is the element's own record number; a negative value is clamped to 0, which means
    // no element is loaded.
    loaded_ = std::max(0, static_cast<int>(numval(e[10])));
    // Pairs of {box, element field}: name is field 3, board is 4, point is 5, X, Y, Width and
    // Height are 6 to 9, and schedule is field 11. Field 10 goes to rpos_ and field 12 to the
    // digit combo.
    const int map[][2] = {{0, 3}, {3, 4}, {4, 5}, {5, 6}, {6, 7}, {7, 8}, {8, 9}, {9, 11}};
    for (const auto& m : map)
        bdat_[static_cast<std::size_t>(m[0])]->setText(e[m[1]]);
    rpos_->setText(e[10]);
    digit_->setEditText(e[12]);
}

void GraphicEdit::buttondat_Click(int index)
{
    if (index < 0 || index >= kScreens)
        return;
    Graphic& g = graphic();
    // Pressing Graphic's selector for the chosen screen makes the picture behind the editor follow
    // the list selection.
    if (g.isLoaded())
        g.selector(index)->click();
    editscreen = index;
    // Boxes are editable only in button-setup mode; for an element type they stay disabled until
    // Add New.
    if (labeltype_->currentIndex() == kTypeSetupButtons)
        enbtext();
    else
        disenbtext();
    // Guards the two setText calls below, whose textChanged would otherwise rewrite the caption
    // and picture records with the same text.
    loading_ = true;
    bdat_[1]->setText(g.file().record(index));
    bdat_[2]->setText(g.file().record(kPictureRecord + index));
    // The adjustment factors are stored once, not per screen, so they are reloaded only when
    // screen 0 is chosen.
    if (index == 0) {
        xadj_->setText(g.file().record(kXAdjustRecord));
        yadj_->setText(g.file().record(kYAdjustRecord));
    }
    loading_ = false;
    // When this screen has no element of the current tag, the element boxes keep whatever they
    // held before.
    const std::optional<Element> e = firstElement(g.file(), g.typedata, index);
    if (e && labeltype_->currentIndex() >= 2)
        loadeditbox(*e);
}

ElementEdit GraphicEdit::currentEdit()
{
    ElementEdit e;
    e.editscreen = editscreen;
    e.typedata = graphic().typedata;
    for (int i = 0; i < 10; ++i)
        e.bdat[static_cast<std::size_t>(i)] = bdat_[static_cast<std::size_t>(i)]->text();
    e.digit = digit_->currentText();
    e.increcord = graphic().increcord;
    const int t = labeltype_->currentIndex();
    // True only for element types; index 0 and the button-setup index produce a button-page edit.
    e.elementType = t >= 2 && t < static_cast<int>(typeEntries().size());
    e.loadedRecord = loaded_;
    e.xadj = xadj_->text();
    e.yadj = yadj_->text();
    return e;
}

bool GraphicEdit::gdbsave()
{
    form();
    Graphic& g = graphic();
    QString message;
    // The file returns no value on failure, with the reason in message. A non-zero value is the
    // record written, which becomes the loaded element. Zero leaves loaded_, shown_ and rpos_
    // unchanged.
    const std::optional<int> stored = g.file().save(currentEdit(), &message);
    if (!stored) {
        Dialogs::message(message, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    g.increcord = false;
    if (*stored) {
        loaded_ = *stored;
        shown_ = splitElement(g.file().record(*stored));
        rpos_->setText(QString::number(*stored));
    }
    return true;
}

void GraphicEdit::defaultbut_Click()
{
    EditBoxes b;
    QString digit;
    // Only X, Y, Width, Height and the decimal format take defaults for the current type; name,
    // board and point keep their text.
    defaultSettings(b, digit, labeltype_->currentIndex());
    for (int i = 5; i <= 8; ++i)
        bdat_[static_cast<std::size_t>(i)]->setText(b[static_cast<std::size_t>(i)]);
    digit_->setEditText(digit);
}

void GraphicEdit::addnew_Click()
{
    Graphic& g = graphic();
    // Clears name, board, point and geometry, but keeps caption, picture and schedule. The
    // geometry is refilled at once from the defaults. Add New and Delete stay disabled until
    // Create Label succeeds.
    g.scontrol = false;
    enbtext();
    aigenerate_->setEnabled(true);
    saveall_->setEnabled(false);
    for (int i : {0, 3, 4, 5, 6, 7, 8})
        bdat_[static_cast<std::size_t>(i)]->clear();
    g.increcord = true;
    bdat_[0]->setFocus();
    defaultbut_Click();
    addnew_->setEnabled(false);
    deletelabel_->setEnabled(false);
}

void GraphicEdit::aigenerate_Click()
{
    Graphic& g = graphic();
    if (g.dupchk(bdat_[0]->text())) {
        Dialogs::message(QStringLiteral("Duplicate Name..Try Again!"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    // Every field is checked before anything changes, so that no
    // half-filled element can be saved.
    EditBoxes b;
    for (int i = 0; i < 10; ++i)
        b[static_cast<std::size_t>(i)] = bdat_[static_cast<std::size_t>(i)]->text();
    // Any empty box among the ten stops the creation with a message before any record or box
    // changes.
    if (firstEmptyField(b) >= 0) {
        Dialogs::message(QStringLiteral("You Must Fill In All Text Boxes"), MsgButtons::Ok, MsgIcon::Critical);
        return;
    }
    if (bdat_[9]->text().isEmpty())
        bdat_[9]->setText(QStringLiteral("0"));
    ElementEdit e = currentEdit();
    e.elementType = true;
    // The record the new element is read back from is taken from recordnum before generate() runs.
    // A recordnum of 100 or less gives kFirstElementRecord, so 100 maps to kFirstElementRecord and
    // 150 maps to 150.
    const int record = g.recordnum() <= 100 ? kFirstElementRecord : g.recordnum();
    // When generate() fails, the buttons stay in their Add New state and increcord stays set.
    if (!g.generate(e))
        return;
    g.increcord = false;
    addnew_->setEnabled(true);
    deletelabel_->setEnabled(true);
    aigenerate_->setEnabled(false);
    saveall_->setEnabled(true);
    loaded_ = record;
    shown_ = splitElement(g.file().record(record));
    rpos_->setText(QString::number(record));
    fillButtonList();
}

void GraphicEdit::deletelabel_Click()
{
    Graphic& g = graphic();
    // The record is read before anything changes, because the "*" texts below only mark the boxes
    // and the record number must be the loaded element's. Graphic::typedata stays "Deleted" until
    // the next labeltype_Click sets a tag.
    const int record = loaded_;
    bdat_[0]->setText(QStringLiteral("*"));
    g.typedata = QStringLiteral("Deleted");
    for (int i = 3; i <= 8; ++i)
        bdat_[static_cast<std::size_t>(i)]->setText(QStringLiteral("*"));
    if (entryBoxKind(labeltype_->currentIndex()) == BoxKind::None) {
        // No element is chosen: the press saves what the button page holds.
        saveall_Click();
        return;
    }
    // Removes the box and rewrites the element's own record as deleted.
    g.deleteElement(record);
    fillButtonList();
}

void GraphicEdit::saveall_Click()
{
    if (gdbsave()) {
        // Only a successful save refreshes Graphic's captions and the list, so a failed save
        // leaves both as they were.
        graphic().ldbuttontxt();
        fillButtonList();
    }
}

void GraphicEdit::nextlabel_Click()
{
    // Stepping between labels is left entirely to placement(), which was attached in Form_Load.
    placement().nextlab();
}

void GraphicEdit::prevlabel_Click()
{
    placement().prevlab();
}

void GraphicEdit::browsebut_Click()
{
    const QString name = Dialogs::openFile(QStringLiteral("Open File"), QStringLiteral("All Pictures(*.*)|*.* "), {},
                                           QStringLiteral("*.*"));
    // A cancelled dialog keeps the picture the screen has.
    if (name.isEmpty())
        return;
    // Setting the path fires textChanged with loading_ clear, so the picture record of editscreen
    // is written at once.
    bdat_[2]->setText(name);
}

} // namespace tvx
