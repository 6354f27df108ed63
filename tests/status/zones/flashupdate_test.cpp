// The firmware update's frame sequence against the simulated zone box,
// through the link, frames byte for byte.

#include "status/zones/flashupdate.h"
#include "status/zones/linkchannel.h"
#include "status/zones/zonefixture.h"
#include "support/carrierswitch.h"
#include "support/specialfiles.h"

#include <memory>
#include <optional>

#include <random>

using namespace tvx;
using namespace tvx::zones;
using namespace tvx::test;

namespace {

constexpr int kBox = 5;

int countOf(const std::vector<ShownDialog>& shown, const QString& text)
{
    int n = 0;
    for (const ShownDialog& d : shown)
        n += d.text == text ? 1 : 0;
    return n;
}

class FlashTest : public ZoneBoxTest {
protected:
    void SetUp() override
    {
        ZoneBoxTest::SetUp();
        board->setAddress(kBox);
        timedate().address = kBox;
    }

    FlashSettings settings(const QString& path, int cpu, const QString& installed) const
    {
        FlashSettings s;
        s.flashfile = path;
        s.fileprefix = path.left(path.size() - 8);
        s.cpunum = cpu;
        (cpu == 1 ? s.cpu1ver : s.cpu2ver) = installed;
        s.address = QString::number(kBox);
        return s;
    }
    FlashOutcome run(const FlashSettings& s)
    {
        board->clearLog();
        LinkChannel channel;
        FlashUpdate u(channel, s);
        const FlashOutcome o = u.run();
        log = u.log();
        blockcnt = u.blockcnt();
        return o;
    }
    // Blocks of the 243 frames, in order.
    QList<int> writtenBlocks() const
    {
        QList<int> out;
        for (const QByteArray& f : framesOf(243))
            out.append(static_cast<std::uint8_t>(f[4]));
        return out;
    }
    // A frame to the box as it goes on the wire (the board's frame builder).
    QByteArray wire(int cmd, const QByteArray& data) const
    {
        boardsim::Request r;
        r.address = kBox;
        r.cmd = cmd;
        return board->replyFrame(r, data);
    }

    QString log;
    QString blockcnt;
};

// The box refuses the first send of pair 2 and every send of pair 5.
void refusePair2OnceAndPair5Always(boardsim::Board& board)
{
    const boardsim::Handler load = *board.commands().find(242);
    auto pair2 = std::make_shared<int>(0);
    board.commands().add(242, [load, pair2](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        if (r.data.size() == 4 && (r.data[1] == 5 || (r.data[1] == 2 && (*pair2)++ == 0)))
            return boardsim::Board::nak();
        return load(b, r);
    });
}

} // namespace

TEST_F(FlashTest, FullUpdateSendsEveryBlockOfTheSendRange)
{
    // CPU 2 at 2106: blocks 0-175.
    const QByteArray fw = firmwareBytes(176 * 64, 7);
    const FlashOutcome o = run(settings(writeFirmware("2107", fw), 2, "2106"));
    EXPECT_TRUE(o.succeeded()) << log.toStdString();

    // The installed version is read again before the first frame.
    EXPECT_EQ(framesOf(131), QList<QByteArray>{wire(131, {})});
    ASSERT_EQ(framesOf(240).size(), 1);
    EXPECT_EQ(framesOf(240)[0], bytesOf({0x05, 0x05, 0xF0, 0x04, 0x02, 0x02, 0x02, 0x02, 0x09, 0x03}));
    EXPECT_EQ(framesOf(241), QList<QByteArray>{wire(241, {})});
    EXPECT_EQ(framesOf(242).size(), 176 * 32);
    EXPECT_EQ(framesOf(243).size(), 176);
    EXPECT_EQ(framesOf(244), QList<QByteArray>{wire(244, {})});
    EXPECT_EQ(framesOf(245), QList<QByteArray>{wire(245, {})});
    // Pair 31 of block 175: the block, the pair and the image's two bytes.
    const int at = 175 * 64 + 62;
    EXPECT_EQ(framesOf(242).last(),
              wire(242, bytesOf({175, 31, std::uint8_t(fw[at]), std::uint8_t(fw[at + 1])})));
    EXPECT_EQ(framesOf(243).last(), wire(243, bytesOf({175})));
    // The order on the box: version read, start, confirm, 32 pairs and a
    // write a block, checksum, end.
    const QList<QByteArray> all = board->requests();
    ASSERT_EQ(all.size(), 5 + 176 * 33);
    EXPECT_EQ(std::uint8_t(all[0][2]), 131);
    EXPECT_EQ(std::uint8_t(all[1][2]), 240);
    EXPECT_EQ(std::uint8_t(all[2][2]), 241);
    EXPECT_EQ(std::uint8_t(all[3 + 32][2]), 243);
    EXPECT_EQ(std::uint8_t(all[all.size() - 2][2]), 244);
    EXPECT_EQ(box->flash[2].left(176 * 64), fw);
    EXPECT_EQ(box->completed, 1);

    long long sum = 0;
    for (char c : fw)
        sum += std::uint8_t(c);
    const QString fileSum = QStringLiteral("%1").arg(sum % 65536, 4, 16, QLatin1Char('0')).toUpper();
    for (const char* line :
         {"File Name:  ", "Building File Image\r\n", "File Image1 Built\r\n\r\n",
          "Sending File To CPU: 2  Board Address: 5\r\n", "Send VAV FLASH Start Command\r\n",
          "VAV FLASH Start Command Successful\r\nSend VAV FLASH Confirm Command\r\nFirmware Revision:  "
          "2.1.0.6\r\n"
          "VAV FLASH Confirm Command Successful\r\n\r\nWriting Block: 175 To Flash Please Wait ! \r\n"
          "Block: 175 of 175 Blocks Complete: \r\n\r\nALL BLOCKS HAVE BEEN SENT  File Checksum: ",
          "Read VAV FLASH Checksum Command\r\nFirmware Checksum:  ",
          "VAV FLASH Checksum Command Successful\r\n",
          "Checksum Passed Value = 0000\r\nSend VAV FLASH End Command\r\nVAV FLASH End Command Successful\r\n"
          "VAV FLASH DOWNLOAD 100% SUCCESSFUL\r\n\r\nFlash Update Complete !!! \r\n\r\n"})
        EXPECT_TRUE(log.contains(QString::fromLatin1(line))) << line << "\n" << log.toStdString();
    EXPECT_TRUE(log.startsWith("Flash Update     "));
    EXPECT_TRUE(log.contains("File Checksum: " + fileSum + "\r\n"));
    // Only the latest block's progress stays.
    EXPECT_FALSE(log.contains("Block: 174 of"));
    EXPECT_EQ(countOf(Dialogs::shown(), "VAV FLASH DOWNLOAD 100% SUCCESSFUL"), 1);
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Information);
    EXPECT_EQ(o.flashFailed, FlashOutcome::FailedBox::ClearAndDisable);
}

struct OptimumCase {
    int cpu;
    const char* installed; // the box's version
    int boxVersion;
    int blocks;               // image size in blocks
    std::vector<int> changed; // blocks that differ from the installed version
    std::vector<int> written; // blocks sent
    const char* count;        // "Sending: n Blocks of Data"
};

TEST_F(FlashTest, OptimumUpdateSendsTheChangedBlocksAndTheFixedOne)
{
    const OptimumCase cases[] = {
        {2, "2106", 0x2106, 176, {3, 100}, {3, 100, 175}, "2"},
        {1, "1302", 0x1302, 256, {60}, {60, 88}, "2"},
        // 2300-2499 compares block 255 too and counts it, but never sends it.
        {2, "2350", 0x2350, 256, {130, 255}, {128, 130}, "2"},
        {1, "1205", 0x1205, 224, {}, {223}, ""},
    };
    for (const OptimumCase& c : cases) {
        SCOPED_TRACE(c.installed);
        const QByteArray old = firmwareBytes(c.blocks * 64, 2);
        QByteArray fw = old;
        for (int b : c.changed)
            fw[b * 64 + 17] = char(fw[b * 64 + 17] ^ 0x5A);
        const QString version = QString::fromLatin1(c.installed);
        writeFirmware(version, old);
        const QString path = writeFirmware(QString::number(version.toInt() + 1), fw);
        box->version[c.cpu] = c.boxVersion;
        box->flash[std::size_t(c.cpu)].replace(0, old.size(), old);
        FlashSettings s = settings(path, c.cpu, {});
        s.optimum = true;
        const FlashOutcome o = run(s);
        EXPECT_TRUE(o.succeeded()) << log.toStdString();
        EXPECT_EQ(framesOf(131).size(), 1);
        EXPECT_EQ(c.cpu == 1 ? o.cpu1ver : o.cpu2ver, version);
        EXPECT_EQ(blockcnt, QString::fromLatin1(c.count));
        EXPECT_TRUE(log.contains("Sending: " + blockcnt + " Blocks of Data\r\n\r\n"));
        EXPECT_TRUE(log.contains("File Image 2:  " + fwFile(version + ".hex") + "\r\n"));
        QList<int> expected(c.written.begin(), c.written.end());
        EXPECT_EQ(writtenBlocks(), expected);
        EXPECT_EQ(framesOf(242).size(), 32 * expected.size());
        const BlockRange r = blockRange(c.cpu, version);
        EXPECT_EQ(box->flash[std::size_t(c.cpu)].mid(r.sendFirst * 64, (r.sendLast - r.sendFirst + 1) * 64),
                  fw.mid(r.sendFirst * 64, (r.sendLast - r.sendFirst + 1) * 64));
        EXPECT_TRUE(log.contains("Checksum Passed Value = 0000"));
    }
}

TEST_F(FlashTest, BoxThatNeverAcknowledgesTheStart)
{
    box->silence(240, 1000);
    const FlashOutcome o = run(settings(writeFirmware("2107", firmwareBytes(64, 1)), 2, ""));
    EXPECT_EQ(o.flasherr, 4);
    const QByteArray start = bytesOf({0x05, 0x05, 0xF0, 0x04, 0x02, 0x02, 0x02, 0x02, 0x09, 0x03});
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(131, {})} + QList<QByteArray>(11, start));
    EXPECT_TRUE(log.endsWith("Send VAV FLASH Start Command\r\nFlash Start Command Failed\r\n"));
    ASSERT_FALSE(Dialogs::shown().empty());
    EXPECT_EQ(Dialogs::shown().back().text, "VAV FLASH DOWNLOAD FAILED");
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
    EXPECT_FALSE(form6().flashmode);
}

struct FailCase {
    const char* what;
    std::function<void(boardsim::ZoneFlash&)> fault;
    int code;
    int lastCmd; // the last command the box received
};

TEST_F(FlashTest, AFailedStepStopsTheSequence)
{
    // Installed version unknown: only block 0 is sent (and summed by the box).
    // Many unanswered frames: a faster clock (nothing here counts frames).
    setTimeScale(0.02);
    box->version[2] = 0;
    const FailCase cases[] = {
        {"confirm never answered", [](boardsim::ZoneFlash& z) { z.silence(241, 21); }, 5, 241},
        {"confirm answered only the 21st time", [](boardsim::ZoneFlash& z) { z.silence(241, 20); }, 5, 241},
        {"pair answered only the 21st time", [](boardsim::ZoneFlash& z) { z.silence(242, 20); }, 7, 242},
        {"write never answered", [](boardsim::ZoneFlash& z) { z.silence(243, 21); }, 8, 243},
        {"checksum never answered", [](boardsim::ZoneFlash& z) { z.silence(244, 21); }, 9, 244},
        {"end never answered", [](boardsim::ZoneFlash& z) { z.silence(245, 21); }, 10, 245},
        {"a pair answered the second time", [](boardsim::ZoneFlash& z) { z.silence(242, 1); }, 0, 245},
    };
    const QString path = writeFirmware("2107", firmwareBytes(64, 1));
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clear();
        c.fault(*box);
        const FlashOutcome o = run(settings(path, 2, ""));
        EXPECT_EQ(o.flasherr, c.code);
        EXPECT_EQ(std::uint8_t(board->requests().last()[2]), c.lastCmd);
        if (c.code != 0) {
            EXPECT_TRUE(log.contains(flashErrorText(c.code) + "\r\n")) << log.toStdString();
            EXPECT_EQ(Dialogs::shown().back().text, "VAV FLASH DOWNLOAD FAILED");
        }
    }
}

TEST_F(FlashTest, ConfirmWithAnotherCpuStopsBeforeAnyBlock)
{
    box->cpuMismatch = true;
    const FlashOutcome o = run(settings(writeFirmware("2107", firmwareBytes(176 * 64, 1)), 2, "2106"));
    EXPECT_EQ(o.flasherr, 6);
    EXPECT_TRUE(log.endsWith("Send VAV FLASH Confirm Command\r\nFirmware Revision:  2.1.0.6\r\n"
                             "Flash Confirm Command CPU MisMatch\r\n"));
    EXPECT_TRUE(framesOf(242).isEmpty());
}

TEST_F(FlashTest, PairThatFailsInBlock60)
{
    // CPU 1 at 1205: blocks 0-223.
    box->silence(242, 21, 60);
    const FlashOutcome o = run(settings(writeFirmware("1206", firmwareBytes(224 * 64, 4)), 1, "1205"));
    EXPECT_EQ(o.flasherr, 7);
    EXPECT_EQ(writtenBlocks().size(), 60);
    const QList<QByteArray> pairs = framesOf(242);
    EXPECT_EQ(pairs.size(), 60 * 32 + 21);
    EXPECT_EQ(std::uint8_t(pairs.last()[4]), 60);
    EXPECT_EQ(std::uint8_t(pairs.last()[5]), 0);
    EXPECT_TRUE(framesOf(244).isEmpty());
    EXPECT_TRUE(framesOf(245).isEmpty());
    // Once from the transfer, once from the driver after it.
    EXPECT_EQ(log.count("Flash Load Block Command Failed\r\n"), 2);
    EXPECT_TRUE(log.contains("Block: 59 of 223 Blocks Complete: "));
}

// A zone box busy 1.325 reply waits with the first pair, one frame at a
// time, that refuses the first send of the second pair, on each carrier:
// the first pair's retry is answered by its first try's acknowledgement,
// the retry's own comes after that, and the refused pair is sent again.
class BusyBoxFlash : public FlashTest, public ::testing::WithParamInterface<LinkKind> {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        // A pair's reply wait (1 s on the serial line in flash mode, 4 s over
        // TCP) lasts 800 ms: the retry's own acknowledgement comes more than
        // a quarter of a reply wait before the next pair may go, ample on a
        // busy machine.
        setTimeScale(0.8 / pairWait());
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, GetParam()));
    }
    void TearDown() override
    {
        carrier.reset();
        FlashTest::TearDown();
    }

    double pairWait() const { return GetParam() == LinkKind::Serial ? 1.0 : 4.0; }

    std::optional<CarrierSwitch> carrier;
};

TEST_P(BusyBoxFlash, APairTheBoxRefusedIsSentAgain)
{
    box->version[2] = 0x2000; // a version of one block
    const QByteArray fw = firmwareBytes(64, 3);
    const double wait = pairWait();
    // Every reply takes a twentieth of a reply wait; the first pair 1.325
    // reply waits in all.
    board->setReplyDelay(0.05 * wait);
    board->setOneAtATime(true);
    board->addRule({242, bytesOf({0, 0, std::uint8_t(fw[0]), std::uint8_t(fw[1])}), 1.275 * wait});
    const boardsim::Handler load = *board->commands().find(242);
    int pair1 = 0;
    board->commands().add(242, [load, &pair1](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        if (r.data.size() == 4 && r.data[1] == 1 && pair1++ == 0)
            return boardsim::Board::nak();
        return load(b, r);
    });
    const FlashOutcome o = run(settings(writeFirmware("2001", fw), 2, "2000"));
    EXPECT_TRUE(o.succeeded()) << log.toStdString();
    int sends = 0;
    for (const QByteArray& f : framesOf(242))
        sends += std::uint8_t(f[5]) == 1 ? 1 : 0;
    EXPECT_EQ(sends, 2);
    EXPECT_EQ(framesOf(242).size(), 32 + 2);
    EXPECT_EQ(box->flash[2].left(64), fw);
}

// A box that takes 1.05 reply waits over each frame, one at a time, refuses
// pair 2 once and pair 5 on every frame: the update is named failed (pair 5
// never takes pair 4's acknowledgement, nor pair 6 pair 5's refusal).
TEST_P(BusyBoxFlash, APairASlowBoxRefusesOnEveryFrameIsNamedFailed)
{
    box->version[2] = 0x2000; // a version of one block
    const QByteArray fw = firmwareBytes(64, 3);
    board->setReplyDelay(1.05 * pairWait());
    board->setOneAtATime(true);
    refusePair2OnceAndPair5Always(*board);
    const FlashOutcome o = run(settings(writeFirmware("2001", fw), 2, "2000"));
    EXPECT_FALSE(o.succeeded()) << log.toStdString();
    for (const QByteArray& f : framesOf(242))
        EXPECT_LE(std::uint8_t(f[5]), 5) << "no pair goes after the refused one";
}

INSTANTIATE_TEST_SUITE_P(Carriers, BusyBoxFlash, ::testing::Values(LinkKind::Serial, LinkKind::Tcp, LinkKind::Gateway),
                         [](const ::testing::TestParamInfo<LinkKind>& i) {
                             return i.param == LinkKind::Serial ? std::string("Serial")
                                    : i.param == LinkKind::Tcp  ? std::string("Tcp")
                                                                : std::string("Gateway");
                         });

namespace {

// A box that takes longer than the reply wait over each frame, one frame at
// a time: from `least` to `most` reply waits, drawn for each frame from a
// fixed sequence.
struct SlowBoxCase {
    const char* name;
    LinkKind kind;
    double least;
    double most;
    bool lostAck = false; // the first acknowledgement of pair 1 is lost
};
void PrintTo(const SlowBoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class SlowBoxFlash : public FlashTest, public ::testing::WithParamInterface<SlowBoxCase> {
protected:
    void SetUp() override
    {
        FlashTest::SetUp();
        // A pair's reply wait lasts 300 ms on every carrier.
        setTimeScale(0.3 / pairWait());
        ASSERT_TRUE(CarrierSwitch::useAlone(carrier, *board, GetParam().kind));
    }
    void TearDown() override
    {
        carrier.reset();
        FlashTest::TearDown();
    }

    double pairWait() const { return GetParam().kind == LinkKind::Serial ? 1.0 : 4.0; }

    std::optional<CarrierSwitch> carrier;
};

} // namespace

// The box refuses pair 2 once and pair 5 on every frame (and may lose
// pair 1's first acknowledgement): pair 5 is sent 21 times and named
// failed, never answered by pair 4's acknowledgement, and no pair after it
// goes out.
TEST_P(SlowBoxFlash, APairRefusedOnEveryFrameIsNamedFailed)
{
    const SlowBoxCase& c = GetParam();
    box->version[2] = 0x2000; // a version of one block
    const QByteArray fw = firmwareBytes(64, 3);
    const double wait = pairWait();
    board->setOneAtATime(true);
    board->setReplyDelay(c.least * wait);
    if (c.most > c.least) {
        boardsim::ReplyRule spread; // every frame of every command
        std::mt19937 draw(80);
        for (int i = 0; i < 97; ++i)
            spread.jitter.push_back((c.most - c.least) * wait * (double(draw()) / 4294967296.0));
        board->addRule(spread);
    }
    if (c.lostAck) {
        boardsim::ReplyRule lost;
        lost.cmd = 242;
        lost.data = bytesOf({0, 1, std::uint8_t(fw[2]), std::uint8_t(fw[3])});
        lost.lose = 1;
        board->addRule(lost);
    }
    refusePair2OnceAndPair5Always(*board);
    const FlashOutcome o = run(settings(writeFirmware("2001", fw), 2, "2000"));
    EXPECT_EQ(o.flasherr, 7) << log.toStdString();
    EXPECT_EQ(log.count("Flash Load Block Command Failed\r\n"), 2);
    EXPECT_FALSE(log.contains("VAV FLASH DOWNLOAD 100% SUCCESSFUL"));
    EXPECT_EQ(countOf(Dialogs::shown(), "VAV FLASH DOWNLOAD 100% SUCCESSFUL"), 0);
    EXPECT_EQ(countOf(Dialogs::shown(), "VAV FLASH DOWNLOAD FAILED"), 1);
    QMap<int, int> sends;
    for (const QByteArray& f : framesOf(242))
        ++sends[std::uint8_t(f[5])];
    EXPECT_EQ(sends.value(5), 21);
    EXPECT_GE(sends.value(2), 2);
    EXPECT_GE(sends.value(1), c.lostAck ? 2 : 1);
    EXPECT_EQ(sends.lastKey(), 5) << "no pair goes after the refused one";
    // Pairs 0-4 are in the box's page as the file holds them.
    EXPECT_EQ(box->page.left(10), fw.left(10));
    EXPECT_TRUE(framesOf(243).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Boxes, SlowBoxFlash,
                         ::testing::Values(SlowBoxCase{"SerialRandom100To160", LinkKind::Serial, 1.0, 1.6},
                                           SlowBoxCase{"TcpRandom100To160", LinkKind::Tcp, 1.0, 1.6},
                                           SlowBoxCase{"GatewayRandom100To160", LinkKind::Gateway, 1.0, 1.6},
                                           SlowBoxCase{"Serial140AfterALostAck", LinkKind::Serial, 1.4, 1.4, true},
                                           SlowBoxCase{"Tcp160", LinkKind::Tcp, 1.6, 1.6},
                                           SlowBoxCase{"Gateway200", LinkKind::Gateway, 2.0, 2.0}),
                         [](const ::testing::TestParamInfo<SlowBoxCase>& i) { return std::string(i.param.name); });

TEST_F(FlashTest, ChecksumMismatch)
{
    box->checksumSkew = 1;
    box->version[2] = 0;
    FlashSettings s = settings(writeFirmware("2107", firmwareBytes(64, 1)), 2, "0000");
    s.optimum = true; // with no version to compare with, a full update
    s.flashFailed = true;
    const FlashOutcome o = run(s);
    EXPECT_EQ(o.flasherr, 11);
    EXPECT_TRUE(log.contains("Cpu 2 Version 0000 Invalid Optimize disabled\r\n"));
    EXPECT_TRUE(framesOf(131).isEmpty()); // "Flash Failed" ticked: the versions read before
    EXPECT_TRUE(log.contains("VAV FLASH Checksum Command Successful\r\nChecksum Failed Value = 0001\r\n"));
    EXPECT_TRUE(framesOf(245).isEmpty());
    ASSERT_GE(Dialogs::shown().size(), 2u);
    const auto& shown = Dialogs::shown();
    EXPECT_EQ(shown[shown.size() - 2].text, "Checksum Failed Please Try Again");
    EXPECT_EQ(shown[shown.size() - 2].icon, MsgIcon::Exclamation);
    EXPECT_EQ(shown.back().text, "VAV FLASH DOWNLOAD FAILED");
    EXPECT_FALSE(o.optimum);
    EXPECT_EQ(o.flashFailed, FlashOutcome::FailedBox::TickAndEnable);
}

struct FileCase {
    const char* what;
    QByteArray content; // empty: no file
    int code;           // the format code, or 0 for a refusal
    const char* message;
};

TEST_F(FlashTest, FilesAreCheckedBeforeAnyFrame)
{
    QByteArray badSum = hexText(firmwareBytes(176 * 64, 3));
    badSum[badSum.indexOf("\r\n") - 1] = badSum[badSum.indexOf("\r\n") - 1] == '0' ? '1' : '0';
    const FileCase cases[] = {
        {"one bad record checksum", badSum, 0,
         "Firmware file 2107.hex refused: record checksum wrong in line 1"},
        {"unknown record type", hexRecord(0, 2, "\x10\x00") + "\r\n:00000001FF\r\n", 3,
         "VAV FLASH DOWNLOAD FAILED"},
        {"no record mark", "00000001FF\r\n", 1, "VAV FLASH DOWNLOAD FAILED"},
        {"extended address", hexRecord(0, 4, "\x00\x00") + "\r\n", 2, "VAV FLASH DOWNLOAD FAILED"},
        {"no end record", hexText(firmwareBytes(176 * 64, 3)).replace(":00000001FF\r\n", ""), 0,
         "Firmware file 2107.hex refused: no end-of-file record"},
        {"missing", {}, 0, " Error = 53    File not found"},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clear();
        const QString path = fwFile("2107.hex");
        QFile::remove(path);
        if (!c.content.isEmpty()) {
            ASSERT_TRUE(writeFile(path, c.content));
        }
        const FlashOutcome o = run(settings(path, 2, "2106"));
        EXPECT_TRUE(board->requests().isEmpty());
        EXPECT_FALSE(o.succeeded());
        EXPECT_EQ(o.flasherr, c.code);
        ASSERT_FALSE(Dialogs::shown().empty());
        EXPECT_EQ(Dialogs::shown().back().text, QString::fromLatin1(c.message));
        EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
        if (c.code != 0) {
            EXPECT_TRUE(log.endsWith("Building File Image\r\n" + flashErrorText(c.code) + "\r\n"));
        }
    }
}

TEST_F(FlashTest, NothingIsSentWithoutTheUsersYes)
{
    Dialogs::queueAnswer(Answer::No);
    const FlashOutcome o = run(settings(writeFirmware("2107", firmwareBytes(176 * 64, 1)), 2, "2106"));
    EXPECT_TRUE(o.stoppedEarly);
    // Only the version read, which the question names the blocks by.
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(131, {})});
    ASSERT_EQ(Dialogs::shown().size(), 1u);
    EXPECT_EQ(Dialogs::shown()[0].text, "Load 2107.hex into CPU 2 of the zone box at address 5?");
    EXPECT_EQ(Dialogs::shown()[0].buttons, MsgButtons::YesNo);
}

TEST_F(FlashTest, OptimumWithoutAUsableInstalledVersion)
{
    const QString path = writeFirmware("2107", firmwareBytes(256 * 64, 1));
    // CPU 2 reports 1234: no compare, a full update of block 0 only.
    box->version[2] = 0x1234;
    FlashSettings s = settings(path, 2, {});
    s.optimum = true;
    FlashOutcome o = run(s);
    EXPECT_TRUE(o.succeeded());
    EXPECT_FALSE(o.optimum);
    EXPECT_TRUE(log.contains("Cpu 2 Version 1234 Invalid Optimize disabled\r\nBuilding File Image"));
    EXPECT_EQ(writtenBlocks(), QList<int>{0});

    // A valid version whose file is missing: the general error, nothing sent
    // after the version read.
    box->version[2] = 0x2106;
    Dialogs::clear();
    o = run(s);
    EXPECT_TRUE(o.stoppedEarly);
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(131, {})});
    EXPECT_EQ(Dialogs::shown().back().text, " Error = 53    File not found");

    // Its file a FIFO: refused at once, the same way.
    ASSERT_TRUE(makeFifo(fwFile("2106.hex")));
    Dialogs::clear();
    board->clearLog();
    o = run(s);
    EXPECT_TRUE(o.stoppedEarly);
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(131, {})});
    EXPECT_EQ(Dialogs::shown().back().text, " Error = 75    Path/File access error: 2106.hex is not a regular file");
}

struct UnknownCase {
    const char* what;
    const char* kept; // the version read before
    bool optimum, flashFailed;
    int versionReads;
    const char* message;
};

TEST_F(FlashTest, NoFlashFrameWhileTheInstalledVersionIsUnknown)
{
    // 21 unanswered version reads: a faster clock.
    setTimeScale(0.02);
    const QString path = writeFirmware("2107", firmwareBytes(176 * 64, 1));
    writeFirmware("2106", firmwareBytes(176 * 64, 2));
    const char* unanswered = "Cpu 2 Version Unknown: the zone box did not answer the version read. "
                             "Flash Update Not Started";
    const UnknownCase cases[] = {
        {"a detected box that does not answer the version read", "2106", false, false, 21, unanswered},
        {"the same, Optimum", "2106", true, false, 21, unanswered},
        {"Flash Failed ticked, no version ever read", "", false, true, 0,
         "Cpu 2 Version Unknown: no version has been read from the zone box. Flash Update Not Started"},
    };
    box->versionAnswered = false;
    for (const UnknownCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clear();
        FlashSettings s = settings(path, 2, QString::fromLatin1(c.kept));
        s.optimum = c.optimum;
        s.flashFailed = c.flashFailed;
        const FlashOutcome o = run(s);
        EXPECT_TRUE(o.stoppedEarly);
        EXPECT_EQ(board->requests(), QList<QByteArray>(c.versionReads, wire(131, {})));
        ASSERT_EQ(Dialogs::shownTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
        EXPECT_TRUE(log.endsWith(QString::fromLatin1(c.message) + "\r\n"));
    }
}

struct PackCase {
    const char* what;
    QByteArray file;
    QByteArray image; // the bytes that start the image; 255 after them
};

TEST_F(FlashTest, RecordsArePackedInFileOrderAndTheRestIsFilledWith255)
{
    // CPU 2 at 2106: blocks 0-175 go out.
    const QByteArray fw = firmwareBytes(176 * 64, 5);
    QByteArray gapped; // 16-byte records; a gap of 32 after the second, and the first not at 0
    for (int i = 0; i < fw.size(); i += 16)
        gapped += hexRecord(0x100 + i + (i >= 32 ? 32 : 0), 0, fw.mid(i, 16)) + "\r\n";
    gapped += ":00000001FF\r\n";
    const QByteArray shortFw = firmwareBytes(100, 6);
    const PackCase cases[] = {
        {"a gap between two data records", gapped, fw},
        {"data that end before the send range", hexText(shortFw), shortFw},
    };
    for (const PackCase& c : cases) {
        SCOPED_TRACE(c.what);
        Dialogs::clear();
        box->flash[2].fill(char(0));
        ASSERT_TRUE(writeFile(fwFile("2107.hex"), c.file));
        const FlashOutcome o = run(settings(fwFile("2107.hex"), 2, "2106"));
        EXPECT_TRUE(o.succeeded()) << log.toStdString();
        QByteArray image = c.image;
        image.append(QByteArray(176 * 64 - image.size(), char(0xFF)));
        // The first block, pair by pair.
        const QList<QByteArray> pairs = framesOf(242);
        ASSERT_EQ(pairs.size(), 176 * 32);
        for (int p = 0; p < 32; ++p)
            EXPECT_EQ(pairs[p], wire(242, bytesOf({0, std::uint8_t(p), std::uint8_t(image[2 * p]),
                                                     std::uint8_t(image[2 * p + 1])})))
                << "pair " << p;
        EXPECT_EQ(box->flash[2].left(176 * 64), image);
        EXPECT_TRUE(log.contains("Checksum Passed Value = 0000"));
    }
}

TEST_F(FlashTest, TheLinkBelongsToTheUpdate)
{
    // A poll that tries its read every millisecond while the update runs.
    ForeignPoll poll(1);
    const FlashOutcome o = run(settings(writeFirmware("2107", firmwareBytes(176 * 64, 1)), 2, "2106"));
    poll.stop();
    EXPECT_TRUE(o.succeeded());
    EXPECT_GT(poll.tries, 10);
    EXPECT_EQ(poll.through, 0);
    EXPECT_TRUE(framesOf(7).isEmpty());
    // Afterwards the line is free again.
    exchange(7, {}, 14);
    EXPECT_FALSE(failed());
}

TEST_F(FlashTest, ResetCpuSendsOneFrame)
{
    LinkChannel channel;
    resetCpu(channel);
    EXPECT_EQ(board->requests(), QList<QByteArray>{wire(137, bytesOf({0}))});
    EXPECT_EQ(box->resets, 1);
}

// A channel whose box answers at random.
class RandomChannel : public FlashChannel {
public:
    explicit RandomChannel(unsigned seed) : rng_(seed) {}
    Reply exchange(int, const std::vector<std::uint8_t>&, int replyLength) override
    {
        Reply r;
        r.failed = rng_() % 4 == 0;
        const int n = int(rng_() % (replyLength + 3));
        for (int i = 0; i < n; ++i)
            r.bytes.push_back(std::uint8_t(rng_()));
        ++frames;
        return r;
    }
    void setFlashMode(bool) override {}
    void wait(double) override {}
    int frames = 0;

private:
    std::mt19937 rng_;
};

TEST_F(FlashTest, DamagedRepliesEndWithACodeNeverACrash)
{
    const QString path = writeFirmware("2107", firmwareBytes(64, 1));
    FlashSettings s = settings(path, 2, "");
    s.optimum = true;
    for (unsigned k = 0; k < 3000; ++k) {
        Dialogs::clear();
        RandomChannel ch(k);
        FlashUpdate u(ch, s);
        const FlashOutcome o = u.run();
        ASSERT_GE(o.flasherr, 0);
        ASSERT_LE(o.flasherr, 11);
        ASSERT_LE(ch.frames, 1 + 21 + 11 + 21 + 33 * 21 + 21 + 21);
        ASSERT_FALSE(Dialogs::shown().empty());
    }
}
