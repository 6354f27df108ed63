#include "app/peroutputpattern.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"

#include <QAbstractButton>
#include <QWidget>

namespace tvx {

PerOutputPattern::PerOutputPattern(const QString& name, const QString& prefix, int outputs)
    : DataSetPattern(name, prefix), steps_(outputs)
{
    steps_.store = [this](int) {
        takeIn();
        return idiotproof();
    };
    steps_.show = [this](int) { display(); };
    steps_.mark = [this](int n) {
        if (QAbstractButton* b = outputButton(n))
            b->setChecked(true);
    };
    steps_.finish = [this] { finish(); };
}

PerOutputPattern::~PerOutputPattern() = default;

QStringList PerOutputPattern::set() const
{
    return QStringList{QString()} + dataSet();
}

void PerOutputPattern::setSet(const QStringList& dat)
{
    for (int k = 1; k <= elementCount(); ++k)
        setDat(k, dat.value(k));
}

void PerOutputPattern::takeInFromControls()
{
    QStringList dat = set();
    screenFits_ = storeScreen(dat);
    if (screenFits_)
        setSet(dat);
}

bool PerOutputPattern::idiotproof()
{
    if (screenFits_)
        return DataSetPattern::idiotproof();
    errflg = 1;
    Dialogs::message(QStringLiteral("Invalid Input"), MsgButtons::Ok, invalidIcon());
    return false;
}

void PerOutputPattern::outputClicked(int n)
{
    load();
    if (!steps_.pick(n))
        steps_.mark(steps_.shown());
    else
        dbload();
}

void PerOutputPattern::next()
{
    load();
    if (steps_.next() && isLoaded()) {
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
