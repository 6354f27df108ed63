#include "common/command.h"

#include "common/dialogs.h"
#include "common/ending.h"
#include "common/wait.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <deque>
#include <string>
#include <vector>

namespace tvx::command {

const QString kWindowClosed = QStringLiteral("Its Window Was Closed While It Waited For The Link");
const QString kWindowOver = QStringLiteral("Another Window Was Opened Over It While It Waited For The Link");

namespace {

struct MomentPart {
    std::string key;
    std::function<QString()> value;
    QString changed;
};

struct Waiting {
    std::function<void()> task;
    std::function<void()> dropped;
    Press press;
    QStringList moment;         // the parts' values at the press
    QPointer<QWidget> top; // the modal window on top at the press
    bool fromControl = false;
};

struct State {
    std::function<bool()> lineInUse;
    std::vector<MomentPart> parts;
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

QWidget* modalOnTop()
{
    return qobject_cast<QApplication*>(QCoreApplication::instance()) ? QApplication::activeModalWidget() : nullptr;
}

QString valueNow(const MomentPart& p)
{
    return p.value ? p.value() : QString();
}

QStringList momentNow()
{
    QStringList m;
    for (const MomentPart& p : st().parts)
        m << valueNow(p);
    return m;
}

// What has changed since the moment `at` among the parts named (every part
// when none is named): the reason to tell, or an empty text.
QString changedAmong(const QStringList& at, const std::vector<std::string>& needs)
{
    const std::vector<MomentPart>& parts = st().parts;
    for (size_t i = 0; i < parts.size() && i < size_t(at.size()); ++i) {
        if (!needs.empty() && std::find(needs.begin(), needs.end(), parts[i].key) == needs.end())
            continue;
        if (valueNow(parts[i]) != at[i])
            return parts[i].changed;
    }
    return {};
}

// Why a waiting command may no longer run (empty: it may).
QString goneWhy(const Waiting& w)
{
    if (w.fromControl && (!w.press.from || !w.press.from->window()->isVisible()))
        return kWindowClosed;
    // A modal window that was not on top at the press blocks the window the
    // press came from (or the press's window is gone under it).
    QWidget* top = modalOnTop();
    if (top && top != w.top.data())
        return kWindowOver;
    return changedAmong(w.moment, w.press.needs);
}

bool toldHere(const Waiting& w)
{
    return !w.dropped || !w.press.what.isEmpty();
}

// Drops the waiting commands whose moment has gone; the user is told once,
// in one box, of those that do not tell themselves, each with its reason.
void dropGone()
{
    State& s = st();
    std::vector<Waiting> gone;
    QStringList told;
    for (auto it = s.queue.begin(); it != s.queue.end();) {
        const QString why = goneWhy(*it);
        if (why.isEmpty()) {
            ++it;
            continue;
        }
        const QString text = notCarriedOutText(it->press.what, why);
        if (toldHere(*it) && !told.contains(text))
            told << text;
        gone.push_back(std::move(*it));
        it = s.queue.erase(it);
    }
    if (gone.empty())
        return;
    if (s.queue.empty()) {
        watch(false);
        showWaiting(false);
    }
    for (Waiting& w : gone)
        if (w.dropped)
            w.dropped();
    if (!told.isEmpty())
        Dialogs::message(told.join(QLatin1Char('\n')), MsgButtons::Ok, MsgIcon::Exclamation);
    kick();
}

// The event-loop levels at which the commands now running began, the
// innermost last. A command's own waits run at its level; a modal window it
// opened runs a loop of its own, a level up.
std::vector<int>& commandLevels()
{
    static std::vector<int> levels;
    return levels;
}

// The controls of the presses whose commands run now, the innermost last.
std::vector<QPointer<QWidget>>& runningPresses()
{
    static std::vector<QPointer<QWidget>> presses;
    return presses;
}

// A press's command runs for as long as this lives.
class Running {
public:
    explicit Running(QWidget* from) { runningPresses().emplace_back(from); }
    ~Running() { runningPresses().pop_back(); }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;
};

int loopLevel()
{
    QThread* t = QThread::currentThread();
    return t ? t->loopLevel() : 0;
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
    dropGone();
    if (s.queue.empty() || !freeBelow())
        return;
    Waiting w = std::move(s.queue.front());
    s.queue.pop_front();
    if (s.queue.empty()) {
        watch(false);
        showWaiting(false);
    } else {
        kick();
    }
    AsCommand asCommand;
    const Running running(w.press.from);
    w.task();
}

} // namespace

void setLineInUse(std::function<bool()> inUse)
{
    st().lineInUse = std::move(inUse);
}

void setMomentPart(const char* key, std::function<QString()> value, const QString& changed)
{
    State& s = st();
    for (MomentPart& p : s.parts)
        if (p.key == key) {
            p.value = std::move(value);
            p.changed = changed;
            return;
        }
    s.parts.push_back({key, std::move(value), changed});
}

QStringList moment()
{
    return momentNow();
}

QString changedSince(const QStringList& at)
{
    return changedAmong(at, {});
}

QString changedSince(const QStringList& at, const std::vector<std::string>& parts)
{
    return changedAmong(at, parts);
}

namespace {

struct Watcher {
    QPointer<QObject> context;
    std::function<void()> changed;
};

std::vector<Watcher>& watchers()
{
    static std::vector<Watcher> w;
    return w;
}

struct HeldBack {
    int depth = 0;
    bool told = false;  // a change was told meanwhile
    QStringList before; // the moment as the outermost began
};

HeldBack& heldBack()
{
    static HeldBack h;
    return h;
}

} // namespace

MomentChange::MomentChange()
{
    HeldBack& h = heldBack();
    if (h.depth++ == 0) {
        h.told = false;
        h.before = momentNow();
    }
}

MomentChange::~MomentChange()
{
    HeldBack& h = heldBack();
    if (--h.depth > 0 || !h.told)
        return;
    h.told = false;
    if (momentNow() != h.before)
        momentChanged();
}

void onMomentChange(QObject* context, std::function<void()> changed)
{
    watchers().push_back({context, std::move(changed)});
}

void momentChanged()
{
    HeldBack& h = heldBack();
    if (h.depth > 0) {
        h.told = true;
        return;
    }
    std::vector<Watcher>& all = watchers();
    std::erase_if(all, [](const Watcher& w) { return !w.context; });
    // A watcher may add another while it runs: go by a copy.
    const std::vector<Watcher> now = all;
    for (const Watcher& w : now)
        if (w.context && w.changed)
            w.changed();
}

QString notCarriedOutText(const QString& what, const QString& why)
{
    const QString name = what.isEmpty() ? QStringLiteral("What You Pressed") : what;
    return name + QStringLiteral(" Was Not Carried Out: ") + why;
}

QString unreadText(const QString& what, int board, const QStringList& values, const QString& press, bool typeable)
{
    return QStringLiteral("%1 Was Not Sent To Board %2: %3 Not Read From The Board Nor Typed (%4). "
                          "Press %5 Again Once The Board Answers: The Values Are Read First.%6")
        .arg(what)
        .arg(board)
        .arg(values.size() == 1 ? QStringLiteral("One Value Was") : QStringLiteral("%1 Values Were").arg(values.size()))
        .arg(values.join(QStringLiteral(", ")))
        .arg(press)
        .arg(typeable ? QStringLiteral(" Or Type Them.") : QString());
}

QString firstNamed(const QStringList& names)
{
    constexpr int kNamed = 8;
    QString list = names.mid(0, kNamed).join(QStringLiteral(", "));
    if (names.size() > kNamed)
        list += QStringLiteral(" And %1 More").arg(names.size() - kNamed);
    return list;
}

UnreadFrom unreadFromText(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return UnreadFrom::Blanks;
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok && v == 0 ? UnreadFrom::Blanks : UnreadFrom::BoardFile;
}

QString askWriteUnreadText(const QString& what, int board, const std::vector<UnreadValue>& values)
{
    const auto count = static_cast<int>(values.size());
    const bool one = count == 1;
    // Each source once, in a fixed order, with the names that come from it.
    const struct {
        UnreadFrom from;
        const char* text;
    } sources[] = {
        {UnreadFrom::Blanks, "From Blanks (Zeros And Spaces)"},
        {UnreadFrom::BoardFile, "From The Board File"},
        {UnreadFrom::Defaults, "From The Program's Defaults"},
    };
    QStringList parts;
    for (const auto& s : sources) {
        QStringList names;
        for (const UnreadValue& v : values)
            if (v.from == s.from && !names.contains(v.name))
                names << v.name;
        if (names.isEmpty())
            continue;
        parts << QString::fromLatin1(s.text) + QStringLiteral(": ") + firstNamed(names);
    }
    return QStringLiteral("Board %1 Could Not Be Read For %2: %3 Not Read. Yes Writes %4 To Board %1 %5. "
                          "Write %4 To Board %1?")
        .arg(board)
        .arg(what)
        .arg(one ? QStringLiteral("One Value Was") : QStringLiteral("%1 Values Were").arg(count))
        .arg(one ? QStringLiteral("It") : QStringLiteral("Them"))
        .arg(parts.join(QStringLiteral("; ")));
}

bool askWriteUnread(const QString& what, int board, const std::vector<UnreadValue>& values)
{
    // Yes overwrites the board's own values: No is the default, and a box
    // closed without an answer writes nothing.
    return Dialogs::askSafe(askWriteUnreadText(what, board, values), MsgButtons::YesNo, MsgIcon::Question,
                            Answer::No) == Answer::Yes;
}

bool mayRunNow()
{
    return st().queue.empty() && freeBelow() && !programEnding();
}

bool waiting()
{
    return !st().queue.empty();
}

bool pressRunning(const QWidget* from)
{
    if (!from)
        return false;
    const auto& presses = runningPresses();
    return std::any_of(presses.begin(), presses.end(), [from](const QPointer<QWidget>& p) { return p == from; });
}

AsCommand::AsCommand()
{
    commandLevels().push_back(loopLevel());
}

AsCommand::~AsCommand()
{
    commandLevels().pop_back();
}

bool runningHere()
{
    return !commandLevels().empty() && commandLevels().back() == loopLevel();
}

namespace {

void enqueue(std::function<void()> task, std::function<void()> dropped, Press press)
{
    if (programEnding()) {
        if (dropped)
            dropped();
        return;
    }
    if (mayRunNow()) {
        AsCommand asCommand;
        const Running running(press.from);
        task();
        return;
    }
    State& s = st();
    // Pressed again while it waits: the one waiting stands for both.
    for (const Waiting& w : s.queue)
        if ((!press.same.isEmpty() && w.press.same == press.same) || (press.from && w.press.from == press.from))
            return;
    const bool fromControl = !press.from.isNull();
    s.queue.push_back({std::move(task), std::move(dropped), std::move(press), momentNow(), modalOnTop(), fromControl});
    showWaiting(true);
    watch(true);
}

} // namespace

void run(std::function<void()> task, std::function<void()> dropped, Press press)
{
    enqueue(std::move(task), std::move(dropped), std::move(press));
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
                         if (!b)
                             return;
                         const QString what = b->text().remove(QLatin1Char('&')).simplified();
                         enqueue(
                             [b, press] {
                                 if (b)
                                     press();
                             },
                             {}, {what, {}, b.data()});
                     });
}

} // namespace tvx::command
