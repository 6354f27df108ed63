#pragma once
// The live road's job over a board that may answer late from the
// connection's very first frame: connected over one carrier (the serial
// port a direct carrier of the simulated board's), Connect trying the
// version check as it does, and what the board's log tells of how far
// behind the line ran.

#include "app/form1.h"
#include "app/openjob.h"
#include "boardsim/boardsim.h"
#include "common/recordfile.h"
#include "link/form6.h"
#include "support/carrierswitch.h"
#include "support/liveroadfixture.h"

#include <QStringList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace tvx::test {

// `Road` is the live road or a fixture built on it.
template <class Road>
class BehindRoad : public Road {
protected:
    using Road::Road;
    void TearDown() override
    {
        carrier.reset();
        Road::TearDown();
        form6().plugCarrier(LinkKind::Serial, nullptr);
        serial.reset();
    }

    // Connected over `kind`, Connect trying the version check as it does,
    // and board1.KVL of Plaza open.
    void connectBehind(LinkKind kind)
    {
        QStringList records(1695);
        records[1601] = "1";
        ASSERT_TRUE(record::writeTextFile(this->homeFile("Plaza/board1.KVL"), 128, records, nullptr));
        Form1& f = form1();
        f.load();
        if (kind == LinkKind::Serial) {
            serial = std::make_unique<boardsim::DirectCarrier>(*this->board);
            form6().plugCarrier(LinkKind::Serial, serial.get());
            form6().comm.internetflg = false;
            form6().newConnection();
        } else {
            ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *this->board, kind));
        }
        ASSERT_NO_FATAL_FAILURE(Road::handshake(7));
        openjob().jobpath = this->homeFile("Plaza");
        ASSERT_TRUE(f.openBoardFile(this->homeFile("Plaza/board1.KVL")));
        ASSERT_TRUE(f.dbopen());
        f.jobstat = 1;
        f.sysmode = 1;
        Dialogs::clear();
    }
    // For each frame the board took, how many frames before it the board
    // had not yet answered as it came.
    std::vector<int> backlogs() const
    {
        std::vector<int> out;
        int in = 0;
        int answered = 0;
        for (const boardsim::LogEntry& e : this->board->log()) {
            if (e.fromBoard) {
                ++answered;
            } else {
                out.push_back(in - answered);
                ++in;
            }
        }
        return out;
    }
    int repliesSent() const
    {
        return static_cast<int>(std::count_if(this->board->log().begin(), this->board->log().end(),
                                              [](const boardsim::LogEntry& e) { return e.fromBoard; }));
    }

    std::unique_ptr<boardsim::DirectCarrier> serial;
    std::optional<CarrierSwitch> carrier;
};

} // namespace tvx::test
