#pragma once
// Controls the metering windows share: the names of control arrays and the
// frame "Meter in Process" with one option button a meter.

#include <QString>
#include <functional>

class QGroupBox;
class QRadioButton;
class QWidget;

namespace tvx::alarms {

// The object name of element i of a control array: "pulsedat(0)".
QString indexedName(const char* name, int i);

// The frame "Meter in Process" with the options dmOption1..4 (captions
// "Meter 1".."Meter 4" until the digital-input titles replace them);
// options[m] receives option m. Selecting an option that was not selected
// runs select(m).
QGroupBox* meterChoice(QWidget* parent, const QString& frameName, QRadioButton* (&options)[5],
                       std::function<void(int)> select);

} // namespace tvx::alarms
