/*
 * Edits and transfers the metering settings: a pulse scale for each of the four meters, stored as
 * a high and a low byte, plus a demand-interval code. Elements 1-2 hold meter 1, element 3 holds
 * the interval, and elements 4 onward hold the other meters in pairs. Sending and reading always
 * cover meter 1 and the interval with one pair of commands. When the board's firmware version is
 * at least kMetersFirmware, a second pair of commands carries the remaining meters. Edits go
 * straight into the data set, from pulseChanged and from the interval options.
 */
#include "setup/alarms/kwhint.h"

#include "app/form1.h"
#include "app/titles.h"
#include "common/command.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "setup/alarms/metering.h"
#include "setup/alarms/meterwidgets.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
constexpr int kSendMeter1 = 33;
constexpr int kReadMeter1 = 34;
constexpr int kSendMeters = 68;
constexpr int kReadMeters = 67;
constexpr int kMeter1Reply = 9;
constexpr int kMetersReply = 20;
constexpr int kMeter1Tries = 3;
constexpr double kMetersFirmware = 9;
constexpr int kIntervalPos = 3;

// Elements of meter i's high and low byte (i = 0..3).
int highPos(int i)
{
    // Meter 0 uses elements 1-2, because element 3 is the interval; meters 1, 2 and 3 start at
    // elements 4, 6 and 8.
    return i == 0 ? 1 : 2 + 2 * i;
}

[[maybe_unused]] const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(KwhInt::kName), [] { return &kwhInt(); });
    return true;
}();
} // namespace

KwhInt::KwhInt() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("kwh"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("kwhList"), 3}, {QStringLiteral("meterlist"), 6}});
    publishRoutines({QStringLiteral("mpassignin"), QStringLiteral("ldkwhintvar")});
}

KwhInt::~KwhInt() = default;

QLineEdit* KwhInt::pulsedat(int i)
{
    load();
    return i >= 0 && i < kMeters ? pulse_[i] : nullptr;
}

QLineEdit* KwhInt::meterlb(int i)
{
    load();
    return i >= 0 && i < kMeters ? name_[i] : nullptr;
}

QRadioButton* KwhInt::fourmin()
{
    load();
    return four_;
}

QRadioButton* KwhInt::kwhOption1()
{
    load();
    return fifteen_;
}

QRadioButton* KwhInt::kwhOption2()
{
    load();
    return thirty_;
}

QString KwhInt::valueName(int k) const
{
    if (k == kIntervalPos)
        return QStringLiteral("Demand Interval");
    // Both bytes of a meter share one name, so elements 4 and 5 are both "Meter 2 Facts Per
    // Pulse".
    for (int i = 0; i < kMeters; ++i)
        if (k == highPos(i) || k == highPos(i) + 1)
            return QStringLiteral("Meter %1 Facts Per Pulse").arg(i + 1);
    return DataSetPattern::valueName(k);
}

// ---------------------------------------------------------------------------
// The form

void KwhInt::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* meters = new QGroupBox(form);
    meters->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(meters);
    auto* heading = new QLabel(QStringLiteral("Facts"), meters);
    heading->setObjectName(QStringLiteral("Label2"));
    g->addWidget(heading, 0, 2);
    for (int i = 0; i < kMeters; ++i) {
        auto* number = new QLabel(QString::number(i + 1), meters);
        number->setObjectName(alarms::indexedName("Label1", i));
        g->addWidget(number, i + 1, 0);
        auto* name = new QLineEdit(meters);
        name->setObjectName(alarms::indexedName("meterlb", i));
        name->setReadOnly(true);
        name->setMinimumWidth(200);
        g->addWidget(name, i + 1, 1);
        auto* pulse = new QLineEdit(meters);
        pulse->setObjectName(alarms::indexedName("pulsedat", i));
        pulse->setFixedWidth(70);
        pulse->setAlignment(Qt::AlignRight);
        limitTyping(pulse, 5);
        selectAllOnFocus(pulse);
        connect(pulse, &QLineEdit::textChanged, this, [this, i](const QString& t) { pulseChanged(i, t); });
        g->addWidget(pulse, i + 1, 2);
        auto* unit = new QLineEdit(QStringLiteral(" Per Pulse"), meters);
        unit->setObjectName(alarms::indexedName("pulselb", i));
        unit->setReadOnly(true);
        unit->setFixedWidth(90);
        g->addWidget(unit, i + 1, 3);
        name_[i] = name;
        pulse_[i] = pulse;
    }
    area->addWidget(meters);
    addValueFrame(meters);

    // The interval options behave as one group, except that a code the
    // board may hold besides 15 and 30 leaves none of them selected.
    auto* interval = new QGroupBox(QStringLiteral("Demand Interval"), form);
    interval->setObjectName(QStringLiteral("Frame2"));
    auto* row = new QHBoxLayout(interval);
    auto option = [this, interval, row](const char* name, const char* text, int code) {
        auto* b = new QRadioButton(QString::fromLatin1(text), interval);
        b->setObjectName(QString::fromLatin1(name));
        // Exclusivity is handled by hand so that showData can leave every visible option
        // unchecked.
        b->setAutoExclusive(false);
        row->addWidget(b);
        connect(b, &QRadioButton::toggled, this, [this, b, code](bool on) {
            // Unchecking writes nothing; only the option being turned on records its code in
            // element 3.
            if (!on)
                return;
            for (QRadioButton* other : {four_, fifteen_, thirty_})
                if (other && other != b)
                    other->setChecked(false);
            setDat(kIntervalPos, QString::number(code));
        });
        return b;
    };
    four_ = option("fourmin", "4 Minutes", metering::kInterval4);
    fifteen_ = option("kwhOption1", "15 minutes", metering::kInterval15);
    thirty_ = option("kwhOption2", "30 minutes", metering::kInterval30);
    four_->hide(); // hidden as designed
    area->addWidget(interval);
    addValueFrame(interval);
}

void KwhInt::releaseControls()
{
    for (int i = 0; i < kMeters; ++i) {
        pulse_[i] = nullptr;
        name_[i] = nullptr;
    }
    four_ = fifteen_ = thirty_ = nullptr;
}

void KwhInt::Form_Load()
{
    DataSetPattern::Form_Load();
    auto* read = control<QPushButton>(QStringLiteral("update"));
    // Reading from the board is offered only while form1 reports online as 1.
    read->setEnabled(form1().online == 1);
    command::connectPress(read, this, [this] { kwhreceive(); });
}

// ---------------------------------------------------------------------------
// Data set

void KwhInt::pulseChanged(int i, const QString& text)
{
    QLineEdit* box = pulse_[i];
    if (!box)
        return;
    // Keeps the cursor at the end, so a reformatted entry does not move it back while typing.
    box->setCursorPosition(static_cast<int>(text.size()));
    if (const std::optional<QString> shown = metering::reformatPulseEntry(text)) {
        box->setText(*shown); // runs this step again with the new text
        return;
    }
    // Once the text needs no more reformatting, it is split into the two bytes stored for meter i.
    const metering::PulseBytes b = metering::pulseBytes(text);
    setDat(highPos(i), numstr(b.high));
    setDat(highPos(i) + 1, numstr(b.low));
}

void KwhInt::showData()
{
    for (int i = 0; i < kMeters; ++i)
        pulse_[i]->setText(metering::pulseText(dat(highPos(i)), dat(highPos(i) + 1)));
    // A code other than 15 or 30 unchecks both visible options, which leaves no interval choice
    // shown.
    const double code = numval(dat(kIntervalPos));
    if (code == metering::kInterval15) {
        fifteen_->setChecked(true);
    } else if (code == metering::kInterval30) {
        thirty_->setChecked(true);
    } else {
        fifteen_->setChecked(false);
        thirty_->setChecked(false);
    }
}

void KwhInt::showTitles()
{
    for (int i = 0; i < kMeters; ++i)
        name_[i]->setText(titles::dilog(i + 1));
}

void KwhInt::takeInFromControls()
{
    // The visible choices write their code again; with the hidden "4
    // Minutes" chosen the code stays as its click set it.
    if (fifteen_->isChecked())
        setDat(kIntervalPos, QString::number(metering::kInterval15));
    else if (thirty_->isChecked())
        setDat(kIntervalPos, QString::number(metering::kInterval30));
}

void KwhInt::secondEditPress()
{
    // The controls are taken in before the shared second-press step runs.
    takeIn();
    DataSetPattern::secondEditPress();
}

// ---------------------------------------------------------------------------
// Frames

void KwhInt::sendDataSet()
{
    const bool meters = form1().versionValue() >= kMetersFirmware;
    // Older firmware gets only the first three elements, which are meter 1 and the interval.
    const int last = meters ? kElements : kIntervalPos;
    std::vector<int> bytes;
    for (int k = 1; k <= last; ++k) {
        const std::optional<std::uint8_t> b = textToByte(dat(k));
        // A single element that does not fit a byte stops the whole send.
        if (!b) {
            markFailed(); // nothing goes out with a value cut to its byte
            return;
        }
        bytes.push_back(*b);
    }
    const std::vector<int> meter1(bytes.begin(), bytes.begin() + kIntervalPos);
    bool sent = false;
    // Meter 1 and the interval are tried up to three times until one exchange succeeds.
    for (int tries = 0; tries < kMeter1Tries && !sent; ++tries)
        sent = exchange(kSendMeter1, meter1, 1);
    if (meters) {
        const std::vector<int> rest(bytes.begin() + kIntervalPos, bytes.end());
        // The exchange for the other meters is called first, so it runs even when meter 1 failed,
        // and the send counts as good only if both succeeded.
        sent = exchange(kSendMeters, rest, 1) && sent;
    }
    if (!sent)
        markFailed();
}

void KwhInt::receiveDataSet()
{
    bool good = exchange(kReadMeter1, {}, kMeter1Reply);
    if (good)
        for (int k = 1; k <= kIntervalPos; ++k)
            setDat(k, QString::number(rxd()[4 + k]));
    if (form1().versionValue() < kMetersFirmware) {
        // Older firmware ends after the meter 1 read.
        if (isLoaded())
            display();
        return;
    }
    // The refresh gave way to what the user started: no pause for a read
    // it will not make (the next pass reads the meters).
    if (form6().gaveWay()) {
        if (good && isLoaded())
            display();
        markFailed();
        return;
    }
    // Pauses before the second read, which maps reply byte 5 onward to element 4 onward, so
    // element k takes rxd()[k+1].
    Wait(1);
    if (exchange(kReadMeters, {}, kMetersReply)) {
        for (int k = kIntervalPos + 1; k <= kElements; ++k)
            setDat(k, QString::number(rxd()[4 + k - kIntervalPos]));
        if (isLoaded())
            display();
    } else {
        good = false;
    }
    // A failed meter 1 read still marks the receive as failed, even when the second read succeeds.
    if (!good)
        markFailed();
}

} // namespace tvx
