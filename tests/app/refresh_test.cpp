// Window refresh after a board file is read, collection before it is
// written, and the loaded-window check.

#include "app/form1.h"
#include "app/jobstore.h"
#include "common/dialogs.h"
#include "fakedataset.h"
#include "link/form6.h"

#include <QApplication>
#include <QLineEdit>

using namespace tvx;
using namespace tvx::test;

// Empty subclass giving the refresh cases their own suite on JobStoreTest's set-up.
class RefreshTest : public JobStoreTest {};

namespace {
// Record numbers count from 1, while dbdata is indexed from 0.
QString& rec(int r)
{
    return form1().dbdata[r - 1];
}
} // namespace

// No routine runs. Panel 7 shows comset as two digits (4 gives "04", 12 gives "12"), and panel 6
// shows the baudbox text.
TEST_F(RefreshTest, RefreshWithNoDataSetWindowOnlySetsThePanels)
{
    form6().comset = 4;
    jobstore::fallback().baudbox = "9600";
    form1().updateform();
    EXPECT_TRUE(callLog().isEmpty());
    EXPECT_EQ(form1().panel(7), "04");
    EXPECT_EQ(form1().panel(6), "9600");
    form6().comset = 12;
    form1().updateform();
    EXPECT_EQ(form1().panel(7), "12");
}

// Windows are visited in load order, each with its own chain of routines; Manual has no open step.
// Holiday reads "01" as 1, and setpoint reads record 449 "0070" as 70.
TEST_F(RefreshTest, RefreshVisitsTheLoadedWindowsInLoadOrder)
{
    rec(1) = "01";
    rec(449) = "0070";
    win<FakeSetpoint>().load();
    win<FakeHoliday>().load();
    win<FakeManual>().load();
    form1().updateform();
    EXPECT_EQ(callLog(), (QStringList{"setpoint.sodbopen", "setpoint.loadinputlist", "setpoint.loadtempvar",
                                      "setpoint.loadinputlist", "setpoint.soassignout", "setpoint.sodisplay",
                                      "holiday.hsdbopen", "holiday.hsassignout", "holiday.hsdisplay",
                                      "Manual.manassignout", "Manual.mandisplay"}));
    EXPECT_EQ(win<FakeHoliday>().data["holiList"].value(0), "1");
    EXPECT_EQ(win<FakeSetpoint>().data["soList"].value(0), "70");
}

TEST_F(RefreshTest, RefreshSurvivesAWindowUnloadingDuringTheWalk)
{
    FakeHoliday& h = win<FakeHoliday>();
    FakeReset& r = win<FakeReset>();
    FakeSetpoint& s = win<FakeSetpoint>();
    h.load();
    r.load();
    s.load();
    // The holiday window's display closes the reset window, which comes next.
    h.onRoutine("hsdisplay", [&r] { r.unload(); });
    form1().updateform();
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(r.isLoaded());
    EXPECT_FALSE(callLog().join(',').contains("reset."));
    EXPECT_TRUE(callLog().contains("setpoint.sodisplay"));
    EXPECT_EQ(form1().panel(7), "00");

    // The status row closes the sensor window it opened; a sensor window
    // loaded before the walk closes too and no later window is skipped.
    callLog().clear();
    h.unload();
    s.unload();
    win<FakeIosetup>().load();
    win<FakeDostat>().load();
    h.load();
    form1().updateform();
    EXPECT_FALSE(win<FakeIosetup>().isLoaded());
    EXPECT_TRUE(callLog().contains("dostat.assignout"));
    EXPECT_TRUE(callLog().contains("holiday.hsdisplay"));
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
}

// Dostat's chain opens iosetup, runs iodbopen and iodisplay on it, then closes it, so iosetup is
// never visited on its own.
TEST_F(RefreshTest, RefreshNotVisitingAWindowLoadedByAStep)
{
    win<FakeDostat>().load();
    form1().updateform();
    // The sensor window loaded by the status row is not visited on its own.
    EXPECT_EQ(callLog(), (QStringList{"dostat.vavdbopen", "dostat.newnext", "iosetup.iodbopen",
                                      "iosetup.iodisplay", "dostat.aiassignin", "dostat.assignout"}));
    EXPECT_FALSE(win<FakeIosetup>().isLoaded());
}

TEST_F(RefreshTest, RefreshErrorEndsTheWalk)
{
    FakeHoliday& h = win<FakeHoliday>();
    h.load();
    win<FakeReset>().load();
    form1().setPanel(7, "x");
    // Error 9 inside the walk shows a critical "Form Update Error" dialog and stops the walk
    // before reset. Panel 7 keeps "x", so the panels are set only after a walk that completes.
    h.onRoutine("hsassignout", [] { throw RunFailure(9, "Subscript out of range"); });
    form1().updateform();
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"Form Update Error  9   Check Form1 Press Ok to Continue!"});
    EXPECT_EQ(Dialogs::shown().back().icon, MsgIcon::Critical);
    EXPECT_FALSE(callLog().join(',').contains("reset."));
    EXPECT_EQ(form1().panel(7), "x");
}

TEST_F(RefreshTest, CollectionGathersEveryLoadedWindowIntoTheArray)
{
    FakeHoliday& h = win<FakeHoliday>();
    FakeSetpoint& s = win<FakeSetpoint>();
    h.data["holiList"] = {"3", "4"};
    s.data["soList"] = {"70"};
    h.load();
    win<FakeManual>().load(); // no collection row
    s.load();
    FileError err;
    ASSERT_TRUE(form1().saveform(&err));
    // Each loaded window that has a collection row runs its gather routine and then its load
    // routine twice, in load order. Manual has no row and runs nothing.
    EXPECT_EQ(callLog(), (QStringList{"holiday.hsloadvar", "holiday.hsdbload", "holiday.hsdbload",
                                      "setpoint.ldsovar", "setpoint.sodbload", "setpoint.sodbload"}));
    EXPECT_EQ(rec(1), "3");
    EXPECT_EQ(rec(2), "4");
    EXPECT_EQ(rec(449), "70");
}

TEST_F(RefreshTest, CollectionMovesTheFocusOnlyInAVisibleWindow)
{
    FakeReset& r = win<FakeReset>();
    // A hidden window is saved with no focus change; once it is shown and active, saveform moves
    // the focus to its tempmin edit.
    r.load(); // loaded hidden: nothing is being edited there
    ASSERT_TRUE(form1().saveform());
    r.show();
    QApplication::setActiveWindow(r.form());
    ASSERT_TRUE(form1().saveform());
    EXPECT_EQ(r.form()->focusWidget(), r.control<QLineEdit>("tempmin"));
}

TEST_F(RefreshTest, CollectionErrorGoesToTheCaller)
{
    FakeHoliday& h = win<FakeHoliday>();
    h.load();
    win<FakeSetpoint>().load();
    h.onRoutine("hsloadvar", [] { throw RunFailure(5, "Invalid procedure call"); });
    FileError err;
    // The failure in holiday returns error 5 to the caller, and setpoint, loaded later, is never
    // reached.
    EXPECT_FALSE(form1().saveform(&err));
    EXPECT_EQ(err.number, 5);
    EXPECT_FALSE(callLog().join(',').contains("setpoint."));
}

TEST_F(RefreshTest, LoadedWindowCheckIsExact)
{
    Form1& f = form1();
    // formstat sets formLoadedFlag only when the exact name, case included, matches a loaded
    // window, hidden or shown; after unload it is false again.
    f.formstat("iosetup");
    EXPECT_FALSE(f.formLoadedFlag());
    win<FakeIosetup>().load();
    f.formstat("iosetup");
    EXPECT_TRUE(f.formLoadedFlag());
    f.formstat("IOSETUP");
    EXPECT_FALSE(f.formLoadedFlag());
    win<FakeIosetup>().show();
    f.formstat("iosetup");
    EXPECT_TRUE(f.formLoadedFlag());
    win<FakeIosetup>().unload();
    f.formstat("iosetup");
    EXPECT_FALSE(f.formLoadedFlag());
}
