/*
 * Chooses what the two wait labels show after each kind of block reply, and adds the hold to the
 * link's last wait for the held figure.
 */
#include "history/blockwaits.h"

#include "common/format.h"
#include "common/numtext.h"

namespace tvx::history {

WaitFigures waitFigures(BlockReply reply, int timeout, const QString& recwait)
{
    switch (reply) {
    case BlockReply::Request:
        return {QString::number(timeout), std::nullopt};
    case BlockReply::NextBlock:
        return {recwait, QString::number(timeout)};
    case BlockReply::EndMarker:
        return {QStringLiteral("0"), std::nullopt};
    }
    // Only an unlisted value gets here: both labels keep their text.
    return {};
}

QString heldFigure(const QString& recwait, double seconds)
{
    return fmt(numval(recwait) + seconds, u"0.00");
}

} // namespace tvx::history
