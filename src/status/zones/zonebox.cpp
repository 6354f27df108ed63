#include "status/zones/zonebox.h"

#include "app/form1.h"

#include "common/dialogs.h"
#include "common/format.h"
#include "common/numtext.h"
#include "common/wait.h"
#include "link/form6.h"
#include "link/frameheader.h"

#include <algorithm>
#include <cmath>

namespace tvx::zones {

using status::kGreen;
using status::kRed;

namespace {
// The box's poll cycles owe their steps by box, tab and round.
const QString kPoller = QStringLiteral("zonebox");
} // namespace

// ---------------------------------------------------------------------------
// The program's link

ZoneLink::Reply FormZoneLink::exchange(int address, int cmd, const std::vector<int>& data, int replyLength)
{
    TransferArray txd = makeTransfer(101);
    TransferArray rxd = makeTransfer(111);
    frameHeader().header(txd, cmd, static_cast<int>(data.size()), replyLength);
    txd[2] = static_cast<std::int16_t>(address);
    for (std::size_t i = 0; i < data.size(); ++i)
        txd[5 + i] = static_cast<std::int16_t>(data[i] & 0xFF);
    Form6& f6 = form6();
    f6.sendit(txd);
    f6.receive(rxd);
    Reply r;
    // A refusal is the one byte 21, also to a read whose reply is longer.
    r.refused = rxd[1] == 21 || f6.refused();
    r.failed = f6.failed() || r.refused;
    for (int n = 1; n <= replyLength && n < static_cast<int>(rxd.size()); ++n)
        r.bytes.push_back(rxd[static_cast<std::size_t>(n)] & 0xFF);
    return r;
}

void FormZoneLink::wait(double seconds)
{
    tvx::Wait(seconds);
}
bool FormZoneLink::flushed() const
{
    return form6().flush == 1;
}
bool FormZoneLink::gaveWay() const
{
    return form6().gaveWay();
}
void FormZoneLink::clearFlush()
{
    form6().flush = 0;
}
bool FormZoneLink::supervisor() const
{
    return form6().comm.supervisorflg;
}
bool FormZoneLink::lastUnanswered() const
{
    Form6& f = form6();
    return f.failed() && !f.refused() && f.flush != 1;
}
std::uint64_t FormZoneLink::doubts() const
{
    return form6().doubts();
}

// ---------------------------------------------------------------------------
// Conversions

std::array<int, 2> encodeScaled(const QString& text, double scale)
{
    const auto w = toWord(numval(text) * scale);
    if (!w)
        throw RangeError{};
    return {*w >> 8, *w & 0xFF};
}

int encodeByte(const QString& text)
{
    const auto b = toByte(numval(text));
    if (!b)
        throw RangeError{};
    return *b;
}

int u16(int hi, int lo)
{
    return (hi & 0xFF) * 256 + (lo & 0xFF);
}
int s16(int hi, int lo)
{
    const int v = u16(hi, lo);
    return v > 32767 ? v - 65536 : v;
}

QString setupFormatted(int box, const QString& text)
{
    switch (box) {
    case 0:
    case 3:
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
    case 11:
    case 17:
    case 18:
    case 19:
        return fmt(numval(text), u"#00.0");
    case 1:
        return fmt(numval(text), u"0");
    case 2:
        return fmt(numval(text), u"#0");
    case 4:
    case 5:
    case 12:
    case 13:
    case 14:
        return fmt(numval(text), u"#0.000");
    case 15:
    case 16: {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? fmt(d, u"00") : text;
    }
    default:
        return text;
    }
}

double tolerance(const QString& pcent)
{
    for (int i = 1; i <= 10; ++i)
        if (pcent == QString::number(i) + QLatin1Char('%'))
            return i / 100.0;
    return 0.01;
}

int setbackAddress(int box)
{
    return 0x1F51 + 8 * box;
}
int setbackScheduleAddress(int box)
{
    return kSetbackEnable + box;
}
int timeScheduleAddress(int box)
{
    return kTimeScheduleEnable + box;
}

namespace {
bool isPairBase(int n)
{
    return n == 75 || n == 80 || n == 85 || n == 90 || n == 95;
}
} // namespace

bool qorReadsPair(int n)
{
    return isPairBase(n) || (n >= 99 && n <= 114);
}
bool qorWritesPair(int n)
{
    return isPairBase(n) || n == 99;
}
bool qorWriteSkipped(int n)
{
    return n >= 101 && n <= 122;
}

// ---------------------------------------------------------------------------
// The pages

ZoneBox::ZoneBox(ZoneLink& link) : link_(link)
{
    enabled[QStringLiteral("readcalibrate")] = false;
    enabled[QStringLiteral("sendcalibrate")] = false;
    enabled[QStringLiteral("vavsetup")] = false;
}

QString ZoneBox::text(const QString& name) const
{
    const auto it = shown.find(name);
    return it == shown.end() ? QString() : it->second.text;
}

void ZoneBox::clearReadings()
{
    // The option buttons and the calibration box keep their captions and
    // lose only the colour the box's state gave them.
    static const QStringList captions = {QStringLiteral("occupiedchkbox"), QStringLiteral("motordrive"),
                                         QStringLiteral("fcalibrate")};
    for (auto& [name, s] : shown) {
        const bool caption = std::any_of(captions.begin(), captions.end(),
                                         [&name](const QString& c) { return name.startsWith(c); });
        if (!caption)
            s.text.clear();
        s.colour.reset();
    }
    // The field reading typed for the previous box's calibration.
    for (int i = 22; i <= 25; ++i)
        setupdat[i].clear();
    qoroffset.clear();
    qoroffsetBox_ = -1;
    offsetBox_ = -1;
    setbackBox_ = -1;
    answeredBy_.clear();
    answeredNow_.clear();
    // An edit that ended with the board is still told.
    if (!endedWord_.isEmpty())
        put(QStringLiteral("sendstat"), endedWord_);
}

void ZoneBox::typed(int box, const QString& text)
{
    if (box < 0 || box >= setupdat.size())
        return;
    setupdat[box] = text;
    typedAt_[static_cast<std::size_t>(box)] = ++moves_;
    known_[static_cast<std::size_t>(box)].make();
}

bool ZoneBox::known(int box) const
{
    return box >= 0 && box < static_cast<int>(known_.size()) && known_[static_cast<std::size_t>(box)].holds();
}

bool ZoneBox::mayFill(int box) const
{
    if (box < 0 || box >= setupdat.size())
        return false;
    if (readDepth_ > 0 && typedAt_[static_cast<std::size_t>(box)] > readFrom_)
        return false;
    // The reads a Send makes first fill only what nobody read or typed.
    if (readingFirst_)
        return !known(box);
    if (calibrationHeld_ && box >= 12 && box <= 14)
        return false;
    // The set-up boxes of the edit (the programming tab's).
    const bool setup = box <= 11 || box == 15 || box == 16 || (box >= 18 && box <= 20);
    return !(setup && editHeld());
}

void ZoneBox::fill(int box, const QString& text)
{
    // Every fill is an answered read's.
    if (!mayFill(box))
        return;
    setupdat[box] = text;
    known_[static_cast<std::size_t>(box)].make();
}

bool ZoneBox::answered(const QString& name) const
{
    const auto by = answeredBy_.find(name);
    return answeredNow_.count(name) && by != answeredBy_.end() && by->second == boxAddress();
}

void ZoneBox::put(const QString& name, const QString& text, std::optional<int> colour)
{
    shown[name] = {text, colour};
    if (decoding_) {
        answeredBy_[name] = boxAddress();
        answeredNow_.insert(name);
    } else {
        answeredBy_.erase(name);
        answeredNow_.erase(name);
    }
}

void ZoneBox::controlSetpoint(const QString& name, const QString& source)
{
    const auto by = answeredBy_.find(source);
    if (offsetBox_ != boxAddress() || by == answeredBy_.end() || by->second != boxAddress())
        return;
    put(name, fmt(numval(text(source)) + offset_, u"#0.0"));
}

void ZoneBox::onOff(const QString& name, bool on)
{
    put(name, on ? QStringLiteral("ON") : QStringLiteral("OFF"), on ? kGreen : kRed);
}

ZoneLink::Reply ZoneBox::exchange(int address, int cmd, const std::vector<int>& data, int replyLength)
{
    ZoneLink::Reply r = link_.exchange(address, cmd, data, replyLength);
    lastFailed_ = r.failed;
    return r;
}

bool ZoneBox::ownReply(const ZoneLink::Reply& r, int address, int cmd)
{
    return !r.failed && r.byte(1) == 0x05 && r.byte(2) == (address & 0xFF) && r.byte(3) == (cmd & 0xFF);
}

bool ZoneBox::heatingFromRead() const
{
    const auto ticked = checked.find(QStringLiteral("setbackenb"));
    if (ticked != checked.end() && ticked->second)
        return false;
    return setbackBox_ == boxAddress() && setbackTie_.holds() && !setbacksOn_;
}

bool ZoneBox::settled(const std::function<bool()>& send, const std::function<Holds()>& back)
{
    std::uint64_t from = link_.doubts();
    bool stored = send();
    int left = vavretry;
    while (stored && link_.doubts() != from && !sendCut() && !link_.flushed()) {
        const Holds h = back();
        if (h == Holds::NoRead || h == Holds::Sent)
            break;
        if (left-- <= 0 || sendCut() || link_.flushed() || !mayWrite()) {
            stored = false;
            break;
        }
        from = link_.doubts();
        stored = send();
    }
    lastFailed_ = !stored;
    return stored;
}

namespace {
// The read that gives a write's data back, and where: the written byte at
// each index is the read's data byte (1-4) paired with it. The reads give
// back what the box works to, as written, except the heating setpoint of
// write 109 (read 123 gives the one in force now, a setback's when the
// setbacks are on): only its cooling setpoint is compared. The override
// and drive commands (117, 125, 145) have no read that gives them back.
struct BackRead {
    int cmd = 0;
    std::vector<std::pair<std::size_t, int>> bytes;
};
std::optional<BackRead> backRead(int cmd, double version)
{
    const std::vector<std::pair<std::size_t, int>> inOrder = {{0, 1}, {1, 2}, {2, 3}, {3, 4}};
    switch (cmd) {
    case 109:
        return BackRead{112, {{0, 3}, {1, 4}}};
    case 111: // minimum then maximum; read 118 gives the maximum first
        return BackRead{118, {{0, 3}, {1, 4}, {2, 1}, {3, 2}}};
    case 113:
        return BackRead{119, inOrder};
    case 114:
        return BackRead{120, inOrder};
    case 115:
        return BackRead{121, inOrder};
    case 116:
        return BackRead{122, inOrder};
    case 127:
        return BackRead{128, inOrder};
    case 129:
        return BackRead{130, {{0, 1}, {1, 2}}};
    case 136:
        return BackRead{135, {{0, 4}}};
    case 139:
        if (version >= 2107)
            return BackRead{130, {{0, 4}}};
        return std::nullopt;
    case 138:
        return BackRead{140, {{0, 1}, {1, 2}}};
    default:
        return std::nullopt;
    }
}
} // namespace

ZoneBox::Holds ZoneBox::readBack(int cmd, const std::vector<int>& data)
{
    const auto back = backRead(cmd, v());
    if (!back)
        return Holds::NoRead;
    // Its own tries, as the box's other reads; the reply only fills no field.
    for (int t = 0; t <= vavretry && !sendCut() && !link_.flushed(); ++t) {
        const ZoneLink::Reply r = exchange(boxAddress(), back->cmd, {}, 10);
        if (!ownReply(r, boxAddress(), back->cmd)) {
            if (r.refused)
                link_.wait(1);
            continue;
        }
        for (const auto& [i, b] : back->bytes)
            if (i < data.size() && (data[i] & 0xFF) != r.byte(b + 4))
                return Holds::Other;
        return Holds::Sent;
    }
    return Holds::Unread;
}

ZoneBox::Holds ZoneBox::memReadBack(int addr, const std::vector<int>& bytes)
{
    ZoneLink::Reply r;
    if (!memRead(addr, static_cast<int>(bytes.size()), r))
        return Holds::Unread;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if ((bytes[i] & 0xFF) != r.byte(static_cast<int>(i) + 5))
            return Holds::Other;
    return Holds::Sent;
}

// ---- reads ----

namespace {
struct ReadLimit {
    int bound;
    bool retryLimited; // also stops when the tries pass vavretry
};
std::optional<ReadLimit> readLimit(int cmd)
{
    switch (cmd) {
    case 108:
    case 110:
        return ReadLimit{1, false};
    case 135:
        return ReadLimit{2, true};
    case 121:
        return ReadLimit{2, false};
    case 119:
        return ReadLimit{10, true};
    case 112:
    case 118:
    case 120:
    case 122:
    case 123:
    case 124:
    case 128:
    case 130:
    case 140:
        return ReadLimit{10, false};
    default:
        return std::nullopt;
    }
}
} // namespace

bool ZoneBox::read(int cmd)
{
    const auto limit = readLimit(cmd);
    if (!limit)
        return false;
    const Reading reading(*this);
    int t = 0;
    ZoneLink::Reply r;
    bool heard = false;
    const auto unanswered = [&] {
        // Not one try answered: the box may be silent (see unanswered_).
        if (readingFirst_ && !heard)
            ++unanswered_;
        return false;
    };
    // A Send's read has the tries of the box's other reads; after a read
    // the box left unanswered, one try.
    const int retries = unanswered_ > 0 ? 0 : vavretry;
    for (;;) {
        r = exchange(boxAddress(), cmd, {}, 10);
        heard = heard || !r.failed || r.refused;
        // Another read's reply: this read is still unanswered.
        if (!r.failed && !ownReply(r, boxAddress(), cmd))
            r.failed = lastFailed_ = true;
        if (!r.failed || t >= limit->bound)
            break;
        if (sendCut())
            return false;
        if (r.refused)
            link_.wait(1);
        ++t;
        if ((limit->retryLimited && t > vavretry) || (readingFirst_ && t > retries))
            return unanswered();
    }
    if (r.failed)
        return unanswered();
    if (readingFirst_)
        unanswered_ = 0;
    form6().gfail = false;
    for (int i = 1; i <= 4; ++i)
        vavdat[static_cast<std::size_t>(i)] = r.byte(i + 4);
    decoding_ = true;
    decode(cmd);
    decoding_ = false;
    if (changed)
        changed();
    return true;
}

void ZoneBox::decode(int cmd)
{
    const int d1 = vavdat[1], d2 = vavdat[2], d3 = vavdat[3], d4 = vavdat[4];
    const auto tenths = [](int v) { return fmt(v * 0.1, u"#0.0"); };
    const auto thousandths = [](int v) { return fmt(v * 0.001, u"#0.#000"); };
    switch (cmd) {
    case 108:
        put(QStringLiteral("vavaistat0"), tenths(s16(d1, d2)));
        put(QStringLiteral("vavaistat1"), tenths(s16(d3, d4)));
        break;
    case 110:
        put(QStringLiteral("vavaistat2"),
            checked[QStringLiteral("damperenb")] ? fmt(s16(d1, d2), u"0") : QStringLiteral("NA"));
        put(QStringLiteral("vavaistat3"), fmt(u16(d3, d4), u"0"));
        put(QStringLiteral("vavaistat12"), text(QStringLiteral("vavaistat3")));
        fill(22, fmt(QStringView(setupdat[22]), u"0"));
        break;
    case 112:
        put(QStringLiteral("vavaistat5"), fmt(u16(d1, d2), u"0"));
        put(QStringLiteral("vavaistat4"), tenths(s16(d3, d4)));
        fill(0, text(QStringLiteral("vavaistat4")));
        controlSetpoint(QStringLiteral("vavaistat6"), QStringLiteral("vavaistat4"));
        break;
    case 118:
        fill(2, fmt(u16(d1, d2), u"0"));
        fill(1, fmt(s16(d3, d4), u"0"));
        break;
    case 119:
        fill(3, tenths(s16(d1, d2)));
        fill(11, tenths(s16(d3, d4)));
        break;
    case 120:
        fill(7, tenths(s16(d1, d2)));
        fill(8, tenths(s16(d3, d4)));
        break;
    case 121:
        fill(9, tenths(s16(d1, d2)));
        fill(10, tenths(s16(d3, d4)));
        break;
    case 122:
        fill(4, thousandths(u16(d1, d2)));
        fill(5, thousandths(u16(d3, d4)));
        break;
    case 123:
        put(QStringLiteral("vavaistat9"), tenths(s16(d1, d2)));
        controlSetpoint(QStringLiteral("vavaistat11"), QStringLiteral("vavaistat9"));
        if (heatingFromRead())
            fill(6, text(QStringLiteral("vavaistat9")));
        for (int i = 0; i < 4; ++i)
            onOff(QStringLiteral("vavout%1").arg(i + 1), (d3 >> i) & 1);
        onOff(QStringLiteral("damperclose"), d4 == 1);
        onOff(QStringLiteral("damperopen"), d4 == 2);
        break;
    case 124: {
        put(QStringLiteral("vavao1"), fmt(d1, u"0"));
        put(QStringLiteral("vavdi1"), (d2 & 1) ? QStringLiteral("OFF") : QStringLiteral("ON"),
            (d2 & 1) ? kRed : kGreen);
        put(QStringLiteral("vavdi2"), (d2 & 2) ? QStringLiteral("OFF") : QStringLiteral("ON"),
            (d2 & 2) ? kRed : kGreen);
        const bool unocc = d2 & 4;
        put(QStringLiteral("bmode0"),
            unocc ? QStringLiteral("Mode = UnOccupied") : QStringLiteral("Mode = Occupied"));
        put(QStringLiteral("occupiedchkbox0"), QStringLiteral("Occupied"), unocc ? kRed : kGreen);
        put(QStringLiteral("occupiedchkbox1"), QStringLiteral("Unoccupied"), unocc ? kGreen : kRed);
        put(QStringLiteral("bmode1"),
            (d2 & 8) ? QStringLiteral("Control = Heating") : QStringLiteral("Control = Cooling"));
        const auto damper = [this](int on, const char* caption) {
            static const char* const drives[] = {"Automatic", "Close Damper", "Open Damper"};
            for (int i = 0; i < 3; ++i)
                put(QStringLiteral("motordrive%1").arg(i), QString::fromLatin1(drives[i]),
                    i == on ? kGreen : kRed);
            put(QStringLiteral("bmode2"), QString::fromLatin1(caption));
        };
        if (d3 == 0)
            damper(0, "Control = Automatic");
        if (d3 & 1)
            damper(1, "Control = Manual Close");
        if (d3 & 2)
            damper(2, "Control = Manual Open");
        break;
    }
    case 128:
        fill(12, thousandths(u16(d1, d2)));
        fill(13, thousandths(u16(d3, d4)));
        break;
    case 130:
        fill(14, thousandths(u16(d1, d2)));
        if (v() >= 2107) {
            put(QStringLiteral("vavaistat7"), numstr(d3));
            fill(16, fmt(d4, u"0"));
        } else {
            put(QStringLiteral("vavaistat7"), QStringLiteral("N/A"));
            fill(16, QStringLiteral("N/A"));
        }
        break;
    case 135:
        // The offset is added to whichever of the box's setpoints is read
        // first, the other one when it comes (the status page reads the
        // setpoints before the offset, a screen the heating one after it).
        offset_ = s16(d1, d2) * 0.1;
        offsetBox_ = boxAddress();
        controlSetpoint(QStringLiteral("vavaistat6"), QStringLiteral("vavaistat4"));
        controlSetpoint(QStringLiteral("vavaistat11"), QStringLiteral("vavaistat9"));
        fill(15, fmt(d4, u"00"));
        break;
    case 140: {
        // The options are the set-up's, as its boxes are.
        const auto mayTake = [this](const char* option) {
            return readingFirst_ ? !optionKnown(option) : !editHeld();
        };
        if ((d1 == 0 || d1 == 1) && mayTake("constantvol")) {
            checked[QStringLiteral("constantvol")] = d1 == 1;
            options_["constantvol"].make();
        }
        if ((d2 == 0 || d2 == 1) && mayTake("aomode")) {
            checked[QStringLiteral("aomode0")] = d2 == 0;
            checked[QStringLiteral("aomode1")] = d2 == 1;
            options_["aomode"].make();
        }
        break;
    }
    default:
        break;
    }
}

// ---- writes ----

namespace {
struct WriteRule {
    int count;
    int sends;
};
std::optional<WriteRule> writeRule(int cmd)
{
    switch (cmd) {
    case 109:
    case 117:
        return WriteRule{cmd == 109 ? 4 : 1, 11};
    case 111:
    case 113:
    case 114:
    case 115:
    case 116:
    case 127:
    case 129:
        return WriteRule{4, 3};
    case 136:
    case 139:
    case 125:
    case 145:
        return WriteRule{1, 3};
    case 138:
        return WriteRule{2, 3};
    default:
        return std::nullopt;
    }
}
} // namespace

bool ZoneBox::mayWrite()
{
    if (!sending_ || sending_->holds())
        return true;
    // Refused as a write the box did not take.
    lastFailed_ = true;
    return false;
}

bool ZoneBox::write(int cmd)
{
    const auto rule = writeRule(cmd);
    if (!rule || !mayWrite())
        return false;
    if (cmd == 125) {
        int drive = 0;
        for (int i = 1; i <= 2; ++i)
            if (checked[QStringLiteral("motordrive%1").arg(i)])
                drive = i;
        pairdat[1] = drive;
    }
    std::vector<int> data;
    for (int i = 1; i <= rule->count; ++i)
        data.push_back(pairdat[static_cast<std::size_t>(i)]);
    if (cmd == 117)
        data = {checked[QStringLiteral("occupiedchkbox0")] ? 0 : 1};
    if (cmd == 129) {
        // The box takes the AD1 setting in the first two bytes; the other
        // two carry nothing.
        data[2] = 0;
        data[3] = 0;
    }
    const auto send = [&] {
        ZoneLink::Reply r;
        for (int t = 0;; ++t) {
            r = exchange(boxAddress(), cmd, data, 1);
            // A Send cut meanwhile sends no frame more.
            if (!r.failed || t >= rule->sends - 1 || sendCut())
                break;
            if (r.refused)
                link_.wait(1);
        }
        return !r.failed;
    };
    if (!settled(send, [&] { return readBack(cmd, data); }))
        return false;
    if (cmd == 117) {
        occupiedflg = false;
        checked[QStringLiteral("occupiedchkbox0")] = false;
        checked[QStringLiteral("occupiedchkbox1")] = false;
    } else if (cmd == 125) {
        motordriveflg = false;
        for (int i = 0; i < 3; ++i)
            checked[QStringLiteral("motordrive%1").arg(i)] = false;
    }
    return true;
}

// ---- preps ----

void ZoneBox::encodePair(int first, int box1, int box2, double scale)
{
    const auto a = encodeScaled(setupdat[box1], scale);
    const auto b = encodeScaled(setupdat[box2], scale);
    pairdat[static_cast<std::size_t>(first)] = a[0];
    pairdat[static_cast<std::size_t>(first + 1)] = a[1];
    pairdat[static_cast<std::size_t>(first + 2)] = b[0];
    pairdat[static_cast<std::size_t>(first + 3)] = b[1];
}

void ZoneBox::setpointprep()
{
    encodePair(1, 0, 6, 10);
    setupformat();
}

void ZoneBox::setbackprep()
{
    setpointprep();
    encodePair(5, 18, 19, 10);
    setupformat();
}

void ZoneBox::airflowprep()
{
    const double low = numval(setupdat[1]);
    if (low + 50 > numval(setupdat[2]))
        setupdat[2] = numstr(low + 50);
    encodePair(1, 1, 2, 1);
    setupformat();
}

void ZoneBox::reversespprep()
{
    encodePair(1, 3, 11, 10);
    setupformat();
}

void ZoneBox::stage12prep()
{
    encodePair(1, 7, 8, 10);
    setupformat();
}

void ZoneBox::stage34prep()
{
    encodePair(1, 9, 10, 10);
    setupformat();
}

void ZoneBox::ductprep()
{
    encodePair(1, 4, 5, 1000);
    setupformat();
}

void ZoneBox::gainprep()
{
    pairdat[1] = encodeByte(setupdat[15]);
    setupformat();
}

void ZoneBox::overrideprep()
{
    pairdat[1] = encodeByte(setupdat[16]);
    setupformat();
}

void ZoneBox::optionsprep()
{
    pairdat[1] = checked[QStringLiteral("constantvol")] ? 1 : 0;
    pairdat[2] = checked[QStringLiteral("aomode0")] ? 0 : 1;
    setupformat();
}

void ZoneBox::airflowcalprep()
{
    encodePair(1, 12, 13, 1000);
    setupformat();
}

void ZoneBox::ad1prep()
{
    const auto a = encodeScaled(setupdat[14], 1000);
    pairdat[1] = a[0];
    pairdat[2] = a[1];
    setupformat();
}

void ZoneBox::setupformat()
{
    for (int i = 0; i <= 19; ++i)
        setupdat[i] = setupFormatted(i, setupdat[i]);
}

QStringList ZoneBox::vavdbload() const
{
    return setupdat.mid(0, 21);
}

void ZoneBox::vavdbopen(const QStringList& list, const std::vector<bool>& held)
{
    // What the board file holds is the box's own (a blank entry holds
    // nothing), for as long as that file is open.
    for (int i = 0; i <= 20; ++i) {
        setupdat[i] = i < list.size() ? list[i] : QString();
        auto& k = known_[static_cast<std::size_t>(i)];
        const bool holds = static_cast<std::size_t>(i) < held.size() ? held[static_cast<std::size_t>(i)]
                                                                       : !setupdat[i].trimmed().isEmpty();
        if (!holds)
            k.clear();
        else
            k.make({moment::kBoardFile});
    }
    setupformat();
}

// ---- heat-pump logic variables ----

namespace {
// The heat-pump set-up: the variable each box is read from.
struct QorSetup {
    int var;
    int box;
    double scale; // the value as a number times this (0: the text as read)
    bool pause;   // a pause for the box before the read
};
constexpr QorSetup kQorSetup[] = {{72, 0, 0, false}, {75, 18, 10, false}, {80, 1, 0, false}, {85, 2, 0, false},
                                  {95, 16, 0, false}, {90, 4, 0, true},   {98, 5, 0, false}, {99, 3, 0, false},
                                  {73, 11, 1, true},  {74, 20, 1, false}};
} // namespace

void ZoneBox::qorlogicvarreceive()
{
    lvcommflg = false;
    const int n = static_cast<int>(roundEven(lvpos));
    int t = 0;
    // A Send's read has the tries of the box's other reads; after a read
    // the box left unanswered, one try.
    const int retries = !readingFirst_ ? 10 : unanswered_ > 0 ? 0 : vavretry;
    const auto once = [&](int var, bool& heard) {
        ZoneLink::Reply r = exchange(lvaddress, 141, {var & 0xFF}, 8);
        heard = heard || !r.failed || r.refused;
        // The reply names the box and the read; its first data byte is
        // no name (a box may echo the variable there, or not: the link
        // tells another variable's late reply by it only from a box seen
        // echoing it).
        if (!r.failed && !ownReply(r, lvaddress, 141))
            r.failed = lastFailed_ = true;
        return r;
    };
    const auto tryRead = [&](int var) {
        bool heard = false;
        ZoneLink::Reply r = once(var, heard);
        while (r.failed && t < retries && !sendCut()) {
            if (r.refused)
                link_.wait(1);
            ++t;
            r = once(var, heard);
        }
        if (readingFirst_)
            unanswered_ = heard ? 0 : unanswered_ + 1;
        return r;
    };
    ZoneLink::Reply r = tryRead(n);
    if (r.failed)
        return;
    lvcommflg = true;
    vavdat[1] = r.byte(5);
    vavdat[2] = r.byte(6);
    if (!qorReadsPair(n)) {
        logicvardata = QString::number(vavdat[2]);
        return;
    }
    r = tryRead(n + 1);
    if (r.failed) {
        // Half a value is no value: the caller keeps what it showed.
        lvcommflg = false;
        return;
    }
    vavdat[3] = r.byte(5);
    vavdat[4] = r.byte(6);
    if (n == 111 || n == 113)
        logicvardata = QString::number(u16(vavdat[2], vavdat[4]));
    else
        logicvardata = fmt(s16(vavdat[2], vavdat[4]) * 0.1, u"#0.0");
}

namespace {
void rangeMessage(const RangeError& e)
{
    Dialogs::message(QStringLiteral("Transmit Error Setting May Be Out of Range  %1  %2").arg(e.number).arg(e.description),
                     MsgButtons::Ok, MsgIcon::Critical);
}

// The frames of one heat-pump variable write; RangeError when the value
// cannot go.
std::vector<std::array<int, 2>> qorFrames(int n, const QString& value)
{
    if (qorWriteSkipped(n))
        return {};
    n &= 0xFF;
    if (qorWritesPair(n)) {
        const auto w = toWord(numval(value) * 10);
        if (!w)
            throw RangeError{};
        return {{n, *w >> 8}, {(n + 1) & 0xFF, *w & 0xFF}};
    }
    const double x = roundEven(numval(value));
    if (x < -128 || x > 255)
        throw RangeError{};
    return {{n, lowByte(static_cast<long long>(x))}};
}
} // namespace

bool ZoneBox::qorlogicloadvar()
{
    const int n = static_cast<int>(roundEven(lvpos));
    std::vector<std::array<int, 2>> frames;
    try {
        frames = qorFrames(n, logicvardata);
    } catch (const RangeError& e) {
        // A value the variable cannot hold is not sent.
        rangeMessage(e);
        return false;
    }
    for (const auto& f : frames) {
        if (!mayWrite())
            return false;
        const auto send = [&] {
            ZoneLink::Reply r;
            for (int i = 0; i < 5; ++i) {
                r = exchange(lvaddress, 142, {f[0], f[1]}, 1);
                if (!r.failed || sendCut())
                    break;
            }
            return !r.failed;
        };
        // The variable's read gives its byte back.
        const auto back = [&] {
            for (int t = 0; t <= vavretry && !sendCut() && !link_.flushed(); ++t) {
                const ZoneLink::Reply r = exchange(lvaddress, 141, {f[0]}, 8);
                if (ownReply(r, lvaddress, 141))
                    return r.byte(6) == (f[1] & 0xFF) ? Holds::Sent : Holds::Other;
                if (r.refused)
                    link_.wait(1);
            }
            return Holds::Unread;
        };
        if (!settled(send, back))
            return false;
    }
    return true;
}

bool ZoneBox::qorsendall()
{
    static const int rows[][2] = {{72, 0}, {80, 1}, {85, 2},  {95, 16}, {90, 4},
                                  {98, 5}, {99, 3}, {73, 11}, {74, 20}};
    std::vector<int> boxes;
    for (const auto& row : rows)
        boxes.push_back(row[1]);
    sendReady_ = unreadValues(boxes, false).isEmpty();
    {
        const SendReads reads(*this);
        if (!readFirst(boxes, false, QStringLiteral("The Set-Up"), QStringLiteral("Send To Controller")))
            return false;
    }
    // Every value is checked before the first frame goes.
    for (const auto& row : rows)
        qorFrames(row[0], numstr(numval(setupdat[row[1]])));
    // The page's Send goes to the page's box, whatever a poll cycle has
    // set the variables' address to (or not yet).
    lvaddress = boxAddress();
    bool first = true;
    for (const auto& row : rows) {
        // Its edit ended (the link, the board file): nothing more goes.
        if (sendCut())
            return false;
        lvpos = row[0];
        logicvardata = numstr(numval(setupdat[row[1]]));
        qorlogicloadvar();
        if (sendCut())
            return false;
        link_.wait(0.5);
        if (first)
            link_.wait(0.5);
        first = false;
    }
    return true;
}

// ---- setbacks and schedules in main board 1 ----

bool ZoneBox::memRead(int addr, int count, ZoneLink::Reply& r)
{
    for (int i = 0; i < 3; ++i) {
        r = exchange(1, 57, {addr >> 8, addr & 0xFF, count}, count + 6);
        // A reply of another read of board 1's memory (of another count)
        // is no reply to this one.
        if (!r.failed && (!ownReply(r, 1, 57) || r.byte(4) != count))
            r.failed = lastFailed_ = true;
        if (link_.flushed() || (r.failed && sendCut()))
            return false;
        if (!r.failed)
            return true;
    }
    return false;
}

bool ZoneBox::memWrite(int addr, const std::vector<int>& bytes)
{
    if (!mayWrite())
        return false;
    std::vector<int> data{static_cast<int>(bytes.size()) + 3, addr >> 8, addr & 0xFF};
    data.insert(data.end(), bytes.begin(), bytes.end());
    const auto send = [&] {
        for (int i = 0; i < 3; ++i) {
            const ZoneLink::Reply r = exchange(1, 60, data, 1);
            if (link_.flushed() || (r.failed && sendCut()))
                return false;
            if (!r.failed)
                return true;
        }
        return false;
    };
    // Board 1's memory gives back what was written, byte for byte.
    return settled(send, [&] { return memReadBack(addr, bytes); });
}

bool ZoneBox::vavsetbackreceive()
{
    const Reading reading(*this);
    ZoneLink::Reply r;
    if (!memRead(setbackAddress(boxAddress()), 8, r))
        return false; // what the boxes show stays
    setbackdisplay(r);
    return true;
}

void ZoneBox::setbackdisplay(const ZoneLink::Reply& r)
{
    const auto value = [&r](int byte) { return fmt(s16(r.byte(byte + 4), r.byte(byte + 5)) * 0.1, u"#0.0"); };
    fill(18, value(5));
    put(QStringLiteral("vavaistat8"), value(5));
    fill(19, value(7));
    put(QStringLiteral("vavaistat10"), value(7));
    const bool on = numval(value(5)) != 0 || numval(value(7)) != 0;
    setbackBox_ = boxAddress();
    setbacksOn_ = on;
    setbackTie_.make();
    if (!editHeld())
        checked[QStringLiteral("setbackenb")] = on;
    if (on)
        fill(6, value(3));
    if (changed)
        changed();
}

bool ZoneBox::vavsetbackenable()
{
    ZoneLink::Reply r;
    return memRead(kSetbackEnable, 1, r);
}

bool ZoneBox::vavschedulereceive()
{
    const Reading reading(*this);
    ZoneLink::Reply r;
    if (!memRead(setbackScheduleAddress(boxAddress()), 1, r))
        return false;
    fill(20, QString::number(r.byte(5)));
    return true;
}

bool ZoneBox::vavtimeschedulereceive()
{
    const Reading reading(*this);
    ZoneLink::Reply r;
    if (!memRead(timeScheduleAddress(boxAddress()), 1, r))
        return false;
    fill(20, QString::number(r.byte(5)));
    return true;
}

void ZoneBox::vavsetbackload()
{
    std::vector<int> record(pairdat.begin() + 1, pairdat.begin() + 9);
    memWrite(setbackAddress(boxAddress()), record);
    if (!link_.flushed())
        memWrite(kSetbackEnable, {1});
}

void ZoneBox::vavscheduleget()
{
    pairdat[1] = encodeByte(setupdat[20]);
}

void ZoneBox::vavscheduleload()
{
    const bool setbacks = numval(setupdat[19]) != 0 || numval(setupdat[18]) != 0;
    checked[QStringLiteral("setbackenb")] = setbacks;
    memWrite(setbackScheduleAddress(boxAddress()), {setbacks ? pairdat[1] : 0});
}

void ZoneBox::vavtimescheduleload()
{
    const bool setbacks = numval(setupdat[19]) != 0 || numval(setupdat[18]) != 0;
    memWrite(timeScheduleAddress(boxAddress()), {setbacks ? 0 : pairdat[1]});
    if (!link_.flushed())
        memWrite(kTimeScheduleEnable, {1});
}

// ---- send-all ----

void ZoneBox::check()
{
    if (lastFailed_)
        sendfailflg = true;
}

void ZoneBox::validateSendAll()
{
    // Every value is checked before the first frame goes, so a value out of
    // range never leaves the box half set.
    for (int b : {0, 6, 3, 11, 7, 8, 9, 10})
        encodeScaled(setupdat[b], 10);
    const double low = numval(setupdat[1]);
    encodeScaled(setupdat[1], 1);
    encodeScaled(numstr(std::max(numval(setupdat[2]), low + 50)), 1);
    encodeScaled(setupdat[4], 1000);
    encodeScaled(setupdat[5], 1000);
    const double version = v();
    if (version > 2106 && version <= 2499) {
        encodeByte(setupdat[15]);
        encodeByte(setupdat[16]);
    }
    if (!link_.supervisor()) {
        encodeScaled(setupdat[18], 10);
        encodeScaled(setupdat[19], 10);
        encodeByte(setupdat[20]);
    }
}

std::vector<int> ZoneBox::sendallBoxes() const
{
    std::vector<int> boxes{0, 6, 1, 2, 3, 11, 7, 8, 9, 10, 4, 5};
    const double version = v();
    if (version > 2106 && version <= 2499)
        boxes.insert(boxes.end(), {15, 16});
    if (!link_.supervisor())
        boxes.insert(boxes.end(), {18, 19, 20});
    return boxes;
}

bool ZoneBox::sendall()
{
    sendfailflg = false;
    sendReady_ = unreadValues(sendallBoxes(), v() > 2301).isEmpty();
    {
        const SendReads reads(*this);
        tellReading(boxAddress(), {QStringLiteral("The CPU Versions")});
        if (readcpuversion) {
            readcpuversion();
            // A box that answered no try of it answers no read after.
            unanswered_ = link_.lastUnanswered() ? 1 : 0;
        }
        if (sendCut())
            return false;
        if (!readFirst(sendallBoxes(), v() > 2301, QStringLiteral("The Set-Up"), QStringLiteral("Send To Controller")))
            return false;
    }
    validateSendAll();
    const double version = v();
    const bool gated = version > 2106 && version <= 2499;
    const auto caption = [this](const char* t) {
        put(QStringLiteral("sendstat"), QString::fromLatin1(t));
        if (changed)
            changed();
    };
    struct Step {
        const char* caption;
        void (ZoneBox::*prep)();
        int cmd;
        bool runs;
    };
    const Step steps[] = {
        {"Sending Temperature Setpoint", &ZoneBox::setpointprep, 109, true},
        {"Sending Min and Max Airflow", &ZoneBox::airflowprep, 111, true},
        {"Sending Reverse Cooling and Heating Setpoint", &ZoneBox::reversespprep, 113, true},
        {"Sending Stage 1 and Stage 2 Offset Data", &ZoneBox::stage12prep, 114, true},
        {"Sending Stage 3 and Stage 4 Offset Data", &ZoneBox::stage34prep, 115, true},
        {"Sending Duct Setup Data", &ZoneBox::ductprep, 116, true},
        {"Sending Analog Multiplier Data", &ZoneBox::gainprep, 136, gated},
        {"Sending Time Override", &ZoneBox::overrideprep, 139, gated},
    };
    for (std::size_t i = 0; i < std::size(steps); ++i) {
        // Its edit ended (the link, the board file): nothing more goes, and
        // the page tells no step it does not take.
        if (sendCut())
            return false;
        const Step& s = steps[i];
        caption(s.caption);
        (this->*s.prep)();
        if (s.runs)
            write(s.cmd);
        check();
        if (i < 7 && !sendCut())
            link_.wait(0.5);
    }
    if (!link_.supervisor() && !sendCut()) {
        caption("Sending Setback Setpoints");
        setbackprep();
        vavsetbackload();
        check();
        if (sendCut())
            return false;
        caption("Sending Vav Schedule Data");
        vavscheduleget();
        vavscheduleload();
        check();
        vavtimescheduleload();
        check();
    }
    if (sendCut())
        return false;
    if (!link_.flushed() && version > 2301) {
        optionsprep();
        write(138);
        check();
    }
    if (sendfailflg)
        Dialogs::message(QStringLiteral("Data Transfer Failed !!!!"), MsgButtons::Ok, MsgIcon::Critical);
    else
        caption("Data Tranfer Complete! ");
    return true;
}

namespace {
// The box options read with command 140.
constexpr const char* kOptionsCaption = "Constant Volume Box / Analog Output Action";

// What each set-up box is called on the page of a box of each type.
QString setupCaption(int box, bool heatPump)
{
    static const std::map<int, std::pair<const char*, const char*>> captions = {
        {0, {"Cooling Setpoint", "Mode (Heat = 0 Cool = 1)"}},
        {1, {"Minimum Air Flow", "Compressor Setpoint"}},
        {2, {"Maximum Air Flow", "Outdoor Fan Setpoint"}},
        {3, {"Reverse Setpoint Heating", "De-Ice Cycle Setpoint"}},
        {4, {"Duct Area", "Indoor Fan High Setpoint"}},
        {5, {"Box Constant (K)", "Setpoint Adjustment Setpoint"}},
        {6, {"Heating Setpoint", "Heating Setpoint"}},
        {7, {"Stage 1 Offset", "Stage 1 Offset"}},
        {8, {"Stage 2 Offset", "Stage 2 Offset"}},
        {9, {"Stage 3 Offset", "Stage 3 Offset"}},
        {10, {"Stage 4 Offset", "Stage 4 Offset"}},
        {11, {"Reverse Setpoint Cooling", "Min Setpoint Adj"}},
        {12, {"Air Flow Vgain", "Air Flow Vgain"}},
        {13, {"Air Flow Voffset", "Air Flow Voffset"}},
        {14, {"AD1 Setting", "AD1 Setting"}},
        {15, {"Analog Output Gain", "Analog Output Gain"}},
        {16, {"VAV Override", "Indoor Fan Low Setpoint"}},
        {18, {"Unoccupied Cooling Setpoint", "Reverse Valve Setpoint"}},
        {19, {"Heating Setback Setpoint", "Heating Setback Setpoint"}},
        {20, {"Time Schedule", "Max Setpoint Adj"}},
    };
    const auto it = captions.find(box);
    return it == captions.end() ? QString::number(box)
                                : QString::fromLatin1(heatPump ? it->second.second : it->second.first);
}
} // namespace

QString unreadText(const QString& what, int board, const QStringList& values, const QString& press)
{
    return command::unreadText(what, board, values, press);
}

QString readingText(int box, int board, const QStringList& values)
{
    const QString of = board == box ? QString() : QStringLiteral(" Of Box %1").arg(box);
    return QStringLiteral("Reading %1%2 From Board %3 Before The Send...")
        .arg(values.join(QStringLiteral(", ")), of)
        .arg(board);
}

ZoneBox::SendReads::SendReads(ZoneBox& z) : z_(z), before_(z.text(QStringLiteral("sendstat")))
{
    if (z_.sendReading_++ == 0 && z_.changed)
        z_.changed();
}

ZoneBox::SendReads::~SendReads()
{
    if (--z_.sendReading_ > 0)
        return;
    // What the reads told goes once they are over (a refusal's word stays).
    if (!z_.readingShown_.isEmpty() && z_.text(QStringLiteral("sendstat")) == z_.readingShown_)
        z_.put(QStringLiteral("sendstat"), before_);
    z_.readingShown_.clear();
    if (z_.changed)
        z_.changed();
}

void ZoneBox::tellReading(int board, const QStringList& values)
{
    if (values.isEmpty())
        return;
    readingShown_ = readingText(boxAddress(), board, values);
    put(QStringLiteral("sendstat"), readingShown_);
    if (changed)
        changed();
}

ZoneBox::Sending::Sending(ZoneBox& z, const command::Tie& tie) : z_(z)
{
    z_.sending_ = &tie;
    z_.sendEnded_ = false;
    z_.unanswered_ = 0;
    z_.sendReady_ = false;
}

ZoneBox::Sending::~Sending()
{
    z_.sending_ = nullptr;
    z_.sendEnded_ = false;
    if (z_.sendOver)
        z_.sendOver();
}

void ZoneBox::readUnknown(const std::vector<int>& boxes, bool options)
{
    const Reading reading(*this);
    const bool was = readingFirst_;
    readingFirst_ = true;
    struct Back {
        bool& flag;
        bool was;
        ~Back() { flag = was; }
    } back{readingFirst_, was};
    const auto lacks = [&](const std::vector<int>& of) {
        return std::any_of(of.begin(), of.end(), [&](int b) {
            return std::find(boxes.begin(), boxes.end(), b) != boxes.end() && !known(b);
        });
    };
    // A box that left two reads in a row unanswered is silent: it is asked
    // no more, each read would cost its tries for nothing. Main board 1,
    // which keeps its setbacks and schedule, is still read.
    const auto go = [this](int board) {
        return !link_.flushed() && !sendCut() && (board != boxAddress() || unanswered_ < 2);
    };
    const auto goBox = [&] { return go(boxAddress()); };
    const bool heatPump = btype && btype() == 3;
    // The page says which values are read from which board.
    const auto tell = [&](int board, const std::vector<int>& of) {
        QStringList names;
        for (int b : of)
            if (std::find(boxes.begin(), boxes.end(), b) != boxes.end() && !known(b))
                names << setupCaption(b, heatPump);
        tellReading(board, names);
    };
    if (heatPump) {
        lvaddress = boxAddress();
        for (const QorSetup& q : kQorSetup) {
            if (!goBox() || !lacks({q.box}))
                continue;
            tell(lvaddress, {q.box});
            logicRead(q.var);
            if (lvcommflg)
                fill(q.box, q.scale ? numstr(numval(logicvardata) * q.scale) : logicvardata);
        }
        return;
    }
    static const std::vector<std::pair<int, std::vector<int>>> reads = {
        {112, {0}},     {122, {4, 5}},  {118, {1, 2}},  {120, {7, 8}},   {121, {9, 10}},
        {119, {3, 11}}, {130, {14, 16}}, {123, {6}},     {135, {15}},     {128, {12, 13}},
    };
    for (const auto& [cmd, of] : reads)
        if (goBox() && lacks(of)) {
            tell(boxAddress(), of);
            read(cmd);
        }
    // The setbacks and the schedule are kept in main board 1.
    // Over the gateway, which sends no setbacks nor schedule, the setback
    // record is still read: whether the setbacks are on decides where the
    // heating setpoint is the box's.
    const bool gateway = link_.supervisor();
    if (go(1) && lacks(gateway ? std::vector<int>{6} : std::vector<int>{18, 19, 6})) {
        tell(1, gateway ? std::vector<int>{6} : std::vector<int>{18, 19, 6});
        vavsetbackreceive();
    }
    if (!gateway && go(1) && lacks({20})) {
        tell(1, {20});
        if (numval(setupdat[19]) != 0 || numval(setupdat[18]) != 0)
            vavschedulereceive();
        else
            vavtimeschedulereceive();
    }
    // The setbacks are off: the heating setpoint is the box's read.
    if (goBox() && lacks({6}) && heatingFromRead()) {
        tell(boxAddress(), {6});
        read(123);
    }
    if (goBox() && options && !optionsKnown()) {
        tellReading(boxAddress(), {QString::fromLatin1(kOptionsCaption)});
        read(140);
    }
}

QStringList ZoneBox::unreadValues(const std::vector<int>& boxes, bool options) const
{
    QStringList names;
    for (int b : boxes)
        if (!known(b))
            names << setupCaption(b, btype && btype() == 3);
    if (options && !optionsKnown())
        names << QString::fromLatin1(kOptionsCaption);
    return names;
}

bool ZoneBox::readFirst(const std::vector<int>& boxes, bool options, const QString& what, const QString& press)
{
    if (unreadValues(boxes, options).isEmpty()) {
        sendReady_ = true;
        return true;
    }
    readUnknown(boxes, options);
    // Ended by Exit (the window closes), or by the end of the edit (the
    // Send tells why): no word here.
    if (sendCut())
        return false;
    const QStringList names = unreadValues(boxes, options);
    if (names.isEmpty()) {
        sendReady_ = true;
        return true;
    }
    const QString word = unreadText(what, boxAddress(), names, press);
    put(QStringLiteral("sendstat"), word);
    if (changed)
        changed();
    Dialogs::message(word, MsgButtons::Ok, MsgIcon::Exclamation);
    return false;
}

void ZoneBox::saveall_Click()
{
    if (!vaveditflg) {
        checked[QStringLiteral("autoupdate")] = false;
        saveallCaption = QStringLiteral("Send To Controller");
        enabled[QStringLiteral("vavsetup")] = true;
        vaveditflg = true;
        editTie_.make();
        editMoment_ = command::moment();
        if (!endedWord_.isEmpty() && text(QStringLiteral("sendstat")) == endedWord_)
            put(QStringLiteral("sendstat"), QString());
        endedWord_.clear();
        return;
    }
    // An edit made for a box no longer open, or over a link since gone,
    // is not sent: the page reads the open box again.
    if (!editTie_.holds()) {
        endEdit();
        return;
    }
    enabled[QStringLiteral("saveall")] = false;
    saveallCaption = QStringLiteral("Please Wait");
    const Sending sending(*this, editTie_);
    bool known = true;
    bool sent = true;
    try {
        const int type = btype ? btype() : 0;
        if (type == 2) {
            sent = sendall();
        } else if (type == 3) {
            sent = qorsendall();
        } else {
            // The box's type is not known (still being found, or the box
            // does not answer): nothing goes, and the page stays to send.
            known = false;
            Dialogs::message(QStringLiteral("Data Transfer Failed !!!!"), MsgButtons::Ok, MsgIcon::Critical);
        }
    } catch (const RangeError& e) {
        rangeMessage(e);
    }
    sending_ = nullptr;
    enabled[QStringLiteral("saveall")] = true;
    // The link went during the send: what was left was not sent. What was
    // typed is still the open board file's when the job and the board file
    // are those of the edit, and goes into it as a finished send's would,
    // once every value the Send writes was the box's (read first, typed or
    // from its file); the page says the box did not get it all. Another
    // board file gets nothing, nor does a Send cut while it still read:
    // the page then says the edit was not carried out. One word either way.
    if (!editTie_.holds()) {
        const bool sameFile = !editMoment_.isEmpty() &&
                              command::changedSince(editMoment_, {moment::kJob, moment::kBoardFile}).isEmpty();
        if (sameFile && sendReady_ && savevav) {
            savevav();
            endedWord_ = QStringLiteral("Saved To The Board File Only, The Box Did Not Get Every Value: ") +
                         (command::changedSince(editMoment_, {moment::kLink}).isEmpty()
                              ? QStringLiteral("The Edit Ended During The Send")
                              : QStringLiteral("The Link Was Hung Up, Lost Or Connected Anew"));
        }
        if (!endedWord_.isEmpty())
            put(QStringLiteral("sendstat"), endedWord_);
        endEdit();
        return;
    }
    // Nothing went: the edit stays to be sent, and the board file is not
    // given values nobody read or typed.
    if (!sent) {
        saveallCaption = QStringLiteral("Send To Controller");
        return;
    }
    if (savevav)
        savevav();
    saveallCaption = QStringLiteral("Edit");
    enabled[QStringLiteral("vavsetup")] = false;
    if (sendfailflg || !known) {
        saveallCaption = QStringLiteral("Send To Controller");
    } else {
        vaveditflg = false;
        editTie_.clear();
    }
}

void ZoneBox::endEdit()
{
    vaveditflg = false;
    saveallCaption = QStringLiteral("Edit");
    enabled[QStringLiteral("vavsetup")] = false;
    editTie_.clear();
}

void ZoneBox::SSTab2_Click(int newTab)
{
    tab = newTab;
    if (newTab == 2)
        form6().flush = 1;
    else
        form6().flashmode = false;
    vaveditflg = false;
    saveallCaption = QStringLiteral("Edit");
    editTie_.clear();
}

void ZoneBox::Frame12_DblClick()
{
    // An edit of the set-up has ended with its tab.
    editTie_.clear();
    const bool unlock = !enabled[QStringLiteral("readcalibrate")];
    enabled[QStringLiteral("readcalibrate")] = unlock;
    enabled[QStringLiteral("sendcalibrate")] = unlock;
    vaveditflg = unlock;
    if (unlock)
        calibrationTie_.make();
    else
        calibrationTie_.clear();
}

void ZoneBox::lockCalibration()
{
    enabled[QStringLiteral("readcalibrate")] = false;
    enabled[QStringLiteral("sendcalibrate")] = false;
    vaveditflg = false;
    calibrationTie_.clear();
    calibrationHeld_ = false;
}

bool ZoneBox::chosenHolds()
{
    if (chosenTie_.holds())
        return true;
    dropOverrides();
    return false;
}

void ZoneBox::dropOverrides()
{
    occupiedflg = false;
    motordriveflg = false;
    for (int i = 0; i < 2; ++i)
        checked[QStringLiteral("occupiedchkbox%1").arg(i)] = false;
    for (int i = 0; i < 3; ++i)
        checked[QStringLiteral("motordrive%1").arg(i)] = false;
    chosenTie_.clear();
}

void ZoneBox::momentChanged()
{
    // An edit the user was making ends unsent: the page says so, where the
    // Send would have reported, until the next edit.
    if (editHeld()) {
        const auto gone = [this](const char* part) {
            return !command::changedSince(editMoment_, {part}).isEmpty();
        };
        const QString why = gone(moment::kJob)         ? QStringLiteral("The Job Was Closed Or Another Job Was Opened")
                            : gone(moment::kBoardFile) ? QStringLiteral("Another Board File Was Opened")
                                                       : QStringLiteral("The Link Was Hung Up, Lost Or Connected Anew");
        endedWord_ = command::notCarriedOutText(QStringLiteral("The Set-Up Edit"), why);
        // A Send under way stops and tells the one word itself.
        if (sending_ != &editTie_)
            put(QStringLiteral("sendstat"), endedWord_);
    }
    endEdit();
    lockCalibration();
    dropOverrides();
    dropFieldCalibration();
    // Nor does an offset read over the link or for the board file before
    // decode a value now.
    offsetBox_ = -1;
    qoroffsetBox_ = -1;
    setbackBox_ = -1;
}

void ZoneBox::occupiedchkbox_Click(int index)
{
    // A choice still pending from a board or link since gone goes with it.
    if (chosenTie_.made())
        chosenHolds();
    chosenTie_.make();
    checked[QStringLiteral("occupiedchkbox0")] = index == 0;
    checked[QStringLiteral("occupiedchkbox1")] = index == 1;
    occupiedflg = true;
    if (index == 0)
        for (int i = 0; i < 3; ++i)
            enabled[QStringLiteral("motordrive%1").arg(i)] = true;
}

void ZoneBox::motordrive_Click(int index)
{
    if (chosenTie_.made())
        chosenHolds();
    chosenTie_.make();
    for (int i = 0; i < 3; ++i)
        checked[QStringLiteral("motordrive%1").arg(i)] = i == index;
    motordriveflg = true;
}

// ---- calibration ----

void ZoneBox::readcalibrate_Click()
{
    // One read for the press: what the user types meanwhile stays.
    const Reading reading(*this);
    read(128);
    link_.wait(2);
    read(130);
}

void ZoneBox::fcalibrate_Click(bool on)
{
    checked[QStringLiteral("fcalibrate")] = on;
    if (on)
        fieldTie_.make();
    else
        fieldTie_.clear();
}

void ZoneBox::dropFieldCalibration()
{
    if (checked[QStringLiteral("fcalibrate")]) {
        checked[QStringLiteral("fcalibrate")] = false;
        shown[QStringLiteral("fcalibrate")] = {QStringLiteral("Field Calibrate"), std::nullopt};
    }
    fieldTie_.clear();
}

void ZoneBox::sendcalibrate_Click()
{
    // Unlocked for a box no longer open, or over a link since gone: the
    // lock comes back and nothing is sent.
    if (!calibrationTie_.holds()) {
        lockCalibration();
        return;
    }
    const Sending sending(*this, calibrationTie_);
    {
        const SendReads reads(*this);
        if (!readFirst({12, 13, 14}, false, QStringLiteral("The Calibration"),
                       QStringLiteral("Send Calibration Data")) ||
            sendCut())
            return;
    }
    try {
        encodeScaled(setupdat[12], 1000);
        encodeScaled(setupdat[13], 1000);
        encodeScaled(setupdat[14], 1000);
    } catch (const RangeError& e) {
        rangeMessage(e);
        return;
    }
    airflowcalprep();
    write(127);
    link_.wait(0.5);
    ad1prep();
    write(129);
    sending_ = nullptr;
    if (savevav && calibrationTie_.holds())
        savevav();
    lockCalibration();
}

void ZoneBox::fieldcalibrate()
{
    // Ticked for a box no longer open, or over a link since gone: nothing
    // is calibrated.
    if (!fieldTie_.holds()) {
        dropFieldCalibration();
        return;
    }
    put(QStringLiteral("fcalibrate"), QStringLiteral("Calibrating"), 0xFFFF);
    const double p = tolerance(pcent);
    const double a = numval(setupdat[22]);
    const double t = roundEven(a * p);
    const double c = numval(text(QStringLiteral("vavaistat12")));
    const bool low = a - t > c;
    const bool high = a + t < c;
    if (low || high) {
        // The setting is stepped from the box's own, never from a value
        // nobody read or typed.
        if (calcnt >= 10 && known(14)) {
            calcnt = 0;
            const double ad1 = numval(setupdat[14]) + (low ? 0.01 : -0.01);
            setupdat[14] = numstr(std::round(ad1 * 1000) / 1000);
            ad1prep();
            write(129);
        }
        ++calcnt;
        return;
    }
    checked[QStringLiteral("fcalibrate")] = false;
    shown[QStringLiteral("fcalibrate")] = {QStringLiteral("Field Calibrate"), std::nullopt};
    Dialogs::message(QStringLiteral("Calibration Complete!"), MsgButtons::Ok, MsgIcon::Exclamation);
}

// ---- poll cycles ----

void ZoneBox::vavpoll()
{
    const Reading reading(*this);
    const auto go = [this] { return !link_.flushed() && !link_.gaveWay(); };
    // One step a read: a tick that gave way is taken up where it stopped.
    Form6::Steps steps(form6(), kPoller, boxAddress(), tab);
    const auto step = [&steps](const std::function<void()>& fn) { steps.step(fn); };
    const auto rd = [&](int cmd) {
        step([&] {
            if (go())
                read(cmd);
        });
    };
    const auto cpu = [&] {
        step([&] {
            if (go() && readcpuversion)
                readcpuversion();
        });
    };
    // A read after a pause for the box.
    const auto paused = [&](const std::function<void()>& fn) {
        step([&] {
            if (go()) {
                link_.wait(0.1);
                if (go())
                    fn();
            }
        });
    };
    if (!vaveditflg) {
        if (tab == 0) {
            for (int cmd : {108, 110, 112, 123, 124})
                rd(cmd);
            cpu();
            rd(135);
            rd(130);
            if (!link_.supervisor())
                paused([this] { vavsetbackreceive(); });
        } else if (tab == 1) {
            cpu();
            for (int cmd : {112, 122, 118, 120, 121, 119, 130, 123})
                rd(cmd);
            if (!link_.supervisor()) {
                paused([this] { vavsetbackenable(); });
                paused([this] { read(135); });
                paused([this] { vavsetbackreceive(); });
                step([&] {
                    if (go()) {
                        if (numval(setupdat[19]) != 0 || numval(setupdat[18]) != 0)
                            vavschedulereceive();
                        else
                            vavtimeschedulereceive();
                    }
                });
            } else {
                // Nothing of the setbacks is sent over the gateway, but the
                // record tells whether read 123 is the heating setpoint.
                paused([this] { vavsetbackreceive(); });
            }
            if (v() > 2106)
                rd(140);
        } else if (tab == 3) {
            cpu();
            rd(130);
            rd(128);
            if (v() > 2301)
                rd(140);
            rd(110);
            if (numval(setupdat[22]) > 0 && checked[QStringLiteral("fcalibrate")]) {
                if (!lastFailed_ && !steps.stopped())
                    fieldcalibrate();
            } else {
                shown[QStringLiteral("fcalibrate")] = {QStringLiteral("Field Calibrate"), std::nullopt};
            }
        }
        step([&] {
            if (occupiedflg && go() && chosenHolds())
                write(117);
        });
        step([&] {
            if (motordriveflg && go() && chosenHolds())
                write(125);
        });
    }
    link_.clearFlush();
    if (cycleEnd)
        cycleEnd();
    if (changed)
        changed();
}

void ZoneBox::logicRead(int n)
{
    lvpos = n;
    qorlogicvarreceive();
}

void ZoneBox::qorpoll()
{
    const Reading reading(*this);
    // One step a read: a tick that gave way is taken up where it stopped,
    // and the status page's round waits for its group to be read.
    Form6::Steps steps(form6(), kPoller, boxAddress(), 100 + 10 * tab + (tab == 0 ? qorcnt : 0));
    // Each box shows its value as its read is answered, not when the
    // rotation step ends.
    const auto step = [&steps, this](const std::function<void()>& fn) {
        steps.step(fn);
        if (changed)
            changed();
    };
    if (!vaveditflg) {
        lvaddress = boxAddress();
        const auto answered = [this] { return lvcommflg; };
        const auto numericIs = [this](int v) {
            bool ok = false;
            const double d = logicvardata.trimmed().toDouble(&ok);
            return ok && d == v;
        };
        if (tab == 1 && !link_.flushed()) {
            for (const QorSetup& q : kQorSetup)
                step([&] {
                    if (q.pause)
                        link_.wait(0.5);
                    logicRead(q.var);
                    if (answered())
                        fill(q.box, q.scale ? numstr(numval(logicvardata) * q.scale) : logicvardata);
                });
        } else if (tab == 0) {
            step([&] {
                if (!link_.flushed() && readcpuversion)
                    readcpuversion();
            });
            for (int i = 0; i < 2; ++i) {
                step([&] {
                    const QString name = QStringLiteral("occupiedchkbox%1").arg(i);
                    if (checked[name] && chosenHolds()) {
                        pairdat[1] = i + 1;
                        write(145);
                        // A press the tick gave way before is sent by the next one.
                        if (!link_.gaveWay())
                            checked[name] = false;
                    }
                });
            }
            if (!link_.flushed()) {
                const auto asText = [&](int n, const char* box, double scale = 0) {
                    step([&] {
                        logicRead(n);
                        if (answered())
                            put(QString::fromLatin1(box),
                                scale ? numstr(numval(logicvardata) * scale) : logicvardata);
                    });
                };
                // The offset is this box's variable 75; until it is read the
                // boxes keep their text.
                const auto plusOffset = [&](int n, const char* box) {
                    step([&] {
                        logicRead(n);
                        if (answered() && qoroffsetBox_ == boxAddress())
                            put(QString::fromLatin1(box), numstr(numval(logicvardata) + numval(qoroffset)));
                    });
                };
                // What a read the tick gave way before would show is not shown.
                const auto outIs = [&](int n, const char* box, int on) {
                    step([&] {
                        logicRead(n);
                        if (!link_.gaveWay())
                            onOff(QString::fromLatin1(box), answered() && numericIs(on));
                    });
                };
                const auto bitIs = [&](int n, const char* box, int mask, const char* yes, const char* no) {
                    step([&] {
                        logicRead(n);
                        const bool set = answered() && (static_cast<int>(numval(logicvardata)) & mask);
                        if (!link_.gaveWay())
                            put(QString::fromLatin1(box), QString::fromLatin1(set ? yes : no));
                    });
                };
                switch (qorcnt) {
                case 0:
                    asText(103, "vavaistat0");
                    asText(105, "vavaistat1");
                    asText(107, "vavaistat4", 10);
                    asText(109, "vavaistat6");
                    break;
                case 1:
                    asText(111, "vavdi1", 1);
                    asText(113, "vavdi2", 1);
                    outIs(115, "damperclose", 254);
                    outIs(116, "damperopen", 254);
                    break;
                case 2:
                    outIs(117, "vavout1", 1);
                    outIs(118, "vavout2", 1);
                    outIs(119, "vavout3", 1);
                    outIs(120, "vavout4", 1);
                    break;
                case 3:
                    bitIs(121, "bmode0", 1, "Mode = Occupied", "Mode = UnOccupied");
                    bitIs(72, "bmode1", 1, "Control = Cooling", "Control = Heating");
                    bitIs(121, "bmode2", 4, "De-Ice Enable", "De-Ice Disable");
                    step([&] {
                        logicRead(75);
                        if (answered()) {
                            put(QStringLiteral("vavaistat2"), logicvardata);
                            qoroffset = logicvardata;
                            qoroffsetBox_ = boxAddress();
                        }
                    });
                    break;
                default:
                    plusOffset(80, "vavaistat3");
                    plusOffset(95, "vavaistat5");
                    plusOffset(90, "vavaistat7");
                    plusOffset(85, "vavao1");
                    break;
                }
            }
        }
        link_.clearFlush();
        if (cycleEnd)
            cycleEnd();
    }
    if (!steps.stopped())
        qorcnt = static_cast<std::uint8_t>((qorcnt + 1) % 5);
    if (changed)
        changed();
}

bool ZoneBox::vavdata(bool heating)
{
    bool any = false;
    for (int cmd : {108, 110, 112, 135})
        any = read(cmd) || any;
    if (heating)
        any = read(123) || any;
    return any;
}

bool ZoneBox::vavmodes()
{
    const bool modes = read(124);
    return read(123) || modes;
}

} // namespace tvx::zones
