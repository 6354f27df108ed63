#include "status/livestatus.h"

#include "app/datasetpattern.h"
#include "app/form1.h"
#include "app/scaling.h"
#include "app/stepwindow.h"
#include "common/dialogs.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"
#include "status/decoders.h"

#include <QCoreApplication>
#include <cmath>

namespace tvx::status {

namespace {

QString n(const char* name, int i)
{
    return QString::fromLatin1(name) + QString::number(i);
}

double fw()
{
    return form1().versionValue();
}

// From firmware 19 the cycles ask the board for its action block and its
// Celsius flag; below, its own board file tells them.
bool setUpAsked(double v)
{
    return v >= 19;
}

// In this band an input's sensor type and the board's Celsius flag tell a
// contact (shown ON or OFF) from a value.
bool tellsContacts(double v)
{
    return v >= 18 && v <= 500;
}

// A setpoint as the scaling of its input gives it, with one decimal at
// least ("###.0"); an input of two or more decimals keeps them all, so that
// what is shown goes back to the board as the same count.
QString setpointText(const QString& scaled)
{
    const qsizetype point = scaled.indexOf(QLatin1Char('.'));
    if (point >= 0 && scaled.size() - point - 1 > 1)
        return scaled.trimmed();
    return fmt(scaled, u"###.0");
}

// A setpoint put in whose count its place does not hold as it is (from
// firmware 18 one of 32768-65535 would be stored as a negative one) is
// named with the counts it may take, and the write is not sent.
bool refusedCount(int board, const QString& output, double count, CountRange range)
{
    if (count >= range.lo && count <= range.hi)
        return false;
    Dialogs::message(QStringLiteral("Invalid Input: ") +
                         stepwindow::outOfRange(QStringLiteral("Board ") + QString::number(board) +
                                                    QLatin1Char(' ') + output + QStringLiteral(" setpoint"),
                                                count, range.lo, range.hi),
                     MsgButtons::Ok, MsgIcon::Exclamation);
    DataSetPattern::markFailed();
    return true;
}

// The failed outcome of a write that was not sent.
void notSent()
{
    DataSetPattern::markFailed();
}

// The status window's passes, by kind, each owing its own step to its board.
const QString kPoller = QStringLiteral("status");
enum PassKind { kMain = 1, kGraphic, kSlow, kDetect };

} // namespace

LiveStatus::LiveStatus() = default;

const QStringList& LiveStatus::variantControls()
{
    static const QStringList names = {
        "aitb5",   "aitb6",   "aitb7",   "aitb8",   "aiLabel5", "aiLabel6", "aiLabel7", "aiLabel8",
        "tempunit4", "tempunit5", "tempunit6", "tempunit7", "oiText5", "oiText6", "oiText7", "oiText8",
        "oiLabel6", "oiLabel7", "oiLabel8", "dilb3", "dilb4", "dilb7", "dilb8", "di3", "di4",
        "oiText14", "oiText15", "oiText16", "Label90", "Label81", "Label82"};
    return names;
}

// ---------------------------------------------------------------------------
// Public variables by name

std::optional<QString> LiveStatus::variable(const QString& name) const
{
    auto indexed = [&](const char* base, const auto& arr, int count) -> std::optional<QString> {
        const QString b = QString::fromLatin1(base);
        if (!name.startsWith(b))
            return std::nullopt;
        bool ok = false;
        const int i = name.mid(b.size()).toInt(&ok);
        if (!ok || i < 1 || i > count)
            return std::nullopt;
        return arr[static_cast<std::size_t>(i)];
    };
    auto flag = [](bool b) { return b ? QStringLiteral("True") : QStringLiteral("False"); };
    const std::map<QString, QString> singles = {
        {"adrcnt", QString::number(adrcnt)},       {"temp", QString::number(temp)},
        {"autocnt", QString::number(autocnt)},     {"listcnt", QString::number(listcnt)},
        {"inpflg", flag(inpflg)},                  {"socnt", QString::number(socnt)},
        {"cmdenb", QString::number(cmdenb)},       {"chktype", flag(chktype)},
        {"lvpos", numstr(lvpos)},                  {"logicvardata", logicvardata},
        {"aicommflg", flag(aicommflg)},            {"dodicommflg", flag(dodicommflg)},
        {"aocommflg", flag(aocommflg)},            {"tschcommflg1", flag(tschcommflg1)},
        {"tschcommflg2", flag(tschcommflg2)},      {"setpcommflg", flag(setpcommflg)},
        {"metercommflg", flag(metercommflg)},      {"lvcommflg", flag(lvcommflg)},
        {"lvdatacnt", QString::number(lvdatacnt)},
        {"readmask", QString::number(readBoard_ == currentAddress() ? readMask_ : 0)}};
    if (auto it = singles.find(name); it != singles.end())
        return it->second;
    for (auto r : {indexed("setpoint", setpoint, 8), indexed("setbackcool", setbackcool, 8),
                   indexed("setbackheat", setbackheat, 8), indexed("aosetpoint", aosetpoint, 4),
                   indexed("kwhmeter", kwhmeter, 4), indexed("kwmeter", kwmeter, 4),
                   indexed("kwpmeter", kwpmeter, 4), indexed("kwptimemeter", kwptimemeter, 4)})
        if (r)
            return r;
    return std::nullopt;
}

bool LiveStatus::setVariable(const QString& name, const QString& value)
{
    auto indexed = [&](const char* base, auto& arr, int count, bool* typed = nullptr) {
        const QString b = QString::fromLatin1(base);
        if (!name.startsWith(b))
            return false;
        bool ok = false;
        const int i = name.mid(b.size()).toInt(&ok);
        if (!ok || i < 1 || i > count)
            return false;
        arr[static_cast<std::size_t>(i)] = value;
        if (typed)
            typed[i] = true;
        return true;
    };
    const double v = numval(value);
    const bool truth = value.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0 || v != 0;
    if (name == "adrcnt") {
        auto b = toByte(v);
        if (!b)
            return false;
        adrcnt = *b;
        return true;
    }
    if (name == "cmdenb") {
        auto w = toInt16(v);
        if (!w)
            return false;
        cmdenb = *w;
        return true;
    }
    if (name == "lvpos") {
        lvpos = v;
        return true;
    }
    if (name == "logicvardata") {
        logicvardata = value;
        return true;
    }
    if (name == "socnt") {
        auto b = toByte(v);
        if (!b)
            return false;
        socnt = *b;
        return true;
    }
    bool* flags[] = {&aicommflg, &dodicommflg, &aocommflg, &tschcommflg1, &tschcommflg2,
                     &setpcommflg, &metercommflg, &lvcommflg, &chktype};
    const char* flagNames[] = {"aicommflg",    "dodicommflg", "aocommflg",    "tschcommflg1", "tschcommflg2",
                               "setpcommflg", "metercommflg", "lvcommflg", "chktype"};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        if (name == QLatin1String(flagNames[i])) {
            *flags[i] = truth;
            return true;
        }
    // kwhmeter before kwmeter: "kwhmeter1" does not start with "kwmeter".
    return indexed("setpoint", setpoint, 8, setpointTyped.data()) || indexed("setbackcool", setbackcool, 8) ||
           indexed("setbackheat", setbackheat, 8) || indexed("aosetpoint", aosetpoint, 4, aosetpointTyped.data()) ||
           indexed("kwhmeter", kwhmeter, 4) || indexed("kwmeter", kwmeter, 4) || indexed("kwpmeter", kwpmeter, 4) ||
           indexed("kwptimemeter", kwptimemeter, 4);
}

// ---------------------------------------------------------------------------
// Exchanges

int LiveStatus::currentAddress() const
{
    return frameHeader().address;
}

int LiveStatus::lvAddress() const
{
    return graphic.lvaddress ? graphic.lvaddress() : currentAddress();
}

bool LiveStatus::go() const
{
    // Stopped by the abort flag, or given way to what the user started.
    return form6().flush == 0 && !form6().gaveWay();
}

void LiveStatus::clrrxd()
{
    for (int i = 1; i <= 110; ++i)
        rxd[static_cast<std::size_t>(i)] = 0;
}

bool LiveStatus::exchange(int address, int cmd, const std::vector<int>& data, int reccount)
{
    FrameHeader& h = frameHeader();
    h.header(txd, cmd, static_cast<int>(data.size()), reccount);
    txd[2] = static_cast<std::int16_t>(address);
    for (std::size_t i = 0; i < data.size(); ++i)
        txd[5 + i] = static_cast<std::int16_t>(data[i]);
    Form6& f6 = form6();
    f6.sendit(txd);
    f6.receive(rxd);
    return !f6.failed();
}

bool LiveStatus::exchangeTries(int address, int cmd, const std::vector<int>& data, int reccount, int sends)
{
    bool ok = false;
    for (int i = 0; i < sends && !ok; ++i)
        ok = exchange(address, cmd, data, reccount);
    return ok;
}

// A write acknowledged by the board: a time-out or a refusal waits half a
// second and sends again, at most five sends in all.
bool LiveStatus::writeRetrying(int address, int cmd, const std::vector<int>& data)
{
    for (int i = 1; i <= 5; ++i) {
        if (exchange(address, cmd, data, 1) && rxd[1] != 21)
            return true;
        if (i < 5)
            Wait(0.5);
    }
    return false;
}

std::vector<int> LiveStatus::replyData(int count) const
{
    std::vector<int> d(static_cast<std::size_t>(count + 1), 0);
    for (int k = 1; k <= count && k + 4 < static_cast<int>(rxd.size()); ++k)
        d[static_cast<std::size_t>(k)] = rxd[static_cast<std::size_t>(k + 4)] & 0xFF;
    return d;
}

void LiveStatus::show(const QString& name, const QString& text, std::optional<int> colour)
{
    Shown& s = shown[name];
    s.text = text;
    if (colour)
        s.colour = colour;
}

void LiveStatus::showText(const QString& name, const QString& text)
{
    shown[name].text = text;
}

void LiveStatus::aftershow()
{
    if (changed)
        changed();
}

// ---------------------------------------------------------------------------
// The refresh tick

void LiveStatus::reset()
{
    clrrxd();
    idleflg = 0;
    autocnt = 0;
    ctrlviewflg = false;
    boardChanged();
}

void LiveStatus::boardChanged()
{
    actionflg = false;
    aicfgflg = false;
    for (Owned* o : {&action_, &types_, &sources_})
        o->drop();
}

bool LiveStatus::decoded(const QString& control) const
{
    const auto it = decodedFor_.find(control);
    return it != decodedFor_.end() && it->second == currentAddress();
}

bool LiveStatus::actionWanted() const
{
    return !actionflg || !action_.of(currentAddress());
}

int LiveStatus::reverseMask() const
{
    const int address = currentAddress();
    const AnsweredSetUp& answered = answeredSetUp(address);
    if (!answered.reverseMask && !setUpAsked(fw()))
        if (const std::optional<BoardScaling> board = BoardScaling::of(address))
            return board->reverseMask();
    return answered.mask();
}

bool LiveStatus::tick()
{
    // A tick never starts inside another one, nor while another window's
    // exchange waits for its reply (the link would refuse it anyway), nor
    // under a box that waits for the user.
    if (ticking_ || !form6().mayPoll())
        return false;
    ticking_ = true;
    // Its exchanges give way to what the user starts meanwhile.
    Form6::Poll poll(form6());
    // A step that fails with a run-time error ends the tick, never leaves it running.
    struct Running {
        LiveStatus& s;
        ~Running()
        {
            if (s.ticking_) {
                s.ticking_ = false;
                s.inpflg = false;
                s.idleflg = 1;
            }
        }
    } running{*this};
    Form1& f = form1();
    f.almupdate = false;
    newReads();
    if (f.btype == 0 || f.btype > 3) {
        detect();
        // A zone box found now gets its page captions and row labels, as a
        // window opened on a known zone box does.
        if (f.btype == 2 || f.btype == 3)
            aiassignin();
    }
    setCaptions();
    idleflg = 0;
    inpflg = true;
    if (graphicVisible() && autocnt == 0 && graphic.loadf)
        graphic.loadf();

    auto busyColours = [this] {
        show(QStringLiteral("doprev"), shown[QStringLiteral("doprev")].text, kRed);
        show(QStringLiteral("donext"), shown[QStringLiteral("donext")].text, kRed);
        show(QStringLiteral("iodone"), QStringLiteral("Updating"), kRed);
        aftershow();
    };
    switch (f.btype) {
    case 1:
        busyColours();
        if (slowMode && slowMode())
            slowpoll();
        else if (graphicVisible())
            graphicpoll();
        else
            mainpoll();
        break;
    case 2:
        busyColours();
        if (graphicVisible())
            graphicpoll();
        else if (zones.vavpoll)
            zones.vavpoll();
        break;
    case 3:
        busyColours();
        if (graphicVisible())
            graphicpoll();
        else if (zones.qorpoll)
            zones.qorpoll();
        break;
    default:
        break;
    }

    inpflg = false;
    show(QStringLiteral("iodone"), QStringLiteral("&Exit"), kGreen);
    show(QStringLiteral("doprev"), shown[QStringLiteral("doprev")].text, kGreen);
    show(QStringLiteral("donext"), shown[QStringLiteral("donext")].text, kGreen);
    ++autocnt;
    showText(QStringLiteral("diuptb"), fmt(autocnt, u"####,0000"));
    idleflg = 1;
    if (autocnt >= 5)
        autocnt = 0;
    ticking_ = false;
    aftershow();
    return true;
}

void LiveStatus::detect()
{
    Form1& f = form1();
    Form6& f6 = form6();
    showText(QStringLiteral("boardtype"), QStringLiteral("Negotiating"));
    f6.flush = 0;
    aftershow();
    tvx::doEvents();
    // Each try is a step: what the user starts meanwhile goes between them,
    // and finds the type unknown, as when the board does not answer.
    Form6::Steps step(f6, kPoller, currentAddress(), kDetect);
    bool found = false;
    step.step([&] {
        f.version_chk();
        found = !f6.failed();
    });
    step.step([&] {
        if (!found)
            f.version_chk();
    });
    step.step([&] {
        if (f.btype != 1)
            readcpuversion();
    });
    if (f.btype > 0 && f.boardFileOpen())
        f.dbsave();
}

void LiveStatus::setCaptions()
{
    const Form1& f = form1();
    const Captions c = captionsFor(f.btype, fw());
    if (c.tab)
        tab = c.tab;
    if (c.boardtype)
        showText(QStringLiteral("boardtype"), *c.boardtype);
    if (c.tabCaption)
        tabCaption = *c.tabCaption;
    if (c.variantShown) {
        for (const QString& name : variantControls())
            visible[name] = *c.variantShown;
        if (c.jrdInputs)
            for (const char* name : {"dilb3", "dilb4", "di3", "di4"})
                visible[QString::fromLatin1(name)] = true;
    }
}

void LiveStatus::newnext()
{
    const Form1& f = form1();
    const double v = fw();
    boardChanged();
    // The previous board's values go first; the captions of the new board's
    // type stay.
    if (!graphicVisible())
        displayclr();
    if (f.btype == 1) {
        tab = 0;
        if (v >= 300 && v < 400) {
            showText(QStringLiteral("boardtype"), QStringLiteral("JRD"));
            tabCaption = QStringLiteral("JRD Status");
            for (const QString& name : variantControls())
                visible[name] = false;
        }
    } else if (f.btype == 2) {
        tab = 1;
    }
    aftershow();
}

// ---------------------------------------------------------------------------
// The poll cycles

void LiveStatus::mainpoll()
{
    Form1& f = form1();
    Form6& f6 = form6();
    const int global = globalEnable ? globalEnable() : 0;
    if (setInterval)
        setInterval(global != 0 ? 1500 : 1000);
    // One step a read: a tick that gave way is taken up where it stopped.
    Form6::Steps step(f6, kPoller, currentAddress(), kMain);
    step.step([&] {
        if (go())
            f.version_chk();
    });
    const bool block = go() && setUpAsked(fw());
    step.step([&] {
        if (block && actionWanted())
            actionreceive();
    });
    step.step([&] {
        if (block)
            cfreceive();
    });
    // The outputs, setbacks and setpoints go together after one test.
    const bool outputs = go();
    step.step([&] {
        if (outputs && fw() >= 100)
            extreceive();
    });
    // The outputs, then their control sources: a pass that gives way
    // between them does not read the outputs again.
    step.step([&] {
        if (outputs)
            oiread();
    });
    step.step([&] {
        if (outputs)
            oictrlreceive();
    });
    step.step([&] {
        if (outputs)
            zonesetbacks();
    });
    step.step([&] {
        if (outputs)
            soreceive();
    });
    step.step([&] {
        if (go())
            aireceive();
    });
    step.step([&] {
        if (go() && fw() >= 6)
            aoreceive();
    });
    step.step([&] {
        if (global == 1)
            f.enableglobalflg();
    });
    f6.flush = 0;
    autocnt = 4;
}

void LiveStatus::graphicpoll()
{
    Form1& f = form1();
    Form6& f6 = form6();
    if (go() && graphic.graphicenb)
        graphic.graphicenb();
    // One step a read: a tick that gave way is taken up where it stopped.
    Form6::Steps step(f6, kPoller, currentAddress(), kGraphic);
    const bool mainBoard = f.btype == 1;
    step.step([&] {
        if (mainBoard && go() && go())
            f.version_chk();
    });
    step.step([&] {
        if (mainBoard && setUpAsked(fw()) && actionWanted() && go())
            actionreceive();
    });
    const int mask = cmdenb;
    auto bit = [&](int b) { return (mask & b) == b && go(); };
    // The heating setpoint (123) goes with bit 32's reads only to a VAV box
    // whose point 8 (its heating control setpoint, worked out from it) the
    // screen shows, and only when bit 64's reads do not read it anyway: a
    // heat-pump box has no such read, and a silent one would hold the line
    // for every try of it.
    const bool heating =
        (mask & 96) == 32 && f.btype == 2 && graphic.shows && graphic.shows(QStringLiteral("VAVDATA"), 8);
    // The outputs and their control sources are a step each (see mainpoll);
    // what the screen shows of the outputs is the first one's. A read gives
    // whether the board answered it.
    struct Read {
        int bit;
        std::function<bool()> read;
        bool fills = true;
    };
    auto main = [this](void (LiveStatus::*read)(), int b) {
        return [this, read, b] {
            (this->*read)();
            return answered(b);
        };
    };
    auto logic = [](const std::function<void()>& read) {
        return read ? std::function<bool()>([read] { return read(), true; }) : std::function<bool()>();
    };
    const Read reads[] = {
        // From firmware 100 what the board drives itself decodes its outputs.
        {1,
         [this, mainBoard] {
             if (mainBoard && fw() >= 100)
                 extreceive();
             return true;
         },
         false},
        {1, main(&LiveStatus::oiread, 1)},
        {1, [this] { return oictrlreceive(), true; }, false},
        {2, main(&LiveStatus::aireceive, 2)},
        {4, main(&LiveStatus::aoreceive, 4)},
        {8, main(&LiveStatus::soreceive, 8)},
        {16, main(&LiveStatus::sreceive, 16)},
        {32,
         zones.vavdata ? std::function<bool()>([this, heating] { return zones.vavdata(heating); })
                       : std::function<bool()>()},
        {64, zones.vavmodes},
        {128, main(&LiveStatus::meterreceive, 128)},
        {256, logic(graphic.rxdlogicdata)},
        {512, logic(graphic.qorrxdlogicdata)},
    };
    // What the screen shows of this board comes from what this pass's reads
    // got answered.
    newReads();
    readBoard_ = currentAddress();
    for (const Read& r : reads) {
        bool got = false;
        step.step([&] {
            if (bit(r.bit) && r.read)
                got = r.read();
        });
        if (got && r.fills && !f6.gaveWay())
            readMask_ |= r.bit;
    }
    if (!f6.failed() && graphic.loadvalue)
        graphic.loadvalue();
    f6.flush = 0;
    autocnt = 4;
}

void LiveStatus::newReads()
{
    readMask_ = 0;
    if (zones.newReads)
        zones.newReads();
}

bool LiveStatus::answered(int bit) const
{
    switch (bit) {
    case 1:
        return dodicommflg;
    case 2:
        return inputsAnswered_;
    case 4:
        return aocommflg;
    case 8:
        return setpcommflg;
    case 16:
        return tschcommflg1 || tschcommflg2;
    case 128:
        return metercommflg;
    default:
        return false;
    }
}

void LiveStatus::slowpoll()
{
    if (setInterval)
        setInterval(1000);
    Form6& f6 = form6();
    Form6::Steps step(f6, kPoller, currentAddress(), kSlow);
    step.step([&] {
        if (autocnt == 0)
            form1().version_chk();
    });
    step.step([&] {
        if (setUpAsked(fw()) && actionWanted())
            actionreceive();
    });
    // What a screen shows of this board comes from the items read of it
    // since its round of items began.
    if (readBoard_ != currentAddress() || autocnt == 0)
        slowMask_ = 0;
    int item = 0; // the item's poll-mask bit
    // From firmware 100 what the board drives itself decodes its outputs.
    step.step([&] {
        if (autocnt == 1 && fw() >= 100)
            extreceive();
    });
    step.step([&] {
        switch (autocnt) {
        case 1:
            oiread();
            item = 1;
            break;
        case 2:
            aireceive();
            item = 2;
            break;
        case 3:
            if (fw() >= 6) {
                aoreceive();
                item = 4;
            }
            break;
        case 4:
            if (graphicVisible()) {
                soreceive();
                item = 8;
            }
            break;
        default:
            break;
        }
    });
    if (item && answered(item) && !f6.gaveWay())
        slowMask_ |= item;
    // The outputs' control sources, a step of their own (see mainpoll).
    step.step([&] {
        if (autocnt == 1)
            oictrlreceive();
    });
    readMask_ = slowMask_;
    readBoard_ = currentAddress();
    // A read that gave way to what the user started is the next tick's.
    if (f6.gaveWay())
        --autocnt;
}

// ---------------------------------------------------------------------------
// Digital outputs, inputs and accumulators

void LiveStatus::oireceive()
{
    // Its outputs are decoded with the board's own reverse-action mask,
    // asked for as the cycles ask for it.
    if (setUpAsked(fw()) && actionWanted())
        actionreceive();
    oiread();
    oictrlreceive();
}

void LiveStatus::oiread()
{
    clrrxd();
    dodicommflg = false;
    const double v = fw();
    command::Tie read;
    read.make();
    outputsRead_.erase(currentAddress());
    if (!exchangeTries(currentAddress(), 42, {}, outputReplyLength(v), 3))
        return;
    for (int i = 1; i <= 39; ++i)
        oidat[i] = QString::number(rxd[static_cast<std::size_t>(i + 4)]);
    oidatTie = read;
    if (const auto drives = answeredSetUp(currentAddress()).drivesItself; v >= 100 && drives) {
        xtradat = *drives;
        ctrlextdisplay();
    }
    oidisplay();
    outputsRead_.insert(currentAddress());
    dodicommflg = true;
}

void LiveStatus::oictrlreceive()
{
    if (outputsRead_.count(currentAddress()))
        ctrlreceive();
}

void LiveStatus::oidisplay()
{
    const int inputs = static_cast<int>(numval(oidat[1]));
    for (int k = 1; k <= 4; ++k) {
        const bool on = (inputs & (1 << (k - 1))) != 0;
        show(n("di", k), on ? QStringLiteral("ON") : QStringLiteral("OFF"), on ? kGreen : kRed);
    }
    oidat[2] = QString::number(rxd[6]);
    const double enable = numval(oidat[2]);
    checked[QStringLiteral("oiOption1")] = enable == 1;
    checked[QStringLiteral("oiOption2")] = enable == 0;
    for (int a = 0; a < 4; ++a) {
        const int minor = 3 + 3 * a;
        showText(n("oiText", 2 + 2 * a), oidat[minor]);
        showText(n("oiText", 1 + 2 * a), numstr(numval(oidat[minor + 1]) * 256 + numval(oidat[minor + 2])));
    }
    const double v = fw();
    const int address = currentAddress();
    const int outputs = static_cast<int>(numval(oidat[outputByteIndex(v)]));
    // The states are this board's own: from firmware 18 through its own
    // reverse-action mask, from 100 with what it drives itself, as it last
    // answered them on this connection, or as a failed read of them means.
    const int mask = v >= 18 ? reverseMask() : 0;
    for (int k = 1; k <= 8; ++k) {
        const QString box = n("oiText", 8 + k);
        const bool on = outputOn(outputs, mask, k, v);
        show(box, on ? QStringLiteral("ON") : QStringLiteral("OFF"), on ? kGreen : kRed);
        decodedFor_[box] = address;
    }
    aftershow();
}

void LiveStatus::oiTextChanged(int box, const QString& text)
{
    if (box < 1 || box > 8)
        return;
    const int a = (box - 1) / 2;
    if (box % 2 == 1)
        setMajorUnit(oidat, 4 + 3 * a, text);
    else
        oidat[3 + 3 * a] = text;
    showText(n("oiText", box), text);
}

bool LiveStatus::oiload()
{
    clrrxd();
    const double v = fw();
    auto data = accumulatorWrite(oidat, v);
    if (!data) {
        notSent();
        return false;
    }
    if (v > 19)
        for (int i = 15; i <= 38; ++i)
            oidat[i] = QStringLiteral("0");
    oidat[1] = QStringLiteral("0");
    oidat[15] = QStringLiteral("0");
    return exchangeTries(currentAddress(), 41, *data, 1, 4);
}

// ---------------------------------------------------------------------------
// Control sources

void LiveStatus::ctrlreceive()
{
    clrrxd();
    // Not asked, because the tick gave way: the sources stay as shown.
    const bool answered = exchange(currentAddress(), 52, {}, 16);
    if (!answered && form6().gaveWay())
        return;
    for (int k = 1; k <= 9; ++k)
        ctrlsrc[static_cast<std::size_t>(k)] = rxd[static_cast<std::size_t>(k + 4)];
    sources_.take(currentAddress());
    if (fw() >= 100)
        return;
    ctrldisplay();
    // A code the board answered that names no source (0, or above 24) says
    // so: the label no longer shows a source from before. A read that was
    // not answered leaves the labels as they were.
    if (!answered)
        return;
    for (int k = 1; k <= 8; ++k) {
        const int code = ctrlsrc[static_cast<std::size_t>(k)];
        if (code < 1 || code > 24)
            showText(n("control", k), ctrlMessage(0));
    }
    aftershow();
}

void LiveStatus::ctrldisplay()
{
    for (int k = 1; k <= 8; ++k) {
        const int code = ctrlsrc[static_cast<std::size_t>(k)];
        if (code >= 1 && code <= 24)
            showText(n("control", k), ctrlMessage(code));
    }
    aftershow();
}

void LiveStatus::extreceive()
{
    const int address = currentAddress();
    const std::uint64_t link = form6().connection();
    if (!exchangeTries(address, 75, {}, 22, 2))
        return;
    for (int k = 1; k <= 16; ++k)
        xtradat[static_cast<std::size_t>(k)] = rxd[static_cast<std::size_t>(k + 4)];
    if (AnsweredSetUp* answered = answeredSetUp(address, link))
        answered->drivesItself = xtradat;
}

void LiveStatus::ctrlextdisplay()
{
    const ExtSources e = extSources(xtradat[1], xtradat[2], static_cast<int>(numval(oidat[39])), ctrlsrc,
                                    ctrlviewflg, fw(), sources_.of(currentAddress()));
    for (int k = 1; k <= 8; ++k)
        if (e.code[static_cast<std::size_t>(k)])
            showText(n("control", k), ctrlMessage(*e.code[static_cast<std::size_t>(k)]));
    oidat[39] = QString::number(e.outputByte);
}

// ---------------------------------------------------------------------------
// Analog inputs

void LiveStatus::aireceive()
{
    aicommflg = false;
    inputsAnswered_ = false;
    clrrxd();
    Form1& f = form1();
    if (f.udstop)
        f.udstop = false;
    const double v = fw();
    const int address = currentAddress();
    const std::uint64_t link = form6().connection();
    // The Celsius flag tells a thermistor's contact from its value: a cycle
    // that does not read it reads it here until the board has answered it.
    if (setUpAsked(v) && tellsContacts(v) && !answeredSetUp(address).celsius)
        cfreceive();
    if ((!aicfgflg || !types_.of(address)) && v >= 9 && exchangeTries(address, 71, {}, 22, 2)) {
        aicommflg = true;
        std::array<int, 9> types{};
        for (int k = 1; k <= 16; ++k) {
            const int type = rxd[static_cast<std::size_t>(k + 4)];
            aitype[k] = QString::number(type);
            if (k <= 8)
                types[static_cast<std::size_t>(k)] = type;
        }
        aicfgflg = true;
        types_.take(address);
        if (AnsweredSetUp* answered = answeredSetUp(address, link))
            answered->sensorTypes = types;
    }
    if (!exchangeTries(currentAddress(), 30, {}, v >= 18 ? 22 : 14, 4))
        return;
    aicommflg = true;
    inputsAnswered_ = true;
    aidisplay();
}

void LiveStatus::aidisplay()
{
    const double v = fw();
    showText(QStringLiteral("Label3"), v >= 28 ? QStringLiteral("Minutes       Sec.") : QStringLiteral(" Hours      Minutes"));
    // Each value is scaled by this board's own file, and from firmware 18
    // told apart by the sensor types and Celsius flag this board last
    // answered on this connection, or as a failed read of them means (the
    // Celsius flag below firmware 19, which it is not asked for, as its own
    // file says). Without its file the boxes keep their text.
    const int address = currentAddress();
    const std::optional<BoardScaling> board = BoardScaling::of(address);
    const AnsweredSetUp answered = answeredSetUp(address);
    std::vector<int> bytes(rxd.begin(), rxd.end());
    const bool band18 = tellsContacts(v);
    const bool celsius =
        !answered.celsius && !setUpAsked(v) && board ? board->celsius() : answered.inCelsius();
    for (int k = 1; k <= 8; ++k) {
        const QString box = n("aitb", k);
        if (!board) {
            decodedFor_.erase(box);
            continue;
        }
        const QString scaled = board->scale(k, QString::number(inputCount(bytes, k, v)));
        aival[k] = v >= 18 ? scaled : fmt(scaled, u"###.0");
        const int type = band18 ? answered.sensorType(k) : 0;
        const InputShow s = showInput(aival[k], type, celsius, v);
        showText(box, s.text);
        if (k == 7 && band18 && s.on)
            show(box, s.text, *s.on ? kGreen : kRed);
        decodedFor_[box] = address;
    }
    checked[QStringLiteral("aiOption1")] = degunit < 2;
    checked[QStringLiteral("aiOption2")] = degunit > 1;
    aftershow();
}

void LiveStatus::cfreceive()
{
    // A failed read keeps the flag the board last reported on this
    // connection; before it has, the board is taken to work in Fahrenheit.
    const int address = currentAddress();
    const std::uint64_t link = form6().connection();
    if (exchange(address, 57, {2, 209, 1}, 7)) {
        celsiusflg = static_cast<std::uint8_t>(rxd[5] & 0xFF);
        if (AnsweredSetUp* answered = answeredSetUp(address, link))
            answered->celsius = celsiusflg == 1;
    }
}

void LiveStatus::aiassignin()
{
    const Form1& f = form1();
    for (int k = 1; k <= 4; ++k) {
        showText(n("dilb", k), f.globals.dilog[k - 1]);
        showText(n("dilb", k + 4), f.globals.dilog[k - 1]);
        showText(n("aolb", k), f.globals.aolog[k - 1]);
    }
    for (int k = 1; k <= 8; ++k) {
        showText(n("aiLabel", k), f.globals.alog[k - 1]);
        showText(n("tempunit", k - 1), f.globals.unitlog[k - 1]);
    }
    windowCaption = QStringLiteral("Board Status    Board Name = ") + form1().panel(4);
    if (f.btype == 2 || f.btype == 3) {
        const bool vav = f.btype == 2;
        const QStringList tabs = vav ? QStringList{"NDX100 Status", "NDX100 Programming", "NDX100 Flash Update",
                                                   "NDX100 Calibration"}
                                     : QStringList{"QOR100 Status", "QOR100 Programming", "QOR100 Flash Update", ""};
        for (int t = 0; t < 4; ++t)
            showText(n("SSTab2_", t), tabs[t]);
        const auto& g = f.globals;
        const std::pair<const char*, std::pair<QString, QString>> rows[] = {
            {"Label12", {"Space Temperature", g.alog[0]}},       {"Label15", {"Damper Position", g.alog[4]}},
            {"Label17", {"Duct Temperature", g.alog[1]}},        {"Label13", {"Air Flow CFM", g.alog[5]}},
            {"Label16", {"Current Cooling Setpoint", g.alog[2]}}, {"Label18", {"Air Flow CFM Setpoint", g.alog[6]}},
            {"Label41", {"Cooling Control Setpoint", g.alog[3]}}, {"Label46", {"Override Status", g.alog[7]}},
            {"Label19", {"Digital Input 1", g.dilog[0]}},        {"Label20", {"Digital Input 2", g.dilog[1]}},
            {"Label23", {"Fan / Heat Stage 1", g.digiout[0]}},   {"Label26", {"Heat Stage 2", g.digiout[1]}},
            {"Label25", {"Heat Stage 3", g.digiout[2]}},         {"Label24", {"Heat Stage 4", g.digiout[3]}},
            {"Label21", {"Damper Closing", g.aolog[0]}},         {"Label22", {"Damper Opening", g.aolog[1]}},
            {"Label92", {"Analog Heat Output", "Outdoor Fan Setp."}},
            {"Label37", {"Cooling Setpoint", "Mode (Heat = 0 Cool = 1)"}},
            {"Label47", {"Unoccupied Cooling Setpoint", "Reverse Valve Setpoint"}},
            {"Label35", {"Minimum Air Flow", "Compressor Setpoint"}},
            {"Label36", {"Maximum Air Flow", "Outdoor Fan Setpoint"}},
            {"Label43", {"VAV Override", "Indoor Fan Low Setpoint"}},
            {"Label45", {"min", ""}},
            {"Label33", {"Duct Area", "Indoor Fan High Setpoint"}},
            {"Label86", {"Box Constant (K)", "Setpoint Adjustment Setpoint"}},
            {"Label28", {"Reverse Setpoint Heating", "De-Ice Cycle Setpoint"}},
            {"Label34", {"Reverse Setpoint Cooling", "Min Setpoint Adj"}},
            {"Label49", {"Time Schedule", "Max Setpoint Adj"}},
            {"Frame10", {"NDX100 Setup", "QOR100 Setup"}},
            {"occupiedchkbox0", {"Occupied", "Reset Meter 1"}},
            {"occupiedchkbox1", {"Unoccupied", "Reset Meter 2"}},
            {"Frame7", {"Cooling / Damper Control Status", "QOR100 Status"}},
            {"Frame9", {"Heating Control Status", "QOR100 Status"}},
        };
        for (const auto& [control, texts] : rows)
            showText(QString::fromLatin1(control), vav ? texts.first : texts.second);
        for (const char* c : {"Label92", "vavao1", "setbackenb", "occupiedchkbox0", "occupiedchkbox1"})
            visible[QString::fromLatin1(c)] = true;
        visible[QStringLiteral("Frame13")] = vav;
        for (int m = 0; m < 3; ++m)
            visible[n("motordrive", m)] = vav;
    }
    aftershow();
}

void LiveStatus::assignout()
{
    const Form1& f = form1();
    for (int k = 1; k <= 8; ++k)
        showText(n("oiLabel", k), f.globals.digiout[k - 1]);
    aftershow();
}

// ---------------------------------------------------------------------------
// Analog outputs, setpoints and the action block

void LiveStatus::aoreceive()
{
    aocommflg = false;
    clrrxd();
    const int address = currentAddress();
    if (!exchangeTries(address, 65, {}, 54, 3))
        return;
    aocommflg = true;
    aodatBoard = address;
    aosetpointTyped.fill(false);
    for (int k = 1; k <= 56; ++k)
        aodat[k] = QString::number(rxd[static_cast<std::size_t>(k + 4)]);
    const std::vector<int> d = replyData(56);
    for (int k = 1; k <= 4; ++k) {
        showText(n("raw", k - 1), aodat[k]);
        const int level = rxd[static_cast<std::size_t>(k + 4)];
        const double volts = level * 0.0392;
        aodat[k] = aoVolts(level);
        bars[n("aometer", k - 1)] = static_cast<int>(10 * numval(fmt(volts, u"###.#0")));
        showText(n("ao", k), aodat[k]);
    }
    for (int k = 1; k <= 4; ++k) {
        const int enable = d[static_cast<std::size_t>(9 + 10 * (k - 1))];
        if (enable == 1)
            show(n("status", k - 1), QStringLiteral("ON"), kGreen);
        else if (enable == 0)
            show(n("status", k - 1), QStringLiteral("OFF"), kRed);
        aosetpoint[static_cast<std::size_t>(k)] = QString::number(aoSetpoint(d, k));
        const int action = d[static_cast<std::size_t>(14 + 10 * (k - 1))];
        if (action == 0)
            showText(n("action", k - 1), QStringLiteral("Direct"));
        else if (action == 1)
            showText(n("action", k - 1), QStringLiteral("Reverse"));
    }
    // The limits are read from a board whose own file says it has them (a
    // board without one in the job: as the open file says).
    if (BoardScaling::of(address).value_or(BoardScaling()).firmware() >= 24 && exchange(address, 105, {}, 14))
        for (int k = 1; k <= 8; ++k)
            showText(n("minmax", k - 1), QString::number(rxd[static_cast<std::size_t>(k + 4)]));
    aftershow();
}

bool LiveStatus::aoload()
{
    // The records sent back are those of the last read of this same board,
    // with the setpoints a screen put in.
    const int address = currentAddress();
    const std::optional<BoardScaling> board = BoardScaling::of(address);
    if (aodatBoard != address || !board) {
        notSent();
        return false;
    }
    // The setpoints are the board's counts, as the variables show them (a
    // screen box shows the count through its own number format and puts
    // back the count it shows).
    std::array<double, 4> counts{};
    for (int k = 1; k <= 4; ++k) {
        const double count = roundEven(numval(aosetpoint[static_cast<std::size_t>(k)]));
        if (aosetpointTyped[static_cast<std::size_t>(k)] &&
            refusedCount(address, QStringLiteral("Analog Output ") + QString::number(k), count, kSignedPair))
            return false;
        counts[static_cast<std::size_t>(k - 1)] = count;
    }
    auto data = aoWrite(aodat, counts);
    if (!data) {
        notSent();
        return false;
    }
    for (int k = 1; k <= 40; ++k)
        aodat[k + 8] = QString::number((*data)[static_cast<std::size_t>(k - 1)]);
    return exchange(address, 66, *data, 1);
}

void LiveStatus::soreceive()
{
    setpcommflg = false;
    const int address = graphic.saveflg && graphic.saveflg() ? adrcnt : currentAddress();
    // The set is sized and scaled as the board read keeps it: by its own
    // file's firmware version and sensor set-up (a board without one in the
    // job: as the open file says; nothing of it is written back).
    const BoardScaling board = BoardScaling::of(address).value_or(BoardScaling());
    const double v = board.firmware();
    const int length = setpointReplyLength(v);
    if (!exchange(address, 27, {}, length))
        return;
    setpcommflg = true;
    sodatBoard = address;
    setpointTyped.fill(false);
    for (int k = 1; k <= length - 6; ++k)
        sodat[k] = QString::number(rxd[static_cast<std::size_t>(k + 4)]);
    const std::vector<int> d = replyData(length - 6);
    // A setpoint is a count of its output's own sensor input, as the set
    // just read names it.
    for (int k = 1; k <= 8; ++k)
        setpoint[static_cast<std::size_t>(k)] = setpointText(
            board.scale(setpointSensor(sodat, k, v), QString::number(setpointCount(d, k, v))));
    for (int z = 1; z <= 3; ++z) {
        const QString& s = setpoint[static_cast<std::size_t>(z)];
        showText(n("setpoint", z - 1), numval(s) < -20 ? QStringLiteral("NA") : s);
    }
    aftershow();
}

bool LiveStatus::soload()
{
    // Only a set that a good read of this board filled is written back, in
    // the length that board's own file gives.
    const std::optional<BoardScaling> board = BoardScaling::of(adrcnt);
    if (sodatBoard != adrcnt || !board) {
        notSent();
        return false;
    }
    // A setpoint put in is taken back to a count by the board's own scaling
    // of its output's sensor input, the inverse of what the read showed; a
    // count the set cannot hold as it is is refused, and nothing is written.
    const double v = board->firmware();
    const CountRange range = setpointRange(v);
    std::array<double, 9> counts{};
    for (int k = 1; k <= 8; ++k) {
        if (!setpointTyped[static_cast<std::size_t>(k)])
            continue;
        const double count = roundEven(
            numval(board->unscale(setpointSensor(sodat, k, v), setpoint[static_cast<std::size_t>(k)])));
        if (refusedCount(adrcnt, QStringLiteral("Output ") + QString::number(k), count, range))
            return false;
        counts[static_cast<std::size_t>(k)] = count;
    }
    auto data = setpointWrite(sodat, counts, v, &setpointTyped);
    if (!data) {
        notSent();
        return false;
    }
    const int set = static_cast<int>(data->size()) - 6;
    for (int k = 1; k <= set; ++k)
        sodat[k] = QString::number((*data)[static_cast<std::size_t>(k - 1)]);
    return writeRetrying(adrcnt, 26, *data);
}

void LiveStatus::zonesetbacks()
{
    form1().version_chk();
    const int address = currentAddress();
    if (!exchange(address, 27, {}, 86))
        return;
    // The reply is the whole 80-byte set: a later write may send it back.
    sodatBoard = fw() >= 18 ? address : sodatBoard;
    for (int k = 1; k <= 80; ++k)
        sodat[k] = QString::number(rxd[static_cast<std::size_t>(k + 4)]);
    const std::vector<int> d = replyData(80);
    // A zone's setback is a count of its output's own sensor input, scaled
    // with the board's own set-up.
    const BoardScaling board = BoardScaling::of(address).value_or(BoardScaling());
    for (int z = 1; z <= 3; ++z)
        showText(n("setback", z - 1),
                 board.scale(setpointSensor(sodat, z, 18), fmt(setbackCount(d, z), u"#00.0")));
    aftershow();
}

void LiveStatus::actionreceive()
{
    const int length = fw() >= 18 ? 64 : 63;
    const int address = currentAddress();
    const std::uint64_t link = form6().connection();
    if (!exchange(address, 87, {9}, length))
        return;
    actionflg = true;
    action_.take(address);
    for (int k = 1; k <= length - 6; ++k)
        actiondat[k] = QString::number(rxd[static_cast<std::size_t>(k + 5)]);
    if (AnsweredSetUp* answered = answeredSetUp(address, link))
        answered->reverseMask = static_cast<int>(numval(actiondat[57]));
}

void LiveStatus::displayclr()
{
    QStringList blank;
    for (int k = 1; k <= 8; ++k)
        blank << n("aitb", k) << n("control", k);
    for (int k = 1; k <= 16; ++k)
        blank << n("oiText", k);
    for (int k = 1; k <= 4; ++k)
        blank << n("di", k) << n("vavout", k) << n("ao", k);
    for (int k = 0; k <= 3; ++k)
        blank << n("status", k) << n("raw", k) << n("minmax", k) << n("minmax", k + 4) << n("action", k);
    blank << "vavaistat" << "vavdi1" << "vavdi2" << "damperclose" << "damperopen" << "vavao1";
    // Nor does a field keep the previous board's setpoints or type until the
    // new board's are read.
    for (int z = 0; z <= 2; ++z)
        blank << n("setpoint", z) << n("setback", z);
    blank << "boardtype";
    for (const QString& name : blank) {
        showText(name, QString());
        decodedFor_.erase(name);
    }
    showText(QStringLiteral("cpuversion0"), QStringLiteral("CPU 1 Version: 0000"));
    showText(QStringLiteral("cpuversion1"), QStringLiteral("CPU 2  Version: 0000"));
    tabCaption = QStringLiteral("Zentrova Status");
    if (zones.clear)
        zones.clear();
    QStringList grey;
    for (int k = 1; k <= 4; ++k)
        grey << n("di", k) << n("vavout", k);
    for (int k = 9; k <= 16; ++k)
        grey << n("oiText", k);
    grey << "vavdi1" << "vavdi2" << "damperclose" << "damperopen";
    for (const QString& name : grey)
        shown[name].colour.reset();
    for (int k = 0; k <= 3; ++k)
        bars[n("aometer", k)] = 0;
    aftershow();
    for (int m = 1; m <= 4; ++m) {
        kwhmeter[m].clear();
        kwmeter[m].clear();
        kwpmeter[m].clear();
        kwptimemeter[m].clear();
        aosetpoint[m].clear();
    }
    logicvardata.clear();
    setpointTyped.fill(false);
    aosetpointTyped.fill(false);
    for (int k = 1; k <= 8; ++k) {
        setpoint[k].clear();
        setbackcool[k].clear();
        setbackheat[k].clear();
    }
}

// ---------------------------------------------------------------------------
// Lighting schedules of the graphic screens

void LiveStatus::sreceive()
{
    tschcommflg1 = false;
    tschcommflg2 = false;
    const int address = currentAddress();
    if (!exchangeTries(address, 69, {}, 90, 3))
        return;
    tschcommflg1 = true;
    decodeScheduleBlock1(schbytes, schslot, replyData(84));
    if (!exchangeTries(address, 69, {2}, 90, 3))
        return;
    tschcommflg2 = true;
    decodeScheduleBlock2(schbytes, schslot, schtime, replyData(84));
}

void LiveStatus::getschedule(QStringList& schedat, QStringList& schedat2) const
{
    for (int i = 0; i < 24; ++i) {
        if (i < schedat.size())
            schedat[i] = schtime[i];
    }
    for (int i = 0; i < 224; ++i) {
        if (i < schedat2.size())
            schedat2[i] = schslot[i];
    }
}

void LiveStatus::schsave()
{
    if (graphic.gschedule)
        graphic.gschedule(schtime, schslot);
    packSchedule(schbytes, schslot, schtime);
}

bool LiveStatus::lsload2()
{
    auto data = scheduleWrite(schbytes, 1);
    if (!data) {
        notSent();
        return false;
    }
    return exchangeTries(adrcnt, 70, *data, 1, 4);
}

bool LiveStatus::lsload()
{
    schsave();
    const bool first = lsload2();
    auto data = scheduleWrite(schbytes, 2);
    if (!data) {
        notSent();
        return false;
    }
    const bool second = exchangeTries(adrcnt, 70, *data, 1, 4);
    if (!first)
        notSent();
    return first && second;
}

// ---------------------------------------------------------------------------
// Meters

void LiveStatus::meterreceive()
{
    metercommflg = false;
    if (!exchangeTries(currentAddress(), 36, {}, 62, 3))
        return;
    metercommflg = true;
    for (int k = 1; k <= 56; ++k)
        metdat[k] = QString::number(rxd[static_cast<std::size_t>(k + 4)]);
    const MeterTexts m = decodeMeters(replyData(56));
    for (int k = 1; k <= 4; ++k) {
        kwhmeter[k] = m.kwh[k - 1];
        kwmeter[k] = m.kw[k - 1];
        kwpmeter[k] = m.kwp[k - 1];
        kwptimemeter[k] = m.kwptime[k - 1];
    }
}

// ---------------------------------------------------------------------------
// Logic variables in main-board memory

void LiveStatus::logicvarreceive()
{
    lvcommflg = false;
    if (!(lvpos >= 0 && lvpos <= 65535))
        return;
    const int a = static_cast<int>(roundEven(lvpos));
    Form6& f6 = form6();
    bool ok = false;
    for (int i = 0; i < 3 && !ok; ++i) {
        ok = exchange(lvAddress(), 57, cellReadRequest(a), 10);
        if (f6.flush == 1)
            return;
    }
    if (!ok)
        return;
    lvcommflg = true;
    std::array<int, 4> bytes{};
    for (int k = 0; k < 4; ++k)
        bytes[static_cast<std::size_t>(k)] = rxd[static_cast<std::size_t>(k + 5)] & 0xFF;
    logicvardata = decodeCell(cellKind(a), bytes);
}

bool LiveStatus::logicloadvar()
{
    if (!(lvpos >= 0 && lvpos <= 65535)) {
        notSent();
        return false;
    }
    const int a = static_cast<int>(roundEven(lvpos));
    auto w = packCell(cellKind(a), logicvardata);
    if (!w) {
        notSent();
        return false;
    }
    lvdatacnt = static_cast<std::uint8_t>(w->count);
    return writeRetrying(lvAddress(), 60, cellWriteRequest(a, *w));
}

// ---------------------------------------------------------------------------
// Zone-box identification

void LiveStatus::readcpuversion(int sends, const std::function<bool()>& goOn)
{
    const int address = currentAddress();
    bool ok = false;
    for (int i = 1; i <= sends && !ok && (i == 1 || !goOn || goOn()); ++i) {
        ok = exchange(address, 131, {}, 10) && rxd[1] != 21;
        if (ok && i == 21)
            return; // only the first twenty sends count
    }
    if (!ok)
        return;
    chktype = false;
    const QString cpu1 = cpuVersionText(rxd[5] & 0xFF, rxd[6] & 0xFF);
    const QString cpu2 = cpuVersionText(rxd[7] & 0xFF, rxd[8] & 0xFF);
    showText(QStringLiteral("cpuversion0"), QStringLiteral("CPU 1 Version: ") + cpu1);
    cpu1ver = cpu1;
    cpu2ver = cpu2;
    Form1& f = form1();
    f.setVersion(cpu2);
    showText(QStringLiteral("cpuversion1"), QStringLiteral("CPU 2 Version: ") + cpu2);
    if (auto t = zoneBoxType(numval(cpu2)))
        f.btype = static_cast<std::uint8_t>(*t);
}

} // namespace tvx::status
