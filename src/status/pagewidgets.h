#pragma once
// Small helpers the status window's pages share.

#include "common/controlindex.h"
#include "common/showtext.h"
#include "status/livestatus.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <map>
#include <functional>
#include <optional>

class QLabel;
class QWidget;

namespace tvx::status {

// A control-array member's name: n("vavaistat", 3) is "vavaistat3".
QString n(const char* name, int i);

template <class T> T* named(T* w, const QString& name)
{
    w->setObjectName(name);
    return w;
}

// A status label.
QLabel* label(const QString& name, const QString& text = {});

// The label keeps room for the widest of the texts it may show, so that a
// value never comes cut on a narrow screen.
void roomFor(QLabel* l, const QStringList& texts);

// A back colour as the board's windows give it (red in the low byte), or
// the system colour.
void setBackColour(QWidget* w, std::optional<int> c);

// Shows each field in the control of its name in the page: a label's,
// box's or button's text, a frame's title, and the back colour. Only the
// controls whose text or colour differs are touched.
void showAll(const ControlIndex& page, const std::map<QString, Shown>& shown);

// Double-clicks on a control (a frame) run fn.
class DoubleClick : public QObject {
public:
    DoubleClick(QObject* parent, std::function<void()> fn) : QObject(parent), fn_(std::move(fn)) {}
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::function<void()> fn_;
};

} // namespace tvx::status
