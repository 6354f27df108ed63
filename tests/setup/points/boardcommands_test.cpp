// The simulated board's titles, sensor block and holiday commands: what is
// sent is kept and read back; malformed frames are refused.

#include "support/setupfixture.h"

using namespace tvx;
using namespace tvx::test;

namespace {
// An empty fixture class, so these tests get their own suite name while using the shared setup.
class BoardCommands : public SetupTest {};
} // namespace

TEST_F(BoardCommands, HolidaysAreKeptAndReadBack)
{
    QByteArray data;
    // The bytes are 1 to 38, each different, so a read-back that is shifted or one byte short
    // cannot still compare equal.
    for (int i = 1; i <= 38; ++i)
        data.append(char(i));
    // The 38-byte holiday write is acknowledged with the single byte 0x06.
    exchange(24, data, 1);
    EXPECT_FALSE(failed());
    EXPECT_EQ(board->replies().last(), bytesOf({0x06}));
    exchange(25, {}, 44);
    EXPECT_FALSE(failed());
    // The 44-byte read reply carries the 38 holiday bytes from offset 4.
    EXPECT_EQ(replyBytes(44).mid(4, 38), data);
    EXPECT_EQ(board->replies().last(), wire(1, 25, data));

    // A 37-byte write is refused with 0x15, and the board keeps the 38 bytes written before.
    exchange(24, data.left(37), 1); // one byte short
    EXPECT_TRUE(failed());
    EXPECT_EQ(board->replies().last(), bytesOf({0x15}));
    EXPECT_EQ(boardsim::holidayBytes(*board), data);
}

TEST_F(BoardCommands, BlocksAreKeptAndReadBack)
{
    // A fresh board's titles are blank.
    exchange(87, bytesOf({4}), 81);
    EXPECT_FALSE(failed());
    // From offset 4 the reply echoes block number 4, then 74 spaces.
    EXPECT_EQ(replyBytes(81).mid(4, 75), QByteArray(1, char(4)) + QByteArray(74, ' '));

    // Padding with '.' rather than spaces keeps the written title distinguishable from a blank
    // block.
    const QByteArray title = QByteArray("Title block seven").leftJustified(74, '.');
    exchange(86, QByteArray(1, char(7)) + title, 1);
    EXPECT_FALSE(failed());
    exchange(87, bytesOf({7}), 81);
    // Offset 5 skips the header and the echoed block number.
    EXPECT_EQ(replyBytes(81).mid(5, 74), title);
    EXPECT_EQ(boardsim::blockBytes(*board, 6), QByteArray(74, ' ')); // its neighbours untouched
    EXPECT_EQ(boardsim::blockBytes(*board, 8), QByteArray(74, ' '));

    // Block 9, the sensor set-up block, is 57 bytes.
    QByteArray sensor;
    for (int i = 0; i < 57; ++i)
        sensor.append(char(200 + i % 50));
    exchange(86, QByteArray(1, char(9)) + sensor, 1);
    EXPECT_FALSE(failed());
    exchange(87, bytesOf({9}), 64);
    EXPECT_FALSE(failed());
    EXPECT_EQ(replyBytes(64).mid(5, 57), sensor);

    struct Case {
        const char* what;
        int cmd;
        QByteArray data;
    } refused[] = {
        {"read of block 0", 87, bytesOf({0})},
        {"read of block 10", 87, bytesOf({10})},
        {"write of block 2, short", 86, QByteArray(1, char(2)) + QByteArray(73, 'x')},
        {"write of block 9 as a title block", 86, QByteArray(1, char(9)) + QByteArray(74, 'x')},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        // Reads wait for an 81-byte reply and writes for a 1-byte one, refused or not.
        exchange(c.cmd, c.data, c.cmd == 87 ? 81 : 1);
        EXPECT_TRUE(failed());
        EXPECT_EQ(board->replies().last(), bytesOf({0x15}));
    }
    // The short write to block 2 left it blank.
    EXPECT_EQ(boardsim::blockBytes(*board, 2), QByteArray(74, ' '));
}
