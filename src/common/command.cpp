#include "common/command.h"

#include "common/dialogs.h"
#include "common/ending.h"
#include "common/wait.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <deque>

namespace tvx::command {

namespace {

struct Waiting {
    std::function<void()> task;
    std::function<void()> dropped;
};

struct State {
    std::function<bool()> lineInUse;
    std::deque<Waiting> queue;
    bool kicked = false;   // a look from the event loop is posted
    bool cursor = false;   // the busy pointer is up
    QTimer* watch = nullptr; // looks again now and then while commands wait
};

State& st()
{
    static State s;
    return s;
}

// How often the waiting commands look at the line, in program seconds, in
// case nothing ends with a kick (a wait of code that is no exchange).
constexpr double kLookEvery = 0.05;

void showWaiting(bool on)
{
    State& s = st();
    if (on == s.cursor || !qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    s.cursor = on;
    if (on)
        QGuiApplication::setOverrideCursor(Qt::BusyCursor);
    else
        QGuiApplication::restoreOverrideCursor();
}

void runWaiting();

void watch(bool on)
{
    State& s = st();
    if (!QCoreApplication::instance())
        return;
    if (!s.watch) {
        s.watch = new QTimer(QCoreApplication::instance());
        QObject::connect(s.watch, &QTimer::timeout, s.watch, [] { runWaiting(); });
        QObject::connect(s.watch, &QObject::destroyed, [] { st().watch = nullptr; });
    }
    if (on) {
        s.watch->start(realMs(kLookEvery));
    } else {
        s.watch->stop();
    }
}

bool freeBelow()
{
    const State& s = st();
    return !insideWait() && !Dialogs::boxOpen() && !(s.lineInUse && s.lineInUse());
}

// Runs the first waiting command when the moment has come. One at a time,
// each from the top of the event loop: the next one waits for another look,
// after the one before has unwound.
void runWaiting()
{
    State& s = st();
    s.kicked = false;
    if (s.queue.empty()) {
        watch(false);
        showWaiting(false);
        return;
    }
    if (programEnding()) {
        dropAll();
        return;
    }
    if (!freeBelow())
        return;
    Waiting w = std::move(s.queue.front());
    s.queue.pop_front();
    if (s.queue.empty()) {
        watch(false);
        showWaiting(false);
    } else {
        kick();
    }
    w.task();
}

} // namespace

void setLineInUse(std::function<bool()> inUse)
{
    st().lineInUse = std::move(inUse);
}

bool mayRunNow()
{
    return st().queue.empty() && freeBelow() && !programEnding();
}

bool waiting()
{
    return !st().queue.empty();
}

void run(std::function<void()> task, std::function<void()> dropped)
{
    if (programEnding()) {
        if (dropped)
            dropped();
        return;
    }
    if (mayRunNow()) {
        task();
        return;
    }
    State& s = st();
    s.queue.push_back({std::move(task), std::move(dropped)});
    showWaiting(true);
    watch(true);
}

void kick()
{
    State& s = st();
    if (s.kicked || s.queue.empty() || !QCoreApplication::instance())
        return;
    s.kicked = true;
    QTimer::singleShot(0, QCoreApplication::instance(), [] { runWaiting(); });
}

void dropAll()
{
    State& s = st();
    std::deque<Waiting> gone;
    gone.swap(s.queue);
    watch(false);
    showWaiting(false);
    for (Waiting& w : gone)
        if (w.dropped)
            w.dropped();
}

void connectPress(QAbstractButton* button, QObject* context, std::function<void()> press)
{
    QObject::connect(button, &QAbstractButton::clicked, context,
                     [b = QPointer<QAbstractButton>(button), press = std::move(press)] {
                         run([b, press] {
                             if (b)
                                 press();
                         });
                     });
}

} // namespace tvx::command
