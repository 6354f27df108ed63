#pragma once
// Showing a text in a control only when it changes. A label, box, button or
// frame whose text stays the same is left alone: nothing is set again, so
// nothing is laid out or repainted. Every value the live windows show goes
// through here.

#include <QString>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QLineEdit;
class QTabWidget;
class QWidget;

namespace tvx {

// Each returns true when the text changed.
bool showText(QLabel* label, const QString& text);
// A box keeps what the user is typing only until a new value comes.
bool showText(QLineEdit* box, const QString& text);
bool showText(QAbstractButton* button, const QString& text);
// A frame's title.
bool showText(QGroupBox* frame, const QString& text);
// The caption of a tab control's page i.
bool showTabText(QTabWidget* tabs, int i, const QString& text);
// Any of the above but a tab caption, by its kind; false for another kind of
// control.
bool showText(QWidget* control, const QString& text);

} // namespace tvx
