// The frame exchange over the in-process simulated board: the bytes on the
// wire, the reply rules, the reply waits and the failure handling.

#include "support/holdstold.h"
#include "support/linkfixture.h"

#include "common/dialogs.h"
#include "common/ending.h"
#include "common/numtext.h"
#include "common/wait.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class Exchange : public LinkTest {
protected:
    // A request to a board.
    struct Request {
        int address, cmd;
        QByteArray data;
        int reply;
    };
    // Board 3 answers too, and the writes 41 and 90 are acknowledged.
    void twoBoardsTakingWrites()
    {
        board->addAddress(3);
        for (int cmd : {41, 90})
            board->commands().add(cmd, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
                return boardsim::Board::ack();
            });
    }
    // The exchange of the request with its board: the seconds it took.
    double run(const Request& q)
    {
        timedate().address = static_cast<std::uint8_t>(q.address);
        const double start = programSeconds();
        exchange(q.cmd, q.data, q.reply);
        return programSeconds() - start;
    }
    // A read of as many bytes from board 2 (its memory 0x012C holding 11-18)
    // gets its own reply, not one due to an earlier request.
    void expectBoard2ReadsItsOwnReply()
    {
        timedate().address = 2;
        exchange(57, bytesOf({0x01, 0x2C, 8}), 14);
        EXPECT_FALSE(failed());
        EXPECT_EQ(rxd[2], 2);
        EXPECT_EQ(rxd[3], 57);
        EXPECT_EQ(replyBytes(12).mid(4), bytesOf({11, 12, 13, 14, 15, 16, 17, 18}));
    }
};

TEST_F(Exchange, FramesGoOutByteForByte)
{
    struct Case {
        const char* what;
        int cmd;
        QByteArray data;
        int reply;
        QByteArray wire;
    } cases[] = {
        {"clock and version", 7, {}, 14, bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03})},
        {"memory read of 2 bytes at 300", 57, bytesOf({0x01, 0x2C, 0x02}), 8,
         bytesOf({0x05, 0x01, 0x39, 0x03, 0x01, 0x2C, 0x02, 0x74, 0x03})},
        {"keypad code 1234, time 5", 59, bytesOf({0x04, 0xD2, 0x05}), 2,
         bytesOf({0x05, 0x01, 0x3B, 0x03, 0x04, 0xD2, 0x05, 0x22, 0x03})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->clearLog();
        exchange(c.cmd, c.data, c.reply);
        ASSERT_EQ(board->requests().size(), 1);
        EXPECT_EQ(board->requests().front(), c.wire);
        EXPECT_FALSE(failed());
        // The caller's array now holds the whole frame, checksum and end byte.
        EXPECT_EQ(txd[c.wire.size() - 1], static_cast<std::uint8_t>(c.wire[c.wire.size() - 2]));
        EXPECT_EQ(txd[c.wire.size()], 3);
    }
}

TEST_F(Exchange, GoodReplyLandsInTheReplyArray)
{
    board->clock() = {9, 5, 15, 6, 23, 4};
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    EXPECT_EQ(form6().timeout, 0);
    EXPECT_EQ(form6().tdelay, 2.0);
    EXPECT_EQ(replyBytes(12).mid(4), bytesOf({9, 5, 15, 6, 23, 4, 0, 18}));
    EXPECT_TRUE(form1().combox().startsWith("Data Transfer Complete..."));
    EXPECT_TRUE(shown("Sending Data ......"));
    EXPECT_TRUE(shown("Waiting...Incoming bytes: 0 7"));
}

TEST_F(Exchange, TwoByteReplyIsTakenWhateverItHolds)
{
    board->commands().add(59, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return bytesOf({0xFF, 0x00});
    });
    exchange(59, bytesOf({4, 210, 5}), 2);
    EXPECT_FALSE(failed());
    EXPECT_EQ(rxd[1], 0xFF);
    EXPECT_EQ(rxd[2], 0x00);
}

TEST_F(Exchange, LongestRequestIs100Bytes)
{
    board->commands().add(90, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    exchange(90, QByteArray(94, '\x01'), 1);
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front().size(), 100);
    EXPECT_FALSE(failed());

    board->clearLog();
    statuses.clear();
    exchange(90, QByteArray(95, '\x01'), 1);
    EXPECT_TRUE(carrier->sent().size() == 1); // nothing more went out
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
    EXPECT_TRUE(form1().combox().startsWith("No Response...0  "));
    EXPECT_EQ(txd[101], 3); // the array still got its end byte
}

TEST_F(Exchange, ALongFrameWakesTheEventLoopNoMoreThanAShortOne)
{
    board->commands().add(90, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return boardsim::Board::ack();
    });
    int wakes = 0;
    QObject counting;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &counting,
                     [&wakes] { ++wakes; });
    const auto wakesOf = [&](const QByteArray& data) {
        wakes = 0;
        exchange(90, data, 1);
        EXPECT_FALSE(failed());
        return wakes;
    };
    const int shortFrame = wakesOf({});
    const int longFrame = wakesOf(QByteArray(94, '\x01'));
    // Events run as the frame goes out and while its reply is awaited, not
    // once more for each byte of it (one pass more is a busy machine's).
    EXPECT_LE(longFrame, shortFrame + 1) << shortFrame;
}

TEST_F(Exchange, RefusalFailsButElementOneKeepsTheRefusal)
{
    board->inject({boardsim::Fault::Nak});
    exchange(60, bytesOf({4, 7, 142, 1}), 1);
    EXPECT_TRUE(failed());
    EXPECT_EQ(rxd[1], 21);
    EXPECT_EQ(rxd[5], 0);
    EXPECT_TRUE(shown("Data Transfer Failed NAK "));
    EXPECT_TRUE(form1().combox().startsWith("No Response...0  "));
    EXPECT_TRUE(form1().commfailflg);
    EXPECT_TRUE(form6().gfail);
}

TEST_F(Exchange, FailedRepliesAreClassified)
{
    struct Case {
        const char* what;
        boardsim::FaultSpec fault;
        const char* text;
    } cases[] = {
        {"bad checksum", {boardsim::Fault::BadChecksum}, "Checksum Error..."},
        {"partial", {boardsim::Fault::Partial, 5}, "Partial Response...5  "},
        {"over-long", {boardsim::Fault::Extra, 1}, "Critical Comm Error  15  "},
        {"silent", {boardsim::Fault::Silence}, "No Response...0  2.0"},
    };
    // A 2 s reply wait lasts 200 ms: replies that come late on a busy
    // machine do not teach the link that the board is slow.
    setTimeScale(0.1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        statuses.clear();
        form6().gfail = false;
        rxd[5] = 99;
        board->inject(c.fault);
        exchange(7, {}, 14);
        EXPECT_TRUE(failed());
        EXPECT_TRUE(form6().gfail);
        EXPECT_EQ(rxd[5], 0);
        EXPECT_TRUE(shown(QString::fromLatin1(c.text))) << statuses.join(" | ").toStdString();
    }
}

TEST_F(Exchange, ChecksumErrorShowsTheComputedSum)
{
    board->inject({boardsim::Fault::BadChecksum});
    exchange(7, {}, 14);
    int sum = 3;
    for (int i = 1; i <= 12; ++i)
        sum += rxd[i];
    // element 5 was zeroed by the failure; add back the hour byte (12)
    sum += 12;
    EXPECT_TRUE(shown("Checksum Error..." + QString::number(sum % 256)));
}

TEST_F(Exchange, OverLongReplyFailsWithoutWaitingForTheDeadline)
{
    setTimeScale(0.1); // 0.5 s short of the deadline is 50 ms of real time
    board->inject({boardsim::Fault::Extra, 3});
    const double start = programSeconds();
    exchange(7, {}, 14);
    EXPECT_TRUE(failed());
    EXPECT_LT(programSeconds() - start, 1.5);
}

TEST_F(Exchange, ReplyWaitByCommandAndCarrier)
{
    struct Case {
        const char* what;
        int cmd;
        bool flash;
        bool tcp;
        double wait;
        double next; // the next longer wait: this one must end well before it
    } cases[] = {
        {"ordinary command", 57, false, false, 2, 4},
        {"history block", 96, false, false, 10, 30},
        {"history block 53", 53, false, false, 10, 30},
        {"flash mode", 96, true, false, 1, 2},
        {"TCP", 96, false, true, 4, 10},
        {"TCP in flash mode", 7, true, true, 4, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The clock runs so that the gap to the next wait is 200 ms of real
        // time: room for a busy machine's scheduling delays.
        setTimeScale(0.2 / (c.next - c.wait));
        form6().flashmode = c.flash;
        form6().comm.internetflg = c.tcp;
        form6().plugCarrier(LinkKind::Tcp, c.tcp ? carrier.get() : nullptr);
        board->inject({boardsim::Fault::Silence});
        board->clearLog();
        exchange(c.cmd, bytesOf({0, 0, 1}), 7);
        // From the request on the line: the silent reply of the case before
        // is let go by before it goes out.
        ASSERT_EQ(board->log().size(), 1);
        const double took = programSeconds() - board->log().front().at;
        EXPECT_EQ(form6().tdelay, c.wait);
        EXPECT_GE(took, c.wait);
        EXPECT_LT(took, c.next);
        EXPECT_TRUE(failed());
        EXPECT_EQ(form6().timeout, static_cast<int>(c.wait));
    }
}

TEST_F(Exchange, LateReplyWithinTheWaitIsGood)
{
    setTimeScale(0.1); // the reply comes 50 ms of real time before the deadline
    board->setReplyDelay(1.5);
    exchange(7, {}, 14);
    EXPECT_FALSE(failed());
    EXPECT_GE(numval(form6().recwait), 1.5);
}

TEST_F(Exchange, ZeroLengthReplyEndsAtOnce)
{
    board->commands().add(90, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
        return std::nullopt;
    });
    setTimeScale(0.1); // the 2 s deadline is 200 ms of real time away
    const double start = programSeconds();
    exchange(90, {}, 0);
    EXPECT_FALSE(failed());
    EXPECT_LT(programSeconds() - start, 1.0);
}

TEST_F(Exchange, SilentBoardHangsUpAtThe300th)
{
    setTimeScale(kFastClock); // 300 silent waits; no reply to wait for
    form1().online = 1;
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    for (int i = 0; i < 299; ++i)
        exchange(7, {}, 14);
    EXPECT_EQ(form6().noresponsecnt, 299);
    EXPECT_EQ(form1().online, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    exchange(7, {}, 14);
    EXPECT_EQ(form6().noresponsecnt, 0);
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Unit is Silent Hanging Up !  "});
    EXPECT_TRUE(form1().combox().startsWith("Unit is Silent Connection Closed  0  "));
}

TEST_F(Exchange, OneCompleteReplyStartsTheSilenceCountAgain)
{
    form6().noresponsecnt = 298;
    board->inject({boardsim::Fault::Silence});
    exchange(7, {}, 14);
    EXPECT_EQ(form6().noresponsecnt, 299);
    exchange(7, {}, 14);
    EXPECT_EQ(form6().noresponsecnt, 0);
    board->inject({boardsim::Fault::Silence});
    exchange(7, {}, 14);
    EXPECT_EQ(form6().noresponsecnt, 1);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

TEST_F(Exchange, OverLongRepliesHangUpAt215)
{
    form1().online = 1;
    form6().noresponsecnt = 214;
    board->inject({boardsim::Fault::Extra, 1});
    exchange(7, {}, 14);
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form6().noresponsecnt, 0);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Critical Comm Errors Hanging Up !  "});
}

TEST_F(Exchange, AddressZeroWarnsAndStillSends)
{
    timedate().address = 0;
    board->addAddress(0);
    exchange(7, {}, 14);
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{" invalid Address = 0 "});
    EXPECT_EQ(board->requests().size(), 1);
}

TEST_F(Exchange, SendWithoutReceiveReadsFailed)
{
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    form6().sendit(txd);
    EXPECT_TRUE(failed());
}

// A skipped exchange never repeats the outcome of the one before it: the
// reply array's old bytes must not pass for a fresh reply.
TEST_F(Exchange, SkippedExchangeReadsFailed)
{
    struct Case {
        const char* what;
        std::function<void()> skip;
        std::function<void()> undo;
    } cases[] = {
        {"abort flag", [] { form6().flush = 1; }, [] { form6().flush = 0; }},
        {"working offline", [] { form1().woffline = true; }, [] { form1().woffline = false; }},
        {"serial port closed", [this] { carrier->setOpen(false); }, [this] { carrier->setOpen(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        exchange(7, {}, 14);
        ASSERT_FALSE(failed());
        board->clearLog();
        c.skip();
        exchange(7, {}, 14);
        EXPECT_TRUE(failed());
        EXPECT_EQ(rxd[5], 0);
        EXPECT_TRUE(board->requests().isEmpty());
        c.undo();
    }
    carrier->setOpen(false);
    exchange(7, {}, 14);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
}

TEST_F(Exchange, NothingExchangedYetReadsFailed)
{
    form1().woffline = true;
    exchange(7, {}, 14);
    EXPECT_EQ(form6().timeout, 0);
    EXPECT_EQ(form6().tdelay, 0.0);
    EXPECT_TRUE(failed());
}

TEST_F(Exchange, AbortDuringTheWaitFails)
{
    // The reply is due 1 s after the request (100 ms of real time); the
    // abort comes as an event as soon as the wait is under way.
    setTimeScale(0.1);
    board->setReplyDelay(1.0);
    QObject watch;
    bool aborted = false;
    QObject::connect(&form6(), &Form6::statusShown, &watch, [&aborted](const QString& t) {
        if (aborted || !t.startsWith("Waiting..."))
            return;
        aborted = true;
        QTimer::singleShot(0, &form6(), [] { form6().flush = 1; });
    });
    const double start = programSeconds();
    exchange(7, {}, 14);
    EXPECT_TRUE(aborted);
    // Ended before the reply came (else it was taken) and before the
    // wait's end.
    EXPECT_TRUE(failed());
    EXPECT_LT(programSeconds() - start, 2.0);
}

// One exchange at a time: an exchange asked for from an event during
// another's wait is refused and never reaches the line; the waiting one goes
// on as if nothing had happened.
TEST_F(Exchange, ExchangeDuringAnotherWaitIsRefused)
{
    board->setReplyDelay(1.0);
    bool innerFailed = false;
    bool wasBusy = false;
    QTimer::singleShot(realMs(0.3), &form6(), [&] {
        wasBusy = form6().busy();
        TransferArray t = makeTransfer(), r = makeTransfer();
        Timedate& h = timedate();
        h.stx = 5;
        h.address = 2;
        h.cmd = 57;
        h.cnt = 3;
        h.reccount = 7;
        t[1] = 5;
        t[2] = 2;
        t[3] = 57;
        t[4] = 3;
        r[5] = 77;
        form6().sendit(t);
        form6().receive(r);
        innerFailed = form6().timeout >= form6().tdelay && r[5] == 0;
    });
    exchange(7, {}, 14);
    EXPECT_TRUE(wasBusy);
    EXPECT_TRUE(innerFailed);
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->requests().size(), 1);
    EXPECT_EQ(carrier->sent().size(), 1);
    // The waiting exchange's header is back for its caller.
    EXPECT_EQ(timedate().cmd, 7);
    EXPECT_EQ(timedate().address, 1);
    EXPECT_EQ(timedate().reccount, 14);
    EXPECT_FALSE(form6().busy());
}

// ---------------------------------------------------------------------------
// Late replies: an exchange takes only its own reply. A reply that had not
// come when its exchange ended goes by before the next request goes out.

// Raises the abort flag, as a board-file click does, once the wait is under way.
class AbortWhenWaiting {
public:
    AbortWhenWaiting()
    {
        QObject::connect(&form6(), &Form6::statusShown, &watch_, [this](const QString& t) {
            if (armed_ && t.startsWith("Waiting...")) {
                armed_ = false;
                QTimer::singleShot(0, &form6(), [] { form6().flush = 1; });
            }
        });
    }
    void arm() { armed_ = true; }

private:
    QObject watch_;
    bool armed_ = false;
};

// Where in the board's log the frames and replies went, in order: "<" a
// request of that command, ">" a reply.
QString lineOrder(const boardsim::Board& b)
{
    QString s;
    for (const boardsim::LogEntry& e : b.log())
        s += e.fromBoard ? QStringLiteral(">") : QStringLiteral("<") + QString::number(std::uint8_t(e.bytes[2]));
    return s;
}

TEST_F(Exchange, AbortedReadsLateReplyIsNotTakenByTheNextRead)
{
    setTimeScale(0.1);
    board->addAddress(2);
    board->writeMemory(0x012C, bytesOf({11, 12, 13, 14, 15, 16, 17, 18}));
    board->inject({boardsim::Fault::Delay, -1, 1.0}); // the clock read's reply comes 1 s after its request
    AbortWhenWaiting abort;
    abort.arm();
    exchange(7, {}, 14);
    ASSERT_TRUE(failed());
    form6().flush = 0; // the click has done its work

    // A read of as many bytes from another board goes out once the clock
    // read's reply has come (one exchange at a time on the line), and takes
    // its own.
    expectBoard2ReadsItsOwnReply();
    EXPECT_EQ(lineOrder(*board), "<7><57>");
}

TEST_F(Exchange, LateAckOfATimedOutWriteIsNotTakenByTheNextWrite)
{
    // The late acknowledgement comes 1.6 s before the hold for it ends: 160
    // ms of real time, for a busy machine's late timers.
    setTimeScale(0.1);
    for (int cmd : {41, 90})
        board->commands().add(cmd, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
            return boardsim::Board::ack();
        });
    struct Case {
        const char* what;
        boardsim::FaultSpec second;
        const char* text;
    } cases[] = {
        {"the write unanswered", {boardsim::Fault::Silence}, "No Response...0  2.00"},
        {"the write refused", {boardsim::Fault::Nak}, "Data Transfer Failed NAK "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->clearLog();
        statuses.clear();
        // A board seen taking 2.5 s over a frame is waited for that long on
        // its connection: each case starts on a connection of its own.
        form6().newConnection();
        // The first write's acknowledgement comes half a second after its wait.
        board->inject({boardsim::Fault::Delay, -1, 2.5});
        board->inject(c.second);
        exchange(90, bytesOf({1, 2, 3}), 1);
        ASSERT_TRUE(failed());
        exchange(41, QByteArray(15, '\x01'), 1);
        EXPECT_TRUE(failed());
        EXPECT_TRUE(shown(QString::fromLatin1(c.text))) << statuses.join(" | ").toStdString();
        EXPECT_TRUE(lineOrder(*board).startsWith("<90><41")) << lineOrder(*board).toStdString();
        // Nothing is left behind for the next exchange.
        exchange(7, {}, 14);
        EXPECT_FALSE(failed());
    }
}

// The wait for a late reply lasts at most one reply wait, and ends at once
// with the abort flag, Exit or a hang-up; nothing goes out then.
TEST_F(Exchange, WaitForALateReplyIsBounded)
{
    setTimeScale(0.1);
    struct Case {
        const char* what;
        std::function<void()> during; // runs 0.5 s into the wait
        bool sent;
    } cases[] = {
        {"the reply never comes", {}, true},
        {"abort flag", [] { form6().flush = 1; }, false},
        {"exit", [] { setProgramEnding(true); }, false},
        {"hang-up", [this] { form6().newConnection(); carrier->setOpen(false); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The board answers the command: the read below is the only one it
        // has left unanswered.
        exchange(57, bytesOf({0x01, 0x30, 2}), 8);
        ASSERT_FALSE(failed());
        // Nothing learnt of its time on a new connection: it may be slower
        // than its wait.
        form6().newConnection();
        board->inject({boardsim::Fault::Silence});
        const double asked = programSeconds();
        exchange(57, bytesOf({0x01, 0x2C, 2}), 8);
        ASSERT_TRUE(failed());
        board->clearLog();
        if (c.during)
            QTimer::singleShot(realMs(0.5), &form6(), c.during);
        const HoldsTold holds;
        const double start = programSeconds();
        // The same address and command, other data: its reply could pass for
        // this one's, and the request is no retry.
        exchange(57, bytesOf({0x01, 0x2E, 2}), 8);
        const double took = programSeconds() - start;
        EXPECT_EQ(board->requests().size(), c.sent ? 1 : 0);
        EXPECT_EQ(failed(), !c.sent);
        EXPECT_EQ(holds.count(), 1);
        if (c.sent) {
            // Held a reply wait past the first request's wait, once; a few
            // reply waits more are a stall.
            EXPECT_GE(board->log().front().at - asked, 4.0 - 0.1);
            EXPECT_LT(took, 2.0 + 10.0);
        } else {
            EXPECT_LT(took, 1.5);
        }
        form6().flush = 0;
        setProgramEnding(false);
        carrier->setOpen(true);
        exchange(7, {}, 14); // whatever was still due is let go by
        EXPECT_FALSE(failed());
    }
}

// A request waits for a late reply only where that reply could pass for its
// own (one wait at most): the same command with other data, a write after a
// write. Every other request goes at once, the late reply being dropped by
// its name; the caller's retry waits half a reply wait for it. However often
// the board has been silent, nothing waits longer; once it has let two
// reply waits of a read's command go by without a byte, two and a half
// since the first, no read of the command waits for it. All this while
// nothing is learnt of the board's time (a new connection); once it is
// learnt, the board has lost a frame it has not answered in its wait, and
// nothing waits. The caller's retry never waits: a late reply of the first
// try answers the same request.
TEST_F(Exchange, ARequestWaitsForALateReplyOnlyWhereItCouldPassForItsOwn)
{
    setTimeScale(0.1);
    twoBoardsTakingWrites();
    const Request clock{1, 7, {}, 14}, clockOf3{3, 7, {}, 14}, read300{1, 57, bytesOf({0x01, 0x2C, 2}), 8},
        read302{1, 57, bytesOf({0x01, 0x2E, 2}), 8}, write90{1, 90, bytesOf({1, 2, 3}), 1},
        write41{1, 41, QByteArray(15, '\x01'), 1}, cpu{3, 131, {}, 10}, read304{1, 57, bytesOf({0x01, 0x30, 2}), 8};
    struct Case {
        const char* what;
        Request first, second;
        double held; // in reply waits
        int tries = 1; // of the first, all unanswered
    } cases[] = {
        {"another command", clock, read300, 0},
        {"another address", clock, clockOf3, 0},
        {"a zone box's version after its clock", clockOf3, cpu, 0},
        {"the same command with other data", read300, read302, 1},
        {"a write after a write", write90, write41, 1},
        {"a write after a read", clock, write41, 0},
        {"a read after a write", write90, clock, 0},
        {"a retry", read300, read300, 0},
        {"a write after a write twice unanswered (the retry held: two waits two and a half reply waits apart, the "
         "board is off)",
         write90, write41, 0, 2},
        {"the same command with other data, the command twice unanswered", read300, read302, 1, 2},
        {"the same command with other data, the command three times unanswered", read300, read302, 0, 3},
        {"a retry, the command twice unanswered", read300, read300, 0, 2},
    };
    const auto lastFrames = [this] {
        QList<double> at;
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard)
                at << e.at;
        return at.mid(at.size() - 2);
    };
    for (const bool learnt : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (learnt ? ", the board's time learnt" : ""));
            run(clock); // nothing due, and the board answers both commands
            run(read304);
            if (!learnt)
                form6().newConnection();
            // The board has been silent for a while, to other requests, and to
            // the first for its tries.
            board->inject({boardsim::Fault::Silence, -1, 0, 3 + c.tries});
            run(cpu);
            run(cpu);
            for (int i = 0; i < c.tries; ++i)
                run(c.first);
            const HoldsTold holds;
            const double took = run(c.second);
            EXPECT_TRUE(failed());
            // Held once where the late reply could pass for its own, then its
            // own wait; the hold runs from the first request's wait. A few
            // reply waits more are a stall (the hold's length is the bench's
            // figure, bench_link 12).
            const double held = learnt ? 0 : c.held;
            EXPECT_EQ(holds.count(), held > 0 ? 1 : 0);
            const QList<double> frames = lastFrames();
            ASSERT_EQ(frames.size(), 2);
            EXPECT_GE(frames[1] - frames[0], 2.0 + 2.0 * held - 0.1);
            if (held == 0) {
                EXPECT_LT(frames[1] - frames[0], 2.0 + 0.9);
            }
            EXPECT_GE(took, 2.0);
            EXPECT_LT(took, 2.0 + 2.0 * held + 10.0);
            board->clearFaults();
        }
    }
}

// A hold that is to last two seconds or more (a serial reply wait) is told
// on the status line from its start, naming the board whose late reply it
// waits for, whichever board the last frame went to; the status line shows
// what it showed before once the request has gone. A shorter hold is not
// shown.
TEST_F(Exchange, AHoldOfTwoSecondsIsToldFromItsStartNamingItsBoard)
{
    setTimeScale(0.1);
    twoBoardsTakingWrites();
    const Request clock{1, 7, {}, 14}, read300{3, 57, bytesOf({0x01, 0x2C, 2}), 8},
        read302{3, 57, bytesOf({0x01, 0x2E, 2}), 8}, write90{3, 90, bytesOf({1, 2, 3}), 1},
        write41{1, 41, QByteArray(15, '\x01'), 1}, read304{3, 57, bytesOf({0x01, 0x30, 2}), 8};
    struct Case {
        const char* what;
        Request silent;                  // left unanswered
        std::optional<Request> between; // answered
        Request held;
        int told; // the board named (0: not shown)
    } cases[] = {
        {"the same command with other data: one reply wait", read300, std::nullopt, read302, 3},
        {"a write after a write to another board, a read between: one reply wait and a twentieth", write90, clock,
         write41, 3},
        {"a retry: none", read300, std::nullopt, read300, 0},
    };
    const QString lead = Form6::holdText(0, 0).section(QLatin1Char('0'), 0, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        run(clock); // nothing due
        run(read304); // board 3 answers the command
        ASSERT_FALSE(failed());
        // Nothing is learnt of the boards' time on a new connection: board
        // 3 may be slower than its wait.
        form6().newConnection();
        board->inject({boardsim::Fault::Silence});
        run(c.silent);
        ASSERT_TRUE(failed());
        if (c.between) {
            run(*c.between);
            ASSERT_FALSE(failed());
        }
        const QString before = form1().combox();
        QStringList shown;
        const auto k = QObject::connect(&form6(), &Form6::statusShown, [&](const QString& t) { shown << t; });
        const HoldsTold holds;
        run(c.held);
        QObject::disconnect(k);
        ASSERT_EQ(holds.count(), c.told == 0 ? 0 : 1);
        if (c.told != 0) {
            EXPECT_EQ(holds.all().front().board, 3);
        }
        QStringList told;
        for (const QString& t : shown)
            if (t.startsWith(lead))
                told << t;
        if (c.told == 0) {
            EXPECT_TRUE(told.isEmpty()) << told.join('|').toStdString();
            continue;
        }
        ASSERT_FALSE(told.isEmpty()) << shown.join('|').toStdString();
        EXPECT_TRUE(told.front().startsWith(Form6::holdText(c.told, 0).chopped(3))) << told.front().toStdString();
        // What the status line showed comes back after the hold's text.
        const qsizetype last = shown.lastIndexOf(told.back());
        ASSERT_LT(last + 1, shown.size());
        EXPECT_EQ(shown[last + 1], before);
        EXPECT_FALSE(form1().combox().startsWith(lead));
    }
}

// A write's acknowledgement that comes after its wait, while the retry
// waits for it, answers the write: the retry does not go out, and the next
// write goes at once.
// The first try's acknowledgement comes while the retry waits for it: it is
// that try's (the caller already took the try as failed), so the retry goes
// out and takes its own; the next write goes at once after it.
TEST_F(Exchange, ALateAcknowledgementIsItsOwnTrysAndTheRetryGetsItsOwn)
{
    setTimeScale(0.1);
    for (int cmd : {41, 90})
        board->commands().add(cmd, [](boardsim::Board&, const boardsim::Request&) -> std::optional<QByteArray> {
            return boardsim::Board::ack();
        });
    board->inject({boardsim::Fault::Delay, -1, 3.0}); // the first try's ACK, 1 s after its wait
    const double start = programSeconds();
    exchange(90, bytesOf({1, 2, 3}), 1);
    ASSERT_TRUE(failed());
    exchange(90, bytesOf({1, 2, 3}), 1);
    ASSERT_FALSE(failed());
    ASSERT_EQ(board->requests().size(), 2);
    EXPECT_GE(board->log().last().at - start, 3.0); // after the late acknowledgement
    const double answered = programSeconds();
    exchange(41, QByteArray(15, '\x01'), 1);
    EXPECT_FALSE(failed());
    ASSERT_EQ(board->requests().size(), 3);
    EXPECT_LT(board->log().last().at - answered, 0.5);
}

// Every read of a block of the same command is answered late and one
// frame is lost: each block still gets its own reply, never the one before.
TEST_F(Exchange, ALostFrameOnALateBoardShiftsNoReply)
{
    setTimeScale(0.1);
    board->commands().add(87, [](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        return b.replyFrame(r, r.data + QByteArray(74, char('A' + r.data[0])));
    });
    board->addRule({87, {}, 2.5});
    board->addRule({87, bytesOf({3}), 0, false, false, 1});
    for (int block = 1; block <= 6; ++block) {
        SCOPED_TRACE(block);
        bool good = false;
        for (int tries = 0; tries < 3 && !good; ++tries) {
            exchange(87, bytesOf({block}), 81);
            good = !failed();
        }
        ASSERT_TRUE(good);
        EXPECT_EQ(rxd[5], block);
        EXPECT_EQ(rxd[6], 'A' + block);
    }
}

// A history block names its number: a block that comes later than the
// wait for it, and later than the wait after that, is never taken for the
// block the repeated request asks for.
TEST_F(Exchange, ALateHistoryBlockIsNeverTakenForAnotherBlock)
{
    setTimeScale(0.02);
    const auto block = [](boardsim::Board& b, int number) {
        boardsim::Request r;
        r.address = 1;
        r.cmd = 53;
        return b.replyFrame(r, QByteArray(1, char(number)) + QByteArray(90, char('A' + number)));
    };
    int next = 1;
    board->commands().add(53, [&](boardsim::Board& b, const boardsim::Request&) -> std::optional<QByteArray> {
        next = 2;
        return block(b, 1);
    });
    board->rawByte = [&](boardsim::Board& b, std::uint8_t) -> std::optional<QByteArray> { return block(b, next++); };
    const QByteArray request = bytesOf({95, 3, 8, 3, 10});
    exchange(53, request, 97);
    ASSERT_FALSE(failed());
    EXPECT_EQ(rxd[5], 1);
    // Block 2 comes 22 s after its request: past its 10 s wait and the 10 s
    // it stays due.
    board->inject({boardsim::Fault::Delay, -1, 22.0});
    form6().sendRaw(QByteArray(1, '\r'));
    form6().receive(rxd);
    ASSERT_TRUE(failed());
    // The request again; its first block comes 5 s late, after the late one.
    board->inject({boardsim::Fault::Delay, -1, 5.0});
    exchange(53, request, 97);
    ASSERT_FALSE(failed());
    EXPECT_EQ(rxd[5], 1);
    EXPECT_EQ(rxd[6], 'B');
    form6().sendRaw(QByteArray(1, '\r'));
    form6().receive(rxd);
    ASSERT_FALSE(failed());
    EXPECT_EQ(rxd[5], 2);
    EXPECT_EQ(rxd[6], 'C');
}

// A retry of a request whose reply did not come goes out at once: the late
// reply of the first try, coming in the retry's wait, answers the same
// request, and the retry's own, coming after, is dropped by its name.
// Nothing late is taken by the request after it.
TEST_F(Exchange, ARetryOfAnUnansweredRequestGoesAtOnceAndALateReplyAnswersTheSameRequest)
{
    setTimeScale(0.1);
    board->addAddress(2);
    board->writeMemory(0x012C, bytesOf({11, 12, 13, 14, 15, 16, 17, 18}));
    struct Case {
        const char* what;
        bool late; // else the first is never answered
    } cases[] = {
        {"the first never answered", false},
        {"the board answers half a second after the wait", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        timedate().address = 1;
        exchange(7, {}, 14);
        ASSERT_FALSE(failed());
        board->clearLog();
        board->inject(c.late ? boardsim::FaultSpec{boardsim::Fault::Delay, -1, 2.5}
                             : boardsim::FaultSpec{boardsim::Fault::Silence});
        exchange(7, {}, 14);
        ASSERT_TRUE(failed());
        const HoldsTold holds;
        exchange(7, {}, 14);
        EXPECT_FALSE(failed());
        EXPECT_EQ(holds.count(), 0);
        ASSERT_EQ(board->requests().size(), 2);
        // From the first try's frame (its wait lasts 2 s): the retry's frame
        // at the end of that wait; half a reply wait more is a hold.
        const double first = board->log().at(0).at;
        double retry = -1;
        for (const boardsim::LogEntry& e : board->log())
            if (!e.fromBoard && e.at > first)
                retry = e.at;
        EXPECT_GE(retry - first, 2.0 - 0.1);
        EXPECT_LT(retry - first, 2.0 + 0.9);
        EXPECT_EQ(rxd[3], 7);

        expectBoard2ReadsItsOwnReply();
    }
}

// A read the board leaves unanswered costs its own reply wait each time it
// is asked, however often, and at most one hold (half a reply wait, for its
// late reply) before it is asked again; the next request of another
// command goes with no hold. How long each takes against a reply wait is
// the bench's figure (bench_link 12); here a few reply waits are a stall.
TEST_F(Exchange, AnUnansweredReadCostsItsReplyWaitAndNoHoldForAnotherCommand)
{
    setTimeScale(0.1);
    ASSERT_FALSE(board->commands().has(131)); // a main board leaves it unanswered
    const double wait = 2.0;
    const double stall = 5 * wait; // a few reply waits: a stall, not a busy machine
    HoldsTold holds;
    // The holds before the request's frame, and the seconds it took.
    const auto timed = [&](int cmd, const QByteArray& data, int reply) {
        holds.clear();
        const double start = programSeconds();
        exchange(cmd, data, reply);
        return std::pair{holds.count(), programSeconds() - start};
    };
    const auto answered = [&](int cmd, const QByteArray& data, int reply) {
        const auto [held, took] = timed(cmd, data, reply);
        EXPECT_FALSE(failed()) << cmd;
        EXPECT_EQ(held, 0) << cmd;
        EXPECT_LT(took, stall) << cmd;
    };
    const auto unanswered = [&](int most) {
        const auto [held, took] = timed(131, {}, 10);
        EXPECT_TRUE(failed());
        EXPECT_LE(held, most);
        EXPECT_GE(took, wait);
        EXPECT_LT(took, 1.5 * wait + stall);
    };
    answered(7, {}, 14);
    unanswered(0);
    unanswered(1); // the retry may wait half a reply wait
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        answered(57, bytesOf({0x01, 0x2C, 2}), 8);
        answered(7, {}, 14); // nothing due
        unanswered(1);
    }
    // Each time it is asked, its frame goes out.
    const QList<QByteArray> sent = board->requests();
    EXPECT_EQ(std::count_if(sent.cbegin(), sent.cend(), [](const QByteArray& f) { return (f[2] & 0xFF) == 131; }), 5);
}

// After a good exchange the next request goes out at once: nothing holds
// it, and it is done well within a reply wait.
TEST_F(Exchange, NoWaitAfterAGoodReply)
{
    setTimeScale(0.1);
    exchange(7, {}, 14);
    ASSERT_FALSE(failed());
    const HoldsTold holds;
    const double start = programSeconds();
    exchange(57, bytesOf({0x01, 0x2C, 2}), 8);
    EXPECT_FALSE(failed());
    EXPECT_EQ(holds.count(), 0);
    EXPECT_LT(programSeconds() - start, 2.0);
}

TEST_F(Exchange, LineFaultDropsTheLink)
{
    form1().online = 1;
    carrier->failNextSend({8020, "Error reading comm device"});
    exchange(7, {}, 14);
    EXPECT_EQ(form6().timeout, 5000);
    EXPECT_TRUE(failed());
    EXPECT_EQ(form1().online, 0);
    EXPECT_EQ(form1().linestat(), "OFF LINE");
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Communications Error  8020  Error reading comm device"});
    EXPECT_EQ(form1().combox(), "Communications Error  8020  Error reading comm device");
}

TEST_F(Exchange, ReplyArrayTooShortIsALineFault)
{
    rxd = makeTransfer(4);
    exchange(7, {}, 14);
    EXPECT_EQ(form6().timeout, 5000);
    ASSERT_EQ(Dialogs::shownTexts().size(), 1);
    EXPECT_EQ(Dialogs::shownTexts().front(), "Communications Error  9  Subscript out of range");
}

TEST_F(Exchange, HeaterDataRelay)
{
    for (int k = 0; k < 22; ++k)
        board->heater()[k] = static_cast<std::uint8_t>(100 + k);
    form6().tvxreceive();
    std::vector<std::uint8_t> shownValues(23, 0);
    form6().tvxdataload(shownValues);
    for (int k = 1; k <= 22; ++k)
        EXPECT_EQ(shownValues[k], 99 + k);

    // A read that times out leaves the buffer as it was.
    board->heater().fill(7);
    board->inject({boardsim::Fault::Silence});
    form6().tvxreceive();
    form6().tvxdataload(shownValues);
    EXPECT_EQ(shownValues[1], 100);

    // A send goes out with whatever the buffer holds.
    std::vector<std::uint8_t> edited(23, 0);
    for (int k = 1; k <= 22; ++k)
        edited[k] = static_cast<std::uint8_t>(k);
    form6().tvxdatasend(edited);
    board->clearLog();
    form6().tvxload();
    ASSERT_EQ(board->requests().size(), 1);
    const QByteArray f = board->requests().front();
    EXPECT_EQ(f.size(), 28);
    EXPECT_EQ(f[2], char(106));
    EXPECT_EQ(f[3], char(22));
    EXPECT_EQ(f.mid(4, 22), edited.size() ? QByteArray(reinterpret_cast<const char*>(edited.data() + 1), 22)
                                          : QByteArray());
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->heater()[21], 22);
}

} // namespace
