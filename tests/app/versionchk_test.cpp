// The version check: command 7 spread over the main window's shared state,
// only from a good reply.

#include "app/versioncheck.h"
#include "support/linkfixture.h"

using namespace tvx;
using namespace tvx::test;

namespace {

class VersionCheck : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        form1().btype = 0;
        form1().setPanel(3, "before");
        form1().setVersion("5");
        form1().yre = "xx";
    }
    void expectUnchanged()
    {
        EXPECT_EQ(form1().btype, 0);
        EXPECT_EQ(form1().panel(3), "before");
        EXPECT_EQ(form1().versionValue(), 5);
        EXPECT_EQ(form1().yre, "xx");
    }
};

TEST_F(VersionCheck, GoodReplySetsBoardTypeClockAndVersion)
{
    board->clock() = {9, 5, 15, 6, 23, 4};
    board->setFirmware(300);
    form1().version_chk();
    ASSERT_EQ(board->requests().size(), 1);
    EXPECT_EQ(board->requests().front(), bytesOf({0x05, 0x01, 0x07, 0x00, 0x10, 0x03}));
    EXPECT_EQ(timedate().reccount, 14);
    EXPECT_EQ(form1().btype, 1);
    EXPECT_EQ(form1().panel(3), "Thur  06/15/23  09:05");
    EXPECT_EQ(form1().yre, "23");
    EXPECT_EQ(form1().version(), "300");
}

TEST_F(VersionCheck, ReplyFieldCases)
{
    struct Case {
        const char* what;
        boardsim::Clock clock;
        int firmware;
        const char* panel3;
        const char* year;
        double version;
    } cases[] = {
        {"no day name for day 7", {0, 0, 1, 1, 5, 7}, 9, "  01/01/05  00:00", "05", 9},
        {"three-digit year", {23, 59, 31, 12, 123, 0}, 18, "Sun  12/31/123  23:59", "123", 18},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board->clock() = c.clock;
        board->setFirmware(c.firmware);
        form1().version_chk();
        EXPECT_EQ(form1().panel(3), c.panel3);
        EXPECT_EQ(form1().yre, c.year);
        EXPECT_EQ(form1().versionValue(), c.version);
    }
}

TEST_F(VersionCheck, GoesToTheAddressInTheHeader)
{
    board->setAddress(7);
    timedate().address = 7;
    form1().version_chk();
    EXPECT_EQ(board->requests().front()[1], char(7));
    EXPECT_EQ(form1().btype, 1);
}

TEST_F(VersionCheck, NothingChangesWithoutAGoodReply)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
    } cases[] = {
        {"silence", [this] { board->inject({boardsim::Fault::Silence}); }},
        {"refusal", [this] { board->inject({boardsim::Fault::Nak}); }},
        {"bad checksum", [this] { board->inject({boardsim::Fault::BadChecksum}); }},
        {"partial", [this] { board->inject({boardsim::Fault::Partial}); }},
        {"garbled version", [this] { board->setFirmware(0x8000 + 18); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        form1().version_chk();
        expectUnchanged();
        board->setFirmware(18);
    }
}

// Once the board answered its version on the connection, a check that goes
// unanswered leaves the link's failure flags as they were: what it opens is
// judged by its own frames. On a connection where the board has answered
// nothing, the failure is flagged as every failed reply is.
TEST_F(VersionCheck, AFailedCheckAfterAnAnswerLeavesTheFailureFlags)
{
    form1().version_chk();
    ASSERT_FALSE(form6().failed());
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered ? "answered on this connection" : "a new connection");
        if (!answered)
            form6().newConnection();
        form1().commfailflg = false;
        form6().gfail = false;
        board->inject({boardsim::Fault::Silence});
        form1().version_chk();
        EXPECT_TRUE(form6().failed());
        EXPECT_EQ(form1().commfailflg, !answered);
        EXPECT_EQ(form6().gfail, !answered);
        EXPECT_EQ(versionCheckFailed(), !answered);
        EXPECT_EQ(form1().versionValue(), 18);
    }
}

// After a good check, a skipped one (working offline, abort flag) must not
// spread the old reply again as if the board had just sent it.
TEST_F(VersionCheck, SkippedCheckChangesNothing)
{
    form1().version_chk();
    EXPECT_EQ(form1().btype, 1);
    form1().btype = 0;
    form1().setPanel(3, "before");
    form1().setVersion("5");
    form1().yre = "xx";
    form1().woffline = true;
    form1().version_chk();
    expectUnchanged();
    form1().woffline = false;
    form6().flush = 1;
    form1().version_chk();
    expectUnchanged();
}

} // namespace
