/*
 * Holds one opener per window name in a lazily created static map, and registering a name again
 * replaces its opener. open gives false for an unknown name or an empty function.
 */
#include "app/openers.h"

#include <map>

namespace tvx::openers {

namespace {
std::map<QString, std::function<void()>>& table()
{
    static std::map<QString, std::function<void()>> t;
    return t;
}
} // namespace

void setOpener(const QString& windowName, std::function<void()> open)
{
    table()[windowName] = std::move(open);
}
bool hasOpener(const QString& windowName)
{
    return table().count(windowName) != 0;
}

bool open(const QString& windowName)
{
    auto it = table().find(windowName);
    if (it == table().end() || !it->second)
        return false;
    auto fn = it->second; // the opener may register others while it runs
    fn();
    return true;
}

} // namespace tvx::openers
