/*
 * Runs the manual-control window: it reads the board's manual set into the data set, lets a press
 * on an output's ON, OFF or AUTO button change one element and send the whole set back, and shows
 * live output states and control sources. The opener drops any held set and reads it again, and
 * command sends only a set read from the board now addressed, reading it again when the address
 * has changed. selectIndicator keeps the Enable/Disable buttons in step with element 1. oireceive,
 * ctrlreceive and actionreceive each copy their reply into their own array before anything is
 * drawn.
 */
#include "setup/points/manual.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "app/scaling.h"
#include "app/titles.h"
#include "common/command.h"
#include "common/numtext.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "setup/points/backcolour.h"
#include "setup/points/manualdata.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

using namespace manualdata;

namespace {
constexpr int kWrite = 47;
constexpr int kRead = 48;
constexpr int kSetReply = 15;
constexpr int kStatus = 42;
constexpr int kSources = 52;
constexpr int kSourcesReply = 16;
constexpr int kBlockRead = 87;
constexpr int kSensorBlock = 9;
// Up to three status exchanges are tried per refresh before oireceive gives up.
constexpr int kStatusTries = 3;

// Indexed by output number, so entry 0 is never used; the word prefixes a row's button names, e.g.
// output 2's OFF button is named twooff.
const char* const kNumberWords[] = {"", "one", "two", "three", "four", "five", "six", "seven", "eight"};

// Runs during static initialization and registers a factory for the single Manual window under
// kName; registerManual names the variable so it is referenced.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Manual::kName), [] { return &manual(); });
    return true;
}();

QString stateWord(int state)
{
    // Any value other than kOn or kOff reads as AUTO in the not-carried-out message.
    return state == kOn ? QStringLiteral("ON") : state == kOff ? QStringLiteral("OFF") : QStringLiteral("AUTO");
}

bool rowShown(int n)
{
    // Rows 1-3 and 8 appear; outputs 4-7 still get their widgets, hidden and left out of the grid.
    return n <= 3 || n == 8;
}
} // namespace

Manual::Manual() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("man"))
{
    // Element 1 is the enable, elements 2-9 one per output.
    setElementCount(1 + kOutputs);
    addRoutine(QStringLiteral("manload"), [this] { manload(); });
    addRoutine(QStringLiteral("manreceive"), [this] { manreceive(); });
    addRoutine(QStringLiteral("mandisplay"), [this] { mandisplay(); });
    addRoutine(QStringLiteral("manassignout"), [this] { manassignout(); });
    addRoutine(QStringLiteral("disman"), [this] { disman(); });
    addRoutine(QStringLiteral("oireceive"), [this] { oireceive(); });
    addRoutine(QStringLiteral("ctrlreceive"), [this] { ctrlreceive(); });
    addRoutine(QStringLiteral("actionreceive"), [this] { actionreceive(); });
}

Manual::~Manual() = default;

double Manual::firmware() const
{
    return form1().versionValue();
}

QLineEdit* Manual::manText(int n)
{
    return control<QLineEdit>(QStringLiteral("manText") + QString::number(n));
}

QLabel* Manual::controlLabel(int n)
{
    return control<QLabel>(QStringLiteral("control") + QString::number(n));
}

QRadioButton* Manual::manOption(int i)
{
    return control<QRadioButton>(QStringLiteral("manOption") + QString::number(i));
}

// ---------------------------------------------------------------------------
// The form

void Manual::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* frame = new QGroupBox(QStringLiteral("Manual Control"), form);
    frame->setObjectName(QStringLiteral("manframe"));
    auto* g = new QGridLayout(frame);
    g->setVerticalSpacing(4);
    int row = 0;
    // Each row fills grid columns 0-5: title, the ON, OFF and AUTO buttons, the read-only state
    // box, then the control-source label.
    for (int n = 1; n <= kOutputs; ++n) {
        std::vector<QWidget*> cells;
        auto* title = new QLabel(QStringLiteral("Output ") + QString::number(n), frame);
        title->setObjectName(QStringLiteral("manLabel") + QString::number(n));
        title->setMinimumWidth(150);
        cells.push_back(title);
        const QString word = QString::fromLatin1(kNumberWords[n]);
        for (const auto& [suffix, caption, state] :
             {std::tuple{"on", "ON", kOn}, std::tuple{"off", "OFF", kOff},
              std::tuple{"auto", "AUTO", kAuto}}) {
            auto* b = new QPushButton(QString::fromLatin1(caption), frame);
            b->setObjectName(word + QString::fromLatin1(suffix));
            b->setAutoDefault(false);
            b->setFixedWidth(60);
            // A press calls command with this row's output and state, e.g. output 2's AUTO button
            // calls command(2, kAuto).
            command::connectPress(b, this, [this, n, s = state] { command(n, s); });
            cells.push_back(b);
        }
        auto* box = new QLineEdit(frame);
        box->setObjectName(QStringLiteral("manText") + QString::number(n));
        box->setReadOnly(true);
        box->setAlignment(Qt::AlignCenter);
        box->setFixedWidth(60);
        cells.push_back(box);
        auto* by = new QLabel(QStringLiteral("Control by"), frame);
        by->setObjectName(QStringLiteral("control") + QString::number(n));
        by->setMinimumWidth(120);
        cells.push_back(by);
        for (int c = 0; c < static_cast<int>(cells.size()); ++c) {
            cells[c]->setVisible(rowShown(n));
            if (rowShown(n))
                g->addWidget(cells[c], row, c);
        }
        // The grid row advances only for shown outputs, so output 8 lands in grid row 3, directly
        // under output 3.
        if (rowShown(n))
            ++row;
    }
    // The manual enable, hidden: the window selects it from the set.
    for (int i = 1; i <= 2; ++i) {
        auto* o = new QRadioButton(i == 1 ? QStringLiteral("Enable") : QStringLiteral("Disable"), frame);
        o->setObjectName(QStringLiteral("manOption") + QString::number(i));
        o->hide();
    }
    area->addWidget(frame);
}

void Manual::Form_Load()
{
    // A live window: no Edit button, nothing stored.
    saveall()->hide();
    // Sending stays held off until mandisplay clears nosendflg.
    errflg = 0;
    nosendflg = true;
    // With Enable already checked, selectIndicator resets nothing when the set's enable is 1.
    manOption(1)->setChecked(true);
    assignout();
}

QString Manual::valueName(int k) const
{
    if (k == 1)
        return QStringLiteral("Manual Control Enable");
    // An output by the title its row shows.
    if (k >= 2 && k <= kOutputs + 1) {
        // Example: k = 3 with a blank title for output 2 gives "Output 2".
        const QString t = titles::digiout(k - 1).trimmed();
        return t.isEmpty() ? QStringLiteral("Output %1").arg(k - 1) : t;
    }
    return DataSetPattern::valueName(k);
}

void Manual::showTitles()
{
    for (int n = 1; n <= kOutputs; ++n)
        if (QLabel* l = control<QLabel>(QStringLiteral("manLabel") + QString::number(n)))
            l->setText(titles::digiout(n));
}

// ---------------------------------------------------------------------------
// The manual set

bool Manual::readSet()
{
    if (!exchange(kRead, {}, kSetReply))
        return false; // a failed read is not data
    // The 15-byte reply carries the enable and eight states in rxd()[5..13], copied to elements
    // 1-9.
    for (int k = 1; k <= 1 + kOutputs; ++k)
        setDat(k, QString::number(rxd()[4 + k]));
    haveSet_ = true;
    // Remembered so command can tell whether the held set still belongs to the board now
    // addressed.
    setAddress_ = frameHeader().address;
    return true;
}

void Manual::manreceive()
{
    readSet();
    if (isLoaded())
        ctrldisplay();
}

void Manual::manload()
{
    // The enable is forced to 1 before every send, so a write always turns manual control on along
    // with the outputs' states.
    setDat(1, QStringLiteral("1"));
    sendAll({{kWrite, dataSet()}});
}

void Manual::mandisplay()
{
    // Showing never sends: only a click on an output's button does.
    nosendflg = false;
    selectIndicator();
}

void Manual::selectIndicator()
{
    // load makes sure the form exists before its buttons are touched.
    load();
    // No set read from the board yet: nothing to select or reset.
    if (!haveSet_)
        return;
    const double v = numval(dat(1));
    // Enable for 1, Disable for 0, neither for any other value.
    const int pick = v == 1 ? 1 : v == 0 ? 2 : 0;
    if (pick == 0) {
        // Auto-exclusive radio buttons refuse to uncheck the checked one, so exclusivity is lifted
        // while both are cleared.
        for (int i = 1; i <= 2; ++i) {
            manOption(i)->setAutoExclusive(false);
            manOption(i)->setChecked(false);
            manOption(i)->setAutoExclusive(true);
        }
        return;
    }
    // The indicator already matches the set: no reset, which is the path a click takes once the
    // set is held and enabled.
    if (manOption(pick)->isChecked())
        return;
    manOption(pick)->setChecked(true);
    // Either choice resets the set: enabled, every output AUTO.
    setDat(1, QStringLiteral("1"));
    // Only the local set changes here; nothing is sent.
    disman();
}

void Manual::disman()
{
    for (int n = 1; n <= kOutputs; ++n) {
        // Every element 2-9 becomes 3.
        setDat(n + 1, QString::number(kAuto));
        if (isLoaded())
            backcolour::showStatus(manText(n), QStringLiteral("Auto"), backcolour::kBlue);
    }
}

void Manual::command(int n, int state)
{
    // No board file open: the board last open is not the current one.
    if (jobstore::refuseWithoutBoardFile())
        return;
    // Only a set read from the board now addressed goes out.
    if (!haveSet_ || setAddress_ != frameHeader().address) {
        // No set held, or one from another board: it is read again before this click is applied,
        // so the other outputs go out as the board holds them.
        if (!readSet()) {
            const QString title = titles::digiout(n).trimmed();
            const QString what = caption() + QLatin1Char(' ') + stateWord(state) + QStringLiteral(" For ") +
                                 (title.isEmpty() ? QStringLiteral("Output ") + QString::number(n) : title);
            Dialogs::message(command::notCarriedOutText(
                                 what, QStringLiteral("The Board Did Not Answer The Read Of Its Manual Settings, "
                                                      "So Nothing Was Sent. Press It Again Once The Board Answers")),
                             MsgButtons::Ok, MsgIcon::Exclamation);
            return;
        }
        selectIndicator();
    }
    // Output n is element n + 1: a click on output 3 OFF sets element 4 to 0, then manload sends
    // the whole set.
    setDat(n + 1, QString::number(state));
    manload();
    selectIndicator();
}

// ---------------------------------------------------------------------------
// Live state

void Manual::oireceive()
{
    const double fw = firmware();
    bool answered = false;
    // The first answer stops the loop.
    for (int i = 0; i < kStatusTries && !answered; ++i)
        answered = exchange(kStatus, {}, statusReplyLength(fw));
    if (!answered)
        return;
    // Reply bytes 5-43 land in oidat[1..39].
    for (int k = 1; k <= 39; ++k)
        oidat[k] = rxd()[4 + k];
    oidisplay();
    // Each status refresh also refreshes the control sources.
    ctrlreceive();
}

void Manual::oidisplay()
{
    if (!isLoaded())
        return;
    const double fw = firmware();
    // oidat[k] holds reply byte k + 4, so byte 43 (firmware above 19) is oidat[39] and byte 19 is
    // oidat[15].
    const int status = oidat[statusByteAt(fw) - 4];
    // The board's own reverse-action mask, as it last answered it on this
    // connection (the window asks for it at every refresh); until it has,
    // none (a failed read keeps the mask held before).
    const int mask = answeredSetUp(frameHeader().address).mask();
    for (int n = 1; n <= kOutputs; ++n) {
        const bool on = outputOn(status, mask, fw, n);
        backcolour::showStatus(manText(n), on ? QStringLiteral("ON") : QStringLiteral("OFF"),
                               on ? backcolour::kGreen : backcolour::kRed);
    }
}

void Manual::ctrlreceive()
{
    // Cleared first, so an unanswered read leaves every code 0, which ctrldisplay skips.
    ctrldat.fill(0);
    const bool answered = exchange(kSources, {}, kSourcesReply);
    if (answered)
        for (int k = 1; k <= 9; ++k)
            ctrldat[k] = rxd()[4 + k];
    ctrldisplay();
    // A code the board answered that names no source (0, or above 23) says
    // so: the label no longer shows a source from before. A read that was
    // not answered leaves the labels as they were.
    if (!answered || !isLoaded())
        return;
    for (int n = 1; n <= kOutputs; ++n)
        if (controlSource(ctrldat[n]).isEmpty())
            controlLabel(n)->setText(QString::fromLatin1(kNoSource));
}

void Manual::ctrldisplay()
{
    if (!isLoaded())
        return;
    for (int n = 1; n <= kOutputs; ++n) {
        // Only codes that name a source overwrite a label here.
        const QString text = controlSource(ctrldat[n]);
        if (!text.isEmpty())
            controlLabel(n)->setText(text);
    }
}

void Manual::actionreceive()
{
    // Address and connection are taken before the exchange, so the mask is filed under the board
    // that was asked.
    const int address = frameHeader().address;
    const std::uint64_t link = form6().connection();
    if (!exchange(kBlockRead, {kSensorBlock}, blockReplyLength(firmware())))
        return;
    // actdat[k] holds reply byte k + 5, so the mask at reply byte 62 is actdat[57].
    for (int k = 1; k <= 58; ++k)
        actdat[k] = rxd()[5 + k];
    // With no record for this board and connection, the mask stays only in actdat.
    if (AnsweredSetUp* answered = answeredSetUp(address, link))
        answered->reverseMask = actdat[kMaskByteAt - 5];
}

// ---------------------------------------------------------------------------

void registerManual()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Manual::kName), [] {
        Form1& f = form1();
        // Offline, the window is refused before it is loaded.
        if (f.online != 1) {
            Dialogs::message(QStringLiteral("You must be Online before opening this Window"), MsgButtons::Ok,
                             MsgIcon::None);
            return;
        }
        Manual& m = manual();
        m.load();
        m.nosendflg = true;
        // Each opening starts with no set held, so unless manreceive reads one here, the first
        // click reads it.
        m.forgetSet();
        m.manOption(1)->setChecked(true);
        // No board file open: no board to read the set from.
        if (f.boardFileOpen())
            m.manreceive();
        // mandisplay clears nosendflg and aligns Enable/Disable with the set just read; with none
        // read it leaves them alone.
        m.mandisplay();
        m.manassignout();
        m.showModal(&f);
    });
}

} // namespace tvx
