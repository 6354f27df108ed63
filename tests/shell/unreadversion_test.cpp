// End to end over a loopback TCP port: a board of firmware 18 that does not
// answer its version check (command 7) nor the window's reads while its
// board file is new (no firmware version kept). A window whose set is laid
// out by the firmware version writes nothing and says that the version could
// not be read, never the layout of a firmware "000"; a window whose set is
// the same at every firmware asks as before. Once the board answers, Send
// again reads the version first and writes the board's layout.

#include "common/recordfile.h"
#include "support/datasetroad.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QDir>

using namespace tvx;
using namespace tvx::test;

namespace {

// A window: its name, its caption, the commands its Send writes (the first
// always goes), and whether its set is laid out by the firmware version.
struct Win {
    const char* name;
    const char* caption;
    std::vector<int> sends;
    bool byFirmware;
    int firstFrameBytes = -1; // the data bytes of the first write at firmware 18 (-1: not checked)
    int firstFrames = 1;      // the frames of the first write one Send makes
};

void PrintTo(const Win& w, std::ostream* os)
{
    *os << w.name;
}

const Win kWindows[] = {
    {"setpoint", "Setpoint Setup", {26}, true, 86},
    {"reset", "Setpoint Range", {28}, true},
    {"alarm", "Temperature Alarms", {39, 82}, true},
    {"litecontrol", "Time Schedules", {70}, true, -1, 2},
    {"iosetup", "Sensor Setup", {72, 78, 84, 86}, true},
    {"hismode", "History Mode Setup", {43}, true},
    {"globalcomm", "Global I/0 Setup", {80}, true},
    {"assignpoint", "Input / Output Titles", {86}, true, -1, 8},
    {"kwh_int", "Kwh/Meter Setup", {33, 68}, true},
    {"holiday", "Holiday Schedule", {24}, false},
};

class VersionRoad : public DataSetRoad<Win> {
protected:
    void SetUp() override
    {
        DataSetRoad::SetUp();
        // A new job's board file: nothing kept, not even the firmware.
        ASSERT_TRUE(QDir(home()).mkpath("Plaza"));
        ASSERT_TRUE(record::writeTextFile(homeFile("Plaza/board1.KVL"), 128, QStringList(1695), nullptr));
    }

    // The board busy: every command but the window's writes goes unanswered,
    // the version check among them.
    void busy(const Win& w)
    {
        for (int c = 0; c < 256; ++c) {
            if (std::find(w.sends.begin(), w.sends.end(), c) != w.sends.end())
                continue;
            boardsim::ReplyRule r;
            r.cmd = c;
            r.never = true;
            board->addRule(r);
        }
    }

    // Send pressed with Yes queued for a question it may ask.
    static void sendAnsweringYes(const Win& w)
    {
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::Yes);
        ASSERT_NO_FATAL_FAILURE(send(w));
    }
};

class UnreadVersion : public VersionRoad, public ::testing::WithParamInterface<Win> {};
class UnreadVersionAnsweredAtConnect : public VersionRoad {};
class VersionSilentAfterConnect : public VersionRoad, public ::testing::WithParamInterface<Win> {};

} // namespace

// The version unanswered: a set laid out by it is not written, the Send says
// why and asks nothing; Yes queued for a question changes nothing. A set the
// same at every firmware asks as before. Once the board answers, Send again
// writes, in the layout of the board's firmware.
TEST_P(UnreadVersion, ASetLaidOutByTheFirmwareWaitsForTheBoardsVersion)
{
    const Win w = GetParam();
    busy(w);
    start();
    ASSERT_NO_FATAL_FAILURE(connectUnanswered());
    ASSERT_NO_FATAL_FAILURE(openJob());
    EXPECT_EQ(form1().version(), "000");
    inWindow(w, [&] {
        ASSERT_NO_FATAL_FAILURE(sendAnsweringYes(w));
        const QStringList told = Dialogs::shownTexts();
        const std::string all = told.join('|').toStdString();
        if (!w.byFirmware) {
            EXPECT_EQ(told.filter("Could Not Be Read For").size(), 1) << all;
            EXPECT_GT(sent(w), 0) << all;
            return;
        }
        EXPECT_EQ(sent(w), 0) << all;
        EXPECT_TRUE(told.filter("Could Not Be Read For").isEmpty()) << all;
        const QString why =
            QStringLiteral("%1 Was Not Sent To Board 1: Its Firmware Version Could Not Be Read").arg(w.caption);
        EXPECT_EQ(told.filter(why).size(), 1) << all;
        EXPECT_EQ(form1().panel(2), "Data Transfer Failure !!");
        EXPECT_EQ(form1().version(), "000");

        // The board answers: Send again reads the version first.
        board->clearRules();
        Dialogs::clear();
        ASSERT_NO_FATAL_FAILURE(send(w));
        const std::string now = Dialogs::shownTexts().join('|').toStdString();
        EXPECT_TRUE(Dialogs::shownTexts().filter(QStringLiteral("Firmware Version Could Not Be Read")).isEmpty())
            << now;
        EXPECT_EQ(form1().version(), "018");
        const QList<QByteArray> frames = framesWithCommand(*board, w.sends[0]);
        ASSERT_FALSE(frames.isEmpty()) << now;
        if (w.firstFrameBytes >= 0) {
            EXPECT_EQ(frames.last().size(), w.firstFrameBytes + 6) << now;
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, UnreadVersion, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<Win>& i) { return std::string(i.param.name); });

// The board answered its version when the link was made (firmware 18) and
// is busy since: the new board file's "000" lays out nothing, the job opens
// on the board's version. Setpoint Setup's Send asks about the values it
// could not read, and Yes writes them in the layout of the version the
// board answered, never in that of "000".
TEST_F(UnreadVersionAnsweredAtConnect, TheAnsweredVersionLaysOutTheSend)
{
    const Win w = kWindows[0];
    start();
    ASSERT_NO_FATAL_FAILURE(connect());
    busy(w);
    ASSERT_NO_FATAL_FAILURE(openJob());
    EXPECT_EQ(form1().version(), "018");
    inWindow(w, [&] {
        ASSERT_NO_FATAL_FAILURE(sendAnsweringYes(w));
        const QStringList told = Dialogs::shownTexts();
        EXPECT_EQ(told.filter("Could Not Be Read For").size(), 1) << told.join('|').toStdString();
        EXPECT_TRUE(told.filter("Firmware Version Could Not Be Read").isEmpty()) << told.join('|').toStdString();
        // (The board is silent to the read-back too: it may be sent again.)
        const QList<QByteArray> frames = framesWithCommand(*board, 26);
        ASSERT_FALSE(frames.isEmpty()) << told.join('|').toStdString();
        for (const QByteArray& f : frames)
            EXPECT_EQ(f.size(), 86 + 6);
        EXPECT_EQ(form1().version(), "018");
    });
}


// The board answered its version when the link was made (firmware 24, which
// reads back every value it keeps) and leaves every version read unanswered since, while it answers every other
// frame. The version it answered stands: each Send reads what nobody read
// once, asks nothing, writes its set once and is a success.
TEST_P(VersionSilentAfterConnect, ASendIsMadeOnceAndSucceeds)
{
    const Win w = GetParam();
    board->setFirmware(24);
    start();
    ASSERT_NO_FATAL_FAILURE(connect());
    boardsim::ReplyRule silent;
    silent.cmd = 7;
    silent.never = true;
    board->addRule(silent);
    ASSERT_NO_FATAL_FAILURE(openJob());
    inWindow(w, [&] {
        // No question is expected: No would show itself as a refusal.
        Dialogs::clear();
        Dialogs::queueAnswer(Answer::No);
        ASSERT_NO_FATAL_FAILURE(send(w));
        const QStringList told = Dialogs::shownTexts();
        const std::string all = told.join('|').toStdString();
        EXPECT_TRUE(told.isEmpty()) << all;
        EXPECT_EQ(form1().panel(2), "Data Transfer Successful!!") << all;
        EXPECT_EQ(framesWithCommand(*board, w.sends[0]).size(), w.firstFrames) << all;
        EXPECT_GE(framesWithCommand(*board, 7).size(), 2u) << all;
        EXPECT_EQ(form1().version(), "024");
        EXPECT_EQ(label(w), "Edit");
    });
}

INSTANTIATE_TEST_SUITE_P(Windows, VersionSilentAfterConnect, ::testing::ValuesIn(kWindows),
                         [](const ::testing::TestParamInfo<Win>& i) { return std::string(i.param.name); });
