// End to end over a loopback TCP socket: the program started as a user
// starts it, connected, the "Flash Update" page opened by name, a file
// chosen and an Optimum update of the simulated zone box run while the main
// window's refresh and another poll keep asking for the line.

#include "app/form1.h"
#include "app/openers.h"
#include "boardsim/commands_zoneflash.h"
#include "status/zones/flashwindow.h"
#include "status/zones/zonefixture.h"
#include "support/roadfixture.h"

#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>

using namespace tvx;
using namespace tvx::test;

namespace {
class FlashRoad : public RoadTest {};
} // namespace

TEST_F(FlashRoad, OptimumUpdateOverTcp)
{
    // A 4-second reply wait lasts 200 ms: no reply is late, the frame list is exact.
    setTimeScale(0.05);
    boardsim::ZoneFlash& box = boardsim::addZoneFlashCommands(*board);
    // The box runs 2301 on CPU 2; the new file changes two blocks.
    box.version[2] = 0x2301;
    const QByteArray old = firmwareBytes(255 * 64, 9);
    QByteArray fw = old;
    fw[150 * 64 + 3] = char(fw[150 * 64 + 3] + 1);
    fw[200 * 64 + 60] = char(fw[200 * 64 + 60] + 1);
    box.flash[2].replace(0, old.size(), old);
    ASSERT_TRUE(QDir().mkpath(homeFile("fw")));
    ASSERT_TRUE(writeFile(homeFile("fw/2301.hex"), hexText(old)));
    ASSERT_TRUE(writeFile(homeFile("fw/2302.hex"), hexText(fw)));

    start();
    connect();
    ASSERT_TRUE(form1().Timer1()->isActive());

    ASSERT_TRUE(openers::open("loadf"));
    FlashWindow& w = flashWindow();
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(w.cpu2ver, "2301");
    w.cputoggle(1)->setChecked(true);
    Dialogs::queueFile(homeFile("fw/2302.hex"));
    w.loadf()->click();
    ASSERT_TRUE(w.fupdate()->isEnabled());
    w.filecompare()->setChecked(true);

    board->clearLog();
    ForeignPoll poll(2);
    w.fupdate()->click();
    poll.stop();

    EXPECT_EQ(w.flasherr, 0) << w.log().toStdString();
    EXPECT_GT(poll.tries, 0);
    EXPECT_EQ(poll.through, 0);
    // 131, 240, 241, three blocks (the fixed 128, 150 and 200) of 33 frames,
    // 244, 245, and nothing else between them.
    QList<int> cmds;
    for (const QByteArray& fr : board->requests())
        cmds.append(static_cast<std::uint8_t>(fr[2]));
    QList<int> expected{131, 240, 241};
    for (int b = 0; b < 3; ++b) {
        expected += QList<int>(32, 242);
        expected.append(243);
    }
    expected += QList<int>{244, 245};
    EXPECT_EQ(cmds, expected);
    EXPECT_EQ(box.written, (QList<int>{128, 150, 200}));
    EXPECT_EQ(box.flash[2].left(fw.size()), fw);
    EXPECT_EQ(Dialogs::shownTexts().last(), "VAV FLASH DOWNLOAD 100% SUCCESSFUL");
    w.unload();
}
