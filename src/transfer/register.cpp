#include "transfer/register.h"

#include "app/datasetwindow.h"
#include "app/form1.h"
#include "app/openers.h"
#include "transfer/diagnos.h"
#include "transfer/dwnload.h"

namespace tvx::transfer {

void registerWindows()
{
    // The bulk transfer's public variables (dlcnt, delay) are reached by
    // name, as a data-set window's.
    registerDataSetWindow(QString::fromLatin1(Dwnload::kName), [] { return &dwnload(); });
    openers::setOpener(QStringLiteral("dwnload:send"), [] { dwnload().openAs(false); });
    openers::setOpener(QStringLiteral("dwnload:retrieve"), [] { dwnload().openAs(true); });
    openers::setOpener(QString::fromLatin1(Diagnos::kName), [] { diagnos().showModal(&form1()); });
}

} // namespace tvx::transfer
