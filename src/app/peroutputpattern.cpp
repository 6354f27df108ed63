#include "app/peroutputpattern.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "app/stepwindow.h"
#include "app/titles.h"
#include "app/unattended.h"
#include "common/numtext.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tvx {

PerOutputPattern::PerOutputPattern(const QString& name, const QString& prefix, int outputs)
    : DataSetPattern(name, prefix), steps_(outputs)
{
    // A move stores the screen when the user changed it, and is refused
    // only for a value typed that does not fit; values stored for this or
    // another output never block it.
    steps_.store = [this](int) {
        takeIn();
        if (screenFits_)
            return true;
        refuse(refusal_);
        return false;
    };
    steps_.show = [this](int) { display(); };
    steps_.mark = [this](int n) {
        if (n >= 1 && n <= static_cast<int>(buttons_.size()) && buttons_[n - 1])
            buttons_[n - 1]->setChecked(true);
    };
    steps_.finish = [this] { finish(); };
}

PerOutputPattern::~PerOutputPattern() = default;

QString PerOutputPattern::valueName(int k) const
{
    const Field f = fieldOf(k);
    // fieldOf names a value "Output <n> <what>".
    const QString number = QStringLiteral("Output ") + QString::number(f.output) + QLatin1Char(' ');
    auto titled = [this](int n) {
        const int index = titleOf(n);
        const QString t = titles::title(index).trimmed();
        return index < 1 || t == titles::defaultTitle(index).trimmed() ? QString() : t;
    };
    const QString title = f.output >= 1 && f.name.startsWith(number) ? titled(f.output) : QString();
    if (title.isEmpty())
        return f.name;
    for (int n = 1; n <= steps_.outputs(); ++n)
        if (n != f.output && titled(n) == title)
            return title + QStringLiteral(" (Output ") + QString::number(f.output) + QStringLiteral(") ") +
                   f.name.mid(number.size());
    return title + QLatin1Char(' ') + f.name.mid(number.size());
}

QStringList PerOutputPattern::set() const
{
    return QStringList{QString()} + dataSet();
}

void PerOutputPattern::setSet(const QStringList& dat)
{
    for (int k = 1; k <= elementCount(); ++k)
        setDat(k, dat.value(k));
}

QWidget* PerOutputPattern::makeOutputButtons(QWidget* form, const QString& frameName, const QString& prefix,
                                             const QString& caption, int shown)
{
    auto* frame = new QGroupBox(QStringLiteral("Output in Process"), form);
    frame->setObjectName(frameName);
    auto* v = new QVBoxLayout(frame);
    buttons_.assign(steps_.outputs(), nullptr);
    for (int n = 1; n <= steps_.outputs(); ++n) {
        auto* b = new QRadioButton(caption + QString::number(n), frame);
        b->setObjectName(prefix + QString::number(n));
        b->setMinimumWidth(180);
        b->setVisible(n <= shown);
        connect(b, &QRadioButton::clicked, this, [this, n] { outputClicked(n); });
        buttons_[n - 1] = b;
        v->addWidget(b);
    }
    v->addStretch(1);
    return frame;
}

QRadioButton* PerOutputPattern::outputButton(int n)
{
    load();
    return n >= 1 && n <= static_cast<int>(buttons_.size()) ? buttons_[n - 1] : nullptr;
}

void PerOutputPattern::Form_Load()
{
    saveall()->setText(QStringLiteral("Edit"));
    editflg = false;
    assignout();
    loadinputlist();
    errflg = 0;
    strays_.opening([this] { firstOutput(); });
}

void PerOutputPattern::releaseControls()
{
    buttons_.clear();
}

void PerOutputPattern::takeInFromControls()
{
    screenFits_ = true;
    refusal_.clear();
    stored_ = false;
    if (!screenEdited())
        return;
    QStringList d = set();
    QString why;
    if (!storeScreen(d, why)) {
        screenFits_ = false;
        refusal_ = why;
        return;
    }
    // Every value the screen changed must fit its place before any is kept.
    for (int k = 1; k <= elementCount(); ++k) {
        const double v = numval(d.value(k));
        if (v != numval(dat(k)) && !fits(k, v)) {
            screenFits_ = false;
            refusal_ = describe(k, v);
            return;
        }
    }
    setSet(d);
    stored_ = true;
}

void PerOutputPattern::refuse(const QString& detail)
{
    stepwindow::refuse(errflg, detail, invalidIcon());
}

QString PerOutputPattern::describe(int k, double v) const
{
    const Range r = rangeOf(k);
    return stepwindow::outOfRange(fieldOf(k).name, v, std::max(r.lo, 0.0), std::min(r.hi, 255.0));
}

bool PerOutputPattern::checkPress()
{
    return stepwindow::checkPress(*this, screenFits_, [this] { return idiotproof(); }, [this] { nameStrays(); },
                                  invalidIcon(), refusal_);
}

bool PerOutputPattern::idiotproof()
{
    errflg = 0;
    if (!screenFits_) {
        refuse(refusal_);
        return false;
    }
    QStringList notes = putBounds();
    QString refusal;
    for (int k = 1; k <= elementCount(); ++k) {
        const double v = numval(dat(k));
        if (fits(k, v) || replacementOf(k))
            continue;
        strays_.note(k, numstr(v));
        refusal = describe(k, v);
        break;
    }
    if (!refusal.isEmpty())
        notes << refusal;
    if (notes.isEmpty())
        return true;
    refuse(notes.join(QStringLiteral(", ")));
    return false;
}

QStringList PerOutputPattern::putBounds(bool onlyNew, std::vector<Bound>* later)
{
    QStringList notes;
    for (int k = 1; k <= elementCount(); ++k) {
        const double v = numval(dat(k));
        if (fits(k, v))
            continue;
        const std::optional<double> bound = replacementOf(k);
        if (!bound)
            continue;
        if (!onlyNew || !strays_.named(k, numstr(v))) {
            const QString note = fieldOf(k).name + QStringLiteral(" was ") + numstr(v) +
                                 QStringLiteral(", sent as ") + numstr(*bound);
            if (later)
                later->push_back({k, numstr(v), note});
            else
                notes << note;
        }
        if (!later)
            strays_.note(k, numstr(v));
        setDat(k, numstr(*bound));
    }
    return notes;
}

void PerOutputPattern::sendDataSet()
{
    // A value the user cannot change that the board cannot hold goes as the
    // window's bound, as the Send press puts it; sent by another window's
    // Send or by the bulk send, it is named as that press names it, once
    // for this opening (a retry fills the window again with the same value).
    // It is named when the frames go: a send that writes nothing (another
    // value no byte holds, values not the board's) names nothing as sent.
    boundsToTell_.clear();
    putBounds(true, &boundsToTell_);
    DataSetPattern::sendDataSet();
    boundsToTell_.clear();
}

void PerOutputPattern::framesGoing()
{
    if (boundsToTell_.empty())
        return;
    QStringList notes;
    for (const Bound& b : std::exchange(boundsToTell_, {})) {
        strays_.note(b.k, b.value);
        notes << b.note;
    }
    tell(*this, QStringLiteral("Invalid Input: ") + notes.join(QStringLiteral(", ")), invalidIcon());
}

void PerOutputPattern::screenShown()
{
    screenFits_ = true;
    refusal_.clear();
    nameStrays();
}

void PerOutputPattern::nameStrays()
{
    // Values of the shown output that no send would take are named once;
    // the same value read or shown again is not named again.
    // A value the user cannot change is named where it is put at its bound,
    // not here.
    const int n = steps_.shown();
    std::vector<int> ks;
    for (int k = 1; k <= elementCount(); ++k) {
        const Field f = fieldOf(k);
        if ((f.output == 0 || f.output == n) && !replacementOf(k))
            ks.push_back(k);
    }
    const QString message = strays_.shown(
        *this, ks,
        [this](int k) {
            const double v = numval(dat(k));
            return fits(k, v) ? QString() : describe(k, v);
        },
        [this](int k) { return numstr(numval(dat(k))); });
    if (!message.isEmpty())
        tell(*this, message, invalidIcon());
}

void PerOutputPattern::outputClicked(int n)
{
    load();
    if (!steps_.pick(n))
        steps_.mark(steps_.shown());
    else if (stored_)
        dbload();
}

void PerOutputPattern::next()
{
    load();
    if (steps_.next() && isLoaded()) {
        if (stored_)
            dbload();
        focusAfterStep();
    }
    errflg = 0;
}

void PerOutputPattern::back()
{
    load();
    steps_.back();
    errflg = 0;
    focusAfterStep();
}

void PerOutputPattern::focusAfterStep()
{
    if (stepFocus().isEmpty())
        return;
    if (auto* b = control<QWidget>(stepFocus()); b && b->isEnabled() && b->isVisible())
        b->setFocus();
}

void PerOutputPattern::finish()
{
    Form1& f = form1();
    dbload();
    // The data set into the record array; the board file is not written.
    if (const jobstore::Member* m = jobstore::memberForWindow(name())) {
        FileError err;
        if (!jobstore::saveDataSet(*m, &err))
            Dialogs::message(err.text(), MsgButtons::Ok, MsgIcon::Critical);
    }
    if (newJobWhenNoneOpen() && f.jobstat == 0)
        openers::open(QStringLiteral("Q_A"));
    unload(UnloadMode::Code);
    for (const QString& other : alsoClosedAtEnd())
        if (Window* w = WindowRegistry::instance().find(other); w && w->isLoaded())
            w->unload(UnloadMode::Code);
}

} // namespace tvx
