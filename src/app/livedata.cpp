#include "app/livedata.h"

namespace tvx::livedata {

namespace {
std::function<LiveData*()>& providerSlot()
{
    static std::function<LiveData*()> p;
    return p;
}
GraphicHooks& hooksSlot()
{
    static GraphicHooks h;
    return h;
}
} // namespace

void setProvider(std::function<LiveData*()> p)
{
    providerSlot() = std::move(p);
}

LiveData* provider()
{
    return providerSlot() ? providerSlot()() : nullptr;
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
