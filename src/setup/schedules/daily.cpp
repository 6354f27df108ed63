/*
 * Keeps a board's daily output schedules and exchanges them with the board, one 28-value block per
 * output, while other windows drive it hidden. The output a send or read handles comes from the
 * channel dlcnt, which is the bulk-transfer window's variable when that window is loaded and
 * published it, else the window's own. The block a send takes comes separately from varcount and
 * varcalc. On screen one output's block fills a 7-day by 4-box grid. showData records the texts it
 * put in, and storeScreen writes back only boxes whose text differs from those.
 */
#include "setup/schedules/daily.h"

#include "app/form1.h"
#include "app/stepkeys.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "common/format.h"
#include "common/numtext.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace tvx {

using namespace dailydata;

namespace {
// The bulk-transfer window and the channel variable it publishes, looked up by name.
const QString kChannelWindow = QStringLiteral("dwnload");
const QString kChannel = QStringLiteral("dlcnt");

// Runs at static initialisation, so the daily maker is registered under kName before any code asks
// for it.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Daily::kName), [] { return &daily(); });
    return true;
}();

// Null unless the bulk-transfer window is loaded and has the channel. Then dlcnt and setDlcnt fall
// back to ownDlcnt_.
DataSetWindow* channelWindow()
{
    DataSetWindow* w = dataSetWindow(kChannelWindow);
    return w && w->isLoaded() && w->hasIntVariable(kChannel) ? w : nullptr;
}
} // namespace

Daily::Daily() : PerOutputPattern(QString::fromLatin1(kName), QStringLiteral("ds"), kOutputs)
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("dsList"), kElements}});
    publishRoutines({QStringLiteral("dsassignout"), QStringLiteral("dsloadvar")});
    // Scripts calling loadtempvar point varcount/varcalc at the output now shown.
    addRoutine(QStringLiteral("loadtempvar"), [this] { selectBlock(steps().shown()); });
    addIntVariable(
        QStringLiteral("varcount"), [this] { return varcount; }, [this](int v) { varcount = v; });
    addIntVariable(
        QStringLiteral("varcalc"), [this] { return varcalc; }, [this](int v) { varcalc = v; });
    addIntVariable(
        kChannel, [this] { return dlcnt(); }, [this](int v) { setDlcnt(v); });
}

Daily::~Daily() = default;

int Daily::dlcnt() const
{
    if (DataSetWindow* w = channelWindow())
        return w->intVariable(kChannel);
    return ownDlcnt_;
}

void Daily::setDlcnt(int n)
{
    if (DataSetWindow* w = channelWindow())
        w->setIntVariable(kChannel, n);
    else
        ownDlcnt_ = n;
}

void Daily::selectBlock(int n)
{
    // Output 3 gives varcount 57 and varcalc 84, the indices sendDataSet walks.
    varcount = firstOf(n);
    varcalc = varcount + kPerOutput - 1;
}

QLineEdit* Daily::dsText(int i)
{
    load();
    // Box for block position p sits at text_[p+1], so only 2-29 are valid, with dsText2 as
    // Monday's ON hour. Any other index gives null.
    return i >= 2 && i <= kPerOutput + 1 ? text_[i] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

void Daily::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* top = new QHBoxLayout;

    auto* frame = new QGroupBox(QStringLiteral("Daily Schedule"), form);
    frame->setObjectName(QStringLiteral("dailyframe"));
    frame->setToolTip(QStringLiteral("Enter Daily Schedule Using Military Time"));
    auto* g = new QGridLayout(frame);
    g->setHorizontalSpacing(6);
    g->setVerticalSpacing(3);
    auto centred = [frame](const QString& text) {
        auto* l = new QLabel(text, frame);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    g->addWidget(centred(QStringLiteral("\"On\" time")), 0, 1, 1, 2);
    g->addWidget(centred(QStringLiteral("\"Off\" time")), 0, 3, 1, 2);
    const char* units[] = {"hr", "min", "hr", "min"};
    for (int c = 0; c < 4; ++c)
        g->addWidget(centred(QString::fromLatin1(units[c])), 1, c + 1);
    const char* days[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    for (int d = 1; d <= 7; ++d) {
        g->addWidget(new QLabel(QString::fromLatin1(days[d - 1]), frame), d + 1, 0);
        for (int c = 1; c <= 4; ++c) {
            // p is the block position 1-28. Thursday (d=4) OFF hour (c=3) gives p=15, in box
            // dsText16.
            const int p = 4 * (d - 1) + c;
            auto* box = new QLineEdit(frame);
            box->setObjectName(QStringLiteral("dsText") + QString::number(p + 1));
            box->setAlignment(Qt::AlignCenter);
            box->setFixedWidth(40);
            limitTyping(box, 2);
            selectAllOnFocus(box);
            // The caret is put after the last character each time the text changes.
            connect(box, &QLineEdit::textChanged, box,
                    [box](const QString& text) { box->setCursorPosition(static_cast<int>(text.size())); });
            text_[p + 1] = box;
            g->addWidget(box, d + 1, c);
        }
    }
    g->addWidget(new QLabel(QStringLiteral("Enter in Military Time "), frame), 9, 0, 1, 5);
    top->addWidget(frame);
    addValueFrame(frame);

    QWidget* outputs = makeOutputButtons(form, QStringLiteral("Frame2"), QStringLiteral("dsOption"),
                                         QStringLiteral("Output "), kOutputs);
    outputs->setToolTip(QStringLiteral("Click The Output You Want To Program"));
    // The arrow keys step through the outputs: an output button must not
    // also move the selection with them.
    for (QRadioButton* b : outputs->findChildren<QRadioButton*>())
        b->setFocusPolicy(Qt::NoFocus);
    top->addWidget(outputs, 1);
    area->addLayout(top);

    // Hidden as designed: the step buttons (the arrow keys press them), the
    // copy box and the hint.
    for (const auto& [name, caption, tip] : {std::tuple{"dsdone", "&Done", "Press to Enter data"},
                                             std::tuple{"dsprev", "&Back", "Goto Previous Output"}}) {
        auto* b = new QPushButton(QString::fromLatin1(caption), form);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromLatin1(tip));
        b->hide();
        // Both hidden buttons share one handler, and the flag picks the direction.
        const bool done = QByteArray(name) == "dsdone";
        connect(b, &QPushButton::clicked, this, [this, done] { done ? next() : back(); });
    }
    // The arrow keys step: Down presses Next/Done, Up presses Back.
    // A key whose step closed the window may reach the old form once more
    // on its way up: it must not load the window again.
    installStepKeys(
        form,
        [this] {
            if (isLoaded())
                next();
        },
        [this] {
            if (isLoaded())
                back();
        });
    auto* copy = new QCheckBox(QStringLiteral("Copy Enabled"), form);
    copy->setObjectName(QStringLiteral("copyenb"));
    copy->hide();
    auto* hint = new QLabel(form);
    hint->setObjectName(QStringLiteral("dshint"));
    hint->hide();
}

void Daily::releaseControls()
{
    PerOutputPattern::releaseControls();
    // The boxes belong to the released form. Nulling them makes showData and the edit checks skip
    // them.
    text_.fill(nullptr);
}

void Daily::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        outputButton(n)->setText(titles::digiout(n));
}

void Daily::showData()
{
    const int n = steps().shown();
    selectBlock(n);
    // Stored values shown as two digits, so a stored 7 appears as "07".
    for (int p = 1; p <= kPerOutput; ++p)
        if (text_[p + 1])
            text_[p + 1]->setText(fmt(numval(dat(varcount + p - 1)), u"00"));
    // The texts as shown, kept by position (index p-1) so a later comparison tells typed boxes
    // from formatting.
    shownTexts_.clear();
    for (int p = 1; p <= kPerOutput; ++p)
        shownTexts_ << (text_[p + 1] ? text_[p + 1]->text() : QString());
    screenShown();
}

bool Daily::screenEdited() const
{
    for (int p = 1; p <= kPerOutput; ++p)
        if (text_[p + 1] && text_[p + 1]->text() != shownTexts_.value(p - 1))
            return true;
    return false;
}

bool Daily::storeScreen(QStringList& dat, QString&)
{
    // Only the boxes the user changed; the base checks each value taken.
    const int first = firstOf(steps().shown());
    // An untouched box leaves its stored value as it was, even where the shown text was
    // reformatted. A changed box is stored through numval/numstr.
    for (int p = 1; p <= kPerOutput; ++p)
        if (text_[p + 1] && text_[p + 1]->text() != shownTexts_.value(p - 1))
            dat[first + p - 1] = numstr(numval(text_[p + 1]->text()));
    return true;
}

PerOutputPattern::Field Daily::fieldOf(int k) const
{
    static const char* const days[] = {"Mon", "Tue", "Wed", "Thur", "Fri", "Sat", "Sun"};
    static const char* const parts[] = {"ON hour", "ON minute", "OFF hour", "OFF minute"};
    // k is the store index 1-224. For k=57, n=3 and p=0 give "Output 3 Mon ON hour". For k=30, n=2
    // and p=1 give "Output 2 Mon ON minute".
    const int n = 1 + (k - 1) / kPerOutput;
    const int p = (k - 1) % kPerOutput; // 0-27
    return {n, QStringLiteral("Output ") + QString::number(n) + QLatin1Char(' ') + QLatin1String(days[p / 4]) +
                   QLatin1Char(' ') + QLatin1String(parts[p % 4])};
}

DataSetPattern::Range Daily::rangeOf(int k) const
{
    // The limit depends only on the position inside the block. k=31 is position 3, an OFF hour, so
    // 0-24.
    return {0, static_cast<double>(highestAt((k - 1) % kPerOutput + 1))};
}

// ---------------------------------------------------------------------------
// Frames

void Daily::sendDataSet()
{
    // The channel picks the command only; the values sent are whatever block varcount..varcalc
    // names. The caller must set both to the same output.
    const int n = dlcnt();
    errflg = 0;
    // This also covers a channel left at 0 after a read cleared it.
    if (n < 1 || n > kOutputs) {
        tell(*this, QStringLiteral("No Command number Error"), MsgIcon::Critical);
        // Nothing went out: the caller must not count it as sent.
        markFailed();
        return;
    }
    QStringList values;
    for (int k = varcount; k <= varcalc; ++k)
        values << dat(k);
    sendAll({{sendCommand(n), values}});
}

void Daily::receiveDataSet()
{
    // The output asked for through the channel, else the one on screen
    // (output 1 in a window that has shown none yet).
    const int asked = dlcnt();
    // A channel outside 1-8 falls back to the output on screen. A window not loaded then gets 0
    // and is refused.
    const int n = asked >= 1 && asked <= kOutputs ? asked : (isLoaded() ? steps().shown() : 0);
    const int shown = isLoaded() ? steps().shown() : 0;
    // The channel is cleared before the exchange, so each request is used once, even if the read
    // then fails.
    setDlcnt(0);
    errflg = 0;
    if (n == 0) {
        tell(*this, QStringLiteral("Daily commnad Error"), MsgIcon::Critical);
        markFailed();
        return;
    }
    const int first = firstOf(n);
    if (!exchange(readCommand(n), {}, kReplyLength)) {
        // A read asked for through the channel (the bulk retrieve) keeps the
        // board file's values for that output rather than whatever the
        // window held.
        if (asked == n) {
            const Form1& f = form1();
            for (int p = 0; p < kPerOutput; ++p)
                setDat(first + p, numstr(numval(f.dbdata.value(kFirstRecord + first + p - 2))));
        }
        return;
    }
    for (int p = 1; p <= kPerOutput; ++p)
        setDat(first + p - 1, QString::number(rxd()[4 + p]));
    // The screen is redrawn only when the output read is the one it shows.
    if (isLoaded() && n == shown)
        display();
}

// ---------------------------------------------------------------------------

void registerDaily()
{
    (void)kRegistered;
}

} // namespace tvx
