#include "app/peroutputpattern.h"

#include "app/form1.h"
#include "app/jobstore.h"
#include "app/openers.h"

#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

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
        if (n >= 1 && n <= static_cast<int>(buttons_.size()) && buttons_[n - 1])
            buttons_[n - 1]->setChecked(true);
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
    firstOutput();
}

void PerOutputPattern::releaseControls()
{
    buttons_.clear();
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
