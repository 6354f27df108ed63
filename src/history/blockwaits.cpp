#include "history/blockwaits.h"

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
    return {};
}

} // namespace tvx::history
