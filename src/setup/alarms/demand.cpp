/*
 * The load-shedding data set window: a shed point, eight levels with enable, priority and offset,
 * a global enable, and four peak setpoints. The boxes and checkboxes write straight into the data
 * set through setDat, and showData unpacks the elements back into them. The main table is the
 * first kLoadShedValues elements, sent with command 37 and read with command 38. The peak
 * setpoints sit past the table as three bytes each in separate board memory. They are packed from
 * their boxes only by takeInFromControls, written by peakspload before each Send, and read by
 * peaksprxd.
 */
#include "setup/alarms/demand.h"

#include "app/form1.h"
#include "app/versioncheck.h"
#include "common/command.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "setup/alarms/metering.h"
#include "setup/alarms/meterwidgets.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tvx {

namespace {
using namespace metering;
constexpr int kSendCmd = 37;
constexpr int kReadCmd = 38;
constexpr int kReplyLength = 58;
constexpr int kMemoryRead = 57;
constexpr int kMemoryWrite = 60;
constexpr int kPeakReply = 22;
// Elements are 1-based, so the peak bytes follow straight after the table's last element.
constexpr int kPeakFirst = kLoadShedValues + 1; // element of peak byte 1
// Firmware below this version gets the Global Enable box turned off on a read.
constexpr double kGlobalFirmware = 18;

[[maybe_unused]] const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Demand::kName), [] { return &demand(); });
    return true;
}();
} // namespace

Demand::Demand() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("ls"))
{
    setElementCount(kElements);
    setHiddenLists({{QStringLiteral("lslist"), kElements}});
    publishRoutines({QStringLiteral("lsassignout"), QStringLiteral("ldpeakvar")});
    addRoutine(QStringLiteral("peakspload"), [this] { peakspload(); });
    addReadRoutine(QStringLiteral("peaksprxd"), [this] { peaksprxd(); });
}

Demand::~Demand() = default;

// Index 1 is the shed point, 2-9 are the level priorities and 10-17 are the offsets. Any other
// index gives null.
QLineEdit* Demand::lstext(int n)
{
    load();
    return n >= 1 && n <= 17 ? text_[n] : nullptr;
}

QCheckBox* Demand::lsCheck(int n)
{
    load();
    return n >= 1 && n <= 8 ? check_[n] : nullptr;
}

QCheckBox* Demand::gshed()
{
    load();
    return gshed_;
}

QLineEdit* Demand::onoffpeak(int i)
{
    load();
    return i >= 0 && i < 4 ? peak_[i] : nullptr;
}

// ---------------------------------------------------------------------------
// The form

void Demand::buildValues(QWidget* form, QBoxLayout* area)
{
    auto* frame = new QGroupBox(QStringLiteral("Load Shedding Setup"), form);
    frame->setObjectName(QStringLiteral("Frame1"));
    auto* outer = new QVBoxLayout(frame);

    auto textBox = [this, frame](const QString& name, int chars) {
        auto* b = new QLineEdit(frame);
        b->setObjectName(name);
        b->setFixedWidth(60);
        b->setAlignment(Qt::AlignRight);
        limitTyping(b, chars);
        selectAllOnFocus(b);
        return b;
    };

    // The shed point.
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Current Shed Point"), frame));
    text_[1] = textBox(QStringLiteral("lstext1"), 4);
    connect(text_[1], &QLineEdit::textChanged, this,
            [this](const QString& t) { shedPointChanged(kShedPointPos, t); });
    top->addWidget(text_[1]);
    top->addWidget(new QLabel(QStringLiteral("Kw"), frame));
    top->addStretch(1);
    outer->addLayout(top);

    auto* middle = new QHBoxLayout;
    // The peak grid.
    auto* peaks = new QGridLayout;
    peaks->addWidget(new QLabel(QStringLiteral("Off Peak Setpoints"), frame), 0, 1);
    peaks->addWidget(new QLabel(QStringLiteral("ON Peak Setpoints"), frame), 0, 2);
    // Box i sits at row 1 + i/2, column 1 + i%2: 0 is off peak 1, 1 is on peak 1, 2 is off peak 2
    // and 3 is on peak 2. valueName and takeInFromControls use the same order.
    for (int i = 0; i < 4; ++i) {
        auto* b = textBox(alarms::indexedName("onoffpeak", i), 4);
        connect(b, &QLineEdit::textChanged, this, [b](const QString& t) {
            b->setCursorPosition(static_cast<int>(t.size())); // packed only on Send
        });
        peak_[i] = b;
        peaks->addWidget(b, 1 + i / 2, 1 + i % 2);
    }
    peaks->addWidget(new QLabel(QStringLiteral("1"), frame), 1, 0);
    peaks->addWidget(new QLabel(QStringLiteral("2"), frame), 2, 0);
    peaks->setRowStretch(3, 1);
    middle->addLayout(peaks);
    middle->addSpacing(24);

    // The level table.
    auto* levels = new QGridLayout;
    levels->addWidget(new QLabel(QStringLiteral("Enable"), frame), 0, 0);
    levels->addWidget(new QLabel(QStringLiteral("Load Shed Priority"), frame), 0, 1);
    levels->addWidget(new QLabel(QStringLiteral("Shed Point OffSet"), frame), 0, 2, 1, 2);
    for (int n = 1; n <= 8; ++n) {
        auto* c = new QCheckBox(QStringLiteral("Output ") + QString::number(n), frame);
        c->setObjectName(QStringLiteral("lsCheck") + QString::number(n));
        // Level 1's enable shares the flag element with the global enable, so only its bit
        // changes. Levels 2-8 each have their own element, with level 2 at kLevelEnablePos.
        if (n == 1) {
            connect(c, &QCheckBox::toggled, this, [this](bool on) {
                setDat(kFlagPos, QString::number(level1Flag(numval(dat(kFlagPos)), on)));
            });
        } else {
            connect(c, &QCheckBox::toggled, this, [this, n](bool on) {
                setDat(kLevelEnablePos + n - 2, on ? QStringLiteral("1") : QStringLiteral("0"));
            });
        }
        check_[n] = c;
        levels->addWidget(c, n, 0);

        QLineEdit* priority = textBox(QStringLiteral("lstext") + QString::number(n + 1), 1);
        connect(priority, &QLineEdit::textChanged, this, [this, priority, n](const QString& t) {
            priority->setCursorPosition(static_cast<int>(t.size()));
            setDat(kPriorityPos + n - 1, t);
        });
        text_[n + 1] = priority;
        levels->addWidget(priority, n, 1);

        levels->addWidget(new QLabel(QStringLiteral("Priority ") + QString::number(n), frame), n, 2);
        QLineEdit* offset = textBox(QStringLiteral("lstext") + QString::number(n + 9), 4);
        connect(offset, &QLineEdit::textChanged, this,
                [this, n](const QString& t) { shedPointChanged(offsetPos(n), t); });
        text_[n + 9] = offset;
        levels->addWidget(offset, n, 3);
    }
    middle->addLayout(levels);
    outer->addLayout(middle);

    gshed_ = new QCheckBox(QStringLiteral("Global Enable"), frame);
    gshed_->setObjectName(QStringLiteral("gshed"));
    connect(gshed_, &QCheckBox::toggled, this, [this](bool on) {
        setDat(kFlagPos, QString::number(globalFlag(numval(dat(kFlagPos)), on)));
    });
    outer->addWidget(gshed_);
    area->addWidget(frame);
    addValueFrame(frame);

    auto* hint = new QLabel(QStringLiteral("Hint: Load Shedding works with Meter 1 Only!"), form);
    hint->setObjectName(QStringLiteral("sohint"));
    area->addWidget(hint);
}

void Demand::releaseControls()
{
    for (QLineEdit*& b : text_)
        b = nullptr;
    for (QCheckBox*& c : check_)
        c = nullptr;
    for (QLineEdit*& b : peak_)
        b = nullptr;
    gshed_ = nullptr;
}

void Demand::Form_Load()
{
    // The base load runs first, then the button captions and enables are set over it.
    DataSetPattern::Form_Load(); // lsassignout, lsdisplay, check flag cleared
    saveall()->setText(QStringLiteral("&Edit"));
    gshed_->setEnabled(frameHeader().address != 1);
    auto* read = control<QPushButton>(QStringLiteral("lsupdate"));
    read->setText(QStringLiteral("&Read Controller Data "));
    // The read button is enabled by the online state at load, and the press checks that state
    // again.
    read->setEnabled(form1().online == 1);
    command::connectPress(read, this, [this] {
        if (form1().online == 1)
            lsreceive();
    });
}

// ---------------------------------------------------------------------------
// Data set

void Demand::shedPointChanged(int low, const QString& text)
{
    // Finds the box from the element. An element 8 past kOffsetPos gives 8/4 + 1 = 3, so the box
    // is text_[12], offset 3.
    QLineEdit* box = low == kShedPointPos ? text_[1] : text_[9 + (low - kOffsetPos) / 4 + 1];
    if (box)
        box->setCursorPosition(static_cast<int>(text.size()));
    // A value too large for a whole number stays whole in the low byte,
    // where the input check refuses it.
    const LowHigh v = splitLowHigh(text).value_or(LowHigh{numval(text), 0});
    setDat(low, numstr(v.low));
    setDat(low + 1, numstr(v.high));
    // The third and fourth bytes of the four-byte value are always 0.
    setDat(low + 2, QStringLiteral("0"));
    setDat(low + 3, QStringLiteral("0"));
}

void Demand::showData()
{
    // A table that does not fit its bytes is not shown.
    if (!DataSetPattern::idiotproof())
        return;
    text_[1]->setText(numstr(joinLowHigh(dat(1), dat(2))));
    const double flag = numval(dat(kFlagPos));
    // The flag is rounded and only its low byte is kept before the level 1 and global bits are
    // tested.
    const int bits = lowByte(static_cast<long long>(roundEven(flag)));
    check_[1]->setChecked((bits & kLevel1Bit) != 0);
    gshed_->setChecked((bits & kGlobalBit) != 0);
    for (int n = 2; n <= 8; ++n)
        check_[n]->setChecked(numval(dat(kLevelEnablePos + n - 2)) == 1);
    for (int n = 1; n <= 8; ++n)
        text_[n + 1]->setText(numstr(numval(dat(kPriorityPos + n - 1))));
    for (int n = 1; n <= 8; ++n)
        text_[n + 9]->setText(numstr(joinLowHigh(dat(offsetPos(n)), dat(offsetPos(n) + 1))));
    // The peak boxes are filled from the elements after the table, numbered 1-4 in the box order.
    const QStringList peak = dataSet().mid(kLoadShedValues);
    for (int i = 0; i < 4; ++i)
        peak_[i]->setText(numstr(peakValue(peak, i + 1)));
}

void Demand::showTitles()
{
    for (int n = 1; n <= 8; ++n)
        check_[n]->setText(QStringLiteral("Level ") + QString::number(n));
}

QString Demand::valueName(int k) const
{
    // The shed point and the offsets take four bytes each (low, high, two
    // zeros); so do the peak setpoints, off peak and ON peak by row.
    if (k >= kLevelEnablePos && k < kLevelEnablePos + 7)
        return QStringLiteral("Level %1 Enable").arg(k - kLevelEnablePos + 2);
    // The peak area is split into 4-byte groups. For example, k = kPeakFirst + 5 gives group 1,
    // named "ON Peak Setpoint 1".
    if (k >= kPeakFirst && k < kPeakFirst + kPeakBytes) {
        const int i = (k - kPeakFirst) / 4;
        return (i % 2 ? QStringLiteral("ON Peak Setpoint %1") : QStringLiteral("Off Peak Setpoint %1")).arg(i / 2 + 1);
    }
    const QString name = captionIn(k, {{kShedPointPos, 4, 1, QStringLiteral("Current Shed Point")},
                                       {kFlagPos, 1, 1, QStringLiteral("Level 1 Enable And Global Enable")},
                                       {kPriorityPos, 1, 8, QStringLiteral("Level %1 Load Shed Priority")},
                                       {kOffsetPos, 4, 8, QStringLiteral("Priority %1 Shed Point OffSet")}});
    // Elements outside these ranges get the base class's name.
    return name.isEmpty() ? DataSetPattern::valueName(k) : name;
}

bool Demand::peakEntriesFit() const
{
    // Boxes not built yet are skipped, so the check passes when no form is loaded.
    for (QLineEdit* b : peak_)
        if (b && !peakBytes(b->text()))
            return false;
    return true;
}

bool Demand::idiotproof()
{
    // The peak entries are packed only on Send: an entry too large for its
    // three bytes (or below zero) is refused with the table's message.
    if (isLoaded() && !peakEntriesFit()) {
        // A bad peak entry stops the base check, so nothing else is validated or sent.
        errflg = 1;
        Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, invalidIcon());
        return false;
    }
    return DataSetPattern::idiotproof();
}

void Demand::takeInFromControls()
{
    // ldpeakvar: the three lower bytes of each setpoint; the fourth stays.
    for (int i = 0; i < 4; ++i) {
        const std::optional<std::array<int, 3>> b = peakBytes(peak_[i]->text());
        // An entry that cannot be packed leaves its three old bytes. In every group, the fourth
        // byte is never written here.
        if (!b)
            continue;
        for (int j = 0; j < 3; ++j)
            setDat(kPeakFirst + 4 * i + j, QString::number((*b)[j]));
    }
}

// ---------------------------------------------------------------------------
// Frames

std::vector<DataSetPattern::SendFrame> Demand::sendFrames()
{
    // Only the table goes in the frame; the peak bytes go by memory write in peakspload.
    return {{kSendCmd, dataSet().mid(0, kLoadShedValues)}};
}

std::vector<DataSetPattern::ReadFrame> Demand::readFrames()
{
    return {{kReadCmd, {}, kReplyLength}};
}

void Demand::takeReply(int, const TransferArray& rxd)
{
    // Reply byte 5 holds element 1, and so on up to element kLoadShedValues.
    for (int k = 1; k <= kLoadShedValues; ++k)
        setDat(k, QString::number(rxd[4 + k]));
}

void Demand::receiveDataSet()
{
    Form1& f = form1();
    f.version_chk();
    // Whether the version check read is taken before the base receive, and a failed check marks
    // the whole receive as failed afterwards.
    const bool versionRead = !versionCheckFailed();
    if (f.versionValue() < kGlobalFirmware && isLoaded())
        gshed_->setEnabled(false);
    DataSetPattern::receiveDataSet();
    if (!versionRead)
        markFailed();
}

bool Demand::peakspload()
{
    // The frame is a length byte (bytes plus 3), the two address bytes, and then the peak bytes in
    // element order.
    std::vector<int> data{kPeakBytes + 3, kPeakAddressHigh, kPeakAddressLow};
    for (int k = kPeakFirst; k < kPeakFirst + kPeakBytes; ++k) {
        const std::optional<std::uint8_t> b = textToByte(dat(k));
        // Any element that is not a byte fails the write before anything is sent.
        if (!b) {
            markFailed();
            return false;
        }
        data.push_back(*b);
    }
    // Up to kTries attempts, each expecting a 1-byte reply. The first success ends the write.
    for (int attempt = 0; attempt < kTries; ++attempt)
        if (exchange(kMemoryWrite, data, 1))
            return true;
    markFailed();
    return false;
}

bool Demand::peaksprxd()
{
    for (int attempt = 0; attempt < kTries; ++attempt) {
        // Asks for kPeakBytes bytes from the peak address and expects a 22-byte reply. The data
        // starts at reply byte 5.
        if (!exchange(kMemoryRead, {kPeakAddressHigh, kPeakAddressLow, kPeakBytes}, kPeakReply))
            continue;
        for (int i = 0; i < kPeakBytes; ++i)
            setDat(kPeakFirst + i, QString::number(rxd()[5 + i]));
        if (isLoaded())
            display();
        return true;
    }
    // After kTries failed attempts it returns false without marking the window as failed.
    return false;
}

// ---------------------------------------------------------------------------
// Edit and close

void Demand::secondEditPress()
{
    // The peak elements are packed from their boxes before the base class finishes leaving edit
    // mode.
    ldpeakvar();
    DataSetPattern::secondEditPress();
}

void Demand::beforeSend()
{
    // The peak setpoints go to the board with every Send, before the table
    // is sent (once the line is free); a write the board never took is
    // reported.
    if (!peakspload())
        Dialogs::message(QStringLiteral("Data Transfer Failed Please Try Again!"), MsgButtons::Ok,
                         MsgIcon::Critical);
}

bool Demand::closeStep()
{
    Form1& f = form1();
    // Decided before events run, so a refresh that is reading this window keeps it open even
    // though the save steps below still run.
    const bool refuse = closeWaitsForRefresh(); // a refresh reading the window keeps it open
    tvx::doEvents();
    changed();
    // Only a dirty set that the user agrees to save is stored: first dbload, then savecopy, then
    // the board file.
    if (asksAtClose(dirtyflg) && askToSave()) {
        dbload();
        savecopy();
        storeInBoardFile();
    }
    f.udstop = true;
    return !refuse;
}

} // namespace tvx
