#include "app/livedata.h"

namespace tvx::livedata {

namespace {
Provider& provider()
{
    static Provider p;
    return p;
}
} // namespace

void install(Provider p)
{
    provider() = std::move(p);
}

std::optional<QString> value(const QString& name)
{
    if (!provider().get)
        return std::nullopt;
    return provider().get(name);
}

bool setValue(const QString& name, const QString& v)
{
    return provider().set && provider().set(name, v);
}

} // namespace tvx::livedata
