#include "common/entrybox.h"

#include <QEvent>
#include <QLineEdit>
#include <QTimer>
#include <QValidator>

namespace tvx {

namespace {
// Selects the whole text of a box once it has the focus (a click would
// otherwise place the caret after the selection was made).
class SelectAllOnFocus : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::FocusIn)
            if (auto* box = qobject_cast<QLineEdit*>(watched))
                QTimer::singleShot(0, box, [box] { box->selectAll(); });
        return QObject::eventFilter(watched, event);
    }
};

class MaxChars : public QValidator {
public:
    MaxChars(int n, QObject* parent) : QValidator(parent), n_(n) {}
    State validate(QString& input, int&) const override { return input.size() <= n_ ? Acceptable : Invalid; }

private:
    int n_;
};
} // namespace

void selectAllOnFocus(QLineEdit* box)
{
    box->installEventFilter(new SelectAllOnFocus(box));
}

void limitTyping(QLineEdit* box, int n)
{
    box->setValidator(new MaxChars(n, box));
}

} // namespace tvx
