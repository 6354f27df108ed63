#pragma once
// A simulated board plugged straight into the link's serial slot, with the
// status texts the link shows collected in order.

#include "app/form1.h"
#include "boardsim/boardsim.h"
#include "boardsim/transports.h"
#include "common/wait.h"
#include "connection/timedate.h"
#include "link/form6.h"
#include "link/frame.h"
#include "support/testsupport.h"

#include <QStringList>
#include <memory>

namespace tvx::test {

class LinkTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // A 2 s reply wait lasts 40 ms: time enough for a reply on a busy machine.
        setTimeScale(0.02);
        board = std::make_unique<boardsim::Board>(1, 18);
        carrier = std::make_unique<boardsim::DirectCarrier>(*board);
        form1().load();
        form6().plugCarrier(LinkKind::Serial, carrier.get());
        timedate().address = 1;
        QObject::connect(&form6(), &Form6::statusShown, &form6(),
                         [this](const QString& t) { statuses << t; });
    }
    void TearDown() override
    {
        form6().plugCarrier(LinkKind::Serial, nullptr);
        form6().plugCarrier(LinkKind::Tcp, nullptr);
        WindowTest::TearDown();
        carrier.reset();
        board.reset();
    }

    // Sets the header, fills elements 1-4 and the data, and exchanges.
    void exchange(int cmd, const QByteArray& data, int replyLength)
    {
        Timedate& t = timedate();
        t.stx = 5;
        t.cmd = static_cast<std::uint8_t>(cmd);
        t.cnt = static_cast<std::uint8_t>(data.size());
        t.reccount = static_cast<std::int16_t>(replyLength);
        txd[1] = t.stx;
        txd[2] = t.address;
        txd[3] = t.cmd;
        txd[4] = t.cnt;
        for (int i = 0; i < data.size(); ++i)
            txd[5 + i] = static_cast<std::uint8_t>(data[i]);
        form6().sendit(txd);
        form6().receive(rxd);
    }
    bool failed() const { return form6().timeout >= form6().tdelay; }
    QByteArray replyBytes(int n) const
    {
        QByteArray b;
        for (int i = 1; i <= n; ++i)
            b.append(char(rxd[i] & 0xFF));
        return b;
    }
    bool shown(const QString& prefix) const
    {
        for (const QString& s : statuses)
            if (s.startsWith(prefix))
                return true;
        return false;
    }

    std::unique_ptr<boardsim::Board> board;
    std::unique_ptr<boardsim::DirectCarrier> carrier;
    TransferArray txd = makeTransfer();
    TransferArray rxd = makeTransfer();
    QStringList statuses;
};

} // namespace tvx::test
