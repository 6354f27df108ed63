#include "common/listclick.h"

#include <QCoreApplication>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QListWidget>
#include <QPointer>

namespace tvx {

namespace {

bool isMoveKey(int key)
{
    switch (key) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        return true;
    default:
        return false;
    }
}

// The keys with which the list itself picks an entry: the moves, Space, and
// a typed character (the list goes to the next entry that begins with it).
bool picksByKey(const QKeyEvent* k)
{
    if (k->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier))
        return false;
    if (isMoveKey(k->key()) || k->key() == Qt::Key_Space || k->key() == Qt::Key_Select)
        return true;
    const QString text = k->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool isPicked(const QListWidget* list, int row)
{
    const QListWidgetItem* it = list->item(row);
    return it && it->isSelected();
}

bool mayPick(const QListWidgetItem* it)
{
    return it && !it->isHidden() && (it->flags() & Qt::ItemIsEnabled) && (it->flags() & Qt::ItemIsSelectable);
}

// The entry a move goes to in a list with nothing picked, as in the lists
// of the desktop: Down, Right, Page Down and Home enter it from the top, Up,
// Left, Page Up and End from the bottom. -1 when no entry may be picked.
int entryFromNothing(const QListWidget* list, int key)
{
    const bool fromBottom =
        key == Qt::Key_Up || key == Qt::Key_Left || key == Qt::Key_PageUp || key == Qt::Key_End;
    const int n = list->count();
    for (int i = 0; i < n; ++i) {
        const int row = fromBottom ? n - 1 - i : i;
        if (mayPick(list->item(row)))
            return row;
    }
    return -1;
}

// Hands the list its own key press and looks afterwards whether the key
// picked another entry: only what the list does with the user's key counts,
// never a row the program sets, before or after.
class ListKeys : public QObject {
public:
    ListKeys(QListWidget* list, QObject* context, std::function<void(int)> click)
        : QObject(list), list_(list), context_(context), click_(std::move(click))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != list_ || event->type() != QEvent::KeyPress || inside_ || !context_)
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (!picksByKey(k))
            return false;
        const int before = list_->currentRow();
        const bool wasPicked = isPicked(list_, before);
        // With nothing picked (an entry that only holds the focus frame, as
        // the list puts it on the first entry when it takes the focus, is
        // not picked) the move picks where a desktop list goes, not where
        // the list itself would.
        if (!wasPicked && isMoveKey(k->key())) {
            const int row = entryFromNothing(list_, k->key());
            event->accept();
            if (row < 0)
                return true;
            list_->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
            list_->scrollToItem(list_->item(row));
            const std::function<void(int)> click = click_; // the pick may unload the list
            click(row);
            return true;
        }
        const QPointer<QListWidget> alive(list_);
        inside_ = true;
        QCoreApplication::sendEvent(list_, event);
        if (!alive)
            return true;
        inside_ = false;
        // The list (or a window above it) has had the key: it goes no further.
        event->accept();
        const int after = list_->currentRow();
        if (!context_ || !isPicked(list_, after) || (after == before && wasPicked))
            return true;
        const std::function<void(int)> click = click_; // the pick may unload the list
        click(after);
        return true;
    }

private:
    QListWidget* list_;
    QPointer<QObject> context_;
    std::function<void(int)> click_;
    bool inside_ = false;
};

} // namespace

void connectListClick(QListWidget* list, QObject* context, std::function<void(int row)> click)
{
    QObject::connect(list, &QListWidget::itemClicked, context, [list, click](QListWidgetItem* it) {
        if (it)
            click(list->row(it));
    });
    list->installEventFilter(new ListKeys(list, context, std::move(click)));
}

} // namespace tvx
