#include "common/controlindex.h"

namespace tvx {

ControlIndex::ControlIndex(QWidget* root) : root_(root)
{
    if (root)
        add(root);
}

// In the order findChild searches: a parent's own children first, then the
// children's descendants one child after the other; the first of a name wins.
void ControlIndex::add(const QObject* parent)
{
    for (QObject* c : parent->children()) {
        auto* w = qobject_cast<QWidget*>(c);
        if (w && !w->objectName().isEmpty() && !byName_.contains(w->objectName()))
            byName_.insert(w->objectName(), w);
    }
    for (QObject* c : parent->children())
        add(c);
}

QWidget* ControlIndex::find(const QString& name) const
{
    const auto it = byName_.constFind(name);
    return it == byName_.constEnd() ? nullptr : it.value().data();
}

} // namespace tvx
