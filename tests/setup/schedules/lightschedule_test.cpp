// The lighting schedule data set without its window: slot and time-box
// texts, storing an output with its links, the time frames, and the frames
// by firmware version.

#include "setup/schedules/lightschedule.h"

#include <gtest/gtest.h>

using namespace tvx;
using namespace tvx::lighting;

namespace {

// Builds the decimal texts from..to inclusive, so numbers(1001, 1003) gives "1001", "1002" and
// "1003"; the list is empty when from exceeds to.
QStringList numbers(int from, int to)
{
    QStringList out;
    for (int i = from; i <= to; ++i)
        out.append(QString::number(i));
    return out;
}

} // namespace

TEST(LightSchedule, SlotsPackIntoNibblesAndShowAsTwoDigits)
{
    struct Case {
        const char *first, *second, *value, *shownFirst, *shownSecond;
    };
    // packSlots gives first × 16 + second, so 3 and 12 give 60 (0x3C). The shown texts read the
    // two nibbles of the low byte: 325 = 0x145 keeps 0x45 and shows 04 and 05, and 2.5 × 16 = 40 =
    // 0x28 shows 02 and 08.
    const Case cases[] = {
        {"1", "2", "18", "01", "02"},
        {"3", "12", "60", "03", "12"},
        {"", "", "0", "00", "00"},
        {"15", "15", "255", "15", "15"},
        {"20", "5", "325", "04", "05"}, // nothing limits a slot; the nibbles show what a byte keeps
        {"2.5", "0", "40", "02", "08"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1 %2").arg(c.first, c.second).toStdString());
        const QString v = packSlots(QString(c.first), QString(c.second));
        EXPECT_EQ(v, c.value);
        EXPECT_EQ(firstSlotText(v), c.shownFirst);
        EXPECT_EQ(secondSlotText(v), c.shownSecond);
    }
}

TEST(LightSchedule, TimeBoxesParseAndCompleteAsTyped)
{
    struct Case {
        const char* text;
        std::optional<QString> hour, minute;
    };
    // Hour and minute exist only when a colon is present. A lone ":30" gives hour 0 and no minute,
    // "305" is cut to 30, an empty minute becomes 0, and non-digits read as 0.
    const Case cases[] = {
        {"07:30", "7", "30"},   {"0730", {}, {}}, {":30", "0", {}}, {"7:305", "7", "30"},
        {"12:", "12", "0"},     {"", {}, {}},     {"6:3", "6", "3"}, {"ab:cd", "0", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const TimeEntry e = parseTimeBox(QString(c.text));
        EXPECT_EQ(e.hour, c.hour);
        EXPECT_EQ(e.minute, c.minute);
    }
    // completeTyping adds the colon only to exactly two typed digits without one; for any other
    // text it gives nothing to change.
    EXPECT_EQ(completeTyping(u"07"), "07:");
    EXPECT_EQ(completeTyping(u"7"), std::nullopt);
    EXPECT_EQ(completeTyping(u"07:"), std::nullopt);
    EXPECT_EQ(timeText(u"6", u"30"), "06:30");
    EXPECT_EQ(timeText(u"", u""), "00:00");
}

TEST(LightSchedule, StoringAnOutputCopiesItOntoItsLinkedOutputs)
{
    // Values 2 to 113 hold the eight outputs' schedules, 14 each. Output 2 starts at
    // firstValueOf(2) = 16, so its Tuesday first value, work[2], lands at element 18.
    ScheduleList s;
    for (int k = 2; k <= 113; ++k)
        s.setValue(k, "9");
    s.setDuty(3, 7);
    QStringList work(14, "0");
    work[2] = packSlots(u"3", u"12"); // Tuesday, slots 1 and 2
    // Output 2 with link boxes 3 and 5 ticked and duty quarter-hours 1 and 3.
    s.storeOutput(2, work, 5, (1 << 2) | (1 << 4));
    // Output 2 keeps the mask (1 << 2) | (1 << 4) = 20. It and its linked outputs 3 and 5 get the
    // same 14 values and duty 5, which is stored at duty(n + 2).
    EXPECT_EQ(s.value(18), "60");
    EXPECT_EQ(s.link(2), 20);
    for (int n : {2, 3, 5}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(s.scheduleOf(n), work);
        EXPECT_EQ(s.duty(n + 2), 5);
    }
    for (int n : {1, 4, 6, 7, 8}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(s.scheduleOf(n), QStringList(14, "9"));
        EXPECT_EQ(s.link(n), 0);
    }
    EXPECT_EQ(s.duty(3), 7); // output 1 untouched

    // Unticking the links clears the mask but leaves the copies.
    s.storeOutput(2, work, 5, 0);
    EXPECT_EQ(s.link(2), 0);
    EXPECT_EQ(s.value(firstValueOf(3) + 2), "60");
    // A box of the output itself: the output copies onto itself.
    s.storeOutput(4, QStringList(14, "1"), 0, 1 << 3);
    // Bit 3 names box 4, which is the output itself, so the mask is 8.
    EXPECT_EQ(s.link(4), 8);
    EXPECT_EQ(s.scheduleOf(4), QStringList(14, "1"));
}

TEST(LightSchedule, TimeFramesStoreWhatTheBoxesSay)
{
    // Each of the 24 boxes feeds a pair of values from 114, hour then minute: box 0 fills 114 and
    // 115, and box 23 fills 160 and 161. A box without a colon, such as "0730" or "nothing",
    // leaves its pair at 55.
    ScheduleList s;
    for (int k = 114; k <= 161; ++k)
        s.setValue(k, "55");
    QStringList boxes(24, "nothing");
    boxes[0] = "07:30"; // frame 1 ON
    boxes[1] = ":15";   // frame 1 OFF: hour 0, minute kept
    boxes[2] = "0730";  // frame 2 ON: no colon, kept
    boxes[23] = "23:59x";
    s.storeTimes(boxes);
    EXPECT_EQ(s.value(114), "7");
    EXPECT_EQ(s.value(115), "30");
    EXPECT_EQ(s.value(116), "0");
    EXPECT_EQ(s.value(117), "55");
    EXPECT_EQ(s.value(118), "55");
    EXPECT_EQ(s.value(119), "55");
    EXPECT_EQ(s.value(160), "23");
    EXPECT_EQ(s.value(161), "59");
}

TEST(LightSchedule, ReadFramesAndRepliesByFirmware)
{
    for (double v : {18.0, 19.0, 100.0}) {
        SCOPED_TRACE(v);
        // Every firmware reads the two blocks with command 69, asking for the second with data 2.
        // From 19 on, a third exchange with command 91 fetches the duty values in a 24-byte reply.
        const auto f = ScheduleSet::readFrames(v);
        ASSERT_EQ(f.size(), v >= 19 ? 3u : 2u);
        EXPECT_EQ(f[0].cmd, 69);
        EXPECT_TRUE(f[0].data.isEmpty());
        EXPECT_EQ(f[0].replyLength, 90);
        EXPECT_EQ(f[1].data, QStringList{"2"});
        EXPECT_EQ(f[1].replyLength, 90);
        if (v >= 19) {
            EXPECT_EQ(f[2].cmd, 91);
            EXPECT_EQ(f[2].data, QStringList{"2"});
            EXPECT_EQ(f[2].replyLength, 24);
        }
    }
    ScheduleList s;
    std::vector<int> block(84), duty(18);
    for (int i = 0; i < 84; ++i)
        block[i] = i + 1;
    for (int i = 0; i < 18; ++i)
        duty[i] = 200 + i;
    // Replies 0 and 1 fill values 1–84 and 85–168, and reply 2 fills duty 1–18. Value 169 stays
    // empty.
    s.takeReply(0, block);
    s.takeReply(1, block);
    s.takeReply(2, duty);
    EXPECT_EQ(s.value(1), "1");
    EXPECT_EQ(s.value(84), "84");
    EXPECT_EQ(s.value(85), "1");
    EXPECT_EQ(s.value(168), "84");
    EXPECT_EQ(s.value(169), "");
    EXPECT_EQ(s.duty(1), 200);
    EXPECT_EQ(s.duty(18), 217);
}

TEST(LightSchedule, SendFramesByFirmwareMarkTheSetEnabled)
{
    for (double v : {18.0, 19.0, 99.0, 100.0}) {
        SCOPED_TRACE(v);
        ScheduleList s(numbers(1000, 1198)); // element k holds 999 + k
        s.setValue(1, "0");
        // prepareSend sets the enable value 1 to 1. From firmware 19 it also sets duty 1 to 1;
        // below 19, duty 1 keeps element 174's 1173.
        const auto f = s.prepareSend(v);
        EXPECT_EQ(s.value(1), "1");
        EXPECT_EQ(s.duty(1), v >= 19 ? 1 : 1173);
        ASSERT_EQ(f.size(), v >= 19 ? 3u : 2u);
        EXPECT_EQ(f[0].cmd, 70);
        // Each frame carries 85 items. Block 1 is its number, the enable and values 2–84; block 2
        // is its number and values 85–168. The duty frame is duty 1 (now 1), duty 2–18, and then
        // values 102–168 as its tail.
        EXPECT_EQ(f[0].data, (QStringList{"1", "1"} + numbers(1001, 1083)));
        EXPECT_EQ(f[1].data, QStringList{"2"} + numbers(1084, 1167));
        if (v >= 19) {
            EXPECT_EQ(f[2].cmd, 93);
            EXPECT_EQ(f[2].data, QStringList{"1"} + numbers(1174, 1190) + numbers(1101, 1167));
            EXPECT_EQ(f[2].data.size(), 85);
        }
        // The backup frame goes out only below firmware 100. It holds three fixed numbers and four
        // capital-letter codes.
        EXPECT_EQ(ScheduleSet::writesBackup(v), v < 100);
    }
    const Frame b = ScheduleSet::backupFrame();
    EXPECT_EQ(b.cmd, 60);
    ASSERT_EQ(b.data.size(), 7);
    EXPECT_EQ(b.data.mid(0, 3), (QStringList{"7", "252", "254"}));
    for (const QString& m : b.data.mid(3))
        EXPECT_TRUE(m.toInt() >= 'A' && m.toInt() <= 'Z') << m.toStdString();
}

TEST(LightSchedule, PackingGivesTheNumbersOfAllItems)
{
    // An empty list packs to 199 zeros: values 1–173 at 0–172, duty at 173–190 and links at
    // 191–198. So duty 3 sits at 175 and link 8 at 198, and "18 x" packs as its leading number.
    EXPECT_EQ(ScheduleList().pack(), QStringList(199, "0"));
    ScheduleList s;
    s.setValue(2, "18 x");
    s.setDuty(3, 5);
    s.setLink(8, 20);
    const QStringList p = s.pack();
    EXPECT_EQ(p[1], "18");
    EXPECT_EQ(p[175], "5");
    EXPECT_EQ(p[198], "20");
}
