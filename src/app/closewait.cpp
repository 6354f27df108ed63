#include "app/closewait.h"

#include "app/form1.h"
#include "common/command.h"

#include <QPointer>
#include <QWidget>

namespace tvx {

bool closeWaitsForTheRead(Window& w)
{
    if (!form1().updone)
        return false;
    // Nothing runs below (a pass ended by an error left its mark): the close
    // stays refused until the next pass clears it.
    if (command::mayRunNow())
        return true;
    // The close of this showing of the window, once the line is free; a
    // second one meanwhile is the same.
    const QPointer<QWidget> shown = w.form();
    command::run(
        [&w, shown] {
            if (w.isLoaded() && shown && w.form() == shown.data())
                w.unload(UnloadMode::Code);
        },
        [] {}, {QStringLiteral("Exit"), QStringLiteral("close ") + w.name(), nullptr, {command::kNoPart}});
    return true;
}

} // namespace tvx
