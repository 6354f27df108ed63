#include "link/form6.h"

#include "common/command.h"
#include "common/dialogs.h"
#include "common/ending.h"
#include "common/format.h"
#include "common/wait.h"
#include "link/carriers.h"
#include "link/frameheader.h"
#include "link/gateway.h"
#include "link/serialport.h"
#include "link/tcpclient.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <utility>

namespace tvx {

namespace {
std::function<LinkHost*()>& hostFn()
{
    static std::function<LinkHost*()> f;
    return f;
}
LinkHost* host()
{
    return hostFn() ? hostFn()() : nullptr;
}
bool hostWorksOffline()
{
    LinkHost* h = host();
    return h && h->workOffline();
}
// Connections are numbered once for the whole run: no two are the same, even
// of links made one after the other.
std::uint64_t nextConnection()
{
    static std::uint64_t last = 0;
    return ++last;
}
} // namespace

void setLinkHost(std::function<LinkHost*()> h)
{
    hostFn() = std::move(h);
}

namespace {
const QString kOffLine = QStringLiteral("OFF LINE");

// The request in a request array, start byte to its last data byte (empty
// when the array does not hold it).
QByteArray requestBytes(const TransferArray& txd)
{
    if (txd.size() <= 4)
        return {};
    const int last = 4 + (txd[4] & 0xFF);
    if (last >= static_cast<int>(txd.size()))
        return {};
    QByteArray b;
    b.reserve(last);
    for (int i = 1; i <= last; ++i)
        b.append(char(txd[i] & 0xFF));
    return b;
}

} // namespace

// Marks the link busy while sendit or receive runs, and remembers the frame
// header of the exchange so that a refused caller's header writes can be
// undone.
class Form6::Running {
public:
    explicit Running(Form6& f) : f_(f)
    {
        ++f_.depth_;
        f_.refusalsSeen_ = f_.refusals_;
        const FrameHeader& t = frameHeader();
        f_.header_ = {t.stx, t.address, t.cmd, t.cnt, t.reccount, t.adrs};
    }
    ~Running()
    {
        if (--f_.depth_ == 0)
            command::kick(); // the line is free: what waits for it may go
    }
    Running(const Running&) = delete;
    Running& operator=(const Running&) = delete;

private:
    Form6& f_;
};

Form6::Form6()
    : Window(QString::fromLatin1(kName)), serial_(std::make_unique<SerialPort>()),
      tcp_(std::make_unique<TcpClient>()), connection_(nextConnection())
{
    serialCarrier_ = std::make_unique<SerialCarrier>(*serial_);
    tcpCarrier_ = std::make_unique<TcpCarrier>(*tcp_);
    GatewayCarrier::Hooks hooks;
    hooks.ensureConnected = [this] { return sockstate(); };
    hooks.shown = [this](const QByteArray& r) { showComrxd(QString::fromLatin1(r)); };
    hooks.passWord = [this](const QByteArray& w) { pthrustat = QString::fromLatin1(w); };
    gatewayCarrier_ = std::make_unique<GatewayCarrier>(*tcp_, std::move(hooks));
    serial_->onComm = [this](int e) { MSComm1_OnComm(e); };
    tcp_->onData = [this](const QByteArray& piece) { onTcpData(piece); };
    tcp_->onError = [this](int n, const QString& d) { tcpClient_Error(n, d); };
    command::setLineInUse([this] { return busy() || reservations_ > 0 || holds_ > 0; });
}

Form6::~Form6()
{
    tcp_->onData = nullptr;
    tcp_->onError = nullptr;
    serial_->onComm = nullptr;
    command::setLineInUse({});
}

QWidget* Form6::createForm()
{
    // Never shown: the link's controls have no face.
    return new QWidget;
}

SerialPort& Form6::MSComm1()
{
    return *serial_;
}
TcpClient& Form6::tcpClient()
{
    return *tcp_;
}

LinkKind Form6::linkKind() const
{
    if (!comm.internetflg)
        return LinkKind::Serial;
    return comm.supervisorflg ? LinkKind::Gateway : LinkKind::Tcp;
}

void Form6::plugCarrier(LinkKind kind, Carrier* carrier)
{
    plugged_[static_cast<int>(kind)] = carrier;
}

Carrier& Form6::builtin(LinkKind kind) const
{
    switch (kind) {
    case LinkKind::Serial:
        return *serialCarrier_;
    case LinkKind::Tcp:
        return *tcpCarrier_;
    case LinkKind::Gateway:
        return *gatewayCarrier_;
    }
    return *serialCarrier_;
}

Carrier& Form6::active() const
{
    const LinkKind k = linkKind();
    if (Carrier* c = plugged_[static_cast<int>(k)])
        return *c;
    return builtin(k);
}

int Form6::ibytes() const
{
    return comm.internetflg ? active().count() : 0;
}

void Form6::Wait(double seconds)
{
    tvx::Wait(seconds);
}

void Form6::clrbuff()
{
    tcpCarrier_->clearReplyBuffer();
    gatewayCarrier_->clearReplyBuffer();
    if (comm.internetflg)
        active().clearReplyBuffer();
}

void Form6::showComrxd(const QString& text)
{
    comrxd_ = text;
    emit comrxdChanged(text);
}

void Form6::setStatus(const QString& text)
{
    shownStatus_ = text;
    if (LinkHost* h = host()) {
        if (h->statusLine() == text)
            return;
        h->showStatusLine(text);
    }
    emit statusShown(text);
}

QString Form6::holdText(int board, double seconds)
{
    // The seconds count up from 1: a hold shown from its start never reads
    // as lasting none.
    return QStringLiteral("Waiting For A Late Reply From Board %1 Before The Next Request...%2 s")
        .arg(board)
        .arg(std::max(1, static_cast<int>(std::ceil(seconds))));
}

void Form6::tellHold(int board, double seconds, bool over, double expected)
{
    if (holding)
        holding(seconds, over);
    emit holdTold(board, seconds, over);
    LinkHost* h = host();
    const auto shown = [&] { return h ? h->statusLine() : shownStatus_; };
    if (over) {
        // What the status line showed comes back, unless something newer
        // has been written over the hold's text meanwhile.
        if (!holdShown_.isEmpty() && shown() == holdShown_)
            setStatus(beforeHold_);
        holdShown_.clear();
        return;
    }
    // A hold of a whole reply wait starts a moment after the wait before it
    // ended (on a busy machine, a while after): one that is to last nine
    // tenths of the bound is shown from its start as well.
    if (seconds <= kHoldShown && expected < 0.9 * kHoldShown)
        return;
    const QString text = holdText(board, seconds);
    if (text == holdShown_)
        return;
    if (holdShown_.isEmpty() || shown() != holdShown_)
        beforeHold_ = shown();
    holdShown_ = text;
    setStatus(text);
}

// ---------------------------------------------------------------------------
// One exchange at a time

std::int32_t Form6::failValue() const
{
    return static_cast<std::int32_t>(std::ceil(tdelay));
}

void Form6::refuse(TransferArray* rxd)
{
    // Another exchange is on the line: this one never reaches it and reads
    // as failed. The running one puts its own state back (afterEvents).
    ++refusals_;
    timeout = failValue();
    if (rxd && rxd->size() > 5)
        (*rxd)[5] = 0;
    // Whoever asked may not tell the user: the link does, once the line is
    // free, so that a refused request never passes for a silent board.
    if (!refusalTold_) {
        refusalTold_ = true;
        command::run([this] {
            refusalTold_ = false;
            Dialogs::message(kRefusedText, MsgButtons::Ok, MsgIcon::Exclamation);
        }, [this] { refusalTold_ = false; });
    }
}

void Form6::skipped(TransferArray* rxd)
{
    // Nothing was exchanged, so nothing may read as a fresh reply. A failure
    // already there (a line fault's 5000) stays as it is.
    if (timeout < tdelay)
        timeout = failValue();
    if (rxd && rxd->size() > 5)
        (*rxd)[5] = 0;
}

void Form6::afterEvents(std::int32_t timeoutBefore)
{
    if (refusals_ == refusalsSeen_)
        return;
    refusalsSeen_ = refusals_;
    if (timeout == failValue())
        timeout = timeoutBefore;
    FrameHeader& t = frameHeader();
    t.stx = header_.stx;
    t.address = header_.address;
    t.cmd = header_.cmd;
    t.cnt = header_.cnt;
    t.reccount = header_.reccount;
    t.adrs = header_.adrs;
}

void Form6::doEvents()
{
    const std::int32_t before = timeout;
    tvx::doEvents();
    afterEvents(before);
}

bool Form6::needsElements(const TransferArray& a, int last)
{
    if (static_cast<int>(a.size()) > last)
        return true;
    runtimeFault({9, QStringLiteral("Subscript out of range")});
    return false;
}

void Form6::runtimeFault(const LinkFault& f)
{
    runFault_ = true;
    newConnection();
    timeout = 5000;
    comm.internetflg = false;
    if (tcp_->state() != TcpClient::Closed)
        tcp_->close();
    if (serial_->portOpen())
        serial_->setPortOpen(false);
    for (Carrier* c : plugged_)
        if (c)
            c->close();
    if (LinkHost* h = host())
        h->setOnline(false);
    const QString text =
        QStringLiteral("Communications Error  ") + QString::number(f.number) + QStringLiteral("  ") + f.description;
    // The status line shows the failure, not the "Sending Data" of the send.
    setStatus(text);
    Dialogs::message(text, MsgButtons::Ok, MsgIcon::Critical);
    if (LinkHost* h = host())
        h->showLinkState(kOffLine);
}

// ---------------------------------------------------------------------------
// Reservation

Form6::Reservation::Reservation(Form6& link) : f_(link)
{
    ++f_.reservations_;
}

Form6::Reservation::~Reservation()
{
    if (--f_.reservations_ == 0)
        command::kick();
}

Form6::Hold::Hold(Form6& link) : f_(link)
{
    ++f_.holds_;
}

Form6::Hold::~Hold()
{
    // What waited for the operation runs once its caller has unwound.
    if (--f_.holds_ == 0)
        command::kick();
}

bool Form6::mayPoll() const
{
    // What the user started and waits for the line goes first; what the
    // user started and runs is not broken into, not even in its pauses.
    return !busy() && holds_ == 0 && !Dialogs::boxOpen() && !command::waiting() && !command::runningHere();
}

Form6::Poll::Poll(Form6& link) : f_(link)
{
    if (f_.polls_++ == 0)
        f_.gaveWay_ = false;
}

Form6::Poll::~Poll()
{
    if (--f_.polls_ > 0)
        return;
    const bool gave = f_.gaveWay_;
    f_.gaveWay_ = false;
    // What the pass gave way to goes once the pass has unwound.
    if (gave)
        command::kick();
}

Form6::Steps::Steps(Form6& link, QString poller, int board, int kind)
    : f_(link), key_(std::move(poller), board, kind)
{
    from_ = f_.owed_.owed(key_);
}

Form6::Steps::~Steps()
{
    // The owed step is no longer one of the pass's: the next starts afresh.
    if (from_ != 0 && !reached_ && !stopped_)
        f_.owed_.paid(key_);
}

bool Form6::Steps::step(const std::function<void()>& fn)
{
    return step(++count_, fn);
}

bool Form6::Steps::step(std::uintptr_t id, const std::function<void()>& fn)
{
    if (stopped_)
        return false;
    const bool owedHere = from_ != 0 && !reached_;
    if (owedHere && id != from_)
        return false; // made by the pass that gave way after it
    reached_ = true;
    if (!owedHere && between_)
        f_.givesWay();
    if (f_.gaveWay_) {
        // Never begun: owed to the next pass, with the tries it had spent.
        stopped_ = true;
        if (!owedHere)
            f_.owed_.owe(key_, id);
        return false;
    }
    // The step's tries: those an earlier pass made are not made again (a
    // step runs inside another's as a step of its own).
    if (owedHere) {
        // Made before the pass may give way again, but for a failed
        // exchange: a silent board holds nobody for more than one.
        struct Owed {
            Form6& f;
            bool failedBefore;
            explicit Owed(Form6& link) : f(link), failedBefore(link.owedFailed_)
            {
                ++f.owedRunning_;
                f.owedFailed_ = false;
            }
            ~Owed()
            {
                --f.owedRunning_;
                f.owedFailed_ = failedBefore;
            }
        } owed(f_);
        OwedSteps::Step trying(f_.owed_, f_.owed_.owedTries(key_));
        fn();
        if (f_.gaveWay_)
            f_.owed_.owe(key_, id, f_.owed_.running());
    } else {
        OwedSteps::Step trying(f_.owed_, {});
        fn();
        if (f_.gaveWay_)
            f_.owed_.owe(key_, id, f_.owed_.running());
    }
    if (f_.gaveWay_) {
        // Cut short: owed to the next pass, which goes on with the next try.
        stopped_ = true;
        return false;
    }
    if (owedHere)
        f_.owed_.paid(key_);
    return true;
}

// An exchange of the running step that an earlier pass already made, as
// the same request failed in a row: it is not made again, and reads as failed.
bool Form6::triedBefore(const TransferArray& txd)
{
    return owed_.spentBefore(owed_.stepping() ? requestBytes(txd) : QByteArray());
}

// After an exchange of a running step: its request's tries that failed in a row.
void Form6::noteTry()
{
    owed_.tried(!gaveWay_, failed());
}

// Looked at as an exchange starts: a pass gives way for good once a command
// waits, unless an owed step runs and none of its exchanges has failed.
bool Form6::givesWay()
{
    if (!gaveWay_ && polls_ > 0 && (owedRunning_ == 0 || owedFailed_) && holds_ == 0 && reservations_ == 0 &&
        command::waiting())
        gaveWay_ = true;
    return gaveWay_;
}

bool Form6::idle() const
{
    return command::mayRunNow();
}

// The reservation's own step passes the busy test; while it runs, the
// running exchange refuses every other one.
class Form6::OwnTurn {
public:
    explicit OwnTurn(Form6& f) : f_(f), before_(f.ownTurn_) { f_.ownTurn_ = true; }
    ~OwnTurn() { f_.ownTurn_ = before_; }
    OwnTurn(const OwnTurn&) = delete;
    OwnTurn& operator=(const OwnTurn&) = delete;

private:
    Form6& f_;
    bool before_;
};

void Form6::Reservation::sendit(TransferArray& txd)
{
    OwnTurn turn(f_);
    f_.sendit(txd);
}

void Form6::Reservation::receive(TransferArray& rxd)
{
    OwnTurn turn(f_);
    f_.receive(rxd);
}

// ---------------------------------------------------------------------------
// sendit

void Form6::sendit(TransferArray& txd)
{
    if (busy()) {
        refuse(nullptr);
        return;
    }
    if (sent_)
        oweUnwaitedReply();
    if (givesWay() || triedBefore(txd)) {
        skipped(nullptr);
        return;
    }
    // Once the program is ending nothing more goes to the board.
    if (flush == 1 || programEnding()) {
        skipped(nullptr);
        return;
    }
    // The open board file names no board: a frame for "the current board"
    // (address 0) must not go to whichever board answers to it.
    noBoard_ = false;
    if (const FrameHeader& h = frameHeader(); !h.unaddressedFile.isEmpty() && txd.size() > 2 && txd[2] == 0) {
        setStatus(noBoardText(h));
        noBoard_ = true;
        skipped(nullptr);
        return;
    }
    Running running(*this);
    runFault_ = false;
    request_.clear();
    caller_ = nullptr;
    const DueReplies::Hold held = letLateRepliesBy(requestBytes(txd), &txd);
    if (held == DueReplies::Hold::Wait) {
        skipped(nullptr);
        return;
    }
    // The earlier try's reply came while the retry waited: it answers, and
    // stays in the input for the reply wait.
    const bool answered = held == DueReplies::Hold::Answered;
    if (answered)
        ++doubts_; // a reply that came after its own wait
    if (comm.internetflg && !answered)
        active().clearInput();
    if (zonedata == 0)
        zonedata = 1;
    if (hostWorksOffline()) {
        skipped(nullptr);
        return;
    }
    if (!comm.internetflg) {
        if (!active().isOpen()) {
            if (LinkHost* h = host())
                h->showLinkState(kOffLine);
            doEvents();
            skipped(nullptr);
            return;
        }
        if (!answered)
            active().clearInput();
    }
    setStatus(QStringLiteral("Sending Data ......"));
    // Events run once as the frame goes out: the checksum below takes
    // microseconds, and a pass of events after each of its bytes only woke
    // the event loop a few dozen times a frame for nothing.
    doEvents();
    // The exchange was aborted or the program is ending meanwhile: nothing
    // has gone out, nothing goes.
    if (flush == 1 || programEnding()) {
        skipped(nullptr);
        return;
    }
    // From here the exchange reads as failed until the reply wait starts.
    timeout = static_cast<std::int32_t>(std::lround(tdelay));

    if (!needsElements(txd, 4))
        return;
    if (txd[2] == 0)
        Dialogs::message(QStringLiteral(" invalid Address = 0 "), MsgButtons::Ok, MsgIcon::Critical);
    const int n = txd[4] + 6;
    if (n < 6 || n - 2 > kMaxRequest)
        return;
    if (!needsElements(txd, n))
        return;
    txd[n] = kEtx;
    int sum = 3;
    for (int i = 1; i <= n - 2; ++i) {
        txd[i] = static_cast<std::int16_t>(txd[i] & 0xFF);
        sum += txd[i];
    }
    txd[n - 1] = static_cast<std::int16_t>(sum % 256);
    if (n > kMaxRequest)
        return;

    // The events let through as the frame was built may have ended the
    // program: then it is not sent.
    if (programEnding())
        return;
    QByteArray frame;
    frame.reserve(n);
    for (int i = 1; i <= n; ++i)
        frame.append(char(txd[i] & 0xFF));
    request_ = frame.left(n - 2);
    caller_ = &txd;
    // A history request asks for its first block; the next-block byte after
    // a block asks for the one after it. Any other frame ends the transfer.
    blocks_ = {};
    if (isHistoryBlockCommand(txd[3] & 0xFF))
        blocks_.request = request_;
    if (answered) {
        // Nothing goes out: the reply wait takes the reply that came.
        timeout = 0;
        return;
    }
    putOnLine(frame);
}

// Hands bytes to the carrier with the wait of the frame header in force.
void Form6::putOnLine(const QByteArray& bytes)
{
    SendContext ctx;
    ctx.expected = frameHeader().reccount;
    ctx.echoLimit = lastInputLen_;
    ctx.byteDelay = mtime;
    const std::int32_t before = timeout;
    // Its reply is owed from the first byte on: whatever cuts the exchange
    // from here, the next frame waits for it.
    sent_ = true;
    sentCmd_ = frameHeader().cmd;
    sentOn_ = &active();
    // A frame names its board; the next-block byte is the last frame's.
    if (bytes.size() > 2)
        sentBoard_ = static_cast<std::uint8_t>(bytes[1]);
    sentConnection_ = connection();
    sentLength_ = frameHeader().reccount;
    const LinkFault f = active().send(bytes, ctx);
    afterEvents(before);
    if (f)
        runtimeFault(f);
}

void Form6::sendRaw(const QByteArray& bytes)
{
    if (busy()) {
        refuse(nullptr);
        return;
    }
    if (sent_)
        oweUnwaitedReply();
    if (flush == 1 || hostWorksOffline() || (!comm.internetflg && !active().isOpen())) {
        skipped(nullptr);
        return;
    }
    Running running(*this);
    runFault_ = false;
    request_.clear();
    caller_ = nullptr;
    if (letLateRepliesBy({}, nullptr) != DueReplies::Hold::Go) {
        skipped(nullptr);
        return;
    }
    active().clearInput();
    putOnLine(bytes);
}

// ---------------------------------------------------------------------------
// receive

bool Form6::whenIdle(std::function<void()> task, std::function<void()> dropped)
{
    if (command::mayRunNow()) {
        command::AsCommand asCommand;
        task();
        return true;
    }
    if (taskWaiting())
        return false;
    waiting_ = {std::move(task), std::move(dropped)};
    command::run([this] { runWaitingTask(); }, [this] { dropWaitingTask(); });
    return true;
}

void Form6::dropWaitingTask()
{
    if (!taskWaiting())
        return;
    const WaitingTask t = std::move(waiting_);
    waiting_ = {};
    if (t.dropped)
        t.dropped();
}

void Form6::runWaitingTask()
{
    if (!taskWaiting())
        return;
    // The exchange it waited behind was aborted (a board-file switch), or
    // the run is ending: the task is not for the line as it is now.
    if (flush == 1 || programEnding()) {
        dropWaitingTask();
        return;
    }
    const WaitingTask t = std::move(waiting_);
    waiting_ = {};
    t.run();
}

void Form6::receive(TransferArray& rxd)
{
    if (owed_.takeSpent()) {
        // A try an earlier pass made: it failed then, and fails again
        // without a frame; the pass does not give way for it.
        skipped(&rxd);
        noteTry();
        return;
    }
    receiveReply(rxd);
    noteTry();
    // The owed step's pass may give way before the next try.
    if (owedRunning_ > 0 && failed())
        owedFailed_ = true;
    // An aborted exchange drops what waited behind it.
    if (flush == 1)
        dropWaitingTask();
}

void Form6::receiveReply(TransferArray& rxd)
{
    if (busy()) {
        refuse(&rxd);
        return;
    }
    // A frame went out and its reply is not waited for (the exchange was
    // aborted as it went out): that reply is owed all the same.
    struct Owe {
        Form6& f;
        bool sent;
        ~Owe()
        {
            if (sent)
                f.oweUnwaitedReply();
        }
    } owe{*this, std::exchange(sent_, false)};
    if (gaveWay_) { // its request was not sent: the pass gave way
        skipped(&rxd);
        return;
    }
    if (noBoard_) { // its request was never sent: no reply to wait for
        noBoard_ = false;
        skipped(&rxd);
        return;
    }
    if (programEnding()) {
        skipped(&rxd);
        return;
    }
    if (flush == 1 || hostWorksOffline()) {
        // What came of its reply so far is counted before it is cleared.
        if (std::exchange(owe.sent, false))
            oweUnwaitedReply();
        if (!comm.internetflg)
            active().clearInput();
        doEvents();
        skipped(&rxd);
        return;
    }
    if (!comm.internetflg && !active().isOpen()) {
        if (LinkHost* h = host())
            h->showLinkState(kOffLine);
        doEvents();
        skipped(&rxd);
        return;
    }
    Running running(*this);
    runFault_ = false;
    refused_ = false;
    owe.sent = false; // waited for here

    const int r = frameHeader().reccount;
    const int cmd = frameHeader().cmd;
    tdelay = replyWaitOf(cmd);
    timeout = 0;
    recwait.clear();
    active().expect(r);
    lastInputLen_ = r;
    const std::int32_t failed = static_cast<std::int32_t>(std::lround(tdelay));

    const double start = programSeconds();
    Carrier& in = active();
    waitConnection_ = connection();
    // Bytes that came before the wait started (as the frame went out, or
    // while a retry waited) are an earlier try's; others' replies among
    // them are dropped meanwhile, so the reply's own first byte tells.
    const std::uint64_t before = in.received();
    bool straightToTest = false;
    // A history block is taken only by the request for its number.
    const bool block = blocks_.request.size() > 2 && (request_.isEmpty() || request_ == blocks_.request);
    const QByteArray& own = block ? blocks_.request : request_;
    const DueReplies::Block asked(block ? (blocks_.last + 1) & 0xFF : -1, block);
    // A board known to take longer over a frame is waited for that long.
    const double limit = due_.replyWait(tdelay, own);
    // When the last byte of the reply came: a reply whose bytes stopped
    // long before the wait ended was cut short.
    int lastCount = active().count();
    double lastByteAt = start;
    const auto over = [&] {
        afterEvents(0);
        // A wait never lasts longer than its limit: the pass that sees the
        // deadline gone shows the whole wait.
        recwait = fmt(std::min(programSeconds() - start, limit), u"0.00");
        if (timeout >= tdelay) {
            straightToTest = true; // failed from outside meanwhile (a hang-up)
            return true;
        }
        // Another request's late reply is not this one's.
        const bool others = !due_.dropOthers(active(), own, r, asked, programSeconds());
        const int count = active().count();
        if (count != lastCount) {
            lastCount = count;
            lastByteAt = programSeconds();
        }
        QString text = count == 0 ? QStringLiteral("Waiting...Incoming bytes: ") + QString::number(count)
                                  : QStringLiteral("Receiving Data: ") + QString::number(count);
        if (count == 0 && !comm.internetflg)
            text += QLatin1Char(' ') + QString::number(cmd);
        setStatus(text);
        if (flush == 1) {
            timeout = failed;
            return true;
        }
        if (others)
            return false;
        if (count == r)
            return true;
        // A refusal is whole when it comes: a longer reply begins with the
        // start byte, so nothing more of it is waited for.
        if (r > 2 && count >= 1 && static_cast<std::uint8_t>(active().peek(1).at(0)) == kNak)
            return true;
        if (count > r) {
            timeout = failed;
            straightToTest = true;
            return true;
        }
        return false;
    };
    // The wait's end first takes what the line has already brought to the
    // machine, however late the event loop came to it: a reply there before
    // the wait ended is its try's.
    if (!waitFor(limit, over) && !runFault_ && !programEnding()) {
        in.takeWhatCame();
        over();
    }
    if (runFault_)
        return;
    // More than the reply came while a due reply was let by: over-long.
    if (!straightToTest && timeout < tdelay && active().count() > r) {
        timeout = failed;
        straightToTest = true;
    }
    // What had come of the reply when the wait ended: a byte that comes
    // from now on is part of what is still due.
    DueReplies::Ended ended;
    ended.got = active().count();
    ended.mark = active().received();
    ended.first = ended.got > 0 ? active().peek(1).at(0) : char(0);
    refused_ = ended.got > 0 && static_cast<std::uint8_t>(ended.first) == kNak;
    ended.start = start;
    ended.answered = programSeconds();
    ended.last = lastByteAt;
    ended.limit = limit;
    ended.early = ended.got > 0 && active().received() - static_cast<std::uint64_t>(ended.got) < before;

    if (!straightToTest) {
        if (active().count() < r) {
            timeout = failed;
        } else {
            noresponsecnt = 0;
            if (comm.internetflg) {
                if (!needsElements(rxd, kMaxTaken))
                    return;
                const QByteArray b = active().take(0);
                ended.reply = b.left(r);
                for (int k = 1; k <= kMaxTaken; ++k)
                    rxd[k] = k <= b.size() ? static_cast<std::uint8_t>(b[k - 1]) : 0;
            } else {
                const QByteArray b = active().take(r);
                ended.reply = b;
                if (!needsElements(rxd, static_cast<int>(b.size())))
                    return;
                for (int k = 1; k <= b.size(); ++k)
                    rxd[k] = static_cast<std::uint8_t>(b[k - 1]);
            }
            setStatus(QStringLiteral("Data Transfer Complete...") + recwait);
            if (r == 1 && rxd[1] != kAck) {
                if (LinkHost* h = host())
                    h->commFailed();
                setStatus(QStringLiteral("Data Transfer Failed NAK ") + recwait);
                timeout = failed;
            }
            // Events run once the reply has been checked (below): the check
            // takes microseconds.
            if (r > 2) {
                if (!needsElements(rxd, r - 1))
                    return;
                int sum = 3;
                for (int i = 1; i <= std::min(r - 2, kMaxChecked); ++i)
                    sum += rxd[i];
                sum %= 256;
                if (sum != rxd[r - 1]) {
                    setStatus(QStringLiteral("Checksum Error...") + QString::number(sum));
                    clrbuff();
                    timeout = failed;
                    tvx::Wait(1.0);
                    afterEvents(failed);
                }
            }
        }
    }

    // A wait that ended without a whole reply of its own, the refusal
    // byte aside: the board's reply may still come, into another wait.
    if (timeout >= tdelay && !refused_)
        ++doubts_;
    if (timeout >= tdelay) {
        gfail = true;
        if (!needsElements(rxd, 5))
            return;
        rxd[5] = 0;
        recerrlist();
        if (LinkHost* h = host())
            h->commFailed();
        doEvents();
    } else if (block && rxd.size() > 5) {
        blocks_.last = rxd[5] & 0xFF;
    }
    if (!comm.internetflg) {
        // What came since the wait ended is its reply's too (a wait cut by
        // the abort flag while the reply was coming), with what the driver
        // still held as the input was cleared (read out and counted as it
        // goes): counted, or its rest would be waited for in vain.
        active().clearInput();
        const std::uint64_t received = active().received();
        if (received != ended.mark) {
            ++doubts_; // bytes after the wait: a reply late or longer than its own
            ended.last = programSeconds();
        }
        ended.got = static_cast<int>(std::min<std::uint64_t>(static_cast<std::uint64_t>(r),
                                                             static_cast<std::uint64_t>(ended.got) + (received - ended.mark)));
        ended.mark = received;
    }
    doEvents();
    afterReplyWait(ended, r, in);
}

double Form6::replyWaitFor(int address, int cmd) const
{
    QByteArray request(4, '\0');
    request[0] = 5;
    request[1] = static_cast<char>(address);
    request[2] = static_cast<char>(cmd);
    return due_.replyWait(replyWaitOf(cmd), request);
}

double Form6::replyWaitOf(int cmd) const
{
    double wait = isHistoryBlockCommand(cmd) ? 10.0 : 2.0;
    if (flashmode)
        wait = 1.0;
    if (comm.internetflg)
        wait = 4.0;
    return wait;
}

void Form6::oweUnwaitedReply()
{
    sent_ = false;
    if (runFault_)
        return;
    Carrier& in = active();
    DueReplies::Ended e;
    e.got = std::min(in.count(), sentLength_);
    e.mark = in.received();
    e.first = e.got > 0 ? in.peek(1).at(0) : char(0);
    e.start = e.answered = programSeconds();
    const double before = tdelay;
    tdelay = replyWaitOf(sentCmd_);
    waitConnection_ = sentConnection_;
    afterReplyWait(e, sentLength_, *sentOn_);
    tdelay = before;
}

void Form6::afterReplyWait(DueReplies::Ended e, int r, const Carrier& in)
{
    if (runFault_)
        return;
    e.request = request_;
    e.caller = caller_;
    e.length = r;
    e.now = programSeconds();
    e.wait = tdelay;
    e.connection = connection();
    // A hang-up meanwhile: the reply was owed on the line the wait was on.
    if (e.connection != waitConnection_)
        due_.clear();
    due_.waitEnded(in, e);
    if (e.connection != waitConnection_)
        due_.clear();
}

DueReplies::Hold Form6::letLateRepliesBy(const QByteArray& request, const void* caller)
{
    using Hold = DueReplies::Hold;
    if (hostWorksOffline())
        return Hold::Go;
    const int length = frameHeader().reccount;
    Hold now = Hold::Go;
    const auto waiting = [&] {
        now = due_.hold(active(), request, length, caller, connection(), programSeconds());
        return now == Hold::Wait;
    };
    if (!waiting())
        return now;
    const std::int32_t before = timeout;
    const double from = programSeconds();
    const std::uint64_t heldOn = connection();
    // The board owing the reply held for (the last frame's, when the hold
    // is for what was owed on an earlier connection).
    const auto board = [&] {
        const int b = due_.heldFor(request, length, caller);
        return b >= 0 ? b : sentBoard_;
    };
    const int heldFor = board();
    // A hold that is to last long enough is told from its start.
    tellHold(heldFor, 0, false, due_.until(request, length, caller) - from);
    bool broken = false;
    bool held = true;
    // What comes meanwhile may teach that the board is slower than thought:
    // the hold then lasts longer.
    while (held && !broken) {
        held = false;
        waitFor(due_.until(request, length, caller) - programSeconds(), [&] {
            afterEvents(before);
            // Its request has not gone out: a polling pass gives way now as
            // before any other of its exchanges, and an exchange failed from
            // outside meanwhile (a Cancel, a hang-up) does not go out.
            // A hang-up meanwhile: the request was for the connection that ended.
            if (flush == 1 || programEnding() || givesWay() || (timeout != before && timeout >= tdelay) ||
                connection() != heldOn) {
                broken = true;
                return true;
            }
            tellHold(heldFor, programSeconds() - from, false, due_.until(request, length, caller) - from);
            return !waiting();
        });
        // A wait that ran to its end looks again (a retry's answer taken
        // meanwhile is not looked for twice).
        held = !broken && !programEnding() && now == Hold::Wait && waiting();
    }
    tellHold(heldFor, programSeconds() - from, true);
    if (broken || programEnding())
        return Hold::Wait;
    due_.forget(active(), connection(), programSeconds());
    return now;
}

void Form6::hangUp(const QString& message)
{
    newConnection();
    if (serial_->portOpen())
        serial_->setPortOpen(false);
    if (LinkHost* h = host())
        h->setOnline(false);
    if (LinkHost* h = host())
        h->showLinkState(kOffLine);
    Dialogs::message(message, MsgButtons::Ok, MsgIcon::Critical);
}

void Form6::recerrlist()
{
    if (LinkHost* h = host())
        h->commFailed();
    const int r = frameHeader().reccount;
    const int count = active().count();
    const std::int32_t failed = static_cast<std::int32_t>(std::lround(tdelay));
    QString word;
    if (count == 0) {
        word = QStringLiteral("No Response...");
        ++noresponsecnt;
        if (noresponsecnt >= 300) {
            noresponsecnt = 0;
            word = QStringLiteral("Unit is Silent Connection Closed  ");
            hangUp(QStringLiteral("Unit is Silent Hanging Up !  "));
        }
    } else if (count < r) {
        word = QStringLiteral("Partial Response...");
        timeout = failed;
    } else if (count == r) {
        word = QStringLiteral("Complete Response...");
    } else {
        word = QStringLiteral("Critical Comm Error  ");
        clrbuff();
        timeout = failed;
        ++noresponsecnt;
        if (noresponsecnt >= 215) {
            hangUp(QStringLiteral("Critical Comm Errors Hanging Up !  "));
            noresponsecnt = 0;
        }
    }
    setStatus(word + QString::number(count) + QStringLiteral("  ") + recwait);
    if (!comm.internetflg)
        active().clearInput();
}

// ---------------------------------------------------------------------------
// Gateway socket and pass-through

void Form6::onTcpData(const QByteArray& piece)
{
    if (comm.supervisorflg || passPending_)
        gatewayCarrier_->dataArrived(piece);
    else
        tcpCarrier_->dataArrived(piece);
}

bool Form6::sockstate()
{
    const bool ready = waitFor(60.0, [this] {
        switch (tcp_->state()) {
        case TcpClient::Closed:
            tcp_->setRemoteHost(comm.spvipaddress);
            tcp_->setRemotePort(comm.spvport);
            tcp_->connectToRemote();
            break;
        case TcpClient::Open:
        case TcpClient::Connected:
            return true;
        case TcpClient::Listening:
        case TcpClient::Closing:
        case TcpClient::Error:
            tcp_->close();
            break;
        default:
            break;
        }
        return false;
    });
    if (ready)
        return true;
    comm.internetflg = false;
    if (tcp_->state() != TcpClient::Closed)
        tcp_->close();
    if (LinkHost* h = host())
        h->showLinkState(kOffLine);
    return false;
}

void Form6::passthru_on()
{
    const QByteArray req = gateway::passRequest(true, gateway::hostValue(comm.spvipaddress));
    showComrxd(QString::fromLatin1(req));
    // A word left from an earlier switch must not pass for this answer.
    pthrustat.clear();
    gatewayCarrier_->resetParser();
    passPending_ = true;
    tcp_->sendData(req);
    waitFor(1.0, [this] { return !pthrustat.isEmpty(); });
    passPending_ = false;
    showComrxd(pthrustat);
}

void Form6::passthru_off()
{
    const QByteArray req = gateway::passRequest(false, gateway::hostValue(comm.spvipaddress));
    showComrxd(QString::fromLatin1(req));
    pthrustat.clear();
    gatewayCarrier_->resetParser();
    passPending_ = true;
    if (sockstate()) {
        tcp_->sendData(req);
        waitFor(1.0, [this] { return !pthrustat.isEmpty(); });
    }
    passPending_ = false;
    setStatus(pthrustat);
}

void Form6::closeLinks(bool full)
{
    newConnection();
    // What waits for the line will not get it.
    dropWaitingTask();
    if (serial_->portOpen())
        serial_->setPortOpen(false);
    if (!full)
        return;
    if (comm.internetflg && comm.supervisorflg)
        passthru_off();
    tcp_->close();
}

// ---------------------------------------------------------------------------
// Line events

void Form6::MSComm1_OnComm(int event)
{
    switch (event) {
    case 1004:
        setStatus(QStringLiteral("Frame Error"));
        break;
    case 1006:
        setStatus(QStringLiteral("Data Overrun"));
        break;
    case 1008:
        setStatus(QStringLiteral("Rxd OverFlow"));
        break;
    case 1009:
        setStatus(QStringLiteral("Parity Error"));
        break;
    case 1010:
        setStatus(QStringLiteral("Txd OverFlow"));
        break;
    case SerialPort::EvCts:
        setStatus(QStringLiteral("CTS"));
        break;
    case SerialPort::EvCd:
        if (comm.cdirect == 0)
            break;
        ++cdetect;
        if (cdetect == 1) {
            setStatus(QStringLiteral("Carrier Detected"));
        } else if (cdetect >= 2) {
            setStatus(QStringLiteral("Lost Carrier!!!"));
            if (LinkHost* h = host())
                h->showLinkState(kOffLine);
            Dialogs::message(QStringLiteral("Lost Carrier Unit Offline"), MsgButtons::Ok, MsgIcon::Critical);
            cdetect = 0;
        }
        break;
    case SerialPort::EvRing:
        if (comm.cdirect == 1)
            setStatus(QStringLiteral("Ringing"));
        break;
    default:
        break;
    }
}

void Form6::tcpClient_Error(int number, const QString& description)
{
    setStatus(QString::number(number) + description);
}

// ---------------------------------------------------------------------------
// Heater data relay

void Form6::tvxdataload(std::vector<std::uint8_t>& data) const
{
    for (int k = 1; k <= 22 && k < static_cast<int>(data.size()); ++k)
        data[k] = heater_[k];
}

void Form6::tvxdatasend(const std::vector<std::uint8_t>& data)
{
    for (int k = 1; k <= 22 && k < static_cast<int>(data.size()); ++k)
        heater_[k] = data[k];
}

void Form6::tvxload()
{
    FrameHeader& t = frameHeader();
    t.header(htxd_, 106, 22, 1);
    for (int k = 1; k <= 22; ++k)
        htxd_[4 + k] = heater_[k];
    sendit(htxd_);
    receive(hrxd_);
}

void Form6::tvxreceive()
{
    FrameHeader& t = frameHeader();
    t.header(htxd_, 107, 0, 28);
    sendit(htxd_);
    receive(hrxd_);
    if (failed())
        return;
    for (int k = 1; k <= 22; ++k)
        heater_[k] = static_cast<std::uint8_t>(hrxd_[4 + k]);
    ++heaterReads_;
}

QString Form6::farEnd() const
{
    if (comm.internetflg) {
        // Not connected (or another carrier in the socket's place): the host
        // as it was named.
        QString peer = tcp_->peer();
        if (peer.isEmpty())
            peer = comm.spvipaddress + QLatin1Char(':') + QString::number(comm.spvport);
        return (comm.supervisorflg ? QStringLiteral("gateway ") : QStringLiteral("tcp ")) + peer;
    }
    if (comm.cdirect == 0) {
        // The device itself, whichever of its names the port number gives.
        const QString path = serial_->devicePath();
        if (path != serialPath_) {
            serialPath_ = path;
            const QString real = QFileInfo(path).canonicalFilePath();
            serialDevice_ = real.isEmpty() ? path : real;
        }
        return QStringLiteral("serial ") + serialDevice_;
    }
    return QStringLiteral("modem connection ") + QString::number(connection_);
}

void Form6::newConnection()
{
    serialPath_.clear();
    connection_ = nextConnection();
    due_.clear();
    owed_.clear();
    // What windows kept for the board over the old connection ends with it.
    command::momentChanged();
}

} // namespace tvx
