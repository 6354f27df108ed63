// The sensor data set without its window: packing into the hidden lists,
// unpacking, and the frames of the send and read sequences by firmware.

#include "setup/points/sensordata.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::sensordata;

namespace {

// Gathers each frame's command number in order, so a whole sequence can be compared with a single
// expected list.
std::vector<int> commandsOf(const std::vector<Frame>& frames)
{
    std::vector<int> out;
    for (const Frame& f : frames)
        out.push_back(f.cmd);
    return out;
}

// Returns the first frame carrying cmd, or nullptr if there is none. The pointer points into
// frames, so it is only valid while that vector lives.
const Frame* frameOf(const std::vector<Frame>& frames, int cmd)
{
    for (const Frame& f : frames)
        if (f.cmd == cmd)
            return &f;
    return nullptr;
}

// One table row: a firmware level with the command numbers expected in send order and in read
// order.
struct SequenceCase {
    double firmware;
    std::vector<int> sends;
    std::vector<int> reads;
};

class SequenceTest : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(SequenceTest, CommandsFollowTheFirmware)
{
    const SequenceCase& c = GetParam();
    SensorSetup s;
    Own own;
    // Default set-ups are used, so only the firmware decides which commands appear.
    EXPECT_EQ(commandsOf(sendFrames(s, own, c.firmware)), c.sends);
    std::vector<int> reads;
    for (const ReadStep& r : readSteps(c.firmware))
        reads.push_back(r.frame.cmd);
    EXPECT_EQ(reads, c.reads);
}

// Each row adds to the one before at a firmware threshold. 8 sends only 72 and reads nothing. 16
// reads 71. 17 adds sends 60, 78, 84 and reads 79, 85. 18 adds send 86, 19 adds read 87, 21 adds
// send 97, and 29 reads 57 right after 71.
INSTANTIATE_TEST_SUITE_P(Table, SequenceTest,
                         ::testing::Values(SequenceCase{8, {72}, {}}, SequenceCase{16, {72}, {71}},
                                           SequenceCase{17, {72, 60, 78, 84}, {71, 79, 85}},
                                           SequenceCase{18, {72, 60, 78, 84, 86}, {71, 79, 85}},
                                           SequenceCase{19, {72, 60, 78, 84, 86}, {71, 79, 85, 87}},
                                           SequenceCase{21, {72, 60, 78, 84, 86, 97}, {71, 79, 85, 87}},
                                           SequenceCase{28, {72, 60, 78, 84, 86, 97}, {71, 79, 85, 87}},
                                           SequenceCase{29, {72, 60, 78, 84, 86, 97}, {71, 57, 79, 85, 87}}));

TEST(SensorData, BlockCarriesRangesUnitsAndReverseMask)
{
    SensorSetup s;
    Own own;
    sensors::setRange(s.rangedat, 1, -40);
    sensors::setRange(s.rangedat, 2, 250);
    sensors::packUnits({"F"}, s.rangedat);
    setReverse(s, 1, true);
    setReverse(s, 8, true);
    own.celsius = true;
    const std::vector<Frame> f = sendFrames(s, own, 21);
    const Frame* block = frameOf(f, 86);
    ASSERT_TRUE(block);
    ASSERT_EQ(block->data.size(), 58);
    // The -40 range goes out as a low and high byte pair: 216 + 255 × 256 = 65496 = 65536 − 40.
    // The 250 range is 250, 0.
    EXPECT_EQ(block->data.mid(0, 5), (QStringList{"9", "216", "255", "250", "0"}));
    // 70 is the character code of "F" and 32 that of a space.
    EXPECT_EQ(block->data.mid(33, 3), (QStringList{"32", "32", "70"}));
    // The reverse mask keeps input n in bit n−1: inputs 1 and 8 give 1 + 128 = 129. Clearing input
    // 1 below leaves 128.
    EXPECT_EQ(block->data[57], "129");
    EXPECT_EQ(frameOf(f, 60)->data, (QStringList{"4", "2", "209", "1"}));
    setReverse(s, 1, false);
    EXPECT_EQ(s.rangedat[57], "128");
    EXPECT_FALSE(reverse(s, 1));
}

TEST(SensorData, TypeOptionsFollowTheChosenType)
{
    SensorSetup s;
    Own own;
    chooseType(s, own, 2, 5);
    // Type 5 on input 2 puts options 157, 0 at positions 2 and 3 of frame 97's data. The same pair
    // sits one place later in own.typeoptdat.
    EXPECT_EQ(frameOf(sendFrames(s, own, 21), 97)->data.mid(2, 2), (QStringList{"157", "0"}));
    chooseType(s, own, 2, 0); // a type without options keeps them
    EXPECT_EQ(own.typeoptdat.mid(3, 2), (QStringList{"157", "0"}));
    chooseType(s, own, 3, 6);
    EXPECT_EQ(own.typeoptdat.mid(5, 2), (QStringList{"0", "8"}));
    // Choosing type 0 still writes the type code into sensdat, even though it leaves the options
    // alone.
    EXPECT_EQ(s.sensdat[2], "0");
}

TEST(SensorData, ListsRoundTripByFirmware)
{
    for (double fw : {17.0, 18.0}) {
        SCOPED_TRACE(fw);
        SensorSetup s;
        Own own;
        s.sensdat[3] = "9"; // a code no list shows travels all the same
        if (fw >= 18) {
            sensors::setRange(s.rangedat, 1, -40);
            setReverse(s, 3, true);
        } else {
            s.rangedat[1] = "-40";
        }
        s.decdat[8] = "4";
        own.mofdat[2] = "05";
        own.sadat[9] = "7";
        own.celsius = true;
        const Lists l = pack(s, own, fw);
        EXPECT_EQ(l.ioList.size(), 32);
        EXPECT_EQ(l.ioList[2], "9");
        // From firmware 18 the range is packed as an unsigned 16-bit count (65536 − 40). Below 18
        // its text travels unchanged.
        EXPECT_EQ(l.ioList[16], fw >= 18 ? "65496" : "-40");
        EXPECT_EQ(l.moflist.size(), fw >= 18 ? 25 : 17);
        // "05" comes back as "5", so the value is written as a number, not copied as text.
        EXPECT_EQ(l.moflist[1], "5");
        EXPECT_EQ(l.salist.size(), fw >= 18 ? 10 : 9);

        SensorSetup back;
        Own ownBack;
        unpack(l, fw, fw >= 18 ? 4 : 0, back, ownBack);
        EXPECT_EQ(back.sensdat[3], "9");
        if (fw >= 18) {
            EXPECT_EQ(sensors::rangeValue(back.rangedat, 1), -40);
            EXPECT_TRUE(reverse(back, 3));
            EXPECT_EQ(back.decdat[8], "4");
            EXPECT_TRUE(ownBack.celsius);
        } else {
            EXPECT_EQ(back.rangedat[1], "-40");
            // Below firmware 18 the Celsius flag does not survive the round trip.
            EXPECT_FALSE(ownBack.celsius);
        }
        EXPECT_EQ(ownBack.sadat[9], "7");
    }
}

TEST(SensorData, RepliesLandInTheirArrays)
{
    SensorSetup s;
    Own own;
    TransferArray rx = makeTransfer();
    // Each position holds its own index, so the checks below show which reply position lands in
    // which entry.
    for (int i = 5; i < 70; ++i)
        rx[i] = static_cast<std::int16_t>(i);
    takeReply(Read::Types, rx, s, own);
    // Types maps reply positions 5 to 20 onto sensdat entries 1 to 16.
    EXPECT_EQ(s.sensdat[1], "5");
    EXPECT_EQ(s.sensdat[16], "20");
    takeReply(Read::Block, rx, s, own);
    EXPECT_EQ(s.rangedat[1], "6"); // position 5 is the echoed block number
    EXPECT_EQ(s.rangedat[57], "62");
    takeReply(Read::MinOnOff, rx, s, own);
    // MinOnOff is offset by 4: entry 17 comes from position 21.
    EXPECT_EQ(own.mofdat[17], "21");
    rx[5] = 2;
    own.celsius = true;
    takeReply(Read::Celsius, rx, s, own);
    // A 2 at position 5 clears a flag that was set before the call.
    EXPECT_FALSE(own.celsius);
}

} // namespace
