// The naming of stray values (values stored out of range) by the windows
// that show one record at a time, opened the way the menus and hot keys open
// them: a stray is named for the board file that holds it, once an opening,
// and never for the board file opened before.

#include "support/setupfixture.h"

#include "app/datasetpattern.h"
#include "app/jobstore.h"
#include "app/openers.h"
#include "boardsim/commands_overrides.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_tempalarm.h"
#include "common/window.h"
#include "shell/startup.h"

#include <QPushButton>
#include <QTimer>

using namespace tvx;
using namespace tvx::test;

namespace {

class StrayNaming : public SetupTest {
protected:
    // Opens the window with its opener, closes it once it is up and gives
    // what the opening told the user.
    static QStringList openAndClose(const QString& name)
    {
        Dialogs::clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            Window* w = WindowRegistry::instance().find(name);
            shown = w && w->isVisible();
            if (w)
                w->unload(UnloadMode::Code);
        });
        EXPECT_TRUE(openers::open(name));
        EXPECT_TRUE(shown);
        return Dialogs::shownTexts();
    }
    // Makes the job's board file `file` (its records empty but `record`,
    // which holds `value`) the open board file.
    void switchTo(const QString& file, int record, const QString& value)
    {
        QStringList records(1695);
        records[record - 1] = value;
        const QString path = homeFile("Site/" + file);
        ASSERT_TRUE(record::writeTextFile(path, 128, records, nullptr));
        ASSERT_TRUE(jobstore::switchBoardFile(path, file));
    }
};

} // namespace

TEST_F(StrayNaming, AStrayIsNamedForTheBoardFileThatHoldsIt)
{
    startup::registerOpeners();
    setFirmware(20);
    struct Case {
        const char* window;
        int record; // output 1's sensor input (alarm 1's input)
        const char* named;
    };
    const Case cases[] = {
        {"setpoint", 450, "Invalid Input: Output 1 sensor is 12 (allowed 0 - 8)"},
        {"pboverride", 517, "Invalid Input: Output 1 sensor input is 12 (allowed 0 - 8)"},
        {"alarm", 587, "Invalid Input: Alarm 1 input is 12 (allowed 0 - 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString name = QString::fromLatin1(c.window);
        const QStringList named{QString::fromLatin1(c.named)};
        switchTo("board1.KVL", c.record, "12");
        EXPECT_EQ(openAndClose(name), named);
        EXPECT_EQ(openAndClose(name), named); // once an opening
        switchTo("board2.KVL", c.record, "");
        EXPECT_TRUE(openAndClose(name).isEmpty());
        switchTo("board3.KVL", c.record, "12");
        EXPECT_EQ(openAndClose(name), named);
    }
}

// A stray value the board holds, brought in by the refresh while the window
// is open, is named by no box until the user presses (here Edit); the
// refresh reading it again names it no more.
TEST_F(StrayNaming, AValueTheRefreshReadsIsNamedAtThePressNotAtTheRead)
{
    startup::registerOpeners();
    setFirmware(20);
    boardsim::addTempAlarmCommands(*board);
    boardsim::addOverrideCommands(*board);
    boardsim::addSetpointCommands(*board);
    struct Case {
        const char* window;
        int memory; // the board's data set; byte 1 is output 1's sensor input (alarm 1's input)
        int element;
        const char* named;
    };
    const Case cases[] = {
        {"alarm", boardsim::kTempAlarmMemory, 3, "Invalid Input: Alarm 1 input is 9 (allowed 0 - 8)"},
        {"pboverride", boardsim::kPushbuttonMemory, 2, "Invalid Input: Output 1 sensor input is 9 (allowed 0 - 8)"},
        {"setpoint", boardsim::kSetpointMemory, 2, "Invalid Input: Output 1 sensor is 9 (allowed 0 - 8)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const QString name = QString::fromLatin1(c.window);
        QByteArray mem(c.element, '\0');
        mem[c.element - 1] = 9;
        board->writeMemory(c.memory, mem);
        QStringList atOpen, afterRead, afterReadAgain, atPress;
        QString read;
        QTimer::singleShot(0, [&] {
            auto* w = dynamic_cast<DataSetPattern*>(WindowRegistry::instance().find(name));
            ASSERT_TRUE(w && w->isVisible());
            atOpen = Dialogs::shownTexts();
            form1().autoupdate();
            read = w->dat(c.element);
            afterRead = Dialogs::shownTexts();
            form1().autoupdate();
            afterReadAgain = Dialogs::shownTexts();
            w->saveall()->click();
            atPress = Dialogs::shownTexts();
            w->unload(UnloadMode::Code);
        });
        Dialogs::clear();
        EXPECT_TRUE(openers::open(name));
        EXPECT_TRUE(atOpen.isEmpty());
        EXPECT_EQ(read, "9");
        EXPECT_TRUE(afterRead.isEmpty());
        EXPECT_TRUE(afterReadAgain.isEmpty());
        EXPECT_EQ(atPress, QStringList{QString::fromLatin1(c.named)});
        board->writeMemory(c.memory, QByteArray(c.element, '\0'));
    }
}
