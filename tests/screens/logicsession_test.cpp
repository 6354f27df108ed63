// The logic window's operations against the simulated board's memory,
// exchanged frame by frame without the link.

#include "screens/logic/logicsession.h"

#include "boardsim/boardsim.h"
#include "support/testsupport.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

using namespace tvx::logic;
using tvx::test::bytesOf;

namespace {

// Spaces are stripped before parsing, so expected frames can be written byte by byte: "05 01"
// gives the two bytes 0x05 0x01.
QByteArray hexBytes(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// The exchange as the link does it: one frame out, a reply of the stated
// length in; a failed reply leaves the reply array as it was but for its
// first data element.
struct BoardExchange {
    // The simulated board itself; each frame passed to respond is logged, and board.requests()
    // returns that log to the tests.
    boardsim::Board& board;
    // Reply buffer with index 0 unused: reply byte i lands at rxd[i + 1]. Its contents carry over
    // from one exchange to the next.
    std::vector<int> rxd = std::vector<int>(111, 0);
    // Counts every exchange, failed ones included.
    int sent = 0;

    // A reply counts only when the board speaks and sends exactly reccount bytes; a shorter or
    // longer one is treated as a failure.
    ExchangeResult operator()(int cmd, const std::vector<std::uint8_t>& data, int reccount)
    {
        ++sent;
        QByteArray f = bytesOf({5, board.address(), cmd, static_cast<int>(data.size())});
        for (std::uint8_t v : data)
            f.append(char(v));
        // Checksum is 3 plus every frame byte, mod 256. For the enable read 05 01 39 03 EE 80 05:
        // 3 + 5 + 1 + 57 + 3 + 238 + 128 + 5 = 440, and 440 mod 256 = 184 = 0xB8, the byte before
        // the closing 03.
        int sum = 3;
        for (char c : f)
            sum += static_cast<std::uint8_t>(c);
        f.append(char(sum % 256));
        f.append(char(3));
        const boardsim::Board::Answer a = board.respond(f);
        const bool ok = !a.silent && a.reply.size() == reccount;
        if (ok)
            for (int i = 0; i < reccount; ++i)
                rxd[i + 1] = static_cast<std::uint8_t>(a.reply[i]);
        else
            rxd[5] = 0;
        // The first field is always true here. After a failure the returned window still holds the
        // buffer's older bytes, apart from the zeroed element.
        return {true, ok, std::vector<int>(rxd.begin() + 1, rxd.begin() + 1 + reccount)};
    }
};

class LogicSessionTest : public ::testing::Test {
protected:
    // Expected frames carry 01 as their second byte, the address this board reports.
    boardsim::Board board{1, 18};
    BoardExchange link{board};
    // Every exchange of the session goes through link, so frame counts and board memory show
    // exactly what it sent.
    LogicSession session{[this](int c, const std::vector<std::uint8_t>& d, int r) { return link(c, d, r); }};
    QStringList messages;

    void SetUp() override
    {
        // Critical messages get the prefix "! " and others "i ", so one list comparison checks
        // both text and severity.
        session.message = [this](const QString& t, bool critical) {
            messages << (critical ? QStringLiteral("! ") : QStringLiteral("i ")) + t;
        };
    }
};

// One statement that compiles to a single 27-byte block, reused across the tests.
const QString kWorked = QStringLiteral("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0;");

} // namespace

TEST_F(LogicSessionTest, CompileWritesEnableThenBlocks)
{
    // Of these four lines, the comment and the empty one produce no block. Yet the end stored in
    // the enable block counts all four lines, while only two blocks follow it.
    session.compileProgram({QStringLiteral("; first"), kWorked, QString(),
                            QStringLiteral("IF VAR1304 > 100 THEN VAR 24 = 1;")},
                           false);
    const auto frames = board.requests();
    ASSERT_EQ(frames.size(), 3);
    // Enable block: base EE87, end EE87 + 4 x 27 = EEF3.
    EXPECT_EQ(frames[0], hexBytes("05 01 3C 0A 0A EE 80 01 EE 87 EE F3 EE 87 93 03"));
    // The block frame's length 1E = 30 is one length byte, the two address bytes EE 87 and the
    // 27-byte block.
    EXPECT_EQ(frames[1], hexBytes("05 01 3C 1E 1E EE 87 01 05 18 01 0B 00 64 06 05 00 07 05 01 06 AF 01 00 18 03 "
                                  "00 01 01 00 18 03 00 00 8A 03"));
    // The second statement lands in the next slot: 0xEE87 + 27 = 0xEEA2.
    EXPECT_EQ(board.readMemory(0xEEA2, 27), hexBytes("01 05 18 01 0B 00 64 00 00 00 00 00 0B 00 00 01 00 18 03 "
                                                     "00 01 00 00 00 00 00 00"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("i Download 100% Successful")});
    // currentline drops comments, blank lines and each trailing ";", and ends every statement with
    // CRLF.
    EXPECT_EQ(session.currentline,
              QStringLiteral("IF VAR1304 > 100 AND VAR 7 = VAR 1711 THEN VAR 24 = 1 ELSE VAR 24 = 0\r\n"
                             "IF VAR1304 > 100 THEN VAR 24 = 1\r\n"));
    // compiledat holds the block values in decimal: 1304 is the block's 05 18, 100 is 00 64 and
    // 1711 is 06 AF.
    EXPECT_TRUE(session.compiledat.startsWith(QStringLiteral("1*1304*1*11*100*6*5*7*5*1*1711*1*24*3*1*1*24*3*0*\r\n")));
}

TEST_F(LogicSessionTest, AFaultyFileWritesNothing)
{
    session.compileProgram({kWorked, kWorked, QStringLiteral("IF VAR7 > 5 THEN VAR8 = 1;")}, false);
    // No frame at all is sent. The whole file is checked before anything is written, so one bad
    // line also keeps the good ones off the board.
    EXPECT_TRUE(board.requests().isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("! Syntax Error Line 2")});

    messages.clear();
    session.compileGlobal({QStringLiteral("3,1,1304,500;"), QStringLiteral("3,1,1304,500")}, false);
    EXPECT_TRUE(board.requests().isEmpty());
    EXPECT_EQ(messages, QStringList{QStringLiteral("! No End ; to end Statement 1")});

    messages.clear();
    // A file that cannot be opened also sends nothing.
    session.compileProgramFile(QStringLiteral("/nonexistent/prog.txt"), false);
    EXPECT_EQ(messages, QStringList{QStringLiteral("! File Creation Error  53   File not found")});
    EXPECT_TRUE(board.requests().isEmpty());
}

TEST_F(LogicSessionTest, WritesTryFiveTimes)
{
    struct Case {
        boardsim::Fault fault;
        int times;
        int frames;
        const char* message;
    } cases[] = {
        {boardsim::Fault::Nak, 4, 6, "i Download 100% Successful"},
        {boardsim::Fault::Silence, 4, 6, "i Download 100% Successful"},
        {boardsim::Fault::Nak, 5, 6, "! Download Failed Please Try Again"},
        {boardsim::Fault::Silence, 5, 6, "! Download Failed Please Try Again"},
    };
    // Each write is tried up to five times. With four failures the enable block succeeds on its
    // fifth try, and one block follows: 6 frames. With five failures the enable block gives up
    // after 5 frames, but the block still goes out: 6 frames again, now with the failure message.
    for (const Case& c : cases) {
        board.clearLog();
        board.clearFaults();
        // Zeroing the slot first lets the final check prove that this pass wrote the block.
        board.writeMemory(0xEE87, QByteArray(27, 0));
        messages.clear();
        board.inject({c.fault, -1, 0, c.times});
        session.compileProgram({kWorked}, false);
        EXPECT_EQ(board.requests().size(), c.frames);
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(c.message)});
        // The statement is written even when the enable block gave up.
        EXPECT_EQ(static_cast<std::uint8_t>(board.peek(0xEE87)), 1);
    }
}

TEST_F(LogicSessionTest, ClearAndViewProgram)
{
    // Extended Mode places the program at 14076 (0x36FC). Two statements end it at 14076 + 2 × 27
    // = 14130.
    session.compileProgram({kWorked, QStringLiteral("IF VAR1304 > 100 THEN VAR 24 = 1;")}, true);
    messages.clear();
    board.clearLog();
    session.viewProgram();
    EXPECT_EQ(session.currentline,
              QStringLiteral("Blogic Enable = 1\r\nLogic Starting Position = 14076\r\n\r\n"
                             "Logic Ending Position = 14130\r\n\r\n"
                             "IF VAR 1304 > 100 AND VAR 7 = VAR 1711  THEN VAR 24 = 1  ELSE VAR 24 = 0 \r\n"
                             "IF VAR 1304 > 100 THEN VAR 24 = 1 \r\n"));
    EXPECT_TRUE(messages.isEmpty());
    // Enable read, two blocks, the empty block that ends the listing.
    ASSERT_EQ(board.requests().size(), 4);
    EXPECT_EQ(board.requests()[0], hexBytes("05 01 39 03 EE 80 05 B8 03"));
    // Three blocks are read back, the two statements and the empty one, at 33 stars each, plus 11
    // others.
    EXPECT_EQ(session.compiledat.count(QLatin1Char('*')), 11 + 3 * 33);

    board.clearLog();
    session.clearProgram(true);
    const auto frames = board.requests();
    // The Extended Mode clear covers 100 blocks although only two lines were compiled. The last
    // block starts at 0x36FC + 99 × 27 = 0x416D.
    ASSERT_EQ(frames.size(), 100);
    EXPECT_EQ(frames[0].mid(4, 3), hexBytes("1E 36 FC"));
    EXPECT_EQ(frames[99].mid(4, 3), hexBytes("1E 41 6D"));
    EXPECT_EQ(frames[99].mid(7, 27), QByteArray(27, 0));
    EXPECT_EQ(session.currentline, QStringLiteral("Program Clear Complete !!"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("i Download 100% Successful")});

    // A cleared area lists nothing although the enable block names an end.
    session.viewProgram();
    EXPECT_TRUE(session.currentline.endsWith(QStringLiteral("Logic Ending Position = 14130\r\n\r\n")));

    messages.clear();
    // 500 silences outlast every retry of every block, so the normal-area clear fails.
    board.inject({boardsim::Fault::Silence, -1, 0, 500});
    session.clearProgram(false);
    EXPECT_EQ(session.currentline, QStringLiteral("Program Clear Failed !!"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("! Program Clear Failed Please Try Again")});
}

TEST_F(LogicSessionTest, ExtendedModeTakesLongPrograms)
{
    // 101 statements in Extended Mode: the enable block and 101 blocks, all
    // listed back.
    QStringList lines;
    for (int i = 0; i < 101; ++i)
        lines << QStringLiteral("IF VAR7 > %1 THEN VAR 8 = 1;").arg(i + 1);
    session.compileProgram(lines, true);
    EXPECT_EQ(messages, QStringList{QStringLiteral("i Download 100% Successful")});
    ASSERT_EQ(board.requests().size(), 102);
    EXPECT_EQ(board.requests()[101].mid(5, 2), hexBytes("41 88")); // 0x36FC + 27 x 100
    board.clearLog();
    session.viewProgram();
    EXPECT_EQ(session.currentline.count(QStringLiteral("IF VAR")), 101);

    // Clear Program in Extended Mode after a 250-line file clears 250
    // blocks; the normal area clears its 100.
    lines.clear();
    for (int i = 0; i < 250; ++i)
        lines << QStringLiteral("; line %1").arg(i);
    session.compileProgram(lines, true);
    board.clearLog();
    // 250 comment lines raise the Extended Mode clear to 250 blocks. Two lines above, and one
    // global line below, still clear 100.
    session.clearProgram(true);
    EXPECT_EQ(board.requests().size(), 250);
    board.clearLog();
    session.clearProgram(false);
    EXPECT_EQ(board.requests().size(), 100);

    // A global-data file read last sets the count as well.
    session.compileGlobal({QStringLiteral("3,1,1304,500;")}, true);
    board.clearLog();
    session.clearProgram(true);
    EXPECT_EQ(board.requests().size(), 100);
}

TEST_F(LogicSessionTest, ListingStopsAtAreaEndAndFailedReads)
{
    // A program area full of non-zero bytes: the listing stops after the
    // area's 100 blocks.
    board.writeMemory(0xEE80, hexBytes("01 EE 87 F9 13 EE 87"));
    // These 120 blocks hold more than the area does: 0xF913 − 0xEE87 = 2700 = 100 × 27. So the
    // enable read plus 100 block reads make 101 frames.
    board.writeMemory(0xEE87, QByteArray(27 * 120, char(1)));
    session.viewProgram();
    EXPECT_EQ(board.requests().size(), 101);
    EXPECT_EQ(session.currentline.count(QStringLiteral("IF VAR")), 100);

    // A start near the top of memory: no address beyond FFFF is asked for.
    board.clearLog();
    // A first block at 0xFFF0 would run 27 bytes past 0xFFFF, so only the enable block is read.
    board.writeMemory(0xEE80, hexBytes("01 FF F0 FF FF FF F0"));
    session.viewProgram();
    EXPECT_EQ(board.requests().size(), 1);

    // The fifth read succeeding shows no failure; a read failing five times
    // ends the listing with the message.
    board.writeMemory(0xEE80, hexBytes("01 EE 87 F9 13 EE 87"));
    board.clearLog();
    board.inject({boardsim::Fault::Silence, -1, 0, 4});
    session.viewProgram();
    EXPECT_TRUE(messages.isEmpty());
    board.clearLog();
    // All five silences fall on the enable read: 5 frames and no block read. The enable shows 0
    // because each failed exchange zeroes the reply's first data element.
    board.inject({boardsim::Fault::Silence, -1, 0, 5});
    session.viewProgram();
    EXPECT_EQ(board.requests().size(), 5);
    EXPECT_EQ(messages, QStringList{QStringLiteral("! Communictations Failed Try Again")});
    EXPECT_TRUE(session.currentline.startsWith(QStringLiteral("Blogic Enable = 0\r\n")));
}

TEST_F(LogicSessionTest, ReadsNotAttemptedEndAtOnce)
{
    int calls = 0;
    // This exchange reports itself as not attempted (first field false), and no call is repeated.
    // The listing stops after its enable read. The compile tries the enable block once and the
    // statement's block once, two calls in all.
    LogicSession offline([&](int, const std::vector<std::uint8_t>&, int r) {
        ++calls;
        return ExchangeResult{false, false, std::vector<int>(r, 0)};
    });
    QStringList shown;
    offline.message = [&](const QString& t, bool) { shown << t; };
    offline.viewProgram();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Communictations Failed Try Again")});
    calls = 0;
    shown.clear();
    offline.compileProgram({kWorked}, false);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Download Failed Please Try Again")});
}

TEST_F(LogicSessionTest, GlobalCompileClearAndView)
{
    // The empty line makes no entry. The three frames are the header at FA3F, naming start E5E2
    // (58850), and two 6-byte entries at E5E2 and E5E8. "3,1,1304,500" goes out as 03 01 05 18 01
    // F4.
    session.compileGlobal({QStringLiteral("3,1,1304,500;"), QString(), QStringLiteral("4,2,7,9;")}, false);
    auto frames = board.requests();
    ASSERT_EQ(frames.size(), 3);
    EXPECT_EQ(frames[0].left(10), hexBytes("05 01 3C 06 06 FA 3F 01 E5 E2"));
    EXPECT_EQ(frames[1].left(13), hexBytes("05 01 3C 09 09 E5 E2 03 01 05 18 01 F4"));
    EXPECT_EQ(frames[2].mid(5, 2), hexBytes("E5 E8"));
    // compiledat counts the header among the data blocks.
    EXPECT_EQ(session.compiledat, QStringLiteral("Sending  3  of  3  Data Blocks"));
    EXPECT_EQ(session.currentline, QStringLiteral("3,1,1304,500\r\n4,2,7,9\r\n"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("i Download 100% Successful")});

    // viewGlobal reads these 14 bytes at 0x0642 in one frame (length 0E) and names them GENB
    // through CTENB, with values 1 to 13.
    board.writeMemory(0x0642, hexBytes("01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E"));
    board.clearLog();
    session.viewGlobal(QStringLiteral("1/2/26  10:00"));
    EXPECT_EQ(session.currentline,
              QStringLiteral("Global Data  1/2/26  10:00\r\n\r\nGENB = 1\r\nRENB = 2\r\nGBRD_CNT = 3\r\n"
                             "G_PROCESS = 4\r\nG_HOLD = 5\r\nG_TIMER = 6\r\nGLOBAL_ACK = 7\r\nGTOUT = 8\r\n"
                             "GBRD_CNTER = 9\r\nRCNT = 10\r\nCOM_HOLD = 11\r\nCOM_TIMER = 12\r\nCTENB = 13\r\n"
                             "GLC_ENB = 1\r\nGLC_STARTPOS = 58850\r\n\r\n3,1,1304,500\r\n4,2,7,9\r\n"));
    EXPECT_EQ(board.requests()[0], hexBytes("05 01 39 03 06 42 0E 9B 03"));
    EXPECT_EQ(board.requests().size(), 5);

    board.clearLog();
    messages.clear();
    session.clearGlobal(true);
    frames = board.requests();
    ASSERT_EQ(frames.size(), 100);
    // The Extended Mode global clear writes 100 six-byte entries, starting at 0x07E8. The length
    // 09 is one length byte, two address bytes and six data bytes.
    EXPECT_EQ(frames[0].left(7), hexBytes("05 01 3C 09 09 07 E8"));
    EXPECT_EQ(messages, QStringList{QStringLiteral("i Download 100% Successful")});
    session.clearGlobal(false);
    session.viewGlobal(QString());
    EXPECT_TRUE(session.currentline.endsWith(QStringLiteral("GLC_STARTPOS = 58850\r\n\r\n")));
}

// Replies of any content: no crash, no endless listing, a clear message
// when reads fail.
TEST(LogicSessionRobustness, DamagedReplies)
{
    // A fixed seed keeps the 3000 runs repeatable. Replies are random bytes. A quarter of them are
    // cut to a random length of 0 to r, one in ten is not attempted, and one in three fails.
    QRandomGenerator rng(111);
    for (int i = 0; i < 3000; ++i) {
        int calls = 0;
        LogicSession s([&](int, const std::vector<std::uint8_t>&, int r) {
            ++calls;
            std::vector<int> reply(r);
            for (int& v : reply)
                v = rng.bounded(256);
            if (rng.bounded(4) == 0)
                reply.resize(rng.bounded(r + 1));
            return ExchangeResult{rng.bounded(10) != 0, rng.bounded(3) != 0, reply};
        });
        QStringList shown;
        s.message = [&](const QString& t, bool) { shown << t; };
        if (i % 2)
            s.viewProgram();
        else
            s.viewGlobal(QString());
        // The bound allows five tries for each of 102 reads.
        EXPECT_LE(calls, 5 * 102);
        EXPECT_LE(shown.size(), 1);
    }
}
