// Splitting the module's replies into the "Current Settings" fields, from
// tables of received bytes; and a few thousand damaged replies.

#include "recordinghost.h"

#include <gtest/gtest.h>

#include <random>

namespace tvx::expander {
namespace {

using Host = test::RecordingHost;

class ReplyParsing : public ::testing::Test {
protected:
    void feed(const QByteArray& b)
    {
        p.dataIn(b);
        p.parseLines();
    }
    Host host;
    ReplyParser p{host};
};

TEST_F(ReplyParsing, QtvOnlyReportFillsTheFourBoxes)
{
    host.only = true;
    feed("192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
    EXPECT_EQ(host.text[Field::IpAddress], "192.0.2.5");
    EXPECT_EQ(host.text[Field::NetMask], "255.255.255.0");
    EXPECT_EQ(host.text[Field::Gateway], "192.0.2.1");
    EXPECT_EQ(host.text[Field::Port], "10001");
    EXPECT_EQ(host.statuses, QStringList({"Receiving Data", "Ip Address Received", "Network Mask Received",
                                          "Gateway Received", "Port Received ",
                                          "Port Received Transfer Complete"}));
    EXPECT_EQ(host.messages, QStringList({"Data Sent And Port Received Transfer Complete"}));
    EXPECT_EQ(host.enabled, 1);
    EXPECT_EQ(p.lineCount(), 0);
    EXPECT_EQ(p.parsePos(), 1);
    // No send before it: the report stays in the raw data.
    EXPECT_EQ(p.raw(), "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
}

TEST_F(ReplyParsing, TransferLengthFollowsTheBoxesAsLinesArrive)
{
    struct Case {
        bool only, mac;
        int lines;
        const char* done;
    };
    const Case cases[] = {
        {true, false, 4, "Port Received Transfer Complete"},
        {true, true, 4, "Port Received Transfer Complete"},
        {false, true, 6, "Mac Address Received Transfer Complete"},
        {false, false, 9, "TCP IP Enable Received Transfer Complete"},
    };
    for (const Case& c : cases) {
        Host h;
        h.only = c.only;
        h.mac = c.mac;
        ReplyParser q(h);
        for (int i = 1; i <= c.lines; ++i) {
            EXPECT_EQ(h.enabled, 0) << c.lines << " line " << i;
            q.dataIn(QByteArray::number(i) + "\r");
            q.parseLines();
        }
        EXPECT_EQ(h.enabled, 1) << c.lines;
        EXPECT_EQ(h.statuses.last(), c.done);
        EXPECT_EQ(h.messages, QStringList({QStringLiteral("Data Sent And ") + c.done}));
        if (c.lines == 6) {
            EXPECT_EQ(h.text[Field::MacAddress], "6");
        }
    }
    // "QTV Only" checked after the fourth line: the transfer runs on to 9.
    feed("1\r2\r3\r4\r");
    host.only = true;
    feed("5\r6\r7\r8\r");
    EXPECT_EQ(host.enabled, 0);
    feed("9\r");
    EXPECT_EQ(host.enabled, 1);
}

TEST_F(ReplyParsing, FullReportStoresEachRow)
{
    feed("10.0.0.9 \r255.0.0.0\r\r4000\r 12 \r1\r00-20-4A-01-02-03\r 19200\r2\r");
    EXPECT_EQ(host.text[Field::IpAddress], "10.0.0.9 "); // as received
    EXPECT_EQ(host.text[Field::Gateway], "");            // a lone CR
    EXPECT_EQ(host.text[Field::Zone], "12");              // blanks removed
    EXPECT_EQ(host.text[Field::MacAddress], "00-20-4A-01-02-03");
    EXPECT_EQ(host.text[Field::PortBaud], "19200");
    EXPECT_TRUE(host.check[Field::ZoneEnable]);
    EXPECT_FALSE(host.check[Field::TcpIpEnable]); // 2 is not 1
    EXPECT_EQ(host.statuses.mid(5, 4), QStringList({"Zone Number Received", "Zone Enable Received ",
                                                    "Mac Address Received ", "Service Port Baud Rate Received"}));
}

TEST_F(ReplyParsing, CharacterFilterAndCheckValues)
{
    struct Case {
        QByteArray line6; // the zone-enable line, read as a check box
        bool checked;
    };
    const Case cases[] = {{"1", true}, {"0", false}, {"2", false}, {" 1", true},
                          {"1.0", true}, {"abc", false}, {"1{}", true}};
    for (const Case& c : cases) {
        Host h;
        ReplyParser q(h);
        q.dataIn("A\r\nABC{}\r\x01" "G\x7f\xe9\r\r\r" + c.line6 + "\r");
        q.parseLines();
        EXPECT_EQ(h.text[Field::IpAddress], "A");
        EXPECT_EQ(h.text[Field::NetMask], "ABC"); // line feed and braces dropped
        EXPECT_EQ(h.text[Field::Gateway], "G");
        EXPECT_EQ(h.check[Field::ZoneEnable], c.checked) << c.line6.constData();
    }
}

TEST_F(ReplyParsing, ExtraEmptyLineShiftsEveryField)
{
    host.only = true;
    feed("\r192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r");
    EXPECT_EQ(host.text[Field::NetMask], "192.0.2.5");
    EXPECT_EQ(host.text[Field::Port], "192.0.2.1");
    EXPECT_EQ(host.enabled, 1);
    // The port number becomes the first line of the next transfer.
    EXPECT_EQ(host.text[Field::IpAddress], "10001");
    EXPECT_EQ(p.lineCount(), 1);
}

TEST_F(ReplyParsing, LinesSplitAcrossBursts)
{
    host.only = true;
    for (const char* piece : {"192.0", ".2.5\r255.255.2", "55.0\r192.0.2.1", "\r1000", "1\r"})
        feed(piece);
    EXPECT_EQ(host.text[Field::NetMask], "255.255.255.0");
    EXPECT_EQ(host.text[Field::Port], "10001");
    EXPECT_EQ(host.enabled, 1);
}

TEST_F(ReplyParsing, AfterASendTheCompletionDropsTheRestOfTheBurst)
{
    host.only = true;
    p.startSend();
    feed("1.1.1.1\r2.2.2.2\r3.3.3.3\r4\rtrailing\r");
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(p.raw(), "");
    EXPECT_EQ(p.currentLine(), "");
    EXPECT_EQ(host.text[Field::IpAddress], "1.1.1.1"); // "trailing" went nowhere
}

TEST_F(ReplyParsing, WithoutASendSplitLinesAreNotSplitAgain)
{
    host.only = true;
    feed("1.1.1.1\r2.2.2.2\r3.3.3.3\r4\r5.5.5.5\r");
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.text[Field::IpAddress], "5.5.5.5"); // the next transfer's first line
    feed("6\r7\r8\r");
    EXPECT_EQ(host.messages.size(), 2);
    EXPECT_EQ(host.text[Field::Port], "8");
    // A later report is split from its own first line.
    feed("9.9.9.9\r");
    EXPECT_EQ(host.text[Field::IpAddress], "9.9.9.9");
    EXPECT_EQ(host.messages.size(), 2);
    feed("10\r11\r12\r");
    // A module that keeps reporting: each report completes once, and the
    // raw data does not grow without end.
    for (int n = 0; n < 200; ++n)
        feed("192.168.100.200\r255.255.255.0\r192.168.100.1\r" + QByteArray::number(n) + "\r");
    EXPECT_EQ(host.messages.size(), 203);
    EXPECT_EQ(host.text[Field::Port], "199");
    EXPECT_LT(p.raw().size(), 2100);
}

TEST_F(ReplyParsing, MoreThanAHundredCharactersEmptyTheRawData)
{
    host.only = true;
    feed(QByteArray(60, 'a') + "\r" + QByteArray(45, 'b'));
    EXPECT_EQ(p.raw(), ""); // position 101 reached
    EXPECT_EQ(p.parsePos(), 101);
    EXPECT_EQ(host.text[Field::IpAddress], QString(60, 'a'));
    // Nothing more is split until a restart.
    feed("\r3\r4\r");
    EXPECT_EQ(host.text.count(Field::NetMask), 0u);
    EXPECT_EQ(host.statuses.last(), "Receiving Data");
    EXPECT_EQ(host.enabled, 0);
    p.startSend();
    feed("1\r2\r3\r4\r");
    EXPECT_EQ(host.enabled, 1);
}

TEST_F(ReplyParsing, SendAndResetStartAFreshTransfer)
{
    host.only = true;
    feed("1.1.1.1\r2.2.2.2\rpart");
    p.startSend(); // the module cut its report short
    feed("a\rb\rc\rd\r");
    EXPECT_EQ(host.text[Field::IpAddress], "a"); // not "parta", not in a later field
    EXPECT_EQ(host.enabled, 1);

    feed("x\rhalf");
    p.reset();
    EXPECT_EQ(p.raw(), "");
    EXPECT_EQ(p.lineCount(), 0);
    feed("1\r2\r3\r4\r");
    EXPECT_EQ(host.text[Field::IpAddress], "1");
    EXPECT_EQ(host.enabled, 2);
    EXPECT_TRUE(p.sendFlag()); // reset leaves it
}

TEST_F(ReplyParsing, ResetWhileTheCompletionMessageIsUpEndsTheRun)
{
    host.only = true;
    host.duringMessage = [this] { p.reset(); };
    feed("1\r2\r3\r4\r5\r6\r");
    EXPECT_EQ(host.messages.size(), 1);
    EXPECT_EQ(host.text[Field::IpAddress], "1"); // 5 and 6 were not split
    EXPECT_EQ(p.lineCount(), 0);
    EXPECT_EQ(p.raw(), "");
}

// Damaged replies: random bytes, truncated and mutated reports, in random
// bursts and with the boxes changing. The parser never runs past its window,
// never keeps more than 9 lines in a transfer and stores only the kept
// characters.
TEST(ReplyRobustness, DamagedRepliesKeepTheParserSound)
{
    std::mt19937 rng(25);
    const QByteArray valid = "192.0.2.5\r255.255.255.0\r192.0.2.1\r10001\r 7 \r1\r00-20-4A-12-34-56\r9600\r1\r";
    for (int round = 0; round < 3000; ++round) {
        Host h;
        h.only = rng() % 3 == 0;
        h.mac = rng() % 2 == 0;
        ReplyParser q(h);
        if (rng() % 2)
            q.startSend();
        QByteArray in;
        switch (round % 3) {
        case 0:
            for (int i = int(rng() % 400); i > 0; --i)
                in.append(char(rng() % 256));
            break;
        case 1:
            in = valid.left(int(rng() % (valid.size() + 1)));
            break;
        default:
            in = valid + valid;
            for (int i = int(rng() % 8); i >= 0; --i)
                in[int(rng() % in.size())] = char(rng() % 256);
            break;
        }
        for (qsizetype at = 0; at < in.size();) {
            const qsizetype n = 1 + rng() % 40;
            q.dataIn(in.mid(at, n));
            q.parseLines();
            at += n;
            if (rng() % 10 == 0)
                h.only = !h.only;
            ASSERT_LE(q.lineCount(), 9);
            ASSERT_LE(q.parsePos(), ReplyParser::kWindow + 1);
            ASSERT_LE(q.currentLine().size(), ReplyParser::kWindow);
        }
        for (const auto& [f, t] : h.text)
            for (QChar c : t)
                ASSERT_TRUE(c.unicode() >= 32 && c.unicode() <= 122);
        ASSERT_EQ(h.messages.size(), h.enabled);
    }
}

} // namespace
} // namespace tvx::expander
