/*
 * An application-wide event filter watches every key press and runs the form's down or up callback
 * on Down and Up, always passing the event on. The filter is parented to the form, so it is
 * destroyed with it. A key press is acted on once, even though the filter meets it again at each
 * parent it propagates to.
 */
#include "app/stepkeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace tvx {

namespace {
class StepKeys : public QObject {
public:
    StepKeys(QWidget* form, std::function<void()> down, std::function<void()> up)
        : QObject(form), form_(form), down_(std::move(down)), up_(std::move(up))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* widget = static_cast<QWidget*>(watched);
        // Presses in any other top-level window, including a dialog opened over the form, are
        // ignored.
        if (widget->window() != form_)
            return false;
        // Once a key press: at the widget with the focus, or at the form when
        // none of its widgets has it.
        QWidget* focus = QApplication::focusWidget();
        const bool inForm = focus && focus->window() == form_;
        // With the focus in a line edit of the form, only the copy sent to that line edit counts;
        // the copy propagating up to the form is skipped.
        if (widget != (inForm ? focus : form_))
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Down)
            down_();
        else if (key == Qt::Key_Up)
            up_();
        return false;
    }

private:
    QWidget* form_;
    std::function<void()> down_;
    std::function<void()> up_;
};
} // namespace

void installStepKeys(QWidget* form, std::function<void()> down, std::function<void()> up)
{
    qApp->installEventFilter(new StepKeys(form, std::move(down), std::move(up)));
}

} // namespace tvx
