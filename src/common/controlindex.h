#pragma once
// The controls under a root widget by name, found in one walk of the tree:
// find(name) gives what root->findChild<QWidget*>(name) gave when the index
// was made, without searching the tree again. For pages whose controls are
// all made when the window loads and that are shown on every tick; the
// controls keep their names, so windows scripted by name find them as before.

#include <QHash>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tvx {

class ControlIndex {
public:
    ControlIndex() = default;
    explicit ControlIndex(QWidget* root);

    QWidget* root() const { return root_; }
    // The control of that name under the root (not the root itself), or
    // nullptr when there was none or it is gone.
    QWidget* find(const QString& name) const;
    template <class T> T* get(const QString& name) const { return qobject_cast<T*>(find(name)); }

private:
    void add(const QObject* parent);

    QPointer<QWidget> root_;
    QHash<QString, QPointer<QWidget>> byName_;
};

} // namespace tvx
