/*
 * Connects a data-set window to its StepThrough engine. wire fills the engine's store, show, mark
 * and finish steps from the window's Hooks. pick routes a record button through the engine, with
 * an optional copy. StrayNames remembers which element values were already reported, so each
 * out-of-range value is named once per value, and opening keeps the first show silent. refuse,
 * outOfRange and refuseValue build the Invalid Input text, and addHiddenRow builds the hidden
 * Back, Next, copy and hint controls.
 */
#include "app/stepwindow.h"

#include "app/form1.h"
#include "common/numtext.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace tvx::stepwindow {

void refuse(std::uint8_t& errflg, const QString& detail, MsgIcon icon)
{
    errflg = 1;
    // With no detail the box reads just "Invalid Input"; otherwise the detail follows a colon, as
    // in "Invalid Input: X is 5 (allowed 0 - 3)", with the numbers as numstr formats them.
    Dialogs::message(detail.isEmpty() ? QStringLiteral("Invalid Input") : QStringLiteral("Invalid Input: ") + detail,
                     MsgButtons::Ok, icon);
}

QString outOfRange(const QString& what, double v, double lo, double hi)
{
    return what + QStringLiteral(" is ") + numstr(v) + QStringLiteral(" (allowed ") + numstr(lo) +
           QStringLiteral(" - ") + numstr(hi) + QStringLiteral(")");
}

bool refuseValue(QString* why, const QString& what, double v, double lo, double hi)
{
    if (why)
        *why = outOfRange(what, v, lo, hi);
    return false;
}

QString StrayNames::shown(const DataSetPattern& window, const std::vector<int>& ks,
                          const std::function<QString(int)>& strayOf, const std::function<QString(int)>& valueOf)
{
    if (quiet_ || window.reading())
        return {};
    QStringList fresh;
    for (int k : ks) {
        const QString d = strayOf(k);
        if (d.isEmpty()) {
            // A value that is back in range loses its entry, so if it strays again, even to the
            // same value, it is named again.
            named_.erase(k);
            continue;
        }
        const QString value = valueOf(k);
        // Same element, same value as last named: already reported, so it is skipped.
        if (auto it = named_.find(k); it != named_.end() && it->second == value)
            continue;
        named_[k] = value;
        // Elements with an identical description are named once; elements 2 and 5 both giving
        // "Temp" yield "Invalid Input: Temp".
        if (!fresh.contains(d))
            fresh << d;
    }
    return fresh.isEmpty() ? QString() : QStringLiteral("Invalid Input: ") + fresh.join(QStringLiteral(", "));
}

void StrayNames::opening(const std::function<void()>& firstShow)
{
    named_.clear();
    // The guard clears quiet_ even if firstShow throws, so later shown calls are not left
    // silenced.
    struct Quiet {
        bool& on;
        explicit Quiet(bool& q) : on(q) { on = true; }
        ~Quiet() { on = false; }
    } quiet(quiet_);
    firstShow();
}

bool StrayNames::named(int k, const QString& value) const
{
    const auto it = named_.find(k);
    return it != named_.end() && it->second == value;
}

bool checkPress(DataSetPattern& window, bool screenFits, const std::function<bool()>& idiotproof,
                const std::function<void()>& nameShown, MsgIcon icon, const QString& refusal)
{
    // While editing (editflg set), the full check alone decides. Otherwise errflg is cleared and
    // only whether the screen fits matters.
    if (window.editflg)
        return idiotproof();
    window.errflg = 0;
    if (screenFits) {
        nameShown();
        return true;
    }
    refuse(window.errflg, refusal, icon);
    return false;
}

void wire(StepThrough& steps, DataSetPattern& window, Hooks hooks)
{
    DataSetPattern* w = &window;
    // The output number is ignored: takeScreen reads the screen itself. A refusal sets errflg and
    // shows the bare message.
    steps.store = [w, take = hooks.takeScreen](int) {
        if (take())
            return true;
        refuse(w->errflg);
        return false;
    };
    steps.show = [w, hint = hooks.hint, text = hooks.hintText](int n) {
        if (QLabel* h = hint())
            h->setText(text + QString::number(n));
        w->display();
    };
    steps.mark = hooks.mark;
    // dbload runs first, then saveRecords only when form1().online is exactly 1, then the window
    // closes with UnloadMode::Code.
    steps.finish = [w, save = hooks.saveRecords] {
        w->dbload();
        if (form1().online == 1)
            save();
        w->unload(UnloadMode::Code);
    };
}

void pick(StepThrough& steps, DataSetPattern& window, int n, QCheckBox* copyBox,
          const std::function<void(int, int)>& copy)
{
    // from is read before steps.pick changes shown(), so the copy source is the record that was on
    // screen.
    window.load();
    const int from = steps.shown();
    if (!steps.pick(n)) {
        // The clicked button is already selected, so when the screen is refused, the shown
        // record's button is selected again.
        steps.mark(steps.shown());
        return;
    }
    if (copyBox && copyBox->isChecked()) {
        copyBox->setChecked(false);
        // copy runs after record n is shown, so display runs once more to bring the copied values
        // onto the screen.
        copy(from, n);
        window.display();
    }
    window.dbload();
}

Row addHiddenRow(QWidget* form, QBoxLayout* area, const QString& backName, const QString& nextName,
                 const QString& copyCaption, const QString& hintName, const QString& hintText)
{
    Row r;
    auto* row = new QHBoxLayout;
    r.back = new QPushButton(QStringLiteral("&Back"), form);
    r.back->setObjectName(backName);
    r.next = new QPushButton(QStringLiteral("&Next"), form);
    r.next->setObjectName(nextName);
    r.copy = new QCheckBox(copyCaption, form);
    r.copy->setObjectName(QStringLiteral("copyenb"));
    r.hint = new QLabel(hintText, form);
    r.hint->setObjectName(hintName);
    // Each control is parented to form and hidden right after it is laid out, so the row takes up
    // no visible space.
    for (QWidget* c : {static_cast<QWidget*>(r.back), static_cast<QWidget*>(r.next), static_cast<QWidget*>(r.copy),
                       static_cast<QWidget*>(r.hint)}) {
        row->addWidget(c);
        c->hide();
    }
    area->addLayout(row);
    return r;
}

} // namespace tvx::stepwindow
