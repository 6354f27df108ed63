#include "common/wait.h"

#include "common/command.h"
#include "common/ending.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

namespace tvx {

namespace {
using Clock = std::chrono::steady_clock;

struct ClockState {
    Clock::time_point start = Clock::now();
    double scale = 1.0;
    double baseReal = 0.0; // real seconds since start when the scale last changed
    double baseProg = 0.0; // program seconds at that moment
    bool ending = false;
    int waits = 0; // Wait and waitFor calls in progress
};

ClockState& cs()
{
    static ClockState s;
    return s;
}

double realSeconds() { return std::chrono::duration<double>(Clock::now() - cs().start).count(); }

// Lets events run for at most realMs milliseconds, sleeping in the event loop
// (not spinning) until an event arrives or the timer fires.
void pumpOnce(int realMsCap)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::max(1, realMsCap)));
        return;
    }
    // One timer for every pass (a wait may run inside another's events: each
    // pass sets it for itself), stopped once the events have run so that it
    // never wakes the loop after the pass.
    static QPointer<QTimer> wake;
    if (!wake) {
        wake = new QTimer(app);
        wake->setSingleShot(true);
    }
    wake->start(std::max(1, realMsCap));
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    if (wake)
        wake->stop();
}

constexpr int kMaxSleepMs = 50;

struct Waiting {
    Waiting() { ++cs().waits; }
    ~Waiting()
    {
        // What waited for the top of the event loop may run once it is back.
        if (--cs().waits == 0)
            command::kick();
    }
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
};
} // namespace

double programSeconds()
{
    const ClockState& s = cs();
    return s.baseProg + (realSeconds() - s.baseReal) / s.scale;
}

void setTimeScale(double scale)
{
    if (!(scale > 0))
        scale = 1.0;
    const double prog = programSeconds();
    cs().baseReal = realSeconds();
    cs().baseProg = prog;
    cs().scale = scale;
}

double timeScale() { return cs().scale; }
bool insideWait() { return cs().waits > 0; }

void setProgramEnding(bool ending) { cs().ending = ending; }
bool programEnding() { return cs().ending; }

int realMs(double programSecondsDuration)
{
    if (programSecondsDuration <= 0)
        return 0;
    return std::max(1, static_cast<int>(std::lround(programSecondsDuration * cs().scale * 1000.0)));
}

int realMs(int programMilliseconds) { return realMs(programMilliseconds / 1000.0); }

void doEvents()
{
    Waiting waiting;
    QCoreApplication::processEvents();
}

void Wait(double seconds)
{
    const double end = programSeconds() + seconds;
    if (!(seconds > 0))
        return;
    Waiting waiting;
    for (;;) {
        const double now = programSeconds();
        if (now >= end || programEnding())
            return;
        const int ms = static_cast<int>(std::ceil((end - now) * cs().scale * 1000.0));
        pumpOnce(std::min(ms, kMaxSleepMs));
    }
}

bool waitFor(double seconds, const std::function<bool()>& done)
{
    const double end = programSeconds() + seconds;
    Waiting waiting;
    for (;;) {
        if (done())
            return true;
        if (programEnding())
            return false;
        const double now = programSeconds();
        if (now >= end) {
            // A thread held up past the deadline (a busy machine) may have
            // bytes or events waiting that came in time: one last look.
            if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
                QCoreApplication::processEvents(QEventLoop::AllEvents);
            return done();
        }
        const int ms = static_cast<int>(std::ceil((end - now) * cs().scale * 1000.0));
        pumpOnce(std::min(ms, kMaxSleepMs));
    }
}

} // namespace tvx
