#include "screens/graphics/screensession.h"

#include <functional>

#include "common/numtext.h"

#include <cmath>

namespace tvx::screens {

using livedata::LiveData;

namespace {

bool flag(LiveData& live, const char* name)
{
    const QString v = live.variable(QString::fromLatin1(name)).value_or(QString());
    return v.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || numval(v) != 0;
}

// The point number when it is a whole number in lo..hi, else -1.
int pointIn(const Element& e, int lo, int hi)
{
    const double p = e.point();
    if (p != std::floor(p) || p < lo || p > hi)
        return -1;
    return static_cast<int>(p);
}

QString n(const char* base, int k)
{
    return QString::fromLatin1(base) + QString::number(k);
}

// The board address the current board's address text names, or -1.
int boardOf(const QString& addressbox)
{
    const double a = numval(addressbox);
    return a == std::floor(a) && a >= 0 && a <= 255 ? static_cast<int>(a) : -1;
}

Shown fieldShown(LiveData& live, const QString& control, bool withColour)
{
    const livedata::Field f = live.field(control);
    return {f.text, withColour ? f.colour : std::nullopt};
}

// A zone-box element, or a main board's input or output: the page's field
// when the board polled now answered its read (and, for an input or output,
// its own set-up decoded it); else the box keeps its text, as the page may
// still hold another board's value.
void showAnswered(LiveData& live, BoxAccess& boxes, int box, const QString& control, bool withColour)
{
    const livedata::Field f = live.field(control);
    if (f.answered)
        boxes.show(box, {f.text, withColour ? f.colour : std::nullopt});
}

} // namespace

void ScreenSession::choose(int screen)
{
    clearwriteboards();
    shownscreen = screen;
    boardscan();
}

void ScreenSession::clearwriteboards()
{
    setpointboards.fill(false);
    scheduleboards.fill(false);
    aosetpointboards.fill(false);
}

void ScreenSession::boardscan()
{
    boardused = boardsUsed(file_, shownscreen);
}

int ScreenSession::graphicenb(const QString& addressbox) const
{
    return pollMask(file_, shownscreen, addressbox);
}

bool ScreenSession::shows(const QString& addressbox, QStringView tag, int point) const
{
    return hasElement(file_, shownscreen, addressbox, tag, point);
}

void ScreenSession::loadf(LiveData& live)
{
    if (nextBoard(boardused, addresspos)) {
        live.run(QStringLiteral("autonext"));
        ++addresspos;
    } else {
        live.setVariable(QStringLiteral("autocnt"), QStringLiteral("4"));
    }
}

void ScreenSession::loadvalue(LiveData& live, BoxAccess& boxes, const QString& addressbox,
                              bool lastExchangeFailed)
{
    live.getschedule(schtimes, schpositions);
    if (numval(live.variable(QStringLiteral("autocnt")).value_or(QString())) != 0)
        return;
    const double current = numval(addressbox);
    const int board = boardOf(addressbox);
    // The groups the tick read of this board: a box shows only these.
    const int read = static_cast<int>(numval(live.variable(QStringLiteral("readmask")).value_or(QString())));
    auto mark = [board](BoardTable& t) {
        if (board >= 0)
            t[static_cast<std::size_t>(board)] = true;
    };
    file_.forEachElement([&](int r, const Element& e) {
        if (numval(e[1]) != shownscreen || numval(e[4]) != current)
            return;
        const int box = r - kFirstElementRecord;
        if (!boxes.hasBox(box))
            return;
        const QString& tag = e.tag();
        if ((read & pollBit(tag)) == 0)
            return;
        int p = -1;
        if (tag == u"AIDATA") {
            if (flag(live, "aicommflg") && (p = pointIn(e, 1, 8)) > 0)
                showAnswered(live, boxes, box, n("aitb", p), false);
        } else if (tag == u"METERDATA") {
            if (flag(live, "metercommflg") && (p = pointIn(e, 1, 16)) > 0) {
                static const char* kMeters[] = {"kwhmeter", "kwmeter", "kwpmeter", "kwptimemeter"};
                const QString name = n(kMeters[(p - 1) / 4], (p - 1) % 4 + 1);
                boxes.show(box, {live.variable(name).value_or(QString()), std::nullopt});
            }
        } else if (tag == u"VAVDATA") {
            if ((p = pointIn(e, 1, 8)) > 0)
                showAnswered(live, boxes, box, n("vavaistat", p == 8 ? 11 : p - 1), false);
        } else if (tag == u"DIDATA") {
            if (flag(live, "dodicommflg") && (p = pointIn(e, 1, 4)) > 0)
                boxes.show(box, fieldShown(live, n("di", p), true));
        } else if (tag == u"VAVAODODIDATA") {
            if ((p = pointIn(e, 1, 9)) > 0) {
                static const char* kZone[] = {"vavdi1",  "vavdi2",     "vavout1",     "vavout2", "vavout3",
                                              "vavout4", "damperopen", "damperclose", "vavao1"};
                showAnswered(live, boxes, box, QString::fromLatin1(kZone[p - 1]), p != 9);
            }
        } else if (tag == u"DODATA") {
            if (flag(live, "dodicommflg") && (p = pointIn(e, 1, 8)) > 0)
                showAnswered(live, boxes, box, n("oiText", p + 8), true);
        } else if (tag == u"AODATA") {
            if (flag(live, "aocommflg") && (p = pointIn(e, 1, 4)) > 0)
                boxes.show(box, fieldShown(live, n("ao", p), false));
        } else if (tag == u"AOSETPOINT") {
            if (flag(live, "aocommflg")) {
                mark(aosetpointboards);
                if ((p = pointIn(e, 1, 4)) > 0)
                    boxes.show(
                        box, formatValue(live.variable(n("aosetpoint", p)).value_or(QString()), e.format()));
            }
        } else if (tag == u"SETPOINTDATA") {
            if (flag(live, "setpcommflg")) {
                mark(setpointboards);
                if (!lastExchangeFailed && (p = pointIn(e, 1, 8)) > 0)
                    boxes.show(box,
                               formatValue(live.variable(n("setpoint", p)).value_or(QString()), e.format()));
            }
        } else if (tag == u"SCHEDULEDATA") {
            if (flag(live, "tschcommflg2")) {
                mark(scheduleboards);
                if ((p = pointIn(e, 0, 23)) >= 0)
                    boxes.show(box, {schtimes.value(p), std::nullopt});
            }
        } else if (tag == u"SCHEDULEPOSITIONDATA") {
            if (flag(live, "tschcommflg1")) {
                mark(scheduleboards);
                if ((p = pointIn(e, 0, 223)) >= 0)
                    boxes.show(box, {schpositions.value(p), std::nullopt});
            }
        }
    });
}

namespace {

// The sets a screen writes, by the tag of the element whose box is one of
// its entries; the point given when it is one the set has.
enum WriteSet { kSetpoints, kAnalogOutputs, kSchedules, kNoSet };

WriteSet writeSet(const Element& e, int& point)
{
    const QString& tag = e.tag();
    if (tag == u"SETPOINTDATA")
        return (point = pointIn(e, 1, 8)) > 0 ? kSetpoints : kNoSet;
    if (tag == u"AOSETPOINT")
        return (point = pointIn(e, 1, 4)) > 0 ? kAnalogOutputs : kNoSet;
    if (tag == u"SCHEDULEDATA")
        return (point = pointIn(e, 0, 23)) >= 0 ? kSchedules : kNoSet;
    if (tag == u"SCHEDULEPOSITIONDATA")
        return (point = pointIn(e, 0, 223)) >= 0 ? kSchedules : kNoSet;
    return kNoSet;
}

QString setName(WriteSet s)
{
    switch (s) {
    case kSetpoints: return QStringLiteral("Setpoints");
    case kAnalogOutputs: return QStringLiteral("Analog Output Setpoints");
    default: return QStringLiteral("Lighting Schedules");
    }
}

} // namespace

bool ScreenSession::savevalue(LiveData& live, BoxAccess& boxes, const std::function<void(int)>& setAddress,
                              const std::function<bool()>& stop, const std::function<bool(int)>& hasBoardFile)
{
    saveflg = true;
    unsent.clear();
    passedOver.clear();
    bool ok = true;
    bool stopped = false;
    // The set an element's box goes with when it is on the shown screen and
    // the user typed in it (kNoSet otherwise), and its point.
    const auto typedSet = [&](int box, const Element& e, int& p) {
        return e.address() >= 0 && numval(e[1]) == shownscreen && boxes.hasBox(box) && boxes.typed(box)
                   ? writeSet(e, p)
                   : kNoSet;
    };
    // The boxes of board b on the shown screen that the user typed in, by
    // the set they go with.
    const auto typedBoxes = [&](int b, const std::function<void(WriteSet, int, int, const Element&)>& each) {
        file_.forEachElement([&](int r, const Element& e) {
            const int box = r - kFirstElementRecord;
            int p = -1;
            if (e.address() != b)
                return;
            if (const WriteSet s = typedSet(box, e, p); s != kNoSet)
                each(s, p, box, e);
        });
    };
    const auto note = [&](int b, WriteSet s, Unsent::Why why, const QString& value) {
        noteUnsent(b, setName(s), why, value);
    };
    const auto shownValue = [&](int box, const Element& e) { return e[3] + QStringLiteral(" = ") + boxes.text(box); };
    // The sets each board's typed boxes go with, from one walk.
    std::array<std::array<bool, kNoSet>, 256> typedSets{};
    file_.forEachElement([&](int r, const Element& e) {
        int p = -1;
        if (const WriteSet s = typedSet(r - kFirstElementRecord, e, p); s != kNoSet)
            typedSets[static_cast<std::size_t>(e.address())][s] = true;
    });

    for (int b = 0; b <= 255; ++b) {
        const auto i = static_cast<std::size_t>(b);
        // A set is written where the screen read it, and where the user typed
        // one of its entries: a board the screen has not read yet is read
        // now, so that nothing typed is left behind.
        const std::array<bool, kNoSet>& typed = typedSets[i];
        const std::array<bool, kNoSet> wanted{setpointboards[i] || typed[kSetpoints],
                                              aosetpointboards[i] || typed[kAnalogOutputs],
                                              scheduleboards[i] || typed[kSchedules]};
        if (!wanted[kSetpoints] && !wanted[kAnalogOutputs] && !wanted[kSchedules])
            continue;
        // A board the job has no file of is none of the job's: its values
        // could be neither scaled nor written. It is passed over, naming
        // what was typed for it; the other boards' writes go on.
        if (hasBoardFile && !hasBoardFile(b)) {
            typedBoxes(b, [&](WriteSet s, int, int box, const Element& e) {
                for (Unsent& u : passedOver)
                    if (u.board == b && u.set == setName(s)) {
                        u.values << shownValue(box, e);
                        return;
                    }
                passedOver.push_back({b, setName(s), Unsent::NotRead, {shownValue(box, e)}});
            });
            continue;
        }
        if (stopped || (stop && stop())) {
            // Nothing more goes; what was typed for the boards left says so.
            stopped = true;
            ok = false;
            if (typed[kSetpoints] || typed[kAnalogOutputs] || typed[kSchedules])
                typedBoxes(b, [&](WriteSet s, int, int box, const Element& e) {
                    note(b, s, Unsent::Stopped, shownValue(box, e));
                });
            continue;
        }
        // Each board's own data sets are read first, so that a write never
        // carries another board's values.
        live.setVariable(QStringLiteral("adrcnt"), QString::number(b));
        bool sched = false, setp = false, ao = false;
        if (wanted[kSchedules]) {
            setAddress(b);
            live.run(QStringLiteral("sreceive"));
            sched = flag(live, "tschcommflg1") && flag(live, "tschcommflg2");
            if (sched)
                live.getschedule(schtimes, schpositions);
        }
        if (wanted[kSetpoints]) {
            live.run(QStringLiteral("soreceive"));
            setp = flag(live, "setpcommflg");
        }
        if (wanted[kAnalogOutputs]) {
            setAddress(b);
            live.run(QStringLiteral("aoreceive"));
            ao = flag(live, "aocommflg");
        }
        const std::array<bool, kNoSet> read{setp, ao, sched};

        // A box the user typed in gives what it holds, its number format
        // undone (the setpoint in its input's units, which the write takes
        // back to a count with that input's scaling; the analog-output
        // setpoint as the count); the others keep the value just read from
        // the board. A set the board did not answer is not written, and what
        // was typed for it is told.
        typedBoxes(b, [&](WriteSet s, int p, int box, const Element& e) {
            if (!read[s]) {
                note(b, s, Unsent::NotRead, shownValue(box, e));
                return;
            }
            if (s == kSchedules) {
                (e.tag() == u"SCHEDULEDATA" ? schtimes : schpositions)[p] = boxes.text(box);
                return;
            }
            const auto v = unformatEntry(boxes.text(box), e.format());
            if (!v) {
                note(b, s, Unsent::NotANumber, shownValue(box, e));
                return;
            }
            live.setVariable(n(s == kSetpoints ? "setpoint" : "aosetpoint", p), numstr(*v));
        });
        for (int s = 0; s < kNoSet; ++s)
            ok = ok && (read[static_cast<std::size_t>(s)] || !wanted[static_cast<std::size_t>(s)]);

        if (setp)
            ok = live.run(QStringLiteral("soload")) && ok;
        if (sched)
            ok = live.run(QStringLiteral("lsload")) && ok;
        if (ao) {
            setAddress(b);
            ok = live.run(QStringLiteral("aoload")) && ok;
        }
    }
    saveflg = false;
    return ok && unsent.empty();
}

void ScreenSession::noteUnsentVariables(BoxAccess& boxes)
{
    file_.forEachElement([&](int r, const Element& e) {
        const int box = r - kFirstElementRecord;
        if ((e.tag() != u"LOGICVAR" && e.tag() != u"QORLOGICVAR") || numval(e[1]) != shownscreen ||
            e.address() < 0 || !boxes.hasBox(box) || !varchanged[static_cast<std::size_t>(box)] || !boxes.typed(box))
            return;
        noteUnsent(e.address(), QStringLiteral("Logic Variables"), Unsent::NotWritten,
                   e[3] + QStringLiteral(" = ") + boxes.text(box));
    });
}

void ScreenSession::noteUnsent(int board, const QString& set, Unsent::Why why, const QString& value)
{
    for (Unsent& u : unsent)
        if (u.board == board && u.set == set && u.why == why) {
            u.values << value;
            return;
        }
    unsent.push_back({board, set, why, {value}});
}

QString ScreenSession::unsentText(const std::vector<Unsent>& unsent, const QString& press)
{
    if (unsent.empty())
        return {};
    QStringList lines{QStringLiteral("Typed Values Were Not Sent:")};
    bool notRead = false, notNumber = false, stopped = false;
    for (const Unsent& u : unsent) {
        QString why;
        switch (u.why) {
        case Unsent::NotRead:
            why = QStringLiteral("Its %1 Could Not Be Read").arg(u.set);
            notRead = true;
            break;
        case Unsent::NotANumber:
            why = QStringLiteral("%1 That Are Not Numbers").arg(u.set);
            notNumber = true;
            break;
        case Unsent::Stopped:
            why = QStringLiteral("%1 Not Reached: The Send Was Stopped").arg(u.set);
            stopped = true;
            break;
        case Unsent::NotWritten:
            why = QStringLiteral("%1 Not Written").arg(u.set);
            stopped = true;
            break;
        }
        lines << QStringLiteral("Board %1: %2 (%3)").arg(u.board).arg(why, u.values.join(QStringLiteral(", ")));
    }
    QStringList ways;
    if (notRead || stopped)
        ways << QStringLiteral("Press %1 Again Once The Board Answers: Its Values Are Read First").arg(press);
    if (notNumber)
        ways << QStringLiteral("Type A Number And Press %1 Again").arg(press);
    lines << QStringLiteral("They Stay In Their Boxes. ") + ways.join(QStringLiteral("; ")) + QLatin1Char('.');
    return lines.join(QLatin1Char('\n'));
}

QString ScreenSession::passedOverText(const std::vector<Unsent>& passedOver)
{
    if (passedOver.empty())
        return {};
    QStringList lines{QStringLiteral("Typed Values Were Passed Over:")};
    for (const Unsent& u : passedOver)
        lines << QStringLiteral("Board %1: %2 (%3): The Job Has No Board File Of Board %1")
                     .arg(u.board)
                     .arg(u.set, u.values.join(QStringLiteral(", ")));
    lines << QStringLiteral("A Screen Writes Only The Boards Of The Job's Board Files.");
    return lines.join(QLatin1Char('\n'));
}

void ScreenSession::gschedule(QStringList& times, QStringList& positions) const
{
    for (int i = 0; i < 24 && i < times.size(); ++i)
        times[i] = schtimes.value(i);
    for (int i = 0; i < 224 && i < positions.size(); ++i)
        positions[i] = schpositions.value(i);
}

void ScreenSession::readLogicBoxes(LiveData& live, BoxAccess& boxes, QStringView tag,
                                   const QString& procedure,
                                   const std::function<Shown(const QString&, const Element&)>& shown)
{
    file_.forEachElement([&](int r, const Element& e) {
        const int box = r - kFirstElementRecord;
        if (e.tag() != tag || numval(e[1]) != shownscreen || e.address() < 0 || !boxes.hasBox(box) ||
            boxes.keeps(box))
            return;
        live.setVariable(QStringLiteral("lvpos"), numstr(e.point()));
        lvaddress = e.address();
        live.run(procedure);
        if (!flag(live, "lvcommflg"))
            return;
        boxes.show(box, shown(live.variable(QStringLiteral("logicvardata")).value_or(QString()), e));
        // What a read shows is the board's value, not an edit to send back.
        varchanged[static_cast<std::size_t>(box)] = false;
    });
}

void ScreenSession::rxdlogicdata(LiveData& live, BoxAccess& boxes)
{
    readLogicBoxes(live, boxes, u"LOGICVAR", QStringLiteral("logicvarreceive"),
                   [&live](const QString& s, const Element& e) {
                       const Shown v = formatLogicValue(s, e.format());
                       live.setVariable(QStringLiteral("logicvardata"), v.text);
                       return v;
                   });
}

void ScreenSession::qorrxdlogicdata(LiveData& live, BoxAccess& boxes)
{
    readLogicBoxes(live, boxes, u"QORLOGICVAR", QStringLiteral("qorlogicvarreceive"),
                   [](const QString& s, const Element&) {
                       return Shown{s, std::nullopt};
                   });
}

bool ScreenSession::txdlogicdata(LiveData& live, BoxAccess& boxes)
{
    bool ok = true;
    file_.forEachElement([&](int r, const Element& e) {
        const int box = r - kFirstElementRecord;
        if (e.tag() != u"LOGICVAR" || numval(e[1]) != shownscreen || e.address() < 0 || !boxes.hasBox(box))
            return;
        live.setVariable(QStringLiteral("lvpos"), numstr(e.point()));
        lvaddress = e.address();
        const QString t = unformatValue(boxes.text(box), e.format());
        live.setVariable(QStringLiteral("logicvardata"), t);
        bool& changed = varchanged[static_cast<std::size_t>(box)];
        if (t == u"ON" || t == u"OFF") {
            // A box that shows a state word is not written; one the user
            // typed a state word into is told, not dropped.
            if (changed && boxes.typed(box)) {
                noteUnsent(e.address(), QStringLiteral("Logic Variables"), Unsent::NotANumber,
                           e[3] + QStringLiteral(" = ") + boxes.text(box));
                ok = false;
            }
            changed = false;
        }
        if (changed) {
            // A failed write keeps its mark, so the next send tries again.
            if (live.run(QStringLiteral("logicloadvar")))
                changed = false;
            else
                ok = false;
        }
    });
    return ok;
}

bool ScreenSession::qortxdlogicdata(LiveData& live, BoxAccess& boxes)
{
    bool ok = true;
    // A variable's write goes to the element's own board (lvaddress), so a
    // box typed for a board other than the current one goes too: left
    // marked, the next read would show over it.
    file_.forEachElement([&](int r, const Element& e) {
        const int box = r - kFirstElementRecord;
        if (e.tag() != u"QORLOGICVAR" || numval(e[1]) != shownscreen || e.address() < 0 || !boxes.hasBox(box))
            return;
        live.setVariable(QStringLiteral("lvpos"), numstr(e.point()));
        lvaddress = e.address();
        live.setVariable(QStringLiteral("logicvardata"), boxes.text(box));
        bool& changed = varchanged[static_cast<std::size_t>(box)];
        if (changed) {
            if (live.run(QStringLiteral("qorlogicloadvar")))
                changed = false;
            else
                ok = false;
        }
    });
    return ok;
}

} // namespace tvx::screens
