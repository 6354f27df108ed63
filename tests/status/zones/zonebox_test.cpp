// The zone-box pages in plain code: the conversions from tables of cases,
// then reads, writes, send-all, heat-pump variables and the setbacks in main
// board 1's memory against the simulated zone box through the link, frames
// byte for byte.

#include "common/numtext.h"
#include "status/livestatus.h"
#include "status/zones/zonebox.h"
#include "status/zones/zonefixture.h"
#include "support/holdstold.h"

#include <random>
#include <set>

#include <QFile>

using namespace tvx;
using namespace tvx::zones;
using namespace tvx::test;

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// ---------------------------------------------------------------------------
// Conversions

TEST(ZoneConversions, ScaledValuesGoOutHighByteFirstAsTwosComplement)
{
    struct Case {
        const char* text;
        double scale;
        int hi, lo;
    } cases[] = {
        {"72.5", 10, 0x02, 0xD5}, {"68", 10, 0x02, 0xA8},   {"0.785", 1000, 0x03, 0x11},
        {"400", 1, 0x01, 0x90},   {"", 10, 0, 0},           {"abc", 10, 0, 0},
        {"-0.1", 10, 0xFF, 0xFF}, {"-5.5", 10, 0xFF, 0xC9}, {"65535", 1, 0xFF, 0xFF},
        {"0.25", 10, 0x00, 0x02}, // halves to even
    };
    for (const Case& c : cases) {
        const auto b = encodeScaled(QString::fromLatin1(c.text), c.scale);
        EXPECT_EQ(b[0], c.hi) << c.text;
        EXPECT_EQ(b[1], c.lo) << c.text;
        // What goes out reads back as the same value.
        if (c.hi >= 0x80 && c.scale == 10) {
            EXPECT_NEAR(s16(b[0], b[1]) * 0.1, numval(QString::fromLatin1(c.text)), 1e-9);
        }
    }
    for (auto [text, scale] : {std::pair{"65.536", 1000.0}, {"65536", 1.0}, {"-3276.9", 10.0}})
        EXPECT_THROW(encodeScaled(QString::fromLatin1(text), scale), RangeError) << text;
    EXPECT_EQ(encodeByte("7"), 7);
    EXPECT_THROW(encodeByte("300"), RangeError);
    EXPECT_THROW(encodeByte("-1"), RangeError);
}

TEST(ZoneConversions, SetupFormatsByBox)
{
    struct Case {
        int box;
        const char* in;
        const char* out;
    } cases[] = {
        {0, "72.46", "72.5"}, {0, "5", "05.0"},   {7, "", "00.0"},     {1, "400.4", "400"},
        {4, "2", "2.000"},    {15, "7", "07"},    {15, "abc", "abc"},  {16, "300", "300"},
        {20, "x 7", "x 7"},   {18, "-2", "-02.0"}, {22, "12.7", "12.7"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(setupFormatted(c.box, QString::fromLatin1(c.in)), QString::fromLatin1(c.out)) << c.box << c.in;
}

TEST(ZoneConversions, TablesInMainBoardMemoryAndTolerance)
{
    EXPECT_EQ(setbackAddress(1), 0x1F59);
    EXPECT_EQ(setbackScheduleAddress(1), 0xFB99);
    EXPECT_EQ(timeScheduleAddress(1), 0xFA79);
    EXPECT_EQ(setbackAddress(20), 0x1FF1);
    EXPECT_EQ(setbackScheduleAddress(20), 0xFBAC);
    EXPECT_EQ(timeScheduleAddress(20), 0xFA8C);
    for (auto [text, p] : {std::pair{"1%", 0.01}, {"5%", 0.05}, {"10%", 0.10}, {"11%", 0.01}, {"", 0.01}})
        EXPECT_DOUBLE_EQ(tolerance(QString::fromLatin1(text)), p) << text;
    for (int n : {75, 80, 99, 105, 114})
        EXPECT_TRUE(qorReadsPair(n)) << n;
    for (int n : {72, 98, 115, 76})
        EXPECT_FALSE(qorReadsPair(n)) << n;
    EXPECT_TRUE(qorWritesPair(99));
    EXPECT_FALSE(qorWritesPair(100));
    EXPECT_TRUE(qorWriteSkipped(101));
    EXPECT_TRUE(qorWriteSkipped(122));
    EXPECT_FALSE(qorWriteSkipped(100));
}

// ---------------------------------------------------------------------------
// Against the simulated zone box (address 1 unless a test moves it)

// The program's link, with a look after each exchange.
class WatchedLink : public FormZoneLink {
public:
    std::function<void(int cmd)> after;
    Reply exchange(int address, int cmd, const std::vector<int>& data, int replyLength) override
    {
        Reply r = FormZoneLink::exchange(address, cmd, data, replyLength);
        if (after)
            after(cmd);
        return r;
    }
};

class ZoneBoxPages : public ZoneBoxTest {
protected:
    void SetUp() override
    {
        ZoneBoxTest::SetUp();
        setTimeScale(0.02);
        zb.address = [] { return int(frameHeader().address); };
        zb.firmware = [this] { return version; };
        zb.btype = [this] { return type; };
        zb.savevav = [this] { ++saves; };
        board->clearLog();
    }
    QList<QByteArray> requests() const { return board->requests(); }
    std::vector<int> commands() const
    {
        std::vector<int> out;
        for (const QByteArray& f : board->requests())
            out.push_back(static_cast<std::uint8_t>(f[2]));
        return out;
    }
    void fillSetup()
    {
        const char* values[] = {"72.5", "400", "500", "70", "0.785", "1.2", "68", "1", "2", "3", "4", "75", "", "", "", "7",
                                "30", "", "0", "0", "7"};
        for (int i = 0; i <= 20; ++i)
            zb.typed(i, QString::fromLatin1(values[i]));
        zb.optionChosen("constantvol");
        zb.optionChosen("aomode");
    }

    WatchedLink link;
    ZoneBox zb{link};
    double version = 2302;
    int type = 2;
    int saves = 0;
};

TEST_F(ZoneBoxPages, ReadsDecodeTheirFourBytes)
{
    box->reads[108] = {0xFF, 0x38, 0x01, 0x2C};
    box->reads[110] = {0x01, 0x00, 0x80, 0x00};
    box->reads[123] = {0x02, 0xA8, 0x05, 0x02};
    box->reads[124] = {42, 0x05, 3, 0};
    box->reads[140] = {2, 1, 0, 0};
    // The heating setpoint is read 123's once board 1 has told the setbacks
    // are off (its record for the box is all zeros).
    EXPECT_TRUE(zb.vavsetbackreceive());
    for (int cmd : {108, 110, 123, 124, 140})
        EXPECT_TRUE(zb.read(cmd)) << cmd;
    EXPECT_EQ(framesOf(123).first(), hex("05017B008403"));
    EXPECT_EQ(zb.text("vavaistat0"), "-20.0");
    EXPECT_EQ(zb.text("vavaistat1"), "30.0");
    EXPECT_EQ(zb.text("vavaistat2"), "NA"); // "Damper Enable" unticked
    EXPECT_EQ(zb.text("vavaistat3"), "32768");
    EXPECT_EQ(zb.text("vavaistat12"), "32768");
    EXPECT_EQ(zb.text("vavaistat9"), "68.0");
    EXPECT_EQ(zb.setupdat[6], "68.0");
    EXPECT_EQ(zb.shown["vavout1"].text, "ON");
    EXPECT_EQ(zb.shown["vavout1"].colour, status::kGreen);
    EXPECT_EQ(zb.shown["vavout2"].text, "OFF");
    EXPECT_EQ(zb.shown["vavout3"].text, "ON");
    EXPECT_EQ(zb.shown["damperopen"].text, "ON");
    EXPECT_EQ(zb.shown["damperclose"].text, "OFF");
    EXPECT_EQ(zb.text("vavao1"), "42");
    EXPECT_EQ(zb.text("vavdi1"), "OFF");
    EXPECT_EQ(zb.text("vavdi2"), "ON");
    EXPECT_EQ(zb.text("bmode0"), "Mode = UnOccupied");
    EXPECT_EQ(zb.text("bmode1"), "Control = Cooling");
    EXPECT_EQ(zb.text("bmode2"), "Control = Manual Open");
    EXPECT_EQ(zb.shown["motordrive2"].colour, status::kGreen);
    EXPECT_EQ(zb.shown["motordrive1"].colour, status::kRed);
    EXPECT_FALSE(zb.checked["constantvol"]); // 2 changes nothing
    EXPECT_TRUE(zb.checked["aomode1"]);

    // Read 130 by firmware; 135 adds one offset to both setpoints.
    box->reads[130] = {0x03, 0x11, 9, 45};
    version = 2106;
    zb.read(130);
    EXPECT_EQ(zb.text("vavaistat7"), "N/A");
    EXPECT_EQ(zb.setupdat[16], "N/A");
    version = 2107;
    zb.read(130);
    EXPECT_EQ(zb.text("vavaistat7"), "9");
    EXPECT_EQ(zb.setupdat[16], "45");
    EXPECT_EQ(zb.setupdat[14].left(5), "0.785");
    box->reads[135] = {0x00, 0x0A, 0, 7};
    zb.read(135);
    EXPECT_EQ(zb.text("vavaistat6"), ""); // no cooling setpoint of the box read: keeps its text
    EXPECT_EQ(zb.text("vavaistat11"), "69.0");
    EXPECT_EQ(zb.setupdat[15], "07");
}

TEST_F(ZoneBoxPages, ReadTryLimits)
{
    struct Case {
        int cmd;
        boardsim::Fault fault;
        int sends;
    } cases[] = {
        {108, boardsim::Fault::Silence, 2}, {110, boardsim::Fault::Nak, 2},     {112, boardsim::Fault::Nak, 11},
        {121, boardsim::Fault::Silence, 3}, {135, boardsim::Fault::Silence, 3}, {119, boardsim::Fault::Nak, 4},
        {140, boardsim::Fault::Silence, 11},
    };
    for (const Case& c : cases) {
        board->clearLog();
        board->inject({c.fault, -1, 0, -1});
        zb.setupdat[3] = "unchanged";
        EXPECT_FALSE(zb.read(c.cmd)) << c.cmd;
        board->clearFaults();
        EXPECT_EQ(framesOf(c.cmd).size(), c.sends) << c.cmd;
        EXPECT_EQ(zb.setupdat[3], "unchanged");
    }
}

TEST_F(ZoneBoxPages, SendAllFramesAndFirmwareGates)
{
    fillSetup();
    zb.setupdat[2] = "420";
    zb.checked["constantvol"] = true;
    zb.checked["aomode0"] = true;
    zb.sendall();
    EXPECT_EQ(framesOf(109).value(0), hex("05016D0402D502A8FB03"));
    EXPECT_EQ(zb.setupdat[2], "450"); // max never below min + 50
    EXPECT_EQ(framesOf(111).value(0), hex("05016F04019001C2D003"));
    EXPECT_EQ(box->writes[116].value(0), hex("031104B0"));
    EXPECT_EQ(box->writes[136].value(0), hex("07"));
    EXPECT_EQ(box->writes[139].value(0), hex("1E"));
    EXPECT_EQ(box->writes[138].value(0), hex("0100"));
    EXPECT_EQ(box->reads[118], (std::array<int, 4>{0x01, 0xC2, 0x01, 0x90}));
    // The setbacks (both 0) and the time schedule 7 in board 1's memory.
    EXPECT_EQ(board->readMemory(0x1F59, 8), hex("02D502A800000000"));
    EXPECT_EQ(board->peek(0xFB98), 1);
    EXPECT_EQ(board->peek(0xFB99), 0);
    EXPECT_EQ(board->peek(0xFA79), 7);
    EXPECT_EQ(board->peek(0xFA78), 1);
    EXPECT_FALSE(zb.checked["setbackenb"]);
    EXPECT_EQ(framesOf(60).value(0).mid(4, 11), hex("0B1F5902D502A800000000"));
    EXPECT_EQ(zb.text("sendstat"), "Data Tranfer Complete! ");
    EXPECT_FALSE(zb.sendfailflg);

    // With unoccupied setpoints the schedule goes to the setback table.
    zb.setupdat[18] = "65";
    board->clearLog();
    zb.sendall();
    EXPECT_EQ(board->peek(0xFB99), 7);
    EXPECT_EQ(board->peek(0xFA79), 0);
    EXPECT_TRUE(zb.checked["setbackenb"]);
    EXPECT_EQ(board->readMemory(0x1F59 + 4, 2), hex("028A"));

    struct Gate {
        double v;
        bool gain, options;
    } gates[] = {{2106, false, false}, {2107, true, false}, {2301, true, false}, {2302, true, true},
                 {2499, true, true},   {2500, false, true}};
    for (const Gate& g : gates) {
        version = g.v;
        board->clearLog();
        zb.sendall();
        EXPECT_EQ(framesOf(136).size(), g.gain ? 1 : 0) << g.v;
        EXPECT_EQ(framesOf(139).size(), g.gain ? 1 : 0) << g.v;
        EXPECT_EQ(framesOf(138).size(), g.options ? 1 : 0) << g.v;
    }

    // Over the HTTP gateway the tables in main-board memory are left alone.
    form6().comm.supervisorflg = true;
    board->clearLog();
    zb.sendall();
    form6().comm.supervisorflg = false;
    EXPECT_TRUE(framesOf(60).isEmpty());
    EXPECT_EQ(framesOf(109).size(), 1);
    EXPECT_EQ(zb.text("sendstat"), "Data Tranfer Complete! ");
}

TEST_F(ZoneBoxPages, EditSendReportsFailuresAndRangeErrors)
{
    fillSetup();
    zb.saveall_Click();
    EXPECT_TRUE(zb.vaveditflg);
    EXPECT_EQ(zb.saveallCaption, "Send To Controller");
    // A box that never acknowledges 109: eleven sends, the rest still runs.
    board->inject({boardsim::Fault::Nak, -1, 0, 11});
    zb.saveall_Click();
    EXPECT_EQ(framesOf(109).size(), 11);
    EXPECT_EQ(framesOf(116).size(), 1);
    EXPECT_EQ(Dialogs::shownTexts().value(0), "Data Transfer Failed !!!!");
    EXPECT_EQ(zb.saveallCaption, "Send To Controller");
    EXPECT_TRUE(zb.vaveditflg);
    EXPECT_EQ(saves, 1);
    // Pressing again repeats the whole send.
    board->clearLog();
    zb.saveall_Click();
    EXPECT_EQ(framesOf(109).size(), 1);
    EXPECT_FALSE(zb.vaveditflg);
    EXPECT_EQ(zb.saveallCaption, "Edit");

    // A value out of range: nothing at all is sent, the range message.
    Dialogs::clear();
    board->clearLog();
    zb.setupdat[4] = "65.536";
    zb.saveall_Click();
    zb.saveall_Click();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Transmit Error Setting May Be Out of Range  6  Overflow"});
    EXPECT_EQ(saves, 3);

    // A box type other than 2 or 3 saves and sends nothing.
    type = 0;
    zb.setupdat[4] = "1";
    zb.saveall_Click();
    zb.saveall_Click();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(saves, 4);
}

TEST_F(ZoneBoxPages, HeatPumpVariables)
{
    board->addAddress(9);
    zb.lvaddress = 9;
    zb.lvpos = 80;
    zb.logicvardata = "72.5";
    zb.qorlogicloadvar();
    EXPECT_EQ(board->requests(), (QList<QByteArray>{hex("05098E025002F303"), hex("05098E0251D5C703")}));
    EXPECT_EQ(box->vars[80], 2);
    EXPECT_EQ(box->vars[81], 0xD5);

    struct Write {
        int var;
        const char* value;
        QList<QByteArray> data;
    } writes[] = {
        {72, "7", {hex("4807")}},       {101, "5", {}},     {122, "5", {}},
        {100, "3.6", {hex("6404")}},    {75, "-5.5", {hex("4BFF"), hex("4CC9")}},
        {72, "300", {}},                // out of range: nothing goes
    };
    for (const Write& w : writes) {
        board->clearLog();
        zb.lvpos = w.var;
        zb.logicvardata = QString::fromLatin1(w.value);
        zb.qorlogicloadvar();
        QList<QByteArray> data;
        for (const QByteArray& f : board->requests())
            data << f.mid(4, 2);
        EXPECT_EQ(data, w.data) << w.var << w.value;
    }
    // Read back: the negative pair comes back as written.
    zb.lvpos = 75;
    zb.qorlogicvarreceive();
    EXPECT_TRUE(zb.lvcommflg);
    EXPECT_EQ(zb.logicvardata, "-5.5");

    struct Read {
        int var, hi, lo;
        const char* text;
    } reads[] = {{111, 1, 44, "300"}, {99, 1, 44, "30.0"}, {72, 7, 0, "7"}, {113, 255, 255, "65535"}};
    for (const Read& r : reads) {
        box->vars[static_cast<std::size_t>(r.var)] = static_cast<std::uint8_t>(r.hi);
        box->vars[static_cast<std::size_t>(r.var + 1)] = static_cast<std::uint8_t>(r.lo);
        zb.lvpos = r.var;
        zb.qorlogicvarreceive();
        EXPECT_EQ(zb.logicvardata, r.text) << r.var;
    }
    // A box that refuses every read: eleven sends, the value stays.
    board->clearLog();
    board->inject({boardsim::Fault::Nak, -1, 0, -1});
    zb.lvpos = 72;
    zb.qorlogicvarreceive();
    board->clearFaults();
    EXPECT_EQ(framesOf(141).size(), 11);
    EXPECT_FALSE(zb.lvcommflg);
    EXPECT_EQ(zb.logicvardata, "65535");
    // A pair whose second half never comes is not read: the text stays that
    // of the variable read before, and it is not taken for this one.
    const boardsim::Handler read = *board->commands().find(141);
    board->commands().add(141, [read](boardsim::Board& b, const boardsim::Request& r) -> std::optional<QByteArray> {
        if (r.data.size() == 1 && r.data[0] == 81)
            return std::nullopt;
        return read(b, r);
    });
    zb.lvpos = 80;
    zb.qorlogicvarreceive();
    board->commands().add(141, read);
    EXPECT_FALSE(zb.lvcommflg);
    EXPECT_EQ(zb.logicvardata, "65535");

    // The heat-pump send: nine variables, 75 not among them.
    zb.typed(0, "1");
    zb.typed(1, "72.5");
    zb.typed(20, "4");
    board->clearLog();
    frameHeader().address = 9;
    type = 3;
    zb.saveall_Click();
    zb.saveall_Click();
    std::vector<int> vars;
    for (const QByteArray& f : framesOf(142))
        vars.push_back(static_cast<std::uint8_t>(f[4]));
    EXPECT_EQ(vars, (std::vector<int>{72, 80, 81, 85, 86, 95, 96, 90, 91, 98, 99, 100, 73, 74}));
    EXPECT_EQ(box->vars[74], 4);
}

TEST_F(ZoneBoxPages, SetbacksInMainBoardMemory)
{
    // Box 1's record: heating 68.0 occupied, unoccupied cooling -20.0.
    board->writeMemory(0x1F59, hex("02D502A8FF380000"));
    board->poke(0xFB99, 5);
    board->poke(0xFA79, 9);
    zb.setupdat[6] = "60.0";
    EXPECT_TRUE(zb.vavsetbackreceive());
    EXPECT_EQ(framesOf(57).value(0).mid(4, 3), hex("1F5908"));
    EXPECT_EQ(zb.setupdat[18], "-20.0");
    EXPECT_EQ(zb.setupdat[19], "0.0");
    EXPECT_EQ(zb.text("vavaistat8"), "-20.0");
    EXPECT_TRUE(zb.checked["setbackenb"]);
    EXPECT_EQ(zb.setupdat[6], "68.0");
    EXPECT_TRUE(zb.vavschedulereceive());
    EXPECT_EQ(zb.setupdat[20], "5");
    EXPECT_TRUE(zb.vavtimeschedulereceive());
    EXPECT_EQ(zb.setupdat[20], "9");

    // A failed read leaves every box as it was.
    board->clearLog();
    board->inject({boardsim::Fault::Silence, -1, 0, -1});
    zb.setupdat[18] = "1.5";
    zb.setupdat[20] = "3";
    EXPECT_FALSE(zb.vavsetbackreceive());
    EXPECT_FALSE(zb.vavschedulereceive());
    board->clearFaults();
    EXPECT_EQ(framesOf(57).size(), 6);
    EXPECT_EQ(zb.setupdat[18], "1.5");
    EXPECT_EQ(zb.setupdat[20], "3");
}

TEST_F(ZoneBoxPages, CalibrationAndOverrides)
{
    zb.typed(12, "1.5");
    zb.typed(13, "0.25");
    zb.typed(14, "2");
    zb.Frame12_DblClick();
    EXPECT_TRUE(zb.vaveditflg);
    EXPECT_TRUE(zb.enabled["sendcalibrate"]);
    zb.sendcalibrate_Click();
    EXPECT_EQ(framesOf(127).value(0).mid(4, 4), hex("05DC00FA"));
    EXPECT_EQ(framesOf(129).value(0).mid(3, 5), hex("0407D00000")); // bytes 3-4 zero
    EXPECT_FALSE(zb.vaveditflg);
    EXPECT_FALSE(zb.enabled["sendcalibrate"]);
    EXPECT_EQ(saves, 1);

    // Field calibration: 500 at 1% is 495-505; AD1 moves on the eleventh step out of band.
    zb.setupdat[22] = "500";
    for (auto [reading, done] : {std::pair{"495", true}, {"505", true}, {"494", false}, {"506", false}}) {
        zb.fcalibrate_Click(true);
        zb.shown["vavaistat12"].text = QString::fromLatin1(reading);
        zb.calcnt = 0;
        zb.fieldcalibrate();
        EXPECT_EQ(!zb.checked["fcalibrate"], done) << reading;
    }
    board->clearLog();
    zb.shown["vavaistat12"].text = "480";
    zb.calcnt = 0;
    for (int i = 0; i < 10; ++i)
        zb.fieldcalibrate();
    EXPECT_TRUE(board->requests().isEmpty());
    zb.fieldcalibrate();
    EXPECT_EQ(zb.setupdat[14], "2.010");
    EXPECT_EQ(framesOf(129).value(0).mid(4, 2), hex("07DA"));

    // Overrides go out with the next cycle, also on the flash tab; once.
    zb.tab = 2;
    zb.occupiedchkbox_Click(0);
    zb.motordrive_Click(2);
    board->clearLog();
    zb.vavpoll();
    EXPECT_EQ(commands(), (std::vector<int>{117, 125}));
    EXPECT_EQ(framesOf(117).value(0).mid(4, 1), hex("00"));
    EXPECT_EQ(framesOf(125).value(0).mid(4, 1), hex("02"));
    board->clearLog();
    zb.vavpoll();
    EXPECT_TRUE(board->requests().isEmpty());

    // While editing, neither cycle sends; the heat-pump rotation advances.
    zb.tab = 0;
    zb.vaveditflg = true;
    zb.occupiedflg = true;
    zb.vavpoll();
    zb.qorpoll();
    EXPECT_TRUE(board->requests().isEmpty());
    EXPECT_EQ(zb.qorcnt, 1);
}

// What the page kept for the box (an edit, the calibration unlock, a chosen
// override or meter reset, a field calibration) goes nowhere once the
// connection it was made over has gone, even when the page was not told:
// the Sends and the cycles test it before they write. Each piece is dropped
// there.
TEST_F(ZoneBoxPages, WhatThePageKeptReachesNoBoxOverANewConnection)
{
    const std::set<int> writeCommands = {60, 109, 111, 113, 114, 115, 116, 117, 125, 127, 129, 136, 138, 139, 142, 145};
    const auto writes = [&] {
        std::vector<int> out;
        for (int cmd : commands())
            if (writeCommands.count(cmd))
                out.push_back(cmd);
        return out;
    };
    struct Case {
        const char* name;
        int type, tab;
        std::function<void()> keep, write;
    };
    const Case cases[] = {
        {"Send To Controller", 2, 1, [&] { zb.saveall_Click(); }, [&] { zb.saveall_Click(); }},
        {"Heat-pump Send To Controller", 3, 1, [&] { zb.saveall_Click(); }, [&] { zb.saveall_Click(); }},
        {"Send Calibration Data", 2, 3, [&] { zb.Frame12_DblClick(); }, [&] { zb.sendcalibrate_Click(); }},
        {"Unoccupied", 2, 2, [&] { zb.occupiedchkbox_Click(1); }, [&] { zb.vavpoll(); }},
        {"Close Damper", 2, 2, [&] { zb.motordrive_Click(1); }, [&] { zb.vavpoll(); }},
        {"Reset Meter 1", 3, 0, [&] { zb.occupiedchkbox_Click(0); }, [&] { zb.qorpoll(); }},
        {"Field Calibrate", 2, 3,
         [&] {
             zb.setupdat[22] = "500";
             zb.shown["vavaistat12"].text = "480";
             zb.calcnt = 10;
             zb.fcalibrate_Click(true);
         },
         [&] { zb.fieldcalibrate(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fillSetup();
        type = c.type;
        zb.tab = c.tab;
        c.keep();
        form6().newConnection();
        board->clearLog();
        c.write();
        EXPECT_EQ(writes(), std::vector<int>{});
        EXPECT_FALSE(zb.vaveditflg);
        EXPECT_EQ(zb.saveallCaption, "Edit");
        EXPECT_FALSE(zb.enabled["sendcalibrate"]);
        for (const char* name : {"occupiedchkbox0", "occupiedchkbox1", "motordrive1", "fcalibrate"})
            EXPECT_FALSE(zb.checked[name]) << name;
        EXPECT_FALSE(zb.occupiedflg || zb.motordriveflg);
    }
    EXPECT_EQ(saves, 0);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

    // The connection goes during a Send: what is left is not sent, and what
    // was typed goes into the open board file (it is still the edit's) as
    // the edit ends; the page says so, in one word.
    type = 2;
    zb.tab = 1;
    fillSetup(); // typed over this connection
    zb.saveall_Click();
    board->clearLog();
    link.after = [](int cmd) {
        if (cmd == 111)
            form6().newConnection();
    };
    zb.saveall_Click();
    link.after = nullptr;
    EXPECT_EQ(writes(), (std::vector<int>{109, 111}));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty()) << Dialogs::shownTexts().join('|').toStdString();
    EXPECT_EQ(zb.text("sendstat"), "Saved To The Board File Only, The Box Did Not Get Every Value: The Link Was Hung "
                                   "Up, Lost Or Connected Anew");
    EXPECT_FALSE(zb.vaveditflg);
    EXPECT_EQ(zb.saveallCaption, "Edit");
    EXPECT_EQ(saves, 1);

    // Another board file open by then: it gets nothing of the edit.
    QFile other(homeFile("board7.KVL"));
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.close();
    zb.saveall_Click();
    ASSERT_TRUE(zb.vaveditflg);
    link.after = [this](int cmd) {
        if (cmd == 111) {
            form6().newConnection();
            ASSERT_TRUE(form1().openBoardFile(homeFile("board7.KVL")));
        }
    };
    zb.saveall_Click();
    link.after = nullptr;
    EXPECT_FALSE(zb.vaveditflg);
    EXPECT_EQ(saves, 1);
}

// What the user does while a read waits for its reply (typing in a box,
// pressing Edit, pressing Send Calibration Data) is the user's: the replies
// of the read change no box typed in since the read began and no box of a
// set the user has pressed Send for; the other boxes take their replies.
TEST_F(ZoneBoxPages, AReadRunningChangesNoBoxTheUserTypedInOrPressedSendFor)
{
    struct Case {
        const char* name;
        int tab;
        int when;                     // the user acts once this read's reply is in, before it is shown
        std::function<void(ZoneBox&)> act;
        std::function<void(ZoneBox&)> read;
        std::map<int, QString> boxes; // what the boxes hold afterwards
    };
    const Case cases[] = {
        {"a calibration box typed in", 3, 128, [](ZoneBox& z) { z.typed(12, "1.2"); }, [](ZoneBox& z) { z.readcalibrate_Click(); },
         {{12, "1.2"}, {13, "0.1000"}, {14, "1.0000"}, {16, "7"}}},
        {"the AD1 setting typed between the reads", 3, 130, [](ZoneBox& z) { z.typed(14, "1.05"); },
         [](ZoneBox& z) { z.readcalibrate_Click(); }, {{12, "1.1000"}, {13, "0.1000"}, {14, "1.05"}}},
        {"Send Calibration Data pressed", 3, 128, [](ZoneBox& z) { z.holdCalibration(true); },
         [](ZoneBox& z) { z.readcalibrate_Click(); }, {{12, "9"}, {13, "9"}, {14, "9"}, {16, "7"}}},
        {"a set-up box typed in", 1, 122, [](ZoneBox& z) { z.typed(4, "0.5"); }, [](ZoneBox& z) { z.vavpoll(); },
         {{4, "0.5"}, {5, "1.0000"}, {1, "200"}}},
        {"Edit pressed", 1, 112, [](ZoneBox& z) { z.saveall_Click(); }, [](ZoneBox& z) { z.vavpoll(); },
         {{0, "9"}, {1, "9"}, {4, "9"}, {16, "9"}}},
    };
    box->reads[128] = {1100 >> 8, 1100 & 0xFF, 0, 100};
    box->reads[130] = {1000 >> 8, 1000 & 0xFF, 0, 7};
    box->reads[122] = {0, 0, 1000 >> 8, 1000 & 0xFF};
    box->reads[118] = {800 >> 8, 800 & 0xFF, 0, 200};
    box->reads[112] = {0, 0, 740 >> 8, 740 & 0xFF};
    box->reads[140] = {1, 1, 0, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneBox zb(link);
        zb.address = [] { return int(frameHeader().address); };
        zb.firmware = [this] { return version; };
        zb.btype = [this] { return type; };
        zb.tab = c.tab;
        for (int i = 0; i <= 20; ++i)
            zb.setupdat[i] = "9";
        zb.checked["constantvol"] = false;
        bool acted = false;
        link.after = [&](int cmd) {
            if (cmd == c.when && !acted) {
                acted = true;
                c.act(zb);
            }
        };
        c.read(zb);
        link.after = nullptr;
        zb.holdCalibration(false);
        EXPECT_TRUE(acted);
        for (const auto& [b, text] : c.boxes)
            EXPECT_EQ(zb.setupdat[b], text) << "box " << b;
        // The options are the set-up's too.
        if (c.tab == 1) {
            EXPECT_EQ(zb.checked["constantvol"], !zb.vaveditflg);
        }
    }
}

TEST_F(ZoneBoxPages, PollCyclesByTab)
{
    int cpuReads = 0;
    zb.readcpuversion = [&cpuReads] { ++cpuReads; };
    zb.tab = 1;
    zb.vavpoll();
    EXPECT_EQ(commands(), (std::vector<int>{112, 122, 118, 120, 121, 119, 130, 123, 57, 135, 57, 57, 140}));
    // Both setbacks 0: the time schedule is read.
    EXPECT_EQ(framesOf(57).last().mid(4, 2), hex("FA79"));
    zb.tab = 3;
    board->clearLog();
    zb.vavpoll();
    EXPECT_EQ(commands(), (std::vector<int>{130, 128, 140, 110}));
    EXPECT_EQ(cpuReads, 2);

    // Heat-pump status rotation, step 4 adds variable 75.
    board->addAddress(9);
    frameHeader().address = 9;
    box->vars[75] = 0;
    box->vars[76] = 15; // 1.5
    box->vars[80] = 2;
    box->vars[81] = 0xD5;
    zb.tab = 0;
    for (int i = 0; i < 5; ++i)
        zb.qorpoll();
    EXPECT_EQ(zb.qoroffset, "1.5");
    EXPECT_EQ(zb.text("vavaistat3"), "74");
    EXPECT_EQ(zb.text("bmode0"), "Mode = UnOccupied");
    EXPECT_EQ(zb.text("vavout2"), "OFF");
    EXPECT_EQ(zb.qorcnt, 0);
}

TEST_F(ZoneBoxPages, DetectionOfAZoneBoxBehindASilentMainBoardAddress)
{
    board->setAddress(7);
    frameHeader().address = 7;
    box->version[1] = 0x1205;
    box->version[2] = 0x2200;
    board->commands().remove(7);
    form1().btype = 0;
    status::LiveStatus live;
    live.tick();
    EXPECT_EQ(framesOf(131).value(0), hex("050783009203"));
    EXPECT_EQ(live.shown["cpuversion0"].text, "CPU 1 Version: 1205");
    EXPECT_EQ(form1().btype, 3);
    EXPECT_EQ(live.shown["boardtype"].text, "QOR-100");
}

// A read the box leaves unanswered costs the reply waits of its tries and,
// after each, at most one hold (half a reply wait) for its late reply (the
// box has answered on this connection, so that reply may still come): no
// other frame is held, within a cycle or into the next one. How long each
// try costs (at most one and a half reply waits) is the bench's figure
// (bench_link 4); a few reply waits more is a stall.
TEST_F(ZoneBoxPages, AReadTheBoxLeavesUnansweredCostsItsTriesAndOneHoldForItsReply)
{
    setTimeScale(0.05); // a 2 s reply wait lasts 100 ms
    board->commands().remove(135);
    zb.tab = 0;
    const double wait = 2.0;
    const double slack = 5 * wait; // a stall, not a busy machine
    double lastTry = -1; // the read's last try of the cycle before
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE(cycle);
        board->clearLog();
        const HoldsTold holds;
        const double start = programSeconds();
        zb.vavpoll();
        const double took = programSeconds() - start;
        EXPECT_LE(holds.count(), 3); // one at most after each unanswered try
        EXPECT_GE(took, 3 * wait); // three tries; every other read is answered at once
        EXPECT_LT(took, 3 * 1.5 * wait + slack);
        ASSERT_EQ(framesOf(135).size(), 3);
        EXPECT_EQ(framesOf(130).size(), 1);
        double before = -1;
        for (const boardsim::LogEntry& e : board->log()) {
            if (e.fromBoard)
                continue;
            const bool unanswered = static_cast<std::uint8_t>(e.bytes[2]) == 135;
            if (before >= 0) {
                EXPECT_LT(e.at - before, 1.5 * wait + slack); // after an unanswered try: its wait and the hold
            }
            if (unanswered && lastTry >= 0) {
                EXPECT_LT(e.at - lastTry, 1.5 * wait + slack); // the read's next try, maybe in the next cycle
            }
            before = e.at;
            if (unanswered)
                lastTry = e.at;
        }
    }
}

// A read the box refuses with the one byte 21 is repeated after a second's
// pause, and each try costs the time its refusal took to come and that
// pause, with no hold for a reply that cannot come. How close to them (within a quarter of a reply
// wait) is the bench's figure (bench_link 6); a few reply waits more is a
// stall.
TEST_F(ZoneBoxPages, ARefusedReadIsRepeatedAfterItsPause)
{
    setTimeScale(0.05); // a 2 s reply wait lasts 100 ms
    boardsim::ReplyRule refuse;
    refuse.cmd = 135;
    refuse.refuse = true;
    board->addRule(refuse);
    zb.tab = 0;
    board->clearLog();
    const HoldsTold holds;
    zb.vavpoll();
    EXPECT_EQ(holds.count(), 0);
    std::vector<double> tries;
    for (const boardsim::LogEntry& e : board->log())
        if (!e.fromBoard && static_cast<std::uint8_t>(e.bytes[2]) == 135)
            tries.push_back(e.at);
    ASSERT_GE(tries.size(), 2u);
    for (std::size_t k = 1; k < tries.size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_GE(tries[k] - tries[k - 1], 1.0 - 0.1); // the refusal, then the pause
        EXPECT_LT(tries[k] - tries[k - 1], 2.0 + 1.0 + 5 * 2.0);
    }
}

// The page carries one box's fields into the next box's reads: a field
// counts as answered only for the box whose read filled it since the
// tick's reads began, and a value worked out from another field only when
// that one is the same box's.
TEST_F(ZoneBoxPages, AFieldIsAnsweredOnlyForTheBoxWhoseReadFilledIt)
{
    setTimeScale(0.05);
    board->addAddress(3);
    board->addAddress(4);
    boardsim::ReplyRule never;
    never.cmd = 108;
    never.never = true;
    never.address = 4;
    board->addRule(never);
    box->reads[108] = {0, 200, 0, 150};
    frameHeader().address = 3;
    zb.newReads();
    ASSERT_TRUE(zb.read(108));
    ASSERT_TRUE(zb.read(112));
    EXPECT_TRUE(zb.answered("vavaistat0"));
    EXPECT_TRUE(zb.answered("vavaistat4"));
    EXPECT_FALSE(zb.answered("vavaistat2")); // not read

    // Box 4: its temperatures go unanswered, the page keeps box 3's.
    frameHeader().address = 4;
    EXPECT_FALSE(zb.answered("vavaistat0"));
    zb.newReads();
    EXPECT_FALSE(zb.read(108));
    EXPECT_EQ(zb.text("vavaistat0"), "20.0");
    EXPECT_FALSE(zb.answered("vavaistat0"));
    // Its control offset is answered, but the setpoints it is added to are
    // box 3's or were never read.
    ASSERT_TRUE(zb.read(135));
    EXPECT_FALSE(zb.answered("vavaistat6"));
    EXPECT_FALSE(zb.answered("vavaistat11"));
    ASSERT_TRUE(zb.read(112));
    ASSERT_TRUE(zb.read(123));
    ASSERT_TRUE(zb.read(135));
    EXPECT_TRUE(zb.answered("vavaistat6"));
    EXPECT_TRUE(zb.answered("vavaistat11"));

    // The next tick's reads have answered nothing yet; nor has a cleared page.
    zb.newReads();
    EXPECT_FALSE(zb.answered("vavaistat4"));
    ASSERT_TRUE(zb.read(112));
    zb.clearReadings();
    EXPECT_FALSE(zb.answered("vavaistat4"));

    // A screen reads the offset before the heating setpoint: box 3's control
    // setpoints are its own setpoints plus its own offset, whichever came
    // first; box 4's offset is added to none of box 3's.
    frameHeader().address = 4;
    box->reads[135] = {0x00, 0x14, 0, 0}; // +2.0
    ASSERT_TRUE(zb.read(135));
    frameHeader().address = 3;
    zb.newReads();
    box->reads[112] = {0, 0, 0x02, 0xEE}; // 75.0
    box->reads[123] = {0x02, 0xBC, 0, 0}; // 70.0
    ASSERT_TRUE(zb.read(112));
    EXPECT_FALSE(zb.answered("vavaistat6"));
    box->reads[135] = {0x00, 0x0A, 0, 0}; // +1.0
    ASSERT_TRUE(zb.read(135));
    EXPECT_EQ(zb.text("vavaistat6"), "76.0");
    EXPECT_FALSE(zb.answered("vavaistat11"));
    ASSERT_TRUE(zb.read(123));
    EXPECT_EQ(zb.text("vavaistat11"), "71.0");
    EXPECT_TRUE(zb.answered("vavaistat6"));
    EXPECT_TRUE(zb.answered("vavaistat11"));
}

// ---------------------------------------------------------------------------
// Damaged replies

class RandomLink : public ZoneLink {
public:
    std::mt19937 rng{20};
    Reply exchange(int, int, const std::vector<int>&, int replyLength) override
    {
        Reply r;
        const int n = std::uniform_int_distribution<int>(0, replyLength + 2)(rng);
        for (int i = 0; i < n; ++i)
            r.bytes.push_back(std::uniform_int_distribution<int>(0, 255)(rng));
        r.refused = !r.bytes.empty() && r.bytes[0] == 21;
        r.failed = r.refused || std::uniform_int_distribution<int>(0, 3)(rng) == 0;
        return r;
    }
    void wait(double) override {}
    bool flushed() const override { return false; }
    void clearFlush() override {}
    bool supervisor() const override { return false; }
};

TEST(ZoneRobustness, DamagedRepliesGiveNoCrash)
{
    RandomLink link;
    ZoneBox zb(link);
    zb.firmware = [] { return 2302.0; };
    zb.address = [] { return 3; };
    for (int i = 0; i < 3000; ++i) {
        const int cmd = std::array{108, 110, 112, 118, 119, 120, 121, 122, 123, 124, 128, 130, 135, 140}[i % 14];
        zb.read(cmd);
        zb.lvpos = 70 + i % 55;
        zb.qorlogicvarreceive();
        zb.vavsetbackreceive();
        zb.vavschedulereceive();
        if (i % 100 == 0) {
            zb.tab = (i / 100) % 4;
            zb.vavpoll();
            zb.qorpoll();
        }
    }
    // Whatever came in, the boxes still format and encode or refuse cleanly.
    for (int b = 0; b <= 19; ++b) {
        try {
            encodeScaled(zb.setupdat[b], 1);
        } catch (const RangeError& e) {
            EXPECT_EQ(e.number, 6);
        }
    }
}

} // namespace
