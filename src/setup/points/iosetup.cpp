#include "setup/points/iosetup.h"

#include "app/form1.h"
#include "app/openers.h"
#include "app/stepwindow.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "common/format.h"
#include "common/numtext.h"
#include "link/form6.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace tvx {

namespace {
const char* const kTypes[] = {"Thermistor", "0-10vdc", "4-20ma", "Virtual", "Average", "0-400 Ohm", "0-10k/0-5vdc"};
const char* const kDecimals[] = {"000.0", "00.00", "0.000", ".0000", "0000"};
constexpr int kTypeCount = 7;
constexpr int kDecimalsCount = 5;
constexpr int kRanges = 16;
constexpr int kSensorFrame = 0; // the one frame the user sees

// The values kept beside the (empty) element list, flat (see besideValues).
struct BesidePart {
    int first; // flat index of its first value
    int count;
    bool holds(int i) const { return i >= first && i < first + count; }
};
constexpr BesidePart kTypes16{0, 16};
constexpr BesidePart kBlock{16, 57};
constexpr BesidePart kDecs{73, 8};
constexpr BesidePart kMof{81, 17};
constexpr BesidePart kSa{98, 9};
constexpr BesidePart kOpts{107, 16};
constexpr int kCelsiusAt = 123;
// The Celsius flag's item in salist (records 1225-1233, then 1487).
constexpr int kCelsiusItem = 9;
constexpr BesidePart kUnits{124, 8};

const bool kRegistered = [] {
    registerDataSetWindow(QString::fromLatin1(Iosetup::kName), [] { return &iosetup(); });
    return true;
}();

QString indexed(const char* name, int i)
{
    return QString::fromLatin1(name) + QString::number(i);
}

QStringList listOf(QListWidget* list)
{
    return listItems(list);
}

void caretToEnd(QLineEdit* box)
{
    if (box)
        box->setCursorPosition(static_cast<int>(box->text().size()));
}
} // namespace

Iosetup::Iosetup() : DataSetPattern(QString::fromLatin1(kName), QStringLiteral("io"))
{
    // The lists only: the data set is the working sensor set-up and own_.
    setHiddenLists({{QStringLiteral("ioList"), 0}, {QStringLiteral("moflist"), 0}, {QStringLiteral("salist"), 0}});
    publishRoutines({QStringLiteral("aiassignin"), QString()});
    addRoutine(QStringLiteral("stload"), [this] { stload(); });
    addRoutine(QStringLiteral("streceive"), [this] { streceive(); });
    addRoutine(QStringLiteral("cfload"), [this] { cfload(); });
    addRoutine(QStringLiteral("cfreceive"), [this] { cfreceive(); });
}

Iosetup::~Iosetup() = default;

double Iosetup::firmware() const
{
    return form1().versionValue();
}

// ---------------------------------------------------------------------------
// Controls

namespace {
// Element i of a control array, or nothing outside it.
template <class T, std::size_t N>
T* element(T* const (&controls)[N], int i)
{
    return i >= 0 && i < static_cast<int>(N) ? controls[i] : nullptr;
}
} // namespace

// Each accessor loads the window first.
QComboBox* Iosetup::sensortype(int i) { return load(), element(sensortype_, i); }
QLineEdit* Iosetup::sensordefine(int i) { return load(), element(sensordefine_, i); }
QLineEdit* Iosetup::sensunit(int i) { return load(), element(sensunit_, i); }
QComboBox* Iosetup::digit(int i) { return load(), element(digit_, i); }
QLineEdit* Iosetup::mof(int i) { return load(), element(mof_, i); }
QLineEdit* Iosetup::sa(int i) { return load(), element(sa_, i); }
QCheckBox* Iosetup::doaction(int i) { return load(), element(doaction_, i); }
QLabel* Iosetup::inputLabel(int n) { return load(), element(inputLabels_, n - 1); }
QCheckBox* Iosetup::fc() { return load(), fc_; }
QCheckBox* Iosetup::mofenb() { return load(), mofenb_; }
QCheckBox* Iosetup::saenb() { return load(), saenb_; }

void Iosetup::buildValues(QWidget* form, QBoxLayout* area)
{
    form->resize(562, 464); // 8430 x 6960 twips

    // "Sensor Type Setup": one row an analog input.
    auto* sensors = new QGroupBox(QStringLiteral("Sensor Type Setup"), form);
    sensors->setObjectName(QStringLiteral("Frame1"));
    auto* g = new QGridLayout(sensors);
    g->setVerticalSpacing(3);
    const char* const headings[] = {"Sensor", "Type", "  Low       High", "Units", "Decimal"};
    const int headingColumns[] = {0, 1, 2, 4, 5};
    for (int i = 0; i < 5; ++i) {
        auto* h = new QLabel(QString::fromLatin1(headings[i]), sensors);
        g->addWidget(h, 0, headingColumns[i], 1, i == 2 ? 2 : 1);
    }
    for (int n = 1; n <= kInputs; ++n) {
        const int i = n - 1;
        auto* label = new QLabel(QStringLiteral("Temperature Input ") + QString::number(n), sensors);
        label->setObjectName(indexed("ailabel", n));
        label->setMinimumWidth(150);
        inputLabels_[i] = label;
        g->addWidget(label, n, 0);

        auto* type = new QComboBox(sensors);
        type->setObjectName(indexed("sensortype", i));
        sensortype_[i] = type;
        auto choose = [this, n](int index) {
            sensordata::chooseType(setup(), own_, n, index);
            if (index == 5 || index == 6)
                pairChosen_[n].make({moment::kJob, moment::kBoardFile});
        };
        connect(type, &QComboBox::currentIndexChanged, this, [this, choose](int index) {
            if (!filling_ && index >= 0)
                choose(index);
        });
        // Choosing the type the list shows puts right a code it cannot show.
        connect(type, &QComboBox::activated, this, [this, n, choose](int index) {
            if (!filling_ && index >= 0 && numval(setup().sensdat.value(n)) != index)
                choose(index);
        });
        g->addWidget(type, n, 1);

        for (int part = 0; part < 2; ++part) {
            const int k = 2 * i + part;
            auto* box = new QLineEdit(sensors);
            box->setObjectName(indexed("sensordefine", k));
            box->setFixedWidth(60);
            limitTyping(box, 8);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, k] { caretToEnd(sensordefine_[k]); });
            sensordefine_[k] = box;
            g->addWidget(box, n, 2 + part);
        }

        auto* unit = new QLineEdit(sensors);
        unit->setObjectName(indexed("sensunit", i));
        unit->setFixedWidth(44);
        limitTyping(unit, 3);
        selectAllOnFocus(unit);
        connect(unit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            caretToEnd(sensunit_[i]);
            form1().globals.unitlog[i] = text;
        });
        connect(unit, &QLineEdit::textEdited, this, [] { form1().unitsTyped = true; });
        sensunit_[i] = unit;
        g->addWidget(unit, n, 4);

        auto* dec = new QComboBox(sensors);
        dec->setObjectName(indexed("digit", i));
        digit_[i] = dec;
        connect(dec, &QComboBox::currentIndexChanged, this, [this, n](int index) {
            if (!filling_)
                setup().decdat[n] = QString::number(index);
        });
        g->addWidget(dec, n, 5);
    }
    fc_ = new QCheckBox(QStringLiteral("Celsius"), sensors);
    fc_->setObjectName(QStringLiteral("fc"));
    connect(fc_, &QCheckBox::toggled, this, [this](bool on) { own_.celsius = on; });
    g->addWidget(fc_, kInputs + 1, 4, 1, 2);
    g->setRowStretch(kInputs + 2, 1);
    area->addWidget(sensors);
    addValueFrame(sensors);
    frames_[kSensorFrame] = sensors;

    // Hidden as designed: minimum ON/OFF, averaging and reverse action. The
    // display still fills them and their events still write the data set.
    auto* mofFrame = new QGroupBox(QStringLiteral("Minimun ON - OFF Setup "), form);
    mofFrame->setObjectName(QStringLiteral("Frame2"));
    auto* mg = new QGridLayout(mofFrame);
    mofenb_ = new QCheckBox(QStringLiteral("Enable Minimum ON OFF"), mofFrame);
    mofenb_->setObjectName(QStringLiteral("mofenb"));
    connect(mofenb_, &QCheckBox::toggled, this,
            [this](bool on) { own_.mofdat[1] = on ? QStringLiteral("1") : QStringLiteral("0"); });
    mg->addWidget(mofenb_, 0, 0);
    mg->addWidget(new QLabel(QStringLiteral("Minutes"), mofFrame), 0, 1);
    mg->addWidget(new QLabel(QStringLiteral("   ON       OFF"), mofFrame), 1, 1, 1, 2);
    for (int m = 1; m <= kOutputs; ++m) {
        auto* label = new QLabel(QStringLiteral("Digital Output ") + QString::number(m), mofFrame);
        outputLabels_[m - 1] = label;
        mg->addWidget(label, m + 1, 0);
        for (int part = 0; part < 2; ++part) {
            const int i = 2 * (m - 1) + part;
            auto* box = new QLineEdit(mofFrame);
            box->setObjectName(indexed("mof", i));
            limitTyping(box, 3);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
                caretToEnd(mof_[i]);
                own_.mofdat[i + 2] = text;
            });
            mof_[i] = box;
            mg->addWidget(box, m + 1, 1 + part);
        }
    }
    mofFrame->hide();
    addValueFrame(mofFrame);
    frames_[1] = mofFrame;

    auto* saFrame = new QGroupBox(QStringLiteral("Sensor Averaging Setup"), form);
    saFrame->setObjectName(QStringLiteral("Frame3"));
    auto* sg = new QGridLayout(saFrame);
    saenb_ = new QCheckBox(QStringLiteral("Enable Sensor Averaging"), saFrame);
    saenb_->setObjectName(QStringLiteral("saenb"));
    connect(saenb_, &QCheckBox::toggled, this,
            [this](bool on) { own_.sadat[1] = on ? QStringLiteral("1") : QStringLiteral("0"); });
    sg->addWidget(saenb_, 0, 0, 1, 5);
    for (int group = 0; group < 2; ++group) {
        const int input = 6 + group;
        sg->addWidget(new QLabel(QStringLiteral("Input ") + QString::number(input), saFrame), 1 + 3 * group, 0);
        sg->addWidget(new QLabel(QStringLiteral("   1         2        3         4"), saFrame), 1 + 3 * group, 1, 1,
                      4);
        auto* label = new QLabel(QStringLiteral("Temperature Input ") + QString::number(input), saFrame);
        averagingLabels_[group] = label;
        sg->addWidget(label, 2 + 3 * group, 0);
        for (int j = 0; j < 4; ++j) {
            const int i = 4 * group + j;
            auto* box = new QLineEdit(saFrame);
            box->setObjectName(indexed("sa", i));
            limitTyping(box, 1);
            selectAllOnFocus(box);
            connect(box, &QLineEdit::textChanged, this, [this, i](const QString& text) {
                caretToEnd(sa_[i]);
                own_.sadat[i + 2] = text;
            });
            sa_[i] = box;
            sg->addWidget(box, 2 + 3 * group, 1 + j);
        }
    }
    saFrame->hide();
    addValueFrame(saFrame);
    frames_[2] = saFrame;

    auto* revFrame = new QGroupBox(QStringLiteral("Reverse Action"), form);
    revFrame->setObjectName(QStringLiteral("Frame4"));
    auto* rv = new QVBoxLayout(revFrame);
    rv->addWidget(new QLabel(QStringLiteral(" Off = 24vac"), revFrame));
    for (int m = 0; m < kOutputs; ++m) {
        auto* box = new QCheckBox(QStringLiteral("Reverse"), revFrame);
        box->setObjectName(indexed("doaction", m));
        doaction_[m] = box;
        rv->addWidget(box);
    }
    revFrame->hide();
    addValueFrame(revFrame);
    frames_[3] = revFrame;

    auto* apply = new QPushButton(QStringLiteral("Apply"), form);
    apply->setObjectName(QStringLiteral("Apply"));
    apply->setEnabled(false);
    apply->hide();
}

void Iosetup::releaseControls()
{
    for (auto*& p : frames_)
        p = nullptr;
    for (auto*& p : inputLabels_)
        p = nullptr;
    for (auto*& p : outputLabels_)
        p = nullptr;
    for (auto*& p : averagingLabels_)
        p = nullptr;
    for (auto*& p : sensortype_)
        p = nullptr;
    for (auto*& p : sensordefine_)
        p = nullptr;
    for (auto*& p : sensunit_)
        p = nullptr;
    for (auto*& p : digit_)
        p = nullptr;
    for (auto*& p : mof_)
        p = nullptr;
    for (auto*& p : sa_)
        p = nullptr;
    for (auto*& p : doaction_)
        p = nullptr;
    fc_ = mofenb_ = saenb_ = nullptr;
}

void Iosetup::ioinitlists()
{
    filling_ = true;
    for (int i = 0; i < kInputs; ++i) {
        sensortype_[i]->clear();
        for (const char* t : kTypes)
            sensortype_[i]->addItem(QString::fromLatin1(t));
        sensortype_[i]->setCurrentIndex(-1);
        digit_[i]->clear();
        for (const char* d : kDecimals)
            digit_[i]->addItem(QString::fromLatin1(d));
        digit_[i]->setCurrentIndex(-1);
    }
    filling_ = false;
}

void Iosetup::Form_Load()
{
    // The window opens on the set-up in effect; the opener refills it from
    // the board file.
    work_ = sensorSetup();
    committedUnits_.clear();
    for (const QString& u : form1().globals.unitlog)
        committedUnits_.append(u);
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    ioinitlists();
    // The boxes the display leaves alone show what the data set holds.
    showUnits();
    fc_->setChecked(own_.celsius);
    iodisplay();
}

void Iosetup::showUnits()
{
    for (int i = 0; i < kInputs; ++i)
        sensunit_[i]->setText(form1().globals.unitlog[i]);
}

// ---------------------------------------------------------------------------
// Showing and taking in

void Iosetup::aiassignin()
{
    assignout();
}

void Iosetup::showTitles()
{
    for (int n = 1; n <= kInputs; ++n)
        inputLabels_[n - 1]->setText(titles::alog(n));
    for (int m = 1; m <= kOutputs; ++m)
        outputLabels_[m - 1]->setText(titles::digiout(m));
    averagingLabels_[0]->setText(titles::alog(6));
    averagingLabels_[1]->setText(titles::alog(7));
}

void Iosetup::iodisplay()
{
    display();
}

void Iosetup::showData()
{
    if (errflg == 1)
        tell(*this, QStringLiteral("Invalid Input"), MsgIcon::Critical);
    const SensorSetup& s = setup();
    const bool block = firmware() >= 18;
    for (int n = 1; n <= kInputs; ++n) {
        // A code no list shows leaves the list as it is, and stays.
        const double code = numval(s.sensdat[n]);
        if (code >= 0 && code < kTypeCount && code == static_cast<int>(code))
            sensortype_[n - 1]->setCurrentIndex(static_cast<int>(code));
        if (block) {
            const double dec = numval(s.decdat[n]);
            if (dec >= -1 && dec < kDecimalsCount && dec == static_cast<int>(dec))
                digit_[n - 1]->setCurrentIndex(static_cast<int>(dec));
        }
    }
    for (int k = 1; k <= kRanges; ++k) {
        const double v = block ? sensors::rangeValue(s.rangedat, k) : numval(s.rangedat[k]);
        sensordefine_[k - 1]->setText(fmt(v, u"00"));
    }
    if (block)
        for (int m = 1; m <= kOutputs; ++m)
            doaction_[m - 1]->setChecked(sensordata::reverse(s, m));
    // The hidden frames: their boxes write the data set as they change.
    for (int k = 1; k <= 2 * kOutputs; ++k)
        mof_[k - 1]->setText(fmt(numval(own_.mofdat[k + 1]), u"00"));
    if (numval(own_.mofdat[1]) < 2)
        mofenb_->setChecked(numval(own_.mofdat[1]) == 1);
    for (int k = 1; k <= 8; ++k)
        sa_[k - 1]->setText(fmt(numval(own_.sadat[k + 1]), u"0"));
    if (numval(own_.sadat[1]) < 2)
        saenb_->setChecked(numval(own_.sadat[1]) == 1);
}

void Iosetup::ldiovar()
{
    load();
    SensorSetup& s = setup();
    const bool block = firmware() >= 18;
    for (int k = 1; k <= kRanges; ++k) {
        const double v = numval(sensordefine_[k - 1]->text());
        if (block)
            sensors::setRange(s.rangedat, k, static_cast<long long>(roundEven(v)));
        else
            s.rangedat[k] = numstr(v);
    }
    for (int m = 1; m <= kOutputs; ++m)
        sensordata::setReverse(s, m, doaction_[m - 1]->isChecked());
}

// ---------------------------------------------------------------------------
// Hidden lists and the saved copy

void Iosetup::dbload()
{
    load();
    const double fw = firmware();
    sensordata::Lists l = sensordata::pack(setup(), own_, fw);
    // A sensor block nobody read, typed or saved is stored blank, as it
    // was: the board file never passes it off as the board's.
    if (fw >= 18 && blockUnread())
        for (int i = 16; i < 32 && i < l.ioList.size(); ++i)
            l.ioList[i].clear();
    fillList(hiddenList(QStringLiteral("ioList")), l.ioList);
    fillList(hiddenList(QStringLiteral("moflist")), l.moflist);
    // A Celsius flag nobody read, typed or saved leaves the file's record as
    // it was.
    if (fw >= 18 && besideIsUnread(kCelsiusAt) && kCelsiusItem < l.salist.size())
        l.salist[kCelsiusItem] = celsiusRecord_;
    fillList(hiddenList(QStringLiteral("salist")), l.salist);
    Form1& f = form1();
    if (fw >= 18) {
        for (int k = 1; k <= kRanges; ++k)
            sensordefine_[k - 1]->setText(QString::number(sensors::rangeValue(setup().rangedat, k)));
        f.globals.doactiondat = static_cast<std::int16_t>(numval(setup().rangedat[57]));
    }
    for (int i = 0; i < kInputs; ++i)
        f.globals.unitlog[i] = sensunit_[i]->text();
}

void Iosetup::dbopen()
{
    load();
    sensordata::Lists l;
    l.ioList = listOf(hiddenList(QStringLiteral("ioList")));
    l.moflist = listOf(hiddenList(QStringLiteral("moflist")));
    l.salist = listOf(hiddenList(QStringLiteral("salist")));
    const double fw = firmware();
    const bool celsius = own_.celsius;
    // The Celsius flag as the file holds it, and whether a save of the set
    // wrote it (its record alone, shared with the heater set-up, tells
    // nothing).
    celsiusRecord_ = l.salist.value(kCelsiusItem);
    celsiusSaved_ = fw >= 18 && heldInBoardFile({QStringLiteral("salist")}) && !celsiusRecord_.trimmed().isEmpty();
    // Ranges a save wrote (a record left blank holds nothing of the board's).
    blockSaved_ = false;
    for (int i = 16; i < 32 && i < l.ioList.size(); ++i)
        blockSaved_ = blockSaved_ || !l.ioList[i].trimmed().isEmpty();
    sensordata::unpack(l, fw, form1().globals.doactiondat, setup(), own_);
    showUnits();
    // Below firmware 18 the board file has no Celsius flag: the box stays.
    own_.celsius = fw >= 18 ? own_.celsius : celsius;
    fc_->setChecked(own_.celsius);
    // What the board file holds is in effect.
    commit();
    iosavecopy();
}

void Iosetup::commit()
{
    sensorSetup() = work_;
    committedUnits_.clear();
    for (const QString& u : form1().globals.unitlog)
        committedUnits_.append(u);
}

void Iosetup::giveBack()
{
    work_ = sensorSetup();
    Form1& f = form1();
    for (int i = 0; i < kInputs && i < committedUnits_.size(); ++i)
        f.globals.unitlog[i] = committedUnits_[i];
}

void Iosetup::savecopy()
{
    savedSetup_ = setup();
    savedOwn_ = own_;
    savedUnits_.clear();
    for (const QString& u : form1().globals.unitlog)
        savedUnits_.append(u);
}

void Iosetup::changed()
{
    // Every value the window keeps: types, every range (or block byte),
    // decimals, the hidden frames' values, the units and the Celsius box.
    auto differs = [](const QStringList& a, const QStringList& b, int first, int last) {
        for (int k = first; k <= last; ++k)
            if (numval(a.value(k)) != numval(b.value(k)))
                return true;
        return false;
    };
    const SensorSetup& s = setup();
    changedflg = differs(s.sensdat, savedSetup_.sensdat, 1, 16) ||
                 differs(s.rangedat, savedSetup_.rangedat, 1, 57) ||
                 differs(s.decdat, savedSetup_.decdat, 1, kInputs) ||
                 differs(own_.mofdat, savedOwn_.mofdat, 1, 17) || differs(own_.sadat, savedOwn_.sadat, 1, 9) ||
                 own_.celsius != savedOwn_.celsius;
    for (int i = 0; i < kInputs; ++i)
        if (form1().globals.unitlog[i] != savedUnits_.value(i))
            changedflg = true;
    dirtyflg = changedflg;
}

// ---------------------------------------------------------------------------
// The values the window keeps beside its (empty) element list, flat:
// type bytes 1-16, block bytes (or ranges) 1-57, decimals 1-8, minimum
// ON/OFF 1-17, averaging 1-9, type options 1-16, the Celsius flag, the
// eight unit texts.

namespace {
QString number(const QString& text)
{
    return numstr(numval(text));
}
} // namespace

QStringList Iosetup::besideValues() const
{
    const SensorSetup& s = setup();
    QStringList out;
    auto add = [&out](const QStringList& from, int count) {
        for (int k = 1; k <= count; ++k)
            out << number(from.value(k));
    };
    add(s.sensdat, kTypes16.count);
    // From firmware 18 the units go into the block padded as the send packs
    // them: the packing changes no value.
    QStringList units;
    QStringList block = s.rangedat;
    const bool packed = firmware() >= 18;
    for (int i = 0; i < kInputs; ++i)
        units << (packed ? sensors::paddedUnit(form1().globals.unitlog[i]) : form1().globals.unitlog[i]);
    if (packed)
        sensors::packUnits(units, block);
    add(block, kBlock.count);
    add(s.decdat, kDecs.count);
    add(own_.mofdat, kMof.count);
    add(own_.sadat, kSa.count);
    add(own_.typeoptdat, kOpts.count);
    out << (own_.celsius ? QStringLiteral("1") : QStringLiteral("0"));
    out << units;
    return out;
}

void Iosetup::setBesideValues(const QStringList& values)
{
    SensorSetup& s = setup();
    auto take = [&values](QStringList& to, const BesidePart& part) {
        for (int k = 1; k <= part.count; ++k)
            to[k] = values.value(part.first + k - 1);
    };
    take(s.sensdat, kTypes16);
    take(s.rangedat, kBlock);
    take(s.decdat, kDecs);
    take(own_.mofdat, kMof);
    take(own_.sadat, kSa);
    take(own_.typeoptdat, kOpts);
    own_.celsius = values.value(kCelsiusAt) == u"1";
    for (int i = 0; i < kInputs; ++i)
        form1().globals.unitlog[i] = values.value(kUnits.first + i);
    if (!isLoaded())
        return;
    fc_->setChecked(own_.celsius);
    showUnits();
    display();
}

QString Iosetup::besideName(int i) const
{
    auto in = [i](const BesidePart& p) { return p.holds(i); };
    if (in(kTypes16))
        return i < kInputs ? QStringLiteral("Input %1 Sensor Type").arg(i + 1) : QStringLiteral("Sensor Type Bytes");
    if (in(kBlock)) {
        // By the boxes' captions: the block's ranges and units by input.
        const int b = i - kBlock.first + 1;
        if (firmware() < 18)
            return QStringLiteral("Input %1 %2 Range").arg((b + 1) / 2).arg(b % 2 ? u"Low" : u"High");
        if (b <= 32)
            return QStringLiteral("Input %1 %2 Range").arg((b + 3) / 4).arg((b - 1) % 4 < 2 ? u"Low" : u"High");
        if (b <= 56)
            return QStringLiteral("Input %1 Units").arg((b - 30) / 3);
        return QStringLiteral("Reverse Action");
    }
    if (in(kDecs))
        return QStringLiteral("Input %1 Decimals").arg(i - kDecs.first + 1);
    if (in(kMof))
        return QStringLiteral("Minimum ON OFF Times");
    if (in(kSa))
        return QStringLiteral("Sensor Averaging");
    if (in(kOpts))
        return QStringLiteral("Sensor Type Options");
    if (i == kCelsiusAt)
        return QStringLiteral("Celsius");
    return QStringLiteral("Input %1 Units").arg(i - kUnits.first + 1);
}

command::UnreadFrom Iosetup::besideFrom(int i) const
{
    // A unit's bytes are blanks when its text is.
    const int b = i - kBlock.first + 1;
    if (kBlock.holds(i) && firmware() >= 18 && b > 32 && b <= 56)
        return command::unreadFromText(form1().globals.unitlog[(b - 33) / 3]);
    return DataSetPattern::besideFrom(i);
}

bool Iosetup::asked()
{
    return form1().online == 1 && !Unattended::active();
}

bool Iosetup::blockGoes() const
{
    const double fw = firmware();
    if (fw < 18)
        return false;
    if (fw >= 19)
        return true;
    // Firmware 18 writes the block and cannot read it: it goes when the
    // user typed a value of it or the board file holds it as saved.
    return !blockUnread();
}

bool Iosetup::blockUnread() const
{
    for (const BesidePart& p : {kBlock, kUnits})
        for (int i = p.first; i < p.first + p.count; ++i)
            if (!besideIsUnread(i))
                return false;
    return true;
}

bool Iosetup::celsiusGoes() const
{
    const double fw = firmware();
    return fw >= 17 && (fw >= 29 || !besideIsUnread(kCelsiusAt));
}

bool Iosetup::besideSavedAt(int i) const
{
    if (kBlock.holds(i) || kUnits.holds(i))
        return blockSaved_;
    // The flag shown from the board's own file (its record, from firmware
    // 18, in a file a save of Sensor Setup wrote) is the user's: it goes as
    // saved. (The record is shared with the heater set-up: alone it tells
    // nothing.)
    if (i == kCelsiusAt)
        return celsiusSaved_;
    return besideSaved();
}

bool Iosetup::besideReadable(int i) const
{
    const double fw = firmware();
    if (kBlock.holds(i) || kUnits.holds(i))
        return fw >= 19;
    if (i == kCelsiusAt)
        return fw >= 29;
    return !kDecs.holds(i);
}

bool Iosetup::besideGoes(int i) const
{
    const double fw = firmware();
    if (kBlock.holds(i) || kUnits.holds(i))
        return blockGoes();
    if (i == kCelsiusAt)
        return celsiusGoes();
    if (kDecs.holds(i))
        return false;
    if (kMof.holds(i) || kSa.holds(i))
        return fw >= 17;
    if (kOpts.holds(i))
        return fw >= 21;
    return true;
}

// ---------------------------------------------------------------------------
// The input check

bool Iosetup::idiotproof()
{
    // A range the sensor block's two bytes cannot carry would reach the
    // board cut short.
    if (firmware() >= 18 && isLoaded())
        for (QLineEdit* box : sensordefine_)
            if (!sensors::rangeFits(numval(box->text()))) {
                errflg = 1;
                Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, invalidIcon());
                return false;
            }
    return DataSetPattern::idiotproof();
}

std::vector<DataSetPattern::Stray> Iosetup::strayValues() const
{
    std::vector<Stray> out;
    auto bytes = [&out](const QStringList& a, int first, int last, const std::function<QString(int)>& name,
                        bool shown) {
        for (int k = first; k <= last; ++k)
            if (!textToByte(a.value(k)))
                out.push_back({k, stepwindow::outOfRange(name(k), numval(a.value(k)), 0, 255), shown, false});
    };
    const SensorSetup& s = setup();
    bytes(s.sensdat, 1, kInputs, [](int k) { return QStringLiteral("Input %1 Sensor Type").arg(k); }, true);
    bytes(s.sensdat, kInputs + 1, 2 * kInputs, [](int k) { return QStringLiteral("Sensor Type Byte %1").arg(k); },
          false);
    // The minimum ON/OFF times and the averaging go from firmware 17 only.
    if (firmware() < 17)
        return out;
    bytes(own_.mofdat, 1, 2 * kOutputs + 1, [](int k) {
        if (k == 1)
            return QStringLiteral("Enable Minimum ON OFF");
        return QStringLiteral("Digital Output %1 Minimum %2 Minutes").arg(k / 2).arg(k % 2 == 0 ? QStringLiteral("ON") : QStringLiteral("OFF"));
    }, false);
    bytes(own_.sadat, 1, 9, [](int k) {
        return k == 1 ? QStringLiteral("Enable Sensor Averaging") : QStringLiteral("Sensor Averaging Entry %1").arg(k - 1);
    }, false);
    return out;
}

void Iosetup::firstEditPress()
{
    DataSetPattern::firstEditPress();
    // The minimum ON/OFF, averaging and reverse frames open from firmware 17.
    if (firmware() < 17)
        for (int f = 1; f < 4; ++f)
            frames_[f]->setEnabled(false);
}

void Iosetup::secondEditPress()
{
    // The range and reverse boxes reach the data set only now.
    ldiovar();
    DataSetPattern::secondEditPress();
}

bool Iosetup::closeStep()
{
    // Ranges typed in edit mode count as kept, so that the close's question
    // covers them. The close is never refused.
    if (editflg)
        ldiovar();
    const bool close = DataSetPattern::closeStep();
    // What the close did not store goes: online the change was not sent,
    // offline the user chose not to keep it.
    giveBack();
    return close;
}

// ---------------------------------------------------------------------------
// Board traffic

void Iosetup::sendFramesOf(const std::vector<sensordata::Frame>& frames)
{
    std::vector<SendFrame> send;
    for (const sensordata::Frame& fr : frames)
        send.push_back({fr.cmd, fr.data});
    sendAll(send);
}

void Iosetup::ioload()
{
    const double fw = firmware();
    // What this board cannot be read for and nobody typed is not written.
    const bool block = !asked() || blockGoes();
    const bool celsius = !asked() || celsiusGoes();
    if (fw >= 18 && block) {
        // The units go into the block padded, and the boxes show them so.
        Form1& f = form1();
        QStringList units;
        for (int i = 0; i < kInputs; ++i) {
            f.globals.unitlog[i] = sensors::paddedUnit(f.globals.unitlog[i]);
            units.append(f.globals.unitlog[i]);
            if (isLoaded())
                sensunit_[i]->setText(units.last());
        }
        sensors::packUnits(units, setup().rangedat);
        // What is sent is in effect, padded as it goes.
        committedUnits_ = units;
    }
    // An option pair chosen for another board goes nowhere: the pair sent
    // follows this board's type.
    for (int n = 1; n <= kInputs; ++n)
        if (!pairChosen_[n].holds())
            sensordata::pairOfType(setup(), own_, n);
    // One send: every frame is checked before any goes out, and the send
    // fails when any frame fails.
    nameStraysAtSend();
    std::vector<sensordata::Frame> frames = sensordata::sendFrames(setup(), own_, fw);
    std::erase_if(frames, [block, celsius](const sensordata::Frame& f) {
        return (f.cmd == 86 && !block) || (f.cmd == 60 && !celsius);
    });
    sendFramesOf(frames);
    if (fw < 17)
        form1().setCombox(QStringLiteral("Upgrade Firmware"));
    errflg = 0;
}

bool Iosetup::read(const sensordata::Frame& f)
{
    std::vector<int> data;
    for (const QString& v : f.data)
        data.push_back(static_cast<int>(numval(v)));
    return exchange(f.cmd, data, f.replyLength);
}

void Iosetup::store(sensordata::Read what)
{
    sensordata::takeReply(what, rxd(), setup(), own_);
    // What the board answered is in effect at once; an unsent change of
    // another value stays the window's.
    sensordata::Own answered = own_;
    sensordata::takeReply(what, rxd(), sensorSetup(), answered);
    if (what == sensordata::Read::Celsius && isLoaded())
        fc_->setChecked(own_.celsius);
    if (what == sensordata::Read::Block)
        for (int i = 0; i < kInputs; ++i) {
            form1().globals.unitlog[i] = sensors::unpackUnit(setup().rangedat, i + 1);
            if (i < committedUnits_.size())
                committedUnits_[i] = form1().globals.unitlog[i];
            if (isLoaded())
                sensunit_[i]->setText(form1().globals.unitlog[i]);
        }
}

void Iosetup::readOne(sensordata::Read what)
{
    // The request of that read, as the newest firmware makes it.
    for (const sensordata::ReadStep& step : sensordata::readSteps(29))
        if (step.what == what && read(step.frame))
            store(what);
}

void Iosetup::ioreceive()
{
    Form1& f = form1();
    f.version_chk();
    const double fw = firmware();
    bool failed = false;
    bool ended = false;
    for (const sensordata::ReadStep& step : sensordata::readSteps(fw)) {
        if (read(step.frame)) {
            store(step.what);
            continue;
        }
        // A failed read ends the sequence, except the Celsius and block reads.
        failed = true;
        if (!step.optional) {
            ended = true;
            break;
        }
    }
    if (!ended) {
        if (fw >= 9 && fw < 17)
            f.setCombox(QStringLiteral("Upgrade Firmware"));
        if (isLoaded())
            display();
    }
    // A read of several frames fails when any of them failed.
    if (failed)
        markFailed();
    errflg = 0;
}

void Iosetup::stload()
{
    for (const sensordata::Frame& fr : sensordata::sendFrames(setup(), own_, 18))
        if (fr.cmd == 86)
            sendFramesOf({fr});
    errflg = 0;
}

void Iosetup::streceive()
{
    readOne(sensordata::Read::Block);
    errflg = 0;
}

void Iosetup::cfload()
{
    for (const sensordata::Frame& fr : sensordata::sendFrames(setup(), own_, 17))
        if (fr.cmd == 60)
            sendFramesOf({fr});
}

void Iosetup::cfreceive()
{
    readOne(sensordata::Read::Celsius);
}

// ---------------------------------------------------------------------------

void registerIosetup()
{
    (void)kRegistered;
    openers::setOpener(QString::fromLatin1(Iosetup::kName), [] {
        Form1& f = form1();
        f.openiosetup();
        Iosetup& io = iosetup();
        io.aiassignin();
        io.iodisplay();
        io.showModal(&f);
    });
}

} // namespace tvx
