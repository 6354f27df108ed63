#pragma once
// What the data-set windows share that show one record of a set at a time
// on the step-through engine and keep its Next, Back and Copy controls
// hidden (pushbutton overrides, temperature alarms): the wiring of the
// engine, the picking of a record with the optional copy, the refusal
// message, the naming of stray values and the hidden controls themselves.
//
// Their rule for a value stored out of range (read from the board or kept
// in the board file) is that of the per-output windows: it is shown as it
// is and named once when the user's press (the opening, a move, Edit)
// shows its record, never when a read shows it; it blocks neither viewing,
// stepping nor Edit, is kept unless the user changes it, and is refused
// only at Send, named.

#include "app/datasetpattern.h"
#include "app/stepthrough.h"
#include "common/dialogs.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <vector>

class QBoxLayout;
class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace tvx::stepwindow {

// "Invalid Input", followed by what was refused when that is known.
void refuse(std::uint8_t& errflg, const QString& detail = {}, MsgIcon icon = MsgIcon::None);
// A value named with the values its place allows: "what is v (allowed lo - hi)".
QString outOfRange(const QString& what, double v, double lo, double hi);
// A value refused where it would be stored: names it in why (when asked
// for) with outOfRange, and gives false.
bool refuseValue(QString* why, const QString& what, double v, double lo, double hi);

// The values of the record on screen that no send would take, each named
// once: a value is named again only after it changed or was mended.
class StrayNames {
public:
    // The elements ks of the record just shown: the message naming those
    // out of range (strayOf(k) not empty) not named before for the value
    // they hold (valueOf(k)), or "" when there are none. A record a read of
    // the window shows names nothing (and notes nothing as named): a value
    // the board holds is checked on the user's press.
    QString shown(const DataSetPattern& window, const std::vector<int>& ks,
                  const std::function<QString(int)>& strayOf, const std::function<QString(int)>& valueOf);
    // The window's load step: nothing is named yet, and its first show
    // (run by firstShow) names nothing, since the window still holds the
    // data set of its last opening (another board file's, perhaps); the
    // opener fills it from the board file and shows it after.
    void opening(const std::function<void()>& firstShow);
    // Element k's value is named elsewhere (a refusal); not named again.
    void note(int k, const QString& value) { named_[k] = value; }
    // Whether element k's value was named already.
    bool named(int k, const QString& value) const;

private:
    std::map<int, QString> named_; // element -> the value named for it
    bool quiet_ = false;
};

// The press check of these windows: Edit (the first press) refuses only a
// value typed that does not fit (named by refusal, when given), and names
// the stray values of the record on screen not named yet (nameShown);
// Send runs the whole input check.
bool checkPress(DataSetPattern& window, bool screenFits, const std::function<bool()>& idiotproof,
                const std::function<void()>& nameShown, MsgIcon icon = MsgIcon::None,
                const QString& refusal = {});

struct Hooks {
    // Takes the record on screen into the data set; false when the board
    // could not hold it (nothing is stored then).
    std::function<bool()> takeScreen;
    // Selects record n's button without running its click handling.
    std::function<void(int)> mark;
    // The record's hint text, "Hint: ... #" followed by the number.
    std::function<QLabel*()> hint;
    QString hintText;
    // form1.save<X>: the hidden lists into the record array.
    std::function<bool()> saveRecords;
};
// Wires the engine: a move takes the screen in and refuses it when it does
// not fit (a stray value stored for another record never blocks a move, so
// the user can reach that record to mend it); a step shows the hint and the
// record; the last Next packs the lists and closes (online the lists go
// into the record array first, since the close asks nothing then).
void wire(StepThrough& steps, DataSetPattern& window, Hooks hooks);

// A record button clicked: stores the record on screen and shows record n,
// or marks the shown record's button again when the screen was refused. With
// the copy box ticked the shown record is copied into n as well
// (copy(from, to)) and the box is unticked: one copy for each tick.
void pick(StepThrough& steps, DataSetPattern& window, int n, QCheckBox* copyBox,
          const std::function<void(int from, int to)>& copy);

// The hidden wizard controls: Back, Next, the copy box and the hint label,
// under the window's own object names, in a row of `area`.
struct Row {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QCheckBox* copy = nullptr;
    QLabel* hint = nullptr;
};
Row addHiddenRow(QWidget* form, QBoxLayout* area, const QString& backName, const QString& nextName,
                 const QString& copyCaption, const QString& hintName, const QString& hintText);

} // namespace tvx::stepwindow
