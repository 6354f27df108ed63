/*
 * Keeps three process-wide slots, each a function-local static made on first use: the value
 * provider, the live-data source and the graphic hooks. Readers test a slot before calling it, so
 * before anything is installed value gives nothing, setValue false and liveData nullptr.
 */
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

namespace tvx::livedata {

namespace {
std::function<LiveData*()>& sourceSlot()
{
    static std::function<LiveData*()> s;
    return s;
}
GraphicHooks& hooksSlot()
{
    static GraphicHooks h;
    return h;
}
} // namespace

void setLiveData(std::function<LiveData*()> source)
{
    sourceSlot() = std::move(source);
}

LiveData* liveData()
{
    return sourceSlot() ? sourceSlot()() : nullptr;
}

void setGraphicHooks(GraphicHooks hooks)
{
    hooksSlot() = std::move(hooks);
}

const GraphicHooks& graphicHooks()
{
    return hooksSlot();
}

} // namespace tvx::livedata
