#pragma once
// A small simulated site on one line: main boards and zone boxes, each at
// its own address with its own memory and commands. A frame goes to the
// board at its address; a frame for an address no board has gets no reply.
// Every frame received and every reply sent is logged by the board it
// concerns (a frame for nobody only goes to the site's log sink).

#include "boardsim.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <map>
#include <optional>

namespace boardsim {

class ZoneFlash;

enum class BoardKind {
    Main,     // a main board: every data set's commands, clock and version (7)
    Vav,      // a variable-air-volume zone box: CPU versions (131) 2106
    HeatPump, // a heat-pump zone box: CPU versions (131) 2201
};

struct Station {
    int address = 1;
    BoardKind kind = BoardKind::Main;
};

// What a plain start serves: main boards at 1 and 2 (2 is the board the
// HTTP gateway's handshake addresses), a VAV box at 3, a heat-pump box at 4.
QList<Station> defaultSite();

// "1,2" as addresses 1-255, each once; "" as none; nothing for bad text.
std::optional<QList<int>> parseAddresses(const QString& text);

QString kindName(BoardKind kind); // "main board", "VAV zone box", ...

// Every data set's commands, as on a main board.
void addMainBoardCommands(Board& board);

class Site : public QObject, public Bus {
    Q_OBJECT
public:
    explicit Site(QObject* parent = nullptr);

    // A board of the kind at the address (refused, null, when the address
    // is taken or outside 1-255). A main board gets the firmware version.
    Board* add(int address, BoardKind kind, int firmware = 18);
    Board* board(int address) const;
    const QList<Board*>& boards() const { return boards_; }
    BoardKind kind(int address) const { return kinds_.at(address); }
    ZoneFlash* zoneBox(int address) const; // null for a main board

    // Sets every board's log sink (and the site's own, for frames nobody takes).
    void setLogSink(const std::function<void(const QString&)>& sink);

    Answer respond(const QByteArray& frame) override;
    // Single bytes belong to the board that took the last frame.
    Answer respondRaw(std::uint8_t byte) override;
    bool takesRawBytes() const override { return last_ && last_->takesRawBytes(); }
    void noteReply(const QByteArray& bytes) override;

private:
    QList<Board*> boards_;
    std::map<int, BoardKind> kinds_;
    std::map<int, ZoneFlash*> boxes_;
    Board* last_ = nullptr;
    std::function<void(const QString&)> logSink_;
};

} // namespace boardsim
