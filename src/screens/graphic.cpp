#include "screens/graphic.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/livedata.h"
#include "app/openers.h"
#include "app/openjob.h"
#include "common/command.h"
#include "common/dialogs.h"
#include "common/numtext.h"
#include "common/userfile.h"
#include "common/showtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QGuiApplication>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScopedValueRollback>
#include <QTimer>
#include <QValidator>
#include <cmath>

namespace tvx {

using namespace screens;

namespace {

constexpr int px(double twips)
{
    return static_cast<int>(twips / 15);
}

QString indexed(const char* name, int i)
{
    return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(i) + QLatin1Char(')');
}

// Pictures larger than this are not loaded.
constexpr qint64 kMaxPictureBytes = 32 * 1024 * 1024;

// Stands in for the status window while none is registered.
class NoLiveData : public livedata::LiveData {
public:
    std::optional<QString> variable(const QString&) override { return std::nullopt; }
    bool setVariable(const QString&, const QString&) override { return false; }
    livedata::Field field(const QString&) override { return {}; }
    bool run(const QString&) override { return false; }
    void getschedule(QStringList&, QStringList&) override {}
    int boardFileCount() override { return 0; }
    void setTimerEnabled(bool) override {}
    bool timerEnabled() override { return false; }
    void setTimerInterval(int) override {}
    bool isVisible() override { return false; }
    void releaseIfHidden() override {}
};

livedata::LiveData& live()
{
    static NoLiveData none;
    livedata::LiveData* p = livedata::liveData();
    return p ? *p : none;
}

QString colourSheet(int rgb)
{
    return QStringLiteral("background-color: rgb(%1,%2,%3);").arg(rgb & 0xFF).arg((rgb >> 8) & 0xFF).arg((rgb >> 16) & 0xFF);
}

// The boxes the user types into: entry boxes and logic-variable boxes. A
// value a read shows is shown whole, however long; what the user types is
// held to `limit` characters (five in a logic-variable box, six in an entry
// box). The box knows whether the user has changed it since a read last
// showed a value in it. Logic-variable boxes select their whole text when
// they get the focus.
class ValueEntry : public QLineEdit {
public:
    ValueEntry(QWidget* parent, int limit, bool selectOnFocus)
        : QLineEdit(parent), limit_(new TypedLength(limit, this)), selectOnFocus_(selectOnFocus)
    {
        setValidator(limit_);
        connect(this, &QLineEdit::textEdited, this, [this] { typed_ = true; });
    }
    void showValue(const QString& text)
    {
        limit_->shown = text;
        typed_ = false;
        showText(this, text);
    }
    // The user has typed in the box since a value was last shown.
    bool userTyped() const { return typed_; }
    // What the box holds is not the value last shown: typed, or put there
    // otherwise.
    bool changed() const { return typed_ || text() != limit_->shown; }

protected:
    void focusInEvent(QFocusEvent* e) override
    {
        QLineEdit::focusInEvent(e);
        if (selectOnFocus_)
            QTimer::singleShot(0, this, &QLineEdit::selectAll);
    }

private:
    // An edit that would make the text longer than the limit is refused,
    // unless it leaves the value last shown.
    struct TypedLength : QValidator {
        TypedLength(int n, QObject* parent) : QValidator(parent), limit(n) {}
        int limit;
        QString shown;
        State validate(QString& input, int&) const override
        {
            return input.size() <= limit || input == shown ? Acceptable : Invalid;
        }
    };
    TypedLength* limit_;
    bool selectOnFocus_;
    bool typed_ = false;
};

} // namespace

class Graphic::Boxes : public BoxAccess {
public:
    explicit Boxes(Graphic& g) : g_(g) {}
    bool hasBox(int index) override { return g_.boxes_.count(index) != 0; }
    QString text(int index) override { return hasBox(index) ? g_.boxes_[index]->text() : QString(); }
    bool typed(int index) override
    {
        const ValueEntry* e = entry(index);
        return !e || e->changed();
    }
    bool keeps(int index) override
    {
        // Once Edit is pressed, a box the user has typed in keeps it: a
        // refresh tick that was under way shows nothing over it.
        const ValueEntry* e = entry(index);
        return e && g_.gflg && e->userTyped();
    }
    void show(int index, const Shown& v) override
    {
        if (!hasBox(index) || keeps(index))
            return;
        QLineEdit* b = g_.boxes_[index];
        if (ValueEntry* e = entry(index))
            e->showValue(v.text);
        else
            showText(b, v.text);
        // A colour once given stays until another comes; a style sheet is
        // costly to apply, so only a new colour is.
        if (v.colour && b->property("colourShown") != QVariant(*v.colour)) {
            b->setProperty("colourShown", *v.colour);
            b->setStyleSheet(colourSheet(*v.colour));
        }
    }

private:
    ValueEntry* entry(int index) { return hasBox(index) ? dynamic_cast<ValueEntry*>(g_.boxes_[index]) : nullptr; }
    Graphic& g_;
};

Graphic& graphic()
{
    return win<Graphic>();
}

namespace {
// The job open now (none: empty).
QString openJob()
{
    return form1().jobstat ? openjob().jobpath : QString();
}

// The link and the job open now.
QString linkAndJob()
{
    const Form1& f = form1();
    return QString::number(form6().connection()) + QLatin1Char(' ') + QString::number(f.online) +
           QLatin1Char(' ') + openJob();
}
} // namespace

Graphic::Graphic() : Window(QString::fromLatin1(kName))
{
    command::onMomentChange(this, [this] { linkOrJobChanged(); });
}

void Graphic::linkOrJobChanged()
{
    const QString now = linkAndJob();
    if (now == readOver_)
        return;
    readOver_ = now;
    // An edit in progress on the screens of the job open now goes on through
    // a link hung up, lost or connected anew: what the user typed is the
    // job's, and the Send reads each board over the link of the Send and
    // lays only the boxes typed over that board's own values.
    const bool editing = isLoaded() && edit_ && gflg && !sending_ && !sendWaiting_ &&
                         edit_->text() == QLatin1String("Send To Controller");
    if (editing && openJob() == screensJob_)
        return;
    // Otherwise no board is written from what was read over the old link
    // (its marks go) nor with what was typed for another job (the edit
    // ends, and the boxes show the boards' values again with the next
    // reads).
    session_.clearwriteboards();
    session_.clrchanged();
    if (editing)
        endSend();
    // The screens are those of the job they were read from: with another
    // job (or none) open, the window and its element editor close. A send
    // under way stops at its next board and the window closes after it.
    if (isLoaded() && openJob() != screensJob_ && !sending_)
        closeForAnotherJob();
}

void Graphic::closeForAnotherJob()
{
    if (Window* editor = WindowRegistry::instance().find(QStringLiteral("graphicedit")))
        if (editor->isLoaded())
            editor->unload(UnloadMode::Code);
    unload(UnloadMode::Code);
}
Graphic::~Graphic() = default;

QWidget* Graphic::createForm()
{
    auto* w = new QMainWindow;
    w->setWindowTitle(QStringLiteral("Graphics View"));
    auto* central = new QWidget(w);
    w->setCentralWidget(central);

    QMenuBar* bar = w->menuBar();
    QMenu* editMenu = bar->addMenu(QStringLiteral("Edit Graphics"));
    QAction* buttons = editMenu->addAction(QStringLiteral("Edit Graphics"));
    buttons->setObjectName(QStringLiteral("mnubuttons"));
    // The element editor opens once the line is free, as a menu's window does.
    connect(buttons, &QAction::triggered, this, [this] {
        command::run(
            [this] {
                if (isLoaded())
                    mnubuttons_Click();
            },
            {}, {QStringLiteral("Edit Graphics"), QStringLiteral("graphic:mnubuttons"), {}});
    });
    QAction* exit = bar->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuexit"));
    connect(exit, &QAction::triggered, this, [this] { mnuexit_Click(); });
    QMenu* mode = bar->addMenu(QStringLiteral("Graphics Mode"));
    mnuprogmode_ = mode->addAction(QStringLiteral("Programming Mode"));
    mnuprogmode_->setObjectName(QStringLiteral("mnuprogmode"));
    mnuprogmode_->setCheckable(true);
    connect(mnuprogmode_, &QAction::triggered, this, [this] { mnuprogmode_Click(); });
    mnustatmode_ = mode->addAction(QStringLiteral("Status Mode"));
    mnustatmode_->setObjectName(QStringLiteral("mnustatmode"));
    mnustatmode_->setCheckable(true);
    mnustatmode_->setChecked(true);
    connect(mnustatmode_, &QAction::triggered, this, [this] { mnustatmode_Click(); });

    picture1_ = new QWidget(central);
    picture1_->setObjectName(QStringLiteral("picture1"));
    picture1_->setAutoFillBackground(true);
    picture1_->setStyleSheet(QStringLiteral("#picture1 { background-color: #c0c0c0; }"));
    picture1_->setAttribute(Qt::WA_StyledBackground, true);
    picture1_->move(px(120), px(120));

    image1_ = new QLabel(picture1_);
    image1_->setObjectName(QStringLiteral("imagedat"));
    image1_->setScaledContents(true);
    image1_->move(0, 0);

    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(picture1_);
        l->setObjectName(indexed("Label5", i));
        l->setStyleSheet(QStringLiteral("color: white;"));
        l->setToolTip(i == 0 ? QStringLiteral("X coordinate") : QStringLiteral("Y coordinate"));
        l->setGeometry(px(i == 0 ? 120 : 960), 0, px(800), px(255));
        l->hide();
        label5_[static_cast<std::size_t>(i)] = l;
    }
    varbox0_ = new ValueEntry(picture1_, 5, true);
    varbox0_->setObjectName(indexed("varbox", 0));
    varbox0_->setGeometry(px(3240), px(2400), px(855), px(285));
    varbox0_->hide();
    connect(varbox0_, &QLineEdit::textChanged, this, [this] {
        varbox0_->setCursorPosition(static_cast<int>(varbox0_->text().size()));
        session_.varchanged[0] = true;
    });

    frame1_ = new QGroupBox(QStringLiteral(" Selector"), central);
    frame1_->setObjectName(QStringLiteral("Frame1"));
    for (int i = 0; i <= 33; ++i) {
        auto* b = new QPushButton(frame1_);
        b->setObjectName(indexed("SSCommand1", i));
        b->setAutoDefault(false);
        b->setGeometry(px(120), px(360 + 240 * i), px(1455), px(255));
        if (i == 33)
            b->setText(QStringLiteral("&Exit"));
        command::connectPress(b, this, [this, i] { SSCommand1_Click(i); });
        ssCommand1_[static_cast<std::size_t>(i)] = b;
    }

    edit_ = new QPushButton(QStringLiteral("&Edit"), central);
    edit_->setObjectName(QStringLiteral("edit"));
    edit_->setAutoDefault(false);
    edit_->setEnabled(false);
    edit_->setGeometry(px(120), 0, px(1935), px(375));
    connect(edit_, &QPushButton::clicked, this, [this] { edit_Click(); });

    gpdone_ = new QPushButton(QStringLiteral("&Exit"), central);
    gpdone_->setObjectName(QStringLiteral("gpdone"));
    gpdone_->setAutoDefault(false);
    connect(gpdone_, &QPushButton::clicked, this, [this] { gpdone_Click(); });
    return w;
}

void Graphic::controlsReleased()
{
    boxes_.clear();
    picture1_ = nullptr;
    image1_ = nullptr;
    frame1_ = nullptr;
    ssCommand1_.fill(nullptr);
    edit_ = gpdone_ = nullptr;
    label5_.fill(nullptr);
    varbox0_ = nullptr;
    mnuprogmode_ = mnustatmode_ = nullptr;
}

void Graphic::openfile()
{
    const QString path = GraphicsFile::pathFor(openjob().jobpath);
    form()->setWindowTitle(QStringLiteral("Graphic View   ") + path);
    FileError e;
    if (!file_.open(path, &e)) {
        const QString known = e.knownText();
        Dialogs::message(known.isEmpty() ? QStringLiteral("File Error  ") + QString::number(e.number) +
                                               QStringLiteral("  ") + e.description
                                         : known,
                         MsgButtons::Ok, MsgIcon::Critical);
    }
}

void Graphic::Form_Load()
{
    readOver_ = linkAndJob();
    screensJob_ = openJob();
    openfile();
    ldbuttontxt();
    session_.saveflg = false;
    scontrol = true;

    // The window fills the desktop's work area; the selector sits right of the picture.
    QRect area(0, 0, 800, 600);
    if (QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    // The work area holds the window with its frame.
    auto* w = static_cast<QMainWindow*>(form());
    const QMargins frame = frameMargins(w);
    const int width = (area.width() - frame.left() - frame.right()) * 15;
    const int height = (area.height() - frame.top() - frame.bottom()) * 15 - 490;
    w->resize(px(width), px(height));
    const int pw = width - 2100, ph = height - 900;
    picture1_->resize(px(pw), px(ph));
    image1_->resize(picture1_->size());
    // The Exit button sits under the selector, inside the window.
    frame1_->setGeometry(px(pw + 200), px(120), px(1695), px(ph - 500));
    gpdone_->setGeometry(px(pw + 200), px(ph - 300), px(1335), px(375));
    w->setWindowTitle(QStringLiteral("Graphic View      Picture Width = ") + QString::number(pw) + QStringLiteral("  ") +
                      QStringLiteral("   Picture Height = ") + QString::number(ph) + QStringLiteral(" "));
    w->move(0, 0);
    for (QLabel* l : label5_)
        l->move(l->x(), px(ph - 400));
    edit_->move(px(240), px(120 + ph - 800));
    edit_->raise();
    // Green; disabled, its caption is dark grey rather than the style's pale
    // grey, which cannot be read on green.
    edit_->setStyleSheet(QStringLiteral("QPushButton { %1 } QPushButton:disabled { color: rgb(80,80,80); }")
                             .arg(colourSheet(65280)));

    increcord = false;
    screenbuilt_.fill(false);
    screenbuilt_[0] = true;
    buildscreen(0);
    SSCommand1_Click(0);
    live().setTimerInterval(live().isVisible() ? 1500 : 1000);
}

bool Graphic::Form_QueryUnload(UnloadMode)
{
    // A send to the boards runs to its end in view: the window shows how it
    // went, and nothing is left half written by a close.
    if (sending_) {
        Dialogs::beep();
        return false;
    }
    return true;
}

void Graphic::Form_Unload()
{
    form6().flush = 1;
    live().setTimerEnabled(false);
    form6().timeout = static_cast<std::int32_t>(form6().tdelay);
    screenbuilt_.fill(false);
    gflg = false;
    live().releaseIfHidden();
}

void Graphic::ldbuttontxt()
{
    for (int s = 0; s < kScreens; ++s) {
        if (isLoaded())
            ssCommand1_[static_cast<std::size_t>(s)]->setText(file_.record(s));
        screenpicture_[static_cast<std::size_t>(s)] = file_.record(kPictureRecord + s);
    }
}

bool Graphic::loadPicture(const QString& path)
{
    if (path.isEmpty()) {
        image1_->clear();
        return true;
    }
    QString error;
    QByteArray bytes;
    FileError e;
    if (!readUserFile(path, kMaxPictureBytes, bytes, &e))
        error = e.number == 53 ? QStringLiteral("Graphics File not Found ")
                               : QStringLiteral("File Error  ") + QString::number(e.number) + QStringLiteral("  ") +
                                     e.description;
    QImage img;
    if (error.isEmpty()) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer, QFileInfo(path).suffix().toLower().toLatin1());
        if (!reader.read(&img))
            error = QStringLiteral("File Error  481  Invalid picture");
    }
    if (!error.isEmpty()) {
        Dialogs::message(error, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    image1_->setPixmap(QPixmap::fromImage(img));
    return true;
}

void Graphic::SSCommand1_Click(int index)
{
    if (index < 0 || index > 33)
        return;
    form6().flush = 1;
    session_.clearwriteboards();
    live().run(QStringLiteral("displayclr"));
    for (int i = 0; i < kScreens; ++i)
        ssCommand1_[static_cast<std::size_t>(i)]->setEnabled(i != index);
    session_.shownscreen = index;
    live().setTimerEnabled(true);
    session_.boardscan();
    if (index < kScreens) {
        if (!loadPicture(screenpicture_[static_cast<std::size_t>(index)]))
            return;
        if (!screenbuilt_[static_cast<std::size_t>(index)]) {
            screenbuilt_[static_cast<std::size_t>(index)] = true;
            buildscreen(index);
        }
        makevisible(index);
        return;
    }
    form6().flush = 1;
    unload(UnloadMode::Code);
}

void Graphic::buildscreen(int snum)
{
    file_.forEachElement([&](int r, const Element& e) {
        if (numval(e[1]) != snum)
            return;
        int left = static_cast<int>(roundEven(numval(e[6])));
        int top = static_cast<int>(roundEven(numval(e[7])));
        QString name = e[3];
        makeailabel(left, top, static_cast<int>(roundEven(numval(e[8]))), static_cast<int>(roundEven(numval(e[9]))),
                    name, e.tag(), r);
    });
}

void Graphic::makevisible(int vnum)
{
    std::array<bool, kScreens> rebuild{};
    file_.forEachElement([&](int r, const Element& e) {
        if (boxKind(e.tag()) == BoxKind::None)
            return;
        const double s = numval(e[1]);
        if (s != vnum) {
            const int si = e.screen();
            if (si >= 0 && screenbuilt_[static_cast<std::size_t>(si)]) {
                removeBox(r);
                rebuild[static_cast<std::size_t>(si)] = true;
            }
        } else if (screenbuilt_[static_cast<std::size_t>(vnum)]) {
            if (QLineEdit* b = box(r))
                b->show();
        }
    });
    for (int s = 0; s < kScreens; ++s)
        if (rebuild[static_cast<std::size_t>(s)])
            screenbuilt_[static_cast<std::size_t>(s)] = false;
}

QLineEdit* Graphic::box(int record) const
{
    auto it = boxes_.find(record - kFirstElementRecord);
    return it == boxes_.end() ? nullptr : it->second;
}

QLineEdit* Graphic::box(int record, BoxKind kind) const
{
    QLineEdit* b = box(record);
    return b && b->property("boxkind").toInt() == static_cast<int>(kind) ? b : nullptr;
}

QPushButton* Graphic::selector(int index) const
{
    return index >= 0 && index <= 33 ? ssCommand1_[static_cast<std::size_t>(index)] : nullptr;
}

bool Graphic::makeailabel(int& left, int& top, int width, int height, QString& name, const QString& tag, int record)
{
    if (name.isEmpty())
        return false;
    name = boxName(name, tag);
    const BoxKind kind = boxKind(tag);
    if (kind == BoxKind::None || record < kFirstElementRecord || record > kLastElementRecord)
        return false;
    if (!isLoaded())
        return false;
    const int index = record - kFirstElementRecord;
    if (file_.xadjust > 0)
        left = static_cast<int>(roundEven(left * file_.xadjust));
    if (file_.yadjust > 0)
        top = static_cast<int>(roundEven(top * file_.yadjust));
    QLineEdit* b = nullptr;
    if (kind == BoxKind::Logic) {
        if (boxes_.count(index))
            return false;
        if (index == 0) {
            b = varbox0_;
        } else {
            b = new ValueEntry(picture1_, 5, true);
            b->setObjectName(indexed("varbox", index));
            connect(b, &QLineEdit::textChanged, this, [this, b, index] {
                b->setCursorPosition(static_cast<int>(b->text().size()));
                session_.varchanged[static_cast<std::size_t>(index)] = true;
            });
        }
        b->setToolTip(name);
    } else {
        // A run-time text box is named by the box name, which must be a
        // control name; logic-variable boxes only carry it as a tool tip.
        const QString objectName = name.trimmed();
        static const QRegularExpression valid(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (!valid.match(objectName).hasMatch()) {
            Dialogs::message(QStringLiteral("Invalid Label Name No Spaces Allowed"), MsgButtons::Ok, MsgIcon::Critical);
            return false;
        }
        // A name another control already has gets no box of its own.
        if (boxes_.count(index) || form()->findChild<QWidget*>(objectName))
            return false;
        if (kind == BoxKind::Value) {
            b = new QLineEdit(picture1_);
            b->setReadOnly(true);
            b->setFocusPolicy(Qt::NoFocus);
        } else {
            b = new ValueEntry(picture1_, 6, false);
        }
        b->setObjectName(objectName);
        b->setToolTip(name);
    }
    b->setGeometry(px(left), px(top), std::max(1, px(width)), std::max(1, px(height)));
    b->setAlignment(Qt::AlignCenter);
    QFont f = b->font();
    f.setPointSize(8);
    b->setFont(f);
    b->setStyleSheet(QStringLiteral("background-color: palette(button);"));
    {
        const QSignalBlocker block(b);
        if (auto* e = dynamic_cast<ValueEntry*>(b))
            e->showValue(QStringLiteral("NA"));
        else
            b->setText(QStringLiteral("NA"));
    }
    b->setProperty("boxkind", static_cast<int>(kind));
    b->raise();
    b->show();
    boxes_[index] = b;
    return true;
}

void Graphic::removeBox(int record)
{
    const int index = record - kFirstElementRecord;
    auto it = boxes_.find(index);
    if (it == boxes_.end())
        return;
    QLineEdit* b = it->second;
    boxes_.erase(it);
    if (b == varbox0_) {
        b->hide();
        return;
    }
    b->hide();
    b->deleteLater();
    b->setObjectName(QString());
}

bool Graphic::dupchk(const QString& name)
{
    dupflg = false;
    file_.forEachElement([&](int, const Element& e) {
        if (e[3] == name)
            dupflg = true;
    });
    return dupflg;
}

bool Graphic::generate(const ElementEdit& edit)
{
    const int record = file_.recordnum <= 100 ? 101 : file_.recordnum;
    if (record > kLastElementRecord) {
        Dialogs::message(GraphicsFile::fullText(), MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    ElementEdit e = edit;
    e.increcord = true;
    QString message;
    const std::optional<int> stored = file_.save(e, &message);
    if (!stored) {
        Dialogs::message(message, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    typedata = e.typedata;
    if (isLoaded() && e.editscreen == session_.shownscreen && *stored) {
        int left = static_cast<int>(roundEven(numval(e.bdat[5])));
        int top = static_cast<int>(roundEven(numval(e.bdat[6])));
        QString name = e.bdat[0];
        makeailabel(left, top, static_cast<int>(roundEven(numval(e.bdat[7]))),
                    static_cast<int>(roundEven(numval(e.bdat[8]))), name, e.typedata, *stored);
    }
    ldbuttontxt();
    scontrol = true;
    return true;
}

bool Graphic::deleteElement(int record)
{
    QString message;
    if (!file_.deleteElement(record, &message)) {
        if (!message.isEmpty())
            Dialogs::message(message, MsgButtons::Ok, MsgIcon::Critical);
        return false;
    }
    removeBox(record);
    ldbuttontxt();
    return true;
}

// ---------------------------------------------------------------------------
// Modes and the Edit / "Send To Controller" button

void Graphic::setMode(bool programming)
{
    mnuprogmode_->setChecked(programming);
    mnustatmode_->setChecked(!programming);
    live().setTimerEnabled(!programming);
    gflg = programming;
}

void Graphic::mnuprogmode_Click()
{
    const Form1& f = form1();
    if (f.passwordenb == 1 && (f.pwlevel < 1 || f.pwlevel > 4)) {
        Dialogs::message(QStringLiteral("You Must Have A Level (1 - 4)Password To Save Settings"));
        mnuprogmode_->setChecked(!mnustatmode_->isChecked());
        return;
    }
    setMode(true);
    edit_->setEnabled(false);
}

void Graphic::mnustatmode_Click()
{
    setMode(false);
    edit_->setEnabled(true);
}

void Graphic::mnubuttons_Click()
{
    if (!mnuprogmode_->isChecked()) {
        Dialogs::message(QStringLiteral("You must be in Program Mode To Edit Graphics!!"), MsgButtons::Ok,
                         MsgIcon::Critical);
        return;
    }
    openers::open(QStringLiteral("graphicedit"));
    for (QLabel* l : label5_)
        l->show();
}

void Graphic::mnuexit_Click()
{
    unload(UnloadMode::Code);
}

void Graphic::gpdone_Click()
{
    hide();
}

namespace {
// Whether the job has a board file of board b that is its board's own (the
// open board file, or one of the job folder): the file its values are
// scaled by and kept in. A screen writes no other board.
bool boardHasFile(int b)
{
    Form1& f = form1();
    if (f.boardFileOpen()) {
        const QFileInfo open(f.boardFilePath());
        if (const jobstore::BoardOfFile o = jobstore::boardOfFile(open.absolutePath(), open.fileName());
            o.boards && o.named == b)
            return true;
    }
    const QString job = openjob().jobpath;
    if (!f.jobstat || job.isEmpty())
        return false;
    for (const QString& name :
         QDir(job).entryList(QStringList{QString::fromLatin1(jobstore::kBoardPattern)}, QDir::Files, QDir::Name))
        if (const jobstore::BoardOfFile o = jobstore::boardOfFile(job, name); o.boards && o.named == b)
            return true;
    return false;
}
} // namespace

bool Graphic::sendAll()
{
    Boxes boxes(*this);
    Form6& f6 = form6();
    const std::uint8_t address = frameHeader().address;
    // A link or job that changes under the send ends it: nothing typed over
    // one reaches the boards of another.
    const QString over = linkAndJob();
    const auto stopped = [this, &f6, &over] {
        return f6.flush == 1 || linkAndJob() != over || openJob() != screensJob_;
    };
    const bool saved = session_.savevalue(
        live(), boxes, [](int b) { frameHeader().address = static_cast<std::uint8_t>(b); }, stopped,
        boardHasFile);
    frameHeader().address = address;
    // Each variable goes to its own board: a board whose set could not be
    // read, or a variable that did not go, holds back none of the others (a
    // write that fails says so itself). A Send stopped writes none, and
    // tells the ones typed.
    if (stopped()) {
        session_.noteUnsentVariables(boxes);
        return false;
    }
    bool ok = session_.txdlogicdata(live(), boxes) && saved;
    ok = session_.qortxdlogicdata(live(), boxes) && ok;
    return ok;
}

void Graphic::edit_Click()
{
    Form1& f = form1();
    if (f.passwordenb == 1 && f.pwlevel != 3 && f.pwlevel != 4) {
        Dialogs::message(QStringLiteral("You Must Have A Level (3 - 4)Password To Save Settings"));
        return;
    }
    if (!gflg) {
        if (f.passwordenb != 1) {
            session_.clrchanged();
            form6().flush = 1;
        }
        edit_->setText(QStringLiteral("Send To Controller"));
        setMode(true);
        return;
    }
    // A send that was stopped or where any write failed stays in the
    // sending state; the next press repeats it.
    if (sending_ || sendWaiting_) {
        Dialogs::beep();
        return;
    }
    // The writes go once the line is free; the button waits with them.
    sendWaiting_ = true;
    edit_->setEnabled(false);
    command::run(
        [this, button = QPointer<QPushButton>(edit_)] {
            sendWaiting_ = false;
            if (!button)
                return;
            button->setEnabled(true);
            sendFromEdit();
        },
        [this, button = QPointer<QPushButton>(edit_)] {
            sendWaiting_ = false;
            if (button)
                button->setEnabled(true);
        },
        {edit_->text().remove(QLatin1Char('&')), {}, edit_});
}

void Graphic::sendFromEdit()
{
    Form1& f = form1();
    form6().flush = 0;
    bool ok = false;
    {
        const QScopedValueRollback<bool> sending(sending_, true);
        // Nothing of the polls comes between the send's writes.
        const Form6::Hold hold(form6());
        ok = sendAll();
        if (f.passwordenb != 1)
            Wait(1);
    }
    if (openJob() != screensJob_) {
        closeForAnotherJob();
        return;
    }
    // Entries of boards the job has no file of were passed over: named once,
    // they keep no Send open.
    if (const QString passed = ScreenSession::passedOverText(session_.passedOver); !passed.isEmpty())
        Dialogs::message(passed, MsgButtons::Ok, MsgIcon::Exclamation);
    if (!ok) {
        f.setCombox(QStringLiteral("Data Transfer Failed"));
        // A typed value that did not go is never dropped without a word:
        // the screen stays in its Send, the boxes keep what was typed.
        const QString unsent = ScreenSession::unsentText(session_.unsent, QStringLiteral("Send To Controller"));
        if (!unsent.isEmpty())
            Dialogs::message(unsent, MsgButtons::Ok, MsgIcon::Exclamation);
        return;
    }
    endSend();
}

void Graphic::endSend()
{
    edit_->setText(QStringLiteral("&Edit"));
    setMode(false);
}

// ---------------------------------------------------------------------------
// The status window's refresh tick

void Graphic::refreshStep()
{
    if (!isLoaded())
        return;
    if (isVisible())
        live().setTimerEnabled(!gflg);
    else if (!live().isVisible())
        unload(UnloadMode::Code);
}

void Graphic::graphicenb()
{
    live().setVariable(QStringLiteral("cmdenb"), QString::number(session_.graphicenb(form1().addressbox())));
}

bool Graphic::shows(const QString& tag, int point) const
{
    return session_.shows(form1().addressbox(), tag, point);
}

void Graphic::loadf()
{
    session_.loadf(live());
}

void Graphic::loadvalue()
{
    if (!isLoaded())
        return;
    Boxes boxes(*this);
    session_.loadvalue(live(), boxes, form1().addressbox(), form6().failed());
    form6().gfail = false;
    edit_->setEnabled(true);
}

void Graphic::rxdlogicdata()
{
    if (!isLoaded())
        return;
    Boxes boxes(*this);
    session_.rxdlogicdata(live(), boxes);
    form6().gfail = false;
    edit_->setEnabled(true);
}

void Graphic::qorrxdlogicdata()
{
    if (!isLoaded())
        return;
    Boxes boxes(*this);
    session_.qorrxdlogicdata(live(), boxes);
    form6().gfail = false;
    edit_->setEnabled(true);
}

} // namespace tvx
