/*
 * Implements the lead-lag and timed-override window on top of DataSetPattern. The boxes built in
 * buildValues write their numbers into the data set as they are typed, and showData rounds each
 * value and writes it back while filling the boxes. rangeOf, shownToUser, valueName and
 * strayValues tell the pattern's check which values are limited, which are on screen and how they
 * are named. One send frame and one read frame carry the whole 18-value set, and the opener fills
 * the window before showing it modally over form1.
 */
#include "setup/schedules/leadlag.h"

#include "app/form1.h"
#include "app/keyfilter.h"
#include "app/openers.h"
#include "app/stepwindow.h"
#include "app/titles.h"
#include "common/entrybox.h"
#include "common/format.h"
#include "common/numtext.h"
#include "setup/schedules/overridedata.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kSendCmd = 64;
constexpr int kReadCmd = 63;
constexpr int kReplyLength = 24;
constexpr int kEnable = 6;
constexpr int kInputs = 4;

// Value numbers of digital input n: time high, time low, binary output.
int highOf(int n) { return 4 + 3 * n; }
int lowOf(int n) { return 5 + 3 * n; }
int boutOf(int n) { return 6 + 3 * n; }

// Indexed by value number: entry k names value k for k = 1..5, so entry 0 is only a placeholder.
const char* const kLeadLagNames[] = {"", "cycle", "lead1", "lag1", "lead2", "lag2"};
const char* const kLeadLagLabels[] = {"", "Cycle Days", "Lead 1", "Lag 1", "Lead 2", "Lag 2"};

// The times of these digital inputs are on screen.
constexpr int kShownInputs = 3;

// The digital input whose time value k is (0: none).
int timeInput(int k)
{
    // With time values at 4+3n and 5+3n, input 1 owns values 7 and 8 and input 4 owns 16 and 17; k
    // = 6 (the enable) or k = 9 (input 1's binary output) falls through to 0.
    for (int n = 1; n <= kInputs; ++n)
        if (k == highOf(n) || k == lowOf(n))
            return n;
    return 0;
}

// Runs once at static initialisation and registers the window by name with a factory that returns
// the shared leadlag() instance.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Leadlag::kName), [] { return &leadlag(); });
    return true;
}();
} // namespace

Leadlag::Leadlag() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("ll"))
{
    // The element count and the hidden list both use kElements, so the list mirrors the data set
    // one to one.
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("ldlglist"), kElements}});
    publishRoutines({QStringLiteral("diassign"), QString()});
}

Leadlag::~Leadlag() = default;

QLineEdit* Leadlag::box(const QString& name)
{
    return control<QLineEdit>(name);
}

QCheckBox* Leadlag::dioenb()
{
    // load() runs first so the form, and with it this pointer, exists before it is returned.
    load();
    return dioenb_;
}

QLabel* Leadlag::dilb(int n)
{
    load();
    // Labels 1-4 sit in the hidden lead-lag frame and 5-8 in the override frame; any other n gives
    // nullptr.
    return n >= 1 && n <= 8 ? dilb_[n] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

QLineEdit* Leadlag::addBox(QWidget* parent, const QString& name, int chars, int value)
{
    // A positive value is the data-set number the box writes; zero or below is minus a digital
    // input, whose time box writes two values. For example, delay2 is built with -2 and writes
    // values 10 and 11.
    auto* b = new QLineEdit(parent);
    b->setObjectName(name);
    // Width grows with the allowed characters: 5 characters give 66 pixels.
    b->setFixedWidth(16 + 10 * chars);
    limitTyping(b, chars);
    selectAllOnFocus(b);
    connect(b, &QLineEdit::textChanged, this, [this, b, value](const QString& text) {
        // Every change puts the cursor at the end of the text, including changes made by showData.
        b->setCursorPosition(static_cast<int>(text.size()));
        if (value > 0) {
            setDat(value, numstr(numval(text)));
            return;
        }
        // A time box: the seconds split into the high and low values.
        const int n = -value;
        const overrides::TimeParts t = overrides::splitTime(text);
        setDat(highOf(n), t.high);
        setDat(lowOf(n), t.low);
    });
    return b;
}

void Leadlag::buildValues(QWidget* form, QBoxLayout* area)
{
    // "&Exit" is the window's cancel button.
    installCancelButton(form, exitButtonName());
    auto* top = new QHBoxLayout;

    // The overrides of the digital inputs.
    auto* frame1 = new QGroupBox(QStringLiteral("Timed Overrides"), form);
    frame1->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(frame1);
    auto* overrideHead = new QLabel(QStringLiteral("Override"), frame1);
    g->addWidget(overrideHead, 0, 1, 1, 2);
    auto* boutHead = new QLabel(QStringLiteral("Binary Output"), frame1);
    boutHead->setObjectName(QStringLiteral("boutlabel"));
    g->addWidget(boutHead, 0, 3);
    boutHead->hide();
    for (int n = 1; n <= kInputs; ++n) {
        auto* title = new QLabel(QStringLiteral("Digital Input ") + QString::number(n), frame1);
        // Named dilb5..dilb8 so they do not clash with the lead-lag frame's dilb1..dilb4, which
        // show the same titles.
        title->setObjectName(QStringLiteral("dilb") + QString::number(4 + n));
        title->setMinimumWidth(160);
        dilb_[4 + n] = title;
        delay_[n] = addBox(frame1, QStringLiteral("delay") + QString::number(n), 5, -n);
        auto* sec = new QLabel(QStringLiteral("sec."), frame1);
        bout_[n] = addBox(frame1, QStringLiteral("bout") + QString::number(n), 3, boutOf(n));
        bout_[n]->hide();
        g->addWidget(title, n, 0);
        g->addWidget(delay_[n], n, 1);
        g->addWidget(sec, n, 2);
        g->addWidget(bout_[n], n, 3);
        // Input 4's row is only hidden: its box still exists, so showData fills it and its time
        // travels with the set.
        if (n == kInputs) {
            title->hide();
            delay_[n]->hide();
            sec->hide();
        }
    }
    dioenb_ = new QCheckBox(QStringLiteral("Enable"), frame1);
    dioenb_->setObjectName(QStringLiteral("dioenb"));
    // Ticking writes "1" and unticking writes "0" into value 6; showData reads the same value
    // back.
    connect(dioenb_, &QCheckBox::toggled, this,
            [this](bool on) { setDat(kEnable, on ? QStringLiteral("1") : QStringLiteral("0")); });
    g->addWidget(dioenb_, kInputs + 1, 0, 1, 3);
    top->addWidget(frame1);
    addValueFrame(frame1);

    // The lead-lag set-up, hidden as designed.
    auto* frame2 = new QGroupBox(QStringLiteral("Timed Overrides"), form);
    frame2->setObjectName(QStringLiteral("Frame2"));
    auto* h = new QGridLayout(frame2);
    h->addWidget(new QLabel(QStringLiteral("Digital Output"), frame2), 0, 1);
    for (int n = 1; n <= kInputs; ++n) {
        auto* title = new QLabel(QStringLiteral("Digital Input ") + QString::number(n), frame2);
        title->setObjectName(QStringLiteral("dilb") + QString::number(n));
        dilb_[n] = title;
        // n = 1..4 builds lead1, lag1, lead2 and lag2 at slots 2-5, which write values 2-5. The
        // cycle box at slot 1 is built after the loop with room for 3 characters.
        leadlag_[1 + n] = addBox(frame2, QString::fromLatin1(kLeadLagNames[1 + n]), 2, 1 + n);
        h->addWidget(title, n, 0);
        h->addWidget(leadlag_[1 + n], n, 1);
        h->addWidget(new QLabel(QString::fromLatin1(kLeadLagLabels[1 + n]), frame2), n, 2);
    }
    leadlag_[1] = addBox(frame2, QStringLiteral("cycle"), 3, 1);
    h->addWidget(leadlag_[1], kInputs + 1, 1);
    h->addWidget(new QLabel(QStringLiteral("Cycle Days"), frame2), kInputs + 1, 2);
    top->addWidget(frame2);
    addValueFrame(frame2);
    frame2->hide();

    area->addLayout(top);
}

void Leadlag::releaseControls()
{
    // Every widget pointer goes back to nullptr, as the constructor left them.
    for (auto*& b : delay_)
        b = nullptr;
    for (auto*& b : bout_)
        b = nullptr;
    for (auto*& b : leadlag_)
        b = nullptr;
    for (auto*& l : dilb_)
        l = nullptr;
    dioenb_ = nullptr;
}

// ---------------------------------------------------------------------------
// Data set

void Leadlag::showData()
{
    // Each box is set from the data set and writes its rounded number back,
    // also when its text does not change.
    for (int k = 1; k <= 5; ++k) {
        // The rounded number is stored before the box is set; for example a stored 3 shows as
        // "03", and the box's handler then writes 3 again.
        setDat(k, numstr(roundEven(numval(dat(k)))));
        leadlag_[k]->setText(fmt(numval(dat(k)), u"00"));
    }
    // The box is ticked only when the rounded enable is exactly 1. The value is rewritten
    // afterwards because setChecked fires no toggle when the state does not change.
    const bool on = roundEven(numval(dat(kEnable))) == 1;
    dioenb_->setChecked(on);
    setDat(kEnable, numstr(roundEven(numval(dat(kEnable)))));
    for (int n = 1; n <= kInputs; ++n) {
        // The time goes to text and back, so the high and low values stored are exactly the pair
        // the shown text splits into.
        const QString time = overrides::timeText(dat(highOf(n)), dat(lowOf(n)));
        const overrides::TimeParts t = overrides::splitTime(time);
        setDat(highOf(n), t.high);
        setDat(lowOf(n), t.low);
        delay_[n]->setText(time);
        setDat(boutOf(n), numstr(roundEven(numval(dat(boutOf(n))))));
        bout_[n]->setText(fmt(numval(dat(boutOf(n))), u"000"));
    }
}

void Leadlag::showTitles()
{
    for (int n = 1; n <= kInputs; ++n) {
        // Input n gets the same title in both frames.
        dilb_[n]->setText(titles::dilog(n));
        dilb_[4 + n]->setText(titles::dilog(n));
    }
}

DataSetPattern::Range Leadlag::rangeOf(int k) const
{
    // Only the four output numbers 2-5 get 0-8; every other value takes the pattern's default
    // Range.
    return k >= 2 && k <= 5 ? Range{0, 8} : Range{};
}

bool Leadlag::shownToUser(int k) const
{
    const int n = timeInput(k);
    // Shown values are 6, 7, 8, 10, 11, 13 and 14; input 4's times (16, 17), the binary outputs
    // and values 1-5 are not.
    return k == kEnable || (n >= 1 && n <= kShownInputs);
}

QString Leadlag::valueName(int k) const
{
    if (k >= 1 && k <= 5)
        return QString::fromLatin1(kLeadLagLabels[k]);
    if (k == kEnable)
        return QStringLiteral("Enable");
    // Time values are tested before binary outputs; any k not matched here falls through to the
    // loop below or to the base name.
    if (const int n = timeInput(k))
        return QStringLiteral("Override time of digital input ") + QString::number(n);
    for (int n = 1; n <= kInputs; ++n)
        if (k == boutOf(n))
            return QStringLiteral("Binary output of digital input ") + QString::number(n);
    return DataSetPattern::valueName(k);
}

std::vector<DataSetPattern::Stray> Leadlag::strayValues() const
{
    std::vector<Stray> out = DataSetPattern::strayValues();
    for (Stray& s : out)
        if (const int n = timeInput(s.k))
            s.text = stepwindow::outOfRange(valueName(s.k), numval(overrides::timeText(dat(highOf(n)), dat(lowOf(n)))),
                                            0, 65535);
    return out;
}

std::vector<DataSetPattern::SendFrame> Leadlag::sendFrames()
{
    // The whole 18-value set goes in one frame under command 64.
    return {{kSendCmd, dataSet()}};
}

std::vector<DataSetPattern::ReadFrame> Leadlag::readFrames()
{
    // The request has no data and expects a 24-byte reply.
    return {{kReadCmd, {}, kReplyLength}};
}

void Leadlag::takeReply(int frameIndex, const TransferArray& rxd)
{
    // The base stores the reply into the set first; the enable is then clamped, so a read 2 is
    // kept as 1.
    DataSetPattern::takeReply(frameIndex, rxd);
    // The box shows any enable above 1 as ticked, and stores it as 1.
    if (numval(dat(kEnable)) > 1)
        setDat(kEnable, QStringLiteral("1"));
    // form1's download flag is cleared after every reply.
    form1().download = 0;
}

void Leadlag::sendDataSet()
{
    // The error flag is cleared after the base send returns, whatever its result.
    DataSetPattern::sendDataSet();
    errflg = 0;
}

void Leadlag::receiveDataSet()
{
    // As with the send, the flag is cleared after the base read, whatever its result.
    DataSetPattern::receiveDataSet();
    errflg = 0;
}

// ---------------------------------------------------------------------------

void registerLeadlag()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Leadlag::kName), [] {
        Form1& f = form1();
        // form1 opens the window first, then lldisplay fills it, and only then is it shown modally
        // over form1.
        f.openleadlag();
        Leadlag& w = leadlag();
        w.lldisplay();
        w.showModal(&f);
    });
}

} // namespace tvx
