// The record map: the save<X> / open<X> pairs that copy a data-set window's
// hidden lists to and from the board record array.

#include "app/form1.h"
#include "app/jobstore.h"
#include "common/dialogs.h"
#include "fakedataset.h"

#include <set>

using namespace tvx;
using namespace tvx::test;

// Empty subclass so the record-map cases form their own suite while taking JobStoreTest's set-up
// for each case.
class RecordMapTest : public JobStoreTest {};

namespace {

// Builds n strings of prefix followed by the index from 0, so numbered("v", 3) gives v0, v1, v2;
// an n of 0 or less gives an empty list.
QStringList numbered(const QString& prefix, int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out.append(prefix + QString::number(i));
    return out;
}

// Records are counted from 1 as in the board file while dbdata is indexed from 0, so rec(1) is
// dbdata[0]; the reference lets a case write a record as well as read it.
QString& rec(int r)
{
    return form1().dbdata[r - 1];
}

} // namespace

TEST(RecordMap, CoversEveryDataSetOnceWithinTheFile)
{
    const auto& map = jobstore::recordMap();
    // Checks only the static table, with no window or call involved.
    EXPECT_EQ(map.size(), 21u);
    std::set<QString> procs;
    for (const auto& m : map) {
        // insert().second is false for a name already present, so each save and open procedure
        // name must occur once across the whole map.
        EXPECT_TRUE(procs.insert(QString::fromLatin1(m.saveProc)).second) << m.saveProc;
        EXPECT_TRUE(procs.insert(QString::fromLatin1(m.openProc)).second) << m.openProc;
        // Both the base lists and the listsFrom32 alternative must have segments that run forward
        // and stay within records 1 to 1695.
        for (const auto* lists : {&m.lists, &m.listsFrom32})
            for (const auto& lm : *lists)
                for (const auto& s : lm.segments) {
                    EXPECT_GE(s.first, 1);
                    EXPECT_LE(s.first, s.last);
                    EXPECT_LE(s.last, 1695);
                }
    }
    // Records no data set owns: the unused ones and the global fields.
    std::vector<int> owners(1696, 0);
    // Counts owners over the base lists only; records reached only through listsFrom32 are not
    // counted here.
    for (const auto& m : map)
        for (const auto& lm : m.lists)
            for (const auto& s : lm.segments)
                for (int r = s.first; r <= s.last; ++r)
                    ++owners[r];
    for (int r : {505, 612, 613, 614, 615, 806, 924, 1151, 1159, 1176, 1278, 1279, 1280, 1462, 1602, 1640})
        EXPECT_EQ(owners[r], 0) << r;
    // The shared records.
    EXPECT_EQ(owners[1470], 2);
    EXPECT_EQ(owners[1487], 2);
}

// Checks the record ranges each save writes and what it does to the window.
TEST_F(RecordMapTest, SaveCopiesTheListsIntoTheirRecords)
{
    FakeDemand& d = win<FakeDemand>();
    // The 68 items split over two segments: v0 to v51 fill 533 to 584 (533 + 51), and v52 to v67
    // fill 1641 to 1656 (1641 + 15).
    d.data["lslist"] = numbered("v", 68); // 52 load-shed values and 16 peak bytes
    rec(1657) = "old";
    // savedemand runs the window's lsdbload routine once.
    ASSERT_TRUE(form1().savedemand());
    EXPECT_EQ(callLog(), QStringList{"demand.lsdbload"});
    EXPECT_EQ(rec(533), "v0");
    EXPECT_EQ(rec(584), "v51");
    EXPECT_EQ(rec(1641), "v52");
    EXPECT_EQ(rec(1656), "v67");
    // Record 1657 held "old" and is now empty, so the save writes its whole segment and gives
    // empty text to the places the list does not reach.
    EXPECT_EQ(rec(1657), ""); // past the end of the list
    EXPECT_TRUE(d.isLoaded());
    // After the save the window stays loaded but hidden.
    EXPECT_FALSE(d.isVisible());

    FakeKwh& k = win<FakeKwh>();
    k.data["kwhList"] = {"1", "2", "3"};
    k.data["meterlist"] = {"a", "b", "c", "d", "e", "f"};
    // Each list fills its own range: kwhList from 513 (513 + 2 = 515), meterlist from 932 (932 + 5
    // = 937).
    ASSERT_TRUE(form1().savekwh());
    EXPECT_EQ(rec(513), "1");
    EXPECT_EQ(rec(515), "3");
    EXPECT_EQ(rec(932), "a");
    EXPECT_EQ(rec(937), "f");
}

TEST_F(RecordMapTest, DailySaveWritesTheRestOfItsRangeEmpty)
{
    for (int r = 39; r <= 448; ++r)
        rec(r) = "x";
    // The 224 items fill 39 to 262 (39 + 223); 263 to 448 lost their "x", because the save writes
    // the rest of the range empty.
    win<FakeDaily>().data["dsList"] = numbered("", 224);
    ASSERT_TRUE(form1().savedaily());
    EXPECT_EQ(rec(39), "0");
    EXPECT_EQ(rec(262), "223");
    EXPECT_EQ(rec(263), "");
    EXPECT_EQ(rec(448), "");
    EXPECT_EQ(rec(449), "");

    // Opened again, the empty records read as 0 (numeric copy).
    callLog().clear();
    // Opening reads all 410 records of 39 to 448, so the list grows from 224 to 410 items.
    ASSERT_TRUE(form1().opendaily());
    const QStringList got = win<FakeDaily>().data["dsList"];
    ASSERT_EQ(got.size(), 410);
    EXPECT_EQ(got[223], "223");
    EXPECT_EQ(got[224], "0");
    EXPECT_EQ(got[409], "0");
    // The open runs dsdbopen and then loadtempvar, in that order.
    EXPECT_EQ(callLog(), (QStringList{"daily.dsdbopen", "daily.loadtempvar"}));
}

TEST_F(RecordMapTest, NumericAndTextCopiesOnOpen)
{
    struct Case {
        const char* record;
        const char* numeric;
    } cases[] = {{"0012", "12"}, {"", "0"}, {"2.50", "2.5"}, {"7 deg", "7"}, {"abc", "0"}, {"-3", "-3"}};
    for (const Case& c : cases) {
        rec(1) = c.record;   // holiday: numeric copy
        rec(816) = c.record; // reset: text copy
        ASSERT_TRUE(form1().openhol());
        ASSERT_TRUE(form1().openreset());
        EXPECT_EQ(win<FakeHoliday>().data["holiList"].value(0), c.numeric) << c.record;
        EXPECT_EQ(win<FakeReset>().data["rstList"].value(0), c.record);
    }
    // The copy that nothing calls behaves as the holiday one.
    rec(2) = "007";
    // passwordopen fills holiList item 1 from record 2, and "007" becomes "7".
    ASSERT_TRUE(form1().passwordopen());
    EXPECT_EQ(win<FakeHoliday>().data["holiList"].value(1), "7");
}

TEST_F(RecordMapTest, OpenReplacesItemsOfAFilledListAndKeepsTheRest)
{
    FakeReset& r = win<FakeReset>();
    // Sixty items already sit in the list before the open.
    fillList(r.hiddenList("rstList"), numbered("old", 60));
    rec(816) = "new";
    ASSERT_TRUE(form1().openreset());
    const QStringList got = r.data["rstList"];
    ASSERT_EQ(got.size(), 60);
    EXPECT_EQ(got[0], "new");
    // Items 0 to 49 come from the set's 50 records, so the open starts at 816. Item 49 comes from
    // a record this case never wrote. Items 50 to 59 lie past the set and keep their old text.
    EXPECT_EQ(got[49], "");
    EXPECT_EQ(got[50], "old50");
}

TEST_F(RecordMapTest, DigitalAlarmsMoveWithTheFirmwareVersion)
{
    FakeDido& d = win<FakeDido>();
    d.data["didolist"] = numbered("d", 114);
    // Each pass first fills 1380 to 1601 with "keep", so a pass shows only its own writes.
    for (int fw : {31, 32}) {
        for (int r = 1380; r <= 1601; ++r)
            rec(r) = "keep";
        form1().setVersion(QString::number(fw));
        callLog().clear();
        ASSERT_TRUE(form1().savedidoalarm());
        // Below 32 the first 82 items fill 1380 to 1461 (1380 + 81). From 32 all 114 items fill
        // 1488 to 1601 (1488 + 113), and didodbload runs twice.
        if (fw < 32) {
            EXPECT_EQ(callLog(), QStringList{"didoalarms.didodbload"});
            EXPECT_EQ(rec(1380), "d0");
            EXPECT_EQ(rec(1461), "d81");
            EXPECT_EQ(rec(1488), "keep");
            EXPECT_EQ(rec(1601), "keep");
        } else {
            EXPECT_EQ(callLog(), (QStringList{"didoalarms.didodbload", "didoalarms.didodbload"}));
            EXPECT_EQ(rec(1380), "keep");
            EXPECT_EQ(rec(1461), "keep");
            EXPECT_EQ(rec(1488), "d0");
            EXPECT_EQ(rec(1601), "d113");
        }
    }
    // Opening reads the range of the version in force at the call.
    rec(1380) = "5";
    rec(1488) = "6";
    form1().setVersion("31");
    ASSERT_TRUE(form1().opendidoalarm());
    EXPECT_EQ(d.data["didolist"].value(0), "5");
    // Below 32 only 82 records are read, yet the list keeps all 114 items, since the open only
    // replaces items.
    EXPECT_EQ(d.data["didolist"].size(), 114); // the filled list keeps its length
    form1().setVersion("32");
    ASSERT_TRUE(form1().opendidoalarm());
    EXPECT_EQ(d.data["didolist"].value(0), "6");
}

TEST_F(RecordMapTest, SharedRecordsBelongToTheLastCopy)
{
    FakeLitecontrol& lite = win<FakeLitecontrol>();
    FakeIosetup& io = win<FakeIosetup>();
    // lite's last item L198 and io's moflist item 17 both fall on record 1470.
    lite.data["lslist"] = numbered("L", 199);
    io.data["moflist"] = numbered("S", 26);
    io.data["salist"] = numbered("A", 10);
    win<FakeTolvanex>().data["tvxList"] = numbered("H", 22);

    ASSERT_TRUE(form1().savelitecontrol());
    // The save that runs last decides what a shared record holds, and the open copies that value
    // into both lists.
    ASSERT_TRUE(form1().saveiosetup());
    EXPECT_EQ(rec(1470), "S17");
    ASSERT_TRUE(form1().openlitecontrol());
    EXPECT_EQ(lite.data["lslist"].value(198), "S17");

    lite.data["lslist"] = numbered("L", 199);
    ASSERT_TRUE(form1().savelitecontrol());
    EXPECT_EQ(rec(1470), "L198");
    ASSERT_TRUE(form1().openiosetup());
    EXPECT_EQ(io.data["moflist"].value(17), "L198");

    // 1487: the Celsius flag and the first heater byte.
    ASSERT_TRUE(form1().saveiosetup());
    // salist item 9 lands on 1487. tolvanex item 0 then overwrites it, and its 22 items run to
    // 1508 (1487 + 21).
    EXPECT_EQ(rec(1487), "A9");
    ASSERT_TRUE(form1().savetolvanex());
    EXPECT_EQ(rec(1487), "H0");
    EXPECT_EQ(rec(1508), "H21");
}

TEST_F(RecordMapTest, HistoryModeAndAccessPositionTravelWithTheirLists)
{
    FakeHismode& h = win<FakeHismode>();
    // The first item is the mode. savehismode stores it in histmode and record 611. The other 50
    // items fill 1299 to 1348.
    h.data["hmList"] = QStringList{"2"} + numbered("w", 50);
    ASSERT_TRUE(form1().savehismode());
    EXPECT_EQ(form1().histmode, 2);
    EXPECT_EQ(rec(611), "2");
    EXPECT_EQ(rec(1299), "w0");
    EXPECT_EQ(rec(1348), "w49");

    // A mode that is no byte stops the copy after record 611.
    h.data["hmList"] = QStringList{"300"} + numbered("z", 50);
    FileError err;
    // The save returns false with error number 6. Record 611 already holds "300" and 1299 keeps
    // w0, so records written before the failure stay written.
    EXPECT_FALSE(form1().savehismode(&err));
    EXPECT_EQ(err.number, 6);
    EXPECT_EQ(rec(611), "300");
    EXPECT_EQ(rec(1299), "w0");

    FakeAccess& a = win<FakeAccess>();
    // The 174 items end at 804, and dbposition is kept in record 805.
    a.data["accList"] = numbered("k", 174);
    a.dbposition = 17;
    ASSERT_TRUE(form1().saveaccess());
    EXPECT_EQ(rec(804), "k173");
    EXPECT_EQ(rec(805), "17");
    // An empty record reads as position 0, while 40000 makes openaccess fail with error 6.
    rec(805) = "";
    ASSERT_TRUE(form1().openaccess());
    EXPECT_EQ(a.dbposition, 0);
    rec(805) = "40000";
    EXPECT_FALSE(form1().openaccess(&err));
    EXPECT_EQ(err.number, 6);
}

TEST_F(RecordMapTest, ARoutineErrorReachesTheCallerOrIsShown)
{
    FakeHoliday& h = win<FakeHoliday>();
    h.onRoutine("hsdbopen", [] { throw RunFailure(13, "Type mismatch"); });
    FileError err;
    // When an error pointer is given, the number goes to the caller and no dialog appears. Without
    // one, the error is shown as "File Error", the number and the message.
    EXPECT_FALSE(form1().openhol(&err));
    EXPECT_EQ(err.number, 13);
    EXPECT_TRUE(Dialogs::shownTexts().isEmpty());
    EXPECT_FALSE(form1().openhol());
    EXPECT_EQ(Dialogs::shownTexts(), QStringList{"File Error 13  Type mismatch"});
}

// The window is not registered, so open and save both return true and record 1262 keeps its text.
TEST_F(RecordMapTest, AWindowTheProgramLacksIsPassedOver)
{
    unregisterDataSetWindow("globalcomm");
    rec(1262) = "x";
    EXPECT_TRUE(form1().openglobalcomm());
    EXPECT_TRUE(form1().saveglobalcomm());
    EXPECT_EQ(rec(1262), "x");
}
