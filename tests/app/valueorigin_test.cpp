// The rule of where a value came from, walked row by row through every road
// as the table at its home (app/valueorigin.h) writes it, and the events
// that change a value's fact.

#include "app/valueorigin.h"

#include <gtest/gtest.h>

using namespace tvx;

namespace {

using From = ValueOrigin::From;
using Road = ValueOrigin::Road;
using Act = ValueOrigin::Act;

struct Row {
    From from;
    Act shown, windowSend, bulkSend, save, relay, refill;
};

// The table, as written at its home.
const Row kTable[] = {
    {From::Read, Act::Show, Act::Goes, Act::Goes, Act::Goes, Act::Carry, Act::FromFile},
    {From::Typed, Act::Show, Act::Goes, Act::Goes, Act::Goes, Act::Carry, Act::FromFile},
    {From::Saved, Act::Show, Act::Goes, Act::Goes, Act::Goes, Act::Carry, Act::FromFile},
    {From::Unread, Act::ShowDefault, Act::ReadFirst, Act::NotSent, Act::KeepFiles, Act::LeaveBlank, Act::FromFile},
};

} // namespace

TEST(ValueOrigin, EveryRoadOfEveryRowIsTheTablesCell)
{
    for (const Row& r : kTable) {
        SCOPED_TRACE(static_cast<int>(r.from));
        EXPECT_EQ(ValueOrigin::act(r.from, Road::Shown), r.shown);
        EXPECT_EQ(ValueOrigin::act(r.from, Road::WindowSend), r.windowSend);
        EXPECT_EQ(ValueOrigin::act(r.from, Road::BulkSend), r.bulkSend);
        EXPECT_EQ(ValueOrigin::act(r.from, Road::Save), r.save);
        EXPECT_EQ(ValueOrigin::act(r.from, Road::Relay), r.relay);
        EXPECT_EQ(ValueOrigin::act(r.from, Road::Refill), r.refill);
        // Unread is never put out as a number, on any road.
        for (Road road : {Road::WindowSend, Road::BulkSend, Road::Save, Road::Relay})
            EXPECT_EQ(ValueOrigin::goes(r.from, road), r.from != From::Unread);
    }
}

TEST(ValueOrigin, OnlyAnAnsweredReadAKeyOrAYesMakeAValueTheBoards)
{
    for (From f : {From::Read, From::Typed, From::Saved, From::Unread}) {
        SCOPED_TRACE(static_cast<int>(f));
        // A failed or partial read changes nothing; an answered one reads.
        EXPECT_EQ(ValueOrigin::afterRead(f, false), f);
        EXPECT_EQ(ValueOrigin::afterRead(f, true), From::Read);
        // A save keeps Unread unread (the file keeps what it held).
        EXPECT_EQ(ValueOrigin::afterSave(f), f == From::Unread ? From::Unread : From::Saved);
        // Yes to the question writes what nobody read as the board's.
        EXPECT_EQ(ValueOrigin::afterYes(f), f == From::Unread ? From::Read : f);
    }
    // A refill: a record a save wrote is Saved, a blank one Unread.
    EXPECT_EQ(ValueOrigin::afterRefill(true), From::Saved);
    EXPECT_EQ(ValueOrigin::afterRefill(false), From::Unread);
}
