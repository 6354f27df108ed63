#pragma once
// The simulated board on a loopback TCP port (liveroadfixture.h) and a user
// who acts while the program waits for the board: an action runs from the
// event loop as soon as the board has received a chosen frame, while that
// frame's reply is still awaited. Board Status is opened from the menu and
// closed with its Exit button.

#include "status/dostat.h"
#include "support/liveroadfixture.h"

#include <QAction>
#include <QByteArray>
#include <QCoreApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <cstdint>
#include <functional>

namespace tvx::test {

// The command byte of a frame the board received (-1 for a lone byte).
inline int commandOf(const QByteArray& frame)
{
    return frame.size() >= 4 ? static_cast<std::uint8_t>(frame[2]) : -1;
}

inline QAction* menuItem(const char* name)
{
    return form1().mainWindow()->findChild<QAction*>(QString::fromLatin1(name));
}

class BusyRoad : public LiveRoad {
protected:
    void SetUp() override
    {
        LiveRoad::SetUp();
        board->logSink = [this](const QString& line) { seen(line); };
    }
    void TearDown() override
    {
        // Nothing of a test's own may run after it.
        board->logSink = nullptr;
        onFrame = nullptr;
        armed_ = false;
        act_ = nullptr;
        LiveRoad::TearDown();
    }

    // Once a frame that `match` takes has reached the board, `act` runs from
    // the event loop while its reply is awaited; once. `match` may change
    // what the board does with that frame (a late reply).
    void whenBoardGets(std::function<bool(const QByteArray&)> match, std::function<void()> act)
    {
        match_ = std::move(match);
        act_ = std::move(act);
        armed_ = true;
        fired = false;
    }

    Dostat& openBoardStatus()
    {
        menuItem("mnuIo")->trigger();
        return dostat();
    }

    // Exit pressed until the window goes: a press during a tick only stops
    // the timer.
    void closeBoardStatus()
    {
        Dostat& d = dostat();
        for (int press = 0; press < 4 && d.isLoaded(); ++press) {
            d.control<QPushButton>("iodone")->click();
            waitFor(20, [&d] { return !d.live().ticking(); });
        }
        EXPECT_FALSE(d.isLoaded());
    }

    bool fired = false;                             // the action has started
    std::function<void(const QByteArray&)> onFrame; // every frame the board receives

private:
    void seen(const QString& line)
    {
        if (!line.startsWith(QLatin1String("<- ")))
            return;
        const QByteArray frame = QByteArray::fromHex(line.mid(3).toLatin1());
        if (onFrame)
            onFrame(frame);
        if (!armed_ || !match_(frame))
            return;
        armed_ = false;
        QTimer::singleShot(0, QCoreApplication::instance(), [this] {
            fired = true;
            if (act_)
                act_();
        });
    }

    std::function<bool(const QByteArray&)> match_;
    std::function<void()> act_;
    bool armed_ = false;
};

} // namespace tvx::test
