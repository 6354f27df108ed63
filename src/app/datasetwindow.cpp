#include "app/datasetwindow.h"

#include "common/numtext.h"

#include <QHash>

namespace tvx {

RunFailure::RunFailure(int number, const QString& description)
{
    error_.number = number;
    error_.description = description;
}

namespace runerror {
FileError make(int number)
{
    FileError e;
    e.number = number;
    switch (number) {
    case kOverflow:
        e.description = QStringLiteral("Overflow");
        break;
    case kNoSuchMember:
        e.description = QStringLiteral("Object doesn't support this property or method");
        break;
    default:
        return FileError::make(number);
    }
    return e;
}
} // namespace runerror

bool DataSetWindow::hasRoutine(const QString& routine) const
{
    return routines_.count(routine) != 0;
}

void DataSetWindow::run(const QString& routine)
{
    auto it = routines_.find(routine);
    if (it == routines_.end() || !it->second)
        throw RunFailure(runerror::make(runerror::kNoSuchMember));
    // Copy first: the routine may unload the window or replace its routines.
    const std::function<void()> fn = it->second;
    fn();
}

QListWidget* DataSetWindow::hiddenList(const QString& listName)
{
    QListWidget* list = control<QListWidget>(listName);
    if (!list)
        throw RunFailure(runerror::make(runerror::kNoSuchMember));
    return list;
}

bool DataSetWindow::hasIntVariable(const QString& name) const
{
    return intVars_.count(name) != 0;
}

int DataSetWindow::intVariable(const QString& name) const
{
    auto it = intVars_.find(name);
    if (it == intVars_.end() || !it->second.get)
        throw RunFailure(runerror::make(runerror::kNoSuchMember));
    return it->second.get();
}

void DataSetWindow::setIntVariable(const QString& name, int v)
{
    auto it = intVars_.find(name);
    if (it == intVars_.end() || !it->second.set)
        throw RunFailure(runerror::make(runerror::kNoSuchMember));
    it->second.set(v);
}

void DataSetWindow::addRoutine(const QString& routine, std::function<void()> fn)
{
    routines_[routine] = std::move(fn);
}

void DataSetWindow::addIntVariable(const QString& name, std::function<int()> get,
                                   std::function<void(int)> set)
{
    intVars_[name] = IntVar{std::move(get), std::move(set)};
}

// ---------------------------------------------------------------------------

bool sameSet(const QStringList& sent, const QStringList& held)
{
    if (held.size() != sent.size())
        return false;
    for (qsizetype k = 0; k < held.size(); ++k)
        if (numval(held[k]) != numval(sent[k]))
            return false;
    return true;
}

QListWidget* makeHiddenList(QWidget* parent, const QString& objectName)
{
    auto* list = new QListWidget(parent);
    list->setObjectName(objectName);
    list->hide();
    return list;
}

QString listItem(const QListWidget* list, int j)
{
    if (!list || j < 0 || j >= list->count())
        return {};
    return list->item(j)->text();
}

void setListItem(QListWidget* list, int j, const QString& text)
{
    if (!list || j < 0)
        return;
    if (j < list->count()) {
        list->item(j)->setText(text);
        return;
    }
    while (list->count() < j)
        list->addItem(QString());
    list->addItem(text);
}

QStringList listItems(const QListWidget* list)
{
    QStringList out;
    if (!list)
        return out;
    out.reserve(list->count());
    for (int i = 0; i < list->count(); ++i)
        out.append(list->item(i)->text());
    return out;
}

void fillList(QListWidget* list, const QStringList& texts)
{
    if (!list)
        return;
    list->clear();
    list->addItems(texts);
}

// ---------------------------------------------------------------------------

namespace {
QHash<QString, DataSetWindowMaker>& makers()
{
    static QHash<QString, DataSetWindowMaker> m;
    return m;
}
} // namespace

void registerDataSetWindow(const QString& name, DataSetWindowMaker maker)
{
    makers()[name] = std::move(maker);
}

void unregisterDataSetWindow(const QString& name)
{
    makers().remove(name);
}

DataSetWindowMaker dataSetWindowMaker(const QString& name)
{
    return makers().value(name);
}

DataSetWindow* dataSetWindow(const QString& name)
{
    if (Window* w = WindowRegistry::instance().find(name))
        return qobject_cast<DataSetWindow*>(w);
    auto it = makers().constFind(name);
    if (it == makers().constEnd() || !*it)
        return nullptr;
    return (*it)();
}

} // namespace tvx
