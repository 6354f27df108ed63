/*
 * Maps a value's origin and the road it takes to one Act. From::Unread gets each road's unread
 * action and every other origin the normal one, while Refill gives FromFile whatever the origin.
 * goes is true only for Goes and Carry, that is, for a value that is not unread on WindowSend,
 * BulkSend, Save or Relay.
 */
#include "app/valueorigin.h"

namespace tvx {

ValueOrigin::Act ValueOrigin::act(From from, Road road)
{
    const bool unread = from == From::Unread;
    switch (road) {
    case Road::Shown: return unread ? Act::ShowDefault : Act::Show;
    case Road::WindowSend: return unread ? Act::ReadFirst : Act::Goes;
    case Road::BulkSend: return unread ? Act::NotSent : Act::Goes;
    case Road::Save: return unread ? Act::KeepFiles : Act::Goes;
    case Road::Relay: return unread ? Act::LeaveBlank : Act::Carry;
    case Road::Refill: return Act::FromFile;
    }
    return Act::Show;
}

bool ValueOrigin::goes(From from, Road road)
{
    const Act a = act(from, road);
    return a == Act::Goes || a == Act::Carry;
}

} // namespace tvx
