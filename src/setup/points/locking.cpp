/*
 * Builds the locking window's frames and moves values both ways between its boxes and the data
 * set: showData fills the boxes from dat(), and takeInFromControls writes them back. Temperatures
 * pass through input 8's scaling, and two-byte counts are split into or joined from element pairs.
 * The lock boxes and the enable buttons write their elements as they change, but the other boxes
 * reach the set only through takeIn. sendDataSet and receiveDataSet choose their frames and reply
 * lengths from the firmware version, which is read only after version_chk.
 */
#include "setup/points/locking.h"

#include "app/form1.h"
#include "app/scaling.h"
#include "app/titles.h"
#include "common/format.h"
#include "common/numtext.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

using namespace lockdata;

namespace {
// Command numbers for the board exchanges. kLinkingReply is the reply length of the linking read:
// it carries the 31 linking bytes plus six others, the same overhead as the locking read (19 bytes
// for 13 values, 16 for 10).
constexpr int kSendLocking = 62;
constexpr int kReadLocking = 61;
constexpr int kSendLinking = 98;
constexpr int kReadLinking = 99;
constexpr int kLinkingReply = 37;

// Runs once during static initialization and registers the window under kName with an opener that
// returns the single window; registerLocking only names the flag.
const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Locking::kName), [] { return &locking(); });
    return true;
}();

// Boxes of digital output n are mof(2(n-1)) for the setpoint number and mof(2(n-1)+1) for the
// offset, so output 3 uses mof(4) and mof(5).
QString mofName(int i)
{
    return QStringLiteral("mof(") + QString::number(i) + QLatin1Char(')');
}

// A count of input 8 as the user reads it.
double scaled(double count)
{
    // Goes through text, since the scaling service takes and returns strings.
    return numval(scaling().scale(kInput, numstr(count)));
}

// A typed value of input 8 as a count, unrounded.
double unscaled(const QString& typed)
{
    return numval(scaling().unscale(kInput, typed));
}

// A signed 16-bit count from its pair.
long long signedPair(const QString& low, const QString& high)
{
    // Each element is rounded and cut to its low byte before the join, so a stray value outside
    // 0-255 cannot spill into the other byte.
    return join16Signed(lowByte(static_cast<long long>(roundEven(numval(low)))),
                        lowByte(static_cast<long long>(roundEven(numval(high)))));
}
} // namespace

// All 44 elements form the single hidden list, and the two routines are published under the names
// the main window calls.
Locking::Locking() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("ol"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("lockList"), kElements}});
    publishRoutines({QStringLiteral("olassignout"), QStringLiteral("ldolvar")});
}

Locking::~Locking() = default;

double Locking::firmware() const
{
    return form1().versionValue();
}

QLineEdit* Locking::box(const QString& name)
{
    return control<QLineEdit>(name);
}

QRadioButton* Locking::option(const QString& name)
{
    return control<QRadioButton>(name);
}

// ---------------------------------------------------------------------------
// The form

void Locking::buildValues(QWidget* form, QBoxLayout* area)
{
    // The width grows 10 px per character, so a 1-character box is 34 px and a 5-character box is
    // 74 px. Only the lock boxes (storesLock) write their element k on every keystroke; the others
    // wait for takeIn.
    auto makeBox = [this](QWidget* parent, const QString& name, int chars, bool storesLock = false,
                          int k = 0) {
        auto* b = new QLineEdit(parent);
        b->setObjectName(name);
        b->setAlignment(Qt::AlignCenter);
        b->setFixedWidth(24 + 10 * chars);
        limitTyping(b, chars);
        selectAllOnFocus(b);
        connect(b, &QLineEdit::textChanged, this, [this, b, storesLock, k](const QString& t) {
            b->setCursorPosition(static_cast<int>(t.size()));
            if (storesLock)
                setDat(k, t);
        });
        return b;
    };
    auto* top = new QHBoxLayout;

    auto* lock = new QGroupBox(QStringLiteral("Setup Output Locking"), form);
    lock->setObjectName(QStringLiteral("lockframe"));
    auto* lg = new QGridLayout(lock);
    lg->addWidget(new QLabel(QStringLiteral("Output Locked To"), lock), 0, 1);
    for (int n = 1; n <= 8; ++n) {
        auto* l = new QLabel(QStringLiteral("Output ") + QString::number(n), lock);
        l->setObjectName(QStringLiteral("olLabel") + QString::number(n));
        l->setMinimumWidth(140);
        lg->addWidget(l, n, 0);
        // Output n's box stores element n, the value rangeOf limits to 0-8.
        lg->addWidget(makeBox(lock, QStringLiteral("olcombo") + QString::number(n), 1, true, n), n, 1);
    }
    lg->setRowStretch(9, 1);
    top->addWidget(lock);
    addValueFrame(lock);

    auto* right = new QVBoxLayout;
    auto* oat = new QGroupBox(QStringLiteral("Outdoor Air Lockout "), form);
    oat->setObjectName(QStringLiteral("oatframe"));
    auto* og = new QGridLayout(oat);
    // A button that is switched off does nothing, so only the checked one writes element 9: 1 for
    // Enable, 0 for Disable.
    for (const auto& [name, caption, value] :
         {std::tuple{"olenb", "Enable", 1}, std::tuple{"oldis", "Disable", 0}}) {
        auto* o = new QRadioButton(QString::fromLatin1(caption), oat);
        o->setObjectName(QString::fromLatin1(name));
        connect(o, &QRadioButton::toggled, this, [this, v = value](bool on) {
            if (on)
                setDat(9, QString::number(v));
        });
        og->addWidget(o, 0, value == 1 ? 0 : 1);
    }
    int row = 1;
    // Widths 4, 5 and 4 characters; these boxes hold scaled temperatures and are read back only by
    // takeInFromControls.
    for (const auto& [name, caption, chars] :
         {std::tuple{"ctgsetpoint", "Cooling Mode ON Above Offset", 4},
          std::tuple{"olsetpoint", "Setpoint", 5},
          std::tuple{"htgsetpoint", "Heating Mode ON Below Offset", 4}}) {
        og->addWidget(new QLabel(QString::fromLatin1(caption), oat), row, 0);
        og->addWidget(makeBox(oat, QString::fromLatin1(name), chars), row++, 1);
    }
    right->addWidget(oat);
    addValueFrame(oat);

    auto* link = new QGroupBox(QStringLiteral("Setpoint Linking"), form);
    link->setObjectName(QStringLiteral("linkframe"));
    auto* kg = new QGridLayout(link);
    row = 0;
    for (const auto& [name, caption] :
         {std::pair{"statlink", "Setpoint Number"}, std::pair{"coolsp", "1.Cooling Setpoint"},
          std::pair{"heatsp", "2. Heating Setpoint"}}) {
        kg->addWidget(new QLabel(QString::fromLatin1(caption), link), row, 0);
        kg->addWidget(makeBox(link, QString::fromLatin1(name), 5), row++, 1);
    }
    kg->addWidget(new QLabel(QStringLiteral("Setpoint"), link), row, 1);
    kg->addWidget(new QLabel(QStringLiteral("Offset"), link), row++, 2);
    // One row per output: a 3-character setpoint number and a 5-character signed offset.
    for (int n = 1; n <= 8; ++n) {
        kg->addWidget(new QLabel(QStringLiteral("Digital Output ") + QString::number(n), link), row, 0);
        kg->addWidget(makeBox(link, mofName(2 * (n - 1)), 3), row, 1);
        kg->addWidget(makeBox(link, mofName(2 * (n - 1) + 1), 5), row++, 2);
    }
    right->addWidget(link);
    addValueFrame(link);
    top->addLayout(right);
    area->addLayout(top);

    // Hidden and empty as designed.
    auto* stat = new QGroupBox(QStringLiteral("Stat Link"), form);
    // Registered as a value frame like the others although it stays hidden and empty.
    stat->setObjectName(QStringLiteral("statframe"));
    stat->hide();
    addValueFrame(stat);
}

void Locking::showTitles()
{
    // A label that cannot be found is skipped.
    for (int n = 1; n <= 8; ++n)
        if (auto* l = control<QLabel>(QStringLiteral("olLabel") + QString::number(n)))
            l->setText(titles::digiout(n));
}

// Auto-exclusivity is lifted for the call because Qt will not uncheck the checked button of an
// auto-exclusive group. Unchecking emits toggled(false), which leaves element 9 alone.
void Locking::select(const QString& name, bool on)
{
    QRadioButton* o = option(name);
    o->setAutoExclusive(false);
    o->setChecked(on);
    o->setAutoExclusive(true);
}

// ---------------------------------------------------------------------------
// Showing and taking in

void Locking::showData()
{
    const double fw = firmware();
    const double enable = numval(dat(9));
    // Element 9 is compared as a number, so text such as "1.0" still checks Enable.
    if (enable == 1) {
        option(QStringLiteral("olenb"))->setChecked(true);
    } else if (enable == 0) {
        option(QStringLiteral("oldis"))->setChecked(true);
    } else {
        // A value neither button stands for stays in the set.
        select(QStringLiteral("olenb"), false);
        select(QStringLiteral("oldis"), false);
    }
    for (int n = 1; n <= 8; ++n)
        box(QStringLiteral("olcombo") + QString::number(n))->setText(dat(n));
    // From firmware 18 the changeover setpoint is the unsigned pair in elements 10-11, and the
    // offsets in 12-13 are single counts; all three are shown scaled. Below 18, element 10 is
    // shown unscaled and the offset boxes keep their text.
    if (fw >= 18) {
        const long long sp = join16(lowByte(static_cast<long long>(roundEven(numval(dat(10))))),
                                    lowByte(static_cast<long long>(roundEven(numval(dat(11))))));
        box(QStringLiteral("olsetpoint"))->setText(fmt(scaled(static_cast<double>(sp)), u"#00.0"));
        box(QStringLiteral("ctgsetpoint"))->setText(fmt(scaled(numval(dat(12))), u"00.0"));
        box(QStringLiteral("htgsetpoint"))->setText(fmt(scaled(numval(dat(13))), u"00.0"));
    } else {
        box(QStringLiteral("olsetpoint"))->setText(fmt(numval(dat(10)), u"#00.0"));
    }
    // Showing the set clears the error flag.
    errflg = 0;
    // Boxes for setpoint linking keep whatever they hold below firmware 21.
    if (fw < 21)
        return;
    box(QStringLiteral("coolsp"))
        ->setText(fmt(scaled(static_cast<double>(signedPair(dat(link(2)), dat(link(3))))), u"#00.0"));
    box(QStringLiteral("heatsp"))
        ->setText(fmt(scaled(static_cast<double>(signedPair(dat(link(4)), dat(link(5))))), u"#00.0"));
    for (int n = 1; n <= 8; ++n) {
        // Output n's linking values start at j = 6 + 3(n-1): output 1 uses 6, 7 and 8, and output
        // 8 uses 27, 28 and 29 (elements 40-42).
        const int j = 6 + 3 * (n - 1);
        box(mofName(2 * (n - 1)))->setText(fmt(numval(dat(link(j))), u"#00"));
        box(mofName(2 * (n - 1) + 1))
            ->setText(
                fmt(scaled(static_cast<double>(signedPair(dat(link(j + 1)), dat(link(j + 2))))), u"00.0"));
    }
    box(QStringLiteral("statlink"))->setText(fmt(numval(dat(link(31))), u"00"));
}

void Locking::takeInFromControls()
{
    const double fw = firmware();
    // A 16-bit count into two elements, low byte first; a negative count is
    // held + 65536. A count no pair can hold leaves a high part the input
    // check refuses.
    auto putPair = [this](int k, double count) {
        // For example, -1 becomes 65535 and is stored as 255, 255, and 300 is stored as 44, 1.
        // -70000 stays -4464 after the add, and that value goes into both elements.
        long long r = static_cast<long long>(roundEven(count));
        if (r < 0)
            r += 65536;
        setDat(k, QString::number(r < 0 ? r : r & 255));
        setDat(k + 1, QString::number(r < 0 ? r : r / 256));
    };
    if (fw >= 18) {
        // The changeover setpoint is unsigned: a negative one is refused.
        const double raw = roundEven(unscaled(box(QStringLiteral("olsetpoint"))->text()));
        // A count of 600 is stored as 88, 2; a negative count goes into both elements unchanged.
        setDat(10, numstr(raw < 0 ? raw : static_cast<long long>(raw) & 255));
        setDat(11, numstr(raw < 0 ? raw : static_cast<long long>(raw) / 256));
        // Offsets are stored unscaled and unrounded, as one element each.
        setDat(12, numstr(unscaled(box(QStringLiteral("ctgsetpoint"))->text())));
        setDat(13, numstr(unscaled(box(QStringLiteral("htgsetpoint"))->text())));
    } else {
        // Below firmware 18 the typed text is stored unscaled.
        setDat(10, box(QStringLiteral("olsetpoint"))->text());
    }
    if (fw < 21)
        return;
    putPair(link(2), unscaled(box(QStringLiteral("coolsp"))->text()));
    putPair(link(4), unscaled(box(QStringLiteral("heatsp"))->text()));
    for (int n = 1; n <= 8; ++n) {
        const int j = 6 + 3 * (n - 1);
        setDat(link(j), numstr(numval(box(mofName(2 * (n - 1)))->text())));
        putPair(link(j + 1), unscaled(box(mofName(2 * (n - 1) + 1))->text()));
    }
    // The stat link enable (linking value 30) is set to 1 on every take-in.
    setDat(link(30), QStringLiteral("1"));
    // Only the low byte of the rounded setpoint number is kept.
    setDat(link(31), QString::number(lowByte(static_cast<long long>(
                         roundEven(numval(box(QStringLiteral("statlink"))->text()))))));
}

DataSetPattern::Range Locking::rangeOf(int k) const
{
    // Only the lock targets have a range. Every other element gets the default Range.
    if (k >= 1 && k <= 8)
        return {0, 8};
    return {};
}

QString Locking::valueName(int k) const
{
    if (k >= 1 && k <= 8)
        return QStringLiteral("Output ") + QString::number(k) + QStringLiteral(" Locked To");
    // The outdoor-air lockout and the setpoint linking by their frames'
    // labels; a two-byte count is one value.
    if (k > link(5) && k < link(30)) {
        // Covers elements 19-42. For k = 19, j = 0 gives "Digital Output 1 Setpoint". For k = 20
        // and k = 21, j = 1 and 2 both give "Digital Output 1 Offset", since the offset's two
        // bytes share one name.
        const int j = k - link(6);
        return QStringLiteral("Digital Output %1 %2").arg(j / 3 + 1).arg(j % 3 ? u"Offset" : u"Setpoint");
    }
    const QString name = captionIn(k, {{9, 1, 1, QStringLiteral("Outdoor Air Lockout Enable")},
                                       {10, 2, 1, QStringLiteral("Outdoor Air Lockout Setpoint")},
                                       {12, 1, 1, QStringLiteral("Cooling Mode ON Above Offset")},
                                       {13, 1, 1, QStringLiteral("Heating Mode ON Below Offset")},
                                       {link(1), 1, 1, QStringLiteral("Setpoint Linking Enable")},
                                       {link(2), 2, 1, QStringLiteral("Cooling Setpoint")},
                                       {link(4), 2, 1, QStringLiteral("Heating Setpoint")},
                                       {link(30), 1, 1, QStringLiteral("Stat Link Enable")},
                                       {link(31), 1, 1, QStringLiteral("Setpoint Number")}});
    // Elements not named here fall back to the base naming.
    return name.isEmpty() ? DataSetPattern::valueName(k) : name;
}

void Locking::secondEditPress()
{
    // The boxes as typed, checked before anything is stored or sent.
    takeIn();
    // The check runs on the values just taken in, and when it refuses them the base second press
    // never runs.
    if (!idiotproof())
        return;
    DataSetPattern::secondEditPress();
}

// ---------------------------------------------------------------------------
// Frames

void Locking::sendDataSet()
{
    Form1& f = form1();
    // Called first, so firmware() below reads the version it leaves.
    f.version_chk();
    const double fw = firmware();
    // The first frame carries 13 locking values from firmware 18 and 10 below that.
    std::vector<SendFrame> frames{{kSendLocking, dataSet().mid(0, fw >= 18 ? kLocking : 10)}};
    if (fw >= 21) {
        // The linking enable is forced to 1 in the set before its frame is built, so every linking
        // frame sent carries it.
        setDat(link(1), QStringLiteral("1"));
        frames.push_back({kSendLinking, dataSet().mid(kLocking, kLinking)});
    }
    sendAll(frames);
    // The error flag is cleared after the send whatever sendAll met.
    errflg = 0;
}

void Locking::receiveDataSet()
{
    Form1& f = form1();
    f.version_chk();
    const double fw = firmware();
    const int reply = fw >= 18 ? 19 : 16;
    // Below firmware 18 the reply carries only values 1-10, so the offset boxes are disabled and
    // elements 12-13 are not read.
    if (fw < 18 && isLoaded()) {
        box(QStringLiteral("ctgsetpoint"))->setEnabled(false);
        box(QStringLiteral("htgsetpoint"))->setEnabled(false);
    }
    // When an exchange fails the method returns at once. A failed linking read leaves the locking
    // values already stored but not displayed.
    if (!exchange(kReadLocking, {}, reply))
        return;
    // Value k is reply byte 4 + k, so a 19-byte reply fills elements 1-13 and a 16-byte reply
    // fills 1-10.
    for (int k = 1; k <= reply - 6; ++k)
        setDat(k, QString::number(rxd()[4 + k]));
    if (fw >= 21) {
        if (!exchange(kReadLinking, {}, kLinkingReply))
            return;
        for (int j = 1; j <= kLinking; ++j)
            setDat(link(j), QString::number(rxd()[4 + j]));
    }
    // When the window is not loaded, the values go only into the data set.
    if (isLoaded())
        display();
}

// ---------------------------------------------------------------------------

void registerLocking()
{
    (void)kRegistered;
}

} // namespace tvx
