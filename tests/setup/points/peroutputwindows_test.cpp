// The windows that show one output at a time, on one table: a value kept
// out of range for output 2 is named once when output 2 is shown, never
// blocks viewing, stepping or Edit, is never rewritten, and is refused only
// at Send, named.

#include "support/setupfixture.h"

#include "setup/points/analogout.h"
#include "setup/points/reset.h"
#include "setup/points/setpoint.h"
#include "setup/schedules/daily.h"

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

} // namespace
