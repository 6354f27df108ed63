#pragma once
// A simulated zone box plugged straight into the link, a firmware folder in
// the test's program folder, and a poll that keeps asking for the line.

#include "boardsim/commands_zoneflash.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "status/zones/hexfiles.h"
#include "support/linkfixture.h"
#include "support/setupfixture.h"

#include <QDir>
#include <QTimer>

namespace tvx::test {

class ZoneBoxTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // A 1-second reply wait of the block transfer lasts 100 ms: a reply
        // is never late on a busy machine, so every frame count is exact.
        setTimeScale(0.1);
        box = &boardsim::addZoneFlashCommands(*board);
        ASSERT_TRUE(QDir(home()).mkpath("fw"));
        Dialogs::clear();
    }
    QString fwFile(const QString& name) const { return homeFile("fw/" + name); }
    // A firmware file of the version (four digits) holding the bytes.
    QString writeFirmware(const QString& version, const QByteArray& bytes)
    {
        const QString path = fwFile(version + ".hex");
        EXPECT_TRUE(writeFile(path, hexText(bytes)));
        return path;
    }
    QList<QByteArray> framesOf(int cmd) const { return framesWithCommand(*board, cmd); }

    boardsim::ZoneFlash* box = nullptr;
};

// Tries a clock read (command 7) every `ms` milliseconds while it lives,
// as a status poll would.
class ForeignPoll {
public:
    explicit ForeignPoll(int ms)
    {
        timer_.setInterval(ms);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            ++tries;
            frameHeader().header(txd_, 7, 0, 14);
            form6().sendit(txd_);
            form6().receive(rxd_);
            through += form6().failed() ? 0 : 1;
        });
        timer_.start();
    }
    void stop() { timer_.stop(); }
    int tries = 0;
    int through = 0;

private:
    QTimer timer_;
    TransferArray txd_ = makeTransfer();
    TransferArray rxd_ = makeTransfer();
};

} // namespace tvx::test
