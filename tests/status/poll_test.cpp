// The status window's refresh tick, poll cycles, reads and writes against the
// simulated board through the link: frame logs byte for byte, no window.

#include "app/scaling.h"
#include "boardsim/commands.h"
#include "boardsim/commands_analogout.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_status.h"
#include "common/numtext.h"
#include "link/frameheader.h"
#include "status/livestatus.h"
#include "support/setupfixture.h"

#include <random>

using namespace tvx;
using namespace tvx::test;
using status::LiveStatus;

namespace {

class StatusPoll : public SetupTest {
protected:
    void SetUp() override
    {
        SetupTest::SetUp();
        boardsim::addIosetupCommands(*board);
        boardsim::addStatusCommands(*board);
        form1().btype = 1;
    }

    // Puts the board at a firmware and reads its version once.
    void firmware(int v)
    {
        board->setFirmware(v);
        form1().version_chk();
        ASSERT_EQ(form1().versionValue(), v);
        board->clearLog();
    }
    // The command bytes of the frames the board received.
    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const QByteArray& f : board->requests())
            out.push_back(static_cast<std::uint8_t>(f[2]));
        return out;
    }
    void replace(int cmd, std::function<void()> before)
    {
        const boardsim::Handler old = *board->commands().find(cmd);
        board->commands().add(cmd, [old, before](boardsim::Board& b, const boardsim::Request& r) {
            before();
            return old(b, r);
        });
    }

    LiveStatus live;
};

using Cmds = std::vector<int>;

TEST_F(StatusPoll, OneTickOfAMainBoardByFirmware)
{
    const std::pair<int, Cmds> cases[] = {
        {5, {7, 42, 52, 7, 27, 27, 30}},
        {18, {7, 42, 52, 7, 27, 27, 71, 30, 65}},
        {19, {7, 87, 57, 42, 52, 7, 27, 27, 71, 30, 65}},
        {100, {7, 87, 57, 75, 42, 52, 7, 27, 27, 71, 30, 65, 105}},
    };
    for (const auto& [fw, expected] : cases) {
        live = LiveStatus();
        firmware(fw);
        ASSERT_TRUE(live.tick());
        EXPECT_EQ(commands(), expected) << "firmware " << fw;
        EXPECT_EQ(live.autocnt, 0) << fw;
        EXPECT_EQ(live.shown["diuptb"].text, "0,005");
        EXPECT_EQ(live.shown["iodone"].text, "&Exit");
        EXPECT_EQ(live.shown["iodone"].colour, status::kGreen);
        EXPECT_EQ(form6().flush, 0);
    }
    // Byte for byte at firmware 18: the version check, the output status,
    // the control sources.
    const QList<QByteArray> f = board->requests();
    EXPECT_EQ(f[0], wire(1, 7, {}));
    firmware(18);
    live = LiveStatus();
    live.tick();
    const QList<QByteArray> g = board->requests();
    EXPECT_EQ(g[1], wire(1, 42, {}));
    EXPECT_EQ(g[2], wire(1, 52, {}));
    EXPECT_EQ(board->replies()[1].size(), 21);
    EXPECT_EQ(g[4], bytesOf({0x05, 0x01, 0x1B, 0x00, 0x24, 0x03}));
    EXPECT_EQ(board->replies()[7].size(), 22); // command 30 from firmware 18
    // A second tick on the same board does not read the action block again.
    firmware(19);
    live.tick();
    board->clearLog();
    live.tick();
    EXPECT_EQ(commands(), (Cmds{7, 57, 42, 52, 7, 27, 27, 30, 65}));
}

TEST_F(StatusPoll, SlowModeReadsOneThingATick)
{
    firmware(18);
    live.slowMode = [] { return true; };
    std::vector<Cmds> seen;
    for (int t = 0; t < 6; ++t) {
        board->clearLog();
        live.tick();
        seen.push_back(commands());
    }
    const std::vector<Cmds> expected = {{7}, {42, 52}, {71, 30}, {65}, {}, {7}};
    EXPECT_EQ(seen, expected);
    // Firmware 5: no analog outputs in the rotation either.
    firmware(5);
    live.autocnt = 3;
    live.tick();
    EXPECT_TRUE(commands().empty());
}

TEST_F(StatusPoll, GraphicCycleFollowsThePollMask)
{
    firmware(18);
    int loads = 0;
    live.graphic.visible = [] { return true; };
    live.graphic.graphicenb = [this] { live.cmdenb = 128; };
    live.graphic.loadvalue = [&loads] { ++loads; };
    board->writeMemory(boardsim::kReadingMemory, bytesOf({0x39, 0x30, 0x00, 0x00}));
    live.tick();
    EXPECT_EQ(commands(), (Cmds{7, 36}));
    EXPECT_EQ(live.kwhmeter[1], "12345");
    EXPECT_TRUE(live.metercommflg);
    EXPECT_EQ(loads, 1);
    // A screen with nothing of this board: the version check alone.
    live.graphic.graphicenb = [this] { live.cmdenb = 0; };
    board->clearLog();
    live.tick();
    EXPECT_EQ(commands(), (Cmds{7}));
    // Outputs, inputs, analog outputs, setpoints, schedules in mask order.
    live.graphic.graphicenb = [this] { live.cmdenb = 1 | 2 | 4 | 8 | 16; };
    board->clearLog();
    live.tick();
    EXPECT_EQ(commands(), (Cmds{7, 42, 52, 71, 30, 65, 27, 69, 69}));
    EXPECT_TRUE(live.tschcommflg2);
}

// The zone-box reads of bit 32 take the heating setpoint (123) too only for
// a VAV box whose point 8 the screen shows, when bit 64's reads (which read
// it) do not come; never for a heat-pump box.
TEST_F(StatusPoll, GraphicCycleReadsTheHeatingSetpointOnlyForAVavBoxsPoint8)
{
    struct Row {
        int btype;
        int mask;
        bool point8;
        bool heating;
    };
    const Row rows[] = {{2, 32, true, true}, {2, 32, false, false}, {3, 32, true, false}, {2, 96, true, false}};
    live.graphic.visible = [] { return true; };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "board type " << r.btype << ", mask " << r.mask << ", point 8 "
                                        << r.point8);
        form1().btype = static_cast<std::uint8_t>(r.btype);
        live.graphic.graphicenb = [this, r] { live.cmdenb = static_cast<std::int16_t>(r.mask); };
        QStringList asked;
        live.graphic.shows = [&asked, r](const QString& tag, int point) {
            asked << tag + QString::number(point);
            return r.point8;
        };
        std::vector<bool> heating;
        live.zones.vavdata = [&heating](bool h) {
            heating.push_back(h);
            return true;
        };
        live.tick();
        EXPECT_EQ(heating, std::vector<bool>{r.heating});
        EXPECT_TRUE(asked.isEmpty() || asked == QStringList{"VAVDATA8"}) << asked.join(' ').toStdString();
    }
}

TEST_F(StatusPoll, AbortMidCycleSkipsTheRestAndIsCleared)
{
    firmware(18);
    replace(42, [] { form6().flush = 1; });
    live.tick();
    // The abort comes while the outputs are read: the setbacks and setpoints
    // that follow without a test are not exchanged by the link, the later
    // steps are skipped, and the flag is cleared at the end.
    EXPECT_EQ(commands(), (Cmds{7, 42}));
    EXPECT_FALSE(live.dodicommflg);
    EXPECT_EQ(form6().flush, 0);
}

TEST_F(StatusPoll, NoTickStartsInsideAnotherOrDuringAnExchange)
{
    firmware(18);
    int refused = 0;
    replace(30, [this, &refused] {
        if (!live.tick())
            ++refused;
    });
    EXPECT_TRUE(live.tick());
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(live.autocnt, 0); // one tick counted, not two
    // Another window's exchange on the line: the tick is skipped.
    replace(25, [this, &refused] {
        if (!live.tick())
            ++refused;
    });
    board->clearLog();
    exchange(25, {}, 44);
    EXPECT_EQ(refused, 2);
    EXPECT_EQ(commands(), (Cmds{25}));
}

TEST_F(StatusPoll, DetectionOfASilentBoardAndOfAMainBoard)
{
    form1().btype = 0;
    board->commands().remove(7);
    live.tick();
    Cmds expected{7, 7};
    expected.insert(expected.end(), 21, 131);
    EXPECT_EQ(commands(), expected);
    EXPECT_EQ(live.shown["boardtype"].text, "Negotiating");
    EXPECT_EQ(form1().btype, 0);
    EXPECT_EQ(live.autocnt, 1);
    EXPECT_NE(live.shown["iodone"].colour, status::kRed);

    boardsim::addCoreCommands(*board);
    board->clearLog();
    live.tick();
    EXPECT_EQ(form1().btype, 1);
    EXPECT_EQ(fileRecord(1602), "1");
    EXPECT_EQ(live.shown["boardtype"].text, "PLM-100");
    EXPECT_EQ(commands().front(), 7);
    EXPECT_EQ(commands().size(), 10u); // detection, then the whole main cycle
}

TEST_F(StatusPoll, CaptionsByFirmwareAndNewnext)
{
    firmware(350);
    live.tick();
    EXPECT_EQ(live.shown["boardtype"].text, "JRD");
    EXPECT_EQ(live.tabCaption, "JRD Status");
    EXPECT_FALSE(live.visible["aitb5"]);
    EXPECT_TRUE(live.visible["di3"]);
    live.newnext();
    EXPECT_FALSE(live.visible["di3"]);
    firmware(150);
    live.tick();
    EXPECT_EQ(live.shown["boardtype"].text, "JRD"); // unchanged from before
    firmware(50);
    live.tick();
    EXPECT_EQ(live.shown["boardtype"].text, "PLM-100");
    EXPECT_TRUE(live.visible["aitb5"]);
    EXPECT_TRUE(live.visible["di3"]);
}

TEST_F(StatusPoll, OutputsInputsAndControlSources)
{
    firmware(20);
    board->writeMemory(boardsim::kOutputStatusMemory, bytesOf({0x05, 1, 30, 0, 100}));
    boardsim::setOutputBits(*board, 0x81);
    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({1, 0, 14, 25, 22}));
    live.shown["control2"].text = "Pushbutton ";
    live.shown["control4"].text = "Manual ";
    live.oireceive();
    EXPECT_TRUE(live.dodicommflg);
    // The action block first: the outputs are decoded with the board's own mask.
    EXPECT_EQ(commands(), (Cmds{87, 42, 52}));
    EXPECT_EQ(board->replies()[1].size(), 45);
    EXPECT_EQ(live.shown["di1"].text, "ON");
    EXPECT_EQ(live.shown["di2"].text, "OFF");
    EXPECT_EQ(live.shown["di3"].colour, status::kGreen);
    EXPECT_TRUE(live.checked["oiOption1"]);
    EXPECT_EQ(live.shown["oiText2"].text, "30");
    EXPECT_EQ(live.shown["oiText1"].text, "100");
    EXPECT_EQ(live.shown["oiText9"].text, "ON");
    EXPECT_EQ(live.shown["oiText10"].text, "OFF");
    EXPECT_EQ(live.shown["oiText16"].text, "ON");
    EXPECT_EQ(live.shown["control1"].text, "Manual ");
    EXPECT_EQ(live.shown["control2"].text, "*************"); // code 0: no source
    EXPECT_EQ(live.shown["control3"].text, "Clockvane");
    EXPECT_EQ(live.shown["control4"].text, "*************"); // code 25: no source
    EXPECT_EQ(live.shown["control5"].text, "Computer");
    // A read of the sources that is not answered changes no label.
    board->writeMemory(boardsim::kControlSourceMemory, bytesOf({2, 2, 2, 2, 2}));
    boardsim::ReplyRule silent;
    silent.cmd = 52;
    silent.never = true;
    board->addRule(silent);
    live.ctrlreceive();
    EXPECT_EQ(live.shown["control1"].text, "Manual ");
    EXPECT_EQ(live.shown["control2"].text, "*************");
    board->clearRules();

    // Inputs: firmware 20, a thermistor at 300 shows ON; the configuration
    // is read once per board, the Celsius flag until the board answers it.
    live.aicfgflg = false;
    board->clearLog();
    boardsim::setInputCount(*board, 1, 3000);
    boardsim::setInputCount(*board, 7, -400);
    live.aireceive();
    live.aireceive();
    EXPECT_EQ(commands(), (Cmds{57, 71, 30, 30}));
    EXPECT_TRUE(live.aicommflg);
    EXPECT_EQ(live.shown["Label3"].text, " Hours      Minutes");
    EXPECT_EQ(live.shown["aitb7"].text, "OFF");
    EXPECT_EQ(live.shown["aitb7"].colour, status::kRed);
}

TEST_F(StatusPoll, AccumulatorResetWritesTheBoxes)
{
    firmware(19);
    live.oireceive();
    live.oiTextChanged(1, "1000");
    live.oiTextChanged(2, "59");
    live.oiOption(true);
    board->clearLog();
    ASSERT_TRUE(live.oiload());
    EXPECT_EQ(board->requests()[0], wire(1, 41, bytesOf({0, 1, 59, 3, 232, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(board->readMemory(boardsim::kOutputStatusMemory + 2, 3), bytesOf({59, 3, 232}));
    // A minor unit that does not fit its byte stops the write.
    live.oiTextChanged(4, "300");
    board->clearLog();
    EXPECT_FALSE(live.oiload());
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());
}

TEST_F(StatusPoll, SetpointAndAnalogOutputWritesNeedAReadOfTheSameBoard)
{
    firmware(18);
    live.adrcnt = 1;
    live.setpoint[1] = "70.0";
    EXPECT_FALSE(live.soload());
    EXPECT_FALSE(live.aoload());
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_TRUE(failed());

    QByteArray set(80, '\0');
    set[0] = 2;
    set[1] = 1; // output 1's sensor: input 1
    set[2] = char(0xCE);
    set[3] = char(0xFF);
    set[7] = 2; // output 2's: input 2
    board->writeMemory(boardsim::kSetpointMemory, set);
    live.soreceive();
    ASSERT_TRUE(live.setpcommflg);
    // The setpoints as a graphic screen puts them in.
    live.setVariable("setpoint1", "-5.0");
    live.setVariable("setpoint2", "72.5");
    board->clearLog();
    ASSERT_TRUE(live.soload());
    const QByteArray frame = board->requests()[0];
    ASSERT_EQ(frame.size(), 92);
    EXPECT_EQ(static_cast<std::uint8_t>(frame[3]), 86);
    EXPECT_EQ(frame.mid(4, 4), bytesOf({2, 1, 0xCE, 0xFF}));
    EXPECT_EQ(frame.mid(12, 2), bytesOf({725 % 256, 725 / 256}));
    EXPECT_EQ(frame.mid(84, 6), QByteArray(6, '\0'));
    // Another board: the set read from board 1 is not written there.
    live.adrcnt = 2;
    board->clearLog();
    EXPECT_FALSE(live.soload());
    EXPECT_TRUE(board->requests().isEmpty());
    // A setpoint out of the field's range is refused, never cut.
    live.adrcnt = 1;
    live.setVariable("setpoint1", "7000");
    EXPECT_FALSE(live.soload());
    EXPECT_TRUE(board->requests().isEmpty());

    // Analog outputs: level 255 reads 9.996 V, bar 100; the records go back.
    QByteArray ao(48, '\0');
    ao[0] = char(255);
    ao[8] = 1;   // enable
    ao[9] = 1;   // sensor input
    ao[10] = 50; // setpoint
    ao[13] = 1;  // reverse
    board->writeMemory(boardsim::kAnalogLevelMemory, ao.left(4));
    board->writeMemory(boardsim::kAnalogOutMemory, ao.mid(8));
    live.aoreceive();
    EXPECT_EQ(live.shown["ao1"].text, "9.996");
    EXPECT_EQ(live.bars["aometer0"], 100);
    EXPECT_EQ(live.shown["raw0"].text, "255");
    EXPECT_EQ(live.shown["status0"].text, "ON");
    EXPECT_EQ(live.shown["action0"].text, "Reverse");
    EXPECT_EQ(live.aosetpoint[1], "50");
    board->clearLog();
    ASSERT_TRUE(live.aoload());
    EXPECT_EQ(board->requests()[0].size(), 46);
}

TEST_F(StatusPoll, LogicVariablesOfAnotherBoard)
{
    board->addAddress(3);
    board->writeMemory(7, bytesOf({0x01, 0x2C}));
    live.graphic.lvaddress = [] { return 3; };
    live.lvpos = 7;
    live.logicvarreceive();
    EXPECT_EQ(board->requests()[0], bytesOf({0x05, 0x03, 0x39, 0x03, 0x00, 0x07, 0x04, 0x52, 0x03}));
    EXPECT_TRUE(live.lvcommflg);
    EXPECT_EQ(live.logicvardata, "300");

    live.lvpos = 1160;
    live.logicvardata = "-1";
    board->clearLog();
    ASSERT_TRUE(live.logicloadvar());
    EXPECT_EQ(board->requests()[0], wire(3, 60, bytesOf({5, 4, 136, 255, 255})));
    EXPECT_EQ(live.lvdatacnt, 5);
    // 300 in a one-byte cell is refused, not cut to 44.
    live.lvpos = 65;
    live.logicvardata = "300";
    board->clearLog();
    EXPECT_FALSE(live.logicloadvar());
    EXPECT_TRUE(board->requests().isEmpty());
}

TEST_F(StatusPoll, SchedulesForTheGraphicScreensGoToTheEditedBoard)
{
    QByteArray set(168, '\0');
    set[0] = 1;
    set[1] = 0x53;
    set[113] = 12;
    set[114] = 5;
    board->writeMemory(boardsim::kLightingMemory, set);
    live.sreceive();
    EXPECT_EQ(framesOf(69)[1], wire(1, 69, bytesOf({2})));
    ASSERT_TRUE(live.tschcommflg1 && live.tschcommflg2);
    QStringList times(24), frames(224);
    live.getschedule(times, frames);
    EXPECT_EQ(times[0], "12:05");
    EXPECT_EQ(frames[0], "05");
    EXPECT_EQ(frames[1], "03");

    // The graphic screen's edits are written to its element's board.
    board->addAddress(4);
    live.adrcnt = 4;
    live.graphic.gschedule = [](QStringList& t, QStringList& s) {
        t[0] = "7:30";
        s[0] = "02";
    };
    board->clearLog();
    ASSERT_TRUE(live.lsload());
    const QList<QByteArray> writes = framesOf(70);
    ASSERT_EQ(writes.size(), 2);
    EXPECT_EQ(writes[0].left(7), bytesOf({0x05, 0x04, 0x46, 85, 1, 1, 0x23}));
    EXPECT_EQ(writes[1].left(5), bytesOf({0x05, 0x04, 0x46, 85, 2}));
    EXPECT_EQ(board->readMemory(boardsim::kLightingMemory + 113, 2), bytesOf({7, 30}));

    // A failed first block: the second is not read.
    live.adrcnt = 1;
    board->inject({boardsim::Fault::Silence, -1, 0, 3});
    board->clearLog();
    live.sreceive();
    EXPECT_EQ(framesOf(69).size(), 3);
    EXPECT_FALSE(live.tschcommflg1);
    EXPECT_FALSE(live.tschcommflg2);
}

TEST_F(StatusPoll, SetpointsAndSetbacksAreScaledByTheInputsDecimals)
{
    firmware(18);
    sensorSetup().decdat[1] = "0"; // tenths
    QByteArray set(80, '\0');
    set[1] = 1;          // output 1's sensor: input 1
    set[2] = char(0xCE); // setpoint 1: -50
    set[3] = char(0xFF);
    set[50] = char(0x97); // heating setback of zone 1: -105
    set[51] = char(0xFF);
    board->writeMemory(boardsim::kSetpointMemory, set);
    live.zonesetbacks();
    live.soreceive();
    EXPECT_EQ(live.shown["setback0"].text, "-10.5");
    EXPECT_EQ(live.setpoint[1], "-5.0");
    EXPECT_EQ(live.shown["setpoint0"].text, "-5.0");
    set[2] = char(0x38); // -200: -20.0 is still shown, below it "NA"
    board->writeMemory(boardsim::kSetpointMemory, set);
    live.soreceive();
    EXPECT_EQ(live.shown["setpoint0"].text, "-20.0");
    set[2] = char(0x37);
    board->writeMemory(boardsim::kSetpointMemory, set);
    live.soreceive();
    EXPECT_EQ(live.shown["setpoint0"].text, "NA");
}

// A setpoint and a setback are counts of their output's own sensor input,
// as the set names it, whatever the output's number: input 3 in
// thousandths for output 1, input 1 in tenths for output 3, none (the count
// as it stands) for output 2.
TEST_F(StatusPoll, SetpointsAndSetbacksAreScaledByTheirOutputsOwnSensorInput)
{
    for (const int v : {18, 24, 33}) {
        SCOPED_TRACE(v);
        firmware(v);
        sensorSetup().decdat[1] = "0";
        sensorSetup().decdat[2] = "1";
        sensorSetup().decdat[3] = "2";
        QByteArray set(80, '\0');
        const int sensors[] = {3, 0, 1};
        const int counts[] = {1234, 725, -105};
        for (int n = 0; n < 3; ++n) {
            set[1 + 6 * n] = char(sensors[n]);
            set[2 + 6 * n] = char(counts[n] & 0xFF);
            set[3 + 6 * n] = char((counts[n] >> 8) & 0xFF);
            set[50 + 4 * n] = char(counts[n] & 0xFF); // heating setback
            set[51 + 4 * n] = char((counts[n] >> 8) & 0xFF);
        }
        board->writeMemory(boardsim::kSetpointMemory, set);
        live.zonesetbacks();
        live.soreceive();
        const char* shown[] = {"1.234", "725.0", "-10.5"};
        for (int n = 1; n <= 3; ++n) {
            EXPECT_EQ(numval(live.setpoint[n]), numval(QString::fromLatin1(shown[n - 1]))) << n;
            EXPECT_EQ(numval(live.shown[QStringLiteral("setback%1").arg(n - 1)].text),
                      numval(QString::fromLatin1(shown[n - 1])))
                << n;
        }
        // Output 1's setpoint put in goes back as a count of input 3.
        live.adrcnt = 1;
        ASSERT_TRUE(live.setVariable("setpoint1", "1.5"));
        ASSERT_TRUE(live.soload());
        EXPECT_EQ(board->readMemory(boardsim::kSetpointMemory + 2, 2), bytesOf({0xDC, 0x05}));
    }
}

// Board 1 answers its reverse mask (output 1 acts in reverse) and its sensor
// types (input 1 a thermistor); its file says neither. Board 2 is polled
// between; back on board 1, whose set-up reads now fail, output 1 (off) and
// input 1 (350.0) are still decoded with what board 1 answered. On a new
// connection, nothing answered before decodes them: while the reads fail
// they are decoded as a failed read means (no output in reverse, input 1 a
// thermistor), not as the file says (input 1 a 0-10 V sensor).
TEST_F(StatusPoll, WhatABoardAnsweredDecodesItsValuesForTheConnection)
{
    firmware(20);
    form1().globals.doactiondat = 0;
    sensorSetup().sensdat[1] = "1";
    boardsim::setOutputBits(*board, 0);
    boardsim::setInputCount(*board, 1, 3500);
    board->poke(boardsim::kBlockMemory + 75 * 8 + 56, 0x01);
    board->writeMemory(boardsim::kSensorTypeMemory, QByteArray(16, '\0'));
    const auto poll = [this] {
        live.oireceive();
        live.aireceive();
    };
    poll();
    EXPECT_EQ(live.shown["oiText9"].text, "ON");
    EXPECT_EQ(live.shown["aitb1"].text, "ON");
    EXPECT_TRUE(live.decoded("oiText9"));
    EXPECT_TRUE(live.decoded("aitb1"));
    board->addAddress(2);
    frameHeader().address = 2;
    live.boardChanged();
    live.displayclr();
    poll();
    frameHeader().address = 1;
    live.boardChanged();
    live.displayclr();
    for (int cmd : {87, 71, 57}) {
        boardsim::ReplyRule silent;
        silent.cmd = cmd;
        silent.never = true;
        board->addRule(silent);
    }
    board->clearLog();
    poll();
    EXPECT_EQ(commands(), (Cmds{87, 42, 52, 71, 71, 30}));
    EXPECT_EQ(live.shown["oiText9"].text, "ON");
    EXPECT_EQ(live.shown["aitb1"].text, "ON");
    EXPECT_TRUE(live.decoded("oiText9"));
    EXPECT_TRUE(live.decoded("aitb1"));

    form6().newConnection();
    live.boardChanged();
    live.displayclr();
    poll();
    EXPECT_TRUE(live.dodicommflg);
    EXPECT_TRUE(live.aicommflg);
    EXPECT_EQ(live.shown["oiText9"].text, "OFF");
    EXPECT_EQ(live.shown["aitb1"].text, "ON");
    EXPECT_TRUE(live.decoded("oiText9"));
    EXPECT_TRUE(live.decoded("aitb1"));
}

TEST_F(StatusPoll, FailedCelsiusReadKeepsTheFlag)
{
    firmware(20);
    board->poke(boardsim::kCelsiusMemory, 1);
    live.cfreceive();
    EXPECT_EQ(live.celsiusflg, 1);
    board->inject({boardsim::Fault::Silence});
    live.cfreceive();
    EXPECT_TRUE(failed());
    EXPECT_EQ(live.celsiusflg, 1);
}

// Damaged replies to every read give no crash and leave the success flags
// false when the link refuses them.
TEST_F(StatusPoll, DamagedRepliesAreHandled)
{
    firmware(100);
    std::mt19937 rng(42);
    const int reads[] = {42, 52, 75, 30, 65, 105, 27, 69, 36, 57, 87, 71};
    for (int cmd : reads) {
        const boardsim::Handler old = *board->commands().find(cmd);
        board->commands().add(cmd, [old, &rng](boardsim::Board& b, const boardsim::Request& r) {
            std::optional<QByteArray> reply = old(b, r);
            if (reply && reply->size() > 6)
                for (int i = 4; i < reply->size() - 2; ++i)
                    (*reply)[i] = char(rng() % 256);
            // Mend the checksum so that the bytes are taken.
            if (reply && reply->size() > 6) {
                int sum = 3;
                for (int i = 0; i < reply->size() - 2; ++i)
                    sum += static_cast<std::uint8_t>((*reply)[i]);
                (*reply)[reply->size() - 2] = char(sum % 256);
            }
            return reply;
        });
    }
    live.graphic.visible = [] { return true; };
    live.graphic.graphicenb = [this] { live.cmdenb = 1 | 2 | 4 | 8 | 16 | 128; };
    live.lvpos = 555;
    for (int round = 0; round < 150; ++round) {
        board->setFirmware(static_cast<int>(rng() % 400));
        live.actionflg = false;
        live.aicfgflg = false;
        live.tick();
        live.logicvarreceive();
    }
    // Cut and broken replies fail cleanly.
    const boardsim::Fault faults[] = {boardsim::Fault::Partial, boardsim::Fault::BadChecksum,
                                      boardsim::Fault::Extra, boardsim::Fault::Nak};
    for (boardsim::Fault f : faults) {
        board->inject({f, -1, 0, 3});
        live.meterreceive();
        EXPECT_FALSE(live.metercommflg);
        EXPECT_TRUE(failed());
        board->clearFaults();
    }
}

} // namespace
