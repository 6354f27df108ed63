#pragma once
// The link's wait figures that the history windows show while a block
// transfer runs (the labels `hutbtout` and `tstat`).
#include <QString>
#include <optional>

namespace tvx::history {

// The reply of a block transfer after which the figures are shown.
enum class BlockReply {
    Request,   // the request's reply came (its first block)
    NextBlock, // the wait for a further block ended, answered or not
    EndMarker, // the end marker ended the transfer
};

// What each label shows; nothing: the label keeps its text.
struct WaitFigures {
    std::optional<QString> hutbtout;
    std::optional<QString> tstat;
};

// The figures after that reply, from the link's outcome (`timeout`) and the
// seconds its wait lasted (`recwait`) as it left them.
WaitFigures waitFigures(BlockReply reply, int timeout, const QString& recwait);

// "Wait Cycles" while the next request is held back `seconds` for a late
// reply: the seconds of the link's last wait (`recwait`) and of the hold.
QString heldFigure(const QString& recwait, double seconds);

} // namespace tvx::history
