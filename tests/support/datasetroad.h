#pragma once
// The road fixture for tests that press a data-set window's Send: the window
// opened from its opener as a user opens it, Edit then Send pressed, and the
// frames its Send wrote counted on the simulated board. Win is the test's
// table row of a window: at least its name and the commands its Send writes
// (`name`, `sends`).

#include "app/datasetwindow.h"
#include "app/openers.h"
#include "boardsim/commands_comm.h"
#include "boardsim/commands_history.h"
#include "boardsim/commands_iosetup.h"
#include "boardsim/commands_lighting.h"
#include "boardsim/commands_metering.h"
#include "boardsim/commands_setpoint.h"
#include "boardsim/commands_setup.h"
#include "boardsim/commands_tempalarm.h"
#include "connection/register.h"
#include "history/register.h"
#include "setup/alarms/register.h"
#include "setup/points/register.h"
#include "setup/schedules/register.h"
#include "support/roadfixture.h"
#include "support/setupfixture.h"

#include <QPushButton>
#include <functional>

namespace tvx::test {

template <class Win>
class DataSetRoad : public RoadTest {
protected:
    // The windows that write a data set registered, and the board answering
    // their commands.
    void SetUp() override
    {
        RoadTest::SetUp();
        points::registerWindows();
        schedules::registerWindows();
        alarms::registerWindows();
        history::registerWindows();
        connection::registerWindows();
        boardsim::addTempAlarmCommands(*board);
        boardsim::addHolidayCommands(*board);
        boardsim::addBlockCommands(*board);
        boardsim::addLightingCommands(*board);
        boardsim::addHistoryCommands(*board);
        boardsim::addSetpointCommands(*board);
        boardsim::addIosetupCommands(*board);
        boardsim::addCommCommands(*board);
        boardsim::addMeteringCommands(*board);
    }

    static DataSetWindow& window(const Win& w)
    {
        auto* d = dataSetWindow(QString::fromLatin1(w.name));
        EXPECT_NE(d, nullptr) << w.name;
        return *d;
    }
    // The Edit button (Timed Overrides names its own).
    static QPushButton* saveall(const Win& w)
    {
        auto* b = window(w).template control<QPushButton>("saveall");
        return b ? b : window(w).template control<QPushButton>("timoCommand1");
    }

    // The Edit button's caption without its accelerator.
    static QString label(const Win& w) { return saveall(w)->text().remove(u'&'); }

    // Send pressed, in edit mode first.
    static void send(const Win& w)
    {
        ASSERT_TRUE(window(w).isLoaded()) << w.name;
        if (label(w) == "Edit") {
            saveall(w)->click();
            pumpEvents(5);
        }
        ASSERT_EQ(label(w), "Send To Controller") << w.name;
        saveall(w)->click();
        settle(60);
        ASSERT_TRUE(window(w).isLoaded()) << w.name << Dialogs::shownTexts().join('|').toStdString();
    }

    // The frames the board received with the commands the window's Send writes.
    int sent(const Win& w) const
    {
        int n = 0;
        for (int c : w.sends)
            n += static_cast<int>(framesWithCommand(*this->board, c).size());
        return n;
    }

    // Opens the window from its opener and runs fn in it.
    void inWindow(const Win& w, const std::function<void()>& fn)
    {
        bool ran = false;
        whenModal(QString::fromLatin1(w.name), [&w, fn, &ran] {
            ran = true;
            fn();
            window(w).exitButton()->click();
        });
        openers::open(QString::fromLatin1(w.name));
        pumpEvents(5);
        EXPECT_TRUE(ran) << w.name << " did not come up modal";
    }
};

} // namespace tvx::test
