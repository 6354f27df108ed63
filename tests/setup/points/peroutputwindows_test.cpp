// The windows that show one output at a time, on one table: a value kept
// out of range for output 2 is named once when output 2 is shown, never
// blocks viewing, stepping or Edit, is never rewritten, and is refused only
// at Send, named. A value the user cannot reach goes out as the window's
// bound once a Send has named it.

#include "support/setupfixture.h"

#include "app/scaling.h"
#include "boardsim/commands_setpoint.h"
#include "setup/points/analogout.h"
#include "setup/points/reset.h"
#include "setup/points/setpoint.h"
#include "setup/schedules/daily.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

using namespace tvx;
using namespace tvx::test;

namespace {

class PerOutputWindows : public SetupTest {};

struct StrayCase {
    const char* window;
    int firmware;
    int record; // the board-file record holding output 2's stray value
    const char* value;
    const char* named;
    std::function<bool()> open;
    std::function<PerOutputPattern&()> w;
};

TEST_F(PerOutputWindows, StrayValueIsShownAndRefusedOnlyAtSend)
{
    Form1& f = form1();
    const StrayCase cases[] = {
        {"setpoint", 20, 455, "9", "Output 2 sensor is 9 (allowed 0 - 8)", [&f] { return f.opensetpoint(); },
         []() -> PerOutputPattern& { return setpoint(); }},
        {"reset", 17, 821, "300", "Output 2 mode is 300 (allowed 0 - 255)", [&f] { return f.openreset(); },
         []() -> PerOutputPattern& { return reset(); }},
        {"analogout", 24, 894, "300", "Output 2 enable is 300 (allowed 0 - 255)", [&f] { return f.openanalogout(); },
         []() -> PerOutputPattern& { return analogout(); }},
        {"daily", 20, 67, "25", "Output 2 Mon ON hour is 25 (allowed 0 - 23)", [&f] { return f.opendaily(); },
         []() -> PerOutputPattern& { return daily(); }},
    };
    for (const StrayCase& c : cases) {
        SCOPED_TRACE(c.window);
        setFirmware(c.firmware);
        rec(c.record) = c.value;
        ASSERT_TRUE(c.open());
        PerOutputPattern& w = c.w();
        w.assignout();
        w.display();
        const QStringList before = w.dataSet();
        const QString refusal = QStringLiteral("Invalid Input: ") + QString::fromLatin1(c.named);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());

        w.outputClicked(2);
        EXPECT_EQ(w.steps().shown(), 2);
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        Dialogs::clear();
        w.display();
        w.outputClicked(1);
        w.outputClicked(2);
        w.saveall()->click();
        EXPECT_TRUE(w.editflg);
        w.next();
        EXPECT_EQ(w.steps().shown(), 3);
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_EQ(w.dataSet(), before);

        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{refusal});
        EXPECT_TRUE(w.editflg);
        EXPECT_EQ(fileRecord(c.record), "");
        EXPECT_EQ(w.dataSet(), before);

        rec(c.record) = "0";
        w.unload(UnloadMode::Code);
        Dialogs::clear();
    }
}

struct UnreachableCase {
    const char* window;
    int firmware;
    int record; // the board-file record of output 1's unreachable value
    const char* value;
    const char* named;
    int sendCmd;
    std::function<bool()> open;
    std::function<PerOutputPattern&()> w;
    std::function<void(PerOutputPattern&)> edit; // what the user changes
    std::vector<std::pair<int, const char*>> filed; // records after the send
};

// The setpoint window's cooling setback is hidden; the setpoint-range
// window's choice of a sensor writes the number's low byte only.
TEST_F(PerOutputWindows, UnreachableValueGoesOutAsTheBoundAfterOneNamingSend)
{
    boardsim::addSetpointCommands(*board);
    Form1& f = form1();
    auto typeSetpoint = [](PerOutputPattern& w) { w.control<QLineEdit>("sotext2")->setText("70"); };
    auto pickInput1 = [](PerOutputPattern& w) {
        auto* list = w.control<QComboBox>("inputlist");
        list->setCurrentIndex(0);
        emit list->activated(0);
    };
    const UnreachableCase cases[] = {
        {"setpoint", 17, 489, "300", "Output 1 cooling setback was 300, sent as 255", 26,
         [&f] { return f.opensetpoint(); }, []() -> PerOutputPattern& { return setpoint(); }, typeSetpoint,
         {{451, "70"}, {489, "255"}}},
        {"setpoint", 20, 489, "70000", "Output 1 cooling setback was 273, sent as 255", 26,
         [&f] { return f.opensetpoint(); }, []() -> PerOutputPattern& { return setpoint(); }, typeSetpoint,
         {{451, "70"}, {489, "65392"}}}, // 70000's low byte 112, high byte 255
        {"reset", 20, 856, "70000", "Output 1 sensor was 273, sent as 0", 28, [&f] { return f.openreset(); },
         []() -> PerOutputPattern& { return reset(); }, pickInput1, {{856, "1"}}},
    };
    for (const UnreachableCase& c : cases) {
        SCOPED_TRACE(std::string(c.window) + " " + std::to_string(c.firmware));
        // Each case is a board at its firmware as a new Connect answered it.
        setFirmware(c.firmware);
        answeredSetUp(timedate().address).firmware = c.firmware;
        for (int r = 449; r <= 504; ++r)
            rec(r) = "0";
        for (int r = 816; r <= 865; ++r)
            rec(r) = "0";
        rec(c.record) = c.value;
        ASSERT_TRUE(c.open());
        PerOutputPattern& w = c.w();
        w.assignout();
        w.display();
        w.saveall()->click();
        EXPECT_TRUE(w.editflg);
        c.edit(w);
        board->clearLog();
        w.saveall()->click();
        EXPECT_EQ(Dialogs::shownTexts(), QStringList{QStringLiteral("Invalid Input: ") + QString::fromLatin1(c.named)});
        EXPECT_TRUE(framesOf(c.sendCmd).isEmpty());
        Dialogs::clear();
        w.saveall()->click();
        EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
        EXPECT_FALSE(w.editflg);
        EXPECT_EQ(framesOf(c.sendCmd).size(), 1);
        for (const auto& [r, v] : c.filed)
            EXPECT_EQ(fileRecord(r), v) << r;
        w.unload(UnloadMode::Code);
        Dialogs::clear();
    }
}

} // namespace
