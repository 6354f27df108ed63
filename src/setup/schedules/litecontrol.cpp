/*
 * Lighting schedule window: a DataSetPattern whose elements hold the 199-value set, with the Set
 * adapter letting ScheduleSet's logic read and write them. One output is on screen at a time. The
 * radio buttons choose it, showData unpacks its 14 values into lswork and the 28 slot boxes, the
 * slot boxes repack into lswork as typed, and lsloadvar and schsave store lswork, the duty mask,
 * the links and the time boxes back. lsdone, lsprev and the arrow keys step lscnt through the
 * outputs. Sending builds ScheduleSet frames, can redirect them to the send-to-all board, and may
 * add the backup; savesytem repeats the send per job board.
 */
#include "setup/schedules/litecontrol.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/keyfilter.h"
#include "app/openers.h"
#include "app/titles.h"
#include "common/command.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <optional>

namespace tvx {

using namespace lighting;

namespace {
constexpr int kVisibleOptions = 3; // outputs 4-8 have no button on screen
constexpr int kUpKey = Qt::Key_Up;
constexpr int kDownKey = Qt::Key_Down;
// Compared against the second byte of the backup reply; a match counts as a failed try.
constexpr int kRefused = 21;

const char* const kDays[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};

const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Litecontrol::kName), [] { return &litecontrol(); });
    return true;
}();

// The reply length is dropped, because a SendFrame carries only the command and the data.
std::vector<DataSetPattern::SendFrame> sendFramesOf(const std::vector<Frame>& frames)
{
    std::vector<DataSetPattern::SendFrame> out;
    for (const Frame& f : frames)
        out.push_back({f.cmd, f.data});
    return out;
}

std::vector<int> bytesOf(const QStringList& values)
{
    std::vector<int> out;
    // A text that does not fit a byte becomes 0 here; sendDataSet checks the frames with allFit
    // before any of them goes.
    for (const QString& v : values)
        out.push_back(textToByte(v).value_or(0));
    return out;
}

bool allFit(const std::vector<Frame>& frames)
{
    // Stops at the first text that does not fit a byte.
    for (const Frame& f : frames)
        for (const QString& v : f.data)
            if (!textToByte(v))
                return false;
    return true;
}

QCheckBox* checkBox(const QString& caption, const QString& name, QWidget* parent)
{
    auto* b = new QCheckBox(caption, parent);
    b->setObjectName(name);
    return b;
}
} // namespace

// The data set's logic over the window's elements.
class Litecontrol::Set : public ScheduleSet {
public:
    // Holds only a reference, so a fresh Set can be made wherever the logic is needed; all state
    // lives in the window's elements.
    explicit Set(Litecontrol& w) : w_(w) {}
    QString element(int k) const override { return w_.dat(k); }
    void setElement(int k, const QString& text) override { w_.setDat(k, text); }

private:
    Litecontrol& w_;
};

Litecontrol::Litecontrol() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("ls"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("lslist"), kElements}});
    publishRoutines({QStringLiteral("lsassignout"), QString()});
    // Each routine is registered by name so it can be run as the window's own member.
    addRoutine(QStringLiteral("lsloadvar"), [this] { lsloadvar(); });
    addRoutine(QStringLiteral("schsave"), [this] { schsave(); });
    // A send over the link reads what nobody read first.
    addRoutine(QStringLiteral("litecontorlload"), [this] {
        readUnread();
        litecontorlload();
    });
    addRoutine(QStringLiteral("savesytem"), [this] { savesytem(); });
    addRoutine(QStringLiteral("schedulebackup"), [this] { schedulebackup(); });
    // varcount and varcalc are exposed as integer variables read and written through these
    // lambdas.
    addIntVariable(QStringLiteral("varcount"), [this] { return varcount; }, [this](int v) { varcount = v; });
    addIntVariable(QStringLiteral("varcalc"), [this] { return varcalc; }, [this](int v) { varcalc = v; });
}

Litecontrol::~Litecontrol() = default;

int Litecontrol::lsduty(int i) const
{
    // Set needs a non-const window, though duty() and link() only read.
    return Set(const_cast<Litecontrol&>(*this)).duty(i);
}

int Litecontrol::lslink(int n) const
{
    return Set(const_cast<Litecontrol&>(*this)).link(n);
}

// ---------------------------------------------------------------------------
// Controls

namespace {
// Control i of a control array whose first index is `first`; nullptr out of range.
template <class T, std::size_t N>
T* item(const std::array<T*, N>& controls, int i, int first = 0)
{
    // option_ starts at index 1, so its calls pass first = 1 and index 0 is never returned.
    return i >= first && i < static_cast<int>(N) ? controls[i] : nullptr;
}
} // namespace

QRadioButton* Litecontrol::lsOption(int n)
{
    load();
    return item(option_, n, 1);
}
QLineEdit* Litecontrol::schedule(int i)
{
    load();
    return item(schedule_, i);
}
QLineEdit* Litecontrol::ontime(int i)
{
    load();
    return item(ontime_, i);
}
QCheckBox* Litecontrol::dc(int i)
{
    load();
    return item(dc_, i);
}
QCheckBox* Litecontrol::slink(int i)
{
    load();
    return item(slink_, i);
}
QCheckBox* Litecontrol::lsenb()
{
    load();
    return lsenb_;
}
QCheckBox* Litecontrol::copyenb()
{
    load();
    return copyenb_;
}
QCheckBox* Litecontrol::systemsave()
{
    load();
    return systemsave_;
}
QPushButton* Litecontrol::lsdone()
{
    load();
    return lsdone_;
}
QPushButton* Litecontrol::lsprev()
{
    load();
    return lsprev_;
}

void Litecontrol::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;

    // "Output in Process": the output choice, never disabled.
    auto* outputs = new QGroupBox(QStringLiteral("Output in Process"), form);
    outputs->setObjectName(QStringLiteral("Frame1"));
    auto* ov = new QVBoxLayout(outputs);
    for (int n = 1; n <= kOutputs; ++n) {
        auto* b = new QRadioButton(n == 1 ? QStringLiteral("Output1") : QStringLiteral("Output %1").arg(n), outputs);
        b->setObjectName(QStringLiteral("lsOption%1").arg(n));
        b->setMinimumWidth(190);
        // Only turning a button on runs the click, so the button that is turned off runs nothing.
        connect(b, &QRadioButton::toggled, this, [this, n](bool on) {
            if (on)
                lsOption_Click(n);
        });
        option_[n] = b;
        ov->addWidget(b);
        // Outputs 4-8 are hidden but still built, so lsstep and opclr can check them.
        b->setVisible(n <= kVisibleOptions);
    }
    copyenb_ = checkBox(QStringLiteral("Copy Enabled"), QStringLiteral("copyenb"), outputs);
    copyenb_->hide();
    ov->addWidget(copyenb_);
    ov->addStretch(1);
    top->addWidget(outputs);

    // "Assign Schedules": the grid of the output on display, its duty boxes
    // and the enable box of the whole set.
    auto* assign = new QGroupBox(QStringLiteral("Assign Schedules"), form);
    assign->setObjectName(QStringLiteral("Frame2"));
    auto* g = new QGridLayout(assign);
    g->setVerticalSpacing(3);
    g->addWidget(new QLabel(QStringLiteral("Schedules ")), 0, 0);
    g->addWidget(new QLabel(QStringLiteral("   1         2         3        4")), 0, 1, 1, 4);
    for (int d = 1; d <= 7; ++d) {
        g->addWidget(new QLabel(QString::fromLatin1(kDays[d - 1])), d, 0);
        for (int s = 1; s <= 4; ++s) {
            // Box i holds day d, slot s, so Tuesday slot 3 is box 6. Boxes 2q and 2q+1 pack into
            // lswork[q+1]; box 6 gives q = 3, which updates lswork[4] from boxes 6 and 7.
            const int i = 4 * (d - 1) + (s - 1);
            auto* box = new QLineEdit(assign);
            box->setObjectName(QStringLiteral("schedule%1").arg(i));
            box->setFixedWidth(36);
            box->setAlignment(Qt::AlignCenter);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
                if (schedule_[i])
                    schedule_[i]->setCursorPosition(static_cast<int>(text.size()));
                // While showData fills the boxes, lsshowflg keeps half-filled pairs from
                // overwriting lswork.
                if (lsshowflg || !schedule_[i])
                    return;
                const int q = i / 2;
                lswork[q + 1] = packSlots(schedule_[2 * q]->text(), schedule_[2 * q + 1]->text());
            });
            schedule_[i] = box;
            g->addWidget(box, d, s);
        }
    }
    lsenb_ = checkBox(QStringLiteral("Enabled"), QStringLiteral("lsenb"), assign);
    // Any change of the box, ticked or not, enables the set.
    connect(lsenb_, &QCheckBox::toggled, this, [this] { setDat(valueElement(1), QStringLiteral("1")); });
    g->addWidget(lsenb_, 8, 0, 1, 2);
    auto* dutyTitle = new QLabel(QStringLiteral("Duty Cycle Setup"), assign);
    auto* dutyText = new QLabel(QStringLiteral("Output in process OFF during selected 15 minute period"), assign);
    dutyText->setWordWrap(true);
    dutyTitle->hide();
    dutyText->hide();
    g->addWidget(dutyTitle, 9, 0, 1, 5);
    g->addWidget(dutyText, 10, 0, 1, 5);
    auto* dutyRow = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        QCheckBox* b = checkBox(QString::number(i + 1), QStringLiteral("dc%1").arg(i), assign);
        // Box i sets or clears bit i of lsdcmask; changes made by showData are ignored.
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) {
            if (lsshowflg)
                return;
            if (on)
                lsdcmask |= 1 << i;
            else
                lsdcmask &= ~(1 << i);
        });
        dc_[i] = b;
        dutyRow->addWidget(b);
    }
    g->addLayout(dutyRow, 11, 0, 1, 5);
    g->setRowStretch(12, 1);
    top->addWidget(assign);
    addValueFrame(assign);

    // "Time Frames": ON and OFF of frames 1-12.
    auto* times = new QGroupBox(QStringLiteral("Time Frames"), form);
    times->setObjectName(QStringLiteral("Frame3"));
    auto* t = new QGridLayout(times);
    t->setVerticalSpacing(3);
    t->addWidget(new QLabel(QStringLiteral("On")), 0, 1, Qt::AlignCenter);
    t->addWidget(new QLabel(QStringLiteral("Off")), 0, 2, Qt::AlignCenter);
    for (int f = 1; f <= kTimeFrames; ++f) {
        t->addWidget(new QLabel(QStringLiteral("%1.").arg(f, 2)), f, 0);
        for (int part = 0; part < 2; ++part) {
            const int j = 2 * (f - 1) + part;
            auto* box = new QLineEdit(times);
            box->setObjectName(QStringLiteral("ontime%1").arg(j));
            box->setFixedWidth(56);
            box->setAlignment(Qt::AlignCenter);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, j](const QString& text) {
                QLineEdit* b = ontime_[j];
                if (!b)
                    return;
                b->setCursorPosition(static_cast<int>(text.size()));
                // Setting "07:" fires this handler again, but a three-character text is not
                // completed, so the change stops there.
                if (const std::optional<QString> done = completeTyping(text)) {
                    b->setText(*done);
                    b->setCursorPosition(static_cast<int>(done->size()));
                }
            });
            ontime_[j] = box;
            t->addWidget(box, f, 1 + part);
        }
    }
    t->setRowStretch(kTimeFrames + 1, 1);
    top->addWidget(times);
    addValueFrame(times);
    area->addLayout(top);

    // "Schedule Link": the outputs that take over the output on display.
    auto* links = new QGroupBox(QStringLiteral("Schedule Link"), form);
    links->setObjectName(QStringLiteral("Frame4"));
    auto* lh = new QHBoxLayout(links);
    lh->addWidget(new QLabel(QStringLiteral("Binary Ouput Link")));
    for (int i = 0; i < kOutputs; ++i) {
        // Box i stands for output i+1 and bit i of the link mask.
        slink_[i] = checkBox(QString::number(i + 1), QStringLiteral("slink%1").arg(i), links);
        lh->addWidget(slink_[i]);
    }
    lh->addStretch(1);
    area->addWidget(links);
    addValueFrame(links);

    // The wizard's buttons and the send-to-all box, hidden as designed.
    auto* hiddenRow = new QHBoxLayout;
    lsdone_ = new QPushButton(QStringLiteral("&Next"), form);
    lsdone_->setObjectName(QStringLiteral("lsdone"));
    lsdone_->setToolTip(QStringLiteral("Press to Enter data"));
    lsprev_ = new QPushButton(QStringLiteral("&Back"), form);
    lsprev_->setObjectName(QStringLiteral("lsprev"));
    lsprev_->setToolTip(QStringLiteral("Goto Previous Output"));
    systemsave_ = checkBox(QStringLiteral("Send To All Controllers"), QStringLiteral("systemsave"), form);
    for (QWidget* w : {static_cast<QWidget*>(lsdone_), static_cast<QWidget*>(lsprev_),
                       static_cast<QWidget*>(systemsave_)}) {
        w->hide();
        hiddenRow->addWidget(w);
    }
    // With auto-default off, pressing Return in the dialog does not press the hidden buttons.
    for (QPushButton* b : {lsdone_, lsprev_})
        b->setAutoDefault(false);
    connect(lsdone_, &QPushButton::clicked, this, [this] { lsdone_Click(); });
    connect(lsprev_, &QPushButton::clicked, this, [this] { lsprev_Click(); });
    area->addLayout(hiddenRow);
}

void Litecontrol::releaseControls()
{
    // Every widget pointer is nulled, so the accessors and handlers that test for nullptr see no
    // stale widget.
    option_.fill(nullptr);
    schedule_.fill(nullptr);
    ontime_.fill(nullptr);
    dc_.fill(nullptr);
    slink_.fill(nullptr);
    lsenb_ = copyenb_ = systemsave_ = nullptr;
    lsdone_ = lsprev_ = nullptr;
}

// ---------------------------------------------------------------------------
// Load and close

void Litecontrol::Form_Load()
{
    // The window's own state starts afresh.
    lsopsel.fill(false);
    lswork.fill(QString());
    lsstepflg = false;
    lsshowflg = false;
    lsdcmask = 0;
    lsout = 1;

    lscnt = 0;
    // With lscnt 0, lsstep selects no button and leaves lsstepflg set; lsloadvar stores nothing
    // because lsopsel was just cleared.
    lsdone_Click();
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    // The read button is enabled only when online, and a press checks again before it reads.
    if (auto* read = control<QPushButton>(QStringLiteral("lsupdate"))) {
        read->setEnabled(form1().online == 1);
        command::connectPress(read, this, [this] {
            if (form1().online == 1)
                lsreceive();
        });
    }

    // The window sees every key before its controls.
    auto* keys = new KeyFilter(form(), [this](QObject*, QKeyEvent* e) { return keyPressed(e->key()); });
    form()->installEventFilter(keys);
    for (QWidget* w : form()->findChildren<QWidget*>())
        w->installEventFilter(keys);

    // Exit aborts a running exchange before it closes.
    QAbstractButton* exit = exitButton();
    // All of the exit button's connections to this window are dropped, so only exitall_Click runs
    // on exit.
    disconnect(exit, nullptr, this, nullptr);
    connect(exit, &QAbstractButton::clicked, this, [this] { exitall_Click(); });

    lscnt = 1;
    lsdone_->setText(QStringLiteral("&Next"));
    lsassignout();
    // No events run here: a refresh tick would find the window loaded but
    // not yet shown, read it and unload it under its own load.
    option_[1]->setChecked(true);
}

bool Litecontrol::keyPressed(int key)
{
    // Only while loaded: Down works like Next and Up like Back.
    if (!isLoaded() || (key != kDownKey && key != kUpKey))
        return false;
    if (key == kDownKey)
        lsdone_Click();
    else
        lsprev_Click();
    return true;
}

void Litecontrol::exitall_Click()
{
    form6().flush = 1;
    unload(UnloadMode::Code);
}

bool Litecontrol::closeStep()
{
    // A Send that stored nothing keeps the changes until the user decides.
    askForUnstored();
    // udstop is set and the close always goes ahead.
    form1().udstop = true;
    return true;
}

// ---------------------------------------------------------------------------
// Showing and storing

int Litecontrol::firstSelected() const
{
    // The lowest selected output wins; 0 when none is selected.
    for (int n = 1; n <= kOutputs; ++n)
        if (lsopsel[n])
            return n;
    return 0;
}

void Litecontrol::setOutput(int n)
{
    // Output 3 gives varcount 30 and varcalc 43, its first and last schedule values.
    varcount = firstValueOf(n);
    varcalc = varcount + kPerOutput - 1;
    lsout = n;
}

void Litecontrol::showData()
{
    Set s(*this);
    lsshowflg = true;
    // With no output selected, output 1 is shown, but lsdcmask keeps whatever it held.
    if (const int n = firstSelected()) {
        setOutput(n);
        lsdcmask = s.duty(dutyIndexOf(n));
    } else {
        setOutput(1);
    }
    lsenb_->setChecked(numval(s.value(1)) == 1);
    for (int p = 1; p <= kPerOutput; ++p) {
        // Value p fills boxes 2p-2 and 2p-1; a stored 53 shows as "03" and "05" and is kept in
        // lswork[p] as "53".
        const QString v = numstr(numval(s.value(varcount + p - 1)));
        lswork[p] = v;
        schedule_[2 * p - 2]->setText(firstSlotText(v));
        schedule_[2 * p - 1]->setText(secondSlotText(v));
    }
    for (int j = 0; j < kTimeBoxes; ++j)
        ontime_[j]->setText(timeText(s.value(kFirstTimeValue + 2 * j), s.value(kFirstTimeValue + 2 * j + 1)));
    for (int i = 0; i < 4; ++i)
        dc_[i]->setChecked(lsdcmask & (1 << i));
    lsshowflg = false;
    // The link boxes show lslink of the output on display, lsout, which setOutput set above.
    const int mask = s.link(lsout);
    for (int i = 0; i < kOutputs; ++i)
        slink_[i]->setChecked(mask & (1 << i));
}

void Litecontrol::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        option_[n]->setText(titles::digiout(n));
}

void Litecontrol::lsloadvar()
{
    load();
    // Nothing is stored when no output is selected.
    const int n = firstSelected();
    if (!n)
        return;
    setOutput(n);
    int boxes = 0;
    // Ticked link box i sets bit i, the form storeOutput expects.
    for (int i = 0; i < kOutputs; ++i)
        if (slink_[i]->isChecked())
            boxes |= 1 << i;
    QStringList work;
    for (int p = 1; p <= kPerOutput; ++p)
        work.append(lswork[p]);
    Set(*this).storeOutput(n, work, lsdcmask, boxes);
}

void Litecontrol::schsave()
{
    load();
    QStringList boxes;
    // ontime_ runs in frame order, On then Off, matching storeTimes's box order.
    for (QLineEdit* b : ontime_)
        boxes.append(b->text());
    Set(*this).storeTimes(boxes);
}

void Litecontrol::takeInFromControls()
{
    // The output's values are stored before the time frames.
    lsloadvar();
    schsave();
}

// ---------------------------------------------------------------------------
// Choosing outputs and the wizard

void Litecontrol::opclr()
{
    // lsopsel is rebuilt from the buttons; a missing button counts as not selected.
    for (int n = 1; n <= kOutputs; ++n)
        lsopsel[n] = option_[n] && option_[n]->isChecked();
}

bool Litecontrol::autoUpdate() const
{
    // True only when online and form6's auto-receive is 1; the wizard then steps without storing
    // the screen first.
    return form1().online == 1 && form6().comm.autorxd == 1;
}

void Litecontrol::lsOption_Click(int n)
{
    // A user click, not a step, runs this block. progmanual stores the screen while lsopsel still
    // names the previous output, so that output's edits are kept before output n is shown.
    if (!lsstepflg) {
        lscnt = n;
        if (copyenb_->isChecked()) {
            lsdone_Click();
        } else {
            progmanual();
            lsopsel[n] = true;
            opclr();
            lsdisplay();
        }
    }
    if (!isLoaded())
        return;
    // Clicks from lsstep reach only this part: the flag is cleared and n is recorded as selected.
    lsstepflg = false;
    lsopsel[n] = true;
    opclr();
}

void Litecontrol::progmanual()
{
    schsave();
    lsloadvar();
    lsdbload();
    // "&Done" appears when lscnt is 8, then lscnt moves one past the output chosen.
    lsdone_->setText(lscnt == 8 ? QStringLiteral("&Done") : QStringLiteral("&Next"));
    ++lscnt;
}

void Litecontrol::lsstep()
{
    lsstepflg = true;
    // lscnt names the output to select; for example, lscnt 3 checks output 3, shows it and leaves
    // lscnt at 4.
    if (lscnt >= 1 && lscnt <= kOutputs) {
        // Selecting the button already selected runs no click to clear the
        // flag; left set, it would swallow the user's next output choice.
        if (option_[lscnt]->isChecked())
            lsstepflg = false;
        option_[lscnt]->setChecked(true);
    }
    if (lscnt == kOutputs)
        lsdone_->setText(QStringLiteral("&Done"));
    schsave();
    lsdisplay();
    ++lscnt;
    // The copy box applies to one step only.
    if (copyenb_->isChecked())
        copyenb_->setChecked(false);
}

void Litecontrol::lsdone_Click()
{
    load();
    // After output 8 is shown, lscnt is 9. The next press selects no button and brings lscnt to
    // 10, which ends the wizard.
    constexpr int kFinished = 10;
    if (autoUpdate()) {
        lsstep();
        if (lscnt >= kFinished)
            unload(UnloadMode::Code);
        return;
    }
    // Without auto-update, the screen and the board file are stored before the step, and the board
    // file is stored again at the end.
    schsave();
    lsloadvar();
    lsdbload();
    lsstep();
    if (lscnt >= kFinished) {
        lsdbload();
        form1().savelitecontrol();
        unload(UnloadMode::Code);
    }
}

void Litecontrol::lsprev_Click()
{
    load();
    auto back = [this] {
        // lscnt is one past the output shown, so subtracting 2 and letting lsstep add 1 steps back
        // one output. For example, 5 (output 4 shown) becomes 3, and lsstep shows output 3 with
        // lscnt 4; lscnt 2 goes to 0 and is raised to 1.
        lscnt -= 2;
        if (lscnt == 0)
            lscnt = 1;
    };
    if (autoUpdate()) {
        if (lscnt > 1)
            back();
        lsstep();
    } else if (lscnt > 1) {
        back();
        lsloadvar();
        lsstep();
    }
    schedule_[0]->setFocus();
    lsdone_->setText(QStringLiteral("&Next"));
}

// ---------------------------------------------------------------------------
// The board

void Litecontrol::receiveDataSet()
{
    load();
    // A read clears the copy box.
    if (copyenb_->isChecked())
        copyenb_->setChecked(false);
    Set s(*this);
    const std::vector<Frame> frames = ScheduleSet::readFrames(form1().versionValue());
    // A failed frame ends the read: what came before stays, nothing is shown.
    for (size_t i = 0; i < frames.size(); ++i) {
        if (!exchange(frames[i].cmd, bytesOf(frames[i].data), frames[i].replyLength))
            return;
        std::vector<int> data;
        // Bytes 5 up to the next-to-last byte: a 90-byte reply gives 84 values (bytes 5-88), and a
        // 24-byte reply gives 18.
        for (int b = 5; b < frames[i].replyLength - 1; ++b)
            data.push_back(rxd()[b] & 0xFF);
        s.takeReply(static_cast<int>(i), data);
    }
    if (isLoaded())
        display();
}

void Litecontrol::sendDataSet()
{
    const double version = form1().versionValue();
    Set s(*this);
    const std::vector<Frame> frames = s.prepareSend(version);

    // Every frame goes to the send-to-all loop's board while its box is
    // ticked, else to the current board.
    FrameHeader& td = frameHeader();
    // The current address is restored at the end on every path, whether the send succeeds or
    // fails.
    const std::uint8_t current = td.address;
    // The send-to-all copies the set shown for the current board.
    std::optional<CopyOfShownBoard> copy;
    if (isLoaded() && systemsave_ && systemsave_->isChecked()) {
        copy.emplace();
        // lssysadr is the board address savesytem set for this pass.
        td.address = static_cast<std::uint8_t>(lssysadr);
    }

    // A value a byte cannot hold sends nothing at all, the backup included.
    nameStraysAtSend();
    // allFit runs before any frame goes, so a single oversized value stops every frame.
    bool ok = allFit(frames);
    if (ok) {
        ok = sendAll(sendFramesOf(frames));
        if (ScheduleSet::writesBackup(version))
            ok = schedulebackup() && ok;
    }
    td.address = current;
    // Any failed frame, the backup included, fails the whole send.
    if (!ok)
        markFailed();
}

bool Litecontrol::checked(int k) const
{
    // The link masks and the values kept in the board file only never reach
    // the board (record 1470 is shared with the sensor set-up, whose text may
    // be any number); the send sets the enable values itself, and the duty
    // block goes only from firmware 19.
    if (k >= valueElement(2) && k <= valueElement(2 * kBlockValues))
        return true;
    // Duty values 2-18 are checked only from firmware 19; duty value 1, like value 1, is set by
    // prepareSend.
    return k > dutyElement(1) && k <= dutyElement(kDuty) && form1().versionValue() >= kDutyFrom;
}

bool Litecontrol::shownToUser(int k) const
{
    // Only values 2-161 are on screen: the schedules and the time frames.
    return k >= valueElement(2) && k < valueElement(kFirstTimeValue + 4 * kTimeFrames);
}

QString Litecontrol::valueName(int k) const
{
    static const char* const kTimeParts[] = {"On Hour", "On Minute", "Off Hour", "Off Minute"};
    const QString number = QString::number(k);
    if (k == valueElement(1))
        return QStringLiteral("Enabled");
    if (k >= valueElement(2) && k < valueElement(kFirstTimeValue)) {
        // For example, k = 17 gives p = 15, which is output 2, Monday, "Schedules 3 - 4".
        const int p = k - firstValueOf(1);
        return QStringLiteral("Output ") + QString::number(p / kPerOutput + 1) + u' ' +
               QString::fromLatin1(kDays[p % kPerOutput / 2]) +
               (p % 2 == 0 ? QStringLiteral(" Schedules 1 - 2") : QStringLiteral(" Schedules 3 - 4"));
    }
    if (k >= valueElement(kFirstTimeValue) && k < valueElement(kFirstTimeValue + 4 * kTimeFrames)) {
        // For example, k = 119 gives p = 5, which is Time Frame 2, On Minute.
        const int p = k - valueElement(kFirstTimeValue);
        return QStringLiteral("Time Frame ") + QString::number(p / 4 + 1) + u' ' + QString::fromLatin1(kTimeParts[p % 4]);
    }
    // Values 162-173 have no screen name and go by their number.
    if (k <= valueElement(kValues))
        return QStringLiteral("Schedule Value ") + number;
    if (k <= dutyElement(kDuty)) {
        // Duty indexes 3-10 are outputs 1-8; for example, k = 176 gives i = 3, which is Output 1
        // Duty Cycle.
        const int i = k - dutyElement(1) + 1;
        if (i >= dutyIndexOf(1) && i <= dutyIndexOf(kOutputs))
            return QStringLiteral("Output ") + QString::number(i - dutyIndexOf(1) + 1) + QStringLiteral(" Duty Cycle");
        return QStringLiteral("Duty Value ") + QString::number(i);
    }
    // The remaining elements, 192-199, are the links of outputs 1-8.
    return QStringLiteral("Output ") + QString::number(k - linkElement(1) + 1) + QStringLiteral(" Link");
}

bool Litecontrol::schedulebackup()
{
    const Frame f = ScheduleSet::backupFrame();
    const std::vector<int> data = bytesOf(f.data);
    // Up to five tries; a try succeeds when the exchange works and the reply is not the refusal
    // byte.
    for (int attempt = 0; attempt < kBackupTries; ++attempt)
        if (exchange(f.cmd, data, f.replyLength) && rxd()[1] != kRefused)
            return true;
    markFailed();
    return false;
}

void Litecontrol::savesytem()
{
    constexpr int kCalls = 3;
    // The boards the job lists from the current one up, each at its own
    // address.
    const int first = frameHeader().address;
    for (const jobstore::JobBoard& board : jobstore::jobBoards()) {
        if (board.address < first)
            continue;
        // sendDataSet sends to lssysadr while the send-to-all box is ticked.
        lssysadr = board.address;
        // Up to three calls per board, stopping at the first one after which form6 reports no
        // failure.
        for (int call = 0; call < kCalls; ++call) {
            litecontorlload();
            if (!form6().failed())
                break;
        }
        if (form1().versionValue() < kPauseBelow)
            Wait(0.5);
    }
    // When done, the box is unticked and lssysadr goes back to 0.
    if (isLoaded())
        systemsave_->setChecked(false);
    lssysadr = 0;
}

// ---------------------------------------------------------------------------

void registerLitecontrol()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Litecontrol::kName), [] {
        Form1& f = form1();
        f.openlitecontrol();
        Litecontrol& l = litecontrol();
        // Titles and assignments are applied before the window is shown modally over form1.
        l.lsassignout();
        l.showModal(&f);
    });
}

} // namespace tvx
