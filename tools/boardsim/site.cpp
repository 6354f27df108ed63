#include "site.h"

#include "commands_alarms.h"
#include "commands_analogout.h"
#include "commands_comm.h"
#include "commands_daily.h"
#include "commands_history.h"
#include "commands_iosetup.h"
#include "commands_lighting.h"
#include "commands_locking.h"
#include "commands_manual.h"
#include "commands_metering.h"
#include "commands_overrides.h"
#include "commands_setpoint.h"
#include "commands_setup.h"
#include "commands_status.h"
#include "commands_tempalarm.h"
#include "commands_zoneflash.h"

#include <QStringList>

namespace boardsim {

QList<Station> defaultSite()
{
    return {{1, BoardKind::Main}, {2, BoardKind::Main}, {3, BoardKind::Vav}, {4, BoardKind::HeatPump}};
}

std::optional<QList<int>> parseAddresses(const QString& text)
{
    QList<int> out;
    if (text.trimmed().isEmpty())
        return out;
    for (const QString& part : text.split(QLatin1Char(','))) {
        bool ok = false;
        const int a = part.trimmed().toInt(&ok);
        if (!ok || a < 1 || a > 255 || out.contains(a))
            return std::nullopt;
        out.append(a);
    }
    return out;
}

QString kindName(BoardKind kind)
{
    switch (kind) {
    case BoardKind::Main:
        return QStringLiteral("main board");
    case BoardKind::Vav:
        return QStringLiteral("VAV zone box");
    case BoardKind::HeatPump:
        return QStringLiteral("heat-pump zone box");
    }
    return {};
}

void addMainBoardCommands(Board& board)
{
    addHolidayCommands(board);
    addBlockCommands(board);
    addCommCommands(board);
    addHistoryCommands(board);
    addLightingCommands(board);
    addMeteringCommands(board);
    addIosetupCommands(board);
    addStatusCommands(board);
    addZoneFlashCommands(board);
    addAlarmCommands(board);
    addSetpointCommands(board);
    addAnalogOutCommands(board);
    addOverrideCommands(board);
    addTempAlarmCommands(board);
    addDailyCommands(board);
    addManualCommands(board);
    addLockingCommands(board);
}

namespace {

// Two 16-bit values, high byte first, as a zone-box read's four bytes.
std::array<int, 4> pair(int a, int b)
{
    return {(a >> 8) & 0xFF, a & 0xFF, (b >> 8) & 0xFF, b & 0xFF};
}

// A zone box that is running: readings a status page can show.
void fillVav(ZoneFlash& z)
{
    z.version[2] = 0x2106;
    z.reads[108] = pair(725, 550); // space and duct temperature, tenths
    z.reads[110] = pair(45, 350);  // damper position, air flow
    z.reads[112] = pair(400, 740); // air-flow setpoint, cooling setpoint
    z.reads[118] = pair(800, 200); // air-flow limits
    z.reads[119] = pair(680, 760); // reverse setpoints
    z.reads[120] = pair(10, 20);   // stage offsets 1, 2
    z.reads[121] = pair(30, 40);   // stage offsets 3, 4
    z.reads[122] = pair(785, 1000); // duct area, box constant, thousandths
}

void fillHeatPump(ZoneFlash& z)
{
    z.version[2] = 0x2201;
    // Single-byte variables: mode (cooling), setpoint adjustment limits,
    // outputs 1 and 4 on, occupied.
    for (const auto& [n, v] : {std::pair{72, 1}, {73, 2}, {74, 4}, {117, 1}, {120, 1}, {121, 1}})
        z.vars[n] = static_cast<std::uint8_t>(v);
    // Two-byte variables (high byte at n, low at n + 1), most in tenths:
    // the offset, the setpoints, the temperatures, the digital inputs.
    for (const auto& [n, v] : {std::pair{75, 20}, {80, 700}, {85, 720}, {90, 740}, {95, 710}, {99, 320},
                               {103, 710}, {105, 540}, {107, 70}, {109, 450}, {111, 0}, {113, 1}}) {
        z.vars[n] = static_cast<std::uint8_t>(v >> 8);
        z.vars[n + 1] = static_cast<std::uint8_t>(v & 0xFF);
    }
}

} // namespace

Site::Site(QObject* parent) : QObject(parent) {}

Board* Site::add(int address, BoardKind kind, int firmware)
{
    if (address < 1 || address > 255 || board(address))
        return nullptr;
    auto* b = new Board(address, firmware, this);
    if (kind == BoardKind::Main) {
        addMainBoardCommands(*b);
    } else {
        // A zone box tells what it is by its CPU versions only: it does not
        // answer the main board's clock and version read.
        ZoneFlash& z = addZoneFlashCommands(*b);
        b->commands().remove(7);
        if (kind == BoardKind::Vav)
            fillVav(z);
        else
            fillHeatPump(z);
        boxes_[address] = &z;
    }
    b->logSink = logSink_;
    boards_.append(b);
    kinds_[address] = kind;
    return b;
}

Board* Site::board(int address) const
{
    for (Board* b : boards_)
        if (b->answers(address))
            return b;
    return nullptr;
}

ZoneFlash* Site::zoneBox(int address) const
{
    const auto it = boxes_.find(address);
    return it == boxes_.end() ? nullptr : it->second;
}

void Site::setLogSink(const std::function<void(const QString&)>& sink)
{
    logSink_ = sink;
    for (Board* b : boards_)
        b->logSink = sink;
}

Bus::Answer Site::respond(const QByteArray& frame)
{
    Board* b = frame.size() >= 2 ? board(static_cast<std::uint8_t>(frame[1])) : nullptr;
    if (!b) {
        if (logSink_)
            logSink_(logLine(false, frame));
        return {};
    }
    last_ = b;
    return b->respond(frame);
}

Bus::Answer Site::respondRaw(std::uint8_t byte)
{
    return last_ ? last_->respondRaw(byte) : Answer{};
}

void Site::noteReply(const QByteArray& bytes)
{
    // A reply frame names its board; a single acknowledgement byte belongs
    // to the board that took the last frame.
    Board* b = bytes.size() >= 2 && bytes[0] == char(0x05) ? board(static_cast<std::uint8_t>(bytes[1])) : nullptr;
    if (!b)
        b = last_;
    if (b)
        b->noteReply(bytes);
}

} // namespace boardsim
